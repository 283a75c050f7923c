#pragma once
// The list the main window shows, kept in step with the list file that other copies of the
// program may change too. Every change goes to the file at once, as one transaction; what other
// copies write shows without a restart. A change that cannot be written stays in the window and
// is written by the next write that succeeds.
//
// The list may be kept encrypted ("passordliste.kryptert" beside the plain file's place): the
// window then reads and writes it through the seal it was opened with, under the plain list's
// lock, by the same rules. Without a key the encrypted list stays locked: nothing of it is shown
// and nothing is written.
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/listtrust.h"
#include "keeper/encryption/personkey.h"
#include "keeper/passwordliststore.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>

class ListKeys;
class PasswordListModel;
class QFileSystemWatcher;
class QTimer;
class RemoteChangePoll;

// The list is encrypted and the window holds no key for it: nothing of it is shown or written.
class ListLockedError : public KodeskrinError {
public:
    using KodeskrinError::KodeskrinError;
};

class SharedPasswordList : public QObject {
    Q_OBJECT
public:
    explicit SharedPasswordList(QObject *parent = nullptr);
    ~SharedPasswordList() override;

    // What the window holds of the list.
    enum class State {
        Plain,     // the ordinary list file (or none yet)
        Encrypted, // the encrypted list, opened with a key
        Locked,    // the encrypted list without a key: nothing shown, nothing written
        BothForms, // both forms on disk: neither is opened, nothing written
        Untrusted, // what is on disk cannot be trusted (keeper/encryption/listtrust.h): the window keeps what it
                   // showed, reads and writes nothing more until the list is opened again
    };

    PasswordListModel *model() const { return m_model; }
    // The file read and written: the plain list's, or the encrypted list's beside it.
    const QString &path() const { return m_store.path(); }
    // The plain list's path as given to open(), whose lock guards both forms.
    const QString &plainPath() const { return m_plainPath; }
    State state() const { return m_state; }
    bool isEncrypted() const { return m_state == State::Encrypted; }
    bool isLocked() const { return m_state == State::Locked; }
    // The key the encrypted list is open with; none when it is not.
    const std::shared_ptr<ListKeys> &seal() const { return m_seal; }

    // Reads the list whose plain file is `path` and shows it, with the changes not yet written on
    // top. No file: nothing changes. A file that cannot be read throws KodeskrinError, and until it
    // has been read whole no change is written to that file (they stay in the window). Returns
    // whether there was a file.
    // An encrypted list is read with the key it was opened with (openEncrypted); without one it
    // is locked and shown empty, and ListLockedError names it. When both forms are on disk neither
    // is read, and KodeskrinError names both.
    bool open(const QString &path);
    // Opens the encrypted list beside the plain list `path` with `seal`, as open() does.
    bool openEncrypted(const QString &path, std::shared_ptr<ListKeys> seal);
    // Empties the window and forgets the key, so that its bytes are wiped. Changes waiting to be
    // written are written first; when that fails KodeskrinError says so and nothing is locked.
    void lock();
    // Writes the changes not yet written and every line afresh to the list whose plain file is
    // `path` (the encrypted one beside it while that is open). Throws KodeskrinError when that
    // fails; the file is then as it was.
    void save(const QString &path);

    // Switches the plain list to its encrypted form for `person` (user@domain) holding `keys`, and
    // goes on showing it from there. Returns the new recovery key, to be printed. Throws
    // KodeskrinError with nothing changed when the list was not read whole, changes wait that
    // cannot be written, or the switch fails.
    SecretBytes encrypt(const QString &person, PersonKeyPair keys);
    // Switches the open encrypted list back to the plain file, and goes on showing that. Throws
    // KodeskrinError with nothing changed.
    void decrypt();
    // Whether the file must be written at close: changes are waiting, or the file is not the one
    // the window shows (none yet, or changed since).
    bool needsWriteAtClose() const;
    // Whether the list file could not be read (whole) when it was last opened.
    bool readFailed() const { return m_readFailed; }
    // A long list is read beside the window, which stays responsive meanwhile (closing it stops
    // the reading). True while that goes on.
    bool isLoading() const { return m_loading; }
    // Stops a reading that goes on: the list counts as not read, and nothing is written to it.
    void cancelLoading() { m_cancel = true; }
    // Changes made in the window that are not in the file yet.
    qsizetype unsavedChanges() const { return m_pending.size(); }
    // A change is being written (maybe waiting for another copy's lock with the window running).
    bool isCommitting() const { return m_committing; }
    // Why the list cannot be read or changed just now (a damaged encrypted file, both forms on
    // disk), for the window to show; empty when nothing is wrong.
    const QString &problem() const { return m_problem; }

