// Start-up of the program beside a minimal Qt window program. Both run under a virtual X server
// that the benchmark starts and stops, one start after the other in rounds. A start is timed from
// the exec to the X server mapping a window with the expected title (a MapNotify on the root
// window, waited for, not polled); with a list, also to the last paint of the window before it
// falls quiet (the Damage extension on the root window), which is when the list is on screen. The
// resident memory is read one second after the exec (later, when the list is shown later), and
// the peak before the window is closed through the window manager's close message.
//
//     bench_startup [ROUNDS [OTHER_BUILD [--window-only]]]     (default 9 rounds)
//
// After the ROUNDS full rounds, 60 quick rounds of the starts with an empty list, each closed as
// soon as its window is mapped, add to the time to the window, whose median then holds steady
// from run to run.
//
// OTHER_BUILD, another build of the program, is started in the same rounds with an empty list, to
// compare two builds on equal terms. With --window-only, only the starts with an empty list run
// and each is closed as soon as its window is mapped: the quick way to compare two builds' time
// to the window over many rounds (the memory figures are then those at the mapping).
//
// Prints medians and ratios only.
#include "benchpasswords.h"
#include "benchtiming.h"
#include "env/textlines.h"
#include "keeper/passwordlistfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

extern char **environ;

namespace {

const char *const MainTitle = "Kodeskrin v1.2";
const char *const MinimalTitle = "Minimal Qt window";
// Paints smaller than this are the blinking text cursor, not the window's contents.
const int PaintArea = 2000;
// A window with a list counts as shown once it has painted nothing for this long.
const double QuietSeconds = 2.0;
// Quick rounds of the starts with an empty list, added to the full ones for the time to the window.
const int QuickRounds = 60;

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
    std::exit(1);
}

pid_t spawn(const std::vector<std::string> &arguments, const std::vector<std::string> &environment,
            posix_spawn_file_actions_t *actions = nullptr)
{
    std::vector<char *> argv, envp;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : environment)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data());
    if (error != 0)
        fail("kan ikke starte " + arguments[0] + ": " + std::strerror(error));
    return pid;
}

// Waits for `pid` to end, at most `seconds`; kills it when it does not. Returns whether it ended
// by itself.
bool waitForExit(pid_t pid, double seconds)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool ended = true;
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        ended = poll(&p, 1, static_cast<int>(seconds * 1000)) == 1;
        close(pidfd);
    }
    if (!ended)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return ended;
}

struct Memory {
    double rssMiB = 0, peakMiB = 0;
};

Memory memoryOf(pid_t pid)
{
    Memory memory;
    FILE *status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        return memory;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        long kib = 0;
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1)
            memory.rssMiB = kib / 1024.0;
        else if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            memory.peakMiB = kib / 1024.0;
    }
    std::fclose(status);
    return memory;
}

