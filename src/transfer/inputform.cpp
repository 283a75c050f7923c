/*
 * Builds a fixed-size dialog whose buttons end it through accept and reject. The caller sets the
 * label and reads the edit box, which keeps its text after closing.
 */
#include "transfer/inputform.h"
#include "env/onscreen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

QPushButton *dialogButton(QDialog *parent, const QRect &place, const QString &caption, QStyle::StandardPixmap picture)
{
    // The button gets the dialog as parent, which then deletes it.
    auto *button = new QPushButton(parent->style()->standardIcon(picture), caption, parent);
    button->setGeometry(place);
    return button;
}

} // namespace

// The window flags leave out a close button, so the ways to cancel are the Avbryt button and Esc,
// both ending in reject.
TInputForm::TInputForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("InputForm"));
    setWindowTitle(QStringLiteral("Input:"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setFixedSize(396, 113);

    Label1 = new QLabel(QStringLiteral("Label"), this);
    Label1->setGeometry(16, 16, 361, 13);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(16, 32, 361, 21);
    Label1->setBuddy(Edit1);
    BitBtn1 = dialogButton(this, {112, 72, 75, 25}, QStringLiteral("O&k"), QStyle::SP_DialogOkButton);
    // Enter in the edit box presses this button.
    BitBtn1->setDefault(true);
    BitBtn2 = dialogButton(this, {208, 72, 75, 25}, QStringLiteral("&Avbryt"), QStyle::SP_DialogCancelButton);
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TInputForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    KeepOnScreen(this);
    // Set at each showing, so typing goes to the box even if a button had the focus when the
    // dialog last closed.
    Edit1->setFocus();
}
