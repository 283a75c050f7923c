/*
 * Asks for the secrets of the encrypted list and hands them to the caller's handler, and tells a
 * person without access how to get it. TPassfraseForm builds its fields from its Purpose;
 * AapneBtnClick then empties them, checks what was typed, runs the handler and accepts once that
 * has returned without throwing. A handler therefore reports failure by exception: some kinds
 * become a message in the open dialog, the rest go on to RunHandler. TIngenTilgangForm opens
 * TPassfraseForm on top of itself, to make a key before a request or to try the recovery key.
 * Handlers must be set before exec(), since a missing one is skipped and the dialog is accepted
 * all the same.
 */
#include "app/passfraseform.h"

#include "app/application.h"
#include "env/busycursor.h"
#include "env/messages.h"
#include "keeper/encryption/accessrequest.h"
#include "keeper/encryption/listfileformat.h"
#include "keeper/encryption/personkeyfile.h"
#include "keeper/encryption/personkeyring.h"
#include "keeper/encryption/personname.h"
#include "keeper/passwordlog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by both dialog classes; TPassfraseForm uses it for OpenList and Confirm, which have no
// title of their own.
const QString dialogTitle = QStringLiteral("Kryptert passordliste");

// Called before the child widgets are made; they inherit this font unless they set their own, as
// FingeravtrykkLabel does.
void useWindowFont(QWidget *widget)
{
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    widget->setFont(windowFont);
}

// Takes the text out of `edit` and empties it at once, its undo history with it.
QString takeText(QLineEdit *edit)
{
    QString text = edit->text();
    edit->setText(QString());
    return text;
}

// Overwrites the characters of `text`, which holds the only copy left of a typed secret.
void wipe(QString &text)
{
    // Filled before it is cleared, because clear() by itself lets go of the characters without
    // overwriting them. QString shares its data between copies: while another copy exists, fill()
    // writes to a fresh buffer and leaves the shared one as it was, so the last holder has to be
    // wiped too.
    text.fill(QChar(0));
    text.clear();
}

} // namespace

