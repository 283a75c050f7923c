#include "platform/secretservice.h"

#include "platform/dbuswire.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

using namespace dbus;

const char secretsName[] = "org.freedesktop.secrets";
const char servicePath[] = "/org/freedesktop/secrets";
const char serviceInterface[] = "org.freedesktop.Secret.Service";

void wipe(void *bytes, std::size_t size)
{
    if (size != 0)
        explicit_bzero(bytes, size);
}

void wipe(std::vector<unsigned char> &bytes) { wipe(bytes.data(), bytes.size()); }

class Deadline {
public:
    explicit Deadline(int ms) : m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
    int remainingMs() const
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }

private:
    std::chrono::steady_clock::time_point m_end;
};

struct SocketAddress {
    sockaddr_un address{};
    socklen_t size = 0;
};

// A value of a bus address with its %xx escapes undone; nullopt for a broken escape.
std::optional<std::string> unescaped(const std::string &value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            text.push_back(value[i]);
            continue;
        }
        if (i + 2 >= value.size())
            return std::nullopt;
        const char hex[3] = {value[i + 1], value[i + 2], '\0'};
        char *end = nullptr;
        const long byte = std::strtol(hex, &end, 16);
        if (end != hex + 2)
            return std::nullopt;
        text.push_back(static_cast<char>(byte));
        i += 2;
    }
    return text;
}

std::optional<SocketAddress> unixAddress(const std::string &name, bool abstract)
{
    SocketAddress socket;
    socket.address.sun_family = AF_UNIX;
    const std::size_t room = sizeof socket.address.sun_path - 1;
    if (name.empty() || name.size() > room || name.find('\0') != std::string::npos)
        return std::nullopt;
    std::memcpy(socket.address.sun_path + (abstract ? 1 : 0), name.data(), name.size());
    socket.size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 1 : 0));
    return socket;
}

// The session bus's Unix sockets, in the order its address names them; other transports are
// passed over.
std::vector<SocketAddress> sessionBusAddresses()
{
    std::vector<SocketAddress> sockets;
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') {
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime != nullptr && *runtime == '/')
            if (std::optional<SocketAddress> socket = unixAddress(std::string(runtime) + "/bus", false))
                sockets.push_back(*socket);
        return sockets;
    }
    const std::string all(address);
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find(';', start), all.size());
        const std::string one = all.substr(start, end - start);
        start = end + 1;
        if (one.rfind("unix:", 0) != 0)
            continue;
        std::size_t at = 5;
        while (at <= one.size()) {
            const std::size_t next = std::min(one.find(',', at), one.size());
            const std::string pair = one.substr(at, next - at);
            at = next + 1;
            const std::size_t equals = pair.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = pair.substr(0, equals);
            if (key != "path" && key != "abstract")
                continue;
            const std::optional<std::string> value = unescaped(pair.substr(equals + 1));
            if (!value)
                continue;
            if (std::optional<SocketAddress> socket = unixAddress(*value, key == "abstract"))
                sockets.push_back(*socket);
        }
    }
    return sockets;
}

// One connection to the session bus, for a few calls and their replies.
class BusConnection {
public:
    BusConnection() = default;
    BusConnection(const BusConnection &) = delete;
    BusConnection &operator=(const BusConnection &) = delete;
    ~BusConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        wipe(m_buffer);
        for (auto &[serial, message] : m_replies)
            wipe(message.body);
    }

    // Connects and sends the authentication with the bus's own Hello and `calls` behind it, numbered
    // from 1 on, in one write, as sd-bus does: the answers come in one wait rather than one each.
    // False when no bus takes the connection or the authentication.
    bool open(const std::vector<MethodCall> &calls, const Deadline &deadline)
    {
        for (const SocketAddress &address : sessionBusAddresses()) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address.address), address.size) == 0) {
                m_fd = fd;
                return begin(calls) && authenticated(deadline);
            }
            ::close(fd);
        }
        return false;
    }

    bool sendMore(const std::vector<MethodCall> &calls, std::string bytes = {})
    {
        for (const MethodCall &call : calls)
            bytes += EncodeMethodCall(call, m_nextSerial++);
        return writeAll(bytes);
    }
    std::uint32_t lastSerial() const { return m_nextSerial - 1; }

    // The reply to the call numbered `serial`, or nullptr when the bus closes, sends what is not a
    // message, or says nothing in time.
    const Message *reply(std::uint32_t serial, const Deadline &deadline)
    {
        while (true) {
            if (const auto found = m_replies.find(serial); found != m_replies.end())
                return &found->second;
            const std::optional<std::size_t> size = MessageSize(m_buffer.data(), m_used);
            if (!size)
                return nullptr;
            if (*size != 0 && *size <= m_used) {
                std::optional<Message> message = DecodeMessage(m_buffer.data(), *size);
                consume(*size);
                if (!message)
                    return nullptr;
                if ((message->type == Message::Type::MethodReturn || message->type == Message::Type::Error) &&
                    message->replySerial)
                    m_replies[*message->replySerial] = std::move(*message);
                else
                    wipe(message->body); // a signal, such as the bus's NameAcquired
                continue;
            }
            if (!readMore(deadline))
                return nullptr;
        }
    }

