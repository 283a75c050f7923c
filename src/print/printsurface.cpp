#include "print/printsurface.h"

#include "env/errors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace {

QRect boxOf(QPoint corner1, QPoint corner2) { return QRect(corner1, corner2).normalized(); }

// The angle, in degrees counter-clockwise from three o'clock, at which the ellipse of `box` meets
// the ray from its centre through `through`, in the terms QPainterPath::arcTo counts angles in
// (the parameter of the ellipse, not the direction of the ray).
double ellipseAngle(const QRectF &box, QPointF through)
{
    const QPointF centre = box.center();
    const double halfWidth = std::max(box.width() / 2.0, 1e-9);
    const double halfHeight = std::max(box.height() / 2.0, 1e-9);
    const double dx = (through.x() - centre.x()) / halfWidth;
    const double dy = (centre.y() - through.y()) / halfHeight;
    if (dx == 0.0 && dy == 0.0)
        return 0.0;
    return std::atan2(dy, dx) * 180.0 / M_PI;
}

} // namespace

PrintSurface::PrintSurface(const QFont &startFont) : font(startFont) {}

QFont PrintSurface::defaultFont()
{
    QFont start(QStringLiteral("MS Sans Serif"));
    start.setPointSize(8);
    return start;
}

bool PrintSurface::attach(QPainter *painter)
{
    if (!painter || !painter->isActive())
        return false;
    m_painter = painter;
    return true;
}

void PrintSurface::detach() { m_painter = nullptr; }

QPainter &PrintSurface::activePainter() const
{
    if (!m_painter)
        throw KodeskrinError(QStringLiteral("Det finnes ingen tegneflate å tegne siden på."));
    return *m_painter;
}

int PrintSurface::textWidth(const QString &text) const
{
    return QFontMetrics(font, activePainter().device()).horizontalAdvance(text);
}

int PrintSurface::textHeight(const QString &) const { return QFontMetrics(font, activePainter().device()).height(); }

void PrintSurface::textOut(int x, int y, const QString &text)
{
    QPainter &painter = activePainter();
    painter.setFont(font);
    const QFontMetrics metrics(font, painter.device());
    if (brushStyle == Qt::SolidPattern)
        painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), brushColor);
    painter.setPen(fontColor);
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

void PrintSurface::textOutRotated(int x, int y, int tenthsOfDegree, const QString &text)
{
    // Whole turns are no turn: such a text is drawn exactly as an unturned one.
    const int angle = tenthsOfDegree % 3600;
    if (angle == 0) {
        textOut(x, y, text);
        return;
    }
    QPainter &painter = activePainter();
    painter.save();
    painter.translate(x, y);
    // The painter turns clockwise for a positive angle, as y grows downwards.
    painter.rotate(-angle / 10.0);
    try {
        textOut(0, 0, text);
    } catch (...) {
        painter.restore();
        throw;
    }
    painter.restore();
}

void PrintSurface::usePen(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(penColor, std::max(penWidth, 1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void PrintSurface::useBrush(QPainter &painter) const
{
    painter.setBackgroundMode(Qt::TransparentMode);
    QBrush brush = brushStyle == Qt::NoBrush ? QBrush(Qt::NoBrush) : QBrush(brushColor, brushStyle);
    if (brushStyle != Qt::NoBrush && brushStyle != Qt::SolidPattern && hatchScale > 1) {
        // The painters leave a hatch pattern's 8 × 8 cell at device pixels whatever the brush's
        // transform says; a texture made from the cell, enlarged pixel by pixel, scales.
        QImage cell(8, 8, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        QPainter(&cell).fillRect(cell.rect(), brush);
        brush = QBrush(cell.scaled(8 * hatchScale, 8 * hatchScale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    painter.setBrush(brush);
}

void PrintSurface::line(QPoint from, QPoint to)
{
    QPainter &painter = activePainter();
    usePen(painter);
    painter.drawLine(from, to);
}

void PrintSurface::polyline(const QList<QPoint> &points)
{
    QPainter &painter = activePainter();
    usePen(painter);
    painter.drawPolyline(QPolygon(points));
}

QRectF PrintSurface::outlineRect(QPoint corner1, QPoint corner2) const
{
    // The pen is centred on the path: moving the path half a pen inwards from the box's outer
    // edges puts the whole outline inside the box.
    const QRect box = boxOf(corner1, corner2);
    const double half = std::max(penWidth, 1) / 2.0;
    const double width = std::max(0.0, box.width() - 2 * half);
    const double height = std::max(0.0, box.height() - 2 * half);
    return QRectF(box.left() + half, box.top() + half, width, height);
}

void PrintSurface::rectangle(QPoint corner1, QPoint corner2)
{
    QPainter &painter = activePainter();
    usePen(painter);
    useBrush(painter);
    painter.drawRect(outlineRect(corner1, corner2));
}

void PrintSurface::roundRect(QPoint corner1, QPoint corner2, int cornerWidth, int cornerHeight)
{
    QPainter &painter = activePainter();
    usePen(painter);
    useBrush(painter);
    painter.drawRoundedRect(outlineRect(corner1, corner2), cornerWidth / 2.0, cornerHeight / 2.0, Qt::AbsoluteSize);
}

void PrintSurface::ellipse(QPoint corner1, QPoint corner2)
{
    QPainter &painter = activePainter();
    usePen(painter);
    useBrush(painter);
    painter.drawEllipse(outlineRect(corner1, corner2));
}

void PrintSurface::arc(QPoint corner1, QPoint corner2, QPoint start, QPoint end)
{
    QPainter &painter = activePainter();
    usePen(painter);
    const QRectF box = outlineRect(corner1, corner2);
    const double from = ellipseAngle(box, start);
    double sweep = ellipseAngle(box, end) - from;
    while (sweep <= 0.0)
        sweep += 360.0;
    QPainterPath path;
    path.arcMoveTo(box, from);
    path.arcTo(box, from, sweep);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}
