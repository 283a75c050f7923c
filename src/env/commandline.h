#pragma once
// What the command line asks of the program before anything starts: its usage, its version, or
// an ordinary run. The switches that change a run are read by StartEnvironment.
#include <QString>
#include <QStringList>

enum class CommandLineRequest { Run, ShowUsage, ShowVersion };

// "--help" or "--version" anywhere on the command line (without the program name), unless it is
// the value of "-ip" or "--user"; the first of the two wins. Anything else is an ordinary run.
CommandLineRequest RequestOf(const QStringList &arguments);

// The arguments that look like switches ("-" first) but are none of the program's, nor the value
// of "-ip" or "--user". The program runs as if they were not there.
QStringList UnknownSwitches(const QStringList &arguments);

// The usage, in Norwegian: every switch and what it does. `program` is the name it was started by.
QString UsageText(const QString &program);
// "Kodeskrin" and the version.
QString VersionText();
// The line on standard error for a switch the program does not know.
QString UnknownSwitchText(const QString &program, const QString &argument);
