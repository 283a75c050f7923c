/*
 * Derives an Internet shortcut's file name and keys from the executable's path as text alone,
 * touching no file.
 */
#include "platform/shortcut.h"

namespace platform {

std::u16string internetShortcutFileName(const std::u16string &executable)
{
    const size_t separator = executable.find_last_of(u"\\/");
    // Without a separator the whole text is the name.
    const size_t start = separator == std::u16string::npos ? 0 : separator + 1;
    return executable.substr(start) + u".URL";
}

ProfileKeys internetShortcutKeys(const std::u16string &executable)
{
    return {{u"URL", u"file:///" + executable}, {u"IconIndex", u"0"}, {u"IconFile", executable}};
}

} // namespace platform
