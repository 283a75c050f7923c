#pragma once
// The in-memory INI document behind the settings files.
//
// Reading: every line is stripped of leading and trailing blanks; empty lines and lines that
// begin with ";" are dropped; "[name]" starts a section (name stripped of blanks); any other line
// belongs to the current section, with the blanks on both sides of its first "=" removed; lines
// before the first section are dropped. Section and key names compare without regard to case;
// a key's value is the text after the first "=".
// Writing: each section as "[name]", its lines in order, then one empty line; CR LF line ends;
// in the encoding the file was read in (a new file: UTF-8 without a mark).
// Whatever a caller sets, a section name, key or value never carries a line break or another
// control character into the file: they are replaced by characters that show them (see
// visibletext.h; a line feed becomes "␊", a tab "␉"), so that a value can never end its line and
// start a section or key of its own. The lookups apply the same replacement to the names they are
// given, so a name set with such a character is found again by the same name.
#include "env/textlines.h"

#include <QString>
#include <QStringList>
#include <vector>

class IniDocument {
public:
    IniDocument() = default;
    // Reads `fileName` when it exists; otherwise, or when it cannot be read, the document starts
    // empty. Nothing is written.
    explicit IniDocument(const QString &fileName);

    const QString &fileName() const { return m_fileName; }
    TextEncoding encoding() const { return m_encoding; }

    // Replaces the content with what `lines` say, by the reading rules above.
    void parse(const QStringList &lines);
    // The document as the lines of its file.
    QStringList toLines() const;

    bool hasValue(const QString &section, const QString &key) const;
    // The value of `key` in `section`, or `fallback` when the key is missing.
    QString value(const QString &section, const QString &key, const QString &fallback = QString()) const;
    // Sets `key` in `section`; a new key goes to the end of its section, a new section to the end.
    // Control characters in all three are replaced by visible ones (see above).
    void setValue(const QString &section, const QString &key, const QString &value);

    QStringList sectionNames() const;
    // The key names of `section`, in order (lines without "=" are not keys).
    QStringList keys(const QString &section) const;

    // Writes this document's changes to its file. Another copy of the program may have written the
    // file since it was read, so only the keys set here since the last flush are written, onto the
    // file as it is now, under the file's change lock; afterwards the document holds what the file
    // holds. A file that exists but cannot be read is not written over. Returns 0 or the system's
    // error number; the file is then as it was.
    int flush(FilePrivacy privacy = FilePrivacy::OwnerOnly);
    // True when keys were set since the document was read or last flushed.
    bool hasChanges() const { return !m_changed.empty(); }
    // Why the file could not be read when the document was opened (a system error number), or 0.
    // Such a file is never written over.
    int readError() const { return m_readError; }

    // A settings file is a few kilobytes; one far beyond this is not one, and is neither read nor
    // written over.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

private:
    struct Entry {
        QString name; // key, or the whole line when it has no "="
        QString value;
        bool hasEquals = true;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;

    QString m_fileName;
    TextEncoding m_encoding = TextEncoding::Utf8;
    int m_readError = 0;
    std::vector<Section> m_sections;
    // Section and key of every value set since the last read or flush, in the order first set.
    std::vector<std::pair<QString, QString>> m_changed;
};

// Integer and yes/no forms of a value: decimal, or hexadecimal with a "0x" or "$" prefix, within
// 32 bits. Returns false when the text is not such a number.
bool parseSettingInteger(const QString &text, qint32 *value);
