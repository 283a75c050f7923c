// The settings file, the named folders and the user's names.
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/inidocument.h"
#include "env/settings.h"
#include "platform/registry.h"
#include "testsupport/immutablefile.h"
#include "testsupport/testenv.h"
#include "testsupport/tmpfsmount.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parses the file anew at each call, so it shows what has reached the disk and not what the
// settings module holds in memory. A missing file or key gives an empty string, which
// closeSettings counts on when the folder is gone.
QString onDisk(const QString &file, const QString &section, const QString &key)
{
    return IniDocument(file).value(section, key);
}

// Gives 0 when the file cannot be examined, so a comparison with a real mode fails instead of
// passing by chance.
mode_t fileMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // Drops the file type and keeps the permission, set-id and sticky bits: 0100600 for an
    // ordinary file becomes 0600.
    return info.st_mode & 07777;
}

// Makes a file read-only for this process. Root may write any file whatever its mode bits, so
// there the file is also made immutable; the flag is taken off again when the guard goes.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString &path) : m_path(path)
    {
        // The mode is changed first, because an immutable file refuses a change of mode.
        QFile::setPermissions(path, QFile::ReadOwner);
        if (::geteuid() == 0)
            m_lock = std::make_unique<ImmutableFile>(path);
    }
    // Asks the file system for the outcome instead of trusting the steps above, since not every
    // file system knows the immutable flag. The caller skips its row when this is false.
    bool holds() const { return !QFileInfo(m_path).isWritable(); }

private:
    QString m_path;
    // Stays null for an ordinary user, for whom the mode bits are enough.
    std::unique_ptr<ImmutableFile> m_lock;
};

} // namespace

// The tests build their TestEnvironment as a local variable and not in an init() slot. That lets
// them put a registry in place before it, or set the log switches, a user override or held writes
// between it and OpenSettings. Locals declared after the environment are destroyed before it,
// which the read-only guard and the mounted disk depend on.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void firstStart();
    void secondStartKeepsCreatedKeys();
    void settingsFileInWorkingFolderWins();
    void settingsFileInWorkingFolderOnlyWhenItsOwn_data();
    void settingsFileInWorkingFolderOnlyWhenItsOwn();
    void typedAccessors_data();
    void typedAccessors();
    void tavlundpathOfEmptyNameIsBaseAndWritesNothing();
    void namedFolder_data();
    void namedFolder();
    void resolveLogFolder_data();
    void resolveLogFolder();
    void userNames_data();
    void userNames();
    void userNameFixedForRun();
    void userNameNeverLeavesTheSettingsFolder_data();
    void userNameNeverLeavesTheSettingsFolder();
    void userNameUpperCasedByLocale();
    void flushFailureIsLoggedAndRunGoesOn();
    void settingsFileThatCannotBeReadIsNeverWrittenOver_data();
    void settingsFileThatCannotBeReadIsNeverWrittenOver();
    void closeSettings_data();
    void closeSettings();
    void heldWritesReachTheDiskOnce_data();
    void heldWritesReachTheDiskOnce();
    void settingsOnAFullDiskAreToldOnce_data();
    void settingsOnAFullDiskAreToldOnce();
};

// Starts with no settings file anywhere. Opening creates the folder and fills the document in
// memory, and the flush then writes it, so the disk is checked both before and after that step.
void TestSettings::firstStart()
{
    TestEnvironment env;
    OpenSettings();
    const QString folder = env.appDataBase() + QStringLiteral("etc/");
    const QString file = folder + QStringLiteral("tavlund.ini");
    QCOMPARE(SettingsFolder(), folder);
    QCOMPARE(SettingsFileName(), file);
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(!QFileInfo::exists(file)); // reaches the disk at the first flush
    QCOMPARE(CurrentSection(), QStringLiteral("STANDARD"));

    QVERIFY(FlushSettings());
    const QString self = QStringLiteral("INI_SELF");
    const IniDocument disk(file);
    // Compares the list as a whole, so the order of the keys in the file counts too.
    QCOMPARE(disk.keys(self), (QStringList{"CREATED_TIME", "CREATED_NAME", "CREATED_PROGRAM", "CREATED_USER",
                                           "CREATED_INIVERSION", "MODIFIED_TIME", "MODIFIED_NAME", "MODIFIED_PROGRAM",
                                           "MODIFIED_USER", "MODIFIED_INIVERSION"}));
    // On a first start both groups carry the same values. The next test is where they part.
    for (const QString &prefix : {QStringLiteral("CREATED_"), QStringLiteral("MODIFIED_")}) {
        QCOMPARE(disk.value(self, prefix + "TIME"), QStringLiteral("16.12.2026 10:11:12"));
        QCOMPARE(disk.value(self, prefix + "NAME"), file);
        QCOMPARE(disk.value(self, prefix + "PROGRAM"), QCoreApplication::applicationFilePath());
        // The upper-cased form of the user name is what is stored, as the second start shows when
        // kari becomes KARI.
        QCOMPARE(disk.value(self, prefix + "USER"), QStringLiteral("TESTBRUKER"));
        QCOMPARE(disk.value(self, prefix + "INIVERSION"), QStringLiteral("5.36"));
    }
    QCOMPARE(disk.value(QStringLiteral("FOLDERS"), QStringLiteral("etc_folder")), folder);
    // The file is private to its owner from its first write.
    QCOMPARE(fileMode(file), mode_t(0600));
}

