/*
 * Method calls go out as a little-endian header followed by a body that a BodyWriter has already
 * encoded. In the other direction, MessageSize works out a message's length from its first 16
 * bytes, DecodeMessage splits exactly that many bytes into header values and a raw body, and the
 * three reply functions decode that body. Both decoding stages use one bounds-checked Reader, and
 * completeTypeEnd checks a signature before a value is skipped by it. Offsets for alignment are
 * counted separately in header and body, which agrees with the whole message because the body
 * starts on a multiple of 8.
 */
#include "platform/dbuswire.h"

#include <cstring>

namespace platform::dbus {

namespace {

// Arrays and structures may nest this deep in a signature; a deeper one is refused.
constexpr int maximumNesting = 64;
// Four single bytes, then three 32-bit numbers: body length, serial and, at offset 12, the length
// of the header fields, which begin right after.
constexpr std::size_t fixedHeaderSize = 16;

std::size_t alignmentOf(char type)
{
    switch (type) {
    case 'n':
    case 'q':
        return 2;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
    case 's':
    case 'o':
    case 'a':
        return 4;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
        return 8;
    default: // y, g, v
        return 1;
    }
}

// Rounds up to a multiple of 8: 29 becomes 36, and clearing the low three bits gives 32; 32 stays
// 32.
std::size_t paddedTo8(std::size_t size) { return (size + 7) & ~std::size_t{7}; }

// Where the single complete type that starts at `at` in `signature` ends, or npos when none does.
std::size_t completeTypeEnd(const std::string &signature, std::size_t at, int nesting)
{
    // The first test also refuses an array with no element type, such as "a", since the recursion
    // then starts at the signature's end. The second bounds the recursion depth.
    if (at >= signature.size() || nesting > maximumNesting)
        return std::string::npos;
    switch (signature[at]) {
    case 'y':
    case 'b':
    case 'n':
    case 'q':
    case 'i':
    case 'u':
    case 'x':
    case 't':
    case 'd':
    case 'h':
    case 's':
    case 'o':
    case 'g':
    case 'v':
        return at + 1;
    case 'a':
        return completeTypeEnd(signature, at + 1, nesting + 1);
    case '(': {
        std::size_t next = at + 1;
        if (next < signature.size() && signature[next] == ')')
            return std::string::npos; // an empty structure is not a type
        // Each turn steps over one member, so "(oayays)" gives 8 from position 0. Without a
        // closing bracket the loop stops at the signature's end and the result is npos.
        while (next < signature.size() && signature[next] != ')') {
            next = completeTypeEnd(signature, next, nesting + 1);
            if (next == std::string::npos)
                return next;
        }
        return next < signature.size() ? next + 1 : std::string::npos;
    }
    case '{': {
        // A dictionary entry: a basic key and one complete value; only inside an array, which the
        // caller does not check, as nothing here is built from what it allows.
        const std::size_t key = at + 1;
        // A key is one letter long, so the value's type starts right after it: in "{sv}" the key
        // is at 1, the value's type ends at 3 and the entry at 4.
        if (key >= signature.size() || std::strchr("ybnqiuxtdhsog", signature[key]) == nullptr)
            return std::string::npos;
        const std::size_t value = completeTypeEnd(signature, key + 1, nesting + 1);
        if (value == std::string::npos || value >= signature.size() || signature[value] != '}')
            return std::string::npos;
        return value + 1;
    }
    default:
        return std::string::npos;
    }
}

// Reads values from received bytes; every read checks that the bytes are there.
class Reader {
public:
    // Keeps only a pointer, so the bytes must outlive the reader. The position never passes the
    // size, which is why the subtractions of the two below cannot wrap around.
    Reader(const unsigned char *data, std::size_t size, bool bigEndian)
        : m_data(data), m_size(size), m_bigEndian(bigEndian)
    {
    }
    std::size_t position() const { return m_position; }
    bool atEnd() const { return m_position == m_size; }

