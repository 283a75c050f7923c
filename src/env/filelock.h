#pragma once
// A short lock around one change of a file that several copies of the program may share (the
// password list, the settings files, the log). The lock is a file beside the one it guards; it is
// held for one read-change-write and never for a whole run. A lock left behind by a process that
// died is taken over at once on this machine, and one left by another machine once it has not
// been renewed for a while.
#include <QLockFile>
#include <QString>
#include <memory>

class FileChangeLock {
public:
    // Takes the lock for `path`, waiting for another copy's change to end. `error()` tells
    // whether it was taken.
    explicit FileChangeLock(const QString &path);
    ~FileChangeLock();
    FileChangeLock(const FileChangeLock &) = delete;
    FileChangeLock &operator=(const FileChangeLock &) = delete;

    // 0 when the lock is held, else a system error number that says why not.
    int error() const { return m_error; }

    // The lock file that guards `path`.
    static QString lockPathFor(const QString &path);
    // How long a change waits for another copy's lock, and when a lock nobody renews counts as
    // abandoned; tests shorten both.
    static void setTimingForTests(int waitMs, int staleMs);

private:
    std::unique_ptr<QLockFile> m_lock;
    int m_error = 0;
};
