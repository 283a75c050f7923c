#pragma once
// The phonetic window: one password spelled out, one character per line, and read aloud on
// request.
#include <QDialog>
#include <QString>

class PhoneticReader;
class QListWidget;
class QPushButton;

class TFonoForm : public QDialog {
    Q_OBJECT
public:
    explicit TFonoForm(QWidget *parent = nullptr);

    // The password to spell out; set before each showing.
    QString FonoTekst;

    QListWidget *FonoListe = nullptr;
    QPushButton *LesOppButton = nullptr; // Ctrl+L too

    // What reads the spelling aloud.
    PhoneticReader *reader() const { return m_reader; }

    // Puts the window at its designed place on the screen. The constructor does it once; after
    // that the window stays where the user leaves it unless this is called again.
    void moveToDesignedPlace();

    // Show handler: rebuilds the list from FonoTekst.
    void FormShow();
    // Reads the spelling aloud, from the list's third line on; while it reads, stops it.
    void LesOppClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void applyOuterSize();
    void showReading(bool reading);

    bool m_outerSizeApplied = false;
    PhoneticReader *m_reader = nullptr;
};
