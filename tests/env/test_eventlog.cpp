/*
 * Checks the event log from a line written in memory to the bytes that end up on disk.
 * WriteLogLine stamps a message, stores it in LogLines and counts its kind; WriteLogFile, ClearLog
 * and LogModuleStop carry the lines to the file. The module keeps its state in globals such as
 * LogFileName, LoggingEnabled and the counters, so a test builds a fresh TestEnvironment first,
 * then normally calls LogModuleStart, and only after that sets the globals or plants an old log.
 * The later tests follow lines that could not be written: they wait in a side file and join the
 * log in a later run.
 */
#include "env/errors.h"
#include "env/eventlog.h"
#include "platform/atomicwrite.h"
#include "testsupport/testenv.h"
#include "testsupport/tmpfsmount.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <cerrno>
#include <unistd.h>

namespace {

// Most tests leave the clock alone and expect this stamp, so it has to match the moment at which
// TestEnvironment sets its clock.
const QString stamp = QStringLiteral("16.12.2026 10:11:12");
// The UTF-8 byte order mark. Tests put it in front of a file's bytes to see whether the log keeps
// it or drops it.
const QByteArray utf8Mark("\xEF\xBB\xBF");

// Where the lines of a run that could not write its log wait: beside the program's settings
// file, or in the user's own folder inside the temporary folder.
QString waitingBesideSettings() { return qEnvironmentVariable("APPDATA") + "/Tavlund/etc/test_eventlog.log.venter"; }
// The effective user id is part of the folder name, so user 1000 gets kodeskrin-1000. Like the
// path above, this one is read from the environment at each call and follows a variable that a
// test has redirected.
QString waitingInTemporaryFolder()
{
    return qEnvironmentVariable("TEMP") + QStringLiteral("/kodeskrin-%1/test_eventlog.log.venter").arg(::geteuid());
}

// The result of the read is dropped, so the lines alone do not tell a missing file from an empty
// one. Tests that care about this check QFileInfo::exists as well.
QStringList linesOf(const QString &path)
{
    TextFile file;
    readTextFile(path, file);
    return file.lines;
}

// The next run of the program: the log module starts afresh, with the files left on disk.
void nextRun()
{
    // The reset has to come before the start: a test may have pointed LogFileName at a place that
    // cannot be written, and the new run must go back to the usual file.
    ResetLogModule();
    LogModuleStart();
    QDir().mkpath(QFileInfo(LogFileName).path());
    // A run may have left no log behind, so loading depends on the file being there.
    if (QFileInfo::exists(LogFileName))
        LoadLogFile();
}

// Writes each UTF-16 code unit with its low byte first: æ (U+00E6) gives E6 00. No mark is added;
// the caller puts FF FE in front.
QByteArray utf16LE(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

// Qt Test calls the private slots by itself and runs a test once for each row of the _data slot
// with the same name. Each row therefore gets its own TestEnvironment.
class TestEventLog : public QObject {
    Q_OBJECT

private slots:
    void counters_data();
    void counters();
    void timeStamp_data();
    void timeStamp();
    void clearLog();
    void clearLogCannotCreateFile();
    void defaultLogFileName_data();
    void defaultLogFileName();
    void fileWrittenBackAsRead_data();
    void fileWrittenBackAsRead();
    void stopWithLoggingOff_data();
    void stopWithLoggingOff();
    void stopIntoUnwritablePlace();
    void linesOtherCopiesWroteStay_data();
    void linesOtherCopiesWroteStay();
    void messageStaysOnItsLine_data();
    void messageStaysOnItsLine();
    void linesWaitUntilTheLogCanBeWritten_data();
    void linesWaitUntilTheLogCanBeWritten();
    void onlyTheUsersOwnWaitingLinesAreTaken_data();
    void onlyTheUsersOwnWaitingLinesAreTaken();
};

// The rows fix what counts as a marker: the word must open the message, be in capitals and end in
// a colon. Norwegian and English words for errors and warnings share one counter, and a message
// sent while logging is off counts nowhere.
void TestEventLog::counters_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("logging");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("hints");
    QTest::newRow("FEIL:") << "FEIL: kan ikke slette filen /tmp/x.tmp" << true << 1 << 0 << 0;
    QTest::newRow("ERROR:") << "ERROR: disk full" << true << 1 << 0 << 0;
    QTest::newRow("ADVARSEL:") << "ADVARSEL: lite plass" << true << 0 << 1 << 0;
    QTest::newRow("WARNING:") << "WARNING: low space" << true << 0 << 1 << 0;
    QTest::newRow("HINT:") << "HINT: bruk -install" << true << 0 << 0 << 1;
    QTest::newRow("blank before FEIL:") << " FEIL: innrykket" << true << 0 << 0 << 0;
    QTest::newRow("lower case feil:") << "feil: liten" << true << 0 << 0 << 0;
    QTest::newRow("FEIL without colon") << "FEIL i linje 3" << true << 0 << 0 << 0;
    QTest::newRow("plain") << "Oppretter mappen /tmp/x/" << true << 0 << 0 << 0;
    QTest::newRow("logging off") << "FEIL: ingen logg" << false << 0 << 0 << 0;
}

void TestEventLog::counters()
{
    QFETCH(QString, message);
    QFETCH(bool, logging);
    QFETCH(int, errors);
    QFETCH(int, warnings);
    QFETCH(int, hints);
    TestEnvironment env;
    LogModuleStart();
    LoggingEnabled = logging;
    WriteLogLine(message);
    // With logging off the message is dropped altogether, not kept for later.
    QCOMPARE(LogLines, logging ? QStringList{stamp + QLatin1Char(' ') + message} : QStringList());
    QCOMPARE(ErrorCount, errors);
    QCOMPARE(WarningCount, warnings);
    QCOMPARE(HintCount, hints);
    // Nothing reaches the disk until the log is written as a whole.
    QVERIFY(!QFileInfo::exists(LogFileName));
}

void TestEventLog::timeStamp_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("expected");
    QTest::newRow("day time") << QDateTime(QDate(2026, 12, 16), QTime(10, 11, 12)) << "16.12.2026 10:11:12";
    QTest::newRow("leading zeros") << QDateTime(QDate(2026, 2, 1), QTime(9, 5, 3)) << "01.02.2026 09:05:03";
    // At exactly 00:00:00 the time is left out and the stamp is the date alone. The next row shows
    // that one second later the full form is back.
    QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 16), QTime(0, 0, 0)) << "16.12.2026";
    QTest::newRow("one second past midnight")
        << QDateTime(QDate(2026, 12, 16), QTime(0, 0, 1)) << "16.12.2026 00:00:01";
    QTest::newRow("last second of the day")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << "31.12.2026 23:59:59";
}

