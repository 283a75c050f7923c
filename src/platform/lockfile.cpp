#include "platform/lockfile.h"

#include "platform/filesystemkind.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

// Opens the HeldLock's constructor to this file's functions.
struct LockFileAccess {
    static std::unique_ptr<HeldLock> make(LockKind kind, std::string path, int fd)
    {
        return std::unique_ptr<HeldLock>(new HeldLock(kind, std::move(path), fd));
    }
    static void removeAtRelease(HeldLock &lock) { lock.m_removeAtRelease = true; }
    static void setKeeper(HeldLock &lock, int pipe, int pid)
    {
        lock.m_keeperPipe = pipe;
        lock.m_keeperPid = pid;
    }
};

namespace {

std::atomic_int g_renewMs = 2000;
std::atomic_int g_kindForTests = -1;

// The first line of a RenewedFile lock: the keeper counts its renewals in the digits.
constexpr char renewalPrefix[] = "fornyet ";
constexpr size_t renewalPrefixSize = sizeof renewalPrefix - 1;
constexpr size_t renewalDigits = 10;
constexpr size_t renewalLineSize = renewalPrefixSize + renewalDigits + 1;

// What a lock file says; a lock file is a few lines, anything longer is cut.
std::string readOpenFile(int fd)
{
    std::string text;
    char buffer[4096];
    off_t at = 0;
    while (text.size() < sizeof buffer) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer - text.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        at += got;
    }
    return text;
}

// What the lock file at `path` says; `error` is set when it cannot be opened (ENOENT: it is gone).
std::string readLockFile(const std::string &path, int *error = nullptr)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (error)
            *error = errno;
        return {};
    }
    std::string text = readOpenFile(fd);
    ::close(fd);
    if (error)
        *error = 0;
    return text;
}

int writeAt(int fd, const char *data, size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, at);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= static_cast<size_t>(written);
        at += written;
    }
    return 0;
}

// The errors a lock file that another copy is making, holding or removing just now may give: on
// sshfs two makers at once get EPERM, over SMB a file another client holds open gives EBUSY.
bool meansBusy(int error)
{
    return error == EEXIST || error == EPERM || error == EIO || error == EBUSY || error == ETXTBSY || error == EAGAIN ||
           error == EINTR;
}

// Ten digits of `number`, written without the C library's formatting (the keeper may call only
// what is safe after fork).
void putDigits(char *to, unsigned long number)
{
    for (size_t i = renewalDigits; i-- > 0;) {
        to[i] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
}

void closeAllBut(int a, int b)
{
    const unsigned low = static_cast<unsigned>(a < b ? a : b);
    const unsigned high = static_cast<unsigned>(a < b ? b : a);
    if (low > 3)
        ::close_range(3, low - 1, 0);
    if (high > low + 1)
        ::close_range(low + 1, high - 1, 0);
    ::close_range(high + 1, ~0U, 0);
}

// The keeper: runs in a child of the holder and calls only what is safe after fork. Renews the
// lock until the holder says it lets go (one byte) or dies (the pipe closes without one); then, if
// the lock file still says what the holder wrote, it is removed, so that the next copy need not
// wait for it to grow old.
[[noreturn]] void keepLock(int fd, int pipe, const char *path, const char *written, size_t writtenSize)
{
    closeAllBut(fd, pipe);
    // The holder's terminal may stop or interrupt it; the keeper goes on until the holder is gone.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
        ::sigaction(signal, &ignore, nullptr);
    unsigned long renewals = 0;
    char digits[renewalDigits];
    for (;;) {
        pollfd wait{pipe, POLLIN, 0};
        const int ready = ::poll(&wait, 1, g_renewMs.load());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            putDigits(digits, ++renewals);
            writeAt(fd, digits, sizeof digits, static_cast<off_t>(renewalPrefixSize));
            continue;
        }
        char said = 0;
        const ssize_t got = ::read(pipe, &said, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 1)
            ::_exit(0);
        break; // the holder died
    }
    ::close(fd);
    const int check = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (check >= 0) {
        char now[4096];
        const ssize_t got = ::read(check, now, sizeof now);
        ::close(check);
        if (got == static_cast<ssize_t>(writtenSize) && writtenSize > renewalLineSize &&
            std::memcmp(now + renewalLineSize, written + renewalLineSize, writtenSize - renewalLineSize) == 0)
            ::unlink(path);
    }
    ::_exit(0);
}

void startKeeper(HeldLock &held, int fd, const std::string &path, const std::string &written)
{
    int pipes[2];
    if (::pipe2(pipes, O_CLOEXEC) != 0)
        return; // held without renewal: a change is short, and the lock is still made only once
    const pid_t pid = ::fork();
    if (pid == 0)
        keepLock(fd, pipes[0], path.c_str(), written.data(), written.size());
    ::close(pipes[0]);
    if (pid < 0) {
        ::close(pipes[1]);
        return;
    }
    LockFileAccess::setKeeper(held, pipes[1], pid);
}

// A name beside the lock file for one that is taken over.
std::string asideName(const std::string &lockPath)
{
    static std::atomic_uint counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return lockPath + "~forlatt~" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(now.tv_nsec);
}

