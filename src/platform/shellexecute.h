#pragma once
// The Windows shell's open action, which starts a program or opens a document, folder or web
// address with the program the user has chosen for it.
#include <string>

namespace platform {

#ifdef _WIN32
// ShellExecuteW with the default action for `file`, passing `parameters` and the working folder
// `folder` (either may be empty), in a normally shown window with no owner window. What the shell
// answers is not looked at: a failure shows nothing and reports nothing.
void shellOpen(const std::u16string &file, const std::u16string &parameters, const std::u16string &folder);
#endif

} // namespace platform
