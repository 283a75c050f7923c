/*
 * Reads and writes settings through SettingKey entries, on top of the string calls of
 * env/settings.h. Each access selects the key's section, does its work and puts the former section
 * back when the local KeySection goes out of scope. Numbers and flags are stored as text, and
 * nothing here flushes the document.
 */
#include "env/settingkeys.h"

#include "env/inidocument.h"
#include "env/settings.h"

#include <optional>

namespace {

QString nameOf(const SettingKey &key) { return QString::fromLatin1(key.name); }

// The key's own section selected for as long as it lives, when it has one.
class KeySection {
public:
    explicit KeySection(const SettingKey &key)
    {
        // A key without a section leaves the optional empty, so the current section stays
        // selected.
        if (key.section)
            m_section.emplace(QString::fromLatin1(key.section));
    }

private:
    std::optional<ScopedSection> m_section;
};

qint32 numberOr(const QString &text, const SettingKey &key)
{
    qint32 value = 0;
    return parseSettingInteger(text, &value) ? value : SettingFallbackNumber(key);
}

} // namespace

// The former section is saved before the body selects the new one; nested scopes therefore unwind
// in order.
ScopedSection::ScopedSection(const QString &name) : m_before(CurrentSection()) { SelectSection(name); }

ScopedSection::~ScopedSection() { SelectSection(m_before); }

QString SettingText(const SettingKey &key)
{
    const KeySection section(key);
    const QString text = ReadSettingString(nameOf(key));
    // A value stored as empty counts as missing too.
    return text.isEmpty() ? QString::fromUtf8(key.fallback) : text;
}

qint32 SettingNumber(const SettingKey &key)
{
    const KeySection section(key);
    return numberOr(ReadSettingString(nameOf(key)), key);
}

qint32 SettingFallbackNumber(const SettingKey &key)
{
    qint32 value = 0;
    parseSettingInteger(QString::fromLatin1(key.fallback), &value);
    return value;
}

bool SettingFlag(const SettingKey &key) { return SettingNumber(key) != 0; }

void SetSetting(const SettingKey &key, const QString &text)
{
    const KeySection section(key);
    WriteSettingString(nameOf(key), text);
}

void SetSetting(const SettingKey &key, qint32 number) { SetSetting(key, QString::number(number)); }

void SetSettingFlag(const SettingKey &key, bool flag)
{
    SetSetting(key, flag ? QStringLiteral("1") : QStringLiteral("0"));
}
