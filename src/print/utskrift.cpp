/*
 * Turns drawing calls given in whole millimetres into pixel operations on a PrintSurface, for the
 * preview and the printer alike. The state sits in the global PrintEngine: a caller sets the
 * scale, lays out the page and attaches a surface, and a page procedure then moves the origin,
 * picks fonts and pens and draws. Most positions count from the origin, while the footer and the
 * page frame follow the margins. Sums and conversions are checked, so a value that does not fit
 * throws instead of wrapping. Drawing text also refreshes the line height that later line feeds
 * use.
 */
#include "print/utskrift.h"

#include "env/errors.h"
#include "env/settingkeys.h"
#include "env/settings.h"
#include "print/printsurface.h"
#include "print/testpage.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

PrintEngineState startState()
{
    PrintEngineState state;
    state.PageProc = DrawTestPage;
    state.MouseProc = BeepOnClick;
    return state;
}

// Returns a reference so that callers can replace the handler in place. An empty function stands
// for the application's own beep.
std::function<void()> &beepHandler()
{
    static std::function<void()> current;
    return current;
}

[[noreturn]] void raiseOverflow(qint64 a, const char *operation, qint64 b)
{
    throw KodeskrinError(QStringLiteral("Heltallsoverflyt: %1 %2 %3 får ikke plass i et 32-bits heltall.")
                             .arg(a)
                             .arg(QLatin1String(operation))
                             .arg(b));
}

// Rounds to the nearest integer, a tie to the even one, whatever the floating-point rounding
// mode happens to be.
double roundHalfEven(double value)
{
    // Floor keeps the fraction from 0 up to 1 for negative values too: -2.5 gives -3 and 0.5.
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5)
        return below + 1;
    if (fraction < 0.5)
        return below;
    // On a tie exactly one neighbour is even: 2.5 stays 2, 3.5 becomes 4, and -2.5 goes up from -3
    // to -2.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1;
}

PrintSurface &canvas() { return CurrentCanvas(); }

// A relative position in pixels.
qint32 relativeX(qint32 x) { return MmToPx(CheckedAdd(x, PrintEngine.OriginX)); }
qint32 relativeY(qint32 y) { return MmToPx(CheckedAdd(y, PrintEngine.OriginY)); }
QPoint relativePoint(qint32 x, qint32 y) { return QPoint(relativeX(x), relativeY(y)); }

void recomputeLineHeight()
{
    // Whole millimetres plus one of spacing: a 23-pixel font at 5 pixels to the millimetre gives 4
    // + 1 = 5. The surface measures the font alone, so the sample text does not affect the result.
    PrintEngine.LineHeight = CheckedAdd(PxToMm(canvas().textHeight(QStringLiteral("@My"))), 1);
}

// What every text operation does after drawing.
void afterText(const QString &text)
{
    recomputeLineHeight();
    // The width is that of the unturned text, for rotated texts too, and the maximum only grows
    // here.
    const qint32 width = PxToMm(canvas().textWidth(text));
    if (width > PrintEngine.MaxTextWidth)
        PrintEngine.MaxTextWidth = width;
}

Qt::BrushStyle brushStyleOf(qint32 style)
{
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
                                            Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // The style is an index into the table, so it must be checked before the lookup.
    if (style < 0 || style > 7)
        throw KodeskrinError(QStringLiteral("Områdefeil: penselstil %1 finnes ikke.").arg(style));
    return styles[style];
}

} // namespace

PrintEngineState PrintEngine = startState();
QString PrintTitle = QStringLiteral("utskrift");

// Replaces the whole state, so scale, layout and canvas go back to their start values too and must
// be set again before drawing.
void ResetPrintEngine()
{
    PrintEngine = startState();
    PrintTitle = QStringLiteral("utskrift");
    beepHandler() = nullptr;
}

// The engine only borrows the surface. Having one is not enough: a surface keeps its pen and font
// between pages but has a painter only while attached.
PrintSurface &CurrentCanvas()
{
    PrintSurface *surface = PrintEngine.PrintCanvas;
    if (!surface || !surface->attached())
        throw KodeskrinError(QStringLiteral("Det finnes ingen tegneflate å tegne siden på."));
    return *surface;
}

// The builtin reports an overflow instead of performing one, which for signed integers would be
// undefined behaviour.
qint32 CheckedAdd(qint32 a, qint32 b)
{
    qint32 result = 0;
    if (__builtin_add_overflow(a, b, &result))
        raiseOverflow(a, "+", b);
    return result;
}

qint32 CheckedSub(qint32 a, qint32 b)
{
    qint32 result = 0;
    if (__builtin_sub_overflow(a, b, &result))
        raiseOverflow(a, "-", b);
    return result;
}

