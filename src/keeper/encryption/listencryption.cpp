#include "keeper/encryption/listencryption.h"

#include "env/errors.h"
#include "env/eventlog.h"
#include "env/filelock.h"
#include "env/settings.h"
#include "env/textlines.h"
#include "keeper/encryption/listtrust.h"
#include "keeper/encryption/recoverykey.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/passwordlog.h"
#include "platform/atomicwrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>
#include <sodium.h>

namespace {

void takeLock(const FileChangeLock &lock, const QString &path)
{
    if (lock.error())
        throw ListFileError(fileCreateErrorText(path, lock.error()));
}

std::string nativePath(const QString &path) { return QFile::encodeName(path).toStdString(); }

// What tells a file written by a switch from one written by anyone after it: its size and the
// time of its last change, which a rename keeps. The device and the inode are left out, since
// another machine sees a file on a shared folder under numbers of its own.
struct SwitchFile {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const SwitchFile &) const = default;
};

SwitchFile switchFileAt(const QString &path)
{
    const platform::FileIdentity identity = platform::fileIdentity(nativePath(path));
    return identity.exists ? SwitchFile{true, identity.size, identity.modifiedNs} : SwitchFile{};
}

// The marker's text, UTF-8 with LF; each line exactly as written here, so that anything else is a
// marker this program does not understand.
const QByteArray markerFirstLine =
    QByteArrayLiteral("Kodeskrin bytter passordlisten til en annen form; filen slettes når byttet er ferdig.");

struct SwitchMarker {
    bool toEncrypted = false;
    SwitchFile oldForm; // as the switch found it; `exists` false when there was none
    SwitchFile newForm; // as the switch wrote it, before renaming it into place
};

QByteArray fileText(const SwitchFile &file)
{
    return file.exists ? QByteArray::number(file.size) + ' ' + QByteArray::number(file.modifiedNs)
                       : QByteArrayLiteral("ingen");
}

QByteArray markerText(const SwitchMarker &marker)
{
    return markerFirstLine + '\n' + "til: " + (marker.toEncrypted ? "kryptert" : "ukryptert") + '\n' +
           "gammel: " + fileText(marker.oldForm) + '\n' + "ny: " + fileText(marker.newForm) + '\n';
}

// A non-negative decimal number, digits only.
std::optional<qint64> number(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 19)
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<SwitchFile> parseFile(const QByteArray &text, bool mayBeNone)
{
    if (text == "ingen")
        return mayBeNone ? std::optional<SwitchFile>(SwitchFile{}) : std::nullopt;
    const QList<QByteArray> parts = text.split(' ');
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<qint64> size = number(parts.at(0));
    const std::optional<qint64> modified = number(parts.at(1));
    if (!size || !modified)
        return std::nullopt;
    return SwitchFile{true, *size, *modified};
}

