// kodeskrin-cli as a user or a script meets it: the real program started as a process on real
// files in a throw-away world, with the window's settings, list and log.
#include "env/eventlog.h"
#include "env/inidocument.h"
#include "env/startup.h"
#include "env/textlines.h"
#include "keeper/encryption/accessrequest.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/listkeys.h"
#include "keeper/encryption/personkey.h"
#include "keeper/passwordgenerator.h"
#include "keeper/passwordlistfile.h"
#include "keeper/phonetic.h"
#include "keeper/strength.h"
#include "testsupport/immutablefile.h"
#include "testsupport/testenv.h"
#include "testsupport/tmpfsmount.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Ends the expected log messages, and is also the name under which the first person of an
// encrypted list is shown.
const QString user = QStringLiteral("testbruker@TESTDOMENE");

// exitCode stays -1 when the program timed out or crashed, so a comparison with any real status
// fails. Both texts are decoded as UTF-8.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts kodeskrin-cli with `arguments`; `input` is its standard input, closed after it.
void startCli(QProcess &cli, const QStringList &arguments, const QByteArray &input = {})
{
    // The arguments go to the program without a shell, so spaces and quotes in them need no care.
    cli.start(QStringLiteral(KODESKRIN_CLI), arguments);
    QVERIFY2(cli.waitForStarted(), qPrintable(cli.errorString()));
    if (!input.isEmpty())
        cli.write(input);
    // Closed even when there is no input, so a program that reads standard input meets its end at
    // once and does not wait for a line.
    cli.closeWriteChannel();
}

// Waits up to 60 seconds and returns the default CliRun if the program has not ended normally by
// then. QProcess collects the output while it waits, so a program that prints a lot is not held up
// by a full pipe.
CliRun finish(QProcess &cli)
{
    CliRun run;
    if (!cli.waitForFinished(60000) || cli.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = cli.exitCode();
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    run.err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}

// For runs where nothing has to happen between start and end. Tests that act while the program is
// running call startCli() and finish() themselves.
CliRun runCli(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess cli;
    startCli(cli, arguments, input);
    return finish(cli);
}

// Loads the list in the test process and not through the program under test, so an error in the
// program's own reading cannot hide one in its writing. A list without content gives an empty
// result.
QStringList listLines(const QString &path)
{
    const std::optional<PasswordListContent> content = LoadPasswordList(path);
    return content ? content->lines : QStringList();
}

// Waits until process `pid` waits to read its standard input.
bool waitsForInput(qint64 pid)
{
    // The kernel shows here the system call a process is blocked in: its number, then its
    // arguments in hexadecimal. Number 0 is read() on x86-64 Linux. The program prints nothing at
    // this point when it has no terminal, so its output could not tell the test that it has come
    // this far.
    const QString syscall = QStringLiteral("/proc/%1/syscall").arg(pid);
    return QTest::qWaitFor(
        [&] {
            QFile file(syscall);
            // read (0) on file descriptor 0
            return file.open(QIODevice::ReadOnly) && file.readAll().startsWith("0 0x0 ");
        },
        30000);
}

// What a person at a terminal sees: the program on a pseudo-terminal of its own, each question in
// `answers` answered in turn as it shows.
struct TerminalSession {
    // Stays -1 if the terminal could not be made or a signal ended the program, and is 127 when
    // the program could not be started.
    int exitCode = -1;
    // All that was read from the terminal, in order, including what it echoed of the typed
    // answers. Line ends come as CR LF, since the terminal turns each line feed into both.
    QByteArray screen;
};

// forkpty() gives the child a new pseudo-terminal as its standard input, output and error. The
// parent then loops: it adds what the program prints to the screen, and sends the next answer when
// its question has appeared. The loop ends when reading fails, as it does once the child has
// closed its side, or after 60 seconds, when the child is killed. The child is waited for in
// either case.
TerminalSession runOnTerminal(const QStringList &arguments, const QList<QPair<QByteArray, QByteArray>> &answers)
{
    // argv points into these byte arrays, so they must stay alive and unchanged until execv().
    // They are built before the fork so that the child has nothing left to do but start the
    // program.
    QList<QByteArray> words{QByteArray(KODESKRIN_CLI)};
    for (const QString &argument : arguments)
        words.append(argument.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    TerminalSession session;
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0)
        return session;
    // execv() returns only when it fails. _exit() then ends the child at once, without running the
    // test program's exit handlers or writing out buffers copied from the parent.
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    qsizetype answered = 0;
    qsizetype seenUpTo = 0;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        // The limit of 100 ms brings the loop round even when the program is silent, so that the
        // time limit below is still checked.
        if (::poll(&ready, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got <= 0)
                break; // the program has ended and closed the terminal
            session.screen.append(buffer, got);
        }
        if (answered < answers.size()) {
            // Searched from the end of the last question answered. A question already on the
            // screen is not answered a second time, while the same text may be asked again further
            // down.
            const qsizetype at = session.screen.indexOf(answers[answered].first, seenUpTo);
            if (at >= 0) {
                seenUpTo = at + answers[answered].first.size();
                const QByteArray &answer = answers[answered++].second;
                if (::write(terminal, answer.constData(), answer.size()) != answer.size())
                    break;
            }
        }
        if (waited.elapsed() > 60000) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    // The child must be waited for even after the kill, or it would remain as a zombie. A child
    // ended by a signal has no exit status, which gives -1.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    session.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return session;
}

// Gives `folder` a default access list of the three entries that stand for its mode (what
// "setfacl -d -m g::rwx" leaves), written as the kernel stores it. False where the file system
// keeps none.
bool setDefaultAcl(const QString &folder)
{
    // Laid out as a version followed by entries of 8 bytes: 4 for tag and permissions, 4 for an
    // id. Three entries make 4 + 3 × 8 = 28 bytes.
    QByteArray acl;
    const auto put32 = [&acl](quint32 value) {
        const quint32 little = qToLittleEndian(value);
        acl.append(reinterpret_cast<const char *>(&little), 4);
    };
    const auto entry = [&](quint16 tag, quint16 permissions) {
        // The tag takes the low 16 bits and the permissions the high 16. For the owner this gives
        // 0x00070001, stored as the bytes 01 00 07 00.
        put32(tag | quint32(permissions) << 16);
        put32(0xFFFFFFFF); // no user or group of its own
    };
    put32(2);       // the format's version
    entry(0x01, 7); // the owner: rwx
    entry(0x04, 7); // the group: rwx
    entry(0x20, 0); // others: nothing
    return ::setxattr(QFile::encodeName(folder).constData(), "system.posix_acl_default", acl.constData(),
                      size_t(acl.size()), 0) == 0;
}

} // namespace

// Each test judges the program by what a user or script can see: the exit status, the two output
// streams and the files left on disk. The started programs inherit this process's environment
// variables, so a test that needs a second person changes APPDATA and USERNAME around the start.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyCommandDoesItsWorkAndLogsAsTheWindow();
    void terminalAsksTwiceWithoutEcho();
    void terminalAsksBeforeDeleting_data();
    void terminalAsksBeforeDeleting();
    void badInputGetsAClearAnswerAndChangesNothing_data();
    void badInputGetsAClearAnswerAndChangesNothing();
    void unreadableListIsNeverReplaced_data();
    void unreadableListIsNeverReplaced();
    void changeOfALineChangedMeanwhileIsRefused();
    void deletionThatCannotBeWrittenSaysTheLogHasIt();
    void busyListIsWaitedForThenGivenUpNamingItsHolder();
    void twentyAtOnceGetTwentyNumbers();
    void logGoesToTheWindowsLogFolder();
    void readerGoingAwayEndsQuietly();
    void encryptedListIsScriptedWithAPassphraseOrTheRecoveryKey();
    void secondPersonIsGivenAccessAndRemoved();
    void firstPassphraseIsHeldToTheRule_data();
    void firstPassphraseIsHeldToTheRule();
    void passphraseIsChanged();
    void lostPassphraseIsReplacedWithTheRecoveryKey();
    void dataFolderIsCheckedAndKept_data();
    void dataFolderIsCheckedAndKept();
    void dataFolderChosenBeforeTheFirstStartStays();
    void passwordsAreGenerated();
    void passwordsAreImported();
    void importThatCannotBeStoredAddsNothing_data();
    void importThatCannotBeStoredAddsNothing();
    void listThatCannotBeTrustedIsRefused_data();
    void listThatCannotBeTrustedIsRefused();
    void changesOfEveryoneWithAccessAreFollowed();

private:
    // These three paths hold as long as the settings name no other folder. Tests that set
    // data_folder or log_folder build their own paths.
    QString listPath() const { return m_env->appDataBase() + QStringLiteral("data/passordliste.txt"); }
    QString logPath() const { return m_env->appDataBase() + QStringLiteral("log/kodeskrin_2.log"); }
    QString settingsPath() const { return m_env->appDataBase() + QStringLiteral("etc/tavlund.ini"); }
    // The messages of the log file, without their time stamps.
    QStringList logFileMessages() const;

    std::unique_ptr<TestEnvironment> m_env;
};

// Only the switch for the log is set, so the folders are the default ones under appDataBase().
// Tests that need more settings write the whole file again.
void TestCli::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // The window's settings, with the log switched on.
    writeBytes(m_env->appDataBase() + QStringLiteral("etc/tavlund.ini"), "[STANDARD]\r\nLogToFile=1\r\n");
    // Made by hand, because no window has started in this environment and built its folders.
    for (const char *folder : {"data", "log"})
        QDir().mkpath(m_env->appDataBase() + QLatin1String(folder));
}

void TestCli::cleanup() { m_env.reset(); }

// Gives the messages without their time stamps, so that tests can compare them in full. A log that
// cannot be read gives an empty list, just as a log without lines does.
QStringList TestCli::logFileMessages() const
{
    QStringList messages;
    static const QRegularExpression stamp(QStringLiteral("^\\S+ \\S+ (?:\\S+ \\S+ )?"));
    TextFile file;
    if (readTextFile(logPath(), file) != 0)
        return messages;
    for (const QString &line : std::as_const(file.lines)) {
        // "16.12.2026 10:11:12 message" in the user's format: the message is what follows the
        // time, which is the first word holding ":".
        const qsizetype time = line.indexOf(QLatin1Char(':'));
        // In "16.12.2026 10:11:12 Nytt" the first colon is at index 13, the next space at 19, and
        // the message starts at 20. Colons later in the message do not matter, as only the first
        // is sought. A line without a colon and a space after it is kept whole.
        const qsizetype after = time < 0 ? -1 : line.indexOf(QLatin1Char(' '), time);
        messages.append(after < 0 ? line : line.mid(after + 1));
    }
    return messages;
}

