#include "env/guimessages.h"

#include "env/busycursor.h"
#include "env/lockwait.h"
#include "env/messages.h"

#include <QApplication>
#include <QMessageBox>

void InstallMessageBoxes()
{
    SetMessageBoxHandler([](const QString &caption, const QString &text) {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, QApplication::activeWindow());
        // The texts carry file and folder names, user names and what files said: never markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });
    SetBusyCursorHandler([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    InstallWindowLockWaits();
}
