#include "keeper/passwordliststore.h"

#include "env/busycursor.h"
#include "env/errors.h"
#include "env/filelock.h"
#include "env/scrambler.h"
#include "keeper/encryption/listfileformat.h"
#include "keeper/encryption/listkeys.h"
#include "keeper/passwordlistfile.h"
#include "platform/filesystemkind.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <thread>
#include <vector>

ListChange ListChange::append(QStringList texts, LogAs logAs)
{
    ListChange change;
    change.kind = Kind::Append;
    change.texts = std::move(texts);
    change.logAs = logAs;
    return change;
}

ListChange ListChange::replace(int index, QString expected, QString text, LogAs logAs)
{
    ListChange change;
    change.kind = Kind::Replace;
    change.index = index;
    change.expected = std::move(expected);
    change.texts = {std::move(text)};
    change.logAs = logAs;
    return change;
}

namespace {

// What tells the version of the list file this store knows from any other. Every copy of the
// program writes the list by renaming a whole new file into place, so a version is one inode: the
// identity holds its device and inode number, size, time of change (mtime) and time of status
// change (ctime), all to the nanosecond. Another copy's write shows as another inode: the new file
// is made while the old one still has its name, so the two never share a number. An inode number
// can come back only once its version is gone, two writes later at the earliest; and the ctime,
// which no program can set (it is the moment of the inode's last change, as the system's clock
// had it), then tells the versions apart, however equal their sizes, lines and mtimes (which a
// program can set). The clock behind ctime moves in steps (a scheduler tick, a few milliseconds):
// two writes within one step could share it. So before each write, under the list's lock, the
// store waits until the clock has passed the ctime of the version it replaces (waitPastChangeTime),
// and the versions written under the lock carry ever later ctimes. Only a write that follows the
// last one within the same step waits at all. A program that writes the file in place
// without the lock changes its ctime too; only such a write within the very tick of ours, to the
// same size, could go unseen.
// All that holds on a local disk only. A file server's or a FUSE file system's identities may
// repeat (sshfs makes inode numbers up from the name, SFTP keeps whole seconds): there the
// identity only says that the file changed, never that it did not (see isKnownVersion).
platform::FileIdentity identityOf(const QString &path)
{
    return platform::fileIdentity(QFile::encodeName(path).toStdString());
}

bool identityTellsVersions(const QString &path)
{
    return platform::fileSystemFacts(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString())
        .identityTellsVersions();
}

// Whether the file at `path` holds exactly `bytes` (`whole`), or begins with them.
bool fileHolds(const QString &path, const QByteArray &bytes, bool whole)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || (whole && file.size() != bytes.size()))
        return false;
    constexpr qsizetype chunk = 1 << 20;
    QByteArray read(std::min(chunk, bytes.size()), Qt::Uninitialized);
    for (qsizetype at = 0; at < bytes.size();) {
        const qint64 got = file.read(read.data(), std::min(chunk, bytes.size() - at));
        if (got <= 0 || std::memcmp(read.constData(), bytes.constData() + at, static_cast<size_t>(got)) != 0)
            return false;
        at += got;
    }
    return true;
}

// The system's time by `clock`, in nanoseconds.
std::int64_t clockNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The clock file times are taken from.
std::int64_t coarseClockNs()
{
#ifdef CLOCK_REALTIME_COARSE
    return clockNs(CLOCK_REALTIME_COARSE);
#else
    return clockNs(CLOCK_REALTIME);
#endif
}

