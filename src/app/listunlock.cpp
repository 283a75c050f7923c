#include "app/listunlock.h"

#include "app/passfraseform.h"
#include "env/errors.h"
#include "env/messages.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/listkeys.h"
#include "keeper/encryption/listpersons.h"
#include "keeper/encryption/personkeyfile.h"
#include "keeper/encryption/personkeyring.h"
#include "keeper/encryption/recoverykey.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/passwordlog.h"
#include "keeper/sharedpasswordlist.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <algorithm>
#include <optional>
#include <utility>

ListUnlock::ListUnlock(QWidget *window, SharedPasswordList *list, Open open)
    : m_window(window), m_list(list), m_open(std::move(open))
{
}

void ListUnlock::unlock()
{
    if (m_asking || !m_list->isLocked())
        return;
    const QScopedValueRollback asking(m_asking, true);
    const QString plain = PasswordListPath();
    const QString encrypted = EncryptedListPathBeside(plain);
    // Who the file names is read without a key: a person it does not name is told so at once.
    EncryptedListHeader header;
    try {
        header = ReadEncryptedListHead(PasswordListStore::readStored(encrypted)).header;
    } catch (const EncryptedListError &error) {
        throw KodeskrinError(QStringLiteral("\"%1\": %2 Passordlisten er ikke endret.").arg(encrypted, error.text()));
    }
    const QByteArray publicKey = HasPersonKey() ? PersonPublicKey() : QByteArray();
    const bool named =
        !publicKey.isEmpty() && std::any_of(header.persons.cbegin(), header.persons.cend(),
                                            [&](const ListPerson &person) { return person.publicKey == publicKey; });

    // The file is read again when the key is there: it may have changed while the user typed.
    std::shared_ptr<ListKeys> seal;
    const auto openWith = [&](PersonKeyPair keys) {
        seal = ListKeys::openFile(encrypted, std::move(keys), QFileInfo(plain).absolutePath());
    };
    const auto recover = [&](const QString &typedKey) {
        openWith(KeyPairFromSeed(ParseRecoveryKey(typedKey)));
        // An opening with the recovery key is on record before anything of the list is shown.
        try {
            AppendRecoveryKeyOpeningLine();
        } catch (const KodeskrinError &error) {
            seal.reset();
            throw KodeskrinError(error.text() + QStringLiteral(" Passordlisten er ikke åpnet."));
        }
    };
    // At start the key may come from the desktop's keyring; after a lock the passphrase is asked.
    // The keyring is asked once per opening: a locked keyring asks its own question each time.
    std::optional<bool> inKeyring;
    if (named && !m_keyringTried) {
        m_keyringTried = true;
        std::optional<PersonKeyPair> remembered = RememberedPersonKey(publicKey);
        inKeyring = remembered.has_value();
        if (remembered) {
            try {
                openWith(std::move(*remembered));
            } catch (const EncryptedListError &) {
                seal.reset(); // the file is read again below, with the passphrase, and says why
            }
        }
    }
    if (named && !seal) {
        TPassfraseForm form(m_window, TPassfraseForm::Purpose::OpenList);
        const KeyringState keyring = PersonKeyringState();
        const bool remembered =
            keyring.available && (inKeyring ? *inKeyring : RememberedPersonKey(publicKey).has_value());
        form.offerRemembering(keyring, remembered);
        PersonKeyPair toRemember;
        form.setPassphraseHandler([&](const SecretBytes &passphrase) {
            PersonKeyPair keys = OpenPersonKeyFile(passphrase);
            if (form.remembers())
                toRemember = {keys.publicKey, keys.secretKey.copy()};
            try {
                openWith(std::move(keys));
            } catch (const EncryptedListError &error) {
                // The key is right and the file names this person: the file itself does not open.
                throw KodeskrinError(
                    QStringLiteral("\"%1\": %2 Passordlisten er ikke endret.").arg(encrypted, error.text()));
            }
        });
        form.setRecoveryKeyHandler(recover);
        form.exec();
        // The list opens whatever the keyring says; a keyring that refuses is told about.
        if (seal && !form.takesRecoveryKey()) {
            try {
                if (!toRemember.publicKey.isEmpty())
                    RememberPersonKey(toRemember);
                else if (remembered)
                    ForgetPersonKey(publicKey);
            } catch (const KodeskrinError &error) {
                ShowErrorBox(error.text());
            }
        }
    } else if (!named) {
        TIngenTilgangForm form(m_window, QFileInfo(plain).absolutePath(), recover);
        form.exec();
    }
    if (!seal)
        return;
    const std::optional<ListPerson> firstTrusted = seal->firstTrusted();
    m_open(plain, std::move(seal));
    if (firstTrusted && m_list->isEncrypted())
        ShowMessageBox(QStringLiteral("Tilgang"), FirstTrustText(*firstTrusted));
    // Opened with the recovery sheet, most likely for a lost passphrase: a new key is offered now.
    if (openedWithRecoveryKey()) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Ny nøkkel"),
                        QStringLiteral("Du åpnet listen med gjenopprettingsnøkkelen. Vil du lage en ny nøkkel med en "
                                       "ny passfrase nå?\n\n"
                                       "Den nye nøkkelen får tilgang til listen, og den gamle nøkkelen din mister "
                                       "tilgangen."),
                        QMessageBox::NoButton, m_window);
        box.setTextFormat(Qt::PlainText);
        QPushButton *yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("&Nei"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        if (box.clickedButton() == yes)
            renewPersonKey();
    }
}

bool ListUnlock::openedWithRecoveryKey() const
{
    const std::shared_ptr<ListKeys> &seal = m_list->seal();
    return m_list->isEncrypted() && seal && seal->publicKey() == seal->header().recoveryPublicKey;
}

void ListUnlock::renewPersonKey()
{
    const std::shared_ptr<ListKeys> recoverySeal = m_list->seal();
    if (!openedWithRecoveryKey())
        return;
    const QString plain = m_list->plainPath();
    const QString encrypted = EncryptedListPathBeside(plain);
    // A key the keyring remembered is replaced there by the new one.
    QByteArray oldPublicKey;
    try {
        if (HasPersonKey())
            oldPublicKey = PersonPublicKey();
    } catch (const KodeskrinError &) {
        // A damaged key file is replaced; nothing of it can be in the keyring.
    }
    const bool remembered =
        !oldPublicKey.isEmpty() && PersonKeyringState().available && RememberedPersonKey(oldPublicKey).has_value();
    RenewedPersonKey renewed;
    TPassfraseForm form(m_window, TPassfraseForm::Purpose::NewKey);
    form.setPassphraseHandler(
        [&](const SecretBytes &passphrase) { renewed = RenewPersonKey(plain, encrypted, *recoverySeal, passphrase); });
    if (form.exec() != QDialog::Accepted || renewed.keys.publicKey.isEmpty())
        return;
    if (remembered) {
        try {
            RememberPersonKey(renewed.keys);
            ForgetPersonKey(oldPublicKey);
        } catch (const KodeskrinError &error) {
            ShowErrorBox(error.text());
        }
    }
    // From now on the list is open as with the passphrase: with this person's new key.
    auto seal = ListKeys::openFile(encrypted, std::move(renewed.keys), QFileInfo(plain).absolutePath());
    m_open(plain, std::move(seal));
    ShowMessageBox(QStringLiteral("Ny nøkkel"),
                   QStringLiteral("Du har en ny nøkkel, låst med den nye passfrasen, og den har tilgang til listen. "
                                  "Bruk den nye passfrasen neste gang du åpner listen."));
}
