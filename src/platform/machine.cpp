#include "platform/machine.h"

#include "platform/environment.h"

#include <arpa/inet.h>
#include <climits>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <map>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {

namespace {

std::string rawHostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// What follows the first dot of a fully qualified name, without a closing dot.
std::string domainPart(const std::string &name)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return {};
    std::string domain = name.substr(dot + 1);
    while (!domain.empty() && domain.back() == '.')
        domain.pop_back();
    return domain;
}

// Reads the leading decimal number of `text` from `pos` on and moves past it and one dot.
unsigned readNumber(const std::string &text, size_t &pos)
{
    unsigned value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[pos] - '0');
        ++pos;
    }
    if (pos < text.size() && text[pos] == '.')
        ++pos;
    return value;
}

} // namespace

std::u16string shortHostName()
{
    const std::string name = rawHostName();
    return fromUtf8(name.substr(0, name.find('.')));
}

std::u16string dnsDomain()
{
    const std::string name = rawHostName();
    if (name.empty())
        return {};
    std::string domain = domainPart(name);
    if (!domain.empty())
        return fromUtf8(domain);

    // A short host name: the resolver knows the full one (from the hosts file or DNS), as
    // "hostname --domain" finds it.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return {};
    if (found->ai_canonname)
        domain = domainPart(found->ai_canonname);
    ::freeaddrinfo(found);
    return fromUtf8(domain);
}

std::u16string resolverDomain()
{
    std::ifstream config("/etc/resolv.conf");
    std::string line;
    std::string domain;
    // "domain" and "search" exclude each other; the last of them counts, as for the resolver.
    while (std::getline(config, line)) {
        std::istringstream words(line);
        std::string keyword;
        std::string first;
        if (!(words >> keyword >> first) || (keyword != "domain" && keyword != "search"))
            continue;
        while (!first.empty() && first.back() == '.')
            first.pop_back();
        domain = first;
    }
    return fromUtf8(domain);
}

std::vector<InterfaceAddress> interfaceAddresses()
{
    std::vector<InterfaceAddress> result;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return result;
    std::map<std::string, int> seen;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP) ||
            (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
        if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            continue;
        const int further = seen[entry->ifa_name]++;
        std::string name = entry->ifa_name;
        if (further > 0) {
            // Appended in two steps: GCC 12 warns wrongly about `":" + std::string` when optimising.
            name += ':';
            name += std::to_string(further);
        }
        result.push_back({fromUtf8(name), fromUtf8(text)});
    }
    ::freeifaddrs(list);
    return result;
}

std::u16string printerSpoolFolder()
{
    // The CUPS print queues, where a printing system is installed.
    struct stat info {};
    if (::stat("/var/spool/cups", &info) == 0 && S_ISDIR(info.st_mode))
        return u"/var/spool/cups";
    return {};
}

OsVersion osVersion()
{
    OsVersion version;
    utsname name{};
    if (::uname(&name) != 0)
        return version;
    version.systemName = fromUtf8(name.sysname);
    // The release reads "6.1.0-18-amd64": major, minor, patch level, then the distribution's part.
    const std::string release = name.release;
    size_t pos = 0;
    version.major = readNumber(release, pos);
    version.minor = readNumber(release, pos);
    version.build = readNumber(release, pos);
    return version;
}

} // namespace platform