// Plays two runs of the program in one process. The CREATED_ keys must survive from the first run,
// while the MODIFIED_ keys follow the second.
void TestSettings::secondStartKeepsCreatedKeys()
{
    TestEnvironment env;
    OpenSettings();
    WriteSettingString(QStringLiteral("Behold"), QStringLiteral("ja"));
    CloseSettings();

    // Stands for the end of the process. Without it the user name, which is fixed for a run once
    // it has been asked for, would still be that of the first run.
    ResetSettingsModule();
    // A new clock and a new user make it visible which run each key was written by.
    env.setClock(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)));
    qputenv("USERNAME", "kari");
    OpenSettings();
    QCOMPARE(ReadSettingString(QStringLiteral("Behold")), QStringLiteral("ja"));
    QVERIFY(FlushSettings());

    const QString self = QStringLiteral("INI_SELF");
    const IniDocument disk(SettingsFileName());
    // Still five keys of each kind: the second run replaces the values of the MODIFIED_ keys and
    // adds none.
    QCOMPARE(disk.keys(self).size(), 10);
    QCOMPARE(disk.value(self, QStringLiteral("CREATED_TIME")), QStringLiteral("16.12.2026 10:11:12"));
    QCOMPARE(disk.value(self, QStringLiteral("CREATED_USER")), QStringLiteral("TESTBRUKER"));
    QCOMPARE(disk.value(self, QStringLiteral("MODIFIED_TIME")), QStringLiteral("02.01.2027 03:04:05"));
    QCOMPARE(disk.value(self, QStringLiteral("MODIFIED_USER")), QStringLiteral("KARI"));
}

// A tavlund.ini in the working folder is used in place of the one under the application data, and
// its folder becomes the settings folder.
void TestSettings::settingsFileInWorkingFolderWins()
{
    TestEnvironment env;
    writeBytes(env.workFolder() + QStringLiteral("tavlund.ini"), "[STANDARD]\r\nFra=arbeid\r\n");
    OpenSettings();

    // The module reports the path with links resolved, so the expected path is made canonical too;
    // a temporary folder may itself be reached through a link.
    const QString folder = QFileInfo(env.workFolder()).canonicalFilePath() + QLatin1Char('/');
    QCOMPARE(SettingsFolder(), folder);
    QCOMPARE(SettingsFileName(), folder + QStringLiteral("tavlund.ini"));
    QCOMPARE(ReadSettingString(QStringLiteral("Fra")), QStringLiteral("arbeid"));
    // With a file in the working folder, the program's own etc folder is not even created.
    QVERIFY(!QFileInfo::exists(env.appDataBase() + QStringLiteral("etc")));

    QVERIFY(FlushSettings());
    QCOMPARE(onDisk(SettingsFileName(), QStringLiteral("FOLDERS"), QStringLiteral("etc_folder")), folder);
    // The file existed: only the MODIFIED_ keys are written.
    QVERIFY(!IniDocument(SettingsFileName()).hasValue(QStringLiteral("INI_SELF"), QStringLiteral("CREATED_TIME")));
    QVERIFY(IniDocument(SettingsFileName()).hasValue(QStringLiteral("INI_SELF"), QStringLiteral("MODIFIED_TIME")));
}

// Modes are octal. The file is accepted when it and the folder it really lies in belong to the
// user and neither can be written by group or others. Reading by others is allowed, and so is a
// file that nobody may write.
void TestSettings::settingsFileInWorkingFolderOnlyWhenItsOwn_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode"); // of the folder the file lies in
    QTest::addColumn<QString>("owner");  // who owns what: "" the user, "file" or "folder" another user
    QTest::addColumn<QString>("lies");   // "" in the working folder, or in "{root}<folder>" with a link to it
    QTest::addColumn<QString>("reason"); // why it is not used; "" when it is. "{work}" the working folder

    QTest::newRow("only its owner writes") << 0600 << 0700 << ""
                                           << ""
                                           << "";
    QTest::newRow("others may read") << 0644 << 0755 << ""
                                     << ""
                                     << "";
    QTest::newRow("nobody may write") << 0444 << 0755 << ""
                                      << ""
                                      << "";
    QTest::newRow("its group may write it") << 0660 << 0755 << ""
                                            << ""
                                            << "andre enn eieren kan skrive i den";
    QTest::newRow("anyone may write it") << 0606 << 0755 << ""
                                         << ""
                                         << "andre enn eieren kan skrive i den";
    QTest::newRow("its group may write the folder") << 0600 << 0775 << ""
                                                    << ""
                                                    << "andre enn eieren kan skrive i mappen {work}";
    // The sticky bit keeps others from removing the file but still lets them create files in the
    // folder, so the folder is refused like any other shared one.
    QTest::newRow("a shared folder with the sticky bit, like /tmp") << 0600 << 01777 << ""
                                                                    << ""
                                                                    << "andre enn eieren kan skrive i mappen {work}";
    QTest::newRow("the file of another user") << 0600 << 0755 << "file"
                                              << ""
                                              << "den tilhører en annen bruker";
    QTest::newRow("the folder of another user") << 0600 << 0755 << "folder"
                                                << ""
                                                << "mappen {work} tilhører en annen bruker";
    QTest::newRow("a link to the user's own file") << 0600 << 0700 << ""
                                                   << "{root}privat"
                                                   << "";
    // The folder that counts is the one holding the link's target, not the working folder with the
    // link. Here {root}delt has mode 0777 and is named in the reason.
    QTest::newRow("a link into a shared folder") << 0600 << 0777 << ""
                                                 << "{root}delt"
                                                 << "andre enn eieren kan skrive i mappen {root}delt";
}

