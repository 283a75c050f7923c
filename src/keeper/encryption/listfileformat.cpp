#include "keeper/encryption/listfileformat.h"

#include "keeper/encryption/bytefields.h"
#include "platform/atomicwrite.h"

#include <QFile>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sodium.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::uint8_t kindList = 'L';
constexpr std::uint8_t kindSwitchedOff = 'U';
// 1: the list sealed whole; 2: in segments; 3: in segments, signed, with generation and changes.
constexpr std::uint8_t wholeFormat = 1;
constexpr std::uint8_t segmentedFormat = 2;
constexpr std::uint8_t signedFormat = 3;
constexpr qsizetype listIdBytes = 16;
constexpr qsizetype proofBytes = 32;
// A change's entry: generation, epoch, kind, subject, its signing key, signer, signature, proof.
constexpr qsizetype changeEntryBytes = 8 + 8 + 1 + 32 + SignKeyBytes + 32 + SignatureBytes + proofBytes;
// Far more changes of access than a list meets in its life.
constexpr std::uint32_t maximumChanges = 100000;
constexpr qsizetype keyBytes = crypto_box_PUBLICKEYBYTES;
constexpr qsizetype sealedKeyBytes = crypto_box_SEALBYTES + crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr qsizetype nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype tagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(nonceBytes == std::tuple_size_v<decltype(SealedSegment::nonce)>);
static_assert(tagBytes == std::tuple_size_v<decltype(SealedSegment::tag)>);
// A segment's entry in the header: its length (u32), nonce and tag.
constexpr qsizetype segmentEntryBytes = 4 + nonceBytes + tagBytes;
// A name is user@domain; nothing near this long.
constexpr qsizetype maximumNameBytes = 1024;
// Below this a list is opened on one thread: starting another costs more than it saves.
constexpr qsizetype openedAloneBelow = 1 << 20;

EncryptedListError damaged(const QString &why)
{
    return EncryptedListError(QStringLiteral("Den krypterte passordlisten kan ikke leses: %1.").arg(why));
}

EncryptedListError notOpened()
{
    return damaged(QStringLiteral("innholdet stemmer ikke med nøkkelen. Filen er skadet eller endret, eller "
                                  "nøkkelen er ikke listens"));
}

void checkListKey(const SecretBytes &listKey)
{
    if (listKey.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES)
        throw notOpened();
}

SecretBytes openSealedKey(const QByteArray &sealed, const QByteArray &publicKey, const SecretBytes &secretKey)
{
    SecretBytes listKey(crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
    if (sealed.size() != sealedKeyBytes || publicKey.size() != keyBytes ||
        secretKey.size() != crypto_box_SECRETKEYBYTES ||
        crypto_box_seal_open(listKey.data(), unsignedData(sealed), static_cast<unsigned long long>(sealed.size()),
                             unsignedData(publicKey), secretKey.data()) != 0)
        throw notOpened();
    return listKey;
}

// Decrypts `segment` where it stands at `at`, once its tag has vouched for its bytes; false when
// it does not.
bool openSegment(unsigned char *at, const SealedSegment &segment, const SecretBytes &listKey)
{
    return crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
               at, nullptr, at, static_cast<unsigned long long>(segment.length), segment.tag.data(), nullptr, 0,
               segment.nonce.data(), listKey.data()) == 0;
}

// Encrypts the `length` bytes at `at` where they stand, under `nonce`; their tag goes to `tag`.
void sealSegment(unsigned char *at, qsizetype length, const unsigned char *nonce, unsigned char *tag,
                 const SecretBytes &listKey)
{
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(at, tag, nullptr, at, static_cast<unsigned long long>(length),
                                                        nullptr, 0, nullptr, nonce, listKey.data());
}

void writeChange(ByteWriter &out, const AccessChange &change, bool signature)
{
    out.u64(change.generation);
    out.u64(change.epoch);
    out.u8(static_cast<std::uint8_t>(change.kind));
    out.bytes(change.subject);
    out.bytes(change.subjectSignKey);
    out.bytes(change.signer);
    if (signature) {
        out.bytes(change.signature);
        out.bytes(change.proof);
    }
}