// Waits, holding the lock, until the clock that file times are taken from has passed `changedNs`
// (see identityOf). A time far ahead of this machine's clock (a file server's) is not waited for.
void waitPastChangeTime(std::int64_t changedNs)
{
    constexpr std::int64_t longestWaitNs = 50'000'000;
    if (changedNs - coarseClockNs() >= longestWaitNs)
        return;
    while (coarseClockNs() <= changedNs) {
        const timespec pause{0, 500'000};
        nanosleep(&pause, nullptr);
    }
}

QByteArray readWholeFile(const QString &path)
{
    if (QFileInfo(path).isDir())
        throw ListFileError(fileOpenErrorText(path, EISDIR));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ListFileError(fileOpenErrorText(path, errno ? errno : EIO));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ListFileError(fileOpenErrorText(path, EIO));
    return bytes;
}

// The list file's bytes: as stored, or opened from the encrypted file where it was read, so that a
// long list is not held twice (the encrypted file's header stays before them, and what it says of
// the file is kept with them). An encrypted list is opened beside `meanwhile` (see WhileOpening);
// a plain one is read, and `meanwhile` not called. A file that does not open is refused as an
// unreadable one, naming the file.
ListFileBytes readListBytes(const QString &path, const ListKeys *seal, const WhileOpening &meanwhile = {})
{
    ListFileBytes read;
    read.buffer = readWholeFile(path);
    read.size = read.buffer.size();
    if (!seal)
        return read;
    try {
        OpenedEncryptedList opened = seal->openInPlace(read.buffer, meanwhile);
        read.from = opened.from;
        read.size = opened.size;
        read.sealed = std::make_shared<const EncryptedListHead>(std::move(opened.read));
        return read;
    } catch (const EncryptedListError &error) {
        throw ListFileError(QStringLiteral("\"%1\": %2").arg(path, error.text()));
    }
}

// A line that cannot be stored is refused before anything is locked or read.
void checkStorable(const QList<ListChange> &changes)
{
    for (const ListChange &change : changes)
        for (const QString &text : change.texts)
            try {
                CheckStorableText(text);
            } catch (const UnstorableTextError &error) {
                throw KodeskrinError(error.text() + QStringLiteral(" Passordlisten er ikke endret."));
            }
}

// A UTF-16 list file whose every line ends with CR LF, as the program writes it. Such a file is
// changed in place: appended lines go after its last byte and a changed line replaces its own
// bytes, so one change costs about what writing the file costs, however long the list is.
class Utf16ListBytes {
public:
    // False when the bytes are not such a file.
    bool parse(const QByteArray &bytes)
    {
        if (bytes.size() < 2 || bytes.size() % 2 != 0)
            return false;
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE)
            m_bigEndian = false;
        else if (b0 == 0xFE && b1 == 0xFF)
            m_bigEndian = true;
        else
            return false;
        m_bytes = bytes;
        m_units = bytes.constData() + 2;
        m_count = bytes.size() / 2 - 1;
        m_swap = m_bigEndian != (QSysInfo::ByteOrder == QSysInfo::BigEndian);
        m_lineStarts.clear();
        m_writtenForm = true;
        m_plainUnits = 0;
        qsizetype start = 0;
        for (qsizetype i = 0; i < m_count; ++i) {
            const char16_t c = unit(i);
            if (c == u'\n')
                return false; // a lone LF
            if (c != u'\r')
                continue;
            if (i + 1 >= m_count || unit(i + 1) != u'\n')
                return false; // a lone CR
            m_lineStarts.push_back(start);
            m_writtenForm = m_writtenForm && i - start >= 2 && unit(start) == u'z' && unit(i - 1) == u'2';
            m_plainUnits += std::max<qsizetype>(i - start - 2, 0);
            start = i + 2;
            ++i;
        }
        return start == m_count; // else the last line has no end
    }

    bool bigEndian() const { return m_bigEndian; }
    qsizetype lineCount() const { return static_cast<qsizetype>(m_lineStarts.size()); }
    // Whether every line has its markers, so that the bytes are what writing the lines gives.
    bool inWrittenForm() const { return m_writtenForm; }
    // Code units of the plain lines together.
    qsizetype plainUnits() const { return m_plainUnits; }
    // Code units of plain line `index`.
    qsizetype plainLength(qsizetype index) const
    {
        return std::max<qsizetype>(lineEnd(index) - m_lineStarts[index] - 2, 0);
    }

    // Whether stored line `index` is the stored form of `plain`.
    bool lineHolds(qsizetype index, const QString &plain) const
    {
        const qsizetype start = m_lineStarts[index];
        const qsizetype end = lineEnd(index);
        if (end - start != plain.size() + 2 || unit(start) != u'z' || unit(end - 1) != u'2')
            return false;
        const char16_t *text = reinterpret_cast<const char16_t *>(plain.utf16());
        for (qsizetype i = 0; i < plain.size(); ++i)
            if (unit(start + 1 + i) != static_cast<char16_t>(text[i] + (i + 1)))
                return false;
        return true;
    }

    // The file with the lines of `replaced` (index -> plain text) stored anew and `appended` after
    // its end; `edits` says which bytes changed.
    QByteArray rewritten(const std::map<qsizetype, QString> &replaced, const QStringList &appended,
                         ByteEdits &edits) const
    {
        QByteArray out;
        qsizetype copiedTo = 0; // in bytes
        out.reserve(m_bytes.size() + 64);
        edits.clear();
        for (const auto &[index, plain] : replaced) {
            const qsizetype start = 2 + m_lineStarts[index] * 2;
            out.append(m_bytes.constData() + copiedTo, start - copiedTo);
            const QByteArray line = EncodeStoredUtf16Lines({plain}, m_bigEndian);
            out.append(line);
            copiedTo = 2 + (lineEnd(index) + 2) * 2; // past its CR LF
            edits.push_back({start, copiedTo - start, line.size()});
        }
        out.append(m_bytes.constData() + copiedTo, m_bytes.size() - copiedTo);
        const QByteArray tail = EncodeStoredUtf16Lines(appended, m_bigEndian);
        out.append(tail);
        if (!tail.isEmpty())
            edits.push_back({m_bytes.size(), 0, tail.size()});
        return out;
    }

private:
    // Read byte by byte: an encrypted file's list may start at an odd place.
    char16_t unit(qsizetype i) const
    {
        char16_t u;
        std::memcpy(&u, m_units + 2 * i, sizeof u);
        return m_swap ? static_cast<char16_t>((u << 8) | (u >> 8)) : u;
    }
    // The unit index of the CR that ends line `index`.
    qsizetype lineEnd(qsizetype index) const
    {
        const qsizetype next = index + 1 < lineCount() ? m_lineStarts[index + 1] : m_count;
        return next - 2;
    }

    QByteArray m_bytes;
    const char *m_units = nullptr; // after the mark
    qsizetype m_count = 0;
    bool m_bigEndian = false;
    bool m_swap = false;
    bool m_writtenForm = false;
    qsizetype m_plainUnits = 0;
    std::vector<qsizetype> m_lineStarts;
};

