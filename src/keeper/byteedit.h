#pragma once
// A change of a file's bytes, as a change of the password list makes it where the bytes stand.
#include <QtGlobal>
#include <vector>

// The `oldSize` bytes at `at` (counted in the bytes as they were before any of the edits) became
// `newSize` bytes. Edits of one change are in order of `at` and do not overlap; an append is an
// edit at the old end with `oldSize` 0.
struct ByteEdit {
    qsizetype at = 0;
    qsizetype oldSize = 0;
    qsizetype newSize = 0;
};
using ByteEdits = std::vector<ByteEdit>;