    bool align(std::size_t boundary)
    {
        // The outer remainder turns a full step into none: with boundary 8, position 13 needs 3
        // bytes and position 16 needs 0 rather than 8.
        const std::size_t padding = (boundary - m_position % boundary) % boundary;
        if (padding > m_size - m_position)
            return false;
        m_position += padding;
        return true;
    }
    bool advance(std::size_t count)
    {
        // Compares with what is left instead of adding to the position, so a huge count from the
        // message cannot overflow the sum.
        if (count > m_size - m_position)
            return false;
        m_position += count;
        return true;
    }
    bool u8(std::uint8_t &value)
    {
        if (m_position >= m_size)
            return false;
        value = m_data[m_position++];
        return true;
    }
    bool u32(std::uint32_t &value)
    {
        // A failed read may already have moved past the padding, so the callers give up on the
        // reader after any failure.
        if (!align(4) || m_size - m_position < 4)
            return false;
        const unsigned char *b = m_data + m_position;
        value = m_bigEndian ? (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3])
                            : (std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0]);
        m_position += 4;
        return true;
    }
    // A string or an object path: its length, its bytes and a closing zero.
    bool string(std::string &text)
    {
        std::uint32_t length = 0;
        return u32(length) && terminatedText(length, text);
    }
    bool signature(std::string &text)
    {
        std::uint8_t length = 0;
        return u8(length) && terminatedText(length, text);
    }
    // An array of bytes (ay).
    bool byteArray(std::vector<unsigned char> &bytes)
    {
        std::uint32_t length = 0;
        if (!u32(length) || length > m_size - m_position)
            return false;
        bytes.assign(m_data + m_position, m_data + m_position + length);
        m_position += length;
        return true;
    }
    // An array of object paths (ao).
    bool objectPaths(std::vector<std::string> &paths)
    {
        std::uint32_t length = 0;
        if (!u32(length) || length > m_size - m_position)
            return false;
        // The length counts bytes, not paths, and includes the padding between them. Two paths
        // "/a" take 7 bytes each with one padding byte between, so the length is 15.
        const std::size_t end = m_position + length;
        while (m_position < end) {
            std::string path;
            // A path is bounded only by the whole input while it is read, so one that runs beyond
            // the array's own end is caught afterwards.
            if (!string(path) || m_position > end)
                return false;
            paths.push_back(std::move(path));
        }
        return true;
    }
    // Passes over one value of the complete type at `at` in `signature`; `at` moves past it.
    bool skip(const std::string &signature, std::size_t &at, int nesting)
    {
        // Checking the type first lets the code below index into the signature freely: an array is
        // known to have an element type, a structure its closing bracket.
        const std::size_t end = completeTypeEnd(signature, at, nesting);
        if (end == std::string::npos)
            return false;
        const std::size_t start = at;
        at = end;
        std::string text;
        switch (signature[start]) {
        case 'y':
            return advance(1);
        case 'n':
        case 'q':
            return align(2) && advance(2);
        case 'b':
        case 'i':
        case 'u':
        case 'h':
            return align(4) && advance(4);
        case 'x':
        case 't':
        case 'd':
            return align(8) && advance(8);
        case 's':
        case 'o':
            return string(text);
        case 'g':
            return this->signature(text);
        case 'v': {
            std::size_t inner = 0;
            // The variant's own signature must be exactly one complete type, so an empty one or
            // "ss" is refused. Passing the nesting on limits variants within variants, whose depth
            // comes from the data and not from the outer signature.
            return this->signature(text) && completeTypeEnd(text, 0, nesting + 1) == text.size() &&
                   skip(text, inner, nesting + 1);
        }
        case 'a': {
            // The elements are passed over whole; their alignment comes first, outside the length.
            std::uint32_t length = 0;
            // The padding is there even for an empty array. With "a{sv}" at offset 0 the length
            // ends at 4 and the entries start at 8, so a length of 20 moves the position to 28.
            // The elements themselves are not checked.
            return u32(length) && align(alignmentOf(signature[start + 1])) && advance(length);
        }
        default: { // a structure or a dictionary entry: its members one by one
            if (!align(8))
                return false;
            std::size_t member = start + 1;
            // The closing bracket is at end - 1, and each call moves `member` past one member's
            // type until it gets there.
            while (member < end - 1)
                if (!skip(signature, member, nesting + 1))
                    return false;
            return true;
        }
        }
    }

private:
    // `length` bytes of text here and the zero that closes them.
    bool terminatedText(std::uint32_t length, std::string &text)
    {
        // Equality is refused too, because the closing zero needs a byte of its own: 3 letters
        // need 4 bytes left. This test must come before the look at that zero.
        if (length >= m_size - m_position || m_data[m_position + length] != 0)
            return false;
        text.assign(reinterpret_cast<const char *>(m_data + m_position), length);
        m_position += length + 1;
        return true;
    }

