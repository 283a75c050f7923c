/*
 * Checks the shared password list against real files and real second processes, so that changes
 * from several copies of the program are neither lost nor given wrong numbers. A test typically
 * puts a list on disk, starts a helper program as the other copy, acts through SharedPasswordList
 * or TMainForm in this process, and then reads the file back to compare. Timing, polling and write
 * faults are steered through static hooks that hold for the whole process; cleanup() sets them
 * again after each test. The last tests drive the whole window, where a change that could not be
 * written stays pending until the window closes.
 */
#include "app/mainform.h"
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/filelock.h"
#include "env/lockwait.h"
#include "env/scrambler.h"
#include "env/settings.h"
#include "env/startup.h"
#include "env/windowplacement.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/sharedpasswordlist.h"
#include "platform/atomicwrite.h"
#include "testsupport/testenv.h"
#include "testsupport/tmpfsmount.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <cerrno>

namespace {

// Ends the log messages that the tests compare in full, so it has to equal the user and domain the
// program reports inside the test environment.
const QString user = QStringLiteral("testbruker@TESTDOMENE");

// Reads the file anew, apart from any open SharedPasswordList, so a comparison shows what is on
// disk and not what a model believes. When there is no content to load the result is empty, and
// the comparison with the expected lines fails.
QStringList listLines(const QString &path)
{
    const std::optional<PasswordListContent> content = LoadPasswordList(path);
    return content ? content->lines : QStringList();
}

} // namespace

// QTest calls each test slot between init() and cleanup(). A slot ending in _data fills a table
// for the slot of the same name without the ending, which then runs once for each row.
class TestSharedList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void twoProcessesAppendAtOnce();
    void killedRightAfterAChangeKeepsIt();
    void lockOfAKilledProcessIsTakenOver();
    void changeOfALineChangedElsewhereIsRefused();
    void appendLandsAtTheTrueEndAndIsLoggedWithIt();
    void otherCopysChangeShowsWithoutRestart();
    void otherMachinesChangeShowsByLookingAtTheFile();
    void changesOfEveryKindInAUtf16File_data();
    void changesOfEveryKindInAUtf16File();
    void writeFailureLeavesFileIntactAndTellsTheUser_data();
    void writeFailureLeavesFileIntactAndTellsTheUser();
    void changeKeptInTheWindowIsWrittenAtClose();
    void waitForABusyListKeepsTheWindowRunning();
    void commandLineChangeShowsInTheOpenWindow();

private:
    // Starts the program's window on a list holding "en".
    void startWithAListOfOne(TMainForm &form);
    // Closing writes the password "to" kept in the window as number 2, and logs it.
    void closeWritesTheKeptPassword(TMainForm &form);
    // Starts the second copy with `arguments`.
    void startChild(QProcess &child, const QStringList &arguments);
    // Usable only between init() and cleanup(), as m_env is null outside them. The parts are
    // joined without a separator, so root() has to end with a slash.
    QString listPath() const { return m_env->root() + QStringLiteral("data/passordliste.txt"); }

    std::unique_ptr<TestEnvironment> m_env;
};

void TestSharedList::init()
{
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    QDir().mkpath(m_env->root() + QStringLiteral("data"));
    // Only the tests that look for another copy's change wait for the watcher.
    SharedPasswordList::setRefreshDelayForTests(60000);
}

// QTest calls this after a failed test too, so the tests need not undo their hooks on each way
// out. A write fault or a short lock time left set would otherwise reach the next test, since the
// hooks belong to the process and not to one list.
void TestSharedList::cleanup()
{
    platform::setWriteFaultForTests(nullptr);
    FileChangeLock::setTimingForTests(25000, 20000);
    FileChangeLock::setWaitFactory(nullptr);
    WindowLockWait::setShortMomentForTests(400);
    SharedPasswordList::setRefreshDelayForTests(150);
    SharedPasswordList::setPollAlwaysForTests(false);
    m_env.reset();
}

