#pragma once
#include "env/machinefacts.h"

#include <QString>
#include <QStringList>

// Start-up and shutdown of the environment. StartEnvironment runs after the log module has
// started and before any window exists; StopEnvironment after the last window is gone.
// `arguments` is the command line without the program name.
void StartEnvironment(const QStringList &arguments);
void StopEnvironment();
// The start of a program that works on the list without windows (the command-line program): the
// same settings file, user name (`userOverride`, as "--user" gives it), folders and log as the
// window's, read the same way. It makes no folder tree, empties no temporary folder and writes no
// start lines; the settings files are never written. After LogModuleStart; the stop before
// LogModuleStop.
void StartEnvironmentQuietly(const QString &userOverride);
void StopEnvironmentQuietly();

// The "-install" switch of the last start-up.
bool InstallRequested();

// The application folders under AppDataBase, in the order they are made (a parent before its
// sub-folders), named with "\" as in the settings file.
const QStringList &FolderTreeNames();
// Records the program's own folder as "bin" and "doc" beside it, makes the folders of
// FolderTreeNames under AppDataBase and records each in the settings, except "data" where the
// settings name a data folder that exists. Runs on the first start and with "-install"; a folder
// that exists already is logged as a failure by mkdirsafe.
void BuildFolderTree();
// Records the running program's folder as "bin" and returns it as tavlundpath("bin") gives it.
QString ProgramFolder();
// Creates one folder (its parent must exist) and logs the outcome, with the system's error
// number when it fails (also when the folder exists already).
void mkdirsafe(const QString &path);

// Back to the state before the first start-up (no "-install", no "-ip"); for tests.
void ResetStartupModule();
