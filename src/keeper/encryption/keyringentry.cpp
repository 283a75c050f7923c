/*
 * Names this person's keyring entry and turns its stored secret back into a key pair. Stored text
 * is decoded and handed to the check for raw bytes, so both ways in keep one rule: the secret half
 * must yield the expected public key.
 */
#include "keeper/encryption/keyringentry.h"

#include "env/settings.h"

#include <sodium.h>

QString PersonKeyringService() { return QStringLiteral("Kodeskrin"); }

QString PersonKeyringAccount(const QByteArray &publicKey)
{
    return QStringLiteral("%1 (%2)").arg(CurrentUserName(), KeyFingerprint(publicKey));
}

std::map<std::string, std::string> PersonKeyringAttributes(const QByteArray &publicKey)
{
    return {{"server", PersonKeyringService().toStdString()},
            {"user", PersonKeyringAccount(publicKey).toStdString()},
            {"type", "base64"}};
}

std::optional<PersonKeyPair> PersonKeyFromSecretHalf(const QByteArray &publicKey, const unsigned char *secretHalf,
                                                     std::size_t size)
{
    // Both lengths are settled first, because the copy and the comparison below rely on them.
    if (publicKey.size() != crypto_box_PUBLICKEYBYTES || size != crypto_box_SECRETKEYBYTES)
        return std::nullopt;
    SecretBytes secret(crypto_box_SECRETKEYBYTES);
    std::copy(secretHalf, secretHalf + size, secret.data());
    unsigned char derived[crypto_scalarmult_BYTES];
    const bool gives = crypto_scalarmult_base(derived, secret.data()) == 0 &&
                       sodium_memcmp(derived, publicKey.constData(), sizeof derived) == 0;
    sodium_memzero(derived, sizeof derived);
    if (!gives)
        return std::nullopt;
    return PersonKeyPair{publicKey, std::move(secret)};
}

std::optional<PersonKeyPair> PersonKeyFromStoredText(const QByteArray &publicKey,
                                                     const std::vector<unsigned char> &text)
{
    // The secret half is 32 bytes, so its text is 44 characters: anything else is not this entry.
    unsigned char secretHalf[crypto_box_SECRETKEYBYTES];
    std::size_t size = 0;
    // With no end pointer given, decoding fails unless the whole text is base64, and also when it
    // gives more than 32 bytes. Shorter text can decode, such as 4 characters to 3 bytes, and is
    // then refused by its size.
    const bool decoded = sodium_base642bin(secretHalf, sizeof secretHalf, reinterpret_cast<const char *>(text.data()),
                                           text.size(), nullptr, &size, nullptr, sodium_base64_VARIANT_ORIGINAL) == 0;
    std::optional<PersonKeyPair> keys;
    if (decoded)
        keys = PersonKeyFromSecretHalf(publicKey, secretHalf, size);
    // Wiped after a failed decoding too, which may have left some bytes here; the pair holds its
    // own copy.
    sodium_memzero(secretHalf, sizeof secretHalf);
    return keys;
}
