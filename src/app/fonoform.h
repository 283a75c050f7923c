#pragma once
// The phonetic window: one password spelled out, one character per line.
#include <QDialog>
#include <QString>

class QListWidget;

class TFonoForm : public QDialog {
    Q_OBJECT
public:
    explicit TFonoForm(QWidget *parent = nullptr);

    // The password to spell out; set before each showing.
    QString FonoTekst;

    QListWidget *FonoListe = nullptr;

    // Puts the window at its designed place on the screen. The constructor does it once; after
    // that the window stays where the user leaves it unless this is called again.
    void moveToDesignedPlace();

    // Show handler: rebuilds the list from FonoTekst.
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void applyOuterSize();

    bool m_outerSizeApplied = false;
};
