#pragma once
// The delete dialog: two steps of confirmation, then the selected password becomes "--". The
// line keeps its place, so no number changes.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TMainForm;

class TSlettPassordForm : public QDialog {
    Q_OBJECT
public:
    explicit TSlettPassordForm(TMainForm *mainForm);

    QLabel *Label1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // "Ja"
    QPushButton *BitBtn2 = nullptr; // "&Nei"
    QCheckBox *CheckBox1 = nullptr;

    void FormShow();
    void CheckBox1Click();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMainForm *m_mainForm;
    QString m_shownText; // the line as the window showed it when the dialog opened
};
