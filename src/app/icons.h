#pragma once
#include <QIcon>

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
