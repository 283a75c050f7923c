#pragma once
// The system's ANSI code page: on Windows, a text file without a byte-order mark is read and
// written in it. (Elsewhere the text layer has its own rule for such files and does not use
// these calls.)
#include <string>
#include <string_view>

namespace platform {

#ifdef _WIN32
// The number of the code page (1252 on Western European systems).
unsigned ansiCodePage();
// `bytes` in the code page, as UTF-16 (std::length_error beyond 2 GB, as for `toAnsi`). Bytes that the code page does
// not define become U+FFFD (or the code page's own stand-in), as Windows converts them.
std::u16string fromAnsi(std::string_view bytes);
// `text` in the code page. A character that it cannot hold is written as Windows writes it (a
// close letter or "?"); `lossless`, when given, tells whether the bytes read back as `text`.
std::string toAnsi(std::u16string_view text, bool *lossless = nullptr);
#endif

} // namespace platform
