// How the program replaces its text files (settings files, log): the temporary file beside the
// target, what a write that was killed leaves behind and who removes it, and files that are
// symbolic links.
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/filelock.h"
#include "env/inidocument.h"
#include "env/textlines.h"
#include "platform/atomicwrite.h"
#include "platform/lockfile.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cerrno>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Makes real writes of the program's files and inspects the names, bytes and modes they leave
// behind. A hook called during a write shows the temporary name while it exists, and a child
// process killed at that point leaves a real leftover. The tests then make another change through
// changeFile(), directly or through a symbolic link, and compare the folder with what it held
// before. The write hook, the lock kind and the log belong to the whole process, so the hook and
// the lock kind must be put back before the next test.
const QString marker = QStringLiteral("~kodeskrin-uferdig~");
// No process has this number: the kernel hands out far smaller ones.
const QString deadPid = QStringLiteral("999999999");

// Everything in `folder`, hidden entries too; folders end with "/".
QStringList namesIn(const QString &folder)
{
    // QDir::System is needed to list links that lead nowhere, and QDir::Hidden to list temporary
    // names, which start with a dot. Sorting by name lets two listings of one folder be compared
    // directly.
    QStringList names;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // isDir() follows links, so without the isSymLink() test a link to a folder would look like a
    // folder. A folder sub gives "sub/", a link to it just "sub".
    for (const QFileInfo &entry : entries)
        names.append(entry.fileName() + (entry.isDir() && !entry.isSymLink() ? QStringLiteral("/") : QString()));
    return names;
}

// What writes of the file `fileName` left in `folder`.
QStringList leftoversIn(const QString &folder, const QString &fileName)
{
    // The name is escaped so that the dots in tavlund.ini match nothing but dots. The pattern is
    // tied to the start and not to the end: whatever follows the marker is accepted, so malformed
    // endings are found too.
    return namesIn(folder).filter(
        QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(QLatin1Char('.') + fileName + marker)));
}

// The name of the temporary file of a write of `path`, seen in the middle of the write.
QString temporaryNameOfAWrite(const QString &path)
{
    const QFileInfo target(path);
    QString seen;
    // The hook looks into the folder while the temporary file is still there, and returns 0 to let
    // the write go on. If it is called more than once the last look counts; value(0) gives an
    // empty string when nothing was found.
    platform::setWriteFaultForTests([&](const std::string &, size_t) {
        seen = leftoversIn(target.absolutePath(), target.fileName()).value(0);
        return 0;
    });
    const int error = writeTextFile(path, {QStringLiteral("x")}, TextEncoding::Utf8);
    // The hook refers to the local variables seen and target, so it has to be gone before this
    // function returns.
    platform::setWriteFaultForTests(nullptr);
    // An empty result stands both for a failed write and for a write during which no temporary
    // file was seen.
    return error == 0 ? seen : QString();
}

// How this machine is named in temporary names.
QString thisHostInNames(const QString &folder)
{
    // The host part is read from a real write, so the tests need not repeat the program's way of
    // forming it. The folder must exist already.
    const QString name = temporaryNameOfAWrite(folder + QStringLiteral("vertsnavn.txt"));
    QFile::remove(folder + QStringLiteral("vertsnavn.txt"));
    // Split at "~", a name like .vertsnavn.txt~kodeskrin-uferdig~vert~4242~Ab12Cd34 has the file
    // name as part 0, the marker's word as part 1 and the host, here "vert", as part 2. The count
    // holds because the file name has no "~" of its own.
    return name.section(QLatin1Char('~'), 2, 2);
}

