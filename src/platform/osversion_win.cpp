#include "platform/osversion.h"

#include <windows.h>

namespace platform {

OsVersion osVersion()
{
    OsVersion version;
    // GetVersionExW tells a program without a compatibility manifest that it runs on Windows 8
    // (6.2), whatever the system is; the kernel's own call tells the truth.
    using RtlGetVersion = LONG(WINAPI *)(OSVERSIONINFOEXW *);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto getVersion =
        ntdll ? reinterpret_cast<RtlGetVersion>(reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!getVersion || getVersion(&info) != 0)
        return version;
    version.platform = static_cast<int>(info.dwPlatformId);
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    version.build = info.dwBuildNumber;
    return version;
}

} // namespace platform