// The purpose decides which widgets exist. Confirm has PassfraseEdit alone, OpenList adds
// HuskCheck and RecoveryBtn, NewKey adds GjentaEdit, and ChangePassphrase adds NyEdit and
// GjentaEdit. The others stay null, so code shared between purposes has to test them before use.
TPassfraseForm::TPassfraseForm(QWidget *parent, Purpose purpose) : QDialog(parent), m_purpose(purpose)
{
    setObjectName(QStringLiteral("PassfraseForm"));
    setWindowTitle(purpose == Purpose::NewKey             ? QStringLiteral("Ny nøkkel")
                   : purpose == Purpose::ChangePassphrase ? QStringLiteral("Bytt passfrase")
                                                          : dialogTitle);
    useWindowFont(this);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    PassfraseEdit = new QLineEdit(this);
    PassfraseEdit->setObjectName(QStringLiteral("PassfraseEdit"));
    PassfraseEdit->setEchoMode(QLineEdit::Password);
    PassfraseEdit->setMinimumWidth(280);
    Label1->setBuddy(PassfraseEdit);
    layout->addWidget(Label1);
    layout->addWidget(PassfraseEdit);
    // The layout follows the order of the calls: the current passphrase on top, then the new one,
    // then its repetition from the block below.
    if (purpose == Purpose::ChangePassphrase) {
        Label1->setText(QStringLiteral("Nåværende passfrase:"));
        LabelNy = new QLabel(QStringLiteral("Ny passfrase (minst %1 tegn):").arg(MinimumPassphraseLength), this);
        NyEdit = new QLineEdit(this);
        NyEdit->setObjectName(QStringLiteral("NyEdit"));
        NyEdit->setEchoMode(QLineEdit::Password);
        LabelNy->setBuddy(NyEdit);
        layout->addWidget(LabelNy);
        layout->addWidget(NyEdit);
    }
    // For NewKey the new passphrase is typed in PassfraseEdit itself, so that label is rewritten
    // here; for ChangePassphrase it goes in NyEdit. GjentaEdit repeats whichever of the two
    // applies.
    if (purpose == Purpose::NewKey || purpose == Purpose::ChangePassphrase) {
        if (purpose == Purpose::NewKey)
            Label1->setText(
                QStringLiteral("Ny passfrase for nøkkelen din (minst %1 tegn):").arg(MinimumPassphraseLength));
        Label2 = new QLabel(purpose == Purpose::NewKey ? QStringLiteral("Gjenta passfrasen:")
                                                       : QStringLiteral("Gjenta den nye passfrasen:"),
                            this);
        GjentaEdit = new QLineEdit(this);
        GjentaEdit->setObjectName(QStringLiteral("GjentaEdit"));
        GjentaEdit->setEchoMode(QLineEdit::Password);
        Label2->setBuddy(GjentaEdit);
        layout->addWidget(Label2);
        layout->addWidget(GjentaEdit);
    } else {
        Label1->setText(QStringLiteral("Passfrase for nøkkelen din:"));
    }
    MeldingLabel = new QLabel(this);
    // Error texts from the handlers end up here, and are shown literally even if they contain
    // something that looks like markup.
    MeldingLabel->setTextFormat(Qt::PlainText);
    MeldingLabel->setObjectName(QStringLiteral("MeldingLabel"));
    MeldingLabel->setWordWrap(true);
    QPalette warning = MeldingLabel->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    MeldingLabel->setPalette(warning);
    MeldingLabel->hide();
    layout->addWidget(MeldingLabel);

    if (purpose == Purpose::OpenList) {
        HuskCheck = new QCheckBox(QStringLiteral("&Husk på denne maskinen"), this);
        HuskCheck->setObjectName(QStringLiteral("HuskCheck"));
        HuskGrunnLabel = new QLabel(this);
        HuskGrunnLabel->setTextFormat(Qt::PlainText);
        HuskGrunnLabel->setObjectName(QStringLiteral("HuskGrunnLabel"));
        HuskGrunnLabel->setWordWrap(true);
        // Stays hidden until offerRemembering finds that there is no keyring to use.
        HuskGrunnLabel->hide();
        layout->addWidget(HuskCheck);
        layout->addWidget(HuskGrunnLabel);
    }

    auto *buttons = new QHBoxLayout;
    if (purpose == Purpose::OpenList) {
        RecoveryBtn = new QPushButton(QStringLiteral("&Gjenopprettingsnøkkel…"), this);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter would press this
        // one whenever it had the focus.
        RecoveryBtn->setAutoDefault(false);
        buttons->addWidget(RecoveryBtn);
        connect(RecoveryBtn, &QPushButton::clicked, this, [this] { setTakesRecoveryKey(!m_recovery); });
    }
    buttons->addStretch();
    AapneBtn = new QPushButton(purpose == Purpose::NewKey             ? QStringLiteral("Lag nøkkel")
                               : purpose == Purpose::ChangePassphrase ? QStringLiteral("Bytt")
                                                                      : QStringLiteral("Åpne"),
                               this);
    AapneBtn->setDefault(true);
    AvbrytBtn = new QPushButton(QStringLiteral("Avbryt"), this);
    AvbrytBtn->setAutoDefault(false);
    buttons->addWidget(AapneBtn);
    buttons->addWidget(AvbrytBtn);
    layout->addLayout(buttons);
    // Keeps the dialog at the size its layout asks for, so it grows and shrinks as the message and
    // the reason labels are shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Errors that AapneBtnClick rethrows pass to RunHandler. accept() is then never reached, so
    // the dialog stays open.
    connect(AapneBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { AapneBtnClick(); }); });
    connect(AvbrytBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Whatever was typed goes with the dialog.
    connect(this, &QDialog::finished, this, [this] {
        // finished is emitted for accept and reject alike. It matters most after Avbryt, where
        // AapneBtnClick has not emptied the fields.
        PassfraseEdit->setText(QString());
        if (NyEdit)
            NyEdit->setText(QString());
        if (GjentaEdit)
            GjentaEdit->setText(QString());
    });
    PassfraseEdit->setFocus();
}

// Does nothing for the other purposes, which have neither RecoveryBtn nor HuskCheck to change.
void TPassfraseForm::setTakesRecoveryKey(bool recovery)
{
    if (m_purpose != Purpose::OpenList)
        return;
    m_recovery = recovery;
    // Emptied before the echo mode changes: a half-typed passphrase would otherwise become
    // readable when the field switches to Normal.
    PassfraseEdit->setText(QString());
    MeldingLabel->hide();
    // The recovery key is long and read from paper: it is shown as it is typed, and whole, as the
    // sheet prints it (fourteen groups of four), so that it can be compared with the sheet.
    PassfraseEdit->setEchoMode(recovery ? QLineEdit::Normal : QLineEdit::Password);
    // Fourteen times five characters makes 70, measured with the wide letter w so that real groups
    // fit; the 16 pixels added below leave room for the edit box's frame and margins.
    const QString printedKey = QStringLiteral("wwww ").repeated(14);
    PassfraseEdit->setMinimumWidth(recovery ? PassfraseEdit->fontMetrics().horizontalAdvance(printedKey) + 16 : 280);
    adjustSize();
    Label1->setText(recovery ? QStringLiteral("Gjenopprettingsnøkkelen fra gjenopprettingsarket:")
                             : QStringLiteral("Passfrase for nøkkelen din:"));
    RecoveryBtn->setText(recovery ? QStringLiteral("&Passfrase…") : QStringLiteral("&Gjenopprettingsnøkkel…"));
    // The recovery key is never remembered: only this person's own key is.
    HuskCheck->setVisible(!recovery);
    // The reason comes back only if offerRemembering had switched the option off.
    HuskGrunnLabel->setVisible(!recovery && !HuskCheck->isEnabled());
    PassfraseEdit->setFocus();
}

