// The keyring reader's D-Bus messages, read from any bytes: a message is decoded only when its
// length fields account for exactly its bytes, and the reply bodies are read within them or
// refused. The same bytes, taken as the body of each reply the reader expects, are read or
// refused alike. A method call written from the input's fields is decoded back with its serial
// and signature, and its body as written.
#include "fuzzsupport.h"

#include "platform/dbuswire.h"

using namespace platform::dbus;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<std::size_t> length = MessageSize(data, size);
    if (std::optional<Message> message = DecodeMessage(data, size)) {
        FUZZ_CHECK(length && *length == size, "a decoded message takes all its bytes");
        FUZZ_CHECK(message->body.size() <= size, "a body within the message");
        (void)SessionOfReply(*message);
        (void)ItemsOfReply(*message);
        (void)SecretOfReply(*message);
    }

    Message reply;
    reply.type = Message::Type::MethodReturn;
    reply.bigEndian = size > 0 && (data[0] & 1) != 0;
    reply.body.assign(data, data + size);
    reply.signature = "vo";
    if (const std::optional<std::string> session = SessionOfReply(reply))
        FUZZ_CHECK(session->size() < size, "a session path within the body");
    reply.signature = "aoao";
    if (const std::optional<FoundItems> items = ItemsOfReply(reply))
        FUZZ_CHECK(items->unlocked.size() + items->locked.size() <= size / 4, "no more paths than the body holds");
    reply.signature = "(oayays)";
    if (const std::optional<std::vector<unsigned char>> secret = SecretOfReply(reply))
        FUZZ_CHECK(secret->size() < size, "a secret within the body");

    InputFields fields(data, size);
    MethodCall call{fields.next().toStdString(),
                    fields.next().toStdString(),
                    fields.next().toStdString(),
                    fields.next().toStdString(),
                    "a{ss}",
                    {}};
    BodyWriter body;
    std::map<std::string, std::string> attributes;
    for (int i = 0; i < 3; ++i)
        attributes[fields.next().toStdString()] = fields.next().toStdString();
    body.stringMap(attributes);
    call.body = body.bytes();
    const std::uint32_t serial = static_cast<std::uint32_t>(size) + 1;
    const std::string written = EncodeMethodCall(call, serial);
    const std::optional<Message> back =
        DecodeMessage(reinterpret_cast<const unsigned char *>(written.data()), written.size());
    // A text with a zero byte in it is not one the format can carry; the reader must refuse it
    // then, or read it back.
    const bool carried = call.destination.find('\0') == std::string::npos &&
                         call.path.find('\0') == std::string::npos && call.interface.find('\0') == std::string::npos &&
                         call.member.find('\0') == std::string::npos;
    if (carried) {
        FUZZ_CHECK(back.has_value(), "a method call written is read back");
        FUZZ_CHECK(back->type == Message::Type::MethodCall && back->serial == serial && back->signature == "a{ss}",
                   "its type, serial and signature");
        FUZZ_CHECK(std::string(back->body.begin(), back->body.end()) == call.body, "its body");
    }
    return 0;
}
