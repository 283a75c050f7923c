/*
 * Asks for a count and a text, then appends that many copies of the text to the shared password
 * list. The constructor builds the window, showEvent places it and puts the cursor in the count
 * box, and BitBtn1Click does the work once the user confirms. The value it returns decides whether
 * the dialog closes, and after an append the main form selects the first new line.
 */
#include "app/reserverform.h"

#include "app/application.h"
#include "app/icons.h"
#include "app/mainform.h"
#include "env/common.h"
#include "env/errors.h"
#include "env/messages.h"
#include "env/onscreen.h"
#include "env/scrambler.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/sharedpasswordlist.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

TReserverForm::TReserverForm(TMainForm *mainForm) : QDialog(mainForm), m_mainForm(mainForm)
{
    setObjectName(QStringLiteral("ReserverForm"));
    setWindowTitle(QStringLiteral("Reserver passord"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setFixedSize(300, 166);

    Label1 = new QLabel(QStringLiteral("Antall reserverte passord i listen: "), this);
    Label1->setGeometry(16, 27, 154, 13);
    Label2 = new QLabel(QStringLiteral("Tekst som settes inn i listen:"), this);
    Label2->setGeometry(16, 75, 132, 13);
    Label1->adjustSize();
    Label2->adjustSize();
    // The boxes stand right of the longer caption, and the window grows with them if it must.
    const int boxLeft = std::max({176, Label1->geometry().right() + 6, Label2->geometry().right() + 6});
    ResAntEdit = new QLineEdit(this);
    ResAntEdit->setGeometry(boxLeft, 24, 97, 21);
    ResEdit = new QLineEdit(DefaultReservedText(), this);
    ResEdit->setGeometry(boxLeft, 72, 97, 21);
    // With boxLeft at 176 the sum is 176 + 97 + 27 = 300 and the window keeps its width; a caption
    // that pushes the boxes to 206 gives 330.
    setFixedSize(std::max(300, boxLeft + 97 + 27), 166);
    BitBtn1 = makeDialogButton(this, {64, 120, 75, 25}, QStringLiteral("&Sett inn"), QStyle::SP_DialogOkButton);
    BitBtn1->setDefault(true);
    BitBtn2 = makeDialogButton(this, {160, 120, 75, 25}, QStringLiteral("&Avbryt"), QStyle::SP_DialogCancelButton);
    setTabOrder(ResAntEdit, ResEdit);
    setTabOrder(ResEdit, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // Starts as true, so an exception that RunHandler deals with closes the dialog too; an
        // unstorable text, where BitBtn1Click returns false, leaves it open.
        bool done = true;
        RunHandler([&] { done = BitBtn1Click(); });
        if (done)
            accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TReserverForm::showEvent(QShowEvent *event)
{
    move(381, 263);
    KeepOnScreen(this, m_mainForm);
    QDialog::showEvent(event);
    ResAntEdit->setFocus();
}

bool TReserverForm::BitBtn1Click()
{
    const qint32 count = StrToInt(ResAntEdit->text());
    // Zero is a valid answer: the dialog closes and the list is not touched.
    if (count == 0)
        return true;
    if (count < 0 || count > MaximumCount) {
        ShowErrorBox(QStringLiteral("Antall reserverte passord må være et tall fra 0 til %1. Ingen passord er "
                                    "reservert.")
                         .arg(MaximumCount));
        return true;
    }
    const QString placeholder = ResEdit->text();
    // A character stored as a line break would split every placeholder line in the list file.
    try {
        CheckStorableText(placeholder);
    } catch (const UnstorableTextError &error) {
        ShowErrorBox(error.text());
        return false;
    }
    SharedPasswordList *list = m_mainForm->passwordList();
    int first = -1;
    // A failed write can leave the new lines in the model: with 10 lines before and a count of 3
    // it holds 13, and 13 - 3 = 10 is the index of the first new one.
    try {
        first = list->append(QStringList(count, placeholder));
    } catch (const KodeskrinError &) {
        // Kept in the window when the file could not be written: the first one is selected all the same.
        m_mainForm->selectLine(list->model()->lineCount() - count);
        m_mainForm->PassordListeClick();
        throw;
    }
    m_mainForm->selectLine(first);
    m_mainForm->PassordListeClick();
    return true;
}
