#pragma once
// The list the main window shows, kept in step with the list file that other copies of the
// program may change too. Every change goes to the file at once, as one transaction; what other
// copies write shows without a restart. A change that cannot be written stays in the window and
// is written by the next write that succeeds.
#include "keeper/passwordliststore.h"

#include <QObject>
#include <QStringList>
#include <atomic>

class PasswordListModel;
class QFileSystemWatcher;
class QTimer;

class SharedPasswordList : public QObject {
    Q_OBJECT
public:
    explicit SharedPasswordList(QObject *parent = nullptr);
    ~SharedPasswordList() override;

    PasswordListModel *model() const { return m_model; }
    const QString &path() const { return m_store.path(); }

    // Reads the list file at `path` and shows it, with the changes not yet written on top. No
    // file: nothing changes. A file that cannot be read throws KodeskrinError, and until it has
    // been read whole no change is written to that file (they stay in the window). Returns whether
    // there was a file.
    bool open(const QString &path);
    // Writes the changes not yet written and every line afresh to the list file at `path`.
    // Throws KodeskrinError when that fails; the file is then as it was.
    void save(const QString &path);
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

    // How long the window waits after the file changed before it reads it; tests set 0.
    static void setRefreshDelayForTests(int ms);
    // Whether the list file at `path` is long enough to be read beside the window.
    static bool readsBesideTheWindow(const QString &path);
    // From what size a list file is read beside the window; tests set 0.
    static void setBackgroundReadBytesForTests(qint64 bytes);

signals:
    // Reading began or ended, or the list became readable or unreadable.
    void stateChanged();

private:
    // Commits the waiting changes and `added` (when given); the number shown for each landed change.
    QList<int> commit(const std::optional<ListChange> &added, bool rewriteWhole);
    void showLines(CompactLines lines);
    void applyLocally(const ListChange &change, CompactLines &lines) const;
    void watch();
    // Reads the list file, beside the window when it is long.
    ListSnapshot readFile(const QString &path);
    void setReadFailed(bool failed);

    PasswordListModel *m_model = nullptr;
    PasswordListStore m_store;
    QList<ListChange> m_pending;
    bool m_readFailed = false;
    bool m_loading = false;
    // A change waits for another copy's lock with the window running: what the window shows is
    // not read anew meanwhile.
    bool m_committing = false;
    std::atomic_bool m_cancel = false;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_refreshTimer = nullptr;
};
