#include "platform/environment.h"

#include "platform/widetext.h"

#include <windows.h>

namespace platform {

std::u16string environmentValue(std::u16string_view name)
{
    const std::u16string key(name);
    std::u16string value;
    // The size asked for includes the closing null; the variable may change between two calls.
    DWORD size = GetEnvironmentVariableW(wide(key), nullptr, 0);
    while (size > value.size()) {
        value.assign(size, u'\0');
        size = GetEnvironmentVariableW(wide(key), reinterpret_cast<wchar_t *>(value.data()), size);
    }
    // An unset variable, or one that is set to nothing, is the empty text.
    value.resize(size);
    return value;
}

std::u16string executablePath()
{
    std::u16string path(MAX_PATH, u'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t *>(path.data()), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A path that filled the buffer was cut.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.assign(path.size() * 2, u'\0');
    }
}

std::u16string hostName()
{
    DWORD size = 0;
    GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
    std::u16string name(size, u'\0');
    if (size == 0 || !GetComputerNameExW(ComputerNameDnsHostname, reinterpret_cast<wchar_t *>(name.data()), &size))
        return {};
    name.resize(size);
    return name;
}

} // namespace platform
