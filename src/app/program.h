#pragma once
#include <QStringList>
#include <functional>

class TMainForm;

#include <memory>

// Creates the program's windows once each, hidden, main window first; the main window owns the
// dialogs it opens. The windows no window of the program opens (the transfer and print windows)
// are created too, after the main window's own, and destroyed with it.
std::unique_ptr<TMainForm> CreateProgramWindows();

// The whole run after the application object exists: the log and the environment start, the
// windows are created hidden, the message loop runs until the main window closes, then the
// windows go and the environment and the log stop, in that order. `arguments` is the command
// line without the program name. `started` (may be empty) is called with the main window just
// before the loop starts; tests use it to drive the window.
int RunKodeskrin(const QStringList &arguments, const std::function<void(TMainForm &)> &started = {});