void TestSettings::settingsFileInWorkingFolderOnlyWhenItsOwn()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(QString, owner);
    QFETCH(QString, lies);
    QFETCH(QString, reason);
    TestEnvironment env;
    const QString work = QFileInfo(env.workFolder()).canonicalFilePath();
    const QString root = QFileInfo(env.root()).canonicalFilePath() + QLatin1Char('/');
    // {work} expands without a slash at the end and {root} with one, which is why the rows write
    // {root}delt without a slash between.
    const auto expand = [&](QString text) {
        return text.replace(QStringLiteral("{work}"), work).replace(QStringLiteral("{root}"), root);
    };
    // A file that names the folders the program writes into and empties.
    const QByteArray planted = "[STANDARD]\r\nFra=arbeid\r\nDeleteTemporaryFiles=1\r\n[FOLDERS]\r\n"
                               "tmp_folder=/tmp/../home/kari/Dokumenter/\r\n";
    const QString local = work + QStringLiteral("/tavlund.ini");
    const QString folder = lies.isEmpty() ? work : expand(lies);
    const QString file = folder + QStringLiteral("/tavlund.ini");
    writeBytes(file, planted);
    if (!lies.isEmpty())
        QVERIFY(QFile::link(file, local));
    // chmod sets the exact mode of the row, whereas a mode given at creation would be narrowed by
    // the umask.
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode)), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    // Giving a file away takes root, so without it the two rows about another user are skipped and
    // the others still run.
    if (!owner.isEmpty() &&
        ::chown(QFile::encodeName(owner == QLatin1String("file") ? file : folder).constData(), 65534, 65534) != 0)
        QSKIP("files cannot be given to another user here (needs root)");

    LoggingEnabled = true;
    OpenSettings();

    const QString own = env.appDataBase() + QStringLiteral("etc/tavlund.ini");
    if (reason.isEmpty()) {
        // For the row with a link this is the link's own name in the working folder, not the path
        // of its target.
        QCOMPARE(SettingsFileName(), local);
        QCOMPARE(ReadSettingString(QStringLiteral("Fra")), QStringLiteral("arbeid"));
        // An accepted file is silent: neither a box for the user nor a note for the log.
        QVERIFY(env.boxes.isEmpty());
        QVERIFY(TakeOpenSettingsNotes().isEmpty());
        return;
    }
    // The program's own file takes its place, as if there were none in the working folder.
    QCOMPARE(SettingsFileName(), own);
    // The value is in the refused file, so an empty answer shows that nothing was read from it
    // into the settings.
    QCOMPARE(ReadSettingString(QStringLiteral("Fra")), QString());
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes.at(0).caption, QStringLiteral("ADVARSEL"));
    QCOMPARE(env.boxes.at(0).text,
             QStringLiteral("Innstillingsfilen %1 i arbeidsmappen blir ikke brukt fordi %2.\n"
                            "Programmet bruker sin egen innstillingsfil %3 i stedet.\n"
                            "En innstillingsfil i arbeidsmappen blir bare brukt når den tilhører deg, og verken den "
                            "eller mappen den ligger i kan endres av andre.")
                 .arg(local, expand(reason), own));
    // The log is not running yet: start-up writes the reason once it is, and only once.
    QVERIFY(logMessages().isEmpty());
    // Taking the notes also empties the list, so a second call has nothing to give. The reason is
    // kept this way because it arises before the log can take it.
    QCOMPARE(TakeOpenSettingsNotes(),
             QStringList{QStringLiteral("ADVARSEL: Innstillingsfilen %1 i arbeidsmappen blir ikke brukt fordi %2; "
                                        "programmet bruker %3 i stedet.")
                             .arg(local, expand(reason), own)});
    QVERIFY(TakeOpenSettingsNotes().isEmpty());
    // The file in the working folder is left as it is.
    QVERIFY(FlushSettings());
    // Compared byte for byte after a flush, which must have gone to the program's own file.
    QCOMPARE(readBytes(file), planted);
}

// One stored text is read both as a number and as yes or no. The boolean is true for any number
// but zero, so -7 counts as yes. Text that is no number reads as 0 and no, just like a missing
// key.
void TestSettings::typedAccessors_data()
{
    QTest::addColumn<QString>("stored"); // "<none>": no such key
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("yes");

    QTest::newRow("missing") << "<none>" << 0 << false;
    QTest::newRow("one") << "1" << 1 << true;
    QTest::newRow("zero") << "0" << 0 << false;
    QTest::newRow("negative") << "-7" << -7 << true;
    // A dollar sign marks hexadecimal, as in Pascal: F is 15, and 15 * 16 + 15 = 255.
    QTest::newRow("hex") << "$FF" << 255 << true;
    QTest::newRow("not a number") << "ja" << 0 << false;
    QTest::newRow("empty") << "" << 0 << false;
}

