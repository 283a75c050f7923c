#include "app/application.h"
#include "app/besidethread.h"
#include "app/program.h"
#include "env/commandline.h"
#include "env/guimessages.h"
#include "platform/nocoredumps.h"

#include <QFileInfo>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <thread>

namespace {

void print(std::FILE *stream, const QString &text) { std::fputs(text.toUtf8().constData(), stream); }

} // namespace

int main(int argc, char **argv)
{
    // The list's passwords and keys are in this process's memory: never in a core file.
    platform::forbidCoreDumps();
    // The usage and the version are answered before any window system is asked for, so that they
    // work without a display.
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    const auto nameUnknownSwitches = [&program](const QStringList &arguments) {
        for (const QString &unknown : UnknownSwitches(arguments))
            print(stderr, UnknownSwitchText(program, unknown));
    };
    switch (RequestOf(given)) {
    case CommandLineRequest::ShowUsage:
        nameUnknownSwitches(given);
        print(stdout, UsageText(program));
        return 0;
    case CommandLineRequest::ShowVersion:
        nameUnknownSwitches(given);
        print(stdout, VersionText());
        return 0;
    case CommandLineRequest::Run:
        break;
    }

    // The font configuration (a few dozen XML files and the font caches) is read on a thread of its
    // own while the application connects to the display; Qt finds it loaded when it first asks.
    std::thread fontConfiguration = StartBesideThisThread([] { FcInit(); });
    KodeskrinApplication app(argc, argv);
    InstallMessageBoxes();
    // Qt has taken its own switches (-platform and the like) out of these.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    nameUnknownSwitches(arguments);
    const int result = RunKodeskrin(arguments);
    fontConfiguration.join();
    return result;
}