// One list is carried through the commands in turn, so each number builds on the steps before: 1
// and 2 are added, 3 to 5 reserved together, 6 reserved alone, then 4 is changed and 2 deleted. A
// deletion leaves "--" on its line, so the passwords after it keep their numbers.
void TestCli::everyCommandDoesItsWorkAndLogsAsTheWindow()
{
    CliRun run = runCli({QStringLiteral("ny")}, "Første#1pass\n");
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("1\n"));
    // A script's line may end as on Windows.
    run = runCli({QStringLiteral("ny")}, "andre æøå\r\n");
    QCOMPARE(run.out, QStringLiteral("2\n"));
    // reserver prints the first and last number it took. Three lines after number 2 give "3 5"; a
    // single one gives the same number twice, as "6 6" below.
    run = runCli({QStringLiteral("reserver"), QStringLiteral("3")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("3 5\n"));
    run = runCli({QStringLiteral("--tekst"), QStringLiteral("ledig"), QStringLiteral("reserver"), QStringLiteral("1")});
    QCOMPARE(run.out, QStringLiteral("6 6\n"));
    run = runCli({QStringLiteral("endre"), QStringLiteral("4")}, "fjerde\n");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QString());
    run = runCli({QStringLiteral("slett"), QStringLiteral("2"), QStringLiteral("--ja")});
    QCOMPARE(run.exitCode, 0);

    QCOMPARE(listLines(listPath()),
             (QStringList{"Første#1pass", "--", "-- reservert", "fjerde", "-- reservert", "ledig"}));
    run = runCli({QStringLiteral("liste")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out,
             QStringLiteral("1\tFørste#1pass\n2\t--\n3\t-- reservert\n4\tfjerde\n5\t-- reservert\n6\tledig\n"));
    run = runCli({QStringLiteral("vis"), QStringLiteral("1")});
    QCOMPARE(run.out, QStringLiteral("Første#1pass\n"));
    run = runCli({QStringLiteral("fonetisk"), QStringLiteral("4")});
    QCOMPARE(run.exitCode, 0);
    // The phonetic window's lines for each character, one a line.
    QCOMPARE(run.out, PhoneticLines(QStringLiteral("fjerde")).mid(2).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // "fjerde" has six characters, and the command prints one line for each. The first two of the
    // lines made for the window are not printed.
    QCOMPARE(run.out.count(QLatin1Char('\n')), 6);
    run = runCli({QStringLiteral("styrke")}, "abcDEF12\n");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out,
             QStringLiteral("små bokstaver: ja\nstore bokstaver: ja\nspesialtegn: nei\ntall: ja\n>= 8 tegn: ja\n"));

    // The window's lines, with who did it and never a password; reading logs nothing.
    QCOMPARE(logFileMessages(), (QStringList{QStringLiteral("Nytt passord [1]: opprettet av ") + user,
                                             QStringLiteral("Nytt passord [2]: opprettet av ") + user,
                                             QStringLiteral("Passord [4]endret av ") + user,
                                             QStringLiteral("PASSORD [2]: SLETTET AV ") + user}));
    // The settings files are the window's: the command line leaves them as they were.
    QCOMPARE(readBytes(m_env->appDataBase() + QStringLiteral("etc/tavlund.ini")),
             QByteArray("[STANDARD]\r\nLogToFile=1\r\n"));
}

// If the terminal echoed the typing, the password would be on the captured screen, so its absence
// there shows that echo was off. The second session answers with two different passwords: it ends
// with status 1 and the list keeps the line it had.
void TestCli::terminalAsksTwiceWithoutEcho()
{
    const QByteArray ask = "Passord: ";
    const QByteArray again = "Gjenta passordet: ";
    TerminalSession session = runOnTerminal({QStringLiteral("ny")}, {{ask, "hemmelig9\n"}, {again, "hemmelig9\n"}});
    QCOMPARE(session.exitCode, 0);
    QVERIFY2(!session.screen.contains("hemmelig"), session.screen.constData());
    // The number is the last thing shown. It ends in "\r\n" here, where a script reading from a
    // pipe gets "\n".
    QVERIFY2(session.screen.endsWith("1\r\n"), session.screen.constData());
    QCOMPARE(listLines(listPath()), QStringList{QStringLiteral("hemmelig9")});

    session = runOnTerminal({QStringLiteral("ny")}, {{ask, "hemmelig9\n"}, {again, "hemmelig8\n"}});
    QCOMPARE(session.exitCode, 1);
    QVERIFY2(session.screen.contains("Passordene er ikke like"), session.screen.constData());
    QVERIFY2(!session.screen.contains("hemmelig"), session.screen.constData());
    QCOMPARE(listLines(listPath()), QStringList{QStringLiteral("hemmelig9")});
}

// "j" and "Ja" both count as yes, so neither case nor length decides. A bare enter leaves the
// password alone, so agreeing takes a typed answer.
void TestCli::terminalAsksBeforeDeleting_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("lineAfter");
    QTest::newRow("yes") << QByteArray("j\n") << QStringLiteral("--");
    QTest::newRow("yes in full") << QByteArray("Ja\n") << QStringLiteral("--");
    QTest::newRow("no") << QByteArray("n\n") << QStringLiteral("en");
    QTest::newRow("just enter") << QByteArray("\n") << QStringLiteral("en");
}

// Saying no is not an error: all four answers end with status 0, and only the line in the list
// tells them apart. Without a terminal the question cannot be asked, and the command then demands
// --ja, as a row of the next test shows.
void TestCli::terminalAsksBeforeDeleting()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, lineAfter);
    SavePasswordList(listPath(), {QStringLiteral("en")}, std::nullopt);
    const TerminalSession session = runOnTerminal({QStringLiteral("slett"), QStringLiteral("1")},
                                                  {{"Vil du virkelig slette passord nr.: 1 ?", answer}});
    QCOMPARE(session.exitCode, 0);
    QCOMPARE(listLines(listPath()), QStringList{lineAfter});
}

// Each row gives the arguments, the standard input, the expected status and a part of the message.
// Status 1 is for input the program cannot use, and 2 is for a well-formed number that the list
// does not have. The last row is a valid request with nothing to do and ends with 0.
void TestCli::badInputGetsAClearAnswerAndChangesNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    const QByteArray none;
    QTest::newRow("no command") << QStringList{} << none << 1 << "Ingen kommando";
    QTest::newRow("unknown command") << QStringList{"hemmelig"} << none << 1 << "Ukjent kommando.";
    QTest::newRow("unknown switch") << QStringList{"--alle", "liste"} << none << 1 << "Ukjent valg «--alle»";
    QTest::newRow("switch without value") << QStringList{"liste", "--user"} << none << 1 << "mangler en verdi";
    QTest::newRow("bad wait") << QStringList{"--vent", "lenge", "liste"} << none << 1 << "--vent";
    QTest::newRow("missing number") << QStringList{"vis"} << none << 1 << "mangler et argument";
    QTest::newRow("two numbers") << QStringList{"vis", "1", "2"} << none << 1 << "tar ett argument";
    QTest::newRow("not a number") << QStringList{"vis", "en"} << none << 1 << "«en» er ikke et passordnummer";
    QTest::newRow("hexadecimal") << QStringList{"vis", "0x1"} << none << 1 << "ikke et passordnummer";
    QTest::newRow("zero") << QStringList{"vis", "0"} << none << 1 << "numrene begynner på 1";
    QTest::newRow("negative") << QStringList{"fonetisk", "-2"} << none << 1 << "numrene begynner på 1";
    QTest::newRow("past the end") << QStringList{"vis", "3"} << none << 2 << "Passord nr. 3 finnes ikke: listen har 2";
    // Thirty digits do not fit in a 64-bit integer, yet the answer must be the same as for 3: well
    // formed, but not in the list. The message repeats the number as typed.
    QTest::newRow("huge") << QStringList{"vis", "123456789012345678901234567890"} << none << 2
                          << "Passord nr. 123456789012345678901234567890 finnes ikke";
    QTest::newRow("change past the end") << QStringList{"endre", "3"} << QByteArray("ny\n") << 2 << "finnes ikke";
    // The word "hemmelig" is used here, and as the unknown command above, where someone might type
    // a password by mistake. The test checks that the answer does not repeat it, since error
    // output easily ends up in logs.
    QTest::newRow("password on the command line")
        << QStringList{"ny", "hemmelig"} << QByteArray("hemmelig\n") << 1 << "standard inn";
    QTest::newRow("empty input") << QStringList{"ny"} << none << 1 << "Fikk ikke noe passord";
    QTest::newRow("empty line") << QStringList{"ny"} << QByteArray("\n") << 1 << "Passordet er tomt";
    // Has no line end at all, so the program must stop at its limit of 32767 characters and
    // refuse, not go on looking for the end of the line.
    QTest::newRow("endless line") << QStringList{"ny"} << QByteArray(200000, 'a') << 1 << "lengre enn 32767 tegn";
    QTest::newRow("not UTF-8") << QStringList{"endre", "1"} << QByteArray("abc\xff\n") << 1 << "ikke gyldig UTF-8";
    // A tab first is stored as a line feed.
    QTest::newRow("stored as a line break") << QStringList{"ny"} << QByteArray("\tabc\n") << 1 << "linjeskift";
    // A line break of the text itself would print as two lines of the list.
    QTest::newRow("carriage return") << QStringList{"ny"} << QByteArray("ab\rcd\n") << 1 << "plass 3 er et linjeskift";
    // Places are counted from 1, so the carriage return in "x\ry" is on place 2. Both commands
    // that take a password from standard input must make this check.
    QTest::newRow("change with a carriage return")
        << QStringList{"endre", "1"} << QByteArray("x\ry\n") << 1 << "plass 2 er et linjeskift";
    QTest::newRow("placeholder with a line feed")
        << QStringList{"--tekst", "a\nb", "reserver", "1"} << none << 1 << "plass 2 er et linjeskift";
    QTest::newRow("delete without asking") << QStringList{"slett", "1"} << none << 1 << "--ja";
    // One above the limit. The range includes both its ends, which is why the row for 0 below is
    // accepted.
    QTest::newRow("reserve too many") << QStringList{"reserver", "1000001"} << none << 1 << "fra 0 til 1000000";
    QTest::newRow("reserve negative") << QStringList{"reserver", "-1"} << none << 1 << "fra 0 til 1000000";
    QTest::newRow("reserve none") << QStringList{"reserver", "0"} << none << 0 << "";
}

// The list has two lines, so number 3 is the first one past its end. Whatever the row, standard
// output stays empty, the list keeps its bytes and no log file is made, so a script that reads
// only the output cannot take a failure for a result.
void TestCli::badInputGetsAClearAnswerAndChangesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    SavePasswordList(listPath(), {QStringLiteral("en"), QStringLiteral("to")}, std::nullopt);
    const QByteArray before = readBytes(listPath());
    const CliRun run = runCli(arguments, input);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("hemmelig")), qPrintable(run.err));
    if (exitCode != 0)
        QVERIFY2(run.err.startsWith(QStringLiteral("kodeskrin-cli: ")), qPrintable(run.err));
    QCOMPARE(readBytes(listPath()), before);
    QVERIFY(!QFileInfo::exists(logPath()));
}

// Both commands that read and commands that write are tried, as each needs to load the list before
// it can do its work.
void TestCli::unreadableListIsNeverReplaced_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("show") << QStringList{"vis", "1"};
    QTest::newRow("list") << QStringList{"liste"};
    QTest::newRow("add") << QStringList{"ny"};
    QTest::newRow("change") << QStringList{"endre", "1"};
    QTest::newRow("reserve") << QStringList{"reserver", "2"};
}