void TestSettings::typedAccessors()
{
    QFETCH(QString, stored);
    QFETCH(int, integer);
    QFETCH(bool, yes);
    TestEnvironment env;
    OpenSettings();
    SelectSection(QStringLiteral("PRØVE"));
    if (stored != QLatin1String("<none>"))
        WriteSettingString(QStringLiteral("Verdi"), stored);
    // The key was written as Verdi and is read in two other spellings, so upper and lower case in
    // key names make no difference.
    QCOMPARE(ReadSettingInteger(QStringLiteral("verdi")), integer);
    QCOMPARE(ReadSettingBool(QStringLiteral("VERDI")), yes);
    SelectStandardSection();
    // The value belongs to the section PRØVE; the standard section has no such key, and the lookup
    // does not search other sections.
    QCOMPARE(ReadSettingString(QStringLiteral("Verdi")), QString());

    // The smallest int is written as a subtraction because 2147483648 alone does not fit in an
    // int.
    WriteSettingInteger(QStringLiteral("Tall"), -2147483647 - 1);
    WriteSettingBool(QStringLiteral("Ja"), true);
    WriteSettingBool(QStringLiteral("Nei"), false);
    QCOMPARE(ReadSettingString(QStringLiteral("Tall")), QStringLiteral("-2147483648"));
    // Booleans are stored as 1 and 0, which the table shows being read back as true and false.
    QCOMPARE(ReadSettingString(QStringLiteral("Ja")), QStringLiteral("1"));
    QCOMPARE(ReadSettingString(QStringLiteral("Nei")), QStringLiteral("0"));
}

// An empty name asks for the base folder itself. Other names store their folder and write the file
// at once, so here the test makes sure that neither happens and that nothing is logged.
void TestSettings::tavlundpathOfEmptyNameIsBaseAndWritesNothing()
{
    TestEnvironment env;
    LoggingEnabled = true;
    OpenSettings();
    // A section other than the standard one, so that a call which changed the selection and did
    // not put it back would show.
    SelectSection(QStringLiteral("ANNET"));
    QCOMPARE(tavlundpath(QString()), env.appDataBase());
    QCOMPARE(CurrentSection(), QStringLiteral("ANNET"));
    QVERIFY(!QFileInfo::exists(SettingsFileName()));
    QVERIFY(LogLines.isEmpty());
}

// An empty configured text means that no key is set, and an empty logged text that no line is
// expected. Folders are created when they lie below the base, apart from the one named bin; a
// folder outside the base is returned but not made.
void TestSettings::namedFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("configured"); // "{base}" = the application-data base, "{root}" = outside it
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("existsAfter");
    QTest::addColumn<QString>("logged");

    QTest::newRow("default folder created")
        << "data"
        << ""
        << "{base}data/" << true << "grunn_reg.tavlundpath(data): Lager mappen {base}data/";
    // The backslash becomes a slash in the path, while the log line and the key keep the name as
    // it was given.
    QTest::newRow("backslash in the name")
        << "export\\html"
        << ""
        << "{base}export/html/" << true << "grunn_reg.tavlundpath(export\\html): Lager mappen {base}export/html/";
    QTest::newRow("bin never created") << "bin"
                                       << ""
                                       << "{base}bin/" << false << "";
    // The exception for bin compares upper and lower case exactly, so BIN is created like any
    // other folder.
    QTest::newRow("BIN is another name") << "BIN"
                                         << ""
                                         << "{base}BIN/" << true
                                         << "grunn_reg.tavlundpath(BIN): Lager mappen {base}BIN/";
    // The log line shows the configured text before the closing slash is added, so it ends in data
    // while the returned path ends in data/.
    QTest::newRow("configured without separator")
        << "data"
        << "{base}lager/data"
        << "{base}lager/data/" << true << "grunn_reg.tavlundpath(data): Lager mappen {base}lager/data";
    QTest::newRow("configured with backslashes")
        << "data"
        << "{base}lager\\data\\"
        << "{base}lager/data/" << true << "grunn_reg.tavlundpath(data): Lager mappen {base}lager/data/";
    // The path is returned and stored with its closing slash, but the folder is not created.
    QTest::newRow("configured outside the base") << "data"
                                                 << "{root}annet/data"
                                                 << "{root}annet/data/" << false << "";
    // Opening the settings has already made this folder, so there is nothing to create and nothing
    // to log.
    QTest::newRow("existing folder left alone") << "data"
                                                << "{base}etc"
                                                << "{base}etc/" << true << "";
}

void TestSettings::namedFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, configured);
    QFETCH(QString, result);
    QFETCH(bool, existsAfter);
    QFETCH(QString, logged);
    TestEnvironment env;
    const auto expand = [&env](QString text) {
        return text.replace(QStringLiteral("{base}"), env.appDataBase()).replace(QStringLiteral("{root}"), env.root());
    };
    LoggingEnabled = true;
    OpenSettings();
    if (!configured.isEmpty()) {
        SelectSection(QStringLiteral("FOLDERS"));
        // The folder for a name is kept under that name with _folder added, in the section
        // FOLDERS.
        WriteSettingString(name + QStringLiteral("_folder"), expand(configured));
    }
    SelectSection(QStringLiteral("ANNET"));

    QCOMPARE(tavlundpath(name), expand(result));
    QCOMPARE(QFileInfo(expand(result)).isDir(), existsAfter);
    QCOMPARE(logMessages(), logged.isEmpty() ? QStringList() : QStringList{expand(logged)});
    QCOMPARE(onDisk(SettingsFileName(), QStringLiteral("FOLDERS"), name + QStringLiteral("_folder")), expand(result));
    // The lookup works in the section FOLDERS and has to return to the section the caller had
    // selected.
    QCOMPARE(CurrentSection(), QStringLiteral("ANNET"));
}