// The header's bytes up to the segments (or, in the first format, the nonce).
QByteArray headerBytes(const EncryptedListHeader &header, std::uint8_t version, std::uint8_t kind = kindList)
{
    const bool signedOne = version >= signedFormat;
    ByteWriter out;
    out.bytes(KodeskrinFileMagic);
    out.u8(kind);
    out.u8(version);
    if (signedOne) {
        out.bytes(header.listId);
        out.u64(header.epoch);
    }
    out.u16(static_cast<std::uint16_t>(header.persons.size()));
    for (const ListPerson &person : header.persons) {
        out.text(person.name);
        out.text(person.addedBy);
        out.u64(static_cast<std::uint64_t>(person.addedAt));
        out.bytes(person.publicKey);
        if (signedOne)
            out.bytes(person.signKey);
        out.bytes(person.sealedKey);
    }
    out.bytes(header.recoveryPublicKey);
    if (signedOne)
        out.bytes(header.recoverySignKey);
    out.bytes(header.recoverySealedKey);
    if (signedOne) {
        out.u32(static_cast<std::uint32_t>(header.changes.size()));
        for (const AccessChange &change : header.changes)
            writeChange(out, change, true);
    }
    return out.result();
}

// Every byte the header's tag authenticates: the header, what a signed version says of itself,
// and the segments' entries.
QByteArray authenticatedHead(const EncryptedListHead &file)
{
    ByteWriter out;
    out.bytes(headerBytes(file.header, static_cast<std::uint8_t>(file.version),
                          file.switchedOff ? kindSwitchedOff : kindList));
    if (file.version >= signedFormat) {
        out.u64(file.generation);
        out.bytes(file.signer);
    }
    const std::vector<SealedSegment> &segments = file.segments;
    out.u32(static_cast<std::uint32_t>(segments.size()));
    for (const SealedSegment &segment : segments) {
        out.u32(static_cast<std::uint32_t>(segment.length));
        out.bytes(QByteArray(reinterpret_cast<const char *>(segment.nonce.data()), nonceBytes));
        out.bytes(QByteArray(reinterpret_cast<const char *>(segment.tag.data()), tagBytes));
    }
    return out.result();
}

// The bytes of the head of a signed file with `segments` segments.
qsizetype headSize(const EncryptedListHeader &header, size_t segments)
{
    return headerBytes(header, signedFormat).size() + 8 + keyBytes + 4 +
           segmentEntryBytes * static_cast<qsizetype>(segments) + nonceBytes + tagBytes + SignatureBytes;
}

// What the signature of a signed file covers: every byte before it.
QByteArray signedHead(const EncryptedListHead &file) { return authenticatedHead(file) + file.nonce + file.headerTag; }

// Where each segment of `read` starts, counted from its first.
std::vector<qsizetype> segmentStarts(const EncryptedListHead &read)
{
    std::vector<qsizetype> starts;
    starts.reserve(read.segments.size());
    qsizetype at = 0;
    for (const SealedSegment &segment : read.segments) {
        starts.push_back(at);
        at += segment.length;
    }
    return starts;
}

// Segments of `known` can be carried into a file sealed under `header` (and so under the list key
// that header holds) by `edits`.
bool canCarry(const EncryptedListHead *known, const EncryptedListHeader &header, const ByteEdits *edits)
{
    return known && known->version >= segmentedFormat && SameListKey(known->header, header) && edits;
}

// Reads `size` bytes of the open file `fd` from `offset` into `out`. Returns 0 or the system's error
// number (EIO when the file is shorter than that).
int readAt(int fd, char *out, qsizetype size, qsizetype offset)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, out + done, static_cast<size_t>(size - done), static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 ? EIO : errno;
        done += got;
    }
    return 0;
}