std::optional<SwitchMarker> parseMarker(const QByteArray &bytes)
{
    if (!bytes.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    if (lines.size() != 4 || lines.at(0) != markerFirstLine)
        return std::nullopt;
    SwitchMarker marker;
    if (lines.at(1) == "til: kryptert")
        marker.toEncrypted = true;
    else if (lines.at(1) != "til: ukryptert")
        return std::nullopt;
    if (!lines.at(2).startsWith("gammel: ") || !lines.at(3).startsWith("ny: "))
        return std::nullopt;
    const std::optional<SwitchFile> oldForm = parseFile(lines.at(2).mid(8), true);
    const std::optional<SwitchFile> newForm = parseFile(lines.at(3).mid(4), false);
    if (!oldForm || !newForm)
        return std::nullopt;
    marker.oldForm = *oldForm;
    marker.newForm = *newForm;
    return marker;
}

// The marker at `path`, or nothing when it cannot be read or understood.
std::optional<SwitchMarker> readMarker(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A marker is a few lines; anything much longer is not one.
    const QByteArray bytes = file.read(4096);
    if (!file.atEnd())
        return std::nullopt;
    return parseMarker(bytes);
}

int renameDurably(const QString &from, const QString &to)
{
    return platform::renameFileDurably(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString());
}

// The copy of the new form that a switch cut off before renaming it into place is no list: it
// goes, and the log says so, as for any write that was cut off.
int removeUnfinishedCopy(const QString &staging)
{
    if (!QFileInfo(staging).isSymLink() && !QFileInfo::exists(staging))
        return 0;
    if (const int error = platform::removeFileDurably(nativePath(staging)))
        return error;
    WriteLogLine(QStringLiteral("Sletter rest etter en avbrutt lagring: ") + staging);
    return 0;
}

ListForm formsFound(const QString &plainPath, const QString &encryptedPath)
{
    const bool plain = QFileInfo::exists(plainPath);
    const bool encrypted = QFileInfo::exists(encryptedPath);
    if (plain && encrypted)
        return ListForm::Both;
    return plain ? ListForm::Plain : encrypted ? ListForm::Encrypted : ListForm::None;
}

// Whether a switch left anything beside the list: the marker, the new form's copy, or the
// temporary file of a write of either that was cut off.
bool switchLeftoversBeside(const QString &plainPath)
{
    const QString marker = QFileInfo(ListSwitchMarkerPathBeside(plainPath)).fileName();
    return !QDir(QFileInfo(plainPath).absolutePath())
                .entryList({marker + QLatin1Char('*'), QLatin1Char('.') + marker + QLatin1Char('*')},
                           QDir::Files | QDir::Hidden | QDir::System)
                .isEmpty();
}

// Whether the statement beside the list that it was switched off is signed by a person with access
// in the encrypted list that is there.
bool switchOffSigned(const QString &plainPath, const QString &encryptedPath)
{
    QFile file(encryptedPath);
    return file.open(QIODevice::ReadOnly) &&
           SwitchedOffStatementHolds(SwitchedOffStatementPathBeside(plainPath), file.readAll());
}

// Settles what a switch that was cut off left beside the list; the caller holds the plain list's
// change lock, so that no switch runs meanwhile. Returns the list's form afterwards.
ListForm settleSwitch(const QString &plainPath, const QString &encryptedPath)
{
    const QString markerPath = ListSwitchMarkerPathBeside(plainPath);
    const QString staging = ListSwitchStagingPathBeside(plainPath);
    removeLeftoverWrites(staging);
    removeLeftoverWrites(markerPath);
    removeLeftoverWrites(SwitchedOffStatementPathBeside(plainPath));
    const bool hasMarker = QFileInfo(markerPath).isSymLink() || QFileInfo::exists(markerPath);
    if (!hasMarker) {
        // Cut off before the marker was written: the new form never reached its name, and a
        // statement that the list is switched off, written just before, says nothing true.
        if (removeUnfinishedCopy(staging) != 0)
            return ListForm::Both;
        const ListForm found = formsFound(plainPath, encryptedPath);
        if (found == ListForm::Encrypted)
            platform::removeFileDurably(nativePath(SwitchedOffStatementPathBeside(plainPath)));
        return found;
    }
    const std::optional<SwitchMarker> marker = readMarker(markerPath);
    if (!marker)
        return ListForm::Both;
    const ListForm found = formsFound(plainPath, encryptedPath);
    // Only a person with access switches the list off: a marker of that switch is acted on only
    // with their signed statement beside it.
    if (found == ListForm::Both && !marker->toEncrypted && !switchOffSigned(plainPath, encryptedPath))
        return ListForm::Both;
    if (found == ListForm::Both) {
        const QString newPath = marker->toEncrypted ? encryptedPath : plainPath;
        const QString oldPath = marker->toEncrypted ? plainPath : encryptedPath;
        // Cut off after the new form was renamed into place and before the old one went. Only
        // when both files are still what the switch left is the old one surely the older list.
        if (!marker->oldForm.exists || switchFileAt(newPath) != marker->newForm ||
            switchFileAt(oldPath) != marker->oldForm)
            return ListForm::Both;
        if (platform::removeFileDurably(nativePath(oldPath)) != 0)
            return ListForm::Both;
    } else if (removeUnfinishedCopy(staging) != 0) {
        return ListForm::Both;
    }
    // One form is left, whole: the marker has said what it had to. Should it stay (no right to
    // remove it), the next look settles it again, to the same form. A statement that the list was
    // switched off, left by a switch off that did not happen, says nothing true of it.
    platform::removeFileDurably(nativePath(markerPath));
    const ListForm settled = formsFound(plainPath, encryptedPath);
    if (settled == ListForm::Encrypted)
        platform::removeFileDurably(nativePath(SwitchedOffStatementPathBeside(plainPath)));
    return settled;
}

// Settles a switch cut off earlier before a new one starts (the caller holds the lock). What cannot
// be settled although the list has one form (a marker this program does not understand, a file
// that cannot be removed) is left for the user, and nothing is switched.
void settleBeforeSwitch(const QString &plainPath, const QString &encryptedPath)
{
    if (settleSwitch(plainPath, encryptedPath) == ListForm::Both &&
        formsFound(plainPath, encryptedPath) != ListForm::Both)
        throw ListFileError(QStringLiteral("Et avbrutt bytte av passordlistens form kan ikke gjøres ferdig (\"%1\"). "
                                           "Ingenting er endret.")
                                .arg(ListSwitchMarkerPathBeside(plainPath)));
}

// The new form is durable; the old one goes. When it cannot, both forms hold the same list, and
// the user hears which file is left. The marker stays, so that the next look at the list removes
// the old file once it can.
void removeOldForm(const QString &path)
{
    if (const int error = platform::removeFileDurably(nativePath(path)))
        throw ListFileError(QStringLiteral("Den nye formen av passordlisten er lagret, men den gamle filen \"%1\" "
                                           "kunne ikke slettes (%2). Slett den selv.")
                                .arg(path, systemErrorText(error)));
}

// Records the switch, writes the new form durably beside the list, then the marker that
// describes both forms, renames the new form into place and removes the old one and at last the
// marker. A kill anywhere leaves either the old form alone, or both forms with the marker that
// lets the next look keep the new one. A switch the log cannot hold does not happen, like a
// deletion; `notDone` says so ("Passordlisten er ikke kryptert.").
void switchForm(bool encrypting, const QString &newPath, const std::function<int(const QString &)> &writeNewForm,
                const QString &oldPath, const QString &notDone, const QString &plainPath,
                const std::function<int()> &beforeMarker = {})
{
    try {
        AppendListEncryptionLine(encrypting);
    } catch (const KodeskrinError &error) {
        throw ListFileError(error.text() + QLatin1Char(' ') + notDone);
    }
    const QString loggedButNotDone = notDone.chopped(1) + QStringLiteral(", men loggen sier at den ble det.");
    const QString staging = ListSwitchStagingPathBeside(plainPath);
    const QString markerPath = ListSwitchMarkerPathBeside(plainPath);
    const auto fail = [&](const QString &path, int error) {
        platform::removeFileDurably(nativePath(markerPath));
        platform::removeFileDurably(nativePath(staging));
        if (!encrypting)
            platform::removeFileDurably(nativePath(SwitchedOffStatementPathBeside(plainPath)));
        throw ListFileError(fileCreateErrorText(path, error) + QLatin1Char(' ') + loggedButNotDone);
    };

    SwitchMarker marker;
    marker.toEncrypted = encrypting;
    marker.oldForm = switchFileAt(oldPath);
    if (const int error = writeNewForm(staging))
        fail(newPath, error);
    if (beforeMarker)
        if (const int error = beforeMarker())
            fail(SwitchedOffStatementPathBeside(plainPath), error);
    marker.newForm = switchFileAt(staging);
    // Others who share the folder must be able to read the marker to settle a switch cut off.
    if (const int error = writeWholeFile(markerPath, markerText(marker), FilePrivacy::FolderGroup))
        fail(markerPath, error);
    if (const int error = renameDurably(staging, newPath))
        fail(newPath, error);
    removeOldForm(oldPath);
    // The switch is whole; a marker that cannot go now is settled at the next look.
    platform::removeFileDurably(nativePath(markerPath));
}

} // namespace

