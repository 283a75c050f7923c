// The FTP transfer window against a real FTP server on this machine.
#include "env/eventlog.h"
#include "env/settings.h"
#include "env/startup.h"
#include "ftptestserver.h"
#include "testsupport/immutablefile.h"
#include "testsupport/testenv.h"
#include "transfer/ftpclient.h"
#include "transfer/ftpform.h"
#include "transfer/ftptransfer.h"
#include "transfer/serversettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const QString host = QStringLiteral("127.0.0.1");
// Shared by the rows with a refused login and by cleanup(), which searches the log for it.
const QString wrongPassword = QStringLiteral("Feil-Passord9");

// A file's content that shows where each byte came from.
QByteArray pattern(int size, char seed)
{
    // The bytes repeat after 251, a prime, so data shifted by a power-of-two block does not match:
    // at offset 4096 the pattern stands at 4096 % 251 = 80, not at 0.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 251);
    return bytes;
}

// The files of libcurl that this process has mapped.
QStringList mappedLibcurl()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An empty list would read as "libcurl is not loaded", so a failure here has to end the
    // program instead.
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read /proc/self/maps");
    QStringList found;
    // readAll: the file reports a size of 0, so atEnd() would end the loop before the first line.
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &bytes : lines) {
        const QString line = QString::fromLocal8Bit(bytes).trimmed();
        // The columns before the path (addresses, permissions, offset, device, inode) hold no
        // slash, so the first one starts the path. Mappings without a file give -1 and are passed
        // over.
        const qsizetype path = line.indexOf(QLatin1Char('/'));
        if (path >= 0 && QFileInfo(line.mid(path)).fileName().startsWith(QStringLiteral("libcurl")))
            found << line.mid(path);
    }
    // A library is mapped in several segments, each with a line of its own.
    found.removeDuplicates();
    return found;
}

} // namespace

// Qt Test runs the slots in the order they are declared, with init() and cleanup() around each
// test and each of its data rows. The servers live on from test to test, since starting one is
// slow, while the environment and the window are made anew every time. What a test leaves on
// m_server is removed by the next init().
class TestFtpTransfer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Runs first: libcurl, once loaded, stays loaded for the rest of the process.
    void libcurlLoadedByFirstTransfer();
    void uploadStopsBeforeConnecting_data();
    void uploadStopsBeforeConnecting();
    void folderSettingForUploadAndDownload_data();
    void folderSettingForUploadAndDownload();
    void downloadReplacesLocalFile_data();
    void downloadReplacesLocalFile();
    void missingRemoteFileKeepsWindowAndFiles();
    void emptyRemoteFileReplacesNothing();
    void oversizedRemoteFileIsNotFetched();
    void connectionFailures_data();
    void connectionFailures();
    void brokenDataConnection();
    void encryptedConnection_data();
    void encryptedConnection();
    void workBeginNamesTheDirection();

private:
    // The defaults describe the plain case: no server folder, the right password and no
    // encryption.
    void configure(quint16 port, const QString &folder = QString(), const QString &password = FtpTestServer::password(),
                   bool ssl = false);
    QString local(const QString &name) const { return m_env->workFolder() + name; }
    FtpTestServer &server(std::unique_ptr<FtpTestServer> &slot, const FtpTestServer::Options &options);

    FtpTestServer m_server;
    // These two stay null until a test asks for them through server().
    std::unique_ptr<FtpTestServer> m_cuttingServer;
    std::unique_ptr<FtpTestServer> m_tlsServer;
    std::unique_ptr<TestEnvironment> m_env;
    // Declared after m_env, so that the window goes first also when the members are destroyed
    // without cleanup().
    std::unique_ptr<TFTPform> m_form;
};

void TestFtpTransfer::initTestCase()
{
    // A failure in initTestCase() makes Qt Test leave out the tests, so none of them runs without
    // a server.
    if (!m_server.start())
        QFAIL(qPrintable(m_server.errorText()));
}

