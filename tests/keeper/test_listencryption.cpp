// Switching the list to its encrypted form and back, and this person's key file: every password
// kept, both switches logged with who made them, nothing changed when a step cannot be done, and
// a switch cut off at any moment (kill -9) settled to one whole list.
#include "env/eventlog.h"
#include "env/settings.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/personkeyfile.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/sharedpasswordlist.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <sys/stat.h>

namespace {

const QString user = QStringLiteral("testbruker@TESTDOMENE");

QStringList linesOf(const QString &path, const ListKeys &seal)
{
    const ListSnapshot snapshot = PasswordListStore::read(path, nullptr, &seal);
    return snapshot.lines ? snapshot.lines->toStringList() : QStringList();
}

// What a switch that was cut off may have left: its marker, saying which form it was making.
// A marker of a switch to plain comes with the statement of a person with access that they made it;
// ToPlainUnsigned is one without.
enum class Marker { None, ToEncrypted, ToPlain, ToPlainUnsigned, NotUnderstood };
// The plain list: not there, there, there and changed after the marker was written, or made
// after the marker was written (by an older copy of the program, which knows no marker).
enum class PlainFile { Absent, Present, Rewritten, MadeAfter };

// Every file in `folder` (hidden ones too), by name; a lock file is the lock's own business.
QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeIf([](const QString &name) { return name.endsWith(QLatin1String(".lock")); });
    return names;
}

// A file as the marker describes it: its size and the time of its last change in nanoseconds.
QByteArray markerDescription(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return QByteArray::number(qint64(info.st_size)) + ' ' +
           QByteArray::number(qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
}

QByteArray markerText(bool toEncrypted, const QByteArray &oldForm, const QByteArray &newForm)
{
    return QByteArrayLiteral(
               "Kodeskrin bytter passordlisten til en annen form; filen slettes når byttet er ferdig.\n") +
           (toEncrypted ? "til: kryptert\n" : "til: ukryptert\n") + "gammel: " + oldForm + "\nny: " + newForm + '\n';
}

// A list of a few thousand passwords, with letters of more than one byte.
QStringList manyPasswords()
{
    QStringList passwords;
    for (int i = 0; i < 3000; ++i)
        passwords.append(QStringLiteral("%1 Hemmelig-æøå-%2 €").arg(i).arg((i * 7919) % 100003));
    return passwords;
}

} // namespace

Q_DECLARE_METATYPE(Marker)
Q_DECLARE_METATYPE(PlainFile)
Q_DECLARE_METATYPE(ListForm)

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
    void switchLeavesNothingBeside();
    void leftoverOfACutOffEncryptedWriteGoesAtTheNextChange();
    void settlingWhatACutOffSwitchLeft_data();
    void settlingWhatACutOffSwitchLeft();
    void switchRefusesAMarkerItCannotUnderstand();
    void killedSwitchLeavesOneWholeList_data();
    void killedSwitchLeavesOneWholeList();

private:
    QString dataFolder() const { return m_env->root() + QStringLiteral("data/"); }
    QString plainPath() const { return m_env->root() + QStringLiteral("data/passordliste.txt"); }
    QString encryptedPath() const { return m_env->root() + QStringLiteral("data/passordliste.kryptert"); }
    QString markerPath() const { return m_env->root() + QStringLiteral("data/passordliste.bytter"); }
    QString stagingPath() const { return m_env->root() + QStringLiteral("data/passordliste.bytter.ny"); }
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
    const ListKeys recovered(readBytes(encryptedPath()), KeyPairFromSeed(on.recoverySeed));
    QCOMPARE(linesOf(encryptedPath(), recovered), passwords);
    QCOMPARE(ReadEncryptedListHead(readBytes(encryptedPath())).header.persons.first().name, user);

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
    QVERIFY_THROWS_EXCEPTION(KodeskrinError,
                             CreatePersonKey(SecretBytes::fromText(QStringLiteral("en annen passfrase"))));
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