// A failed check here returns from this helper only, not from the test that called it. The test
// then fails at its own wait, because waiting for a process that is not running returns false.
void TestSharedList::startChild(QProcess &child, const QStringList &arguments)
{
    // Only standard error is passed on to the test's own output. Standard output stays readable
    // here, as some tests wait for the helper's "ok" on it.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(KODESKRIN_LIST_CHILD), arguments);
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
}

// Two children add 200 passwords each to a list of one, so 1 + 2 × 200 = 401 lines must come out.
// Each child also writes down the number it was given for each password, and those numbers are
// held against the finished file.
void TestSharedList::twoProcessesAppendAtOnce()
{
    SavePasswordList(listPath(), {QStringLiteral("først")}, std::nullopt);
    const QString log = m_env->root() + QStringLiteral("kodeskrin_2.log");
    writeTextFile(log, {QStringLiteral("16.12.2026 09:00:00 før")}, TextEncoding::Utf8);
    QProcess a;
    QProcess b;
    // In order: what to do, the list, the log, how many to add, the tag that the passwords are
    // named by, the file for the report, and the file to wait for. Other tests leave out the last
    // one, and the helper then starts without waiting.
    const auto arguments = [&](const QString &tag) {
        return QStringList{QStringLiteral("append"),
                           listPath(),
                           log,
                           QStringLiteral("200"),
                           tag,
                           m_env->root() + tag + QStringLiteral(".txt"),
                           m_env->root() + QStringLiteral("go")};
    };
    startChild(a, arguments(QStringLiteral("a")));
    startChild(b, arguments(QStringLiteral("b")));
    // Written after both children have been started, so that they add at the same time and not one
    // after the other.
    writeBytes(m_env->root() + QStringLiteral("go"), "go");
    QVERIFY(a.waitForFinished(120000));
    QVERIFY(b.waitForFinished(120000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);

    const QStringList lines = listLines(listPath());
    QCOMPARE(lines.size(), 401);
    // The set catches what the count cannot: one line written twice while another was lost would
    // still give 401 lines, but only 400 different ones.
    QCOMPARE(QSet<QString>(lines.begin(), lines.end()).size(), 401);
    // Each copy's number for each of its passwords is the line the password is on.
    for (const QString &tag : {QStringLiteral("a"), QStringLiteral("b")}) {
        const QStringList reported = QString::fromUtf8(readBytes(m_env->root() + tag + QStringLiteral(".txt")))
                                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(reported.size(), 200);
        for (const QString &entry : reported) {
            // An entry is the number, a tab and the password. Numbers start at 1, so number 5 is
            // looked up at index 4. value() gives an empty string outside the list, so a wrong
            // number fails the comparison and does not stop the program.
            const QStringList parts = entry.split(QLatin1Char('\t'));
            QCOMPARE(lines.value(parts.value(0).toInt() - 1), parts.value(1));
        }
    }
    // Both copies' log lines are in the log, after what it held, each number once.
    TextFile logFile;
    QCOMPARE(readTextFile(log, logFile), 0);
    QCOMPARE(logFile.lines.size(), 401);
    QCOMPARE(logFile.lines.first(), QStringLiteral("16.12.2026 09:00:00 før"));
    QList<int> numbers;
    const QRegularExpression created(QStringLiteral("Nytt passord \\[(\\d+)\\]: opprettet av ") + user + u'$');
    for (const QString &line : logFile.lines.mid(1)) {
        const QRegularExpressionMatch match = created.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        numbers.append(match.captured(1).toInt());
    }
    // The two copies may log in any order, so the numbers are sorted first. One password was there
    // before, so numbers[0] must be 2 and numbers[399] must be 401, without gaps or repeats.
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < 400; ++i)
        QCOMPARE(numbers[i], i + 2);
}

