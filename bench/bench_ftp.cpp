// Download and upload times of a 200 MB file through the FTP transfer window (HentFil, SendFil,
// window shown with its progress display), each beside the curl command-line tool moving the same
// file to and from the same local FTP server in the same run. Best of five, taken in turns; prints
// figures only.
#include "env/eventlog.h"
#include "env/settings.h"
#include "env/startup.h"
#include "ftptestserver.h"
#include "transfer/ftpform.h"
#include "transfer/ftptransfer.h"
#include "transfer/serversettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

constexpr qint64 fileSize = 200LL * 1000 * 1000;
constexpr int runs = 5;

// The shortest of several runs, in milliseconds.
struct Best {
    double ms = 1e300;
    void measure(const std::function<void()> &work)
    {
        QElapsedTimer timer;
        timer.start();
        work();
        ms = std::min(ms, timer.nsecsElapsed() / 1e6);
    }
};

void makeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 7919) >> 3);
    for (qint64 written = 0; written < fileSize; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), fileSize - written));
}

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_ftp: %s\n", what);
        std::exit(1);
    }
}

// The curl tool with the same server; the login goes in on its standard input, not its command line.
void runCurl(const QString &curl, const QStringList &arguments)
{
    QProcess process;
    process.start(curl,
                  QStringList{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-K"), QStringLiteral("-")} +
                      arguments);
    process.write(QStringLiteral("user = \"%1:%2\"\n").arg(FtpTestServer::user(), FtpTestServer::password()).toUtf8());
    process.closeWriteChannel();
    require(process.waitForFinished(-1) && process.exitCode() == 0, "curl failed");
}

double megabytesPerSecond(double ms) { return fileSize / 1e6 / (ms / 1e3); }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("APPDATA", QFile::encodeName(dir.path() + QStringLiteral("/appdata")));
    QDir::setCurrent(dir.path());
    QApplication app(argc, argv);
    LogModuleStart();
    StartEnvironment({});

    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    require(!curl.isEmpty(), "the curl tool is missing (Debian package curl)");
    FtpTestServer server;
    require(server.start(), qPrintable(server.errorText()));
    WriteServerSettings(QStringLiteral("FTP"),
                        {QStringLiteral("Bench"), QStringLiteral("127.0.0.1"), QString(), FtpTestServer::user(),
                         FtpTestServer::password(), QString::number(server.port()), false});
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port());

    const QString local = dir.path() + QStringLiteral("/local/");
    QDir().mkpath(local);
    makeFile(server.home() + QStringLiteral("bench.bin"));
    makeFile(local + QStringLiteral("opp.bin"));

    TFTPform form;
    // The four are taken in turns, so that a slow moment of the machine does not favour one of them.
    Best hentFil, curlGet, sendFil, curlPut;
    for (int round = 0; round < runs; ++round) {
        hentFil.measure([&] {
            QFile::remove(local + QStringLiteral("bench.old"));
            form.HentFil(local + QStringLiteral("bench.bin"));
            require(FtpError == 0 && QFileInfo(local + QStringLiteral("bench.bin")).size() == fileSize,
                    "HentFil failed");
        });
        curlGet.measure([&] {
            runCurl(curl,
                    {url + QStringLiteral("bench.bin"), QStringLiteral("-o"), local + QStringLiteral("curl.bin")});
            require(QFileInfo(local + QStringLiteral("curl.bin")).size() == fileSize, "curl download incomplete");
        });
        sendFil.measure([&] {
            form.SendFil(local + QStringLiteral("opp.bin"));
            require(FtpError == 0 && QFileInfo(server.home() + QStringLiteral("opp.bin")).size() == fileSize,
                    "SendFil failed");
        });
        curlPut.measure([&] {
            runCurl(curl,
                    {QStringLiteral("-T"), local + QStringLiteral("opp.bin"), url + QStringLiteral("curl-opp.bin")});
            require(QFileInfo(server.home() + QStringLiteral("curl-opp.bin")).size() == fileSize,
                    "curl upload incomplete");
        });
    }

    std::printf("%-10s %12s %10s %12s %10s %18s\n", "200 MB", "window ms", "MB/s", "curl ms", "MB/s", "share of curl");
    const auto row = [](const char *what, double window, double tool) {
        std::printf("%-10s %12.0f %10.0f %12.0f %10.0f %18.2f\n", what, window, megabytesPerSecond(window), tool,
                    megabytesPerSecond(tool), tool / window);
    };
    row("download", hentFil.ms, curlGet.ms);
    row("upload", sendFil.ms, curlPut.ms);
    return 0;
}
