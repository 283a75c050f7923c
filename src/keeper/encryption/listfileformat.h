#pragma once
// The encrypted password list: exactly the bytes an ordinary list file holds (scrambled lines,
// byte-order mark, CR LF), sealed with XChaCha20-Poly1305 under a random 256-bit list key in
// segments (keeper/encryption/listsegments.h), each under a fresh random nonce when it is sealed. The
// header in front names each person with access and holds the list key sealed to that person's
// public key (crypto_box_seal), and once more for the recovery key, followed by each segment's
// length, nonce and tag; the header is authenticated under the list key with a nonce of its own,
// fresh at every write, so that no byte of the file can change unseen.
// Every version is signed by whoever wrote it (keeper/encryption/listsigning.h) and carries the list's
// identity, a generation that every write raises, the list key's epoch that every new list key
// raises, and every change of who has access, each signed in turn (keeper/encryption/listtrust.h judges them).
// docs/kryptert-passordliste.md describes the bytes. Files of the earlier formats (the list sealed
// whole; in segments, unsigned) are still read; every write makes the signed one.
#include "env/errors.h"
#include "keeper/arrivingbytes.h"
#include "keeper/encryption/listsegments.h"
#include "keeper/encryption/listsigning.h"
#include "keeper/encryption/personkey.h"
#include "keeper/encryption/secretbytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The file is not a whole encrypted list: damaged, cut off, changed, or of another kind. It is
// never written over.
class EncryptedListError : public KodeskrinError {
public:
    using KodeskrinError::KodeskrinError;
};

// A person with access.
// A signing key that is not known yet: a person given access whose program has not written the
// list since, or anyone in a list of an earlier format.
inline const QByteArray UnknownSignKey = QByteArray(SignKeyBytes, '\0');

// A person with access.
struct ListPerson {
    QString name;                        // user@domain
    QString addedBy;                     // user@domain of whoever gave the access
    qint64 addedAt = 0;                  // when, seconds since 1970 (UTC)
    QByteArray publicKey;                // 32 bytes
    QByteArray sealedKey;                // the list key sealed to publicKey, 80 bytes
    QByteArray signKey = UnknownSignKey; // the person's signing key (32 bytes), or UnknownSignKey

    bool operator==(const ListPerson &) const = default;
};

// One change of who has access, signed by a person who had access before it (or by the recovery
// key), as every version of the list carries them from the first on.
struct AccessChange {
    enum Kind : char {
        Given = 'G',    // `subject` got access
        Removed = 'R',  // `subject` lost it; the list got a new list key (the epoch rose)
        KeyKnown = 'K', // `subject` made its signing key known, signed with it; `proof` shows that
                        // it held the list key of that epoch
    };
    quint64 generation = 0; // of the version that made it
    quint64 epoch = 0;      // the list key's epoch after it
    char kind = Given;
    QByteArray subject; // X25519 public key, 32 bytes
    QByteArray subjectSignKey = UnknownSignKey;
    QByteArray signer;                       // X25519 public key of whoever signed it, 32 bytes
    QByteArray signature;                    // 64 bytes
    QByteArray proof = QByteArray(32, '\0'); // KeyKnown: ListKeyProof of the signed bytes; else zero

    bool operator==(const AccessChange &) const = default;
};

struct EncryptedListHeader {
    QByteArray listId; // 16 random bytes made when the list was encrypted; empty in earlier formats
    quint64 epoch = 0; // raised with every new list key
    QList<ListPerson> persons;
    QByteArray recoveryPublicKey; // 32 bytes
    QByteArray recoverySealedKey; // 80 bytes
    QByteArray recoverySignKey = UnknownSignKey;
    QList<AccessChange> changes; // oldest first

    bool operator==(const EncryptedListHeader &) const = default;
};

// The bytes that `change` of the list `listId` signs (and, for KeyKnown, proves).
QByteArray AccessChangeSignedBytes(const QByteArray &listId, const AccessChange &change);
// The signing key `header` gives the person or recovery key with the X25519 key `publicKey`:
// UnknownSignKey when it is not known yet, empty when the header names no such key.
QByteArray SignKeyIn(const EncryptedListHeader &header, const QByteArray &publicKey);

// What an encrypted file says of itself before any key is used.
struct EncryptedListHead {
    int version = 3;
    // A statement that the list was switched back to its plain form (no segments), not a list.
    bool switchedOff = false;
    EncryptedListHeader header;
    quint64 generation = 0;              // version 3: raised by every write
    QByteArray signer;                   // version 3: X25519 public key of whoever wrote it
    std::vector<SealedSegment> segments; // version 2 and 3
    QByteArray nonce;                    // version 1: the list's; later: the header's (24 bytes)
    QByteArray headerTag;                // version 2 and 3: the header's tag (16 bytes)
    QByteArray signature;                // version 3: of every byte before it, by `signer` (64)
    // Where the sealed list starts. Version 1: every byte before it is authenticated with it, and
    // its tag is its last 16 bytes; later: the segments follow each other from here.
    qsizetype sealedFrom = 0;
};

// The most persons a list names.
constexpr int MaximumListPersons = 1000;