// The virtual X server, on the first free display.
class VirtualScreen {
public:
    VirtualScreen()
    {
        int fds[2];
        if (pipe(fds) != 0)
            fail("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        m_pid = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                      {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            fail("Xvfb startet ikke");
        m_display = ":" + number;
    }
    ~VirtualScreen()
    {
        kill(m_pid, SIGTERM);
        waitForExit(m_pid, 5);
    }
    const std::string &display() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

// A client of the X server that sees every window mapped on the screen and every paint.
class ScreenWatch {
public:
    explicit ScreenWatch(const std::string &display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            fail("kan ikke koble til " + display);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);

        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            fail("X-tjeneren har ikke Damage-utvidelsen");
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        xcb_damage_create(m_connection, xcb_generate_id(m_connection), m_root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        m_protocols = atom("WM_PROTOCOLS");
        m_deleteWindow = atom("WM_DELETE_WINDOW");
        m_netWmName = atom("_NET_WM_NAME");
        xcb_flush(m_connection);
    }
    ~ScreenWatch() { xcb_disconnect(m_connection); }

    // Forgets what was seen so far; the next start is watched from here.
    void reset()
    {
        pump(0);
        m_maps.clear();
        m_paints.clear();
    }

    // The window with `title` that was mapped first, and when; waits for it until `deadline`.
    std::optional<std::pair<xcb_window_t, double>> waitForMap(const std::string &title, double deadline)
    {
        for (;;) {
            for (const auto &[window, time] : m_maps)
                if (titleOf(window) == title)
                    return std::make_pair(window, time);
            m_maps.clear();
            const double left = deadline - now();
            if (left <= 0)
                return std::nullopt;
            pump(left);
        }
    }

    // The time of the last paint of at least PaintArea pixels inside `window` once nothing has
    // been painted there for QuietSeconds, or at `deadline`.
    double lastPaint(xcb_window_t window, double since, double deadline)
    {
        const auto geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!geometry)
            return since;
        const int left = geometry->x, top = geometry->y, right = left + geometry->width,
                  bottom = top + geometry->height;
        free(geometry);
        double last = since;
        for (;;) {
            for (const Paint &paint : m_paints) {
                const int w = std::min(right, paint.x + paint.width) - std::max(left, paint.x);
                const int h = std::min(bottom, paint.y + paint.height) - std::max(top, paint.y);
                if (w > 0 && h > 0 && w * h >= PaintArea)
                    last = std::max(last, paint.time);
            }
            m_paints.clear();
            const double quietUntil = last + QuietSeconds;
            if (now() >= quietUntil || now() >= deadline)
                return last;
            pump(std::min(quietUntil, deadline) - now());
        }
    }

    void close(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = m_deleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

private:
    struct Paint {
        double time;
        int x, y, width, height;
    };

    xcb_atom_t atom(const char *name)
    {
        auto reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        free(reply);
        return result;
    }

    std::string titleOf(xcb_window_t window)
    {
        for (xcb_atom_t property : {m_netWmName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
            auto reply = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr);
            std::string title;
            if (reply)
                title.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                             xcb_get_property_value_length(reply));
            free(reply);
            if (!title.empty())
                return title;
        }
        return {};
    }

    // Waits up to `seconds` for the connection to have something to read, then takes every event
    // that came, noting when.
    void pump(double seconds)
    {
        pollfd p{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        poll(&p, 1, std::max(0, static_cast<int>(seconds * 1000)));
        const double time = now();
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                m_maps.emplace_back(reinterpret_cast<xcb_map_notify_event_t *>(event)->window, time);
            } else if (type == m_damageEvent) {
                const auto *damage = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                m_paints.push_back({time, damage->area.x, damage->area.y, damage->area.width, damage->area.height});
            }
            free(event);
        }
        if (xcb_connection_has_error(m_connection))
            fail("forbindelsen til X-tjeneren brøt");
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    int m_damageEvent = -1;
    xcb_atom_t m_protocols = 0, m_deleteWindow = 0, m_netWmName = 0;
    std::vector<std::pair<xcb_window_t, double>> m_maps;
    std::vector<Paint> m_paints;
};

struct Start {
    double mapped = 0; // seconds from exec
    double shown = 0;  // to the last paint, with a list
    Memory memory;     // after one second, or when shown
    double peakMiB = 0;
};

struct Scenario {
    std::string name;
    std::string program, title;
    std::string appData; // empty: not the main program
    bool fresh = false;  // the program's folders are removed before each start
    int listLines = 0;
    std::vector<Start> starts;
    std::string argument = {};          // one argument for the program, or none
    std::vector<double> quickMaps = {}; // seconds to the window in the quick rounds
};

class Bench {
public:
    Bench(const std::string &display, const QString &root) : m_watch(display), m_root(root)
    {
        const char *path = std::getenv("PATH");
        const char *lang = std::getenv("LANG");
        m_environment = {"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                         "HOME=" + (root + "/home").toStdString(),
                         "XDG_RUNTIME_DIR=" + (root + "/run").toStdString(),
                         "TEMP=" + (root + "/temp").toStdString(),
                         "DISPLAY=" + display,
                         "QT_QPA_PLATFORM=xcb",
                         "LANG=" + std::string(lang ? lang : "C.UTF-8")};
        // Run inside a session bus (dbus-run-session), the starts connect to it as on a desktop;
        // without one, each start pays for D-Bus looking for a bus to launch.
        if (const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            m_environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + std::string(bus));
        for (const char *folder : {"/home", "/run", "/temp", "/work"})
            QDir().mkpath(root + folder);
        QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    Start run(const Scenario &scenario)
    {
        std::vector<std::string> environment = m_environment;
        if (!scenario.appData.empty()) {
            if (scenario.fresh)
                QDir(QString::fromStdString(scenario.appData)).removeRecursively();
            environment.push_back("APPDATA=" + scenario.appData);
        } else {
            environment.push_back("APPDATA=" + (m_root + "/minimal").toStdString());
        }
        const std::string work = (m_root + "/work").toStdString();
        if (chdir(work.c_str()) != 0)
            fail("chdir");

        m_watch.reset();
        Start start;
        const double started = now();
        std::vector<std::string> command{scenario.program};
        if (!scenario.argument.empty())
            command.push_back(scenario.argument);
        const pid_t pid = spawn(command, environment);
        const auto mapped = m_watch.waitForMap(scenario.title, started + 60);
        if (!mapped) {
            kill(pid, SIGKILL);
            waitForExit(pid, 5);
            fail(scenario.name + ": vinduet kom ikke fram");
        }
        start.mapped = mapped->second - started;
        start.shown = start.mapped;
        if (scenario.listLines > 0)
            start.shown = m_watch.lastPaint(mapped->first, mapped->second, started + 120) - started;
        const double measureAt = m_windowOnly ? 0 : started + std::max(1.0, start.shown);
        if (now() < measureAt)
            usleep(static_cast<useconds_t>((measureAt - now()) * 1e6));
        start.memory = memoryOf(pid);
        m_watch.close(mapped->first);
        const Memory last = memoryOf(pid);
        start.peakMiB = last.peakMiB;
        if (!waitForExit(pid, 20))
            fail(scenario.name + ": programmet avsluttet ikke");
        return start;
    }

    bool m_windowOnly = false;

private:
    ScreenWatch m_watch;
    QString m_root;
    std::vector<std::string> m_environment;
};

template <typename Field> double medianOf(const Scenario &scenario, Field field)
{
    std::vector<double> values;
    for (const Start &start : scenario.starts)
        values.push_back(field(start));
    return median(values);
}

// The time to the window, over the full rounds and the quick ones.
double medianMapped(const Scenario &scenario)
{
    std::vector<double> values = scenario.quickMaps;
    for (const Start &start : scenario.starts)
        values.push_back(start.mapped);
    return median(values);
}

// Reading, decoding and splitting the file, the least any reader of it does; median of five.
double readFloorMs(const QString &path, int count)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail("kan ikke lese listen");
        if (splitLines(decodeText(file.readAll(), nullptr)).size() != count)
            fail("listen har feil antall linjer");
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    if (rounds < 1)
        fail("bruk: bench_startup [RUNDER [ANNEN_BYGG [--window-only]]]");
    QTemporaryDir root;
    if (!root.isValid())
        fail("ingen midlertidig mappe");
    VirtualScreen screen;
    Bench bench(screen.display(), root.path());

