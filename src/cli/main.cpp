// kodeskrin-cli: the password list from a shell or a script, on the same list, settings and log
// as the window, through the same locked transactions.
#include "cli/clicommands.h"
#include "cli/clifailure.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "cli/usage.h"
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/filelock.h"
#include "env/messages.h"
#include "env/startup.h"
#include "keeper/encryption/listtrust.h"
#include "platform/nocoredumps.h"

#include <QFileInfo>
#include <csignal>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

// The environment of one command, started and stopped around it: what the command logged reaches
// the log file however the command ends.
class CommandEnvironment {
public:
    explicit CommandEnvironment(const CliRequest &request)
    {
        SetLogProgramName(QStringLiteral(KODESKRIN_WINDOW_PROGRAM));
        LogModuleStart();
        StartEnvironmentQuietly(request.user);
        // The file the main window names its log when it shows: in the log folder of the settings.
        LogFileName = LogFolder + QStringLiteral(KODESKRIN_WINDOW_PROGRAM ".log");
        const int limitMs = request.waitSeconds * 1000;
        FileChangeLock::setWaitLimit(limitMs);
        FileChangeLock::setWaitFactory(
            [limitMs](const QString &path) { return std::make_unique<TerminalLockWait>(path, limitMs); });
    }
    ~CommandEnvironment()
    {
        StopEnvironmentQuietly();
        // A command that logged nothing leaves the log file as it is.
        if (!LogLines.isEmpty())
            LogModuleStop();
    }
    CommandEnvironment(const CommandEnvironment &) = delete;
    CommandEnvironment &operator=(const CommandEnvironment &) = delete;
};

} // namespace

int main(int argc, char **argv)
{
    // The passwords and keys a command holds are in this process's memory: never in a core file.
    platform::forbidCoreDumps();
    // A reader that goes away early is seen as a failed write, not as a signal that ends the
    // program in the middle of what it was doing.
    std::signal(SIGPIPE, SIG_IGN);
    // A command holds the list a few times over for a moment (read, opened, parsed). Blocks of that
    // size would each be mapped afresh and given back when freed, and every page of each faulted
    // in again; kept in the heap, a freed one is used again by the next. The process is short.
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // What the environment would show in a message box goes to standard error.
    SetMessageBoxHandler([&program](const QString &caption, const QString &text) {
        print(stderr, QStringLiteral("%1: %2: %3\n").arg(program, caption, text));
    });

    ExitStatus status = ExitStatus::Done;
    try {
        const CliRequest request = ParseCliArguments(arguments);
        if (request.what == CliRequest::What::ShowUsage) {
            print(stdout, CliUsageText(program));
            return 0;
        }
        if (request.what == CliRequest::What::ShowVersion) {
            print(stdout, CliVersionText());
            return 0;
        }
        StandardOutput out;
        const CommandEnvironment environment(request);
        RunCliCommand(request, out);
    } catch (const CliFailure &failure) {
        print(stderr, QStringLiteral("%1: %2\n").arg(program, failure.text()));
        status = failure.status();
    } catch (const UntrustedListError &error) {
        print(stderr, QStringLiteral("%1: %2\n").arg(program, error.text()));
        status = ExitStatus::Untrusted;
    } catch (const KodeskrinError &error) {
        // What no command turned into an answer of its own (no guarded memory for a key, say).
        print(stderr, QStringLiteral("%1: %2\n").arg(program, error.text()));
        status = ExitStatus::ListUnavailable;
    } catch (const OutputClosed &) {
        // The reader has what it wanted.
    }
    return static_cast<int>(status);
}
