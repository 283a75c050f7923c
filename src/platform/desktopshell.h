#pragma once
// The Windows desktop shell's windows as the lock-down switches reach them: the taskbar, its start
// button and toolbar, the desktop's icon window, and the system parameter that tells Windows a
// screen saver runs. On Windows these are the calls FindWindowW, FindWindowExW, GetWindow,
// ShowWindow, EnableWindow and SystemParametersInfoW with the arguments handed in. Elsewhere there
// is no such shell: no window is ever found and every call goes nowhere, silently.
#include <cstdint>
#include <string>

namespace platform {

// A window of the desktop, as a Windows HWND; 0 is no window.
using WindowHandle = std::uintptr_t;

// Arguments of the Windows calls, with the values Windows gives them.
inline constexpr unsigned GwChild = 5;                   // GetWindow: the first child window
inline constexpr int SwHide = 0;                         // ShowWindow: hide
inline constexpr int SwShow = 5;                         // ShowWindow: show (and activate)
inline constexpr int SwShowNa = 8;                       // ShowWindow: show without activating
inline constexpr unsigned SpiSetScreenSaverRunning = 97; // SystemParametersInfoW action

class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    // FindWindowW(className, no window name): the first top-level window of the class, or 0.
    // Class names compare without regard to case, as Windows compares them.
    virtual WindowHandle findWindow(const std::u16string &className) = 0;
    // FindWindowExW(parent, no preceding child, className, no window name): the first direct
    // child of `parent` of the class, or 0. `parent` must be a window: Windows would search the
    // top-level windows for 0.
    virtual WindowHandle findChildWindow(WindowHandle parent, const std::u16string &className) = 0;
    // GetWindow(window, relation): GwChild gives the first child window, or 0.
    virtual WindowHandle relatedWindow(WindowHandle window, unsigned relation) = 0;
    // ShowWindow(window, command). True when the window was visible before.
    virtual bool showWindow(WindowHandle window, int command) = 0;
    // EnableWindow(window, enable). True when the window was disabled before.
    virtual bool enableWindow(WindowHandle window, bool enable) = 0;
    // SystemParametersInfoW(action, parameter, data, updateFlags). False when it failed.
    virtual bool systemParametersInfo(unsigned action, unsigned parameter, void *data, unsigned updateFlags) = 0;
};

// The shell the program talks to: this system's, unless a test has put another in its place.
DesktopShell &currentDesktopShell();
// Replaces the shell for tests; nullptr brings back this system's.
void setDesktopShellForTests(DesktopShell *shell);

} // namespace platform
