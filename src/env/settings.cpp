#include "env/settings.h"

#include "env/common.h"
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/fileowner.h"
#include "env/inidocument.h"
#include "env/messages.h"
#include "platform/registry.h"
#include "platform/registryfacts.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <exception>
#include <map>
#include <memory>
#include <utility>

namespace {

const QString standardSection = QStringLiteral("STANDARD");
const QString iniVersion = QStringLiteral("5.36");
const QString settingsBaseName = QStringLiteral("tavlund.ini");

struct SettingsState {
    std::unique_ptr<IniDocument> document;
    QString fileName = QStringLiteral("tavlund.ini");
    QString folder;
    QString section = QStringLiteral("STANDARD");
    QString userOverride;
    QString userNameCache; // as chosen, before upper-casing; fixed by the first CurrentUserName
    bool userFileNameReported = false;
    // What OpenSettings had to tell the log before the log was running.
    QStringList openNotes;
    // The settings files the user has been told this run could not be written (or read).
    QSet<QString> unsavedReported;

    // While start-up holds the writes back: the main document while a per-user one stands in for
    // it, the per-user documents opened so far, and the files a flush found due.
    bool holding = false;
    std::unique_ptr<IniDocument> heldMain;
    std::map<QString, std::unique_ptr<IniDocument>> heldUserDocuments;
    QSet<QString> due;
};

SettingsState &state()
{
    static SettingsState s;
    return s;
}

QString withTrailingSeparator(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool isFolder(const QString &path) { return QFileInfo(path).isDir(); }

// The folder part of a file path, ending with a separator.
QString folderOf(const QString &filePath) { return withTrailingSeparator(QFileInfo(filePath).path()); }

// An absolute path with "." and ".." resolved; links are left as they are.
QString expandedPath(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

QString defaultSettingsFolder() { return AppDataBase() + QStringLiteral("etc/"); }

void openDocument(const QString &fileName) { state().document = std::make_unique<IniDocument>(fileName); }

// Why the settings file `path` found in the working folder may not be used, as the end of a
// Norwegian sentence, or empty when it may. Settings name the folders that the program writes
// into and empties, so a file that someone else could have put there or changed is not taken:
// it must belong to the user, and neither it nor its folder may be writable by others. For a
// link, the folder of the link and that of the file it leads to are both judged.
QString whyNotOwnSettingsFile(const QString &path)
{
    const FileOwnership file = OwnershipOf(path, true);
    if (!file.isRegularFile)
        return QStringLiteral("den ikke er en vanlig fil");
    if (!file.ownedByUser)
        return QStringLiteral("den tilhører en annen bruker");
    if (file.othersMayWrite)
        return QStringLiteral("andre enn eieren kan skrive i den");
    QStringList folders{QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath()};
    const QString target = QFileInfo(path).canonicalFilePath();
    if (!target.isEmpty())
        folders.append(QFileInfo(target).absolutePath());
    folders.removeDuplicates();
    for (const QString &folder : folders) {
        const FileOwnership owner = OwnershipOf(folder, true);
        if (!owner.ownedByUser && !owner.ownedBySystem)
            return QStringLiteral("mappen %1 tilhører en annen bruker").arg(folder);
        if (owner.othersMayWrite)
            return QStringLiteral("andre enn eieren kan skrive i mappen %1").arg(folder);
    }
    return QString();
}

// Tells the user, once per run and file, that settings could not be written to `fileName`; the
// log has the details. `error` is the system's error number, or 0 when the write broke off.
void reportUnsavedSettings(const QString &fileName, int error)
{
    if (state().unsavedReported.contains(fileName))
        return;
    state().unsavedReported.insert(fileName);
    const QString reason = error != 0 ? fileCreateErrorText(fileName, error)
                                      : QStringLiteral("Kan ikke skrive filen \"%1\".").arg(fileName);
    ShowErrorBox(reason + QStringLiteral("\nInnstillingene som er endret, er ikke lagret."));
}

// The five facts of the file's bookkeeping, under "CREATED_" or "MODIFIED_".
void writeBookkeeping(const QString &prefix)
{
    WriteSettingString(prefix + QStringLiteral("TIME"), LogTimeStamp(CurrentLogTime()));
    WriteSettingString(prefix + QStringLiteral("NAME"), state().fileName);
    WriteSettingString(prefix + QStringLiteral("PROGRAM"), ExecutablePath());
    WriteSettingString(prefix + QStringLiteral("USER"), CurrentUserName());
    WriteSettingString(prefix + QStringLiteral("INIVERSION"), iniVersion);
}

} // namespace

QString SettingsFileName() { return state().fileName; }
QString SettingsFolder() { return state().folder; }
QString CurrentSection() { return state().section; }
void SetUserOverride(const QString &name) { state().userOverride = name; }
IniDocument *SettingsDocument() { return state().document.get(); }

QString AppDataBase() { return EnvironmentValue(QStringLiteral("APPDATA")) + QStringLiteral("/Tavlund/"); }

QString UserFileNamePart(const QString &userName)
{
    // The name comes from the command line or the environment: whatever it holds, it names one
    // file in the settings folder and never another folder. Separators, control characters and
    // what a Windows file name cannot hold become "_"; so does a name that is only dots.
    QString part;
    for (const QChar c : userName.left(100))
        part += c.unicode() < 0x20 || QStringLiteral("/\\<>:\"|?*").contains(c) ? QLatin1Char('_') : c;
    if (!part.isEmpty() && part.count(QLatin1Char('.')) == part.size())
        part.fill(QLatin1Char('_'));
    return part.isEmpty() ? QStringLiteral("BRUKER") : part;
}

QString UserSettingsFile()
{
    const QString name = CurrentUserName();
    const QString part = UserFileNamePart(name);
    if (part != name && !state().userFileNameReported) {
        state().userFileNameReported = true;
        WriteLogLine(QStringLiteral("ADVARSEL: Brukernavnet \"%1\" kan ikke stå i et filnavn; brukerens "
                                    "innstillinger lagres i %2.INI i stedet.")
                         .arg(name, part));
    }
    return SettingsFolder() + part + QStringLiteral(".INI");
}

QString NativeFolderPath(const QString &path)
{
    QString native = path;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return native;
}

void OpenSettings()
{
    SettingsState &s = state();

    // A settings file in the working folder wins, so that a copy of the program can carry its own,
    // but only a file of the user's own that no one else can have changed.
    const QFileInfo local(QDir::current(), settingsBaseName);
    const QString refusal = local.isFile() ? whyNotOwnSettingsFile(local.absoluteFilePath()) : QString();
    if (local.isFile() && refusal.isEmpty())
        s.folder = folderOf(expandedPath(QStringLiteral("./") + settingsBaseName));
    else
        s.folder = defaultSettingsFolder();
    if (!isFolder(s.folder)) {
        s.folder = defaultSettingsFolder();
        QDir().mkpath(s.folder);
    }
    s.fileName = expandedPath(s.folder + settingsBaseName);
    s.folder = folderOf(s.fileName);

    if (!refusal.isEmpty()) {
        // The log is not running yet: start-up writes the note once it is (TakeOpenSettingsNotes).
        const QString refused = expandedPath(local.absoluteFilePath());
        s.openNotes.append(QStringLiteral("ADVARSEL: Innstillingsfilen %1 i arbeidsmappen blir ikke brukt fordi %2; "
                                          "programmet bruker %3 i stedet.")
                               .arg(refused, refusal, s.fileName));
        ShowMessageBox(QStringLiteral("ADVARSEL"),
                       QStringLiteral("Innstillingsfilen %1 i arbeidsmappen blir ikke brukt fordi %2.\n"
                                      "Programmet bruker sin egen innstillingsfil %3 i stedet.\n"
                                      "En innstillingsfil i arbeidsmappen blir bare brukt når den tilhører deg, og "
                                      "verken den eller mappen den ligger i kan endres av andre.")
                           .arg(refused, refusal, s.fileName));
    }

    const bool existed = QFileInfo::exists(s.fileName);
    openDocument(s.fileName);
    if (const int error = s.document->readError()) {
        // The run goes on with the defaults; the file stays as it is for the user to mend. This
        // is all the user hears of the file: that it is not written either goes without saying.
        s.unsavedReported.insert(s.fileName);
        ShowErrorBox(fileOpenErrorText(s.fileName, error) +
                     QStringLiteral("\nProgrammet bruker standardinnstillingene og skriver ikke over filen."));
    }

    SelectSection(QStringLiteral("INI_SELF"));
    if (!existed)
        writeBookkeeping(QStringLiteral("CREATED_"));
    writeBookkeeping(QStringLiteral("MODIFIED_"));
    SelectStandardSection();

    StoreFolder(QStringLiteral("etc"), s.folder);
}

QStringList TakeOpenSettingsNotes() { return std::exchange(state().openNotes, QStringList()); }

void SelectSection(const QString &name) { state().section = name; }

void SelectStandardSection() { state().section = standardSection; }

QString ReadSettingString(const QString &key)
{
    const IniDocument *document = SettingsDocument();
    return document ? document->value(state().section, key) : QString();
}

qint32 ReadSettingInteger(const QString &key)
{
    qint32 value = 0;
    return parseSettingInteger(ReadSettingString(key), &value) ? value : 0;
}

bool ReadSettingBool(const QString &key)
{
    qint32 value = 0;
    return parseSettingInteger(ReadSettingString(key), &value) && value != 0;
}

void WriteSettingString(const QString &key, const QString &text)
{
    if (IniDocument *document = SettingsDocument())
        document->setValue(state().section, key, text);
}

void WriteSettingInteger(const QString &key, qint32 value) { WriteSettingString(key, QString::number(value)); }

void WriteSettingBool(const QString &key, bool value)
{
    WriteSettingString(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

namespace {

bool flushDocument(IniDocument &document)
{
    // Settings files hold server passwords: readable by their owner only.
    const int error = document.flush(FilePrivacy::OwnerOnly);
    if (error == 0)
        return true;
    // Called at start before any window exists and around window placements: the run goes on
    // with the settings in memory; the log says why they did not reach the disk, and the user
    // hears of it once.
    WriteLogLine(QStringLiteral("FEIL: ") + fileCreateErrorText(document.fileName(), error));
    reportUnsavedSettings(document.fileName(), error);
    return false;
}

} // namespace

bool FlushSettings()
{
    IniDocument *document = SettingsDocument();
    if (!document)
        return false;
    if (state().holding) {
        state().due.insert(document->fileName());
        return true;
    }
    return flushDocument(*document);
}

void HoldSettingsWrites() { state().holding = true; }

bool SettingsWritesHeld() { return state().holding; }

bool ReleaseSettingsWrites()
{
    SettingsState &s = state();
    if (!s.holding)
        return true;
    if (s.heldMain)
        SwitchBackToMainSettings();
    s.holding = false;
    bool written = true;
    if (s.document && s.due.contains(s.document->fileName()))
        written = flushDocument(*s.document) && written;
    for (auto &[fileName, document] : s.heldUserDocuments)
        if (s.due.contains(fileName))
            written = flushDocument(*document) && written;
    s.heldUserDocuments.clear();
    s.due.clear();
    return written;
}

QString tavlundpath(const QString &name)
{
    const QString base = AppDataBase();
    if (name.isEmpty())
        return base;

    const QString remembered = CurrentSection();
    SelectSection(QStringLiteral("FOLDERS"));
    QString path = NativeFolderPath(ReadSettingString(name + QStringLiteral("_folder")));
    if (path.isEmpty())
        path = base + NativeFolderPath(name) + QLatin1Char('/');

    // Only folders of the program's own tree are made; a configured folder elsewhere (another
    // disk, a network share) is the administrator's, and "bin" is where the program is installed.
    if (!isFolder(path) && name != QLatin1String("bin") && path.contains(base)) {
        WriteLogLine(QStringLiteral("grunn_reg.tavlundpath(") + name + QStringLiteral("): Lager mappen ") + path);
        QDir().mkpath(path);
    }
    path = withTrailingSeparator(path);

    StoreFolder(name, path);
    FlushSettings();
    SelectSection(remembered);
    return path;
}

void StoreFolder(const QString &name, const QString &path)
{
    const QString remembered = CurrentSection();
    SelectSection(QStringLiteral("FOLDERS"));
    QString stored = NativeFolderPath(path);
    if (!stored.isEmpty())
        stored = withTrailingSeparator(stored);
    WriteSettingString(name + QStringLiteral("_folder"), stored);
    SelectSection(remembered);
}

QString ResolveLogFolder()
{
    const QString folder = tavlundpath(QStringLiteral("log"));
    if (!isFolder(folder)) {
        // A configured log folder that is gone (a network share, another disk): the log must have
        // somewhere to go, so the default folder takes its place.
        StoreFolder(QStringLiteral("log"), AppDataBase() + QStringLiteral("log/"));
        QDir().mkpath(tavlundpath(QStringLiteral("log")));
    }
    return tavlundpath(QStringLiteral("log"));
}

void CloseSettings()
{
    SettingsState &s = state();
    // Also a run that ends before its start-up did writes what it held.
    ReleaseSettingsWrites();
    const QFileInfo file(s.fileName);
    const bool readOnly = file.exists() && !file.isWritable();

    // Shutdown goes on whatever happens to the settings: the failure is logged and told. A file
    // made read-only is left alone on purpose, as its owner wants it kept as it is.
    int error = 0;
    bool failed = false;
    try {
        error = !readOnly && s.document ? s.document->flush(FilePrivacy::OwnerOnly) : 0;
        failed = error != 0;
    } catch (const std::exception &) {
        failed = true;
    }
    s.document.reset();
    if (failed) {
        WriteLogLine(QStringLiteral("INI-CRASH i GRUNN_REG.PAS: ") + s.fileName);
        reportUnsavedSettings(s.fileName, error);
    }

    if (VerboseEnabled) {
        if (readOnly)
            WriteLogLine(QStringLiteral("ADVARSEL: ") + s.fileName +
                         QStringLiteral(" er skrivebeskyttet og vil ikke bli lagret."));
        else
            WriteLogLine(QStringLiteral("Oppdaterer ") + s.fileName);
    }
}

void CloseSettingsUnwritten()
{
    SettingsState &s = state();
    s.holding = false;
    s.heldMain.reset();
    s.heldUserDocuments.clear();
    s.due.clear();
    s.document.reset();
}

QString CurrentUserName()
{
    SettingsState &s = state();
    if (s.userNameCache.isEmpty())
        s.userNameCache = s.userOverride.isEmpty() ? LogonUserName() : s.userOverride;
    if (s.userNameCache.isEmpty())
        s.userNameCache = QStringLiteral("BRUKER");
    return QLocale().toUpper(s.userNameCache);
}

QString LogonUserName()
{
    return QString::fromStdU16String(platform::facts::logonUserName(platform::currentRegistry()));
}

QString UserAtDomain() { return LogonUserName() + QLatin1Char('@') + EnvironmentValue(QStringLiteral("USERDOMAIN")); }

void SwitchToUserSettings()
{
    SettingsState &s = state();
    FlushSettings();
    if (s.holding) {
        s.heldMain = std::move(s.document);
        std::unique_ptr<IniDocument> &user = s.heldUserDocuments[UserSettingsFile()];
        s.document = user ? std::move(user) : std::make_unique<IniDocument>(UserSettingsFile());
        return;
    }
    s.document.reset();
    openDocument(UserSettingsFile());
}

void SwitchBackToMainSettings()
{
    SettingsState &s = state();
    FlushSettings();
    if (s.heldMain) {
        const QString userFile = s.document->fileName();
        s.heldUserDocuments[userFile] = std::move(s.document);
        s.document = std::move(s.heldMain);
        return;
    }
    s.document.reset();
    // Read anew: the main document then holds exactly what is on disk.
    openDocument(state().fileName);
}

void ResetSettingsModule() { state() = SettingsState(); }
