#pragma once
// Whole-file replacement that never leaves a half-written file: the bytes go to a temporary file
// beside the target, which is synced and renamed over it; the folder is synced after the rename,
// so that the new name survives a power cut too.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class FileAccess { Shared, OwnerOnly };

// Writes `bytes` to `path` (a path in the system's own encoding), replacing the file whole.
// Returns 0 on success, else the system's error number; the old file is then untouched.
int writeFileAtomically(const std::string &path, const char *data, size_t size, FileAccess access);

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

} // namespace platform
