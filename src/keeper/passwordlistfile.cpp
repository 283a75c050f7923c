#include "keeper/passwordlistfile.h"

#include "env/errors.h"
#include "env/settings.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

QString PasswordListPathIn(const QString &folder) { return folder + QStringLiteral("passordliste.txt"); }

QString PasswordListPath() { return PasswordListPathIn(tavlundpath(QStringLiteral("data"))); }

namespace {

// Code unit `i` of the UTF-16 text after a byte-order mark, read straight from the file's bytes.
template <bool Swap> struct Utf16Units {
    const char *bytes;
    char16_t operator()(qsizetype i) const
    {
        char16_t unit;
        std::memcpy(&unit, bytes + 2 * i, sizeof unit);
        return Swap ? static_cast<char16_t>((unit << 8) | (unit >> 8)) : unit;
    }
};

// Code units all there to be read.
struct AllThere {
    qsizetype operator()(qsizetype) const { return std::numeric_limits<qsizetype>::max(); }
};

// Calls `line(start, end)` for every line of a text of `size` code units, split at CR LF, LF and
// CR. A set `cancel` stops it with ListLoadCancelled; so does `line` returning false, when it
// returns anything. `arrive(n)` waits until the first n units may be read and returns how many
// may; `line` reads none past the unit after the line's end.
template <typename Units, typename Line, typename Arrive = AllThere>
void forEachLine(qsizetype size, const Units &unit, const std::atomic_bool *cancel, const Line &line,
                 const Arrive &arrive = {})
{
    const auto goOn = [&line](qsizetype start, qsizetype end) {
        if constexpr (std::is_same_v<decltype(line(start, end)), bool>) {
            return line(start, end);
        } else {
            line(start, end);
            return true;
        }
    };
    qsizetype start = 0;
    qsizetype count = 0;
    qsizetype arrived = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (i + 1 >= arrived) // this unit and the next, for CR LF
            arrived = arrive(std::min(i + 2, size));
        const char16_t c = unit(i);
        if (c != u'\r' && c != u'\n')
            continue;
        if (cancel && (count & 0xFFFF) == 0 && cancel->load(std::memory_order_relaxed))
            throw ListLoadCancelled();
        if (!goOn(start, i))
            return;
        ++count;
        if (c == u'\r' && i + 1 < size && unit(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        goOn(start, size);
}

// The first and last code units of a stored line are the markers.
qsizetype plainLength(qsizetype start, qsizetype end) { return std::max<qsizetype>(end - start - 2, 0); }

// Splits the text and unscrambles each line as it is cut out, straight into one buffer for all of
// them. The lines are counted first, so that the buffers are made once at their final size and
// nothing is left over in the heap from growing them. `writtenForm` tells whether every line is
// stored as this program stores it: its markers in place and ended by CR LF, the last one too.
// The units may still be arriving (see forEachLine's `arrive`) as the lines are counted; the
// second pass comes after the first has seen them all.
template <typename Units, typename Arrive>
CompactLines splitAndUnscramble(qsizetype size, const Units &unit, const std::atomic_bool *cancel, bool *writtenForm,
                                const Arrive &arrive)
{
    qsizetype lineCount = 0;
    qsizetype units = 0;
    bool written = true;
    forEachLine(
        size, unit, cancel,
        [&](qsizetype start, qsizetype end) {
            ++lineCount;
            units += plainLength(start, end);
            written = written && end - start >= 2 && unit(start) == u'z' && unit(end - 1) == u'2' && end + 1 < size &&
                      unit(end) == u'\r' && unit(end + 1) == u'\n';
        },
        arrive);
    *writtenForm = written;
    CompactLines lines;
    lines.reserve(lineCount, units);
    forEachLine(size, unit, cancel, [&](qsizetype start, qsizetype end) {
        // The rest is shifted down by position.
        const qsizetype m = plainLength(start, end);
        char16_t *out = lines.appendUninitialized(m);
        for (qsizetype i = 0; i < m; ++i)
            out[i] = static_cast<char16_t>(unit(start + 1 + i) - (i + 1));
    });
    return lines;
}

// Line `index` alone, unscrambled; the lines before it are only counted.
template <typename Units> PasswordLineLookup findLine(qsizetype size, const Units &unit, qsizetype index)
{
    PasswordLineLookup found;
    forEachLine(size, unit, nullptr, [&](qsizetype start, qsizetype end) {
        if (found.lineCount++ < index)
            return true;
        const qsizetype m = plainLength(start, end);
        QString text(m, Qt::Uninitialized);
        for (qsizetype i = 0; i < m; ++i)
            text[i] = QChar(static_cast<char16_t>(unit(start + 1 + i) - (i + 1)));
        found.line = std::move(text);
        return false;
    });
    return found;
}

// Calls `use(count, unit, arrive)` with the code units of a list file's bytes: straight from the
// bytes for UTF-16 with its mark, else from the decoded text; `arrive` as forEachLine has it, for
// bytes still `arriving`. Returns its result and the encoding.
template <typename Use>
auto withCodeUnits(const QByteArray &bytes, TextEncoding *encoding, const Use &use,
                   const ArrivingBytes *arriving = nullptr)
{
    // A UTF-16 file is split straight from its bytes; one cut off in the middle of a code unit
    // goes the way of every other text.
    const qsizetype size = bytes.size();
    if (arriving)
        arriving->waitFor(2); // the mark
    if (size >= 2 && size % 2 == 0) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        const bool hostBigEndian = QSysInfo::ByteOrder == QSysInfo::BigEndian;
        const char *units = bytes.constData() + 2;
        const qsizetype count = size / 2 - 1;
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
            const bool bigEndian = b0 == 0xFE;
            *encoding = bigEndian ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
            if (arriving) {
                const auto arrive = [arriving](qsizetype n) { return (arriving->waitFor(2 + 2 * n) - 2) / 2; };
                return bigEndian != hostBigEndian ? use(count, Utf16Units<true>{units}, arrive)
                                                  : use(count, Utf16Units<false>{units}, arrive);
            }
            return bigEndian != hostBigEndian ? use(count, Utf16Units<true>{units}, AllThere())
                                              : use(count, Utf16Units<false>{units}, AllThere());
        }
    }
    // Any other text is decoded whole.
    if (arriving)
        arriving->waitFor(size);
    *encoding = TextEncoding::Utf8;
    const QString text = decodeText(bytes, encoding);
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    return use(
        text.size(), [units](qsizetype i) { return units[i]; }, AllThere());
}

// Stores code unit `unit` at `out` (which may be at an odd address), its bytes swapped or not.
template <bool Swap> inline char *putUnit(char *out, char16_t unit)
{
    if (Swap)
        unit = static_cast<char16_t>((unit << 8) | (unit >> 8));
    std::memcpy(out, &unit, sizeof unit);
    return out + sizeof unit;
}

// Every line scrambled and ended by CR LF, as UTF-16 units in the host's order swapped or not,
// from `out` on. Returns the number (1-based) of the first line whose stored form would hold a CR
// or LF, or 0.
template <bool Swap, typename LineAt> qsizetype putStoredLines(char *out, qsizetype count, const LineAt &lineAt)
{
    qsizetype firstBad = 0;
    for (qsizetype n = 0; n < count; ++n) {
        const QStringView line = lineAt(n);
        const char16_t *in = line.utf16();
        const qsizetype size = line.size();
        out = putUnit<Swap>(out, u'z');
        bool breaks = false;
        for (qsizetype i = 0; i < size; ++i) {
            const auto stored = static_cast<char16_t>(in[i] + (i + 1));
            breaks |= stored == u'\r' || stored == u'\n';
            out = putUnit<Swap>(out, stored);
        }
        out = putUnit<Swap>(out, u'2');
        out = putUnit<Swap>(out, u'\r');
        out = putUnit<Swap>(out, u'\n');
        if (breaks && firstBad == 0)
            firstBad = n + 1;
    }
    return firstBad;
}

// Every line scrambled and ended by CR LF, as UTF-16 units after `prefix` bytes and before
// `suffix` bytes (both left for the caller; the room before may be of any size, so the units are
// stored byte by byte). Returns in `unstorable` the number (1-based) of the first line whose stored
// form would hold a CR or LF, or 0.
template <typename LineAt>
QByteArray storedUtf16Lines(qsizetype count, const LineAt &lineAt, bool bigEndian, qsizetype prefix,
                            qsizetype *unstorable = nullptr, qsizetype suffix = 0)
{
    qsizetype units = 0;
    for (qsizetype n = 0; n < count; ++n)
        units += lineAt(n).size() + 4; // "z", "2", CR, LF
    QByteArray bytes(prefix + units * 2 + suffix, Qt::Uninitialized);
    char *const begin = bytes.data() + prefix;
    const qsizetype firstBad = bigEndian != (QSysInfo::ByteOrder == QSysInfo::BigEndian)
                                   ? putStoredLines<true>(begin, count, lineAt)
                                   : putStoredLines<false>(begin, count, lineAt);
    if (unstorable)
        *unstorable = firstBad;
    return bytes;
}

} // namespace

