#include "sysinfo/lockdown.h"

#include "platform/desktopshell.h"

#include <cstdint>

using platform::currentDesktopShell;
using platform::WindowHandle;

namespace {

// The class names as the family has always spelled them; Windows compares them without regard to
// case ("ProgMan" finds "Progman", "ToolBarwindow32" finds "ToolbarWindow32").
const std::u16string taskbarClass = u"Shell_TrayWnd";
const std::u16string startButtonClass = u"Button";
const std::u16string desktopClass = u"ProgMan";
const std::u16string rebarClass = u"ReBarWindow32";
const std::u16string toolbarClass = u"ToolBarwindow32";

WindowHandle taskbar() { return currentDesktopShell().findWindow(taskbarClass); }

// The first direct child of `parent` of the class; none without a parent, for Windows would look
// among the top-level windows for 0 and might hand back another program's window.
WindowHandle childOf(WindowHandle parent, const std::u16string &className)
{
    return parent ? currentDesktopShell().findChildWindow(parent, className) : 0;
}

void show(WindowHandle window, int command)
{
    if (window)
        currentDesktopShell().showWindow(window, command);
}

void enable(WindowHandle window, bool enabled)
{
    if (window)
        currentDesktopShell().enableWindow(window, enabled);
}

} // namespace

void BlockSystemKeys(bool block)
{
    // Receives the previous state, which is of no use here.
    std::uint32_t previous = 0;
    currentDesktopShell().systemParametersInfo(platform::SpiSetScreenSaverRunning, block ? 1 : 0, &previous, 0);
}

void ShowTaskbar(bool visible) { show(taskbar(), visible ? platform::SwShowNa : platform::SwHide); }

void EnableTaskbar(bool enabled) { enable(taskbar(), enabled); }

void EnableStartButton(bool enabled) { enable(childOf(taskbar(), startButtonClass), enabled); }

void ShowDesktopIcons(bool visible)
{
    const WindowHandle desktop = currentDesktopShell().findWindow(desktopClass);
    const WindowHandle icons = desktop ? currentDesktopShell().relatedWindow(desktop, platform::GwChild) : 0;
    show(icons, visible ? platform::SwShow : platform::SwHide);
}

void ShowTaskbarToolbar(bool visible)
{
    show(childOf(childOf(taskbar(), rebarClass), toolbarClass), visible ? platform::SwShow : platform::SwHide);
}
