#pragma once
// The encrypted password list: exactly the bytes an ordinary list file holds (scrambled lines,
// byte-order mark, CR LF), sealed with XChaCha20-Poly1305 under a random 256-bit list key in
// segments (keeper/sealedsegments.h), each under a fresh random nonce when it is sealed. The
// header in front names each person with access and holds the list key sealed to that person's
// public key (crypto_box_seal), and once more for the recovery key, followed by each segment's
// length, nonce and tag; the header is authenticated under the list key with a nonce of its own,
// fresh at every write, so that no byte of the file can change unseen.
// docs/kryptert-passordliste.md describes the bytes. Files of the first format, the list sealed
// whole, are still read; every write makes the segmented one.
#include "env/errors.h"
#include "keeper/arrivingbytes.h"
#include "keeper/sealedsegments.h"
#include "keeper/secretbytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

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

// What an encrypted file says of itself before any key is used.
struct SealedListFile {
    int version = 2;
    SealedListHeader header;
    std::vector<SealedSegment> segments; // version 2
    QByteArray nonce;                    // version 1: the list's; version 2: the header's (24 bytes)
    QByteArray headerTag;                // version 2: the header's tag (16 bytes)
    // Where the sealed list starts. Version 1: every byte before it is authenticated with it, and
    // its tag is its last 16 bytes; version 2: the segments follow each other from here.
    qsizetype sealedFrom = 0;
};

// The most persons a list names.
constexpr int MaximumListPersons = 1000;

// Reads the header of an encrypted list file without any key. Throws SealedListError for
// anything that is not exactly a header of this program's format followed by room for the list.
SealedListFile ReadSealedListHeader(const QByteArray &file);
// Every byte of the file before `read.sealedFrom`, written again from what was read.
QByteArray SealedListHeadBytes(const SealedListFile &read);

// A new random list key.
SecretBytes NewListKey();
// `listKey` sealed so that only the holder of the secret half of `publicKey` opens it.
QByteArray SealListKeyFor(const QByteArray &publicKey, const SecretBytes &listKey);
// The list key as the header holds it for `publicKey` (a person's or the recovery key's), opened
// with its secret half. Throws SealedListError when the header holds none for that key, or when it
// does not open.
SecretBytes OpenListKey(const SealedListHeader &header, const QByteArray &publicKey, const SecretBytes &secretKey);

// The whole encrypted file: `header` and `plainFile` (the bytes of a list file) sealed under
// `listKey`, every segment and the header under fresh nonces.
QByteArray SealListFile(const QByteArray &plainFile, const SealedListHeader &header, const SecretBytes &listKey);
// The list file's bytes from an encrypted file. Throws SealedListError when the file is not whole
// or any byte of it was changed, or when `listKey` is not its key.
QByteArray OpenListFile(const QByteArray &file, const SecretBytes &listKey);

// Opens the encrypted `file` where it stands, without a second copy of a long list: the list
// file's bytes are then `size` bytes from `from` in `file`. `read` is what the file said of
// itself. Throws as OpenListFile; `file` is then of no further use.
struct OpenedSealedList {
    SealedListFile read;
    qsizetype from = 0;
    qsizetype size = 0;
};
// While a long list is being opened (on other threads), `meanwhile` is called with the list file's
// bytes as they will stand and with what tells how far they are opened; it must not read a byte
// before it has arrived. Whatever it makes of the bytes is the caller's to throw away when the file
// then does not open. Anything it throws stops the opening and is thrown on.
using WhileOpening = std::function<void(const QByteArray &listBytes, const ArrivingBytes &arriving)>;
OpenedSealedList OpenListFileInPlace(QByteArray &file, const SecretBytes &listKey, const WhileOpening &meanwhile = {});

// The header a change is sealed under and the list key it holds, taken together. The key is the
// seal's own, shared, not a copy: it is wiped once neither the seal nor any sealing holds it.
struct ListSealing {
    SealedListHeader header;
    std::shared_ptr<const SecretBytes> listKey;
};

// Where the segments that a change leaves alone come from.
enum class CarriedSegments {
    FromFile, // the known file (an open descriptor): the body holds the list's bytes opened
    InPlace,  // the body itself: it is the known file's, sealed, but for the segments the change
              // touches, which OpenTouchedSegments opened before the change was made there
};

// Opens, where they stand in `body` (the segments of `known`, one after the other, sealed), the
// segments that `edits` touch: those a change that makes a list of `newSize` bytes of it seals
// anew. False when one of them does not open under `listKey`; `body` is then of no further use.
bool OpenTouchedSegments(char *body, const SealedListFile &known, const SecretBytes &listKey, const ByteEdits &edits,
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
int WriteSealedListFile(const QString &path, const ListSealing &sealing, char *body, qsizetype size,
                        const SealedListFile *known, const ByteEdits *edits, CarriedSegments carried, int knownFile,
                        SealedListFile *written, const std::function<void()> &carriedOver = {});
