// The cleanup of temporary folders on real folders, and the desktop shortcut.
#include "env/busycursor.h"
#include "env/common.h"
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/housekeeping.h"
#include "env/inidocument.h"
#include "env/settings.h"
#include "platform/registry.h"
#include "testsupport/immutablefile.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Builds real folder trees, files, links and settings, lets the cleanup or the shortcut code work
// on them, and compares what is left and what was logged. Tests that touch the disk make their own
// TestEnvironment, so a row starts with a fresh tree; its work folder, program tree and root are
// what the paths in the data tables refer to. Logging has to be switched on before the call under
// test, since the log is often the only sign of why a folder was spared. Folder listings are
// sorted first, because the system gives entries in no fixed order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Everything below `folder`, as paths relative to it, links not followed.
QStringList contentsOf(const QString &folder)
{
    // The iterator does not follow links unless told to, so a link is listed as one entry and what
    // lies behind it is left out. QDir::System brings in links that lead nowhere.
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    return sorted(found);
}

// The tests rely on missing folders on the way being made too, as for sub/dypere/c.txt. A failed
// check here marks the test as failed but returns from this helper only; the test itself goes on.
void makeFile(const QString &path, const QByteArray &bytes = "x")
{
    writeBytes(path, bytes);
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
}

// The target comes first, as in QFile::link(), and need not exist, which is how the broken link is
// made.
void makeLink(const QString &target, const QString &link) { QVERIFY2(QFile::link(target, link), qPrintable(link)); }

} // namespace

// There is no init() or cleanup(): each test sets up what it needs in local variables, which are
// destroyed in reverse order when it ends. Slots ending in _data give the rows for the slot of the
// same name.
class TestHousekeeping : public QObject {
    Q_OBJECT

private slots:
    void emptyFolderGuard_data();
    void emptyFolderGuard();
    void cleanupOfRealTree_data();
    void cleanupOfRealTree();
    void cleanTemporaryFolders_data();
    void cleanTemporaryFolders();
    void programTemporaryFolderOnlyInsideItsTree_data();
    void programTemporaryFolderOnlyInsideItsTree();
    void shortcutWrittenTwiceKeepsForeignKeys_data();
    void shortcutWrittenTwiceKeepsForeignKeys();
    void launcherStartsThePathAsIs_data();
    void launcherStartsThePathAsIs();
    void desktopShortcut_data();
    void desktopShortcut();
};

void TestHousekeeping::emptyFolderGuard_data()
{
    // Handed to EmptyFolder() just as it stands, so the guard on length sees these few characters
    // and not a long absolute path.
    QTest::addColumn<QString>("argument"); // relative to the working folder
    QTest::addColumn<QString>("folder");   // the folder holding files before the call
    QTest::addColumn<bool>("emptied");
    // With its separator "SPOOL/" is 6 characters and is left alone, while "SPOOLS/" in the next
    // row is 7 and is emptied. The two rows mark the limit from both sides.
    QTest::newRow("6 characters with separator") << "SPOOL"
                                                 << "SPOOL" << false;
    QTest::newRow("7 characters with separator") << "SPOOLS"
                                                 << "SPOOLS" << true;
    // The separator is already there and is not added again; the folder is emptied just as when it
    // is missing.
    QTest::newRow("separator given") << "SPOOLS/"
                                     << "SPOOLS" << true;
    QTest::newRow("empty path") << ""
                                << "SPOOLS" << false;
    QTest::newRow("missing folder") << "mangler"
                                    << "SPOOLS" << false;
    QTest::newRow("a file, not a folder") << "SPOOLS/a.txt"
                                          << "SPOOLS" << false;
    // The name is long enough, so the length does not stop it. It is left alone because it is a
    // link, and the files of SPOOLS behind it must survive.
    QTest::newRow("a link to a folder") << "lenke-til-mappe"
                                        << "SPOOLS" << false;
}

