// The header of an encrypted list, a statement that it was switched off and a person's key file
// read from any bytes. Whatever the bytes, reading any of them gives a clear refusal or a header
// that is written back to exactly the bytes it was read from; opening the list under a key refuses
// anything but a whole, unchanged file; a signature that holds no longer holds once a byte of it is
// changed, and a version is judged (first opening, and against itself) without a crash.
#include "fuzzsupport.h"

#include "keeper/encryption/listfileformat.h"
#include "keeper/encryption/listtrust.h"
#include "keeper/encryption/personkey.h"

namespace {

// A fixed list key: no input opens a file under it unless sealed with it, which random bytes
// never are.
const SecretBytes &fixedKey()
{
    static const SecretBytes key = [] {
        SecretBytes bytes(32);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes.data()[i] = static_cast<unsigned char>(i * 7 + 1);
        return bytes;
    }();
    return key;
}

// What holds for any head read, a list's or a statement's.
void checkSigned(const EncryptedListHead &read, const QByteArray &bytes)
{
    FUZZ_CHECK(EncryptedListHeadBytes(read) == bytes.left(read.sealedFrom), "the header is not written back as read");
    for (const ListPerson &person : read.header.persons)
        FUZZ_CHECK(person.publicKey.size() == 32 && person.sealedKey.size() == 80 && person.signKey.size() == 32,
                   "a key of the wrong size");
    if (read.version < 3)
        return;
    FUZZ_CHECK(read.header.listId.size() == 16 && read.signer.size() == 32 && read.signature.size() == 64,
               "a field of the wrong size");
    for (const AccessChange &change : read.header.changes)
        FUZZ_CHECK(change.kind == AccessChange::Given || change.kind == AccessChange::Removed ||
                       change.kind == AccessChange::KeyKnown,
                   "a change of an unknown kind");
    if (EncryptedListSignatureHolds(read)) {
        EncryptedListHead changed = read;
        changed.signature[7] = static_cast<char>(changed.signature[7] ^ 1);
        FUZZ_CHECK(!EncryptedListSignatureHolds(changed), "a changed signature holds");
    }
    // Judged without a key to compare, at a first opening and against itself: a clear answer.
    try {
        const TrustedVersion first = JudgeListVersion(read, nullptr, nullptr, nullptr, QStringLiteral("fuzz"));
        JudgeListVersion(read, nullptr, &first, nullptr, QStringLiteral("fuzz"));
    } catch (const UntrustedListError &) {
    } catch (const KodeskrinError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    try {
        const EncryptedListHead read = ReadEncryptedListHead(bytes);
        FUZZ_CHECK(read.nonce.size() == 24, "the nonce is not 24 bytes");
        if (read.version == 1) {
            FUZZ_CHECK(read.sealedFrom <= bytes.size() - 16, "no room for the authentication tag");
        } else {
            qsizetype listBytes = 0;
            for (const SealedSegment &segment : read.segments)
                listBytes += segment.length;
            FUZZ_CHECK(read.sealedFrom + listBytes == bytes.size(), "the segments are not the rest of the file");
        }
        checkSigned(read, bytes);
        try {
            OpenListFile(bytes, fixedKey());
            FUZZ_CHECK(false, "a file not sealed with the key was opened");
        } catch (const EncryptedListError &) {
        }
    } catch (const EncryptedListError &) {
    }
    try {
        const EncryptedListHead statement = ReadSwitchedOffStatement(bytes);
        FUZZ_CHECK(statement.switchedOff && statement.segments.empty() && statement.sealedFrom == bytes.size(),
                   "a statement with a list in it");
        checkSigned(statement, bytes);
    } catch (const EncryptedListError &) {
    }
    try {
        FUZZ_CHECK(PublicKeyOfPersonKey(bytes).size() == 32, "a public key of the wrong size");
    } catch (const PersonKeyError &) {
    }
    return 0;
}
