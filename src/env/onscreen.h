#pragma once
// Keeps a window that the program places by computation, or restores from the settings, on the
// screen: after its own placement it is moved the least distance that puts it wholly on the
// available area of its screen, and a window that can be resized and is larger than that area is
// first made as large as the area, so that all of it, every control included, can be reached. On
// a screen large enough for the computed place and size nothing changes.
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// The top-left corner of `frame` moved the least distance that puts the frame wholly on `area`;
// a frame larger than the area keeps its top-left corner on it.
QPoint OnScreenTopLeft(const QRect &frame, const QRect &area);
// The screen a frame belongs to: the one under its centre, else the screen of `fallback`, else the
// primary screen.
QScreen *ScreenOfFrame(const QRect &frame, const QWidget *fallback);
// The size of a window's inside that makes its frame fit `area`: `inside` where it fits already,
// else as large as fits, never below `minimum`. `frame` is the size of the window with its frame.
QSize FittingInsideSize(const QSize &inside, const QSize &frame, const QSize &minimum, const QRect &area);
// Shrinks `window` so where it can be resized, then moves it so, by its frame; `fallback` is the
// window it belongs with (its owner).
void KeepOnScreen(QWidget *window, const QWidget *fallback = nullptr);
