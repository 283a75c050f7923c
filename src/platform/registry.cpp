#include "platform/registry.h"

#include "platform/machine.h"

namespace platform {

namespace {

const std::u16string computerNameKey = u"System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
const std::u16string tcpipKey = u"System\\CurrentControlSet\\Services\\TCPIP\\Parameters";
const std::u16string interfacesKey = tcpipKey + u"\\Interfaces";
const std::u16string printersKey = u"System\\CurrentControlSet\\Control\\Print\\Printers";

RegistryValue textValue(const std::u16string &text)
{
    if (text.empty())
        return {};
    return {RegistryValueKind::Text, text};
}

// This machine's registry as far as the program reads it, answered from the running system at
// every call: the computer name is the host name, the TCP/IP parameters hold the DNS domain
// ("Domain") and the resolver's domain ("DhcpDomain"), "Interfaces" has one sub-key per IPv4
// address with the value "IPAddress", and the printers' spool folder is that of CUPS. Other keys
// ("Network\\Logon", the Lotus Notes key) do not exist here.
class PortableRegistry : public RegistryReader {
public:
    bool keyExists(RegistryRoot root, const std::u16string &path) const override
    {
        const std::u16string wanted = foldRegistryName(path);
        // A parent of a key exists too.
        const auto isOrHas = [&wanted](const std::u16string &key) {
            const std::u16string folded = foldRegistryName(key);
            return folded == wanted ||
                   (folded.size() > wanted.size() && folded.compare(0, wanted.size(), wanted) == 0 &&
                    folded[wanted.size()] == u'\\');
        };
        if (root != RegistryRoot::LocalMachine)
            return false;
        for (const std::u16string &key : {computerNameKey, tcpipKey, interfacesKey, printersKey})
            if (isOrHas(key))
                return true;
        // The network interfaces are asked for only when a key among them is wanted: the logon key
        // is looked for at every log line and every change of a shared file.
        const std::u16string interfaces = foldRegistryName(interfacesKey) + u'\\';
        if (wanted.compare(0, interfaces.size(), interfaces) != 0)
            return false;
        for (const std::u16string &key : keys(root))
            if (isOrHas(key))
                return true;
        return false;
    }

    RegistryValue readValue(RegistryRoot root, const std::u16string &path, const std::u16string &name) const override
    {
        if (root != RegistryRoot::LocalMachine)
            return {};
        const std::u16string key = foldRegistryName(path);
        const std::u16string value = foldRegistryName(name);
        if (key == foldRegistryName(computerNameKey) && value == u"COMPUTERNAME")
            return textValue(shortHostName());
        if (key == foldRegistryName(tcpipKey) && value == u"DOMAIN")
            return textValue(dnsDomain());
        if (key == foldRegistryName(tcpipKey) && value == u"DHCPDOMAIN")
            return textValue(resolverDomain());
        if (key == foldRegistryName(printersKey) && value == u"DEFAULTSPOOLDIRECTORY")
            return textValue(printerSpoolFolder());
        const std::u16string interfacePrefix = foldRegistryName(interfacesKey) + u"\\";
        if (value == u"IPADDRESS" && key.compare(0, interfacePrefix.size(), interfacePrefix) == 0)
            for (const InterfaceAddress &entry : interfaceAddresses())
                if (foldRegistryName(interfacesKey + u"\\" + entry.name) == key)
                    return {RegistryValueKind::Text, entry.address};
        return {};
    }

    std::vector<std::u16string> subKeyNames(RegistryRoot root, const std::u16string &path) const override
    {
        const std::u16string prefix = foldRegistryName(path) + u"\\";
        std::vector<std::u16string> names;
        for (const std::u16string &key : keys(root)) {
            const std::u16string folded = foldRegistryName(key);
            if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0)
                continue;
            const size_t end = key.find(u'\\', prefix.size());
            const std::u16string name = key.substr(prefix.size(), end - prefix.size());
            bool known = false;
            for (const std::u16string &earlier : names)
                known = known || foldRegistryName(earlier) == foldRegistryName(name);
            if (!known)
                names.push_back(name);
        }
        return names;
    }

private:
    // Every key of this view, parents left out.
    static std::vector<std::u16string> keys(RegistryRoot root)
    {
        if (root != RegistryRoot::LocalMachine)
            return {};
        std::vector<std::u16string> keys{computerNameKey, tcpipKey, interfacesKey, printersKey};
        for (const InterfaceAddress &entry : interfaceAddresses())
            keys.push_back(interfacesKey + u"\\" + entry.name);
        return keys;
    }
};

const RegistryReader *g_testRegistry = nullptr;

} // namespace

const RegistryReader &currentRegistry()
{
    static const PortableRegistry machine;
    return g_testRegistry ? *g_testRegistry : machine;
}

void setRegistryForTests(const RegistryReader *registry) { g_testRegistry = registry; }

} // namespace platform
