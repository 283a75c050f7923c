#pragma once
#include <QIcon>
#include <QProxyStyle>

// The pictures of the main window's tool buttons, drawn here so that they look the same on
// every desktop.
QIcon openFolderIcon();
QIcon floppyDiskIcon();
QIcon twoGreenArrowsIcon();
QIcon textWindowIcon();

class QPushButton;
class QWidget;
class QRect;

// A dialog button with a caption and one of the style's standard pictures (OK, cancel, yes, no).
QPushButton *makeDialogButton(QWidget *parent, const QRect &place, const QString &caption, int standardPixmap);

// The application's style, which makes a standard picture (a menu bar's overflow arrow, a dialog
// button's picture) only once it is shown.
class LazyStandardIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