// Status 3 is expected, and not an empty list: "ny" would otherwise treat a list it could not read
// as one that does not exist yet and start afresh. A folder at the path also works when the tests
// run as root, whom file permissions would not stop.
void TestCli::unreadableListIsNeverReplaced()
{
    QFETCH(QStringList, arguments);
    // A folder where the list should be: it can be neither read nor replaced.
    QVERIFY(QDir().mkpath(listPath()));
    // Shows afterwards that the folder was left as it was, and was not removed and made again.
    writeBytes(listPath() + QStringLiteral("/inni.txt"), "behold");
    const CliRun run = runCli(arguments, "nytt\n");
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(listPath()), qPrintable(run.err));
    QVERIFY(QFileInfo(listPath()).isDir());
    QCOMPARE(readBytes(listPath() + QStringLiteral("/inni.txt")), QByteArray("behold"));
}

// The order of events is forced: `slow` must have read "to" before the other run changes the line.
// If it started later it would see "annen" as the old text, and its change would rightly go
// through.
void TestCli::changeOfALineChangedMeanwhileIsRefused()
{
    SavePasswordList(listPath(), {QStringLiteral("en"), QStringLiteral("to")}, std::nullopt);
    // The first change has read the list and waits for its new text; another changes line 2.
    QProcess slow;
    // Started directly and not with startCli(), which would close standard input. The program has
    // to stay waiting for its text until the other change is done.
    slow.start(QStringLiteral(KODESKRIN_CLI), {QStringLiteral("endre"), QStringLiteral("2")});
    QVERIFY(slow.waitForStarted());
    QVERIFY(waitsForInput(slow.processId()));
    const CliRun other = runCli({QStringLiteral("endre"), QStringLiteral("2")}, "annen\n");
    QCOMPARE(other.exitCode, 0);
    slow.write("min\n");
    slow.closeWriteChannel();
    const CliRun refused = finish(slow);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("Passord nr. 2 er endret av en annen")), qPrintable(refused.err));
    QCOMPARE(listLines(listPath()), (QStringList{QStringLiteral("en"), QStringLiteral("annen")}));
    // One message only, from the change that went through; the refused one left no trace in the
    // log.
    QCOMPARE(logFileMessages(), QStringList{QStringLiteral("Passord [2]endret av ") + user});
}

// A deletion is logged before the list is written. Here the log lies on another disk and succeeds
// while the list fails, so the two disagree afterwards and the error message must say so.
void TestCli::deletionThatCannotBeWrittenSaysTheLogHasIt()
{
    // The data folder on a disk of its own, full but for a lock file's room.
    const QString data = m_env->appDataBase() + QStringLiteral("data/");
    // Lives to the end of the test, so the small file system stays in place while the files on it
    // are read back.
    const TmpfsMount disk(data, QStringLiteral("256k"));
    if (!disk.mounted())
        QSKIP("mount -t tmpfs is refused here");
    QStringList lines;
    // Each line has 12 characters, so the list takes at least 36,000 bytes. That is well above the
    // 8192 bytes freed below, and a new copy of the list cannot fit beside the old one.
    for (int i = 0; i < 3000; ++i)
        lines.append(QStringLiteral("passord-%1").arg(i, 4, 10, QLatin1Char('0')));
    SavePasswordList(listPath(), lines, std::nullopt);
    const QByteArray before = readBytes(listPath());
    TmpfsMount::fillUp(data + QStringLiteral("fyll"));
    QFile filler(data + QStringLiteral("fyll"));
    // Gives back 8192 bytes, enough for a lock file. The failure then comes when the list is
    // written and not already when the lock is taken.
    QVERIFY(filler.resize(filler.size() - 8192));

    const CliRun run = runCli({QStringLiteral("slett"), QStringLiteral("7"), QStringLiteral("--ja")});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(listPath()), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Slettingen står i loggen, men passordlisten er ikke endret.")),
             qPrintable(run.err));
    QCOMPARE(readBytes(listPath()), before);
    QCOMPARE(logFileMessages(), QStringList{QStringLiteral("PASSORD [7]: SLETTET AV ") + user});
}

// The same holder serves both parts: first a wait of one second that runs out, then a wait during
// which the holder goes away.
void TestCli::busyListIsWaitedForThenGivenUpNamingItsHolder()
{
    SavePasswordList(listPath(), {QStringLiteral("en")}, std::nullopt);
    const QByteArray before = readBytes(listPath());
    QProcess holder;
    holder.start(QStringLiteral(KODESKRIN_LIST_CHILD), {QStringLiteral("lock-and-wait"), listPath()});
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readLine(), QByteArray("ok\n"));

    // Given up after the wait: the list as it was, the holder named.
    CliRun run = runCli({QStringLiteral("--vent"), QStringLiteral("1"), QStringLiteral("ny")}, "to\n");
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.out, QString());
    const QString machine = QStringLiteral("på maskinen %1").arg(QSysInfo::machineHostName());
    QVERIFY2(run.err.contains(QStringLiteral("Venter i opptil 1 sekunder")), qPrintable(run.err));
    QVERIFY2(run.err.contains(machine), qPrintable(run.err));
    QVERIFY2(run.err.contains(listPath()), qPrintable(run.err));
    QCOMPARE(readBytes(listPath()), before);

    // A holder that finishes while the change waits lets it through.
    QProcess waiting;
    startCli(waiting, {QStringLiteral("ny")}, "to\n");
    QByteArray told;
    // Reads standard error bit by bit until the program says it is waiting. Only then is the
    // holder killed, so the change is sure to have met the lock.
    QTRY_VERIFY_WITH_TIMEOUT((told += waiting.readAllStandardError()).contains("Venter"), 20000);
    holder.kill();
    holder.waitForFinished();
    // Standard error read above has been taken out of the QProcess, so run.err holds at most the
    // rest. Only the status and the number are checked here.
    run = finish(waiting);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("2\n"));
    QCOMPARE(listLines(listPath()), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
}

// Twenty programs are started without waiting for one another, so they compete for the same lock.
// Which one gets which number is left open; what matters is that each number points at that
// program's own password.
void TestCli::twentyAtOnceGetTwentyNumbers()
{
    SavePasswordList(listPath(), {QStringLiteral("først")}, std::nullopt);
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 20; ++i) {
        // QProcess can be neither copied nor moved, so the vector holds pointers to them.
        runs.push_back(std::make_unique<QProcess>());
        startCli(*runs.back(), {QStringLiteral("ny")}, QStringLiteral("passord-%1\n").arg(i).toUtf8());
    }
    QSet<int> numbers;
    QStringList expectedLog;
    for (int i = 0; i < 20; ++i) {
        const CliRun run = finish(*runs[i]);
        QCOMPARE(run.exitCode, 0);
        const int number = run.out.trimmed().toInt();
        numbers.insert(number);
        // Each got the number where its password is.
        QCOMPARE(listLines(listPath()).value(number - 1), QStringLiteral("passord-%1").arg(i));
    }
    // The three checks belong together: twenty different numbers, the smallest 2 and the largest
    // 21, leave room for no gap. Number 1 is the password that was there from the start.
    QCOMPARE(numbers.size(), 20);
    QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 2);
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), 21);
    QCOMPARE(listLines(listPath()).size(), 21);
    QStringList logged = logFileMessages();
    logged.sort();
    for (int number = 2; number <= 21; ++number)
        expectedLog.append(QStringLiteral("Nytt passord [%1]: opprettet av ").arg(number) + user);
    // Sorted as text, where [10] comes before [2]. The order itself does not matter, as long as
    // both lists are sorted in the same way before they are compared.
    expectedLog.sort();
    QCOMPARE(logged, expectedLog);
}

// An added and a deleted password are both tried, so that both kinds of log line are seen to reach
// the folder from the settings. The default log file must not come into being at the same time.
void TestCli::logGoesToTheWindowsLogFolder()
{
    // The log folder named in the settings, as the window uses it.
    const QString folder = m_env->root() + QStringLiteral("felles-logg/");
    writeBytes(m_env->appDataBase() + QStringLiteral("etc/tavlund.ini"),
               "[STANDARD]\r\nLogToFile=1\r\n[FOLDERS]\r\nlog_folder=" + folder.toUtf8() + "\r\n");
    QVERIFY(QDir().mkpath(folder));
    SavePasswordList(listPath(), {QStringLiteral("en")}, std::nullopt);
    QCOMPARE(runCli({QStringLiteral("ny")}, "to\n").exitCode, 0);
    QCOMPARE(runCli({QStringLiteral("slett"), QStringLiteral("1"), QStringLiteral("--ja")}).exitCode, 0);
    // Read directly, because logFileMessages() looks in the default folder. The time stamps are
    // still on the lines here, hence endsWith().
    TextFile log;
    QCOMPARE(readTextFile(folder + QStringLiteral("kodeskrin_2.log"), log), 0);
    QCOMPARE(log.lines.size(), 2);
    QVERIFY2(log.lines.at(0).endsWith(QStringLiteral("Nytt passord [2]: opprettet av ") + user),
             qPrintable(log.lines.at(0)));
    QVERIFY2(log.lines.at(1).endsWith(QStringLiteral("PASSORD [1]: SLETTET AV ") + user), qPrintable(log.lines.at(1)));
    QVERIFY(!QFileInfo::exists(logPath()));
}

void TestCli::readerGoingAwayEndsQuietly()
{
    // More than a pipe holds, so that the program is still writing when the reader goes.
    QStringList lines;
    // The shortest printed line, "1", a tab, "passord-0" and a line feed, is 12 bytes, so the
    // whole list is at least 1.2 million bytes. A Linux pipe holds 64 KiB by default.
    for (int i = 0; i < 100000; ++i)
        lines.append(QStringLiteral("passord-%1").arg(i));
    SavePasswordList(listPath(), lines, std::nullopt);
    const QByteArray before = readBytes(listPath());
    QProcess shell;
    // head ends after one line, and the program's next write then finds no reader. PIPESTATUS[0]
    // is the status of the first command in the pipe, whereas $? would be that of head; it is a
    // feature of bash, which is why bash is named. A program ended by SIGPIPE would show as 141
    // here, not 0.
    shell.start(
        QStringLiteral("/bin/bash"),
        {QStringLiteral("-c"),
         QStringLiteral("'%1' liste | head -1; echo \"status ${PIPESTATUS[0]}\"").arg(QStringLiteral(KODESKRIN_CLI))});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), QStringLiteral("1\tpassord-0\nstatus 0\n"));
    QCOMPARE(QString::fromUtf8(shell.readAllStandardError()), QString());
    QCOMPARE(readBytes(listPath()), before);
}

// Runs kodeskrin-cli through the shell, with the file $SECRET on file descriptor 3 (and $NEWSECRET
// on 4 when `newSecret` is set) and `input` on standard input.
CliRun runWithSecret(const QStringList &arguments, const QByteArray &input, bool newSecret = false)
{
    // QProcess sets up only the three standard streams, so a shell opens the further descriptors.
    // exec then replaces the shell with the program, so the exit status and the standard input are
    // the program's own. The caller must have set SECRET, and NEWSECRET when it is used, in the
    // environment beforehand.
    QProcess shell;
    QStringList words;
    // Single quotes carry spaces and other special characters unchanged to the program. An
    // argument must therefore not contain a single quote itself.
    for (const QString &argument : arguments)
        words.append(QLatin1Char('\'') + argument + QLatin1Char('\''));
    shell.start(QStringLiteral("/bin/bash"),
                {QStringLiteral("-c"), QStringLiteral("exec '%1' %2 3<\"$SECRET\"%3")
                                           .arg(QStringLiteral(KODESKRIN_CLI), words.join(QLatin1Char(' ')),
                                                newSecret ? QStringLiteral(" 4<\"$NEWSECRET\"") : QString())});
    shell.write(input);
    shell.closeWriteChannel();
    return finish(shell);
}

