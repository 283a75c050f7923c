/*
 * Decides whether a version of an encrypted list may follow the one trusted before, and keeps the
 * outcome in a small binary record per data folder. JudgeListVersion turns the head it is given
 * into a TrustedVersion, compares it with the earlier one and lets walkChanges replay the signed
 * access changes between them. It neither reads nor writes the record: its caller hands in the
 * trusted version and keys and gets the next version back. CheckFormAgainstRecord handles an
 * encrypted file that is gone, and does read the record, judge a statement against it and write it
 * again. Refusals go through RefuseUntrustedList, which logs and throws.
 */
#include "keeper/encryption/listtrust.h"

#include "env/settings.h"
#include "keeper/encryption/bytefields.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/personkeyfile.h"
#include "keeper/encryption/personname.h"
#include "keeper/passwordlog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

namespace {

constexpr char kindRecord = 'T';
// parseRecord accepts this number alone, so raising it makes the records already kept unreadable,
// and their lists are then treated as at a first opening.
constexpr std::uint8_t recordFormat = 1;

// Puts signers in a fixed order so that two lists can be compared as sets. It sorts its own copy,
// since walkChanges works with indexes into the original.
QList<TrustedSigner> signersSorted(QList<TrustedSigner> signers)
{
    std::sort(signers.begin(), signers.end(),
              [](const TrustedSigner &a, const TrustedSigner &b) { return a.publicKey < b.publicKey; });
    return signers;
}

qsizetype signerIndex(const QList<TrustedSigner> &signers, const QByteArray &publicKey)
{
    for (qsizetype i = 0; i < signers.size(); ++i)
        if (signers.at(i).publicKey == publicKey)
            return i;
    return -1;
}

// The sizes are compared first because sodium_memcmp reads the same number of bytes from both. It
// takes the same time wherever the keys differ.
bool sameListKey(const SecretBytes &a, const SecretBytes &b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Walks the changes of access that `read` carries past the trusted version, each checked against
// who had access when it was made; the persons and the epoch they lead to must be those `read`
// names. Returns why not, or an empty text.
QString walkChanges(const EncryptedListHead &read, const SecretBytes *listKey, const TrustedVersion &trusted,
                    const SecretBytes *trustedKey, const TrustedVersion &next)
{
    QList<TrustedSigner> signers = trusted.signers;
    quint64 epoch = trusted.epoch;
    quint64 last = trusted.generation;
    for (const AccessChange &change : read.header.changes) {
        if (change.generation <= trusted.generation)
            continue;
        // Several changes may share a generation, but none may go back. With trusted generation 5
        // and a list at 8, changes at 4, 6, 6 and 8 pass (4 is skipped as already trusted), while
        // 6 after 8, or a 9, is refused.
        if (change.generation < last || change.generation > read.generation)
            return QStringLiteral("endringene av tilgangen står i feil rekkefølge");
        last = change.generation;
        const QByteArray bytes = AccessChangeSignedBytes(read.header.listId, change);
        const qsizetype subject = signerIndex(signers, change.subject);
        if (change.kind == AccessChange::KeyKnown) {
            // The proof is checked under the list key of the change's own epoch, and only two keys
            // are at hand. With trusted epoch 2 and a list at epoch 4, a key made known in epoch 3
            // has no key to check it by and is refused. A statement is judged without keys, so one
            // that carries such a change after the trusted generation is refused too.
            const SecretBytes *key = change.epoch == read.header.epoch ? listKey
                                     : change.epoch == trusted.epoch   ? trustedKey
                                                                       : nullptr;
            // Here a person vouches for their own new signing key, so the signature alone proves
            // little; the proof under the list key ties it to someone who held that key. Requiring
            // UnknownSignKey keeps a signing key that is already known from being replaced this
            // way.
            if (subject < 0 || signers.at(subject).signKey != UnknownSignKey || change.signer != change.subject ||
                change.epoch != epoch || !key || !ListKeyProofHolds(*key, bytes, change.proof) ||
                !ListSignatureHolds(change.subjectSignKey, bytes, change.signature))
                return QStringLiteral("en signeringsnøkkel er gjort kjent uten bevis for at den hører til en med "
                                      "tilgang");
            signers[subject].signKey = change.subjectSignKey;
            continue;
        }
        // The signer is looked up before the change is applied, so someone given access by this
        // change cannot have signed it. A signer whose key is still unknown fails as well, since
        // ListSignatureHolds is false for an all-zero key.
        const qsizetype by = signerIndex(signers, change.signer);
        if (by < 0 || !ListSignatureHolds(signers.at(by).signKey, bytes, change.signature))
            return QStringLiteral("en endring av tilgangen er ikke signert av en som hadde tilgang da");
        if (change.kind == AccessChange::Given) {
            // Giving access keeps the list key, so the epoch must stay the same. Refusing a
            // subject who is already there keeps `signers` free of duplicates.
            if (subject >= 0 || change.epoch != epoch)
                return QStringLiteral("en tilgang er gitt som ikke stemmer med listen før den");
            signers.append({change.subject, change.subjectSignKey});
        } else {
            // A removal must raise the epoch, because the person removed knows the old list key.
            // The recovery key can't be removed.
            if (subject < 0 || change.epoch <= epoch || change.subject == read.header.recoveryPublicKey)
                return QStringLiteral("en tilgang er fjernet som ikke stemmer med listen før den");
            signers.removeAt(subject);
            epoch = change.epoch;
        }
    }
    // The comparison covers signing keys as well as public keys, so a header that swaps a person's
    // signing key without a signed change fails. From A and the recovery key in epoch 1, giving B
    // access and then removing A into epoch 2 must leave exactly B and the recovery key in epoch
    // 2.
    if (epoch != read.header.epoch || signersSorted(signers) != signersSorted(next.signers))
        return QStringLiteral("personene med tilgang stemmer ikke med de signerte endringene av tilgangen");
    return QString();
}

QString fingerprintText(const QByteArray &publicKey) { return KeyFingerprint(publicKey); }

std::string recordPathNative(const QString &path) { return QFile::encodeName(path).toStdString(); }

// The order of the fields must match parseRecord. The list id, the holder and the sealed key each
// have a one-byte length and so must fit in 255 bytes; the two keys of a signer have no length and
// must be 32 bytes each.
QByteArray recordBytes(const QString &dataFolder, const ListTrustRecord &record)
{
    ByteWriter out;
    out.bytes(KodeskrinFileMagic);
    out.u8(kindRecord);
    out.u8(recordFormat);
    out.u8(record.form == ListTrustRecord::Form::Encrypted ? 'E' : 'U');
    out.text(dataFolder);
    out.u8(static_cast<std::uint8_t>(record.version.listId.size()));
    out.bytes(record.version.listId);
    out.u64(record.version.generation);
    out.u64(record.version.epoch);
    out.u8(record.version.signedOne ? 1 : 0);
    out.u8(static_cast<std::uint8_t>(record.holder.size()));
    out.bytes(record.holder);
    out.u8(static_cast<std::uint8_t>(record.sealedListKey.size()));
    out.bytes(record.sealedListKey);
    out.u16(static_cast<std::uint16_t>(record.version.signers.size()));
    for (const TrustedSigner &signer : record.version.signers) {
        out.bytes(signer.publicKey);
        out.bytes(signer.signKey);
    }
    return out.result();
}

std::optional<ListTrustRecord> parseRecord(const QByteArray &bytes, const QString &dataFolder)
{
    ByteReader in(bytes);
    if (in.bytes(KodeskrinFileMagic.size()) != KodeskrinFileMagic || in.u8() != kindRecord || in.u8() != recordFormat)
        return std::nullopt;
    ListTrustRecord record;
    const std::uint8_t form = in.u8();
    if (form != 'E' && form != 'U')
        return std::nullopt;
    record.form = form == 'E' ? ListTrustRecord::Form::Encrypted : ListTrustRecord::Form::SwitchedOff;
    // The folder is kept in the record as well as hashed into its file name, so a record copied
    // from another data folder is not taken for this one's.
    if (in.text() != dataFolder)
        return std::nullopt;
    record.version.listId = in.bytes(in.u8());
    record.version.generation = in.u64();
    record.version.epoch = in.u64();
    record.version.signedOne = in.u8() != 0;
    record.holder = in.bytes(in.u8());
    record.sealedListKey = in.bytes(in.u8());
    const std::uint16_t count = in.u16();
    // Testing ok() in the loop stops a short file with a large count from adding thousands of
    // empty signers before it is refused below.
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
        TrustedSigner signer;
        signer.publicKey = in.bytes(32);
        signer.signKey = in.bytes(SignKeyBytes);
        record.version.signers.append(signer);
    }
    if (!in.ok() || in.remaining() != 0)
        return std::nullopt;
    return record;
}

QString canonicalFolder(const QString &dataFolder)
{
    // Resolving symbolic links gives one folder one record, whichever path leads to it.
    // canonicalFilePath is empty for a folder that doesn't exist, and the cleaned absolute path is
    // used then.
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath()) : canonical;
}

} // namespace

