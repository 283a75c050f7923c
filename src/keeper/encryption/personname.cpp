/*
 * Judges whether a person's name can be accepted, and writes a refused one so that it can be read.
 * PersonNameProblem and VisiblePersonName both split the text with characters() and put each code
 * point through characterProblem, so a character the first refuses is the one the second spells
 * out. Mixed scripts, emptiness and length concern the name as a whole and are judged in
 * PersonNameProblem alone. Nothing is kept between calls.
 */
#include "keeper/encryption/personname.h"

#include <QList>

namespace {

// Counted in UTF-16 units, as QString::size() counts: a character beyond U+FFFF uses two of them.
constexpr qsizetype LongestName = 256;

// At least four digits: 0x9 gives U+0009, while 0x1F600 keeps its five.
QString codePoint(char32_t c)
{
    return QStringLiteral("U+%1").arg(QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

bool turnsDirection(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// What is wrong with the single character `c`, or an empty string.
QString characterProblem(char32_t c)
{
    // Asked before the category: these characters are Other_Format too, and would otherwise be
    // reported as merely invisible.
    if (turnsDirection(c))
        return QStringLiteral("Navnet har et tegn som snur skriveretningen (%1).").arg(codePoint(c));
    switch (QChar::category(c)) {
    case QChar::Other_Control:
        return QStringLiteral("Navnet har et styretegn (%1).").arg(codePoint(c));
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return QStringLiteral("Navnet har et linje- eller avsnittsskift (%1).").arg(codePoint(c));
    case QChar::Other_Format:
        return QStringLiteral("Navnet har et usynlig tegn (%1).").arg(codePoint(c));
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return QStringLiteral("Navnet har et tegn som ikke kan vises sikkert (%1).").arg(codePoint(c));
    default:
        return QString();
    }
}

// The script a letter counts as. Japanese writes Han, Hiragana and Katakana side by side, so they
// count as one; digits, punctuation and combining marks belong to no script of their own.
QChar::Script scriptOf(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    if (script == QChar::Script_Hiragana || script == QChar::Script_Katakana)
        return QChar::Script_Han;
    return script;
}

// Scripts without a word of their own here share "andre"; the code point in the message still
// tells which letter broke the rule.
QString scriptName(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Latin:
        return QStringLiteral("latinske");
    case QChar::Script_Cyrillic:
        return QStringLiteral("kyrilliske");
    case QChar::Script_Greek:
        return QStringLiteral("greske");
    default:
        return QStringLiteral("andre");
    }
}

// The characters of `name`, a lone surrogate as itself.
QList<char32_t> characters(const QString &name)
{
    QList<char32_t> result;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            result.append(QChar::surrogateToUcs4(c, name.at(i + 1)));
            ++i;
        } else {
            // A surrogate without its partner keeps its own value (U+D800 to U+DFFF), which
            // characterProblem then refuses as Other_Surrogate.
            result.append(c.unicode());
        }
    }
    return result;
}

} // namespace

QString PersonNameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Navnet er tomt.");
    if (name.size() > LongestName)
        return QStringLiteral("Navnet er lengre enn %1 tegn.").arg(LongestName);
    // Script_Unknown stands for "no letter seen yet". That cannot be confused with a letter's
    // script, since the loop skips characters of unknown script.
    QChar::Script first = QChar::Script_Unknown;
    for (const char32_t c : characters(name)) {
        if (const QString problem = characterProblem(c); !problem.isEmpty())
            return problem;
        const QChar::Script script = scriptOf(c);
        if (script == QChar::Script_Common || script == QChar::Script_Inherited || script == QChar::Script_Unknown)
            continue;
        // The first letter sets the script for the rest. In a Latin "a" followed by U+0430, the
        // Cyrillic letter that looks the same, the second is refused and named.
        if (first == QChar::Script_Unknown)
            first = script;
        else if (script != first)
            return QStringLiteral("Navnet blander bokstaver fra ulike skrifter (%1 og %2, som %3), og kan da se ut "
                                  "som et annet navn.")
                .arg(scriptName(first), scriptName(script), codePoint(c));
    }
    return QString();
}

QString VisiblePersonName(const QString &name)
{
    QString shown;
    for (const char32_t c : characters(name)) {
        // "ola", U+200B and "n" come out as "ola<U+200B>n". A name refused only for its length or
        // its mixed scripts comes out unchanged.
        if (!characterProblem(c).isEmpty())
            shown += QLatin1Char('<') + codePoint(c) + QLatin1Char('>');
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}

bool SamePersonName(const QString &a, const QString &b)
{
    // Blanks at either end do not count, and the comparison follows no locale, so the answer is
    // the same under every user's language settings.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}
