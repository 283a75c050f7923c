/*
 * Downloads, uploads and measures files on an FTP server through one libcurl handle, kept from
 * Connect to Disconnect so that requests can share a login. An operation builds a Request on the
 * stack, lets prepare reset the handle and set the common options, adds its own options and calls
 * perform. While libcurl runs, its callbacks move data to or from the local file, report progress
 * and store failures in the Request. perform turns these, or libcurl's own result, into
 * exceptions. Size, Get and Put throw when there is no session from Connect.
 */
#include "transfer/ftpclient.h"

#include "transfer/curllibrary.h"

#include <QFile>
#include <cerrno>
#include <exception>

namespace {

// Big enough that a fast link is not held up by the number of calls per byte.
constexpr long transferBufferSize = 256 * 1024;
// How long a server may take to answer, and how long a transfer may stand still, in seconds.
constexpr long connectTimeout = 30;
constexpr long responseTimeout = 60;
constexpr long stalledTime = 60;

// libcurl, loaded by the first request of the run; a library that cannot be loaded fails the
// request like any other error of libcurl.
const CurlLibrary &libcurl()
{
    QString error;
    if (const CurlLibrary *library = LoadCurlLibrary(&error))
        return *library;
    throw FtpClientError(CURLE_FAILED_INIT, error);
}

QString curlErrorText(CURLcode code, const char *detail)
{
    // libcurl's detailed message wins over the general text for the code. Without a detail this
    // calls libcurl(), so a Size before any Connect may load the library, and throws the load
    // error instead if that fails.
    const QString reason =
        detail && *detail ? QString::fromUtf8(detail).trimmed() : QString::fromUtf8(libcurl().easy_strerror(code));
    return QStringLiteral("FTP-feil %1: %2").arg(int(code)).arg(reason);
}

// Claims the whole piece as handled; a smaller number would make libcurl stop with a write error.
size_t discardData(char *, size_t size, size_t count, void *) { return size * count; }

} // namespace

// The code is a CURLcode, or 0 when the local file failed and libcurl is not to blame.
FtpClientError::FtpClientError(int code, const QString &text) : KodeskrinError(text), m_code(code) {}

bool FtpClientError::folderRefused() const { return m_code == CURLE_REMOTE_ACCESS_DENIED; }

// The connection: one easy handle, whose connection cache keeps the control connection and its
// login from one request to the next.
struct FtpClient::Session {
    // Declared before curl because members are initialised in this order and easy_init is called
    // through it.
    const CurlLibrary &api;
    CURL *curl = nullptr;
    // libcurl writes here through a stored address, so the buffer has to live as long as the
    // handle uses it.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    explicit Session(const CurlLibrary &library) : api(library), curl(api.easy_init()) {}
    ~Session()
    {
        // Sends QUIT on a connection that is still open, and closes it.
        if (curl)
            api.easy_cleanup(curl);
    }
    // A copy would release the same handle twice.
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
};

// What one request needs while libcurl runs it.
struct FtpClient::Request {
    FtpClient *client = nullptr;
    const CurlLibrary *api = nullptr;
    CURLU *url = nullptr;
    WorkMode mode = WorkMode::Read;
    bool transfersData = false;
    QFile file;
    QString fileError;          // the local file failed: why
    // Kept here because an exception must not unwind through libcurl's C code; perform throws it
    // again afterwards.
    std::exception_ptr failure; // an event handler threw
    // Starts below any real count, so a first count of 0 is still reported.
    qint64 reported = -1;

    ~Request()
    {
        if (url)
            api->url_cleanup(url);
    }
};

// Loads nothing: libcurl comes with the first Connect.
FtpClient::FtpClient() = default;

FtpClient::~FtpClient() = default;