QString EncryptedListPath() { return EncryptedListPathBeside(PasswordListPath()); }

QString EncryptedListPathBeside(const QString &plainPath)
{
    return QFileInfo(plainPath).absolutePath() + QStringLiteral("/passordliste.kryptert");
}

QString ListSwitchMarkerPathBeside(const QString &plainPath)
{
    return QFileInfo(plainPath).absolutePath() + QStringLiteral("/passordliste.bytter");
}

QString ListSwitchStagingPathBeside(const QString &plainPath)
{
    return QFileInfo(plainPath).absolutePath() + QStringLiteral("/passordliste.bytter.ny");
}

ListForm ListFormOnDisk(const QString &plainPath, const QString &encryptedPath)
{
    const ListForm seen = formsFound(plainPath, encryptedPath);
    if (seen != ListForm::Both && !switchLeftoversBeside(plainPath))
        return seen;
    // Both forms, or what a switch leaves: looked at again under the lock, where no switch runs.
    const FileChangeLock lock(plainPath);
    if (lock.error())
        return ListForm::Both;
    return settleSwitch(plainPath, encryptedPath);
}

ListForm TrustedListFormOnDisk(const QString &plainPath, const QString &encryptedPath)
{
    const ListForm form = ListFormOnDisk(plainPath, encryptedPath);
    if (form == ListForm::Both) {
        const std::optional<SwitchMarker> marker = readMarker(ListSwitchMarkerPathBeside(plainPath));
        if (marker && !marker->toEncrypted && formsFound(plainPath, encryptedPath) == ListForm::Both &&
            !switchOffSigned(plainPath, encryptedPath))
            RefuseUntrustedList(QStringLiteral("Merket «%1» ber om at krypteringen slås av, men ingen med tilgang har "
                                               "signert det. Det er ikke brukt, og både «%2» og «%3» er urørt.")
                                    .arg(ListSwitchMarkerPathBeside(plainPath), plainPath, encryptedPath));
        return form;
    }
    CheckFormAgainstRecord(plainPath, form == ListForm::Plain, form == ListForm::Encrypted);
    return form;
}

