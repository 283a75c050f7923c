/*
 * Creates, lists and removes folders. An OpenFolder owns one directory descriptor, and its methods
 * reach entries by name relative to it, so swapping a part of the folder's path does not redirect
 * them. Emptying a tree goes by way of entries, then openSubFolder for the folders found, and
 * removeFile or removeSubFolder according to kind, since each of the two refuses the other's case.
 */
#include "platform/folders.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A closing separator makes the system follow a link in the last component; it is dropped.
std::string withoutClosingSeparator(std::string path)
{
    // The last character stays, so that the root survives: "/a//" becomes "/a", and "//" becomes
    // "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

int makeFolder(const std::string &path)
{
    // The umask takes bits away from 0777: with 022 the folder gets 0755.
    return ::mkdir(withoutClosingSeparator(path).c_str(), 0777) == 0 ? 0 : errno;
}

int removeFolder(const std::string &path)
{
    // rmdir does not follow a link in the last component: a link fails with ENOTDIR.
    return ::rmdir(withoutClosingSeparator(path).c_str()) == 0 ? 0 : errno;
}

bool isLink(const std::string &path)
{
    struct stat info {};
    return ::lstat(withoutClosingSeparator(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

OpenFolder::~OpenFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

OpenFolder::OpenFolder(OpenFolder &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

OpenFolder &OpenFolder::operator=(OpenFolder &&other) noexcept
{
    // Moving an object onto itself would otherwise close the descriptor it goes on holding.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

OpenFolder OpenFolder::open(const std::string &path, int *error)
{
    const int fd = ::open(withoutClosingSeparator(path).c_str(), folderFlags);
    *error = fd < 0 ? errno : 0;
    return OpenFolder(fd);
}

OpenFolder OpenFolder::openSubFolder(const std::string &name, int *error) const
{
    const int fd = ::openat(m_fd, name.c_str(), folderFlags);
    *error = fd < 0 ? errno : 0;
    return OpenFolder(fd);
}

std::vector<FolderEntry> OpenFolder::entries() const
{
    std::vector<FolderEntry> result;
    if (m_fd < 0)
        return result;
    // The listing gets its own handle; this one stays open for the work on the entries.
    const int listFd = ::dup(m_fd);
    if (listFd < 0)
        return result;
    // The duplicate shares its read position with m_fd, so without the rewind a second listing
    // would start where the first ended. On success the stream owns listFd, and closedir closes
    // it.
    DIR *dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return result;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info {};
        if (::fstatat(m_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue; // gone meanwhile
            // An entry that cannot be examined is still listed, as a file, so that it is not
            // silently missing.
            result.push_back({entry->d_name, EntryKind::File, false, false});
            continue;
        }
        FolderEntry item{entry->d_name, EntryKind::File, false, false};
        if (S_ISLNK(info.st_mode)) {
            item.kind = EntryKind::Link;
            struct stat target {};
            // Flag 0 follows the link; a dangling one fails here and counts as not leading to a
            // folder.
            item.linkToFolder = ::fstatat(m_fd, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        } else if (S_ISDIR(info.st_mode)) {
            item.kind = EntryKind::Folder;
        } else {
            item.readOnly = (info.st_mode & S_IWUSR) == 0;
        }
        result.push_back(item);
    }
    ::closedir(dir);
    return result;
}

int OpenFolder::makeWritable(const std::string &name) const
{
    // The present mode is read first because the change sets all permission bits at once: 0444
    // becomes 0644.
    struct stat info {};
    if (::fstatat(m_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISLNK(info.st_mode))
        return ELOOP;
    // Without following a link, so that a name swapped for a link meanwhile changes nothing.
    if (::fchmodat(m_fd, name.c_str(), (info.st_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return 0;
}

int OpenFolder::removeFile(const std::string &name) const { return ::unlinkat(m_fd, name.c_str(), 0) == 0 ? 0 : errno; }

int OpenFolder::removeSubFolder(const std::string &name) const
{
    return ::unlinkat(m_fd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

} // namespace platform
