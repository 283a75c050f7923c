#pragma once
// The list-of-lines load and save shared by every text file of the program (list file, settings
// files, log file).
//
// Reading: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE; a file without one is read as
// UTF-8 when its bytes are valid UTF-8, else as Windows-1252 (files made on Windows). On Windows a
// file without a mark is read and written in the system's ANSI code page, as Windows programs do:
// both encodings without a mark stand for it there, and reading reports Windows1252. Lines end
// with CR LF, a lone LF or a lone CR; a last line without an end is a line; an empty file has no
// lines. A code unit 0 is an ordinary character.
// Writing: every line followed by CR LF, in the encoding given, with its mark where it has one.
#include "platform/atomicwrite.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TextEncoding {
    Utf8,        // no mark; also what a new mark-less file is written in
    Windows1252, // no mark; a file that was not valid UTF-8
    Utf8Bom,
    Utf16LE,
    Utf16BE,
};

bool hasByteOrderMark(TextEncoding encoding);

// Decodes `bytes`, detecting the encoding as above.
QString decodeText(const QByteArray &bytes, TextEncoding *encoding);
// Splits a text at CR LF, LF and CR.
QStringList splitLines(QStringView text);
// Encodes `lines`, each followed by CR LF, with the encoding's mark.
QByteArray encodeLines(const QStringList &lines, TextEncoding encoding);
// True when every code unit of `lines` survives encoding and decoding with `encoding`.
bool canHoldLosslessly(const QStringList &lines, TextEncoding encoding);
// The encoding a file read as `readEncoding` is written back in: the same while that keeps every
// code unit and reads back as written; otherwise UTF-8 without a mark (for a mark-less file) when
// that holds the text, else UTF-16 LE with its mark, which holds every code unit.
TextEncoding encodingToWrite(const QStringList &lines, TextEncoding readEncoding);

struct TextFile {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Reads the whole file. Returns 0, or the system's error number when it cannot be read.
int readTextFile(const QString &path, TextFile &file);
// Replaces the whole file (written beside and renamed over). Returns 0 or the system's error number.
// A file that is a symbolic link is written through to the link's target when that is a regular
// file of the same name (for the password list: a "passordliste.txt"), in the target's folder and
// with the target's own mode; any other link is refused with ELOOP and nothing is written.
// Who may read the file (see platform::FileAccess).
using FilePrivacy = platform::FileAccess;
int writeTextFile(const QString &path, const QStringList &lines, TextEncoding encoding,
                  FilePrivacy privacy = FilePrivacy::Shared);
// The same for bytes already encoded.
int writeWholeFile(const QString &path, const QByteArray &bytes, FilePrivacy privacy = FilePrivacy::Shared);

// The file that writes of `path` replace: `path` itself, or the target of the symbolic link
// `path` when writes go through the link (see above); a link whose writes are refused answers
// `path`.
QString fileWrittenFor(const QString &path);

// A write cut off by a killed process or a power cut leaves its temporary file beside the file
// it was to replace. Removes those of `path` that no running process of this machine can still be
// writing, and writes to the log which ones; a user's own files beside it ("passordliste.txt.backup")
// are never touched. The caller holds the file's change lock (FileChangeLock does this each time
// it is taken).
void removeLeftoverWrites(const QString &path);
// The same when `path`'s change lock is free at once (at start, when a file is first opened):
// the lock is taken without waiting, the leftovers removed and the lock let go. Returns false,
// removing nothing, when another copy holds the lock.
bool removeLeftoverWritesIfUnlocked(const QString &path);
