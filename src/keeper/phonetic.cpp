/*
 * Turns text into Norwegian spelling words, one line per UTF-16 code unit. PhoneticLines walks the
 * text and hands each unit to spellCodeUnit, which picks a letter or digit word by its offset in a
 * table, then searches the named characters, and otherwise falls back to the character with its
 * decimal code. HasPhoneticWord repeats those tests without building the text, so the two must be
 * changed together. The tables are constant, and the functions keep no state between calls.
 */
#include "keeper/phonetic.h"

#include <array>

namespace {

// One word serves a letter in both cases.
const std::array<QStringView, 26> letterWords{
    u"Alfa",    u"Bravo", u"Charlie", u"Delta",  u"Echo",     u"Foxtrot", u"Golf",   u"Hotel",  u"India",
    u"Juliett", u"Kilo",  u"Lima",    u"Mike",   u"November", u"Oscar",   u"Papa",   u"Quebec", u"Romeo",
    u"Sierra",  u"Tango", u"Uniform", u"Viktor", u"Whiskey",  u"X-ray",   u"Yankee", u"Zulu",
};

// Indexed by the digit's value, so the order must stay 0 to 9.
const std::array<QStringView, 10> numberWords{
    u"Null", u"En", u"To", u"Tre", u"Fire", u"Fem", u"Seks", u"Sju", u"Åtte", u"Ni",
};

// The Norwegian letters and the punctuation that has a name of its own.
struct NamedCharacter {
    char16_t unit;
    QStringView line;
};

// The size is written out by hand and must follow the entries. Too small does not compile; too
// large leaves trailing entries with unit 0 and a null line.
const std::array<NamedCharacter, 35> namedCharacters{{
    {u'æ', u"Ægir"},
    {u'ø', u"Ørnulf"},
    {u'å', u"Ågot"},
    {u'Æ', u"stor Ægir"},
    {u'Ø', u"stor Ørnulf"},
    {u'Å', u"stor Ågot"},
    {u' ', u"mellomrom"},
    {u'!', u"utropstegn"},
    {u'"', u"hermetegn"},
    {u'#', u"firkant"},
    {u'$', u"dollartegn"},
    {u'%', u"prosent"},
    {u'\'', u"apostrof"},
    {u'(', u"parentes start"},
    {u')', u"parentes slutt"},
    {u'*', u"stjerne"},
    {u'+', u"pluss"},
    {u',', u"komma"},
    {u'-', u"bindestrek"},
    {u'.', u"punktum"},
    {u'/', u"skråstrek (slash)"},
    {u':', u"kolon"},
    {u';', u"semikolon"},
    {u'<', u"vinkelparentes start"},
    {u'=', u"erlik"},
    {u'>', u"vinkelparentes slutt"},
    {u'?', u"spørsmåltegn"},
    {u'@', u"krøllalfa"},
    {u'[', u"hakeparentes start"},
    {u'\\', u"bakoverstrek (backslash)"},
    {u']', u"hakeparentes slutt"},
    {u'_', u"understrek (underscore)"},
    {u'{', u"klammeparentes start"},
    {u'}', u"klammeparentes slutt"},
    {u'£', u"pundtegn"},
}};

// A null view means no name. Callers test isNull(), so a listed character must have a non-null
// line.
QStringView namedCharacter(char16_t unit)
{
    for (const NamedCharacter &named : namedCharacters)
        if (named.unit == unit)
            return named.line;
    return {};
}

QString spellCodeUnit(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit >= u'a' && unit <= u'z')
        return letterWords[unit - u'a'].toString();
    // The offset from 'A' picks the same word as the small letter: 'C' gives index 2, "stor
    // Charlie".
    if (unit >= u'A' && unit <= u'Z')
        return QStringLiteral("stor ") + letterWords[unit - u'A'].toString();
    if (unit >= u'0' && unit <= u'9')
        return QStringLiteral("tallet ") + numberWords[unit - u'0'].toString();
    // Characters missing from the table, such as '&', fall through and become "tegnet & (38)".
    if (const QStringView name = namedCharacter(unit); !name.isNull())
        return name.toString();
    // Anything else is shown as it is, with its code, so that look-alikes can still be told apart.
    return QStringLiteral("tegnet ") + c + QStringLiteral(" (") + QString::number(unit) + QLatin1Char(')');
}

} // namespace

bool HasPhoneticWord(QChar c)
{
    const char16_t unit = c.unicode();
    // The same ranges as in spellCodeUnit; a range added to only one of them would make this
    // answer disagree with the line shown.
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') ||
           !namedCharacter(unit).isNull();
}

QStringList PhoneticLines(const QString &text)
{
    QStringList lines;
    lines.reserve(text.size() + 2);
    // "aB7" gives "aB7", an empty line, "Alfa", "stor Bravo" and "tallet Sju"; an empty text still
    // gives two empty lines. A character outside the basic plane is two code units and so gets two
    // lines, each with a surrogate's code.
    lines << text << QString();
    for (const QChar c : text)
        lines << spellCodeUnit(c);
    return lines;
}

// Written out apart from letterWords, so a word changed there does not change here.
QStringList AlphabetCardLines()
{
    // The card has its own wording: "Victor" with a c, and a colon after the Norwegian letters.
    return {
        QStringLiteral("A - Alfa"),    QStringLiteral("B - Bravo"),    QStringLiteral("C - Charlie"),
        QStringLiteral("D - Delta"),   QStringLiteral("E - Echo"),     QStringLiteral("F - Foxtrot"),
        QStringLiteral("G - Golf"),    QStringLiteral("H - Hotel"),    QStringLiteral("I - India"),
        QStringLiteral("J - Juliett"), QStringLiteral("K - Kilo"),     QStringLiteral("L - Lima"),
        QStringLiteral("M - Mike"),    QStringLiteral("N - November"), QStringLiteral("O - Oscar"),
        QStringLiteral("P - Papa"),    QStringLiteral("Q - Quebec"),   QStringLiteral("R - Romeo"),
        QStringLiteral("S - Sierra"),  QStringLiteral("T - Tango"),    QStringLiteral("U - Uniform"),
        QStringLiteral("V - Victor"),  QStringLiteral("W - Whiskey"),  QStringLiteral("X - X-ray"),
        QStringLiteral("Y - Yankee"),  QStringLiteral("Z - Zulu"),     QStringLiteral("Æ: Ægir"),
        QStringLiteral("Ø: Ørnulf"),   QStringLiteral("Å: Ågot"),
    };
}
