#pragma once
#include <QString>
#include <functional>

// Message boxes the program raises itself. The window layer installs the real boxes; tests
// install a recorder, so that no box ever waits for a click in a test.
using MessageBoxHandler = std::function<void(const QString &caption, const QString &text)>;

// Shows a box with `caption`, `text` and one OK button, and returns when it is answered.
void ShowMessageBox(const QString &caption, const QString &text);
// A failure the program reports itself: caption "FEIL", one OK button.
void ShowErrorBox(const QString &text);

// Puts `handler` in place and returns the one it replaces.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
