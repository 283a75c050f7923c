#pragma once
// Keeps a window that the program places by computation, or restores from the settings, on the
// screen: after its own placement it is moved the least distance that puts it wholly on the
// available area of its screen. On a screen large enough for the computed place nothing moves.
#include <QPoint>
#include <QRect>

class QScreen;
class QWidget;

// The top-left corner of `frame` moved the least distance that puts the frame wholly on `area`;
// a frame larger than the area keeps its top-left corner on it.
QPoint OnScreenTopLeft(const QRect &frame, const QRect &area);
// The screen a frame belongs to: the one under its centre, else the screen of `fallback`, else the
// primary screen.
QScreen *ScreenOfFrame(const QRect &frame, const QWidget *fallback);
// Moves `window` so, by its frame; `fallback` is the window it belongs with (its owner).
void KeepOnScreen(QWidget *window, const QWidget *fallback = nullptr);
