// Start-to-exit times of the command-line program, each beside a yardstick measured in the same
// run and started the same way (posix_spawn, then waitpid; standard input, output and error on
// /dev/null):
//  - `kodeskrin-cli vis 1` on a 1,000-line list beside a minimal Qt Core program that prints one
//    line, which is the least any Qt program on the list can cost (goal: at most 1.5 times it);
//  - `kodeskrin-cli vis 1000000` on a 1,000,000-line list beside the window's load of the same
//    file: a start of this benchmark that loads the list as the window does (SharedPasswordList::
//    open) and exits (goal: at most 1.0 times it), and, for comparison, that load alone in this
//    process, without a start;
//  - `kodeskrin-cli vis 1` on an encrypted 10,000-line list, opened with the person's key as the
//    desktop's keyring remembers it (no passphrase, no key derivation), beside the same command on
//    the plain list (goal: at most 1.5 times it). This needs a keyring of the benchmark's own: it
//    runs only in a session of tests/app/keyringsession.sh, as `bench/run.sh cli` starts it.
// The starts alternate, after warm-ups, so that whatever else the machine does touches all alike.
// Before the timing one start of each checks that it succeeds and that the command-line program
// prints the password asked for. Everything runs in a throw-away folder that stands in for
// APPDATA, HOME, TEMP and the XDG folders. Prints medians, means and ratios only.
//
//     bench_cli [ROUNDS]     (default 200 rounds with the short list; the long one has 7)
#include "benchpasswords.h"
#include "benchtiming.h"
#include "keeper/encryption/personkeyring.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/sharedpasswordlist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const CliProgram = KODESKRIN_CLI_PROGRAM;
const char *const MinimalCore = KODESKRIN_MINIMAL_CORE;
// The switch that makes this program the helper that loads the list as the window does.
const char *const LoadSwitch = "--last-som-vinduet";

const int ShortLines = 1000;
const int LongLines = 1000000;
const int ShortWarmUps = 5;
const int LongRounds = 7;
const int LongWarmUps = 1;
const int KeyringLines = 10000;
const char *const BenchPassphrase = "benken sin lange passfrase";

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_cli: %s\n", what.c_str());
    std::exit(1);
}

double mean(const std::vector<double> &values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

std::string describe(const std::vector<std::string> &arguments)
{
    std::string text;
    for (const std::string &a : arguments)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

std::string readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Starts programs with a fixed environment and waits for their exit.
class Launcher {
public:
    Launcher(std::vector<std::string> environment, QString outputFolder)
        : m_environment(std::move(environment)), m_outputFolder(std::move(outputFolder))
    {
        for (const std::string &e : m_environment)
            m_envp.push_back(const_cast<char *>(e.c_str()));
        m_envp.push_back(nullptr);
    }

    // Seconds from the start of `arguments` to its exit, its output thrown away. A start that
    // fails ends the benchmark: its time would say nothing.
    double timed(const std::vector<std::string> &arguments)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const double start = now();
        const int status = run(arguments, &actions);
        const double seconds = now() - start;
        posix_spawn_file_actions_destroy(&actions);
        if (status != 0)
            fail(describe(arguments) + " avsluttet med status " + std::to_string(status));
        return seconds;
    }

    struct Result {
        int status;
        std::string out, err;
    };
    // One start of `arguments` with its standard output and error kept; `secretFile`, when given,
    // is its file descriptor 3.
    Result captured(const std::vector<std::string> &arguments, const std::string &secretFile = {})
    {
        const std::string out = (m_outputFolder + QStringLiteral("/ut")).toStdString();
        const std::string err = (m_outputFolder + QStringLiteral("/feil")).toStdString();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!secretFile.empty())
            posix_spawn_file_actions_addopen(&actions, 3, secretFile.c_str(), O_RDONLY, 0);
        const int status = run(arguments, &actions);
        posix_spawn_file_actions_destroy(&actions);
        return {status, readFile(QString::fromStdString(out)), readFile(QString::fromStdString(err))};
    }

private:
    // The exit status, or 128 + the signal that ended it.
    int run(const std::vector<std::string> &arguments, const posix_spawn_file_actions_t *actions)
    {
        std::vector<char *> argv;
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int error = posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), m_envp.data());
        if (error != 0)
            fail("kan ikke starte " + arguments[0] + ": " + std::strerror(error));
        int status = 0;
        while (waitpid(pid, &status, 0) < 0)
            if (errno != EINTR)
                fail("waitpid: " + std::string(std::strerror(errno)));
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::vector<std::string> m_environment;
    std::vector<char *> m_envp;
    QString m_outputFolder;
};

