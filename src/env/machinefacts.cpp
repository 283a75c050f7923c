/*
 * Answers questions about the machine by passing the current registry to the platform layer and
 * turning its UTF-16 text into QString, or by reading environment variables. The one state kept
 * here is the address override, which LocalIpAddress() consults before the registry, so the login
 * line shows it too.
 */
#include "env/machinefacts.h"

#include "env/common.h"
#include "env/eventlog.h"
#include "env/settings.h"
#include "platform/osversion.h"
#include "platform/registry.h"
#include "platform/registryfacts.h"

#include <QFileInfo>

namespace {

QString g_ipOverride;

QString fromPlatform(const std::u16string &text) { return QString::fromStdU16String(text); }

} // namespace

QString IpOverride() { return g_ipOverride; }

void SetIpOverride(const QString &address) { g_ipOverride = address; }

QString MachineName() { return fromPlatform(platform::facts::machineName(platform::currentRegistry())); }

QString NetworkDomain() { return fromPlatform(platform::facts::networkDomain(platform::currentRegistry())); }

QString LocalIpAddress()
{
    if (!g_ipOverride.isEmpty())
        return g_ipOverride;
    return fromPlatform(platform::facts::localIpAddress(platform::currentRegistry()));
}

QString PrinterSpoolFolder() { return fromPlatform(platform::facts::printerSpoolFolder(platform::currentRegistry())); }

QString NotesDataFolder() { return fromPlatform(platform::facts::notesDataFolder(platform::currentRegistry())); }

QString HostsFolder()
{
    const QString windows = EnvironmentValue(QStringLiteral("WINDIR"));
    const QString folder = windows + NativeFolderPath(QStringLiteral("\\system32\\drivers\\etc"));
    // With WINDIR unset outside Windows this test normally fails and "/etc" is the answer; with
    // WINDIR set but no such subfolder, the WINDIR folder itself is returned.
    if (QFileInfo(folder).isDir())
        return folder;
#ifndef Q_OS_WIN
    // Without Windows the hosts file is the system's own.
    if (windows.isEmpty())
        return QStringLiteral("/etc");
#endif
    return windows;
}

QString TempFolder() { return EnvironmentValue(QStringLiteral("TEMP")); }

QString WindowsVersionText(const platform::OsVersion &version)
{
    return fromPlatform(platform::windowsVersionText(version));
}

QString WindowsVersionText() { return WindowsVersionText(platform::osVersion()); }

void WriteLoginLine()
{
    // The dot and the labels are written even when a part is empty: machine PC1 without a domain
    // or an override gives "node: PC1. IP:".
    WriteLogLine(QStringLiteral("LOGIN: ") + LogonUserName() + QStringLiteral("  node: ") + MachineName() +
                 QLatin1Char('.') + NetworkDomain() + QStringLiteral(" IP:") + LocalIpAddress());
}
