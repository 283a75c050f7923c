#pragma once
// How a command of kodeskrin-cli ends when it cannot do what was asked: the exit status and the
// message for standard error.
#include "env/errors.h"

#include <QString>
#include <exception>

enum class ExitStatus : int {
    Done = 0,
    WrongUse = 1,        // unknown command or switch, a number or text that cannot be used
    NoSuchLine = 2,      // no such password, or a change refused because its line changed meanwhile
    ListUnavailable = 3, // the list file or its lock could not be read or written
    Encrypted = 4,       // the list is encrypted and could not be opened
    Untrusted = 5        // the list found cannot be trusted (keeper/encryption/listtrust.h): nothing was done
};

class CliFailure : public std::exception {
public:
    CliFailure(ExitStatus status, QString text) : m_status(status), m_text(std::move(text)) {}
    ExitStatus status() const { return m_status; }
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return "kodeskrin-cli"; }

private:
    ExitStatus m_status;
    QString m_text;
};

// The status for `error` where a command meets it: `otherwise`, but Untrusted for a list that
// cannot be trusted, whatever the command was doing.
ExitStatus StatusOf(const KodeskrinError &error, ExitStatus otherwise);
