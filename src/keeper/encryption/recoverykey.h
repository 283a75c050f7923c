#pragma once
// The recovery key: 32 random bytes, printed on the recovery sheet, from which the key pair that
// opens the list when every person's key is lost is made again. Written as 56 letters and digits
// (base32, with three bytes of check sum so that a mistyped key is told apart from a wrong one) in
// fourteen groups of four.
#include "keeper/encryption/secretbytes.h"

#include <QString>
#include <QStringList>

// A new recovery key.
SecretBytes NewRecoverySeed();
// The key as printed: fourteen groups of four characters from a-z and 2-7.
QStringList RecoveryKeyGroups(const SecretBytes &seed);
// The key as typed or read back: blanks, line breaks and "-" are ignored, capitals count as small
// letters. Throws EncryptedListError when it is not a whole recovery key.
SecretBytes ParseRecoveryKey(const QString &text);
