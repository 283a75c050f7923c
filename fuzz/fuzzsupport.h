#pragma once
// What the fuzz harnesses share: the check that stops the run on a broken property, the choice of
// encoding the settings and log writers make, and a settings module on throw-away folders.
#include "env/textlines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Stops the run with a message when `cond` is false; the fuzzer then saves the input.
#define FUZZ_CHECK(cond, what)                                                                                         \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            fuzzCheckFailed(what, __FILE__, __LINE__);                                                                 \
    } while (0)
[[noreturn]] void fuzzCheckFailed(const char *what, const char *file, int line);

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// The encoding a settings or log file read in `read` is written back in, holding `lines`: as read
// while it keeps every code unit, else UTF-16 LE for a file with a mark and UTF-8 for one without
// (as IniDocument::flush and AppendToLogFile choose).
TextEncoding encodingAsWritten(const QStringList &lines, TextEncoding read);

// Points APPDATA, HOME, TEMP and the working folder at a temporary folder kept for the whole run
// and opens the settings there, so that the process-wide settings document exists.
void openThrowAwaySettings();

// Cuts an input into fields as libFuzzer's FuzzedDataProvider does for strings: a field ends at a
// backslash followed by any other byte, and two backslashes stand for one.
class InputFields {
public:
    InputFields(const uint8_t *data, size_t size) : m_rest(reinterpret_cast<const char *>(data), size) {}
    QByteArray next();
    // One byte, 0 when the input is used up.
    uint8_t nextByte();
    // What is left after the fields taken.
    QByteArray rest() const { return QByteArray(m_rest.data(), static_cast<qsizetype>(m_rest.size())); }

private:
    std::string_view m_rest;
};
