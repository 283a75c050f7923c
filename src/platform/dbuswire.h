#pragma once
// The few pieces of the D-Bus wire format that the keyring's reader needs: method calls written,
// and replies read with every length and offset checked against the bytes received, so that a
// reply of any shape is either understood or refused, never read past its end.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::dbus {

// The largest message taken: far above what the keyring's replies hold.
constexpr std::size_t MaximumMessageSize = 1 << 20;

struct MethodCall {
    std::string destination, path, interface, member;
    // The body's signature and the body itself, as a BodyWriter made them.
    std::string signature;
    std::string body;
};

// Writes a body in little-endian order, each value aligned as the format asks (from the start of
// the body, which the message places on an 8-byte boundary).
class BodyWriter {
public:
    void string(const std::string &text) { stringLike(text); }
    void objectPath(const std::string &path) { stringLike(path); }
    void signature(const std::string &text);
    // A variant holding one string.
    void stringVariant(const std::string &text);
    // An array of string-to-string dictionary entries (a{ss}).
    void stringMap(const std::map<std::string, std::string> &entries);
    const std::string &bytes() const { return m_bytes; }

private:
    friend std::string EncodeMethodCall(const MethodCall &call, std::uint32_t serial);
    void align(std::size_t boundary);
    void u32(std::uint32_t value);
    void patchU32(std::size_t at, std::uint32_t value);
    void stringLike(const std::string &text);
    std::string m_bytes;
};

// The whole message of `call` with `serial`.
std::string EncodeMethodCall(const MethodCall &call, std::uint32_t serial);

struct Message {
    enum class Type : std::uint8_t { Invalid = 0, MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };
    Type type = Type::Invalid;
    bool bigEndian = false;
    std::uint32_t serial = 0;
    std::optional<std::uint32_t> replySerial;
    std::string errorName;
    std::string signature;
    std::vector<unsigned char> body;
};

// How many bytes the message at the start of `bytes` takes in all, once its first 16 bytes are
// there: 0 while fewer are, nullopt when they cannot start a message (or one too big).
std::optional<std::size_t> MessageSize(const unsigned char *bytes, std::size_t size);

// The message that takes exactly `size` bytes, or nullopt when they are not one.
std::optional<Message> DecodeMessage(const unsigned char *bytes, std::size_t size);

// The bodies of the replies the keyring's reader expects; nullopt for any other shape.
// "vo": OpenSession's reply, its session's path.
std::optional<std::string> SessionOfReply(const Message &reply);
// "aoao": SearchItems' reply, its unlocked and locked items.
struct FoundItems {
    std::vector<std::string> unlocked, locked;
};
std::optional<FoundItems> ItemsOfReply(const Message &reply);
// "(oayays)": GetSecret's reply, the secret's value.
std::optional<std::vector<unsigned char>> SecretOfReply(const Message &reply);

} // namespace platform::dbus