void TestHousekeeping::emptyFolderGuard()
{
    QFETCH(QString, argument);
    QFETCH(QString, folder);
    QFETCH(bool, emptied);
    TestEnvironment env;
    LoggingEnabled = true;
    // Verbose, so that a deletion would leave a line in the log. Otherwise the empty log checked
    // at the end would prove nothing.
    VerboseEnabled = true;
    const QString top = env.workFolder() + folder;
    makeFile(top + QStringLiteral("/a.txt"));
    makeFile(top + QStringLiteral("/sub/b.txt"));
    // Made in each row, not just the one that uses it, so the check that the link itself survives
    // holds for all of them.
    makeLink(top, env.workFolder() + QStringLiteral("lenke-til-mappe"));

    EmptyFolder(argument);

    QVERIFY(QFileInfo(top).isDir());
    // Emptied means that subfolders go too, while the folder itself stays, as the line above
    // checks.
    QCOMPARE(contentsOf(top), emptied ? QStringList() : QStringList({"a.txt", "sub", "sub/b.txt"}));
    QVERIFY(QFileInfo(env.workFolder() + QStringLiteral("lenke-til-mappe")).isSymLink());
    // A folder that fails the guard is not even looked at.
    QCOMPARE(LogLines.isEmpty(), !emptied);
}

void TestHousekeeping::cleanupOfRealTree_data()
{
    QTest::addColumn<bool>("verbose");
    // Both rows must delete the same files and report the same errors; they differ in the lines
    // about each deletion alone.
    QTest::newRow("verbose") << true;
    QTest::newRow("quiet") << false;
}

// A tree with a read-only file, a hidden file, nested folders, links to a folder, to a read-only
// file and to nothing outside it, and a folder with a file that cannot be deleted.
void TestHousekeeping::cleanupOfRealTree()
{
    QFETCH(bool, verbose);
    TestEnvironment env;
    LoggingEnabled = true;
    VerboseEnabled = verbose;
    const QString top = env.root() + QStringLiteral("tmp/");
    const QString outside = env.root() + QStringLiteral("utenfor/");

    makeFile(outside + QStringLiteral("beholdes.txt"));
    makeFile(outside + QStringLiteral("indre/beholdes.txt"));
    makeFile(outside + QStringLiteral("skrivebeskyttet.txt"));
    // Changing rights through a link would change the file it points to. With the write right
    // taken away here, the check near the end shows whether that happened.
    QVERIFY(QFile::setPermissions(outside + QStringLiteral("skrivebeskyttet.txt"), QFile::ReadOwner));

    makeFile(top + QStringLiteral("a.txt"));
    // On Linux the right to delete a file comes from its folder, not from the file, so a read-only
    // file must go like the rest.
    QVERIFY(QFile::setPermissions(top + QStringLiteral("a.txt"), QFile::ReadOwner | QFile::ReadGroup));
    makeFile(top + QStringLiteral(".skjult"));
    makeFile(top + QStringLiteral("sub/b.txt"));
    makeFile(top + QStringLiteral("sub/dypere/c.txt"));
    makeLink(outside, top + QStringLiteral("lenke-mappe"));
    makeLink(outside + QStringLiteral("skrivebeskyttet.txt"), top + QStringLiteral("lenke-fil"));
    // The target is missing, so a test for existence that follows links would not see this entry
    // at all, yet it has to be deleted.
    makeLink(env.root() + QStringLiteral("finnes-ikke"), top + QStringLiteral("lenke-brutt"));
    makeFile(top + QStringLiteral("fast/laast.txt"));
    // Shares a folder with the file that cannot be deleted: it must be gone afterwards, which
    // shows that one failure does not stop the rest of the folder.
    makeFile(top + QStringLiteral("fast/fri.txt"));
    // Has to live until the cleanup and the checks are over. Since it is declared after the
    // environment, it is destroyed before it.
    const ImmutableFile locked(top + QStringLiteral("fast/laast.txt"));
    // Making a file immutable needs both a file system that knows the attribute and sufficient
    // rights, so the test is skipped where that fails instead of reporting an error.
    if (!locked.isSet())
        QSKIP("The file system cannot make a file undeletable here");

    int cursorDepth = 0;
    int deepest = 0;
    // Counts 1 up for busy and 1 down for not busy. Ending at 0 shows that the calls came in
    // pairs, even though some deletions failed, and a depth of at least 1 shows that the cursor
    // was used at all.
    SetBusyCursorHandler([&](bool busy) {
        cursorDepth += busy ? 1 : -1;
        deepest = std::max(deepest, cursorDepth);
    });
    EmptyFolder(top);
    // The handler refers to the two counters of this function, so it is taken away before they go
    // out of scope.
    SetBusyCursorHandler(nullptr);

    // The top folder stays; only the folder with the undeletable file is left in it.
    QVERIFY(QFileInfo(top).isDir());
    QCOMPARE(contentsOf(top), QStringList({"fast", "fast/laast.txt"}));
    // Nothing a link pointed to was touched, not even the rights of the read-only file.
    QCOMPARE(contentsOf(outside), QStringList({"beholdes.txt", "indre", "indre/beholdes.txt", "skrivebeskyttet.txt"}));
    QVERIFY(!(QFile::permissions(outside + QStringLiteral("skrivebeskyttet.txt")) & QFile::WriteOwner));

    // One undeletable file gives two errors: its own, and one for the folder that cannot be
    // removed while the file is in it. The top folder gives none, since it is meant to stay.
    QStringList expected{"FEIL: kan ikke slette filen " + top + "fast/laast.txt",
                         "FEIL: kan ikke slette mappen " + top + "fast/"};
    if (verbose) {
        // The top folder is announced like the others although it is not removed itself.
        for (const QString &folder : {top, top + "sub/", top + "sub/dypere/", top + "fast/"})
            expected.append("Sletter mappen " + folder);
        // The line is expected for laast.txt too, so it tells of an attempt and not of success.
        // Links count as files here, but the link to a folder, lenke-mappe, gets no line although
        // it is gone as well.
        for (const char *file : {"a.txt", ".skjult", "sub/b.txt", "sub/dypere/c.txt", "fast/laast.txt", "fast/fri.txt",
                                 "lenke-fil", "lenke-brutt"})
            expected.append("Sletter " + top + file);
    }
    // Both sides are sorted, since the order of the deletions follows the order in which the
    // system lists the folder.
    QCOMPARE(sorted(logMessages()), sorted(expected));
    QCOMPARE(ErrorCount, 2);
    QCOMPARE(cursorDepth, 0);
    QVERIFY(deepest >= 1);
}

