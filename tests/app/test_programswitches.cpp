// The real program, started as a process of its own, answers "--help" and "--version" without a
// window, and names every switch it does not know on standard error, also then.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// Both tests start the built programs as child processes, from paths the build supplies as the
// string literals KODESKRIN_PROGRAM and KODESKRIN_CLI. One lets the program end and compares its
// output; the other inspects it under /proc while it runs and then kills it.
class TestProgramSwitches : public QObject {
    Q_OBJECT
private slots:
    void answersAndNamesUnknownSwitches_data();
    void answersAndNamesUnknownSwitches();
    void neitherProgramCanBeDumped_data();
    void neitherProgramCanBeDumped();
};

namespace {

// The whole line with its newline, so that the expected text for several unknown switches is these
// lines joined in command-line order.
QString unknownLine(const QString &argument)
{
    return QStringLiteral("kodeskrin_2: ukjent valg «%1» blir oversett (se kodeskrin_2 --help)\n").arg(argument);
}

} // namespace

void TestProgramSwitches::answersAndNamesUnknownSwitches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("answerStart");
    QTest::addColumn<QString>("errors");
    const QString version = QStringLiteral("Kodeskrin 1.2\n");
    const QString usage = QStringLiteral("Bruk: kodeskrin_2 [VALG]\n");
    QTest::newRow("version alone") << QStringList{"--version"} << version << QString();
    QTest::newRow("unknown before version") << QStringList{"--bogus", "--version"} << version << unknownLine("--bogus");
    QTest::newRow("two unknown around version")
        << QStringList{"-x", "--version", "--ukjent"} << version << unknownLine("-x") + unknownLine("--ukjent");
    QTest::newRow("help alone") << QStringList{"--help"} << usage << QString();
    QTest::newRow("unknown after help") << QStringList{"--help", "--bogus"} << usage << unknownLine("--bogus");
    QTest::newRow("known switches and plain arguments are not named")
        << QStringList{"--debug", "liste.txt", "--help"} << usage << QString();
    // -ip takes the next argument as its value, so "--bogus" is used up there and must not be
    // reported.
    QTest::newRow("the value of -ip is no switch")
        << QStringList{"-ip", "--bogus", "--version"} << version << QString();
}

void TestProgramSwitches::answersAndNamesUnknownSwitches()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, answerStart);
    QFETCH(QString, errors);
    QProcess program;
    // Without any display: these answers need none.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Removed as well, since a platform such as "offscreen" inherited from the test run would hide
    // that the program needs a display.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KODESKRIN_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30000));
    // Checked first, because the exit code means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString answer = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(answer.startsWith(answerStart), qPrintable(answer));
    // Compared in full, unlike the answer: one stray warning on standard error fails the row.
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), errors);
}

void TestProgramSwitches::neitherProgramCanBeDumped_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // Without arguments the window program stays in its event loop, which keeps it alive for the
    // inspection.
    QTest::newRow("the window") << QStringLiteral(KODESKRIN_PROGRAM) << QStringList();
    // Waits for the password on standard input.
    QTest::newRow("the command line") << QStringLiteral(KODESKRIN_CLI) << QStringList{QStringLiteral("styrke")};
}

void TestProgramSwitches::neitherProgramCanBeDumped()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The hex digits stand for owner, user, group and others, and 7 is read, write and execute.
    // QTemporaryDir opens the directory to its owner only, but the program may run as another user
    // below.
    QVERIFY(QFile::setPermissions(home.path(), QFileDevice::Permissions(0x7777)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"APPDATA", "USERPROFILE", "TEMP", "HOME"})
        environment.insert(QString::fromLatin1(name), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Declared after the directory and so destroyed before it: if a check fails early, the process
    // is killed before its home is removed.
    QProcess running;
    running.setProcessEnvironment(environment);
    running.setWorkingDirectory(home.path());
    // A process that cannot be dumped has its /proc entries owned by root: run as someone else, so
    // that the owner tells.
    if (::geteuid() == 0) {
        // The command becomes setpriv, its options, "--", the program and its arguments. setpriv
        // replaces itself with the program, so the process id read below is still the program's.
        arguments.prepend(program);
        arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                    arguments;
        program = QStringLiteral("setpriv");
    }
    running.start(program, arguments);
    QVERIFY(running.waitForStarted());
    const QString proc = QStringLiteral("/proc/%1/").arg(running.processId());
    // Looked at once the program is past its first lines.
    QTest::qWait(500);
    // The command-line program is still waiting because its standard input is left open. Had it
    // ended, there would be nothing under /proc to judge.
    QVERIFY(running.state() == QProcess::Running);
    QFile limits(proc + QStringLiteral("limits"));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    // If the line is not found, value(0) gives an empty string and the check below fails instead
    // of reading out of range.
    const QString coreLimit = QString::fromLatin1(limits.readAll())
                                  .split(QLatin1Char('\n'))
                                  .filter(QStringLiteral("Max core file size"))
                                  .value(0);
    // The two zeros are the soft and the hard limit. With the hard limit at 0, an ordinary process
    // cannot raise the soft one again.
    QVERIFY2(coreLimit.simplified().startsWith(QStringLiteral("Max core file size 0 0 ")), qPrintable(coreLimit));
    // A process that can be dumped would show its own user here, 65534 when started through
    // setpriv.
    QCOMPARE(QFileInfo(proc + QStringLiteral("status")).ownerId(), 0u);
    running.kill();
    running.waitForFinished(30000);
}

// The test itself needs no display either, only a core application for QProcess and the waits.
QTEST_GUILESS_MAIN(TestProgramSwitches)
#include "test_programswitches.moc"
