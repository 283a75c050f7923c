#pragma once
// Switching the list between its plain and its encrypted form, each time as one transaction under
// the plain list's lock: the new form is written and made durable before the old file is removed,
// so that a kill at any moment leaves a whole list with every password. The old file's bytes may
// stay on the disk until something else is written over them.
#include "keeper/listseal.h"

#include <QString>
#include <memory>

// Data folder + "passordliste.kryptert": the encrypted list, beside the plain one.
QString EncryptedListPath();
// The encrypted list that belongs beside the plain list `plainPath`.
QString EncryptedListPathBeside(const QString &plainPath);

enum class ListForm { None, Plain, Encrypted, Both };
ListForm ListFormOnDisk(const QString &plainPath, const QString &encryptedPath);

struct SwitchedOn {
    SecretBytes recoverySeed;       // to be printed on the recovery sheet, then forgotten
    std::shared_ptr<ListSeal> seal; // opens the list with the person's key
};

// Encrypts the list at `plainPath` (none: an empty list) into `encryptedPath` for `person`
// (user@domain) holding `keys`, with a new list key and a new recovery key, and removes the plain
// file. The switch is logged at once with who made it. Throws ListFileError, with nothing changed,
// when the lock cannot be taken, the list cannot be read, an encrypted list is there already, or
// the log or the new file cannot be written.
SwitchedOn EncryptList(const QString &plainPath, const QString &encryptedPath, const QString &person,
                       PersonKeyPair keys);
// Writes the list opened with `seal` back to `plainPath` as an ordinary list file and removes the
// encrypted one; logged at once. Throws ListFileError as EncryptList does.
void DecryptList(const QString &plainPath, const QString &encryptedPath, const ListSeal &seal);
