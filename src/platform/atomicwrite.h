#pragma once
// Whole-file replacement that never leaves a half-written file: the bytes go to a temporary file
// beside the target, which is synced and renamed over it; the folder is synced after the rename,
// so that the new name survives a power cut too.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Who may read and write a file the program makes.
// Where a group shares the folder, every file but a person's own (OwnerOnly) is made read-write
// for the folder's group and for no one else.
enum class FileAccess {
    Shared,      // elsewhere as the user's umask says (an existing file keeps its mode): the log
    OwnerOnly,   // the owner alone, wherever it lies: a person's own key and settings
    FolderGroup, // elsewhere the owner alone: the list and its files
};

// The mode and group a new file gets in `folder` for `access`. A folder counts as shared by a
// group when its group may write it, when it is setgid, or when it has a default access list.
struct NewFileMode {
    unsigned mode = 0600;
    bool forGroup = false; // read-write for the folder's group
    long long group = -1;  // the group to give the file (-1: leave it as made)
};
NewFileMode newFileModeIn(const std::string &folder, FileAccess access);
// Gives the open new file `fd` the mode and group of `mode`. Returns 0 or the system's error; a
// group that cannot be given (the user is not its member) makes the file the owner's alone.
int applyNewFileMode(int fd, const NewFileMode &mode);
// The folder part of `path` ("." for a bare name).
std::string folderOfPath(const std::string &path);

// Writes `bytes` to `path` (a path in the system's own encoding), replacing the file whole.
// Returns 0 on success, else the system's error number; the old file is then untouched.
// A `path` that is a symbolic link is written through to the file it leads to (see
// resolveWriteTarget), which keeps its own mode; a link that may not be followed gives ELOOP.
//
// The temporary file is named so that no person would choose the name and so that a leftover of
// a write that was cut off (a killed process, a power cut) can be told apart from everything else
// in the folder: a leading dot (hidden), the target's file name, a fixed marker, the writer's
// host and process number and random letters, as in
//   .passordliste.txt~kodeskrin-uferdig~pc17~4711~Xa3kQ9bZ
// A name needs all its parts to count as a leftover: the user's "passordliste.txt.backup", or a
// "passordliste.txt.Ab12Cd" of their own, never does.
int writeFileAtomically(const std::string &path, const char *data, size_t size, FileAccess access);

// Where a file written piece by piece (writeFileAtomicallyWith) puts its bytes: the temporary file.
// Each call returns 0 or the system's error number.
class FileSink {
public:
    virtual ~FileSink() = default;
    // Appends `size` bytes.
    virtual int write(const char *data, size_t size) = 0;
};
// writeFileAtomically for bytes that `fill` gives the sink in order. A non-zero answer of `fill`
// is the error returned; the old file is then untouched.
int writeFileAtomicallyWith(const std::string &path, FileAccess access, const std::function<int(FileSink &)> &fill);

// Replacing a long file frees its cached pages and gives its blocks back: several milliseconds for
// tens of megabytes, spent in the rename (or in the last close of the old file). While a
// DeferredFileRelease lives on a thread, a long file that a write there replaces is held through
// the rename instead, and so is any FileOfVersion that goes there; all of them are let go on a
// thread of their own when the DeferredFileRelease ends. Made before a lock is taken, it ends
// after the lock is released: neither the write nor the next writer waits for the old file.
// Whatever is still being let go when the program ends is let go before it exits.
class DeferredFileRelease {
public:
    DeferredFileRelease();
    ~DeferredFileRelease();
    DeferredFileRelease(const DeferredFileRelease &) = delete;
    DeferredFileRelease &operator=(const DeferredFileRelease &) = delete;

    // The open file `fd` to let go at the end of the innermost DeferredFileRelease of this thread;
    // without one it is closed at once.
    static void hold(int fd);

private:
    std::vector<int> m_held;
    DeferredFileRelease *m_outer;
};

// Makes sure the file `path` exists and is readable by its owner only, for a file that another
// writer (a PDF printer) fills afterwards: made empty when it is not there, its mode set to 0600
// when it is. A symbolic link is refused (ELOOP). Returns 0 or the system's error number.
int prepareOwnerOnlyFile(const std::string &path);

// Removes the file `path` and syncs its folder, so that the removal survives a power cut. Returns 0
// (also when there was no file) or the system's error number.
int removeFileDurably(const std::string &path);

// Renames `from` to `to` (in the same folder, replacing `to`) and syncs the folder, so that the
// rename survives a power cut. Returns 0 or the system's error number.
int renameFileDurably(const std::string &from, const std::string &to);

// Where a write of `path` lands. A path that is not a symbolic link is written where it is. A
// link is written through to its final target, in the target's folder, when that target is a
// regular file with the link's own file name (a list reached through a link to a shared folder
// stays the one list every copy works on). Any other link (dangling, in a loop, to a folder, to a
// file of another name such as a start-up script) is refused with ELOOP, so that a planted link
// never makes the program write over what it points at, nor fork the file silently.
struct WriteTarget {
    std::string path; // the file that is replaced: `path` itself or the link's target
    int error = 0;    // ELOOP for a link that is not followed
};
WriteTarget resolveWriteTarget(const std::string &path);

// Removes the temporary files that this program's cut-off writes of `path` left beside the file
// its writes land on. Only names of the exact form above for that file are looked at, and only
// regular files among them are removed; one whose host is this machine and whose process still
// runs is kept, since it may be a write in progress. The caller holds the file's change lock, so
// that no other copy of the program writes the file meanwhile. Returns the paths removed.
std::vector<std::string> removeLeftoverWrites(const std::string &path);

// A failing device for tests: while set, the function is asked before every write of a file's
// bytes with the target path and the bytes already written; a non-zero answer is the system error
// that write fails with.
using WriteFault = std::function<int(const std::string &path, size_t bytesWritten)>;
void setWriteFaultForTests(WriteFault fault);

// What tells one version of a file from the next: every write renames a new file into place, so
// the identity changes with each write even when size and time stay the same.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileIdentity &) const = default;
};
FileIdentity fileIdentity(const std::string &path);

// The file `path` open for reading, only while it is the version `identity` describes (checked on
// the open file, so that a rename meanwhile is seen). Closed when it goes, or held by the
// thread's DeferredFileRelease (a write may have replaced it meanwhile).
class FileOfVersion {
public:
    FileOfVersion(const std::string &path, const FileIdentity &identity);
    ~FileOfVersion();
    FileOfVersion(const FileOfVersion &) = delete;
    FileOfVersion &operator=(const FileOfVersion &) = delete;
    // -1 when the file is not that version (or cannot be opened).
    int descriptor() const { return m_fd; }
    // Lets the file go now, while it still has its name (over SMB a file held open cannot be
    // replaced, not even by the program that holds it).
    void close();

private:
    int m_fd = -1;
};

} // namespace platform
