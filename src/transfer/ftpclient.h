#pragma once
// A small FTP client on libcurl, offering what the transfer window needs: connect and log in,
// ask a file's size, fetch a file, send a file, disconnect, with events for the connection state
// and the running byte count of a transfer.
//
// One connection serves everything between Connect and Disconnect: the size request and the
// transfers reuse the control connection and its login. Every call runs to its end before it
// returns; the events are called on the way.
#include "env/errors.h"

#include <QString>
#include <functional>
#include <memory>

// A failed connection, request or transfer. `code` is libcurl's error number (CURLcode), or 0
// when the local file failed.
class FtpClientError : public KodeskrinError {
public:
    FtpClientError(int code, const QString &text);
    int code() const { return m_code; }
    // The server would not go into the remote folder (it is not there, or not for this user).
    bool folderRefused() const;

private:
    int m_code;
};

class FtpClient {
public:
    enum class WorkMode { Read, Write };

    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // Where and as whom; read by Connect.
    QString Host;
    qint32 Port = 21;
    QString Username;
    QString Password;
    // Insist on an encrypted control and data connection (explicit FTPS, "AUTH TLS"): a server
    // that cannot give one makes Connect fail. Off: plain FTP, as the server offers it.
    bool RequireTls = false;
    // Certificates (PEM) to trust for the encrypted connection instead of the system's; empty:
    // the system's.
    QString CaFile;

    std::function<void()> OnConnected;
    std::function<void()> OnDisconnected;
    // A data transfer starts; `expected` is its size in bytes when known, else 0.
    std::function<void(WorkMode mode, qint64 expected)> OnWorkBegin;
    // The running byte count of the current data transfer. An error thrown here ends the transfer
    // and comes out of Get or Put.
    std::function<void(WorkMode mode, qint64 count)> OnWork;

    // Opens the control connection and logs in; throws FtpClientError when the server cannot be
    // reached, refuses the login or cannot give the encrypted connection asked for. An open
    // connection is closed first.
    void Connect();
    // True while the control connection is open.
    bool Connected() const;
    // The size in bytes of a remote file, or -1 when the server does not report it (no such file).
    qint64 Size(const QString &remotePath);
    // Fetches a remote file into `localPath`, replacing a file that is there.
    void Get(const QString &remotePath, const QString &localPath);
    // Sends `localPath` to `remotePath`, replacing a remote file that is there.
    void Put(const QString &localPath, const QString &remotePath);
    // Logs out and closes the connection; nothing happens when none is open.
    void Disconnect();

private:
    struct Session;
    struct Request;
    void prepare(Request &request, const QString &remotePath);
    void perform(Request &request);
    void reportWork(Request &request, qint64 count);

    std::unique_ptr<Session> m_session;
};
