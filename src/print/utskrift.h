#pragma once
// The print engine: one page drawn in whole millimetres on one surface at a time (the preview's
// drawing area, an image or the printer's page). Every millimetre becomes device pixels through
// the surface's one scale factor, so one page procedure draws the preview and the printout alike,
// at any zoom.
//
// Positions handed to the drawing operations are relative to the origin (OriginX, OriginY) unless
// said otherwise; y grows downwards. All sums and conversions are checked: a value that does not
// fit a 32-bit signed integer raises a KodeskrinError, which travels out through the page
// procedure to whoever drew the page. Nothing wraps.
#include <QColor>
#include <QFlags>
#include <QList>
#include <QPoint>
#include <QString>
#include <functional>

class PrintSurface;

enum TMouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
// The keys and mouse buttons held when a mouse button went down.
enum TShiftFlag { ssShift = 0x01, ssAlt = 0x02, ssCtrl = 0x04, ssLeft = 0x08, ssRight = 0x10, ssMiddle = 0x20 };
Q_DECLARE_FLAGS(TShiftState, TShiftFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

using PageProcedure = std::function<void()>;
// A click in the preview: the button, the shift state and the position in pixels from the
// top-left margin corner.
using MouseProcedure = std::function<void(TMouseButton button, TShiftState shift, qint32 x, qint32 y)>;

inline const QColor clBlack{0, 0, 0};
inline const QColor clWhite{255, 255, 255};
inline const QColor clGreen{0, 128, 0};
inline const QColor clLightCyan{176, 255, 255};

// The engine's process-wide state; PrintEngine is its one instance.
struct PrintEngineState {
    PrintSurface *PrintCanvas = nullptr;       // the surface being drawn on, set by the preview window
    bool Printing = false;                     // a print job draws on the printer
    bool Rotated = false;                      // the page lies in landscape
    qint32 ZoomFactor = 5;                     // preview pixels per millimetre
    static constexpr qint32 PageWidthMm = 210; // A4 portrait
    static constexpr qint32 PageHeightMm = 297;
    double Scale = 0;  // device pixels per millimetre of the current surface
    qint32 LeftPx = 0; // left and top margin, pixels from the surface's top-left corner
    qint32 TopPx = 0;
    qint32 RightPx = 0; // last pixel column and row inside the right and bottom margin
    qint32 BottomPx = 0;
    qint32 HalfWidthMm = 0; // half the width between the margins
    qint32 RightMm = 0;     // RightPx and BottomPx in millimetres
    qint32 BottomMm = 0;
    qint32 OriginX = 0;        // the origin, millimetres from the surface's top-left corner;
    qint32 OriginY = 0;        // OriginY is also the current text line
    qint32 LineHeight = 0;     // one line of the current font, millimetres
    qint32 MaxTextWidth = 0;   // the widest text drawn since a caller last set it to 0, millimetres
    bool AutoLineFeed = false; // WriteLine moves down one line after writing
    PageProcedure PageProc;    // draws the page; the test page to begin with
    MouseProcedure MouseProc;  // a left click in the preview; BeepOnClick to begin with
    QString PrintEngineVersion = QStringLiteral("RGV: 1.13");
    QString PrintEngineDate = QStringLiteral("11.10.2011");
};

extern PrintEngineState PrintEngine;

// The title of the next print job; emptied after every job, so a later job keeps the title of
// the last one that set it.
extern QString PrintTitle;

// Back to the start values, with no surface; for tests.
void ResetPrintEngine();

// The surface in PrintCanvas; raises an error when no page is being drawn.
PrintSurface &CurrentCanvas();

// Checked 32-bit arithmetic: a result that does not fit raises the overflow error, a converted
// value (a double truncated or rounded before) that does not fit raises the range error.
qint32 CheckedAdd(qint32 a, qint32 b);
qint32 CheckedSub(qint32 a, qint32 b);
qint32 CheckedMul(qint32 a, qint32 b);
qint32 ToInt32(double value);

// mm × Scale, truncated toward zero.
qint32 MmToPx(qint32 mm);
// trunc(px / Scale).
qint32 PxToMm(qint32 px);

// Margins and limits for a surface of widthPx × heightPx; Scale must be set. The margins are read
// from the settings at every call; the origin goes to the top-left margin corner.
void LayoutPage(qint32 widthPx, qint32 heightPx);

void SetOriginX(qint32 mm); // mm right of the left margin
void SetOriginY(qint32 mm); // mm below the top margin
// Moves the current line down by n lines (n may be fractional), rounded half to even.
void LineFeed(double n);

// n × trunc(Scale / 3) pixels, at least one.
void SetPenWidth(qint32 n);
// Points on the printer; round(points / 3.85 × Scale) points in the preview.
void SetFontSize(qint32 points);
// An empty face keeps the current one.
void SetFont(const QString &face, qint32 points);

void TextAt(qint32 x, qint32 y, const QString &text);
// At (1, 0); then one line down when AutoLineFeed is set.
void WriteLine(const QString &text);
// Ends the text about gapMm + 1 mm left of the right limit, on the current line.
void TextRight(qint32 gapMm, const QString &text);
// `angle` in tenths of a degree, counter-clockwise.
void TextRotated(qint32 angle, qint32 x, qint32 y, const QString &text);
// One caption line at the bottom left of the page, in the face of "Skriver_Font" at 8 points.
void FooterText(const QString &caption);

void DrawLine(qint32 x, qint32 y, qint32 dx, qint32 dy);
void DrawArc(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 x3, qint32 y3, qint32 x4, qint32 y4);
void DrawEllipse(qint32 x1, qint32 y1, qint32 x2, qint32 y2);
// Kind 3 points right, kind 5 down; any other kind draws nothing.
void DrawArrow(qint32 x, qint32 y, qint32 size, qint32 kind);
// The outline's eight points in absolute millimetres (the last repeats the first); empty for a
// kind that draws nothing.
QList<QPoint> ArrowPoints(qint32 x, qint32 y, qint32 size, qint32 kind);
// Clears the page between the margins to the brush colour and frames it.
void DrawPageFrame();
// style: 0 solid, 1 clear, 2 horizontal, 3 vertical, 4 forward diagonal, 5 backward diagonal,
// 6 cross, 7 diagonal cross.
void DrawHatchedBox(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 style);
// One-pixel lines every stepMm over the absolute area from the origin to (RightMm, BottomMm).
void DrawGrid(qint32 stepMm, const QColor &colour);

// Sounds the default beep; the start value of MouseProc.
void BeepOnClick(TMouseButton button, TShiftState shift, qint32 x, qint32 y);
// Puts `beep` behind BeepOnClick (nullptr: the system's beep) and returns the one it replaces.
std::function<void()> SetBeepHandler(std::function<void()> beep);