// Applies `changes` to plain lines: where each landed, or -1 when its line did not hold what the
// window showed.
QList<int> applyChanges(CompactLines &lines, const QList<ListChange> &changes)
{
    QList<int> landedAt;
    for (const ListChange &change : changes) {
        if (change.kind == ListChange::Kind::Append) {
            landedAt.append(static_cast<int>(lines.size()));
            lines.append(change.texts);
        } else if (change.index >= 0 && change.index < lines.size() && lines.holds(change.index, change.expected)) {
            lines.replace(change.index, change.texts.value(0));
            landedAt.append(change.index);
        } else {
            landedAt.append(-1);
        }
    }
    return landedAt;
}

bool anyRefused(const QList<int> &landedAt) { return landedAt.contains(-1); }

// Why the list's lock was not taken, naming who held it when that is known.
QString lockFailureText(const QString &path, const FileChangeLock &lock)
{
    const QString holder = lock.holder().description();
    if (lock.error() == ECANCELED)
        return QStringLiteral("Passordlisten \"%1\" var i bruk av %2, og du sluttet å vente.")
            .arg(path, holder.isEmpty() ? QStringLiteral("et annet program") : holder);
    QString text = fileCreateErrorText(path, lock.error());
    if (!holder.isEmpty())
        text += QStringLiteral(" Den er i bruk av %1.").arg(holder);
    return text;
}

} // namespace

