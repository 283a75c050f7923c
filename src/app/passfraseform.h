#pragma once
// The small dialogs of the encrypted list: the passphrase of this person's key (or, instead, the
// recovery key from the printed sheet), a new passphrase for a key made on first need or in place
// of the current one, and what a person without access is told, with the way to ask for it.
//
// A typed secret goes into guarded memory (SecretBytes) and its edit box is emptied the moment it
// is taken, whatever comes of it. The dialogs stay open until what was typed has done its work:
// a wrong passphrase is said in the dialog, and asked again.
#include "keeper/encryption/secretbytes.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
struct KeyringState;
class QPushButton;

class TPassfraseForm : public QDialog {
    Q_OBJECT
public:
    enum class Purpose {
        OpenList,         // the passphrase, or the recovery key, that opens the encrypted list
        Confirm,          // the passphrase of the key, to use it (no recovery key)
        NewKey,           // a new passphrase, asked twice, for a key made now
        ChangePassphrase, // the current passphrase, and a new one asked twice
    };
    // Does the work with what was typed. Throwing WrongPassphrase, or EncryptedListError for a
    // recovery key, keeps the dialog open and says so in it; other errors show in an error box.
    using PassphraseHandler = std::function<void(const SecretBytes &passphrase)>;
    using RecoveryKeyHandler = std::function<void(const QString &typedKey)>;
    // ChangePassphrase: does the change. Throwing WrongPassphrase (for `current`) keeps the dialog
    // open and says so, as above.
    using ChangeHandler = std::function<void(const SecretBytes &current, const SecretBytes &next)>;

    TPassfraseForm(QWidget *parent, Purpose purpose);

    QLabel *Label1 = nullptr;
    QLineEdit *PassfraseEdit = nullptr; // ChangePassphrase: the current passphrase
    QLabel *LabelNy = nullptr;          // ChangePassphrase: "Ny passfrase:"
    QLineEdit *NyEdit = nullptr;        // ChangePassphrase
    QLabel *Label2 = nullptr;           // NewKey, ChangePassphrase: "Gjenta passfrasen:"
    QLineEdit *GjentaEdit = nullptr;    // NewKey, ChangePassphrase
    QLabel *MeldingLabel = nullptr;     // what went wrong with what was typed
    QPushButton *AapneBtn = nullptr;    // "Åpne" (NewKey: "Lag nøkkel", ChangePassphrase: "Bytt")
    QPushButton *AvbrytBtn = nullptr;   // "Avbryt"
    QPushButton *RecoveryBtn = nullptr; // OpenList: "Gjenopprettingsnøkkel…", then "Passfrase…"
    QCheckBox *HuskCheck = nullptr;     // OpenList: "Husk på denne maskinen"
    QLabel *HuskGrunnLabel = nullptr;   // OpenList: why the key cannot be remembered here

    void setPassphraseHandler(PassphraseHandler handler) { m_passphraseHandler = std::move(handler); }
    void setRecoveryKeyHandler(RecoveryKeyHandler handler) { m_recoveryHandler = std::move(handler); }
    void setChangeHandler(ChangeHandler handler) { m_changeHandler = std::move(handler); }
    // Whether the dialog now takes the recovery key instead of the passphrase.
    bool takesRecoveryKey() const { return m_recovery; }
    // Switches between the passphrase and the recovery key.
    void setTakesRecoveryKey(bool recovery);
    // Offers "Husk på denne maskinen", ticked when the keyring holds the key already; without a
    // keyring the option is off and the dialog says why.
    void offerRemembering(const KeyringState &keyring, bool remembered);
    // Whether the key is to be kept in the keyring once it has opened the list.
    bool remembers() const;

    void AapneBtnClick();

private:
    void showProblem(const QString &text);

    Purpose m_purpose;
    bool m_recovery = false;
    // The recovery key last typed, while it is tried: put back in the field when it has a typo.
    QString m_lastRecoveryKey;
    PassphraseHandler m_passphraseHandler;
    RecoveryKeyHandler m_recoveryHandler;
    ChangeHandler m_changeHandler;
};

// A person without access to the encrypted list: told so, shown their key's fingerprint, and able
// to leave a request for access in the list's folder (their key made first when they have none),
// or to open the list with the recovery key from the printed sheet.
class TIngenTilgangForm : public QDialog {
    Q_OBJECT
public:
    // `dataFolder`: the list's folder, where the request goes. `recover` opens the list with a
    // typed recovery key (as TPassfraseForm's handler); when it succeeds the dialog is accepted.
    TIngenTilgangForm(QWidget *parent, const QString &dataFolder, TPassfraseForm::RecoveryKeyHandler recover);

    QLabel *Label1 = nullptr;
    QLabel *FingeravtrykkLabel = nullptr;
    QPushButton *TilgangBtn = nullptr;  // "Be om tilgang"
    QPushButton *RecoveryBtn = nullptr; // "Gjenopprettingsnøkkel…"
    QPushButton *LukkBtn = nullptr;     // "Lukk"

    void TilgangBtnClick();
    void RecoveryBtnClick();

private:
    void showFingerprint();

    QString m_dataFolder;
    TPassfraseForm::RecoveryKeyHandler m_recover;
};

// Asks `question` (title `caption`) with the buttons `yes` and "Avbryt"; true for `yes`.
bool ConfirmListSwitch(QWidget *parent, const QString &caption, const QString &question, const QString &yes);
