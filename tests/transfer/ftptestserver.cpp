/*
 * Runs the FTP server script as a child process and steers it through its arguments, its standard
 * streams and a file of events. start() passes the folders and options and then waits for a first
 * line of output with the port number; port() has no meaning before that succeeds. The event file
 * is how logins reach the test: loginCount() counts them there, and clear() deletes the file.
 * stop() is also called by the destructor.
 */
#include "ftptestserver.h"

#include <QDir>
#include <QFile>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef KODESKRIN_FTP_TEST_SERVER
#error "KODESKRIN_FTP_TEST_SERVER must name the server script"
#endif

namespace {

// Debian's interpreter: the first python3 on PATH may be another one, without pyftpdlib.
const QString debianPython = QStringLiteral("/usr/bin/python3");
// How long the server may take to start listening; only a broken installation takes this long.
constexpr int startLimitMs = 30000;

} // namespace

FtpTestServer::FtpTestServer(const Options &options) : m_options(options)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    QDir(m_dir.path()).mkpath(QStringLiteral("tls"));
}

FtpTestServer::~FtpTestServer() { stop(); }

QString FtpTestServer::home() const { return m_dir.path() + QStringLiteral("/home/"); }

QString FtpTestServer::certificate() const { return m_dir.path() + QStringLiteral("/tls/cert.pem"); }

bool FtpTestServer::start()
{
    QStringList arguments{QStringLiteral(KODESKRIN_FTP_TEST_SERVER),
                          QStringLiteral("--home"),
                          home(),
                          QStringLiteral("--user"),
                          user(),
                          QStringLiteral("--password"),
                          password(),
                          QStringLiteral("--events"),
                          m_dir.path() + QStringLiteral("/events.txt")};
    if (m_options.cutAfter > 0)
        arguments << QStringLiteral("--cut-after") << QString::number(m_options.cutAfter);
    if (m_options.tls)
        arguments << QStringLiteral("--tls-dir") << m_dir.path() + QStringLiteral("/tls");
    // Kept apart, so that a warning on standard error cannot get in front of the port line, and
    // can still be quoted in the error text.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(debianPython, arguments);
    if (!m_process.waitForStarted(startLimitMs)) {
        m_error = QStringLiteral("%1 starter ikke: %2").arg(debianPython, m_process.errorString());
        return false;
    }
    // Data may arrive in pieces, so the loop goes on until a whole line is there. The limit
    // applies to each wait, not to their sum.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(startLimitMs)) {
            m_error =
                QStringLiteral("FTP-testserveren svarer ikke: ") + QString::fromUtf8(m_process.readAllStandardError());
            stop();
            return false;
        }
    }
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("PORT ")) {
        m_error = QStringLiteral("FTP-testserveren sa: ") + QString::fromUtf8(line);
        stop();
        return false;
    }
    // "PORT 40123" becomes 40123: the prefix with its space is five characters long.
    m_port = quint16(line.mid(5).toUInt());
    return true;
}

void FtpTestServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The server ends when its standard input closes.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        // The second wait lets the killed process end before the QProcess object can be destroyed.
        m_process.waitForFinished(5000);
    }
}

void FtpTestServer::clear()
{
    QDir folder(home());
    // Hidden brings in dot files as well. Without NoDotAndDotDot the list would contain "..", and
    // the removal would reach the folder above.
    for (const QFileInfo &entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    QFile::remove(m_dir.path() + QStringLiteral("/events.txt"));
}

int FtpTestServer::loginCount() const
{
    QFile events(m_dir.path() + QStringLiteral("/events.txt"));
    if (!events.open(QIODevice::ReadOnly))
        return 0;
    return int(events.readAll().count("LOGIN "));
}

quint16 UnusedPort()
{
    // A port the system hands out and takes back at once: nothing listens there now, and the
    // system does not give it out again soon.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the system choose a free port; getsockname() then tells which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(sock);
    // Still 0 if bind() or getsockname() failed.
    return port;
}
