#include "platform/memorystatus.h"

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace platform {

namespace {

const MemoryStatus *g_testStatus = nullptr;

// The figures of the report by name, in kB. A line reads "MemTotal:       16318412 kB".
std::map<std::string, std::uint64_t> meminfoFigures(const std::string &text)
{
    std::map<std::string, std::uint64_t> figures;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream rest(line.substr(colon + 1));
        std::uint64_t value = 0;
        std::string unit;
        if (!(rest >> value))
            continue;
        rest >> unit;
        if (unit != "kB")
            continue;
        figures[line.substr(0, colon)] = value;
    }
    return figures;
}

} // namespace

MemoryStatus memoryStatusFromMeminfo(const std::string &text)
{
    const std::map<std::string, std::uint64_t> figures = meminfoFigures(text);
    const auto figure = [&figures](const char *name) -> std::optional<std::uint64_t> {
        const auto found = figures.find(name);
        return found == figures.end() ? std::nullopt : std::optional(found->second);
    };
    const std::optional<std::uint64_t> total = figure("MemTotal");
    std::optional<std::uint64_t> available = figure("MemAvailable");
    if (!available)
        available = figure("MemFree");
    // A total the byte count cannot hold is no figure either.
    if (!total || *total == 0 || !available || *total > UINT64_MAX / 1024)
        return {};
    MemoryStatus status;
    status.totalPhysicalBytes = *total * 1024;
    const std::uint64_t used = *available < *total ? *total - *available : 0;
    // In kB the product stays far below the limit for any memory a machine can have.
    status.loadPercent = static_cast<unsigned>(used * 100 / *total);
    return status;
}

MemoryStatus memoryStatus()
{
    if (g_testStatus)
        return *g_testStatus;
    std::ifstream file("/proc/meminfo");
    std::ostringstream text;
    text << file.rdbuf();
    return memoryStatusFromMeminfo(text.str());
}

void setMemoryStatusForTests(const MemoryStatus *status) { g_testStatus = status; }

} // namespace platform
