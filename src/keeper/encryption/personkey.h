#pragma once
// A person's own key pair for encrypted lists: an X25519 pair made on first need. Its file, kept
// in the person's own settings folder and never in the shared data folder, holds the public half
// in the clear and the secret half sealed under a key derived from the person's passphrase with
// Argon2id; the derivation's parameters are recorded in the file. docs/kryptert-passordliste.md
// describes the bytes.
#include "env/errors.h"
#include "keeper/encryption/secretbytes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct PersonKeyPair {
    QByteArray publicKey;  // 32 bytes
    SecretBytes secretKey; // 32 bytes
};

// The cost of deriving the key from a passphrase: never below libsodium's interactive limits.
struct PassphraseCost {
    std::uint64_t opsLimit;
    std::uint64_t memLimit;
    static PassphraseCost interactive();
    // The most a file may ask for: a planted file cannot make opening it take all memory.
    static PassphraseCost highest();
};

// The key file could not be used: damaged, of another kind, or not of this person.
class PersonKeyError : public KodeskrinError {
public:
    using KodeskrinError::KodeskrinError;
};
// The passphrase does not open the key file (which is otherwise whole).
class WrongPassphrase : public PersonKeyError {
public:
    WrongPassphrase();
};

PersonKeyPair NewPersonKeyPair();
// The key pair a 32-byte seed gives, always the same (the recovery key's).
PersonKeyPair KeyPairFromSeed(const SecretBytes &seed);

// The bytes of a key file for `pair`, its secret half sealed under `passphrase`.
QByteArray SealPersonKey(const PersonKeyPair &pair, const SecretBytes &passphrase,
                         PassphraseCost cost = PassphraseCost::interactive());
// Opens a key file with `passphrase`. Throws WrongPassphrase, or PersonKeyError for a file that is
// not a whole key file of this program.
PersonKeyPair OpenPersonKey(const QByteArray &file, const SecretBytes &passphrase);
// The public half of a key file, which needs no passphrase. Throws PersonKeyError.
QByteArray PublicKeyOfPersonKey(const QByteArray &file);

// What two people compare to know they speak of the same key: 32 hex digits of a hash of the
// public key, in eight groups of four ("3f2a 9c01 …").
QString KeyFingerprint(const QByteArray &publicKey);
// The fingerprint without blanks, 32 hex digits: as request file names and the log carry it.
QString CompactKeyFingerprint(const QByteArray &publicKey);
