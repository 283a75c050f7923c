#pragma once
// A test meets a modal dialog from inside the dialog's own event loop: `act` runs on the next
// modal dialog of type Dialog once it is on the screen.
#include <QApplication>
#include <QObject>
#include <QTimer>
#include <functional>

template <typename Dialog> void onModal(QObject *context, std::function<void(Dialog *)> act)
{
    auto *poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start();
}