PasswordListStore::PasswordListStore(QString path) : m_path(std::move(path)) {}

void PasswordListStore::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    m_identity = {};
    m_identityTellsVersions.reset();
    m_versionMark.clear();
    m_encoding.reset();
    know(false, -1, -1);
    m_bytes = {};
}

void PasswordListStore::wipeKeptBytes()
{
    // Written through the shared data: a snapshot sharing the buffer is let go with the list.
    WipeBytes(m_bytes.buffer);
    m_bytes = {};
}

void PasswordListStore::know(bool inWrittenForm, qsizetype lines, qsizetype units)
{
    m_inWrittenForm = inWrittenForm;
    m_knownLines = lines;
    m_knownUnits = units;
}

ListSnapshot PasswordListStore::read(const QString &path, const std::atomic_bool *cancel, const ListKeys *seal)
{
    // The identity is taken first: should the file be replaced while it is read, the next look
    // at the disk sees a newer version and reads it again.
    ListSnapshot snapshot;
    snapshot.identity = identityOf(path);
    const QFileInfo info(path);
    if (!info.exists())
        return snapshot;
    if (info.isDir())
        throw ListFileError(fileOpenErrorText(path, EISDIR));
    // An encrypted list's lines are split while it is decrypted.
    PasswordListLines content;
    ListFileBytes read = readListBytes(path, seal, [&](const QByteArray &listBytes, const ArrivingBytes &arriving) {
        content = DecodePasswordLines(listBytes, cancel, &arriving);
    });
    if (!seal)
        content = DecodePasswordLines(read.view(), cancel);
    snapshot.lines = std::move(content.lines);
    snapshot.encoding = content.encoding;
    snapshot.inWrittenForm = content.inWrittenForm;
    if (read.sealed)
        snapshot.versionMark = EncryptedListHeadBytes(*read.sealed);
    if (snapshot.inWrittenForm)
        snapshot.bytes = std::move(read);
    return snapshot;
}

QByteArray PasswordListStore::readStored(const QString &path) { return readWholeFile(path); }

QByteArray PasswordListStore::readStoredEncrypted(const QString &path)
{
    constexpr int attempts = 4;
    for (int attempt = 1;; ++attempt) {
        QByteArray bytes = readWholeFile(path);
        try {
            ReadEncryptedListHead(bytes);
            return bytes;
        } catch (const EncryptedListError &) {
            if (attempt == attempts)
                return bytes;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
    }
}

PasswordLineLookup PasswordListStore::readLine(const QString &path, qsizetype index, const ListKeys *seal)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.isDir())
        throw ListFileError(fileOpenErrorText(path, EISDIR));
    const ListFileBytes read = readListBytes(path, seal);
    return FindPasswordLine(read.view(), index);
}

std::optional<CompactLines> PasswordListStore::adopt(ListSnapshot snapshot)
{
    if (!snapshot.lines)
        return std::nullopt;
    m_identity = snapshot.identity;
    m_versionMark = std::move(snapshot.versionMark);
    m_encoding = snapshot.encoding;
    know(snapshot.inWrittenForm, snapshot.lines->size(), snapshot.lines->textSize());
    m_bytes = snapshot.inWrittenForm ? std::move(snapshot.bytes) : ListFileBytes();
    return std::move(snapshot.lines);
}

void PasswordListStore::setSeal(std::shared_ptr<const ListKeys> seal, const QString &lockedAs)
{
    // The list's bytes are not kept past the key they were opened with.
    if (seal != m_seal) {
        m_bytes = {};
        m_versionMark.clear();
    }
    m_seal = std::move(seal);
    m_lockedAs = m_seal ? lockedAs : QString();
}

