/*
 * Turns the recovery seed into text that can be typed, and back. RecoveryKeyGroups puts a short
 * check sum after the seed and writes the whole five bits at a time; ParseRecoveryKey gathers the
 * bits into bytes again and gives the seed back only when the check sum, computed anew, agrees.
 * Both share the alphabet, the sizes and checkSum, so a change to one of these makes keys already
 * printed unreadable.
 */
#include "keeper/encryption/recoverykey.h"

#include "keeper/encryption/listfileformat.h"

#include <cstring>
#include <sodium.h>

namespace {

// A character's place is its value: "a" is 0, "z" 25, "2" 26 and "7" 31.
constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
constexpr std::size_t seedBytes = crypto_box_SEEDBYTES;
constexpr std::size_t checkBytes = 3;
constexpr std::size_t recoveryKeyBytes = seedBytes + checkBytes; // 35 bytes: 280 bits, 56 characters
// The division must come out even, as 280 / 5 does: there is no padding, and neither direction
// handles bits left over at the end.
constexpr qsizetype keyCharacters = recoveryKeyBytes * 8 / 5;

// Keeps the first three bytes of an unkeyed hash, so a random mistake slips through about once in
// 16.7 million.
void checkSum(const unsigned char *seed, unsigned char *check)
{
    unsigned char hash[crypto_generichash_BYTES_MIN];
    crypto_generichash(hash, sizeof hash, seed, seedBytes, nullptr, 0);
    std::copy(hash, hash + checkBytes, check);
    sodium_memzero(hash, sizeof hash);
}

EncryptedListError notAKey(const QString &why)
{
    return EncryptedListError(QStringLiteral("Gjenopprettingsnøkkelen kan ikke brukes: %1.").arg(why));
}

} // namespace

SecretBytes NewRecoverySeed() { return SecretBytes::random(seedBytes); }

// `seed` must hold 32 bytes, as NewRecoverySeed and ParseRecoveryKey give; its size is not looked
// at.
QStringList RecoveryKeyGroups(const SecretBytes &seed)
{
    EnsureSodium();
    SecretBytes key(recoveryKeyBytes);
    std::copy(seed.data(), seed.data() + seedBytes, key.data());
    checkSum(seed.data(), key.data() + seedBytes);
    QString text;
    unsigned buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < recoveryKeyBytes; ++i) {
        buffer = (buffer << 8) | key.data()[i];
        bits += 8;
        // Bits that do not fill a character wait for the next byte: the first byte gives one
        // character and leaves 3 bits, the second makes them 11, for two characters and 1 bit
        // left. The mask drops bits already written.
        while (bits >= 5) {
            text += QLatin1Char(alphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    buffer = 0;
    QStringList groups;
    for (qsizetype i = 0; i < text.size(); i += 4)
        groups.append(text.mid(i, 4));
    return groups;
}

SecretBytes ParseRecoveryKey(const QString &text)
{
    EnsureSodium();
    SecretBytes key(recoveryKeyBytes);
    std::size_t filled = 0;
    unsigned buffer = 0;
    int bits = 0;
    qsizetype characters = 0;
    for (const QChar c : text) {
        if (c.isSpace() || c == QLatin1Char('-'))
            continue;
        const char16_t lower = c.toLower().unicode();
        const char *at = lower < 128 ? std::strchr(alphabet, static_cast<char>(lower)) : nullptr;
        // strchr also finds the terminating zero, so a zero character needs its own refusal.
        if (!at || lower == 0)
            throw notAKey(QStringLiteral("tegn nr. %1 (i gruppe %2) hører ikke til nøkkelen, som bare har bokstavene "
                                         "a til z og tallene 2 til 7")
                              .arg(characters + 1)
                              .arg(characters / 4 + 1));
        // Refused before its bits are used: 56 characters fill exactly 35 bytes, so `filled` never
        // runs past the end of `key`.
        if (++characters > keyCharacters)
            throw notAKey(QStringLiteral("den er lengre enn %1 tegn").arg(keyCharacters));
        buffer = (buffer << 5) | static_cast<unsigned>(at - alphabet);
        bits += 5;
        if (bits >= 8) {
            key.data()[filled++] = static_cast<unsigned char>((buffer >> (bits - 8)) & 0xFF);
            bits -= 8;
        }
    }
    buffer = 0;
    // A shorter text would leave the end of `key` as zeros; the count gives a clearer message than
    // a failed check sum.
    if (characters != keyCharacters)
        throw notAKey(QStringLiteral("den har %1 tegn, ikke %2 (%3 grupper på fire)")
                          .arg(characters)
                          .arg(keyCharacters)
                          .arg(keyCharacters / 4));
    unsigned char check[checkBytes];
    checkSum(key.data(), check);
    if (sodium_memcmp(check, key.data() + seedBytes, checkBytes) != 0)
        throw notAKey(QStringLiteral("kontrollsummen stemmer ikke, så et tegn er feilskrevet. Sammenlign nøkkelen med "
                                     "arket, én gruppe på fire tegn om gangen"));
    SecretBytes seed(seedBytes);
    std::copy(key.data(), key.data() + seedBytes, seed.data());
    return seed;
}
