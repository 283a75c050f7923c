#pragma once
// A short lock around one change of a file that several copies of the program may share (the
// password list, the settings files, the log). The lock is a file beside the one it guards; it is
// held for one read-change-write and never for a whole run. A lock left behind by a process that
// died is taken over at once on this machine, and one left by another machine once it has not
// been renewed for a while.
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

// Who holds a change lock, as far as the lock file tells: the account that made it, the machine
// and the process.
struct FileLockHolder {
    QString user;
    QString machine;
    qint64 pid = 0;
    // "ola på maskinen pc-17" (what the user is told), or empty when the lock file tells nothing.
    QString description() const;
};

// One wait of a change for a lock that another copy holds. The window's version keeps the window
// painting and, after a short moment, shows who holds the lock and a way to stop waiting.
class FileLockWait {
public:
    virtual ~FileLockWait() = default; // the wait is over, one way or the other
    // Called about ten times a second while the lock is busy, with what has been waited so far.
    // Returns false to stop waiting: the change then does not happen.
    virtual bool keepWaiting(const FileLockHolder &holder, int waitedMs) = 0;
};
// Makes the wait for `path`'s lock; an empty factory (the default) makes a plain blocking wait.
using FileLockWaitFactory = std::function<std::unique_ptr<FileLockWait>(const QString &path)>;

class FileChangeLock {
public:
    // Takes the lock for `path`, waiting for another copy's change to end. `error()` tells
    // whether it was taken: ECANCELED when the user stopped waiting, EWOULDBLOCK when the wait
    // ran out. A lock taken over from a copy that died, or from a machine that stopped renewing
    // it, is written to the log.
    enum class Waiting { UpToTheLimit, None };
    explicit FileChangeLock(const QString &path, Waiting waiting = Waiting::UpToTheLimit);
    ~FileChangeLock();
    FileChangeLock(const FileChangeLock &) = delete;
    FileChangeLock &operator=(const FileChangeLock &) = delete;

    // 0 when the lock is held, else a system error number that says why not.
    int error() const { return m_error; }
    // Who held the lock when it could not be taken (empty when it was taken or nobody is known).
    const FileLockHolder &holder() const { return m_holder; }

    // The lock file that guards `path`.
    static QString lockPathFor(const QString &path);
    // How long a change waits for another copy's lock, and when a lock nobody renews counts as
    // abandoned; tests shorten both.
    static void setTimingForTests(int waitMs, int staleMs);
    // How long a change waits for another copy's lock (25 seconds unless set).
    static void setWaitLimit(int waitMs);
    // How waits on the thread that installs it are made; other threads always wait plainly.
    static void setWaitFactory(FileLockWaitFactory factory);
    // Who holds the lock of `path` now, as its lock file tells.
    static FileLockHolder holderOf(const QString &path);

private:
    bool waitFor(const QString &path, Waiting waiting);
    void noteTakeOver(const QString &path, const FileLockHolder &before);

    std::unique_ptr<QLockFile> m_lock;
    int m_error = 0;
    FileLockHolder m_holder;
};
