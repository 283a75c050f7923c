// Load and save times of the password list at 1,000, 100,000 and 1,000,000 lines, each beside a
// floor measured on the same file in the same run: reading, decoding and splitting it (no
// scrambling, no window), and encoding and writing it; and the time the window's list takes to
// paint one page after a jump (scrolling). Also the time until the main window is shown with the
// largest list. Then the shared list: one change (append, and a change in place) from taking the
// file's lock to releasing it, beside the synced save floor, and the time a window takes to show a
// change another copy made, beside the load time. Runs in a throw-away folder; prints figures only.
#include "app/application.h"
#include "app/mainform.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/sharedpasswordlist.h"
#include "benchpasswords.h"
#include "env/eventlog.h"
#include "env/settings.h"
#include "env/startup.h"
#include "env/textlines.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("APPDATA", QFile::encodeName(dir.path() + QStringLiteral("/appdata")));
    QDir::setCurrent(dir.path());
    KodeskrinApplication app(argc, argv);
    LogModuleStart();
    StartEnvironment({});
    const QString path = PasswordListPath();

    struct SharedFigures {
        int count;
        double append, replace, syncedFloor, shown, load;
    };
    QList<SharedFigures> shared;

    std::printf("%-10s %10s %10s %7s %10s %10s %7s %14s %7s %9s\n", "lines", "load ms", "floor ms", "ratio", "save ms",
                "floor ms", "ratio", "synced fl. ms", "ratio", "page ms");
    for (int count : {1000, 100000, 1000000}) {
        const QStringList plain = makePasswords(count);
        SavePasswordList(path, plain, std::nullopt);
        const int runs = count >= 1000000 ? 3 : 5;

        const double loadFloor = bestOf(runs, [&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QStringList lines = splitLines(decodeText(file.readAll(), nullptr));
            if (lines.size() != count)
                std::abort();
        });

        TMainForm form;
        form.show();
        QCoreApplication::processEvents();
        const double load = bestOf(runs, [&] {
            form.openfile();
            QCoreApplication::processEvents();
            if (form.passwords()->lineCount() != count)
                std::abort();
        });

        // Scrolling: the list jumps to 200 places spread over it and paints the page shown there.
        const int pages = 200;
        const auto scrollThrough = [&] {
            QListView *view = form.PassordListe;
            for (int i = 0; i < pages; ++i) {
                const int row = static_cast<int>(qint64(count - 1) * i / (pages - 1));
                view->scrollTo(form.passwords()->index(row), QAbstractItemView::PositionAtTop);
                view->viewport()->repaint();
            }
        };
        const double page = bestOf(runs, scrollThrough) / pages;

        TextFile stored;
        readTextFile(path, stored);
        const QString floorPath = path + QStringLiteral(".floor");
        const double saveFloor = bestOf(runs, [&] {
            QFile file(floorPath);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(encodeLines(stored.lines, TextEncoding::Utf16LE));
        });
        // The list is written durably (synced to disk before it replaces the old file); the same
        // floor with the sync shows what that costs.
        const double syncedFloor = bestOf(runs, [&] {
            QFile file(floorPath);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(encodeLines(stored.lines, TextEncoding::Utf16LE));
            file.flush();
            ::fsync(file.handle());
        });
        const double save = bestOf(runs, [&] { form.savefile(); });
        QFile::remove(floorPath);

        SharedPasswordList *list = form.passwordList();
        const double append = bestOf(runs, [&] { list->append({QStringLiteral("nytt-passord")}); });
        const int middle = count / 2;
        const double replace = bestOf(runs, [&] {
            const QString now = list->model()->line(middle);
            list->replace(middle, now, now == QStringLiteral("a") ? QStringLiteral("b") : QStringLiteral("a"));
        });
        // Another copy of the program adds a line; this window shows it.
        SharedPasswordList other;
        other.open(path);
        double shown = 1e300;
        for (int i = 0; i < runs; ++i) {
            other.append({QStringLiteral("fra en annen")});
            shown = std::min(shown, bestOf(1, [&] {
                                 if (!list->refresh())
                                     std::abort();
                             }));
        }
        shared.append({count, append, replace, syncedFloor, shown, load});

        std::printf("%-10d %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f %14.1f %7.2f %9.3f\n", count, load, loadFloor,
                    load / loadFloor, save, saveFloor, save / saveFloor, syncedFloor, save / syncedFloor, page);
    }

    std::printf("\n%-10s %10s %10s %14s %7s %12s %10s %7s\n", "lines", "append ms", "change ms", "synced fl. ms",
                "ratio", "shown ms", "load ms", "ratio");
    for (const SharedFigures &f : shared)
        std::printf("%-10d %10.1f %10.1f %14.1f %7.2f %12.1f %10.1f %7.2f\n", f.count, f.append, f.replace,
                    f.syncedFloor, std::max(f.append, f.replace) / f.syncedFloor, f.shown, f.load, f.shown / f.load);
    std::printf("(append and change: one change from taking the file's lock to releasing it; shown: reading and\n"
                " showing a change another copy wrote)\n\n");

    // From creating the main window to its being on screen with the 1,000,000-line list loaded.
    const double shown = bestOf(3, [] {
        TMainForm form;
        form.show();
        if (!QTest::qWaitForWindowExposed(&form) || form.passwords()->lineCount() < 1000000)
            std::abort();
    });
    std::printf("main window shown with 1000000 lines: %.1f ms\n", shown);
    return 0;
}