// Follows one list from plain to encrypted and back. In between it is opened with the passphrase
// and with the recovery key, and refused with a wrong passphrase, with a mistyped key, and while a
// plain list lies beside it.
void TestCli::encryptedListIsScriptedWithAPassphraseOrTheRecoveryKey()
{
    SavePasswordList(listPath(), {QStringLiteral("en"), QStringLiteral("to")}, std::nullopt);
    const QString secretFile = m_env->root() + QStringLiteral("hemmelig.txt");
    // Writes the secret file anew for each run, so that one call can give the right passphrase,
    // the next a wrong one and a later one the recovery key. SECRET names the file for
    // runWithSecret().
    const auto withSecret = [&](const QByteArray &secret, const QStringList &arguments, const QByteArray &input = {}) {
        writeBytes(secretFile, secret);
        qputenv("SECRET", QFile::encodeName(secretFile));
        return runWithSecret(arguments, input);
    };
    const QByteArray passphrase = "riktig hest batteri\n";
    CliRun run =
        withSecret(passphrase, {QStringLiteral("--passfrase-fd"), QStringLiteral("3"), QStringLiteral("krypter")});
    QCOMPARE(run.exitCode, 0);
    const QString recoveryKey = run.out.trimmed();
    // Fourteen groups of four characters from a to z and 2 to 7, which are the 32 characters of
    // Base32. That is 56 characters without the spaces.
    QVERIFY2(QRegularExpression(QStringLiteral("^[a-z2-7]{4}( [a-z2-7]{4}){13}$")).match(recoveryKey).hasMatch(),
             qPrintable(recoveryKey));
    const QString encrypted = m_env->appDataBase() + QStringLiteral("data/passordliste.kryptert");
    QVERIFY(!QFileInfo::exists(listPath()));
    QVERIFY(QFileInfo::exists(encrypted));
    QVERIFY(QFileInfo::exists(m_env->appDataBase() + QStringLiteral("etc/TESTBRUKER.nokkel")));

    // Without its passphrase the list does not open: status 4, nothing changed.
    const QByteArray sealed = readBytes(encrypted);
    // No passphrase is offered and there is no terminal to ask on, so the program must end with
    // status 4 and not wait for an answer.
    run = runCli({QStringLiteral("liste")});
    QCOMPARE(run.exitCode, 4);
    run = withSecret("feil\n", {QStringLiteral("--passfrase-fd"), QStringLiteral("3"), QStringLiteral("ny")}, "tre\n");
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.contains(QStringLiteral("Passfrasen er feil")), qPrintable(run.err));
    QCOMPARE(readBytes(encrypted), sealed);

    // With it, the commands work as on a plain list.
    run =
        withSecret(passphrase, {QStringLiteral("--passfrase-fd"), QStringLiteral("3"), QStringLiteral("ny")}, "tre\n");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("3\n"));
    run = withSecret(passphrase, {QStringLiteral("--passfrase-fd"), QStringLiteral("3"), QStringLiteral("liste")});
    QCOMPARE(run.out, QStringLiteral("1\ten\n2\tto\n3\ttre\n"));
    QVERIFY(!readBytes(encrypted).contains(QByteArrayLiteral("z\0u\0")));
    // The printed recovery key opens it when the passphrase is lost.
    run = withSecret(recoveryKey.toUtf8() + '\n', {QStringLiteral("--gjenopprettingsnokkel-fd"), QStringLiteral("3"),
                                                   QStringLiteral("vis"), QStringLiteral("3")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("tre\n"));
    // The use of the recovery key is logged by name, so an opening outside the usual way leaves a
    // trace. The passphrase openings before it have no such line.
    QVERIFY(logFileMessages().contains(QStringLiteral("PASSORDLISTEN: ÅPNET MED GJENOPPRETTINGSNØKKELEN AV ") + user));
    // Typed as the sheet prints it: groups over several lines, in capitals, with dashes.
    QStringList groups = recoveryKey.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(groups.size(), 14);
    // Groups 1 to 5 are joined by dashes, 6 to 10 are in capitals, a blank line follows, and then
    // come 11 to 14. The key must come out the same, so neither the first line end nor the blank
    // line may end the reading.
    const QByteArray asPrinted = (groups.mid(0, 5).join(QLatin1Char('-')) + QStringLiteral("\n") +
                                  groups.mid(5, 5).join(QLatin1Char(' ')).toUpper() + QStringLiteral("\n\n") +
                                  groups.mid(10).join(QLatin1Char(' ')) + QStringLiteral("\n"))
                                     .toUtf8();
    run = withSecret(asPrinted, {QStringLiteral("--gjenopprettingsnokkel-fd"), QStringLiteral("3"),
                                 QStringLiteral("vis"), QStringLiteral("3")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("tre\n"));
    // A typo is told with the group it is in, when the key can tell.
    groups[6][1] = QLatin1Char('0');
    // The wrong character is the second of the group at index 6, which is group 7. Six whole
    // groups before it make 24 characters, so it is number 26, as the message must say. "0" is not
    // among the key's characters, so the place can be told exactly.
    run = withSecret(groups.join(QLatin1Char(' ')).toUtf8(),
                     {QStringLiteral("--gjenopprettingsnokkel-fd"), QStringLiteral("3"), QStringLiteral("liste")});
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.contains(QStringLiteral("tegn nr. 26 (i gruppe 7)")), qPrintable(run.err));

    // Both forms found: neither is guessed at nor changed.
    SavePasswordList(listPath(), {QStringLiteral("gammel")}, std::nullopt);
    run = withSecret(passphrase, {QStringLiteral("--passfrase-fd"), QStringLiteral("3"), QStringLiteral("vis"),
                                  QStringLiteral("1")});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(QStringLiteral("gjetter ikke")), qPrintable(run.err));
    // Takes the plain list away again, so that the next command finds one form only and can go on.
    QVERIFY(QFile::remove(listPath()));

    // Switched off: the plain list is back with every password.
    run = withSecret(passphrase, {QStringLiteral("--passfrase-fd"), QStringLiteral("3"), QStringLiteral("dekrypter")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!QFileInfo::exists(encrypted));
    QCOMPARE(listLines(listPath()), (QStringList{QStringLiteral("en"), QStringLiteral("to"), QStringLiteral("tre")}));
    const QStringList logged = logFileMessages();
    QVERIFY(logged.contains(QStringLiteral("PASSORDLISTEN: KRYPTERT AV ") + user));
    QVERIFY(logged.contains(QStringLiteral("PASSORDLISTEN: KRYPTERING SLÅTT AV AV ") + user));
    for (const QString &message : logged)
        QVERIFY2(!message.contains(QStringLiteral("riktig")) && !message.contains(recoveryKey), qPrintable(message));
}

// The rows lie on both sides of the limit of twelve characters, together with the two ways of
// giving no passphrase.
void TestCli::firstPassphraseIsHeldToTheRule_data()
{
    QTest::addColumn<QByteArray>("passphrase");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("empty") << QByteArray("\n") << 1;
    QTest::newRow("no line at all") << QByteArray() << 1;
    // Eleven characters in fourteen bytes: characters are counted, not bytes.
    QTest::newRow("eleven characters") << QByteArray("blåbærsyltø\n") << 1;
    // Spaces count too: the three words have ten letters and the two spaces between them make
    // twelve.
    QTest::newRow("twelve characters") << QByteArray("tolv tegn ok\n") << 0;
}

// The key file must exist exactly when the passphrase was accepted. After a refusal the plain list
// keeps its bytes, no encrypted list has been made and no recovery key has been printed, so the
// command can be run again from the start.
void TestCli::firstPassphraseIsHeldToTheRule()
{
    QFETCH(QByteArray, passphrase);
    QFETCH(int, exitCode);
    SavePasswordList(listPath(), {QStringLiteral("en")}, std::nullopt);
    const QByteArray plain = readBytes(listPath());
    const QString secretFile = m_env->root() + QStringLiteral("hemmelig.txt");
    writeBytes(secretFile, passphrase);
    qputenv("SECRET", QFile::encodeName(secretFile));
    const QString keyFile = m_env->appDataBase() + QStringLiteral("etc/TESTBRUKER.nokkel");

    const CliRun run =
        runWithSecret({QStringLiteral("--passfrase-fd"), QStringLiteral("3"), QStringLiteral("krypter")}, {});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(QFileInfo::exists(keyFile), exitCode == 0);
    if (exitCode == 0)
        return;
    QVERIFY2(run.err.contains(QStringLiteral("minst 12 tegn")), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QCOMPARE(readBytes(listPath()), plain);
    QVERIFY(!QFileInfo::exists(m_env->appDataBase() + QStringLiteral("data/passordliste.kryptert")));
}

// A new passphrase rewrites the key file only. The person's key inside it stays the same, so the
// public key must not change and the encrypted list is not touched, which also leaves other
// people's access as it was.
void TestCli::passphraseIsChanged()
{
    SavePasswordList(listPath(), {QStringLiteral("en"), QStringLiteral("to")}, std::nullopt);
    const QString secretFile = m_env->root() + QStringLiteral("hemmelig.txt");
    const QString newSecretFile = m_env->root() + QStringLiteral("ny-hemmelig.txt");
    qputenv("SECRET", QFile::encodeName(secretFile));
    qputenv("NEWSECRET", QFile::encodeName(newSecretFile));
    const QByteArray old = "riktig hest batteri\n";
    const QByteArray next = "blå stift i høyre lomme\n";
    // The current passphrase goes to descriptor 3 and the new one to 4. With `chosen` empty,
    // descriptor 4 is not opened, which suits the commands that take no new passphrase.
    const auto run = [&](const QByteArray &current, const QStringList &arguments, const QByteArray &chosen = {}) {
        writeBytes(secretFile, current);
        writeBytes(newSecretFile, chosen);
        return runWithSecret(QStringList{QStringLiteral("--passfrase-fd"), QStringLiteral("3")} + arguments, {},
                             !chosen.isEmpty());
    };
    const QStringList change{QStringLiteral("--ny-passfrase-fd"), QStringLiteral("4"),
                             QStringLiteral("bytt-passfrase")};
    QCOMPARE(run(old, {QStringLiteral("krypter")}).exitCode, 0);
    const QString encrypted = m_env->appDataBase() + QStringLiteral("data/passordliste.kryptert");
    const QString keyFile = m_env->appDataBase() + QStringLiteral("etc/TESTBRUKER.nokkel");
    const QByteArray sealed = readBytes(encrypted);
    const QByteArray key = readBytes(keyFile);
    // nokkel prints the public key. It is kept here and compared after the change, to show that it
    // is still the same key.
    const QString publicKey = run(old, {QStringLiteral("nokkel")}).out;

    // A wrong current passphrase, or a new one too short: said, and nothing changed.
    CliRun refused = run("feil hest batteri\n", change, next);
    QCOMPARE(refused.exitCode, 4);
    QVERIFY2(refused.err.contains(QStringLiteral("Passfrasen er feil")), qPrintable(refused.err));
    refused = run(old, change, "kort\n");
    // Status 1 and not 4: the current passphrase was right, and it is the new one that breaks the
    // rule of twelve characters.
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("minst 12 tegn")), qPrintable(refused.err));
    QCOMPARE(readBytes(keyFile), key);

    const CliRun changed = run(old, change, next);
    QCOMPARE(changed.exitCode, 0);
    QVERIFY(changed.out.isEmpty());
    QVERIFY(readBytes(keyFile) != key);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
    // Readable and writable by the owner alone. A file written anew would otherwise get whatever
    // the umask leaves, so the mode is checked after the change.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    // The same key, the list untouched: the old passphrase opens nothing, the new one all of it.
    QCOMPARE(readBytes(encrypted), sealed);
    QCOMPARE(run(old, {QStringLiteral("liste")}).exitCode, 4);
    const CliRun listed = run(next, {QStringLiteral("liste")});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out, QStringLiteral("1\ten\n2\tto\n"));
    QCOMPARE(run(next, {QStringLiteral("nokkel")}).out, publicKey);
    for (const QString &message : logFileMessages())
        QVERIFY2(!message.contains(QStringLiteral("hest")) && !message.contains(QStringLiteral("stift")),
                 qPrintable(message));
}

