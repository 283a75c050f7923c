#pragma once
// How this person's key is kept in the desktop's keyring ("Husk på denne maskinen"), in one place
// for both that keep or read it: the window, through QtKeychain, and the command-line program,
// through its own reader of the Secret Service.
#include "keeper/encryption/personkey.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The keyring's service of every entry of the program.
QString PersonKeyringService();

// The keyring's name for the entry of `publicKey`: the user and the key's fingerprint, so that a
// new key never meets an old entry and two users of one desktop session keep their keys apart.
QString PersonKeyringAccount(const QByteArray &publicKey);

// The Secret Service attributes of that entry as QtKeychain keeps a secret of bytes: its service,
// its account, and that the secret is stored as base64 text.
std::map<std::string, std::string> PersonKeyringAttributes(const QByteArray &publicKey);

// The pair, when `secretHalf` is a secret half that gives `publicKey`: an entry changed by hand, or
// left by another key of the same fingerprint, is as good as none.
std::optional<PersonKeyPair> PersonKeyFromSecretHalf(const QByteArray &publicKey, const unsigned char *secretHalf,
                                                     std::size_t size);
// The same from the entry's stored secret: the secret half as base64 text.
std::optional<PersonKeyPair> PersonKeyFromStoredText(const QByteArray &publicKey,
                                                     const std::vector<unsigned char> &text);
