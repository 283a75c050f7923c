#include "platform/registry.h"

#include "platform/widetext.h"

#include <iterator>
#include <windows.h>

namespace platform {

namespace {

HKEY rootKey(RegistryRoot root) { return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// A key opened for reading, closed when it goes.
class OpenKey {
public:
    OpenKey(RegistryRoot root, const std::u16string &path)
    {
        if (RegOpenKeyExW(rootKey(root), wide(path), 0, KEY_READ, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~OpenKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;

    HKEY handle() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// The registry of this machine through the Windows calls. Keys are opened for reading only and are
// never created.
class WindowsRegistry : public RegistryReader {
public:
    bool keyExists(RegistryRoot root, const std::u16string &path) const override
    {
        return OpenKey(root, path).handle() != nullptr;
    }

    RegistryValue readValue(RegistryRoot root, const std::u16string &path, const std::u16string &name) const override
    {
        const OpenKey key(root, path);
        if (!key.handle())
            return {};
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(key.handle(), wide(name), nullptr, &type, nullptr, &size);
        std::u16string buffer;
        // The value may grow between the two calls; ask again until it fits.
        while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                return {RegistryValueKind::NotText, {}};
            buffer.assign(size / sizeof(char16_t) + 1, u'\0');
            size = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
            status = RegQueryValueExW(key.handle(), wide(name), nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()),
                                      &size);
            if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
                // The stored text need not end with a null, and may carry several.
                buffer.resize(size / sizeof(char16_t));
                const size_t end = buffer.find(u'\0');
                if (end != std::u16string::npos)
                    buffer.resize(end);
                return {RegistryValueKind::Text, buffer};
            }
        }
        return {};
    }

    std::vector<std::u16string> subKeyNames(RegistryRoot root, const std::u16string &path) const override
    {
        std::vector<std::u16string> names;
        const OpenKey key(root, path);
        if (!key.handle())
            return names;
        // A key name has at most 255 characters.
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = static_cast<DWORD>(std::size(name));
            const LSTATUS status =
                RegEnumKeyExW(key.handle(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS)
                break;
            names.push_back(fromWide(name, length));
        }
        return names;
    }
};

const RegistryReader *g_testRegistry = nullptr;

} // namespace

const RegistryReader &currentRegistry()
{
    static const WindowsRegistry machine;
    return g_testRegistry ? *g_testRegistry : machine;
}

void setRegistryForTests(const RegistryReader *registry) { g_testRegistry = registry; }

} // namespace platform
