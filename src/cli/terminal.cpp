#include "cli/terminal.h"

#include "cli/clifailure.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString nothingChanged(const QString &why) { return why + QStringLiteral(" Ingenting er endret."); }

void tell(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// The terminal's settings while echo is off, so that an interrupt can put them back.
termios g_savedTerminal;
volatile std::sig_atomic_t g_echoOff = 0;

void restoreEchoAndDie(int signal)
{
    if (g_echoOff)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Echo off for as long as it lives; an interrupt (Ctrl+C) meanwhile leaves the terminal as it was.
class NoEcho {
public:
    NoEcho()
    {
        if (::tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
            return;
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            std::signal(signal, restoreEchoAndDie);
        g_echoOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~NoEcho()
    {
        if (g_echoOff)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        g_echoOff = 0;
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            std::signal(signal, SIG_DFL);
    }
    NoEcho(const NoEcho &) = delete;
    NoEcho &operator=(const NoEcho &) = delete;
};

// The first line of `fd` (standard input unless said) without its line end (LF or CR LF). Reads no
// further than that line, and never more than `limit` bytes: an endless input without a line end is
// refused with `tooLong`. Returns false when the input ended before any byte.
CliFailure passwordTooLong()
{
    return CliFailure(
        ExitStatus::WrongUse,
        nothingChanged(QStringLiteral("Passordet på standard inn er lengre enn %1 tegn.").arg(MaximumPasswordLength)));
}

bool readLine(QByteArray &line, qsizetype limit, int fd = STDIN_FILENO, const CliFailure &tooLong = passwordTooLong())
{
    line.clear();
    char c = 0;
    bool any = false;
    for (;;) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        any = true;
        if (c == '\n')
            break;
        if (line.size() >= limit)
            throw tooLong;
        line.append(c);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return any;
}

QString decodedPassword(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw CliFailure(ExitStatus::WrongUse,
                         nothingChanged(QStringLiteral("Passordet på standard inn er ikke gyldig UTF-8.")));
    if (text.size() > MaximumPasswordLength)
        throw CliFailure(ExitStatus::WrongUse,
                         nothingChanged(QStringLiteral("Passordet er lengre enn %1 tegn.").arg(MaximumPasswordLength)));
    if (text.isEmpty())
        throw CliFailure(ExitStatus::WrongUse, nothingChanged(QStringLiteral("Passordet er tomt.")));
    return text;
}

// A UTF-16 unit takes at most three bytes of UTF-8 (a pair of them four).
constexpr qsizetype lineLimitBytes = MaximumPasswordLength * 3;

QString askHidden(const QString &prompt)
{
    QByteArray bytes;
    bool any = false;
    {
        // Echo goes off before the question shows, so that nothing typed after it is seen.
        const NoEcho quiet;
        tell(prompt);
        any = readLine(bytes, lineLimitBytes);
    }
    if (!any)
        throw CliFailure(ExitStatus::WrongUse, nothingChanged(QStringLiteral("Fikk ikke noe passord.")));
    return decodedPassword(bytes);
}

} // namespace

SecretBytes ReadSecret(int fd, const QString &prompt, const QString &again)
{
    constexpr qsizetype limit = 4096;
    QByteArray line;
    if (fd >= 0) {
        // The first line of the descriptor, read a byte at a time so that nothing after it is taken.
        readLine(line, limit, fd, CliFailure(ExitStatus::Encrypted, QStringLiteral("Passfrasen er for lang.")));
        return SecretBytes::taking(line);
    }
    if (!InputIsTerminal())
        throw CliFailure(ExitStatus::Encrypted,
                         QStringLiteral("Passordlisten er kryptert: gi passfrasen med --passfrase-fd FD, eller kjør "
                                        "programmet på en terminal."));
    const auto ask = [](const QString &question) {
        QByteArray answer;
        const NoEcho quiet;
        tell(question);
        readLine(answer, limit);
        return SecretBytes::taking(answer);
    };
    SecretBytes first = ask(prompt);
    if (!again.isEmpty() && !(ask(again) == first))
        throw CliFailure(ExitStatus::WrongUse, nothingChanged(QStringLiteral("Passfrasene er ikke like.")));
    return first;
}

SecretBytes ReadRecoveryKey(int fd)
{
    // The sheet's fourteen groups, with blanks, line breaks and a heading or two, fit many times.
    constexpr qsizetype limit = 4096;
    QByteArray text;
    char chunk[512];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(chunk, got);
        if (text.size() > limit) {
            sodium_memzero(text.data(), static_cast<size_t>(text.size()));
            throw CliFailure(ExitStatus::Encrypted, QStringLiteral("Gjenopprettingsnøkkelen er for lang."));
        }
    }
    sodium_memzero(chunk, sizeof chunk);
    return SecretBytes::taking(text);
}

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

QString ReadPassword(bool confirm)
{
    if (!InputIsTerminal()) {
        QByteArray bytes;
        if (!readLine(bytes, lineLimitBytes))
            throw CliFailure(ExitStatus::WrongUse,
                             nothingChanged(QStringLiteral("Fikk ikke noe passord på standard inn.")));
        return decodedPassword(bytes);
    }
    const QString first = askHidden(QStringLiteral("Passord: "));
    if (confirm && askHidden(QStringLiteral("Gjenta passordet: ")) != first)
        throw CliFailure(ExitStatus::WrongUse, nothingChanged(QStringLiteral("Passordene er ikke like.")));
    return first;
}

bool AskYesNo(const QString &question)
{
    tell(question + QStringLiteral(" [j/N] "));
    QByteArray answer;
    readLine(answer, 64);
    const QString text = QString::fromUtf8(answer).trimmed().toLower();
    return text == QLatin1String("j") || text == QLatin1String("ja");
}

TerminalLockWait::TerminalLockWait(QString path, int limitMs) : m_path(std::move(path)), m_limitMs(limitMs) {}

TerminalLockWait::~TerminalLockWait() = default;

bool TerminalLockWait::keepWaiting(const FileLockHolder &holder, int waitedMs)
{
    // A change of another copy takes a moment: only a wait longer than that is worth a word.
    if (!m_told && waitedMs >= 400) {
        m_told = true;
        const QString who = holder.description().isEmpty() ? QStringLiteral("et annet program") : holder.description();
        tell(QStringLiteral("kodeskrin-cli: «%1» er i bruk av %2. Venter i opptil %3 sekunder …\n")
                 .arg(QFileInfo(m_path).fileName(), who, QString::number(m_limitMs / 1000)));
    }
    ::usleep(50 * 1000);
    return true;
}
