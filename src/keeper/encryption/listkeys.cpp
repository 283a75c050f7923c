#include "keeper/encryption/listkeys.h"

#include "keeper/passwordliststore.h"

#include <QSet>
#include <sodium.h>

namespace {

// Below this size a list's opened copy is kept for the first read (see the constructor).
constexpr qsizetype openedCopyKeptBelow = 1 << 20;

std::shared_ptr<const SecretBytes> sharedKey(SecretBytes key)
{
    return std::make_shared<const SecretBytes>(std::move(key));
}

QString encryptedNameIn(const QString &folder)
{
    return folder.isEmpty() ? QStringLiteral("passordliste.kryptert")
                            : folder + QStringLiteral("/passordliste.kryptert");
}

// Sets the signing key of `publicKey` (a person's or the recovery key's) in `header`.
void setSignKey(EncryptedListHeader &header, const QByteArray &publicKey, const QByteArray &signKey)
{
    if (header.recoveryPublicKey == publicKey)
        header.recoverySignKey = signKey;
    for (ListPerson &person : header.persons)
        if (person.publicKey == publicKey)
            person.signKey = signKey;
}

} // namespace

std::shared_ptr<ListKeys> ListKeys::openFile(const QString &encryptedPath, PersonKeyPair keys,
                                             const QString &trustFolder)
{
    return openRead(readFile(encryptedPath, trustFolder), std::move(keys));
}

ListKeys::Read ListKeys::readFile(const QString &encryptedPath, const QString &trustFolder)
{
    // The record first: a version that another copy of this person's writes meanwhile is then
    // newer than the record, never older.
    Read read{trustFolder, ReadListTrustRecord(trustFolder), {}};
    read.file = PasswordListStore::readStoredEncrypted(encryptedPath);
    return read;
}

std::shared_ptr<ListKeys> ListKeys::openRead(const Read &read, PersonKeyPair keys)
{
    return std::shared_ptr<ListKeys>(new ListKeys(read.file, std::move(keys), read.trustFolder, read.record));
}

ListKeys::ListKeys(const QByteArray &file, PersonKeyPair keys, QString trustFolder)
    : ListKeys(file, std::move(keys), trustFolder,
               trustFolder.isEmpty() ? std::nullopt : ReadListTrustRecord(trustFolder))
{
}

ListKeys::ListKeys(const QByteArray &file, PersonKeyPair keys, QString trustFolder,
                   std::optional<ListTrustRecord> record)
    : m_keys(std::move(keys)), m_trustFolder(std::move(trustFolder)), m_fileName(encryptedNameIn(m_trustFolder))
{
    const EncryptedListHead read = ReadEncryptedListHead(file);
    std::shared_ptr<const SecretBytes> listKey =
        sharedKey(OpenListKey(read.header, m_keys.publicKey, m_keys.secretKey));
    if (!m_trustFolder.isEmpty())
        if (record) {
            if (record->form == ListTrustRecord::Form::SwitchedOff) {
                m_switchedOff = record->version;
            } else {
                m_trusted = record->version;
                if (record->holder == m_keys.publicKey)
                    try {
                        m_trustedKey = sharedKey(OpenSealedListKey(record->sealedListKey, m_keys));
                    } catch (const EncryptedListError &) {
                    }
                m_kept = record->version;
            }
        }
    if (!m_trusted)
        for (const ListPerson &person : read.header.persons)
            if (person.publicKey == m_keys.publicKey)
                m_firstTrusted = person;
    const std::lock_guard lock(m_mutex);
    TrustedVersion version = judge(read, *listKey);
    // The key must open the list itself, not only its own entry. A short list's opened copy waits
    // for the first read; a long one's would stand beside the file and the bytes read again, three
    // times the list, so it goes at once.
    QByteArray copy(file.constData(), file.size());
    try {
        OpenedEncryptedList opened = OpenListFileInPlace(copy, *listKey);
        if (file.size() < openedCopyKeptBelow)
            m_openedAtStart = OpenedAtStart{file, std::move(copy), std::move(opened)};
        else
            WipeBytes(copy);
    } catch (...) {
        WipeBytes(copy);
        throw;
    }
    adopt(std::move(version), read, std::move(listKey));
    keepRecord();
}

ListKeys::ListKeys(EncryptedListHeader header, SecretBytes listKey, PersonKeyPair keys, QString trustFolder)
    : m_keys(std::move(keys)), m_trustFolder(std::move(trustFolder)), m_fileName(encryptedNameIn(m_trustFolder)),
      m_header(std::move(header)), m_listKey(sharedKey(std::move(listKey)))
{
    if (m_header.listId.isEmpty()) {
        m_header.listId = QByteArray(16, '\0');
        randombytes_buf(m_header.listId.data(), static_cast<size_t>(m_header.listId.size()));
    }
}