// A copy of the program stopped in the middle of a write, to be killed there.
class WriteChild {
public:
    // Starts the helper program with a command and the path to work on, and returns without
    // waiting. Call reached() before relying on anything the child has done.
    WriteChild(const QString &command, const QString &path)
    {
        // The child's error messages go straight to the test's own error output, while standard
        // output stays readable for reached().
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KODESKRIN_WRITE_CHILD), {command, path});
    }
    // A failed check returns from the test early, so the child may still be stopped in its write.
    // It is ended here, before m_process is destroyed; after an explicit kill() there is nothing
    // left to do.
    ~WriteChild()
    {
        if (m_process.state() != QProcess::NotRunning)
            kill();
    }
    // Waits until it says `word`: it is then in the middle of its write (or holds the lock).
    bool reached(const QByteArray &word)
    {
        // Output may arrive in pieces, so it is collected in m_said and searched as a whole. The
        // line end is part of the search, so half a word is not taken for the whole one.
        while (!m_said.contains(word + '\n')) {
            // The 30 seconds apply to each wait for new output, not to the whole loop. The wait
            // also fails when the child ends without saying the word.
            if (!m_process.waitForReadyRead(30000))
                return false;
            m_said += m_process.readAllStandardOutput();
        }
        return true;
    }
    // QProcess gives 0 as the number once the process has ended, so a test that needs it must ask
    // before kill().
    QString pid() const { return QString::number(m_process.processId()); }
    // kill -9, and waits until it is gone.
    bool kill()
    {
        m_process.kill(); // SIGKILL
        // CrashExit is how QProcess reports death by a signal. A child that had already ended by
        // itself gives false, so a test cannot mistake a finished write for one that was cut off.
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    // Owns the child; its standard output is read in reached() and nowhere else.
    QProcess m_process;
    // Everything the child has said so far. It is not emptied, so asking again for a word already
    // seen succeeds at once.
    QByteArray m_said;
};

// The user's own files that live beside a file of the program and must never be touched.
QStringList usersOwnFilesBeside(const QString &path)
{
    // Each name resembles a temporary one in some way: it shares the target's name, ends in
    // random-looking letters, or has the leading dot, as the editor's .tavlund.ini.swp has. None
    // holds the marker, which is what must tell them apart.
    return {path + QStringLiteral(".backup"), path + QStringLiteral(".old"), path + QStringLiteral(".Ab12Cd"),
            QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() +
                QStringLiteral(".swp")};
}

// One change of the settings file or of the log, the way the program makes it. Returns 0 or the
// system's error number.
int changeFile(const QString &kind, const QString &path, const QString &text)
{
    // Any kind other than "settings" is treated as the log, so a misspelt kind in a data row would
    // quietly test the log.
    if (kind == QLatin1String("settings")) {
        IniDocument settings(path);
        settings.setValue(QStringLiteral("STANDARD"), QStringLiteral("Endret"), text);
        return settings.flush();
    }
    // The log has no object of its own: its path and its lines are globals, and WriteLogFile()
    // works from both.
    LogFileName = path;
    LogLines.append(text);
    return WriteLogFile();
}

// This process's open descriptors that lead to a removed file.
int heldRemovedFiles()
{
    // On Linux the entries of /proc/self/fd are links to the open files, and the kernel adds "
    // (deleted)" to the path of a file that no longer has a name. Counting those shows which
    // replaced files this process still keeps alive.
    int held = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System))
        held += QFile::symLinkTarget(fds.filePath(fd)).endsWith(QStringLiteral(" (deleted)"));
    return held;
}

} // namespace

// Qt Test runs the private slots. A slot ending in _data fills the table for the slot of the same
// name, which then runs once for each row, with init() before it and cleanup() after it.
class TestFileWrites : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void temporaryNameTellsWhoseWriteItIs();
    void leftoverOfAKilledWriteGoesAtTheNextChange_data();
    void leftoverOfAKilledWriteGoesAtTheNextChange();
    void leftoverOfARunningWriterStays();
    void onlyLeftoversOfTheFileAreRemoved_data();
    void onlyLeftoversOfTheFileAreRemoved();
    void leftoversGoAtStartWhenTheLockIsFree();
    void writeGoesThroughALinkToAFileOfTheSameName_data();
    void writeGoesThroughALinkToAFileOfTheSameName();
    void linkToAnythingElseIsRefused_data();
    void linkToAnythingElseIsRefused();
    void replacedLongFileIsLetGoAfterTheScope();

private:
    // Made anew in init(), so a test finds no files from the one before it. The tests build their
    // paths below its root().
    std::unique_ptr<TestEnvironment> m_env;
};

// Logging is switched on because several tests check the message about a removed leftover, or that
// there is none.
void TestFileWrites::init()
{
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    LoggingEnabled = true;
}