void TestFtpTransfer::init()
{
    // Comes first: it resets the modules and moves the application's folders into the temporary
    // one before the start-up calls below use them.
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    StartEnvironment({});
    // Lines from the start-up calls are dropped here, because the tests compare the log from its
    // first line.
    LogLines.clear();
    LoggingEnabled = true;
    ResetFtpSettings();
    ResetFtpTransfer();
    // Empties the home folder and sets the login count back to 0. It has to come before "pub" is
    // made, or that folder would be deleted again.
    m_server.clear();
    QDir().mkpath(m_server.home() + QStringLiteral("pub"));
    QDir().mkpath(local(QStringLiteral("inn")));
    m_form = std::make_unique<TFTPform>();
}

void TestFtpTransfer::cleanup()
{
    // No password of the server, right or wrong, ever reaches the log.
    QStringList betraying;
    // Looks through the log before m_env.reset(), which resets the log module.
    for (const QString &line : std::as_const(LogLines)) {
        if (line.contains(FtpTestServer::password()) || line.contains(wrongPassword))
            betraying << line;
    }
    m_form.reset();
    ResetFtpSettings();
    m_env.reset();
    // Checked last, because a failing QVERIFY2 returns from the function at once and would leave
    // the window and the environment standing for the next test.
    QVERIFY2(betraying.isEmpty(), qPrintable(betraying.join(QLatin1Char('\n'))));
}

void TestFtpTransfer::configure(quint16 port, const QString &folder, const QString &password, bool ssl)
{
    // The folder is stored just as the test gave it, with or without a slash at its end, so that
    // the code under test has to deal with both. The port goes in as text.
    WriteServerSettings(QStringLiteral("FTP"), {QStringLiteral("Testserver"), host, folder, FtpTestServer::user(),
                                                password, QString::number(port), ssl});
}

// Starts the server in `slot` at the first call and hands out the same one afterwards, emptied.
// The options count at that first call alone, so a slot must be used with one set of options.
FtpTestServer &TestFtpTransfer::server(std::unique_ptr<FtpTestServer> &slot, const FtpTestServer::Options &options)
{
    if (!slot) {
        slot = std::make_unique<FtpTestServer>(options);
        // The function returns a reference, so QFAIL, which returns without a value, cannot be
        // used here.
        if (!slot->start())
            qFatal("%s", qPrintable(slot->errorText()));
    }
    slot->clear();
    return *slot;
}

void TestFtpTransfer::libcurlLoadedByFirstTransfer()
{
    // The program, the window (made by init) and a client of its own: none of them maps libcurl.
    {
        // The block ends the client's life, so the check after it covers the destructor too.
        const FtpClient client;
        QVERIFY2(mappedLibcurl().isEmpty(), qPrintable(mappedLibcurl().join(QLatin1Char('\n'))));
    }
    QVERIFY2(mappedLibcurl().isEmpty(), qPrintable(mappedLibcurl().join(QLatin1Char('\n'))));

    // The first transfer loads it, and works with it.
    configure(m_server.port());
    const QByteArray content = pattern(5000, 'k');
    writeBytes(m_server.home() + QStringLiteral("liste.dat"), content);
    const QString path = local(QStringLiteral("inn/liste.dat"));
    // HentFil() is given the local path and takes the remote name from its last part:
    // ".../inn/liste.dat" fetches "liste.dat" from the server.
    m_form->HentFil(path);
    QCOMPARE(FtpError, 0);
    QCOMPARE(readBytes(path), content);
    QCOMPARE(m_server.loginCount(), 1);
    QVERIFY(!mappedLibcurl().isEmpty());
}

void TestFtpTransfer::uploadStopsBeforeConnecting_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("reason");
    // A negative size means that the test creates no file.
    QTest::addRow("missing file") << qint64(-1) << QStringLiteral("FTP: Kan ikke finne filstørrelse, avbryter.");
    // 1 << 31 is 2147483648, one more than a signed 32-bit number holds. The cast comes before the
    // shift, since the shift in plain int would not fit either.
    QTest::addRow("2 GiB") << (qint64(1) << 31) << QStringLiteral("FTP: Filen er 2 GiB eller større, avbryter.");
}