    // Appends `texts` at the file's true end. Returns the line where the first one landed (as
    // shown). When the file cannot be written the lines are kept in the window at its end and
    // KodeskrinError says so.
    int append(const QStringList &texts, ListChange::LogAs logAs = ListChange::LogAs::Nothing);
    // Changes line `index` to `text` if it still holds `expected`, what the window showed. When
    // another window has changed it, nothing changes, the user is told, the list is shown anew and
    // the result is false. A failed write throws as for append.
    bool replace(int index, const QString &expected, const QString &text,
                 ListChange::LogAs logAs = ListChange::LogAs::Nothing);

    // Shows what other copies have written, when the file changed. Returns whether it did.
    bool refresh();
    // Whether the window looks at the list's files every two seconds for what other copies wrote,
    // instead of being told by the file watcher: where the list lies on a file system whose
    // changes made by other machines the watcher does not see (a network or FUSE one).
    bool pollsForChanges() const;

    // How long the window waits after the file changed before it reads it; tests set 0.
    static void setRefreshDelayForTests(int ms);
    // Whether the list file at `path` is long enough to be read beside the window.
    static bool readsBesideTheWindow(const QString &path);
    // From what size a list file is read beside the window; tests set 0.
    static void setBackgroundReadBytesForTests(qint64 bytes);
    // Tests on a local disk: the window looks at the list's files every two seconds as on a
    // network file system, and the file watcher tells it nothing.
    static void setPollAlwaysForTests(bool always);
    // How often the windows of this process have read the list file (opened it and taken its
    // lines), for tests that the looks for other copies' changes read nothing.
    static int listReadsForTests();

signals:
    // Reading began or ended, the list became readable or unreadable, or it was locked, opened,
    // switched to the other form or found in both.
    void stateChanged();
    // Something the user must be told at once, for the window to show: a change refused because
    // another window changed its line meanwhile, a list that no longer opens or cannot be trusted.
    void tell(const QString &text);

private:
    // Commits the waiting changes and `added` (when given); the number shown for each landed change.
    QList<int> commit(const std::optional<ListChange> &added, bool rewriteWhole);
    void showLines(CompactLines lines);
    void applyLocally(const ListChange &change, CompactLines &lines) const;
    // Follows the list's files for other copies' changes: by the file watcher, or by looking at
    // them where the watcher cannot see other machines' changes.
    void watch();
    // Shows what another copy wrote, as asked by the watcher or a look at the files.
    void refreshFromDisk();
    // Reads the list file, beside the window when it is long.
    ListSnapshot readFile(const QString &path);
    void setReadFailed(bool failed);
    void setState(State state, const QString &problem = QString());
    // Points the store at the form of the list that `m_state` names.
    void prepareStore();
    // Throws when the list on disk is not in the form the window holds.
    void checkFormOnDisk();
    // Another copy switched the list to the other form: shows it as it is now. True when it did.
    bool followFormOnDisk();
    // Drops what the window shows of the list and its key.
    void forgetList();
    // Stops at a list that cannot be trusted: what is shown stays, nothing more is read or written,
    // and KodeskrinError says why (`error`'s text, and what the window does now).
    [[noreturn]] void stopUntrusted(const UntrustedListError &error);
    // The list's form on disk as this person's record of it allows (TrustedListFormOnDisk); one
    // that cannot be trusted stops the window (stopUntrusted).
    ListForm trustedFormOnDisk();

    PasswordListModel *m_model = nullptr;
    PasswordListStore m_store;
    QString m_plainPath;
    State m_state = State::Plain;
    std::shared_ptr<ListKeys> m_seal;
    QString m_problem;
    QList<ListChange> m_pending;
    bool m_readFailed = false;
    bool m_loading = false;
    // A change waits for another copy's lock with the window running: what the window shows is
    // not read anew meanwhile.
    bool m_committing = false;
    bool m_refreshing = false;
    std::atomic_bool m_cancel = false;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_refreshTimer = nullptr;
    RemoteChangePoll *m_poll = nullptr;
    // The folder whose file system was looked at last, and whether the watcher misses other
    // machines' changes there.
    QString m_factsFolder;
    bool m_watcherBlindThere = false;
};
