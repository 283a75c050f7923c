#include "app/nyttpassordform.h"

#include "app/application.h"
#include "app/icons.h"
#include "app/mainform.h"
#include "app/passordstate.h"
#include "env/errors.h"
#include "env/messages.h"
#include "env/onscreen.h"
#include "env/scrambler.h"
#include "keeper/passwordgenerator.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/sharedpasswordlist.h"
#include "keeper/strength.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace {

QCheckBox *markBox(QWidget *parent, const QRect &place, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setGeometry(place);
    // The text decides the width: the window's face here is wider than the one it was laid out with.
    box->resize(std::max(place.width(), box->sizeHint().width()), place.height());
    box->setEnabled(false);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QString NumberTakenMeanwhileText(int shown, int given)
{
    return QStringLiteral("Passordet er lagret som nr. %1, ikke nr. %2: en annen kopi av programmet la til "
                          "passord i listen mens dette vinduet var åpent.")
        .arg(QString::number(given), QString::number(shown));
}

} // namespace

TPasswordEdit::TPasswordEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(QGuiApplication::clipboard(), &QClipboard::selectionChanged, this, [this] {
        if (m_handling)
            m_selectionTaken = true;
    });
}

bool TPasswordEdit::event(QEvent *event)
{
    // The edit box puts its selection on the system's selection inside its own handling of a key
    // or a click, before it returns; what it put there is taken off again before any other program
    // can ask for it, which it can only do once this event has been handled.
    const bool outermost = !m_handling;
    m_handling = true;
    const bool handled = QLineEdit::event(event);
    if (outermost) {
        m_handling = false;
        if (std::exchange(m_selectionTaken, false)) {
            QClipboard *clipboard = QGuiApplication::clipboard();
            if (clipboard->ownsSelection())
                clipboard->clear(QClipboard::Selection);
        }
    }
    return handled;
}

TNyttPassordForm::TNyttPassordForm(TMainForm *mainForm) : QDialog(mainForm), m_mainForm(mainForm)
{
    setObjectName(QStringLiteral("NyttPassordForm"));
    setWindowTitle(QStringLiteral("Passord"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setFixedSize(356, 139);

    Label1 = new QLabel(QStringLiteral("Passord nr: "), this);
    Label1->setGeometry(16, 16, 56, 13);
    // Labels take the width of their text, so the number follows the caption however wide it is.
    Label1->adjustSize();
    PassordNrLabel = new QLabel(QStringLiteral("1001"), this);
    PassordNrLabel->setGeometry(std::max(72, Label1->geometry().right() + 1), 16, 29, 13);
    QFont bold = PassordNrLabel->font();
    bold.setBold(true);
    PassordNrLabel->setFont(bold);
    PassordNrLabel->setMinimumWidth(29);

    PassordEdit = new TPasswordEdit(this);
    PassordEdit->setGeometry(16, 32, 217, 22);
    QFont editFont(QStringLiteral("Verdana"));
    editFont.setPixelSize(12);
    PassordEdit->setFont(editFont);

    CheckBox1 = markBox(this, {248, 16, 97, 17}, QStringLiteral("små bokstaver"));
    CheckBox2 = markBox(this, {248, 40, 97, 17}, QStringLiteral("store bokstaver"));
    CheckBox3 = markBox(this, {248, 64, 97, 17}, QStringLiteral("spesialtegn"));
    CheckBox4 = markBox(this, {248, 88, 97, 17}, QStringLiteral("tall"));
    CheckBox5 = markBox(this, {248, 112, 81, 17}, QStringLiteral(">= 8 tegn"));

    BitBtn1 = makeDialogButton(this, {24, 72, 105, 25}, QStringLiteral("Lagre og lukk"), QStyle::SP_DialogOkButton);
    BitBtn1->setDefault(true);
    BitBtn2 = makeDialogButton(this, {144, 72, 75, 25}, QStringLiteral("&Avbryt"), QStyle::SP_DialogCancelButton);
    LagPassordBtn = new QPushButton(QStringLiteral("&Lag passord"), this);
    LagPassordBtn->setGeometry(24, 104, 105, 25);
    LagPassordBtn->setAutoDefault(false);
    setTabOrder(PassordEdit, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, LagPassordBtn);
    connect(LagPassordBtn, &QPushButton::clicked, this, [this] {
        RunHandler([this] {
            PassordEdit->setText(GeneratePassword(GeneratedPasswordLength()));
            PassordEdit->setFocus();
        });
    });

    connect(PassordEdit, &QLineEdit::textChanged, this, [this] { PassordEditChange(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        bool stored = true;
        RunHandler([&] { stored = BitBtn1Click(); });
        if (stored)
            accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TNyttPassordForm::showEvent(QShowEvent *event)
{
    // Centred on the main window at every opening.
    const QRect owner = m_mainForm->frameGeometry();
    move(owner.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    KeepOnScreen(this, m_mainForm);
    QDialog::showEvent(event);
    RunHandler([this] { FormShow(); });
}

void TNyttPassordForm::FormShow()
{
    PassordEdit->setFocus();
    if (PassordModus == 0) {
        PassordEdit->clear();
    } else if (PassordModus == 1) {
        PassordEdit->setText(m_mainForm->passwords()->line(m_mainForm->selectedIndex()));
        PassordEdit->selectAll();
    }
    PassordNrLabel->setText(QString::number(PassordNr));
    PassordNrLabel->adjustSize();
    SisteTekst = PassordEdit->text();
}

void TNyttPassordForm::PassordEditChange() { SjekkPassord(); }

void TNyttPassordForm::SjekkPassord()
{
    const PasswordStrength strength = CheckPasswordStrength(PassordEdit->text());
    CheckBox1->setChecked(strength.lowerCase);
    CheckBox2->setChecked(strength.upperCase);
    CheckBox3->setChecked(strength.special);
    CheckBox4->setChecked(strength.digit);
    CheckBox5->setChecked(strength.length);
}

bool TNyttPassordForm::BitBtn1Click()
{
    const QString text = PassordEdit->text();
    // A character stored as a line break would split the line in the list file.
    try {
        CheckStorableText(text);
    } catch (const UnstorableTextError &error) {
        ShowErrorBox(error.text());
        return false;
    }
    // Logged only when the text changed, and then without either text: the log records who made
    // which number, once the change is in the list file.
    const bool changed = text != SisteTekst;
    SharedPasswordList *list = m_mainForm->passwordList();
    if (PassordModus == 0) {
        const int before = list->model()->lineCount();
        int landed = -1;
        try {
            landed = list->append({text}, changed ? ListChange::LogAs::NewPassword : ListChange::LogAs::Nothing);
            m_mainForm->selectLine(landed);
        } catch (const KodeskrinError &) {
            // Kept in the window when the file could not be written: shown and selected all the same.
            if (list->model()->lineCount() > before)
                m_mainForm->selectLine(list->model()->lineCount() - 1);
            throw;
        }
        // Another copy of the program added passwords while the dialog was open: the number the
        // dialog showed is taken, and whoever noted it down must hear which one the password got.
        if (landed + 1 != PassordNr)
            ShowMessageBox(QCoreApplication::applicationName(), NumberTakenMeanwhileText(PassordNr, landed + 1));
    } else if (PassordModus == 1) {
        // A change needs a line to change, and one that still holds what the dialog showed.
        const int selected = m_mainForm->selectedIndex();
        if (selected < 0)
            return true;
        list->replace(selected, SisteTekst, text,
                      changed ? ListChange::LogAs::ChangedPassword : ListChange::LogAs::Nothing);
    }
    return true;
}
