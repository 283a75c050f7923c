// The real program, started as a process of its own, answers "--help" and "--version" without a
// window, and names every switch it does not know on standard error, also then.
#include <QProcess>
#include <QTest>

class TestProgramSwitches : public QObject {
    Q_OBJECT
private slots:
    void answersAndNamesUnknownSwitches_data();
    void answersAndNamesUnknownSwitches();
};

namespace {

// The complete line with its line break, so that the texts for several switches can be joined into
// the whole expected error output.
QString unknownLine(const QString &argument)
{
    return QStringLiteral("kodeskrin_2: ukjent valg «%1» blir oversett (se kodeskrin_2 --help)\n").arg(argument);
}

} // namespace

// Each row gives the arguments, how standard output must begin, and all that standard error must
// hold; an empty text there means that nothing may be written.
void TestProgramSwitches::answersAndNamesUnknownSwitches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("answerStart");
    QTest::addColumn<QString>("errors");
    const QString version = QStringLiteral("Kodeskrin 1.2\n");
    const QString usage = QStringLiteral("Bruk: kodeskrin_2 [VALG]\n");
    QTest::newRow("version alone") << QStringList{"--version"} << version << QString();
    QTest::newRow("unknown before version") << QStringList{"--bogus", "--version"} << version << unknownLine("--bogus");
    // The unknown switches are named in the order they were given, on both sides of the one that
    // is answered.
    QTest::newRow("two unknown around version")
        << QStringList{"-x", "--version", "--ukjent"} << version << unknownLine("-x") + unknownLine("--ukjent");
    QTest::newRow("help alone") << QStringList{"--help"} << usage << QString();
    QTest::newRow("unknown after help") << QStringList{"--help", "--bogus"} << usage << unknownLine("--bogus");
    QTest::newRow("known switches and plain arguments are not named")
        << QStringList{"--debug", "liste.txt", "--help"} << usage << QString();
    // The option takes the argument after it as its value, so "--bogus" is used up there and not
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
    // With these gone, a program that tried to open a window before answering would have no
    // display to connect to and would fail the exit checks below.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KODESKRIN_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Unknown switches are only a warning: the exit code stays 0 in those rows too.
    QCOMPARE(program.exitCode(), 0);
    const QString answer = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(answer.startsWith(answerStart), qPrintable(answer));
    // Standard error is compared whole, unlike the answer, so one extra warning from the program
    // or from Qt fails the row.
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), errors);
}

QTEST_GUILESS_MAIN(TestProgramSwitches)
#include "test_programswitches.moc"
