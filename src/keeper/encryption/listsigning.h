#pragma once
// Signatures of the encrypted list: every version of the file and every change of who has access
// is signed (Ed25519, libsodium's crypto_sign) by whoever made it. A person's signing key is not
// kept apart: it is derived from the secret half of their X25519 key (crypto_kdf), so that the key
// file, the desktop keyring and the recovery key hold it already and it is wiped with them.
#include "keeper/encryption/personkey.h"
#include "keeper/encryption/secretbytes.h"

#include <QByteArray>

struct ListSigner {
    QByteArray publicKey;      // X25519: how the list names the signer (a person or the recovery key)
    QByteArray signKey;        // Ed25519 public key, 32 bytes
    SecretBytes signSecretKey; // Ed25519 secret key, 64 bytes

    ListSigner copy() const { return {publicKey, signKey, signSecretKey.copy()}; }
};

constexpr qsizetype SignKeyBytes = 32;
constexpr qsizetype SignatureBytes = 64;

// The signer that holds `keys`, always the same for the same keys.
ListSigner ListSignerOf(const PersonKeyPair &keys);

// `message` signed by `signer`: 64 bytes.
QByteArray SignListBytes(const ListSigner &signer, const QByteArray &message);
// Whether `signature` is one of `message` by the holder of `signKey`. False for a key or signature
// of the wrong size, or a key nobody knows yet (all zero).
bool ListSignatureHolds(const QByteArray &signKey, const QByteArray &message, const QByteArray &signature);

// What proves that a change was made by someone who held a list key: a keyed hash of `message`
// under a key derived from the list key, 32 bytes.
QByteArray ListKeyProof(const SecretBytes &listKey, const QByteArray &message);
bool ListKeyProofHolds(const SecretBytes &listKey, const QByteArray &message, const QByteArray &proof);