void TestHousekeeping::cleanTemporaryFolders_data()
{
    // Folders are relative to the working folder, or with "{base}" in the program's own tree; ""
    // for the program's default "tmp" folder, for an empty TEMP, for an empty WINDIR, or for no
    // spool folder in the registry. In the log, "{base}" is the program's tree.
    QTest::addColumn<bool>("includeSystem");
    QTest::addColumn<QString>("tmp");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("windir");
    QTest::addColumn<QString>("spool");
    // Holds the keys of the map built in the test. A folder not named here must still have its
    // file afterwards.
    QTest::addColumn<QStringList>("emptied"); // of "tmp", "temp", "windows", "spool"
    QTest::addColumn<QStringList>("log");

    // These headings are logged without verbose mode. They show that a step was reached, not that
    // anything was deleted.
    const QString own = QStringLiteral("Sletter midlertidige filer opprettet av Tavlund programmer");
    const QString windows = QStringLiteral("Sletter midlertidige filer i Windows");
    const QString printers = QStringLiteral("Sletter skriverkøer");
    QTest::newRow("program's folder only") << false << ""
                                           << "mytemp"
                                           << "win"
                                           << "myspool" << QStringList{"tmp"} << QStringList{own};
    QTest::newRow("all folders") << true << ""
                                 << "mytemp"
                                 << "win"
                                 << "myspool" << QStringList{"tmp", "temp", "windows", "spool"}
                                 << QStringList{own, windows, printers};
    // A folder without TMP in its name is spared with no warning; the heading is all that is
    // logged.
    QTest::newRow("program's folder without TMP") << false << "work/"
                                                  << "mytemp"
                                                  << "win"
                                                  << "myspool" << QStringList() << QStringList{own};
    // Capitals here, and small letters in the default tmp folder: both are emptied, so the search
    // for TMP does not depend on case.
    QTest::newRow("program's folder with TMP") << false << "{base}WORK/TMP/"
                                               << "mytemp"
                                               << "win"
                                               << "myspool" << QStringList{"tmp"} << QStringList{own};
    // The name has TMP in it, but a relative path is not inside the program's tree, so the folder
    // is spared and this time a warning says why.
    QTest::newRow("folder with TMP outside the program's tree")
        << false << "WORK/TMP/"
        << "mytemp"
        << "win"
        << "myspool" << QStringList()
        << QStringList{own, "ADVARSEL: Den midlertidige mappen WORK/TMP/ blir ikke tømt fordi den ligger ikke i "
                            "programmets egen mappe {base}."};
    // Without TEMP the Windows folder is skipped as well, although WINDIR is set: the two belong
    // to one step. The spool folder is a step of its own and still runs.
    QTest::newRow("TEMP empty, spool still tested")
        << true << ""
        << ""
        << "win"
        << "myspool" << QStringList{"tmp", "spool"} << QStringList{own, printers};
    // "scratch" has no TEMP in it, and that stops the step for the Windows folder too, just as an
    // empty TEMP does.
    QTest::newRow("TEMP without TEMP in it") << true << ""
                                             << "scratch"
                                             << "win"
                                             << "myspool" << QStringList{"tmp", "spool"} << QStringList{own, printers};
    // The name lacks SPOOL, so the step is not begun and its heading is missing from the log.
    QTest::newRow("spool folder without SPOOL")
        << true << ""
        << "mytemp"
        << "win"
        << "printq" << QStringList{"tmp", "temp", "windows"} << QStringList{own, windows};
    // The name passes, so the heading is logged, but "SPOOL/" is 6 characters and the length guard
    // of EmptyFolder() leaves it alone.
    QTest::newRow("spool folder too short")
        << true << ""
        << "mytemp"
        << "win"
        << "SPOOL" << QStringList{"tmp", "temp", "windows"} << QStringList{own, windows, printers};
    QTest::newRow("no spool folder") << true << ""
                                     << "mytemp"
                                     << "win"
                                     << "" << QStringList{"tmp", "temp", "windows"} << QStringList{own, windows};
}

