/*
 * Changes who may open an encrypted list: gives a person access, removes one, or replaces the key
 * of a person who opened the list with the recovery key. Each change is written as an edit of the
 * header and handed to changeHeader, which reads the file under a lock, has the seal apply the
 * edit, logs the change and then writes the file. An edit that throws therefore stops everything
 * before the log and the list are touched. Two lookups, by fingerprint and by name, find a person
 * in a header without changing it.
 */
#include "keeper/encryption/listpersons.h"

#include "env/errors.h"
#include "env/filelock.h"
#include "env/textlines.h"
#include "keeper/encryption/personkeyfile.h"
#include "keeper/encryption/personname.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/passwordlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace {

// The person's name as the header and the log hold it, and as the persons dialog shows it.
void checkName(const QString &name)
{
    // The refused name may be of any length, so the message shows at most 80 characters of its
    // visible form.
    if (const QString problem = PersonNameProblem(name); !problem.isEmpty())
        throw ListFileError(QStringLiteral("«%1» kan ikke få tilgang: %2 Ingenting er endret.")
                                .arg(VisiblePersonName(name).left(80), problem));
}

using HeaderEdit = std::function<void(EncryptedListHeader &, const SecretBytes &)>;

// One change of the header under the plain list's lock: the file read, `edit` applied (it may
// refuse with ListFileError), the access logged at once by `log` (run after `edit`) and the list
// written durably. `given` says which change the error texts speak of.
void changeHeader(const QString &plainPath, const QString &encryptedPath, const ListKeys &seal, const HeaderEdit &edit,
                  bool newListKey, bool given, const std::function<void()> &log)
{
    // Held until the function returns, so that reading, logging and writing are one step for other
    // holders of this lock. The lock is on the plain path although the file written is the
    // encrypted one.
    const FileChangeLock lock(plainPath);
    if (lock.error())
        throw ListFileError(fileCreateErrorText(plainPath, lock.error()));
    const QByteArray stored = PasswordListStore::readStored(encryptedPath);
    ListKeys::Resealing resealed;
    // Only what opening the file throws is reworded here, with the path in front. A ListFileError
    // from `edit` keeps its own text, which already tells the user why the change was refused.
    try {
        resealed = seal.reseal(stored, edit, newListKey);
    } catch (const EncryptedListError &error) {
        throw ListFileError(QStringLiteral("\"%1\": %2").arg(encryptedPath, error.text()));
    }
    const QString notDone =
        given ? QStringLiteral("Tilgangen er ikke gitt.") : QStringLiteral("Tilgangen er ikke fjernet.");
    // Logged before the write, so that a log that cannot be written stops the change while the
    // list is still as it was. The price is paid below: a write that fails leaves a log line for a
    // change that did not happen.
    try {
        log();
    } catch (const KodeskrinError &error) {
        throw ListFileError(error.text() + QLatin1Char(' ') + notDone);
    }
    EncryptedListHead written;
    // The text must admit that the log is ahead of the list. chopped(1) takes the full stop off
    // `notDone` so that the sentence can go on: "Tilgangen er ikke gitt." becomes "Tilgangen er
    // ikke gitt, men loggen sier at den ble det."
    if (const int error =
            WriteEncryptedListFile(encryptedPath, resealed.sealing, resealed.plain.data(), resealed.plain.size(),
                                   nullptr, nullptr, CarriedSegments::FromFile, -1, &written))
        throw ListFileError(fileCreateErrorText(encryptedPath, error) + QLatin1Char(' ') + notDone.chopped(1) +
                            QStringLiteral(", men loggen sier at den ble det."));
    // Reached only when the write succeeded. Told earlier, the seal would trust a version that is
    // not on disk.
    seal.wrote(written, resealed.sealing);
    WipeBytes(resealed.plain);
}

} // namespace