// Reads the header of an encrypted list file without any key. Throws EncryptedListError for
// anything that is not exactly a header of this program's format followed by room for the list.
EncryptedListHead ReadEncryptedListHead(const QByteArray &file);
// The same for a statement that the list was switched off (SwitchedOffStatement).
EncryptedListHead ReadSwitchedOffStatement(const QByteArray &file);
// Every byte of the file before `read.sealedFrom`, written again from what was read.
QByteArray EncryptedListHeadBytes(const EncryptedListHead &read);
// Whether `read` (version 3) is signed by its signer with the signing key its own header gives it.
// This says nothing of whether that signer is to be trusted (keeper/encryption/listtrust.h).
bool EncryptedListSignatureHolds(const EncryptedListHead &read);

// A new random list key.
SecretBytes NewListKey();
// `listKey` sealed so that only the holder of the secret half of `publicKey` opens it.
QByteArray SealListKeyFor(const QByteArray &publicKey, const SecretBytes &listKey);
// The list key as the header holds it for `publicKey` (a person's or the recovery key's), opened
// with its secret half. Throws EncryptedListError when the header holds none for that key, or when it
// does not open.
SecretBytes OpenListKey(const EncryptedListHeader &header, const QByteArray &publicKey, const SecretBytes &secretKey);
// A list key sealed with SealListKeyFor, opened with `keys`. Throws EncryptedListError.
SecretBytes OpenSealedListKey(const QByteArray &sealed, const PersonKeyPair &keys);

// Whether two headers hold the same list key: the recovery key's sealed copy of it, made once for
// each list key, is the same. Segments sealed under one are carried into a file under the other.
bool SameListKey(const EncryptedListHeader &a, const EncryptedListHeader &b);

// The header a version is sealed under, the list key it holds, who signs it and its generation,
// taken together. The key is the seal's own, shared, not a copy: it is wiped once neither the seal
// nor any sealing holds it.
struct ListSealing {
    EncryptedListHeader header;
    std::shared_ptr<const SecretBytes> listKey;
    std::shared_ptr<const ListSigner> signer;
    quint64 generation = 0; // of the version written
};

// The whole encrypted file: `sealing.header` and `plainFile` (the bytes of a list file) sealed
// under its list key, every segment and the header under fresh nonces, and signed.
QByteArray SealListFile(const QByteArray &plainFile, const ListSealing &sealing);
// The statement, signed, that the list `sealing` names was switched back to its plain form:
// the head of an encrypted file of no bytes, marked as such.
QByteArray SwitchedOffStatement(const ListSealing &sealing);
// The list file's bytes from an encrypted file. Throws EncryptedListError when the file is not whole
// or any byte of it was changed, or when `listKey` is not its key.
QByteArray OpenListFile(const QByteArray &file, const SecretBytes &listKey);

// Opens the encrypted `file` where it stands, without a second copy of a long list: the list
// file's bytes are then `size` bytes from `from` in `file`. `read` is what the file said of
// itself. Throws as OpenListFile; `file` is then of no further use.
struct OpenedEncryptedList {
    EncryptedListHead read;
    qsizetype from = 0;
    qsizetype size = 0;
};
// While a long list is being opened (on other threads), `meanwhile` is called with the list file's
// bytes as they will stand and with what tells how far they are opened; it must not read a byte
// before it has arrived. Whatever it makes of the bytes is the caller's to throw away when the file
// then does not open. Anything it throws stops the opening and is thrown on.
using WhileOpening = std::function<void(const QByteArray &listBytes, const ArrivingBytes &arriving)>;
OpenedEncryptedList OpenListFileInPlace(QByteArray &file, const SecretBytes &listKey,
                                        const WhileOpening &meanwhile = {});

// Where the segments that a change leaves alone come from.
enum class CarriedSegments {
    FromFile, // the known file (an open descriptor): the body holds the list's bytes opened
    InPlace,  // the body itself: it is the known file's, sealed, but for the segments the change
              // touches, which OpenTouchedSegments opened before the change was made there
};

// Opens, where they stand in `body` (the segments of `known`, one after the other, sealed), the
// segments that `edits` touch: those a change that makes a list of `newSize` bytes of it seals
// anew. False when one of them does not open under `listKey`; `body` is then of no further use.
bool OpenTouchedSegments(char *body, const EncryptedListHead &known, const SecretBytes &listKey, const ByteEdits &edits,
                         qsizetype newSize);

// Replaces the file at `path` with the encrypted file of the list file's bytes in `body` (`size` of
// them), readable by its owner only: they are sealed where they stand, under `sealing`, and written
// after the head. With `known` (the file the list was read from or last written as, under this very
// header and key, in the segmented format) and `edits` (what made the body's list of that file's),
// the segments no edit touched are carried over as they stand, `carried` tells from where (from the
// file open as `knownFile`, or in place), and only the others are sealed anew. Returns 0 or the
// system's error number (EINVAL when segments that stand sealed in the body cannot be carried);
// `written` then describes the new file, and `body` holds its segments as they stand in it. After a
// failure `body` is of no further use. `carriedOver` is called once the segments carried over are
// read, before the file is replaced: `knownFile` may be let go then.
int WriteEncryptedListFile(const QString &path, const ListSealing &sealing, char *body, qsizetype size,
                           const EncryptedListHead *known, const ByteEdits *edits, CarriedSegments carried,
                           int knownFile, EncryptedListHead *written, const std::function<void()> &carriedOver = {});