TrustedVersion VersionOf(const EncryptedListHead &read)
{
    TrustedVersion version;
    version.listId = read.header.listId;
    version.generation = read.generation;
    version.epoch = read.header.epoch;
    version.signedOne = read.version >= 3;
    for (const ListPerson &person : read.header.persons)
        version.signers.append({person.publicKey, person.signKey});
    // The recovery key counts as a signer like the persons do, so walkChanges accepts changes it
    // has signed.
    version.signers.append({read.header.recoveryPublicKey, read.header.recoverySignKey});
    return version;
}

void RefuseUntrustedList(const QString &text)
{
    // Logged before the throw, so that the refusal is on record even when a caller catches the
    // exception, as CheckFormAgainstRecord does.
    AppendUntrustedListLine(text);
    throw UntrustedListError(QStringLiteral("Passordlisten kan ikke stoles på: %1 Ingenting er lest, skrevet eller "
                                            "slettet.")
                                 .arg(text));
}

TrustedVersion JudgeListVersion(const EncryptedListHead &read, const SecretBytes *listKey,
                                const TrustedVersion *trusted, const SecretBytes *trustedKey, const QString &file)
{
    TrustedVersion next = VersionOf(read);
    if (trusted && !trusted->listId.isEmpty() && read.header.listId != trusted->listId && read.version >= 3)
        RefuseUntrustedList(QStringLiteral("«%1» er en annen kryptert liste enn den du har brukt her før; noen har "
                                           "laget en ny liste og lagt den i stedet.")
                                .arg(file));
    if (read.version < 3) {
        // Once a signed version has been trusted there is no way back to the unsigned format;
        // otherwise dropping the signature would get round every check below.
        if (trusted && trusted->signedOne)
            RefuseUntrustedList(QStringLiteral("«%1» er ikke signert, men listen har vært signert før. Den er skrevet "
                                               "av en eldre versjon av programmet eller av noen uten tilgang.")
                                    .arg(file));
        return next; // nothing in an unsigned list to judge by
    }
    if (!EncryptedListSignatureHolds(read))
        RefuseUntrustedList(QStringLiteral("«%1» er ikke signert av en person med tilgang.").arg(file));
    if (!trusted)
        return next; // the first opening trusts what it finds
    // An equal generation passes, since the same version is opened again and again. With
    // generation 12 and epoch 3 trusted, 12 in epoch 3 passes, 11 is refused, and so is 13 in
    // epoch 2.
    if (read.generation < trusted->generation || read.header.epoch < trusted->epoch)
        RefuseUntrustedList(QStringLiteral("«%1» er en eldre utgave av listen (utgave %2; du har sett utgave %3). "
                                           "Noen har lagt tilbake en gammel kopi.")
                                .arg(file, QString::number(read.generation), QString::number(trusted->generation)));
    // Within one epoch the list key must stay the same. A higher epoch is not compared here:
    // walkChanges accepts it only when signed removals lead to it.
    if (read.header.epoch == trusted->epoch && listKey && trustedKey && !sameListKey(*listKey, *trustedKey))
        RefuseUntrustedList(
            QStringLiteral("«%1» har fått en ny listenøkkel uten at noen med tilgang har byttet den.").arg(file));
    if (const QString why = walkChanges(read, listKey, *trusted, trustedKey, next); !why.isEmpty())
        RefuseUntrustedList(QStringLiteral("«%1»: %2. Den er signert av fingeravtrykk %3.")
                                .arg(file, why, fingerprintText(read.signer)));
    return next;
}

