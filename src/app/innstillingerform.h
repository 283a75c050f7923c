#pragma once
// The program's own settings in a window ("Innstillinger…" in "Muligheter"): the log and its
// detail, the idle lock's minutes, how long a copied password stays on the clipboard, the length of
// a generated password, and the data folder. The same keys as the settings file holds; each value
// is checked with a clear message, and the settings take effect at once.
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TInnstillingerForm : public QDialog {
    Q_OBJECT
public:
    // `chooseDataFolder` is the main window's own choice of a data folder ("Bruk en delt mappe…").
    TInnstillingerForm(QWidget *parent, std::function<void()> chooseDataFolder);

    QCheckBox *LoggCheck = nullptr;
    QCheckBox *DetaljertCheck = nullptr;
    QLineEdit *LaasEdit = nullptr;
    QLineEdit *KopierEdit = nullptr;
    QLineEdit *LengdeEdit = nullptr;
    QLabel *DatamappeLabel = nullptr;
    QPushButton *DatamappeBtn = nullptr;
    QLabel *MeldingLabel = nullptr;
    QPushButton *OkBtn = nullptr;

    // Checks every value and keeps them; false, with the reason shown, when one is not usable.
    bool apply();

private:
    void showValues();
};
