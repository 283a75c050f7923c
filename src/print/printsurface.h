#pragma once
// A drawing surface of the print engine: the pen, brush and font that drawing operations set and
// later ones use, kept from one page to the next, and a painter on the device being drawn on (the
// preview's drawing area, an image or the printer's page) while a page is drawn.
//
// Pixel rules, the same on every device:
// - A line covers both of its end pixels; a pen wider than one pixel has round ends and joins.
// - A rectangle, rounded rectangle or ellipse given by two corner pixels occupies the pixels from
//   the one to the other, both included; its outline lies inside that box and the brush fills the
//   rest. The box of an arc is taken the same way.
// - Figures are drawn without antialiasing, so a line at an integer position covers whole pixels.
// - Text is written with its cell's top-left corner on the given point. A solid brush paints the
//   cell's background in the brush colour; any other brush leaves the background as it is.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

class PrintSurface {
public:
    // Pen black, one pixel; brush white and solid; font `font` in black.
    explicit PrintSurface(const QFont &font = defaultFont());

    // The font a surface starts with.
    static QFont defaultFont();

    // Draws through `painter` from now on; false when there is no active painter to draw with.
    bool attach(QPainter *painter);
    void detach();
    bool attached() const { return m_painter != nullptr; }
    QPainter *painter() const { return m_painter; }

    QColor penColor = Qt::black;
    int penWidth = 1;
    QColor brushColor = Qt::white;
    Qt::BrushStyle brushStyle = Qt::SolidPattern;
    QFont font;
    QColor fontColor = Qt::black;
    // Each cell of a hatch pattern is hatchScale device pixels square, so that a hatch keeps its
    // look on a surface with more pixels to the millimetre.
    int hatchScale = 1;

    // Measures of a text in the current font, in device pixels.
    int textWidth(const QString &text) const;
    int textHeight(const QString &text) const;

    void textOut(int x, int y, const QString &text);
    // The text turned counter-clockwise by `tenthsOfDegree` around the top-left corner of its cell.
    void textOutRotated(int x, int y, int tenthsOfDegree, const QString &text);
    void line(QPoint from, QPoint to);
    void polyline(const QList<QPoint> &points);
    void rectangle(QPoint corner1, QPoint corner2);
    // Corners rounded by an ellipse `cornerWidth` × `cornerHeight` pixels.
    void roundRect(QPoint corner1, QPoint corner2, int cornerWidth, int cornerHeight);
    void ellipse(QPoint corner1, QPoint corner2);
    // The arc of the ellipse in the box, counter-clockwise from where the ray from its centre
    // through `start` meets it to where the ray through `end` does; the same ray twice gives the
    // whole ellipse.
    void arc(QPoint corner1, QPoint corner2, QPoint start, QPoint end);

private:
    QPainter &activePainter() const;
    void usePen(QPainter &painter) const;
    void useBrush(QPainter &painter) const;
    // The path of a figure's outline for the pixel box, so that the pen falls inside it.
    QRectF outlineRect(QPoint corner1, QPoint corner2) const;

    QPainter *m_painter = nullptr;
};