// A configured log folder is used if it is there. One that has gone is not made again; the default
// folder under the base takes its place.
void TestSettings::resolveLogFolder_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("result");
    QTest::newRow("default") << ""
                             << "{base}log/";
    QTest::newRow("configured folder gone") << "{root}borte/log/"
                                            << "{base}log/";
    // Depends on {root}work being there beforehand. The missing slash at the end is added to the
    // result.
    QTest::newRow("configured folder present") << "{root}work"
                                               << "{root}work/";
}

void TestSettings::resolveLogFolder()
{
    QFETCH(QString, configured);
    QFETCH(QString, result);
    TestEnvironment env;
    const auto expand = [&env](QString text) {
        return text.replace(QStringLiteral("{base}"), env.appDataBase()).replace(QStringLiteral("{root}"), env.root());
    };
    OpenSettings();
    if (!configured.isEmpty())
        StoreFolder(QStringLiteral("log"), expand(configured));

    QCOMPARE(ResolveLogFolder(), expand(result));
    QVERIFY(QFileInfo(expand(result)).isDir());
    // Holds for all rows, but matters in the one that configures this folder: it must not come
    // into being as a side effect.
    QVERIFY(!QFileInfo::exists(env.root() + QStringLiteral("borte")));
    // The folder actually used is stored, so a path that has gone is replaced in the file by the
    // default.
    QCOMPARE(onDisk(SettingsFileName(), QStringLiteral("FOLDERS"), QStringLiteral("log_folder")), expand(result));
}

// Two names are checked. The current one is upper-cased and names the user's settings file; the
// logon one is given as it was found. The override comes first for the current name, then the
// registry, then USERNAME, and BRUKER when the name found is empty.
void TestSettings::userNames_data()
{
    QTest::addColumn<QString>("override");
    QTest::addColumn<int>("registry"); // 0 no key, 1 "Username" text, 2 key without "Username", 3 not text
    QTest::addColumn<QString>("registryName");
    QTest::addColumn<QString>("environmentName");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("logon");

    // The override changes the current name alone; the logon name is still the one from the
    // registry.
    QTest::newRow("--user wins") << "ola" << 1 << "per"
                                 << "kari"
                                 << "OLA"
                                 << "per";
    QTest::newRow("USERNAME without key") << "" << 0 << ""
                                          << "kari"
                                          << "KARI"
                                          << "kari";
    QTest::newRow("registry name") << "" << 1 << "Per"
                                   << "kari"
                                   << "PER"
                                   << "Per";
    // Once the registry key exists it decides, even with an empty name. USERNAME is not asked, so
    // the current name falls back to BRUKER and the logon name is empty. The next two rows, with
    // no value and with a value that is not text, end the same way.
    QTest::newRow("registry name empty") << "" << 1 << ""
                                         << "kari"
                                         << "BRUKER"
                                         << "";
    QTest::newRow("key without value") << "" << 2 << ""
                                       << "kari"
                                       << "BRUKER"
                                       << "";
    QTest::newRow("value not text") << "" << 3 << ""
                                    << "kari"
                                    << "BRUKER"
                                    << "";
    QTest::newRow("nobody anywhere") << "" << 0 << ""
                                     << ""
                                     << "BRUKER"
                                     << "";
    // The letters outside ASCII must be upper-cased too, and the spaces are kept.
    QTest::newRow("Norwegian letters") << "" << 0 << ""
                                       << "åse bjørn æsir"
                                       << "ÅSE BJØRN ÆSIR"
                                       << "åse bjørn æsir";
    QTest::newRow("--user with Norwegian letters") << "øyvind" << 0 << ""
                                                   << "kari"
                                                   << "ØYVIND"
                                                   << "kari";
}

void TestSettings::userNames()
{
    QFETCH(QString, override);
    QFETCH(int, registry);
    QFETCH(QString, registryName);
    QFETCH(QString, environmentName);
    QFETCH(QString, current);
    QFETCH(QString, logon);

    // Declared before the environment and so destroyed after it. The module is handed a plain
    // pointer to this registry, which has to stay valid for as long as the environment is in use.
    platform::MemoryRegistry memory;
    TestEnvironment env;
    const std::u16string key = u"Network\\Logon";
    if (registry == 1)
        memory.setText(platform::RegistryRoot::LocalMachine, key, u"Username", registryName.toStdU16String());
    else if (registry == 2)
        memory.addKey(platform::RegistryRoot::LocalMachine, key);
    else if (registry == 3)
        memory.setNotText(platform::RegistryRoot::LocalMachine, key, u"Username");
    // The same key under the current user is not the one that counts.
    memory.setText(platform::RegistryRoot::CurrentUser, key, u"Username", u"feil");
    platform::setRegistryForTests(&memory);
    // Set after the environment has been built, so that the row's value replaces the TESTBRUKER
    // the other tests see.
    qputenv("USERNAME", environmentName.toUtf8());
    // An empty override counts as none, which most rows use.
    SetUserOverride(override);

    QCOMPARE(CurrentUserName(), current);
    QCOMPARE(LogonUserName(), logon);
    OpenSettings();
    QCOMPARE(UserSettingsFile(), env.appDataBase() + QStringLiteral("etc/") + current + QStringLiteral(".INI"));
}