QString UnsettledListFormText(const QString &plainPath)
{
    const QString encrypted = EncryptedListPathBeside(plainPath);
    const QString marker = ListSwitchMarkerPathBeside(plainPath);
    QString text = QFileInfo::exists(plainPath) && QFileInfo::exists(encrypted)
                       ? QStringLiteral("Både \"%1\" og den krypterte \"%2\" finnes. Programmet gjetter ikke på "
                                        "hvilken som gjelder, og endrer ingen av dem; flytt den som ikke gjelder, "
                                        "bort.")
                             .arg(plainPath, encrypted)
                       : QStringLiteral("Passordlistens form kan ikke avgjøres nå.");
    if (QFileInfo::exists(marker))
        text += QStringLiteral(" Et bytte mellom den vanlige og den krypterte formen ble avbrutt, og merket \"%1\" "
                               "kan ikke brukes til å gjøre det ferdig (det er endret eller uleselig, eller listen "
                               "er i bruk av en annen akkurat nå). Ingen av filene er endret.")
                    .arg(marker);
    return text;
}

// The start of a switch to the form at `newPath` (`newForm`: "kryptert", "ukryptert"), under the
// lock the caller holds: what a switch cut off earlier left is settled, and a list already there
// in the new form is refused.
static void startSwitch(const FileChangeLock &lock, const QString &plainPath, const QString &encryptedPath,
                        const QString &newPath, const QString &newForm)
{
    takeLock(lock, plainPath);
    settleBeforeSwitch(plainPath, encryptedPath);
    if (QFileInfo::exists(newPath))
        throw ListFileError(QStringLiteral("Det finnes allerede en %1 passordliste, \"%2\". Ingenting er endret.")
                                .arg(newForm, newPath));
}