void GrantListAccess(const QString &plainPath, const QString &encryptedPath, const ListKeys &seal, const QString &name,
                     const QByteArray &publicKey, SameNameGrant sameName)
{
    checkName(name);
    if (publicKey.size() != 32)
        throw ListFileError(QStringLiteral("Nøkkelen er ikke en offentlig nøkkel fra Kodeskrin. Ingenting er endret."));
    // Runs inside reseal(), on the header just read under the lock, so the checks see persons
    // another copy has added meanwhile and not only those the seal knew of. The same key is looked
    // for first, since that refusal holds even when the name was confirmed.
    const auto add = [&](EncryptedListHeader &header, const SecretBytes &listKey) {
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
        if (header.persons.size() >= MaximumListPersons)
            throw ListFileError(
                QStringLiteral("Listen kan ikke gi tilgang til flere enn %1 personer.").arg(MaximumListPersons));
        // The list key stays the same (`newListKey` is false below), so it is sealed here for the
        // new person alone and the other persons' entries are left as they are.
        header.persons.append({name, PasswordLogUser(), QDateTime::currentSecsSinceEpoch(), publicKey,
                               SealListKeyFor(publicKey, listKey)});
    };
    changeHeader(plainPath, encryptedPath, seal, add, false, true,
                 [&] { AppendListAccessLine(true, name, publicKey); });
}

void RemoveListAccess(const QString &plainPath, const QString &encryptedPath, const ListKeys &seal,
                      const QByteArray &publicKey)
{
    // Refused before the lock is taken or the file read, since the seal's own key is enough to
    // decide it.
    if (publicKey == seal.publicKey())
        throw ListFileError(QStringLiteral("Du kan ikke fjerne din egen tilgang; be en annen med tilgang om å "
                                           "gjøre det. Ingenting er endret."));
    QString removed;
    const auto remove = [&](EncryptedListHeader &header, const SecretBytes &) {
        for (qsizetype i = 0; i < header.persons.size(); ++i)
            if (header.persons.at(i).publicKey == publicKey) {
                // Copied before removeAt destroys the entry, as the log line needs the name
                // afterwards.
                removed = header.persons.at(i).name;
                header.persons.removeAt(i);
                return;
            }
        // Reached only when no entry has the key. Throwing here, and not just returning, keeps a
        // removal that removed nothing from being logged and from costing a new list key.
        throw ListFileError(QStringLiteral("Listen gir ingen tilgang til nøkkelen %1. Ingenting er endret.")
                                .arg(KeyFingerprint(publicKey)));
    };
    // The name is known once the header is read: `removed` is filled before the log line is made.
    changeHeader(plainPath, encryptedPath, seal, remove, true, false,
                 [&] { AppendListAccessLine(false, removed, publicKey); });
}

