// The persons dialog of an encrypted list, driven by mouse and keys: a request is given access only
// once its fingerprint is compared, a person is removed after a question, and the file follows.
// What a request says is shown as plain text; a refused name cannot be given access, and another
// key under a name that has access needs a question of its own.
#include "app/personerform.h"
#include "env/eventlog.h"
#include "env/textlines.h"
#include "keeper/encryption/accessrequest.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/listpersons.h"
#include "keeper/encryption/personname.h"
#include "keeper/passwordlistfile.h"
#include "keeper/phonetic.h"
#include "testsupport/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString user = QStringLiteral("testbruker@TESTDOMENE");

// Clicks a row as the mouse would, so selection goes through the table's own event handling. A row
// out of range gives a null item, and QVERIFY then leaves the helper before it is used.
void clickRow(QTreeWidget *table, int row)
{
    QTreeWidgetItem *item = table->topLevelItem(row);
    QVERIFY(item);
    // visualItemRect answers in viewport coordinates, so the click must go to the viewport and not
    // to the table around it.
    const QRect place = table->visualItemRect(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, place.center());
}

// Answers the question box that the next click opens.
void answerNextQuestion(QMessageBox::StandardButton answer)
{
    // Must be called before the click: the box holds that click in its own event loop, and the
    // zero timer fires inside this loop. Called afterwards, it would come too late and the test
    // would hang on the open box.
    QTimer::singleShot(0, [answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box)
            box->button(answer)->click();
    });
}

// The row of `table` whose fingerprint column is `publicKey`'s, or -1.
int rowOf(QTreeWidget *table, const QByteArray &publicKey)
{
    for (int row = 0; row < table->topLevelItemCount(); ++row)
        if (table->topLevelItem(row)->text(1) == KeyFingerprint(publicKey))
            return row;
    return -1;
}

void tick(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2)); }

} // namespace

class TestPersonerForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void requestIsGivenAccessOnceComparedAndRemovedAfterAQuestion();
    void requestsAreShownPlainlyAndRefusedOrAskedAgain();

private:
    QString dataFolder() const { return m_env->root() + QStringLiteral("data/"); }
    // Made anew in init() and dropped in cleanup(), so no test function sees the files of another.
    std::unique_ptr<TestEnvironment> m_env;
};

void TestPersonerForm::init()
{
    m_env = std::make_unique<TestEnvironment>();
    QDir().mkpath(dataFolder());
    LogModuleStart();
    QDir().mkpath(QFileInfo(LogFileName).absolutePath());
}

void TestPersonerForm::cleanup() { m_env.reset(); }

void TestPersonerForm::requestIsGivenAccessOnceComparedAndRemovedAfterAQuestion()
{
    const QString plain = dataFolder() + QStringLiteral("passordliste.txt");
    const QString encrypted = EncryptedListPathBeside(plain);
    SavePasswordList(plain, {QStringLiteral("en")}, std::nullopt);
    SwitchedOn on = EncryptList(plain, encrypted, user, NewPersonKeyPair());
    const PersonKeyPair kari = NewPersonKeyPair();
    WriteAccessRequest(dataFolder(), QStringLiteral("kari@FIRMA"), kari.publicKey);

    TPersonerForm form(nullptr, plain, on.seal);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Personer->topLevelItemCount(), 1);
    QCOMPARE(form.Personer->topLevelItem(0)->text(0), user + QStringLiteral(" (deg)"));
    QCOMPARE(form.Foresporsler->topLevelItemCount(), 1);
    // Oneself cannot be removed.
    clickRow(form.Personer, 0);
    QVERIFY(!form.FjernTilgang->isEnabled());

    clickRow(form.Foresporsler, 0);
    const QString fingerprint = KeyFingerprint(kari.publicKey);
    QCOMPARE(form.Foresporsler->topLevelItem(0)->text(1), fingerprint);
    // Spelled for the phone: the first group, each character by its word.
    const QString firstGroup = fingerprint.section(QLatin1Char(' '), 0, 0);
    QVERIFY2(form.Fingeravtrykk->text().contains(firstGroup + QStringLiteral(": ") +
                                                 PhoneticLines(firstGroup).mid(2).join(QStringLiteral(", "))),
             qPrintable(form.Fingeravtrykk->text()));
    QVERIFY(!form.GiTilgang->isEnabled());
    QTest::mouseClick(form.Sammenlignet, Qt::LeftButton, {}, QPoint(5, form.Sammenlignet->height() / 2));
    QVERIFY(form.GiTilgang->isEnabled());
    QTest::mouseClick(form.GiTilgang, Qt::LeftButton);

    QCOMPARE(form.Personer->topLevelItemCount(), 2);
    QCOMPARE(form.Foresporsler->topLevelItemCount(), 0);
    QVERIFY(!PendingAccessRequest(dataFolder(), kari.publicKey));
    QVERIFY(PersonWithFingerprint(ReadEncryptedListHead(readBytes(encrypted)).header, fingerprint));

    // Removal: "No" leaves her, "Yes" removes her with a new list key.
    clickRow(form.Personer, 1);
    QVERIFY(form.FjernTilgang->isEnabled());
    answerNextQuestion(QMessageBox::No);
    QTest::mouseClick(form.FjernTilgang, Qt::LeftButton);
    QCOMPARE(ReadEncryptedListHead(readBytes(encrypted)).header.persons.size(), 2);
    clickRow(form.Personer, 1);
    answerNextQuestion(QMessageBox::Yes);
    QTest::mouseClick(form.FjernTilgang, Qt::LeftButton);
    QCOMPARE(form.Personer->topLevelItemCount(), 1);
    QVERIFY(!PersonWithFingerprint(ReadEncryptedListHead(readBytes(encrypted)).header, fingerprint));
    QVERIFY(m_env->boxes.isEmpty());

    TextFile log;
    QCOMPARE(readTextFile(LogFileName, log), 0);
    QVERIFY(log.lines.last().endsWith(
        QStringLiteral(" PASSORDLISTEN: TILGANG FJERNET FOR kari@FIRMA (FINGERAVTRYKK %1) AV ")
            .arg(CompactKeyFingerprint(kari.publicKey)) +
        user));
}

