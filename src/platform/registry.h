#pragma once
// Read-only view of the Windows registry. Keys are named by a root and a path with backslashes
// ("Network\\Logon"); names compare without regard to case as on Windows.
#include <map>
#include <string>
#include <vector>

namespace platform {

enum class RegistryRoot { LocalMachine, CurrentUser };

enum class RegistryValueKind { Missing, Text, NotText };

struct RegistryValue {
    RegistryValueKind kind = RegistryValueKind::Missing;
    std::u16string text; // set when kind is Text
};

class RegistryReader {
public:
    virtual ~RegistryReader() = default;
    // True when the key exists and can be opened for reading. Never creates it.
    virtual bool keyExists(RegistryRoot root, const std::u16string &path) const = 0;
    virtual RegistryValue readValue(RegistryRoot root, const std::u16string &path,
                                    const std::u16string &name) const = 0;
    virtual std::vector<std::u16string> subKeyNames(RegistryRoot root, const std::u16string &path) const = 0;
};

// The registry the program reads: this machine's, unless a test has put another in its place.
const RegistryReader &currentRegistry();
// Replaces the registry for tests; nullptr brings back this machine's.
void setRegistryForTests(const RegistryReader *registry);

// A key or value name as the registry compares it: without regard to case, and without a closing
// backslash.
std::u16string foldRegistryName(const std::u16string &name);

// A registry held in memory, filled by tests to reach every branch of the algorithms that read it.
class MemoryRegistry : public RegistryReader {
public:
    void addKey(RegistryRoot root, const std::u16string &path);
    void setText(RegistryRoot root, const std::u16string &path, const std::u16string &name,
                 const std::u16string &value);
    void setNotText(RegistryRoot root, const std::u16string &path, const std::u16string &name);

    bool keyExists(RegistryRoot root, const std::u16string &path) const override;
    RegistryValue readValue(RegistryRoot root, const std::u16string &path, const std::u16string &name) const override;
    std::vector<std::u16string> subKeyNames(RegistryRoot root, const std::u16string &path) const override;

private:
    struct Key {
        std::u16string displayPath;
        std::map<std::u16string, RegistryValue> values; // by upper-cased name
    };
    std::map<std::pair<int, std::u16string>, Key> m_keys; // by root and upper-cased path, in path order
};

} // namespace platform
