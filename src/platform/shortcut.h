#pragma once
// The Windows Internet shortcut ("x.exe.URL") that puts the running program on the desktop: an
// INI-format file whose section "InternetShortcut" names the program by a file URL and takes its
// icon from it.
#include <string>
#include <utility>
#include <vector>

namespace platform {

using ProfileKeys = std::vector<std::pair<std::u16string, std::u16string>>;

inline const std::u16string internetShortcutSection = u"InternetShortcut";

// The shortcut's file name: the executable's file name with its extension, then ".URL".
std::u16string internetShortcutFileName(const std::u16string &executable);
// The keys of the section, in the order written: "URL" ("file:///" + the executable's path as it
// is), "IconIndex" ("0") and "IconFile" (the executable's path).
ProfileKeys internetShortcutKeys(const std::u16string &executable);

#ifdef _WIN32
// Writes the keys into the file `path` through the Windows profile calls: the file is created
// when missing, and in an existing file only these keys are replaced. Returns 0, or the C library
// error number that matches the failure (ENOENT for a missing folder).
int writeInternetShortcut(const std::u16string &path, const std::u16string &executable);
#endif

} // namespace platform
