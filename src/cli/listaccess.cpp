/*
 * Turns the list on disk into a ListAccess a command can work with, and turns what goes wrong on
 * the way into a CliFailure with an exit status. OpenListAccess settles the form first: a missing
 * or plain list returns at once without a seal, and just the encrypted form goes on to obtain a
 * key pair, from the recovery key or through PersonKeysFor, and to open the file with it. The seal
 * that results stays in the ListAccess, and prepare hands it to a PasswordListStore, so opening
 * has to come before prepare.
 */
#include "cli/listaccess.h"

#include "cli/clifailure.h"
#include "cli/terminal.h"
#include "env/errors.h"
#include "keeper/encryption/keyringentry.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/personkeyfile.h"
#include "keeper/encryption/recoverykey.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/passwordlog.h"
#include "platform/secretservice.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sodium.h>

namespace {

// The record of what this person trusts of the list, then the list: read once, for the look at
// who has access and for the opening.
ListKeys::Read readEncrypted(const QString &path, const QString &trustFolder)
{
    try {
        return ListKeys::readFile(path, trustFolder);
    } catch (const ListFileError &error) {
        throw CliFailure(ExitStatus::ListUnavailable, error.text());
    }
}

// How long the keyring may take to answer before the passphrase is asked instead: enough for a
// Secret Service started on demand.
constexpr int keyringTimeoutMs = 10'000;

// The key pair the desktop's keyring remembers for this person's key file ("Husk på denne
// maskinen" in the window), or nullopt: no keyring, no entry, or a locked keyring, which this
// program does not unlock (the passphrase is asked instead).
std::optional<PersonKeyPair> rememberedKeys()
{
    const QByteArray publicKey = PersonPublicKey();
    // The public key selects the keyring entry, and it is passed again when the stored text is
    // turned into a pair. An answer other than Found ends in nullopt, so PersonKeysFor goes on to
    // the passphrase instead of failing.
    platform::SecretServiceAnswer answer =
        platform::ReadSecretServiceItem(PersonKeyringAttributes(publicKey), keyringTimeoutMs);
    if (answer.outcome != platform::SecretLookup::Found)
        return std::nullopt;
    std::optional<PersonKeyPair> keys = PersonKeyFromStoredText(publicKey, answer.secret);
    // The stored text holds the secret key, so its buffer is overwritten once the pair is made;
    // wiping before the conversion would leave just zeros to convert.
    sodium_memzero(answer.secret.data(), answer.secret.size());
    return keys;
}

} // namespace

void ListAccess::prepare(PasswordListStore &store) const
{
    store.setPath(path);
    // For a plain or missing list the seal is null.
    store.setSeal(seal, plainPath);
}

PersonKeyPair PersonKeysFor(const CliSecretSources &secrets)
{
    try {
        // Without a key file a pair is created here, so a caller that must not create one checks
        // HasPersonKey first. The repeat question is put at a terminal only: with a passphrase
        // descriptor ReadSecret returns its first line and asks nothing.
        if (!HasPersonKey())
            return CreatePersonKey(ReadSecret(
                secrets.passphraseFd,
                QStringLiteral("Ny passfrase for nøkkelen din (minst %1 tegn): ").arg(MinimumPassphraseLength),
                QStringLiteral("Gjenta passfrasen: ")));
        // The keyring goes before the passphrase, even when a descriptor was given; on a hit that
        // descriptor is left unread.
        if (std::optional<PersonKeyPair> remembered = rememberedKeys())
            return std::move(*remembered);
        return OpenPersonKeyFile(ReadSecret(secrets.passphraseFd, QStringLiteral("Passfrase: ")));
    } catch (const WeakPassphrase &error) {
        // Refused before anything is made: no key file, no list changed.
        throw CliFailure(ExitStatus::WrongUse, error.text() + QStringLiteral(" Ingenting er endret."));
    } catch (const PersonKeyError &error) {
        throw CliFailure(ExitStatus::Encrypted, error.text());
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::Encrypted), error.text());
    }
}

