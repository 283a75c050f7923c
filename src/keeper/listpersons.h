#pragma once
// Giving and taking access to the encrypted list. Each is one transaction under the plain list's
// lock, logged at once with who did it for whom: the list key is sealed for a new person; removing
// a person makes a new list key, sealed for each person left and for the recovery key, so that the
// removed person's key opens nothing written afterwards.
#include "keeper/listseal.h"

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
void GrantListAccess(const QString &plainPath, const QString &encryptedPath, const ListSeal &seal,
                     const QString &name, const QByteArray &publicKey,
                     SameNameGrant sameName = SameNameGrant::Refused);
// Takes the access of the person with `publicKey` away and changes the list key. A person cannot
// remove themselves (the seal's own key). Throws ListFileError as GrantListAccess does, and when
// the list names no such person.
void RemoveListAccess(const QString &plainPath, const QString &encryptedPath, const ListSeal &seal,
                      const QByteArray &publicKey);
// The person whose key has the fingerprint `fingerprint` (as KeyFingerprint writes it; blanks and
// capitals do not matter), or nullopt.
std::optional<ListPerson> PersonWithFingerprint(const SealedListHeader &header, const QString &fingerprint);
// The person with access whose name is `name` to the eye (SamePersonName) but whose key is not
// `publicKey`, or nullopt.
std::optional<ListPerson> PersonWithSameName(const SealedListHeader &header, const QString &name,
                                             const QByteArray &publicKey);
