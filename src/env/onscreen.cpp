/*
 * Brings a window back into the usable area of one screen: it picks the screen, shrinks the window
 * when its frame is too large, then shifts it. The size comes first because the shift is computed
 * from the resized frame.
 */
#include "env/onscreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QPoint OnScreenTopLeft(const QRect &frame, const QRect &area)
{
    // In an area starting at 0 and 1920 wide, a frame 400 wide at 1800 moves to 1520; one 2000
    // wide gets -80 first and ends at 0.
    const auto axis = [](int start, int length, int areaStart, int areaLength) {
        // Past the far edge: back by the overlap; then, before the near edge (also when the frame
        // is larger than the area): onto the near edge.
        start = std::min(start, areaStart + areaLength - length);
        return std::max(start, areaStart);
    };
    return {axis(frame.left(), frame.width(), area.left(), area.width()),
            axis(frame.top(), frame.height(), area.top(), area.height())};
}

QScreen *ScreenOfFrame(const QRect &frame, const QWidget *fallback)
{
    // Null when the frame's centre lies on no screen, for instance after a monitor was
    // disconnected.
    if (QScreen *under = QGuiApplication::screenAt(frame.center()))
        return under;
    if (fallback && fallback->screen())
        return fallback->screen();
    return QGuiApplication::primaryScreen();
}

QSize FittingInsideSize(const QSize &inside, const QSize &frame, const QSize &minimum, const QRect &area)
{
    const QSize border = frame - inside;
    // The minimum is applied last and wins, so the result can still be larger than the area.
    return inside.boundedTo(area.size() - border).expandedTo(minimum);
}

void KeepOnScreen(QWidget *window, const QWidget *fallback)
{
    QRect frame = window->frameGeometry();
    const QScreen *screen = ScreenOfFrame(frame, fallback ? fallback : window->parentWidget());
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize inside = FittingInsideSize(window->size(), frame.size(), window->minimumSize(), area);
    if (inside != window->size()) {
        window->resize(inside);
        frame = window->frameGeometry();
    }
    const QPoint topLeft = OnScreenTopLeft(frame, area);
    if (topLeft != frame.topLeft())
        window->move(window->pos() + (topLeft - frame.topLeft()));
}