bool PasswordListStore::isKnownVersion(const platform::FileIdentity &now) const
{
    if (!(now == m_identity))
        return false;
    if (!now.exists)
        return true;
    if (m_seal)
        return !m_versionMark.isEmpty() && fileHolds(m_path, m_versionMark, false);
    // The file system under a path does not change while the store knows it: it is asked once.
    if (!m_identityTellsVersions)
        m_identityTellsVersions = identityTellsVersions(m_path);
    if (*m_identityTellsVersions)
        return true;
    return !m_bytes.isNull() && !m_bytes.bodySealed && fileHolds(m_path, m_bytes.view(), true);
}

bool PasswordListStore::changedOnDisk() const { return !isKnownVersion(identityOf(m_path)); }

// What one commit finds and makes: the way the change is made fills it (recreate, rewriteShown,
// planPatch or readAndApply), then it is written and remembered, one step each.
struct PasswordListStore::CommitStep {
    CommitStep(const QList<ListChange> &changes, qsizetype shown, const CompactLines &shownLines, bool rewriteWhole,
               platform::FileIdentity before)
        : changes(changes), shown(shown), shownLines(shownLines), rewriteWhole(rewriteWhole), before(before)
    {
    }

    const QList<ListChange> &changes;
    qsizetype shown;
    const CompactLines &shownLines;
    bool rewriteWhole;
    platform::FileIdentity before; // the file as the lock found it
    bool othersChanged = false;    // it is not the version this store knows

    ListCommit result;
    ListFileBytes read;                            // the file as it is now, when read (opened)
    QByteArray current;                            // the list's bytes in it
    std::optional<TextEncoding> readEncoding;      // how it was read
    ListFileBytes out;                             // what is to be written
    TextEncoding encoding = TextEncoding::Utf16LE; // how that is written
    bool linesKnown = false;                       // whether result.lines is the list as written
    // What will be known of the written file, or of the file as read (see know()).
    bool writtenForm = true;
    bool fileRead = false;
    bool currentForm = false;
    qsizetype writtenLines = -1;
    qsizetype writtenUnits = -1;
    bool patch = false; // the change is made to the bytes kept here
    // The change made line by line, once it is sure to be written: lines replaced (by index) and
    // appended.
    std::map<qsizetype, QString> replaced;
    QStringList appended;
    // When `out` is the list file at `before` with these edits made to its bytes (an encrypted
    // list's segments that they leave alone are then carried over from that file).
    ByteEdits edits;
    bool edited = false;

    // `lines` with `lineChanges` and `added`, encoded whole by the rules of `readAs`.
    ListFileBytes encode(const CompactLines &lines, const std::map<qsizetype, QString> &lineChanges,
                         const QStringList &added, std::optional<TextEncoding> readAs)
    {
        ListFileBytes encoded;
        encoded.buffer = EncodeChangedPasswordList(lines, lineChanges, added, readAs, &encoding);
        encoded.size = encoded.buffer.size();
        return encoded;
    }
    // Lines and code units once `replaced` and `appended` are made to `lines` lines of `units`
    // units, of which line i had `lengthOf(i)`.
    void countWritten(qsizetype lines, qsizetype units, const std::function<qsizetype(qsizetype)> &lengthOf)
    {
        writtenLines = lines + appended.size();
        writtenUnits = units;
        for (const auto &[index, text] : replaced)
            writtenUnits += text.size() - lengthOf(index);
        for (const QString &text : std::as_const(appended))
            writtenUnits += text.size();
    }
};

