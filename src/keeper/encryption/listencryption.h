#pragma once
// Switching the list between its plain and its encrypted form, each time as one transaction under
// the plain list's lock: the new form is written and made durable before the old file is removed,
// so that a kill at any moment leaves a whole list with every password. The old file's bytes may
// stay on the disk until something else is written over them.
//
// While a switch runs, a small marker file beside the list ("passordliste.bytter", no secret in
// it) says which form is being made and how the old and the new file look on disk (size and time
// of change). A switch that was cut off (a kill, a power cut) leaves the marker behind, and the next
// look at the list's form finishes or undoes it, so that the user never meets both forms from a
// switch of this program. docs/kryptert-passordliste.md describes the marker and the rules.
#include "keeper/encryption/listkeys.h"

#include <QString>
#include <memory>

// Data folder + "passordliste.kryptert": the encrypted list, beside the plain one.
QString EncryptedListPath();
// The encrypted list that belongs beside the plain list `plainPath`.
QString EncryptedListPathBeside(const QString &plainPath);

// The marker of a switch in progress beside the plain list `plainPath`.
QString ListSwitchMarkerPathBeside(const QString &plainPath);
// Where a switch writes the new form before it is renamed into place, beside `plainPath`.
QString ListSwitchStagingPathBeside(const QString &plainPath);

enum class ListForm { None, Plain, Encrypted, Both };
// The form the list has on disk. What a switch that was cut off left beside the list is settled
// first, under the plain list's change lock (waited for as any change waits): with both forms
// there, the new form stays and the old one goes when the marker says so and both files are still
// the ones it describes; with one form there (or none), the new form's unfinished copy and the
// marker go. Both means both forms are there and nothing says which one holds (an older copy of
// the program made a new plain list beside the encrypted one), or a marker cannot be understood,
// or the lock could not be had: then nothing is changed.
ListForm ListFormOnDisk(const QString &plainPath, const QString &encryptedPath);

// ListFormOnDisk, judged by what this person knows of the list (keeper/encryption/listtrust.h): a list known
// here as encrypted whose encrypted file is gone (or a plain one in its place) without a signed
// statement that it was switched off, and a marker of a switch to plain that no person with access
// signed, throw UntrustedListError, logged at once.
ListForm TrustedListFormOnDisk(const QString &plainPath, const QString &encryptedPath);

// What to tell the user when ListFormOnDisk answers Both: the two files found, or a switch cut
// off that cannot be finished now (its marker named).
QString UnsettledListFormText(const QString &plainPath);

struct SwitchedOn {
    SecretBytes recoverySeed;       // to be printed on the recovery sheet, then forgotten
    std::shared_ptr<ListKeys> seal; // opens the list with the person's key
};

// Encrypts the list at `plainPath` (none: an empty list) into `encryptedPath` for `person`
// (user@domain) holding `keys`, with a new list key and a new recovery key, and removes the plain
// file. The switch is logged at once with who made it. Throws ListFileError, with nothing changed,
// when the lock cannot be taken, the list cannot be read, an encrypted list is there already, or
// the log or the new file cannot be written. A switch cut off earlier is settled first (see
// ListFormOnDisk).
SwitchedOn EncryptList(const QString &plainPath, const QString &encryptedPath, const QString &person,
                       PersonKeyPair keys);
// Writes the list opened with `seal` back to `plainPath` as an ordinary list file and removes the
// encrypted one; logged at once. A statement signed with the seal's key stays beside the plain
// list ("passordliste.ukryptert"), so that the others who had access take the plain list as theirs. Throws
// ListFileError as EncryptList does.
void DecryptList(const QString &plainPath, const QString &encryptedPath, const ListKeys &seal);
