// The desktop shell's windows as the lock-down switches reach them, through the Windows calls,
// on Wine's own desktop shell ("explorer /desktop"), which wine-tests.sh switches on.
#include "platform/desktopshell.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <windows.h>

using platform::WindowHandle;

namespace {

HWND hwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }

class DesktopShell : public testing::Test {
protected:
    void SetUp() override
    {
        taskbar = shell.findWindow(u"Shell_TrayWnd");
        ASSERT_NE(taskbar, 0u) << "Wine's taskbar is missing: is its desktop shell on?";
    }
    void TearDown() override
    {
        // Leave the taskbar as it was found for the next test.
        if (taskbar) {
            ShowWindow(hwnd(taskbar), SW_SHOWNA);
            EnableWindow(hwnd(taskbar), TRUE);
        }
    }

    platform::DesktopShell &shell = platform::currentDesktopShell();
    WindowHandle taskbar = 0;
};

TEST_F(DesktopShell, TaskbarIsFoundWhateverTheCase)
{
    EXPECT_EQ(shell.findWindow(u"shell_traywnd"), taskbar);
    EXPECT_EQ(shell.findWindow(u"Kodeskrin_FinnesIkke"), 0u);
}

TEST_F(DesktopShell, TaskbarHiddenAndShownWithoutActivating)
{
    const HWND active = GetForegroundWindow();
    EXPECT_TRUE(shell.showWindow(taskbar, platform::SwHide)); // it was visible
    EXPECT_FALSE(IsWindowVisible(hwnd(taskbar)));
    EXPECT_FALSE(shell.showWindow(taskbar, platform::SwShowNa));
    EXPECT_TRUE(IsWindowVisible(hwnd(taskbar)));
    EXPECT_EQ(GetForegroundWindow(), active);
}

TEST_F(DesktopShell, TaskbarDisabledAndEnabled)
{
    EXPECT_FALSE(shell.enableWindow(taskbar, false)); // it was enabled
    EXPECT_FALSE(IsWindowEnabled(hwnd(taskbar)));
    EXPECT_TRUE(shell.enableWindow(taskbar, true));
    EXPECT_TRUE(IsWindowEnabled(hwnd(taskbar)));
}

TEST_F(DesktopShell, StartButtonIsTheTaskbarsButtonChild)
{
    const WindowHandle button = shell.findChildWindow(taskbar, u"Button");
    ASSERT_NE(button, 0u);
    EXPECT_EQ(GetParent(hwnd(button)), hwnd(taskbar));
    // Wine's taskbar has no other child, so it is also the first child.
    EXPECT_EQ(shell.relatedWindow(taskbar, platform::GwChild), button);

    // Disabling the start button leaves the taskbar enabled.
    EXPECT_FALSE(shell.enableWindow(button, false));
    EXPECT_FALSE(IsWindowEnabled(hwnd(button)));
    EXPECT_TRUE(IsWindowEnabled(hwnd(taskbar)));
    EXPECT_TRUE(shell.enableWindow(button, true));
    EXPECT_TRUE(IsWindowEnabled(hwnd(button)));
}

// Wine's taskbar holds only the start button and the task buttons: no rebar, so the taskbar
// toolbar switch finds nothing to hide.
TEST_F(DesktopShell, WineTaskbarHasNoRebar) { EXPECT_EQ(shell.findChildWindow(taskbar, u"ReBarWindow32"), 0u); }

// Wine's desktop is not a "Progman" window: the desktop-icons switch finds nothing, as on a
// Windows with another shell.
TEST_F(DesktopShell, WineHasNoProgman) { EXPECT_EQ(shell.findWindow(u"ProgMan"), 0u); }

// Windows 9x held back the system keys while a screen saver ran. Wine keeps the flag and answers
// that the call succeeded, but holds back no key, and does not hand back the earlier state.
TEST_F(DesktopShell, WineScreenSaverRunningIsOnlyRecorded)
{
    for (const unsigned running : {1u, 0u}) {
        std::uint32_t previous = 77;
        EXPECT_TRUE(shell.systemParametersInfo(platform::SpiSetScreenSaverRunning, running, &previous, 0));
        EXPECT_EQ(previous, 77u);
        BOOL recorded = !running;
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &recorded, 0));
        EXPECT_EQ(recorded, BOOL(running));
    }
}

} // namespace
