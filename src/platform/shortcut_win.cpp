#include "platform/shortcut.h"

#include "platform/widetext.h"

#include <cerrno>
#include <windows.h>

namespace platform {

namespace {

// The C library's number for a failed profile write, so that callers name the cause as they do
// for their own file errors.
int errorNumber(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

} // namespace

int writeInternetShortcut(const std::u16string &path, const std::u16string &executable)
{
    for (const auto &[key, value] : internetShortcutKeys(executable)) {
        if (!WritePrivateProfileStringW(wide(internetShortcutSection), wide(key), wide(value), wide(path)))
            return errorNumber(GetLastError());
    }
    return 0;
}

} // namespace platform
