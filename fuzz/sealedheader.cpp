// The header of an encrypted list and a person's key file read from any bytes. Whatever the bytes,
// reading either gives a clear refusal or a header that is written back to exactly the bytes it
// was read from; opening the list under a key refuses anything but a whole, unchanged file.
#include "fuzzsupport.h"

#include "keeper/personkey.h"
#include "keeper/sealedlist.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    try {
        const SealedListFile read = ReadSealedListHeader(bytes);
        FUZZ_CHECK(read.nonce.size() == 24, "the nonce is not 24 bytes");
        if (read.version == 1) {
            FUZZ_CHECK(read.sealedFrom <= bytes.size() - 16, "no room for the authentication tag");
        } else {
            qsizetype listBytes = 0;
            for (const SealedSegment &segment : read.segments)
                listBytes += segment.length;
            FUZZ_CHECK(read.sealedFrom + listBytes == bytes.size(), "the segments are not the rest of the file");
        }
        FUZZ_CHECK(SealedListHeadBytes(read) == bytes.left(read.sealedFrom), "the header is not written back as read");
        for (const ListPerson &person : read.header.persons)
            FUZZ_CHECK(person.publicKey.size() == 32 && person.sealedKey.size() == 80, "a key of the wrong size");
        try {
            OpenListFile(bytes, fixedKey());
            FUZZ_CHECK(false, "a file not sealed with the key was opened");
        } catch (const SealedListError &) {
        }
    } catch (const SealedListError &) {
    }
    try {
        FUZZ_CHECK(PublicKeyOfPersonKey(bytes).size() == 32, "a public key of the wrong size");
    } catch (const PersonKeyError &) {
    }
    return 0;
}