void TestFtpTransfer::uploadStopsBeforeConnecting()
{
    QFETCH(qint64, size);
    QFETCH(QString, reason);
    configure(m_server.port());
    const QString path = local(QStringLiteral("ut.bin"));
    if (size >= 0) {
        // Sparse: takes no room on the disk.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    }
    // A value put in beforehand, so that the 0 below must have been written by SendFil().
    FtpError = 77;
    m_form->SendFil(path);
    QCOMPARE(FtpError, 0);
    // These two lines are the whole log: no line about connecting follows, which agrees with the
    // login count of 0.
    QCOMPARE(logMessages(), (QStringList{QStringLiteral("FTP: Starter ny sesjon for opplasting av ") + path, reason}));
    QCOMPARE(m_server.loginCount(), 0);
    QVERIFY(!m_form->isVisible());
    // The panel shows "Klar" because no connection was made; after a finished transfer it shows
    // "Frakoblet".
    QCOMPARE(m_form->StatusBar1->panelText(1), QStringLiteral("Klar"));
}

void TestFtpTransfer::folderSettingForUploadAndDownload_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("remote");
    QTest::addRow("no folder") << QString() << QStringLiteral("rapport.txt");
    QTest::addRow("pub") << QStringLiteral("pub") << QStringLiteral("pub/rapport.txt");
    // With or without the slash, the setting must lead to the same remote path.
    QTest::addRow("pub/") << QStringLiteral("pub/") << QStringLiteral("pub/rapport.txt");
}

