// The persons dialog of an encrypted list, driven by mouse and keys: a request is given access only
// once its fingerprint is compared, a person is removed after a question, and the file follows.
#include "app/personerform.h"
#include "env/eventlog.h"
#include "env/textlines.h"
#include "keeper/accessrequest.h"
#include "keeper/listencryption.h"
#include "keeper/listpersons.h"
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

} // namespace

class TestPersonerForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void requestIsGivenAccessOnceComparedAndRemovedAfterAQuestion();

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

// One continuous story in which each step builds on the one before: the persons go from 1 to 2 on
// access, stay at 2 after "No" and return to 1 after "Yes".
void TestPersonerForm::requestIsGivenAccessOnceComparedAndRemovedAfterAQuestion()
{
    const QString plain = dataFolder() + QStringLiteral("passordliste.txt");
    const QString encrypted = EncryptedListPathBeside(plain);
    SavePasswordList(plain, {QStringLiteral("en")}, std::nullopt);
    SwitchedOn on = EncryptList(plain, encrypted, user, NewPersonKeyPair());
    const PersonKeyPair kari = NewPersonKeyPair();
    // Written before the form is built, since the request is expected in the table without any
    // refresh.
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
    // The first two lines from PhoneticLines are skipped; the rest must stand in the label, joined
    // by commas.
    QVERIFY2(form.Fingeravtrykk->text().contains(firstGroup + QStringLiteral(": ") +
                                                 PhoneticLines(firstGroup).mid(2).join(QStringLiteral(", "))),
             qPrintable(form.Fingeravtrykk->text()));
    QVERIFY(!form.GiTilgang->isEnabled());
    // Aimed at the left edge, where the tick box is: the middle of a wide check box can lie beyond
    // its text, where a click does not toggle it.
    QTest::mouseClick(form.Sammenlignet, Qt::LeftButton, {}, QPoint(5, form.Sammenlignet->height() / 2));
    QVERIFY(form.GiTilgang->isEnabled());
    QTest::mouseClick(form.GiTilgang, Qt::LeftButton);

    QCOMPARE(form.Personer->topLevelItemCount(), 2);
    QCOMPARE(form.Foresporsler->topLevelItemCount(), 0);
    QVERIFY(!PendingAccessRequest(dataFolder(), kari.publicKey));
    // Read back from the encrypted file, so the access is proven on disk and not just in the
    // table.
    QVERIFY(PersonWithFingerprint(ReadSealedListHeader(readBytes(encrypted)).header, fingerprint));

    // Removal: "No" leaves her, "Yes" removes her with a new list key.
    clickRow(form.Personer, 1);
    QVERIFY(form.FjernTilgang->isEnabled());
    answerNextQuestion(QMessageBox::No);
    QTest::mouseClick(form.FjernTilgang, Qt::LeftButton);
    QCOMPARE(ReadSealedListHeader(readBytes(encrypted)).header.persons.size(), 2);
    // The row is selected again, so the second attempt does not depend on what the refused one did
    // to the selection.
    clickRow(form.Personer, 1);
    answerNextQuestion(QMessageBox::Yes);
    QTest::mouseClick(form.FjernTilgang, Qt::LeftButton);
    QCOMPARE(form.Personer->topLevelItemCount(), 1);
    QVERIFY(!PersonWithFingerprint(ReadSealedListHeader(readBytes(encrypted)).header, fingerprint));
    QVERIFY(m_env->boxes.isEmpty());

    TextFile log;
    QCOMPARE(readTextFile(LogFileName, log), 0);
    // Only the end is compared, which leaves open what precedes it, but the removal must be the
    // last thing logged.
    QVERIFY(log.lines.last().endsWith(QStringLiteral(" PASSORDLISTEN: TILGANG FJERNET FOR kari@FIRMA AV ") + user));
}

QTEST_MAIN(TestPersonerForm)
#include "test_personerform.moc"
