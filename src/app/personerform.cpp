/*
 * Shows two tables, the persons in the encrypted list's header and the requests waiting beside the
 * list, and lets the user move a request into the list or take a person out. showAnew() fills both
 * and stores on each row what the later steps need, such as the raw key and the reason for a
 * refusal. Choosing a row runs personChosen() or requestChosen(), which decide what the buttons
 * allow. giveAccess() and removeAccess() work on the current row, and once they have tried the
 * change they call showAnew(), whether it succeeded or threw. The shared ListKeys object goes
 * through all of this: showAnew() brings it up to date, and the two changes are made with it.
 */
#include "app/personerform.h"

#include "env/messages.h"
#include "keeper/encryption/accessrequest.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/listpersons.h"
#include "keeper/encryption/personname.h"
#include "keeper/passwordliststore.h"
#include "keeper/phonetic.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Cells are read back by these numbers, so the order must match the headings in the constructor
// and the texts showAnew() gives each row. The tables differ in their fourth column only.
enum Column { Name, Fingerprint, When, By };
enum RequestColumn { Note = 3 };
// The raw public key, set on the rows of both tables. Like the other roles it lies on column Name
// and must be read from there.
constexpr int KeyRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;     // the name as the request gives it
constexpr int ProblemRole = Qt::UserRole + 2;  // why the name is refused, or empty
constexpr int SameNameRole = Qt::UserRole + 3; // the warning of another key under the name, or empty

