#include "env/startup.h"

#include "env/common.h"
#include "env/eventlog.h"
#include "env/settings.h"

#include <QFileInfo>

namespace {

bool g_installRequested = false;
QString g_ipOverride;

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

QString IpOverride() { return g_ipOverride; }

void SetIpOverride(const QString &address) { g_ipOverride = address; }

void ResetStartupModule()
{
    g_installRequested = false;
    g_ipOverride.clear();
}

void StartEnvironment(const QStringList &arguments)
{
    g_installRequested = false;
    readCommandLine(arguments);

    // The user name is fixed here for the whole run, so "--user" has to be read before.
    OpenSettings();

    LoggingEnabled = ReadSettingBool(QStringLiteral("LogToFile"));
    if (ReadSettingBool(QStringLiteral("ClearLogFileOnStartup")))
        ClearLog();
    if (QFileInfo(LogFileName).isFile())
        LoadLogFile();

    LogFolder = ResolveLogFolder();
    // "--debug" and "-install" have the last word on verbose logging; the setting only counts
    // when neither was given.
    if (!VerboseEnabled)
        VerboseEnabled = ReadSettingBool(QStringLiteral("VerboseLogging")) && LoggingEnabled;

    if (LoggingEnabled) {
        WriteLogLine(QStringLiteral("START: ") + ExecutablePath());
        WriteLogLine(QStringLiteral("INIFIL: ") + SettingsFileName());
        WriteLogLine(QStringLiteral("BRUKER: ") + CurrentUserName());
    }
}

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
