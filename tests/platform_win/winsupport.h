#pragma once
// Small helpers of the Windows tests.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <windows.h>

// Sets an environment variable for the life of the object, then puts the earlier state back.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t *name, const wchar_t *value) : m_name(name)
    {
        wchar_t earlier[32768];
        const DWORD length = GetEnvironmentVariableW(name, earlier, 32768);
        m_wasSet = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
        m_earlier.assign(earlier, length);
        SetEnvironmentVariableW(name, value);
    }
    ~ScopedVariable() { SetEnvironmentVariableW(m_name.c_str(), m_wasSet ? m_earlier.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    std::wstring m_name;
    std::wstring m_earlier;
    bool m_wasSet = false;
};

// A fresh, empty folder in the temporary folder, removed with all it holds at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    // The folder's path with a closing backslash.
    std::u16string path() const;

private:
    std::filesystem::path m_path;
};

// The bytes of a file, or an empty text when it cannot be read.
std::string fileBytes(const std::u16string &path);

// Asks `done` every 50 ms, while pumping this thread's messages, until it holds or `limit` has
// passed. True when it held.
bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// The first visible top-level window of the class whose title contains `title`, or nullptr.
HWND findWindowTitled(const std::wstring &className, const std::wstring &title);
