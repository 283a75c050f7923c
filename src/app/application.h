#pragma once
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

// Shows the text of an uncaught error the way the application does.
void ShowApplicationError(const std::exception &error);

// Runs an event handler so that an error it does not catch is shown and nothing escapes into
// the event loop.
void RunHandler(const std::function<void()> &handler);
