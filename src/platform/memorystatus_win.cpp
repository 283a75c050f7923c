/*
 * Reports the status a test has fixed, else the figures Windows gives, with zeros when the call
 * fails.
 */
#include "platform/memorystatus.h"

#include <windows.h>

namespace platform {

namespace {

// Not owned; the object must outlive its use here.
const MemoryStatus *g_testStatus = nullptr;

} // namespace

MemoryStatus memoryStatus()
{
    if (g_testStatus)
        return *g_testStatus;
    MEMORYSTATUSEX status{};
    // Windows refuses the structure unless its size is set first.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return {};
    return {status.ullTotalPhys, static_cast<unsigned>(status.dwMemoryLoad)};
}

void setMemoryStatusForTests(const MemoryStatus *status) { g_testStatus = status; }

} // namespace platform
