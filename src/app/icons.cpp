/*
 * Paints the tool button pictures in code and wraps them, and the style's standard pictures, in
 * icons that are made only when first needed. drawIcon gives LazyIconEngine a drawing function and
 * the known size, so questions about size are answered without painting. The standard pictures
 * come without a size, so for them even such a question makes the icon. Once made, a picture stays
 * in its engine.
 */
#include "app/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <functional>
#include <optional>

namespace {

// The coordinates in the drawings below run from 0 to 15, so a smaller size would cut them off.
constexpr QSize drawnSize(16, 16);

QIcon drawnPixmapIcon(const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(drawnSize);
    // A new pixmap has undefined contents; what the drawing leaves uncovered must be transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw(painter);
    // The painter lets go of the pixmap before the icon shares it.
    painter.end();
    return QIcon(pixmap);
}

// Makes its icon the first time it is shown or asked about: a window is put on the screen before
// any of its pictures is painted, so making them at once would only keep it from coming up.
class LazyIconEngine : public QIconEngine {
public:
    // `size`: the one size of the icon, when known, so that its size is answered without making it.
    LazyIconEngine(std::function<QIcon()> make, std::optional<QSize> size) : m_make(std::move(make)), m_size(size) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    // With a known size of 16 x 16, a request for 32 x 32 gives 16 x 16, since pictures are not
    // enlarged, and one for 8 x 12 gives 8 x 8, the largest square that fits.
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (!m_size)
            return icon().actualSize(size, mode, state);
        // As a picture of one size answers: its own size, or less to fit.
        return m_size->boundedTo(size) == *m_size ? *m_size : m_size->scaled(size, Qt::KeepAspectRatio);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_size ? QList<QSize>{*m_size} : icon().availableSizes(mode, state);
    }
    // A known size means there is a picture. Without one the icon has to be made, since a style
    // may have none to give.
    bool isNull() override { return !m_size && icon().isNull(); }
    // The copy gets the maker, not the finished picture, and makes its own when first used.
    QIconEngine *clone() const override { return new LazyIconEngine(m_make, m_size); }

private:
    const QIcon &icon()
    {
        if (!m_made) {
            m_icon = m_make();
            // A flag of its own, so that a maker that returns a null icon is not run again at each
            // request.
            m_made = true;
        }
        return m_icon;
    }

    std::function<QIcon()> m_make;
    std::optional<QSize> m_size;
    QIcon m_icon;
    bool m_made = false;
};

// The drawing is moved into the engine because it runs after this call has returned; the QIcon
// owns the engine.
QIcon drawIcon(std::function<void(QPainter &)> draw)
{
    return QIcon(new LazyIconEngine([draw = std::move(draw)] { return drawnPixmapIcon(draw); }, drawnSize));
}

} // namespace

QIcon openFolderIcon()
{
    return drawIcon([](QPainter &p) {
        p.setPen(QColor(128, 96, 0));
        p.setBrush(QColor(255, 220, 110));
        p.drawRect(1, 4, 12, 9);
        p.drawRect(1, 2, 5, 2);
        p.setBrush(QColor(255, 240, 170));
        // Drawn last, so that the open flap covers the lower part of the folder's back.
        const QPoint flap[] = {{3, 7}, {15, 7}, {13, 13}, {1, 13}};
        p.drawPolygon(flap, 4);
    });
}

QIcon floppyDiskIcon()
{
    return drawIcon([](QPainter &p) {
        p.setPen(Qt::black);
        p.setBrush(QColor(40, 40, 140));
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(3, 9, 9, 5);
    });
}

QIcon twoGreenArrowsIcon()
{
    return drawIcon([](QPainter &p) {
        p.setPen(QColor(0, 100, 0));
        p.setBrush(QColor(0, 170, 0));
        const QPoint right[] = {{1, 3}, {9, 3}, {9, 0}, {14, 5}, {9, 10}, {9, 7}, {1, 7}};
        p.drawPolygon(right, 7);
        // Painted second, this arrow lies over the first where the two overlap.
        const QPoint left[] = {{14, 9}, {6, 9}, {6, 6}, {1, 11}, {6, 15}, {6, 13}, {14, 13}};
        p.drawPolygon(left, 7);
    });
}

QIcon textWindowIcon()
{
    return drawIcon([](QPainter &p) {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 13, 13);
        // fillRect uses no pen, so the bar gets no outline.
        p.fillRect(2, 2, 12, 2, QColor(0, 0, 128));
        p.setPen(Qt::gray);
        for (int y = 6; y <= 12; y += 2)
            p.drawLine(3, y, 12, y);
    });
}

// The parent must not be null, since its style supplies the picture; it also owns the button. The
// number must be a QStyle::StandardPixmap value.
QPushButton *makeDialogButton(QWidget *parent, const QRect &place, const QString &caption, int standardPixmap)
{
    auto *button = new QPushButton(parent);
    button->setGeometry(place);
    button->setText(caption);
    button->setIcon(parent->style()->standardIcon(static_cast<QStyle::StandardPixmap>(standardPixmap)));
    return button;
}

QIcon LazyStandardIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                          const QWidget *widget) const
{
    // An option lives only for this call.
    if (option)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // The icon may outlive both the style and the widget, so the maker holds pointers that turn
    // null when either is destroyed.
    const QPointer<LazyStandardIconStyle> style(const_cast<LazyStandardIconStyle *>(this));
    const QPointer<QWidget> owner(const_cast<QWidget *>(widget));
    // Tells a widget that has since been destroyed from one that was not given: the pointer is
    // null in both cases.
    const bool owned = widget != nullptr;
    return QIcon(new LazyIconEngine(
        [style, owner, owned, standardIcon] {
            if (!style || (owned && !owner))
                return QIcon();
            // Asks the base style, because asking this one would only return another lazy icon.
            return style->baseStyle()->standardIcon(standardIcon, nullptr, owner.data());
        },
        std::nullopt));
}