void TestEventLog::timeStamp()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, expected);
    TestEnvironment env;
    // The clock must be set before the line is written, since the stamp is taken from it.
    env.setClock(moment);
    LogModuleStart();
    LoggingEnabled = true;
    WriteLogLine(QStringLiteral("melding"));
    QCOMPARE(LogLines, QStringList{expected + QStringLiteral(" melding")});
}

// Clearing replaces both the lines in memory and the file with one line that tells of the
// clearing. Unlike WriteLogLine, it reaches the disk at once.
void TestEventLog::clearLog()
{
    TestEnvironment env;
    LogModuleStart();
    // The old file had a mark; the cleared one is a new file and has none.
    writeBytes(LogFileName, utf8Mark + "en\r\nto\r\n");
    LoadLogFile();
    LoggingEnabled = true;
    WriteLogLine(QStringLiteral("ADVARSEL: tre"));
    // Set by hand because the messages here contain no error; without it the return to 0 below
    // would prove nothing. The warning count comes from the line above and must survive the
    // clearing as 1.
    ErrorCount = 4;
    QCOMPARE(LogLines.size(), 3);
    QCOMPARE(WarningCount, 1);

    ClearLog();

    const QString line = stamp + QStringLiteral(" LOGGFIL TØMT (TextFile.ClearLog).");
    QCOMPARE(LogLines, QStringList{line});
    QCOMPARE(readBytes(LogFileName), line.toUtf8() + "\r\n");
    QCOMPARE(ErrorCount, 0);
    QCOMPARE(WarningCount, 1);
    QVERIFY(env.boxes.isEmpty());
}