// kill() gives the child no chance to write anything on its way out. The password must therefore
// be in the file already when the helper prints "ok".
void TestSharedList::killedRightAfterAChangeKeepsIt()
{
    SavePasswordList(listPath(), {QStringLiteral("en")}, std::nullopt);
    QProcess child;
    startChild(child, {QStringLiteral("append-and-wait"), listPath(), QStringLiteral("overlever")});
    QVERIFY(child.waitForReadyRead(30000));
    QCOMPARE(child.readAll(), QByteArray("ok\n"));
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(listLines(listPath()), (QStringList{QStringLiteral("en"), QStringLiteral("overlever")}));
}

void TestSharedList::lockOfAKilledProcessIsTakenOver()
{
    // A lock counts as abandoned here only because its owner is gone, not because it is old.
    FileChangeLock::setTimingForTests(10000, 3600000);
    SavePasswordList(listPath(), {QStringLiteral("en")}, std::nullopt);
    QProcess child;
    startChild(child, {QStringLiteral("lock-and-wait"), listPath()});
    QVERIFY(child.waitForReadyRead(30000));
    // Read before the kill, because QProcess gives 0 once the process has ended, and the log
    // message is checked for this number below.
    const qint64 deadPid = child.processId();
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    // Makes sure there is something to take over: without a lock file left behind, the append
    // below would succeed and prove nothing.
    QVERIFY(QFile::exists(FileChangeLock::lockPathFor(listPath())));

    LoggingEnabled = true;
    SharedPasswordList list;
    list.open(listPath());
    QCOMPARE(list.append({QStringLiteral("to")}), 1);
    QCOMPARE(listLines(listPath()), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
    QVERIFY(!QFile::exists(FileChangeLock::lockPathFor(listPath())));
    // The take-over is on record, with the machine and the process that left the lock.
    const QStringList takenOver = logMessages().filter(QStringLiteral("er tatt over"));
    QCOMPARE(takenOver.size(), 1);
    QVERIFY(takenOver.first().startsWith(QStringLiteral("ADVARSEL: Låsen på ") + listPath()));
    QVERIFY(takenOver.first().contains(QSysInfo::machineHostName()));
    QVERIFY(takenOver.first().contains(QStringLiteral("(prosess %1)").arg(deadPid)));
}

// A change names the line's index and the text the window believes is there, and goes through only
// while the file still holds that text. A refusal reloads the model, tells the user and leaves the
// log alone.
void TestSharedList::changeOfALineChangedElsewhereIsRefused()
{
    LoggingEnabled = true;
    SavePasswordList(listPath(), {QStringLiteral("en"), QStringLiteral("to"), QStringLiteral("tre")}, std::nullopt);
    SharedPasswordList list;
    QStringList told;
    connect(&list, &SharedPasswordList::tell, this, [&](const QString &text) { told.append(text); });
    list.open(listPath());
    QProcess child;
    startChild(child, {QStringLiteral("replace"), listPath(), QStringLiteral("1"), QStringLiteral("to"),
                       QStringLiteral("andres")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);

    // This window still shows "to" on line 2; its change and its deletion of that line are refused.
    QVERIFY(!list.replace(1, QStringLiteral("to"), QStringLiteral("mitt"), ListChange::LogAs::ChangedPassword));
    const QStringList expected{QStringLiteral("en"), QStringLiteral("andres"), QStringLiteral("tre")};
    QCOMPARE(list.model()->lines(), expected);
    // A deletion is a replacement by "--", so it passes through the same check of the old text as
    // any other change.
    QVERIFY(!list.replace(1, QStringLiteral("to"), QStringLiteral("--"), ListChange::LogAs::Deleted));
    QCOMPARE(listLines(listPath()), expected);
    QCOMPARE(told.size(), 2);
    QCOMPARE(told.first(), QStringLiteral("Passord nr. 2 er endret i et annet vindu. Endringen din er ikke lagret, "
                                          "og listen er vist på nytt."));
    QVERIFY(LogLines.isEmpty());
    QVERIFY(!QFile::exists(LogFileName));
    // The line as it is now can be changed.
    QVERIFY(list.replace(1, QStringLiteral("andres"), QStringLiteral("mitt"), ListChange::LogAs::ChangedPassword));
    QCOMPARE(listLines(listPath()).at(1), QStringLiteral("mitt"));
    // Just this one message: the two refused changes logged nothing. The log counts from 1, so the
    // line at index 1 is written as [2].
    QCOMPARE(logMessages(), QStringList{QStringLiteral("Passord [2]endret av ") + user});
}

// The window opened three lines, and another copy then added two. The window's own password must
// land at index 5, after those two, and not at index 3 where the window's view ends; the log calls
// it number 6. The long refresh delay from init() keeps the window from seeing the two lines
// beforehand.
void TestSharedList::appendLandsAtTheTrueEndAndIsLoggedWithIt()
{
    LoggingEnabled = true;
    SavePasswordList(listPath(), {QStringLiteral("en"), QStringLiteral("to"), QStringLiteral("tre")}, std::nullopt);
    SharedPasswordList list;
    list.open(listPath());
    QProcess child;
    startChild(child, {QStringLiteral("append"), listPath(), m_env->root() + QStringLiteral("annen.log"),
                       QStringLiteral("2"), QStringLiteral("annen"), m_env->root() + QStringLiteral("annen.txt")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(list.model()->lineCount(), 3); // the window has not looked yet

    QCOMPARE(list.append({QStringLiteral("min")}, ListChange::LogAs::NewPassword), 5);
    const QStringList expected{QStringLiteral("en"),      QStringLiteral("to"),      QStringLiteral("tre"),
                               QStringLiteral("annen-0"), QStringLiteral("annen-1"), QStringLiteral("min")};
    QCOMPARE(list.model()->lines(), expected);
    QCOMPARE(listLines(listPath()), expected);
    QCOMPARE(logMessages(), QStringList{QStringLiteral("Nytt passord [6]: opprettet av ") + user});
}

// With a delay of 0 a change should show as soon as the watcher reports it. QTRY_COMPARE runs the
// event loop while it waits, which the watcher needs. The second change checks that watching goes
// on after the first reload.
void TestSharedList::otherCopysChangeShowsWithoutRestart()
{
    SharedPasswordList::setRefreshDelayForTests(0);
    SavePasswordList(listPath(), {QStringLiteral("en"), QStringLiteral("to")}, std::nullopt);
    SharedPasswordList list;
    list.open(listPath());
    QProcess child;
    startChild(child, {QStringLiteral("replace"), listPath(), QStringLiteral("0"), QStringLiteral("en"),
                       QStringLiteral("ny-en")});
    QVERIFY(child.waitForFinished(30000));
    QTRY_COMPARE(list.model()->line(0), QStringLiteral("ny-en"));
    startChild(child, {QStringLiteral("append"), listPath(), m_env->root() + QStringLiteral("annen.log"),
                       QStringLiteral("1"), QStringLiteral("annen"), m_env->root() + QStringLiteral("annen.txt")});
    QVERIFY(child.waitForFinished(30000));
    QTRY_COMPARE(list.model()->lineCount(), 3);
    QCOMPARE(list.model()->lines(),
             (QStringList{QStringLiteral("ny-en"), QStringLiteral("to"), QStringLiteral("annen-0")}));
}

void TestSharedList::otherMachinesChangeShowsByLookingAtTheFile()
{
    // As on a network file system: the watcher is not asked (and would wait a minute, see init()),
    // so only the looks at the file can show another copy's change.
    SharedPasswordList::setPollAlwaysForTests(true);
    SavePasswordList(listPath(), {QStringLiteral("en"), QStringLiteral("to")}, std::nullopt);
    SharedPasswordList list;
    list.open(listPath());
    QVERIFY(list.pollsForChanges());
    // The count belongs to the process, so reads from earlier tests and from open() are in it.
    // Only the difference from this point on means anything.
    const int reads = SharedPasswordList::listReadsForTests();

    QProcess child;
    startChild(child, {QStringLiteral("replace"), listPath(), QStringLiteral("0"), QStringLiteral("en"),
                       QStringLiteral("ny-en")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(list.model()->line(0), QStringLiteral("ny-en"), 3000);
    // This change lands just after the look that showed the last one: a whole round passes before
    // the next look.
    startChild(child, {QStringLiteral("append"), listPath(), m_env->root() + QStringLiteral("annen.log"),
                       QStringLiteral("1"), QStringLiteral("annen"), m_env->root() + QStringLiteral("annen.txt")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(list.model()->lineCount(), 3, 3000);
    // The list was read once for each change, not at the looks that found nothing new.
    QCOMPARE(SharedPasswordList::listReadsForTests(), reads + 2);

    // The window's own change is known to it: neither the look that sees the file changed nor the
    // next ones read it.
    QCOMPARE(list.append({QStringLiteral("mitt")}), 3);
    // Spans more than one look at the file, as each change above had to show within 3000 ms. The
    // count of reads must still not move.
    QTest::qWait(4500);
    QCOMPARE(SharedPasswordList::listReadsForTests(), reads + 2);
    QCOMPARE(list.model()->lines(), (QStringList{QStringLiteral("ny-en"), QStringLiteral("to"),
                                                 QStringLiteral("annen-0"), QStringLiteral("mitt")}));
}

// keptAsIs says whether the file's encoding survives a change. The three files with a mark keep
// theirs; the one without a mark is written back as UTF-16 LE.
void TestSharedList::changesOfEveryKindInAUtf16File_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("keptAsIs");
    QTest::newRow("UTF-16 LE") << int(TextEncoding::Utf16LE) << true;
    QTest::newRow("UTF-16 BE") << int(TextEncoding::Utf16BE) << true;
    QTest::newRow("UTF-8 with mark") << int(TextEncoding::Utf8Bom) << true;
    QTest::newRow("no mark: becomes UTF-16 LE") << int(TextEncoding::Utf8) << false;
}

void TestSharedList::changesOfEveryKindInAUtf16File()
{
    // Whether a change touches only its own line or writes the file afresh, the file reads back
    // as the list the window shows, in the encoding the save rules choose.
    QFETCH(int, encoding);
    QFETCH(bool, keptAsIs);
    const QStringList start{QStringLiteral("en"), QStringLiteral("tø"), QString(), QStringLiteral("fire")};
    QStringList stored;
    for (const QString &line : start)
        stored << ScrambleText(line);
    // Scrambled line by line and written with writeTextFile(), so that the row decides the
    // encoding of the file and not the rules used when a list is saved.
    writeTextFile(listPath(), stored, TextEncoding(encoding));
    SharedPasswordList list;
    list.open(listPath());
    QCOMPARE(list.model()->lines(), start);
    QCOMPARE(list.append({QStringLiteral("fem"), QStringLiteral("seks")}), 4);
    QVERIFY(list.replace(1, QStringLiteral("tø"), QStringLiteral("bytt\u00FF\uFFFF")));
    QVERIFY(list.replace(2, QString(), QStringLiteral("--")));
    QVERIFY(!list.replace(3, QStringLiteral("feil"), QStringLiteral("x")));
    const QStringList expected{QStringLiteral("en"),  QStringLiteral("bytt\u00FF\uFFFF"),
                               QStringLiteral("--"),  QStringLiteral("fire"),
                               QStringLiteral("fem"), QStringLiteral("seks")};
    QCOMPARE(list.model()->lines(), expected);
    const std::optional<PasswordListContent> content = LoadPasswordList(listPath());
    QVERIFY(content);
    QCOMPARE(content->lines, expected);
    QCOMPARE(int(content->encoding), keptAsIs ? encoding : int(TextEncoding::Utf16LE));
    const QByteArray bytes = readBytes(listPath());
    QVERIFY(!bytes.contains(QByteArray("fem")) && !bytes.contains(QByteArray("bytt")));
}

void TestSharedList::writeFailureLeavesFileIntactAndTellsTheUser_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("fullDisk");
    for (const char *target : {"list", "settings", "placement", "log"}) {
        QTest::addRow("%s, write error", target) << QString::fromLatin1(target) << false;
        QTest::addRow("%s, disk full", target) << QString::fromLatin1(target) << true;
    }
}

// Each row takes the same course: note the file's bytes, make writing fail, change the target in
// its own way, and check that the bytes are unchanged and no extra files lie beside it. `told` is
// collected from where each target reports trouble: an exception, the log lines, or a text made
// from an error code. With writing possible again, the same change must reach the file.
void TestSharedList::writeFailureLeavesFileIntactAndTellsTheUser()
{
    QFETCH(QString, target);
    QFETCH(bool, fullDisk);
    const QString folder = m_env->root() + QStringLiteral("disk/");
    QDir().mkpath(folder);
    std::optional<TmpfsMount> disk;
    if (fullDisk) {
        disk.emplace(folder, QStringLiteral("256k"));
        if (!disk->mounted())
            QSKIP("A small file system cannot be mounted here (the test needs root).");
        // A fresh file system's root may be written by anyone, and a settings file there is not used.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::ExeOther));
    }
    // The settings file in the working folder wins, and the per-user file lies beside it.
    QDir::setCurrent(folder);
    writeBytes(folder + QStringLiteral("tavlund.ini"), "[STANDARD]\r\nA=1\r\n\r\n");
    writeBytes(folder + QStringLiteral("TESTBRUKER.INI"), "[VINDU-Vindu]\r\nLeft=1\r\n\r\n");
    writeBytes(folder + QStringLiteral("k.log"), "gammel\r\n");
    SavePasswordList(folder + QStringLiteral("passordliste.txt"), {QStringLiteral("en")}, std::nullopt);
    const QMap<QString, QString> files{{QStringLiteral("list"), folder + QStringLiteral("passordliste.txt")},
                                       {QStringLiteral("settings"), folder + QStringLiteral("tavlund.ini")},
                                       {QStringLiteral("placement"), folder + QStringLiteral("TESTBRUKER.INI")},
                                       {QStringLiteral("log"), folder + QStringLiteral("k.log")}};
    OpenSettings();
    LoggingEnabled = true;
    LogFileName = files[QStringLiteral("log")];
    SharedPasswordList list;
    list.open(files[QStringLiteral("list")]);
    QWidget window;
    // Differs from the stored Left=1, so saving the placement would really change the file.
    // Left=70 is looked for after the second try.
    window.move(70, 80);
    const QByteArray before = readBytes(files[target]);

    if (fullDisk)
        TmpfsMount::fillUp(folder + QStringLiteral("fyll"));
    else
        platform::setWriteFaultForTests([](const std::string &, size_t) { return EIO; });

    QString told;
    if (target == QLatin1String("list")) {
        try {
            list.append({QStringLiteral("to")});
        } catch (const KodeskrinError &error) {
            told = error.text();
        }
        // Kept in the window, to be written later.
        QCOMPARE(list.model()->lines(), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
        // Counts the append as pending; list.save() below brings it to the file.
        QCOMPARE(list.unsavedChanges(), 1);
    } else if (target == QLatin1String("settings")) {
        WriteSettingString(QStringLiteral("B"), QStringLiteral("2"));
        QVERIFY(!FlushSettings());
        told = LogLines.value(LogLines.size() - 1);
    } else if (target == QLatin1String("placement")) {
        SaveWindowPlacement(&window, QStringLiteral("Vindu"), QString());
        told = LogLines.filter(QStringLiteral("TESTBRUKER.INI")).value(0);
    } else {
        LogLines.append(QStringLiteral("ny"));
        const int error = WriteLogFile();
        QVERIFY(error != 0);
        told = fileCreateErrorText(LogFileName, error);
    }
    QVERIFY2(told.contains(files[target]), qPrintable(told));
    QCOMPARE(readBytes(files[target]), before);
    // No temporary file or lock is left behind.
    QStringList expectedNames{QStringLiteral("TESTBRUKER.INI"), QStringLiteral("k.log"),
                              QStringLiteral("passordliste.txt"), QStringLiteral("tavlund.ini")};
    if (fullDisk)
        expectedNames.append(QStringLiteral("fyll"));
    expectedNames.sort();
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedNames);

    // Once the disk works again, the next write brings everything to the file.
    platform::setWriteFaultForTests(nullptr);
    // Makes room again on the full disk. In the write-error rows there is no such file, and
    // remove() merely returns false.
    QFile::remove(folder + QStringLiteral("fyll"));
    if (target == QLatin1String("list")) {
        list.save(files[target]);
        QCOMPARE(listLines(files[target]), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
    } else if (target == QLatin1String("settings")) {
        QVERIFY(FlushSettings());
        QVERIFY(readBytes(files[target]).contains("B=2\r\n"));
    } else if (target == QLatin1String("placement")) {
        SaveWindowPlacement(&window, QStringLiteral("Vindu"), QString());
        QVERIFY(readBytes(files[target]).contains("Left=70\r\n"));
    } else {
        QCOMPARE(WriteLogFile(), 0);
        QVERIFY(readBytes(files[target]).startsWith("gammel\r\n"));
        QVERIFY(readBytes(files[target]).endsWith(" ny\r\n") || readBytes(files[target]).endsWith("ny\r\n"));
    }
    // The working folder must be left before `disk` goes out of scope, since a file system that
    // holds a process's working folder is busy and resists unmounting.
    QDir::setCurrent(m_env->workFolder());
}

// The list is saved before show(), so the window finds "en" when it opens. A failed check leaves
// only this helper, which is why the callers ask QTest::currentTestFailed() before they go on.
void TestSharedList::startWithAListOfOne(TMainForm &form)
{
    StartEnvironment({});
    LoggingEnabled = true;
    SavePasswordList(PasswordListPath(), {QStringLiteral("en")}, std::nullopt);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
}

// Exactly one "Nytt passord" line is expected: the password is logged when it reaches the file,
// with no second line from the attempt that failed earlier.
void TestSharedList::closeWritesTheKeptPassword(TMainForm &form)
{
    QVERIFY(form.close());
    QCOMPARE(listLines(PasswordListPath()), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
    QCOMPARE(logMessages().filter(QStringLiteral("Nytt passord")),
             QStringList{QStringLiteral("Nytt passord [2]: opprettet av ") + user});
}

void TestSharedList::changeKeptInTheWindowIsWrittenAtClose()
{
    TMainForm form;
    startWithAListOfOne(form);
    if (QTest::currentTestFailed())
        return;
    platform::setWriteFaultForTests([](const std::string &, size_t) { return EIO; });
    QVERIFY_THROWS_EXCEPTION(KodeskrinError,
                             form.passwordList()->append({QStringLiteral("to")}, ListChange::LogAs::NewPassword));
    QVERIFY(logMessages().filter(QStringLiteral("Nytt passord")).isEmpty()); // not in the file yet
    // Closing while the disk still fails keeps the window open.
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    // One box says why the list was not written; the failing disk kept the settings from being
    // written too, and those boxes name the settings files.
    qsizetype listBoxes = 0;
    for (const RecordedBox &box : std::as_const(m_env->boxes)) {
        // The bool counts as 0 or 1, so this adds up the boxes that name the list. The check after
        // it rejects a box about anything but the list or the settings.
        listBoxes += box.text.contains(PasswordListPath());
        QVERIFY2(box.text.contains(PasswordListPath()) || box.text.contains(SettingsFolder()), qPrintable(box.text));
    }
    QCOMPARE(listBoxes, 1);
    platform::setWriteFaultForTests(nullptr);
    closeWritesTheKeptPassword(form);
}

// append() runs on the window's thread and does not return while the other copy holds the lock.
// The ticker shows that events still run meanwhile and plays the user: when the waiting window
// appears it reads the label and clicks the stop button, which makes append() throw.
void TestSharedList::waitForABusyListKeepsTheWindowRunning()
{
    TMainForm form;
    startWithAListOfOne(form);
    if (QTest::currentTestFailed())
        return;
    // Another copy holds the list's lock and does not let go.
    FileChangeLock::setTimingForTests(15000, 3600000);
    QProcess child;
    startChild(child, {QStringLiteral("lock-and-wait"), PasswordListPath()});
    QVERIFY(child.waitForReadyRead(30000));
    // The waiting window names the program's user of the other copy, not the file's owner.
    const QString lockOwner = UserAtDomain();
    InstallWindowLockWaits();
    WindowLockWait::setShortMomentForTests(300);

    // The window's own timers go on while the change waits; once the waiting window shows, the
    // user reads who holds the list and stops waiting.
    int ticks = 0;
    // -1 means the waiting window has not been seen. Afterwards this holds the tick at which it
    // appeared, and the test in the loop then skips the window, so the button is clicked only the
    // first time.
    int ticksBeforeWindow = -1;
    QString waitingText;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        ++ticks;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->windowTitle() != WindowLockWait::title() || ticksBeforeWindow >= 0)
                continue;
            ticksBeforeWindow = ticks;
            waitingText = window->findChild<QLabel *>()->text();
            for (QPushButton *button : window->findChildren<QPushButton *>())
                if (button->text() == WindowLockWait::stopText())
                    QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    ticker.start(20);
    QString failure;
    try {
        form.passwordList()->append({QStringLiteral("to")}, ListChange::LogAs::NewPassword);
    } catch (const KodeskrinError &error) {
        failure = error.text();
    }
    ticker.stop();
    QVERIFY2(ticksBeforeWindow > 3, "the window's events did not run while the change waited");
    QVERIFY2(waitingText.contains(QSysInfo::machineHostName()), qPrintable(waitingText));
    QVERIFY2(waitingText.contains(lockOwner), qPrintable(waitingText));
    // The text says that the user stopped waiting, so it was the click that ended append() and not
    // a time limit.
    QVERIFY2(failure.contains(QStringLiteral("du sluttet å vente")), qPrintable(failure));
    QVERIFY(failure.contains(QSysInfo::machineHostName()));

    // The change stays in the window, pending, and nothing reached the file or the log.
    QCOMPARE(form.passwords()->lineCount(), 2);
    QCOMPARE(listLines(PasswordListPath()), QStringList{QStringLiteral("en")});
    QVERIFY(logMessages().filter(QStringLiteral("Nytt passord")).isEmpty());

    // The killed process leaves its lock behind, so closing the window has to take the lock over
    // before it can write the pending password.
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    closeWritesTheKeptPassword(form);
}

// The command-line program works on the same list as the open window. It prints the new password's
// number counted from 1, hence "2", and the window must then show the line at index 1 without
// being asked to reload.
void TestSharedList::commandLineChangeShowsInTheOpenWindow()
{
    SharedPasswordList::setRefreshDelayForTests(0);
    TMainForm form;
    startWithAListOfOne(form);
    if (QTest::currentTestFailed())
        return;
    QProcess cli;
    cli.start(QStringLiteral(KODESKRIN_CLI), {QStringLiteral("ny")});
    QVERIFY(cli.waitForStarted());
    cli.write("fra skallet\n");
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(cli.readAllStandardOutput(), QByteArray("2\n"));
    QTRY_COMPARE(form.passwords()->lineCount(), 2);
    QCOMPARE(form.passwords()->line(1), QStringLiteral("fra skallet"));
}

// The tests show real windows, so they need the QApplication that QTEST_MAIN sets up when widgets
// are in use.
QTEST_MAIN(TestSharedList)
#include "test_sharedlist.moc"