void TestPersonerForm::requestsAreShownPlainlyAndRefusedOrAskedAgain()
{
    const QString plain = dataFolder() + QStringLiteral("passordliste.txt");
    const QString encrypted = EncryptedListPathBeside(plain);
    SavePasswordList(plain, {QStringLiteral("en")}, std::nullopt);
    SwitchedOn on = EncryptList(plain, encrypted, user, NewPersonKeyPair());
    const PersonKeyPair kari = NewPersonKeyPair();
    GrantListAccess(plain, encrypted, *on.seal, QStringLiteral("kari@FIRMA"), kari.publicKey);

    // Markup that, read as rich text, would show Kari's name and hide the asker's.
    const QString markup = QStringLiteral("<b>kari@FIRMA</b><!--ola@FIRMA");
    const QByteArray marked = NewPersonKeyPair().publicKey;
    WriteAccessRequest(dataFolder(), markup, marked);
    // The program writes no request under such a name; a colleague's hand does.
    const QString hidden = QStringLiteral("kari\u200B@FIRMA");
    const QByteArray refused = NewPersonKeyPair().publicKey;
    writeBytes(AccessRequestPath(dataFolder(), refused), "Kodeskrin tilgangsforespørsel 1\nnavn=" + hidden.toUtf8() +
                                                             "\nnokkel=" + refused.toBase64() + "\ntid=7\n");
    const QByteArray another = NewPersonKeyPair().publicKey;
    WriteAccessRequest(dataFolder(), QStringLiteral("kari@FIRMA"), another);

    TPersonerForm form(nullptr, plain, on.seal);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Foresporsler->topLevelItemCount(), 3);
    const auto persons = [&] { return ReadEncryptedListHead(readBytes(encrypted)).header.persons.size(); };
    // Choosing a request, whatever it shows of it, moves neither the list of requests nor the
    // button that gives access.
    const auto placeOfGiving = [&] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return std::pair(form.GiTilgang->mapTo(&form, QPoint()), form.Foresporsler->geometry());
    };
    const auto unchosen = placeOfGiving();
    QVERIFY(unchosen.second.height() > 0);

    clickRow(form.Foresporsler, rowOf(form.Foresporsler, marked));
    QCOMPARE(placeOfGiving(), unchosen);
    QCOMPARE(form.Fingeravtrykk->textFormat(), Qt::PlainText);
    QVERIFY2(form.Fingeravtrykk->text().startsWith(QStringLiteral("Be %1 lese opp").arg(markup)),
             qPrintable(form.Fingeravtrykk->text()));
    QVERIFY(form.Merknad->isHidden());

    // Refused: the reason, with the hidden character shown, and no way to give access.
    clickRow(form.Foresporsler, rowOf(form.Foresporsler, refused));
    QCOMPARE(placeOfGiving(), unchosen);
    QCOMPARE(form.Merknad->textFormat(), Qt::PlainText);
    QVERIFY(form.Merknad->isVisible());
    QVERIFY2(form.Merknad->text().contains(VisiblePersonName(hidden)) &&
                 form.Merknad->text().contains(PersonNameProblem(hidden)),
             qPrintable(form.Merknad->text()));
    QVERIFY(form.Sammenlignet->isHidden());
    QVERIFY(!form.GiTilgang->isEnabled());
    form.Sammenlignet->setChecked(true);
    QVERIFY(!form.GiTilgang->isEnabled());
    form.giveAccess();
    QCOMPARE(persons(), 3 - 1);

    // Kari's name with another key: warned of, and a "No" to the second question gives nothing.
    clickRow(form.Foresporsler, rowOf(form.Foresporsler, another));
    QCOMPARE(placeOfGiving(), unchosen);
    QVERIFY(form.Merknad->isVisible());
    QVERIFY2(form.Merknad->text().contains(KeyFingerprint(kari.publicKey)), qPrintable(form.Merknad->text()));
    tick(form.Sammenlignet);
    QVERIFY(form.GiTilgang->isEnabled());
    answerNextQuestion(QMessageBox::No);
    QTest::mouseClick(form.GiTilgang, Qt::LeftButton);
    QCOMPARE(persons(), 2);
    QVERIFY(PendingAccessRequest(dataFolder(), another));
    answerNextQuestion(QMessageBox::Yes);
    QTest::mouseClick(form.GiTilgang, Qt::LeftButton);
    QCOMPARE(persons(), 3);
    QVERIFY(!PendingAccessRequest(dataFolder(), another));
    QVERIFY(m_env->boxes.isEmpty());
}

QTEST_MAIN(TestPersonerForm)
#include "test_personerform.moc"
