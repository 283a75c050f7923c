#pragma once
// Giving and taking access to the encrypted list. Each is one transaction under the plain list's
// lock, logged at once with who did it for whom: the list key is sealed for a new person; removing
// a person makes a new list key, sealed for each person left and for the recovery key, so that the
// removed person's key opens nothing written afterwards.
#include "keeper/encryption/listkeys.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Whether access may be given to a name that a person with access has already, under another key:
// only once the person giving it has said so apart from the fingerprint's comparison.
enum class SameNameGrant { Refused, Confirmed };

// Gives `name` (user@domain) with `publicKey` access to the list at `encryptedPath`, opened with
// `seal`. Throws ListFileError, with nothing changed, when PersonNameProblem refuses the name, the
// person has access already, another key has the name and `sameName` is Refused, the lock cannot
// be taken, the file does not open or the log or the file cannot be written.
void GrantListAccess(const QString &plainPath, const QString &encryptedPath, const ListKeys &seal, const QString &name,
                     const QByteArray &publicKey, SameNameGrant sameName = SameNameGrant::Refused);
// Takes the access of the person with `publicKey` away and changes the list key. A person cannot
// remove themselves (the seal's own key). Throws ListFileError as GrantListAccess does, and when
// the list names no such person.
void RemoveListAccess(const QString &plainPath, const QString &encryptedPath, const ListKeys &seal,
                      const QByteArray &publicKey);
// The person whose key has the fingerprint `fingerprint` (as KeyFingerprint writes it; blanks and
// capitals do not matter), or nullopt.
std::optional<ListPerson> PersonWithFingerprint(const EncryptedListHeader &header, const QString &fingerprint);
// The person with access whose name is `name` to the eye (SamePersonName) but whose key is not
// `publicKey`, or nullopt.
std::optional<ListPerson> PersonWithSameName(const EncryptedListHeader &header, const QString &name,
                                             const QByteArray &publicKey);

// A person who has lost the passphrase of their key, with the list opened with the recovery key
// (`recoverySeal`): a new key pair for this person, its secret half sealed under `passphrase`. In
// one change of the header the new key is given access under PasswordLogUser() and the old key
// (the key file's, when the list names it) is removed, which gives the list a new list key; both
// are logged. Only then is the key file replaced by the new one. Returns the new pair and the old
// public key (empty when there was no readable key file).
//
// Throws WeakPassphrase for a passphrase too short, and ListFileError or KodeskrinError when the
// list is not open with the recovery key, a lock cannot be taken or a file cannot be written; the
// list and the key file are then as they were. The new key file is written beside the old one
// first ("….nokkel.ny"): should the last step fail, the list names the new key and the text says
// where that file is.
struct RenewedPersonKey {
    PersonKeyPair keys;
    QByteArray oldPublicKey;
};
RenewedPersonKey RenewPersonKey(const QString &plainPath, const QString &encryptedPath, const ListKeys &recoverySeal,
                                const SecretBytes &passphrase);
