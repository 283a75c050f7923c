#pragma once
// The commands of kodeskrin-cli: what the command line asks for, and doing it on the list.
#include <QString>
#include <QStringList>

class StandardOutput;

struct CliRequest {
    enum class What { Run, ShowUsage, ShowVersion };
    What what = What::Run;
    QString command;          // "vis", "liste", …
    QStringList operands;     // what follows the command, switches taken out
    QString user;             // --user
    bool yes = false;         // --ja
    bool generate = false;    // --generer (ny)
    QString name;             // --navn
    QString placeholder;      // --tekst, or the reserve dialog's text
    QString csvColumn;        // --csv-kolonne (importer)
    int waitSeconds = 25;     // --vent
    int passphraseFd = -1;    // --passfrase-fd
    int newPassphraseFd = -1; // --ny-passfrase-fd (bytt-passfrase)
    int recoveryKeyFd = -1;   // --gjenopprettingsnokkel-fd
};

// Reads the command line (without the program name). Throws CliFailure (WrongUse) for an unknown
// switch or command, a switch without its value, or operands the command does not take.
CliRequest ParseCliArguments(const QStringList &arguments);

// The parts of --help made from the table of commands and switches: each command with its
// operands, and each switch with its value, beside their lines.
QString CliCommandsHelpText();
QString CliOptionsHelpText();

// Does what `request` asks on the list the settings name, writing what it prints to `out`.
// Throws CliFailure when it cannot, OutputClosed when the reader of `out` went away.
void RunCliCommand(const CliRequest &request, StandardOutput &out);