// Runs after a failed test too, so a hook left in place by an early return does not reach the next
// test. The lock kind is not put back here; the test that changes it does so itself.
void TestFileWrites::cleanup()
{
    platform::setWriteFaultForTests(nullptr);
    FileChangeLock::setTimingForTests(25000, 20000);
    m_env.reset();
}

void TestFileWrites::temporaryNameTellsWhoseWriteItIs()
{
    const QString folder = m_env->root() + QStringLiteral("etc/");
    QDir().mkpath(folder);
    // The name is caught during the write, and the folder is listed after it: by then the
    // temporary file must have become tavlund.ini, with nothing else left.
    const QString name = temporaryNameOfAWrite(folder + QStringLiteral("tavlund.ini"));
    // Hidden, beside the file, and with the file's name, this program's marker, the machine, the
    // process and random letters: no name a person would give a file.
    const QRegularExpression form(
        QStringLiteral("^\\.tavlund\\.ini~kodeskrin-uferdig~[A-Za-z0-9_-]+~%1~[A-Za-z0-9]{8}$")
            .arg(QCoreApplication::applicationPid()));
    QVERIFY2(form.match(name).hasMatch(), qPrintable(name));
    QCOMPARE(namesIn(folder), QStringList{QStringLiteral("tavlund.ini")});
}

void TestFileWrites::leftoverOfAKilledWriteGoesAtTheNextChange_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("relativePath");
    // A plain string literal is stored as a QString by Qt Test, which is why it fits a QString
    // column.
    QTest::newRow("settings file") << "settings"
                                   << "etc/tavlund.ini";
    QTest::newRow("log file") << "log"
                              << "log/kodeskrin_2.log";
}

void TestFileWrites::leftoverOfAKilledWriteGoesAtTheNextChange()
{
    QFETCH(QString, kind);
    QFETCH(QString, relativePath);
    const QString path = m_env->root() + relativePath;
    const QFileInfo target(path);
    const QString folder = target.absolutePath() + QLatin1Char('/');
    // The target exists before the child starts, so the cut-off write is a replacement and not the
    // making of a new file.
    writeBytes(path, "[STANDARD]\r\nA=1\r\n");
    for (const QString &own : usersOwnFilesBeside(path))
        writeBytes(own, "brukerens egen\r\n");
    // Taken before the child starts. The later comparison with this list shows that the leftover
    // is gone, that the user's files are still there and that the change left nothing of its own.
    const QStringList before = namesIn(folder);

    WriteChild child(QStringLiteral("file"), path);
    QVERIFY(child.reached("skriver"));
    // Must be read while the child lives; after the kill it would be 0 and match nothing in the
    // name.
    const QString pid = child.pid();
    QVERIFY(child.kill());
    const QStringList leftovers = leftoversIn(folder, target.fileName());
    // Also guards the calls of first() below, which need a list that is not empty.
    QCOMPARE(leftovers.size(), 1);
    // The number is looked for between two "~", so 424 is not found inside 4242.
    QVERIFY2(leftovers.first().contains(QLatin1Char('~') + pid + QLatin1Char('~')), qPrintable(leftovers.first()));

    QCOMPARE(changeFile(kind, path, QStringLiteral("etterpå")), 0);
    QCOMPARE(namesIn(folder), before);
    for (const QString &own : usersOwnFilesBeside(path))
        QCOMPARE(readBytes(own), QByteArray("brukerens egen\r\n"));
    QVERIFY(readBytes(path).contains("etterpå"));
    // contains() on a list of strings compares whole entries, so the message must name the full
    // path of the leftover and say nothing more.
    QVERIFY(
        logMessages().contains(QStringLiteral("Sletter rest etter en avbrutt lagring: ") + folder + leftovers.first()));
}