void TestFtpTransfer::folderSettingForUploadAndDownload()
{
    QFETCH(QString, folder);
    QFETCH(QString, remote);
    configure(m_server.port(), folder);

    // The window is up while the bytes move.
    bool shownWhileWorking = true;
    QStringList captionsWhileWorking;
    // The window's own handler is kept and called at the end of the new one; without that call the
    // progress bar and the byte count would stand still. The new handler refers to local
    // variables, so no transfer may run on this window once the test has returned.
    const auto showProgress = m_form->IdFTP1.OnWork;
    m_form->IdFTP1.OnWork = [&](FtpClient::WorkMode mode, qint64 count) {
        // One call with the window hidden turns this false for good. It would also stay true
        // without a single call, which is why the list of captions is checked for being non-empty.
        shownWhileWorking = shownWhileWorking && m_form->isVisible();
        captionsWhileWorking << m_form->windowTitle() + QLatin1Char(' ') + m_form->ftpfil->text();
        showProgress(mode, count);
    };

    const QString outgoing = local(QStringLiteral("rapport.txt"));
    const QByteArray sent = pattern(100000, 'a');
    writeBytes(outgoing, sent);
    m_form->SendFil(outgoing);
    QCOMPARE(FtpError, 0);
    QCOMPARE(readBytes(m_server.home() + remote), sent);
    // A slash is added to a folder that lacks one, but an empty setting stays empty: "pub" and
    // "pub/" both give "pub/".
    QCOMPARE(FtpFolder, folder.isEmpty() ? QString() : QStringLiteral("pub/"));
    QCOMPARE(logMessages(), (QStringList{QStringLiteral("FTP: Starter ny sesjon for opplasting av ") + outgoing,
                                         QStringLiteral("FTP: Kobler til 127.0.0.1 som bruker kodeskrin"),
                                         QStringLiteral("FTP: Kobler fra.")}));
    QVERIFY(!m_form->isVisible());
    QVERIFY(shownWhileWorking);
    QVERIFY(!captionsWhileWorking.isEmpty());
    QCOMPARE(captionsWhileWorking.last(), QStringLiteral("127.0.0.1 rapport.txt"));
    // The bar counts in bytes, so its maximum is the size of the file.
    QCOMPARE(m_form->ProgressBar1->maximum(), 100000);
    QCOMPARE(m_form->ProgressBar1->value(), 100000);
    QCOMPARE(m_form->StatusBar1->panelText(0), QStringLiteral("100000"));
    QCOMPARE(m_form->StatusBar1->panelText(1), QStringLiteral("Frakoblet"));
    QCOMPARE(m_server.loginCount(), 1);

    // The same name back, changed on the server, into another folder: the first download there.
    const QByteArray changed = pattern(70000, 'K');
    writeBytes(m_server.home() + remote, changed);
    const QString incoming = local(QStringLiteral("inn/rapport.txt"));
    LogLines.clear();
    captionsWhileWorking.clear();
    m_form->HentFil(incoming);
    QCOMPARE(FtpError, 0);
    QCOMPARE(readBytes(incoming), changed);
    // The order matters: the file is fetched under the name rapport.tmp, the connection is closed,
    // and then the file gets its real name. No line speaks of an .old file, since "inn" held no
    // earlier copy.
    QCOMPARE(
        logMessages(),
        (QStringList{
            QStringLiteral("FTP: Starter ny sesjon for nedlasting av rapport.txt til ") + local("inn/"),
            QStringLiteral("FTP: Kobler til 127.0.0.1 som bruker kodeskrin"), QStringLiteral("FTP: filstørrelse 70000"),
            QStringLiteral("FTP: Tilkoblet, henter filen ") + remote, QStringLiteral("FTP: Kobler fra."),
            QStringLiteral("FTP: endret navn på ") + local("inn/rapport.tmp") + QStringLiteral(" til ") + incoming}));
    QVERIFY(!m_form->isVisible());
    QVERIFY(shownWhileWorking);
    QCOMPARE(captionsWhileWorking.last(), QStringLiteral("127.0.0.1 rapport.txt"));
    QCOMPARE(m_form->ProgressBar1->maximum(), 70000);
    QCOMPARE(m_form->ProgressBar1->value(), 70000);
    QCOMPARE(m_form->StatusBar1->panelText(0), QStringLiteral("70000"));
    QCOMPARE(m_form->StatusBar1->panelText(1), QStringLiteral("Frakoblet"));
    // The size request and the transfer shared one login.
    QCOMPARE(m_server.loginCount(), 2);
}

void TestFtpTransfer::downloadReplacesLocalFile_data()
{
    QTest::addColumn<QByteArray>("current");  // empty: no such file
    QTest::addColumn<QByteArray>("previous"); // empty: no such file
    QTest::addColumn<bool>("previousLocked");
    QTest::addColumn<QStringList>("steps"); // the replacement's log lines, by step
    QTest::addColumn<QByteArray>("currentAfter");
    QTest::addColumn<QByteArray>("previousAfter");
    const QByteArray fetched("hentet");
    QTest::addRow("first download") << QByteArray() << QByteArray() << false << QStringList{"place"} << fetched
                                    << QByteArray();
    QTest::addRow("current kept as previous")
        << QByteArray("v1") << QByteArray() << false << QStringList{"keep", "place"} << fetched << QByteArray("v1");
    // The three steps on this row: the .old file with "v0" is deleted, the current file with "v1"
    // is renamed to .old, and the fetched "hentet" takes the current name.
    QTest::addRow("older previous deleted") << QByteArray("v1") << QByteArray("v0") << false
                                            << QStringList{"delete", "keep", "place"} << fetched << QByteArray("v1");
    // When the .old file cannot be deleted, the replacement stops there: no step is logged, and
    // both files keep their content.
    QTest::addRow("previous cannot be deleted")
        << QByteArray("v1") << QByteArray("v0") << true << QStringList{} << QByteArray("v1") << QByteArray("v0");
}

