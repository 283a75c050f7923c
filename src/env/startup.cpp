#include "env/startup.h"

#include "env/common.h"
#include "env/eventlog.h"
#include "env/housekeeping.h"
#include "env/settingkeys.h"
#include "env/settings.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool g_installRequested = false;

// Every argument is looked at, also one that is the value of the switch before it; a switch that
// needs a value and stands last gets the empty value.
void readCommandLine(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const QString next = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (argument == QLatin1String("--debug")) {
            LoggingEnabled = true;
            VerboseEnabled = true;
        } else if (argument == QLatin1String("-install")) {
            g_installRequested = true;
            LoggingEnabled = true;
            VerboseEnabled = true;
        } else if (argument == QLatin1String("-ip")) {
            SetIpOverride(next);
        } else if (argument == QLatin1String("--user")) {
            SetUserOverride(next);
        }
    }
}

} // namespace

bool InstallRequested() { return g_installRequested; }

void ResetStartupModule()
{
    g_installRequested = false;
    SetIpOverride(QString());
}

const QStringList &FolderTreeNames()
{
    static const QStringList names{
        QStringLiteral("archive"),      QStringLiteral("backup"),       QStringLiteral("data"),
        QStringLiteral("data\\kvarta"), QStringLiteral("data\\vardo"),  QStringLiteral("data\\skjer"),
        QStringLiteral("data\\docs"),   QStringLiteral("data\\lomre"),  QStringLiteral("etc"),
        QStringLiteral("export"),       QStringLiteral("export\\xml"),  QStringLiteral("export\\pdf"),
        QStringLiteral("export\\csv"),  QStringLiteral("export\\html"), QStringLiteral("export\\html\\varer"),
        QStringLiteral("import"),       QStringLiteral("images"),       QStringLiteral("spool"),
        QStringLiteral("tmp"),          QStringLiteral("xml"),          QStringLiteral("log"),
        QStringLiteral("maler"),        QStringLiteral("maler\\docs"),  QStringLiteral("maler\\skjer"),
    };
    return names;
}

void mkdirsafe(const QString &path)
{
    const int error = platform::makeFolder(QFile::encodeName(path).toStdString());
    if (error == 0)
        WriteLogLine(QStringLiteral("Oppretter mappen ") + path);
    else
        WriteLogLine(QStringLiteral("FEIL: [mkdirsafe:%1] kan ikke opprette mappen ").arg(error) + path);
}

QString ProgramFolder()
{
    StoreFolder(QStringLiteral("bin"), QFileInfo(ExecutablePath()).absolutePath() + QLatin1Char('/'));
    return tavlundpath(QStringLiteral("bin"));
}

void BuildFolderTree()
{
    const QString bin = ProgramFolder();
    // The documentation lies beside the program's folder, or, for a program installed in a
    // system's "bin" folder, where that system keeps the documents of its programs; it is
    // recorded, not made.
    QString doc = QDir::cleanPath(bin + QStringLiteral(KODESKRIN_DOC_FROM_BIN));
    if (!QFileInfo(doc).isDir())
        doc = QDir::cleanPath(bin + QStringLiteral("../doc"));
    StoreFolder(QStringLiteral("doc"), doc);

    // A data folder chosen before the first start ("kodeskrin-cli datamappe", or by hand: often a
    // folder shared with colleagues) stays chosen; the tree's own "data" folder is made all the same.
    const QString chosenData = NativeFolderPath(SettingText(Setting::DataFolder));
    const bool keepChosenData = !chosenData.isEmpty() && QFileInfo(chosenData).isDir();

    const QString base = AppDataBase();
    if (!QFileInfo(base).isDir())
        QDir().mkpath(base);
    for (const QString &name : FolderTreeNames()) {
        const QString path = base + NativeFolderPath(name);
        mkdirsafe(path);
        if (!(keepChosenData && name == QLatin1String("data")))
            StoreFolder(name, path);
    }
}

void StartEnvironment(const QStringList &arguments)
{
    g_installRequested = false;
    readCommandLine(arguments);

    // The user name is fixed here for the whole run, so "--user" has to be read before.
    OpenSettings();

    // The first run, or an explicit installation, makes the application's folders.
    if (g_installRequested || !QFileInfo(AppDataBase() + QStringLiteral("data")).isDir())
        BuildFolderTree();

    LoggingEnabled = SettingFlag(Setting::LogToFile);
    if (SettingFlag(Setting::ClearLogFileOnStartup))
        ClearLog();
    if (QFileInfo(LogFileName).isFile())
        LoadLogFile();

    // "VerboseLogging" is read below, so the cleanup's detail lines come only with a switch.
    if (SettingFlag(Setting::DeleteTemporaryFiles))
        CleanTemporaryFolders(SettingFlag(Setting::DeleteSystemTemporaryFiles));

    LogFolder = ResolveLogFolder();
    // "--debug" and "-install" have the last word on verbose logging; the setting only counts
    // when neither was given.
    if (!VerboseEnabled)
        VerboseEnabled = SettingFlag(Setting::VerboseLogging) && LoggingEnabled;

    if (LoggingEnabled) {
        WriteLogLine(QStringLiteral("START: ") + ExecutablePath());
        WriteLogLine(QStringLiteral("INIFIL: ") + SettingsFileName());
        WriteLogLine(QStringLiteral("BRUKER: ") + CurrentUserName());
        if (VerboseEnabled)
            WriteLoginLine();
    }
    // What the opening of the settings had to say before the log was running (a settings file
    // in the working folder that was not used) comes after the start lines that name the file
    // used instead.
    for (const QString &note : TakeOpenSettingsNotes())
        WriteLogLine(note);
}

void StartEnvironmentQuietly(const QString &userOverride)
{
    g_installRequested = false;
    SetUserOverride(userOverride);
    // What a look-up of a folder would write to the settings is held back, and dropped at the end.
    HoldSettingsWrites();
    OpenSettings();
    LoggingEnabled = SettingFlag(Setting::LogToFile);
    LogFolder = ResolveLogFolder();
    VerboseEnabled = SettingFlag(Setting::VerboseLogging) && LoggingEnabled;
    for (const QString &note : TakeOpenSettingsNotes())
        WriteLogLine(note);
}

void StopEnvironmentQuietly() { CloseSettingsUnwritten(); }

void StopEnvironment()
{
    // The counters are read after closing, so that a warning from writing the settings is counted.
    CloseSettings();
    if (!VerboseEnabled)
        return;
    WriteLogLine(
        QStringLiteral("AVSLUTTER PROGRAM. %1 feilmeldinger og %2 advarsler").arg(ErrorCount).arg(WarningCount));
    if (HintCount > 0)
        WriteLogLine(QStringLiteral("Det ble gitt %1 hint i programmet").arg(HintCount));
}
