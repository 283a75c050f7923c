/*
 * Answers window lookups from a list in memory and logs the calls made through the interface as
 * text. A handle is a list position plus one, which leaves 0 free for "no window"; nothing is
 * taken out of the list, so a handle keeps its meaning for the object's lifetime. Lookups search
 * through firstChild and log afterwards, since their line holds the result. showWindow and
 * enableWindow log first and then resolve the handle through find, so an attempt on an unknown
 * handle is recorded too.
 */
#include "recordingdesktopshell.h"

#include <cstdint>

using platform::WindowHandle;

WindowHandle RecordingDesktopShell::addWindow(const QString &className, WindowHandle parent)
{
    m_windows.push_back({className, parent});
    return m_windows.size();
}

void RecordingDesktopShell::addWindowsShell()
{
    // A parent goes in before its children, which need its handle.
    const WindowHandle taskbar = addWindow(QStringLiteral("Shell_TrayWnd"));
    addWindow(QStringLiteral("Button"), taskbar);
    addWindow(QStringLiteral("TrayNotifyWnd"), taskbar);
    const WindowHandle rebar = addWindow(QStringLiteral("ReBarWindow32"), taskbar);
    addWindow(QStringLiteral("ToolbarWindow32"), rebar);
    const WindowHandle desktop = addWindow(QStringLiteral("Progman"));
    addWindow(QStringLiteral("SHELLDLL_DefView"), desktop);
}

WindowHandle RecordingDesktopShell::window(const QString &className) const
{
    // Case counts here and the parent does not, unlike in firstChild: "ProgMan" finds nothing,
    // although findWindow(u"ProgMan") finds "Progman".
    for (size_t i = 0; i < m_windows.size(); ++i)
        if (m_windows[i].className == className)
            return i + 1;
    return 0;
}

RecordingDesktopShell::Window *RecordingDesktopShell::find(WindowHandle window)
{
    // The range check comes first, as handle 0 would wrap to a huge index. The pointer holds until
    // the next addWindow, which may move the elements.
    return window >= 1 && window <= m_windows.size() ? &m_windows[window - 1] : nullptr;
}

const RecordingDesktopShell::Window *RecordingDesktopShell::find(WindowHandle window) const
{
    return window >= 1 && window <= m_windows.size() ? &m_windows[window - 1] : nullptr;
}

bool RecordingDesktopShell::isVisible(WindowHandle window) const { return find(window) && find(window)->visible; }

bool RecordingDesktopShell::isEnabled(WindowHandle window) const { return find(window) && find(window)->enabled; }

QString RecordingDesktopShell::nameOf(WindowHandle window) const
{
    const Window *found = find(window);
    return found ? found->className : QString::number(window);
}

WindowHandle RecordingDesktopShell::firstChild(WindowHandle parent, const QString &className) const
{
    // A null name matches any class, so the first window added under the parent is taken.
    for (size_t i = 0; i < m_windows.size(); ++i)
        if (m_windows[i].parent == parent &&
            (className.isNull() || m_windows[i].className.compare(className, Qt::CaseInsensitive) == 0))
            return i + 1;
    return 0;
}

QStringList RecordingDesktopShell::changes() const
{
    QStringList changing;
    // Lookups are told apart by the " = " in their line, so a call that changes state must be
    // logged without it.
    for (const QString &call : calls)
        if (!call.contains(QLatin1String(" = ")))
            changing << call;
    return changing;
}

WindowHandle RecordingDesktopShell::findWindow(const std::u16string &className)
{
    const QString name = QString::fromStdU16String(className);
    const WindowHandle found = firstChild(0, name);
    calls << QStringLiteral("FindWindow(%1) = %2").arg(name, nameOf(found));
    return found;
}

WindowHandle RecordingDesktopShell::findChildWindow(WindowHandle parent, const std::u16string &className)
{
    const QString name = QString::fromStdU16String(className);
    // Under no window Windows looks among the top-level windows.
    const WindowHandle found = firstChild(parent, name);
    calls << QStringLiteral("FindWindowEx(%1, %2) = %3").arg(nameOf(parent), name, nameOf(found));
    return found;
}

WindowHandle RecordingDesktopShell::relatedWindow(WindowHandle window, unsigned relation)
{
    // Relations other than GwChild find nothing, and so does an unknown handle; without that
    // check, handle 0 would yield a top-level window.
    const WindowHandle found = relation == platform::GwChild && find(window) ? firstChild(window, QString()) : 0;
    calls << QStringLiteral("GetWindow(%1, %2) = %3").arg(nameOf(window)).arg(relation).arg(nameOf(found));
    return found;
}

bool RecordingDesktopShell::showWindow(WindowHandle window, int command)
{
    calls << QStringLiteral("ShowWindow(%1, %2)").arg(nameOf(window)).arg(command);
    Window *found = find(window);
    if (!found)
        return false;
    const bool was = found->visible;
    // Any command but SwHide makes the window visible; which one it was can be read only from the
    // log line.
    found->visible = command != platform::SwHide;
    return was;
}

bool RecordingDesktopShell::enableWindow(WindowHandle window, bool enable)
{
    calls << QStringLiteral("EnableWindow(%1, %2)")
                 .arg(nameOf(window), enable ? QStringLiteral("true") : QStringLiteral("false"));
    Window *found = find(window);
    if (!found)
        return false;
    // As on Windows, the result tells whether the window was disabled before, not whether the call
    // succeeded.
    const bool wasDisabled = !found->enabled;
    found->enabled = enable;
    return wasDisabled;
}

bool RecordingDesktopShell::systemParametersInfo(unsigned action, unsigned parameter, void *data, unsigned updateFlags)
{
    // The buffer is logged as a word because its address would differ from run to run.
    calls << QStringLiteral("SystemParametersInfo(%1, %2, %3, %4)")
                 .arg(action)
                 .arg(parameter)
                 .arg(data ? QStringLiteral("scratch") : QStringLiteral("null"))
                 .arg(updateFlags);
    // Windows hands the previous state back through `data`, a 32-bit value.
    if (data)
        *static_cast<std::uint32_t *>(data) = 0;
    return true;
}
