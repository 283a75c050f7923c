/*
 * Reads and writes a text file holding one scrambled line per password. Loading goes from raw
 * bytes through decodeText to splitAndUnscramble, which cuts the lines and undoes the scrambling
 * in one pass; saving builds the complete bytes in EncodePasswordList before the file is touched.
 * The encoding found on reading is returned with the lines and can be given back on saving, so
 * that a file keeps it where possible. A missing file gives nullopt, other failures a
 * KodeskrinError.
 */
#include "app/passwordlistfile.h"

#include "env/errors.h"
#include "env/scrambler.h"
#include "env/settings.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

QString PasswordListPath() { return tavlundpath(QStringLiteral("data")) + QStringLiteral("passordliste.txt"); }

namespace {

// Splits the file's text at CR LF, LF and CR and unscrambles each line as it is cut out, so that
// every line costs one allocation however long the list is.
QStringList splitAndUnscramble(QStringView text, const std::atomic_bool *cancel)
{
    QStringList lines;
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    const auto cut = [&](qsizetype start, qsizetype end) {
        // The first and last code units are the markers; the rest is shifted down by position.
        const qsizetype m = end - start - 2;
        // A line with nothing between its markers becomes an empty password rather than being
        // skipped, since dropping it would renumber all lines after it.
        if (m <= 0) {
            lines.append(QString());
            return;
        }
        QString line(m, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(line.data());
        const char16_t *in = data + start + 1;
        // Undoes the shift made on storing: "abc" is stored as "zbdf2", and b-1, d-2, f-3 give
        // "abc" again. The cast wraps at 16 bits, so a unit that overflowed on storing also comes
        // back.
        for (qsizetype i = 0; i < m; ++i)
            out[i] = static_cast<char16_t>(in[i] - (i + 1));
        lines.append(std::move(line));
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // The flag is read only when the line count is a multiple of 65536, which spares most
        // lines the atomic load. A null pointer means the work cannot be cancelled.
        if (cancel && (lines.size() & 0xFFFF) == 0 && cancel->load(std::memory_order_relaxed))
            throw ListLoadCancelled();
        cut(start, i);
        // Without this skip the LF of a CR LF pair would count as an empty line of its own.
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is still a line; a file that ends in a break gets no extra one.
    if (start < size)
        cut(start, size);
    return lines;
}

// Number (1-based) of the first line whose stored form would hold a CR or LF, or 0.
qsizetype firstLineWithBreakWhenStored(const QStringList &plainLines)
{
    for (qsizetype n = 0; n < plainLines.size(); ++n)
        if (FirstPositionStoredAsLineBreak(plainLines.at(n)) >= 0)
            return n + 1;
    return 0;
}

} // namespace

// Adds no byte order mark and does not look for line breaks in the result: EncodePasswordList does
// both. "ab" becomes z, b, d, 2, CR, LF: 6 units, 12 bytes.
QByteArray EncodeStoredUtf16Lines(const QStringList &plainLines, bool bigEndian)
{
    qsizetype units = 0;
    for (const QString &line : plainLines)
        units += line.size() + 4; // "z", "2", CR, LF
    QByteArray bytes(units * 2, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(bytes.data());
    for (const QString &line : plainLines) {
        const char16_t *in = reinterpret_cast<const char16_t *>(line.utf16());
        *out++ = u'z';
        for (qsizetype i = 0; i < line.size(); ++i)
            *out++ = static_cast<char16_t>(in[i] + (i + 1));
        *out++ = u'2';
        *out++ = u'\r';
        *out++ = u'\n';
    }
    // The units were written in the machine's own order, so they are swapped only when the other
    // order is wanted.
    if (bigEndian != (QSysInfo::ByteOrder == QSysInfo::BigEndian)) {
        char16_t *unit = reinterpret_cast<char16_t *>(bytes.data());
        for (qsizetype i = 0; i < units; ++i)
            unit[i] = static_cast<char16_t>((unit[i] << 8) | (unit[i] >> 8));
    }
    return bytes;
}

PasswordListContent DecodePasswordList(const QByteArray &bytes, const std::atomic_bool *cancel)
{
    TextEncoding encoding = TextEncoding::Utf8;
    const QString text = decodeText(bytes, &encoding);
    return PasswordListContent{splitAndUnscramble(text, cancel), encoding};
}

std::optional<PasswordListContent> LoadPasswordList(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    if (info.isDir())
        throw KodeskrinError(fileOpenErrorText(path, EISDIR));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KodeskrinError(fileOpenErrorText(path, errno ? errno : EIO));
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error; unchecked, a list cut short would pass for
    // the whole one.
    if (file.error() != QFileDevice::NoError)
        throw KodeskrinError(fileOpenErrorText(path, EIO));
    return DecodePasswordList(bytes);
}

TextEncoding PasswordListWriteEncoding(const QStringList &storedLines, std::optional<TextEncoding> readEncoding)
{
    // Scrambled code units reach every 16-bit value; no 8-bit code page keeps them all.
    if (readEncoding && hasByteOrderMark(*readEncoding) && canHoldLosslessly(storedLines, *readEncoding))
        return *readEncoding;
    return TextEncoding::Utf16LE;
}

QByteArray EncodePasswordList(const QStringList &plainLines, std::optional<TextEncoding> readEncoding,
                              TextEncoding *encoding)
{
    // A line break inside a stored line would split it on reading and shift every later number.
    if (const qsizetype number = firstLineWithBreakWhenStored(plainLines))
        throw KodeskrinError(QStringLiteral("Passord nr. %1 kan ikke lagres: den lagrede formen ville ha "
                                            "inneholdt et linjeskift. Passordlisten er ikke lagret.")
                                 .arg(number));
    // The stored lines are built as strings here because they must be tested first: the shift can
    // produce a lone surrogate, which UTF-8 has no form for.
    if (readEncoding == TextEncoding::Utf8Bom) {
        QStringList stored;
        stored.reserve(plainLines.size());
        for (const QString &line : plainLines)
            stored.append(ScrambleText(line));
        *encoding = PasswordListWriteEncoding(stored, readEncoding);
        return encodeLines(stored, *encoding);
    }
    *encoding = readEncoding == TextEncoding::Utf16BE ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
    const bool bigEndian = *encoding == TextEncoding::Utf16BE;
    // Gives the bytes FF FE for little endian and FE FF for big endian, whichever order the
    // machine uses.
    const char16_t mark = bigEndian == (QSysInfo::ByteOrder == QSysInfo::BigEndian) ? u'\xFEFF' : u'\xFFFE';
    return QByteArray(reinterpret_cast<const char *>(&mark), 2) + EncodeStoredUtf16Lines(plainLines, bigEndian);
}

// Returns the encoding actually used, which can differ from `readEncoding`. A line that cannot be
// stored throws before writing starts, leaving the old file as it was.
TextEncoding SavePasswordList(const QString &path, const QStringList &plainLines,
                              std::optional<TextEncoding> readEncoding)
{
    TextEncoding encoding = TextEncoding::Utf16LE;
    const QByteArray bytes = EncodePasswordList(plainLines, readEncoding, &encoding);
    if (const int error = writeWholeFile(path, bytes, FilePrivacy::OwnerOnly))
        throw KodeskrinError(fileCreateErrorText(path, error));
    return encoding;
}
