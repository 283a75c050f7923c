#pragma once
// Folder operations for creating the application tree and for emptying folders. Emptying never
// follows a symbolic link: a folder is worked on through an open handle, so that a name on its
// path that is swapped for a link meanwhile cannot lead the work elsewhere. Paths and names are
// in the system's own encoding.
#include <string>
#include <vector>

namespace platform {

// Creates the folder `path`, one level (its parent must exist). Returns 0 or the system's error
// number; a folder that exists already is a failure.
int makeFolder(const std::string &path);

// Removes the empty folder `path`; a link is never removed in its place. Returns 0 or the
// system's error number.
int removeFolder(const std::string &path);

// True when `path` names a symbolic link (of any target, also a missing one).
bool isLink(const std::string &path);

enum class EntryKind { File, Folder, Link };

struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::File; // anything that is neither folder nor link counts as a file
    bool linkToFolder = false;        // a link whose target is a folder
    bool readOnly = false;            // a file its owner may not write
};

class OpenFolder {
public:
    OpenFolder() = default;
    ~OpenFolder();
    OpenFolder(OpenFolder &&other) noexcept;
    OpenFolder &operator=(OpenFolder &&other) noexcept;
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    // Opens the folder `path`. Fails when it is missing, not a folder, or a symbolic link;
    // `error` then holds the system's error number.
    static OpenFolder open(const std::string &path, int *error);
    // Opens the sub-folder `name` of this folder, on the same terms.
    OpenFolder openSubFolder(const std::string &name, int *error) const;

    bool isOpen() const { return m_fd >= 0; }

    // Every entry but "." and "..", hidden ones included, in the order the file system lists
    // them. Read whole before anything is removed.
    std::vector<FolderEntry> entries() const;

    // Gives the owner the right to write the file `name` (never through a link). Returns 0 or
    // the system's error number.
    int makeWritable(const std::string &name) const;
    // Removes the file or link `name` (a link to a folder too; its target is not touched).
    int removeFile(const std::string &name) const;
    // Removes the empty sub-folder `name`.
    int removeSubFolder(const std::string &name) const;

private:
    explicit OpenFolder(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace platform