    const unsigned char *m_data;
    std::size_t m_size;
    bool m_bigEndian;
    std::size_t m_position = 0;
};

// A reader over a reply's body, when its signature is `expected`.
std::optional<Reader> bodyOf(const Message &reply, const char *expected)
{
    // The returned reader points into the reply's body, so the reply must outlive it. An error
    // reply gives nullopt whatever its signature.
    if (reply.type != Message::Type::MethodReturn || reply.signature != expected)
        return std::nullopt;
    return Reader(reply.body.data(), reply.body.size(), reply.bigEndian);
}

} // namespace

void BodyWriter::align(std::size_t boundary)
{
    while (m_bytes.size() % boundary != 0)
        m_bytes.push_back('\0');
}

void BodyWriter::u32(std::uint32_t value)
{
    align(4);
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.push_back(static_cast<char>((value >> shift) & 0xff));
}

// Overwrites four bytes that u32 wrote earlier as a placeholder, for lengths known only once the
// content is there. It neither aligns nor grows the buffer, so `at` must be the placeholder's
// exact start.
void BodyWriter::patchU32(std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

void BodyWriter::stringLike(const std::string &text)
{
    u32(static_cast<std::uint32_t>(text.size()));
    m_bytes += text;
    m_bytes.push_back('\0');
}

void BodyWriter::signature(const std::string &text)
{
    // Unlike a string's, this length is a single unaligned byte, so the text must not exceed 255
    // bytes.
    m_bytes.push_back(static_cast<char>(text.size()));
    m_bytes += text;
    m_bytes.push_back('\0');
}

void BodyWriter::stringVariant(const std::string &text)
{
    signature("s");
    string(text);
}

void BodyWriter::stringMap(const std::map<std::string, std::string> &entries)
{
    u32(0);
    // Taken after the write, since u32 may have padded first and the size before it need not be
    // where the number landed.
    const std::size_t lengthAt = m_bytes.size() - 4;
    align(8);
    // Counting starts after the padding, which does not belong to the length; padding between
    // entries does. For one entry "a" to "b" at the body's start, the content runs from 8 to 22
    // and the length is 14.
    const std::size_t start = m_bytes.size();
    for (const auto &[key, value] : entries) {
        align(8);
        string(key);
        string(value);
    }
    patchU32(lengthAt, static_cast<std::uint32_t>(m_bytes.size() - start));
}

std::string EncodeMethodCall(const MethodCall &call, std::uint32_t serial)
{
    BodyWriter header;
    // Byte order, message type 1 (a method call), no flags, protocol version 1. The explicit 4 is
    // needed because the text holds a zero byte, at which it would otherwise be cut.
    header.m_bytes = std::string("l\1\0\1", 4);
    header.u32(static_cast<std::uint32_t>(call.body.size()));
    header.u32(serial);
    header.u32(0);
    const std::size_t start = header.m_bytes.size();
    // Each field is a structure of a code and a variant: aligned to 8, then the code, the value's
    // type and the value. Type "g" needs the one-byte length form, the others the four-byte one.
    const auto field = [&header](char code, const char *type, const std::string &value) {
        header.align(8);
        header.m_bytes.push_back(code);
        header.signature(type);
        if (*type == 'g')
            header.signature(value);
        else
            header.stringLike(value);
    };
    field(1, "o", call.path);
    field(2, "s", call.interface);
    field(3, "s", call.member);
    field(6, "s", call.destination);
    if (!call.signature.empty())
        field(8, "g", call.signature);
    // Patched before the final padding, which the fields' length must leave out; a reader rounds
    // up to 8 by itself to find the body.
    header.patchU32(12, static_cast<std::uint32_t>(header.m_bytes.size() - start));
    header.align(8);
    return header.m_bytes + call.body;
}

std::optional<std::size_t> MessageSize(const unsigned char *bytes, std::size_t size)
{
    if (size < fixedHeaderSize)
        return std::size_t{0};
    if ((bytes[0] != 'l' && bytes[0] != 'B') || bytes[3] != 1)
        return std::nullopt;
    Reader reader(bytes, fixedHeaderSize, bytes[0] == 'B');
    std::uint32_t bodyLength = 0, serial = 0, fieldsLength = 0;
    if (!reader.advance(4) || !reader.u32(bodyLength) || !reader.u32(serial) || !reader.u32(fieldsLength))
        return std::nullopt;
    // Each length is limited before they are added, so the sum below cannot overflow even where
    // size_t has 32 bits.
    if (bodyLength > MaximumMessageSize || fieldsLength > MaximumMessageSize)
        return std::nullopt;
    // With 45 bytes of fields and a body of 10, 61 is rounded up to 64 and the total is 74.
    const std::size_t total = paddedTo8(fixedHeaderSize + fieldsLength) + bodyLength;
    if (total > MaximumMessageSize)
        return std::nullopt;
    return total;
}

std::optional<Message> DecodeMessage(const unsigned char *bytes, std::size_t size)
{
    const std::optional<std::size_t> total = MessageSize(bytes, size);
    // The last test matters for empty input: MessageSize then answers 0, which equals the size,
    // yet there is no header to read.
    if (!total || *total != size || size < fixedHeaderSize)
        return std::nullopt;
    Message message;
    message.bigEndian = bytes[0] == 'B';
    if (bytes[1] < 1 || bytes[1] > 4)
        return std::nullopt;
    message.type = static_cast<Message::Type>(bytes[1]);
    Reader reader(bytes, size, message.bigEndian);
    std::uint32_t bodyLength = 0, fieldsLength = 0;
    if (!reader.advance(4) || !reader.u32(bodyLength) || !reader.u32(message.serial) || !reader.u32(fieldsLength))
        return std::nullopt;
    const std::size_t fieldsEnd = fixedHeaderSize + fieldsLength;
    while (reader.position() < fieldsEnd) {
        std::uint8_t code = 0;
        std::string type;
        if (!reader.align(8) || !reader.u8(code) || !reader.signature(type))
            return std::nullopt;
        // A known code counts only with its expected type; with another type it is skipped like an
        // unknown field. If a field comes twice, the later value replaces the earlier one.
        if (code == 4 && type == "s") {
            if (!reader.string(message.errorName))
                return std::nullopt;
        } else if (code == 5 && type == "u") {
            std::uint32_t serial = 0;
            if (!reader.u32(serial))
                return std::nullopt;
            message.replySerial = serial;
        } else if (code == 8 && type == "g") {
            if (!reader.signature(message.signature))
                return std::nullopt;
        } else {
            std::size_t at = 0;
            if (completeTypeEnd(type, 0, 0) != type.size() || !reader.skip(type, at, 0))
                return std::nullopt;
        }
        // The reader spans the whole message, so a field that runs on into the body has to be
        // caught here.
        if (reader.position() > fieldsEnd)
            return std::nullopt;
    }
    const std::size_t bodyStart = paddedTo8(fieldsEnd);
    if (!reader.align(8) || reader.position() != bodyStart || size - bodyStart != bodyLength)
        return std::nullopt;
    message.body.assign(bytes + bodyStart, bytes + size);
    return message;
}

std::optional<std::string> SessionOfReply(const Message &reply)
{
    std::optional<Reader> body = bodyOf(reply, "vo");
    std::size_t at = 0;
    std::string session;
    // The variant is skipped unread, whatever type it holds. The reads must follow the signature's
    // order, and bytes left over after the last one refuse the reply.
    if (!body || !body->skip("v", at, 0) || !body->string(session) || !body->atEnd())
        return std::nullopt;
    return session;
}

std::optional<FoundItems> ItemsOfReply(const Message &reply)
{
    std::optional<Reader> body = bodyOf(reply, "aoao");
    FoundItems items;
    if (!body || !body->objectPaths(items.unlocked) || !body->objectPaths(items.locked) || !body->atEnd())
        return std::nullopt;
    return items;
}

std::optional<std::vector<unsigned char>> SecretOfReply(const Message &reply)
{
    std::optional<Reader> body = bodyOf(reply, "(oayays)");
    std::string session, contentType;
    std::vector<unsigned char> parameters, value;
    // The session, parameters and content type are read only to get past them and to check the
    // reply's shape; the second byte array is the one returned.
    if (!body || !body->align(8) || !body->string(session) || !body->byteArray(parameters) || !body->byteArray(value) ||
        !body->string(contentType) || !body->atEnd())
        return std::nullopt;
    return value;
}

} // namespace platform::dbus