void TestListEncryption::leftoverOfACutOffEncryptedWriteGoesAtTheNextChange()
{
    SavePasswordList(plainPath(), {QStringLiteral("en")}, std::nullopt);
    const SwitchedOn on = EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    SharedPasswordList list;
    QVERIFY(list.openEncrypted(plainPath(), on.seal));
    // What another machine's write, cut off, left beside the encrypted list.
    const QString leftover =
        dataFolder() + QStringLiteral(".passordliste.kryptert~kodeskrin-uferdig~annen-maskin~4242~Ab12Cd34");
    QFile planted(leftover);
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write(QByteArray(4096, 'x'));
    planted.close();

    QCOMPARE(list.append({QStringLiteral("to")}), 1);
    QCOMPARE(filesIn(dataFolder()), QStringList{QStringLiteral("passordliste.kryptert")});
    QCOMPARE(linesOf(encryptedPath(), *on.seal), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
}

void TestListEncryption::switchLeavesNothingBeside()
{
    SavePasswordList(plainPath(), {QStringLiteral("en")}, std::nullopt);
    const SwitchedOn on = EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    QCOMPARE(filesIn(dataFolder()), QStringList{QStringLiteral("passordliste.kryptert")});
    DecryptList(plainPath(), encryptedPath(), *on.seal);
    // The statement that a person with access switched it off stays, for the others to see.
    QCOMPARE(filesIn(dataFolder()),
             (QStringList{QStringLiteral("passordliste.txt"), QStringLiteral("passordliste.ukryptert")}));
}

void TestListEncryption::settlingWhatACutOffSwitchLeft_data()
{
    QTest::addColumn<Marker>("marker");
    QTest::addColumn<PlainFile>("plain");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("staging"); // the new form's copy, not yet renamed into place
    QTest::addColumn<ListForm>("expected");
    QTest::addColumn<QStringList>("left");

    const QString txt = QStringLiteral("passordliste.txt");
    const QString kryptert = QStringLiteral("passordliste.kryptert");
    const QString bytter = QStringLiteral("passordliste.bytter");
    const QString ukryptert = QStringLiteral("passordliste.ukryptert");
    const QString ny = QStringLiteral("passordliste.bytter.ny");
    using M = Marker;
    using P = PlainFile;
    // clang-format off
    QTest::newRow("nothing") << M::None << P::Absent << false << false << ListForm::None << QStringList{};
    QTest::newRow("plain alone") << M::None << P::Present << false << false << ListForm::Plain << QStringList{txt};
    QTest::newRow("encrypted alone") << M::None << P::Absent << true << false << ListForm::Encrypted << QStringList{kryptert};
    QTest::newRow("both without a marker: never guessed") << M::None << P::Present << true << false << ListForm::Both << QStringList{kryptert, txt};
    QTest::newRow("copy without a marker (cut off before the marker)") << M::None << P::Present << false << true << ListForm::Plain << QStringList{txt};

    QTest::newRow("encrypting, cut off before the rename") << M::ToEncrypted << P::Present << false << true << ListForm::Plain << QStringList{txt};
    QTest::newRow("encrypting, cut off before the old form went") << M::ToEncrypted << P::Present << true << false << ListForm::Encrypted << QStringList{kryptert};
    QTest::newRow("encrypting, cut off before the marker went") << M::ToEncrypted << P::Absent << true << false << ListForm::Encrypted << QStringList{kryptert};
    QTest::newRow("encrypting, plain list changed since, not renamed") << M::ToEncrypted << P::Rewritten << false << true << ListForm::Plain << QStringList{txt};
    QTest::newRow("encrypting, plain list changed since") << M::ToEncrypted << P::Rewritten << true << false << ListForm::Both << QStringList{bytter, kryptert, txt};
    QTest::newRow("encrypting no list, plain list made since") << M::ToEncrypted << P::MadeAfter << true << false << ListForm::Both << QStringList{bytter, kryptert, txt};
    QTest::newRow("marker alone") << M::ToEncrypted << P::Absent << false << false << ListForm::None << QStringList{};

    QTest::newRow("decrypting, cut off before the rename") << M::ToPlain << P::Absent << true << true << ListForm::Encrypted << QStringList{kryptert};
    QTest::newRow("decrypting, cut off before the old form went") << M::ToPlain << P::Present << true << false << ListForm::Plain << QStringList{txt, ukryptert};
    QTest::newRow("decrypting, cut off before the marker went") << M::ToPlain << P::Present << false << false << ListForm::Plain << QStringList{txt, ukryptert};
    QTest::newRow("decrypting, plain list made by an older copy") << M::ToPlain << P::MadeAfter << true << true << ListForm::Both << QStringList{bytter, ny, kryptert, txt, ukryptert};
    QTest::newRow("decrypting, plain list changed since") << M::ToPlain << P::Rewritten << true << false << ListForm::Both << QStringList{bytter, kryptert, txt, ukryptert};
    QTest::newRow("decrypting, marker no person with access signed") << M::ToPlainUnsigned << P::Present << true << false << ListForm::Both << QStringList{bytter, kryptert, txt};

    QTest::newRow("marker not understood, one form") << M::NotUnderstood << P::Present << false << false << ListForm::Both << QStringList{bytter, txt};
    QTest::newRow("marker not understood, both forms") << M::NotUnderstood << P::Present << true << false << ListForm::Both << QStringList{bytter, kryptert, txt};
    // clang-format on
}

void TestListEncryption::settlingWhatACutOffSwitchLeft()
{
    QFETCH(Marker, marker);
    QFETCH(PlainFile, plain);
    QFETCH(bool, encrypted);
    QFETCH(bool, staging);
    QFETCH(ListForm, expected);
    QFETCH(QStringList, left);

    // The two forms of one list, as a switch writes them.
    SavePasswordList(plainPath(), {QStringLiteral("en"), QStringLiteral("Søt ø")}, std::nullopt);
    const QByteArray plainBytes = readBytes(plainPath());
    const SwitchedOn on = EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    const QByteArray sealedBytes = readBytes(encryptedPath());
    QVERIFY(QFile::remove(encryptedPath()));
    const bool toPlain = marker == Marker::ToPlain || marker == Marker::ToPlainUnsigned;
    if (marker == Marker::ToPlain)
        writeBytes(SwitchedOffStatementPathBeside(plainPath()), SwitchedOffStatement(on.seal->sealing()));

    // The files as the switch was cut off, in the order it writes them.
    if (plain == PlainFile::Present || plain == PlainFile::Rewritten)
        writeBytes(plainPath(), plainBytes);
    if (encrypted)
        writeBytes(encryptedPath(), sealedBytes);
    if (staging)
        writeBytes(stagingPath(), toPlain ? plainBytes : sealedBytes);
    const auto described = [](const QString &path, const char *gone) {
        const QByteArray description = markerDescription(path);
        return description.isEmpty() ? QByteArray(gone) : description;
    };
    const QString newPath = staging ? stagingPath() : toPlain ? plainPath() : encryptedPath();
    switch (marker) {
    case Marker::None:
        break;
    case Marker::ToEncrypted:
        writeBytes(markerPath(), markerText(true, described(plainPath(), "ingen"), described(newPath, "100 100")));
        break;
    case Marker::ToPlain:
    case Marker::ToPlainUnsigned:
        writeBytes(markerPath(),
                   markerText(false, described(encryptedPath(), "200 200"), described(newPath, "100 100")));
        break;
    case Marker::NotUnderstood:
        writeBytes(markerPath(), markerText(true, "ingen", "100 100").replace("til: kryptert", "til: noe annet"));
        break;
    }
    if (plain == PlainFile::Rewritten || plain == PlainFile::MadeAfter)
        SavePasswordList(plainPath(), {QStringLiteral("skrevet av en eldre kopi")}, std::nullopt);

    QMap<QString, QByteArray> before;
    for (const QString &name : filesIn(dataFolder()))
        before.insert(name, readBytes(dataFolder() + name));

    // Settled once; a second look finds the same, and a kept file is never changed.
    for (int look = 0; look < 2; ++look) {
        QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), expected);
        QCOMPARE(filesIn(dataFolder()), left);
        for (const QString &name : left)
            QVERIFY2(readBytes(dataFolder() + name) == before.value(name), qPrintable(name));
    }
}