void TestFtpTransfer::downloadReplacesLocalFile()
{
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, previous);
    QFETCH(bool, previousLocked);
    QFETCH(QStringList, steps);
    configure(m_server.port());
    writeBytes(m_server.home() + QStringLiteral("liste.dat"), "hentet");
    const QString path = local(QStringLiteral("inn/liste.dat"));
    const QString temporary = local(QStringLiteral("inn/liste.tmp"));
    const QString old = local(QStringLiteral("inn/liste.old"));
    if (!current.isEmpty())
        writeBytes(path, current);
    if (!previous.isEmpty())
        writeBytes(old, previous);
    // Declared outside the `if`, so that the flag holds through the checks. It is taken off when
    // the function returns, on a failed check as well, and so before cleanup() removes the folder.
    std::unique_ptr<ImmutableFile> lock;
    if (previousLocked) {
        lock = std::make_unique<ImmutableFile>(old);
        if (!lock->isSet())
            QSKIP("This file system or user cannot make a file immutable.");
    }

    m_form->HentFil(path);
    // Also 0 on the row with the locked file: FtpError reports on the transfer, which went well,
    // and not on the replacement.
    QCOMPARE(FtpError, 0);
    QStringList expected;
    for (const QString &step : steps) {
        if (step == QStringLiteral("delete"))
            expected << QStringLiteral("FTP: slettet midlertidig fil: ") + old;
        else if (step == QStringLiteral("keep"))
            expected << QStringLiteral("FTP: endret navn på ") + path + QStringLiteral(" til ") + old;
        else
            expected << QStringLiteral("FTP: endret navn på ") + temporary + QStringLiteral(" til ") + path;
    }
    const QStringList messages = logMessages();
    QCOMPARE(messages.mid(messages.indexOf(QStringLiteral("FTP: Kobler fra.")) + 1), expected);
    // QTEST compares with the data column of the given name. A file that does not exist reads as
    // empty, which matches the empty values in the rows.
    QTEST(readBytes(path), "currentAfter");
    QTEST(readBytes(old), "previousAfter");
    // The download stays in the temporary file when it could not be put in place.
    QCOMPARE(QFile::exists(temporary), previousLocked);
}

void TestFtpTransfer::missingRemoteFileKeepsWindowAndFiles()
{
    configure(m_server.port());
    const QString path = local(QStringLiteral("inn/mangler.txt"));
    // A local copy with content of its own shows whether the failed download touches it.
    writeBytes(path, "lokal");
    m_form->HentFil(path);
    QCOMPARE(FtpError, 0);
    QCOMPARE(logMessages(),
             (QStringList{QStringLiteral("FTP: Starter ny sesjon for nedlasting av mangler.txt til ") + local("inn/"),
                          QStringLiteral("FTP: Kobler til 127.0.0.1 som bruker kodeskrin"),
                          QStringLiteral("FTP: finner ikke filen mangler.txt, avbryter forbindelse"),
                          QStringLiteral("FTP: 127.0.0.1 frakoblet")}));
    // The window stays up here, whereas it is hidden after a finished transfer.
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->StatusBar1->panelText(1), QStringLiteral("Frakoblet"));
    QCOMPARE(readBytes(path), QByteArray("lokal"));
    // The local copy is the sole file in the folder, so neither a .tmp nor an .old file was left
    // behind.
    QCOMPARE(QDir(local(QStringLiteral("inn"))).entryList(QDir::Files), QStringList{QStringLiteral("mangler.txt")});

    // A server folder that is not there is the same case, and the log names the folder.
    configure(m_server.port(), QStringLiteral("finnes-ikke"));
    LogLines.clear();
    m_form->HentFil(path);
    QCOMPARE(FtpError, 0);
    // The first two lines, about the session and the connection, are skipped.
    QCOMPARE(logMessages().mid(2),
             (QStringList{QStringLiteral("FTP: finner ikke mappen finnes-ikke/, avbryter forbindelse"),
                          QStringLiteral("FTP: 127.0.0.1 frakoblet")}));
    QVERIFY(m_form->isVisible());
    QCOMPARE(readBytes(path), QByteArray("lokal"));
}

