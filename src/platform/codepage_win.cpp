#include "platform/codepage.h"

#include <climits>
#include <stdexcept>
#include <windows.h>

namespace platform {

unsigned ansiCodePage() { return GetACP(); }

namespace {

// The conversion calls count in int; a text beyond that is refused rather than cut.
int callSize(size_t size)
{
    if (size > INT_MAX)
        throw std::length_error("text too long for the code page conversion");
    return static_cast<int>(size);
}

} // namespace

std::u16string fromAnsi(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    const int size = callSize(bytes.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (units <= 0)
        return {};
    std::u16string text(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, reinterpret_cast<wchar_t *>(text.data()), units);
    return text;
}

std::string toAnsi(std::u16string_view text, bool *lossless)
{
    std::string bytes;
    if (!text.empty()) {
        const auto *units = reinterpret_cast<const wchar_t *>(text.data());
        const int size = callSize(text.size());
        const int length = WideCharToMultiByte(CP_ACP, 0, units, size, nullptr, 0, nullptr, nullptr);
        if (length > 0) {
            bytes.resize(static_cast<size_t>(length));
            WideCharToMultiByte(CP_ACP, 0, units, size, bytes.data(), length, nullptr, nullptr);
        }
    }
    // Windows puts a close letter in place of one the code page lacks ("l" for "ł") without saying
    // so; reading the bytes back shows every such change.
    if (lossless)
        *lossless = fromAnsi(bytes) == text;
    return bytes;
}

} // namespace platform