const std::shared_ptr<const ListSigner> &ListKeys::signer() const
{
    // Made when first signed with: a command that only reads never needs it.
    std::call_once(m_signerMade, [this] { m_signer = std::make_shared<const ListSigner>(ListSignerOf(m_keys)); });
    return m_signer;
}

TrustedVersion ListKeys::judge(const EncryptedListHead &read, const SecretBytes &listKey) const
{
    if (m_switchedOff && !m_switchedOff->listId.isEmpty() && read.header.listId == m_switchedOff->listId &&
        read.generation <= m_switchedOff->generation)
        RefuseUntrustedList(
            QStringLiteral("«%1» er en kopi fra før krypteringen av listen ble slått av.").arg(m_fileName));
    return JudgeListVersion(read, &listKey, m_trusted ? &*m_trusted : nullptr, m_trustedKey.get(), m_fileName);
}

void ListKeys::adopt(TrustedVersion version, const EncryptedListHead &read,
                     std::shared_ptr<const SecretBytes> listKey) const
{
    m_trusted = std::move(version);
    m_trustedKey = listKey;
    m_trustedSignature = read.signature;
    m_header = read.header;
    m_listKey = std::move(listKey);
}

void ListKeys::keepRecord() const
{
    if (m_trustFolder.isEmpty() || !m_trusted || m_trusted == m_kept)
        return;
    if (m_keptKey != m_trustedKey || m_keptSealedKey.isEmpty()) {
        m_keptSealedKey = SealListKeyFor(m_keys.publicKey, *m_trustedKey);
        m_keptKey = m_trustedKey;
    }
    ListTrustRecord record;
    record.version = *m_trusted;
    record.holder = m_keys.publicKey;
    record.sealedListKey = m_keptSealedKey;
    // A record that cannot be kept weakens only what the next start knows; this run goes on.
    if (WriteListTrustRecord(m_trustFolder, record) == 0)
        m_kept = m_trusted;
}

QByteArray ListKeys::open(const QByteArray &stored) const
{
    const EncryptedListHead read = ReadEncryptedListHead(stored);
    std::shared_ptr<const SecretBytes> listKey;
    {
        const std::lock_guard lock(m_mutex);
        if (read.header == m_header)
            listKey = m_listKey;
    }
    // Access was given or taken meanwhile: the list key is opened anew from the file's header, and
    // kept only once it has opened the list.
    if (!listKey)
        listKey = sharedKey(OpenListKey(read.header, m_keys.publicKey, m_keys.secretKey));
    const std::lock_guard lock(m_mutex);
    TrustedVersion version = judge(read, *listKey);
    QByteArray plain = OpenListFile(stored, *listKey);
    adopt(std::move(version), read, std::move(listKey));
    keepRecord();
    return plain;
}

ListKeys::~ListKeys()
{
    if (m_openedAtStart)
        WipeBytes(m_openedAtStart->copy);
}

OpenedEncryptedList ListKeys::openInPlace(QByteArray &stored, const WhileOpening &meanwhile) const
{
    // The copy opened at the start serves the first read alone, whatever that read found.
    std::optional<OpenedAtStart> atStart;
    {
        const std::lock_guard lock(m_mutex);
        atStart.swap(m_openedAtStart);
    }
    if (atStart && stored == atStart->file) {
        stored = std::move(atStart->copy);
        const OpenedEncryptedList &opened = atStart->opened;
        if (meanwhile)
            meanwhile(QByteArray::fromRawData(stored.constData() + opened.from, opened.size), AllArrived(opened.size));
        return std::move(atStart->opened);
    }
    if (atStart)
        WipeBytes(atStart->copy);
    const EncryptedListHead read = ReadEncryptedListHead(stored);
    // The key is used out of the lock: `meanwhile` may take long, and reads may run beside.
    std::shared_ptr<const SecretBytes> listKey;
    bool readAgain = false;
    {
        const std::lock_guard lock(m_mutex);
        if (read.header == m_header)
            listKey = m_listKey;
        readAgain = m_trusted && read.generation == m_trusted->generation && read.header == m_header &&
                    read.signature == m_trustedSignature;
    }
    // As in open(): a header changed by another copy brings its list key, kept once it has opened.
    if (!listKey)
        listKey = sharedKey(OpenListKey(read.header, m_keys.publicKey, m_keys.secretKey));
    // Judged before a byte of it is opened (a version read again needs no second look); taken as
    // trusted once it has opened whole.
    std::optional<TrustedVersion> version;
    if (!readAgain) {
        const std::lock_guard lock(m_mutex);
        version = judge(read, *listKey);
    }
    OpenedEncryptedList opened = OpenListFileInPlace(stored, *listKey, meanwhile);
    const std::lock_guard lock(m_mutex);
    if (version) {
        adopt(std::move(*version), opened.read, std::move(listKey));
        keepRecord();
    }
    return opened;
}

