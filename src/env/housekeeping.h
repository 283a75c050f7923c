#pragma once
// Work on the user's disk outside the program's own files: the cleanup of temporary folders at
// start-up and the desktop shortcut.
//
// The cleanup empties whole trees, so it is guarded: only folders whose path passes its test are
// emptied, a folder path must be at least 7 characters long with its closing separator, the top
// folder itself is kept, and a symbolic link is removed but never followed (neither into a
// folder, nor to change a file's rights). Failures are logged and the next entry is tried.
#include <QList>
#include <QString>
#include <utility>

// Empties the program's temporary folder and, with `includeSystem`, the user's and the system's
// temporary folders and the printer spool folder, each only when its path passes its test. The
// program's folder, which the settings name, must moreover lie inside the program's own tree
// under the application-data folder, with no ".." and no symbolic link on the way down from the
// tree's base; one that does not is left alone, and the log says why ("ADVARSEL: ").
void CleanTemporaryFolders(bool includeSystem);
// Deletes everything inside `path`, keeping `path` itself, when the path is long enough and is a
// folder (not a link to one).
void EmptyFolder(const QString &path);
// Deletes what `folder` (ending with a separator) holds and, unless it is `top`, the folder itself.
void DeleteTree(const QString &folder, const QString &top);

// A shortcut file on the desktop: its name, its section and its keys in the order written.
struct ShortcutFile {
    QString fileName;
    QString section;
    QList<std::pair<QString, QString>> keys;
    bool executable = false; // desktops start only launchers their owner may execute
};

// The Windows Internet shortcut "x.exe.URL" to `executable`.
ShortcutFile InternetShortcut(const QString &executable);
// The freedesktop launcher "x.desktop" that starts `executable` under the title `name`.
ShortcutFile DesktopLauncher(const QString &executable, const QString &name);
// Writes `shortcut` into `folder`: the file is created when missing; in an existing file only the
// shortcut's own keys are replaced. Throws KodeskrinError naming the file when it cannot be written.
void WriteShortcut(const QString &folder, const ShortcutFile &shortcut);

// Writes the shortcut to the running program on the user's desktop (the form the system uses).
void CreateDesktopShortcut();
// The user's desktop folder, ending with a separator.
QString DesktopFolder();
