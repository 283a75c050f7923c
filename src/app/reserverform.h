#pragma once
// The reserve dialog: sets a block of numbers aside by appending placeholder lines.
#include "keeper/reservation.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TMainForm;

class TReserverForm : public QDialog {
    Q_OBJECT
public:
    explicit TReserverForm(TMainForm *mainForm);

    // The most lines reserved at once; more could not be held in memory with any comfort.
    static constexpr qint32 MaximumCount = MaximumReservedCount;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *ResAntEdit = nullptr;
    QLineEdit *ResEdit = nullptr;
    QPushButton *BitBtn1 = nullptr; // "&Sett inn"
    QPushButton *BitBtn2 = nullptr; // "&Avbryt"

    // False when the placeholder text cannot be stored; the dialog then stays open.
    bool BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMainForm *m_mainForm;
};