// A label for texts that come from files and other persons: never read as markup.
QLabel *plainLabel(QWidget *parent, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    // The default, Qt::AutoText, guesses from the content whether a text is markup, so a name with
    // tags in it could be rendered.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Asks `question` with Ja and Nei, Nei the default; true for Ja.
bool askPlainly(QWidget *parent, const QString &caption, const QString &question)
{
    QMessageBox box(QMessageBox::Question, caption, question, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    // Escape and closing the box count as Nei, so only a press on Ja gives true.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// A name in a button's or check box's text, where "&" would mark a shortcut.
QString withoutShortcut(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// The result is in local time: 0 gives "01.01.1970 01:00" where the clock is one hour ahead of
// UTC.
QString whenText(qint64 secondsSince1970)
{
    return QDateTime::fromSecsSinceEpoch(secondsSince1970).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// Each group of four on a line of its own, each character by its word: "3f2a: tallet Tre, Foxtrot, …".
QString spelledFingerprint(const QString &fingerprint)
{
    // One entry per group, so "3f2a 91bc" gives two lines with a single line break between them
    // and none at the end; requestChosen() and the height reckoned in the constructor build on
    // this.
    QStringList lines;
    for (const QString &group : fingerprint.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        lines << group + QStringLiteral(": ") + PhoneticLines(group).mid(2).join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

QTreeWidget *makeTable(QWidget *parent, const QStringList &headings)
{
    auto *table = new QTreeWidget(parent);
    table->setRootIsDecorated(false);
    table->setHeaderLabels(headings);
    // The handlers work from currentItem(), a single row, so no more than one may be selected.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return table;
}

} // namespace

// m_encryptedPath is worked out from the member m_plainPath, since the parameter has been moved
// from by then; this needs m_plainPath to stay declared before it. `seal` must not be null, as
// showAnew() uses it before the constructor ends.
TPersonerForm::TPersonerForm(QWidget *parent, QString plainPath, std::shared_ptr<ListKeys> seal)
    : QDialog(parent), m_plainPath(std::move(plainPath)), m_encryptedPath(EncryptedListPathBeside(m_plainPath)),
      m_seal(std::move(seal))
{
    setObjectName(QStringLiteral("PersonerForm"));
    setWindowTitle(QStringLiteral("Personer med tilgang"));
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(plainLabel(this, QStringLiteral("Disse personene kan åpne den krypterte passordlisten:")));
    Personer = makeTable(this, {QStringLiteral("Navn"), QStringLiteral("Fingeravtrykk"), QStringLiteral("Lagt til"),
                                QStringLiteral("Av")});
    layout->addWidget(Personer);
    FjernTilgang = new QPushButton(QStringLiteral("&Fjern tilgang…"), this);
    FjernTilgang->setEnabled(false);
    layout->addWidget(FjernTilgang, 0, Qt::AlignLeft);

    layout->addWidget(plainLabel(this, QStringLiteral("Disse har bedt om tilgang:")));
    Foresporsler = makeTable(this, {QStringLiteral("Navn"), QStringLiteral("Fingeravtrykk"), QStringLiteral("Bedt om"),
                                    QStringLiteral("Merknad")});
    layout->addWidget(Foresporsler);
    Merknad = plainLabel(this);
    Merknad->setObjectName(QStringLiteral("Merknad"));
    Merknad->setWordWrap(true);
    Merknad->setVisible(false);
    QFont bold = Merknad->font();
    bold.setBold(true);
    Merknad->setFont(bold);
    layout->addWidget(Merknad);
    Fingeravtrykk = plainLabel(this);
    Fingeravtrykk->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Fingeravtrykk->setWordWrap(true);
    layout->addWidget(Fingeravtrykk);
    Sammenlignet = new QCheckBox(this);
    Sammenlignet->setVisible(false);
    layout->addWidget(Sammenlignet);
    // A chosen request's details take the room kept for them, so that choosing one moves nothing
    // (the lists and the button least of all): a note of three lines, the question of up to two
    // lines and a blank one above the fingerprint spelled, the tick.
    for (QWidget *detail : {static_cast<QWidget *>(Merknad), static_cast<QWidget *>(Sammenlignet)}) {
        QSizePolicy kept = detail->sizePolicy();
        kept.setRetainSizeWhenHidden(true);
        detail->setSizePolicy(kept);
    }
    Merknad->setMinimumHeight(3 * QFontMetrics(bold).lineSpacing());
    Merknad->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Fingeravtrykk->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A fingerprint is made and spelled here only to count its lines. n groups have n - 1 line
    // breaks, hence the last + 1; the 3 is the question's two lines and the blank one. With eight
    // groups it would be 3 + 7 + 1 = 11 lines.
    const int fingerprintLines =
        3 + static_cast<int>(spelledFingerprint(KeyFingerprint(QByteArray(32, '\0'))).count(QLatin1Char('\n'))) + 1;
    // This label is emptied but never hidden, so a minimum height is enough to keep its room; the
    // two in the loop above need the size policy as well.
    Fingeravtrykk->setMinimumHeight(fingerprintLines * Fingeravtrykk->fontMetrics().lineSpacing());
    // The text must be there before the size hint is taken, or the height would not allow for it.
    // requestChosen() puts one with the asker's name in its place.
    Sammenlignet->setText(QStringLiteral("&Fingeravtrykket er det samme"));
    Sammenlignet->setMinimumHeight(Sammenlignet->sizeHint().height());
    GiTilgang = new QPushButton(QStringLiteral("&Gi tilgang"), this);
    GiTilgang->setEnabled(false);
    layout->addWidget(GiTilgang, 0, Qt::AlignLeft);

    auto *buttons = new QDialogButtonBox(this);
    Lukk = buttons->addButton(QStringLiteral("Lukk"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    resize(640, 520);

    connect(Personer, &QTreeWidget::itemSelectionChanged, this, &TPersonerForm::personChosen);
    connect(Foresporsler, &QTreeWidget::itemSelectionChanged, this, &TPersonerForm::requestChosen);
    connect(Sammenlignet, &QCheckBox::toggled, this, [this](bool compared) {
        const QTreeWidgetItem *row = Foresporsler->currentItem();
        // A refused name keeps the button off even with the tick set. requestChosen() removes the
        // tick at each new choice, so a tick counts for one request only.
        GiTilgang->setEnabled(compared && row && row->data(Name, ProblemRole).toString().isEmpty());
    });
    connect(GiTilgang, &QPushButton::clicked, this, &TPersonerForm::giveAccess);
    connect(FjernTilgang, &QPushButton::clicked, this, &TPersonerForm::removeAccess);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Comes last because it uses the widgets made above.
    showAnew();
}

void TPersonerForm::showAnew()
{
    Personer->clear();
    Foresporsler->clear();
    EncryptedListHeader header;
    try {
        // The stored list goes to m_seal before the header is asked for, so that the persons shown
        // are those in the file now, not those from when it was opened.
        m_seal->follow(PasswordListStore::readStored(m_encryptedPath));
        header = m_seal->header();
    } catch (const KodeskrinError &error) {
        // The dialog stays open; header is still as it was created, so no persons are listed.
        ShowErrorBox(error.text());
    }
    for (const ListPerson &person : std::as_const(header.persons)) {
        const QString name = VisiblePersonName(person.name);
        auto *row = new QTreeWidgetItem(Personer, {name, KeyFingerprint(person.publicKey), whenText(person.addedAt),
                                                   VisiblePersonName(person.addedBy)});
        row->setData(Name, KeyRole, person.publicKey);
        // The user's own row is known by its key, as another person may have the same name.
        if (person.publicKey == m_seal->publicKey())
            row->setText(Name, name + QStringLiteral(" (deg)"));
    }
    for (const AccessRequest &asking : PendingAccessRequests(QFileInfo(m_plainPath).absolutePath())) {
        // A request can outlive its grant, for instance when giveAccess() has given access but
        // could not remove the request. Its key has access already, so it is not offered again.
        if (PersonWithFingerprint(header, KeyFingerprint(asking.publicKey)))
            continue;
        const QString shown = VisiblePersonName(asking.name);
        const QString problem = PersonNameProblem(asking.name);
        QString sameName;
        QString note;
        // A refusal goes before the check for a like name, so a row has a problem or a warning,
        // never both.
        if (!problem.isEmpty()) {
            note = QStringLiteral("Nektet: ") + problem;
        } else if (const std::optional<ListPerson> other = PersonWithSameName(header, asking.name, asking.publicKey)) {
            // Both texts go into one arg() call, which fills the places in a single pass: a name
            // that itself contains "%2" is left as it is.
            sameName = QStringLiteral("Advarsel: %1 har tilgang allerede, med en annen nøkkel (fingeravtrykk %2). "
                                      "Denne forespørselen kan være fra en annen som bruker det samme navnet. Gi "
                                      "tilgang bare hvis du vet at %1 har fått en ny nøkkel.")
                           .arg(VisiblePersonName(other->name), KeyFingerprint(other->publicKey));
            note = QStringLiteral("Samme navn som en med tilgang, annen nøkkel");
        }
        auto *row = new QTreeWidgetItem(Foresporsler,
                                        {shown, KeyFingerprint(asking.publicKey), whenText(asking.askedAt), note});
        row->setData(Name, KeyRole, asking.publicKey);
        // Access is given under the name exactly as asked for; column Name holds only the form
        // made for display.
        row->setData(Name, NameRole, asking.name);
        row->setData(Name, ProblemRole, problem);
        row->setData(Name, SameNameRole, sameName);
    }
    // Called directly, as a table that had nothing selected reports no change when it is refilled,
    // and the details and buttons must fit the new rows.
    requestChosen();
    personChosen();
}

void TPersonerForm::personChosen()
{
    const QTreeWidgetItem *row = Personer->currentItem();
    // A row can be current without being selected, so both are checked. The button stays off for
    // the user's own key.
    FjernTilgang->setEnabled(row && row->isSelected() && row->data(Name, KeyRole).toByteArray() != m_seal->publicKey());
}

// Starts each time without a tick and without access, then ends in one of three states: nothing
// chosen, a refused name with its reason, or a fingerprint to compare with the tick box shown.
void TPersonerForm::requestChosen()
{
    const QTreeWidgetItem *row = Foresporsler->currentItem();
    Sammenlignet->setChecked(false);
    // Needed besides removing the tick, since toggled is not emitted when the box was unticked
    // already.
    GiTilgang->setEnabled(false);
    if (!row || !row->isSelected()) {
        Merknad->clear();
        Merknad->setVisible(false);
        Fingeravtrykk->clear();
        Sammenlignet->setVisible(false);
        return;
    }
    const QString name = row->text(Name);
    const QString problem = row->data(Name, ProblemRole).toString();
    if (!problem.isEmpty()) {
        Merknad->setText(QStringLiteral("%1 kan ikke få tilgang med dette navnet. %2").arg(name, problem));
        Merknad->setVisible(true);
        Fingeravtrykk->clear();
        Sammenlignet->setVisible(false);
        return;
    }
    const QString sameName = row->data(Name, SameNameRole).toString();
    Merknad->setText(sameName);
    Merknad->setVisible(!sameName.isEmpty());
    Fingeravtrykk->setText(QStringLiteral("Be %1 lese opp fingeravtrykket som vises hos seg, og sammenlign med "
                                          "dette:\n\n%2")
                               .arg(name, spelledFingerprint(row->text(Fingerprint))));
    // Only the name has its "&" doubled, so the first one still marks the shortcut: "Per & Kari"
    // goes in as "Per && Kari" and is shown with one.
    Sammenlignet->setText(QStringLiteral("&Fingeravtrykket er det samme som %1 leste opp").arg(withoutShortcut(name)));
    Sammenlignet->setVisible(true);
}

void TPersonerForm::giveAccess()
{
    const QTreeWidgetItem *row = Foresporsler->currentItem();
    // The button's conditions are checked again, since this method is public and can be called
    // without it.
    if (!row || !Sammenlignet->isChecked() || !row->data(Name, ProblemRole).toString().isEmpty())
        return;
    const QByteArray key = row->data(Name, KeyRole).toByteArray();
    const QString name = row->data(Name, NameRole).toString();
    // Stays Refused unless the warning was shown and answered with Ja. A like name that has come
    // into the list since the table was filled is therefore passed on as not confirmed.
    SameNameGrant sameName = SameNameGrant::Refused;
    if (const QString warning = row->data(Name, SameNameRole).toString(); !warning.isEmpty()) {
        // arg() applies only to the question added at the end, so a percent sign in the warning is
        // not taken for a place to fill.
        if (!askPlainly(this, QStringLiteral("Samme navn, annen nøkkel"),
                        warning + QStringLiteral("\n\nGi %1 med fingeravtrykket %2 tilgang likevel?")
                                      .arg(VisiblePersonName(name), row->text(Fingerprint))))
            return;
        sameName = SameNameGrant::Confirmed;
    }
    try {
        // The request is removed only after access has been given: if the grant throws, the
        // request is still there to try again.
        GrantListAccess(m_plainPath, m_encryptedPath, *m_seal, name, key, sameName);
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
    const QByteArray key = row->data(Name, KeyRole).toByteArray();
    if (!askPlainly(this, QStringLiteral("Fjern tilgang"),
                    QStringLiteral("Fjerne tilgangen til %1 (fingeravtrykk %2)?\n\nListen får en ny nøkkel, så "
                                   "nøkkelen til %1 ikke åpner noe som skrives etterpå. Det %1 allerede har sett eller "
                                   "kopiert, kan ikke tas tilbake.")
                        .arg(name, row->text(Fingerprint))))
        return;
    try {
        // The person is pointed out by key, because two persons in the list can have the same
        // name.
        RemoveListAccess(m_plainPath, m_encryptedPath, *m_seal, key);
    } catch (const KodeskrinError &error) {
        ShowErrorBox(error.text());
    }
    showAnew();
}
