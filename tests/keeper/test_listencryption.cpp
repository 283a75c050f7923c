// Switching the list to its encrypted form and back, and this person's key file: every password
// kept, both switches logged with who made them, nothing changed when a step cannot be done.
#include "env/eventlog.h"
#include "env/settings.h"
#include "keeper/listencryption.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/personkeyfile.h"
#include "keeper/sharedpasswordlist.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sys/stat.h>

namespace {

const QString user = QStringLiteral("testbruker@TESTDOMENE");

QStringList linesOf(const QString &path, const ListSeal &seal)
{
    const ListSnapshot snapshot = PasswordListStore::read(path, nullptr, &seal);
    return snapshot.lines ? snapshot.lines->toStringList() : QStringList();
}

} // namespace

class TestListEncryption : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void switchingOnAndOffKeepsEveryPassword();
    void bothFormsAreNeverGuessedBetween();
    void switchTheLogCannotHoldDoesNotHappen();
    void keyFileIsMadeOnceAndOpensWithItsPassphrase();
    void windowLeavesAnEncryptedListAlone();

private:
    QString plainPath() const { return m_env->root() + QStringLiteral("data/passordliste.txt"); }
    QString encryptedPath() const { return m_env->root() + QStringLiteral("data/passordliste.kryptert"); }
    std::unique_ptr<TestEnvironment> m_env;
};

void TestListEncryption::init()
{
    m_env = std::make_unique<TestEnvironment>();
    QDir().mkpath(m_env->root() + QStringLiteral("data"));
    LogModuleStart();
    QDir().mkpath(QFileInfo(LogFileName).absolutePath());
}

void TestListEncryption::cleanup() { m_env.reset(); }

void TestListEncryption::switchingOnAndOffKeepsEveryPassword()
{
    const QStringList passwords{QStringLiteral("en"), QStringLiteral("Søt ø"), QStringLiteral("--")};
    SavePasswordList(plainPath(), passwords, std::nullopt);
    const QByteArray plainBytes = readBytes(plainPath());

    SwitchedOn on = EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), ListForm::Encrypted);
    QCOMPARE(QFileInfo(encryptedPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QCOMPARE(linesOf(encryptedPath(), *on.seal), passwords);
    const ListSeal recovered(readBytes(encryptedPath()), KeyPairFromSeed(on.recoverySeed));
    QCOMPARE(linesOf(encryptedPath(), recovered), passwords);
    QCOMPARE(ReadSealedListHeader(readBytes(encryptedPath())).header.persons.first().name, user);

    DecryptList(plainPath(), encryptedPath(), recovered);
    QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), ListForm::Plain);
    QCOMPARE(readBytes(plainPath()), plainBytes);
    TextFile log;
    QCOMPARE(readTextFile(LogFileName, log), 0);
    QCOMPARE(log.lines.size(), 2);
    QVERIFY2(log.lines.at(0).endsWith(QStringLiteral(" PASSORDLISTEN: KRYPTERT AV ") + user),
             qPrintable(log.lines.at(0)));
    QVERIFY2(log.lines.at(1).endsWith(QStringLiteral(" PASSORDLISTEN: KRYPTERING SLÅTT AV AV ") + user),
             qPrintable(log.lines.at(1)));

    // No list yet: an empty one is encrypted.
    QVERIFY(QFile::remove(plainPath()));
    on = EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    QCOMPARE(linesOf(encryptedPath(), *on.seal), QStringList());
}

void TestListEncryption::bothFormsAreNeverGuessedBetween()
{
    SavePasswordList(plainPath(), {QStringLiteral("en")}, std::nullopt);
    const SwitchedOn on = EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    // An older copy of the program made a new plain list beside the encrypted one.
    SavePasswordList(plainPath(), {QStringLiteral("annen")}, std::nullopt);
    QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), ListForm::Both);
    const QByteArray plain = readBytes(plainPath());
    const QByteArray encrypted = readBytes(encryptedPath());
    QVERIFY_THROWS_EXCEPTION(ListFileError, EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair()));
    QVERIFY_THROWS_EXCEPTION(ListFileError, DecryptList(plainPath(), encryptedPath(), *on.seal));
    QCOMPARE(readBytes(plainPath()), plain);
    QCOMPARE(readBytes(encryptedPath()), encrypted);
}

void TestListEncryption::switchTheLogCannotHoldDoesNotHappen()
{
    SavePasswordList(plainPath(), {QStringLiteral("en")}, std::nullopt);
    const QByteArray plain = readBytes(plainPath());
    // A folder where the log file should be.
    QVERIFY(QDir().mkpath(LogFileName));
    try {
        EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
        QFAIL("the list was encrypted without a log line");
    } catch (const ListFileError &error) {
        QVERIFY2(error.text().contains(LogFileName), qPrintable(error.text()));
        QVERIFY2(error.text().endsWith(QStringLiteral("Passordlisten er ikke kryptert.")), qPrintable(error.text()));
    }
    QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), ListForm::Plain);
    QCOMPARE(readBytes(plainPath()), plain);
}

void TestListEncryption::keyFileIsMadeOnceAndOpensWithItsPassphrase()
{
    OpenSettings();
    QVERIFY(!HasPersonKey());
    const PersonKeyPair made = CreatePersonKey(SecretBytes::fromText(QStringLiteral("lang nok passfrase")));
    QVERIFY(HasPersonKey());
    // In the person's own settings folder, readable by the person alone.
    QCOMPARE(PersonKeyPath(), m_env->appDataBase() + QStringLiteral("etc/TESTBRUKER.nokkel"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(PersonKeyPath()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    const QByteArray file = readBytes(PersonKeyPath());
    QVERIFY_THROWS_EXCEPTION(KodeskrinError, CreatePersonKey(SecretBytes::fromText(QStringLiteral("en annen"))));
    QCOMPARE(readBytes(PersonKeyPath()), file);

    QCOMPARE(PersonPublicKey(), made.publicKey);
    QVERIFY(OpenPersonKeyFile(SecretBytes::fromText(QStringLiteral("lang nok passfrase"))).secretKey == made.secretKey);
    QVERIFY_THROWS_EXCEPTION(WrongPassphrase, OpenPersonKeyFile(SecretBytes::fromText(QStringLiteral("lang nok"))));
    CloseSettingsUnwritten();
}

void TestListEncryption::windowLeavesAnEncryptedListAlone()
{
    SavePasswordList(plainPath(), {QStringLiteral("en")}, std::nullopt);
    EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    const QByteArray sealed = readBytes(encryptedPath());
    SharedPasswordList list;
    try {
        list.open(plainPath());
        QFAIL("the window opened an encrypted list as an empty plain one");
    } catch (const KodeskrinError &error) {
        QVERIFY2(error.text().contains(encryptedPath()), qPrintable(error.text()));
    }
    QVERIFY(list.readFailed());
    // A change is refused, not kept to be written later: no plain list is made beside the
    // encrypted one, and the window closes without trying.
    QVERIFY_THROWS_EXCEPTION(KodeskrinError, list.append({QStringLiteral("to")}));
    QCOMPARE(list.unsavedChanges(), 0);
    QVERIFY(!list.needsWriteAtClose());
    QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), ListForm::Encrypted);
    QCOMPARE(readBytes(encryptedPath()), sealed);
}

QTEST_GUILESS_MAIN(TestListEncryption)
#include "test_listencryption.moc"
