#pragma once
// The lock file beside a file that several copies of the program change, on several machines
// too. Two ways to hold it, chosen by the file system it lies on:
//
// - SystemLock: the operating system's lock (flock) on the lock file, held for the whole change.
//   On a local disk one kernel keeps it; an SMB or NFS client hands it to the file server, which
//   frees the lock of a client that dies or loses its connection. On a file server the lock file
//   stays where it is (over SMB a file another client holds open cannot be removed): it only says
//   who holds it, and is emptied when the lock is let go. On a local disk it is removed, still
//   locked, as it is let go; a copy that locked the removed file sees so and tries again.
// - RenewedFile: where the file system keeps locks on this machine only (sshfs, smbnetfs and other
//   file systems in user space), the lock is the file itself, made only if it does not exist. A
//   small keeper process renews it every couple of seconds for as long as the holder lives,
//   stopped or not, and removes it at once when the holder dies. One that nobody renews for a
//   while is taken over: its age is judged by watching it unchanged, never by comparing another
//   machine's clock with this one.
#include "platform/atomicwrite.h"

#include <memory>
#include <string>

namespace platform {

enum class LockKind { SystemLock, RenewedFile };

// Where a lock file lies, looked at once for all the tries of one lock: how it is held, the mode a
// new one is made with, and whether a SystemLock's file is removed as it is let go (a local disk).
struct LockPlace {
    LockKind kind = LockKind::SystemLock;
    NewFileMode mode;
    bool removeAtRelease = false;
};
LockPlace lockPlaceFor(const std::string &lockPath, FileAccess access);

// A lock held. Letting it go (the destructor) empties or removes the lock file and ends the
// keeper, if any.
class HeldLock {
public:
    ~HeldLock();
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    LockKind kind() const { return m_kind; }

private:
    friend struct LockFileAccess;
    HeldLock(LockKind kind, std::string path, int fd) : m_kind(kind), m_path(std::move(path)), m_fd(fd) {}

    LockKind m_kind;
    std::string m_path;
    int m_fd = -1;
    bool m_removeAtRelease = false;
    int m_keeperPipe = -1; // write end: one byte says "let go", its closing without one "I died"
    int m_keeperPid = -1;
};

struct LockAttempt {
    // 0: held. EWOULDBLOCK: another holds it (or it is being made or removed just now). ENOLCK:
    // the file system keeps no SystemLock there. Else why it cannot be held.
    int error = 0;
    // Busy: what the lock file says now. Held as a SystemLock: what it said before it was taken,
    // which is not empty only when its last holder died holding it.
    std::string content;
    std::unique_ptr<HeldLock> held;
};

// One try, without waiting, to take the lock file `lockPath` in the way `place` says, writing
// `content` (who holds it) into it once held. A RenewedFile lock's content starts with a line
// the keeper renews; it is part of what a busy try reports.
LockAttempt tryLockFile(const std::string &lockPath, const LockPlace &place, const std::string &content);

// Removes a RenewedFile lock that nobody renews, if it still says `seen` (what was watched
// unchanged). Returns true when it was removed (the next try may take it).
bool takeOverAbandonedLockFile(const std::string &lockPath, const std::string &seen);

// Makes every lock of the kind given (0: SystemLock, 1: RenewedFile), whatever the file system;
// -1 ends it. For tests of the RenewedFile way on a local disk.
void setLockKindForTests(int kind);

// How often the keeper renews a RenewedFile lock; tests shorten it.
void setLockRenewalForTests(int renewMs);
int lockRenewalMs();

} // namespace platform
