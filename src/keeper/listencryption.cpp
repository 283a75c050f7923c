#include "keeper/listencryption.h"

#include "env/errors.h"
#include "env/filelock.h"
#include "env/settings.h"
#include "env/textlines.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/passwordlog.h"
#include "keeper/recoverykey.h"
#include "platform/atomicwrite.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

void takeLock(const FileChangeLock &lock, const QString &path)
{
    if (lock.error())
        throw ListFileError(fileCreateErrorText(path, lock.error()));
}

// The new form is durable; the old one goes. When it cannot, both forms hold the same list, and
// the user hears which file is left.
void removeOldForm(const QString &path)
{
    if (const int error = platform::removeFileDurably(QFile::encodeName(path).toStdString()))
        throw ListFileError(QStringLiteral("Den nye formen av passordlisten er lagret, men den gamle filen \"%1\" "
                                           "kunne ikke slettes (%2). Slett den selv.")
                                .arg(path, systemErrorText(error)));
}

// Records the switch, writes the new form durably and removes the old one. A switch the log
// cannot hold does not happen, like a deletion; `notDone` says so ("Passordlisten er ikke
// kryptert.").
void switchForm(bool encrypting, const QString &newPath, const QByteArray &bytes, const QString &oldPath,
                const QString &notDone)
{
    try {
        AppendListEncryptionLine(encrypting);
    } catch (const KodeskrinError &error) {
        throw ListFileError(error.text() + QLatin1Char(' ') + notDone);
    }
    if (const int error = writeWholeFile(newPath, bytes, FilePrivacy::OwnerOnly))
        throw ListFileError(fileCreateErrorText(newPath, error) + QLatin1Char(' ') + notDone.chopped(1) +
                            QStringLiteral(", men loggen sier at den ble det."));
    removeOldForm(oldPath);
}

} // namespace

QString EncryptedListPath() { return EncryptedListPathBeside(PasswordListPath()); }

QString EncryptedListPathBeside(const QString &plainPath)
{
    return QFileInfo(plainPath).absolutePath() + QStringLiteral("/passordliste.kryptert");
}

ListForm ListFormOnDisk(const QString &plainPath, const QString &encryptedPath)
{
    const bool plain = QFileInfo::exists(plainPath);
    const bool encrypted = QFileInfo::exists(encryptedPath);
    if (plain && encrypted)
        return ListForm::Both;
    return plain ? ListForm::Plain : encrypted ? ListForm::Encrypted : ListForm::None;
}

SwitchedOn EncryptList(const QString &plainPath, const QString &encryptedPath, const QString &person,
                       PersonKeyPair keys)
{
    const FileChangeLock lock(plainPath);
    takeLock(lock, plainPath);
    if (QFileInfo::exists(encryptedPath))
        throw ListFileError(QStringLiteral("Det finnes allerede en kryptert passordliste, \"%1\". Ingenting er "
                                           "endret.")
                                .arg(encryptedPath));
    // The very bytes of the plain file; no file is an empty list.
    const QByteArray plain =
        QFileInfo::exists(plainPath) ? PasswordListStore::readStored(plainPath) : QByteArrayLiteral("\xFF\xFE");

    SwitchedOn result;
    result.recoverySeed = NewRecoverySeed();
    const PersonKeyPair recovery = KeyPairFromSeed(result.recoverySeed);
    SecretBytes listKey = NewListKey();
    SealedListHeader header;
    header.persons.append(
        {person, person, QDateTime::currentSecsSinceEpoch(), keys.publicKey, SealListKeyFor(keys.publicKey, listKey)});
    header.recoveryPublicKey = recovery.publicKey;
    header.recoverySealedKey = SealListKeyFor(recovery.publicKey, listKey);
    const QByteArray sealed = SealListFile(plain, header, listKey);

    switchForm(true, encryptedPath, sealed, plainPath, QStringLiteral("Passordlisten er ikke kryptert."));
    result.seal = std::make_shared<ListSeal>(std::move(header), std::move(listKey), std::move(keys));
    return result;
}

void DecryptList(const QString &plainPath, const QString &encryptedPath, const ListSeal &seal)
{
    const FileChangeLock lock(plainPath);
    takeLock(lock, plainPath);
    if (QFileInfo::exists(plainPath))
        throw ListFileError(QStringLiteral("Det finnes allerede en ukryptert passordliste, \"%1\". Ingenting er "
                                           "endret.")
                                .arg(plainPath));
    QByteArray plain;
    try {
        plain = seal.open(PasswordListStore::readStored(encryptedPath));
    } catch (const SealedListError &error) {
        throw ListFileError(QStringLiteral("\"%1\": %2").arg(encryptedPath, error.text()));
    }
    switchForm(false, plainPath, plain, encryptedPath, QStringLiteral("Krypteringen er ikke slått av."));
}