void FtpClient::prepare(Request &request, const QString &remotePath)
{
    // Options special to one request must be set after this method, since the reset below clears
    // them.
    request.client = this;
    const CurlLibrary &api = m_session->api;
    request.api = &api;
    CURL *curl = m_session->curl;
    // Every request sets all its options afresh; the connection stays in the handle's cache.
    api.easy_reset(curl);

    // Stored in the request at once, so that its destructor frees the URL also when a part is
    // refused below.
    request.url = api.url();
    const QByteArray host = Host.toUtf8();
    const QByteArray port = QByteArray::number(Port);
    // The path is relative to the login folder; a leading "/" makes it absolute.
    const QByteArray path = QStringLiteral("/%1").arg(remotePath).toUtf8();
    // Encoding keeps the slashes but protects other special characters: "a b#1.txt" is set as
    // "/a%20b%231.txt", so the # does not start a fragment. An empty remotePath gives "/", the
    // login folder.
    if (api.url_set(request.url, CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
        api.url_set(request.url, CURLUPART_HOST, host.constData(), 0) != CURLUE_OK ||
        api.url_set(request.url, CURLUPART_PORT, port.constData(), 0) != CURLUE_OK ||
        api.url_set(request.url, CURLUPART_PATH, path.constData(), CURLU_URLENCODE) != CURLUE_OK)
        throw FtpClientError(CURLE_URL_MALFORMAT, QStringLiteral("FTP-feil %1: ugyldig server eller port: %2:%3")
                                                      .arg(int(CURLE_URL_MALFORMAT))
                                                      .arg(Host)
                                                      .arg(Port));

    // Emptied so that an error without a message of its own does not show the text of an earlier
    // one.
    m_session->errorBuffer[0] = '\0';
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, m_session->errorBuffer);
    // libcurl does not copy this URL object, so the Request has to outlive the perform call.
    api.easy_setopt(curl, CURLOPT_CURLU, request.url);
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    // No proxy, whatever the environment says.
    api.easy_setopt(curl, CURLOPT_PROXY, "");
    // libcurl copies string options, so these temporary byte arrays may vanish at the end of the
    // statement.
    api.easy_setopt(curl, CURLOPT_USERNAME, Username.toUtf8().constData());
    api.easy_setopt(curl, CURLOPT_PASSWORD, Password.toUtf8().constData());
    // setopt is variadic and reads these numbers as long, which is why the constants and literals
    // have that type.
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout);
    api.easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseTimeout);
    // Together with the next option: less than 1 byte per second for 60 seconds ends the transfer
    // with a timeout.
    api.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stalledTime);
    api.easy_setopt(curl, CURLOPT_BUFFERSIZE, transferBufferSize);
    api.easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, transferBufferSize);
    // The scheme stays ftp; the connection is upgraded to TLS, and the request fails if the server
    // refuses this for the control or the data connection. An empty CaFile leaves libcurl's
    // default certificates in use.
    if (RequireTls) {
        api.easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        if (!CaFile.isEmpty())
            api.easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(CaFile).constData());
    }
    // Without a write function libcurl would print received data to standard output. Get replaces
    // this one.
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardData);
}

void FtpClient::reportWork(Request &request, qint64 count)
{
    // libcurl often repeats the same count, which is passed on once. After a handler has thrown,
    // it is not called again.
    if (count == request.reported || request.failure)
        return;
    request.reported = count;
    try {
        if (OnWork)
            OnWork(request.mode, count);
    } catch (...) {
        request.failure = std::current_exception();
    }
}

void FtpClient::perform(Request &request)
{
    const CurlLibrary &api = m_session->api;
    CURL *curl = m_session->curl;
    if (request.transfersData) {
        // Progress is off by default, and the function below would not be called.
        api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        api.easy_setopt(curl, CURLOPT_XFERINFODATA, &request);
        // The plus sign turns the lambda into a plain function pointer, which a variadic call
        // needs.
        api.easy_setopt(
            curl, CURLOPT_XFERINFOFUNCTION,
            +[](void *data, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) -> int {
                auto &r = *static_cast<Request *>(data);
                r.client->reportWork(r, r.mode == WorkMode::Read ? downloaded : uploaded);
                // Anything but 0 makes libcurl abort the transfer.
                return r.failure ? 1 : 0;
            });
    }
    // libcurl calls the progress function after every piece of data, the last one included.
    const CURLcode result = api.easy_perform(curl);
    // The stored causes come before libcurl's result, which would only say that a callback aborted
    // or that writing failed.
    if (request.failure)
        std::rethrow_exception(request.failure);
    if (!request.fileError.isEmpty())
        throw FtpClientError(0, request.fileError);
    if (result != CURLE_OK)
        throw FtpClientError(result, curlErrorText(result, m_session->errorBuffer));
}

void FtpClient::Connect()
{
    // An existing session is closed first, and OnDisconnected is then called before the new
    // connection is tried.
    Disconnect();
    m_session = std::make_unique<Session>(libcurl());
    if (!m_session->curl) {
        m_session.reset();
        throw FtpClientError(CURLE_FAILED_INIT, curlErrorText(CURLE_FAILED_INIT, nullptr));
    }
    try {
        // A request for the login folder without a transfer: connect, log in, nothing more.
        Request request;
        prepare(request, QString());
        m_session->api.easy_setopt(m_session->curl, CURLOPT_NOBODY, 1L);
        perform(request);
    } catch (...) {
        // Reset directly rather than through Disconnect, so no OnDisconnected follows a connection
        // that was never announced.
        m_session.reset();
        throw;
    }
    // Outside the try block: if this handler throws, the session stays open.
    if (OnConnected)
        OnConnected();
}