// Opens the segments of an encrypted list where they stand, each segment checked before it is
// decrypted, on a thread of its own and on the thread that waits for them, and tells how far the
// list's bytes are opened. A thread that uses the bytes as they arrive and would have to wait for
// the next ones opens a segment itself instead, so that the two threads share the work.
class SegmentOpening : public ArrivingBytes {
public:
    SegmentOpening(unsigned char *data, const EncryptedListHead &read, const SecretBytes &listKey)
        : m_read(read), m_listKey(listKey), m_done(read.segments.size(), 0)
    {
        m_starts.reserve(read.segments.size());
        for (const SealedSegment &segment : read.segments) {
            m_starts.push_back(data);
            data += segment.length;
            m_total += segment.length;
        }
        m_over = read.segments.empty();
    }
    ~SegmentOpening() override { stop(); }
    SegmentOpening(const SegmentOpening &) = delete;
    SegmentOpening &operator=(const SegmentOpening &) = delete;

    // Starts opening the segments on `threads` threads of their own (none: they are opened by
    // whoever waits for them).
    void start(int threads)
    {
        try {
            for (int i = 0; i < threads; ++i)
                m_workers.emplace_back([this] {
                    while (openNext()) {
                    }
                });
        } catch (const std::system_error &) {
        }
    }
    // Waits for the last segment; false when any did not open.
    bool finish()
    {
        waitFor(m_total);
        stop();
        return !m_failed;
    }
    // Lets the threads end after the segment each has in hand.
    void stop()
    {
        m_stopped = true;
        for (std::thread &worker : m_workers)
            worker.join();
        m_workers.clear();
    }

    qsizetype waitFor(qsizetype count) const override
    {
        std::unique_lock lock(m_mutex);
        while (m_ready < count && !m_over) {
            lock.unlock();
            const bool opened = openNext();
            lock.lock();
            if (!opened)
                m_changed.wait(lock, [&] { return m_ready >= count || m_over; });
        }
        return m_over ? m_total : m_ready;
    }

private:
    // Opens the next segment no thread has taken; false when there is none.
    bool openNext() const
    {
        const size_t count = m_read.segments.size();
        const size_t i = m_next++;
        if (i >= count || m_stopped)
            return false;
        const bool opened = openSegment(m_starts[i], m_read.segments[i], m_listKey);
        const std::lock_guard lock(m_mutex);
        m_done[i] = 1;
        m_failed = m_failed || !opened;
        while (m_opened < count && m_done[m_opened])
            m_ready += m_read.segments[m_opened++].length;
        m_over = m_failed || m_opened == count;
        m_changed.notify_all();
        return true;
    }

    const EncryptedListHead &m_read;
    const SecretBytes &m_listKey;
    std::vector<unsigned char *> m_starts;
    qsizetype m_total = 0;
    mutable std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stopped{false};
    std::vector<std::thread> m_workers;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable std::vector<char> m_done; // by segment, under m_mutex
    mutable size_t m_opened = 0;      // the segments opened from the first on without a gap
    mutable qsizetype m_ready = 0;    // their bytes
    mutable bool m_failed = false;
    mutable bool m_over = false; // every segment opened, or one failed
};

} // namespace

