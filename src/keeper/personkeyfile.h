#pragma once
// This person's key file: made on first need, in the person's own settings folder under the
// application-data folder ("$APPDATA/Tavlund/etc/OLA.nokkel"), never beside the shared list, and
// readable by the person alone.
#include "keeper/personkey.h"

#include <QString>

QString PersonKeyPath();
bool HasPersonKey();
// Makes this person's key pair and its file, the secret half sealed under `passphrase`. Throws
// KodeskrinError when a key file is there already or cannot be written.
PersonKeyPair CreatePersonKey(const SecretBytes &passphrase);
// Opens this person's key file. Throws WrongPassphrase or PersonKeyError, and KodeskrinError when
// the file cannot be read.
PersonKeyPair OpenPersonKeyFile(const SecretBytes &passphrase);
// The public half, which needs no passphrase. Throws as OpenPersonKeyFile.
QByteArray PersonPublicKey();
