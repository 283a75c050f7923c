#include "platform/atomicwrite.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

WriteFault &writeFault()
{
    static WriteFault fault;
    return fault;
}

// `done`: the bytes of the file written before these, which a failing device is told.
int writeAll(int fd, const std::string &path, const char *data, size_t left, size_t done = 0)
{
    while (left > 0) {
        if (writeFault())
            if (const int injected = writeFault()(path, done))
                return injected;
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        done += static_cast<size_t>(written);
        left -= static_cast<size_t>(written);
    }
    return 0;
}

// The folder part of a path, "." for a bare name.
std::string folderOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path of `name` in the folder of `file`.
std::string besideFile(const std::string &file, const std::string &name)
{
    const size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? name : file.substr(0, slash + 1) + name;
}

// The parts of a temporary name (see the header). The separator "~" occurs in none of the
// writer's parts, so a name splits one way only.
const std::string_view leftoverMarker = "~kodeskrin-uferdig~";
constexpr char separator = '~';
constexpr size_t randomLetterCount = 8;
constexpr size_t longestHostPart = 64;
constexpr size_t longestPidPart = 10;
// A longer file name is shortened in the temporary name and marked with a digest of the whole
// name, so that the temporary name stays within the 255 bytes a file name may have.
constexpr size_t longestNamePart = 140;
const std::string_view randomLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isAsciiLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// What every temporary name of writes of the file `fileName` begins with.
std::string temporaryPrefix(const std::string &fileName)
{
    std::string name = fileName;
    if (name.size() > longestNamePart) {
        std::uint64_t digest = 14695981039346656037ull; // FNV-1a
        for (const char c : fileName)
            digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
        name = fileName.substr(0, longestNamePart - 17) + "#" + hex;
    }
    return "." + name + std::string(leftoverMarker);
}

// This machine's name as a temporary name carries it: letters, digits, "-" and "_" only.
const std::string &hostPart()
{
    static const std::string part = [] {
        char name[256] = {};
        std::string host;
        if (::gethostname(name, sizeof name - 1) == 0)
            host = name;
        for (char &c : host)
            if (!isAsciiLetterOrDigit(c) && c != '-')
                c = '_';
        host = host.substr(0, longestHostPart);
        return host.empty() ? std::string("_") : host;
    }();
    return part;
}

std::string randomPart()
{
    std::random_device source;
    std::uniform_int_distribution<size_t> pick(0, randomLetters.size() - 1);
    std::string letters;
    for (size_t i = 0; i < randomLetterCount; ++i)
        letters += randomLetters[pick(source)];
    return letters;
}

struct LeftoverWriter {
    std::string host;
    pid_t pid = 0;
};

