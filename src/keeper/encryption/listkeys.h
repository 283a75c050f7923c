#pragma once
// What a copy of the program needs to read and write an encrypted list: the key pair it opens
// the list with (a person's, or the recovery key's), the list key with the header it came from,
// and the version of the list it trusts (keeper/encryption/listtrust.h). Another copy may have changed the
// header since (given or removed access, which makes a new list key): every read of the file takes
// the header as it is then, once that version is judged trustworthy, and opens the list key anew
// when it has changed, so that a write seals the list for exactly the persons the file names.
// Every version it writes is signed with the seal's key and raises the generation.
#include "keeper/encryption/listfileformat.h"
#include "keeper/encryption/listtrust.h"
#include "keeper/encryption/personkey.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ListKeys {
public:
    // Opens the list key of `file` (an encrypted list's bytes) with `keys`. What this person
    // trusts of the list in `trustFolder` (its data folder) is judged by and kept; with no folder,
    // only what the seal itself has seen. Throws EncryptedListError when the file is not whole or
    // `keys` has no access, UntrustedListError when it cannot be trusted.
    // `file` must have been read after the record was: see openFile().
    ListKeys(const QByteArray &file, PersonKeyPair keys, QString trustFolder = QString());
    // The same for the encrypted list at `encryptedPath`, read after the record of it, so that a
    // version written meanwhile by another copy of this person's is never taken for an older one.
    // Throws as the constructor, and ListFileError when the file cannot be read.
    static std::shared_ptr<ListKeys> openFile(const QString &encryptedPath, PersonKeyPair keys,
                                              const QString &trustFolder);
    // openFile() in two steps, for a caller with something to do between reading and opening (the
    // key to get): the record in `trustFolder`, then the file, read as openFile() reads them.
    struct Read {
        QString trustFolder;
        std::optional<ListTrustRecord> record;
        QByteArray file;
    };
    static Read readFile(const QString &encryptedPath, const QString &trustFolder);
    static std::shared_ptr<ListKeys> openRead(const Read &read, PersonKeyPair keys);
    // A seal for a list not yet written: `header` names the list (no persons yet: sealingFor
    // gives them), `listKey` is its key.
    ListKeys(EncryptedListHeader header, SecretBytes listKey, PersonKeyPair keys, QString trustFolder = QString());
    ~ListKeys();
    ListKeys(const ListKeys &) = delete;
    ListKeys &operator=(const ListKeys &) = delete;

    // The list file's bytes from the encrypted file's; the header there becomes this seal's.
    // Throws EncryptedListError or UntrustedListError.
    QByteArray open(const QByteArray &stored) const;
    // open(), for the header alone: the list's bytes are wiped at once.
    void follow(const QByteArray &stored) const;
    // open() where `stored` stands, without a second copy of a long list: the list file's bytes
    // are then in `stored` where the answer says. Throws as open(); `stored` is then of no further
    // use. `meanwhile` as OpenListFileInPlace has it.
    OpenedEncryptedList openInPlace(QByteArray &stored, const WhileOpening &meanwhile = {}) const;

    // The encrypted file's bytes for the list file's bytes `plain`: the next version, as sealing()
    // has it. The seal reads on from it once it is read back (or told with wrote()).
    QByteArray seal(const QByteArray &plain) const;
    // What the next version is sealed under (WriteEncryptedListFile): the header last read, signed
    // by this seal's key, with the generation after the one last read or written.
    ListSealing sealing() const;
    // The same for `edited`, the header last read as a change of access makes it, under `listKey`:
    // each person given or removed becomes a signed change of access.
    ListSealing sealingFor(EncryptedListHeader edited, std::shared_ptr<const SecretBytes> listKey) const;

    // The encrypted file `stored` opened and its header changed by `edit`, which gets the list key
    // to seal for a new person. With `newListKey` the list goes under a new list key, sealed in
    // turn for every person the edited header names and for the recovery key, and a new epoch.
    // Throws EncryptedListError or UntrustedListError as open() does; the seal takes the change once
    // it is written (wrote()).
    struct Resealing {
        QByteArray plain;
        ListSealing sealing;
    };
    Resealing reseal(const QByteArray &stored,
                     const std::function<void(EncryptedListHeader &, const SecretBytes &)> &edit,
                     bool newListKey) const;
    // `written` is on disk now, written under `sealing`: the version this seal trusts and reads on.
    void wrote(const EncryptedListHead &written, const ListSealing &sealing) const;

    EncryptedListHeader header() const;
    const QByteArray &publicKey() const { return m_keys.publicKey; }
    // When this person had no record of the list before this seal opened it: their own entry
    // (who gave the access, and when), to be told.
    const std::optional<ListPerson> &firstTrusted() const { return m_firstTrusted; }

private:
    ListKeys(const QByteArray &file, PersonKeyPair keys, QString trustFolder, std::optional<ListTrustRecord> record);
    // Judges `read` (its list key `listKey`): the version to trust once it has opened. Under m_mutex.
    TrustedVersion judge(const EncryptedListHead &read, const SecretBytes &listKey) const;
    // Takes `version` as the one trusted and read on. Under m_mutex.
    void adopt(TrustedVersion version, const EncryptedListHead &read, std::shared_ptr<const SecretBytes> listKey) const;
    void keepRecord() const;
    ListSealing sealingLocked(EncryptedListHeader edited, std::shared_ptr<const SecretBytes> listKey) const;
    const std::shared_ptr<const ListSigner> &signer() const;

    PersonKeyPair m_keys;
    mutable std::once_flag m_signerMade;
    mutable std::shared_ptr<const ListSigner> m_signer;
    QString m_trustFolder;
    QString m_fileName; // as the texts name the file
    std::optional<ListPerson> m_firstTrusted;
    mutable std::mutex m_mutex; // reads may run beside the window
    mutable EncryptedListHeader m_header;
    // Shared with the loads and changes that use it meanwhile, so that none needs a copy of it.
    mutable std::shared_ptr<const SecretBytes> m_listKey;
    mutable std::optional<TrustedVersion> m_trusted;
    mutable std::shared_ptr<const SecretBytes> m_trustedKey;
    mutable QByteArray m_trustedSignature; // of the version trusted: read again, it needs no second look
    // The list switched off, as the record had it: its copies from before are refused.
    std::optional<TrustedVersion> m_switchedOff;
    // What was last kept in the record, so that an unchanged version is not kept again.
    mutable std::optional<TrustedVersion> m_kept;
    mutable std::shared_ptr<const SecretBytes> m_keptKey;
    mutable QByteArray m_keptSealedKey;
    // The file as it was read and opened whole at the start, and its opened copy, kept for a short
    // list only: the first read takes the copy when it read the very same bytes, instead of
    // opening them a second time.
    struct OpenedAtStart {
        QByteArray file;
        QByteArray copy;
        OpenedEncryptedList opened;
    };
    mutable std::optional<OpenedAtStart> m_openedAtStart;
};
