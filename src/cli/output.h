#pragma once
// Standard output of kodeskrin-cli, written in large pieces. When the reader goes away early
// (`kodeskrin-cli liste | head -1`) the program stops writing and ends quietly.
#include <QByteArray>

// The reader of standard output has closed it.
struct OutputClosed {};

class StandardOutput {
public:
    StandardOutput() = default;
    ~StandardOutput();
    StandardOutput(const StandardOutput &) = delete;
    StandardOutput &operator=(const StandardOutput &) = delete;

    void write(const QByteArray &bytes);
    void write(const char *text) { write(QByteArray(text)); }
    // Writes what is buffered. Throws OutputClosed when the reader has gone, CliFailure when
    // standard output cannot be written otherwise (a full disk).
    void flush();

private:
    QByteArray m_buffer;
};
