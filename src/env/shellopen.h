#pragma once
#include <QString>
#include <functional>

// Asks the desktop to open `file` with its default action, with `parameters` and the working
// folder `folder` (either may be empty), under the busy cursor. Each text is cut to 255
// characters. When no program on the desktop takes a file, folder or address, a message box
// names it, once the desktop has answered; the call itself does not wait for that.
void OpenWithShell(const QString &file, const QString &parameters, const QString &folder);

// Replaces what OpenWithShell does (tests record the calls); nullptr brings back the desktop's.
using ShellOpenHandler = std::function<void(const QString &file, const QString &parameters, const QString &folder)>;
void SetShellOpenHandler(ShellOpenHandler handler);