SwitchedOn EncryptList(const QString &plainPath, const QString &encryptedPath, const QString &person,
                       PersonKeyPair keys)
{
    const FileChangeLock lock(plainPath);
    startSwitch(lock, plainPath, encryptedPath, encryptedPath, QStringLiteral("kryptert"));
    // The very bytes of the plain file; no file is an empty list.
    const QByteArray plain =
        QFileInfo::exists(plainPath) ? PasswordListStore::readStored(plainPath) : QByteArrayLiteral("\xFF\xFE");

    SwitchedOn result;
    result.recoverySeed = NewRecoverySeed();
    const PersonKeyPair recovery = KeyPairFromSeed(result.recoverySeed);
    auto listKey = std::make_shared<const SecretBytes>(NewListKey());
    EncryptedListHeader header;
    header.listId = QByteArray(16, '\0');
    randombytes_buf(header.listId.data(), static_cast<size_t>(header.listId.size()));
    header.epoch = 1;
    header.recoveryPublicKey = recovery.publicKey;
    header.recoverySealedKey = SealListKeyFor(recovery.publicKey, *listKey);
    header.recoverySignKey = ListSignerOf(recovery).signKey;
    const QByteArray publicKey = keys.publicKey;
    const QByteArray signKey = ListSignerOf(keys).signKey;
    result.seal =
        std::make_shared<ListKeys>(header, listKey->copy(), std::move(keys), QFileInfo(plainPath).absolutePath());
    // The first version gives its maker access, signed by them: the first of the list's changes.
    header.persons.append(
        {person, person, QDateTime::currentSecsSinceEpoch(), publicKey, SealListKeyFor(publicKey, *listKey), signKey});
    const ListSealing sealing = result.seal->sealingFor(header, listKey);
    EncryptedListHead written;
    QByteArray body = plain;
    switchForm(
        true, encryptedPath,
        [&](const QString &staging) {
            return WriteEncryptedListFile(staging, sealing, body.data(), body.size(), nullptr, nullptr,
                                          CarriedSegments::FromFile, -1, &written);
        },
        plainPath, QStringLiteral("Passordlisten er ikke kryptert."), plainPath);
    // A statement that an earlier encrypted list was switched off speaks of another list now.
    platform::removeFileDurably(nativePath(SwitchedOffStatementPathBeside(plainPath)));
    result.seal->wrote(written, sealing);
    return result;
}

void DecryptList(const QString &plainPath, const QString &encryptedPath, const ListKeys &seal)
{
    const FileChangeLock lock(plainPath);
    startSwitch(lock, plainPath, encryptedPath, plainPath, QStringLiteral("ukryptert"));
    QByteArray plain;
    ListSealing sealing;
    try {
        plain = seal.open(PasswordListStore::readStored(encryptedPath));
        sealing = seal.sealing();
        if (sealing.header != seal.header()) {
            // The statement names the persons as the list does: a signing key this person has not
            // made known yet goes into a version of the list first.
            EncryptedListHead written;
            QByteArray body = plain;
            if (const int error = WriteEncryptedListFile(encryptedPath, sealing, body.data(), body.size(), nullptr,
                                                         nullptr, CarriedSegments::FromFile, -1, &written))
                throw ListFileError(fileCreateErrorText(encryptedPath, error) +
                                    QStringLiteral(" Krypteringen er ikke slått av."));
            seal.wrote(written, sealing);
            sealing = seal.sealing();
        }
    } catch (const EncryptedListError &error) {
        throw ListFileError(QStringLiteral("\"%1\": %2").arg(encryptedPath, error.text()));
    }
    // Signed, and left beside the plain list, so that the others who had access know that a person
    // with access switched it off.
    const QByteArray statement = SwitchedOffStatement(sealing);
    const QString statementPath = SwitchedOffStatementPathBeside(plainPath);
    switchForm(
        false, plainPath,
        [&](const QString &staging) { return writeWholeFile(staging, plain, FilePrivacy::FolderGroup); }, encryptedPath,
        QStringLiteral("Krypteringen er ikke slått av."), plainPath,
        [&] { return writeWholeFile(statementPath, statement, FilePrivacy::FolderGroup); });
    WipeBytes(plain);
    ListTrustRecord record;
    record.form = ListTrustRecord::Form::SwitchedOff;
    record.version = VersionOf(ReadSwitchedOffStatement(statement));
    WriteListTrustRecord(QFileInfo(plainPath).absolutePath(), record);
}