// The same leftover is tried twice: first while its writer is alive, then after the writer is
// killed. The process number in the name is what differs in meaning between the two.
void TestFileWrites::leftoverOfARunningWriterStays()
{
    const QString path = m_env->root() + QStringLiteral("etc/tavlund.ini");
    const QString folder = m_env->root() + QStringLiteral("etc/");
    writeBytes(path, "[STANDARD]\r\nA=1\r\n");
    // With "unlocked" the change made below gets through while the child is still in its write, so
    // the sparing of the leftover is tested apart from waiting for a lock.
    WriteChild child(QStringLiteral("unlocked"), path);
    QVERIFY(child.reached("skriver"));
    const QStringList leftovers = leftoversIn(folder, QStringLiteral("tavlund.ini"));
    QCOMPARE(leftovers.size(), 1);

    // Its process still runs: it may be writing that file now.
    QCOMPARE(changeFile(QStringLiteral("settings"), path, QStringLiteral("1")), 0);
    // Compares names and not just the count: the file still there must be the child's own, and the
    // temporary file of the change just made must be gone.
    QCOMPARE(leftoversIn(folder, QStringLiteral("tavlund.ini")), leftovers);

    QVERIFY(child.kill());
    QCOMPARE(changeFile(QStringLiteral("settings"), path, QStringLiteral("2")), 0);
    QCOMPARE(leftoversIn(folder, QStringLiteral("tavlund.ini")), QStringList());
}

void TestFileWrites::onlyLeftoversOfTheFileAreRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("removed");
    // The rows that must stay mostly alter one part of a well-formed name,
    // .tavlund.ini~kodeskrin-uferdig~annen-maskin~4242~Ab12Cd34, so a failing row points to the
    // part that is checked too loosely.
    const QString leftover = QStringLiteral(".tavlund.ini~kodeskrin-uferdig~");
    // A process number from another machine cannot be looked up here, so no running process
    // protects this file and it is removed.
    QTest::newRow("another machine's") << leftover + "annen-maskin~4242~Ab12Cd34" << false << true;
    // "{host}" and "{self}" are filled in by the test, since the machine's name and this process's
    // number are not known when the table is written.
    QTest::newRow("a process gone from this machine") << leftover + "{host}~" + deadPid + "~Ab12Cd34" << false << true;
    QTest::newRow("a process of this machine that runs") << leftover + "{host}~{self}~Ab12Cd34" << false << false;
    QTest::newRow("the user's backup") << "tavlund.ini.backup" << false << false;
    QTest::newRow("the user's old copy") << "tavlund.ini.old" << false << false;
    QTest::newRow("a name of the user's like a temporary one") << "tavlund.ini.Ab12Cd" << false << false;
    QTest::newRow("without the leading dot")
        << "tavlund.ini~kodeskrin-uferdig~annen-maskin~4242~Ab12Cd34" << false << false;
    QTest::newRow("without random letters") << leftover + "annen-maskin~4242" << false << false;
    // Ab12Cd3 has seven letters and digits where a real name has eight.
    QTest::newRow("too few random letters") << leftover + "annen-maskin~4242~Ab12Cd3" << false << false;
    QTest::newRow("a part too many") << leftover + "annen-maskin~4242~Ab12Cd34~x" << false << false;
    QTest::newRow("a number with a leading zero") << leftover + "annen-maskin~04242~Ab12Cd34" << false << false;
    QTest::newRow("not a number") << leftover + "annen-maskin~42a~Ab12Cd34" << false << false;
    QTest::newRow("a host with a dot") << leftover + "annen.maskin~4242~Ab12Cd34" << false << false;
    QTest::newRow("another file's") << ".passordliste.txt~kodeskrin-uferdig~annen-maskin~4242~Ab12Cd34" << false
                                    << false;
    QTest::newRow("the file's name in capitals")
        << ".TAVLUND.INI~kodeskrin-uferdig~annen-maskin~4242~Ab12Cd34" << false << false;
    // The name is right in every part, but a write leaves a file, so a folder of that name must
    // stay.
    QTest::newRow("a folder") << leftover + "annen-maskin~4242~Ab12Cd34" << true << false;
}

