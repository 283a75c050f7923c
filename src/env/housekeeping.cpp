#include "env/housekeeping.h"

#include "env/busycursor.h"
#include "env/common.h"
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/inidocument.h"
#include "env/machinefacts.h"
#include "env/settings.h"
#include "platform/folders.h"
#include "platform/shortcut.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace {

std::string systemPath(const QString &path) { return QFile::encodeName(path).toStdString(); }

QString fromSystem(const std::string &name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

QString withClosingSeparator(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool passesTest(const QString &path, const QString &mark, qsizetype longerThan)
{
    return path.size() > longerThan && QLocale().toUpper(path).contains(mark);
}

bool isLinkOrJunction(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymbolicLink() || info.isJunction();
}

// Why `folder`, the program's temporary folder as the settings name it, is not one the cleanup
// may empty, as the end of a Norwegian sentence; empty when it may. The settings can name any
// folder, so only a folder inside the program's own tree under the application-data folder is
// emptied, judged on the path as the file system resolves it: no "..", no symbolic link or
// junction from the tree's base down to the folder itself. Where the base lies (APPDATA and the
// folders above it) is the user's own arrangement and is taken as it is.
QString whyNotOwnTemporaryFolder(const QString &folder)
{
    // The text as given: a file name object would fold the ".." away before it could be seen.
    const QString given = QDir::fromNativeSeparators(folder);
    if (given.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QStringLiteral("stien inneholder \"..\"");
    const QString path = QDir::isAbsolutePath(given) ? given : QDir::currentPath() + QLatin1Char('/') + given;
    const QString base = QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(AppDataBase()).absoluteFilePath()));
    const QString cleaned = QDir::cleanPath(path);
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity names = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity names = Qt::CaseSensitive;
#endif
    if (!cleaned.startsWith(base + QLatin1Char('/'), names))
        return QStringLiteral("den ligger ikke i programmets egen mappe %1").arg(AppDataBase());
    QString step = base;
    for (const QString &part : cleaned.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        step += QLatin1Char('/') + part;
        if (isLinkOrJunction(step))
            return QStringLiteral("%1 er en symbolsk lenke").arg(step);
    }
    return QString();
}

void deleteEntries(const platform::OpenFolder &dir, const QString &folder);

// Removes the sub-folder `name` of `parent` with everything in it; `folder` is its path.
void deleteSubTree(const platform::OpenFolder &parent, const std::string &name, const QString &folder)
{
    BusyCursor busy;
    if (VerboseEnabled)
        WriteLogLine(QStringLiteral("Sletter mappen ") + folder);
    {
        int error = 0;
        const platform::OpenFolder dir = parent.openSubFolder(name, &error);
        if (dir.isOpen())
            deleteEntries(dir, folder);
    }
    if (parent.removeSubFolder(name) != 0)
        WriteLogLine(QStringLiteral("FEIL: kan ikke slette mappen ") + folder);
}

void deleteFile(const platform::OpenFolder &dir, const platform::FolderEntry &entry, const QString &path)
{
    // A read-only file is made writable first, as Windows will not delete it otherwise. Never
    // through a link: that would change the rights of a file outside the folder.
    if (entry.kind == platform::EntryKind::File && entry.readOnly)
        dir.makeWritable(entry.name);
    if (VerboseEnabled)
        WriteLogLine(QStringLiteral("Sletter ") + path);
    if (dir.removeFile(entry.name) != 0)
        WriteLogLine(QStringLiteral("FEIL: kan ikke slette filen ") + path);
}

void deleteEntries(const platform::OpenFolder &dir, const QString &folder)
{
    for (const platform::FolderEntry &entry : dir.entries()) {
        const QString path = folder + fromSystem(entry.name);
        if (entry.kind == platform::EntryKind::Folder) {
            deleteSubTree(dir, entry.name, path + QLatin1Char('/'));
        } else if (entry.kind == platform::EntryKind::Link && entry.linkToFolder) {
            // The link goes; the folder it points to, which may lie anywhere, is not entered.
            if (dir.removeFile(entry.name) != 0)
                WriteLogLine(QStringLiteral("FEIL: kan ikke slette mappen ") + path + QLatin1Char('/'));
        } else {
            deleteFile(dir, entry, path);
        }
    }
}

// Quotes a path for the "Exec" key of a launcher: reserved characters put it in double quotes,
// inside which '"', '`', '$' and '\' are escaped; "%" is doubled; then the key's own escapes apply.
QString launcherExecValue(const QString &path)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument = path;
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool quote = false;
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    if (quote) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = quoted + QLatin1Char('"');
    }
    QString value;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

} // namespace

