#pragma once
#include "env/messages.h"

#include <QApplication>
#include <exception>
#include <functional>
#include <thread>

// The application object. An error that a handler does not catch itself ends here: its text is
// shown in a message box captioned with the application's title, and the program goes on.
class KodeskrinApplication : public QApplication {
public:
    KodeskrinApplication(int &argc, char **argv);
    ~KodeskrinApplication() override;
    bool notify(QObject *receiver, QEvent *event) override;
    // Waits for the work started beside the start-up (the font list, the bus connection), which
    // reads the process environment: whoever changes the environment (a test) waits first.
    void waitForStartWork();

private:
    std::thread m_fontListReader;
    std::thread m_busConnector;
};

// ShowApplicationError and RunHandler: env/messages.h.
