#pragma once
// Environment variables and process facts as the program sees them. A variable that is set always
// wins (tests set them); when unset, each of the program's variables falls back to what the
// running system offers in its place.
#include <string>
#include <string_view>

namespace platform {

// Value of the environment variable `name` ("APPDATA", "USERPROFILE", "TEMP", "WINDIR",
// "SystemRoot", "USERNAME", "USERDOMAIN", or any other), or its stand-in when unset.
std::u16string environmentValue(std::u16string_view name);

// Full path of the running executable.
std::u16string executablePath();

// A text the system hands over in UTF-8 (names, paths), as UTF-16.
std::u16string fromUtf8(const std::string &text);

// The host name of this machine, or empty when it cannot be learnt.
std::u16string hostName();

} // namespace platform