// Unlike a plain change of passphrase, nobody can open the old key file here, so a new key pair is
// made. The recovery key opens the list, the new key gets access and the old one loses it. The log
// shows this as access given and removed for one name, with two fingerprints.
void TestCli::lostPassphraseIsReplacedWithTheRecoveryKey()
{
    SavePasswordList(listPath(), {QStringLiteral("en"), QStringLiteral("to")}, std::nullopt);
    const QString secretFile = m_env->root() + QStringLiteral("hemmelig.txt");
    const QString newSecretFile = m_env->root() + QStringLiteral("ny-hemmelig.txt");
    qputenv("SECRET", QFile::encodeName(secretFile));
    qputenv("NEWSECRET", QFile::encodeName(newSecretFile));
    const auto run = [&](const QByteArray &secret, const QStringList &arguments, const QByteArray &chosen = {}) {
        writeBytes(secretFile, secret);
        writeBytes(newSecretFile, chosen);
        return runWithSecret(arguments, {}, !chosen.isEmpty());
    };
    const QStringList withPassphrase{QStringLiteral("--passfrase-fd"), QStringLiteral("3")};
    CliRun done = run("riktig hest batteri\n", withPassphrase + QStringList{QStringLiteral("krypter")});
    QCOMPARE(done.exitCode, 0);
    const QByteArray recoveryKey = done.out.trimmed().toUtf8() + '\n';
    const QString encrypted = m_env->appDataBase() + QStringLiteral("data/passordliste.kryptert");
    const QString keyFile = m_env->appDataBase() + QStringLiteral("etc/TESTBRUKER.nokkel");
    // Taken out while the old passphrase still opens the key file. The test needs the pair later,
    // to show that it no longer opens the list.
    const PersonKeyPair oldKeys =
        OpenPersonKey(readBytes(keyFile), SecretBytes::fromText(QStringLiteral("riktig hest batteri")));

    // The passphrase is forgotten; the recovery key stands in for it.
    const QStringList renew{QStringLiteral("--gjenopprettingsnokkel-fd"), QStringLiteral("3"),
                            QStringLiteral("--ny-passfrase-fd"), QStringLiteral("4"), QStringLiteral("bytt-passfrase")};
    const QByteArray sealed = readBytes(encrypted);
    const QByteArray oldKeyFile = readBytes(keyFile);
    // The short passphrase is refused before anything is written: both the list and the key file
    // must keep their bytes, or the person could be left with a key that does not match the list.
    done = run(recoveryKey, renew, "kort\n");
    QCOMPARE(done.exitCode, 1);
    QVERIFY2(done.err.contains(QStringLiteral("minst 12 tegn")), qPrintable(done.err));
    QCOMPARE(readBytes(encrypted), sealed);
    QCOMPARE(readBytes(keyFile), oldKeyFile);

    done = run(recoveryKey, renew, "blå stift i høyre lomme\n");
    QCOMPARE(done.exitCode, 0);
    QVERIFY(done.out.isEmpty());
    const QByteArray newPublicKey = PublicKeyOfPersonKey(readBytes(keyFile));
    QVERIFY(newPublicKey != oldKeys.publicKey);
    // No second key file under the ending ".ny" may remain once the change is complete.
    QVERIFY(!QFileInfo::exists(keyFile + QStringLiteral(".ny")));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));

    // The new passphrase opens the list, lines as they were, and what is written after it.
    const QByteArray next = "blå stift i høyre lomme\n";
    done = run(next, withPassphrase + QStringList{QStringLiteral("liste")});
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(done.out, QStringLiteral("1\ten\n2\tto\n"));
    // The lambda gives its runs an empty standard input, but "ny" needs a password there. The
    // secret is therefore written by hand and runWithSecret() called directly.
    writeBytes(secretFile, next);
    QCOMPARE(runWithSecret(withPassphrase + QStringList{QStringLiteral("ny")}, "tre\n").exitCode, 0);
    // The old key, kept from the old key file, opens nothing written since.
    QVERIFY_THROWS_EXCEPTION(
        EncryptedListError, ListKeys(readBytes(encrypted), PersonKeyPair{oldKeys.publicKey, oldKeys.secretKey.copy()}));

    // %1 stands twice in the text and arg() fills both places with the same name: the person has
    // given access to themselves.
    const QStringList logged = logFileMessages();
    QVERIFY(logged.contains(QStringLiteral("PASSORDLISTEN: TILGANG GITT TIL %1 (FINGERAVTRYKK %2) AV %1")
                                .arg(user, CompactKeyFingerprint(newPublicKey))));
    QVERIFY(logged.contains(QStringLiteral("PASSORDLISTEN: TILGANG FJERNET FOR %1 (FINGERAVTRYKK %2) AV %1")
                                .arg(user, CompactKeyFingerprint(oldKeys.publicKey))));
    for (const QString &message : logged)
        QVERIFY2(!message.contains(QStringLiteral("hest")) && !message.contains(QStringLiteral("stift")) &&
                     !message.contains(QString::fromUtf8(recoveryKey.trimmed())),
                 qPrintable(message));
}

