/*
 * Shows the program's settings in a dialog and writes them back in one go. The constructor builds
 * the widgets and ends with showValues(), which fills them from the settings. OK runs apply(), and
 * the dialog closes as accepted only when apply() returns true. apply() checks the three numbers
 * before it writes anything, so a refused value leaves the settings as they were and puts the
 * reason in MeldingLabel.
 */
#include "app/innstillingerform.h"

#include "app/application.h"
#include "env/eventlog.h"
#include "env/inidocument.h"
#include "env/settingkeys.h"
#include "env/settings.h"
#include "keeper/passwordgenerator.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace {

// The whole number in `edit` from `least` to `most`, or nullopt with `problem` saying why.
std::optional<qint32> numberIn(const QLineEdit *edit, qint32 least, qint32 most, const QString &what, QString &problem)
{
    qint32 value = 0;
    // `value` counts only when the parsing succeeds, so that is tested first. Both bounds are
    // allowed: with 0 to 35000, "35000" passes and "35001" gives the message.
    if (!parseSettingInteger(edit->text().trimmed(), &value) || value < least || value > most) {
        problem = QStringLiteral("%1 skal være et helt tall fra %2 til %3.").arg(what).arg(least).arg(most);
        return std::nullopt;
    }
    return value;
}

QLineEdit *numberEdit(QWidget *parent)
{
    // No validator holds back what is typed; apply() judges the text, so that a wrong value gets
    // an explanation.
    auto *edit = new QLineEdit(parent);
    edit->setMaximumWidth(100);
    return edit;
}

} // namespace

TInnstillingerForm::TInnstillingerForm(QWidget *parent, std::function<void()> chooseDataFolder) : QDialog(parent)
{
    setObjectName(QStringLiteral("InnstillingerForm"));
    setWindowTitle(QStringLiteral("Innstillinger"));
    auto *layout = new QVBoxLayout(this);
    LoggCheck = new QCheckBox(QStringLiteral("&Skriv hendelser til loggfilen"), this);
    DetaljertCheck = new QCheckBox(QStringLiteral("&Detaljert logg"), this);
    layout->addWidget(LoggCheck);
    layout->addWidget(DetaljertCheck);
    auto *numbers = new QFormLayout;
    LaasEdit = numberEdit(this);
    KopierEdit = numberEdit(this);
    LengdeEdit = numberEdit(this);
    numbers->addRow(QStringLiteral("&Lås den krypterte listen etter minutter uten bruk (0: aldri):"), LaasEdit);
    numbers->addRow(QStringLiteral("&Tøm utklippstavlen etter sekunder (0: aldri):"), KopierEdit);
    numbers->addRow(QStringLiteral("Le&ngde på nye passord:"), LengdeEdit);
    layout->addLayout(numbers);
    DatamappeLabel = new QLabel(this);
    // A folder path is shown as it stands; as rich text, a name with "<b>" in it would be taken
    // for markup.
    DatamappeLabel->setTextFormat(Qt::PlainText);
    DatamappeLabel->setWordWrap(true);
    layout->addWidget(DatamappeLabel);
    DatamappeBtn = new QPushButton(QStringLiteral("Bruk en delt &mappe…"), this);
    // Otherwise Enter, pressed with the focus on this button, would open the folder choice instead
    // of pressing OK.
    DatamappeBtn->setAutoDefault(false);
    layout->addWidget(DatamappeBtn, 0, Qt::AlignLeft);
    MeldingLabel = new QLabel(this);
    MeldingLabel->setObjectName(QStringLiteral("MeldingLabel"));
    MeldingLabel->setTextFormat(Qt::PlainText);
    MeldingLabel->setWordWrap(true);
    MeldingLabel->hide();
    layout->addWidget(MeldingLabel);
    auto *buttons = new QDialogButtonBox(this);
    OkBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OkBtn->setDefault(true);
    buttons->addButton(QStringLiteral("&Avbryt"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(LoggCheck, &QCheckBox::toggled, DetaljertCheck, &QCheckBox::setEnabled);
    connect(DatamappeBtn, &QPushButton::clicked, this, [this, chooseDataFolder = std::move(chooseDataFolder)] {
        RunHandler(chooseDataFolder);
        // The choice may have moved the data folder, and DatamappeLabel shows its path.
        showValues();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (apply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showValues();
}

void TInnstillingerForm::showValues()
{
    LoggCheck->setChecked(SettingFlag(Setting::LogToFile));
    DetaljertCheck->setChecked(SettingFlag(Setting::VerboseLogging));
    // Set by hand, since toggled is not emitted when setChecked() changes nothing: with the log
    // off from the start, the detail box would stay enabled.
    DetaljertCheck->setEnabled(LoggCheck->isChecked());
    LaasEdit->setText(QString::number(SettingNumber(Setting::LockAfterMinutes)));
    KopierEdit->setText(QString::number(SettingNumber(Setting::CopySeconds)));
    LengdeEdit->setText(QString::number(GeneratedPasswordLength()));
    DatamappeLabel->setText(
        QStringLiteral("Datamappen (der passordlisten ligger): %1").arg(tavlundpath(QStringLiteral("data"))));
}

bool TInnstillingerForm::apply()
{
    QString problem;
    // 35000 minutes are 2 100 000 000 ms, which still fits in a 32-bit int (at most 2 147 483
    // 647); 36000 minutes would not. The 2 000 000 seconds below are 2 000 000 000 ms and fit too.
    const std::optional<qint32> lock =
        numberIn(LaasEdit, 0, 35000, QStringLiteral("Minuttene før listen låses"), problem);
    const std::optional<qint32> copy =
        lock ? numberIn(KopierEdit, 0, 2000000, QStringLiteral("Sekundene på utklippstavlen"), problem) : std::nullopt;
    // A number is checked only when those before it were usable, so `problem` keeps the first
    // failure: with "abc" as minutes, the message is about the minutes whatever the other fields
    // hold.
    if (lock && copy)
        problem = GeneratedLengthProblem(LengdeEdit->text().trimmed());
    if (!lock || !copy || !problem.isEmpty()) {
        MeldingLabel->setText(problem + QStringLiteral(" Innstillingene er ikke endret."));
        MeldingLabel->show();
        return false;
    }
    SetSettingFlag(Setting::LogToFile, LoggCheck->isChecked());
    // The detail box keeps its tick while it is greyed, so the log's own box is asked too: log off
    // with detail ticked is stored as off for both.
    SetSettingFlag(Setting::VerboseLogging, LoggCheck->isChecked() && DetaljertCheck->isChecked());
    SetSetting(Setting::LockAfterMinutes, *lock);
    SetSetting(Setting::CopySeconds, *copy);
    // toInt() would give 0 for unreadable text; GeneratedLengthProblem() has accepted the same
    // trimmed text above.
    SetSetting(Setting::GeneratedLength, LengdeEdit->text().trimmed().toInt());
    // At once: the log from the next line on; the lock, the clipboard and the generator read theirs
    // each time they act.
    LoggingEnabled = LoggCheck->isChecked();
    VerboseEnabled = LoggingEnabled && DetaljertCheck->isChecked();
    FlushSettings();
    return true;
}
