/*
 * Builds the dialog that shows who can open the encrypted list and who has asked to, and carries
 * out giving and removing access. showAnew fills both tables from the stored list and the requests
 * in its folder; it runs at construction and after each attempted change, so the tables show what
 * is stored rather than what was tried. Each row carries its public key under KeyRole, and the
 * actions take the key from there, not from the visible text.
 */
#include "app/personerform.h"

#include "env/messages.h"
#include "keeper/accessrequest.h"
#include "keeper/listencryption.h"
#include "keeper/listpersons.h"
#include "keeper/passwordliststore.h"
#include "keeper/phonetic.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shared by both tables, the requests using only the first three. The order must match the
// headings in the constructor and the texts in showAnew.
enum Column { Name, Fingerprint, When, By };
constexpr int KeyRole = Qt::UserRole;

// The time is shown in the machine's local time zone, which fromSecsSinceEpoch uses when none is
// given.
QString whenText(qint64 secondsSince1970)
{
    return QDateTime::fromSecsSinceEpoch(secondsSince1970).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// Each group of four on a line of its own, each character by its word: "3f2a: tallet Tre, Foxtrot, …".
QString spelledFingerprint(const QString &fingerprint)
{
    QStringList lines;
    // Skipping empty parts keeps a double space from giving an empty group. The first two entries
    // PhoneticLines returns are left out of the spelling.
    for (const QString &group : fingerprint.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        lines << group + QStringLiteral(": ") + PhoneticLines(group).mid(2).join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

QTreeWidget *makeTable(QWidget *parent, const QStringList &headings)
{
    auto *table = new QTreeWidget(parent);
    table->setRootIsDecorated(false);
    table->setHeaderLabels(headings);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return table;
}

} // namespace

// The encrypted path is worked out from the member, as the parameter has been moved from by then.
// Members are initialised in the order they are declared, so m_plainPath must stay declared before
// m_encryptedPath.
TPersonerForm::TPersonerForm(QWidget *parent, QString plainPath, std::shared_ptr<ListSeal> seal)
    : QDialog(parent), m_plainPath(std::move(plainPath)), m_encryptedPath(EncryptedListPathBeside(m_plainPath)),
      m_seal(std::move(seal))
{
    setObjectName(QStringLiteral("PersonerForm"));
    setWindowTitle(QStringLiteral("Personer med tilgang"));
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(QStringLiteral("Disse personene kan åpne den krypterte passordlisten:"), this));
    Personer = makeTable(this, {QStringLiteral("Navn"), QStringLiteral("Fingeravtrykk"), QStringLiteral("Lagt til"),
                                QStringLiteral("Av")});
    layout->addWidget(Personer);
    FjernTilgang = new QPushButton(QStringLiteral("&Fjern tilgang…"), this);
    FjernTilgang->setEnabled(false);
    layout->addWidget(FjernTilgang, 0, Qt::AlignLeft);

    layout->addWidget(new QLabel(QStringLiteral("Disse har bedt om tilgang:"), this));
    Foresporsler = makeTable(this, {QStringLiteral("Navn"), QStringLiteral("Fingeravtrykk"),
                                    QStringLiteral("Bedt om")});
    layout->addWidget(Foresporsler);
    Fingeravtrykk = new QLabel(this);
    Fingeravtrykk->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Fingeravtrykk->setWordWrap(true);
    layout->addWidget(Fingeravtrykk);
    Sammenlignet = new QCheckBox(this);
    Sammenlignet->setVisible(false);
    layout->addWidget(Sammenlignet);
    GiTilgang = new QPushButton(QStringLiteral("&Gi tilgang"), this);
    GiTilgang->setEnabled(false);
    layout->addWidget(GiTilgang, 0, Qt::AlignLeft);

    auto *buttons = new QDialogButtonBox(this);
    Lukk = buttons->addButton(QStringLiteral("Lukk"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    resize(640, 520);

    connect(Personer, &QTreeWidget::itemSelectionChanged, this, &TPersonerForm::personChosen);
    connect(Foresporsler, &QTreeWidget::itemSelectionChanged, this, &TPersonerForm::requestChosen);
    // Ticking the box is the only thing that enables the button. requestChosen unticks it at each
    // change of selection, so a comparison made for one asker does not count for the next.
    connect(Sammenlignet, &QCheckBox::toggled, this,
            [this](bool compared) { GiTilgang->setEnabled(compared && Foresporsler->currentItem()); });
    connect(GiTilgang, &QPushButton::clicked, this, &TPersonerForm::giveAccess);
    connect(FjernTilgang, &QPushButton::clicked, this, &TPersonerForm::removeAccess);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showAnew();
}

void TPersonerForm::showAnew()
{
    Personer->clear();
    Foresporsler->clear();
    SealedListHeader header;
    try {
        // The header is read only after the seal has opened the stored list. If that throws,
        // `header` stays empty: the error is shown, the persons table is left empty and the
        // requests are still listed.
        m_seal->open(PasswordListStore::readStored(m_encryptedPath));
        header = m_seal->header();
    } catch (const KodeskrinError &error) {
        ShowErrorBox(error.text());
    }
    for (const ListPerson &person : std::as_const(header.persons)) {
        // Having the table as parent both adds the row and makes the table its owner. The clear()
        // calls above delete the old rows, so no row pointer may be kept across showAnew.
        auto *row = new QTreeWidgetItem(Personer, {person.name, KeyFingerprint(person.publicKey),
                                                   whenText(person.addedAt), person.addedBy});
        row->setData(Name, KeyRole, person.publicKey);
        if (person.publicKey == m_seal->publicKey())
            row->setText(Name, person.name + QStringLiteral(" (deg)"));
    }
    for (const AccessRequest &asking : PendingAccessRequests(QFileInfo(m_plainPath).absolutePath())) {
        // Someone who already has access is not listed as asking. This also hides a request that
        // was granted but could not be removed afterwards.
        if (PersonWithFingerprint(header, KeyFingerprint(asking.publicKey)))
            continue;
        auto *row = new QTreeWidgetItem(Foresporsler, {asking.name, KeyFingerprint(asking.publicKey),
                                                       whenText(asking.askedAt)});
        row->setData(Name, KeyRole, asking.publicKey);
    }
    // Called directly, so that the buttons and the fingerprint text match the new rows without
    // relying on the tables to signal a change of selection.
    requestChosen();
    personChosen();
}

void TPersonerForm::personChosen()
{
    const QTreeWidgetItem *row = Personer->currentItem();
    // A row can be current without being selected, so both are checked. Your own row never enables
    // the button.
    FjernTilgang->setEnabled(row && row->isSelected() &&
                             row->data(Name, KeyRole).toByteArray() != m_seal->publicKey());
}

void TPersonerForm::requestChosen()
{
    const QTreeWidgetItem *row = Foresporsler->currentItem();
    Sammenlignet->setChecked(false);
    // Unticking the box sends no signal when it was not ticked, so the button is disabled
    // separately.
    GiTilgang->setEnabled(false);
    if (!row || !row->isSelected()) {
        Fingeravtrykk->clear();
        Sammenlignet->setVisible(false);
        return;
    }
    const QString name = row->text(Name);
    // Both values go into one arg call, so a "%2" inside the asker's name is not taken for a place
    // to fill in.
    Fingeravtrykk->setText(QStringLiteral("Be %1 lese opp fingeravtrykket som vises hos seg, og sammenlign med "
                                          "dette:\n\n%2")
                               .arg(name, spelledFingerprint(row->text(Fingerprint))));
    Sammenlignet->setText(QStringLiteral("&Fingeravtrykket er det samme som %1 leste opp").arg(name));
    Sammenlignet->setVisible(true);
}

void TPersonerForm::giveAccess()
{
    const QTreeWidgetItem *row = Foresporsler->currentItem();
    // The method is public, so the conditions are tested here too and not left to the button's
    // state.
    if (!row || !Sammenlignet->isChecked())
        return;
    const QByteArray key = row->data(Name, KeyRole).toByteArray();
    try {
        // The request is removed only once the grant has succeeded; if the grant throws, the
        // request stays and can be tried again.
        GrantListAccess(m_plainPath, m_encryptedPath, *m_seal, row->text(Name), key);
        RemoveAccessRequest(QFileInfo(m_plainPath).absolutePath(), key);
    } catch (const KodeskrinError &error) {
        ShowErrorBox(error.text());
    }
    showAnew();
}

void TPersonerForm::removeAccess()
{
    const QTreeWidgetItem *row = Personer->currentItem();
    if (!row)
        return;
    const QString name = row->text(Name);
    // The key is copied before the question, because the message box runs its own event loop and
    // the row need not outlive it.
    const QByteArray key = row->data(Name, KeyRole).toByteArray();
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Fjern tilgang"),
        QStringLiteral("Fjerne tilgangen til %1?\n\nListen får en ny nøkkel, så nøkkelen til %1 ikke åpner noe som "
                       "skrives etterpå. Det %1 allerede har sett eller kopiert, kan ikke tas tilbake.")
            .arg(name));
    // Closing the box without choosing counts as a no.
    if (answer != QMessageBox::Yes)
        return;
    try {
        RemoveListAccess(m_plainPath, m_encryptedPath, *m_seal, key);
    } catch (const KodeskrinError &error) {
        ShowErrorBox(error.text());
    }
    showAnew();
}
