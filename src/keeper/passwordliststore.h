#pragma once
// The password list file shared by every copy of the program that points at it. The file is the
// truth: each change is one short transaction under the file's change lock (read the file as it is
// now, apply the change, write, release), so that two copies never undo each other's work and an
// appended password gets the number that is really free. Reading takes no lock: every write
// renames a complete file into place, so a reader sees one whole version or the next.
#include "env/errors.h"
#include "env/textlines.h"
#include "keeper/compactlines.h"
#include "keeper/encryption/listfileformat.h"
#include "keeper/passwordlistfile.h"
#include "platform/atomicwrite.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// One change of the list. Lines are only appended or changed in place.
struct ListChange {
    enum class Kind { Append, Replace };
    // What the log records once the change is in the file.
    enum class LogAs { Nothing, NewPassword, ChangedPassword, Deleted };

    Kind kind = Kind::Append;
    int index = -1;    // Replace: the line, counted from 0
    QString expected;  // Replace: what the window showed on that line; another text there refuses it
    QStringList texts; // Append: the new lines; Replace: the one new text
    LogAs logAs = LogAs::Nothing;
    bool logged = false; // a deletion whose log line is written already

    static ListChange append(QStringList texts, LogAs logAs = LogAs::Nothing);
    static ListChange replace(int index, QString expected, QString text, LogAs logAs = LogAs::Nothing);
};

// The list file could not be locked, read or written: the change did not reach it, and may be
// kept in the window until a later write succeeds.
class ListFileError : public KodeskrinError {
public:
    using KodeskrinError::KodeskrinError;
};

struct ListCommit {
    // For each change: the line where it landed (for an append, its first new line), or -1 when it
    // was refused because its line no longer held what the window showed.
    QList<int> landedAt;
    // Whether `lines` holds the whole list as now written: when the file held lines this window had
    // not seen, or when a change was refused, the window must show the file anew.
    bool showAnew = false;
    CompactLines lines;
};

class ListKeys;

// A list file's bytes, `size` of them from `from` in `buffer`: for an encrypted list, opened where
// they stood in the encrypted file, after its header, or (`bodySealed`, once written) sealed as
// they stand in the file.
struct ListFileBytes {
    QByteArray buffer; // null: none
    qsizetype from = 0;
    qsizetype size = 0;
    // For an encrypted list: the encrypted file these bytes were opened from or sealed into.
    std::shared_ptr<const EncryptedListHead> sealed;
    // The bytes are that file's segments as they stand in it, sealed, not the list's bytes.
    bool bodySealed = false;

    bool isNull() const { return buffer.isNull(); }
    // The bytes themselves, valid while `buffer` is unchanged.
    QByteArray view() const { return QByteArray::fromRawData(buffer.constData() + from, size); }
};

// The list as read from its file at one moment.
struct ListSnapshot {
    platform::FileIdentity identity;
    std::optional<CompactLines> lines; // none: no file
    TextEncoding encoding = TextEncoding::Utf16LE;
    bool inWrittenForm = false; // the file holds exactly what writing `lines` gives (PasswordListLines)
    // When inWrittenForm, the file's bytes as read (opened): the store that adopts the snapshot
    // keeps them and changes them line by line instead of encoding the whole list for a change.
    ListFileBytes bytes;
    // An encrypted list's head, which every write makes anew (fresh nonces): what tells this
    // version from any other on every file system.
    QByteArray versionMark;
};

class PasswordListStore {
public:
    // Called once the changes are checked against the file and before it is written, with where
    // each landed (-1: refused). Throwing there leaves the file as it was.
    using BeforeWrite = std::function<void(const QList<int> &landedAt)>;

    explicit PasswordListStore(QString path = QString());

    const QString &path() const { return m_path; }
    // Another file: nothing is known about it yet.
    void setPath(const QString &path);
    // Lets go of the bytes kept of the list, wiped first, as when the key is forgotten.
    void wipeKeptBytes();
    // An encrypted list: the file at path() is sealed with `seal`, and its changes are guarded by
    // the change lock of `lockedAs` (the plain list's, so that both forms of the list share one
    // lock). No seal: an ordinary list file, guarded by its own lock.
    void setSeal(std::shared_ptr<const ListKeys> seal, const QString &lockedAs);
    const std::shared_ptr<const ListKeys> &seal() const { return m_seal; }

