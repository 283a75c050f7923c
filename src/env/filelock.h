#pragma once
// A short lock around one change of a file that several copies of the program may share, on one
// machine or several (the password list, the settings files, the log). The lock is a file beside
// the one it guards, held for one read-change-write and never for a whole run: through the
// operating system's lock, which a file server keeps for its clients and frees when one dies, or,
// where the file system keeps locks on this machine only, as a file that a keeper renews (see
// platform/lockfile.h). The lock file's words only say who holds it.
#include <QString>
#include <functional>
#include <memory>

namespace platform {
class HeldLock;
}

// Who holds a change lock, as its lock file tells: the program's user (user@domain), the machine,
// the process and program, and since when.
struct FileLockHolder {
    QString user;
    QString machine;
    qint64 pid = 0;
    QString program;
    QString since;
    // "ola@FIRMA på maskinen pc-17" (what the user is told), or empty when the file tells nothing.
    QString description() const;
    // The lock file's words for the holder, and back.
    QByteArray toLockFileText() const;
    static FileLockHolder fromLockFileText(const QByteArray &text);
    // This process.
    static FileLockHolder thisProcess();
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
    // ran out. A lock taken over from a copy that died holding it, or from a machine that stopped
    // renewing it, is written to the log. A lock file that exists but cannot be opened or made
    // just now (another machine making or removing it) counts as busy.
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
    // How long a change waits for another copy's lock, and how long a renewed lock file must be
    // seen unchanged to count as abandoned; tests shorten both.
    static void setTimingForTests(int waitMs, int staleMs);
    // How long a change waits for another copy's lock (25 seconds unless set).
    static void setWaitLimit(int waitMs);
    // How waits on the thread that installs it are made; other threads always wait plainly.
    static void setWaitFactory(FileLockWaitFactory factory);

private:
    bool waitFor(const QString &path, Waiting waiting);
    void noteTakeOver(const QString &path, const FileLockHolder &before);

    std::unique_ptr<platform::HeldLock> m_held;
    int m_error = 0;
    FileLockHolder m_holder;
};
