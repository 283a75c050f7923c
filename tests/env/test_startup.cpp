/*
 * Runs the program's start and stop against a registry in memory and temporary folders, then
 * checks what is left in the modules' globals (LogLines, ErrorCount, LoggingEnabled,
 * VerboseEnabled) and in the files on disk. A test that starts the program first builds a
 * StartupEnvironment, then lays out folders, settings and an old log, calls StartEnvironment,
 * compares, and calls StopEnvironment. That order matters, because the start reads those files.
 * The module state is global, so a second start inside one test needs restartModules in between.
 * The tables of rows vary the switches and settings, and the expected log is built line by line
 * with startLines and treeFolder.
 */
#include "env/commandline.h"
#include "env/eventlog.h"
#include "env/inidocument.h"
#include "env/settings.h"
#include "env/startup.h"
#include "platform/registry.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <sys/stat.h>

namespace {

// Ends with a space, so stamp + text is a whole log line. The comparisons hold only while the
// log's clock stands at this moment.
const QString stamp = QStringLiteral("16.12.2026 10:11:12 ");

// A fresh world with the log module started, as the program has it when the environment starts,
// on a machine PC1 in the domain KONTOR with the address 10.0.0.5.
class StartupEnvironment : public TestEnvironment {
public:
    // The registry is filled and handed over before LogModuleStart, so whatever reads it from then
    // on finds the test's machine. The modules get a pointer to a member, so the registry lives no
    // longer than this object.
    StartupEnvironment()
    {
        using platform::RegistryRoot;
        m_registry.setText(RegistryRoot::LocalMachine,
                           u"System\\CurrentControlSet\\Control\\ComputerName\\ComputerName", u"ComputerName", u"PC1");
        m_registry.setText(RegistryRoot::LocalMachine, u"System\\CurrentControlSet\\Services\\TCPIP\\Parameters",
                           u"Domain", u"KONTOR");
        // Comes back as the IP on the LOGIN line unless "-ip" replaces it; the computer name and
        // domain above come back there joined, as "PC1.KONTOR".
        m_registry.setText(RegistryRoot::LocalMachine,
                           u"System\\CurrentControlSet\\Services\\TCPIP\\Parameters\\Interfaces\\A", u"IPAddress",
                           u"10.0.0.5");
        platform::setRegistryForTests(&m_registry);
        LogModuleStart();
    }

    // appDataBase() already ends with a separator, so names are appended directly. The file need
    // not exist; firstStartWritesSettingsFile relies on it being absent at first.
    QString settingsFile() const { return appDataBase() + QStringLiteral("etc/tavlund.ini"); }

    // The application's folders exist from an earlier run.
    void makeFolderTree() const { QDir().mkpath(appDataBase() + QStringLiteral("data")); }

    // The state of the next run of the program, with the files of this one left on disk.
    static void restartModules()
    {
        // LogModuleStart comes last, after the resets, to leave the log module started just as the
        // constructor does. The registry is not touched, so the machine stays the same.
        ResetSettingsModule();
        ResetLogModule();
        ResetStartupModule();
        LogModuleStart();
    }

