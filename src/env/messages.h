#pragma once
#include <QString>
#include <exception>
#include <functional>

// Message boxes the program raises itself. The window layer installs the real boxes; tests
// install a recorder, so that no box ever waits for a click in a test.
using MessageBoxHandler = std::function<void(const QString &caption, const QString &text)>;

// Shows a box with `caption`, `text` and one OK button, and returns when it is answered.
void ShowMessageBox(const QString &caption, const QString &text);
// A failure the program reports itself: caption "FEIL", one OK button.
void ShowErrorBox(const QString &text);

// What an error says: a KodeskrinError's own text, else the library's (`what()`).
QString ErrorText(const std::exception &error);
// Shows the text of an uncaught error the way the application does: a box with its name.
void ShowApplicationError(const std::exception &error);
// Runs an event handler so that an error it does not catch is shown (ShowApplicationError) and
// nothing escapes into the event loop.
void RunHandler(const std::function<void()> &handler);

// Puts `handler` in place and returns the one it replaces.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
