// The log file read from any bytes and written back as the log writer does: in the encoding it was
// read in while that keeps every line. Reading the written file gives the same lines, and a second
// round gives the same bytes.
#include "fuzzsupport.h"

namespace {

// The bytes the log writer puts in the file for `lines` of a log read in `read`.
QByteArray writtenBack(const QStringList &lines, TextEncoding read)
{
    return encodeLines(lines, encodingAsWritten(lines, read));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TextEncoding read = TextEncoding::Utf8;
    const QStringList lines = splitLines(decodeText(fuzzBytes(data, size), &read));
    const QByteArray written = writtenBack(lines, read);

    TextEncoding reread = TextEncoding::Utf8;
    const QStringList again = splitLines(decodeText(written, &reread));
    FUZZ_CHECK(again == lines, "writing and reading changed the log's lines");
    FUZZ_CHECK(writtenBack(again, reread) == written, "a second write differs");
    return 0;
}