// Reads the head of an encrypted list file or of a statement that it was switched off (`kind`).
static EncryptedListHead readHead(const QByteArray &file, std::uint8_t kind)
{
    ByteReader in(file);
    if (in.bytes(KodeskrinFileMagic.size()) != KodeskrinFileMagic || in.u8() != kind)
        throw damaged(kind == kindList ? QStringLiteral("filen er ikke en kryptert passordliste fra Kodeskrin")
                                       : QStringLiteral("filen er ikke en erklæring fra Kodeskrin om at "
                                                        "krypteringen er slått av"));
    EncryptedListHead read;
    read.switchedOff = kind == kindSwitchedOff;
    read.version = in.u8();
    if (read.version != wholeFormat && read.version != segmentedFormat && read.version != signedFormat)
        throw damaged(QStringLiteral("ukjent versjon %1 av formatet").arg(read.version));
    if (read.switchedOff && read.version != signedFormat)
        throw damaged(QStringLiteral("ukjent versjon %1 av formatet").arg(read.version));
    const bool signedOne = read.version == signedFormat;
    const auto cutOff = [] { return damaged(QStringLiteral("filen er avkortet")); };
    if (signedOne) {
        read.header.listId = in.bytes(listIdBytes);
        read.header.epoch = in.u64();
    }
    const std::uint16_t count = in.u16();
    if (count > MaximumListPersons)
        throw damaged(QStringLiteral("for mange personer (%1)").arg(count));
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
        ListPerson person;
        person.name = in.text();
        person.addedBy = in.text();
        person.addedAt = static_cast<qint64>(in.u64());
        person.publicKey = in.bytes(keyBytes);
        if (signedOne)
            person.signKey = in.bytes(SignKeyBytes);
        person.sealedKey = in.bytes(sealedKeyBytes);
        if (person.name.toUtf8().size() > maximumNameBytes || person.addedBy.toUtf8().size() > maximumNameBytes)
            throw damaged(QStringLiteral("et navn er for langt"));
        read.header.persons.append(person);
    }
    read.header.recoveryPublicKey = in.bytes(keyBytes);
    if (signedOne)
        read.header.recoverySignKey = in.bytes(SignKeyBytes);
    read.header.recoverySealedKey = in.bytes(sealedKeyBytes);
    if (read.version == wholeFormat) {
        read.nonce = in.bytes(nonceBytes);
        read.sealedFrom = in.position();
        if (!in.ok() || in.remaining() < tagBytes)
            throw cutOff();
        return read;
    }
    if (signedOne) {
        const std::uint32_t changes = in.u32();
        if (!in.ok() || changes > in.remaining() / changeEntryBytes)
            throw cutOff();
        if (changes > maximumChanges)
            throw damaged(QStringLiteral("for mange endringer av tilgangen (%1)").arg(changes));
        read.header.changes.reserve(changes);
        for (std::uint32_t i = 0; i < changes; ++i) {
            AccessChange change;
            change.generation = in.u64();
            change.epoch = in.u64();
            change.kind = static_cast<char>(in.u8());
            change.subject = in.bytes(keyBytes);
            change.subjectSignKey = in.bytes(SignKeyBytes);
            change.signer = in.bytes(keyBytes);
            change.signature = in.bytes(SignatureBytes);
            change.proof = in.bytes(proofBytes);
            if (!in.ok())
                throw cutOff();
            if (change.kind != AccessChange::Given && change.kind != AccessChange::Removed &&
                change.kind != AccessChange::KeyKnown)
                throw damaged(QStringLiteral("en endring av tilgangen er av ukjent slag"));
            read.header.changes.append(std::move(change));
        }
        read.generation = in.u64();
        read.signer = in.bytes(keyBytes);
    }
    const std::uint32_t segments = in.u32();
    if (!in.ok() || segments > in.remaining() / segmentEntryBytes)
        throw cutOff();
    read.segments.resize(segments);
    qsizetype listBytes = 0;
    for (SealedSegment &segment : read.segments) {
        segment.length = in.u32();
        const QByteArray nonce = in.bytes(nonceBytes);
        const QByteArray tag = in.bytes(tagBytes);
        if (!in.ok())
            throw cutOff();
        std::memcpy(segment.nonce.data(), nonce.constData(), nonceBytes);
        std::memcpy(segment.tag.data(), tag.constData(), tagBytes);
        listBytes += segment.length;
    }
    read.nonce = in.bytes(nonceBytes);
    read.headerTag = in.bytes(tagBytes);
    if (signedOne)
        read.signature = in.bytes(SignatureBytes);
    read.sealedFrom = in.position();
    if (!in.ok() || in.remaining() < listBytes)
        throw cutOff();
    if (in.remaining() > listBytes)
        throw damaged(QStringLiteral("filen har mer innhold enn hodet beskriver"));
    if (read.switchedOff && !read.segments.empty())
        throw damaged(QStringLiteral("erklæringen har innhold"));
    return read;
}

EncryptedListHead ReadEncryptedListHead(const QByteArray &file) { return readHead(file, kindList); }

EncryptedListHead ReadSwitchedOffStatement(const QByteArray &file) { return readHead(file, kindSwitchedOff); }

QByteArray EncryptedListHeadBytes(const EncryptedListHead &read)
{
    if (read.version == wholeFormat)
        return headerBytes(read.header, wholeFormat) + read.nonce;
    if (read.version == segmentedFormat)
        return authenticatedHead(read) + read.nonce + read.headerTag;
    return signedHead(read) + read.signature;
}

