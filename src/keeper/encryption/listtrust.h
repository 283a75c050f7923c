#pragma once
// Which versions of an encrypted list this person trusts. A version is trusted when it is signed
// by a person who had access in the version trusted before it, or who got access since through
// changes that each were signed by someone who had access when it was made; when it is no older
// than that version (its generation) and under the same list key unless a signed change made a new
// one (its epoch). So a colleague who can write the shared folder but has no access cannot put a
// list of their own in its place, nor put an old copy back after they lost access.
//
// What a person trusts is kept in their own settings folder, for each data folder: the list is
// known there as encrypted from then on, so that a missing encrypted file, a plain list in its
// place, or a switch to the plain form that no person with access signed, is refused too. The
// first opening of a list trusts what it finds.
#include "env/errors.h"
#include "keeper/encryption/listfileformat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The list on disk cannot be trusted: the text names what was found. Nothing is read from it,
// written to it or removed.
class UntrustedListError : public KodeskrinError {
public:
    using KodeskrinError::KodeskrinError;
};

struct TrustedSigner {
    QByteArray publicKey; // X25519: a person's or the recovery key's
    QByteArray signKey;   // Ed25519, or UnknownSignKey

    bool operator==(const TrustedSigner &) const = default;
};

// One version of a list as trusted.
struct TrustedVersion {
    QByteArray listId;
    quint64 generation = 0;
    quint64 epoch = 0;
    bool signedOne = false;       // of the signed format: unsigned ones are refused from then on
    QList<TrustedSigner> signers; // the persons with access and the recovery key

    bool operator==(const TrustedVersion &) const = default;
};

// What a version says of itself, to be trusted.
TrustedVersion VersionOf(const EncryptedListHead &read);

// Judges `read`, opened with `listKey` (whose key the caller took from it; none for a statement,
// which holds no list), named `file` in the texts. `trusted` is the version trusted before (none: the first opening),
// `trustedKey` its list key when known. Returns the version to trust from now on; throws UntrustedListError.
TrustedVersion JudgeListVersion(const EncryptedListHead &read, const SecretBytes *listKey,
                                const TrustedVersion *trusted, const SecretBytes *trustedKey, const QString &file);

// What this person keeps of the list in one data folder.
struct ListTrustRecord {
    enum class Form { Encrypted, SwitchedOff };
    Form form = Form::Encrypted;
    TrustedVersion version;   // SwitchedOff: the statement's list and generation
    QByteArray holder;        // the public key `sealedListKey` is sealed to
    QByteArray sealedListKey; // the trusted version's list key, sealed to `holder` (SealListKeyFor)
};

// The record of the list in `dataFolder`, or nullopt when there is none (or it cannot be read:
// nothing is trusted then, as at a first opening).
std::optional<ListTrustRecord> ReadListTrustRecord(const QString &dataFolder);
// Keeps `record` for `dataFolder`, readable by its owner alone. It is replaced whole but not synced
// to the disk: after a power cut it may be one that was kept a little earlier. Returns 0 or the
// system's error number.
int WriteListTrustRecord(const QString &dataFolder, const ListTrustRecord &record);
// Where that record is kept: in the person's own settings folder.
QString ListTrustRecordPath(const QString &dataFolder);

// Beside the plain list `plainPath`: the signed statement that the list was switched off
// ("passordliste.ukryptert").
QString SwitchedOffStatementPathBeside(const QString &plainPath);
// Whether the statement at `statementPath` is one that a person with access in the encrypted
// list `encrypted` (its bytes) signed, for the version after it: the switch it speaks of may be
// finished.
bool SwitchedOffStatementHolds(const QString &statementPath, const QByteArray &encrypted);

// Throws UntrustedListError when this person's record says the list in the folder of `plainPath`
// is encrypted and `form` (the list's form on disk: ListForm of keeper/encryption/listencryption.h, None,
// Plain or Encrypted) says otherwise, unless a statement signed by a person with access says it
// was switched off; the record then says so. The refusal is logged at once.
void CheckFormAgainstRecord(const QString &plainPath, bool plainThere, bool encryptedThere);

// What a person is told when a list is trusted at its first opening here: who gave them access,
// and when (from `own`, their entry in the list).
QString FirstTrustText(const ListPerson &own);

// Logs `text` at once as a refusal of an untrusted list and throws it as UntrustedListError.
[[noreturn]] void RefuseUntrustedList(const QString &text);
