/*
 * Changes which persons an encrypted list's header names, and looks persons up in such a header.
 * Granting and removing access each put their checks and their edit in a lambda, which
 * changeHeader runs through ListSeal::reseal on the header read under the lock, so a refusal rests
 * on the file as it is then. The result is logged and then written over the encrypted file. A
 * grant keeps the list key, a removal replaces it.
 */
#include "keeper/listpersons.h"

#include "env/filelock.h"
#include "env/textlines.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/passwordlog.h"
#include "keeper/personname.h"

#include <QDateTime>

#include <algorithm>

namespace {

// The person's name as the header and the log hold it, and as the persons dialog shows it.
void checkName(const QString &name)
{
    // An empty answer means that the name is acceptable. The name in the message is cut to 80
    // characters, as it may be of any length here.
    if (const QString problem = PersonNameProblem(name); !problem.isEmpty())
        throw ListFileError(QStringLiteral("«%1» kan ikke få tilgang: %2 Ingenting er endret.")
                                .arg(VisiblePersonName(name).left(80), problem));
}

// One change of the header under the plain list's lock: the file read, `edit` applied (it may
// refuse with ListFileError), the access logged at once and the list written durably. `person` is
// read after `edit` has run.
void changeHeader(const QString &plainPath, const QString &encryptedPath, const ListSeal &seal,
                  const std::function<void(SealedListHeader &, const SecretBytes &)> &edit, bool newListKey,
                  bool given, const QString &person, const QByteArray &publicKey)
{
    // Held until the function returns, so that no other change taking the same lock can come
    // between the read and the write and be overwritten.
    const FileChangeLock lock(plainPath);
    if (lock.error())
        throw ListFileError(fileCreateErrorText(plainPath, lock.error()));
    const QByteArray stored = PasswordListStore::readStored(encryptedPath);
    QByteArray file;
    try {
        // The edit works on a copy of the header, and a refusal thrown from it leaves before
        // anything is logged or written. On success the seal holds the new header already; should
        // the log or the write then fail, its next open() finds another header in the file and
        // takes that one back.
        file = seal.reseal(stored, edit, newListKey);
    } catch (const SealedListError &error) {
        throw ListFileError(QStringLiteral("\"%1\": %2").arg(encryptedPath, error.text()));
    }
    const QString notDone = given ? QStringLiteral("Tilgangen er ikke gitt.") : QStringLiteral("Tilgangen er ikke fjernet.");
    try {
        // Logged before the write, so that no change of access reaches the file without its line.
        // The price is that a failed write leaves a line for a change that was not made, which the
        // last message below tells the user.
        AppendListAccessLine(given, person, publicKey);
    } catch (const KodeskrinError &error) {
        throw ListFileError(error.text() + QLatin1Char(' ') + notDone);
    }
    // chopped(1) takes the full stop off, so that the sentence can go on after a comma.
    if (const int error = writeWholeFile(encryptedPath, file, FilePrivacy::FolderGroup))
        throw ListFileError(fileCreateErrorText(encryptedPath, error) + QLatin1Char(' ') + notDone.chopped(1) +
                            QStringLiteral(", men loggen sier at den ble det."));
}

} // namespace

void GrantListAccess(const QString &plainPath, const QString &encryptedPath, const ListSeal &seal,
                     const QString &name, const QByteArray &publicKey, SameNameGrant sameName)
{
    checkName(name);
    if (publicKey.size() != 32)
        throw ListFileError(QStringLiteral("Nøkkelen er ikke en offentlig nøkkel fra Kodeskrin. Ingenting er endret."));
    const auto add = [&](SealedListHeader &header, const SecretBytes &listKey) {
        // The same key is refused whatever name it comes with, and SameNameGrant::Confirmed does
        // not lift this.
        for (const ListPerson &person : std::as_const(header.persons))
            if (person.publicKey == publicKey)
                throw ListFileError(QStringLiteral("%1 har tilgang allerede, med den samme nøkkelen. Ingenting er "
                                                   "endret.")
                                        .arg(VisiblePersonName(person.name)));
        if (sameName == SameNameGrant::Refused)
            if (const std::optional<ListPerson> other = PersonWithSameName(header, name, publicKey))
                throw ListFileError(QStringLiteral("%1 har tilgang allerede, med en annen nøkkel (fingeravtrykk %2). "
                                                   "Ingenting er endret.")
                                        .arg(VisiblePersonName(other->name), KeyFingerprint(other->publicKey)));
        // Tested before the append: a header with one place left passes and ends at exactly
        // MaximumListPersons.
        if (header.persons.size() >= MaximumListPersons)
            throw ListFileError(QStringLiteral("Listen kan ikke gi tilgang til flere enn %1 personer.")
                                    .arg(MaximumListPersons));
        // Only the new entry needs a sealed key: the list key stays the same, so the other
        // persons' entries still open it.
        header.persons.append({name, PasswordLogUser(), QDateTime::currentSecsSinceEpoch(), publicKey,
                               SealListKeyFor(publicKey, listKey)});
    };
    changeHeader(plainPath, encryptedPath, seal, add, false, true, name, publicKey);
}

void RemoveListAccess(const QString &plainPath, const QString &encryptedPath, const ListSeal &seal,
                      const QByteArray &publicKey)
{
    // Compared by key, not by name, so a person listed under two keys can remove the other one.
    if (publicKey == seal.publicKey())
        throw ListFileError(QStringLiteral("Du kan ikke fjerne din egen tilgang; be en annen med tilgang om å "
                                           "gjøre det. Ingenting er endret."));
    // Must be handed on as this very variable: changeHeader takes it by reference and it is still
    // empty when the call starts.
    QString removed;
    // The list key is not needed here, since reseal seals the new one for those left after the
    // edit.
    const auto remove = [&](SealedListHeader &header, const SecretBytes &) {
        for (qsizetype i = 0; i < header.persons.size(); ++i)
            if (header.persons.at(i).publicKey == publicKey) {
                // Copied out before removeAt destroys the entry.
                removed = header.persons.at(i).name;
                header.persons.removeAt(i);
                return;
            }
        throw ListFileError(QStringLiteral("Listen gir ingen tilgang til nøkkelen %1. Ingenting er endret.")
                                .arg(KeyFingerprint(publicKey)));
    };
    // The name is known once the header is read: `removed` is filled before the log line is made.
    changeHeader(plainPath, encryptedPath, seal, remove, true, false, removed, publicKey);
}

std::optional<ListPerson> PersonWithFingerprint(const SealedListHeader &header, const QString &fingerprint)
{
    // Only the given text is lowered, so the match relies on KeyFingerprint writing its letters in
    // lower case. "AB 12" is compared as "ab12".
    QString wanted = fingerprint.toLower();
    wanted.remove(QLatin1Char(' '));
    for (const ListPerson &person : header.persons) {
        QString own = KeyFingerprint(person.publicKey);
        own.remove(QLatin1Char(' '));
        if (!wanted.isEmpty() && own == wanted)
            return person;
    }
    return std::nullopt;
}

std::optional<ListPerson> PersonWithSameName(const SealedListHeader &header, const QString &name,
                                             const QByteArray &publicKey)
{
    // Entries with the given key are skipped, so that a person is not reported as their own
    // namesake. With several matches the first in the header's order is returned.
    for (const ListPerson &person : header.persons)
        if (person.publicKey != publicKey && SamePersonName(person.name, name))
            return person;
    return std::nullopt;
}
