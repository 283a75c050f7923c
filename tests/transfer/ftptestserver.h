#pragma once
// A real FTP server for one test program: Debian's pyftpdlib in a child process on 127.0.0.1 and
// a port of its own, serving one user with a home folder.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class FtpTestServer {
public:
    struct Options {
        // Break every data connection after this many bytes; 0: never.
        qint64 cutAfter = 0;
        // Explicit FTPS required, with a self-signed certificate made at start.
        bool tls = false;
    };

    explicit FtpTestServer(const Options &options);
    FtpTestServer() : FtpTestServer(Options{}) {}
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    // Starts the server and waits until it listens. False, with the reason in errorText(), when it
    // could not start.
    bool start();
    void stop();
    QString errorText() const { return m_error; }

    quint16 port() const { return m_port; }
    // The user's home folder, ending with "/".
    QString home() const;
    // The server's certificate (PEM), to trust for the encrypted connection.
    QString certificate() const;
    // Empties the home folder and forgets the logins so far.
    void clear();
    // Successful logins since the start or the last clear().
    int loginCount() const;

    static QString user() { return QStringLiteral("kodeskrin"); }
    static QString password() { return QStringLiteral("Fil-Hemmelig7"); }

private:
    Options m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

// A port on 127.0.0.1 with nothing listening on it.
quint16 UnusedPort();
