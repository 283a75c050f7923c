/*
 * Holds a registry in one ordered map whose keys pair the root with the folded path, so that
 * lookups ignore case and closing backslashes. The setters call addKey first, which fills in
 * missing parents, and the readers fold their arguments the same way before they look. Each key
 * also keeps the spelling it was first added with, because subKeyNames hands out names as written,
 * not in upper case.
 */
#include "platform/registry.h"

namespace platform {

// Only a to z are raised; a letter such as å must match exactly.
std::u16string foldRegistryName(const std::u16string &name)
{
    std::u16string out = name;
    for (char16_t &c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    while (!out.empty() && out.back() == u'\\')
        out.pop_back();
    return out;
}

void MemoryRegistry::addKey(RegistryRoot root, const std::u16string &path)
{
    // Every parent exists too, as in the real registry.
    std::u16string trimmed = path;
    while (!trimmed.empty() && trimmed.back() == u'\\')
        trimmed.pop_back();
    size_t pos = 0;
    while (true) {
        pos = trimmed.find(u'\\', pos);
        const std::u16string part = trimmed.substr(0, pos);
        // The subscript creates a new key: "Network\Logon" first makes "Network", then the whole
        // path. A key already there keeps its values and its first spelling.
        Key &key = m_keys[{static_cast<int>(root), foldRegistryName(part)}];
        if (key.displayPath.empty())
            key.displayPath = part;
        if (pos == std::u16string::npos)
            break;
        ++pos;
    }
}

void MemoryRegistry::setText(RegistryRoot root, const std::u16string &path, const std::u16string &name,
                             const std::u16string &value)
{
    addKey(root, path);
    m_keys[{static_cast<int>(root), foldRegistryName(path)}].values[foldRegistryName(name)] = {RegistryValueKind::Text,
                                                                                               value};
}

void MemoryRegistry::setNotText(RegistryRoot root, const std::u16string &path, const std::u16string &name)
{
    addKey(root, path);
    m_keys[{static_cast<int>(root), foldRegistryName(path)}].values[foldRegistryName(name)] = {
        RegistryValueKind::NotText, {}};
}

bool MemoryRegistry::keyExists(RegistryRoot root, const std::u16string &path) const
{
    return m_keys.count({static_cast<int>(root), foldRegistryName(path)}) > 0;
}

RegistryValue MemoryRegistry::readValue(RegistryRoot root, const std::u16string &path, const std::u16string &name) const
{
    const auto key = m_keys.find({static_cast<int>(root), foldRegistryName(path)});
    if (key == m_keys.end())
        return {};
    const auto value = key->second.values.find(foldRegistryName(name));
    return value == key->second.values.end() ? RegistryValue{} : value->second;
}

std::vector<std::u16string> MemoryRegistry::subKeyNames(RegistryRoot root, const std::u16string &path) const
{
    // The added backslash keeps "Network" from matching "Networks\Logon".
    const std::u16string prefix = foldRegistryName(path) + u"\\";
    std::vector<std::u16string> names;
    for (const auto &[id, key] : m_keys) {
        if (id.first != static_cast<int>(root) || id.second.size() <= prefix.size() ||
            id.second.compare(0, prefix.size(), prefix) != 0)
            continue;
        // A further backslash means a deeper key, whose parent has an entry of its own. Folding
        // keeps the length, so the prefix length cuts the display path too.
        if (id.second.find(u'\\', prefix.size()) == std::u16string::npos)
            names.push_back(key.displayPath.substr(prefix.size()));
    }
    return names;
}

} // namespace platform
