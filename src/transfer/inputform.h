#pragma once
// A plain one-line input dialog: a caption, an edit box, OK and Cancel.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TInputForm : public QDialog {
    Q_OBJECT
public:
    explicit TInputForm(QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // "O&k": closes with the OK result
    QPushButton *BitBtn2 = nullptr; // "&Avbryt": closes with the Cancel result

protected:
    void showEvent(QShowEvent *event) override;
};
