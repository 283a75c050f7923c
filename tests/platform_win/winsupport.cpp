/*
 * Gives the Windows tests throwaway folders, file contents, a polling wait and a search for
 * windows of other programs. What the tests start runs in other processes, so its result appears
 * some time after the call. A test therefore makes a TempFolder, starts the program, and passes
 * waitFor a condition built on fileBytes or findWindowTitled.
 */
#include "winsupport.h"

#include <fstream>
#include <sstream>
#include <thread>

TempFolder::TempFolder()
{
    static int serial = 0;
    // The process number keeps test runs side by side apart, the serial number the folders of one
    // run.
    m_path = std::filesystem::temp_directory_path() /
             (L"kodeskrin-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial));
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder()
{
    // The overload with an error code does not throw, as a destructor must not; a folder that
    // cannot be removed stays.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::u16string TempFolder::path() const { return m_path.u16string() + u"\\"; }

std::string fileBytes(const std::u16string &path)
{
    // Binary, because text mode would turn "\r\n" into "\n" and the tests compare exact bytes.
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is asked before the clock, so one that already holds succeeds whatever the
    // limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG message;
        // PeekMessageW returns at once when the queue is empty. Without pumping, a program that
        // sends a message to a window of this thread would hang.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

HWND findWindowTitled(const std::wstring &className, const std::wstring &title)
{
    // Handed to the callback through its LPARAM, since a lambda that captures cannot serve as a
    // Windows callback. EnumWindows returns only when it is done, so a local object is enough.
    struct Search {
        const std::wstring &className;
        const std::wstring &title;
        HWND found = nullptr;
    } search{className, title};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto &s = *reinterpret_cast<Search *>(data);
            wchar_t text[512] = {};
            GetClassNameW(window, text, 512);
            if (s.className != text || !IsWindowVisible(window))
                return TRUE;
            GetWindowTextW(window, text, 512);
            if (std::wstring(text).find(s.title) == std::wstring::npos)
                return TRUE;
            s.found = window;
            // FALSE ends the enumeration at the first match; TRUE above goes on to the next
            // window.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}