QString ListTrustRecordPath(const QString &dataFolder)
{
    // The 32 hex digits kept are 128 bits of the hash, which gives a file name of fixed length for
    // a data folder path of any length.
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder(dataFolder).toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QFileInfo(PersonKeyPath()).absolutePath() + QLatin1Char('/') + UserFileNamePart(CurrentUserName()) +
           QStringLiteral(".lister/") + QString::fromLatin1(hash) + QStringLiteral(".tillit");
}

std::optional<ListTrustRecord> ReadListTrustRecord(const QString &dataFolder)
{
    QFile file(ListTrustRecordPath(dataFolder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A record is a few hundred bytes: read as large as the file is, never a megabyte's buffer.
    return parseRecord(file.read(std::min<qint64>(file.size(), 1 << 20)), canonicalFolder(dataFolder));
}

int WriteListTrustRecord(const QString &dataFolder, const ListTrustRecord &record)
{
    const QString path = ListTrustRecordPath(dataFolder);
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath tells only that it failed, not why, so EACCES stands for every cause.
    if (!QDir().mkpath(folder))
        return EACCES;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray bytes = recordBytes(canonicalFolder(dataFolder), record);
    // Replaced whole by a rename, but not synced: losing the last few versions to a power cut only
    // lets an older copy pass that this person had seen anyway.
    const std::string target = recordPathNative(path);
    // The temporary file lies in the same folder as the target, because rename replaces a file in
    // one step only within a file system. The process id keeps two running copies of the program
    // from writing to the same one.
    const std::string temporary = target + ".ny." + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    qsizetype done = 0;
    int error = 0;
    while (done < bytes.size() && !error) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        // An interrupted write matches neither branch and is simply tried again. A short write
        // moves `done` on: if 200 of 300 bytes were written, the next call starts at offset 200
        // with 100 left.
        if (wrote < 0 && errno != EINTR)
            error = errno;
        else if (wrote > 0)
            done += wrote;
    }
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    // `error` already holds the cause, so unlink may change errno freely. The rename did not take
    // place, so an earlier record is still whole.
    if (error)
        ::unlink(temporary.c_str());
    return error;
}

QString SwitchedOffStatementPathBeside(const QString &plainPath)
{
    return QFileInfo(plainPath).absolutePath() + QStringLiteral("/passordliste.ukryptert");
}

// A missing, malformed or wrongly signed statement all give nullopt. A valid one has been checked
// only against itself, so the callers must still compare it with a list or a record they have.
static std::optional<EncryptedListHead> readStatement(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        EncryptedListHead statement = ReadSwitchedOffStatement(file.read(16 << 20));
        if (!EncryptedListSignatureHolds(statement))
            return std::nullopt;
        return statement;
    } catch (const EncryptedListError &) {
        return std::nullopt;
    }
}

