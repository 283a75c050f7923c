#pragma once
// The entry dialog: a new password for the end of the list, or a new text for the selected one.
// Five marks show at every keystroke which strength rules the text meets.
#include <QDialog>
#include <QLineEdit>

class QCheckBox;
class QLabel;
class QPushButton;
class TMainForm;

// The dialog's edit box. Where the system has a selection that a middle click pastes (X11), an
// ordinary edit box hands it whatever is selected in it, after each key and each click, and
// anything on the desktop can read it there for as long as this program runs. This box keeps its
// selection to itself; the clipboard commands (Ctrl+C, the menu's "Kopier") work as usual.
class TPasswordEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TPasswordEdit(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;

private:
    bool m_handling = false;
    bool m_selectionTaken = false;
};

class TNyttPassordForm : public QDialog {
    Q_OBJECT
public:
    explicit TNyttPassordForm(TMainForm *mainForm);

    QLabel *Label1 = nullptr;
    QLabel *PassordNrLabel = nullptr;
    TPasswordEdit *PassordEdit = nullptr;
    QCheckBox *CheckBox1 = nullptr; // lower case
    QCheckBox *CheckBox2 = nullptr; // upper case
    QCheckBox *CheckBox3 = nullptr; // special characters
    QCheckBox *CheckBox4 = nullptr; // digits
    QCheckBox *CheckBox5 = nullptr; // 8 characters or more
    QPushButton *BitBtn1 = nullptr; // "Lagre og lukk"
    QPushButton *BitBtn2 = nullptr; // "&Avbryt"
    // Fills the edit box with a new password that meets every mark (GeneratePassword).
    QPushButton *LagPassordBtn = nullptr; // "&Lag passord"

    // The edit box's text as the dialog was last shown.
    QString SisteTekst;

    void FormShow();
    void PassordEditChange();
    void SjekkPassord();
    // False when the text cannot be stored; the dialog then stays open.
    bool BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMainForm *m_mainForm;
};