void TestFtpTransfer::emptyRemoteFileReplacesNothing()
{
    configure(m_server.port());
    writeBytes(m_server.home() + QStringLiteral("tom.txt"), {});
    const QString path = local(QStringLiteral("inn/tom.txt"));
    writeBytes(path, "lokal");
    m_form->HentFil(path);
    QCOMPARE(FtpError, 0);
    const QStringList messages = logMessages();
    QVERIFY(messages.contains(QStringLiteral("FTP: filstørrelse 0")));
    // With the disconnect as the last line, no renaming followed it.
    QCOMPARE(messages.last(), QStringLiteral("FTP: Kobler fra."));
    QCOMPARE(readBytes(path), QByteArray("lokal"));
    // The empty download remains under its temporary name and is not put in place of the local
    // copy.
    const QFileInfo temporary(local(QStringLiteral("inn/tom.tmp")));
    QVERIFY(temporary.exists());
    QCOMPARE(temporary.size(), 0);
    QVERIFY(!QFile::exists(local(QStringLiteral("inn/tom.old"))));
    QVERIFY(!m_form->isVisible());
    // An empty bar, not a busy indicator.
    QCOMPARE(m_form->ProgressBar1->value(), 0);
    // QProgressBar turns into a busy indicator when minimum and maximum are both 0, so the file's
    // size of 0 must not become the maximum.
    QVERIFY(m_form->ProgressBar1->maximum() > 0);
}

void TestFtpTransfer::oversizedRemoteFileIsNotFetched()
{
    configure(m_server.port());
    QFile huge(m_server.home() + QStringLiteral("enorm.bin"));
    // 3 << 30 is 3221225472 bytes, above the 2 GiB limit that uploads have too. resize() sets the
    // length without writing the content.
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(3) << 30));
    huge.close();
    const QString path = local(QStringLiteral("inn/enorm.bin"));
    m_form->HentFil(path);
    // The same number and log text as for a failed connection, although the server was reached. No
    // size is logged.
    QCOMPARE(FtpError, 501);
    QCOMPARE(logMessages().mid(2), (QStringList{QStringLiteral("FTP: Feil nr. 501, kunne ikke koble til 127.0.0.1 med "
                                                               "brukernavn kodeskrin"),
                                                QStringLiteral("FTP: Kobler fra.")}));
    // Not even a temporary file was created.
    QVERIFY(QDir(local(QStringLiteral("inn"))).isEmpty());
}

void TestFtpTransfer::connectionFailures_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<int>("ftpError");
    QTest::addColumn<int>("curlError");
    const QString right = FtpTestServer::password();
    // FtpError tells the direction, 502 for uploads and 501 for downloads, whatever the cause. The
    // cause is in libcurl's code: 67 for a refused login, 7 for no connection, 64 when the wanted
    // encryption cannot be had.
    QTest::addRow("refused login, upload") << true << true << wrongPassword << false << 502 << 67;
    QTest::addRow("refused login, download") << false << true << wrongPassword << false << 501 << 67;
    QTest::addRow("nothing listening, upload") << true << false << right << false << 502 << 7;
    QTest::addRow("nothing listening, download") << false << false << right << false << 501 << 7;
    QTest::addRow("SSL from a plain server, upload") << true << true << right << true << 502 << 64;
    QTest::addRow("SSL from a plain server, download") << false << true << right << true << 501 << 64;
}

