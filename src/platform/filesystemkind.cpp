#include "platform/filesystemkind.h"

#include <sys/vfs.h>

namespace platform {

namespace {

// Magic numbers of statfs's f_type (linux/magic.h and the file systems' own headers).
constexpr unsigned long fuseMagic = 0x65735546;
constexpr unsigned long networkMagics[] = {
    0x6969,     // NFS
    0x517B,     // SMB (the old smbfs)
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2/3
    0x5346414F, // AFS (OpenAFS)
    0x6B414653, // AFS (kAFS)
    0x73757245, // Coda
    0x01021997, // 9P (v9fs)
    0x00C36400, // Ceph
    0x47504653, // GPFS
    0x0BD00BD0, // Lustre
    0x013111A8, // IBRIX
};

} // namespace

FileSystemFacts fileSystemFacts(const std::string &path)
{
    FileSystemFacts facts;
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0)
        return facts;
    facts.known = true;
    const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL;
    if (type == fuseMagic) {
        facts.kind = FileSystemKind::Fuse;
        return facts;
    }
    for (const unsigned long magic : networkMagics)
        if (type == magic)
            facts.kind = FileSystemKind::Network;
    return facts;
}

} // namespace platform
