// A copy of the program that is stopped in the middle of writing a file, run as its own process by
// the tests of file writes, so that a test can kill it there (kill -9) as a crash or a user would.
// It starts a write the way the program does, says "skriver" once the temporary file beside the
// target exists, and waits inside the write until it is killed.
//
//   writechild list PATH       appends a line to the password list PATH (under the list's lock)
//   writechild file PATH       rewrites the text file PATH under its change lock, as the settings
//                              files and the log are written
//   writechild unlocked PATH   rewrites the text file PATH without taking its lock
//   writechild lock PATH       takes PATH's change lock, says "låst" and waits
//
// With KODESKRIN_RENEWED_LOCK set, its locks are renewed lock files (as on a share whose locks
// stay on each machine), renewed every KODESKRIN_LOCK_RENEW_MS milliseconds when that is set.
#include "env/filelock.h"
#include "env/textlines.h"
#include "keeper/sharedpasswordlist.h"
#include "platform/atomicwrite.h"
#include "platform/lockfile.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

namespace {

[[noreturn]] void sayAndWait(const char *word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

const QStringList newContent{QStringLiteral("[STANDARD]"), QStringLiteral("Skrevet=av en kopi som ble drept")};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    const QString path = args.value(1);
    platform::setWriteFaultForTests([](const std::string &, size_t) -> int { sayAndWait("skriver"); });
    if (qEnvironmentVariableIsSet("KODESKRIN_RENEWED_LOCK"))
        platform::setLockKindForTests(1);
    if (const int renewMs = qEnvironmentVariableIntValue("KODESKRIN_LOCK_RENEW_MS"); renewMs > 0)
        platform::setLockRenewalForTests(renewMs);
    try {
        if (command == QLatin1String("list")) {
            SharedPasswordList list;
            list.open(path);
            list.append({QStringLiteral("aldri lagret")});
        } else if (command == QLatin1String("file")) {
            const FileChangeLock lock(path);
            if (lock.error())
                return 4;
            writeTextFile(path, newContent, TextEncoding::Utf8);
        } else if (command == QLatin1String("unlocked")) {
            writeTextFile(path, newContent, TextEncoding::Utf8);
        } else if (command == QLatin1String("lock")) {
            const FileChangeLock lock(path);
            if (lock.error())
                return 4;
            sayAndWait("låst");
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 2; // the write never reached the disk's hook
}
