/*
 * Sorts each UTF-16 code unit into at most one of four character marks, which are only ever turned
 * on, and judges the length separately.
 */
#include "keeper/strength.h"

bool IsSpecialCharacter(char16_t c)
{
    // ! " # % & ( ) * + , - . / : ; < = > ? [ \ ] _ ` { | } ¤ §
    if (c == 33 || c == 34 || c == 35 || c == 37 || c == 38)
        return true;
    if (c >= 40 && c <= 47)
        return true;
    if (c >= 58 && c <= 63)
        return true;
    // The caret, 94, does not count, so 91 to 96 cannot be one range.
    if (c == 91 || c == 92 || c == 93 || c == 95 || c == 96)
        return true;
    if (c == 123 || c == 124 || c == 125)
        return true;
    return c == 164 || c == 167;
}

PasswordStrength CheckPasswordStrength(const QString &text)
{
    PasswordStrength strength;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c >= u'a' && c <= u'z')
            strength.lowerCase = true;
        else if (c >= u'A' && c <= u'Z')
            strength.upperCase = true;
        else if (c >= u'0' && c <= u'9')
            strength.digit = true;
        else if (IsSpecialCharacter(c))
            strength.special = true;
    }
    // A surrogate pair counts as two units, so four characters outside the BMP already reach 8.
    strength.length = text.size() >= 8;
    return strength;
}
