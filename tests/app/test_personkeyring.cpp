// This person's key in the desktop keyring, against a real Secret Service: a gnome-keyring-daemon
// in a D-Bus session of the test's own (keyringsession.sh starts both). The cases without any
// Secret Service run in a second copy of this program whose session bus points nowhere, or at a
// bus with no keyring on it: the keyring library keeps its first connection for the process.
#include "env/errors.h"
#include "env/settings.h"
#include "keeper/encryption/personkey.h"
#include "keeper/encryption/personkeyring.h"
#include "testsupport/testenv.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <qt6keychain/keychain.h>

namespace {

const char withoutServiceSwitch[] = "--uten-nokkelring";

QByteArray bytesOf(const SecretBytes &secret)
{
    return QByteArray(reinterpret_cast<const char *>(secret.data()), static_cast<qsizetype>(secret.size()));
}

// secret-tool reads the keyring from outside the program, the way any other program would.
QString secretTool(const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("secret-tool"), arguments);
    if (!tool.waitForFinished(30'000))
        return QStringLiteral("secret-tool svarte ikke");
    return QString::fromUtf8(tool.readAll());
}

QString keyringItemsOfProgram()
{
    return secretTool(
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"), QStringLiteral("Kodeskrin")});
}

// Writes an entry under `account` past the program, as another program (or a hand) could.
void writeEntry(const QString &account, const QByteArray &bytes)
{
    auto *job = new QKeychain::WritePasswordJob(QStringLiteral("Kodeskrin"));
    job->setKey(account);
    job->setBinaryData(bytes);
    QSignalSpy finished(job, &QKeychain::Job::finished);
    job->start();
    QVERIFY(finished.wait(30'000));
    QCOMPARE(job->error(), QKeychain::NoError);
}

} // namespace

class TestPersonKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keyringAnswers();
    void rememberedPairComesBack();
    void otherEntriesAreNotTaken_data();
    void otherEntriesAreNotTaken();
    void forgetRemovesThatKeyOnly();
    void withoutSecretService_data();
    void withoutSecretService();

private:
    std::optional<TestEnvironment> m_env;
};

void TestPersonKeyring::initTestCase()
{
    // Never on the user's own keyring.
    QVERIFY2(qEnvironmentVariableIsSet("KODESKRIN_KEYRING_SESSION"),
             "start through tests/app/keyringsession.sh (ctest does), which gives the test a keyring of its own");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestPersonKeyring::init() { m_env.emplace(); }

void TestPersonKeyring::cleanup() { m_env.reset(); }

void TestPersonKeyring::keyringAnswers()
{
    const KeyringState state = PersonKeyringState();
    QVERIFY2(state.available, qPrintable(state.reason));
    QVERIFY(state.reason.isEmpty());
}

void TestPersonKeyring::rememberedPairComesBack()
{
    const PersonKeyPair keys = NewPersonKeyPair();
    const QString account = PersonKeyringAccount(keys.publicKey);
    // The entry names the user and the key, so that a new key never meets an old entry.
    QVERIFY2(account.contains(QStringLiteral("TESTBRUKER")), qPrintable(account));
    QVERIFY2(account.contains(KeyFingerprint(keys.publicKey)), qPrintable(account));

    RememberPersonKey(keys);
    // Remembered again, it replaces its entry.
    RememberPersonKey(keys);

    const std::optional<PersonKeyPair> remembered = RememberedPersonKey(keys.publicKey);
    QVERIFY(remembered.has_value());
    QCOMPARE(remembered->publicKey, keys.publicKey);
    QVERIFY(remembered->secretKey == keys.secretKey);

    // Seen from outside: one entry of the program's service under that account, holding the secret
    // half.
    const QString items = keyringItemsOfProgram();
    QCOMPARE(items.count(QStringLiteral("attribute.user = ") + account + QLatin1Char('\n')), 1);
    const QString stored = secretTool({QStringLiteral("lookup"), QStringLiteral("user"), account,
                                       QStringLiteral("server"), QStringLiteral("Kodeskrin")});
    QCOMPARE(QByteArray::fromBase64(stored.trimmed().toLatin1()), bytesOf(keys.secretKey));
}

enum class OtherEntry { OtherKey, OtherUser, SecretOfAnotherKey, ShortSecret };

void TestPersonKeyring::otherEntriesAreNotTaken_data()
{
    QTest::addColumn<OtherEntry>("other");
    QTest::newRow("another public key") << OtherEntry::OtherKey;
    QTest::newRow("another user, same key") << OtherEntry::OtherUser;
    QTest::newRow("entry holding another key's secret") << OtherEntry::SecretOfAnotherKey;
    QTest::newRow("entry holding half a key") << OtherEntry::ShortSecret;
}

void TestPersonKeyring::otherEntriesAreNotTaken()
{
    QFETCH(OtherEntry, other);
    const PersonKeyPair keys = NewPersonKeyPair();
    const PersonKeyPair another = NewPersonKeyPair();
    RememberPersonKey(keys);
    QByteArray asked = keys.publicKey;
    switch (other) {
    case OtherEntry::OtherKey:
        asked = another.publicKey;
        break;
    case OtherEntry::OtherUser:
        ResetSettingsModule();
        SetUserOverride(QStringLiteral("kollega"));
        QVERIFY(!PersonKeyringAccount(keys.publicKey).contains(QStringLiteral("TESTBRUKER")));
        break;
    case OtherEntry::SecretOfAnotherKey:
        writeEntry(PersonKeyringAccount(keys.publicKey), bytesOf(another.secretKey));
        if (QTest::currentTestFailed())
            return;
        break;
    case OtherEntry::ShortSecret:
        writeEntry(PersonKeyringAccount(keys.publicKey), bytesOf(keys.secretKey).left(16));
        if (QTest::currentTestFailed())
            return;
        break;
    }
    QVERIFY(!RememberedPersonKey(asked).has_value());
}

void TestPersonKeyring::forgetRemovesThatKeyOnly()
{
    const PersonKeyPair forgotten = NewPersonKeyPair();
    const PersonKeyPair kept = NewPersonKeyPair();
    RememberPersonKey(forgotten);
    RememberPersonKey(kept);

    ForgetPersonKey(forgotten.publicKey);
    QVERIFY(!RememberedPersonKey(forgotten.publicKey).has_value());
    const QString items = keyringItemsOfProgram();
    QVERIFY2(!items.contains(PersonKeyringAccount(forgotten.publicKey)), qPrintable(items));
    QVERIFY2(items.contains(PersonKeyringAccount(kept.publicKey)), qPrintable(items));
    const std::optional<PersonKeyPair> stillThere = RememberedPersonKey(kept.publicKey);
    QVERIFY(stillThere.has_value());
    QVERIFY(stillThere->secretKey == kept.secretKey);

    // Forgetting what is not there is no error.
    ForgetPersonKey(forgotten.publicKey);
}

void TestPersonKeyring::withoutSecretService_data()
{
    QTest::addColumn<bool>("busOfItsOwn");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no session bus") << false << QStringLiteral("ingen D-Bus-forbindelse");
    QTest::newRow("a session bus without a keyring") << true << QStringLiteral("Ingen nøkkelring (Secret Service)");
}

void TestPersonKeyring::withoutSecretService()
{
    QFETCH(bool, busOfItsOwn);
    QFETCH(QString, reason);
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (busOfItsOwn) {
        // A bus that knows no service, not even one to start on demand.
        const QString config = m_env->root() + QStringLiteral("bare-session.conf");
        writeBytes(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>\n"
                           "<auth>EXTERNAL</auth><policy context=\"default\">\n"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>\n"
                           "<allow own=\"*\"/></policy></busconfig>\n");
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral("dbus-run-session"),
                    {QStringLiteral("--config-file=") + config, QStringLiteral("--"),
                     QCoreApplication::applicationFilePath(), QString::fromLatin1(withoutServiceSwitch)});
    } else {
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + m_env->root() + QStringLiteral("ingen-buss"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(withoutServiceSwitch)});
    }
    QVERIFY(child.waitForFinished(120'000));
    const QString output = QString::fromUtf8(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(reason), qPrintable(output));
}

// Run by TestPersonKeyring in a process of its own, whose session bus has no Secret Service.
class TestWithoutSecretService : public QObject {
    Q_OBJECT

private slots:
    void init() { m_env.emplace(); }
    void cleanup() { m_env.reset(); }

    void stateSaysWhy()
    {
        const KeyringState state = PersonKeyringState();
        QVERIFY(!state.available);
        QVERIFY(!state.reason.isEmpty());
        // The parent looks for the reason in this output.
        qInfo("grunn: %s", qPrintable(state.reason));
    }

    void nothingRemembered()
    {
        const PersonKeyPair keys = NewPersonKeyPair();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!RememberedPersonKey(keys.publicKey).has_value());
        qInfo("RememberedPersonKey svarte etter %lld ms", static_cast<long long>(timer.elapsed()));
    }

    void rememberRefusesWithoutTheKey()
    {
        const PersonKeyPair keys = NewPersonKeyPair();
        const QByteArray secret = bytesOf(keys.secretKey);
        try {
            RememberPersonKey(keys);
            QFAIL("the key was remembered with no keyring");
        } catch (const KodeskrinError &error) {
            QVERIFY(error.text().contains(PersonKeyringState().reason));
            QVERIFY(!error.text().contains(QString::fromLatin1(secret.toHex()), Qt::CaseInsensitive));
            QVERIFY(!error.text().contains(QString::fromLatin1(secret.toBase64())));
            QVERIFY(!QByteArray(error.what()).contains(secret));
        }
    }

    void forgetRefuses()
    {
        // The user is never told that a key is forgotten while a keyring may still hold it.
        QVERIFY_THROWS_EXCEPTION(KodeskrinError, ForgetPersonKey(NewPersonKeyPair().publicKey));
    }

private:
    std::optional<TestEnvironment> m_env;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], withoutServiceSwitch) == 0) {
        TestWithoutSecretService test;
        char *arguments[] = {argv[0]};
        return QTest::qExec(&test, 1, arguments);
    }
    TestPersonKeyring test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_personkeyring.moc"
