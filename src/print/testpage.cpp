#include "print/testpage.h"

#include "print/letterhead.h"
#include "print/utskrift.h"

QString TestPageRuler() { return QStringLiteral("1234567890").repeated(9) + QStringLiteral("12"); }

void DrawTestPage()
{
    DrawLetterhead(QStringLiteral("Test utskrift"));
    SetPenWidth(1);

    // A lying cylinder with an arrow inside.
    SetOriginX(10);
    SetOriginY(40);
    DrawLine(20, 0, 140, 0);
    DrawLine(20, 100, 140, 0);
    DrawArc(0, 0, 40, 100, 20, 0, 20, 100);
    DrawEllipse(140, 0, 180, 100);
    DrawEllipse(143, 5, 177, 95);
    SetFont(QStringLiteral("Arial"), 10);
    DrawArrow(113, 10, 2, 3);

    // Text beside a vertical line, two hatched boxes and four right-aligned lines.
    SetOriginX(10);
    SetOriginY(170);
    DrawLine(100, 0, 0, 30);
    SetFont(QStringLiteral("Arial Black"), 12);
    TextAt(10, 0, QStringLiteral("TESTING"));
    DrawHatchedBox(21, 11, 29, 19, 7);
    DrawHatchedBox(21, 26, 29, 34, 7);
    for (const QString &line : {QStringLiteral("Test 123"), QStringLiteral("Ny linje under"),
                                QStringLiteral("Skal være på"), QStringLiteral("Samme vertikale linje")}) {
        TextRight(100, line);
        LineFeed(1.0);
    }
    SetFont(QStringLiteral("Arial"), 10);
    TextAt(38, 24, QStringLiteral("Testing 1234"));
    FooterText(QStringLiteral("tegningskilde: TEST"));

    // Faces and sizes, from the top-left margin corner.
    SetFont(QStringLiteral("Courier New"), 10);
    SetOriginX(0);
    SetOriginY(0);
    TextAt(1, 21, TestPageRuler());
    SetFont(QStringLiteral("Arial"), 22);
    TextAt(1, 31, QStringLiteral("Dette er en test 123 ÆØÅ xxxx Dette er en test 123 ÆØÅ"));
    SetFont(QStringLiteral("Times New Roman"), 16);
    TextAt(1, 41,
           QStringLiteral("Dette er en test 123 ÆØÅ xxxx Dette er en test 123 xxx ÆØÅ Dette er en test 123 ÆØÅ"));

    // A full fan of rotated texts, each naming its angle.
    SetFont(QStringLiteral("Arial"), 12);
    for (qint32 i = 1; i <= 36; ++i)
        TextRotated(i * 100, 100, 250, QStringLiteral("Rotert tekst, %1 grader").arg(i * 10));
}