qint32 CheckedMul(qint32 a, qint32 b)
{
    qint32 result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        raiseOverflow(a, "*", b);
    return result;
}

qint32 ToInt32(double value)
{
    // Written so that NaN fails the test too.
    if (!(value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()))
        throw KodeskrinError(
            QStringLiteral("Områdefeil: %1 får ikke plass i et 32-bits heltall.").arg(QString::number(value, 'g', 12)));
    // The cast drops the fraction, so callers that want rounding round first. The range test sees
    // the untruncated value: 2147483647.5 is refused.
    return static_cast<qint32>(value);
}

// Truncates towards zero, as PxToMm does, so a round trip can lose a millimetre: at a scale of
// 3.78, 10 mm becomes 37 pixels, which becomes 9 mm.
qint32 MmToPx(qint32 mm) { return ToInt32(std::trunc(mm * PrintEngine.Scale)); }

qint32 PxToMm(qint32 px) { return ToInt32(std::trunc(px / PrintEngine.Scale)); }

// PrintEngine.Scale must already be that of the device, since every margin is converted with it.
// No canvas is needed.
void LayoutPage(qint32 widthPx, qint32 heightPx)
{
    // Worked out in full before anything is stored, so a layout that cannot be made leaves the
    // last one standing.
    const qint32 originX = SettingNumber(Setting::PrinterLeftMargin);
    const qint32 originY = SettingNumber(Setting::PrinterTopMargin);
    const qint32 leftPx = MmToPx(originX);
    const qint32 topPx = MmToPx(originY);
    // The last pixel inside the margin, hence the extra 1: a 1000-pixel page with a 10 mm margin
    // at 5 pixels to the millimetre ends at 1000 - 50 - 1 = 949.
    const qint32 rightPx = CheckedSub(CheckedSub(widthPx, MmToPx(SettingNumber(Setting::PrinterRightMargin))), 1);
    const qint32 bottomPx = CheckedSub(CheckedSub(heightPx, MmToPx(SettingNumber(Setting::PrinterBottomMargin))), 1);
    const qint32 halfWidthMm = PxToMm(CheckedSub(rightPx, leftPx) / 2);
    const qint32 rightMm = PxToMm(rightPx);
    const qint32 bottomMm = PxToMm(bottomPx);

    PrintEngineState &e = PrintEngine;
    e.OriginX = originX;
    e.OriginY = originY;
    e.LeftPx = leftPx;
    e.TopPx = topPx;
    e.RightPx = rightPx;
    e.BottomPx = bottomPx;
    e.HalfWidthMm = halfWidthMm;
    e.RightMm = rightMm;
    e.BottomMm = bottomMm;
}

// Counts from the left margin, not from the current origin, so repeated calls do not add up.
void SetOriginX(qint32 mm) { PrintEngine.OriginX = CheckedAdd(mm, PxToMm(PrintEngine.LeftPx)); }

void SetOriginY(qint32 mm) { PrintEngine.OriginY = CheckedAdd(mm, PxToMm(PrintEngine.TopPx)); }

void LineFeed(double n)
{
    // Rounded once, after the addition, so a tie depends on the origin: half of a 5 mm line moves
    // 10 to 12 but 11 to 14.
    PrintEngine.OriginY = ToInt32(roundHalfEven(PrintEngine.LineHeight * n + PrintEngine.OriginY));
}

void SetPenWidth(qint32 n)
{
    // The unit is a third of a millimetre in whole pixels: at a scale of 23.6 it is 7, so n = 2
    // gives 14 pixels. Below a scale of 3 the unit is 0 and the pen falls back to one pixel.
    const qint32 width = CheckedMul(n, ToInt32(std::trunc(PrintEngine.Scale / 3)));
    canvas().penWidth = width < 1 ? 1 : width;
}

// A print job uses the points as they are; a preview scales them, so 10 points at a scale of 5
// become 13. LineHeight is left alone, and SetFont updates it afterwards.
void SetFontSize(qint32 points)
{
    // 3.85 rather than the 3.78 pixels per millimetre of a 96-dpi screen: the preview's text runs
    // a little smaller, as it always has, so that a line fits the page as on paper.
    const qint32 size = PrintEngine.Printing ? points : ToInt32(roundHalfEven(points / 3.85 * PrintEngine.Scale));
    // Fonts come in whole points from one upwards.
    canvas().font.setPointSize(size < 1 ? 1 : size);
}