// The writer that the temporary name `name` of a write of the file with temporary prefix
// `prefix` names, or nothing when `name` is not such a name in every part.
std::optional<LeftoverWriter> writerOfLeftover(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix))
        return std::nullopt;
    const std::string_view rest = name.substr(prefix.size());
    const size_t first = rest.find(separator);
    const size_t second = first == std::string_view::npos ? first : rest.find(separator, first + 1);
    if (second == std::string_view::npos || rest.find(separator, second + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view host = rest.substr(0, first);
    const std::string_view pid = rest.substr(first + 1, second - first - 1);
    const std::string_view letters = rest.substr(second + 1);
    const auto allOf = [](std::string_view text, auto test) {
        for (const char c : text)
            if (!test(c))
                return false;
        return true;
    };
    if (host.empty() || host.size() > longestHostPart ||
        !allOf(host, [](char c) { return isAsciiLetterOrDigit(c) || c == '-' || c == '_'; }))
        return std::nullopt;
    if (pid.empty() || pid.size() > longestPidPart || pid.front() == '0' ||
        !allOf(pid, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (letters.size() != randomLetterCount || !allOf(letters, isAsciiLetterOrDigit))
        return std::nullopt;
    const long long number = std::stoll(std::string(pid));
    if (number > INT_MAX)
        return std::nullopt;
    return LeftoverWriter{std::string(host), static_cast<pid_t>(number)};
}

bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Creates the temporary file for a write of `file`, readable by its owner only until the write
// sets the file's mode. Returns the descriptor, or -1 with the error in `error`.
int createTemporaryFile(const std::string &file, std::string &temp, int &error)
{
    const std::string start = besideFile(file, temporaryPrefix(fileNameOf(file)) + hostPart() + separator +
                                                   std::to_string(::getpid()) + separator);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = start + randomPart();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        error = errno;
        if (error != EEXIST)
            return -1;
    }
    return -1;
}

// Renames `from` over `to`. Over SMB a file that another client has open just now cannot be
// replaced (a sharing violation: EBUSY; through smbnetfs also EEXIST, which a rename over a file
// never answers otherwise): a copy reading the list holds it for a moment only.
int renameOver(const std::string &from, const std::string &to)
{
    constexpr int pauseMs = 10;
    constexpr int longestWaitMs = 5000;
    for (int waited = 0;; waited += pauseMs) {
        if (::rename(from.c_str(), to.c_str()) == 0)
            return 0;
        const int error = errno;
        if ((error != EBUSY && error != ETXTBSY && error != EEXIST) || waited >= longestWaitMs)
            return error;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

// Makes a rename in the folder durable. Some file systems cannot sync a folder; that is no error.
int syncFolder(const std::string &path)
{
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    ::close(fd);
    return error;
}

// A file this long or longer that a write replaces is held through the rename when a
// DeferredFileRelease asks for it: freeing a short one costs less than handing it over.
constexpr off_t heldWhenReplacedFrom = 1 << 20;

thread_local DeferredFileRelease *deferredRelease = nullptr;

// The thread that closes what a DeferredFileRelease lets go, started on first need and ended, once
// everything given is closed, when the program ends.
class BackgroundCloser {
public:
    static BackgroundCloser &instance()
    {
        static BackgroundCloser closer;
        return closer;
    }
    ~BackgroundCloser()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_given.notify_all();
        if (m_worker.joinable())
            m_worker.join();
    }

    void close(std::vector<int> fds)
    {
        std::unique_lock lock(m_mutex);
        if (!m_worker.joinable()) {
            try {
                m_worker = std::thread([this] { run(); });
            } catch (const std::system_error &) {
                lock.unlock();
                for (const int fd : fds) // no thread to be had: closed here
                    ::close(fd);
                return;
            }
        }
        m_pending.insert(m_pending.end(), fds.begin(), fds.end());
        lock.unlock();
        m_given.notify_one();
    }

private:
    BackgroundCloser() = default;

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_given.wait(lock, [this] { return m_ending || !m_pending.empty(); });
            if (m_pending.empty())
                return; // ending, with nothing left
            const std::vector<int> taken = std::exchange(m_pending, {});
            lock.unlock();
            for (const int fd : taken)
                ::close(fd);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_given;
    std::vector<int> m_pending;
    bool m_ending = false;
    std::thread m_worker;
};

} // namespace

DeferredFileRelease::DeferredFileRelease() : m_outer(deferredRelease) { deferredRelease = this; }

DeferredFileRelease::~DeferredFileRelease()
{
    deferredRelease = m_outer;
    if (!m_held.empty())
        BackgroundCloser::instance().close(std::move(m_held));
}

void DeferredFileRelease::hold(int fd)
{
    if (fd < 0)
        return;
    if (deferredRelease)
        deferredRelease->m_held.push_back(fd);
    else
        ::close(fd);
}

void setWriteFaultForTests(WriteFault fault) { writeFault() = std::move(fault); }

int removeFileDurably(const std::string &path)
{
    if (::unlink(path.c_str()) != 0)
        return errno == ENOENT ? 0 : errno;
    return syncFolder(path);
}

int prepareOwnerOnlyFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

int renameFileDurably(const std::string &from, const std::string &to)
{
    if (const int error = renameOver(from, to))
        return error;
    return syncFolder(to);
}

static FileIdentity identityOfStat(const struct stat &info)
{
    FileIdentity identity;
    identity.exists = true;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.changedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return identity;
}

FileIdentity fileIdentity(const std::string &path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return identityOfStat(info);
}

FileOfVersion::FileOfVersion(const std::string &path, const FileIdentity &identity)
{
    if (!identity.exists)
        return;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || !(identityOfStat(info) == identity))) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FileOfVersion::~FileOfVersion() { DeferredFileRelease::hold(m_fd); }

void FileOfVersion::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

WriteTarget resolveWriteTarget(const std::string &path)
{
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode))
        return {path, 0};
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {path, ELOOP}; // dangling, or a loop
    const std::string target(resolved);
    std::free(resolved);
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || fileNameOf(target) != fileNameOf(path))
        return {path, ELOOP};
    return {target, 0};
}

