#pragma once
#include <QString>
#include <QStringList>

// Start-up and shutdown of the environment. StartEnvironment runs after the log module has
// started and before any window exists; StopEnvironment after the last window is gone.
// `arguments` is the command line without the program name.
void StartEnvironment(const QStringList &arguments);
void StopEnvironment();

// The "-install" switch of the last start-up.
bool InstallRequested();

// The address given with "-ip"; empty when none was given. Replaces the machine's own address.
QString IpOverride();
void SetIpOverride(const QString &address);

// Back to the state before the first start-up (no "-install", no "-ip"); for tests.
void ResetStartupModule();
