#pragma once
// A desktop of made-up windows that records every call the program makes to it, one line per
// call: "FindWindow(Shell_TrayWnd) = Shell_TrayWnd", "ShowWindow(Shell_TrayWnd, 8)". A window is
// named in the lines by its class; a lookup that finds nothing shows "= 0". Class names compare
// without regard to case, and a child lookup under no window searches the top-level windows, as
// on Windows.
#include "platform/desktopshell.h"

#include <QString>
#include <QStringList>
#include <vector>

class RecordingDesktopShell : public platform::DesktopShell {
public:
    // Adds a visible, enabled window of `className` under `parent` (0: top level).
    platform::WindowHandle addWindow(const QString &className, platform::WindowHandle parent = 0);
    // The windows of the Windows shell that the lock-down switches reach: the taskbar with its
    // start button and its rebar with a toolbar, and the desktop with its icon view.
    void addWindowsShell();
    // The window of that class (the first added), or 0.
    platform::WindowHandle window(const QString &className) const;
    bool isVisible(platform::WindowHandle window) const;
    bool isEnabled(platform::WindowHandle window) const;

    // Only the calls that change something (show, enable, system parameters).
    QStringList changes() const;

    QStringList calls;

    platform::WindowHandle findWindow(const std::u16string &className) override;
    platform::WindowHandle findChildWindow(platform::WindowHandle parent, const std::u16string &className) override;
    platform::WindowHandle relatedWindow(platform::WindowHandle window, unsigned relation) override;
    bool showWindow(platform::WindowHandle window, int command) override;
    bool enableWindow(platform::WindowHandle window, bool enable) override;
    bool systemParametersInfo(unsigned action, unsigned parameter, void *data, unsigned updateFlags) override;

private:
    struct Window {
        QString className;
        platform::WindowHandle parent = 0;
        bool visible = true;
        bool enabled = true;
    };
    Window *find(platform::WindowHandle window);
    const Window *find(platform::WindowHandle window) const;
    QString nameOf(platform::WindowHandle window) const;
    platform::WindowHandle firstChild(platform::WindowHandle parent, const QString &className) const;

    std::vector<Window> m_windows; // handle = position + 1
};
