/*
 * Answers questions about the running process from environment variables, the account database and
 * /proc, handing text out as UTF-16. environmentValue looks for the name itself first and, only if
 * that is unset, works out a POSIX counterpart for the few Windows names it knows. homeFolder
 * serves two of those fallbacks, and hostName a third.
 */
#include "platform/environment.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

std::string toAscii(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

bool isSet(const char *name, std::string &value)
{
    const char *raw = std::getenv(name);
    if (!raw)
        return false;
    value = raw;
    return true;
}

std::string homeFolder()
{
    std::string home;
    if (isSet("HOME", home) && !home.empty())
        return home;
    if (const passwd *pw = ::getpwuid(::getuid()))
        return pw->pw_dir;
    return "/";
}

} // namespace

std::u16string hostName()
{
    // One byte is held back from gethostname, since a name that was cut may come without its
    // closing null.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return fromUtf8(name);
}

std::u16string environmentValue(std::u16string_view name)
{
    const std::string key = toAscii(name);
    std::string value;
    // Set but empty still counts as set: an empty APPDATA gives an empty text, whereas an empty
    // XDG_DATA_HOME below is passed over.
    if (isSet(key.c_str(), value))
        return fromUtf8(value);

    if (key == "APPDATA") {
        std::string dataHome;
        if (isSet("XDG_DATA_HOME", dataHome) && !dataHome.empty())
            return fromUtf8(dataHome);
        return fromUtf8(homeFolder() + "/.local/share");
    }
    if (key == "USERPROFILE")
        return fromUtf8(homeFolder());
    if (key == "TEMP") {
        std::string tmp;
        if (isSet("TMPDIR", tmp) && !tmp.empty())
            return fromUtf8(tmp);
        return u"/tmp";
    }
    if (key == "USERNAME") {
        std::string user;
        if (isSet("USER", user) && !user.empty())
            return fromUtf8(user);
        if (const passwd *pw = ::getpwuid(::getuid()))
            return fromUtf8(pw->pw_name);
        return {};
    }
    if (key == "USERDOMAIN")
        return hostName();
    return {};
}

std::u16string executablePath()
{
    char buffer[PATH_MAX + 1] = {};
    const ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0)
        return {};
    // readlink adds no closing null; the length alone marks the end.
    return fromUtf8(std::string(buffer, static_cast<size_t>(length)));
}

} // namespace platform