// The command-line program must succeed and print `password` somewhere in its output.
void checkShows(Launcher &launcher, const std::vector<std::string> &arguments, const QString &password)
{
    const Launcher::Result result = launcher.captured(arguments);
    if (result.status != 0)
        fail(describe(arguments) + " avsluttet med status " + std::to_string(result.status) + ": " + result.err);
    if (result.out.find(password.toStdString()) == std::string::npos)
        fail(describe(arguments) + " skrev ikke passordet som ble bedt om");
}

void checkSucceeds(Launcher &launcher, const std::vector<std::string> &arguments)
{
    const Launcher::Result result = launcher.captured(arguments);
    if (result.status != 0)
        fail(describe(arguments) + " avsluttet med status " + std::to_string(result.status) + ": " + result.err);
}

// The window's load: its shared list reads the file and shows it in its model.
double windowLoad(const QString &path, int count)
{
    SharedPasswordList list;
    const double start = now();
    const bool read = list.open(path);
    const double seconds = now() - start;
    if (!read || list.model()->lineCount() != count)
        fail("listen ble ikke lest hel i denne prosessen");
    return seconds;
}

// The helper: a Qt Core program that loads the list at argv[2] as the window does and exits;
// status 0 when it held argv[3] lines.
int loadAsWindow(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SharedPasswordList list;
    try {
        if (!list.open(QFile::decodeName(argv[2])))
            return 2;
    } catch (const std::exception &) {
        return 3;
    }
    return list.model()->lineCount() == std::atoi(argv[3]) ? 0 : 2;
}

void printRow(const char *name, const std::vector<double> &seconds)
{
    std::printf("  %-40s %10.2f %10.2f\n", name, median(seconds) * 1e3, mean(seconds) * 1e3);
}

// Two series of times and the ratio of their medians, against a goal.
void printComparison(const char *firstName, const std::vector<double> &first, const char *secondName,
                     const std::vector<double> &second, double goal)
{
    std::printf("  %-40s %10s %10s\n", "", "median ms", "mean ms");
    printRow(firstName, first);
    printRow(secondName, second);
    std::printf("  %-40s %10.2f   (goal: at most %.2f)\n\n", "ratio of medians", median(first) / median(second), goal);
    std::fflush(stdout);
}

// Alternating starts of `first` and `second` (each goes first in every other round), after
// warm-ups: their times in seconds.
std::pair<std::vector<double>, std::vector<double>>
alternated(Launcher &firstLauncher, const std::vector<std::string> &first, Launcher &secondLauncher,
           const std::vector<std::string> &second, int rounds, int warmUps)
{
    for (int i = 0; i < warmUps; ++i) {
        firstLauncher.timed(first);
        secondLauncher.timed(second);
    }
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            a.push_back(firstLauncher.timed(first));
            b.push_back(secondLauncher.timed(second));
        } else {
            b.push_back(secondLauncher.timed(second));
            a.push_back(firstLauncher.timed(first));
        }
    }
    return {a, b};
}