    // Reads and unscrambles the file as it is now, on any thread: it touches nothing of the store.
    // No file: no lines. Unreadable, or a folder in its place: throws ListFileError. `cancel` stops
    // a long list early (ListLoadCancelled).
    // An encrypted list is opened with `seal`; one that does not open throws ListFileError.
    static ListSnapshot read(const QString &path, const std::atomic_bool *cancel = nullptr,
                             const ListKeys *seal = nullptr);
    // Line `index` (from 0) of the file as it is now, made alone: what the command line shows of a
    // long list. No file: no line and a count of 0. Throws as read() does.
    static PasswordLineLookup readLine(const QString &path, qsizetype index, const ListKeys *seal = nullptr);
    // The file's bytes as they are on disk, not opened. Throws ListFileError.
    static QByteArray readStored(const QString &path);
    // readStored() for an encrypted list, read again (a few times, a moment apart) while its head
    // does not describe the bytes read: a network share (sshfs) can answer a read made while
    // another machine replaces the file with bytes of two versions. A file that stays so is
    // returned as read, for the caller to refuse.
    static QByteArray readStoredEncrypted(const QString &path);
    // Takes what read() found as the version this store knows; returns its lines.
    std::optional<CompactLines> adopt(ListSnapshot snapshot);

    // True when the file on disk is not the version this store last read or wrote. Decided by
    // what the file holds wherever its identity (inode and times) cannot tell (see
    // isKnownVersion).
    bool changedOnDisk() const;
    // True when this store has read or written the file as it is now.
    bool inStepWithDisk() const { return !changedOnDisk() && m_identity.exists; }

    // One transaction. `changes` are applied in order to the file as it is now; the first `shown`
    // of them are in `shownLines` already, which is what the window shows. When the file has gone
    // missing, the list is written anew from `shownLines` plus the rest, unless `mayRecreate` is
    // false (the window never read the list whole). `rewriteWhole` writes every line afresh by
    // the file's encoding rules (the save command) instead of touching only the changed lines.
    // When the file is still the version this store last read or wrote and `shown` is 0,
    // `shownLines` must be that version's lines (as adopt() and every commit left them): the change
    // is then written without reading the file again, from the bytes of that version kept here
    // with only the changed lines encoded anew (from `shownLines` when none are kept).
    // Throws ListFileError with the file untouched when the lock cannot be taken or the file
    // cannot be read or written, KodeskrinError when a new line could not be stored.
    ListCommit commit(const QList<ListChange> &changes, qsizetype shown, const CompactLines &shownLines,
                      bool rewriteWhole, bool mayRecreate = true, const BeforeWrite &beforeWrite = {});

private:
    // The steps of one commit (see commit()).
    struct CommitStep;
    void recreate(CommitStep &step) const;
    void rewriteShown(CommitStep &step) const;
    void planPatch(CommitStep &step) const;
    void readAndApply(CommitStep &step) const;
    void patchKeptBytes(CommitStep &step, const ListSealing *sealing);
    void writeChange(CommitStep &step, std::int64_t lockedAtNs, const ListSealing *sealing);
    void rememberRead(CommitStep &step);

    // Whether the file, whose identity is `now`, is the version last read or written here. An
    // encrypted list is that version only when its head is that version's head. A plain list on
    // a local disk is told by its identity (see identityOf); on a file server or FUSE file system,
    // whose identities repeat, only by its bytes: equal to the bytes kept of that version.
    bool isKnownVersion(const platform::FileIdentity &now) const;
    // Sets what is known of the version last read or written here (see below); lines -1: nothing,
    // and the next change reads the file.
    void know(bool inWrittenForm, qsizetype lines, qsizetype units);

    QString m_path;
    platform::FileIdentity m_identity; // of the version last read or written here
    QByteArray m_versionMark;          // that version's head, for an encrypted list
    // Whether the file system holding m_path tells versions by their identity; asked when first
    // needed.
    mutable std::optional<bool> m_identityTellsVersions;
    std::optional<TextEncoding> m_encoding; // as last read or written
    // Whether that version holds exactly what writing its lines in m_encoding gives, and how many
    // lines and code units they have: what a change written without reading the file relies on.
    bool m_inWrittenForm = false;
    qsizetype m_knownLines = -1;
    qsizetype m_knownUnits = -1;
    // When m_inWrittenForm, that version's bytes, which the next change patches and writes so that
    // a change costs about one write of the file. An encrypted list's are kept sealed as in the
    // file once written: a change opens and seals anew only the segments it touches, and writes
    // the others as they stand (kept opened after a load, the others are read from the file). They
    // are let go as soon as a change has to read the file or make it anew.
    ListFileBytes m_bytes;
    std::shared_ptr<const ListKeys> m_seal;
    QString m_lockedAs; // whose change lock guards the file; empty: its own
};