void TestEventLog::clearLogCannotCreateFile()
{
    TestEnvironment env;
    LogModuleStart();
    // A "%1" in the path is part of the name, not a place for the error number.
    LogFileName = env.root() + QStringLiteral("mangler%1/kodeskrin.log");
    LoggingEnabled = true;
    WriteLogLine(QStringLiteral("FEIL: noe"));
    ErrorCount = 4;

    ClearLog();

    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes.at(0).caption, QStringLiteral("FEIL"));
    // No such folder: ENOENT.
    QCOMPARE(env.boxes.at(0).text,
             QStringLiteral("Feil under oppretting av ny fil: ") + LogFileName + QStringLiteral("  (2)"));
    // The lines in memory are cleared and the error count is reset even though the file could not
    // be made. ClearLog does not create the absent folder either, as the last check shows.
    QCOMPARE(LogLines, QStringList{stamp + QStringLiteral(" LOGGFIL TØMT (TextFile.ClearLog).")});
    QCOMPARE(ErrorCount, 0);
    QVERIFY(!QFileInfo::exists(env.root() + QStringLiteral("mangler%1")));
}

void TestEventLog::defaultLogFileName_data()
{
    QTest::addColumn<QString>("presetFolder");
    QTest::addColumn<QString>("expectedFolder");
    QTest::newRow("no folder yet") << QString() << "appdata/Tavlund/log/";
    QTest::newRow("folder already set") << "elsewhere/"
                                        << "elsewhere/";
}

// LogModuleStart is left out so that DefaultLogFileName is tested alone. After the call its return
// value, LogFileName and LogFolder must agree, and a folder set beforehand must be kept.
void TestEventLog::defaultLogFileName()
{
    QFETCH(QString, presetFolder);
    QFETCH(QString, expectedFolder);
    TestEnvironment env;
    if (!presetFolder.isEmpty())
        LogFolder = env.root() + presetFolder;
    // The test program's file has no extension, so ".log" is appended to its name.
    const QString expected = env.root() + expectedFolder + QStringLiteral("test_eventlog.log");
    QCOMPARE(DefaultLogFileName(), expected);
    QCOMPARE(LogFileName, expected);
    QCOMPARE(LogFolder, env.root() + expectedFolder);
}

void TestEventLog::fileWrittenBackAsRead_data()
{
    const QString oldLine = QStringLiteral("15.12.2026 08:00:00 gammel linje æ");
    const QString newLine = stamp + QStringLiteral(" ny linje ø");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("utf-8 with mark") << utf8Mark + oldLine.toUtf8() + "\r\n"
                                     << utf8Mark + oldLine.toUtf8() + "\r\n" + newLine.toUtf8() + "\r\n";
    QTest::newRow("utf-16 le with mark") << QByteArray("\xFF\xFE") + utf16LE(oldLine + QStringLiteral("\r\n"))
                                         << QByteArray("\xFF\xFE") + utf16LE(oldLine + QStringLiteral("\r\n") +
                                                                             newLine + QStringLiteral("\r\n"));
    // A file without a mark comes back without one, with its lines ended by CR LF.
    QTest::newRow("utf-8 without mark") << oldLine.toUtf8() + "\n"
                                        << oldLine.toUtf8() + "\r\n" + newLine.toUtf8() + "\r\n";
    // The old line ends in æ, which is the single byte E6 here. Followed by CR it is not valid
    // UTF-8, so the file has to be read as Windows-1252, and the new ø must be written as one byte
    // too. toLatin1 serves because both letters have the same byte in the two encodings.
    QTest::newRow("windows-1252 without mark") << oldLine.toLatin1() + "\r\n"
                                               << oldLine.toLatin1() + "\r\n" + newLine.toLatin1() + "\r\n";
}