// The tick needs both a keyring and a key in it: with available false and remembered true, the box
// is off and unticked, and the reason shows. While the recovery key is being asked for, the reason
// stays hidden, and setTakesRecoveryKey brings it back.
void TPassfraseForm::offerRemembering(const KeyringState &keyring, bool remembered)
{
    if (!HuskCheck)
        return;
    HuskCheck->setEnabled(keyring.available);
    HuskCheck->setChecked(keyring.available && remembered);
    HuskGrunnLabel->setText(keyring.reason);
    HuskGrunnLabel->setVisible(!keyring.available && !m_recovery);
}

// Tests m_recovery as well, because switching to the recovery key hides the box but leaves its
// tick in place.
bool TPassfraseForm::remembers() const { return HuskCheck && !m_recovery && HuskCheck->isChecked(); }

// The message stays until another replaces it or setTakesRecoveryKey hides it. Focus goes to the
// first field, since a failed attempt has emptied the others too.
void TPassfraseForm::showProblem(const QString &text)
{
    MeldingLabel->setText(text);
    MeldingLabel->show();
    PassfraseEdit->setFocus();
}

// Each way out before accept() leaves the dialog open for another try. The checks come first, so
// the handler never sees an empty entry or a new passphrase that failed them.
void TPassfraseForm::AapneBtnClick()
{
    QString typed = takeText(PassfraseEdit);
    QString next = NyEdit ? takeText(NyEdit) : QString();
    QString again = GjentaEdit ? takeText(GjentaEdit) : QString();
    // Captures by reference and may run more than once, as wiping an empty string does no harm.
    // The catch blocks rely on that: they can't tell how far the try block got.
    const auto wipeAll = [&] {
        wipe(typed);
        wipe(next);
        wipe(again);
    };
    // An empty new passphrase in a change is not caught here; if both new fields are empty they
    // compare equal, and NewPassphraseProblem has to judge it.
    if (typed.isEmpty()) {
        wipeAll();
        showProblem(m_recovery ? QStringLiteral("Skriv gjenopprettingsnøkkelen fra arket.")
                    : m_purpose == Purpose::ChangePassphrase ? QStringLiteral("Skriv den nåværende passfrasen.")
                                                             : QStringLiteral("Skriv passfrasen."));
        return;
    }
    // The new passphrase: `typed` for a new key, `next` for a change.
    if (m_purpose == Purpose::NewKey || m_purpose == Purpose::ChangePassphrase) {
        // A reference, not a copy: wipeAll empties `chosen` along with the string it stands for,
        // so it can't be read after that.
        const QString &chosen = m_purpose == Purpose::NewKey ? typed : next;
        if (chosen != again) {
            wipeAll();
            showProblem(QStringLiteral("Passfrasene er ikke like. Skriv den nye passfrasen to ganger."));
            return;
        }
        const SecretBytes checked = SecretBytes::fromText(chosen);
        // An empty answer means the passphrase is accepted. Its text is separate from the typed
        // strings and survives wipeAll.
        if (const QString problem = NewPassphraseProblem(checked); !problem.isEmpty()) {
            wipeAll();
            showProblem(problem);
            return;
        }
    }
    // The repetition has served its purpose once compared.
    wipe(again);
    try {
        // Deriving the key from a passphrase takes a noticeable moment.
        const BusyCursor busy;
        // `busy` lives inside the try block, so it is gone before a catch block shows its message
        // or accept() runs.
        if (m_recovery) {
            // Keeps the key alive past wipeAll, which empties `typed` but not this member; the
            // catch block for EncryptedListError needs it to refill the field.
            m_lastRecoveryKey = typed;
            if (m_recoveryHandler)
                m_recoveryHandler(typed);
            // Both strings share the same characters. Letting go of this one first leaves `typed`
            // as the holder, so the next wipe reaches the real characters, provided the handler
            // kept no copy.
            wipe(m_lastRecoveryKey);
            wipe(typed);
        } else if (m_purpose == Purpose::ChangePassphrase) {
            const SecretBytes current = SecretBytes::fromText(typed);
            const SecretBytes chosen = SecretBytes::fromText(next);
            // Both SecretBytes must exist before this, as it empties the strings they are made
            // from. The handler then runs with no typed text left in these variables.
            wipeAll();
            if (m_changeHandler)
                m_changeHandler(current, chosen);
        } else {
            const SecretBytes passphrase = SecretBytes::fromText(typed);
            wipe(typed);
            if (m_passphraseHandler)
                m_passphraseHandler(passphrase);
        }
    } catch (const WrongPassphrase &) {
        wipeAll();
        showProblem(m_purpose == Purpose::ChangePassphrase
                        ? QStringLiteral("Feil nåværende passfrase: den åpner ikke nøkkelen din. Passfrasen er ikke "
                                         "byttet. Prøv igjen.")
                        : QStringLiteral("Feil passfrase: den åpner ikke nøkkelen din. Prøv igjen."));
        return;
    } catch (const WeakPassphrase &error) {
        // The handler can still refuse a passphrase that passed the checks above, and its own
        // wording is shown.
        wipeAll();
        showProblem(error.text());
        return;
    } catch (const EncryptedListError &error) {
        wipeAll();
        // With a passphrase this is no typing mistake to mend in the field, so it goes on to
        // RunHandler.
        if (!m_recovery)
            throw;
        // A typo is mended where it stands: the key typed stays, to be compared with the sheet.
        PassfraseEdit->setText(error.text().startsWith(QStringLiteral("Gjenopprettingsnøkkelen")) ? m_lastRecoveryKey
                                                                                                  : QString());
        wipe(m_lastRecoveryKey);
        // A key that is typed wrong says so itself; a whole key of another list does not open this one.
        showProblem(
            error.text().startsWith(QStringLiteral("Gjenopprettingsnøkkelen"))
                ? error.text() + QStringLiteral(" Prøv igjen.")
                : QStringLiteral("Gjenopprettingsnøkkelen åpner ikke passordlisten: %1 Prøv igjen.").arg(error.text()));
        return;
    } catch (...) {
        wipeAll();
        throw;
    }
    accept();
}

