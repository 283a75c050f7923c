#include "env/textlines.h"

#include "env/eventlog.h"
#include "env/filelock.h"
#include "platform/atomicwrite.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include "platform/codepage.h"
#endif

namespace {

const char *const windows1252 = "windows-1252";

// Expects the bytes after the mark. An odd size is accepted: 5 bytes give two whole units and a
// U+FFFD for the byte left over, three characters in all.
QString decodeUtf16(const char *data, qsizetype size, bool bigEndian)
{
    const qsizetype units = size / 2;
    // The buffer starts uninitialized, so each unit must be filled below: the whole ones by the
    // copy or the loop, the extra one by the odd-size branch.
    QString text(units + (size % 2), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    // Only when file and machine are both little-endian can the bytes be copied as they lie.
    // Otherwise each unit is put together from its two bytes: 20 AC in a big-endian file becomes
    // 0x20AC.
    if (!bigEndian && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(out, data, static_cast<size_t>(units) * 2);
    } else {
        for (qsizetype i = 0; i < units; ++i) {
            const auto *pair = reinterpret_cast<const uchar *>(data + 2 * i);
            out[i] = bigEndian ? char16_t(pair[0] << 8 | pair[1]) : char16_t(pair[1] << 8 | pair[0]);
        }
    }
    if (size % 2)
        out[units] = u'\xFFFD'; // a cut-off last unit
    return text;
}

// Units are copied without looking at them, unpaired surrogates included. canHoldLosslessly relies
// on this when it accepts UTF-16 without a test.
QByteArray encodeUtf16(const QString &text, bool bigEndian)
{
    // Two bytes for each unit and two for the mark, which is why the text is written from offset
    // 2.
    QByteArray bytes(text.size() * 2 + 2, Qt::Uninitialized);
    char *out = bytes.data();
    out[0] = bigEndian ? '\xFE' : '\xFF';
    out[1] = bigEndian ? '\xFF' : '\xFE';
    if (!bigEndian && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(out + 2, text.utf16(), static_cast<size_t>(text.size()) * 2);
    } else {
        const char16_t *in = reinterpret_cast<const char16_t *>(text.utf16());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (bigEndian)
                qToBigEndian<quint16>(in[i], out + 2 + 2 * i);
            else
                qToLittleEndian<quint16>(in[i], out + 2 + 2 * i);
        }
    }
    return bytes;
}

// An empty list gives an empty text, while a list with one empty line gives a single CR LF;
// splitLines tells the two apart again.
QString joinLines(const QStringList &lines)
{
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

#ifdef Q_OS_WIN
// On Windows a file without a mark is in the system's ANSI code page.
QString fromCodePage(const QByteArray &bytes)
{
    return QString::fromStdU16String(platform::fromAnsi(std::string_view(bytes.constData(), bytes.size())));
}

// `lossless` may be left out by a caller that only wants the bytes; canHoldLosslessly passes it to
// learn whether the code page could hold the text.
QByteArray toCodePage(const QString &text, bool *lossless = nullptr)
{
    const std::u16string_view units(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
    return QByteArray::fromStdString(platform::toAnsi(units, lossless));
}
#endif

} // namespace

bool hasByteOrderMark(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8Bom || encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

QString decodeText(const QByteArray &bytes, TextEncoding *encoding)
{
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    TextEncoding found = TextEncoding::Utf8;
    QString text;
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        found = TextEncoding::Utf8Bom;
        // Only the mark is dropped: QString::fromUtf8 would drop a second one as well, a U+FEFF
        // that belongs to the text (the UTF-16 readers keep it too).
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        text = utf8.decode(QByteArrayView(data + 3, size - 3));
    } else if (size >= 2 && std::memcmp(data, "\xFF\xFE", 2) == 0) {
        found = TextEncoding::Utf16LE;
        text = decodeUtf16(data + 2, size - 2, false);
    } else if (size >= 2 && std::memcmp(data, "\xFE\xFF", 2) == 0) {
        found = TextEncoding::Utf16BE;
        text = decodeUtf16(data + 2, size - 2, true);
    } else {
#ifdef Q_OS_WIN
        found = TextEncoding::Windows1252;
        text = fromCodePage(bytes);
#else
        // Stateless makes a sequence cut off at the end count as an error instead of waiting for
        // more bytes. So "caf" followed by a lone E9 fails here and is read as Windows-1252
        // "café".
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        // The decoding happens in this assignment; hasError() says nothing about these bytes
        // before it.
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            found = TextEncoding::Windows1252;
            QStringDecoder ansi(windows1252);
            text = ansi.decode(bytes);
        }
#endif
    }
    if (encoding)
        *encoding = found;
    return text;
}

// `start` is the first unit of the line being collected. "a\r\n\nb" gives "a", "" and "b": the CR
// LF counts as one end, the LF after it closes an empty line.
QStringList splitLines(QStringView text)
{
    QStringList lines;
    const QChar *data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(QString(data + start, i - start));
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A text that ends with a line end adds no empty line here, so a file does not grow by one
    // line each time it is read and written.
    if (start < size)
        lines.append(QString(data + start, size - start));
    return lines;
}

QByteArray encodeLines(const QStringList &lines, TextEncoding encoding)
{
    const QString text = joinLines(lines);
#ifdef Q_OS_WIN
    // Both encodings without a mark leave here on Windows, so the switch below sees only the
    // marked ones there.
    if (!hasByteOrderMark(encoding))
        return toCodePage(text);
#endif
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return encodeUtf16(text, false);
    case TextEncoding::Utf16BE:
        return encodeUtf16(text, true);
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Windows1252: {
        QStringEncoder ansi(windows1252);
        return ansi.encode(text);
    }
    case TextEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}

bool canHoldLosslessly(const QStringList &lines, TextEncoding encoding)
{
#ifdef Q_OS_WIN
    if (!hasByteOrderMark(encoding)) {
        bool lossless = false;
        toCodePage(joinLines(lines), &lossless);
        return lossless;
    }
#endif
    switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return true;
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        // UTF-8 has no form for a surrogate without its partner. Looking at one line at a time is
        // enough, because the CR LF between lines keeps halves in neighbouring lines from forming
        // a pair.
        for (const QString &line : lines)
            if (!line.isValidUtf16())
                return false;
        return true;
    case TextEncoding::Windows1252:
        break;
    }
    // Proved by a round trip: the encoder must report no error and the decoded bytes must equal
    // the text. The bytes are made before hasError() is asked, since encoding too happens on
    // conversion.
    const QString text = joinLines(lines);
    QStringEncoder encoder(windows1252);
    const QByteArray bytes = encoder.encode(text);
    QStringDecoder decoder(windows1252);
    return !encoder.hasError() && decoder.decode(bytes) == text;
}

