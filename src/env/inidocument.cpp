#include "env/inidocument.h"

#include "env/filelock.h"
#include "env/visibletext.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>

namespace {

// A name or value as it can stand in one line of the file.
QString inFileLine(const QString &text) { return VisibleControlCharacters(text, ControlCharacters::BelowSpace); }

// A blank is a space or a control character, as the settings files have always been trimmed.
bool isBlank(QChar c) { return c.unicode() <= 0x20; }

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

namespace {

// Why the settings file at `fileName` cannot be read, or 0. A missing file is no error.
int unreadableReason(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return 0;
    if (info.isDir())
        return EISDIR;
    return info.size() > IniDocument::MaxFileBytes ? EFBIG : 0;
}

} // namespace

IniDocument::IniDocument(const QString &fileName) : m_fileName(fileName)
{
    m_readError = unreadableReason(fileName);
    TextFile file;
    if (m_readError == 0 && QFileInfo::exists(fileName))
        m_readError = readTextFile(fileName, file);
    if (m_readError == 0) {
        parse(file.lines);
        m_encoding = file.encoding;
    }
}

void IniDocument::parse(const QStringList &lines)
{
    m_sections.clear();
    Section *current = nullptr;
    for (const QString &raw : lines) {
        const QStringView line = trimBlanks(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = trimBlanks(line.mid(1, line.size() - 2)).toString();
            // A section that appears twice is one section: its later lines join the first.
            current = findSection(name);
            if (!current) {
                m_sections.push_back(Section{name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        if (!current)
            continue; // stray lines before the first section
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            current->entries.push_back(Entry{line.toString(), QString(), false});
        } else {
            current->entries.push_back(
                Entry{trimBlanks(line.left(equals)).toString(), trimBlanks(line.mid(equals + 1)).toString(), true});
        }
    }
}

QStringList IniDocument::toLines() const
{
    QStringList lines;
    for (const Section &section : m_sections) {
        lines.append(QLatin1Char('[') + section.name + QLatin1Char(']'));
        for (const Entry &entry : section.entries)
            lines.append(entry.hasEquals ? entry.name + QLatin1Char('=') + entry.value : entry.name);
        lines.append(QString());
    }
    return lines;
}

IniDocument::Section *IniDocument::findSection(const QString &name)
{
    for (Section &section : m_sections)
        if (sameName(section.name, name))
            return &section;
    return nullptr;
}

const IniDocument::Section *IniDocument::findSection(const QString &name) const
{
    for (const Section &section : m_sections)
        if (sameName(section.name, name))
            return &section;
    return nullptr;
}

bool IniDocument::hasValue(const QString &section, const QString &key) const
{
    const QString name = inFileLine(key);
    if (const Section *found = findSection(inFileLine(section)))
        for (const Entry &entry : found->entries)
            if (entry.hasEquals && sameName(entry.name, name))
                return true;
    return false;
}

QString IniDocument::value(const QString &section, const QString &key, const QString &fallback) const
{
    // The first of several lines with the same key is the one that counts.
    const QString name = inFileLine(key);
    if (const Section *found = findSection(inFileLine(section)))
        for (const Entry &entry : found->entries)
            if (entry.hasEquals && sameName(entry.name, name))
                return entry.value;
    return fallback;
}

void IniDocument::setValue(const QString &sectionGiven, const QString &keyGiven, const QString &valueGiven)
{
    // What reaches the file stays on its line, whoever gave the text.
    const QString section = inFileLine(sectionGiven);
    const QString key = inFileLine(keyGiven);
    const QString value = inFileLine(valueGiven);
    const bool known = std::any_of(m_changed.begin(), m_changed.end(), [&](const auto &changed) {
        return sameName(changed.first, section) && sameName(changed.second, key);
    });
    if (!known)
        m_changed.emplace_back(section, key);

    Section *target = findSection(section);
    if (!target) {
        m_sections.push_back(Section{section, {}});
        target = &m_sections.back();
    }
    for (Entry &entry : target->entries) {
        if (entry.hasEquals && sameName(entry.name, key)) {
            entry.name = key;
            entry.value = value;
            return;
        }
    }
    target->entries.push_back(Entry{key, value, true});
}

QStringList IniDocument::sectionNames() const
{
    QStringList names;
    for (const Section &section : m_sections)
        names.append(section.name);
    return names;
}

QStringList IniDocument::keys(const QString &section) const
{
    QStringList names;
    if (const Section *found = findSection(inFileLine(section)))
        for (const Entry &entry : found->entries)
            if (entry.hasEquals)
                names.append(entry.name);
    return names;
}

int IniDocument::flush(FilePrivacy privacy)
{
    const FileChangeLock lock(m_fileName);
    if (lock.error())
        return lock.error();

    // The file as it is now, with this copy's changes on top.
    IniDocument merged;
    merged.m_encoding = m_encoding;
    if (const int error = unreadableReason(m_fileName))
        return error;
    if (QFileInfo(m_fileName).exists()) {
        TextFile file;
        if (const int error = readTextFile(m_fileName, file))
            return error;
        merged.parse(file.lines);
        merged.m_encoding = file.encoding;
    }
    for (const auto &[section, key] : m_changed)
        merged.setValue(section, key, value(section, key));

    const QStringList lines = merged.toLines();
    // Written back as it was read. A mark-less Windows-1252 file that has been given a character
    // it cannot hold (a user or folder name) becomes UTF-8 rather than losing the character; a
    // UTF-8 file with a mark becomes UTF-16 for the same reason.
    const TextEncoding encoding = encodingToWrite(lines, merged.m_encoding);
    if (const int error = writeTextFile(m_fileName, lines, encoding, privacy))
        return error;
    m_sections = std::move(merged.m_sections);
    m_encoding = encoding;
    m_changed.clear();
    return 0;
}

bool parseSettingInteger(const QString &text, qint32 *value)
{
    QStringView digits(text);
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits = digits.mid(1);

    int base = 10;
    if (digits.startsWith(u'$')) {
        base = 16;
        digits = digits.mid(1);
    } else if (digits.startsWith(u"0x") || digits.startsWith(u"0X")) {
        base = 16;
        digits = digits.mid(2);
    }
    if (digits.isEmpty())
        return false;

    // Hexadecimal covers all 32 bits ("$FFFFFFFF" is -1); decimal the signed range.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 magnitude = 0;
    for (const QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return false;
    }
    const quint32 bits = negative ? 0u - quint32(magnitude) : quint32(magnitude);
    if (value)
        *value = qint32(bits);
    return true;
}