    // Puts a settings file in place whose section "STANDARD" holds `keys` ("LogToFile=1" ...).
    void writeSettings(const QStringList &keys) const
    {
        // The keys are joined with CRLF and none follows the last one: {"LogToFile=1",
        // "VerboseLogging=1"} gives "[STANDARD]", "LogToFile=1" and "VerboseLogging=1" on three
        // lines. An earlier settings file is replaced, so a test passes all its keys in one call.
        writeBytes(settingsFile(),
                   (QStringList{QStringLiteral("[STANDARD]")} + keys).join(QStringLiteral("\r\n")).toUtf8());
    }

private:
    platform::MemoryRegistry m_registry;
};

// The start lines; with verbose logging the "LOGIN: " line of the test's machine follows.
QStringList startLines(const QString &user, bool verbose = false, const QString &ip = QStringLiteral("10.0.0.5"))
{
    // Call this after StartEnvironment: SettingsFileName() is asked here and must already name the
    // file the start chose. The order counts, since callers compare the whole list with LogLines.
    // `user` is expected in capitals, as the log shows it.
    QStringList lines{stamp + QStringLiteral("START: ") + QCoreApplication::applicationFilePath(),
                      stamp + QStringLiteral("INIFIL: ") + SettingsFileName(),
                      stamp + QStringLiteral("BRUKER: ") + user};
    // The LOGIN line names "testbruker" whatever `user` is, so it fits only tests that leave
    // USERNAME at the test's value. With "-ip" the caller passes the override as `ip`.
    if (verbose)
        lines.append(stamp + QStringLiteral("LOGIN: testbruker  node: PC1.KONTOR IP:") + ip);
    return lines;
}

// The folder of the tree named as in the settings file, as a path.
QString treeFolder(const QString &base, const QString &name)
{
    // replace() changes the string it is called on, so it works on a copy of `name`. A name "a\b"
    // becomes base + "a/b". No separator is added at the end; comparisons with the "FOLDERS"
    // section add it themselves.
    return base + QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in "_data" is called first
// to fill the table for the slot of the same name. The names must therefore match exactly, and a
// column name must match its QFETCH. The test body runs once for each row, with its locals built
// anew, so rows do not share an environment.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void switches_data();
    void switches();
    void usageVersionAndUnknownSwitches_data();
    void usageVersionAndUnknownSwitches();
    void firstStartWritesSettingsFile();
    void firstStartBuildsFolderTree_data();
    void firstStartBuildsFolderTree();
    void installOnExistingTree_data();
    void installOnExistingTree();
    void logSwitches_data();
    void logSwitches();
    void clearLogOnStartup_data();
    void clearLogOnStartup();
    void cleanupAtStart_data();
    void cleanupAtStart();
    void shutdownSummary_data();
    void shutdownSummary();
    void lineBreaksFromOutsideStayInTheirLine_data();
    void lineBreaksFromOutsideStayInTheirLine();
    void settingsFileInWorkingFolderCannotEmptyOtherFolders_data();
    void settingsFileInWorkingFolderCannotEmptyOtherFolders();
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
    // "-install" turns verbose logging on as well, which is why both flags are expected here.
    QTest::newRow("-install") << QStringList{"-install"} << true << true << ""
                              << "TESTBRUKER";
    QTest::newRow("-ip") << QStringList{"-ip", "10.0.0.7"} << false << false << "10.0.0.7"
                         << "TESTBRUKER";
    QTest::newRow("--user") << QStringList{"--user", "ola"} << false << false << ""
                            << "OLA";
    // A switch that stands last has no value to take: the address stays empty and the start goes
    // on without failing.
    QTest::newRow("-ip last") << QStringList{"--debug", "-ip"} << true << false << ""
                              << "TESTBRUKER";
    QTest::newRow("--user last") << QStringList{"--user"} << false << false << ""
                                 << "TESTBRUKER";
    QTest::newRow("later -ip wins") << QStringList{"-ip", "1.1.1.1", "-ip", "2.2.2.2"} << false << false << "2.2.2.2"
                                    << "TESTBRUKER";
    QTest::newRow("later --user wins") << QStringList{"--user", "ola", "--user", "kari"} << false << false << ""
                                       << "KARI";
    // The last "--user" decides even when it has no value: "ola" is dropped and the name falls
    // back to the machine's user.
    QTest::newRow("later --user without value") << QStringList{"--user", "ola", "--user"} << false << false << ""
                                                << "TESTBRUKER";
    // Taking a value does not use it up. "--debug" becomes the user name, in capitals, and is
    // still obeyed as a switch. The next row shows the same with "--user", which is the address
    // and also reads "ola" as the name.
    QTest::newRow("value is a switch too") << QStringList{"--user", "--debug"} << true << false << ""
                                           << "--DEBUG";
    QTest::newRow("-ip value is --user") << QStringList{"-ip", "--user", "ola"} << false << false << "--user"
                                         << "OLA";
    // Switches are compared with case, so none of these three is recognised and "ola" is just an
    // ignored word.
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
    // With the folders in place the start does not build the tree. That is why the "--debug" rows
    // expect no log lines here, while firstStartBuildsFolderTree expects one for each folder.
    env.makeFolderTree();
    StartEnvironment(arguments);
    QCOMPARE(VerboseEnabled, verbose);
    QCOMPARE(InstallRequested(), install);
    QCOMPARE(IpOverride(), ip);
    QCOMPARE(CurrentUserName(), user);
    // Without "LogToFile" the log stays off, whatever the switches said; only "-install" builds
    // the existing tree anew, and logs each folder while its switch has logging on.
    QCOMPARE(LoggingEnabled, false);
    // "-install" logs one line for each of the 24 names in FolderTreeNames(). They stay in the
    // list although logging is off once the settings have been read.
    QCOMPARE(LogLines.size(), install ? 24 : 0);
    StopEnvironment();
}

void TestStartup::firstStartWritesSettingsFile()
{
    StartupEnvironment env;
    // No folders and no settings file are laid out here, so this is a true first start.
    QVERIFY(!QFileInfo::exists(env.settingsFile()));
    StartEnvironment({});

    QCOMPARE(SettingsFileName(), env.settingsFile());
    QVERIFY(QFileInfo(env.settingsFile()).isFile());
    // Read from disk while the program is still running, so this shows that the start itself saves
    // the file and does not leave it to StopEnvironment.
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
    // A newly written settings file does not switch "LogToFile" on, so not even the start lines
    // appear.
    QCOMPARE(LogLines, QStringList());
    StopEnvironment();
}

void TestStartup::firstStartBuildsFolderTree_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("installed"); // the program's documents where an installed one has them
    QTest::newRow("no switches") << QStringList() << false;
    QTest::newRow("--debug") << QStringList{"--debug"} << false;
    QTest::newRow("installed") << QStringList() << true;
}

