/*
 * Makes and checks the two marks a message about a list can carry: a signature by one person's
 * key, and a proof that its maker held the list key. Neither uses the stored key directly: a
 * signing pair is derived from the person's secret key and a proof key from the list key. The
 * checks answer false for a mark that does not hold, while a secret key of the wrong length
 * throws.
 */
#include "keeper/encryption/listsigning.h"

#include "keeper/encryption/bytefields.h"

#include <sodium.h>

namespace {

// Eight characters and the closing zero. The context is part of the derivation, so changing one
// gives other keys, and signatures or proofs made before no longer match.
constexpr char signingContext[crypto_kdf_CONTEXTBYTES + 1] = "KodeSign";
constexpr char proofContext[crypto_kdf_CONTEXTBYTES + 1] = "KodeBevi";
// The person's secret key serves as the derivation's master key as it stands, which needs the two
// lengths to be equal.
static_assert(crypto_kdf_KEYBYTES == crypto_box_SECRETKEYBYTES);
static_assert(crypto_sign_PUBLICKEYBYTES == SignKeyBytes && crypto_sign_BYTES == SignatureBytes);

bool allZero(const QByteArray &bytes)
{
    return sodium_is_zero(unsignedData(bytes), static_cast<size_t>(bytes.size())) == 1;
}

SecretBytes proofKeyOf(const SecretBytes &listKey)
{
    SecretBytes key(crypto_generichash_KEYBYTES);
    // The derivation takes no length for the master key and reads a fixed number of bytes, so a
    // shorter key must be stopped first.
    if (listKey.size() != crypto_kdf_KEYBYTES ||
        crypto_kdf_derive_from_key(key.data(), key.size(), 1, proofContext, listKey.data()) != 0)
        throw KodeskrinError(QStringLiteral("Listens nøkkel har feil lengde."));
    return key;
}

} // namespace

// The same pair gives the same signing keys each time, so they need no storage of their own.
// RenewPersonKey relies on this when it puts the new pair's signKey in the header.
ListSigner ListSignerOf(const PersonKeyPair &keys)
{
    EnsureSodium();
    if (keys.secretKey.size() != crypto_kdf_KEYBYTES)
        throw PersonKeyError(QStringLiteral("Nøkkelen har feil lengde."));
    SecretBytes seed(crypto_sign_SEEDBYTES);
    crypto_kdf_derive_from_key(seed.data(), seed.size(), 1, signingContext, keys.secretKey.data());
    ListSigner signer;
    signer.publicKey = keys.publicKey;
    signer.signKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    signer.signSecretKey = SecretBytes(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(signer.signKey.data()), signer.signSecretKey.data(),
                             seed.data());
    return signer;
}

QByteArray SignListBytes(const ListSigner &signer, const QByteArray &message)
{
    EnsureSodium();
    if (signer.signSecretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw KodeskrinError(QStringLiteral("Signeringsnøkkelen har feil lengde."));
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr, unsignedData(message),
                         static_cast<unsigned long long>(message.size()), signer.signSecretKey.data());
    return signature;
}

bool ListSignatureHolds(const QByteArray &signKey, const QByteArray &message, const QByteArray &signature)
{
    EnsureSodium();
    // The lengths come first because the verification reads fixed sizes from both pointers. A
    // signature cut short is thus answered with false and never read past its end.
    return signKey.size() == crypto_sign_PUBLICKEYBYTES && signature.size() == crypto_sign_BYTES && !allZero(signKey) &&
           crypto_sign_verify_detached(unsignedData(signature), unsignedData(message),
                                       static_cast<unsigned long long>(message.size()), unsignedData(signKey)) == 0;
}

// A keyed hash of the message. Everyone with the list key can make the same proof, so it shows
// access to the list but not which person made it.
QByteArray ListKeyProof(const SecretBytes &listKey, const QByteArray &message)
{
    EnsureSodium();
    const SecretBytes key = proofKeyOf(listKey);
    QByteArray proof(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(proof.data()), static_cast<size_t>(proof.size()),
                       unsignedData(message), static_cast<unsigned long long>(message.size()), key.data(), key.size());
    return proof;
}

bool ListKeyProofHolds(const SecretBytes &listKey, const QByteArray &message, const QByteArray &proof)
{
    const QByteArray expected = ListKeyProof(listKey, message);
    // Equal sizes must be known before the comparison, which reads proof.size() bytes from both.
    // sodium_memcmp takes the same time wherever the bytes differ.
    return proof.size() == expected.size() &&
           sodium_memcmp(unsignedData(proof), unsignedData(expected), static_cast<size_t>(proof.size())) == 0;
}