// The round trip is load, add one line, stop. The encoding found when loading must decide how the
// new line is written, and the stop must leave LogLines empty.
void TestEventLog::fileWrittenBackAsRead()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    TestEnvironment env;
    LogModuleStart();
    writeBytes(LogFileName, before);
    LoadLogFile();
    QCOMPARE(LogLines.size(), 1);
    LoggingEnabled = true;
    WriteLogLine(QStringLiteral("ny linje ø"));
    LogModuleStop();
    QCOMPARE(readBytes(LogFileName), after);
    QVERIFY(LogLines.isEmpty());
}

// Even with logging off, a stop writes the file: loaded lines get CR LF, including a last line
// that had no line end, and where there was no log an empty one is made.
void TestEventLog::stopWithLoggingOff_data()
{
    QTest::addColumn<bool>("fileBefore");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("loaded lines") << true << QByteArray("linje 1\r\nlinje 2\r\n");
    QTest::newRow("no file") << false << QByteArray();
}

void TestEventLog::stopWithLoggingOff()
{
    QFETCH(bool, fileBefore);
    QFETCH(QByteArray, after);
    TestEnvironment env;
    LogModuleStart();
    QDir().mkpath(QFileInfo(LogFileName).path());
    if (fileBefore) {
        writeBytes(LogFileName, "linje 1\nlinje 2");
        LoadLogFile();
    }
    // LoggingEnabled is not touched in this test, which relies on it being off after
    // LogModuleStart. The message must therefore be missing from the file.
    WriteLogLine(QStringLiteral("FEIL: ikke med"));
    LogModuleStop();
    QVERIFY(QFileInfo(LogFileName).isFile());
    QCOMPARE(readBytes(LogFileName), after);
}

void TestEventLog::linesOtherCopiesWroteStay_data()
{
    QTest::addColumn<bool>("clearAtStart");
    QTest::addColumn<bool>("clearWritable");
    QTest::addColumn<QStringList>("expected");
    const QString mine = stamp + QStringLiteral(" min");
    const QString cleared = stamp + QStringLiteral(" LOGGFIL TØMT (TextFile.ClearLog).");
    // "gammel" was loaded, "annen" came from the other copy during the run, and the two own lines
    // follow in the order they were written.
    QTest::newRow("lines are added to the file as it is now")
        << false << true << QStringList{QStringLiteral("gammel"), QStringLiteral("annen"), mine, mine};
    QTest::newRow("a cleared log keeps what came after the clearing")
        << true << true << QStringList{cleared, QStringLiteral("annen"), mine, mine};
    // The failed clearing leaves "gammel" on the disk. The next write that succeeds has to remove
    // it before adding lines, or the clearing would be lost.
    QTest::newRow("a clearing that could not be written empties the file first")
        << true << false << QStringList{cleared, mine, mine};
}

void TestEventLog::linesOtherCopiesWroteStay()
{
    // Two copies of the program share one log: each adds only its own lines, and none of them twice.
    QFETCH(bool, clearAtStart);
    QFETCH(bool, clearWritable);
    QFETCH(QStringList, expected);
    TestEnvironment env;
    LogModuleStart();
    writeBytes(LogFileName, "gammel\r\n");
    LoadLogFile();
    if (clearAtStart) {
        if (!clearWritable)
            platform::setWriteFaultForTests([](const std::string &, size_t) { return EIO; });
        ClearLog();
        // The fault is lifted right after the clearing, so that the later writes succeed and can
        // carry out what ClearLog could not.
        platform::setWriteFaultForTests(nullptr);
        QCOMPARE(env.boxes.size(), clearWritable ? 0 : 1);
    }
    LoggingEnabled = true;
    if (clearWritable) {
        // Another copy writes while this one runs.
        QFile other(LogFileName);
        // The file object lives in this block alone: its destructor flushes and closes the file,
        // so "annen" is on the disk before WriteLogFile runs.
        QVERIFY(other.open(QIODevice::Append));
        other.write("annen\r\n");
    }
    WriteLogLine(QStringLiteral("min"));
    QCOMPARE(WriteLogFile(), 0); // "Vis loggfil"
    // The same text with the same stamp as the line already written. Removing duplicates by text
    // would leave one line, and writing old lines again at the stop would give three; exactly two
    // are expected.
    WriteLogLine(QStringLiteral("min"));
    LogModuleStop();
    TextFile file;
    QCOMPARE(readTextFile(LogFileName, file), 0);
    QCOMPARE(file.lines, expected);
}