void TestStartup::firstStartBuildsFolderTree()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, installed);
    StartupEnvironment env;
    const QString base = env.appDataBase();
    const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // Installed, the program lies in the system's "bin" folder and its documents where the
    // system keeps them (../share/doc/kodeskrin from /usr/bin).
    const QString systemDoc = QDir::cleanPath(bin + QStringLiteral(KODESKRIN_DOC_FROM_BIN));
    // The folder must be absent beforehand: otherwise the rows that are not installed would find
    // it and expect the wrong path, and the guard below could remove a folder this test did not
    // make.
    QVERIFY(!QFileInfo::exists(systemDoc));
    if (installed)
        QVERIFY(QDir().mkpath(systemDoc));
    // QVERIFY and QCOMPARE return from the function when they fail, so the clean-up hangs on a
    // scope guard. Without it a failed row would leave the folder behind and make the check above
    // fail in the next run.
    const auto removeSystemDoc = qScopeGuard([&] {
        if (installed)
            QDir().rmpath(systemDoc); // with the parents made for it, as they are empty
    });
    // When the system's folder does not exist, the documents are expected in "doc" beside the
    // program's own folder. cleanPath removes the ".." and a trailing separator, so one is added
    // back.
    const QString doc = (installed ? systemDoc : QDir::cleanPath(bin + QStringLiteral("../doc"))) + QLatin1Char('/');
    // Noted before the start, to show further down that the start only records the documents' path
    // and never creates the folder.
    const bool docExisted = QFileInfo::exists(doc);

    StartEnvironment(arguments);

    QCOMPARE(FolderTreeNames().size(), 24);
    // These two are recorded in "FOLDERS" but are not part of the tree, so with the 24 names of
    // the tree the section holds 26 keys.
    QStringList expectedKeys{"bin_folder", "doc_folder"};
    QStringList expectedLog; // while "--debug" has logging on
    for (const QString &name : FolderTreeNames()) {
        const QString path = treeFolder(base, name);
        // Checked on disk for every name, so a folder that was logged but not made is caught, and
        // QVERIFY2 prints which one.
        QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
        expectedKeys.append(name + QStringLiteral("_folder"));
        // "etc" was made for the settings file just before.
        expectedLog.append(stamp +
                           (name == QLatin1String("etc")
                                ? QStringLiteral("FEIL: [mkdirsafe:%1] kan ikke opprette mappen ").arg(EEXIST)
                                : QStringLiteral("Oppretter mappen ")) +
                           path);
    }
    // Both lists are sorted before they are compared, so the order of the keys in the file does
    // not matter.
    expectedKeys.sort();

    // The tree and the program's folders are on disk in "FOLDERS", each ending with a separator.
    const IniDocument onDisk(env.settingsFile());
    const QString folders = QStringLiteral("FOLDERS");
    QStringList keys = onDisk.keys(folders);
    keys.sort();
    QCOMPARE(keys, expectedKeys);
    for (const QString &name : FolderTreeNames())
        QCOMPARE(onDisk.value(folders, name + QStringLiteral("_folder")), treeFolder(base, name) + QLatin1Char('/'));
    QCOMPARE(onDisk.value(folders, QStringLiteral("bin_folder")), bin);
    QCOMPARE(onDisk.value(folders, QStringLiteral("doc_folder")), doc);
    QCOMPARE(QFileInfo::exists(doc), docExisted);

    const bool debug = !arguments.isEmpty();
    QCOMPARE(LogLines, debug ? expectedLog : QStringList());
    // The one error is the "FEIL" line for "etc", which already existed. Without "--debug" that
    // line is not logged, and so it is not counted either.
    QCOMPARE(ErrorCount, debug ? 1 : 0);
    StopEnvironment();
}

