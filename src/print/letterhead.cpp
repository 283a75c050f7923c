/*
 * Draws the head of a page with the shared PrintEngine on the surface that CurrentCanvas gives. It
 * works from back to front: frame and body grid first, then the rule and the title box, and last
 * the texts on top. Origin, pen, brush and font are state that one step leaves to the next, so the
 * order of the steps matters.
 */
#include "print/letterhead.h"

#include "env/settings.h"
#include "print/printsurface.h"
#include "print/utskrift.h"

namespace {

QString setting(const char *key) { return ReadSettingString(QString::fromLatin1(key)); }

void drawBodyGrid()
{
    // The grid stops 5 mm inside the right and bottom limits.
    PrintEngineState &e = PrintEngine;
    // The grid starts 5 mm below the head rule, which lies at 20 mm.
    SetOriginX(5);
    SetOriginY(25);
    const qint32 rightMm = e.RightMm;
    const qint32 bottomMm = e.BottomMm;
    e.RightMm = CheckedSub(rightMm, 5);
    e.BottomMm = CheckedSub(bottomMm, 5);
    // Its destructor gives the engine its full limits back even when DrawGrid throws.
    struct RestoreLimits {
        qint32 right;
        qint32 bottom;
        ~RestoreLimits()
        {
            PrintEngine.RightMm = right;
            PrintEngine.BottomMm = bottom;
        }
    } restore{rightMm, bottomMm};
    DrawGrid(4, clLightCyan);
}

} // namespace

void DrawLetterhead(const QString &title)
{
    PrintEngineState &e = PrintEngine;
    DrawPageFrame();
    drawBodyGrid();
    SetOriginX(0);
    SetOriginY(0);

    // The head rule, 20 mm below the top margin across the whole width.
    SetPenWidth(2);
    PrintSurface &surface = CurrentCanvas();
    surface.penColor = clBlack;
    const qint32 ruleY = CheckedAdd(e.TopPx, MmToPx(20));
    surface.line(QPoint(e.LeftPx, ruleY), QPoint(e.RightPx, ruleY));

    // The title box fills the right half of the head.
    surface.brushColor = clGreen;
    // The left edge counts OriginX in, so the grid's origin has to be reset before this.
    const QPoint boxTopLeft(MmToPx(CheckedAdd(CheckedAdd(e.HalfWidthMm, 1), e.OriginX)),
                            CheckedAdd(e.TopPx, MmToPx(1)));
    const QPoint boxBottomRight(CheckedSub(e.RightPx, MmToPx(1)), CheckedAdd(e.TopPx, MmToPx(19)));
    surface.roundRect(boxTopLeft, boxBottomRight, MmToPx(5), MmToPx(5));

    SetFont(QStringLiteral("Arial"), 20);
    surface.fontColor = clWhite;
    TextAt(CheckedAdd(e.HalfWidthMm, 4), 2, title);

    // Text fills its own background in the brush colour when the brush is solid; green would
    // otherwise show behind the company name.
    surface.brushColor = clWhite;
    surface.fontColor = clBlack;
    surface.font.setBold(false);
    surface.font.setItalic(false);
    surface.font.setUnderline(false);
    surface.font.setStrikeOut(false);

    SetFont(QStringLiteral("Arial"), 20);
    // Replaces only the family, at the same 20 points. The next SetFont returns to Arial.
    const QString headerFont = setting("Skriver_HeaderFont");
    if (!headerFont.isEmpty())
        surface.font.setFamily(headerFont);
    TextAt(4, 2, setting("Firma_Navn"));

    SetFont(QStringLiteral("Arial"), 12);
    TextAt(4, 14, setting("Firma_PostNr") + QLatin1Char(' ') + setting("Firma_PostSted"));

    // The contact block: labels, then their values in a column 2 mm right of the widest label.
    SetFont(QStringLiteral("Arial"), 6);
    SetOriginX(60);
    SetOriginY(3);
    e.AutoLineFeed = true;
    e.MaxTextWidth = 0;
    for (const char *label : {"e-post:", "telefon:", "telefax:", "mobiltlf.:", "org.nr.:"})
        WriteLine(QString::fromUtf8(label));
    // 60 mm for the labels' origin plus the 2 mm gap: labels 11 mm wide put the values at 73 mm.
    SetOriginX(CheckedAdd(e.MaxTextWidth, 62));
    SetOriginY(3);
    // Same order as the labels, since only the row ties a value to its label.
    for (const char *key : {"Firma_Epost", "Firma_Telefon", "Firma_Telefax", "Firma_Mobil", "Firma_OrgNr"})
        WriteLine(setting(key));

    SetOriginX(0);
    SetOriginY(0);
    SetPenWidth(1);
}