std::vector<std::string> removeLeftoverWrites(const std::string &path)
{
    const WriteTarget target = resolveWriteTarget(path);
    if (target.error != 0)
        return {}; // nothing is ever written through such a link
    const std::string prefix = temporaryPrefix(fileNameOf(target.path));
    std::vector<std::string> leftovers;
    if (DIR *folder = ::opendir(folderOf(target.path).c_str())) {
        while (const dirent *entry = ::readdir(folder)) {
            const std::optional<LeftoverWriter> writer = writerOfLeftover(entry->d_name, prefix);
            if (!writer)
                continue;
            // A process of this machine that still runs may be writing it now (a copy that writes
            // without the lock, or a number that a new process has been given since: either way
            // the file waits for a later change).
            if (writer->host == hostPart() && (writer->pid == ::getpid() || processRuns(writer->pid)))
                continue;
            leftovers.push_back(besideFile(target.path, entry->d_name));
        }
        ::closedir(folder);
    }
    std::vector<std::string> removed;
    for (const std::string &leftover : leftovers) {
        struct stat info {};
        if (::lstat(leftover.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(leftover.c_str()) == 0)
            removed.push_back(leftover);
    }
    return removed;
}

namespace {

// The temporary file of a write, as its bytes are put into it.
class TemporaryFileSink : public FileSink {
public:
    TemporaryFileSink(int fd, const std::string &path) : m_fd(fd), m_path(path) {}

    int write(const char *data, size_t size) override
    {
        const int error = writeAll(m_fd, m_path, data, size, m_written);
        m_written += size;
        return error;
    }

private:
    int m_fd;
    const std::string &m_path;
    size_t m_written = 0;
};

} // namespace

std::string folderOfPath(const std::string &path) { return folderOf(path); }

NewFileMode newFileModeIn(const std::string &folder, FileAccess access)
{
    NewFileMode mode;
    if (access == FileAccess::OwnerOnly)
        return mode;
    // Whatever the program makes where a group shares the folder is the group's, and no one
    // else's; elsewhere a shared file is made as the umask says.
    struct stat info {};
    const bool folderThere = ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    const bool groupShares = folderThere && ((info.st_mode & (S_IWGRP | S_ISGID)) ||
                                             ::getxattr(folder.c_str(), "system.posix_acl_default", nullptr, 0) > 0);
    if (!groupShares) {
        if (access == FileAccess::Shared) {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode.mode = 0666 & ~mask;
        }
        return mode;
    }
    mode.mode = 0660;
    mode.forGroup = true;
    // A setgid folder gives its group to what is made in it by itself.
    if (!(info.st_mode & S_ISGID))
        mode.group = static_cast<long long>(info.st_gid);
    return mode;
}

int applyNewFileMode(int fd, const NewFileMode &mode)
{
    mode_t bits = mode.mode;
    if (mode.forGroup && mode.group >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return errno;
        if (info.st_gid != static_cast<gid_t>(mode.group) &&
            ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(mode.group)) != 0)
            bits = 0600; // not a member: the group the file has is not the folder's
    }
    return ::fchmod(fd, bits) == 0 ? 0 : errno;
}

int writeFileAtomically(const std::string &path, const char *data, size_t size, FileAccess access)
{
    return writeFileAtomicallyWith(path, access, [&](FileSink &sink) { return sink.write(data, size); });
}

int writeFileAtomicallyWith(const std::string &path, FileAccess access, const std::function<int(FileSink &)> &fill)
{
    const WriteTarget target = resolveWriteTarget(path);
    if (target.error != 0)
        return target.error;
    const std::string &file = target.path;

    // The target itself must be replaceable: a read-only file stays as it is, as on Windows.
    struct stat existing {};
    const bool exists = ::stat(file.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return EISDIR;
    if (exists && ::access(file.c_str(), W_OK) != 0)
        return errno;

    std::string temp;
    int error = 0;
    const int fd = createTemporaryFile(file, temp, error);
    if (fd < 0)
        return error;

    NewFileMode mode = newFileModeIn(folderOf(file), access);
    if (access == FileAccess::Shared && exists && !mode.forGroup)
        mode.mode = existing.st_mode & 07777;
    TemporaryFileSink sink(fd, path);
    error = fill(sink);
    if (error == 0)
        error = applyNewFileMode(fd, mode);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // A long file being replaced is held through the rename, so that the rename does not free it
    // (see DeferredFileRelease).
    const int replaced = error == 0 && deferredRelease && exists && existing.st_size >= heldWhenReplacedFrom
                             ? ::open(file.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW)
                             : -1;
    if (error == 0)
        error = renameOver(temp, file);
    DeferredFileRelease::hold(replaced);
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    return syncFolder(file);
}

} // namespace platform