void ListKeys::follow(const QByteArray &stored) const
{
    QByteArray plain = open(stored);
    WipeBytes(plain);
}

QByteArray ListKeys::seal(const QByteArray &plain) const { return SealListFile(plain, sealing()); }

ListSealing ListKeys::sealing() const
{
    const std::lock_guard lock(m_mutex);
    return sealingLocked(m_header, m_listKey);
}

ListSealing ListKeys::sealingFor(EncryptedListHeader edited, std::shared_ptr<const SecretBytes> listKey) const
{
    const std::lock_guard lock(m_mutex);
    return sealingLocked(std::move(edited), std::move(listKey));
}

ListSealing ListKeys::sealingLocked(EncryptedListHeader edited, std::shared_ptr<const SecretBytes> listKey) const
{
    const EncryptedListHeader &base = m_header;
    ListSealing sealing;
    sealing.signer = signer();
    sealing.listKey = std::move(listKey);
    sealing.generation = (m_trusted ? m_trusted->generation : 0) + 1;
    EncryptedListHeader &header = sealing.header;
    header = std::move(edited);
    if (header.listId.isEmpty()) {
        // A list of an earlier format gets its identity with its first signed version.
        header.listId = QByteArray(16, '\0');
        randombytes_buf(header.listId.data(), static_cast<size_t>(header.listId.size()));
    }
    const ListSigner &signer = *sealing.signer;
    // Each change of access, signed by this seal's signer as part of this version.
    const auto sign = [&](char kind, quint64 epoch, const QByteArray &subject, const QByteArray &subjectSignKey) {
        AccessChange change;
        change.generation = sealing.generation;
        change.epoch = epoch;
        change.kind = kind;
        change.subject = subject;
        change.subjectSignKey = subjectSignKey;
        change.signer = signer.publicKey;
        const QByteArray bytes = AccessChangeSignedBytes(header.listId, change);
        change.signature = SignListBytes(signer, bytes);
        if (change.kind == AccessChange::KeyKnown)
            change.proof = ListKeyProof(*m_listKey, bytes);
        header.changes.append(std::move(change));
    };
    // Whoever signs makes their signing key known first, where the list does not know it yet,
    // proving with the list key that they hold it.
    if (SignKeyIn(base, signer.publicKey) == UnknownSignKey && !base.recoveryPublicKey.isEmpty())
        sign(AccessChange::KeyKnown, base.epoch, signer.publicKey, signer.signKey);
    if (!SignKeyIn(header, signer.publicKey).isEmpty())
        setSignKey(header, signer.publicKey, signer.signKey);
    QSet<QByteArray> before, after;
    for (const ListPerson &person : base.persons)
        before.insert(person.publicKey);
    for (const ListPerson &person : std::as_const(header.persons)) {
        after.insert(person.publicKey);
        if (!before.contains(person.publicKey))
            sign(AccessChange::Given, base.epoch, person.publicKey, person.signKey);
    }
    for (const ListPerson &person : base.persons)
        if (!after.contains(person.publicKey))
            sign(AccessChange::Removed, header.epoch, person.publicKey, person.signKey);
    return sealing;
}

ListKeys::Resealing ListKeys::reseal(const QByteArray &stored,
                                     const std::function<void(EncryptedListHeader &, const SecretBytes &)> &edit,
                                     bool newListKey) const
{
    Resealing result;
    result.plain = open(stored);
    const std::lock_guard lock(m_mutex);
    EncryptedListHeader header = m_header;
    SecretBytes listKey = newListKey ? NewListKey() : m_listKey->copy();
    edit(header, listKey);
    if (newListKey) {
        for (ListPerson &person : header.persons)
            person.sealedKey = SealListKeyFor(person.publicKey, listKey);
        header.recoverySealedKey = SealListKeyFor(header.recoveryPublicKey, listKey);
        ++header.epoch;
    }
    result.sealing = sealingLocked(std::move(header), sharedKey(std::move(listKey)));
    return result;
}

void ListKeys::wrote(const EncryptedListHead &written, const ListSealing &sealing) const
{
    const std::lock_guard lock(m_mutex);
    adopt(VersionOf(written), written, sealing.listKey);
    keepRecord();
}

EncryptedListHeader ListKeys::header() const
{
    const std::lock_guard lock(m_mutex);
    return m_header;
}
