/*
 * Shows the number of the selected password and, once the user has ticked the box and pressed the
 * confirming button, overwrites that line with "--". Each showing runs FormShow, which resets the
 * controls and remembers the text of the line. BitBtn1Click passes that text on with the
 * replacement, so the list is compared with what stood there when the dialog appeared.
 */
#include "app/slettpassordform.h"

#include "app/application.h"
#include "app/icons.h"
#include "app/mainform.h"
#include "env/onscreen.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/sharedpasswordlist.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

TSlettPassordForm::TSlettPassordForm(TMainForm *mainForm) : QDialog(mainForm), m_mainForm(mainForm)
{
    setObjectName(QStringLiteral("SlettPassordForm"));
    setWindowTitle(QStringLiteral("Slette passord"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setFixedSize(363, 148);

    Label1 = new QLabel(QStringLiteral("Vil du virkelig slette passord nr.: 233 ?"), this);
    Label1->setGeometry(32, 32, 306, 20);
    QFont labelFont = Label1->font();
    labelFont.setBold(true);
    labelFont.setPixelSize(16);
    Label1->setFont(labelFont);

    BitBtn1 = makeDialogButton(this, {88, 72, 75, 25}, QStringLiteral("Ja"), QStyle::SP_DialogYesButton);
    BitBtn1->setDefault(true);
    BitBtn1->setEnabled(false);
    BitBtn2 = makeDialogButton(this, {192, 72, 75, 25}, QStringLiteral("&Nei"), QStyle::SP_DialogNoButton);
    CheckBox1 = new QCheckBox(QStringLiteral("Jeg bekrefter  at jeg vil slette passordet"), this);
    CheckBox1->setGeometry(72, 112, 209, 17);
    CheckBox1->resize(std::max(209, CheckBox1->sizeHint().width()), 17);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, CheckBox1);

    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    // accept() stands outside RunHandler, so once that returns the dialog closes whether or not
    // the line was replaced.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        RunHandler([this] { BitBtn1Click(); });
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TSlettPassordForm::showEvent(QShowEvent *event)
{
    move(246, 238);
    KeepOnScreen(this, m_mainForm);
    QDialog::showEvent(event);
    RunHandler([this] { FormShow(); });
}

void TSlettPassordForm::FormShow()
{
    CheckBox1->setChecked(false);
    // setChecked emits toggled only when the state changes, so a box that was already clear would
    // not run CheckBox1Click; the button is therefore disabled here directly.
    BitBtn1->setEnabled(false);
    Label1->setText(QStringLiteral("Vil du virkelig slette passord nr.: ") +
                    QString::number(m_mainForm->selectedIndex() + 1));
    m_shownText = m_mainForm->passwords()->line(m_mainForm->selectedIndex());
    // A long number widens the question, and the window with it.
    Label1->adjustSize();
    // A label ending at x = 350 gives a width of 376; up to x = 337 the width stays at 363.
    setFixedSize(std::max(363, Label1->geometry().right() + 26), 148);
    BitBtn2->setFocus();
}

void TSlettPassordForm::CheckBox1Click() { BitBtn1->setEnabled(CheckBox1->isChecked()); }

void TSlettPassordForm::BitBtn1Click()
{
    const int selected = m_mainForm->selectedIndex();
    // A negative index means that no line is selected.
    if (selected < 0)
        return;
    // Blanked only if the line still holds what the user saw. The deletion is recorded in the
    // log file first, without the text; when the log cannot be written the password stays.
    m_mainForm->passwordList()->replace(selected, m_shownText, QStringLiteral("--"), ListChange::LogAs::Deleted);
}