void TestListEncryption::switchRefusesAMarkerItCannotUnderstand()
{
    SavePasswordList(plainPath(), {QStringLiteral("en")}, std::nullopt);
    const QByteArray plain = readBytes(plainPath());
    writeBytes(markerPath(), QByteArrayLiteral("til: kryptert\n"));
    try {
        EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
        QFAIL("a switch started over a marker it could not understand");
    } catch (const ListFileError &error) {
        QVERIFY2(error.text().contains(markerPath()), qPrintable(error.text()));
    }
    QCOMPARE(filesIn(dataFolder()),
             (QStringList{QStringLiteral("passordliste.bytter"), QStringLiteral("passordliste.txt")}));
    QCOMPARE(readBytes(plainPath()), plain);
    QCOMPARE(readBytes(markerPath()), QByteArrayLiteral("til: kryptert\n"));
    // The user hears of the marker, not of two forms that are not there.
    QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), ListForm::Both);
    const QString told = UnsettledListFormText(plainPath());
    QVERIFY2(told.contains(markerPath()) && !told.contains(encryptedPath()), qPrintable(told));

    // Once the user has moved it away, the switch goes ahead.
    QVERIFY(QFile::remove(markerPath()));
    EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), ListForm::Encrypted);
}

void TestListEncryption::killedSwitchLeavesOneWholeList_data()
{
    QTest::addColumn<bool>("decrypting");
    QTest::newRow("encrypting") << false;
    QTest::newRow("decrypting") << true;
}

