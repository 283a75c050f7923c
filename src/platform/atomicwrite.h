#pragma once
// Whole-file replacement that never leaves a half-written file: the bytes go to a temporary file
// beside the target, which is then renamed over it.
#include <cstddef>
#include <string>

namespace platform {

enum class FileAccess { Shared, OwnerOnly };

// Writes `bytes` to `path` (a path in the system's own encoding), replacing the file whole.
// Returns 0 on success, else the system's error number; the old file is then untouched.
int writeFileAtomically(const std::string &path, const char *data, size_t size, FileAccess access);

} // namespace platform
