// The memory status and the version of the system through the Windows calls.
#include "platform/memorystatus.h"
#include "platform/osversion.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

// The kernel's own total, in bytes, through Wine's drive Z:, which is the host's root folder.
std::uint64_t hostMemTotal()
{
    std::ifstream meminfo("Z:\\proc\\meminfo");
    std::string name;
    std::uint64_t kilobytes = 0;
    while (meminfo >> name >> kilobytes) {
        if (name == "MemTotal:")
            return kilobytes * 1024;
        meminfo.ignore(1000, '\n');
    }
    return 0;
}

TEST(MemoryStatus, TotalIsTheMachinesAndLoadAPercentage)
{
    const platform::MemoryStatus status = platform::memoryStatus();
    const std::uint64_t host = hostMemTotal();
    ASSERT_GT(host, 0u) << "Z:\\proc\\meminfo cannot be read";
    // Wine counts whole pages.
    EXPECT_LE(status.totalPhysicalBytes, host);
    EXPECT_GT(status.totalPhysicalBytes, host - host / 100);
    EXPECT_GT(status.loadPercent, 0u);
    EXPECT_LE(status.loadPercent, 100u);
}

TEST(MemoryStatus, FixedForTests)
{
    const platform::MemoryStatus fixed{2147483648u, 37};
    platform::setMemoryStatusForTests(&fixed);
    const platform::MemoryStatus status = platform::memoryStatus();
    platform::setMemoryStatusForTests(nullptr);
    EXPECT_EQ(status.totalPhysicalBytes, 2147483648u);
    EXPECT_EQ(status.loadPercent, 37u);
    EXPECT_NE(platform::memoryStatus().totalPhysicalBytes, 2147483648u);
}

// wine-tests.sh sets the Wine folder to Windows 10, to which a program without a compatibility
// manifest is told "6.2 Build 9200" by GetVersionExW.
TEST(OsVersion, TextTellsTheTrueWindowsVersion)
{
    const platform::OsVersion version = platform::osVersion();
    EXPECT_EQ(version.platform, 2);
    EXPECT_TRUE(version.systemName.empty());
    EXPECT_GE(version.build, 10240u); // the first build of Windows 10
    const std::u16string text = platform::windowsVersionText(version);
    const std::string narrow(text.begin(), text.end());
    EXPECT_TRUE(std::regex_match(narrow, std::regex("Windows NT/2000/XP Version: 10\\.0 Build: [1-9][0-9]*")))
        << narrow;
}

} // namespace