void TestListEncryption::killedSwitchLeavesOneWholeList()
{
    QFETCH(bool, decrypting);
    const QStringList passwords = manyPasswords();
    SavePasswordList(plainPath(), passwords, std::nullopt);
    const QByteArray listBytes = readBytes(plainPath());
    // The person's key pair comes from a seed that the child is given too.
    const SecretBytes seed = SecretBytes::random(32);
    const QByteArray seedLine = QByteArray(reinterpret_cast<const char *>(seed.data()), 32).toHex() + '\n';
    QByteArray sealedBytes;
    if (decrypting) {
        EncryptList(plainPath(), encryptedPath(), user, KeyPairFromSeed(seed));
        sealedBytes = readBytes(encryptedPath());
    }
    const QString startName = decrypting ? QStringLiteral("passordliste.kryptert") : QStringLiteral("passordliste.txt");

    // Each run starts from the list in its old form alone. The log's lock goes too: a kill in the
    // moment its lock file is made leaves that file empty, and an empty lock counts as another
    // copy's until it is old, which would hold every later child before its switch.
    const QString logFolder = QFileInfo(LogFileName).absolutePath() + QLatin1Char('/');
    const auto startOver = [&] {
        for (const QString &name : QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(dataFolder() + name);
        for (const QString &name : QDir(logFolder).entryList({QStringLiteral("*.lock*")}, QDir::Files | QDir::Hidden))
            QFile::remove(logFolder + name);
        writeBytes(dataFolder() + startName, decrypting ? sealedBytes : listBytes);
    };
    // Starts the child and waits until it is about to switch.
    const auto startChild = [&](QProcess &child) {
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(KODESKRIN_SWITCH_CHILD),
                    {decrypting ? QStringLiteral("dekrypter") : QStringLiteral("krypter"), plainPath()});
        if (!child.waitForStarted())
            return false;
        child.write(seedLine);
        child.closeWriteChannel();
        while (!child.canReadLine())
            if (!child.waitForReadyRead(30000))
                return false;
        return child.readLine() == "klar\n";
    };
    // One whole list with every password, in one form, and nothing else beside it.
    const auto checkOneWholeList = [&](const QString &found) {
        const ListForm form = ListFormOnDisk(plainPath(), encryptedPath());
        QVERIFY2(form == ListForm::Plain || form == ListForm::Encrypted,
                 qPrintable(QStringLiteral("found after the kill: ") + found));
        if (form == ListForm::Plain) {
            QVERIFY2(readBytes(plainPath()) == listBytes, qPrintable(found));
        } else {
            const QByteArray stored = readBytes(encryptedPath());
            const ListKeys seal(stored, KeyPairFromSeed(seed));
            QVERIFY2(seal.open(stored) == listBytes, qPrintable(found));
            QCOMPARE(linesOf(encryptedPath(), seal), passwords);
        }
        // Switched off, the statement that a person with access did it stays beside the plain list.
        QStringList expected{form == ListForm::Plain ? QStringLiteral("passordliste.txt")
                                                     : QStringLiteral("passordliste.kryptert")};
        if (decrypting && form == ListForm::Plain)
            expected.append(QStringLiteral("passordliste.ukryptert"));
        QVERIFY2(filesIn(dataFolder()) == expected,
                 qPrintable(found + QStringLiteral(": ") + filesIn(dataFolder()).join(QLatin1Char(' '))));
    };

    // Whole switches first, to learn how long one takes here (the longer of two, since the disk's
    // syncs take longer while other work runs).
    qint64 switchNs = 0;
    for (int whole = 0; whole < 2; ++whole) {
        startOver();
        QElapsedTimer clock;
        QProcess child;
        QVERIFY(startChild(child));
        clock.start();
        // Until the switch is over, not until the process is: its exit is no part of it.
        while (!child.canReadLine())
            QVERIFY(child.waitForReadyRead(30000));
        switchNs = std::max(switchNs, clock.nsecsElapsed());
        QCOMPARE(child.readLine(), QByteArray("ferdig\n"));
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), decrypting ? ListForm::Plain : ListForm::Encrypted);
        checkOneWholeList(QStringLiteral("a whole switch"));
        if (QTest::currentTestFailed())
            return;
    }

    // Kills at random moments spread over the whole switch and a little beyond: each run's moment
    // is drawn from its own slice of that span.
    constexpr int runs = 24;
    QMap<QString, int> seen;
    for (int run = 0; run < runs; ++run) {
        startOver();
        const double slice = (run + QRandomGenerator::global()->generateDouble()) / runs;
        const auto delayUs = static_cast<unsigned long>(slice * 1.25 * double(switchNs) / 1000.0);
        QProcess child;
        QVERIFY(startChild(child));
        QThread::usleep(delayUs);
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        const QString found = filesIn(dataFolder()).join(QLatin1Char(' '));
        seen[found] += 1;
        checkOneWholeList(found);
        if (QTest::currentTestFailed())
            return;
    }
    // Which moments the kills met, for whoever reads the run.
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        qInfo("%d x %s", it.value(), qPrintable(it.key().isEmpty() ? QStringLiteral("(nothing)") : it.key()));
}

QTEST_GUILESS_MAIN(TestListEncryption)
#include "test_listencryption.moc"
