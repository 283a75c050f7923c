#include "env/machinefacts.h"

#include "env/common.h"
#include "env/eventlog.h"
#include "env/settings.h"
#include "platform/machine.h"
#include "platform/registry.h"

#include <QFileInfo>
#include <iterator>
#include <optional>

namespace {

using platform::RegistryRoot;
using platform::RegistryValueKind;

QString g_ipOverride;

const std::u16string tcpipKey = u"System\\CurrentControlSet\\Services\\TCPIP\\Parameters";
const std::u16string interfacesKey = tcpipKey + u"\\Interfaces";
const QString noAddress = QStringLiteral("0.0.0.0");

// A value that is plain text; anything else (missing, a list of texts, a number) gives nothing.
std::optional<QString> readText(RegistryRoot root, const std::u16string &key, const std::u16string &name)
{
    const platform::RegistryValue value = platform::currentRegistry().readValue(root, key, name);
    if (value.kind != RegistryValueKind::Text)
        return std::nullopt;
    return QString::fromStdU16String(value.text);
}

QString readTextOrEmpty(RegistryRoot root, const std::u16string &key, const std::u16string &name)
{
    return readText(root, key, name).value_or(QString());
}

} // namespace

QString IpOverride() { return g_ipOverride; }

void SetIpOverride(const QString &address) { g_ipOverride = address; }

QString MachineName()
{
    return readTextOrEmpty(RegistryRoot::LocalMachine,
                           u"System\\CurrentControlSet\\Control\\ComputerName\\ComputerName", u"ComputerName");
}

QString NetworkDomain()
{
    const QString domain = readTextOrEmpty(RegistryRoot::LocalMachine, tcpipKey, u"Domain");
    if (!domain.isEmpty())
        return domain;
    return readTextOrEmpty(RegistryRoot::LocalMachine, tcpipKey, u"DhcpDomain");
}

QString LocalIpAddress()
{
    if (!g_ipOverride.isEmpty())
        return g_ipOverride;
    // Outside a domain the machine's address is not told.
    if (NetworkDomain().isEmpty())
        return QString();

    const auto usable = [](const QString &address) { return !address.isEmpty() && address != noAddress; };
    const platform::RegistryReader &registry = platform::currentRegistry();
    for (const std::u16string &name : registry.subKeyNames(RegistryRoot::LocalMachine, interfacesKey)) {
        const std::u16string key = interfacesKey + u"\\" + name;
        // An address stored as a list of texts cannot be read as one text and counts as none.
        QString address = readText(RegistryRoot::LocalMachine, key, u"DhcpIPAddress").value_or(noAddress);
        if (!usable(address))
            address = readText(RegistryRoot::LocalMachine, key, u"IPAddress").value_or(noAddress);
        if (usable(address))
            return address;
    }
    return noAddress;
}

QString PrinterSpoolFolder()
{
    return readTextOrEmpty(RegistryRoot::LocalMachine, u"System\\CurrentControlSet\\Control\\Print\\Printers",
                           u"DefaultSpoolDirectory");
}

QString NotesDataFolder()
{
    return readTextOrEmpty(RegistryRoot::CurrentUser, u"Software\\Lotus\\Notes\\Installer", u"DATADIR");
}

QString HostsFolder()
{
    const QString windows = EnvironmentValue(QStringLiteral("WINDIR"));
    const QString folder = windows + NativeFolderPath(QStringLiteral("\\system32\\drivers\\etc"));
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
    static const char *const platformNames[] = {"Windows Win32", "Windows 95/98/ME", "Windows NT/2000/XP",
                                                "Ukjent",        "Ukjent 2",         "Ukjent 3"};
    QString name;
    if (!version.systemName.empty())
        name = QString::fromStdU16String(version.systemName);
    else if (version.platform >= 0 && version.platform < int(std::size(platformNames)))
        name = QString::fromLatin1(platformNames[version.platform]);
    else
        name = QStringLiteral("Ukjent");
    return name + QStringLiteral(" Version: %1.%2 Build: %3").arg(version.major).arg(version.minor).arg(version.build);
}

QString WindowsVersionText() { return WindowsVersionText(platform::osVersion()); }

void WriteLoginLine()
{
    WriteLogLine(QStringLiteral("LOGIN: ") + LogonUserName() + QStringLiteral("  node: ") + MachineName() +
                 QLatin1Char('.') + NetworkDomain() + QStringLiteral(" IP:") + LocalIpAddress());
}