void TestFileWrites::onlyLeftoversOfTheFileAreRemoved()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, removed);
    const QString etc = m_env->root() + QStringLiteral("etc/");
    QDir().mkpath(etc);
    // This makes and removes a file of its own in the folder, so it is done before the files of
    // the test are put there.
    name.replace(QStringLiteral("{host}"), thisHostInNames(etc));
    name.replace(QStringLiteral("{self}"), QString::number(QCoreApplication::applicationPid()));
    const QString path = etc + QStringLiteral("tavlund.ini");
    writeBytes(path, "[STANDARD]\r\nA=1\r\n");
    if (folder)
        QVERIFY(QDir().mkpath(etc + name));
    else
        writeBytes(etc + name, "[STANDARD]\r\nA=gammel\r\n");

    QCOMPARE(changeFile(QStringLiteral("settings"), path, QStringLiteral("1")), 0);
    QCOMPARE(QFileInfo::exists(etc + name), !removed);
    if (!removed && !folder)
        QCOMPARE(readBytes(etc + name), QByteArray("[STANDARD]\r\nA=gammel\r\n"));
    // Exactly one message for a removed leftover and none otherwise: files that are spared are not
    // mentioned as deleted.
    QCOMPARE(logMessages().filter(QStringLiteral("Sletter rest")).size(), removed ? 1 : 0);
}

// removeLeftoverWritesIfUnlocked() is tried in three states: the lock held by a living process,
// left by a dead one, and held by another machine. Its result says whether it got to clean up.
void TestFileWrites::leftoversGoAtStartWhenTheLockIsFree()
{
    const QString folder = m_env->root() + QStringLiteral("etc/");
    const QString path = folder + QStringLiteral("tavlund.ini");
    writeBytes(path, "[STANDARD]\r\nA=1\r\n");
    const QString leftover = folder + QStringLiteral(".tavlund.ini~kodeskrin-uferdig~annen-maskin~4242~Ab12Cd34");
    writeBytes(path + QStringLiteral(".backup"), "brukerens egen\r\n");

    {
        // Another copy holds the lock: nothing is waited for and nothing removed.
        WriteChild holder(QStringLiteral("lock"), path);
        QVERIFY(holder.reached("låst"));
        // Written after the child has the lock, so it is certain that the lock was held for as
        // long as this leftover existed.
        writeBytes(leftover, "rest\r\n");
        QVERIFY(!removeLeftoverWritesIfUnlocked(path));
        QVERIFY(QFile::exists(leftover));
        QVERIFY(holder.kill());
    }
    // The lock of a copy that died is taken over.
    QVERIFY(removeLeftoverWritesIfUnlocked(path));
    QVERIFY(!QFile::exists(leftover));
    QCOMPARE(namesIn(folder), (QStringList{QStringLiteral("tavlund.ini"), QStringLiteral("tavlund.ini.backup")}));

    // Where the lock is a renewed file (a share whose locks stay on each machine), another
    // machine's lock is never taken over at start, however old it is.
    platform::setLockKindForTests(1);
    writeBytes(leftover, "rest\r\n");
    // The lock is written by hand at the path the program itself would use, with another machine
    // named in it.
    const QString lock = FileChangeLock::lockPathFor(path);
    const QByteArray words = "fornyet 0000000003\nbruker kari@FIRMA\nmaskin annen-maskin\nprosess 4242\n";
    writeBytes(lock, words);
    // Access time and modification time, in seconds since 1970. They are set after the file is
    // written, since writing would make it new again.
    const utimbuf longAgo{1000000000, 1000000000};
    QCOMPARE(::utime(QFile::encodeName(lock).constData(), &longAgo), 0);
    // The result is kept and checked later, because a failed check returns at once and would leave
    // the forced lock kind in place for the tests that follow.
    const bool removed = removeLeftoverWritesIfUnlocked(path);
    platform::setLockKindForTests(-1);
    QVERIFY(!removed);
    QVERIFY(QFile::exists(leftover));
    QCOMPARE(readBytes(lock), words);
}

void TestFileWrites::writeGoesThroughALinkToAFileOfTheSameName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("linkTo"); // relative to the link's folder, or absolute below root
    QTest::addColumn<int>("mode");       // of the target afterwards
    // The settings files hold server passwords: the owner's alone, as every settings file.
    QTest::newRow("settings, absolute link") << "settings"
                                             << "tavlund.ini"
                                             << "/delt/tavlund.ini" << 0600;
    QTest::newRow("settings, relative link") << "settings"
                                             << "tavlund.ini"
                                             << "../delt/tavlund.ini" << 0600;
    // The log keeps the mode of its target, not that of the link.
    QTest::newRow("log, absolute link") << "log"
                                        << "kodeskrin_2.log"
                                        << "/delt/kodeskrin_2.log" << 0640;
    QTest::newRow("log, relative link") << "log"
                                        << "kodeskrin_2.log"
                                        << "../delt/kodeskrin_2.log" << 0640;
    QTest::newRow("log, link to a link of the same name") << "log"
                                                          << "kodeskrin_2.log"
                                                          << "/mellom/kodeskrin_2.log" << 0640;
}

