#pragma once
// The alphabet window: a small reference card of the phonetic alphabet, shown beside the main
// window without blocking it.
#include <QDialog>

class QTextEdit;

class THjelpForm : public QDialog {
    Q_OBJECT
public:
    explicit THjelpForm(QWidget *parent = nullptr);

    // The card, plain text only. It can be typed in; what is typed lasts until the program ends and
    // is never stored.
    QTextEdit *Memo1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