void TestStartup::installOnExistingTree_data()
{
    QTest::addColumn<bool>("logFile");
    QTest::newRow("earlier log file") << true;
    QTest::newRow("no log file") << false;
}

void TestStartup::installOnExistingTree()
{
    QFETCH(bool, logFile);
    StartupEnvironment env;
    // The first run builds the tree and writes the settings file; the modules are then reset so
    // that the second start meets the folders as a new process would.
    StartEnvironment({});
    StopEnvironment();
    env.restartModules();
    // LogFileName is used after restartModules, so the file is put where the fresh log module will
    // look for it.
    const QStringList earlier{QStringLiteral("15.12.2026 08:00:00 START: forrige kjøring")};
    if (logFile)
        writeBytes(LogFileName, earlier.join(QStringLiteral("\r\n")).toUtf8());
    else
        QFile::remove(LogFileName);

    StartEnvironment({QStringLiteral("-install")});

    // Every folder exists already: each is a failure with the system's number for that.
    QStringList failures;
    for (const QString &name : FolderTreeNames())
        failures.append(stamp + QStringLiteral("FEIL: [mkdirsafe:%1] kan ikke opprette mappen ").arg(EEXIST) +
                        treeFolder(env.appDataBase(), name));
    // Each of the 24 folders gives one "FEIL" line. With an earlier log file the list ends up
    // holding only its single line while the count is still 24, so ErrorCount cannot be worked out
    // from LogLines.
    QCOMPARE(ErrorCount, 24);
    // The earlier log replaces what the list held; the count stays.
    QCOMPARE(LogLines, logFile ? earlier : failures);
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
    // The two flags are independent: the setting keeps the log off while the switch leaves
    // VerboseEnabled true.
    QTest::newRow("--debug, log off") << QStringList{"--debug"} << QStringList{"LogToFile=0"} << false << true << "";
    QTest::newRow("--debug beats verbose no")
        << QStringList{"--debug"} << QStringList{"LogToFile=1", "VerboseLogging=0"} << true << true << "TESTBRUKER";
    QTest::newRow("--user ola") << QStringList{"--user", "ola"} << QStringList{"LogToFile=1"} << true << false << "OLA";
    // "$10" and "-1" both read as numbers other than zero and mean yes. "ja" in the next row is no
    // number and means no, as does 0.
    QTest::newRow("yes as any number") << QStringList() << QStringList{"LogToFile=$10", "VerboseLogging=-1"} << true
                                       << true << "TESTBRUKER";
    QTest::newRow("not a number is no") << QStringList() << QStringList{"LogToFile=ja"} << false << false << "";
    QTest::newRow("-ip on the LOGIN line")
        << QStringList{"-ip", "10.1.2.3"} << QStringList{"LogToFile=1", "VerboseLogging=1"} << true << true
        << "TESTBRUKER";
}

void TestStartup::logSwitches()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, settings);
    QFETCH(bool, logging);
    QFETCH(bool, verbose);
    QFETCH(QString, user);
    StartupEnvironment env;
    env.makeFolderTree();
    env.writeSettings(settings);
    // One earlier line is a "FEIL" line on purpose: only then does the later check for an
    // ErrorCount of 0 show that loaded lines are not counted. The "ø" also checks that the file is
    // read as UTF-8.
    const QStringList earlier{QStringLiteral("15.12.2026 08:00:00 START: forrige kjøring"),
                              QStringLiteral("15.12.2026 08:00:01 FEIL: noe gikk galt")};
    writeBytes(LogFileName, earlier.join(QStringLiteral("\r\n")).toUtf8());

    StartEnvironment(arguments);

    QCOMPARE(LoggingEnabled, logging);
    QCOMPARE(VerboseEnabled, verbose);
    // The lines of the earlier runs come first; loading them counts nothing.
    const QString ip = IpOverride().isEmpty() ? QStringLiteral("10.0.0.5") : IpOverride();
    // The earlier lines are loaded even when logging is off. With logging on, the two earlier
    // lines are followed by three start lines, or by four with verbose logging.
    QCOMPARE(LogLines, user.isEmpty() ? earlier : earlier + startLines(user, verbose, ip));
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
    // Three old lines that must be gone afterwards, both from the file and from the list.
    writeBytes(LogFileName, "en\r\nto\r\ntre\r\n");

    StartEnvironment({});

    const QString cleared = stamp + QStringLiteral("LOGGFIL TØMT (TextFile.ClearLog).");
    // The file holds the notice alone even in the row with logging on: at this point the start
    // lines are in LogLines but not yet on disk.
    QCOMPARE(readBytes(LogFileName), cleared.toUtf8() + "\r\n");
    // The notice is logged whether or not logging is on; only the start lines depend on
    // "LogToFile".
    QCOMPARE(LogLines,
             logging ? QStringList{cleared} + startLines(QStringLiteral("TESTBRUKER")) : QStringList{cleared});
    QVERIFY(env.boxes.isEmpty());
    StopEnvironment();
}