// Two people share one data folder. Ola is the environment's own user; Kari is the same program
// started with another APPDATA and USERNAME. Kari is shut out at first, is given access, writes a
// password and is removed again, with refused grants in between. The log is read at the end.
void TestCli::secondPersonIsGivenAccessAndRemoved()
{
    SavePasswordList(listPath(), {QStringLiteral("en"), QStringLiteral("to")}, std::nullopt);
    const QString secretFile = m_env->root() + QStringLiteral("hemmelig.txt");
    qputenv("SECRET", QFile::encodeName(secretFile));
    const QByteArray ola = "olas passfrase\n";
    const QByteArray kari = "karis passfrase\n";
    // Chooses the passphrase only. Whose settings and key file are used depends on the environment
    // variables at the time of the call, so this means Ola unless asKari() has set others.
    const auto as = [&](const QByteArray &passphrase, const QStringList &arguments) {
        writeBytes(secretFile, passphrase);
        return runWithSecret(QStringList{QStringLiteral("--passfrase-fd"), QStringLiteral("3")} + arguments, {});
    };
    QCOMPARE(as(ola, {QStringLiteral("krypter")}).exitCode, 0);
    const QString encrypted = m_env->appDataBase() + QStringLiteral("data/passordliste.kryptert");

    // Kari has settings of her own, on the same data folder.
    const QString karisAppData = m_env->root() + QStringLiteral("kari/");
    writeBytes(karisAppData + QStringLiteral("Tavlund/etc/tavlund.ini"),
               "[FOLDERS]\r\ndata_folder=" + QFile::encodeName(m_env->appDataBase() + QStringLiteral("data/")) +
                   "\r\n");
    QString karisKey;
    // The two variables are put back when the lambda returns, which is after the program has
    // ended. The next call to as() is then Ola's again.
    const auto asKari = [&](const QStringList &arguments) {
        const ScopedEnvironmentVariable appData("APPDATA", QFile::encodeName(karisAppData));
        const ScopedEnvironmentVariable userName("USERNAME", "kari");
        return as(kari, arguments);
    };
    CliRun run = asKari({QStringLiteral("nokkel")});
    QCOMPARE(run.exitCode, 0);
    karisKey = run.out.trimmed();
    const QString karisFingerprint = run.err.section(QStringLiteral("Fingeravtrykk: "), 1).trimmed();
    // Eight groups of four characters with seven spaces between them: 8 × 4 + 7 = 39.
    QCOMPARE(karisFingerprint.size(), 39);
    QVERIFY(QFileInfo::exists(karisAppData + QStringLiteral("Tavlund/etc/KARI.nokkel")));
    run = asKari({QStringLiteral("liste")});
    // Status 4 means that she has no way in. The message carries her key and its fingerprint,
    // which is what Ola needs for gi-tilgang.
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.contains(karisFingerprint) && run.err.contains(karisKey), qPrintable(run.err));

    // Without a request the name must be given; a key that is not one is refused.
    run = as(ola, {QStringLiteral("gi-tilgang"), karisKey, QStringLiteral("--ja")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("--navn")), qPrintable(run.err));
    QCOMPARE(as(ola, {QStringLiteral("gi-tilgang"), QStringLiteral("abc"), QStringLiteral("--ja")}).exitCode, 1);

    run = as(ola, {QStringLiteral("gi-tilgang"), karisKey, QStringLiteral("--navn"), QStringLiteral("kari@TESTDOMENE"),
                   QStringLiteral("--ja")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(karisFingerprint), qPrintable(run.err));
    // Giving access to a key that already has it is refused with status 3, so one key cannot stand
    // in the list twice.
    QCOMPARE(as(ola, {QStringLiteral("gi-tilgang"), karisKey, QStringLiteral("--navn"),
                      QStringLiteral("kari@TESTDOMENE"), QStringLiteral("--ja")})
                 .exitCode,
             3);

    // Kari's name with another key, left in the data folder by someone who can write it: refused
    // with a warning naming Kari's fingerprint unless --ja says yes to it; a name hiding a character
    // is refused even so.
    const QByteArray othersKey = NewPersonKeyPair().publicKey;
    const QString othersFingerprint = KeyFingerprint(othersKey);
    // The name differs from Kari's only in upper and lower case, and still has to count as hers
    // when the warning is made.
    WriteAccessRequest(m_env->appDataBase() + QStringLiteral("data/"), QStringLiteral("KARI@testdomene"), othersKey);
    const QString others = QString::fromLatin1(othersKey.toBase64());
    run = as(ola, {QStringLiteral("gi-tilgang"), others});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Advarsel")) && run.err.contains(karisFingerprint), qPrintable(run.err));
    run = as(ola, {QStringLiteral("gi-tilgang"), others, QStringLiteral("--navn"),
                   QStringLiteral("ola\u200B@TESTDOMENE"), QStringLiteral("--ja")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("U+200B")), qPrintable(run.err));
    // Ola and Kari are the two with access, and the request waiting in the folder makes the third
    // line. The refused grants above have added nobody.
    QCOMPARE(as(ola, {QStringLiteral("personer")}).out.count(QLatin1Char('\n')), 3);
    // No --navn this time: the name comes from the request left in the folder. --ja accepts the
    // warning, but the warning is still printed.
    run = as(ola, {QStringLiteral("gi-tilgang"), others, QStringLiteral("--ja")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(QStringLiteral("Advarsel")), qPrintable(run.err));
    // Removes the other key again, so that the list of persons further down holds Ola and Kari
    // only.
    QCOMPARE(as(ola, QStringList{QStringLiteral("fjern-tilgang"), othersFingerprint, QStringLiteral("--ja")}).exitCode,
             0);
    run = asKari({QStringLiteral("ny")});
    QCOMPARE(run.exitCode, 1); // no password on standard input
    // asKari() passes no standard input, as the refusal above shows. The variables are therefore
    // set in a block of their own, and the password is given through runWithSecret().
    writeBytes(secretFile, kari);
    {
        const ScopedEnvironmentVariable appData("APPDATA", QFile::encodeName(karisAppData));
        const ScopedEnvironmentVariable userName("USERNAME", "kari");
        run = runWithSecret({QStringLiteral("--passfrase-fd"), QStringLiteral("3"), QStringLiteral("ny")}, "tre\n");
    }
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("3\n"));

    run = as(ola, {QStringLiteral("personer")});
    QCOMPARE(run.exitCode, 0);
    const QStringList persons = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(persons.size(), 2);
    QVERIFY2(persons.at(0).startsWith(user + QLatin1Char('\t')), qPrintable(persons.at(0)));
    QVERIFY2(persons.at(1).startsWith(QStringLiteral("kari@TESTDOMENE\t") + karisFingerprint + QLatin1Char('\t')),
             qPrintable(persons.at(1)));
    // The last field of a line names who gave the access, which for Kari is Ola.
    QVERIFY2(persons.at(1).endsWith(QLatin1Char('\t') + user), qPrintable(persons.at(1)));

    // Ola cannot remove himself; an unknown fingerprint is "no such" (2).
    run = as(ola,
             {QStringLiteral("fjern-tilgang"), persons.at(0).section(QLatin1Char('\t'), 1, 1), QStringLiteral("--ja")});
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(as(ola, {QStringLiteral("fjern-tilgang"), QStringLiteral("0000 0000"), QStringLiteral("--ja")}).exitCode,
             2);
    // The fingerprint unquoted, as eight words.
    run = as(ola, QStringList{QStringLiteral("fjern-tilgang")} + karisFingerprint.split(QLatin1Char(' ')) +
                      QStringList{QStringLiteral("--ja")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(asKari({QStringLiteral("liste")}).exitCode, 4);
    // What Kari wrote while she had access stays in the list after she has been removed; only her
    // own access ends.
    run = as(ola, {QStringLiteral("liste")});
    QCOMPARE(run.out, QStringLiteral("1\ten\n2\tto\n3\ttre\n"));

    const QStringList logged = logFileMessages();
    // The two grants of one name read apart by their fingerprints.
    const auto compact = [](QString fingerprint) { return fingerprint.remove(QLatin1Char(' ')); };
    // The log writes fingerprints without spaces. Each of the two spellings of the name must have
    // one message for access given and one for access removed, with its own fingerprint.
    for (const auto &[name, fingerprint] : {std::pair{QStringLiteral("kari@TESTDOMENE"), karisFingerprint},
                                            std::pair{QStringLiteral("KARI@testdomene"), othersFingerprint}}) {
        const QString person = QStringLiteral("%1 (FINGERAVTRYKK %2) AV ").arg(name, compact(fingerprint)) + user;
        QVERIFY2(logged.contains(QStringLiteral("PASSORDLISTEN: TILGANG GITT TIL ") + person), qPrintable(person));
        QVERIFY2(logged.contains(QStringLiteral("PASSORDLISTEN: TILGANG FJERNET FOR ") + person), qPrintable(person));
    }
    QVERIFY(!readBytes(encrypted).contains(karisKey.toLatin1()));
}

// The rows with status 0 differ in who may use the folder and in how that is described to the
// user. The others are a name that does not exist, a file, one argument too many, and a folder in
// which nothing can be made.
void TestCli::dataFolderIsCheckedAndKept_data()
{
    QTest::addColumn<QStringList>("arguments"); // folders given relative, from the working folder
    QTest::addColumn<QString>("made");          // "folder" or "file" of the name "delt", or nothing
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("defaultAcl");
    QTest::addColumn<bool>("frozen"); // nothing can be made in the folder, root included
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says"); // on standard error; %1 is the folder's group
    // A relative name on purpose: the test expects the absolute path to be printed and stored,
    // since the program may later start from another folder.
    const QStringList delt{"datamappe", "delt"};
    QTest::newRow("private folder") << delt << "folder" << 0700 << false << false << 0
                                    << "Mappen er ikke satt opp for en gruppe";
    QTest::newRow("group may write") << delt << "folder" << 0770 << false << false << 0
                                     << "Mappen deles med gruppen «%1»: gruppen kan skrive i den.";
    // The leading 2 of 02770 is the setgid bit, which makes new files take the folder's group. The
    // row above has the same permissions without it and must not be described so.
    QTest::newRow("setgid group folder")
        << delt << "folder" << 02770 << false << false << 0
        << "Mappen deles med gruppen «%1»: gruppen kan skrive i den og nye filer får mappens gruppe (setgid).";
    // With 0750 the mode does not let the group write. It is the default access list, inherited by
    // new files, that makes this a shared folder.
    QTest::newRow("default access list")
        << delt << "folder" << 0750 << true << false << 0
        << "Mappen deles med gruppen «%1»: den har en standard-ACL som nye filer arver.";
    QTest::newRow("open to everyone") << delt << "folder" << 0777 << false << false << 0
                                      << "Alle brukere på maskinen kan skrive i mappen.";
    QTest::newRow("missing") << delt << "" << 0 << false << false << 1 << "Mappen «delt» finnes ikke.";
    QTest::newRow("a file") << delt << "file" << 0600 << false << false << 1 << "«delt» er ikke en mappe.";
    QTest::newRow("two folders") << QStringList{"datamappe", "delt", "mer"} << "folder" << 0700 << false << false << 1
                                 << "tar høyst ett argument";
    QTest::newRow("cannot be written") << delt << "folder" << 0700 << false << true << 3
                                       << "Programmet kan ikke skrive i mappen";
}

// Makes "delt" as the row describes, runs the command on it and then takes one of two courses.
// After a failure the settings must have the same bytes as before; after a success the folder is
// in the settings, and the next commands use it.
void TestCli::dataFolderIsCheckedAndKept()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, made);
    QFETCH(int, mode);
    QFETCH(bool, defaultAcl);
    QFETCH(bool, frozen);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    const QString folder = m_env->workFolder() + QStringLiteral("delt/");
    const QString path = m_env->workFolder() + QStringLiteral("delt");
    if (made == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(folder));
    else if (made == QLatin1String("file"))
        writeBytes(path, "x");
    // Set by chmod() after the folder is made, because the mode of a new folder is cut down by the
    // umask and would differ between machines.
    if (!made.isEmpty())
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    if (defaultAcl && !setDefaultAcl(folder))
        QSKIP("This file system keeps no default access lists.");
    // Declared out here so that it lives until the test ends; inside the block below it would be
    // gone before the program runs.
    std::optional<ImmutableFile> frozenFolder;
    if (frozen) {
        frozenFolder.emplace(folder);
        if (!frozenFolder->isSet())
            QSKIP("This file system cannot make a folder immutable.");
    }
    const QByteArray settingsBefore = readBytes(settingsPath());

    const CliRun run = runCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // The group differs from machine to machine, so it is read from the folder itself. arg() is
    // called only when there is a %1 to fill, since Qt warns when there is none.
    if (says.contains(QLatin1String("%1")))
        says = says.arg(QFileInfo(path).group());
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
    if (made == QLatin1String("folder")) {
        // The probes went again, wherever the check stopped.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }
    if (exitCode != 0) {
        QCOMPARE(run.out, QString());
        QCOMPARE(readBytes(settingsPath()), settingsBefore);
        return;
    }
    // Kept absolute, in the person's own settings, and that key alone is added.
    QCOMPARE(run.out, folder + QLatin1Char('\n'));
    QVERIFY2(run.err.contains(QStringLiteral("Datamappen er nå %1").arg(folder)), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Mappen ligger på en disk i denne maskinen.")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Mappen har ingen passordliste ennå")), qPrintable(run.err));
    const IniDocument settings(settingsPath());
    QCOMPARE(settings.sectionNames(), (QStringList{QStringLiteral("STANDARD"), QStringLiteral("FOLDERS")}));
    QCOMPARE(settings.keys(QStringLiteral("FOLDERS")), QStringList{QStringLiteral("data_folder")});
    QCOMPARE(settings.value(QStringLiteral("FOLDERS"), QStringLiteral("data_folder")), folder);
    QCOMPARE(settings.value(QStringLiteral("STANDARD"), QStringLiteral("LogToFile")), QStringLiteral("1"));
    // Masks out the two read permissions and expects nothing left: neither the group nor others
    // may read the settings file after it has been written.
    QCOMPARE(QFileInfo(settingsPath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());

    // From now on the list is there, for the command line as for the window.
    QCOMPARE(runCli({QStringLiteral("datamappe")}).out, folder + QLatin1Char('\n'));
    // Adds a password to show that the stored folder is really used: it must land in the list in
    // "delt", and no list may appear in the default folder.
    QCOMPARE(runCli({QStringLiteral("ny")}, "delt passord\n").exitCode, 0);
    QCOMPARE(listLines(folder + QStringLiteral("passordliste.txt")), QStringList{QStringLiteral("delt passord")});
    QVERIFY(!QFileInfo::exists(listPath()));
}

// init() has made a data folder, which is removed to get the state before the first start. The
// first start then builds the default folders, and must neither replace the chosen folder in the
// settings nor use the empty default one.
void TestCli::dataFolderChosenBeforeTheFirstStartStays()
{
    // A colleague's first steps: the shared folder named from the command line, before the window
    // has ever started and built its folders.
    QVERIFY(QDir(m_env->appDataBase() + QStringLiteral("data")).removeRecursively());
    const QString shared = m_env->root() + QStringLiteral("delt/");
    QVERIFY(QDir().mkpath(shared));
    SavePasswordList(shared + QStringLiteral("passordliste.txt"), {QStringLiteral("en")}, std::nullopt);
    const CliRun run = runCli({QStringLiteral("datamappe"), shared});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(QStringLiteral("Mappen har en passordliste.")), qPrintable(run.err));

    // From here the test process itself goes through the window's start, so PasswordListPath() can
    // be asked directly.
    LogModuleStart();
    StartEnvironment({});
    QVERIFY(QFileInfo(m_env->appDataBase() + QStringLiteral("data")).isDir()); // the first start's folders
    QCOMPARE(PasswordListPath(), shared + QStringLiteral("passordliste.txt"));
    // Stopped before the settings are read back, so that the check also covers anything written
    // while the environment shuts down.
    StopEnvironment();
    QCOMPARE(IniDocument(settingsPath()).value(QStringLiteral("FOLDERS"), QStringLiteral("data_folder")), shared);
}