void TestHousekeeping::cleanTemporaryFolders()
{
    QFETCH(bool, includeSystem);
    QFETCH(QString, tmp);
    QFETCH(QString, temp);
    QFETCH(QString, windir);
    QFETCH(QString, spool);
    QFETCH(QStringList, emptied);
    QFETCH(QStringList, log);
    TestEnvironment env;
    OpenSettings();
    LoggingEnabled = true;

    QMap<QString, QString> folders; // what each candidate is, as a path of this test
    // The program's tree is made for each run, so the table cannot hold its path and "{base}" is
    // filled in here, in the setting and in the expected log.
    tmp.replace(QStringLiteral("{base}"), env.appDataBase());
    log.replaceInStrings(QStringLiteral("{base}"), env.appDataBase());
    // Three cases: no setting means tmp/ in the program's tree, a path that begins with that tree
    // is taken as it is, and any other is relative to the working folder.
    folders["tmp"] = tmp.isEmpty()                       ? env.appDataBase() + QStringLiteral("tmp/")
                     : tmp.startsWith(env.appDataBase()) ? tmp
                                                         : env.workFolder() + tmp;
    if (!tmp.isEmpty()) {
        // The value is written to the selected section, so FOLDERS is chosen for this one setting
        // and the standard section is chosen again afterwards.
        SelectSection(QStringLiteral("FOLDERS"));
        WriteSettingString(QStringLiteral("tmp_folder"), tmp);
        SelectStandardSection();
    }
    ScopedEnvironmentVariable tempVariable("TEMP", temp.toUtf8());
    // With an empty TEMP there is no folder to watch, so the map gets no entry for it.
    if (!temp.isEmpty())
        folders["temp"] = env.workFolder() + temp + QLatin1Char('/');
    ScopedEnvironmentVariable windirVariable("WINDIR", windir.toUtf8());
    // Always among the watched folders, so the rows that skip the Windows step prove that its file
    // survived.
    folders["windows"] = env.workFolder() + windir + QStringLiteral("/temp/");
    platform::MemoryRegistry registry;
    // Left out of the registry altogether when the row names none, which is different from storing
    // an empty text.
    if (!spool.isEmpty()) {
        registry.setText(platform::RegistryRoot::LocalMachine, u"System\\CurrentControlSet\\Control\\Print\\Printers",
                         u"DefaultSpoolDirectory", spool.toStdU16String());
        folders["spool"] = env.workFolder() + spool + QLatin1Char('/');
    }
    platform::setRegistryForTests(&registry);
    // Each folder gets one file. If it is empty after the call, the cleanup did it.
    for (const QString &folder : folders)
        makeFile(folder + QStringLiteral("fil.txt"));

    CleanTemporaryFolders(includeSystem);

    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        // Whether emptied or spared, the folder itself must still be there.
        QVERIFY2(QFileInfo(it.value()).isDir(), qPrintable(it.key()));
        QCOMPARE(contentsOf(it.value()).isEmpty(), emptied.contains(it.key()));
    }
    QCOMPARE(logMessages(), log);
}