    const std::string program = KODESKRIN_PROGRAM, minimal = KODESKRIN_MINIMAL_WINDOW;
    const auto appData = [&](const char *name) { return (root.path() + "/" + name).toStdString(); };
    std::vector<Scenario> scenarios{
        {"minimal Qt window", minimal, MinimalTitle, "", false, 0, {}},
        {"  the same with a text box", minimal, MinimalTitle, "", false, 0, {}, "--text"},
        {"empty list, first start", program, MainTitle, appData("first"), true, 0, {}},
        {"empty list, returning", program, MainTitle, appData("returning"), false, 0, {}},
        {"100,000 lines", program, MainTitle, appData("lines100k"), false, 100000, {}},
        {"1,000,000 lines", program, MainTitle, appData("lines1m"), false, 1000000, {}},
    };
    if (argc > 2)
        scenarios.push_back({"other build, returning", argv[2], MainTitle, appData("other"), false, 0, {}});
    if (argc > 3 && std::strcmp(argv[3], "--window-only") == 0) {
        bench.m_windowOnly = true;
        std::erase_if(scenarios, [](const Scenario &scenario) { return scenario.listLines > 0; });
    }

    // Each program's folders are made by one start, then the lists are put in place; one round
    // that is not counted brings every file into the cache.
    std::map<int, std::pair<double, double>> listFigures; // lines -> read floor ms, file MiB
    for (Scenario &scenario : scenarios) {
        if (scenario.appData.empty() || scenario.fresh)
            continue;
        bench.run(scenario);
        if (scenario.listLines > 0) {
            const QString path = QString::fromStdString(scenario.appData) + "/Tavlund/data/passordliste.txt";
            SavePasswordList(path, makePasswords(scenario.listLines), std::nullopt);
            listFigures[scenario.listLines] = {readFloorMs(path, scenario.listLines),
                                               QFileInfo(path).size() / (1024.0 * 1024.0)};
        }
    }
    for (Scenario &scenario : scenarios)
        bench.run(scenario);
    for (int round = 0; round < rounds; ++round)
        for (Scenario &scenario : scenarios)
            scenario.starts.push_back(bench.run(scenario));
    // The time to the window moves by a few milliseconds from start to start, so the starts with an
    // empty list also run in quick rounds, each closed as soon as its window is mapped, for steady
    // medians and ratios.
    int quickRounds = 0;
    if (!bench.m_windowOnly) {
        quickRounds = QuickRounds;
        bench.m_windowOnly = true;
        for (int round = 0; round < quickRounds; ++round)
            for (Scenario &scenario : scenarios)
                if (scenario.listLines == 0)
                    scenario.quickMaps.push_back(bench.run(scenario).mapped);
        bench.m_windowOnly = false;
    }

