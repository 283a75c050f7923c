#include "env/eventlog.h"
#include "env/inidocument.h"
#include "env/settings.h"
#include "env/startup.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

namespace {

const QString stamp = QStringLiteral("16.12.2026 10:11:12 ");

// A fresh world with the log module started, as the program has it when the environment starts.
class StartupEnvironment : public TestEnvironment {
public:
    StartupEnvironment() { LogModuleStart(); }

    QString settingsFile() const { return appDataBase() + QStringLiteral("etc/tavlund.ini"); }

    // Puts a settings file in place whose section "STANDARD" holds `keys` ("LogToFile=1" ...).
    void writeSettings(const QStringList &keys) const
    {
        writeBytes(settingsFile(),
                   (QStringList{QStringLiteral("[STANDARD]")} + keys).join(QStringLiteral("\r\n")).toUtf8());
    }
};

QStringList startLines(const QString &user)
{
    return {stamp + QStringLiteral("START: ") + QCoreApplication::applicationFilePath(),
            stamp + QStringLiteral("INIFIL: ") + SettingsFileName(), stamp + QStringLiteral("BRUKER: ") + user};
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void switches_data();
    void switches();
    void firstStartWritesSettingsFile();
    void logSwitches_data();
    void logSwitches();
    void clearLogOnStartup_data();
    void clearLogOnStartup();
    void shutdownSummary_data();
    void shutdownSummary();
};

void TestStartup::switches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<bool>("install");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("user");
    QTest::newRow("none") << QStringList() << false << false << ""
                          << "TESTBRUKER";
    QTest::newRow("--debug") << QStringList{"--debug"} << true << false << ""
                             << "TESTBRUKER";
    QTest::newRow("-install") << QStringList{"-install"} << true << true << ""
                              << "TESTBRUKER";
    QTest::newRow("-ip") << QStringList{"-ip", "10.0.0.7"} << false << false << "10.0.0.7"
                         << "TESTBRUKER";
    QTest::newRow("--user") << QStringList{"--user", "ola"} << false << false << ""
                            << "OLA";
    QTest::newRow("-ip last") << QStringList{"--debug", "-ip"} << true << false << ""
                              << "TESTBRUKER";
    QTest::newRow("--user last") << QStringList{"--user"} << false << false << ""
                                 << "TESTBRUKER";
    QTest::newRow("later -ip wins") << QStringList{"-ip", "1.1.1.1", "-ip", "2.2.2.2"} << false << false << "2.2.2.2"
                                    << "TESTBRUKER";
    QTest::newRow("later --user wins") << QStringList{"--user", "ola", "--user", "kari"} << false << false << ""
                                       << "KARI";
    QTest::newRow("later --user without value") << QStringList{"--user", "ola", "--user"} << false << false << ""
                                                << "TESTBRUKER";
    QTest::newRow("value is a switch too") << QStringList{"--user", "--debug"} << true << false << ""
                                           << "--DEBUG";
    QTest::newRow("-ip value is --user") << QStringList{"-ip", "--user", "ola"} << false << false << "--user"
                                         << "OLA";
    QTest::newRow("case matters") << QStringList{"--DEBUG", "-Install", "--User", "ola"} << false << false << ""
                                  << "TESTBRUKER";
    QTest::newRow("others ignored") << QStringList{"fil.txt", "/debug", "-x"} << false << false << ""
                                    << "TESTBRUKER";
}

void TestStartup::switches()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, verbose);
    QFETCH(bool, install);
    QFETCH(QString, ip);
    QFETCH(QString, user);
    StartupEnvironment env;
    StartEnvironment(arguments);
    QCOMPARE(VerboseEnabled, verbose);
    QCOMPARE(InstallRequested(), install);
    QCOMPARE(IpOverride(), ip);
    QCOMPARE(CurrentUserName(), user);
    // Without "LogToFile" the log stays off, whatever the switches said.
    QCOMPARE(LoggingEnabled, false);
    QCOMPARE(LogLines, QStringList());
    StopEnvironment();
}

void TestStartup::firstStartWritesSettingsFile()
{
    StartupEnvironment env;
    QVERIFY(!QFileInfo::exists(env.settingsFile()));
    StartEnvironment({});

    QCOMPARE(SettingsFileName(), env.settingsFile());
    QVERIFY(QFileInfo(env.settingsFile()).isFile());
    const IniDocument onDisk(env.settingsFile());
    QCOMPARE(onDisk.value(QStringLiteral("INI_SELF"), QStringLiteral("CREATED_INIVERSION")), QStringLiteral("5.36"));
    QCOMPARE(onDisk.value(QStringLiteral("INI_SELF"), QStringLiteral("MODIFIED_USER")), QStringLiteral("TESTBRUKER"));
    QCOMPARE(onDisk.value(QStringLiteral("FOLDERS"), QStringLiteral("etc_folder")), env.appDataBase() + "etc/");
    QCOMPARE(onDisk.value(QStringLiteral("FOLDERS"), QStringLiteral("log_folder")), env.appDataBase() + "log/");

    QCOMPARE(LogFolder, env.appDataBase() + "log/");
    QVERIFY(QFileInfo(LogFolder).isDir());
    // The log file keeps its default name; the start-up does not name it anew.
    QCOMPARE(LogFileName, env.appDataBase() + "log/test_startup.log");
    QCOMPARE(CurrentSection(), QStringLiteral("STANDARD"));
    QCOMPARE(LoggingEnabled, false);
    QCOMPARE(LogLines, QStringList());
    StopEnvironment();
}

