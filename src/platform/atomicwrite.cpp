#include "platform/atomicwrite.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

WriteFault &writeFault()
{
    static WriteFault fault;
    return fault;
}

int writeAll(int fd, const std::string &path, const char *data, size_t left)
{
    size_t done = 0;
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

} // namespace

void setWriteFaultForTests(WriteFault fault) { writeFault() = std::move(fault); }

FileIdentity fileIdentity(const std::string &path)
{
    struct stat info {};
    FileIdentity identity;
    if (::stat(path.c_str(), &info) != 0)
        return identity;
    identity.exists = true;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.changedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return identity;
}

int writeFileAtomically(const std::string &path, const char *data, size_t size, FileAccess access)
{
    // The target itself must be replaceable: a read-only file stays as it is, as on Windows.
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return EISDIR;
    if (exists && ::access(path.c_str(), W_OK) != 0)
        return errno;

    std::vector<char> temp(path.begin(), path.end());
    const std::string suffix = ".XXXXXX";
    temp.insert(temp.end(), suffix.begin(), suffix.end());
    temp.push_back('\0');
    const int fd = ::mkstemp(temp.data()); // created 0600
    if (fd < 0)
        return errno;

    mode_t mode = 0600;
    if (access == FileAccess::Shared) {
        if (exists) {
            mode = existing.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
    }
    int error = writeAll(fd, path, data, size);
    if (error == 0 && ::fchmod(fd, mode) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.data(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.data());
        return error;
    }
    return syncFolder(path);
}

} // namespace platform