// The encrypted list opened with the key the keyring remembers, beside the plain list. The plain
// list is in `root`'s data folder; the encrypted one in a second application-data folder of its
// own, made here by the command-line program itself (`krypter`), whose key is then put in the
// keyring as the window's "Husk på denne maskinen" would.
void keyringBench(const QString &root, const std::vector<std::string> &baseEnvironment, const QStringList &passwords,
                  int rounds)
{
    std::printf("%d-line list, encrypted, the key from the keyring:\n", KeyringLines);
    if (!qEnvironmentVariableIsSet("KODESKRIN_KEYRING_SESSION")) {
        std::printf("  not run: no keyring of its own (bench/run.sh cli runs it in one)\n");
        return;
    }
    const QString plainList = root + QStringLiteral("/appdata/Tavlund/data/passordliste.txt");
    SavePasswordList(plainList, passwords.mid(0, KeyringLines), std::nullopt);

    const QString encryptedAppData = root + QStringLiteral("/appdata-kryptert");
    QDir().mkpath(encryptedAppData + QStringLiteral("/Tavlund/data"));
    SavePasswordList(encryptedAppData + QStringLiteral("/Tavlund/data/passordliste.txt"),
                     passwords.mid(0, KeyringLines), std::nullopt);
    std::vector<std::string> environment;
    for (const std::string &e : baseEnvironment)
        if (e.rfind("APPDATA=", 0) != 0)
            environment.push_back(e);
    environment.push_back("APPDATA=" + QFile::encodeName(encryptedAppData).toStdString());
    if (const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        environment.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + bus);
    Launcher encryptedLauncher(environment, root + QStringLiteral("/output"));
    Launcher plainLauncher(baseEnvironment, root + QStringLiteral("/output"));

    const QString secretFile = root + QStringLiteral("/temp/passfrase");
    {
        QFile file(secretFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(BenchPassphrase) + '\n') < 0)
            fail("kan ikke skrive passfrasen for benken");
    }
    const Launcher::Result encrypted =
        encryptedLauncher.captured({CliProgram, "--passfrase-fd", "3", "krypter"}, secretFile.toStdString());
    QFile::remove(secretFile);
    if (encrypted.status != 0)
        fail("krypter avsluttet med status " + std::to_string(encrypted.status) + ": " + encrypted.err);
    const QStringList keyFiles =
        QDir(encryptedAppData + QStringLiteral("/Tavlund/etc")).entryList({QStringLiteral("*.nokkel")}, QDir::Files);
    if (keyFiles.size() != 1)
        fail("fant ikke nøkkelfilen krypter laget");
    QFile keyFile(encryptedAppData + QStringLiteral("/Tavlund/etc/") + keyFiles.first());
    if (!keyFile.open(QIODevice::ReadOnly))
        fail("kan ikke lese nøkkelfilen");
    // The keyring's entry is named after the user the command-line program is: the same as here.
    RememberPersonKey(OpenPersonKey(keyFile.readAll(), SecretBytes::fromText(QString::fromLatin1(BenchPassphrase))));

    const std::vector<std::string> showFirst = {CliProgram, "vis", "1"};
    checkShows(encryptedLauncher, showFirst, passwords.first());
    checkShows(plainLauncher, showFirst, passwords.first());
    const auto [encryptedTimes, plainTimes] =
        alternated(encryptedLauncher, showFirst, plainLauncher, showFirst, rounds, ShortWarmUps);
    printComparison("kodeskrin-cli vis 1, encrypted, keyring", encryptedTimes, "kodeskrin-cli vis 1, plain", plainTimes,
                    1.5);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], LoadSwitch) == 0)
        return loadAsWindow(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    if (rounds < 1)
        fail("bruk: bench_cli [RUNDER]");

    QTemporaryDir dir;
    if (!dir.isValid())
        fail("kan ikke lage en midlertidig mappe");
    const QString root = dir.path();
    for (const char *folder : {"/home", "/temp", "/config", "/data", "/cache", "/state", "/run", "/work", "/output",
                               "/appdata/Tavlund/data"})
        QDir().mkpath(root + QLatin1String(folder));
    QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The started programs and this one's own load see the same throw-away folders; the working
    // folder is an empty one, so that no settings file is found there.
    const char *path = std::getenv("PATH");
    const char *lang = std::getenv("LANG");
    std::vector<std::string> environment = {"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                                            "LANG=" + std::string(lang && *lang ? lang : "C.UTF-8")};
    for (const char *name : {"USER", "LOGNAME"})
        if (const char *value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    const std::vector<std::pair<const char *, const char *>> folders = {{"APPDATA", "/appdata"},
                                                                        {"HOME", "/home"},
                                                                        {"TEMP", "/temp"},
                                                                        {"TMPDIR", "/temp"},
                                                                        {"XDG_CONFIG_HOME", "/config"},
                                                                        {"XDG_DATA_HOME", "/data"},
                                                                        {"XDG_CACHE_HOME", "/cache"},
                                                                        {"XDG_STATE_HOME", "/state"},
                                                                        {"XDG_RUNTIME_DIR", "/run"}};
    for (const auto &[name, folder] : folders) {
        const QByteArray value = QFile::encodeName(root + QLatin1String(folder));
        qputenv(name, value);
        environment.push_back(std::string(name) + "=" + value.toStdString());
    }
    if (!QDir::setCurrent(root + QStringLiteral("/work")))
        fail("kan ikke gå til arbeidsmappen");

    QCoreApplication app(argc, argv);
    Launcher launcher(environment, root + QStringLiteral("/output"));
    const QString listPath = root + QStringLiteral("/appdata/Tavlund/data/passordliste.txt");
    const std::string self = QCoreApplication::applicationFilePath().toStdString();

    // The short list is the start of the long one: both are made once.
    const QStringList passwords = makePasswords(LongLines);

    // The short list: a start that shows one password, beside the least a Qt Core program costs.
    SavePasswordList(listPath, passwords.mid(0, ShortLines), std::nullopt);
    const std::vector<std::string> showFirst = {CliProgram, "vis", "1"};
    const std::vector<std::string> minimal = {MinimalCore};
    checkShows(launcher, showFirst, passwords.first());
    checkSucceeds(launcher, minimal);
    const auto [cliShort, minimalShort] = alternated(launcher, showFirst, launcher, minimal, rounds, ShortWarmUps);
    std::printf("Start to exit, %d-line list, %d rounds after %d warm-ups:\n", ShortLines, rounds, ShortWarmUps);
    printComparison("kodeskrin-cli vis 1", cliShort, "minimal Qt Core program, one line", minimalShort, 1.5);

    keyringBench(root, environment, passwords, std::min(rounds, 50));

    // The long list: a start that shows its last password, beside the window's load of it.
    SavePasswordList(listPath, passwords, std::nullopt);
    const std::string lastNumber = std::to_string(LongLines);
    const std::vector<std::string> showLast = {CliProgram, "vis", lastNumber};
    const std::vector<std::string> helper = {self, LoadSwitch, listPath.toStdString(), lastNumber};
    checkShows(launcher, showLast, passwords.last());
    checkSucceeds(launcher, helper);
    for (int i = 0; i < LongWarmUps; ++i) {
        launcher.timed(showLast);
        launcher.timed(helper);
        windowLoad(listPath, LongLines);
    }
    std::vector<double> cliLong, helperLong, inProcess;
    for (int i = 0; i < LongRounds; ++i) {
        if (i % 2 == 0) {
            cliLong.push_back(launcher.timed(showLast));
            helperLong.push_back(launcher.timed(helper));
            inProcess.push_back(windowLoad(listPath, LongLines));
        } else {
            inProcess.push_back(windowLoad(listPath, LongLines));
            helperLong.push_back(launcher.timed(helper));
            cliLong.push_back(launcher.timed(showLast));
        }
    }
    std::printf("%d-line list (%lld bytes), %d rounds after %d warm-up:\n", LongLines,
                static_cast<long long>(QFile(listPath).size()), LongRounds, LongWarmUps);
    std::printf("  %-40s %10s %10s\n", "", "median ms", "mean ms");
    printRow("kodeskrin-cli vis 1000000, start to exit", cliLong);
    printRow("Qt Core start, window's load, exit", helperLong);
    printRow("window's load in this process", inProcess);
    std::printf("  %-40s %10.2f   (goal: at most 1.00)\n", "ratio to start, window's load, exit",
                median(cliLong) / median(helperLong));
    std::printf("  %-40s %10.2f\n", "ratio to the load in this process", median(cliLong) / median(inProcess));
    return 0;
}