void SetFont(const QString &face, qint32 points)
{
    // An empty face keeps the family in use and changes only the size.
    if (!face.isEmpty())
        canvas().font.setFamily(face);
    SetFontSize(points);
    recomputeLineHeight();
}

void TextAt(qint32 x, qint32 y, const QString &text)
{
    const QPoint at = relativePoint(x, y);
    canvas().textOut(at.x(), at.y(), text);
    afterText(text);
}

void WriteLine(const QString &text)
{
    // With AutoLineFeed off the origin stays, and the next call writes over this line unless the
    // caller moves down.
    TextAt(1, 0, text);
    if (PrintEngine.AutoLineFeed)
        LineFeed(1.0);
}

void TextRight(qint32 gapMm, const QString &text)
{
    const PrintEngineState &e = PrintEngine;
    // The pixels left between the margins beside the text. With margins at 50 and 949 and a text
    // of 199 pixels, 700 remain; at a scale of 5 that is 140 mm, and a gap of 100 puts the text at
    // x = 39. TextAt adds the origin, so a moved OriginX shifts the text as well.
    const qint32 room = CheckedSub(e.RightPx, CheckedAdd(canvas().textWidth(text), e.LeftPx));
    TextAt(CheckedSub(CheckedSub(PxToMm(room), gapMm), 1), 0, text);
}

void TextRotated(qint32 angle, qint32 x, qint32 y, const QString &text)
{
    const QPoint at = relativePoint(x, y);
    canvas().textOutRotated(at.x(), at.y(), angle, text);
    afterText(text);
}

void FooterText(const QString &caption)
{
    // The caption alone, at the bottom left; LineHeight and MaxTextWidth stay as they were.
    const QString face = SettingText(Setting::PrinterFont);
    if (!face.isEmpty())
        canvas().font.setFamily(face);
    // The face, this size and the black colour stay on the surface, so text drawn later needs its
    // own SetFont.
    SetFontSize(8);
    PrintSurface &surface = canvas();
    surface.fontColor = clBlack;
    const qint32 x = CheckedAdd(MmToPx(5), PrintEngine.LeftPx);
    // The 10 is in pixels at every scale: with the bottom at 1000 and a cell 30 high, the caption
    // starts at 960.
    const qint32 y = CheckedSub(PrintEngine.BottomPx, CheckedAdd(surface.textHeight(QStringLiteral("@My")), 10));
    surface.textOut(x, y, caption);
}

void DrawLine(qint32 x, qint32 y, qint32 dx, qint32 dy)
{
    const QPoint from = relativePoint(x, y);
    // The end is converted as a position, not as a length, so lines that meet at a millimetre
    // point share a pixel. At a scale of 2.5, x = 1 and dx = 1 end at pixel 5; converted apart
    // they would give 2 + 2 = 4.
    const QPoint to = relativePoint(CheckedAdd(x, dx), CheckedAdd(y, dy));
    canvas().line(from, to);
}

void DrawArc(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 x3, qint32 y3, qint32 x4, qint32 y4)
{
    const QPoint corner1 = relativePoint(x1, y1);
    const QPoint corner2 = relativePoint(x2, y2);
    const QPoint start = relativePoint(x3, y3);
    const QPoint end = relativePoint(x4, y4);
    canvas().arc(corner1, corner2, start, end);
}

// The current brush fills the ellipse, so a solid one covers what was drawn there before.
void DrawEllipse(qint32 x1, qint32 y1, qint32 x2, qint32 y2)
{
    const QPoint corner1 = relativePoint(x1, y1);
    const QPoint corner2 = relativePoint(x2, y2);
    canvas().ellipse(corner1, corner2);
}

// The corners are in millimetres with the origin already added. Kind 3 points right and kind 5
// down; another kind gives an empty list, for which DrawArrow draws nothing.
QList<QPoint> ArrowPoints(qint32 x, qint32 y, qint32 s, qint32 kind)
{
    if (kind != 3 && kind != 5)
        return {};
    const qint32 X = CheckedAdd(x, PrintEngine.OriginX);
    const qint32 Y = CheckedAdd(y, PrintEngine.OriginY);
    const qint32 h = s / 2;
    const qint32 s2 = CheckedMul(2, s);
    const auto add = CheckedAdd;
    const auto sub = CheckedSub;
    if (kind == 3) {
        // The first point is repeated at the end because a polyline does not close itself. From
        // (0, 0) with s = 2 the shaft spans y from -1 to 1, the head from -3 to 3, and the tip is
        // at (5, 0).
        const QPoint first(add(X, s), sub(Y, h));
        return {first,
                QPoint(X, sub(Y, h)),
                QPoint(X, add(sub(Y, h), s)),
                QPoint(add(X, s), add(sub(Y, h), s)),
                QPoint(add(X, s), add(sub(Y, h), s2)),
                QPoint(add(add(X, s2), h), Y),
                QPoint(add(X, s), sub(sub(Y, h), s)),
                first};
    }
    const QPoint first(sub(X, h), add(Y, s));
    return {first,
            QPoint(sub(X, h), Y),
            QPoint(add(sub(X, h), s), Y),
            QPoint(add(sub(X, h), s), add(Y, s)),
            QPoint(add(sub(X, h), s2), add(Y, s)),
            QPoint(X, add(add(Y, s2), h)),
            QPoint(sub(sub(X, h), s), add(Y, s)),
            first};
}

