#include "env/windowplacement.h"

#include "env/settingkeys.h"
#include "env/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <optional>

namespace {

QString placementSection(const QString &name) { return QStringLiteral("VINDU-") + name; }

QSize primaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

} // namespace

void SaveWindowPlacement(QWidget *form, const QString &name, const QString &misc)
{
    SwitchToUserSettings();
    {
        const ScopedSection section(placementSection(name));
        // A maximized window stores the frame it has while maximized.
        const QRect frame = form->frameGeometry();
        SetSettingFlag(Setting::WindowMaximized, form->windowState().testFlag(Qt::WindowMaximized));
        SetSetting(Setting::WindowLeft, frame.left());
        SetSetting(Setting::WindowTop, frame.top());
        SetSetting(Setting::WindowHeight, frame.height());
        SetSetting(Setting::WindowWidth, frame.width());
        SetSetting(Setting::WindowMisc, misc);
    }
    SwitchBackToMainSettings();
}

void RestoreWindowPlacement(QWidget *form, const QString &name, QString &option)
{
    SwitchToUserSettings();
    std::optional<ScopedSection> section(std::in_place, placementSection(name));

    // A window stored on a screen that is no longer there (a second monitor, a larger resolution)
    // is pulled back to the primary screen's right or bottom edge; other values stand as stored.
    const QSize screen = primaryScreenSize();
    const QRect frame = form->frameGeometry();
    // Moving or resizing a maximized widget takes its maximized state away; the state is only
    // ever added here, never removed, so a maximized window stays maximized.
    const bool wasMaximized = form->windowState().testFlag(Qt::WindowMaximized);
    qint32 left = SettingNumber(Setting::WindowLeft);
    if (screen.isValid() && left > screen.width())
        left = screen.width() - frame.width();
    qint32 top = SettingNumber(Setting::WindowTop);
    if (screen.isValid() && top > screen.height())
        top = screen.height() - frame.height();
    form->move(left, top);

    if (option != QLatin1String("OnlyPos")) {
        // Stored sizes are outer sizes; the widget is sized by its inside.
        const qint32 height = SettingNumber(Setting::WindowHeight);
        if (height > 0) {
            const int frameHeight = form->frameGeometry().height() - form->height();
            form->resize(form->width(), height - frameHeight);
        }
        const qint32 width = SettingNumber(Setting::WindowWidth);
        if (width > 0) {
            const int frameWidth = form->frameGeometry().width() - form->width();
            form->resize(width - frameWidth, form->height());
        }
    }

    if (SettingFlag(Setting::WindowMaximized) || wasMaximized)
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
    option = SettingText(Setting::WindowMisc);
    section.reset();
    SwitchBackToMainSettings();
}