RenewedPersonKey RenewPersonKey(const QString &plainPath, const QString &encryptedPath, const ListKeys &recoverySeal,
                                const SecretBytes &passphrase)
{
    if (const QString problem = NewPassphraseProblem(passphrase); !problem.isEmpty())
        throw WeakPassphrase(problem);
    // The seal's own key must be the recovery key the header names. A list opened with a person's
    // key is turned away here, before any file is touched.
    if (recoverySeal.publicKey() != recoverySeal.header().recoveryPublicKey)
        throw ListFileError(QStringLiteral("En ny nøkkel kan bare lages slik når listen er åpnet med "
                                           "gjenopprettingsnøkkelen. Ingenting er endret."));
    const QString name = PasswordLogUser();
    checkName(name);
    const QString keyPath = PersonKeyPath();
    QDir().mkpath(QFileInfo(keyPath).absolutePath());
    // The same lock as the key's making and its passphrase's change: none of them runs meanwhile.
    const FileChangeLock keyLock(keyPath);
    if (keyLock.error())
        throw KodeskrinError(fileCreateErrorText(keyPath, keyLock.error()) + QStringLiteral(" Ingenting er endret."));

    RenewedPersonKey renewed;
    // A missing or damaged key file leaves `oldPublicKey` empty, and the renewal goes on without
    // an entry to remove. A file that exists but cannot be opened stops it instead, since the old
    // key might still have access and would be left in the list.
    if (QFileInfo::exists(keyPath)) {
        QFile file(keyPath);
        if (!file.open(QIODevice::ReadOnly))
            throw KodeskrinError(fileOpenErrorText(keyPath, errno ? errno : EIO) +
                                 QStringLiteral(" Ingenting er endret."));
        try {
            renewed.oldPublicKey = PublicKeyOfPersonKey(file.readAll());
        } catch (const PersonKeyError &) {
            // A damaged file names no key the list could hold: it is replaced all the same.
        }
    }
    renewed.keys = NewPersonKeyPair();
    const QByteArray keyFile = SealPersonKey(renewed.keys, passphrase);
    // The new key is on disk before the list names it, so that the person always holds a key that
    // opens the list: the old one until the list has changed, the new one from then on.
    const QString waiting = keyPath + QStringLiteral(".ny");
    if (const int error = writeWholeFile(waiting, keyFile, FilePrivacy::OwnerOnly))
        throw KodeskrinError(fileCreateErrorText(waiting, error) + QStringLiteral(" Ingenting er endret."));

    QString removed;
    // The old entry goes out before the limit is checked, so a person can renew a key in a full
    // list: with the old key found, the count drops to MaximumListPersons - 1 and the new entry
    // fits. Without an old entry a full list refuses.
    const auto renew = [&](EncryptedListHeader &header, const SecretBytes &) {
        removed.clear();
        for (qsizetype i = 0; i < header.persons.size(); ++i)
            if (!renewed.oldPublicKey.isEmpty() && header.persons.at(i).publicKey == renewed.oldPublicKey) {
                removed = header.persons.at(i).name;
                header.persons.removeAt(i);
                break;
            }
        if (header.persons.size() >= MaximumListPersons)
            throw ListFileError(QStringLiteral("Listen kan ikke gi tilgang til flere enn %1 personer. Ingenting er "
                                               "endret.")
                                    .arg(MaximumListPersons));
        // The new list key is sealed for every person the header names, this one too.
        header.persons.append({name, name, QDateTime::currentSecsSinceEpoch(), renewed.keys.publicKey, QByteArray(),
                               ListSignerOf(renewed.keys).signKey});
    };
    // `removed` was filled by the edit, which has run by now. It is empty when the list did not
    // name the old key, and then only the new access is logged.
    const auto log = [&] {
        AppendListAccessLine(true, name, renewed.keys.publicKey);
        if (!removed.isEmpty())
            AppendListAccessLine(false, removed, renewed.oldPublicKey);
    };
    try {
        changeHeader(plainPath, encryptedPath, recoverySeal, renew, true, true, log);
    } catch (...) {
        // The key file has not been touched yet, so the person keeps the old key and the waiting
        // one is of no use.
        QFile::remove(waiting);
        throw;
    }
    // The same bytes as in the waiting file, under the same passphrase. That file is deleted only
    // after this write succeeds: if it fails, the waiting file holds the only stored copy of the
    // key the list now names.
    if (const int error = writeWholeFile(keyPath, keyFile, FilePrivacy::OwnerOnly))
        throw KodeskrinError(fileCreateErrorText(keyPath, error) +
                             QStringLiteral(" Listen gir den nye nøkkelen tilgang, og den ligger i \"%1\": gi filen "
                                            "navnet \"%2\" for å bruke den.")
                                 .arg(waiting, keyPath));
    QFile::remove(waiting);
    return renewed;
}

std::optional<ListPerson> PersonWithFingerprint(const EncryptedListHeader &header, const QString &fingerprint)
{
    // Typed "AB 12" is compared as "ab12". Only the typed text is lowered, so a match relies on
    // KeyFingerprint writing small letters. Text that is empty or only blanks matches nobody.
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

std::optional<ListPerson> PersonWithSameName(const EncryptedListHeader &header, const QString &name,
                                             const QByteArray &publicKey)
{
    // Entries with `publicKey` itself are passed over, so a person is not reported as their own
    // namesake. The first match in the header's order is returned.
    for (const ListPerson &person : header.persons)
        if (person.publicKey != publicKey && SamePersonName(person.name, name))
            return person;
    return std::nullopt;
}