    const double base = medianMapped(scenarios[0]);
    const double baseRss = medianOf(scenarios[0], [](const Start &s) { return s.memory.rssMiB; });
    if (quickRounds > 0)
        std::printf("Start-up under Xvfb, median of %d interleaved starts each (%d more to the window with an "
                    "empty list)\n\n",
                    rounds, quickRounds);
    else
        std::printf("Start-up under Xvfb, median of %d interleaved starts each\n\n", rounds);
    std::printf("%-26s %10s %7s %10s %9s %7s %9s\n", "", "window ms", "ratio", "shown ms", "RSS MiB", "ratio",
                "peak MiB");
    for (const Scenario &scenario : scenarios) {
        const double mapped = medianMapped(scenario);
        const double shown =
            scenario.listLines > 0 ? medianOf(scenario, [](const Start &s) { return s.shown; }) : mapped;
        const double rss = medianOf(scenario, [](const Start &s) { return s.memory.rssMiB; });
        const double peak = medianOf(scenario, [](const Start &s) { return s.peakMiB; });
        std::printf("%-26s %10.1f %7.2f %10.1f %9.1f %7.2f %9.1f\n", scenario.name.c_str(), mapped * 1000,
                    mapped / base, shown * 1000, rss, rss / baseRss, peak);
    }
    if (!listFigures.empty())
        std::printf("\n%-26s %10s %12s %7s %9s %12s\n", "list", "shown ms", "read fl. ms", "ratio", "file MiB",
                    "RSS/file");
    for (const Scenario &scenario : scenarios) {
        if (scenario.listLines == 0)
            continue;
        const auto [floor, fileMiB] = listFigures[scenario.listLines];
        const double shown = medianOf(scenario, [](const Start &s) { return s.shown; }) * 1000;
        const double rss = medianOf(scenario, [](const Start &s) { return s.memory.rssMiB; });
        std::printf("%-26s %10.1f %12.1f %7.2f %9.1f %12.2f\n", scenario.name.c_str(), shown, floor, shown / floor,
                    fileMiB, rss / fileMiB);
    }
    if (bench.m_windowOnly)
        std::printf("(window: exec to the window mapped; RSS at the mapping)\n");
    else
        std::printf("(window: exec to the window mapped; shown: to its last paint, the list on screen; RSS one second\n"
                    " after exec or when shown; read fl.: reading, decoding and splitting the file in this process)\n");
    return 0;
}