// The passwords are random, so the test checks their length, their marks and their characters, and
// not a given text.
void TestCli::passwordsAreGenerated()
{
    // The five marks of the strength check must all hold, and each character has to come from the
    // generator's own alphabet. The second part catches stray characters that the marks would let
    // pass.
    const auto meetsEveryMark = [](const QString &password) {
        const PasswordStrength marks = CheckPasswordStrength(password);
        return marks.lowerCase && marks.upperCase && marks.special && marks.digit && marks.length &&
               std::all_of(password.begin(), password.end(),
                           [](QChar c) { return GeneratedPasswordAlphabet().contains(c); });
    };
    // The settings' length, one given, and one out of range.
    writeBytes(settingsPath(), "[STANDARD]\r\nLogToFile=1\r\nGenererLengde=20\r\n");
    CliRun run = runCli({QStringLiteral("generer")});
    QCOMPARE(run.exitCode, 0);
    // Twenty characters from the settings and one line feed. Measured before trimming, so that
    // anything else on standard output would show.
    QCOMPARE(run.out.size(), 21);
    QVERIFY2(meetsEveryMark(run.out.trimmed()), qPrintable(run.out));
    run = runCli({QStringLiteral("generer"), QStringLiteral("64")});
    QCOMPARE(run.out.trimmed().size(), 64);
    QVERIFY(meetsEveryMark(run.out.trimmed()));
    // 65 lies just above the 64 accepted before, 7 is too short, and "mange" is no number. Each
    // gives status 1 and prints nothing, so a script cannot take a message for a password.
    for (const QString &wrong : {QStringLiteral("7"), QStringLiteral("65"), QStringLiteral("mange")}) {
        run = runCli({QStringLiteral("generer"), wrong});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
    }
    QCOMPARE(runCli({QStringLiteral("liste"), QStringLiteral("--generer")}).exitCode, 1);

    // Added to the list, printed with its number, logged as a new password without its text.
    SavePasswordList(listPath(), {QStringLiteral("en")}, std::nullopt);
    run = runCli({QStringLiteral("ny"), QStringLiteral("--generer")});
    QCOMPARE(run.exitCode, 0);
    // The line is the number, a tab and the password, the same form that "liste" prints.
    const QStringList fields = run.out.trimmed().split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields.at(0), QStringLiteral("2"));
    QVERIFY(meetsEveryMark(fields.at(1)));
    // No length is given with "ny --generer", so the 20 from the settings applies here too.
    QCOMPARE(fields.at(1).size(), 20);
    QCOMPARE(listLines(listPath()), (QStringList{QStringLiteral("en"), fields.at(1)}));
    QVERIFY(logFileMessages().contains(QStringLiteral("Nytt passord [2]: opprettet av ") + user));
    QVERIFY(!readBytes(logPath()).contains(fields.at(1).toUtf8()));
}

// importer prints the first and last number it added. The list starts with one password, so three
// lines give "2 4", one line from standard input "5 5", and two CSV rows "6 7".
void TestCli::passwordsAreImported()
{
    SavePasswordList(listPath(), {QStringLiteral("en")}, std::nullopt);
    // A text file, CR LF and a last line without its end; then standard input.
    const QString text = m_env->root() + QStringLiteral("passord.txt");
    writeBytes(text, "Hemmelig-1\r\nSøt ø 2\nsiste");
    CliRun run = runCli({QStringLiteral("importer"), text});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("2 4\n"));
    run = runCli({QStringLiteral("importer"), QStringLiteral("-")}, "fra standard inn\n");
    QCOMPARE(run.out, QStringLiteral("5 5\n"));
    // One column of a CSV file as another keeper exports it: quoted fields with commas and quotes.
    const QString csv = m_env->root() + QStringLiteral("eksport.csv");
    // The three bytes at the start are the UTF-8 mark and must not become part of the first
    // column's name. In the first row the comma in the address belongs to its quoted field, and
    // the password field "p""w,1" stands for p"w,1, because a doubled quote inside quotes is one
    // quote.
    writeBytes(csv, "\xEF\xBB\xBFname,url,username,password\r\n"
                    "Bank,\"https://bank.no/?a=1,2\",ola,\"p\"\"w,1\"\r\n"
                    "Epost,,kari,S3kret\r\n");
    run = runCli({QStringLiteral("--csv-kolonne"), QStringLiteral("password"), QStringLiteral("importer"), csv});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("6 7\n"));
    QCOMPARE(listLines(listPath()),
             (QStringList{QStringLiteral("en"), QStringLiteral("Hemmelig-1"), QStringLiteral("Søt ø 2"),
                          QStringLiteral("siste"), QStringLiteral("fra standard inn"), QStringLiteral("p\"w,1"),
                          QStringLiteral("S3kret")}));
    // Logged as the window logs new passwords, one line each, without their texts.
    const QStringList logged = logFileMessages();
    for (int number = 2; number <= 7; ++number)
        QVERIFY(logged.contains(QStringLiteral("Nytt passord [%1]: opprettet av ").arg(number) + user));
    QVERIFY(!readBytes(logPath()).contains("S3kret"));
}

// Each row pairs a file that cannot be taken in with a part of the message it must give. An empty
// column means a plain text file with one password on each line.
void TestCli::importThatCannotBeStoredAddsNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("says");
    QTest::newRow("empty line") << QByteArray("hemmelig1\n\nhemmelig2\n") << QString() << "Linje 2 er tom";
    QTest::newRow("stored as a line break") << QByteArray("hemmelig1\n\themmelig\n") << QString() << "Linje 2: Tegnet";
    QTest::newRow("not UTF-8") << QByteArray("hemmelig\xff\n") << QString() << "ikke gyldig UTF-8";
    QTest::newRow("no such column") << QByteArray("navn,passord\na,hemmelig\n") << "password"
                                    << "ingen kolonne";
    QTest::newRow("row without the column") << QByteArray("navn,passord\na,hemmelig\nb\n") << "passord"
                                            << "Linje 3";
    QTest::newRow("line break in a field") << QByteArray("navn,passord\na,\"hemmelig\nmer\"\n") << "passord"
                                           << "Linje 2: Tegnet på plass 9";
    QTest::newRow("quote left open") << QByteArray("navn,passord\na,\"hemmelig\n") << "passord"
                                     << "slutter aldri";
    QTest::newRow("nothing") << QByteArray() << QString() << "ingen passord";
}

// It is all or nothing: in the first row "hemmelig1" comes before the empty line and could be
// stored, but must not be added either. The message must name the line without quoting it, as the
// file holds passwords.
void TestCli::importThatCannotBeStoredAddsNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, column);
    QFETCH(QString, says);
    SavePasswordList(listPath(), {QStringLiteral("en")}, std::nullopt);
    const QByteArray before = readBytes(listPath());
    const QString path = m_env->root() + QStringLiteral("inn.txt");
    writeBytes(path, file);
    QStringList arguments{QStringLiteral("importer"), path};
    if (!column.isEmpty())
        arguments = QStringList{QStringLiteral("--csv-kolonne"), column} + arguments;
    const CliRun run = runCli(arguments);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains(says) && run.err.contains(QStringLiteral("Ingen passord er lagt til")),
             qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("hemmelig")), qPrintable(run.err));
    QCOMPARE(readBytes(listPath()), before);
}

// What a colleague who can write the shared folder, but has no access, may do to the encrypted list.
enum class Attack {
    ListSwappedIn,     // a list of their own, sealed to the same persons under a key of their own
    OldCopyPutBack,    // a copy from before they lost access
    RemovedsOwnList,   // after they lost access, a list of their own signed with their own key
    EncryptedRemoved,  // the encrypted file deleted
    PlainListPlanted,  // the encrypted file deleted and a plain list of their own put in its place
    UnsignedSwitchOff, // a plain list and a marker of a switch to it, as a switch cut off leaves them
};
// Makes the enum known to Qt's meta-type system, so that it can be a column in the test table and
// be fetched by QFETCH.
Q_DECLARE_METATYPE(Attack)

void TestCli::listThatCannotBeTrustedIsRefused_data()
{
    // `said` is the part of the message that tells what was found. Two rows share a text, as both
    // put in a list under a list key that the reader has not seen before.
    QTest::addColumn<Attack>("attack");
    QTest::addColumn<QString>("said");
    QTest::newRow("list swapped in") << Attack::ListSwappedIn << QStringLiteral("ny listenøkkel");
    QTest::newRow("old copy put back") << Attack::OldCopyPutBack << QStringLiteral("eldre utgave");
    QTest::newRow("removed colleague's own list") << Attack::RemovedsOwnList << QStringLiteral("ny listenøkkel");
    QTest::newRow("encrypted file removed") << Attack::EncryptedRemoved << QStringLiteral("finnes ikke");
    QTest::newRow("plain list planted") << Attack::PlainListPlanted << QStringLiteral("ukryptert liste");
    QTest::newRow("unsigned switch to plain") << Attack::UnsignedSwitchOff << QStringLiteral("ingen med tilgang");
}

