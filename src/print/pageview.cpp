/*
 * Works out sizes and scales from PrintEngine's zoom and orientation, and runs the page procedure
 * on a surface. RenderPreviewImage shows the whole path: area, scale, layout, then RunPageProc.
 */
#include "print/pageview.h"

#include "env/errors.h"
#include "print/printsurface.h"
#include "print/utskrift.h"

#include <QPainter>
#include <algorithm>

namespace {

// 96 dots per inch.
constexpr int ScreenDotsPerMetre = 3780;

} // namespace

QSize PreviewAreaSize()
{
    // At zoom 3 the page's 210 mm become 630 pixels, across in portrait and down when rotated.
    const PrintEngineState &e = PrintEngine;
    const qint32 across = e.Rotated ? e.PageHeightMm : e.PageWidthMm;
    const qint32 down = e.Rotated ? e.PageWidthMm : e.PageHeightMm;
    return QSize(CheckedMul(e.ZoomFactor, across), CheckedMul(e.ZoomFactor, down));
}

qint32 PreviewAreaLeft(qint32 clientWidth, qint32 areaWidth)
{
    return clientWidth > areaWidth ? CheckedSub(clientWidth, areaWidth) / 2 : 0;
}

double PrinterScale(QSize printable, bool landscape)
{
    // A portrait width of 4200 pixels gives 20 pixels per millimetre.
    return double(landscape ? printable.height() : printable.width()) / PrintEngineState::PageWidthMm;
}

qint32 WholePageZoom(QSize screen, bool rotated)
{
    // The division rounds down so that the page fits: 1080 pixels over 210 mm give 5. An invalid
    // screen size ends at 1.
    return std::max(1, screen.height() / (rotated ? PrintEngineState::PageWidthMm : PrintEngineState::PageHeightMm));
}

qint32 PageWidthZoom(QSize screen, bool rotated)
{
    return std::max(1, screen.width() / (rotated ? PrintEngineState::PageHeightMm : PrintEngineState::PageWidthMm));
}

void RunPageProc(PrintSurface &surface, QPainter &painter)
{
    if (!surface.attach(&painter))
        throw KodeskrinError(QStringLiteral("Det finnes ingen tegneflate å tegne siden på."));
    // Runs also when PageProc throws, so neither the surface nor the engine keeps a pointer to
    // something that may soon be gone.
    struct Restore {
        PrintSurface &surface;
        PrintSurface *previous;
        ~Restore()
        {
            surface.detach();
            PrintEngine.PrintCanvas = previous;
        }
    } restore{surface, PrintEngine.PrintCanvas};
    PrintEngine.PrintCanvas = &surface;
    if (PrintEngine.PageProc)
        PrintEngine.PageProc();
}

QImage RenderPreviewImage()
{
    const QSize area = PreviewAreaSize();
    QImage image(area, QImage::Format_RGB32);
    if (image.isNull())
        throw KodeskrinError(QStringLiteral("Siden er for stor til å tegnes ved zoom %1.").arg(PrintEngine.ZoomFactor));
    image.setDotsPerMeterX(ScreenDotsPerMetre);
    image.setDotsPerMeterY(ScreenDotsPerMetre);
    image.fill(Qt::white);

    PrintSurface surface;
    QPainter painter(&image);
    PrintEngine.Scale = PrintEngine.ZoomFactor;
    LayoutPage(area.width(), area.height());
    RunPageProc(surface, painter);
    // The result is handed over before the painter's destructor runs, so the drawing must end
    // here.
    painter.end();
    return image;
}