namespace {

// Follows `changes` through a list of `count` lines (whose line `index` holding `text` `holds`
// tells) and the lines they append: the current text of each line is followed through the
// changes, so that two changes of one line check each other. Fills `replaced` and `appended`;
// returns where each change landed, -1 where it was refused.
QList<int> followChanges(const QList<ListChange> &changes, qsizetype count,
                         const std::function<bool(qsizetype index, const QString &text)> &holds,
                         std::map<qsizetype, QString> &replaced, QStringList &appended)
{
    QList<int> landedAt;
    for (const ListChange &change : changes) {
        if (change.kind == ListChange::Kind::Append) {
            landedAt.append(static_cast<int>(count + appended.size()));
            appended += change.texts;
            continue;
        }
        bool held = false;
        if (change.index >= count && change.index < count + appended.size()) {
            held = appended[change.index - count] == change.expected;
            if (held)
                appended[change.index - count] = change.texts.value(0);
        } else if (change.index >= 0 && change.index < count) {
            const auto earlier = replaced.find(change.index);
            held =
                earlier != replaced.end() ? earlier->second == change.expected : holds(change.index, change.expected);
            if (held)
                replaced[change.index] = change.texts.value(0);
        }
        landedAt.append(held ? change.index : -1);
    }
    return landedAt;
}

} // namespace

void PasswordListStore::recreate(CommitStep &step) const
{
    // The file has gone (or was never made): the list is written anew from what the window
    // shows. Changes already shown there are in it: appends at its end, in order.
    qsizetype shownAppended = 0;
    for (qsizetype i = 0; i < step.shown; ++i)
        if (step.changes[i].kind == ListChange::Kind::Append)
            shownAppended += step.changes[i].texts.size();
    step.result.lines = step.shownLines.mid(0, step.shownLines.size() - shownAppended);
    for (qsizetype i = 0; i < step.changes.size(); ++i) {
        if (i < step.shown && step.changes[i].kind == ListChange::Kind::Replace)
            step.result.landedAt.append(step.changes[i].index);
        else
            step.result.landedAt += applyChanges(step.result.lines, {step.changes[i]});
    }
    step.out = step.encode(step.result.lines, {}, {}, m_encoding);
    step.linesKnown = true;
}

void PasswordListStore::rewriteShown(CommitStep &step) const
{
    // The file holds what the window shows: it is written afresh from that, unread.
    step.result.lines = step.shownLines;
    step.result.landedAt = applyChanges(step.result.lines, step.changes);
    step.out = step.encode(step.result.lines, {}, {}, m_encoding);
    step.linesKnown = true;
}

void PasswordListStore::planPatch(CommitStep &step) const
{
    // The file is the version this store knows, which holds exactly the written form of the
    // lines the window shows: the change is made line by line to the bytes kept of it (see
    // patchKeptBytes), unread.
    const CompactLines &shown = step.shownLines;
    step.result.landedAt = followChanges(
        step.changes, shown.size(), [&](qsizetype index, const QString &text) { return shown.holds(index, text); },
        step.replaced, step.appended);
    if (!step.replaced.empty() || !step.appended.isEmpty()) {
        step.patch = true;
        step.countWritten(shown.size(), shown.textSize(), [&](qsizetype index) { return shown.view(index).size(); });
    }
    if (anyRefused(step.result.landedAt)) {
        // The window is shown anew: its lines with what landed.
        step.result.lines = shown;
        applyChanges(step.result.lines, step.changes);
        step.linesKnown = true;
    }
}

void PasswordListStore::readAndApply(CommitStep &step) const
{
    step.read = readListBytes(m_path, m_seal.get());
    step.current = step.read.view();
    step.fileRead = true;
    // A file as the program writes it is changed where it stands; any other is decoded and
    // encoded anew.
    Utf16ListBytes inPlace;
    if (!step.rewriteWhole && inPlace.parse(step.current)) {
        step.result.landedAt = followChanges(
            step.changes, inPlace.lineCount(),
            [&](qsizetype index, const QString &text) { return inPlace.lineHolds(index, text); }, step.replaced,
            step.appended);
        step.encoding = inPlace.bigEndian() ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
        step.readEncoding = step.encoding;
        if (!step.replaced.empty() || !step.appended.isEmpty()) {
            step.out.buffer = inPlace.rewritten(step.replaced, step.appended, step.edits);
            step.out.size = step.out.buffer.size();
            step.out.sealed = step.read.sealed;
            step.edited = true;
        }
        step.writtenForm = inPlace.inWrittenForm();
        step.countWritten(inPlace.lineCount(), inPlace.plainUnits(),
                          [&](qsizetype index) { return inPlace.plainLength(index); });
        return;
    }
    PasswordListLines content = DecodePasswordLines(step.current);
    step.readEncoding = content.encoding;
    step.currentForm = content.inWrittenForm;
    step.result.lines = std::move(content.lines);
    step.result.landedAt = applyChanges(step.result.lines, step.changes);
    step.out = step.encode(step.result.lines, {}, {}, step.readEncoding);
    step.linesKnown = true;
}

