#pragma once
// This person's key file: made on first need, in the person's own settings folder under the
// application-data folder ("$APPDATA/Tavlund/etc/OLA.nokkel"), never beside the shared list, and
// readable by the person alone.
#include "keeper/encryption/personkey.h"

#include <QString>

QString PersonKeyPath();
bool HasPersonKey();

// The fewest characters a new passphrase may have. A passphrase chosen before this rule still opens
// its key: only a new one is held to it.
constexpr int MinimumPassphraseLength = 12;
// Why `passphrase` (UTF-8) cannot be a new passphrase, or empty when it can. Never shows it.
QString NewPassphraseProblem(const SecretBytes &passphrase);
// A new passphrase that NewPassphraseProblem refuses; the text says why.
class WeakPassphrase : public PersonKeyError {
public:
    using PersonKeyError::PersonKeyError;
};

// Makes this person's key pair and its file, the secret half sealed under `passphrase`. Throws
// WeakPassphrase for a passphrase too short, and KodeskrinError when a key file is there already or
// cannot be written.
PersonKeyPair CreatePersonKey(const SecretBytes &passphrase);
// Seals this person's key pair, the same pair, under `next` instead of `current`, in place of the
// old key file (written whole or not at all, readable by the person alone). Throws WeakPassphrase
// for a `next` too short, WrongPassphrase when `current` does not open the key, PersonKeyError for
// a damaged file, and KodeskrinError when there is no key file or it cannot be written; the file
// is then as it was.
void ChangePersonPassphrase(const SecretBytes &current, const SecretBytes &next);
// Opens this person's key file. Throws WrongPassphrase or PersonKeyError, and KodeskrinError when
// the file cannot be read.
PersonKeyPair OpenPersonKeyFile(const SecretBytes &passphrase);
// The public half, which needs no passphrase. Throws as OpenPersonKeyFile.
QByteArray PersonPublicKey();