void TestStartup::cleanupAtStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<bool>("programTempEmptied");
    QTest::addColumn<bool>("userTempEmptied");
    QTest::addColumn<bool>("details"); // the file-by-file lines of the cleanup are in the log
    // "DeleteSystemTemporaryFiles" does nothing by itself. It only widens the cleanup that
    // "DeleteTemporaryFiles" switches on, as the third row shows.
    QTest::newRow("off") << QStringList() << QStringList{"LogToFile=1", "DeleteSystemTemporaryFiles=1"} << false
                         << false << false;
    QTest::newRow("program's folder") << QStringList() << QStringList{"LogToFile=1", "DeleteTemporaryFiles=1"} << true
                                      << false << false;
    QTest::newRow("system folders too") << QStringList()
                                        << QStringList{"LogToFile=1", "DeleteTemporaryFiles=1",
                                                       "DeleteSystemTemporaryFiles=1"}
                                        << true << true << false;
    // "VerboseLogging" is read after the cleanup: only a switch brings its details.
    QTest::newRow("verbose setting") << QStringList()
                                     << QStringList{"LogToFile=1", "VerboseLogging=1", "DeleteTemporaryFiles=1"} << true
                                     << false << false;
    QTest::newRow("--debug") << QStringList{"--debug"} << QStringList{"LogToFile=1", "DeleteTemporaryFiles=1"} << true
                             << false << true;
}

void TestStartup::cleanupAtStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, settings);
    QFETCH(bool, programTempEmptied);
    QFETCH(bool, userTempEmptied);
    QFETCH(bool, details);
    StartupEnvironment env;
    // No Windows folder to empty here.
    ScopedEnvironmentVariable windir("WINDIR", QByteArray(), false);
    env.makeFolderTree();
    env.writeSettings(settings);
    const QString programTemp = env.appDataBase() + QStringLiteral("tmp/");
    const QString userTemp = env.root() + QStringLiteral("temp/");
    // Both folders get a file of the same name. The log check below therefore looks for the full
    // path, which tells the two apart.
    writeBytes(programTemp + QStringLiteral("gammel.tmp"), "x");
    writeBytes(userTemp + QStringLiteral("gammel.tmp"), "x");

    StartEnvironment(arguments);

    QCOMPARE(QFileInfo::exists(programTemp + QStringLiteral("gammel.tmp")), !programTempEmptied);
    QCOMPARE(QFileInfo::exists(userTemp + QStringLiteral("gammel.tmp")), !userTempEmptied);
    // The heading is logged whenever the cleanup runs, also without verbose logging; the line for
    // the single file needs the switch.
    QCOMPARE(LogLines.contains(stamp + QStringLiteral("Sletter midlertidige filer opprettet av Tavlund programmer")),
             programTempEmptied);
    QCOMPARE(LogLines.contains(stamp + QStringLiteral("Sletter ") + programTemp + QStringLiteral("gammel.tmp")),
             details);
    StopEnvironment();
}