void PasswordListStore::patchKeptBytes(CommitStep &step, const ListSealing *sealing)
{
    // The kept bytes become the changed file's: only the changed lines are encoded. From here
    // they are no longer that version's until they are written; bytes that do not match the
    // lines are let go, and the changed list is encoded from the lines instead. Kept sealed,
    // only the segments the change touches are opened, and only under the key they were
    // sealed with.
    ListFileBytes &out = step.out;
    out = std::move(m_bytes);
    m_bytes = {};
    qsizetype size = out.size;
    OpenTouchedBytes openTouched;
    if (out.bodySealed)
        openTouched = [&](const ByteEdits &touching, qsizetype newSize) {
            return sealing && out.sealed && SameListKey(sealing->header, out.sealed->header) &&
                   OpenTouchedSegments(out.buffer.data() + out.from, *out.sealed, *sealing->listKey, touching, newSize);
        };
    if (!out.isNull() && PatchPasswordList(out.buffer, out.from, size, step.shownLines, step.replaced, step.appended,
                                           m_encoding, &step.edits, openTouched)) {
        out.size = size;
        step.encoding = *m_encoding;
        step.edited = true;
    } else {
        out = step.encode(step.shownLines, step.replaced, step.appended, m_encoding);
    }
}

void PasswordListStore::writeChange(CommitStep &step, std::int64_t lockedAtNs, const ListSealing *sealing)
{
    // The version written gets a later ctime than the one it replaces, or, when there is none,
    // than any that stood there before the lock was taken.
    waitPastChangeTime(step.before.exists ? step.before.changedNs : lockedAtNs);
    ListFileBytes &out = step.out;
    int error = 0;
    if (m_seal) {
        // The segments of an encrypted list that the change left alone are carried over: as
        // they stand in the kept bytes, or from the file the change was made to, the version on
        // disk (`before`).
        const bool carry = step.edited && out.sealed;
        const CarriedSegments carried = out.bodySealed ? CarriedSegments::InPlace : CarriedSegments::FromFile;
        platform::FileOfVersion patchedFile(QFile::encodeName(m_path).toStdString(),
                                            carry && carried == CarriedSegments::FromFile ? step.before
                                                                                          : platform::FileIdentity());
        EncryptedListHead written;
        error = WriteEncryptedListFile(m_path, *sealing, out.buffer.data() + out.from, out.size,
                                       carry ? out.sealed.get() : nullptr, carry ? &step.edits : nullptr, carried,
                                       patchedFile.descriptor(), &written, [&] { patchedFile.close(); });
        if (!error) {
            m_seal->wrote(written, *sealing);
            m_versionMark = EncryptedListHeadBytes(written);
            out.sealed = std::make_shared<const EncryptedListHead>(std::move(written));
            out.bodySealed = true;
        }
    } else {
        error = writeWholeFile(m_path, out.view(), FilePrivacy::FolderGroup);
    }
    if (error)
        throw ListFileError(fileCreateErrorText(m_path, error));
    // What is written is the version known here from now on.
    m_identity = identityOf(m_path);
    m_encoding = step.encoding;
    know(step.writtenForm && step.writtenLines >= 0, step.writtenLines, step.writtenUnits);
    // The written bytes are kept for the next change (UTF-8 is never changed where it stands).
    if (m_inWrittenForm && step.encoding != TextEncoding::Utf8Bom)
        m_bytes = std::move(out);
}