private:
    bool begin(const std::vector<MethodCall> &calls)
    {
        const std::string uid = std::to_string(::getuid());
        std::string hex;
        for (const char c : uid) {
            static const char digits[] = "0123456789abcdef";
            hex.push_back(digits[(static_cast<unsigned char>(c) >> 4) & 0xf]);
            hex.push_back(digits[static_cast<unsigned char>(c) & 0xf]);
        }
        std::string bytes = std::string("\0AUTH EXTERNAL ", 15) + hex + "\r\nBEGIN\r\n";
        bytes += EncodeMethodCall(
            {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", {}, {}}, m_nextSerial++);
        return sendMore(calls, std::move(bytes));
    }

    // The bus's answer to the authentication is one line before the first message: OK.
    bool authenticated(const Deadline &deadline)
    {
        while (true) {
            const unsigned char *end =
                m_used == 0 ? nullptr : static_cast<const unsigned char *>(std::memchr(m_buffer.data(), '\n', m_used));
            if (end != nullptr) {
                const std::string line(reinterpret_cast<const char *>(m_buffer.data()),
                                       static_cast<std::size_t>(end - m_buffer.data()));
                consume(static_cast<std::size_t>(end - m_buffer.data()) + 1);
                return line.rfind("OK ", 0) == 0;
            }
            if (m_used > 512 || !readMore(deadline))
                return false;
        }
    }

    bool writeAll(const std::string &bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool readMore(const Deadline &deadline)
    {
        if (m_used == m_buffer.size()) {
            if (m_buffer.size() >= MaximumMessageSize + 4096)
                return false;
            // Grown by hand, so that the old bytes are wiped before they are let go.
            std::vector<unsigned char> larger(std::max<std::size_t>(4096, m_buffer.size() * 2));
            if (m_used != 0)
                std::memcpy(larger.data(), m_buffer.data(), m_used);
            wipe(m_buffer);
            m_buffer.swap(larger);
        }
        pollfd ready{m_fd, POLLIN, 0};
        while (true) {
            const int left = deadline.remainingMs();
            if (left == 0)
                return false;
            const int polled = ::poll(&ready, 1, left);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0)
                return false;
            const ssize_t n = ::read(m_fd, m_buffer.data() + m_used, m_buffer.size() - m_used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            m_used += static_cast<std::size_t>(n);
            return true;
        }
    }

    void consume(std::size_t count)
    {
        if (m_used > count)
            std::memmove(m_buffer.data(), m_buffer.data() + count, m_used - count);
        wipe(m_buffer.data() + m_used - count, count);
        m_used -= count;
    }

    int m_fd = -1;
    std::vector<unsigned char> m_buffer;
    std::size_t m_used = 0;
    std::uint32_t m_nextSerial = 1;
    std::map<std::uint32_t, Message> m_replies;
};

MethodCall serviceCall(const char *member, const char *signature, BodyWriter body)
{
    return {secretsName, servicePath, serviceInterface, member, signature, body.bytes()};
}

bool isError(const Message &reply) { return reply.type == Message::Type::Error; }

} // namespace

SecretServiceAnswer ReadSecretServiceItem(const std::map<std::string, std::string> &attributes, int timeoutMs)
{
    const Deadline deadline(timeoutMs);
    BusConnection bus;
    SecretServiceAnswer answer;

    // gnome-keyring learns a new caller from its first message in a step queued beside that
    // message's call, and a caller whose first call opens a session can be served before that
    // step: the daemon then aborts, and the keyring comes back locked. Many quick starts, or a few
    // at once, hit it within seconds. So the first call is one that needs no caller of its own
    // (the service's list of collections), and the session is asked for once it is answered.
    BodyWriter collections;
    collections.string(serviceInterface);
    collections.string("Collections");
    if (!bus.open({{secretsName, servicePath, "org.freedesktop.DBus.Properties", "Get", "ss", collections.bytes()}},
                  deadline))
        return answer;
    const Message *known = bus.reply(bus.lastSerial(), deadline);
    if (known == nullptr)
        return answer;

    BodyWriter session;
    session.string("plain");
    session.stringVariant("");
    BodyWriter search;
    search.stringMap(attributes);
    if (!bus.sendMore({serviceCall("OpenSession", "sv", session), serviceCall("SearchItems", "a{ss}", search)}))
        return answer;
    const std::uint32_t searchSerial = bus.lastSerial();
    const Message *opened = bus.reply(searchSerial - 1, deadline);
    const Message *found = opened ? bus.reply(searchSerial, deadline) : nullptr;
    if (opened == nullptr || found == nullptr || isError(*opened) || isError(*found))
        return answer;
    const std::optional<std::string> sessionPath = SessionOfReply(*opened);
    const std::optional<FoundItems> items = ItemsOfReply(*found);
    if (!sessionPath || !items)
        return answer;
    if (items->unlocked.empty()) {
        answer.outcome = items->locked.empty() ? SecretLookup::NotFound : SecretLookup::Locked;
        return answer;
    }

    BodyWriter item;
    item.objectPath(*sessionPath);
    if (!bus.sendMore(
            {{secretsName, items->unlocked.front(), "org.freedesktop.Secret.Item", "GetSecret", "o", item.bytes()}}))
        return answer;
    const Message *secret = bus.reply(bus.lastSerial(), deadline);
    if (secret == nullptr)
        return answer;
    if (secret->type == Message::Type::Error) {
        // Locked between the search and the read.
        answer.outcome = secret->errorName == "org.freedesktop.Secret.Error.IsLocked" ? SecretLookup::Locked
                                                                                      : SecretLookup::NoService;
        return answer;
    }
    std::optional<std::vector<unsigned char>> value = SecretOfReply(*secret);
    if (!value)
        return answer;
    answer.outcome = SecretLookup::Found;
    answer.secret = std::move(*value);
    return answer;
}

} // namespace platform