// `recover` is kept for as long as the dialog lives, since the recovery key can be tried several
// times. The texts are filled in last, by showFingerprint, which needs both labels in place.
TIngenTilgangForm::TIngenTilgangForm(QWidget *parent, const QString &dataFolder,
                                     TPassfraseForm::RecoveryKeyHandler recover)
    : QDialog(parent), m_dataFolder(dataFolder), m_recover(std::move(recover))
{
    setObjectName(QStringLiteral("IngenTilgangForm"));
    setWindowTitle(dialogTitle);
    useWindowFont(this);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    // The folder's name and the fingerprint are shown as they are, never read as markup.
    Label1 = new QLabel(this);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(340);
    layout->addWidget(Label1);
    FingeravtrykkLabel = new QLabel(this);
    FingeravtrykkLabel->setTextFormat(Qt::PlainText);
    FingeravtrykkLabel->setObjectName(QStringLiteral("FingeravtrykkLabel"));
    FingeravtrykkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setPixelSize(14);
    fixed.setBold(true);
    FingeravtrykkLabel->setFont(fixed);
    FingeravtrykkLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(FingeravtrykkLabel);

    auto *buttons = new QHBoxLayout;
    RecoveryBtn = new QPushButton(QStringLiteral("&Gjenopprettingsnøkkel…"), this);
    RecoveryBtn->setAutoDefault(false);
    buttons->addWidget(RecoveryBtn);
    buttons->addStretch();
    TilgangBtn = new QPushButton(QStringLiteral("Be om tilgang"), this);
    TilgangBtn->setDefault(true);
    LukkBtn = new QPushButton(QStringLiteral("Lukk"), this);
    LukkBtn->setAutoDefault(false);
    buttons->addWidget(TilgangBtn);
    buttons->addWidget(LukkBtn);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(TilgangBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { TilgangBtnClick(); }); });
    connect(RecoveryBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { RecoveryBtnClick(); }); });
    connect(LukkBtn, &QPushButton::clicked, this, &QDialog::reject);
    showFingerprint();
}

