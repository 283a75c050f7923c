#pragma once
// The encrypted password list: exactly the bytes an ordinary list file holds (scrambled lines,
// byte-order mark, CR LF), sealed with XChaCha20-Poly1305 under a random 256-bit list key, with a
// fresh nonce at every write. The header in front names each person with access and holds the
// list key sealed to that person's public key (crypto_box_seal), and once more for the recovery
// key; the header is authenticated together with the list, so that no byte of the file can change
// unseen. docs/kryptert-passordliste.md describes the bytes.
#include "env/errors.h"
#include "keeper/secretbytes.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The file is not a whole encrypted list: damaged, cut off, changed, or of another kind. It is
// never written over.
class SealedListError : public KodeskrinError {
public:
    using KodeskrinError::KodeskrinError;
};

// A person with access.
struct ListPerson {
    QString name;         // user@domain
    QString addedBy;      // user@domain of whoever gave the access
    qint64 addedAt = 0;   // when, seconds since 1970 (UTC)
    QByteArray publicKey; // 32 bytes
    QByteArray sealedKey; // the list key sealed to publicKey, 80 bytes

    bool operator==(const ListPerson &) const = default;
};

struct SealedListHeader {
    QList<ListPerson> persons;
    QByteArray recoveryPublicKey; // 32 bytes
    QByteArray recoverySealedKey; // 80 bytes

    bool operator==(const SealedListHeader &) const = default;
};

struct SealedListFile {
    SealedListHeader header;
    QByteArray nonce;         // 24 bytes
    qsizetype sealedFrom = 0; // where the sealed list starts; every byte before it is authenticated with it
};

// The most persons a list names.
constexpr int MaximumListPersons = 1000;

// Reads the header of an encrypted list file without any key. Throws SealedListError for
// anything that is not exactly a header of this program's format followed by room for the list.
SealedListFile ReadSealedListHeader(const QByteArray &file);
// The header's bytes as they stand in the file before the nonce.
QByteArray SealedListHeaderBytes(const SealedListHeader &header);

// A new random list key.
SecretBytes NewListKey();
// `listKey` sealed so that only the holder of the secret half of `publicKey` opens it.
QByteArray SealListKeyFor(const QByteArray &publicKey, const SecretBytes &listKey);
// The list key as the header holds it for `publicKey` (a person's or the recovery key's), opened
// with its secret half. Throws SealedListError when the header holds none for that key, or when it
// does not open.
SecretBytes OpenListKey(const SealedListHeader &header, const QByteArray &publicKey, const SecretBytes &secretKey);

// The whole encrypted file: `header`, a fresh nonce and `plainFile` (the bytes of a list file)
// sealed under `listKey`.
QByteArray SealListFile(const QByteArray &plainFile, const SealedListHeader &header, const SecretBytes &listKey);
// The list file's bytes from an encrypted file. Throws SealedListError when the file is not whole
// or any byte of it was changed, or when `listKey` is not its key.
QByteArray OpenListFile(const QByteArray &file, const SecretBytes &listKey);

// The same two without a second copy of a long list. The encrypted file has the header and the
// nonce before the list file's bytes (SealedListRoomBefore) and the tag after them.
qsizetype SealedListRoomBefore(const SealedListHeader &header);
constexpr qsizetype SealedListRoomAfter = 16;
// `file` holds a list file's bytes between SealedListRoomBefore(header) bytes and
// SealedListRoomAfter bytes of no meaning; it becomes the encrypted file, as SealListFile makes it.
void SealListFileInPlace(QByteArray &file, const SealedListHeader &header, const SecretBytes &listKey);
// Opens the encrypted `file` where it stands: the list file's bytes are then in `file` from the
// position returned up to its last SealedListRoomAfter bytes. Throws as OpenListFile; `file` is then
// of no further use.
qsizetype OpenListFileInPlace(QByteArray &file, const SecretBytes &listKey);