void DrawArrow(qint32 x, qint32 y, qint32 size, qint32 kind)
{
    QList<QPoint> points = ArrowPoints(x, y, size, kind);
    if (points.isEmpty())
        return;
    // Only a change of unit: relativePoint would add the origin a second time.
    for (QPoint &point : points)
        point = QPoint(MmToPx(point.x()), MmToPx(point.y()));
    canvas().polyline(points);
}

void DrawPageFrame()
{
    SetPenWidth(2);
    PrintSurface &surface = canvas();
    surface.penColor = clBlack;
    // The rectangle is filled with the current brush, so with a solid one the frame has to come
    // before the page's contents.
    surface.rectangle(QPoint(PrintEngine.LeftPx, PrintEngine.TopPx), QPoint(PrintEngine.RightPx, PrintEngine.BottomPx));
}

void DrawHatchedBox(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 style)
{
    // Everything is converted before the surface changes, so a failure leaves no hatch brush behind.
    const Qt::BrushStyle brush = brushStyleOf(style);
    const QPoint corner1 = relativePoint(x1, y1);
    const QPoint corner2 = relativePoint(x2, y2);
    PrintSurface &surface = canvas();
    // The hatch's lines lie 8 pixels apart at 5 pixels to the millimetre, and as many
    // millimetres apart on any other surface: on a printer's page they would otherwise merge
    // into grey.
    surface.hatchScale = std::max(1, ToInt32(roundHalfEven(PrintEngine.Scale / 5)));
    surface.brushStyle = brush;
    surface.brushColor = clBlack;
    surface.penColor = clWhite;
    surface.rectangle(corner1, corner2);
    // Sets the engine's usual black pen and solid white brush, not the values from before the
    // call.
    surface.penColor = clBlack;
    surface.brushColor = clWhite;
    surface.brushStyle = Qt::SolidPattern;
}

void DrawGrid(qint32 stepMm, const QColor &colour)
{
    PrintSurface &surface = canvas();
    const PrintEngineState &e = PrintEngine;
    surface.penWidth = 1;
    const QColor remembered = surface.penColor;
    surface.penColor = colour;
    // Puts the pen colour back on every way out, including the early return and a conversion that
    // throws. The pen width of 1 stays.
    struct RestoreColour {
        PrintSurface &surface;
        QColor colour;
        ~RestoreColour() { surface.penColor = colour; }
    } restore{surface, remembered};

    // A step below one millimetre would never reach the limit: such a grid has no lines. The
    // counters are 64 bits wide, so the step past a limit near the 32-bit maximum cannot wrap.
    if (stepMm < 1)
        return;
    // Lines start at the origin, and one falling exactly on the limit is drawn: from 10 to 24 in
    // steps of 5 they lie at 10, 15 and 20.
    for (qint64 x = e.OriginX; x <= e.RightMm; x += stepMm) {
        const qint32 px = MmToPx(static_cast<qint32>(x));
        surface.line(QPoint(px, MmToPx(e.OriginY)), QPoint(px, MmToPx(e.BottomMm)));
    }
    // The horizontal lines begin one millimetre right of the first vertical one.
    for (qint64 y = e.OriginY; y <= e.BottomMm; y += stepMm) {
        const qint32 py = MmToPx(static_cast<qint32>(y));
        surface.line(QPoint(MmToPx(CheckedAdd(e.OriginX, 1)), py), QPoint(MmToPx(e.RightMm), py));
    }
}

void BeepOnClick(TMouseButton, TShiftState, qint32, qint32)
{
    if (beepHandler())
        beepHandler()();
    else
        QApplication::beep();
}

std::function<void()> SetBeepHandler(std::function<void()> beep)
{
    // The moved-from function has an unspecified value, so the new handler is stored at once.
    // Passing the returned one back later restores the earlier behaviour.
    std::function<void()> previous = std::move(beepHandler());
    beepHandler() = std::move(beep);
    return previous;
}
