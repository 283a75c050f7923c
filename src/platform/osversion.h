#pragma once
// Which operating system the program runs on, and the one-line text the program shows for it.
#include <string>

namespace platform {

// The operating system's version as Windows reports it: a platform number (0 Win32s, 1 the
// Windows 95 line, 2 the NT line) and the version numbers. Systems other than Windows give
// platform -1 and their kernel's name instead.
struct OsVersion {
    int platform = -1;
    std::u16string systemName; // empty on Windows
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
};

// The running system's version. On Windows the numbers are the true ones, not those that Windows
// hands to programs that do not declare themselves made for its newer versions.
OsVersion osVersion();

// Platform name, version and build in one line: "Windows NT/2000/XP Version: 6.1 Build: 7601".
// The platform names are those of the numbers 0 to 5; a higher number is "Ukjent". A system
// other than Windows is named by its kernel ("Linux Version: 6.1 Build: 0").
std::u16string windowsVersionText(const OsVersion &version);

} // namespace platform