void TestHousekeeping::programTemporaryFolderOnlyInsideItsTree_data()
{
    // "{base}" is the program's tree under the application-data folder, "{root}" a folder outside
    // it that stands for the rest of the disk, "{work}" the working folder.
    QTest::addColumn<QString>("configured"); // the setting "tmp_folder"; "" for none
    QTest::addColumn<QStringList>("links");  // "link>target"
    QTest::addColumn<QString>("target");     // the folder the setting leads to, with a file in it
    // A reason also decides whether a warning is expected: exactly one when it is given, none when
    // it is empty.
    QTest::addColumn<QString>("reason");     // why it is left alone; "" when it is emptied

    // The path has TMP in it and so passes the test on the name, but ".." leads out of that folder
    // to the documents. The next row shows that ".." is refused even when the path stays inside
    // the tree.
    QTest::newRow("up from a TMP folder to the documents")
        << "{root}tmp/../Dokumenter/" << QStringList() << "{root}Dokumenter/"
        << "stien inneholder \"..\"";
    QTest::newRow("up and down inside the tree") << "{base}tmp/../data/" << QStringList() << "{base}data/"
                                                 << "stien inneholder \"..\"";
    QTest::newRow("a tmp folder in the home folder") << "{root}profile/tmp/" << QStringList() << "{root}profile/tmp/"
                                                     << "den ligger ikke i programmets egen mappe {base}";
    QTest::newRow("the system's shared tmp folder") << "{root}var/tmp" << QStringList() << "{root}var/tmp/"
                                                    << "den ligger ikke i programmets egen mappe {base}";
    QTest::newRow("a path relative to the working folder") << "tmp" << QStringList() << "{work}tmp/"
                                                           << "den ligger ikke i programmets egen mappe {base}";
    QTest::newRow("the default folder is a link out of the tree")
        << "" << QStringList{"{base}tmp>{root}Dokumenter"} << "{root}Dokumenter/"
        << "{base}tmp er en symbolsk lenke";
    // The last folder is a real one; it is a folder above it that is a link. The warning names
    // that link and not the folder that was asked for.
    QTest::newRow("a link on the way out of the tree")
        << "{base}lenke/TMP/" << QStringList{"{base}lenke>{root}ute"} << "{root}ute/TMP/"
        << "{base}lenke er en symbolsk lenke";
    // The link stays within the tree, but following it would empty data/, which is not a temporary
    // folder. Links are therefore refused whatever they lead to.
    QTest::newRow("a link to another folder of the tree") << "" << QStringList{"{base}tmp>{base}data"} << "{base}data/"
                                                          << "{base}tmp er en symbolsk lenke";
    QTest::newRow("the default folder") << "" << QStringList() << "{base}tmp/"
                                        << "";
    QTest::newRow("a folder deeper in the tree") << "{base}data/tmp" << QStringList() << "{base}data/tmp/"
                                                 << "";
}

void TestHousekeeping::programTemporaryFolderOnlyInsideItsTree()
{
    QFETCH(QString, configured);
    QFETCH(QStringList, links);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    TestEnvironment env;
    // Takes its text by value, so the string from the table is left as it was and can be expanded
    // again for the warning.
    const auto expand = [&env](QString text) {
        return text.replace(QStringLiteral("{base}"), env.appDataBase())
            .replace(QStringLiteral("{root}"), env.root())
            .replace(QStringLiteral("{work}"), env.workFolder());
    };
    QVERIFY(QDir().mkpath(env.appDataBase() + QStringLiteral("data")));
    // Has to exist for the path {root}tmp/../Dokumenter/ to work: the system goes through each
    // folder named, and ".." after a missing one leads nowhere. Without it the documents would
    // survive for the wrong reason.
    QVERIFY(QDir().mkpath(env.root() + QStringLiteral("tmp")));
    // Not made when the row puts a link at this place, since a link cannot be made where the name
    // is taken.
    if (links.filter(QStringLiteral("{base}tmp>")).isEmpty())
        QVERIFY(QDir().mkpath(env.appDataBase() + QStringLiteral("tmp")));
    makeFile(expand(target) + QStringLiteral("dokument.txt"));
    // In "link>target" the part before ">" is the link and the part after it the target, while
    // makeLink() wants the target first.
    for (const QString &link : links)
        makeLink(expand(link.section(QLatin1Char('>'), 1)), expand(link.section(QLatin1Char('>'), 0, 0)));
    OpenSettings();
    LoggingEnabled = true;
    if (!configured.isEmpty()) {
        SelectSection(QStringLiteral("FOLDERS"));
        WriteSettingString(QStringLiteral("tmp_folder"), expand(configured));
        SelectStandardSection();
    }

    CleanTemporaryFolders(false);

    QCOMPARE(contentsOf(expand(target)).isEmpty(), reason.isEmpty());
    QStringList expected{QStringLiteral("Sletter midlertidige filer opprettet av Tavlund programmer")};
    if (!reason.isEmpty()) {
        // The warning shows the folder as configured, with a separator added if it has none: "tmp"
        // is shown as "tmp/" and is not turned into an absolute path.
        const QString folder = configured.isEmpty() ? env.appDataBase() + QStringLiteral("tmp/")
                                                    : expand(configured) + (configured.endsWith('/') ? "" : "/");
        expected.append(QStringLiteral("ADVARSEL: Den midlertidige mappen %1 blir ikke tømt fordi %2.")
                            .arg(folder, expand(reason)));
    }
    QCOMPARE(logMessages(), expected);
    QCOMPARE(WarningCount, reason.isEmpty() ? 0 : 1);
}