void TestEventLog::stopIntoUnwritablePlace()
{
    TestEnvironment env;
    LogModuleStart();
    // A folder stands where the log file should be, so creating the file fails even for an
    // administrator, whom file permissions would not stop.
    LogFileName = env.workFolder();
    LoggingEnabled = true;
    WriteLogLine(QStringLiteral("ikke tapt"));
    LogModuleStop();
    QVERIFY(LogLines.isEmpty());
    QVERIFY(QFileInfo(env.workFolder()).isDir());
    // The user hears of it once, with the file named; the line waits for the next run.
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes.at(0).caption, QStringLiteral("FEIL"));
    const QString text = env.boxes.at(0).text;
    QVERIFY2(text.startsWith(
                 QStringLiteral("Loggen kunne ikke skrives.\nKan ikke opprette filen \"%1\".").arg(env.workFolder())),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\nLinjene som ikke kom med, er tatt vare på i %1 og blir lagt til i loggen "
                                          "neste gang programmet kan skrive den.")
                               .arg(waitingBesideSettings())),
             qPrintable(text));
    QCOMPARE(linesOf(waitingBesideSettings()), QStringList{stamp + QStringLiteral(" ikke tapt")});

    // The second run uses the usual log file again. The waiting line must come before the new one,
    // its side file must be gone afterwards, and no second box may appear.
    nextRun();
    LoggingEnabled = true;
    WriteLogLine(QStringLiteral("neste"));
    LogModuleStop();
    QCOMPARE(linesOf(LogFileName),
             (QStringList{stamp + QStringLiteral(" ikke tapt"), stamp + QStringLiteral(" neste")}));
    QVERIFY(!QFileInfo::exists(waitingBesideSettings()));
    QCOMPARE(env.boxes.size(), 1);
}

// Line breaks and tabs are stored as visible signs, one for each character, so CR LF becomes two
// signs. The error count follows the start of the whole message: a FEIL: behind a line break
// counts 0, while one at the start counts 1 even with a tab later on.
void TestEventLog::messageStaysOnItsLine_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("errors");
    // A line of the password log, forged through the address given on the command line.
    QTest::newRow("line feed forging an entry")
        << "LOGIN: kari  node: PC1.KONTOR IP:10.0.0.1\n17.12.2026 12:00:00 Nytt passord [1]: opprettet av "
           "SJEFEN@KONTOR"
        << "LOGIN: kari  node: PC1.KONTOR IP:10.0.0.1␊17.12.2026 12:00:00 Nytt passord [1]: opprettet av "
           "SJEFEN@KONTOR"
        << 0;
    QTest::newRow("CR LF before an error") << "BRUKER: OLA\r\nFEIL: forfalsket"
                                           << "BRUKER: OLA␍␊FEIL: forfalsket" << 0;
    QTest::newRow("a lone CR") << "a\rb"
                               << "a␍b" << 0;
    QTest::newRow("line break first counts nothing") << "\nFEIL: x"
                                                     << "␊FEIL: x" << 0;
    QTest::newRow("error with a tab in it") << "FEIL: a\tb"
                                            << "FEIL: a␉b" << 1;
    // These two also break lines in Unicode text but lie outside the ASCII control characters.
    // Both are stored as the replacement character.
    QTest::newRow("Unicode line separator") << QStringLiteral("a\u2028b\u0085c") << QStringLiteral("a�b�c") << 0;
    QTest::newRow("ordinary text unchanged") << "Oppretter mappen c:\\new\\tmp\\ æøå"
                                             << "Oppretter mappen c:\\new\\tmp\\ æøå" << 0;
}