void TestStartup::logSwitches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<bool>("logging");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QString>("user"); // empty: no start lines
    QTest::newRow("log and verbose") << QStringList() << QStringList{"LogToFile=1", "VerboseLogging=1"} << true << true
                                     << "TESTBRUKER";
    QTest::newRow("log only") << QStringList() << QStringList{"LogToFile=1"} << true << false << "TESTBRUKER";
    QTest::newRow("verbose without log") << QStringList() << QStringList{"VerboseLogging=1"} << false << false << "";
    QTest::newRow("--debug, log off") << QStringList{"--debug"} << QStringList{"LogToFile=0"} << false << true << "";
    QTest::newRow("--debug beats verbose no")
        << QStringList{"--debug"} << QStringList{"LogToFile=1", "VerboseLogging=0"} << true << true << "TESTBRUKER";
    QTest::newRow("--user ola") << QStringList{"--user", "ola"} << QStringList{"LogToFile=1"} << true << false << "OLA";
    QTest::newRow("yes as any number") << QStringList() << QStringList{"LogToFile=$10", "VerboseLogging=-1"} << true
                                       << true << "TESTBRUKER";
    QTest::newRow("not a number is no") << QStringList() << QStringList{"LogToFile=ja"} << false << false << "";
}

void TestStartup::logSwitches()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, settings);
    QFETCH(bool, logging);
    QFETCH(bool, verbose);
    QFETCH(QString, user);
    StartupEnvironment env;
    env.writeSettings(settings);
    const QStringList earlier{QStringLiteral("15.12.2026 08:00:00 START: forrige kjøring"),
                              QStringLiteral("15.12.2026 08:00:01 FEIL: noe gikk galt")};
    writeBytes(LogFileName, earlier.join(QStringLiteral("\r\n")).toUtf8());

    StartEnvironment(arguments);

    QCOMPARE(LoggingEnabled, logging);
    QCOMPARE(VerboseEnabled, verbose);
    // The lines of the earlier runs come first; loading them counts nothing.
    QCOMPARE(LogLines, user.isEmpty() ? earlier : earlier + startLines(user));
    QCOMPARE(ErrorCount, 0);
    StopEnvironment();
}

void TestStartup::clearLogOnStartup_data()
{
    QTest::addColumn<bool>("logging");
    QTest::newRow("log on") << true;
    QTest::newRow("log off") << false;
}

void TestStartup::clearLogOnStartup()
{
    QFETCH(bool, logging);
    StartupEnvironment env;
    env.writeSettings({QStringLiteral("ClearLogFileOnStartup=1"),
                       logging ? QStringLiteral("LogToFile=1") : QStringLiteral("LogToFile=0")});
    writeBytes(LogFileName, "en\r\nto\r\ntre\r\n");

    StartEnvironment({});

    const QString cleared = stamp + QStringLiteral("LOGGFIL TØMT (TextFile.ClearLog).");
    QCOMPARE(readBytes(LogFileName), cleared.toUtf8() + "\r\n");
    QCOMPARE(LogLines,
             logging ? QStringList{cleared} + startLines(QStringLiteral("TESTBRUKER")) : QStringList{cleared});
    QVERIFY(env.boxes.isEmpty());
    StopEnvironment();
}

void TestStartup::shutdownSummary_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<int>("hints");
    QTest::addColumn<QStringList>("summary");
    QTest::newRow("no hints") << true << 0 << QStringList{"AVSLUTTER PROGRAM. 2 feilmeldinger og 1 advarsler"};
    QTest::newRow("3 hints") << true << 3
                             << QStringList{"AVSLUTTER PROGRAM. 2 feilmeldinger og 1 advarsler",
                                            "Det ble gitt 3 hint i programmet"};
    QTest::newRow("verbose off") << false << 3 << QStringList();
}

void TestStartup::shutdownSummary()
{
    QFETCH(bool, verbose);
    QFETCH(int, hints);
    QFETCH(QStringList, summary);
    StartupEnvironment env;
    env.writeSettings({QStringLiteral("LogToFile=1"),
                       verbose ? QStringLiteral("VerboseLogging=1") : QStringLiteral("VerboseLogging=0")});
    StartEnvironment({});
    WriteLogLine(QStringLiteral("FEIL: en"));
    WriteLogLine(QStringLiteral("ADVARSEL: to"));
    WriteLogLine(QStringLiteral("ERROR: tre"));
    for (int i = 0; i < hints; ++i)
        WriteLogLine(QStringLiteral("HINT: fire"));
    WriteSettingString(QStringLiteral("Kjoring"), QStringLiteral("siste"));
    const QStringList before = LogLines;
    const QString settingsFile = SettingsFileName();

    StopEnvironment();

    QStringList expected = before;
    if (verbose) {
        expected.append(stamp + QStringLiteral("Oppdaterer ") + settingsFile);
        for (const QString &line : summary)
            expected.append(stamp + line);
    }
    QCOMPARE(LogLines, expected);
    QVERIFY(!SettingsDocument());
    QCOMPARE(IniDocument(settingsFile).value(QStringLiteral("STANDARD"), QStringLiteral("Kjoring")),
             QStringLiteral("siste"));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