bool SwitchedOffStatementHolds(const QString &statementPath, const QByteArray &encrypted)
{
    const std::optional<EncryptedListHead> statement = readStatement(statementPath);
    if (!statement)
        return false;
    try {
        const EncryptedListHead list = ReadEncryptedListHead(encrypted);
        // The statement must be the very next version of this same list. For a list at generation
        // 7 only a statement at 8 holds; if the list has been saved again since, the statement no
        // longer does.
        return EncryptedListSignatureHolds(list) && statement->header == list.header &&
               statement->generation == list.generation + 1;
    } catch (const EncryptedListError &) {
        return false;
    }
}

void CheckFormAgainstRecord(const QString &plainPath, bool plainThere, bool encryptedThere)
{
    if (encryptedThere)
        return; // the encrypted list itself is judged as it is opened
    const QString dataFolder = QFileInfo(plainPath).absolutePath();
    std::optional<ListTrustRecord> record = ReadListTrustRecord(dataFolder);
    const QString encrypted = EncryptedListPathBeside(plainPath);
    // Looked at again after the record: this person's own switch to the encrypted form may have
    // ended meanwhile, in another copy of the program.
    if (!record || record->form != ListTrustRecord::Form::Encrypted || QFileInfo::exists(encrypted))
        return;
    const QString statementPath = SwitchedOffStatementPathBeside(plainPath);
    const std::optional<EncryptedListHead> statement = readStatement(statementPath);
    if (statement && statement->generation > record->version.generation) {
        // A refusal in here is caught so that the fuller text below is thrown instead; the
        // narrower one has been logged by then.
        try {
            const TrustedVersion off = JudgeListVersion(*statement, nullptr, &record->version, nullptr, statementPath);
            record->form = ListTrustRecord::Form::SwitchedOff;
            record->version = off;
            record->sealedListKey.clear();
            // The result is not used: if the write fails, the old record still says Encrypted and
            // the next check judges the statement again.
            WriteListTrustRecord(dataFolder, *record);
            return;
        } catch (const UntrustedListError &) {
        }
    }
    QString text = QStringLiteral("Passordlisten i «%1» har vært kryptert, men den krypterte filen «%2» finnes ikke")
                       .arg(dataFolder, encrypted);
    text += plainThere ? QStringLiteral(", og en ukryptert liste «%1» ligger der i stedet.").arg(plainPath)
                       : QStringLiteral(".");
    text += QFileInfo::exists(statementPath)
                ? QStringLiteral(" Erklæringen «%1» om at krypteringen er slått av, er ikke signert av en med tilgang.")
                      .arg(statementPath)
                : QStringLiteral(" Ingen med tilgang har slått av krypteringen.");
    // Deleting the record is the way out because this check returns at once when there is none.
    text += QStringLiteral(" Legg den krypterte listen tilbake fra en sikkerhetskopi. Skal du likevel begynne på en "
                           "ny liste her, slett «%1» først.")
                .arg(ListTrustRecordPath(dataFolder));
    RefuseUntrustedList(text);
}

QString FirstTrustText(const ListPerson &own)
{
    const QString when =
        QDateTime::fromSecsSinceEpoch(own.addedAt).toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
    // Both values go into one arg call, which fills the places in a single pass, so a name that
    // contains "%2" is left as it is.
    return QStringLiteral("Du har fått tilgang til den krypterte passordlisten av %1 (%2). Listen åpnes for første "
                          "gang her, og den er godtatt slik den er; fra nå av godtas bare utgaver som en med tilgang "
                          "har signert.")
        .arg(VisiblePersonName(own.addedBy), when);
}