bool EncryptedListSignatureHolds(const EncryptedListHead &read)
{
    return read.version == signedFormat &&
           ListSignatureHolds(SignKeyIn(read.header, read.signer), signedHead(read), read.signature);
}

QByteArray AccessChangeSignedBytes(const QByteArray &listId, const AccessChange &change)
{
    ByteWriter out;
    out.bytes(KodeskrinFileMagic);
    out.u8('C');
    out.bytes(listId);
    writeChange(out, change, false);
    return out.result();
}

QByteArray SignKeyIn(const EncryptedListHeader &header, const QByteArray &publicKey)
{
    if (!header.recoveryPublicKey.isEmpty() && header.recoveryPublicKey == publicKey)
        return header.recoverySignKey;
    for (const ListPerson &person : header.persons)
        if (person.publicKey == publicKey)
            return person.signKey;
    return QByteArray();
}

bool SameListKey(const EncryptedListHeader &a, const EncryptedListHeader &b)
{
    return a.epoch == b.epoch && !a.recoverySealedKey.isEmpty() && a.recoverySealedKey == b.recoverySealedKey;
}

SecretBytes NewListKey() { return SecretBytes::random(crypto_aead_xchacha20poly1305_ietf_KEYBYTES); }

QByteArray SealListKeyFor(const QByteArray &publicKey, const SecretBytes &listKey)
{
    EnsureSodium();
    QByteArray sealed(sealedKeyBytes, '\0');
    if (publicKey.size() != keyBytes || listKey.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES ||
        crypto_box_seal(reinterpret_cast<unsigned char *>(sealed.data()), listKey.data(), listKey.size(),
                        unsignedData(publicKey)) != 0)
        throw EncryptedListError(QStringLiteral("Listens nøkkel kunne ikke forsegles for en person."));
    return sealed;
}

SecretBytes OpenListKey(const EncryptedListHeader &header, const QByteArray &publicKey, const SecretBytes &secretKey)
{
    EnsureSodium();
    QByteArray sealed;
    if (!header.recoveryPublicKey.isEmpty() && header.recoveryPublicKey == publicKey)
        sealed = header.recoverySealedKey;
    for (const ListPerson &person : header.persons)
        if (sealed.isEmpty() && person.publicKey == publicKey)
            sealed = person.sealedKey;
    if (sealed.isEmpty())
        throw EncryptedListError(QStringLiteral("Nøkkelen din har ikke tilgang til den krypterte passordlisten."));
    return openSealedKey(sealed, publicKey, secretKey);
}

SecretBytes OpenSealedListKey(const QByteArray &sealed, const PersonKeyPair &keys)
{
    EnsureSodium();
    return openSealedKey(sealed, keys.publicKey, keys.secretKey);
}

bool OpenTouchedSegments(char *body, const EncryptedListHead &known, const SecretBytes &listKey, const ByteEdits &edits,
                         qsizetype newSize)
{
    EnsureSodium();
    checkListKey(listKey);
    if (known.version < segmentedFormat)
        return false;
    const std::vector<PlannedSegment> plan = PlanSealedSegments(known.segments, edits, newSize);
    std::vector<char> carried(known.segments.size(), 0);
    for (const PlannedSegment &segment : plan)
        if (segment.carried >= 0)
            carried[static_cast<size_t>(segment.carried)] = 1;
    const std::vector<qsizetype> starts = segmentStarts(known);
    for (size_t i = 0; i < known.segments.size(); ++i)
        if (!carried[i] &&
            !openSegment(reinterpret_cast<unsigned char *>(body + starts[i]), known.segments[i], listKey))
            return false;
    return true;
}