ListAccess OpenListAccess(const CliSecretSources &secrets)
{
    ListAccess access;
    access.plainPath = PasswordListPath();
    const QString encrypted = EncryptedListPath();
    ListForm form = ListForm::None;
    try {
        // The form is judged before any secret is asked for, so an untrusted list ends with status
        // 5 without a passphrase prompt.
        form = TrustedListFormOnDisk(access.plainPath, encrypted);
    } catch (const UntrustedListError &error) {
        throw CliFailure(ExitStatus::Untrusted, error.text());
    }
    switch (form) {
    case ListForm::None:
    case ListForm::Plain:
        access.path = access.plainPath;
        return access;
    case ListForm::Both:
        throw CliFailure(ExitStatus::ListUnavailable, UnsettledListFormText(access.plainPath));
    case ListForm::Encrypted:
        break;
    }
    access.path = encrypted;
    // The trust record is looked up in the plain list's folder, for the encrypted form too.
    const ListKeys::Read read = readEncrypted(encrypted, QFileInfo(access.plainPath).absolutePath());
    try {
        PersonKeyPair keys;
        if (secrets.recoveryKeyFd >= 0) {
            SecretBytes typed = ReadRecoveryKey(secrets.recoveryKeyFd);
            QByteArray text(reinterpret_cast<const char *>(typed.data()), static_cast<qsizetype>(typed.size()));
            keys = KeyPairFromSeed(ParseRecoveryKey(QString::fromUtf8(text)));
            text.fill('\0');
        } else {
            // PersonKeysFor would make a new key here, and a key made now cannot already be among
            // those the list was encrypted for. The CliFailure is no KodeskrinError, so it passes
            // the handlers below with its status intact.
            if (!HasPersonKey())
                throw CliFailure(ExitStatus::Encrypted,
                                 QStringLiteral("Passordlisten er kryptert, og du har ingen nøkkel til den ennå."));
            keys = PersonKeysFor(secrets);
        }
        const QByteArray publicKey = keys.publicKey;
        const EncryptedListHeader header = ReadEncryptedListHead(read.file).header;
        const bool named = std::any_of(header.persons.begin(), header.persons.end(),
                                       [&](const ListPerson &person) { return person.publicKey == publicKey; });
        // The recovery key is not expected among the named persons, so with it the check is
        // skipped and openRead decides. For a personal key, stopping here allows a message with
        // the fingerprint and the exact command that grants access.
        if (!named && secrets.recoveryKeyFd < 0)
            throw CliFailure(ExitStatus::Encrypted,
                             QStringLiteral("Passordlisten er kryptert, og nøkkelen din (fingeravtrykk %1) har ikke "
                                            "tilgang til den. Be en med tilgang om å gi deg det med "
                                            "«kodeskrin-cli gi-tilgang %2», eller be om tilgang fra vinduet, og "
                                            "sammenlign fingeravtrykket.")
                                 .arg(KeyFingerprint(publicKey), QString::fromLatin1(publicKey.toBase64())));
        access.seal = ListKeys::openRead(read, std::move(keys));
        if (const std::optional<ListPerson> &own = access.seal->firstTrusted())
            std::fputs((FirstTrustText(*own) + QLatin1Char('\n')).toUtf8().constData(), stderr);
        // An opening with the recovery key is on record before anything is shown of the list.
        if (secrets.recoveryKeyFd >= 0)
            AppendRecoveryKeyOpeningLine();
    } catch (const UntrustedListError &error) {
        throw CliFailure(ExitStatus::Untrusted, error.text());
    } catch (const EncryptedListError &error) {
        throw CliFailure(ExitStatus::Encrypted, QStringLiteral("\"%1\": %2").arg(encrypted, error.text()));
    } catch (const PersonKeyError &error) {
        throw CliFailure(ExitStatus::Encrypted, error.text());
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable),
                         error.text() + QStringLiteral(" Listen er ikke åpnet."));
    }
    return access;
}

ExitStatus StatusOf(const KodeskrinError &error, ExitStatus otherwise)
{
    // The dynamic type decides, so an untrusted list caught as a plain KodeskrinError still gives
    // 5: PersonKeysFor passes Encrypted and would otherwise give 4, OpenListAccess passes
    // ListUnavailable and would give 3.
    return dynamic_cast<const UntrustedListError *>(&error) ? ExitStatus::Untrusted : otherwise;
}
