#pragma once
#include <QStringList>
#include <functional>

class TMainForm;

#include <memory>

// Creates the main window, hidden, and after it the windows that are there for the whole run
// without being opened by any window of the program (the transfer, server-settings and print
// windows), destroyed with it. The dialogs of the main window are made when first opened; the
// input dialog and a system-information dialog are made by whoever shows them.
std::unique_ptr<TMainForm> CreateProgramWindows();
// The two halves of that: the main window alone, and the windows that belong to it without
// being opened by it.
std::unique_ptr<TMainForm> CreateMainWindow();
void CreateBackgroundWindows(TMainForm &mainForm);

// The whole run after the application object exists: the log and the environment start, the
// windows are created hidden, the message loop runs until the main window closes, then the
// windows go and the environment and the log stop, in that order. The windows that are not shown
// are made once the main window is on the screen, and the settings written during start-up then
// reach their files once. `arguments` is the command line without the program name.
// `started` (may be empty) is called with the main window just before the loop starts; tests use
// it to drive the window.
int RunKodeskrin(const QStringList &arguments, const std::function<void(TMainForm &)> &started = {});
