#pragma once
// The list as a command reaches it: the plain file, or the encrypted one opened with this
// person's key (remembered in the desktop's keyring, else its passphrase from a file descriptor or
// the terminal) or with the recovery key.
#include "keeper/encryption/listkeys.h"

#include <QString>
#include <memory>

class PasswordListStore;

// Where a command's secrets come from: file descriptors given on the command line, -1 for none.
struct CliSecretSources {
    int passphraseFd = -1;
    int recoveryKeyFd = -1;
};

struct ListAccess {
    QString path;      // the file read and written
    QString plainPath; // the plain list's, whose lock guards both forms
    std::shared_ptr<ListKeys> seal;

    // Points `store` at the list, with its seal when it is encrypted.
    void prepare(PasswordListStore &store) const;
};

// Finds which form the list has and opens it. Throws CliFailure: ListUnavailable when both forms
// are there or the encrypted file is damaged, Encrypted when it cannot be opened.
ListAccess OpenListAccess(const CliSecretSources &secrets);

// This person's key pair: made on first need (a new passphrase asked twice), else the pair the
// desktop's keyring remembers for it, else opened with the passphrase. Throws CliFailure.
PersonKeyPair PersonKeysFor(const CliSecretSources &secrets);
