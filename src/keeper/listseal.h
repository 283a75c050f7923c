#pragma once
// What a copy of the program needs to read and write an encrypted list: the key pair it opens
// the list with (a person's, or the recovery key's) and the list key with the header it came
// from. Another copy may have changed the header since (given or removed access, which makes a
// new list key): every read of the file takes the header as it is then, and opens the list key
// anew when it has changed, so that a write seals the list for exactly the persons the file names.
#include "keeper/personkey.h"
#include "keeper/sealedlist.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class ListSeal {
public:
    // Opens the list key of `file` (an encrypted list's bytes) with `keys`. Throws SealedListError
    // when the file is not whole or `keys` has no access.
    ListSeal(const QByteArray &file, PersonKeyPair keys);
    // A seal for a list not yet written: `header` names the persons, `listKey` is its key.
    ListSeal(SealedListHeader header, SecretBytes listKey, PersonKeyPair keys);

    // The list file's bytes from the encrypted file's; the header there becomes this seal's.
    // Throws SealedListError.
    QByteArray open(const QByteArray &stored) const;
    // The encrypted file's bytes for the list file's bytes `plain`, under the header last read.
    QByteArray seal(const QByteArray &plain) const;

    // open() where `stored` stands, without a second copy of a long list: the list file's bytes
    // are then in `stored` where the answer says. Throws as open(); `stored` is then of no further
    // use. `meanwhile` as OpenListFileInPlace has it.
    OpenedSealedList openInPlace(QByteArray &stored, const WhileOpening &meanwhile = {}) const;
    // The header last read and its list key: what a change is sealed under (WriteSealedListFile).
    ListSealing sealing() const;

    // The encrypted file `stored` sealed anew with its header changed by `edit`, which gets the
    // list key to seal for a new person. With `newListKey` the list is sealed under a new list key,
    // sealed in turn for every person the edited header names and for the recovery key. This seal
    // takes the new header and key. Throws SealedListError as open() does.
    QByteArray reseal(const QByteArray &stored,
                      const std::function<void(SealedListHeader &, const SecretBytes &)> &edit, bool newListKey) const;

    SealedListHeader header() const;
    const QByteArray &publicKey() const { return m_keys.publicKey; }

private:
    PersonKeyPair m_keys;
    mutable std::mutex m_mutex; // reads may run beside the window
    mutable SealedListHeader m_header;
    // Shared with the loads and changes that use it meanwhile, so that none needs a copy of it.
    mutable std::shared_ptr<const SecretBytes> m_listKey;
};