void TestHousekeeping::shortcutWrittenTwiceKeepsForeignKeys_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("section");
    // The order matters: it is compared with the order of the keys in the finished file.
    QTest::addColumn<QStringList>("ownKeys"); // "key=value", in the order written
    QTest::addColumn<bool>("executable");
    QTest::newRow("launcher") << "launcher"
                              << "kodeskrin_2.desktop"
                              << "Desktop Entry"
                              << QStringList{"Type=Application", "Name=KodeSkrin", "Exec=/opt/tavlund/kodeskrin_2",
                                             "Icon=application-x-executable"}
                              << true;
    QTest::newRow("internet shortcut") << "internet"
                                       << "kodeskrin_2.exe.URL"
                                       << "InternetShortcut"
                                       << QStringList{"URL=file:////opt/tavlund/kodeskrin_2.exe", "IconIndex=0",
                                                      "IconFile=/opt/tavlund/kodeskrin_2.exe"}
                                       << false;
}

void TestHousekeeping::shortcutWrittenTwiceKeepsForeignKeys()
{
    QFETCH(QString, form);
    QFETCH(QString, fileName);
    QFETCH(QString, section);
    QFETCH(QStringList, ownKeys);
    QFETCH(bool, executable);
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("skrivebord/");
    const ShortcutFile shortcut = form == QLatin1String("launcher")
                                      ? DesktopLauncher(QStringLiteral("/opt/tavlund/kodeskrin_2"), "KodeSkrin")
                                      : InternetShortcut(QStringLiteral("/opt/tavlund/kodeskrin_2.exe"));
    QCOMPARE(shortcut.fileName, fileName);

    // A file that another program made, with an old value of one of the shortcut's own keys.
    const QString ownKey = ownKeys.first().section(QLatin1Char('='), 0, 0);
    makeFile(folder + fileName,
             ("[" + section + "]\r\nComment=fremmed\r\n" + ownKey + "=gammel\r\n[Annet]\r\nX=1\r\n").toUtf8());
    WriteShortcut(folder, shortcut);
    // The second time all keys are already there. Each must be replaced and not added once more,
    // or the list of keys below would be longer than expected.
    WriteShortcut(folder, shortcut);

    // Hidden files are listed too, so a temporary file left behind by either write would show up.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
    const IniDocument written(folder + fileName);
    QCOMPARE(written.sectionNames(), QStringList({section, "Annet"}));
    QStringList keys;
    for (const QString &key : written.keys(section))
        keys.append(key + QLatin1Char('=') + written.value(section, key));
    // The foreign key and section stay; the own key keeps its place with its new value.
    QStringList expected = ownKeys;
    // The foreign key was first in the old file and stays first. The old own key came second and
    // is also the first of the own keys, so the others follow it: Comment, Type, Name, Exec, Icon
    // for the launcher.
    expected.insert(0, QStringLiteral("Comment=fremmed"));
    QCOMPARE(keys, expected);
    QCOMPARE(written.value(QStringLiteral("Annet"), QStringLiteral("X")), QStringLiteral("1"));
    QCOMPARE(QFileInfo(folder + fileName).isExecutable(), executable);
}