void TestStartup::shutdownSummary_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<int>("hints");
    QTest::addColumn<QStringList>("summary");
    // Lines starting with "FEIL" and "ERROR" both count as errors and "ADVARSEL" as a warning,
    // which gives 2 and 1 for the lines the test writes. With no hints the line about hints is
    // left out altogether.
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
    // Checked before the test's own lines are added, so the counts at the end come from those
    // lines alone and not from a start that logged errors.
    QCOMPARE(LogLines, startLines(QStringLiteral("TESTBRUKER"), verbose));
    WriteLogLine(QStringLiteral("FEIL: en"));
    WriteLogLine(QStringLiteral("ADVARSEL: to"));
    WriteLogLine(QStringLiteral("ERROR: tre"));
    for (int i = 0; i < hints; ++i)
        WriteLogLine(QStringLiteral("HINT: fire"));
    // Changed only in memory by this run; the last check finds it in the file, so StopEnvironment
    // must have saved it.
    WriteSettingString(QStringLiteral("Kjoring"), QStringLiteral("siste"));
    const QStringList before = LogLines;
    // Taken before the stop, because the settings document is gone afterwards and the path is
    // still needed for the comparisons.
    const QString settingsFile = SettingsFileName();

    StopEnvironment();

    QStringList expected = before;
    if (verbose) {
        // The settings are saved before the summary is written, so this line comes first. With
        // verbose off the stop adds nothing to the log.
        expected.append(stamp + QStringLiteral("Oppdaterer ") + settingsFile);
        for (const QString &line : summary)
            expected.append(stamp + line);
    }
    QCOMPARE(LogLines, expected);
    QVERIFY(!SettingsDocument());
    QCOMPARE(IniDocument(settingsFile).value(QStringLiteral("STANDARD"), QStringLiteral("Kjoring")),
             QStringLiteral("siste"));
}

void TestStartup::usageVersionAndUnknownSwitches_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The request travels as an int, so the enum needs no metatype declaration for the column and
    // a failed comparison prints both numbers.
    QTest::addColumn<int>("request"); // CommandLineRequest
    QTest::addColumn<QStringList>("unknown");
    const int run = int(CommandLineRequest::Run), usage = int(CommandLineRequest::ShowUsage),
              version = int(CommandLineRequest::ShowVersion);
    QTest::newRow("nothing") << QStringList() << run << QStringList();
    QTest::newRow("--help among switches") << QStringList{"--debug", "--help"} << usage << QStringList();
    QTest::newRow("--version") << QStringList{"--version"} << version << QStringList();
    QTest::newRow("the first of the two wins") << QStringList{"--version", "--help"} << version << QStringList();
    // A word that follows "--user" or "-ip" is its value and is not looked at as a request. This
    // differs from the start itself, where a value that is also a switch is obeyed too.
    QTest::newRow("--help as the user's name") << QStringList{"--user", "--help"} << run << QStringList();
    QTest::newRow("--version as the address") << QStringList{"-ip", "--version"} << run << QStringList();
    // "-x" and "--Debug" are reported, the latter because case counts. "ord" has no dash, a lone
    // "-" is no switch, and "-install" is known.
    QTest::newRow("unknown switches, plain words and a lone dash")
        << QStringList{"-x", "ord", "--Debug", "-", "-install"} << run << QStringList{"-x", "--Debug"};
    // "-ola" is the value of "--user" and is not reported, while "-y" after it is. In the next row
    // "-ip" is known even though its value is missing.
    QTest::newRow("a value that looks like a switch")
        << QStringList{"--user", "-ola", "-y"} << run << QStringList{"-y"};
    QTest::newRow("a switch missing its value") << QStringList{"-z", "-ip"} << run << QStringList{"-z"};
}

void TestStartup::usageVersionAndUnknownSwitches()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, request);
    QFETCH(QStringList, unknown);
    // Both functions work on the arguments alone, so no environment is built or started here.
    QCOMPARE(int(RequestOf(arguments)), request);
    QCOMPARE(UnknownSwitches(arguments), unknown);
}

