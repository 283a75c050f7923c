/*
 * Builds and opens list files laid out as header, nonce, sealed list and tag. A random list key
 * seals the list, and the header holds that key sealed once per person and once for recovery. To
 * open a file, ReadSealedListHeader parses it without a key, OpenListKey unseals the list key with
 * one key pair, and OpenListFile or OpenListFileInPlace decrypts the rest. To make one,
 * SealListFile lays out a buffer and SealListFileInPlace fills in the header and nonce and
 * encrypts. Everything in front of the sealed list goes into the tag as additional data, so writer
 * and reader must agree on each byte of it.
 */
#include "keeper/sealedlist.h"

#include "keeper/bytefields.h"

#include <cstring>
#include <sodium.h>

namespace {

const QByteArray magic = QByteArrayLiteral("KODESKRN");
constexpr std::uint8_t kindList = 'L';
constexpr std::uint8_t formatVersion = 1;
constexpr qsizetype keyBytes = crypto_box_PUBLICKEYBYTES;
// A sealed box adds 48 bytes (a one-time public key and a tag) to the 32-byte list key: 80 in all.
constexpr qsizetype sealedKeyBytes = crypto_box_SEALBYTES + crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr qsizetype nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype tagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(SealedListRoomAfter == tagBytes);
// A name is user@domain; nothing near this long.
constexpr qsizetype maximumNameBytes = 1024;

const unsigned char *unsignedData(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

SealedListError damaged(const QString &why)
{
    return SealedListError(QStringLiteral("Den krypterte passordlisten kan ikke leses: %1.").arg(why));
}

// One message covers a wrong key and altered bytes, because a failed authentication cannot tell
// the two apart.
SealedListError notOpened()
{
    return damaged(QStringLiteral("innholdet stemmer ikke med nøkkelen. Filen er skadet eller endret, eller "
                                  "nøkkelen er ikke listens"));
}

} // namespace

SealedListFile ReadSealedListHeader(const QByteArray &file)
{
    ByteReader in(file);
    if (in.bytes(magic.size()) != magic || in.u8() != kindList)
        throw damaged(QStringLiteral("filen er ikke en kryptert passordliste fra Kodeskrin"));
    if (const std::uint8_t version = in.u8(); version != formatVersion)
        throw damaged(QStringLiteral("ukjent versjon %1 av formatet").arg(version));
    SealedListFile read;
    const std::uint16_t count = in.u16();
    if (count > MaximumListPersons)
        throw damaged(QStringLiteral("for mange personer (%1)").arg(count));
    // Input that ends early stops the loop through in.ok(), whatever count claims; the check after
    // the nonce then reports the file as cut off.
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
        ListPerson person;
        person.name = in.text();
        person.addedBy = in.text();
        person.addedAt = static_cast<qint64>(in.u64());
        person.publicKey = in.bytes(keyBytes);
        person.sealedKey = in.bytes(sealedKeyBytes);
        // Measured in UTF-8 bytes, not in QString's UTF-16 units: a name of 600 "ø" takes 1200
        // bytes and is refused.
        if (person.name.toUtf8().size() > maximumNameBytes || person.addedBy.toUtf8().size() > maximumNameBytes)
            throw damaged(QStringLiteral("et navn er for langt"));
        read.header.persons.append(person);
    }
    read.header.recoveryPublicKey = in.bytes(keyBytes);
    read.header.recoverySealedKey = in.bytes(sealedKeyBytes);
    read.nonce = in.bytes(nonceBytes);
    read.sealedFrom = in.position();
    // An empty list still has its 16-byte tag, so fewer bytes than that after the nonce cannot be
    // a whole file.
    if (!in.ok() || in.remaining() < tagBytes)
        throw damaged(QStringLiteral("filen er avkortet"));
    return read;
}

// The order and widths of the fields must mirror ReadSealedListHeader. With no persons the header
// is 8 + 1 + 1 + 2 bytes, then 32 + 80 for recovery: 124.
QByteArray SealedListHeaderBytes(const SealedListHeader &header)
{
    ByteWriter out;
    out.bytes(magic);
    out.u8(kindList);
    out.u8(formatVersion);
    out.u16(static_cast<std::uint16_t>(header.persons.size()));
    for (const ListPerson &person : header.persons) {
        out.text(person.name);
        out.text(person.addedBy);
        out.u64(static_cast<std::uint64_t>(person.addedAt));
        out.bytes(person.publicKey);
        out.bytes(person.sealedKey);
    }
    out.bytes(header.recoveryPublicKey);
    out.bytes(header.recoverySealedKey);
    return out.result();
}

SecretBytes NewListKey() { return SecretBytes::random(crypto_aead_xchacha20poly1305_ietf_KEYBYTES); }

QByteArray SealListKeyFor(const QByteArray &publicKey, const SecretBytes &listKey)
{
    EnsureSodium();
    QByteArray sealed(sealedKeyBytes, '\0');
    // The sizes are tested first, and || stops there: crypto_box_seal is given no length for the
    // public key and would read 32 bytes regardless.
    if (publicKey.size() != keyBytes || listKey.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES ||
        crypto_box_seal(reinterpret_cast<unsigned char *>(sealed.data()), listKey.data(), listKey.size(),
                        unsignedData(publicKey)) != 0)
        throw SealedListError(QStringLiteral("Listens nøkkel kunne ikke forsegles for en person."));
    return sealed;
}

