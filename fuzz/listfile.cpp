// The password list file read from any bytes. Whatever a list file holds, the list read from it is
// written back so that reading gives the same passwords, code unit for code unit, and writing that
// again gives the same bytes. A list is refused exactly when one of its passwords would be stored
// with a line break in it.
#include "fuzzsupport.h"

#include "env/errors.h"
#include "env/scrambler.h"
#include "keeper/passwordlistfile.h"

#include <algorithm>

namespace {

void checkWrittenBack(const QStringList &plain, std::optional<TextEncoding> readEncoding)
{
    const bool storable =
        std::none_of(plain.begin(), plain.end(), [](const QString &line) { return !IsStorableText(line); });
    TextEncoding written = TextEncoding::Utf8;
    QByteArray bytes;
    try {
        bytes = EncodePasswordList(plain, readEncoding, &written);
    } catch (const KodeskrinError &) {
        FUZZ_CHECK(!storable, "a list that can be stored was refused");
        return;
    }
    FUZZ_CHECK(storable, "a list with a password stored as a line break was written");

    const PasswordListContent reread = DecodePasswordList(bytes);
    FUZZ_CHECK(reread.encoding == written, "the written file is read in another encoding");
    FUZZ_CHECK(reread.lines == plain, "writing and reading changed the list");
    TextEncoding again = TextEncoding::Utf8;
    FUZZ_CHECK(EncodePasswordList(reread.lines, reread.encoding, &again) == bytes, "a second write differs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const PasswordListContent list = DecodePasswordList(bytes);
    checkWrittenBack(list.lines, list.encoding);
    // The same text as passwords typed in for a new list: here any code unit may be one that is
    // stored as a line break.
    checkWrittenBack(splitLines(decodeText(bytes, nullptr)), std::nullopt);
    return 0;
}
