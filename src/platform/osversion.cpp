/*
 * Builds the one-line version text by joining a name with three decimal numbers.
 */
#include "platform/osversion.h"

#include <iterator>

namespace platform {

namespace {

std::u16string decimal(unsigned number)
{
    std::u16string digits;
    // Digits come out last first, so each goes to the front; testing at the end makes 0 give "0"
    // instead of an empty text.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + number % 10));
        number /= 10;
    } while (number != 0);
    return digits;
}

} // namespace

std::u16string windowsVersionText(const OsVersion &version)
{
    static const char16_t *const platformNames[] = {u"Windows Win32", u"Windows 95/98/ME", u"Windows NT/2000/XP",
                                                    u"Ukjent",        u"Ukjent 2",         u"Ukjent 3"};
    std::u16string name;
    // A system name wins over the platform number. Without one, -1 and 6 both fall outside the
    // table and give "Ukjent".
    if (!version.systemName.empty())
        name = version.systemName;
    else if (version.platform >= 0 && version.platform < int(std::size(platformNames)))
        name = platformNames[version.platform];
    else
        name = u"Ukjent";
    return name + u" Version: " + decimal(version.major) + u"." + decimal(version.minor) + u" Build: " +
           decimal(version.build);
}

} // namespace platform
