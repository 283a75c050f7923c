#pragma once
#include <QStringList>

// Start-up and shutdown of the environment. StartEnvironment runs after the log module has
// started and before any window exists; StopEnvironment after the last window is gone.
// `arguments` is the command line without the program name.
void StartEnvironment(const QStringList &arguments);
void StopEnvironment();

// The "-install" switch of the last start-up.
bool InstallRequested();
