/*
 * Makes X25519 key pairs, at random or from a seed, and keeps a pair in a file sealed with a
 * passphrase. SealPersonKey writes a readable header and then the encrypted secret half;
 * OpenPersonKey parses that with readKeyFile, derives the same key from the passphrase and
 * decrypts. The header is authenticated along with the secret, so the layout in SealPersonKey and
 * readKeyFile must change together. derivedKey relies on its callers having run EnsureSodium
 * first.
 */
#include "keeper/encryption/personkey.h"

#include "keeper/encryption/bytefields.h"

#include <QStringList>
#include <sodium.h>

namespace {

constexpr std::uint8_t kindPersonKey = 'P';
constexpr std::uint8_t formatVersion = 1;

QByteArray bytesOf(const unsigned char *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

struct KeyFile {
    PassphraseCost cost{};
    QByteArray salt;
    QByteArray publicKey;
    QByteArray nonce;
    QByteArray sealedSecret;
    QByteArray authenticated; // everything before the sealed secret
};

PersonKeyError damagedKeyFile(const QString &why)
{
    return PersonKeyError(QStringLiteral("Nøkkelfilen kan ikke brukes: %1.").arg(why));
}

KeyFile readKeyFile(const QByteArray &file)
{
    ByteReader in(file);
    if (in.bytes(KodeskrinFileMagic.size()) != KodeskrinFileMagic || in.u8() != kindPersonKey)
        throw damagedKeyFile(QStringLiteral("den er ikke en nøkkelfil fra Kodeskrin"));
    if (const std::uint8_t version = in.u8(); version != formatVersion)
        throw damagedKeyFile(QStringLiteral("ukjent versjon %1").arg(version));
    KeyFile key;
    key.cost.opsLimit = in.u64();
    key.cost.memLimit = in.u64();
    const std::uint32_t algorithm = in.u32();
    key.salt = in.bytes(crypto_pwhash_SALTBYTES);
    key.publicKey = in.bytes(crypto_box_PUBLICKEYBYTES);
    key.nonce = in.bytes(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    // Must be taken exactly here, between the nonce and the sealed secret: these are the bytes
    // SealPersonKey authenticated as its header, and a byte more or less would make every
    // decryption fail.
    key.authenticated = file.left(in.position());
    key.sealedSecret = in.bytes(crypto_box_SECRETKEYBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    // The reads above are checked together here, before the algorithm and cost are judged, so that
    // a cut-off file is reported as cut off.
    if (!in.ok() || in.remaining() != 0)
        throw damagedKeyFile(QStringLiteral("den er avkortet eller har for mange byte"));
    if (algorithm != crypto_pwhash_ALG_ARGON2ID13)
        throw damagedKeyFile(QStringLiteral("ukjent nøkkelavledning %1").arg(algorithm));
    // The cost comes from the file and is used before anything in it can be authenticated. The
    // upper bound keeps a damaged file from demanding unlimited memory and time, the lower one
    // keeps the derivation from being too cheap. With libsodium's limits, 3 passes over 256 MiB
    // are accepted, while 1 pass is refused.
    const PassphraseCost lowest = PassphraseCost::interactive();
    const PassphraseCost highest = PassphraseCost::highest();
    if (key.cost.opsLimit < lowest.opsLimit || key.cost.memLimit < lowest.memLimit ||
        key.cost.opsLimit > highest.opsLimit || key.cost.memLimit > highest.memLimit)
        throw damagedKeyFile(QStringLiteral("parameterne for nøkkelavledningen er utenfor det tillatte"));
    return key;
}

// The same passphrase, salt and cost give the same key, which is how OpenPersonKey gets back the
// one used for sealing. `salt` must be crypto_pwhash_SALTBYTES long, since crypto_pwhash takes it
// without a length.
SecretBytes derivedKey(const SecretBytes &passphrase, const QByteArray &salt, PassphraseCost cost)
{
    SecretBytes key(crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
    if (crypto_pwhash(key.data(), key.size(), reinterpret_cast<const char *>(passphrase.data()), passphrase.size(),
                      unsignedData(salt), cost.opsLimit, static_cast<std::size_t>(cost.memLimit),
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw PersonKeyError(QStringLiteral("Det var ikke minne nok til å avlede nøkkelen fra passfrasen."));
    return key;
}

} // namespace

PassphraseCost PassphraseCost::interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PassphraseCost PassphraseCost::highest()
{
    return {crypto_pwhash_OPSLIMIT_SENSITIVE, crypto_pwhash_MEMLIMIT_SENSITIVE};
}

WrongPassphrase::WrongPassphrase()
    : PersonKeyError(QStringLiteral("Passfrasen er feil: den åpner ikke nøkkelen. Ingenting er endret."))
{
}

PersonKeyPair NewPersonKeyPair()
{
    EnsureSodium();
    PersonKeyPair pair;
    pair.publicKey = QByteArray(crypto_box_PUBLICKEYBYTES, '\0');
    pair.secretKey = SecretBytes(crypto_box_SECRETKEYBYTES);
    crypto_box_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()), pair.secretKey.data());
    return pair;
}

PersonKeyPair KeyPairFromSeed(const SecretBytes &seed)
{
    EnsureSodium();
    // crypto_box_seed_keypair reads a fixed number of bytes from a bare pointer, so the length has
    // to be checked first. The same seed gives the same pair each time.
    if (seed.size() != crypto_box_SEEDBYTES)
        throw PersonKeyError(QStringLiteral("Gjenopprettingsnøkkelen har feil lengde."));
    PersonKeyPair pair;
    pair.publicKey = QByteArray(crypto_box_PUBLICKEYBYTES, '\0');
    pair.secretKey = SecretBytes(crypto_box_SECRETKEYBYTES);
    crypto_box_seed_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()), pair.secretKey.data(),
                            seed.data());
    return pair;
}

// `cost` must lie between interactive() and highest(), or readKeyFile will refuse the file made
// here.
QByteArray SealPersonKey(const PersonKeyPair &pair, const SecretBytes &passphrase, PassphraseCost cost)
{
    EnsureSodium();
    // Salt and nonce are drawn anew for each sealing, so the same pair sealed twice under one
    // passphrase gives two different files.
    QByteArray salt(crypto_pwhash_SALTBYTES, '\0');
    randombytes_buf(salt.data(), static_cast<std::size_t>(salt.size()));
    QByteArray nonce(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, '\0');
    randombytes_buf(nonce.data(), static_cast<std::size_t>(nonce.size()));

    ByteWriter out;
    out.bytes(KodeskrinFileMagic);
    out.u8(kindPersonKey);
    out.u8(formatVersion);
    out.u64(cost.opsLimit);
    out.u64(cost.memLimit);
    out.u32(crypto_pwhash_ALG_ARGON2ID13);
    out.bytes(salt);
    out.bytes(pair.publicKey);
    out.bytes(nonce);
    const QByteArray header = out.result();

    const SecretBytes key = derivedKey(passphrase, salt, cost);
    // Room for the 32 bytes of the secret key and the 16-byte tag, 48 in all, which is the length
    // readKeyFile expects.
    QByteArray sealed(static_cast<qsizetype>(pair.secretKey.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES), '\0');
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char *>(sealed.data()), &sealedSize, pair.secretKey.data(), pair.secretKey.size(),
        unsignedData(header), static_cast<unsigned long long>(header.size()), nullptr, unsignedData(nonce), key.data());
    return header + sealed;
}

PersonKeyPair OpenPersonKey(const QByteArray &file, const SecretBytes &passphrase)
{
    EnsureSodium();
    const KeyFile stored = readKeyFile(file);
    const SecretBytes key = derivedKey(passphrase, stored.salt, stored.cost);
    PersonKeyPair pair;
    pair.publicKey = stored.publicKey;
    pair.secretKey = SecretBytes(crypto_box_SECRETKEYBYTES);
    unsigned long long openedSize = 0;
    // Decryption also authenticates the header, so an altered cost, salt, public key or nonce
    // fails here just as a wrong passphrase does. The two can't be told apart, and both give
    // WrongPassphrase.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            pair.secretKey.data(), &openedSize, nullptr, unsignedData(stored.sealedSecret),
            static_cast<unsigned long long>(stored.sealedSecret.size()), unsignedData(stored.authenticated),
            static_cast<unsigned long long>(stored.authenticated.size()), unsignedData(stored.nonce), key.data()) != 0)
        throw WrongPassphrase();
    // The secret half must be the public half's: a file put together from two keys is refused.
    QByteArray derivedPublic(crypto_box_PUBLICKEYBYTES, '\0');
    crypto_scalarmult_base(reinterpret_cast<unsigned char *>(derivedPublic.data()), pair.secretKey.data());
    if (sodium_memcmp(derivedPublic.constData(), pair.publicKey.constData(), crypto_box_PUBLICKEYBYTES) != 0)
        throw damagedKeyFile(QStringLiteral("den hemmelige og den offentlige nøkkelen hører ikke sammen"));
    return pair;
}

// Needs no passphrase, so the key returned is what the file claims; only OpenPersonKey shows that
// the secret half belongs to it.
QByteArray PublicKeyOfPersonKey(const QByteArray &file) { return readKeyFile(file).publicKey; }

QString KeyFingerprint(const QByteArray &publicKey)
{
    EnsureSodium();
    // 16 bytes of hash become 32 hex digits, shown as eight groups of four with a space between,
    // 39 characters in all.
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, unsignedData(publicKey), static_cast<unsigned long long>(publicKey.size()),
                       nullptr, 0);
    const QString hex = QString::fromLatin1(bytesOf(hash, sizeof hash).toHex());
    QStringList groups;
    for (qsizetype i = 0; i < hex.size(); i += 4)
        groups.append(hex.mid(i, 4));
    return groups.join(QLatin1Char(' '));
}

// The same 32 hex digits without the spaces, so both forms of a fingerprint can be matched by eye
// or by text.
QString CompactKeyFingerprint(const QByteArray &publicKey)
{
    return KeyFingerprint(publicKey).remove(QLatin1Char(' '));
}