void TestFileWrites::writeGoesThroughALinkToAFileOfTheSameName()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, linkTo);
    QFETCH(int, mode);
    const QString linkFolder = m_env->root() + QStringLiteral("etc/");
    const QString targetFolder = m_env->root() + QStringLiteral("delt/");
    const QString link = linkFolder + name;
    const QString target = targetFolder + name;
    writeBytes(target, "[STANDARD]\r\nA=1\r\n");
    // Each target starts with 0640, so the rows tell two rules apart: settings end at 0600
    // whatever they had, while the log must keep 0640.
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    QDir().mkpath(linkFolder);
    // An absolute row such as "/delt/tavlund.ini" loses its first slash and is put below root(),
    // which already ends with one. A relative row becomes the link's text unchanged.
    const QString linkText = linkTo.startsWith(QLatin1Char('/')) ? m_env->root() + linkTo.mid(1) : linkTo;
    // For this row the path has two links: etc/ leads to mellom/, and that leads to delt/. The
    // file must still be found at the end.
    if (linkTo.startsWith(QStringLiteral("/mellom/"))) {
        QDir().mkpath(m_env->root() + QStringLiteral("mellom"));
        QVERIFY(QFile::link(target, linkText));
    }
    QVERIFY(QFile::link(linkText, link));
    // Two programs that reach the file by different names must meet at the same lock, or they
    // could write it at the same time.
    QCOMPARE(FileChangeLock::lockPathFor(link), FileChangeLock::lockPathFor(target));

    QCOMPARE(changeFile(kind, link, QStringLiteral("gjennom lenken")), 0);
    QVERIFY(QFileInfo(link).isSymLink());
    // Qt gives the target as an absolute path, so a relative text is joined to the link's folder
    // first: etc/../delt/tavlund.ini is cleaned to delt/tavlund.ini. The link must still be the
    // one made above.
    QCOMPARE(QFileInfo(link).symLinkTarget(),
             QDir::cleanPath(QDir::isAbsolutePath(linkText) ? linkText : linkFolder + linkText));
    QVERIFY(readBytes(target).contains("gjennom lenken"));
    QCOMPARE(namesIn(linkFolder), QStringList{name});
    QCOMPARE(namesIn(targetFolder), QStringList{name});
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    // The mask keeps the permission bits and drops the file type, which st_mode also holds.
    QCOMPARE(int(info.st_mode & 07777), mode);

    // What was cut off beside the target goes at the next change made through the link.
    const QString leftover = QLatin1Char('.') + name + marker + QStringLiteral("annen-maskin~4242~Ab12Cd34");
    writeBytes(targetFolder + leftover, "rest\r\n");
    QCOMPARE(changeFile(kind, link, QStringLiteral("igjen")), 0);
    QCOMPARE(namesIn(targetFolder), QStringList{name});
}

void TestFileWrites::linkToAnythingElseIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("linkTo"); // below root
    // Both kinds get the same four rows, eight in all: settings and log must refuse the same
    // links.
    for (const auto &[kind, name] : {std::pair{"settings", "tavlund.ini"}, std::pair{"log", "kodeskrin_2.log"}}) {
        const QByteArray row(kind);
        QTest::newRow((row + ", a start-up script").constData()) << kind << name << "profile/.profile";
        QTest::newRow((row + ", a document").constData()) << kind << name << "profile/Dokumenter/brev.txt";
        // The name matches, but there is no file at the end of the link, and a write must not
        // create one there.
        QTest::newRow((row + ", nothing").constData()) << kind << name << QStringLiteral("delt/") + name;
        QTest::newRow((row + ", a link of the same name to a script").constData())
            << kind << name << QStringLiteral("mellom/") + name;
    }
}

