#pragma once
// Keeps the process's memory, where the passwords and keys of an open list live, out of core
// dumps: no core file is written when the process crashes or is sent SIGQUIT, and other
// programs of the same user cannot read its memory through /proc or attach a debugger to it.

namespace platform {

// Called first thing at start. Returns 0, or the system's error number of what could not be set.
int forbidCoreDumps();

} // namespace platform
