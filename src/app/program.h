#pragma once
#include <QStringList>
#include <functional>

class TMainForm;

// The whole run after the application object exists: the log and the environment start, the
// windows are created hidden, the message loop runs until the main window closes, then the
// windows go and the environment and the log stop, in that order. `arguments` is the command
// line without the program name. `started` (may be empty) is called with the main window just
// before the loop starts; tests use it to drive the window.
int RunKodeskrin(const QStringList &arguments, const std::function<void(TMainForm &)> &started = {});