// The name comes from the command line and becomes part of a file name. Slashes, backslashes,
// colons and control characters each turn into an underscore, so ../../../x becomes .._.._.._X and
// stays a single name within the folder.
void TestSettings::userNameNeverLeavesTheSettingsFolder_data()
{
    QTest::addColumn<QString>("override");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("folders up") << "../../../x"
                                << ".._.._.._X.INI";
    // The colon and the first backslash give one underscore each, hence the two after the C.
    QTest::newRow("Windows separators and colon") << "c:\\temp\\x"
                                                  << "C__TEMP_X.INI";
    // Dots are kept beside other characters, but a name of nothing but dots has each of them
    // replaced.
    QTest::newRow("only dots") << ".."
                               << "__.INI";
    QTest::newRow("control character") << "a\nb"
                                       << "A_B.INI";
    QTest::newRow("absolute path") << "/etc/passwd"
                                   << "_ETC_PASSWD.INI";
    // The name is cut to 100 characters before .INI is added.
    QTest::newRow("very long") << QString(300, QLatin1Char('k')) << QString(100, QLatin1Char('K')) + ".INI";
    QTest::newRow("ordinary name, nothing said") << "ola"
                                                 << "OLA.INI";
}

void TestSettings::userNameNeverLeavesTheSettingsFolder()
{
    QFETCH(QString, override);
    QFETCH(QString, fileName);
    TestEnvironment env;
    LoggingEnabled = true;
    SetUserOverride(override);
    OpenSettings();
    QCOMPARE(UserSettingsFile(), SettingsFolder() + fileName);
    // The file is there after the switch back without any flush from the test, so switching back
    // is what writes the user's settings.
    SwitchToUserSettings();
    WriteSettingString(QStringLiteral("Diverse"), QStringLiteral("x"));
    SwitchBackToMainSettings();
    QVERIFY(QFileInfo::exists(SettingsFolder() + fileName));
    // The first use says so in the log, once; the name itself stays as given.
    UserSettingsFile();
    const QStringList warnings = logMessages().filter(QStringLiteral("ADVARSEL: Brukernavnet"));
    // The log also holds other lines, so they are filtered by the start of the warning. An
    // ordinary name gives none, while a changed one gives a single warning although the file name
    // was asked for several times.
    QCOMPARE(warnings.size(), override == QLatin1String("ola") ? 0 : 1);
    // Cleaning applies to the file name. The current user name still has its slashes and dots and
    // is merely upper-cased.
    QCOMPARE(CurrentUserName(), QLocale().toUpper(override));
}

// The current name is settled at the first call and kept, so the settings file cannot change in
// the middle of a run. The logon name is looked up again each time and follows USERNAME.
void TestSettings::userNameFixedForRun()
{
    TestEnvironment env;
    QCOMPARE(CurrentUserName(), QStringLiteral("TESTBRUKER"));
    qputenv("USERNAME", "kari");
    QCOMPARE(CurrentUserName(), QStringLiteral("TESTBRUKER"));
    QCOMPARE(LogonUserName(), QStringLiteral("kari"));
}

// Under Turkish rules a small i becomes a capital with a dot. A conversion that ignores the locale
// would give KARI and fail here.
void TestSettings::userNameUpperCasedByLocale()
{
    TestEnvironment env;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    SetUserOverride(QStringLiteral("kari"));
    QCOMPARE(CurrentUserName(), QStringLiteral("KARİ"));
}

void TestSettings::settingsFileThatCannotBeReadIsNeverWrittenOver_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("far too big to be settings") << false << "Filen er for stor. (27)";
    QTest::newRow("a folder in its place") << true << "Det er en mappe. (21)";
}

// A file that exists but cannot be read must not be replaced by defaults. The run therefore works
// from memory, and flushing, looking up a folder and closing all have to leave the path as it was.
void TestSettings::settingsFileThatCannotBeReadIsNeverWrittenOver()
{
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    TestEnvironment env;
    LoggingEnabled = true;
    const QString path = env.appDataBase() + QStringLiteral("etc/tavlund.ini");
    QByteArray huge;
    if (folder) {
        QVERIFY(QDir().mkpath(path));
    } else {
        // The twelve bytes of the section line come on top of the maximum, so the file is just
        // over the limit. All of it would otherwise be valid, since a semicolon starts a comment.
        huge = "[STANDARD]\r\n" + QByteArray(IniDocument::MaxFileBytes, ';');
        writeBytes(path, huge);
    }
    OpenSettings();
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes.first().text, QStringLiteral("Kan ikke åpne filen \"%1\". %2\nProgrammet bruker "
                                                    "standardinnstillingene og skriver ikke over filen.")
                                         .arg(path, reason));
    // The run goes on with the defaults in memory; every write leaves the file alone.
    WriteSettingString(QStringLiteral("Ny"), QStringLiteral("1"));
    QVERIFY(!FlushSettings());
    // The lookup normally stores the folder in the file. Here it must still give the right path
    // when that write cannot be done.
    QCOMPARE(tavlundpath(QStringLiteral("data")), env.appDataBase() + QStringLiteral("data/"));
    CloseSettings();
    // The box at the opening said it all: the writes that follow are not told again.
    QCOMPARE(env.boxes.size(), 1);
    if (folder)
        QVERIFY(QFileInfo(path).isDir());
    else
        QCOMPARE(readBytes(path), huge);
}

