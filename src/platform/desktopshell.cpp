#include "platform/desktopshell.h"

namespace platform {

namespace {

// A system without the Windows shell: its windows do not exist, so nothing is found, and calls
// that would go to them fail without a word, as they do on Windows for a missing window.
class PortableDesktopShell : public DesktopShell {
public:
    WindowHandle findWindow(const std::u16string &) override { return 0; }
    WindowHandle findChildWindow(WindowHandle, const std::u16string &) override { return 0; }
    WindowHandle relatedWindow(WindowHandle, unsigned) override { return 0; }
    bool showWindow(WindowHandle, int) override { return false; }
    bool enableWindow(WindowHandle, bool) override { return false; }
    bool systemParametersInfo(unsigned, unsigned, void *, unsigned) override { return false; }
};

DesktopShell *g_testShell = nullptr;

} // namespace

DesktopShell &currentDesktopShell()
{
    static PortableDesktopShell system;
    return g_testShell ? *g_testShell : system;
}

void setDesktopShellForTests(DesktopShell *shell) { g_testShell = shell; }

} // namespace platform
