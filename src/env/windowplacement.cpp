#include "env/windowplacement.h"

#include "env/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
    const QString remembered = CurrentSection();
    SelectSection(placementSection(name));

    // A maximized window stores the frame it has while maximized.
    const QRect frame = form->frameGeometry();
    WriteSettingBool(QStringLiteral("Maximized"), form->windowState().testFlag(Qt::WindowMaximized));
    WriteSettingInteger(QStringLiteral("Left"), frame.left());
    WriteSettingInteger(QStringLiteral("Top"), frame.top());
    WriteSettingInteger(QStringLiteral("Height"), frame.height());
    WriteSettingInteger(QStringLiteral("Width"), frame.width());
    WriteSettingString(QStringLiteral("Diverse"), misc);

    SelectSection(remembered);
    SwitchBackToMainSettings();
}

void RestoreWindowPlacement(QWidget *form, const QString &name, QString &option)
{
    SwitchToUserSettings();
    const QString remembered = CurrentSection();
    SelectSection(placementSection(name));

    // A window stored on a screen that is no longer there (a second monitor, a larger resolution)
    // is pulled back to the primary screen's right or bottom edge; other values stand as stored.
    const QSize screen = primaryScreenSize();
    const QRect frame = form->frameGeometry();
    // Moving or resizing a maximized widget takes its maximized state away; the state is only
    // ever added here, never removed, so a maximized window stays maximized.
    const bool wasMaximized = form->windowState().testFlag(Qt::WindowMaximized);
    qint32 left = ReadSettingInteger(QStringLiteral("Left"));
    if (screen.isValid() && left > screen.width())
        left = screen.width() - frame.width();
    qint32 top = ReadSettingInteger(QStringLiteral("Top"));
    if (screen.isValid() && top > screen.height())
        top = screen.height() - frame.height();
    form->move(left, top);

    if (option != QLatin1String("OnlyPos")) {
        // Stored sizes are outer sizes; the widget is sized by its inside.
        const qint32 height = ReadSettingInteger(QStringLiteral("Height"));
        if (height > 0) {
            const int frameHeight = form->frameGeometry().height() - form->height();
            form->resize(form->width(), height - frameHeight);
        }
        const qint32 width = ReadSettingInteger(QStringLiteral("Width"));
        if (width > 0) {
            const int frameWidth = form->frameGeometry().width() - form->width();
            form->resize(width - frameWidth, form->height());
        }
    }

    if (ReadSettingBool(QStringLiteral("Maximized")) || wasMaximized)
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
    option = ReadSettingString(QStringLiteral("Diverse"));

    SelectSection(remembered);
    SwitchBackToMainSettings();
}