void TestFileWrites::linkToAnythingElseIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, linkTo);
    const QString linkFolder = m_env->root() + QStringLiteral("etc/");
    const QString link = linkFolder + name;
    QString target = m_env->root() + linkTo;
    const QByteArray script("export PATH=$HOME/bin:$PATH\n");
    // For this row target first names the link in the middle. It is then pointed at the script, so
    // the checks below watch the file that would really be overwritten.
    if (linkTo.startsWith(QStringLiteral("mellom/"))) {
        // The link's own target has the right name, but leads on to something else.
        writeBytes(m_env->root() + QStringLiteral("profile/.profile"), script);
        QDir().mkpath(m_env->root() + QStringLiteral("mellom"));
        QVERIFY(QFile::link(m_env->root() + QStringLiteral("profile/.profile"), target));
        target = m_env->root() + QStringLiteral("profile/.profile");
    } else if (!linkTo.startsWith(QStringLiteral("delt/"))) {
        writeBytes(target, script);
    }
    QDir().mkpath(linkFolder);
    QVERIFY(QFile::link(m_env->root() + linkTo, link));
    const QString targetFolder = QFileInfo(target).absolutePath();
    // In the row where the link leads to nothing the folder does not exist, and the list is empty
    // both before and after.
    const QStringList targetFolderBefore = namesIn(targetFolder);
    const QByteArray targetBefore = readBytes(target);

    const int error = changeFile(kind, link, QStringLiteral("plantet"));
    // ELOOP is the system's number for trouble with symbolic links. The refusal must reach the
    // caller as this number, since the text for the user is made from it.
    QCOMPARE(error, ELOOP);
    const QString told = fileCreateErrorText(link, error);
    QVERIFY2(told.contains(QLatin1Char('"') + link + QLatin1Char('"')), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("symbolsk lenke")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("ikke skriver over")), qPrintable(told));

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), m_env->root() + linkTo);
    QCOMPARE(readBytes(target), targetBefore);
    QCOMPARE(namesIn(targetFolder), targetFolderBefore);
    QCOMPARE(namesIn(linkFolder), QStringList{name});
}

// Defines main(), which makes the application object and runs the slots. It needs no more than the
// class declaration, so the definition that follows can stand after it.
QTEST_MAIN(TestFileWrites)
void TestFileWrites::replacedLongFileIsLetGoAfterTheScope()
{
    const QString path = m_env->root() + QStringLiteral("liste.txt");
    const std::string name = QFile::encodeName(path).toStdString();
    // Each is 2 << 20 = 2097152 bytes of a single letter, so one look at the content tells which
    // of the three versions is in the file.
    const QByteArray first(2 << 20, 'a'), second(2 << 20, 'b'), third(2 << 20, 'c');
    QCOMPARE(platform::writeFileAtomically(name, first.constData(), first.size(), platform::FileAccess::OwnerOnly), 0);
    // The first write replaced nothing, so the count starts at zero and the numbers below come
    // from the later writes alone.
    QCOMPARE(heldRemovedFiles(), 0);
    {
        // Declared before the opened version, so it is destroyed after it: the descriptor of that
        // version is already closed when the scope lets go of the rest.
        const platform::DeferredFileRelease release;
        // Must be opened before the second write, while the name still leads to the first version.
        const platform::FileOfVersion opened(name, platform::fileIdentity(name));
        QVERIFY(opened.descriptor() >= 0);
        QCOMPARE(
            platform::writeFileAtomically(name, second.constData(), second.size(), platform::FileAccess::OwnerOnly), 0);
        // The replaced file is held, by the write and by the open version, while the scope lasts.
        QCOMPARE(heldRemovedFiles(), 2);
        QCOMPARE(readBytes(path), second);
    }
    // Tries again for a while, because the files need not be closed at the very moment the scope
    // ends.
    QTRY_COMPARE(heldRemovedFiles(), 0);
    // Without a scope a write holds nothing.
    QCOMPARE(platform::writeFileAtomically(name, third.constData(), third.size(), platform::FileAccess::OwnerOnly), 0);
    QCOMPARE(heldRemovedFiles(), 0);
    QCOMPARE(readBytes(path), third);
}

#include "test_filewrites.moc"
