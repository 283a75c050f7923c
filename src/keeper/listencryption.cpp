#include "keeper/listencryption.h"

#include "env/errors.h"
#include "env/eventlog.h"
#include "env/filelock.h"
#include "env/settings.h"
#include "env/textlines.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/passwordlog.h"
#include "keeper/recoverykey.h"
#include "platform/atomicwrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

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

// Settles what a switch that was cut off left beside the list; the caller holds the plain list's
// change lock, so that no switch runs meanwhile. Returns the list's form afterwards.
ListForm settleSwitch(const QString &plainPath, const QString &encryptedPath)
{
    const QString markerPath = ListSwitchMarkerPathBeside(plainPath);
    const QString staging = ListSwitchStagingPathBeside(plainPath);
    removeLeftoverWrites(staging);
    removeLeftoverWrites(markerPath);
    const bool hasMarker = QFileInfo(markerPath).isSymLink() || QFileInfo::exists(markerPath);
    if (!hasMarker) {
        // Cut off before the marker was written: the new form never reached its name.
        if (removeUnfinishedCopy(staging) != 0)
            return ListForm::Both;
        return formsFound(plainPath, encryptedPath);
    }
    const std::optional<SwitchMarker> marker = readMarker(markerPath);
    if (!marker)
        return ListForm::Both;
    const ListForm found = formsFound(plainPath, encryptedPath);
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
    // remove it), the next look settles it again, to the same form.
    platform::removeFileDurably(nativePath(markerPath));
    return formsFound(plainPath, encryptedPath);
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
void switchForm(bool encrypting, const QString &newPath, const QByteArray &bytes, const QString &oldPath,
                const QString &notDone, const QString &plainPath)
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
        throw ListFileError(fileCreateErrorText(path, error) + QLatin1Char(' ') + loggedButNotDone);
    };

    SwitchMarker marker;
    marker.toEncrypted = encrypting;
    marker.oldForm = switchFileAt(oldPath);
    if (const int error = writeWholeFile(staging, bytes, FilePrivacy::FolderGroup))
        fail(newPath, error);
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

SwitchedOn EncryptList(const QString &plainPath, const QString &encryptedPath, const QString &person,
                       PersonKeyPair keys)
{
    const FileChangeLock lock(plainPath);
    takeLock(lock, plainPath);
    settleBeforeSwitch(plainPath, encryptedPath);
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

    switchForm(true, encryptedPath, sealed, plainPath, QStringLiteral("Passordlisten er ikke kryptert."), plainPath);
    result.seal = std::make_shared<ListSeal>(std::move(header), std::move(listKey), std::move(keys));
    return result;
}

void DecryptList(const QString &plainPath, const QString &encryptedPath, const ListSeal &seal)
{
    const FileChangeLock lock(plainPath);
    takeLock(lock, plainPath);
    settleBeforeSwitch(plainPath, encryptedPath);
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
    switchForm(false, plainPath, plain, encryptedPath, QStringLiteral("Krypteringen er ikke slått av."), plainPath);
}