// Runs at construction and again once a key has been made, moving the dialog from the "no key"
// text to the fingerprint. The public key is asked for only when HasPersonKey says there is one.
void TIngenTilgangForm::showFingerprint()
{
    if (!HasPersonKey()) {
        Label1->setText(QStringLiteral("Passordlisten er kryptert, og du har ikke tilgang til den ennå.\n\n"
                                       "Du har ingen nøkkel ennå. Når du ber om tilgang, lager du nøkkelen din med en "
                                       "ny passfrase; en person med tilgang kan så gi deg tilgang."));
        FingeravtrykkLabel->hide();
        return;
    }
    Label1->setText(QStringLiteral("Passordlisten er kryptert, og du har ikke tilgang til den ennå.\n\n"
                                   "En person med tilgang kan gi deg tilgang. Be om tilgang, og les fingeravtrykket "
                                   "til nøkkelen din for den som gir deg tilgang, så vedkommende ser at det er "
                                   "nøkkelen din:"));
    FingeravtrykkLabel->setText(KeyFingerprint(PersonPublicKey()));
    FingeravtrykkLabel->show();
}

// Goes in order: name, key, request, then the new text. Stopping at any step leaves the button
// usable, and a later click skips making a key that already exists.
void TIngenTilgangForm::TilgangBtnClick()
{
    // Said before a key is made for a request that could not be given access anyway.
    const QString name = PasswordLogUser();
    if (const QString problem = PersonNameProblem(name); !problem.isEmpty()) {
        ShowErrorBox(QStringLiteral("Du kan ikke be om tilgang som «%1»: %2 Be den som styrer brukernavnene om hjelp.")
                         .arg(VisiblePersonName(name), problem));
        return;
    }
    if (!HasPersonKey()) {
        TPassfraseForm newKey(this, TPassfraseForm::Purpose::NewKey);
        newKey.setPassphraseHandler([](const SecretBytes &passphrase) { CreatePersonKey(passphrase); });
        // Avbryt here ends the whole request: no key was made, so there is nothing to ask access
        // for.
        if (newKey.exec() != QDialog::Accepted)
            return;
        // Shown before the request is written, so the dialog is right about the key even if
        // writing fails.
        showFingerprint();
    }
    // Read once and used for both the request and the fingerprint below, so that what is read
    // aloud belongs to the key that was sent.
    const QByteArray publicKey = PersonPublicKey();
    // Comes before the text changes: if it throws, the dialog does not claim that a request was
    // left.
    WriteAccessRequest(m_dataFolder, name, publicKey);
    // Told in the dialog itself, which keeps the fingerprint in view for the call to come.
    Label1->setText(QStringLiteral("Forespørselen din om tilgang er lagt i mappen til passordlisten (\"%1\").\n\n"
                                   "En person med tilgang gir deg tilgang fra «Personer med tilgang…». Les dette "
                                   "fingeravtrykket for vedkommende, som sammenligner det med det som står der, før "
                                   "tilgangen blir gitt:")
                        .arg(m_dataFolder));
    FingeravtrykkLabel->setText(KeyFingerprint(publicKey));
    FingeravtrykkLabel->show();
    TilgangBtn->setEnabled(false);
    // The disabled button can no longer answer Enter, so Lukk takes over as default.
    LukkBtn->setDefault(true);
    LukkBtn->setFocus();
}

void TIngenTilgangForm::RecoveryBtnClick()
{
    TPassfraseForm recovery(this, TPassfraseForm::Purpose::OpenList);
    recovery.setTakesRecoveryKey(true);
    // Hidden because no passphrase handler is set here: switching back to the passphrase would let
    // AapneBtnClick accept without opening anything.
    recovery.RecoveryBtn->hide();
    // Passed as a copy, so m_recover still works when the button is pressed again after a
    // cancelled try.
    recovery.setRecoveryKeyHandler(m_recover);
    if (recovery.exec() == QDialog::Accepted)
        accept();
}

// Leans towards no: Enter at opening, Escape and closing the window all count as "Avbryt".
bool ConfirmListSwitch(QWidget *parent, const QString &caption, const QString &question, const QString &yes)
{
    QMessageBox box(QMessageBox::Question, caption, question, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText); // names the list's files
    QPushButton *yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *noButton = box.addButton(QStringLiteral("Avbryt"), QMessageBox::RejectRole);
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    // Compares the buttons themselves, as the value exec() returns is not meaningful for buttons
    // added with a text of their own.
    return box.clickedButton() == yesButton;
}