QByteArray EncodeStoredUtf16Lines(const QStringList &plainLines, bool bigEndian)
{
    return storedUtf16Lines(
        plainLines.size(), [&](qsizetype n) { return QStringView(plainLines.at(n)); }, bigEndian, 0);
}

PasswordListLines DecodePasswordLines(const QByteArray &bytes, const std::atomic_bool *cancel,
                                      const ArrivingBytes *arriving)
{
    PasswordListLines content;
    bool writtenForm = false;
    content.lines = withCodeUnits(
        bytes, &content.encoding,
        [&](qsizetype count, const auto &unit, const auto &arrive) {
            return splitAndUnscramble(count, unit, cancel, &writtenForm, arrive);
        },
        arriving);
    // Only a UTF-16 file is read straight from its bytes, mark and all.
    content.inWrittenForm =
        writtenForm && (content.encoding == TextEncoding::Utf16LE || content.encoding == TextEncoding::Utf16BE);
    return content;
}

PasswordLineLookup FindPasswordLine(const QByteArray &bytes, qsizetype index)
{
    TextEncoding encoding;
    return withCodeUnits(bytes, &encoding, [index](qsizetype count, const auto &unit, const auto &) {
        return findLine(count, unit, index);
    });
}

PasswordListContent DecodePasswordList(const QByteArray &bytes, const std::atomic_bool *cancel)
{
    PasswordListLines content = DecodePasswordLines(bytes, cancel);
    return PasswordListContent{content.lines.toStringList(), content.encoding};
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
    if (file.error() != QFileDevice::NoError)
        throw KodeskrinError(fileOpenErrorText(path, EIO));
    return DecodePasswordList(bytes);
}

