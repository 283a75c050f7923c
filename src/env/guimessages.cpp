/*
 * Registers callbacks through which widget-free code reaches Qt's widgets.
 */
#include "env/guimessages.h"

#include "env/busycursor.h"
#include "env/lockwait.h"
#include "env/messages.h"

#include <QApplication>
#include <QMessageBox>

void InstallMessageBoxes()
{
    SetMessageBoxHandler([](const QString &caption, const QString &text) {
        // With no active window the parent is null; exec() blocks until the box closes.
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    });
    // Qt stacks override cursors, so each true needs its own false.
    SetBusyCursorHandler([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    InstallWindowLockWaits();
}