// Failure to write must not end the run or lose the settings: it is logged, told to the user once,
// and a later flush can still succeed.
void TestSettings::flushFailureIsLoggedAndRunGoesOn()
{
    TestEnvironment env;
    LoggingEnabled = true;
    OpenSettings();
    // Removed after opening, so the document is already loaded and the flush has no folder to
    // create its file in. That gives ENOENT.
    QVERIFY(QDir(SettingsFolder()).removeRecursively());

    QVERIFY(!FlushSettings());
    // The platform's text for a file that cannot be made: the file and the system's reason.
    QCOMPARE(logMessages(), QStringList{QStringLiteral("FEIL: ") + fileCreateErrorText(SettingsFileName(), ENOENT)});
    QCOMPARE(ErrorCount, 1);
    // The user hears of it too, once in the run however often it fails.
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes.at(0).caption, QStringLiteral("FEIL"));
    QCOMPARE(env.boxes.at(0).text, fileCreateErrorText(SettingsFileName(), ENOENT) +
                                       QStringLiteral("\nInnstillingene som er endret, er ikke lagret."));
    // Fails the same way again, but the user has been told already, so the number of boxes stays
    // at one.
    QVERIFY(!FlushSettings());
    QCOMPARE(env.boxes.size(), 1);

    // The document is intact and reaches the disk once the folder is back.
    QVERIFY(QDir().mkpath(SettingsFolder()));
    QVERIFY(FlushSettings());
    QCOMPARE(onDisk(SettingsFileName(), QStringLiteral("INI_SELF"), QStringLiteral("CREATED_INIVERSION")),
             QStringLiteral("5.36"));
}

// Covers what closing does with a pending change. The verbose switch decides whether the ordinary
// line and the read-only warning are logged; the box depends on whether saving failed against the
// user's wishes.
void TestSettings::closeSettings_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("folderGone");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QStringList>("logged"); // "{file}" = the settings file
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("told"); // the user is told the settings were not saved

    QTest::newRow("writable, verbose") << false << false << true << QStringList{"Oppdaterer {file}"} << true << false;
    QTest::newRow("writable, quiet") << false << false << false << QStringList{} << true << false;
    // A file made read-only is kept as it is on purpose: nothing to tell.
    QTest::newRow("read-only, verbose") << true << false << true
                                        << QStringList{"ADVARSEL: {file} er skrivebeskyttet og vil ikke bli lagret."}
                                        << false << false;
    QTest::newRow("read-only, quiet") << true << false << false << QStringList{} << false << false;
    // The failure line comes before the ordinary line about updating, and the order of the list is
    // part of the check.
    QTest::newRow("folder gone") << false << true << true
                                 << QStringList{"INI-CRASH i GRUNN_REG.PAS: {file}", "Oppdaterer {file}"} << false
                                 << true;
}

void TestSettings::closeSettings()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, folderGone);
    QFETCH(bool, verbose);
    QFETCH(QStringList, logged);
    QFETCH(bool, saved);
    QFETCH(bool, told);
    TestEnvironment env;
    OpenSettings();
    // Writes the file once first, so that there is something on disk to make read-only.
    QVERIFY(FlushSettings());
    const QString file = SettingsFileName();
    // The change comes after the flush, so finding it on disk later proves that closing wrote it.
    WriteSettingString(QStringLiteral("Endret"), QStringLiteral("ja"));
    // Switched on this late so that the lines compared below come from the closing alone.
    LoggingEnabled = true;
    VerboseEnabled = verbose;

    // Lives outside the block below so that the file stays read-only through CloseSettings. Being
    // declared after the environment, it also lifts the lock before the test folder is cleared
    // away.
    std::unique_ptr<ReadOnlyFile> guard;
    if (readOnly) {
        guard = std::make_unique<ReadOnlyFile>(file);
        if (!guard->holds())
            QSKIP("this file system cannot make a file read-only for this user");
    }
    if (folderGone)
        QVERIFY(QDir(SettingsFolder()).removeRecursively());

    CloseSettings();
    // The document is let go in every row, also when it could not be saved.
    QVERIFY(SettingsDocument() == nullptr);
    logged.replaceInStrings(QStringLiteral("{file}"), file);
    QCOMPARE(logMessages(), logged);
    QCOMPARE(onDisk(file, QStringLiteral("STANDARD"), QStringLiteral("Endret")),
             saved ? QStringLiteral("ja") : QString());
    // The read-only warning is counted only when it is logged, so a quiet run has a count of 0.
    if (readOnly)
        QCOMPARE(WarningCount, verbose ? 1 : 0);
    QCOMPARE(env.boxes.size(), told ? 1 : 0);
    if (told)
        QCOMPARE(env.boxes.at(0).text,
                 fileCreateErrorText(file, ENOENT) + QStringLiteral("\nInnstillingene som er endret, er ikke lagret."));
}

void TestSettings::heldWritesReachTheDiskOnce_data()
{
    QTest::addColumn<bool>("closed"); // the run ends before the writes are released
    QTest::newRow("released") << false;
    QTest::newRow("closed first") << true;
}

