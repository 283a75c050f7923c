/*
 * Passes an open request to the Windows shell, converting each text to the wide form the call
 * takes.
 */
#include "platform/shellexecute.h"

#include "platform/widetext.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {

void shellOpen(const std::u16string &file, const std::u16string &parameters, const std::u16string &folder)
{
    ShellExecuteW(nullptr, nullptr, wide(file), wideOrNull(parameters), wideOrNull(folder), SW_SHOWNORMAL);
}

} // namespace platform