void TestHousekeeping::launcherStartsThePathAsIs_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec"); // the value as it stands in the file
    QTest::newRow("plain") << "/opt/tavlund/kodeskrin_2"
                           << "/opt/tavlund/kodeskrin_2";
    // A blank would split the command in two, so the whole path is put in quotes.
    QTest::newRow("blank") << "/opt/tavlund 2/kodeskrin_2"
                           << "\"/opt/tavlund 2/kodeskrin_2\"";
    // Two layers of escaping are at work. Inside quotes "$" becomes "\$" and "\" becomes "\\"; the
    // rules for values in the file then double each backslash. In the file the dollar sign thus
    // has two backslashes before it, and the one backslash has become four.
    QTest::newRow("dollar and backslash") << "/opt/a$b\\c/kodeskrin_2"
                                          << "\"/opt/a\\\\$b\\\\\\\\c/kodeskrin_2\"";
    // A percent sign starts a field code in Exec, so a literal one is written twice. It needs no
    // quotes.
    QTest::newRow("percent") << "/opt/100%/kodeskrin_2"
                             << "/opt/100%%/kodeskrin_2";
}

void TestHousekeeping::launcherStartsThePathAsIs()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    const ShortcutFile launcher = DesktopLauncher(path, QStringLiteral("KodeSkrin"));
    // Exec is the third key, after Type and Name, so a change in the order of the keys must be
    // followed here.
    QCOMPARE(launcher.keys.at(2), std::make_pair(QStringLiteral("Exec"), exec));
}

void TestHousekeeping::desktopShortcut_data()
{
    QTest::addColumn<QByteArray>("userDirs"); // the user's xdg-user-dirs file; empty for none
    QTest::addColumn<QString>("desktop");     // below the test's home folder
    QTest::addColumn<bool>("desktopExists");
    QTest::newRow("default desktop") << QByteArray() << "Desktop" << true;
    // $HOME in this file stands for the test's home folder, so the desktop is expected at
    // profile/Skrivebord/.
    QTest::newRow("named by the user's folders")
        << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Skrivebord\"\n") << "Skrivebord" << true;
    QTest::newRow("no desktop folder") << QByteArray() << "Desktop" << false;
}

void TestHousekeeping::desktopShortcut()
{
    QFETCH(QByteArray, userDirs);
    QFETCH(QString, desktop);
    QFETCH(bool, desktopExists);
    TestEnvironment env;
    const QString home = env.root() + QStringLiteral("profile/");
    if (!userDirs.isEmpty())
        makeFile(home + QStringLiteral(".config/user-dirs.dirs"), userDirs);
    const QString folder = home + desktop + QLatin1Char('/');
    if (desktopExists)
        QVERIFY(QDir().mkpath(folder));

    // The path is expected even in the row where the folder does not exist: finding the desktop
    // and checking that it is there are separate matters.
    QCOMPARE(DesktopFolder(), folder);
    const QString file = folder + QFileInfo(ExecutablePath()).fileName() + QStringLiteral(".desktop");
    try {
        CreateDesktopShortcut();
        // Reached only when nothing was thrown, so with no desktop folder this check fails the
        // test. Success without a file must not pass unnoticed.
        QVERIFY(desktopExists);
    } catch (const KodeskrinError &error) {
        QVERIFY2(!desktopExists, qPrintable(error.text()));
        // The error has to name the file that could not be written, so the user can see which
        // folder is missing.
        QVERIFY2(error.text().contains(file), qPrintable(error.text()));
    }
    QCOMPARE(QFileInfo(file).isFile(), desktopExists);
    if (desktopExists) {
        const IniDocument launcher(file);
        // The value is compared with the bare path, so this holds as long as the test program lies
        // at a path with no blank, percent sign or other character that Exec would quote or
        // double.
        QCOMPARE(launcher.value(QStringLiteral("Desktop Entry"), QStringLiteral("Exec")), ExecutablePath());
        QCOMPARE(launcher.value(QStringLiteral("Desktop Entry"), QStringLiteral("Name")),
                 QCoreApplication::applicationName());
    }
}

// Makes a QCoreApplication and no graphical one, so these tests run without a display. The busy
// cursor is observed through its handler instead.
QTEST_GUILESS_MAIN(TestHousekeeping)
#include "test_housekeeping.moc"
