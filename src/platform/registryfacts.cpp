/*
 * Works out facts about the machine, its network and its user from the reader the caller passes,
 * keeping no changing state. Values pass through readText, which tells text from everything else,
 * and mostly through readTextOrEmpty, where a missing value and a stored empty text look the same.
 * localIpAddress depends on networkDomain before it looks at an interface, and logonUserName alone
 * can turn to the environment.
 */
#include "platform/registryfacts.h"

#include "platform/environment.h"

#include <optional>

namespace platform::facts {

namespace {

const std::u16string computerNameKey = u"System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
const std::u16string tcpipKey = u"System\\CurrentControlSet\\Services\\TCPIP\\Parameters";
const std::u16string interfacesKey = tcpipKey + u"\\Interfaces";
const std::u16string printersKey = u"System\\CurrentControlSet\\Control\\Print\\Printers";
const std::u16string notesKey = u"Software\\Lotus\\Notes\\Installer";
const std::u16string logonKey = u"Network\\Logon";
const std::u16string noAddress = u"0.0.0.0";

// A value that is plain text; anything else (missing, a list of texts, a number) gives nothing.
std::optional<std::u16string> readText(const RegistryReader &registry, RegistryRoot root, const std::u16string &key,
                                       const std::u16string &name)
{
    RegistryValue value = registry.readValue(root, key, name);
    // The kind is tested, not the text, so an empty text that is stored still counts as found.
    if (value.kind != RegistryValueKind::Text)
        return std::nullopt;
    return std::move(value.text);
}

std::u16string readTextOrEmpty(const RegistryReader &registry, RegistryRoot root, const std::u16string &key,
                               const std::u16string &name)
{
    return readText(registry, root, key, name).value_or(std::u16string());
}

bool usable(const std::u16string &address) { return !address.empty() && address != noAddress; }

} // namespace

std::u16string machineName(const RegistryReader &registry)
{
    return readTextOrEmpty(registry, RegistryRoot::LocalMachine, computerNameKey, u"ComputerName");
}

std::u16string networkDomain(const RegistryReader &registry)
{
    const std::u16string domain = readTextOrEmpty(registry, RegistryRoot::LocalMachine, tcpipKey, u"Domain");
    // An empty "Domain" counts as missing, so the domain handed out by the network still gets its
    // turn.
    if (!domain.empty())
        return domain;
    return readTextOrEmpty(registry, RegistryRoot::LocalMachine, tcpipKey, u"DhcpDomain");
}

std::u16string localIpAddress(const RegistryReader &registry)
{
    // Outside a domain the machine's address is not told.
    if (networkDomain(registry).empty())
        return {};
    for (const std::u16string &name : registry.subKeyNames(RegistryRoot::LocalMachine, interfacesKey)) {
        // The reader lists bare sub-key names, so the full path is put together again for each
        // lookup.
        const std::u16string key = interfacesKey + u"\\" + name;
        // An address stored as a list of texts cannot be read as one text and counts as none.
        std::u16string address =
            readText(registry, RegistryRoot::LocalMachine, key, u"DhcpIPAddress").value_or(noAddress);
        if (!usable(address))
            address = readText(registry, RegistryRoot::LocalMachine, key, u"IPAddress").value_or(noAddress);
        if (usable(address))
            return address;
    }
    // Differs from the empty result above: there is a domain, but no interface has a usable
    // address.
    return noAddress;
}

std::u16string printerSpoolFolder(const RegistryReader &registry)
{
    return readTextOrEmpty(registry, RegistryRoot::LocalMachine, printersKey, u"DefaultSpoolDirectory");
}

std::u16string notesDataFolder(const RegistryReader &registry)
{
    return readTextOrEmpty(registry, RegistryRoot::CurrentUser, notesKey, u"DATADIR");
}

std::u16string logonUserName(const RegistryReader &registry)
{
    // A value that is missing, or is not text, names nobody.
    if (registry.keyExists(RegistryRoot::LocalMachine, logonKey))
        return readTextOrEmpty(registry, RegistryRoot::LocalMachine, logonKey, u"Username");
    // Reached only when the key itself is absent; a key without the value does not lead here.
    return environmentValue(u"USERNAME");
}

} // namespace platform::facts