bool FtpClient::Connected() const
{
    if (!m_session)
        return false;
    // Asks the handle for its last socket without sending a command. A session may exist while
    // this is false, and libcurl then connects again at the next request.
    curl_socket_t socket = CURL_SOCKET_BAD;
    return m_session->api.easy_getinfo(m_session->curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
           socket != CURL_SOCKET_BAD;
}

qint64 FtpClient::Size(const QString &remotePath)
{
    if (!m_session)
        throw FtpClientError(CURLE_COULDNT_CONNECT, curlErrorText(CURLE_COULDNT_CONNECT, nullptr));
    Request request;
    prepare(request, remotePath);
    m_session->api.easy_setopt(m_session->curl, CURLOPT_NOBODY, 1L);
    try {
        perform(request);
    } catch (const FtpClientError &error) {
        // A missing file is an answer, not an error. The result is also -1 when the server gives
        // no size, so the two cases look alike to the caller.
        if (error.code() == CURLE_REMOTE_FILE_NOT_FOUND)
            return -1;
        throw;
    }
    curl_off_t size = -1;
    m_session->api.easy_getinfo(m_session->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return size;
}

void FtpClient::Get(const QString &remotePath, const QString &localPath)
{
    if (!m_session)
        throw FtpClientError(CURLE_COULDNT_CONNECT, curlErrorText(CURLE_COULDNT_CONNECT, nullptr));
    Request request;
    // Done before the file is opened, so an invalid address leaves an existing local file
    // untouched.
    prepare(request, remotePath);
    request.mode = WorkMode::Read;
    request.transfersData = true;
    request.file.setFileName(localPath);
    // Existing content is gone from here on, and a transfer that fails later leaves an empty or
    // partial file.
    if (!request.file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw FtpClientError(0, fileCreateErrorText(localPath, errno));
    m_session->api.easy_setopt(m_session->curl, CURLOPT_WRITEDATA, &request);
    m_session->api.easy_setopt(
        m_session->curl, CURLOPT_WRITEFUNCTION, +[](char *data, size_t size, size_t count, void *r) {
            auto &request = *static_cast<Request *>(r);
            const qint64 length = qint64(size * count);
            if (request.file.write(data, length) != length) {
                request.fileError = request.file.errorString();
                // Differs from the length offered, which makes libcurl stop; perform then throws
                // the text saved above.
                return size_t(0);
            }
            return size_t(length);
        });
    // The total is given as 0 here, whereas Put passes the file's size.
    if (OnWorkBegin)
        OnWorkBegin(WorkMode::Read, 0);
    perform(request);
    request.file.close();
    // Checked after close(), which can itself fail.
    if (request.file.error() != QFileDevice::NoError)
        throw FtpClientError(0, request.file.errorString());
}

void FtpClient::Put(const QString &localPath, const QString &remotePath)
{
    if (!m_session)
        throw FtpClientError(CURLE_COULDNT_CONNECT, curlErrorText(CURLE_COULDNT_CONNECT, nullptr));
    Request request;
    prepare(request, remotePath);
    request.mode = WorkMode::Write;
    request.transfersData = true;
    request.file.setFileName(localPath);
    if (!request.file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw FtpClientError(0, fileOpenErrorText(localPath, errno));
    const qint64 size = request.file.size();
    m_session->api.easy_setopt(m_session->curl, CURLOPT_UPLOAD, 1L);
    // This option reads a curl_off_t, so the cast must match that type exactly.
    m_session->api.easy_setopt(m_session->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    m_session->api.easy_setopt(m_session->curl, CURLOPT_READDATA, &request);
    m_session->api.easy_setopt(
        m_session->curl, CURLOPT_READFUNCTION, +[](char *data, size_t size, size_t count, void *r) {
            auto &request = *static_cast<Request *>(r);
            const qint64 length = request.file.read(data, qint64(size * count));
            // A result of 0 means the end of the file and finishes the upload; a negative one is
            // an error and must not reach libcurl as a huge unsigned length.
            if (length < 0) {
                request.fileError = request.file.errorString();
                return size_t(CURL_READFUNC_ABORT);
            }
            return size_t(length);
        });
    if (OnWorkBegin)
        OnWorkBegin(WorkMode::Write, size);
    perform(request);
}

void FtpClient::Disconnect()
{
    if (!m_session)
        return;
    // Released before the event, so a handler that asks Connected() gets false.
    m_session.reset();
    if (OnDisconnected)
        OnDisconnected();
}