void CleanTemporaryFolders(bool includeSystem)
{
    WriteLogLine(QStringLiteral("Sletter midlertidige filer opprettet av Tavlund programmer"));
    const QString programTemp = tavlundpath(QStringLiteral("tmp"));
    if (passesTest(programTemp, QStringLiteral("TMP"), 3)) {
        const QString refusal = whyNotOwnTemporaryFolder(programTemp);
        if (refusal.isEmpty())
            EmptyFolder(programTemp);
        else
            WriteLogLine(QStringLiteral("ADVARSEL: Den midlertidige mappen %1 blir ikke tømt fordi %2.")
                             .arg(programTemp, refusal));
    }
    if (!includeSystem)
        return;

    const QString userTemp = TempFolder() + QLatin1Char('/');
    if (passesTest(userTemp, QStringLiteral("TEMP"), 3)) {
        WriteLogLine(QStringLiteral("Sletter midlertidige filer i Windows"));
        EmptyFolder(userTemp);
        EmptyFolder(EnvironmentValue(QStringLiteral("WINDIR")) + QStringLiteral("/temp/"));
    }
    const QString spool = PrinterSpoolFolder();
    if (passesTest(spool, QStringLiteral("SPOOL"), 0)) {
        WriteLogLine(QStringLiteral("Sletter skriverkøer"));
        EmptyFolder(spool);
    }
}

void EmptyFolder(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString folder = withClosingSeparator(path);
    // A folder that is itself a link is not followed either: what it points to may be anything.
    if (folder.size() >= 7 && QFileInfo(folder).isDir() && !platform::isLink(systemPath(folder)))
        DeleteTree(folder, folder);
}

void DeleteTree(const QString &folder, const QString &top)
{
    BusyCursor busy;
    if (VerboseEnabled)
        WriteLogLine(QStringLiteral("Sletter mappen ") + folder);
    {
        int error = 0;
        const platform::OpenFolder dir = platform::OpenFolder::open(systemPath(folder), &error);
        if (dir.isOpen())
            deleteEntries(dir, folder);
    }
    if (folder != top && platform::removeFolder(systemPath(folder)) != 0)
        WriteLogLine(QStringLiteral("FEIL: kan ikke slette mappen ") + folder);
}

ShortcutFile InternetShortcut(const QString &executable)
{
    const std::u16string path = executable.toStdU16String();
    ShortcutFile shortcut{QString::fromStdU16String(platform::internetShortcutFileName(path)),
                          QString::fromStdU16String(platform::internetShortcutSection),
                          {},
                          false};
    for (const auto &[key, value] : platform::internetShortcutKeys(path))
        shortcut.keys.append({QString::fromStdU16String(key), QString::fromStdU16String(value)});
    return shortcut;
}

ShortcutFile DesktopLauncher(const QString &executable, const QString &name)
{
    return {QFileInfo(executable).fileName() + QStringLiteral(".desktop"),
            QStringLiteral("Desktop Entry"),
            {{QStringLiteral("Type"), QStringLiteral("Application")},
             {QStringLiteral("Name"), name},
             {QStringLiteral("Exec"), launcherExecValue(executable)},
             {QStringLiteral("Icon"), QStringLiteral("application-x-executable")}},
            true};
}

void WriteShortcut(const QString &folder, const ShortcutFile &shortcut)
{
    const QString fileName = withClosingSeparator(folder) + shortcut.fileName;
    IniDocument document(fileName);
    for (const auto &[key, value] : shortcut.keys)
        document.setValue(shortcut.section, key, value);
    const int error = document.flush(FilePrivacy::Shared);
    if (error != 0)
        throw KodeskrinError(fileCreateErrorText(fileName, error));
    if (shortcut.executable) {
        QFile file(fileName);
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    }
}

void CreateDesktopShortcut()
{
    const QString executable = ExecutablePath();
#ifdef Q_OS_WIN
    // Through the Windows profile calls, as every Windows program writes such a file.
    const QString fileName = QDir::toNativeSeparators(DesktopFolder() + InternetShortcut(executable).fileName);
    const int error = platform::writeInternetShortcut(fileName.toStdU16String(), executable.toStdU16String());
    if (error != 0)
        throw KodeskrinError(fileCreateErrorText(fileName, error));
#else
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QFileInfo(executable).completeBaseName();
    WriteShortcut(DesktopFolder(), DesktopLauncher(executable, name));
#endif
}

QString DesktopFolder()
{
#ifdef Q_OS_WIN
    return EnvironmentValue(QStringLiteral("USERPROFILE")) + QStringLiteral("/Skrivebord/");
#else
    // The desktop the user's session names (xdg-user-dirs), else "Desktop" in the home folder.
    return withClosingSeparator(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
#endif
}