// Seals `body` (the list file's bytes, `size` of them) where it stands, as WriteEncryptedListFile has
// it, and describes the file it belongs in: its head is EncryptedListHeadBytes(sealed).
static int SealListBody(char *body, qsizetype size, const ListSealing &sealing, const EncryptedListHead *known,
                        const ByteEdits *edits, CarriedSegments carried, int knownFile, EncryptedListHead &sealed,
                        bool switchedOff = false)
{
    EnsureSodium();
    const EncryptedListHeader &header = sealing.header;
    const SecretBytes &listKey = *sealing.listKey;
    checkListKey(listKey);
    if (!sealing.signer || header.listId.size() != listIdBytes ||
        SignKeyIn(header, sealing.signer->publicKey) != sealing.signer->signKey)
        return EINVAL; // a version is signed by a person the header names, with the key it gives

    const bool carry = canCarry(known, header, edits) && (carried == CarriedSegments::InPlace || knownFile >= 0);
    if (carried == CarriedSegments::InPlace && !carry)
        return EINVAL; // what stands in the body is sealed already, and cannot be sealed again
    const std::vector<PlannedSegment> plan =
        PlanSealedSegments(carry ? known->segments : std::vector<SealedSegment>(), carry ? *edits : ByteEdits(), size);
    const std::vector<qsizetype> knownAt = carry ? segmentStarts(*known) : std::vector<qsizetype>();
    EncryptedListHead out;
    out.version = signedFormat;
    out.switchedOff = switchedOff;
    out.header = header;
    out.generation = sealing.generation;
    out.signer = sealing.signer->publicKey;
    out.segments.resize(plan.size());
    auto *const bytes = reinterpret_cast<unsigned char *>(body);
    qsizetype position = 0;
    for (size_t i = 0; i < plan.size();) {
        if (plan[i].carried >= 0) {
            // Carried segments that follow each other in the known file are read in one go.
            const qsizetype from = knownAt[static_cast<size_t>(plan[i].carried)];
            qsizetype length = 0;
            for (; i < plan.size() && plan[i].carried >= 0 &&
                   knownAt[static_cast<size_t>(plan[i].carried)] == from + length;
                 ++i) {
                out.segments[i] = known->segments[static_cast<size_t>(plan[i].carried)];
                length += plan[i].length;
            }
            if (carried == CarriedSegments::FromFile)
                if (const int error = readAt(knownFile, body + position, length, known->sealedFrom + from))
                    return error;
            position += length;
            continue;
        }
        SealedSegment &segment = out.segments[i];
        segment.length = plan[i].length;
        randombytes_buf(segment.nonce.data(), nonceBytes);
        sealSegment(bytes + position, segment.length, segment.nonce.data(), segment.tag.data(), listKey);
        position += segment.length;
        ++i;
    }
    const QByteArray authenticated = authenticatedHead(out);
    out.nonce = QByteArray(nonceBytes, Qt::Uninitialized);
    out.headerTag = QByteArray(tagBytes, Qt::Uninitialized);
    randombytes_buf(out.nonce.data(), nonceBytes);
    unsigned char nothing[1] = {};
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
        nothing, reinterpret_cast<unsigned char *>(out.headerTag.data()), nullptr, nothing, 0,
        unsignedData(authenticated), static_cast<unsigned long long>(authenticated.size()), nullptr,
        unsignedData(out.nonce), listKey.data());
    out.signature = SignListBytes(*sealing.signer, signedHead(out));
    out.sealedFrom = authenticated.size() + nonceBytes + tagBytes + SignatureBytes;
    Q_ASSERT(out.sealedFrom == headSize(header, out.segments.size()));
    sealed = std::move(out);
    return 0;
}

int WriteEncryptedListFile(const QString &path, const ListSealing &sealing, char *body, qsizetype size,
                           const EncryptedListHead *known, const ByteEdits *edits, CarriedSegments carried,
                           int knownFile, EncryptedListHead *written, const std::function<void()> &carriedOver)
{
    EncryptedListHead sealed;
    const int sealError = SealListBody(body, size, sealing, known, edits, carried, knownFile, sealed);
    if (carriedOver)
        carriedOver();
    if (sealError)
        return sealError;
    const QByteArray head = EncryptedListHeadBytes(sealed);
    const int error = platform::writeFileAtomicallyWith(
        QFile::encodeName(path).toStdString(), platform::FileAccess::FolderGroup, [&](platform::FileSink &sink) {
            if (const int headError = sink.write(head.constData(), static_cast<size_t>(head.size())))
                return headError;
            return sink.write(body, static_cast<size_t>(size));
        });
    if (!error && written)
        *written = std::move(sealed);
    return error;
}

