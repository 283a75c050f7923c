/*
 * Makes random passwords from four kinds of characters and checks the length asked for. The kinds
 * are filtered once and joined into the alphabet; a password takes one character of each kind, is
 * filled up from the whole alphabet and then shuffled. Typed and stored lengths are held to the
 * same limits as GeneratePassword itself.
 */
#include "keeper/passwordgenerator.h"

#include "env/errors.h"
#include "env/inidocument.h"
#include "env/settingkeys.h"
#include "keeper/encryption/secretbytes.h"
#include "keeper/phonetic.h"
#include "keeper/strength.h"

#include <array>
#include <sodium.h>

namespace {

bool confusable(char16_t c) { return c == u'l' || c == u'1' || c == u'I' || c == u'O' || c == u'0'; }

// The alphabet's characters of one kind.
QString kind(bool (*belongs)(char16_t))
{
    QString characters;
    // Runs over printable ASCII without the space, 33 to 126.
    for (char16_t c = 33; c < 127; ++c)
        if (belongs(c) && !confusable(c) && HasPhoneticWord(QChar(c)))
            characters += QChar(c);
    return characters;
}

const std::array<QString, 4> &kinds()
{
    static const std::array<QString, 4> all{
        kind([](char16_t c) { return c >= u'a' && c <= u'z'; }),
        kind([](char16_t c) { return c >= u'A' && c <= u'Z'; }),
        kind([](char16_t c) { return c >= u'0' && c <= u'9'; }),
        kind(IsSpecialCharacter),
    };
    return all;
}

// `characters` must not be empty, as there is then no valid index. randombytes_uniform gives 0 up
// to size - 1 without the bias of a plain remainder.
QChar drawFrom(const QString &characters)
{
    return characters.at(static_cast<qsizetype>(randombytes_uniform(static_cast<uint32_t>(characters.size()))));
}

} // namespace

const QString &GeneratedPasswordAlphabet()
{
    static const QString alphabet = kinds()[0] + kinds()[1] + kinds()[2] + kinds()[3];
    return alphabet;
}

QString GeneratePassword(int length)
{
    if (length < ShortestGeneratedPassword || length > LongestGeneratedPassword)
        throw KodeskrinError(QStringLiteral("Et nytt passord har fra %1 til %2 tegn, ikke %3.")
                                 .arg(ShortestGeneratedPassword)
                                 .arg(LongestGeneratedPassword)
                                 .arg(length));
    EnsureSodium();
    QString password;
    password.reserve(length);
    // Uses four places, so the shortest length allowed must be at least 4, or the result would be
    // longer than asked for.
    for (const QString &characters : kinds())
        password += drawFrom(characters);
    while (password.size() < length)
        password += drawFrom(GeneratedPasswordAlphabet());
    // Each kind's own character goes to a random place: Fisher-Yates, with libsodium's draws.
    for (qsizetype i = password.size() - 1; i > 0; --i) {
        // The bound i + 1 lets a character stay where it is, which an even shuffle needs. With 12
        // characters the first draw is from 0 to 11 and the last from 0 to 1.
        const auto j = static_cast<qsizetype>(randombytes_uniform(static_cast<uint32_t>(i + 1)));
        std::swap(password[i], password[j]);
    }
    return password;
}

QString GeneratedLengthProblem(const QString &text)
{
    qint32 length = 0;
    // The parse comes first, so the limits are tested only on a number that was read.
    if (!parseSettingInteger(text, &length) || length < ShortestGeneratedPassword || length > LongestGeneratedPassword)
        return QStringLiteral("Lengden på et nytt passord skal være et tall fra %1 til %2, ikke «%3».")
            .arg(ShortestGeneratedPassword)
            .arg(LongestGeneratedPassword)
            .arg(text.left(20));
    return QString();
}

int GeneratedPasswordLength()
{
    // A stored number outside the limits gives way to the setting's fallback; it is not moved to
    // the nearest limit.
    const qint32 length = SettingNumber(Setting::GeneratedLength);
    return length < ShortestGeneratedPassword || length > LongestGeneratedPassword
               ? SettingFallbackNumber(Setting::GeneratedLength)
               : length;
}
