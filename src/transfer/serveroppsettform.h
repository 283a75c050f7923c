#pragma once
// The settings dialog of one server section. It has no OK or Cancel button: whichever way it is
// closed, what the boxes hold is written back, with the standard port of the server kind put into
// an empty port box.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

class TServerOppsettForm : public QDialog {
    Q_OBJECT
public:
    // The program's dialog is the first one made; EditServerSettings uses it.
    explicit TServerOppsettForm(QWidget *owner = nullptr);
    ~TServerOppsettForm() override;

    // The tag of the section being edited ("FTP", "SMB" ...).
    QString C_tag;

    QLabel *Label1 = nullptr; // "Navn:"
    QLabel *Label2 = nullptr; // "Server:"
    QLabel *Label3 = nullptr; // "Mappe:"
    QLabel *Label4 = nullptr; // "Brukernavn:"
    QLabel *Label5 = nullptr; // "Passord:"
    QLabel *Label6 = nullptr; // "Port:"
    QLineEdit *navn = nullptr;
    QLineEdit *server = nullptr;
    QLineEdit *mappe = nullptr;
    QLineEdit *brukernavn = nullptr;
    QLineEdit *passord = nullptr;
    QLineEdit *port = nullptr;
    QCheckBox *SSLL = nullptr;

    void FormShow();
    void FormClose();
    // Shows the password in clear text, or masks it again.
    void passordDblClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The dialog the program made, or nullptr.
TServerOppsettForm *ServerOppsettForm();

// Shows the settings dialog of `tag` modally with `caption` and returns when it is closed; the
// settings are then in the settings document. Uses the program's dialog, or one made for this
// editing when the program has none.
void EditServerSettings(const QString &caption, const QString &tag);
