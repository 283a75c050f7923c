// A settings file read from any bytes. Written back as the settings writer does it, and read
// again, it holds the same sections, keys and values, and a second round gives the same bytes.
// Every value, and the whole text, is also read as an integer: a text taken for a number stands
// for the number that reads back from its decimal form, and the typed accessors of the settings
// module agree with the document they read.
#include "fuzzsupport.h"

#include "env/inidocument.h"
#include "env/settings.h"

namespace {

void checkInteger(const QString &text)
{
    qint32 value = 0;
    if (!parseSettingInteger(text, &value))
        return;
    qint32 back = 0;
    FUZZ_CHECK(parseSettingInteger(QString::number(value), &back) && back == value,
               "a number does not read back from its decimal form");
}

IniDocument parsed(const QString &text)
{
    IniDocument document;
    document.parse(splitLines(text));
    return document;
}

QByteArray writtenBack(const IniDocument &document, TextEncoding read)
{
    const QStringList lines = document.toLines();
    return encodeLines(lines, encodingAsWritten(lines, read));
}

void checkSameContent(const IniDocument &a, const IniDocument &b)
{
    // The lines stand for every section, key and value in order; comparing them is linear, where
    // looking every key up would make large inputs slow to fuzz.
    FUZZ_CHECK(a.sectionNames() == b.sectionNames(), "sections changed");
    FUZZ_CHECK(a.toLines() == b.toLines(), "the lines of the file changed");
}

// The settings module's accessors on `document`, section by section.
void checkAccessors(const IniDocument &document)
{
    *SettingsDocument() = document;
    for (const QString &section : document.sectionNames()) {
        SelectSection(section);
        // Each look-up is linear: the first keys of a section show what the accessors do.
        for (const QString &key : document.keys(section).mid(0, 16)) {
            const QString text = document.value(section, key);
            checkInteger(text);
            qint32 value = 0;
            const bool number = parseSettingInteger(text, &value);
            FUZZ_CHECK(ReadSettingString(key) == text, "the text accessor reads another value");
            FUZZ_CHECK(ReadSettingInteger(key) == (number ? value : 0), "the integer accessor reads another value");
            FUZZ_CHECK(ReadSettingBool(key) == (number && value != 0), "the yes/no accessor reads another value");
        }
    }
    SelectStandardSection();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    openThrowAwaySettings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TextEncoding read = TextEncoding::Utf8;
    const QString text = decodeText(fuzzBytes(data, size), &read);
    checkInteger(text);
    const IniDocument document = parsed(text);
    const QByteArray written = writtenBack(document, read);

    TextEncoding reread = TextEncoding::Utf8;
    const IniDocument again = parsed(decodeText(written, &reread));
    checkSameContent(document, again);
    FUZZ_CHECK(writtenBack(again, reread) == written, "a second write differs");
    checkAccessors(again);
    return 0;
}
