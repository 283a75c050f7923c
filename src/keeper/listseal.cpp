#include "keeper/listseal.h"

#include <cstring>

namespace {

std::shared_ptr<const SecretBytes> sharedKey(SecretBytes key)
{
    return std::make_shared<const SecretBytes>(std::move(key));
}

} // namespace

ListSeal::ListSeal(const QByteArray &file, PersonKeyPair keys) : m_keys(std::move(keys))
{
    m_header = ReadSealedListHeader(file).header;
    m_listKey = sharedKey(OpenListKey(m_header, m_keys.publicKey, m_keys.secretKey));
    // The key must open the list itself, not only its own entry.
    OpenListFile(file, *m_listKey);
}

ListSeal::ListSeal(SealedListHeader header, SecretBytes listKey, PersonKeyPair keys)
    : m_keys(std::move(keys)), m_header(std::move(header)), m_listKey(sharedKey(std::move(listKey)))
{
}

QByteArray ListSeal::open(const QByteArray &stored) const
{
    const SealedListHeader onDisk = ReadSealedListHeader(stored).header;
    const std::lock_guard lock(m_mutex);
    if (onDisk == m_header)
        return OpenListFile(stored, *m_listKey);
    // Access was given or taken meanwhile: the list key is opened anew from the file's header, and
    // kept only once it has opened the list.
    SecretBytes listKey = OpenListKey(onDisk, m_keys.publicKey, m_keys.secretKey);
    QByteArray plain = OpenListFile(stored, listKey);
    m_header = onDisk;
    m_listKey = sharedKey(std::move(listKey));
    return plain;
}

QByteArray ListSeal::seal(const QByteArray &plain) const
{
    const std::lock_guard lock(m_mutex);
    return SealListFile(plain, m_header, *m_listKey);
}

OpenedSealedList ListSeal::openInPlace(QByteArray &stored, const WhileOpening &meanwhile) const
{
    const SealedListHeader onDisk = ReadSealedListHeader(stored).header;
    // The key is used out of the lock: `meanwhile` may take long, and reads may run beside.
    std::shared_ptr<const SecretBytes> listKey;
    {
        const std::lock_guard lock(m_mutex);
        if (onDisk == m_header)
            listKey = m_listKey;
    }
    if (listKey)
        return OpenListFileInPlace(stored, *listKey, meanwhile);
    // As in open(): a header changed by another copy brings its list key, kept once it has opened.
    listKey = sharedKey(OpenListKey(onDisk, m_keys.publicKey, m_keys.secretKey));
    OpenedSealedList opened = OpenListFileInPlace(stored, *listKey, meanwhile);
    const std::lock_guard lock(m_mutex);
    m_header = onDisk;
    m_listKey = std::move(listKey);
    return opened;
}

ListSealing ListSeal::sealing() const
{
    const std::lock_guard lock(m_mutex);
    return ListSealing{m_header, m_listKey};
}

QByteArray ListSeal::reseal(const QByteArray &stored,
                            const std::function<void(SealedListHeader &, const SecretBytes &)> &edit,
                            bool newListKey) const
{
    const QByteArray plain = open(stored);
    const std::lock_guard lock(m_mutex);
    SealedListHeader header = m_header;
    SecretBytes listKey = newListKey ? NewListKey() : m_listKey->copy();
    edit(header, listKey);
    if (newListKey) {
        for (ListPerson &person : header.persons)
            person.sealedKey = SealListKeyFor(person.publicKey, listKey);
        header.recoverySealedKey = SealListKeyFor(header.recoveryPublicKey, listKey);
    }
    QByteArray file = SealListFile(plain, header, listKey);
    m_header = std::move(header);
    m_listKey = sharedKey(std::move(listKey));
    return file;
}

SealedListHeader ListSeal::header() const
{
    const std::lock_guard lock(m_mutex);
    return m_header;
}