void TestStartup::lineBreaksFromOutsideStayInTheirLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("userName"); // USERNAME, which "--user" stands for; empty: the test's
    QTest::addColumn<QString>("shown");       // how the text stands in the log, after the stamp

    // In the log a line feed is shown as "␊" and a carriage return as "␍", so the text stays on
    // one line. The user name is also turned into capitals, including the planted section and key.
    QTest::newRow("--user adding a section") << QStringList{"--user", "ola\n[FOLDERS]\ndata_folder=/elsewhere/"}
                                             << QByteArray() << "BRUKER: OLA␊[FOLDERS]␊DATA_FOLDER=/ELSEWHERE/";
    QTest::newRow("--user planting a cleanup")
        << QStringList{"--user",
                       "ola\r\n[STANDARD]\r\nDeleteTemporaryFiles=1\r\n[FOLDERS]\r\ntmp_folder=/home/kari/Dokumenter/"}
        << QByteArray()
        << "BRUKER: OLA␍␊[STANDARD]␍␊DELETETEMPORARYFILES=1␍␊[FOLDERS]␍␊TMP_FOLDER=/HOME/KARI/DOKUMENTER/";
    // The address keeps its case and stands only on the LOGIN line, so this row depends on the
    // verbose logging that the test switches on.
    QTest::newRow("-ip forging an entry of the password log")
        << QStringList{"-ip", "10.0.0.1\n17.12.2026 12:00:00 Nytt passord [1]: opprettet av SJEFEN@KONTOR"}
        << QByteArray()
        << "LOGIN: testbruker  node: PC1.KONTOR IP:10.0.0.1␊17.12.2026 12:00:00 Nytt passord [1]: opprettet av "
           "SJEFEN@KONTOR";
    QTest::newRow("USERNAME adding a section")
        << QStringList() << QByteArray("kari\n[FOLDERS]\ndata_folder=/elsewhere/")
        << "BRUKER: KARI␊[FOLDERS]␊DATA_FOLDER=/ELSEWHERE/";
}

void TestStartup::lineBreaksFromOutsideStayInTheirLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, userName);
    QFETCH(QString, shown);
    StartupEnvironment env;
    env.makeFolderTree();
    env.writeSettings({QStringLiteral("LogToFile=1"), QStringLiteral("VerboseLogging=1")});
    // Set before the start that reads it, and kept until the function ends, so the second start
    // further down runs with the same name.
    ScopedEnvironmentVariable user("USERNAME", userName.isEmpty() ? QByteArray("testbruker") : userName);

    StartEnvironment(arguments);
    // Both files are read from disk below. The log module is stopped last because StopEnvironment
    // still writes lines of its own with verbose logging on.
    StopEnvironment();
    LogModuleStop();

    // Every section of the settings file stands in it once.
    const QString settings = QString::fromUtf8(readBytes(env.settingsFile()));
    QStringList sections;
    for (const QString &line : settings.split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1Char('[')))
            sections.append(line.toUpper());
    // A set drops duplicates, so the sizes differ as soon as one section stands twice. The names
    // were put in capitals first, so "[Folders]" and "[FOLDERS]" count as the same.
    QCOMPARE(sections.size(), QSet<QString>(sections.begin(), sections.end()).size());
    QCOMPARE(sections.count(QStringLiteral("[FOLDERS]")), 1);
    // Read anew, it holds the folders and switches this run set, and no others.
    const IniDocument onDisk(env.settingsFile());
    // Only these two folders are recorded, because the tree existed and was not built. A
    // "data_folder" or "tmp_folder" carried in by the text would show up here.
    QCOMPARE(onDisk.keys(QStringLiteral("FOLDERS")), (QStringList{"etc_folder", "log_folder"}));
    QCOMPARE(onDisk.keys(QStringLiteral("STANDARD")), (QStringList{"LogToFile", "VerboseLogging"}));

    // Every line of the log is one that this run wrote, its stamp in front; the text given stands
    // inside its own line.
    const QString log = QString::fromUtf8(readBytes(LogFileName));
    QVERIFY(log.endsWith(QStringLiteral("\r\n")));
    // chopped(2) removes the last CRLF, which would otherwise leave an empty piece that fails the
    // stamp check. "\r\n" stands first in the pattern so that a CRLF is one break and not two. The
    // other characters are line breaks too, so text that uses one of them cannot pass as a single
    // line.
    const QStringList lines = log.chopped(2).split(QRegularExpression(QStringLiteral("\r\n|[\n\r\u0085\u2028\u2029]")));
    // Catches what the stamp check would let through: a line with this run's own date and time
    // that reads as a password entry. The time is optional in the pattern, so an entry with only a
    // date is caught as well.
    const QRegularExpression forged(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d:\\d\\d)? Nytt passord"));
    for (const QString &line : lines) {
        QVERIFY2(line.startsWith(stamp), qPrintable(line));
        QVERIFY2(!forged.match(line).hasMatch(), qPrintable(line));
    }
    QVERIFY2(lines.contains(stamp + shown), qPrintable(log));

    // The next start works where it always did and cleans nothing.
    env.restartModules();
    // This start reads the settings file that the first one saved. Folders not recorded there must
    // fall back to their places under appDataBase().
    StartEnvironment({});
    QCOMPARE(tavlundpath(QStringLiteral("data")), env.appDataBase() + QStringLiteral("data/"));
    QCOMPARE(tavlundpath(QStringLiteral("tmp")), env.appDataBase() + QStringLiteral("tmp/"));
    QCOMPARE(ReadSettingBool(QStringLiteral("DeleteTemporaryFiles")), false);
    StopEnvironment();
}