void TestFtpTransfer::connectionFailures()
{
    QFETCH(bool, upload);
    QFETCH(bool, listening);
    QFETCH(QString, password);
    QFETCH(bool, ssl);
    QFETCH(int, ftpError);
    QFETCH(int, curlError);
    configure(listening ? m_server.port() : UnusedPort(), QString(), password, ssl);
    // Adds the line with libcurl's code, the fourth and last one in the log.
    VerboseEnabled = true;
    const QString path = local(QStringLiteral("inn/data.txt"));
    // Needed in both directions: a download must fail for the row's reason and not for a missing
    // file, and an upload must leave this content alone.
    writeBytes(m_server.home() + QStringLiteral("data.txt"), "på serveren");
    if (upload) {
        writeBytes(path, "lokal");
        m_form->SendFil(path);
    } else {
        m_form->HentFil(path);
    }
    QCOMPARE(FtpError, ftpError);
    const QStringList messages = logMessages();
    QCOMPARE(messages.size(), 4);
    QCOMPARE(messages.at(1), QStringLiteral("FTP: Kobler til 127.0.0.1 som bruker kodeskrin"));
    QCOMPARE(messages.at(2), upload ? QStringLiteral("FTP: Feil nr. 502, kunne ikke koble til")
                                    : QStringLiteral("FTP: Feil nr. 501, kunne ikke koble til 127.0.0.1 med "
                                                     "brukernavn kodeskrin"));
    // The detail line of verbose logging names the reason.
    QVERIFY2(messages.at(3).startsWith(QStringLiteral("FTP-feil %1: ").arg(curlError)), qPrintable(messages.at(3)));
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->StatusBar1->panelText(1), QStringLiteral("Klar"));
    // The SSL rows use the right password, so a count of 0 shows that the client did not go on
    // without encryption.
    QCOMPARE(m_server.loginCount(), 0);
    QCOMPARE(readBytes(m_server.home() + QStringLiteral("data.txt")), QByteArray("på serveren"));
    // A failed download leaves no file, while an upload leaves its source where it was.
    QCOMPARE(QDir(local(QStringLiteral("inn"))).entryList(QDir::Files),
             upload ? QStringList{QStringLiteral("data.txt")} : QStringList{});
}

void TestFtpTransfer::brokenDataConnection()
{
    constexpr int cutAfter = 300000;
    // Cuts each data connection after 300000 bytes, well inside both the 1000000 bytes of the
    // download and the 4000000 of the upload.
    FtpTestServer &cutting = server(m_cuttingServer, {cutAfter, false});
    configure(cutting.port());
    const QByteArray remote = pattern(1000000, 'x');
    writeBytes(cutting.home() + QStringLiteral("stor.bin"), remote);
    const QString path = local(QStringLiteral("inn/stor.bin"));
    writeBytes(path, "lokal");

    m_form->HentFil(path);
    // 500 stands for a break after the transfer began; failing to connect for a download gives
    // 501.
    QCOMPARE(FtpError, 500);
    QCOMPARE(logMessages().mid(2), (QStringList{QStringLiteral("FTP: filstørrelse 1000000"),
                                                QStringLiteral("FTP: Tilkoblet, henter filen stor.bin"),
                                                QStringLiteral("FTP: Feil nr. 500, kan ikke laste ned filen ") + path +
                                                    QStringLiteral(". Sjekk at filen ikke er i bruk."),
                                                QStringLiteral("FTP: Kobler fra.")}));
    // The local file is untouched, because the replacement starts only after a complete download.
    QCOMPARE(readBytes(path), QByteArray("lokal"));
    QVERIFY(!QFile::exists(local(QStringLiteral("inn/stor.old"))));
    // The progress shows how far it came.
    QCOMPARE(m_form->ProgressBar1->maximum(), 1000000);
    // Stopped at 300000 of 1000000, not reset and not filled up.
    QCOMPARE(m_form->ProgressBar1->value(), cutAfter);
    QCOMPARE(m_form->StatusBar1->panelText(0), QString::number(cutAfter));
    QCOMPARE(m_form->StatusBar1->panelText(1), QStringLiteral("Frakoblet"));

    // A broken upload goes on to the caller as an error, and the connection is closed.
    const QString outgoing = local(QStringLiteral("ut.bin"));
    writeBytes(outgoing, pattern(4000000, 'u'));
    LogLines.clear();
    // Stays 0 if SendFil() throws nothing, and the check below then fails.
    int code = 0;
    try {
        m_form->SendFil(outgoing);
    } catch (const FtpClientError &error) {
        code = error.code();
    }
    QVERIFY(code != 0);
    QCOMPARE(logMessages().last(), QStringLiteral("FTP: Kobler fra."));
    QCOMPARE(m_form->StatusBar1->panelText(1), QStringLiteral("Frakoblet"));
    // The window is still up after the error, whereas a completed upload hides it.
    QVERIFY(m_form->isVisible());
    QVERIFY(QFileInfo(cutting.home() + QStringLiteral("ut.bin")).size() < 4000000);
}

