/*
 * Passes each shell request straight to its Win32 call, converting only window handles and class
 * names on the way. Callers reach the one Windows object through currentDesktopShell, unless
 * setDesktopShellForTests has put another in front of it; no window is remembered between calls.
 */
#include "platform/desktopshell.h"

#include "platform/widetext.h"

#include <windows.h>

namespace platform {

// Actions and commands reach Windows unconverted, so a header constant that differed from the
// SDK's would ask for something else; here it stops the build.
static_assert(GwChild == GW_CHILD && SwHide == SW_HIDE && SwShow == SW_SHOW && SwShowNa == SW_SHOWNA &&
              SpiSetScreenSaverRunning == SPI_SETSCREENSAVERRUNNING);

namespace {

HWND toWindow(WindowHandle window) { return reinterpret_cast<HWND>(window); }

WindowHandle fromWindow(HWND window) { return reinterpret_cast<WindowHandle>(window); }

// The shell's windows through the Windows calls, with the arguments handed in.
class WindowsDesktopShell : public DesktopShell {
public:
    WindowHandle findWindow(const std::u16string &className) override
    {
        return fromWindow(FindWindowW(wide(className), nullptr));
    }
    WindowHandle findChildWindow(WindowHandle parent, const std::u16string &className) override
    {
        return fromWindow(FindWindowExW(toWindow(parent), nullptr, wide(className), nullptr));
    }
    WindowHandle relatedWindow(WindowHandle window, unsigned relation) override
    {
        return fromWindow(GetWindow(toWindow(window), relation));
    }
    bool showWindow(WindowHandle window, int command) override { return ShowWindow(toWindow(window), command); }
    bool enableWindow(WindowHandle window, bool enable) override { return EnableWindow(toWindow(window), enable); }
    bool systemParametersInfo(unsigned action, unsigned parameter, void *data, unsigned updateFlags) override
    {
        return SystemParametersInfoW(action, parameter, data, updateFlags);
    }
};

// Not owned: the object must outlive its use here.
DesktopShell *g_testShell = nullptr;

} // namespace

DesktopShell &currentDesktopShell()
{
    static WindowsDesktopShell system;
    // Chosen on each call, so a reference taken before a switch still leads to the earlier shell.
    return g_testShell ? *g_testShell : system;
}

void setDesktopShellForTests(DesktopShell *shell) { g_testShell = shell; }

} // namespace platform
