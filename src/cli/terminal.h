#pragma once
// What kodeskrin-cli asks of the person at the terminal, or reads from a script: a password (never
// from the command line, where other users can read it), a yes or no, and a wait for a list that
// another copy of the program is changing.
#include "env/filelock.h"
#include "keeper/encryption/secretbytes.h"

#include <QString>

// Reads one password from standard input. From a terminal it is asked for without echo, twice
// when `confirm` is set; from a pipe or file it is the first line (without its line end). Throws
// CliFailure (WrongUse) for no input, an empty password, one longer than MaximumPasswordLength,
// text that is not UTF-8, or two answers that differ.
QString ReadPassword(bool confirm);
constexpr qsizetype MaximumPasswordLength = 32767;

// A passphrase or a recovery key: from file descriptor `fd` (its first line) when it is 0 or more,
// else asked for on the terminal without echo (`again`, when given, asks a second time and refuses
// two different answers). Throws CliFailure (Encrypted) when there is neither.
SecretBytes ReadSecret(int fd, const QString &prompt, const QString &again = QString());
// The recovery key from file descriptor `fd`: all of it, so that it may be given as the sheet prints
// it, over several lines. Throws CliFailure (Encrypted) when it is far longer than a key.
SecretBytes ReadRecoveryKey(int fd);

// Whether standard input is a terminal.
bool InputIsTerminal();
// Asks `question` on the terminal and returns whether the answer was yes ("j" or "ja").
bool AskYesNo(const QString &question);

// The wait for another copy's lock, told on standard error: after a short moment, who holds the
// list and for how long the program waits.
class TerminalLockWait : public FileLockWait {
public:
    TerminalLockWait(QString path, int limitMs);
    ~TerminalLockWait() override;
    bool keepWaiting(const FileLockHolder &holder, int waitedMs) override;

private:
    QString m_path;
    int m_limitMs;
    bool m_told = false;
};
