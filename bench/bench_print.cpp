// Time to paint the test page, as the preview paints it, at zoom 5 and at zoom 20: the page laid
// out and drawn whole on a white image at the screen's 96 dots per inch (the window itself paints
// only the part of the page it shows, so these are upper bounds). Best of several runs; prints
// figures only.
#include "print/pageview.h"
#include "print/printsurface.h"
#include "print/utskrift.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>

namespace {

double paintMilliseconds(qint32 zoom, int runs)
{
    PrintEngine.ZoomFactor = zoom;
    const QSize area = PreviewAreaSize();
    QImage image(area, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        image.fill(Qt::white);
        PrintSurface surface;
        QPainter painter(&image);
        QElapsedTimer timer;
        timer.start();
        PrintEngine.Scale = zoom;
        LayoutPage(area.width(), area.height());
        RunPageProc(surface, painter);
        painter.end();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ResetPrintEngine();
    paintMilliseconds(5, 1); // fonts and glyphs loaded once, as after the preview's first paint
    for (const auto &[zoom, runs] : {std::pair{5, 20}, std::pair{20, 5}}) {
        PrintEngine.ZoomFactor = zoom;
        const QSize area = PreviewAreaSize();
        std::printf("test page at zoom %d (%d x %d pixels): %.1f ms\n", zoom, area.width(), area.height(),
                    paintMilliseconds(zoom, runs));
    }
    return 0;
}
