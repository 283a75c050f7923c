#pragma once
// "Personer med tilgang": who can open the encrypted list (name, key fingerprint, added when and
// by whom), and who has asked for access from their own program. Access is given only after the
// fingerprint has been compared with the asker, spelled with the phonetic alphabet so that it can
// be read over the phone; removing a person gives the list a new key. A request whose name
// PersonNameProblem refuses is shown as refused and cannot be given access; one whose name a person
// with access has already, under another key, is given access only after a question of its own.
// Names, fingerprints and file names are shown as plain text, never as markup.
#include <QDialog>
#include <memory>

class ListKeys;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class TPersonerForm : public QDialog {
    Q_OBJECT
public:
    // The list at `plainPath` in its encrypted form, opened with `seal`.
    TPersonerForm(QWidget *parent, QString plainPath, std::shared_ptr<ListKeys> seal);

    QTreeWidget *Personer = nullptr;     // persons with access
    QPushButton *FjernTilgang = nullptr; // remove the selected person
    QTreeWidget *Foresporsler = nullptr; // requests waiting
    QLabel *Merknad = nullptr;           // why the selected request is refused, or what to beware of
    QLabel *Fingeravtrykk = nullptr;     // the selected request's fingerprint, spelled
    QCheckBox *Sammenlignet = nullptr;   // "compared with the asker"
    QPushButton *GiTilgang = nullptr;    // give the selected request access
    QPushButton *Lukk = nullptr;

    // Reads the list's persons and the requests in its folder anew.
    void showAnew();
    void giveAccess();
    void removeAccess();

private:
    void requestChosen();
    void personChosen();

    QString m_plainPath;
    QString m_encryptedPath;
    std::shared_ptr<ListKeys> m_seal;
};
