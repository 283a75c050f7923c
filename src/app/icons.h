#pragma once
#include <QIcon>

// The pictures of the main window's tool buttons, drawn here so that they look the same on
// every desktop.
QIcon openFolderIcon();
QIcon floppyDiskIcon();
QIcon twoGreenArrowsIcon();
QIcon textWindowIcon();
