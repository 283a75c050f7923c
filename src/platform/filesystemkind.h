#pragma once
// What kind of file system holds a folder, as far as it matters to files that several machines
// share: whether the file watcher sees changes that other machines make, and whether locks taken
// there bind other machines too.
#include <string>

namespace platform {

enum class FileSystemKind {
    Local,   // a disk of this machine (or memory): one kernel sees every change and every lock
    Network, // a file server reached by the kernel (NFS, SMB/CIFS, ...): the server keeps locks
    Fuse,    // a file system in user space (sshfs, smbnetfs, ...): locks stay on this machine
};

struct FileSystemFacts {
    FileSystemKind kind = FileSystemKind::Local;
    // The folder could be looked at (else the answers below are those of a local disk).
    bool known = false;

    // Whether the file watcher (inotify) sees a change another machine makes there.
    bool watcherSeesOtherMachines() const { return kind == FileSystemKind::Local; }
    // Whether a file's device, inode and times tell each version of it from the next: a local
    // kernel's own inode numbers and nanosecond change times do; a file server's or a FUSE file
    // system's may repeat them (sshfs makes inode numbers up, SFTP keeps whole seconds).
    bool identityTellsVersions() const { return kind == FileSystemKind::Local; }
    // Whether a lock taken with flock or fcntl there also holds off other machines, and is freed
    // when its holder dies or loses its connection.
    bool locksBindOtherMachines() const { return kind != FileSystemKind::Fuse; }
};

// The facts of the file system that holds `path` (a file or folder that exists), in the system's
// own encoding.
FileSystemFacts fileSystemFacts(const std::string &path);

} // namespace platform
