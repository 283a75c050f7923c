#pragma once
// This person's key remembered on this machine ("Husk på denne maskinen"): the secret half of the
// key pair kept in the desktop's keyring (the Secret Service, through QtKeychain), so that the
// window and the command-line program can open an encrypted list without asking for the
// passphrase.
//
// Each entry is named as keyringentry.h says.
//
// Every call waits for the keyring's answer in a local event loop that leaves out the user's
// input (the window repaints, its timers run, but nothing the user does reaches it meanwhile),
// and gives up after a while, so that a keyring that does not answer never holds the window long.
// That loop needs the application object (QCoreApplication or more).
// The keyring may show its own prompt to unlock itself; that prompt is its own window.
#include "keeper/encryption/keyringentry.h"
#include "keeper/encryption/personkey.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct KeyringState {
    bool available = false;
    // Why the key cannot be remembered here, in Norwegian, for beside the disabled option; empty
    // when the keyring answers.
    QString reason;
};

// Whether a keyring answers on this machine now.
KeyringState PersonKeyringState();

// Stores the secret half of `keys` in the keyring, replacing an entry for the same key. Throws
// KodeskrinError when there is no keyring or it refuses.
void RememberPersonKey(const PersonKeyPair &keys);

// The pair for `publicKey` when the keyring holds its secret half, and that secret half gives
// `publicKey`; nullopt when it holds none (or something else), or when there is no keyring.
std::optional<PersonKeyPair> RememberedPersonKey(const QByteArray &publicKey);

// Removes the entry for `publicKey`; nothing happens when there is none. Throws KodeskrinError when
// there is no keyring to remove it from or it refuses, so that the user is never told that a key
// is forgotten while it is still kept.
void ForgetPersonKey(const QByteArray &publicKey);