QByteArray EncodePasswordList(const CompactLines &plainLines, std::optional<TextEncoding> readEncoding,
                              TextEncoding *encoding)
{
    return EncodeChangedPasswordList(plainLines, {}, {}, readEncoding, encoding);
}

QByteArray EncodeChangedPasswordList(const CompactLines &plainLines, const std::map<qsizetype, QString> &replaced,
                                     const QStringList &appended, std::optional<TextEncoding> readEncoding,
                                     TextEncoding *encoding)
{
    const bool utf8 = readEncoding == TextEncoding::Utf8Bom;
    const bool bigEndian = !utf8 && readEncoding == TextEncoding::Utf16BE;
    // Room for the mark in front: a list of a million lines is not copied once more to add it.
    const qsizetype markSize = utf8 ? 0 : 2;
    const qsizetype base = plainLines.size();
    // Most lines are the list's own; a replaced one is looked up only within the range of them.
    const qsizetype firstReplaced = replaced.empty() ? base : replaced.begin()->first;
    const qsizetype lastReplaced = replaced.empty() ? -1 : replaced.rbegin()->first;
    const auto lineAt = [&](qsizetype n) -> QStringView {
        if (n >= base)
            return appended.at(n - base);
        if (n >= firstReplaced && n <= lastReplaced)
            if (const auto it = replaced.find(n); it != replaced.end())
                return it->second;
        return plainLines.view(n);
    };
    qsizetype unstorable = 0;
    QByteArray bytes =
        storedUtf16Lines(base + appended.size(), lineAt, utf8 ? false : bigEndian, markSize, &unstorable);
    // A line break inside a stored line would split it on reading and shift every later number.
    if (unstorable)
        throw KodeskrinError(QStringLiteral("Passord nr. %1 kan ikke lagres: den lagrede formen ville ha "
                                            "inneholdt et linjeskift. Passordlisten er ikke lagret.")
                                 .arg(unstorable));
    if (utf8) {
        // The stored lines in the host's order; UTF-8 holds them unless a surrogate stands alone.
        const QStringView stored(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
        if (stored.isValidUtf16()) {
            *encoding = TextEncoding::Utf8Bom;
            return QByteArray("\xEF\xBB\xBF") + stored.toUtf8();
        }
        return EncodeChangedPasswordList(plainLines, replaced, appended, TextEncoding::Utf16LE, encoding);
    }
    *encoding = bigEndian ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
    bytes[0] = bigEndian ? '\xFE' : '\xFF';
    bytes[1] = bigEndian ? '\xFF' : '\xFE';
    return bytes;
}

bool PatchPasswordList(QByteArray &buffer, qsizetype from, qsizetype &size, const CompactLines &plainLines,
                       const std::map<qsizetype, QString> &replaced, const QStringList &appended,
                       std::optional<TextEncoding> readEncoding, ByteEdits *edits, const OpenTouchedBytes &openTouched)
{
    if (readEncoding == TextEncoding::Utf8Bom || from < 0 || size < 2 || buffer.size() < from + size)
        return false;
    const bool bigEndian = readEncoding == TextEncoding::Utf16BE;
    const qsizetype count = plainLines.size();
    if (size != 2 + 2 * (plainLines.textSize() + 4 * count))
        return false;
    // Where stored line `n` starts: every line before it holds its text and four units more.
    const auto lineAt = [&](qsizetype n) { return from + 2 + 2 * (plainLines.startOf(n) + 4 * n); };
    const auto storedLine = [bigEndian](QStringView line, qsizetype *unstorable) {
        return storedUtf16Lines(
            1, [line](qsizetype) { return line; }, bigEndian, 0, unstorable);
    };
    struct Patch {
        qsizetype at;     // where the line's bytes start now, before any of the patches
        QByteArray old;   // its bytes
        QByteArray bytes; // its new bytes
    };
    std::vector<Patch> patches;
    patches.reserve(replaced.size());
    qsizetype newSize = size;
    qsizetype largest = size; // the longest the bytes become on the way
    for (const auto &[index, text] : replaced) {
        if (index < 0 || index >= count)
            return false;
        qsizetype unstorable = 0;
        QByteArray line = storedLine(text, &unstorable);
        if (unstorable)
            return false;
        QByteArray old = storedLine(plainLines.view(index), nullptr);
        newSize += line.size() - old.size();
        largest = std::max(largest, newSize);
        patches.push_back({lineAt(index), std::move(old), std::move(line)});
    }
    qsizetype unstorable = 0;
    const QByteArray tail = storedUtf16Lines(
        appended.size(), [&](qsizetype n) { return QStringView(appended.at(n)); }, bigEndian, 0, &unstorable);
    if (unstorable)
        return false;
    newSize += tail.size();
    largest = std::max(largest, newSize);
    ByteEdits made;
    made.reserve(patches.size() + 1);
    for (const Patch &patch : patches)
        made.push_back({patch.at - from, patch.old.size(), patch.bytes.size()});
    if (!tail.isEmpty())
        made.push_back({size, 0, tail.size()});

    // The bytes must be this list's where they change, and (unless only those are open) the mark
    // the encoder would write for `readEncoding` must be the one there.
    if (openTouched && !openTouched(made, newSize))
        return false;
    const QByteArray mark = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    if (!openTouched && std::memcmp(buffer.constData() + from, mark.constData(), 2) != 0)
        return false;
    for (const Patch &patch : patches)
        if (std::memcmp(buffer.constData() + patch.at, patch.old.constData(), static_cast<size_t>(patch.old.size())) !=
            0)
            return false;

    // A buffer that grows is given some room beyond, so that the next lines appended fit in it.
    const qsizetype needed = from + largest;
    if (needed > buffer.capacity())
        buffer.reserve(needed + needed / 64 + 4096);
    if (needed > buffer.size())
        buffer.resize(needed);
    char *const data = buffer.data();
    qsizetype end = from + size; // where the list's bytes end, as patched so far
    qsizetype moved = 0;         // how far the lines after the last patched one have moved
    for (const Patch &patch : patches) {
        const qsizetype at = patch.at + moved;
        const qsizetype oldEnd = at + patch.old.size();
        const qsizetype newLineSize = patch.bytes.size();
        if (newLineSize != patch.old.size())
            std::memmove(data + at + newLineSize, data + oldEnd, static_cast<size_t>(end - oldEnd));
        std::memcpy(data + at, patch.bytes.constData(), static_cast<size_t>(newLineSize));
        moved += newLineSize - patch.old.size();
        end += newLineSize - patch.old.size();
    }
    if (!tail.isEmpty())
        std::memcpy(data + end, tail.constData(), static_cast<size_t>(tail.size()));
    buffer.resize(from + newSize);
    size = newSize;
    if (edits)
        *edits = std::move(made);
    return true;
}

QByteArray EncodePasswordList(const QStringList &plainLines, std::optional<TextEncoding> readEncoding,
                              TextEncoding *encoding)
{
    return EncodePasswordList(CompactLines(plainLines), readEncoding, encoding);
}

TextEncoding SavePasswordList(const QString &path, const QStringList &plainLines,
                              std::optional<TextEncoding> readEncoding)
{
    TextEncoding encoding = TextEncoding::Utf16LE;
    const QByteArray bytes = EncodePasswordList(plainLines, readEncoding, &encoding);
    if (const int error = writeWholeFile(path, bytes, FilePrivacy::FolderGroup))
        throw KodeskrinError(fileCreateErrorText(path, error));
    return encoding;
}