void TestFtpTransfer::encryptedConnection_data()
{
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<int>("ftpError");
    QTest::addColumn<int>("curlError");
    QTest::addRow("SSL ticked") << true << true << 0 << 0;
    // The certificate is signed by itself, so it is refused with libcurl's code 60 unless the
    // client is told to trust it.
    QTest::addRow("SSL ticked, certificate unknown") << true << false << 502 << 60;
    // This server lets no one in without encryption.
    QTest::addRow("SSL clear") << false << true << 502 << 67;
}

void TestFtpTransfer::encryptedConnection()
{
    QFETCH(bool, ssl);
    QFETCH(bool, trusted);
    QFETCH(int, ftpError);
    QFETCH(int, curlError);
    // The rows share one TLS server. server() empties it on each call, so the login counts below
    // start from 0.
    FtpTestServer &tls = server(m_tlsServer, {0, true});
    configure(tls.port(), QString(), FtpTestServer::password(), ssl);
    VerboseEnabled = true;
    // The client belongs to the window that init() makes for each row, so this trust does not
    // carry over to the next one.
    if (trusted)
        m_form->IdFTP1.CaFile = tls.certificate();

    const QString outgoing = local(QStringLiteral("hemmelig.bin"));
    const QByteArray sent = pattern(200000, 's');
    writeBytes(outgoing, sent);
    m_form->SendFil(outgoing);
    QCOMPARE(FtpError, ftpError);
    if (ftpError != 0) {
        QVERIFY2(logMessages().last().startsWith(QStringLiteral("FTP-feil %1: ").arg(curlError)),
                 qPrintable(logMessages().last()));
        QCOMPARE(tls.loginCount(), 0);
        // The rest needs a file on the server, which a refused upload does not leave.
        return;
    }
    QCOMPARE(readBytes(tls.home() + QStringLiteral("hemmelig.bin")), sent);

    const QString incoming = local(QStringLiteral("inn/hemmelig.bin"));
    m_form->HentFil(incoming);
    QCOMPARE(FtpError, 0);
    QCOMPARE(readBytes(incoming), sent);
    QCOMPARE(m_form->ProgressBar1->value(), 200000);
    // One login for the upload and one for the download.
    QCOMPARE(tls.loginCount(), 2);
}

void TestFtpTransfer::workBeginNamesTheDirection()
{
    // Offered, not attached: the transfers never show these texts.
    QVERIFY(!m_form->IdFTP1.OnWorkBegin);
    // Called directly, since the client has no handler attached. Read is the direction of a
    // download and Write that of an upload.
    m_form->IdFTP1WorkBegin(FtpClient::WorkMode::Read, 10);
    QCOMPARE(m_form->StatusBar1->panelText(1), QStringLiteral("Laster ned data"));
    m_form->IdFTP1WorkBegin(FtpClient::WorkMode::Write, 10);
    QCOMPARE(m_form->StatusBar1->panelText(1), QStringLiteral("Laster opp data"));
}

// Makes the application object that the widgets need and runs the slots. The class is declared in
// this source file, so its moc output has to be included below.
QTEST_MAIN(TestFtpTransfer)
#include "test_ftptransfer.moc"