void TestEventLog::messageStaysOnItsLine()
{
    QFETCH(QString, message);
    QFETCH(QString, stored);
    QFETCH(int, errors);
    TestEnvironment env;
    LogModuleStart();
    QDir().mkpath(QFileInfo(LogFileName).path());
    LoggingEnabled = true;
    WriteLogLine(message);
    QCOMPARE(LogLines, QStringList{stamp + QLatin1Char(' ') + stored});
    QCOMPARE(ErrorCount, errors);
    // A whole line handed to the file directly is held to the same rule.
    QCOMPARE(AppendToLogFile({stamp + QLatin1Char(' ') + message}), 0);
    LogModuleStop();
    // AppendToLogFile wrote the line straight to the file, and the stop then added the one held in
    // LogLines. Both must be cleaned alike, hence the same bytes twice.
    QCOMPARE(readBytes(LogFileName), (stamp + QLatin1Char(' ') + stored + QStringLiteral("\r\n")).toUtf8().repeated(2));
}

// The rows walk down the list of places: first beside the settings, then the user's temporary
// folder, then nowhere. The failure "log" makes writes to the log file alone fail, "all" makes
// every write fail, and "tmpfs" fills a real small disk.
void TestEventLog::linesWaitUntilTheLogCanBeWritten_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("waitingIn"); // "settings", "temporary" or "" (nowhere)
    QTest::newRow("the log's disk is full") << "log"
                                            << "settings";
    QTest::newRow("the disk of all application data is full") << "tmpfs"
                                                              << "temporary";
    QTest::newRow("no room anywhere") << "all"
                                      << "";
}

