/*
 * Gathers output in memory and passes it to standard output with raw writes once 64 KiB has
 * collected, on an explicit flush, or at the latest in the destructor, which has to swallow a
 * failure because a destructor must not throw.
 */
#include "cli/output.h"

#include "cli/clifailure.h"
#include "env/errors.h"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr qsizetype pieceBytes = 64 * 1024;

} // namespace

StandardOutput::~StandardOutput()
{
    // Whatever is left was written by a command that failed after it: it goes out if it can.
    try {
        flush();
    } catch (...) {
    }
}

void StandardOutput::write(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    if (m_buffer.size() >= pieceBytes)
        flush();
}

void StandardOutput::flush()
{
    const char *data = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            const int error = errno;
            // The rest is dropped before the throw, so that the flush in the destructor finds
            // nothing and does not try the failed output again.
            m_buffer.clear();
            if (error == EPIPE)
                throw OutputClosed{};
            throw CliFailure(ExitStatus::ListUnavailable, QStringLiteral("Kan ikke skrive til standard ut. %1 (%2)")
                                                              .arg(systemErrorText(error), QString::number(error)));
        }
        data += written;
        left -= written;
    }
    m_buffer.clear();
}