void PasswordListStore::rememberRead(CommitStep &step)
{
    // The window is about to show the file as it is: that is the version now known here.
    m_identity = step.before;
    if (step.read.sealed)
        m_versionMark = EncryptedListHeadBytes(*step.read.sealed);
    m_encoding = step.readEncoding;
    if (step.fileRead) {
        know(step.currentForm, step.writtenLines, step.writtenUnits);
        if (step.currentForm)
            m_bytes = std::move(step.read);
    }
}

ListCommit PasswordListStore::commit(const QList<ListChange> &changes, qsizetype shown, const CompactLines &shownLines,
                                     bool rewriteWhole, bool mayRecreate, const BeforeWrite &beforeWrite)
{
    checkStorable(changes.mid(shown));
    const BusyCursor busy;
    // The version a write replaces is let go once the lock is released (see DeferredFileRelease).
    const platform::DeferredFileRelease releaseReplaced;
    const QString lockedAs = m_lockedAs.isEmpty() ? m_path : m_lockedAs;
    const FileChangeLock lock(lockedAs);
    if (lock.error())
        throw ListFileError(lockFailureText(lockedAs, lock));
    // The lock removes what cut-off writes of the file it guards left; an encrypted list's own
    // leftovers lie beside it under another name.
    if (lockedAs != m_path)
        removeLeftoverWrites(m_path);

    const std::int64_t lockedAtNs = clockNs(CLOCK_REALTIME);
    CommitStep step(changes, shown, shownLines, rewriteWhole, identityOf(m_path));
    step.othersChanged = !isKnownVersion(step.before);
    step.readEncoding = m_encoding;

    // How the change is made.
    const bool fromShownLines = step.before.exists && !step.othersChanged && shown == 0 && !rewriteWhole &&
                                m_encoding && m_inWrittenForm && shownLines.size() == m_knownLines &&
                                shownLines.textSize() == m_knownUnits;
    // Any other way makes the file anew or reads it: the kept bytes are let go first.
    if (!fromShownLines)
        m_bytes = {};
    if (!step.before.exists && !mayRecreate)
        throw ListFileError(fileOpenErrorText(m_path, ENOENT));
    if (!step.before.exists)
        recreate(step);
    else if (rewriteWhole && !step.othersChanged && shown == 0 && m_encoding)
        rewriteShown(step);
    else if (fromShownLines)
        planPatch(step);
    else
        readAndApply(step);

    ListCommit &result = step.result;
    const bool anythingLanded =
        std::any_of(result.landedAt.begin(), result.landedAt.end(), [](int at) { return at >= 0; });
    const bool write = (step.patch || !step.out.isNull()) && (rewriteWhole || anythingLanded || !step.before.exists);
    if (beforeWrite)
        beforeWrite(result.landedAt);
    // What an encrypted list is sealed under when this change is written: its header and list key,
    // as one.
    std::optional<ListSealing> sealing;
    if (m_seal && write)
        sealing = m_seal->sealing();
    if (step.patch)
        patchKeptBytes(step, sealing ? &*sealing : nullptr);
    result.showAnew = step.othersChanged || shown > 0 || anyRefused(result.landedAt);
    if (result.showAnew && !step.linesKnown) {
        // The window is shown the file as it is now: as written, or as read when nothing is. (Bytes
        // patched sealed come only from a change that needs no showing anew.)
        Q_ASSERT(!(write && step.out.bodySealed));
        PasswordListLines content = DecodePasswordLines(write ? step.out.view() : step.current);
        result.lines = std::move(content.lines);
        (write ? step.writtenForm : step.currentForm) = content.inWrittenForm;
        step.linesKnown = true;
    }
    if (step.linesKnown) {
        step.writtenLines = result.lines.size();
        step.writtenUnits = result.lines.textSize();
    }
    if (write)
        writeChange(step, lockedAtNs, sealing ? &*sealing : nullptr);
    else if (result.showAnew)
        rememberRead(step);
    if (!result.showAnew)
        result.lines.clear();
    return std::move(result);
}