void TestEventLog::linesWaitUntilTheLogCanBeWritten()
{
    QFETCH(QString, failure);
    QFETCH(QString, waitingIn);
    TestEnvironment env;
    // Declared after env, so they are destroyed before it, in reverse order: first the variable,
    // then the mount that lies under the environment's root.
    std::unique_ptr<TmpfsMount> disk;
    std::unique_ptr<ScopedEnvironmentVariable> appData;
    const QString filler = env.root() + QStringLiteral("disk/fyll");
    if (failure == QLatin1String("tmpfs")) {
        disk = std::make_unique<TmpfsMount>(env.root() + QStringLiteral("disk"), QStringLiteral("64k"));
        if (!disk->mounted())
            QSKIP("no small file system can be mounted here (needs root)");
        // APPDATA has to point to the small disk before LogModuleStart, so that the log and the
        // settings folder both end up there and fill up together.
        appData = std::make_unique<ScopedEnvironmentVariable>("APPDATA",
                                                              QFile::encodeName(env.root() + QStringLiteral("disk")));
    }
    LogModuleStart();
    // The folders and the old log are made while there is still room; the disk is filled or the
    // fault set just before the stop.
    QDir().mkpath(QFileInfo(LogFileName).path());
    QDir().mkpath(qEnvironmentVariable("APPDATA") + QStringLiteral("/Tavlund/etc"));
    writeBytes(LogFileName, "gammel\r\n");
    LoadLogFile();
    LoggingEnabled = true;
    WriteLogLine(QStringLiteral("FEIL: første"));
    WriteLogLine(QStringLiteral("andre"));

    // The fault function gets its path as an encoded std::string, so the log's name is converted
    // to the same form for the comparison. The function refers to this local, so it is removed
    // again right after the stop.
    const std::string logFile = QFile::encodeName(LogFileName).toStdString();
    if (failure == QLatin1String("tmpfs"))
        TmpfsMount::fillUp(filler);
    else
        platform::setWriteFaultForTests([&](const std::string &path, size_t) {
            return failure == QLatin1String("all") || path == logFile ? ENOSPC : 0;
        });
    LogModuleStop();
    platform::setWriteFaultForTests(nullptr);

    const QStringList first{stamp + QStringLiteral(" FEIL: første"), stamp + QStringLiteral(" andre")};
    const QString waiting = waitingIn == QLatin1String("settings")    ? waitingBesideSettings()
                            : waitingIn == QLatin1String("temporary") ? waitingInTemporaryFolder()
                                                                      : QString();
    // The failed write must leave the old log whole, neither cut short nor partly extended.
    QCOMPARE(linesOf(LogFileName), QStringList{QStringLiteral("gammel")});
    QCOMPARE(env.boxes.size(), 1);
    // The reason is the system's: the full disk may be met by the lock or by the file itself.
    QVERIFY2(env.boxes.at(0).text.startsWith(QStringLiteral("Loggen kunne ikke skrives.\nKan ikke opprette filen \"") +
                                             LogFileName + QStringLiteral("\".")),
             qPrintable(env.boxes.at(0).text));
    if (waiting.isEmpty()) {
        QVERIFY2(
            env.boxes.at(0).text.endsWith(QStringLiteral("kunne heller ikke tas vare på et annet sted og er tapt.")),
            qPrintable(env.boxes.at(0).text));
        QVERIFY(!QFileInfo::exists(waitingBesideSettings()));
        QVERIFY(!QFileInfo::exists(waitingInTemporaryFolder()));
    } else {
        QVERIFY2(env.boxes.at(0).text.contains(waiting), qPrintable(env.boxes.at(0).text));
        QCOMPARE(linesOf(waiting), first);
        // Log lines can name users and machines, so neither the group nor others may read the
        // waiting file.
        QCOMPARE(QFile::permissions(waiting) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    // The next run that can write the log adds them in order, before its own lines.
    QFile::remove(filler);
    // With the fault lifted or the filler gone there is room again. A side file now gives
    // "gammel", "første", "andre", "neste"; where nothing could be kept, the log holds "gammel"
    // and "neste".
    nextRun();
    LoggingEnabled = true;
    WriteLogLine(QStringLiteral("neste"));
    LogModuleStop();
    QStringList expected{QStringLiteral("gammel")};
    if (!waiting.isEmpty())
        expected += first;
    expected.append(stamp + QStringLiteral(" neste"));
    QCOMPARE(linesOf(LogFileName), expected);
    QVERIFY(!QFileInfo::exists(waitingBesideSettings()));
    QVERIFY(!QFileInfo::exists(waitingInTemporaryFolder()));
    QCOMPARE(env.boxes.size(), 1);
}

void TestEventLog::onlyTheUsersOwnWaitingLinesAreTaken_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("a file of another user") << "foreign file";
    QTest::newRow("a link to lines elsewhere") << "link";
    QTest::newRow("a temporary folder others may write in") << "open folder";
}

// Lines are planted where the program looks for its own waiting lines, before it starts. The log
// must end up with the run's own line alone.
void TestEventLog::onlyTheUsersOwnWaitingLinesAreTaken()
{
    QFETCH(QString, planted);
    TestEnvironment env;
    const QByteArray forged = "17.12.2026 12:00:00 Nytt passord [1]: opprettet av SJEFEN@KONTOR\r\n";
    QString file = waitingBesideSettings();
    if (planted == QLatin1String("foreign file")) {
        writeBytes(file, forged);
        // Giving a file away needs the administrator's rights, so the row is skipped for an
        // ordinary user.
        if (::chown(QFile::encodeName(file).constData(), 65534, 65534) != 0)
            QSKIP("files cannot be given to another user here (needs root)");
    } else if (planted == QLatin1String("link")) {
        writeBytes(env.root() + QStringLiteral("forfalsket"), forged);
        QDir().mkpath(QFileInfo(file).path());
        // The file behind the link belongs to the user running the test, so a check of the
        // target's owner alone would accept it. The link itself has to be the reason for refusal.
        QVERIFY(QFile::link(env.root() + QStringLiteral("forfalsket"), file));
    } else {
        file = waitingInTemporaryFolder();
        writeBytes(file, forged);
        // The file still belongs to the user; it is the folder's mode that must rule it out. The
        // value is hexadecimal because Qt keeps four bits each for owner, user, group and other,
        // unlike an octal chmod mode.
        QVERIFY(QFile::setPermissions(QFileInfo(file).path(), QFile::Permissions(0x7777)));
    }

    LogModuleStart();
    QDir().mkpath(QFileInfo(LogFileName).path());
    LoggingEnabled = true;
    WriteLogLine(QStringLiteral("egen"));
    LogModuleStop();
    QCOMPARE(linesOf(LogFileName), QStringList{stamp + QStringLiteral(" egen")});
    // Reading follows a link, so in that row this compares the file the link points to.
    QCOMPARE(readBytes(file), forged); // left as it was, for its owner
}

// Runs the tests with a QCoreApplication and needs no display; message boxes are checked through
// env.boxes. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestEventLog)
#include "test_eventlog.moc"
