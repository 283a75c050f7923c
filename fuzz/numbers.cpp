// The number box and the reserve count read any text with StrToInt: a text is either refused
// with a KodeskrinError or stands for exactly the number Qt's own conversion finds in it.
// The server settings, written into a settings file read from any bytes and read back through the
// file's bytes, come back as they were typed with the blanks at both ends of each text trimmed, as
// the settings format trims them. Texts the one-line format cannot hold are left out of that
// comparison: a text with a CR or LF, and a password whose stored form holds one.
#include "fuzzsupport.h"

#include "env/common.h"
#include "env/errors.h"
#include "env/inidocument.h"
#include "env/scrambler.h"
#include "env/settings.h"
#include "env/visibletext.h"
#include "transfer/serversettings.h"

#include <array>
#include <optional>

namespace {

// The value of `text` when it has the shape of a number ("-" first, then "$", "0x" or "0X" for
// hexadecimal, then digits of the base) and fits in 32 bits (any 32 bits in hexadecimal, the signed
// range in decimal); nullopt otherwise. Worked out by Qt's conversion, not the program's.
std::optional<qint32> expectedValue(const QString &text)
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
    for (const QChar c : digits) {
        const bool decimal = c >= u'0' && c <= u'9';
        const bool hex = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!decimal && !(hex && base == 16))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok, base);
    const qulonglong limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    if (!ok || magnitude > limit)
        return std::nullopt;
    return qint32(negative ? 0u - quint32(magnitude) : quint32(magnitude));
}

void checkNumber(const QString &text)
{
    std::optional<qint32> read;
    try {
        read = StrToInt(text);
    } catch (const KodeskrinError &) {
    }
    FUZZ_CHECK(read == expectedValue(text), "the number read is not the one the text stands for");
    if (!read)
        return;
    FUZZ_CHECK(StrToInt(QString::number(*read)) == *read, "a number does not read back from its decimal form");
}

QString trimmedBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString fieldText(const QByteArray &bytes, bool utf16)
{
    if (!utf16)
        return QString::fromUtf8(bytes);
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

bool sameRecord(const ServerSettings &a, const ServerSettings &b)
{
    return a.name == b.name && a.server == b.server && a.folder == b.folder && a.username == b.username &&
           a.password == b.password && a.port == b.port && a.ssl == b.ssl;
}

// Input: the number text, an options byte (yes/no, texts as UTF-16 units, which server), the six
// texts of the record, then the bytes of the settings file the record is written into.
void checkServerSettings(InputFields &input)
{
    static const std::array<QString, 7> tags{"FTP", "HTTP", "LOG", "CFG", "SMB", "MAIL", "RDP"};
    const uint8_t options = input.nextByte();
    const QString &tag = tags[(options >> 2) % tags.size()];
    const bool utf16 = options & 2;
    ServerSettings typed;
    typed.ssl = options & 1;
    for (QString *text : {&typed.name, &typed.server, &typed.folder, &typed.username, &typed.password, &typed.port})
        *text = fieldText(input.next(), utf16);

    TextEncoding read = TextEncoding::Utf8;
    IniDocument &document = *SettingsDocument();
    document = IniDocument();
    document.parse(splitLines(decodeText(input.rest(), &read)));
    SelectStandardSection();
    const QString previousPassword = ReadServerSettings(tag).password;
    FUZZ_CHECK(CurrentSection() == QLatin1String("STANDARD"), "reading left another section current");

    // A password whose stored form holds a control character (a line break would split its line)
    // is refused, and the stored one stays.
    const QString stored = ScrambleText(typed.password);
    const bool storable = VisibleControlCharacters(stored, ControlCharacters::BelowSpace) == stored;
    FUZZ_CHECK(WriteServerSettings(tag, typed) == storable, "a password was stored that the file cannot keep, or "
                                                            "one was refused that it can");
    FUZZ_CHECK(CurrentSection() == QLatin1String("STANDARD"), "writing left another section current");
    const QStringList lines = document.toLines();
    const QByteArray written = encodeLines(lines, encodingAsWritten(lines, read));
    document = IniDocument();
    document.parse(splitLines(decodeText(written, nullptr)));
    const ServerSettings back = ReadServerSettings(tag);

    // Every text stays on its line: its control characters come back shown, not as they were.
    ServerSettings expected = typed;
    if (!storable)
        expected.password = previousPassword;
    for (QString *text : {&expected.name, &expected.server, &expected.folder, &expected.username, &expected.port})
        *text = trimmedBlanks(VisibleControlCharacters(*text, ControlCharacters::BelowSpace));
    FUZZ_CHECK(sameRecord(back, expected), "the server settings changed on their way through the file");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    openThrowAwaySettings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputFields input(data, size);
    checkNumber(QString::fromUtf8(input.next()));
    checkServerSettings(input);
    return 0;
}