SecretBytes OpenListKey(const SealedListHeader &header, const QByteArray &publicKey, const SecretBytes &secretKey)
{
    EnsureSodium();
    QByteArray sealed;
    // The recovery key is tried first, then the persons in order; the first match fills `sealed`
    // and later duplicates are passed over. A header without a recovery key matches nothing here,
    // not even an empty `publicKey`.
    if (!header.recoveryPublicKey.isEmpty() && header.recoveryPublicKey == publicKey)
        sealed = header.recoverySealedKey;
    for (const ListPerson &person : header.persons)
        if (sealed.isEmpty() && person.publicKey == publicKey)
            sealed = person.sealedKey;
    if (sealed.isEmpty())
        throw SealedListError(QStringLiteral("Nøkkelen din har ikke tilgang til den krypterte passordlisten."));
    SecretBytes listKey(crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
    if (publicKey.size() != keyBytes || secretKey.size() != crypto_box_SECRETKEYBYTES ||
        crypto_box_seal_open(listKey.data(), unsignedData(sealed), static_cast<unsigned long long>(sealed.size()),
                             unsignedData(publicKey), secretKey.data()) != 0)
        throw notOpened();
    return listKey;
}

// The offset at which the plain list must stand before SealListFileInPlace runs: 124 + 24 = 148
// for a header without persons. It changes with the persons, so it has to be computed from the
// very header that is sealed.
qsizetype SealedListRoomBefore(const SealedListHeader &header)
{
    return SealedListHeaderBytes(header).size() + nonceBytes;
}

// `file` must already have its final size, with the plain list at SealedListRoomBefore(header) and
// SealedListRoomAfter spare bytes behind it. What stands in front of the list is overwritten.
void SealListFileInPlace(QByteArray &file, const SealedListHeader &header, const SecretBytes &listKey)
{
    EnsureSodium();
    const QByteArray headerBytes = SealedListHeaderBytes(header);
    const qsizetype sealedFrom = headerBytes.size() + nonceBytes;
    // For example, a file of 264 bytes with 148 in front of the list holds 264 - 148 - 16 = 100
    // bytes of list.
    const qsizetype plainSize = file.size() - sealedFrom - SealedListRoomAfter;
    char *const data = file.data();
    std::memcpy(data, headerBytes.constData(), static_cast<std::size_t>(headerBytes.size()));
    unsigned char *const nonce = reinterpret_cast<unsigned char *>(data) + headerBytes.size();
    randombytes_buf(nonce, nonceBytes);
    // The list is sealed where it stands; the header and the nonce are authenticated with it.
    unsigned char *const sealed = reinterpret_cast<unsigned char *>(data) + sealedFrom;
    unsigned long long sealedSize = 0;
    // Output and input are the same address, which libsodium allows; the tag lands in the 16 spare
    // bytes after the list. The header and nonce must be in place by now, as they are read here as
    // additional data.
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed, &sealedSize, sealed, static_cast<unsigned long long>(plainSize),
                                               reinterpret_cast<const unsigned char *>(data),
                                               static_cast<unsigned long long>(sealedFrom), nullptr, nonce,
                                               listKey.data());
}

QByteArray SealListFile(const QByteArray &plainFile, const SealedListHeader &header, const SecretBytes &listKey)
{
    const qsizetype before = SealedListRoomBefore(header);
    QByteArray file(before + plainFile.size() + SealedListRoomAfter, Qt::Uninitialized);
    std::memcpy(file.data() + before, plainFile.constData(), static_cast<std::size_t>(plainFile.size()));
    SealListFileInPlace(file, header, listKey);
    return file;
}

qsizetype OpenListFileInPlace(QByteArray &file, const SecretBytes &listKey)
{
    EnsureSodium();
    const SealedListFile read = ReadSealedListHeader(file);
    const qsizetype sealedSize = file.size() - read.sealedFrom;
    // The non-const data() detaches an array that shares its bytes, so decryption does not write
    // into another holder's copy.
    unsigned char *const sealed = reinterpret_cast<unsigned char *>(file.data()) + read.sealedFrom;
    unsigned long long plainSize = 0;
    // Nothing is opened unless every byte is whole: the check comes before the decryption.
    if (listKey.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES ||
        crypto_aead_xchacha20poly1305_ietf_decrypt(
            sealed, &plainSize, nullptr, sealed, static_cast<unsigned long long>(sealedSize), unsignedData(file),
            static_cast<unsigned long long>(read.sealedFrom), unsignedData(read.nonce), listKey.data()) != 0)
        throw notOpened();
    // The array is not shortened: the list runs from this offset to 16 bytes before the end, where
    // the tag still stands.
    return read.sealedFrom;
}

QByteArray OpenListFile(const QByteArray &file, const SecretBytes &listKey)
{
    EnsureSodium();
    const SealedListFile read = ReadSealedListHeader(file);
    const qsizetype sealedSize = file.size() - read.sealedFrom;
    // Cannot go negative, since the header reader demands at least tagBytes after the nonce;
    // exactly 16 sealed bytes give an empty list.
    QByteArray plain(sealedSize - tagBytes, Qt::Uninitialized);
    unsigned long long plainSize = 0;
    if (listKey.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES ||
        crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char *>(plain.data()), &plainSize, nullptr, unsignedData(file) + read.sealedFrom,
            static_cast<unsigned long long>(sealedSize), unsignedData(file),
            static_cast<unsigned long long>(read.sealedFrom), unsignedData(read.nonce), listKey.data()) != 0)
        throw notOpened();
    return plain;
}