// While writes are held, changes to both the main and the user's file stay in memory and must
// still be visible to later reads. Releasing the writes or closing the settings then brings both
// files to disk.
void TestSettings::heldWritesReachTheDiskOnce()
{
    QFETCH(bool, closed);
    TestEnvironment env;
    // Called before opening, so that what the opening itself would write is held back as well.
    HoldSettingsWrites();
    OpenSettings();
    // Would store data_folder on disk at once in a normal run. Its value is looked for in the file
    // after the release.
    const QString data = tavlundpath(QStringLiteral("data"));
    const QString file = SettingsFileName();
    const QString userFile = UserSettingsFile();

    // A placement stored while the writes are held is what the next placement operation reads,
    // though neither file is on disk yet.
    SwitchToUserSettings();
    SelectSection(QStringLiteral("VINDU-Test"));
    WriteSettingInteger(QStringLiteral("Left"), 40);
    SelectStandardSection();
    SwitchBackToMainSettings();
    // Switches away and back on purpose: with no file to read again, the 40 can only come from the
    // held document.
    SwitchToUserSettings();
    SelectSection(QStringLiteral("VINDU-Test"));
    QCOMPARE(ReadSettingInteger(QStringLiteral("Left")), 40);
    SelectStandardSection();
    SwitchBackToMainSettings();
    // After the two round trips the main document must be the current one again.
    QCOMPARE(SettingsDocument()->fileName(), file);
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!QFileInfo::exists(userFile));

    if (closed) {
        // Ends the run without a release, and the held changes must not be lost by that.
        CloseSettings();
    } else {
        QVERIFY(ReleaseSettingsWrites());
        QVERIFY(!SettingsWritesHeld());
    }
    QCOMPARE(onDisk(file, QStringLiteral("FOLDERS"), QStringLiteral("data_folder")), data);
    QCOMPARE(onDisk(file, QStringLiteral("INI_SELF"), QStringLiteral("MODIFIED_USER")), QStringLiteral("TESTBRUKER"));
    QCOMPARE(onDisk(userFile, QStringLiteral("VINDU-Test"), QStringLiteral("Left")), QStringLiteral("40"));
    if (!closed) {
        // From here on a flush writes at once again.
        WriteSettingString(QStringLiteral("Etter"), QStringLiteral("ja"));
        QVERIFY(FlushSettings());
        QCOMPARE(onDisk(file, QStringLiteral("STANDARD"), QStringLiteral("Etter")), QStringLiteral("ja"));
    }
}

// The three rows differ in which call is the first to meet the full disk. In each of them the user
// gets one box in the whole run.
void TestSettings::settingsOnAFullDiskAreToldOnce_data()
{
    QTest::addColumn<QString>("write"); // how the settings meet the full disk
    QTest::newRow("a flush") << "flush";
    QTest::newRow("the writes held at start") << "held";
    QTest::newRow("the close at the end") << "close";
}

void TestSettings::settingsOnAFullDiskAreToldOnce()
{
    QFETCH(QString, write);
    TestEnvironment env;
    // A file system of its own makes it possible to run out of space without touching the real
    // disk. Declared after the environment, it is unmounted before the test folder goes.
    TmpfsMount disk(env.root() + QStringLiteral("disk"), QStringLiteral("64k"));
    if (!disk.mounted())
        QSKIP("no small file system can be mounted here (needs root)");
    // Points the application data at the small disk before the settings are opened, so that their
    // folder is made there.
    ScopedEnvironmentVariable appData("APPDATA", QFile::encodeName(env.root() + QStringLiteral("disk")));
    LoggingEnabled = true;
    if (write == QLatin1String("held"))
        HoldSettingsWrites();
    OpenSettings();
    const QString file = SettingsFileName();
    // Filled after opening, because the settings folder has to be created while there is still
    // room.
    TmpfsMount::fillUp(env.root() + QStringLiteral("disk/fyll"));

    WriteSettingString(QStringLiteral("Endret"), QStringLiteral("ja"));
    if (write == QLatin1String("flush")) {
        // Flushed twice to show that a repeated failure does not bring a second box.
        QVERIFY(!FlushSettings());
        QVERIFY(!FlushSettings());
    } else if (write == QLatin1String("held")) {
        QVERIFY(FlushSettings()); // only noted as due while held
        QVERIFY(env.boxes.isEmpty());
        // The first real attempt to write in this row, and so the first to fail.
        QVERIFY(!ReleaseSettingsWrites());
    }
    // In the close row this is the first attempt. In the other two it comes after a failure the
    // user already knows of, and must not add a box.
    CloseSettings();

    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes.at(0).caption, QStringLiteral("FEIL"));
    const QString text = env.boxes.at(0).text;
    // The system's own reason stands in the middle of the text, so just the beginning and the end
    // are compared.
    QVERIFY2(text.startsWith(QStringLiteral("Kan ikke opprette filen \"%1\".").arg(file)), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\nInnstillingene som er endret, er ikke lagret.")), qPrintable(text));
    // A failed write must not leave an empty or half-written settings file behind.
    QVERIFY(!QFileInfo::exists(file));
    // The log has the failure in its own words, the first time it happened.
    const QString first = write == QLatin1String("close")
                              ? QStringLiteral("INI-CRASH i GRUNN_REG.PAS: ") + file
                              : QStringLiteral("FEIL: Kan ikke opprette filen \"%1\".").arg(file);
    // Checked first because first() may not be called on an empty list.
    QVERIFY(!logMessages().isEmpty());
    QVERIFY2(logMessages().first().startsWith(first), qPrintable(logMessages().first()));
}

// Runs with a QCoreApplication and no display, which is enough because the message boxes are
// collected in env.boxes.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