namespace {

// Whether a mark-less file with these bytes is read back in the encoding it was written in.
bool readsBackAsWritten(const QByteArray &bytes, TextEncoding encoding)
{
#ifdef Q_OS_WIN
    Q_UNUSED(encoding);
#else
    // Windows-1252 bytes that happen to be valid UTF-8 are read as UTF-8, as other text.
    if (encoding == TextEncoding::Windows1252) {
        // Pure ASCII is the same in both encodings, so being read as UTF-8 does no harm. The bytes
        // C3 A9, written for "Ã©", would come back as "é", and such a text is turned down.
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString asUtf8 = utf8.decode(bytes); // decoding happens on conversion
        if (!ascii && !utf8.hasError())
            return false;
    }
#endif
    // Nor may the text begin with what reads as a byte-order mark.
    return !bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF");
}

} // namespace

TextEncoding encodingToWrite(const QStringList &lines, TextEncoding readEncoding)
{
    // The mark settles how the file is read, so no read-back test is needed. An unpaired surrogate
    // in a marked UTF-8 file moves it to UTF-16 LE.
    if (hasByteOrderMark(readEncoding))
        return canHoldLosslessly(lines, readEncoding) ? readEncoding : TextEncoding::Utf16LE;
    // The file's own encoding is tried first. An "Ω" added to a Windows-1252 file fails there and
    // passes as UTF-8. A text starting with U+FEFF fails in UTF-8 too, as its first bytes would be
    // taken for a mark.
    for (const TextEncoding markless : {readEncoding, TextEncoding::Utf8})
        if (canHoldLosslessly(lines, markless) && readsBackAsWritten(encodeLines(lines, markless), markless))
            return markless;
    return TextEncoding::Utf16LE;
}

int readTextFile(const QString &path, TextFile &file)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        // errno is taken at once, before another call can change it. If it is 0, EIO stands in,
        // because 0 would tell the caller that the file was read.
        const int error = errno;
        return error ? error : EIO;
    }
    const QByteArray bytes = in.readAll();
    // readAll returns what it got even when it failed midway; without this check a part of the
    // file would pass for the whole. `file` is untouched on either failure.
    if (in.error() != QFileDevice::NoError)
        return EIO;
    file.lines = splitLines(decodeText(bytes, &file.encoding));
    return 0;
}

int writeWholeFile(const QString &path, const QByteArray &bytes, FilePrivacy privacy)
{
    return platform::writeFileAtomically(QFile::encodeName(path).toStdString(), bytes.constData(),
                                         static_cast<size_t>(bytes.size()), privacy);
}

int writeTextFile(const QString &path, const QStringList &lines, TextEncoding encoding, FilePrivacy privacy)
{
    return writeWholeFile(path, encodeLines(lines, encoding), privacy);
}

QString fileWrittenFor(const QString &path)
{
    const platform::WriteTarget target = platform::resolveWriteTarget(QFile::encodeName(path).toStdString());
    // A failed resolving is not reported here; the caller just gets `path` back.
    return target.error ? path : QFile::decodeName(QByteArray::fromStdString(target.path));
}

void removeLeftoverWrites(const QString &path)
{
    for (const std::string &removed : platform::removeLeftoverWrites(QFile::encodeName(path).toStdString()))
        WriteLogLine(QStringLiteral("Sletter rest etter en avbrutt lagring: ") +
                     QFile::decodeName(QByteArray::fromStdString(removed)));
}

bool removeLeftoverWritesIfUnlocked(const QString &path)
{
    // Taking the lock removes the leftovers; a lock left by a copy that died on this machine is
    // taken over (and logged), another machine's is left alone however old it is.
    const FileChangeLock lock(path, FileChangeLock::Waiting::None);
    // The result is read while the lock is still held; `lock` lets go when the function returns.
    return lock.error() == 0;
}
