#pragma once
// How the preview and the print job turn the engine's page into a surface: the size and place of
// the preview's drawing area, the printer's scale, the zooms that fit the page to the screen, and
// drawing the page as the preview does into an image. None of it needs a window.
#include <QImage>
#include <QSize>

class PrintSurface;
class QPainter;

// ZoomFactor × the page in the current orientation, in pixels.
QSize PreviewAreaSize();
// The left edge of a drawing area `areaWidth` pixels wide in a client area `clientWidth` wide: the
// area is centred when the client area is wider, else it starts at the left edge.
qint32 PreviewAreaLeft(qint32 clientWidth, qint32 areaWidth);
// Printer pixels per millimetre for a printable area of `printable` pixels: the printer's width
// in portrait, its height in landscape, counts as the page's 210 mm.
double PrinterScale(QSize printable, bool landscape);
// "Hele siden": the zoom at which the page's height fits the screen's height. "Sidebredde": the
// page's width fits the screen's width. Never below 1, the smallest zoom.
qint32 WholePageZoom(QSize screen, bool rotated);
qint32 PageWidthZoom(QSize screen, bool rotated);

// Runs PageProc on `surface` through `painter`, with PrintCanvas on that surface while it runs
// and as it was afterwards. The page must have been laid out for the painter's device.
void RunPageProc(PrintSurface &surface, QPainter &painter);

// The page as the preview draws it at the current zoom and orientation, on white, at 96 dots per
// inch (the preview's screen resolution).
QImage RenderPreviewImage();