// First a true encrypted list is made and opened by both people, so that each has an earlier state
// to compare with. The files are then changed as the row says, and each command after that must
// end with status 5. The messages and the files are checked after each try.
void TestCli::listThatCannotBeTrustedIsRefused()
{
    QFETCH(Attack, attack);
    QFETCH(QString, said);
    SavePasswordList(listPath(), {QStringLiteral("en"), QStringLiteral("to")}, std::nullopt);
    const QString data = m_env->appDataBase() + QStringLiteral("data/");
    const QString encrypted = data + QStringLiteral("passordliste.kryptert");
    const QString secretFile = m_env->root() + QStringLiteral("hemmelig.txt");
    qputenv("SECRET", QFile::encodeName(secretFile));
    const auto as = [&](const QByteArray &passphrase, const QStringList &arguments, const QByteArray &input = {}) {
        writeBytes(secretFile, passphrase);
        return runWithSecret(QStringList{QStringLiteral("--passfrase-fd"), QStringLiteral("3")} + arguments, input);
    };
    const QByteArray ola = "olas passfrase\n";
    const QByteArray kari = "karis passfrase\n";
    const QString karisAppData = m_env->root() + QStringLiteral("kari/");
    writeBytes(karisAppData + QStringLiteral("Tavlund/etc/tavlund.ini"),
               "[FOLDERS]\r\ndata_folder=" + QFile::encodeName(data) + "\r\n");
    const auto asKari = [&](const QStringList &arguments) {
        const ScopedEnvironmentVariable appData("APPDATA", QFile::encodeName(karisAppData));
        const ScopedEnvironmentVariable userName("USERNAME", "kari");
        return as(kari, arguments);
    };

    // Ola encrypts the list and gives Kari access; her first opening says who gave it.
    QCOMPARE(as(ola, {QStringLiteral("krypter")}).exitCode, 0);
    const QString karisKey = asKari({QStringLiteral("nokkel")}).out.trimmed();
    QCOMPARE(as(ola, {QStringLiteral("gi-tilgang"), karisKey, QStringLiteral("--navn"),
                      QStringLiteral("kari@TESTDOMENE"), QStringLiteral("--ja")})
                 .exitCode,
             0);
    CliRun run = asKari({QStringLiteral("liste")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("1\ten\n2\tto\n"));
    QVERIFY2(run.err.contains(QStringLiteral("Du har fått tilgang")) && run.err.contains(user), qPrintable(run.err));
    QCOMPARE(asKari({QStringLiteral("liste")}).err, QString()); // said once
    // The list as it was while Kari had access. One case puts these bytes back, and another takes
    // the persons from their header.
    const QByteArray whileKariHadAccess = readBytes(encrypted);

    switch (attack) {
    case Attack::ListSwappedIn: {
        // The persons and their public keys are read from the header; the list key is the
        // colleague's own, and so is the signing key put where Ola's stands.
        const EncryptedListHead original = ReadEncryptedListHead(readBytes(encrypted));
        const PersonKeyPair own = NewPersonKeyPair();
        auto signer = std::make_shared<ListSigner>(ListSignerOf(own));
        // The signer carries Ola's public key but signs with another key, and that other key is
        // written into the header as Ola's. The file agrees with itself, so only what the reader
        // knows from before can show that the key is not Ola's.
        signer->publicKey = original.header.persons.first().publicKey;
        EncryptedListHeader header = original.header;
        const SecretBytes listKey = NewListKey();
        // The new list key is sealed to the real public keys, so Ola and Kari can both open this
        // file. Being able to open it must not be enough for it to be accepted.
        for (ListPerson &person : header.persons)
            person.sealedKey = SealListKeyFor(person.publicKey, listKey);
        header.recoverySealedKey = SealListKeyFor(header.recoveryPublicKey, listKey);
        header.persons.first().signKey = signer->signKey;
        TextEncoding encoding = TextEncoding::Utf16LE;
        const QByteArray plain = EncodePasswordList({QStringLiteral("plantet")}, encoding, &encoding);
        writeBytes(encrypted, SealListFile(plain, {header, std::make_shared<const SecretBytes>(listKey.copy()), signer,
                                                   original.generation + 1}));
        break;
    }
    case Attack::OldCopyPutBack:
    case Attack::RemovedsOwnList: {
        // Both cases begin in the same way: Ola removes Kari and then writes once more, so the
        // list in the folder is newer than the copy from Kari's time.
        QCOMPARE(as(ola, QStringList{QStringLiteral("fjern-tilgang")} +
                             QStringList{KeyFingerprint(QByteArray::fromBase64(karisKey.toLatin1()))} +
                             QStringList{QStringLiteral("--ja")})
                     .exitCode,
                 0);
        QCOMPARE(as(ola, {QStringLiteral("ny")}, "etter\n").exitCode, 0);
        if (attack == Attack::OldCopyPutBack) {
            writeBytes(encrypted, whileKariHadAccess);
            break;
        }
        // Kari seals a list of her own for everyone of the header she last saw, under a list key of
        // her own, signed with her own key, as the version after the one there now.
        const PersonKeyPair karis = OpenPersonKey(readBytes(karisAppData + QStringLiteral("Tavlund/etc/KARI.nokkel")),
                                                  SecretBytes::fromText(QString::fromUtf8(kari).trimmed()));
        auto signer = std::make_shared<const ListSigner>(ListSignerOf(karis));
        const EncryptedListHead now = ReadEncryptedListHead(readBytes(encrypted));
        EncryptedListHeader header = ReadEncryptedListHead(whileKariHadAccess).header;
        // The persons come from the header Kari last saw, in which she still stands, but the epoch
        // is that of the present file. With the generation one higher, the file passes itself off
        // as the next version of the list.
        header.epoch = now.header.epoch;
        const SecretBytes listKey = NewListKey();
        for (ListPerson &person : header.persons) {
            person.sealedKey = SealListKeyFor(person.publicKey, listKey);
            // Kari's entry must carry the key that the file is signed with, so that header and
            // signature agree and the refusal has to rest on her having been removed.
            if (person.publicKey == karis.publicKey)
                person.signKey = signer->signKey;
        }
        header.recoverySealedKey = SealListKeyFor(header.recoveryPublicKey, listKey);
        TextEncoding encoding = TextEncoding::Utf16LE;
        writeBytes(encrypted, SealListFile(EncodePasswordList({QStringLiteral("plantet")}, encoding, &encoding),
                                           {header, std::make_shared<const SecretBytes>(listKey.copy()), signer,
                                            now.generation + 1}));
        break;
    }
    case Attack::EncryptedRemoved:
        QVERIFY(QFile::remove(encrypted));
        break;
    case Attack::PlainListPlanted:
        QVERIFY(QFile::remove(encrypted));
        SavePasswordList(listPath(), {QStringLiteral("plantet")}, std::nullopt);
        break;
    case Attack::UnsignedSwitchOff: {
        SavePasswordList(listPath(), {QStringLiteral("plantet")}, std::nullopt);
        // Describes a file by its size and its time of change in nanoseconds, as the marker does
        // for both files. The descriptions fit the files exactly, so what is left to refuse is
        // that nobody with access has signed the switch.
        const auto described = [](const QString &path) {
            struct stat info {};
            ::stat(QFile::encodeName(path).constData(), &info);
            return QByteArray::number(qint64(info.st_size)) + ' ' +
                   QByteArray::number(qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
        };
        writeBytes(ListSwitchMarkerPathBeside(listPath()),
                   "Kodeskrin bytter passordlisten til en annen form; filen slettes når byttet er ferdig.\n"
                   "til: ukryptert\ngammel: " +
                       described(encrypted) + "\nny: " + described(listPath()) + "\n");
        break;
    }
    }
    // Taken after the files were changed, because a refused command must leave even these files as
    // they are. Hidden files are included, so a leftover lock or temporary file would show.
    QMap<QString, QByteArray> planted;
    for (const QString &name : QDir(data).entryList(QDir::Files | QDir::Hidden))
        planted.insert(name, readBytes(data + name));

    // Refused by reading and by writing, for Ola and (but for the copy from before her removal)
    // for Kari: status 5, what was found named, and nothing written, removed or made.
    const QList<std::function<CliRun()>> tries{
        [&] { return as(ola, {QStringLiteral("liste")}); },
        [&] { return as(ola, {QStringLiteral("ny")}, "hemmelig-ny\n"); },
        [&] {
            return asKari({QStringLiteral("vis"), QStringLiteral("1")});
        },
    };
    for (qsizetype i = 0; i < tries.size(); ++i) {
        // Index 2 is Kari's try. In these two cases Ola has removed her, so her try says nothing
        // about the files and is left out.
        if ((attack == Attack::OldCopyPutBack || attack == Attack::RemovedsOwnList) && i == 2)
            break;
        run = tries.at(i)();
        QCOMPARE(run.exitCode, 5);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QStringLiteral("kan ikke stoles på")) && run.err.contains(said), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("plantet")), qPrintable(run.err));
        QMap<QString, QByteArray> now;
        for (const QString &name : QDir(data).entryList(QDir::Files | QDir::Hidden))
            now.insert(name, readBytes(data + name));
        // The names are compared before the contents, so that a file added or removed is reported
        // as such.
        QCOMPARE(now.keys(), planted.keys());
        QVERIFY(now == planted);
    }
    const QStringList logged = logFileMessages();
    QVERIFY(std::any_of(logged.cbegin(), logged.cend(), [](const QString &message) {
        return message.startsWith(QStringLiteral("PASSORDLISTEN: KAN IKKE STOLES PÅ"));
    }));
    QVERIFY(!readBytes(logPath()).contains("hemmelig-ny"));
    QVERIFY(runCli({QStringLiteral("--help")}).out.contains(QStringLiteral("5  passordlisten kan ikke stoles på")));
}

void TestCli::changesOfEveryoneWithAccessAreFollowed()
{
    // Each person has settings of their own on one data folder; Ola starts the encrypted list.
    SavePasswordList(listPath(), {QStringLiteral("en")}, std::nullopt);
    const QString data = m_env->appDataBase() + QStringLiteral("data/");
    const QString secretFile = m_env->root() + QStringLiteral("hemmelig.txt");
    qputenv("SECRET", QFile::encodeName(secretFile));
    // "ola" runs in the test's own environment; any other name gets an application data folder,
    // settings and a user name of its own. The two optionals keep the variables set until the
    // lambda returns, when the program has ended, and then put them back.
    const auto as = [&](const QString &name, const QStringList &arguments, const QByteArray &input = {}) {
        std::optional<ScopedEnvironmentVariable> appData, userName;
        if (name != QStringLiteral("ola")) {
            const QString appDataOf = m_env->root() + name + QLatin1Char('/');
            writeBytes(appDataOf + QStringLiteral("Tavlund/etc/tavlund.ini"),
                       "[FOLDERS]\r\ndata_folder=" + QFile::encodeName(data) + "\r\n");
            appData.emplace("APPDATA", QFile::encodeName(appDataOf));
            userName.emplace("USERNAME", name.toUtf8());
        }
        writeBytes(secretFile, name.toUtf8() + " sin passfrase\n");
        return runWithSecret(QStringList{QStringLiteral("--passfrase-fd"), QStringLiteral("3")} + arguments, input);
    };
    // Takes two runs: the receiver prints a public key, and the giver grants it access. Only the
    // second status is returned; if the first run failed, its output is no key and the grant is
    // refused.
    const auto grant = [&](const QString &by, const QString &to) {
        const QString key = as(to, {QStringLiteral("nokkel")}).out.trimmed();
        return as(by, {QStringLiteral("gi-tilgang"), key, QStringLiteral("--navn"), to + QStringLiteral("@FIRMA"),
                       QStringLiteral("--ja")})
            .exitCode;
    };
    QCOMPARE(as(QStringLiteral("ola"), {QStringLiteral("krypter")}).exitCode, 0);
    QCOMPARE(as(QStringLiteral("ola"), {QStringLiteral("liste")}).exitCode, 0);

    // Kari, given access by Ola, gives it to Per, who writes; Kari then removes Per, which makes a
    // new list key. Ola has seen none of it, and follows every step.
    QCOMPARE(grant(QStringLiteral("ola"), QStringLiteral("kari")), 0);
    QCOMPARE(grant(QStringLiteral("kari"), QStringLiteral("per")), 0);
    QCOMPARE(as(QStringLiteral("per"), {QStringLiteral("ny")}, "fra-per\n").exitCode, 0);
    const QString persFingerprint =
        as(QStringLiteral("per"), {QStringLiteral("nokkel")}).err.section(QStringLiteral(": "), 1).trimmed();
    QCOMPARE(as(QStringLiteral("kari"),
                QStringList{QStringLiteral("fjern-tilgang"), persFingerprint, QStringLiteral("--ja")})
                 .exitCode,
             0);
    // Ola has not opened the list since giving Kari access. In the meantime Kari has let in and
    // removed Per, and the list key is new. The changes must be followed from Ola's grant to Kari,
    // and not be refused as a list under an unknown key.
    CliRun run = as(QStringLiteral("ola"), {QStringLiteral("liste")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("1\ten\n2\tfra-per\n"));
    // Status 4 and not 5: nothing is wrong with the list as Per sees it, Per merely has no access
    // to it any more.
    QCOMPARE(as(QStringLiteral("per"), {QStringLiteral("liste")}).exitCode, 4);

    // Ola switches it off, signed: Kari takes the plain list as hers, and goes on with it.
    QCOMPARE(as(QStringLiteral("ola"), {QStringLiteral("dekrypter")}).exitCode, 0);
    // The signed switch leaves this file beside the plain list. In
    // listThatCannotBeTrustedIsRefused() a plain list put there without it is refused, whereas
    // Kari's next command accepts this one.
    QVERIFY(QFileInfo::exists(data + QStringLiteral("passordliste.ukryptert")));
    run = as(QStringLiteral("kari"), {QStringLiteral("ny")}, "fra-kari\n");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("3\n"));
    QCOMPARE(listLines(listPath()),
             (QStringList{QStringLiteral("en"), QStringLiteral("fra-per"), QStringLiteral("fra-kari")}));
}

// Runs the tests with a QCoreApplication, so they need no display; the program under test is a
// process of its own and shows no window.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