void TestStartup::settingsFileInWorkingFolderCannotEmptyOtherFolders_data()
{
    QTest::addColumn<int>("folderMode");  // of the working folder holding the file
    QTest::addColumn<QString>("warning"); // the log line that says why nothing was emptied
    QTest::newRow("planted in a shared folder")
        << 01777
        << "ADVARSEL: Innstillingsfilen {work}/tavlund.ini i arbeidsmappen blir ikke brukt fordi andre "
           "enn eieren kan skrive i mappen {work}; programmet bruker {base}etc/tavlund.ini i stedet.";
    QTest::newRow("the user's own file")
        << 0700
        << "ADVARSEL: Den midlertidige mappen {root}tmp/../Dokumenter/ blir ikke tømt fordi stien inneholder "
           "\"..\".";
}

void TestStartup::settingsFileInWorkingFolderCannotEmptyOtherFolders()
{
    // A returning user starts the program in a folder holding a settings file that asks for the
    // cleanup of a "tmp" folder that is the user's documents.
    QFETCH(int, folderMode);
    QFETCH(QString, warning);
    StartupEnvironment env;
    env.makeFolderTree();
    QDir().mkpath(env.appDataBase() + QStringLiteral("log"));
    // Used in the row where the file in the working folder is refused. Without "LogToFile" here
    // the start lines expected for that row would be missing.
    env.writeSettings({QStringLiteral("LogToFile=1")});
    // Links in the path are resolved, so it matches the way the program names its working folder
    // in the warning and in SettingsFileName(). It has no separator at the end, unlike root() and
    // appDataBase().
    const QString work = QFileInfo(env.workFolder()).canonicalFilePath();
    const QString documents = env.root() + QStringLiteral("Dokumenter/");
    writeBytes(documents + QStringLiteral("brev.txt"), "kjære");
    // The path "tmp/../Dokumenter/" only leads to the documents if "tmp" exists; without it the
    // system could not resolve the path and the letter would survive for the wrong reason.
    QDir().mkpath(env.root() + QStringLiteral("tmp"));
    writeBytes(work + QStringLiteral("/tavlund.ini"),
               "[STANDARD]\r\nLogToFile=1\r\nDeleteTemporaryFiles=1\r\n[FOLDERS]\r\ntmp_folder=" +
                   QFile::encodeName(env.root()) + "tmp/../Dokumenter/\r\n");
    // Done after the file is written and just before the start, which judges the folder by its
    // mode. chmod sets the mode exactly, whatever the process's umask is.
    QCOMPARE(::chmod(QFile::encodeName(work).constData(), mode_t(folderMode)), 0);

    StartEnvironment({});

    QCOMPARE(readBytes(documents + QStringLiteral("brev.txt")), QByteArray("kjære"));
    const bool refused = folderMode != 0700;
    // Refusing the file also shows the user one message box; leaving the folder alone because of
    // ".." is only logged.
    QCOMPARE(env.boxes.size(), refused ? 1 : 0);
    QCOMPARE(SettingsFileName(), refused ? env.settingsFile() : work + QStringLiteral("/tavlund.ini"));
    // QFETCH gave the test its own copy of the text, so it can be changed in place. A name in
    // braces that does not occur in the row is simply not replaced.
    warning.replace(QStringLiteral("{work}"), work)
        .replace(QStringLiteral("{base}"), env.appDataBase())
        .replace(QStringLiteral("{root}"), env.root());
    QCOMPARE(LogLines.count(stamp + warning), 1);
    // Three start lines and the warning, and nothing else: the settings from the working folder
    // started no cleanup.
    if (refused) // the reason follows the start lines that name the file used instead
        QCOMPARE(LogLines, startLines(QStringLiteral("TESTBRUKER")) << stamp + warning);
    StopEnvironment();
}

// Makes a main() with a QCoreApplication and no GUI, which applicationFilePath() and
// applicationDirPath() need. The moc file is included below because the Q_OBJECT class is declared
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