QByteArray SealListFile(const QByteArray &plainFile, const ListSealing &sealing)
{
    // The list's bytes are sealed where they will stand in the file, after the room for its head.
    const qsizetype room = headSize(sealing.header, PlanSealedSegments({}, {}, plainFile.size()).size());
    QByteArray file(room + plainFile.size(), Qt::Uninitialized);
    std::memcpy(file.data() + room, plainFile.constData(), static_cast<size_t>(plainFile.size()));
    EncryptedListHead sealed;
    if (SealListBody(file.data() + room, plainFile.size(), sealing, nullptr, nullptr, CarriedSegments::FromFile, -1,
                     sealed) != 0)
        throw EncryptedListError(QStringLiteral("Passordlisten kunne ikke krypteres."));
    const QByteArray head = EncryptedListHeadBytes(sealed);
    Q_ASSERT(head.size() == room);
    std::memcpy(file.data(), head.constData(), static_cast<size_t>(room));
    return file;
}

QByteArray SwitchedOffStatement(const ListSealing &sealing)
{
    EncryptedListHead sealed;
    char nothing[1] = {};
    if (SealListBody(nothing, 0, sealing, nullptr, nullptr, CarriedSegments::FromFile, -1, sealed, true) != 0)
        throw EncryptedListError(QStringLiteral("Erklæringen om at krypteringen er slått av, kunne ikke lages."));
    return EncryptedListHeadBytes(sealed);
}

OpenedEncryptedList OpenListFileInPlace(QByteArray &file, const SecretBytes &listKey, const WhileOpening &meanwhile)
{
    EnsureSodium();
    OpenedEncryptedList opened;
    opened.read = ReadEncryptedListHead(file);
    const EncryptedListHead &read = opened.read;
    checkListKey(listKey);
    opened.from = read.sealedFrom;
    unsigned char *const data = reinterpret_cast<unsigned char *>(file.data()) + read.sealedFrom;
    if (read.version == wholeFormat) {
        const qsizetype sealedSize = file.size() - read.sealedFrom;
        unsigned long long plainSize = 0;
        // Nothing is opened unless every byte is whole: the check comes before the decryption.
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                data, &plainSize, nullptr, data, static_cast<unsigned long long>(sealedSize), unsignedData(file),
                static_cast<unsigned long long>(read.sealedFrom), unsignedData(read.nonce), listKey.data()) != 0)
            throw notOpened();
        opened.size = static_cast<qsizetype>(plainSize);
        if (meanwhile)
            meanwhile(QByteArray::fromRawData(file.constData() + opened.from, opened.size), AllArrived(opened.size));
        return opened;
    }
    // The header first: it vouches for every segment's length, nonce and tag.
    const qsizetype authenticated =
        read.sealedFrom - nonceBytes - tagBytes - (read.version == signedFormat ? SignatureBytes : 0);
    unsigned char nothing[1] = {};
    if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
            nothing, nullptr, nothing, 0, unsignedData(read.headerTag), unsignedData(file),
            static_cast<unsigned long long>(authenticated), unsignedData(read.nonce), listKey.data()) != 0)
        throw notOpened();
    opened.size = file.size() - read.sealedFrom;
    // A long list is opened on a second thread as well; whatever waits for its bytes (`meanwhile`,
    // or the finish) opens segments too.
    SegmentOpening opening(data, read, listKey);
    opening.start(opened.size >= openedAloneBelow ? 1 : 0);
    if (meanwhile) // anything it throws stops the opening as it goes
        meanwhile(QByteArray::fromRawData(file.constData() + opened.from, opened.size), opening);
    if (!opening.finish())
        throw notOpened();
    return opened;
}

QByteArray OpenListFile(const QByteArray &file, const SecretBytes &listKey)
{
    // Opened in a copy, whose opened bytes go wiped once the list's are taken from it.
    QByteArray copy(file.constData(), file.size());
    try {
        const OpenedEncryptedList opened = OpenListFileInPlace(copy, listKey);
        QByteArray list(copy.constData() + opened.from, opened.size);
        WipeBytes(copy);
        return list;
    } catch (...) {
        WipeBytes(copy);
        throw;
    }
}
