#pragma once
// The password list file: one stored (scrambled) line per password, in list order, each ended by
// CR LF. A file read with a byte-order mark is written back in its encoding while that encoding
// keeps every stored code unit; new files, files read without a mark, and files whose encoding
// would lose a unit are written as UTF-16 LE with its mark.
#include "env/textlines.h"
#include "keeper/arrivingbytes.h"
#include "keeper/byteedit.h"
#include "keeper/compactlines.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <optional>

// Folder "data" + "passordliste.txt".
QString PasswordListPath();
// The list file in `folder` (ending with a separator).
QString PasswordListPathIn(const QString &folder);

struct PasswordListContent {
    QStringList lines;     // plain text
    TextEncoding encoding; // as read
};

// Reads and unscrambles the file. No file: std::nullopt. Unreadable, or a folder in its place:
// throws KodeskrinError.
std::optional<PasswordListContent> LoadPasswordList(const QString &path);

// Scrambles and writes `plainLines`. `readEncoding` is how the file was read (std::nullopt for a
// new file). Throws KodeskrinError, with the file untouched, when a stored line would hold a line
// break or the file cannot be written. Returns the encoding written.
TextEncoding SavePasswordList(const QString &path, const QStringList &plainLines,
                              std::optional<TextEncoding> readEncoding);

// The bytes of a list file: every line of `plainLines` scrambled, in the encoding a save chooses
// (see above). Throws KodeskrinError when a stored line would hold a line break.
QByteArray EncodePasswordList(const CompactLines &plainLines, std::optional<TextEncoding> readEncoding,
                              TextEncoding *encoding);
QByteArray EncodePasswordList(const QStringList &plainLines, std::optional<TextEncoding> readEncoding,
                              TextEncoding *encoding);
// The same for `plainLines` with the lines of `replaced` (index -> plain text) in place of their own
// and `appended` after them, without making the changed list.
QByteArray EncodeChangedPasswordList(const CompactLines &plainLines, const std::map<qsizetype, QString> &replaced,
                                     const QStringList &appended, std::optional<TextEncoding> readEncoding,
                                     TextEncoding *encoding);
// The same change made where the list's bytes stand, without encoding the unchanged lines: `buffer`
// holds from `from` on the `size` bytes that EncodePasswordList makes of `plainLines` in
// `readEncoding`, a UTF-16 one; they become, in place, what EncodeChangedPasswordList makes of the
// same changes (a line of another length moves the bytes after it), and `size` their new size;
// `edits` (when given) says which of the bytes changed, counted from `from`. False, with `buffer`
// and `size` untouched, when the bytes are not that list's at the changed lines, or a changed line
// cannot be stored: the caller then encodes the changed list instead.
// `openTouched`, when given, is called with the edits and the new size before any byte is read:
// the bytes are kept sealed (an encrypted list's segments), and it opens those that the edits touch,
// the only ones read then (false: they did not open). A false answer then leaves `buffer` of no
// further use.
using OpenTouchedBytes = std::function<bool(const ByteEdits &edits, qsizetype newSize)>;
bool PatchPasswordList(QByteArray &buffer, qsizetype from, qsizetype &size, const CompactLines &plainLines,
                       const std::map<qsizetype, QString> &replaced, const QStringList &appended,
                       std::optional<TextEncoding> readEncoding, ByteEdits *edits = nullptr,
                       const OpenTouchedBytes &openTouched = {});
// Decodes a list file's bytes and unscrambles every line. Setting `cancel` (from another thread)
// stops a long list early with ListLoadCancelled.
struct ListLoadCancelled : std::exception {};
struct PasswordListLines {
    CompactLines lines;    // plain text
    TextEncoding encoding; // as read
    // Whether the bytes are exactly what EncodePasswordList makes of `lines` in `encoding`: a UTF-16
    // file with its mark, every line stored with its markers and ended by CR LF.
    bool inWrittenForm = false;
};
// With `arriving`, the bytes are still being made ready (decrypted) as they are decoded; no byte is
// read before it has arrived.
PasswordListLines DecodePasswordLines(const QByteArray &bytes, const std::atomic_bool *cancel = nullptr,
                                      const ArrivingBytes *arriving = nullptr);
// Line `index` (from 0) of a list file's bytes, unscrambled, without making the others: the lines
// before it are only counted. When the file has no such line, `line` is empty and `lineCount` is
// the number of lines it has.
struct PasswordLineLookup {
    std::optional<QString> line;
    qsizetype lineCount = 0;
};
PasswordLineLookup FindPasswordLine(const QByteArray &bytes, qsizetype index);
// The same as a list of strings.
PasswordListContent DecodePasswordList(const QByteArray &bytes, const std::atomic_bool *cancel = nullptr);
// `plainLines` scrambled as UTF-16 units, each line ended by CR LF, without a mark.
QByteArray EncodeStoredUtf16Lines(const QStringList &plainLines, bool bigEndian);
