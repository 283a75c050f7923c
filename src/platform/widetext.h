#pragma once
// UTF-16 texts as the Windows calls take them: on Windows a wchar_t is one UTF-16 code unit, so
// the program's texts pass as they are. Only for the Windows implementations.
#include <string>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows texts are UTF-16");

namespace platform {

inline const wchar_t *wide(const std::u16string &text) { return reinterpret_cast<const wchar_t *>(text.c_str()); }

// `text` itself, or no text at all where a Windows call takes a null pointer for "none".
inline const wchar_t *wideOrNull(const std::u16string &text) { return text.empty() ? nullptr : wide(text); }

inline std::u16string fromWide(const wchar_t *text, size_t length)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text), length);
}

} // namespace platform
