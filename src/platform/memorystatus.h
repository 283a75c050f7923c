#pragma once
// How much physical memory the machine has and how much of it is in use, as Windows'
// GlobalMemoryStatusEx reports it. Elsewhere the kernel's figures stand in: the memory in use is
// the total less what is available to new programs without swapping.
#include <cstdint>
#include <string>

namespace platform {

struct MemoryStatus {
    std::uint64_t totalPhysicalBytes = 0; // 0 when the system does not tell
    unsigned loadPercent = 0;             // memory in use, percent of the total, 0 to 100
};

// The memory status of this machine now, unless a test has fixed it.
MemoryStatus memoryStatus();
// Fixes what memoryStatus reports, for tests; nullptr brings back the machine's.
void setMemoryStatusForTests(const MemoryStatus *status);

// The memory status from the text of Linux's /proc/meminfo: "MemTotal" and "MemAvailable" (in
// kB), with "MemFree" in place of the latter on kernels that do not report it. Figures that are
// missing or unreadable give a total of 0 and a load of 0.
MemoryStatus memoryStatusFromMeminfo(const std::string &text);

} // namespace platform