LockAttempt trySystemLock(const std::string &lockPath, const LockPlace &place, const std::string &content)
{
    const NewFileMode &mode = place.mode;
    for (int attempt = 0; attempt < 5; ++attempt) {
        bool created = false;
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode.mode);
            created = fd >= 0;
            if (fd < 0 && errno == EEXIST)
                continue;
        }
        // Another person's lock file that this one may only read still takes the lock here.
        if (fd < 0 && errno == EACCES)
            fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            const int error = errno;
            // One that a colleague has just made is theirs alone until it gets its group.
            if (error == EACCES && ::access(lockPath.c_str(), F_OK) == 0)
                return {EWOULDBLOCK, {}, nullptr};
            return {meansBusy(error) ? EWOULDBLOCK : error, {}, nullptr};
        }
        if (created)
            applyNewFileMode(fd, mode);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            std::string holder = readOpenFile(fd);
            ::close(fd);
            if (error == EWOULDBLOCK || error == EINTR)
                return {EWOULDBLOCK, std::move(holder), nullptr};
            if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
                return {ENOLCK, {}, nullptr};
            return {error, {}, nullptr};
        }
        // The lock must be on the file that has the name now, not on one removed meanwhile.
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) != 0 || ::stat(lockPath.c_str(), &named) != 0 || locked.st_dev != named.st_dev ||
            locked.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        std::string before = readOpenFile(fd);
        // Who holds it now; a descriptor that may only read leaves the old words (and the lock).
        if (::ftruncate(fd, 0) == 0)
            writeAt(fd, content.data(), content.size(), 0);
        LockAttempt held{0, std::move(before), LockFileAccess::make(LockKind::SystemLock, lockPath, fd)};
        if (place.removeAtRelease)
            LockFileAccess::removeAtRelease(*held.held);
        return held;
    }
    return {EWOULDBLOCK, {}, nullptr};
}

LockAttempt tryRenewedFile(const std::string &lockPath, const LockPlace &place, const std::string &content)
{
    const NewFileMode &mode = place.mode;
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode.mode);
    if (fd < 0) {
        const int error = errno;
        if (!meansBusy(error))
            return {error, {}, nullptr};
        return {EWOULDBLOCK, readLockFile(lockPath), nullptr};
    }
    applyNewFileMode(fd, mode);
    std::string written(renewalPrefix);
    written.append(renewalDigits, '0');
    written += '\n';
    written += content;
    if (const int error = writeAt(fd, written.data(), written.size(), 0)) {
        ::close(fd);
        ::unlink(lockPath.c_str());
        return {error, {}, nullptr};
    }
    auto held = LockFileAccess::make(LockKind::RenewedFile, lockPath, fd);
    startKeeper(*held, fd, lockPath, written);
    return {0, {}, std::move(held)};
}

} // namespace

LockPlace lockPlaceFor(const std::string &lockPath, FileAccess access)
{
    const std::string folder = folderOfPath(lockPath);
    const FileSystemFacts facts = fileSystemFacts(folder);
    LockPlace place;
    place.kind = facts.locksBindOtherMachines() ? LockKind::SystemLock : LockKind::RenewedFile;
    if (const int kind = g_kindForTests; kind >= 0)
        place.kind = kind == 0 ? LockKind::SystemLock : LockKind::RenewedFile;
    place.mode = newFileModeIn(folder, access);
    place.removeAtRelease = facts.kind == FileSystemKind::Local;
    return place;
}

LockAttempt tryLockFile(const std::string &lockPath, const LockPlace &place, const std::string &content)
{
    return place.kind == LockKind::SystemLock ? trySystemLock(lockPath, place, content)
                                              : tryRenewedFile(lockPath, place, content);
}

bool takeOverAbandonedLockFile(const std::string &lockPath, const std::string &seen)
{
    // Moved aside first, so that of two copies taking it over at once only one gets it, and only
    // while it still says what was watched.
    const std::string aside = asideName(lockPath);
    if (::rename(lockPath.c_str(), aside.c_str()) != 0)
        return false;
    if (readLockFile(aside) == seen) {
        ::unlink(aside.c_str());
        return true;
    }
    // Renewed just now after all: put back, unless a new lock has been made meanwhile.
    if (::link(aside.c_str(), lockPath.c_str()) == 0 || errno == EEXIST)
        ::unlink(aside.c_str());
    else
        ::rename(aside.c_str(), lockPath.c_str());
    return false;
}

HeldLock::~HeldLock()
{
    if (m_kind == LockKind::SystemLock) {
        // Emptied first: a lock file that still names someone while its lock is free says that
        // they died holding it.
        if (::ftruncate(m_fd, 0) != 0) {
            // a descriptor that may only read
        }
        if (m_removeAtRelease)
            ::unlink(m_path.c_str());
        ::close(m_fd);
        return;
    }
    if (m_keeperPipe >= 0) {
        const char letGo = 'x';
        if (::write(m_keeperPipe, &letGo, 1) != 1) {
            // the keeper is gone already: the pipe's closing tells it as well
        }
        ::close(m_keeperPipe);
        int status = 0;
        while (::waitpid(m_keeperPid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(m_fd);
    // A file that another client has open just now (a copy reading who holds it) cannot be removed
    // over SMB for that moment.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::unlink(m_path.c_str()) == 0 || errno == ENOENT || !meansBusy(errno))
            return;
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
}

void setLockKindForTests(int kind) { g_kindForTests = kind; }
void setLockRenewalForTests(int renewMs) { g_renewMs = renewMs; }
int lockRenewalMs() { return g_renewMs; }

} // namespace platform
