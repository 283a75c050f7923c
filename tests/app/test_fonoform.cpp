#include "app/application.h"
#include "app/fonoform.h"
#include "app/hjelpform.h"
#include "app/phonetic.h"

#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

QStringList listLines(const QListWidget *list)
{
    QStringList lines;
    for (int row = 0; row < list->count(); ++row)
        lines << list->item(row)->text();
    return lines;
}

} // namespace

class TestFonoForm : public QObject {
    Q_OBJECT
private slots:
    void phoneticWindowLooksAsDesigned();
    void everyShowingListsTheCurrentPassword();
    void listFillsTheWindowWithTwentyPixelLines();
    void alphabetCardLooksAsDesigned();
    void alphabetCardKeepsWhatIsTyped();
};

void TestFonoForm::phoneticWindowLooksAsDesigned()
{
    TFonoForm form;
    QCOMPARE(form.objectName(), QStringLiteral("FonoForm"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Fonetisk passord"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.frameGeometry(), QRect(237, 43, 345, 651));
    QVERIFY(form.windowFlags().testFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    QVERIFY(form.minimumWidth() < form.maximumWidth() && form.minimumHeight() < form.maximumHeight());
    const QFont font = form.FonoListe->font();
    QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(font.pixelSize(), 16);
    QVERIFY(font.bold());
}

void TestFonoForm::everyShowingListsTheCurrentPassword()
{
    TFonoForm form;
    form.FonoTekst = QStringLiteral("Ab1");
    // Opened modally, as the main window does. Esc must not close it; the close box does.
    QStringList firstShowing;
    bool openAfterEscape = false;
    QTimer::singleShot(0, &form, [&] {
        firstShowing = listLines(form.FonoListe);
        QTest::keyClick(form.FonoListe, Qt::Key_Escape);
        openAfterEscape = form.isVisible();
        form.close();
    });
    form.exec();
    QCOMPARE(firstShowing, PhoneticLines(QStringLiteral("Ab1")));
    QVERIFY(openAfterEscape);

    form.FonoTekst = QStringLiteral("x");
    form.show();
    QCOMPARE(listLines(form.FonoListe), (QStringList{QStringLiteral("x"), QString(), QStringLiteral("X-ray")}));
    form.hide();
    form.FonoTekst.clear();
    form.show();
    QCOMPARE(listLines(form.FonoListe), (QStringList{QString(), QString()}));
}

void TestFonoForm::listFillsTheWindowWithTwentyPixelLines()
{
    TFonoForm form;
    form.FonoTekst = QStringLiteral("Kodeskrin-2026 æøå!?");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.FonoListe->geometry(), form.rect());
    QCOMPARE(form.FonoListe->count(), 22);
    const QRect first = form.FonoListe->visualItemRect(form.FonoListe->item(0));
    const QRect second = form.FonoListe->visualItemRect(form.FonoListe->item(1));
    QCOMPARE(first.height(), 20);
    QCOMPARE(second.top() - first.top(), 20);
    QCOMPARE(form.FonoListe->verticalScrollBar()->maximum(), 0);

    // Made smaller by the user, the list follows the window and scrolls.
    form.resize(300, 200);
    QTRY_COMPARE(form.FonoListe->geometry(), QRect(0, 0, 300, 200));
    QTRY_VERIFY(form.FonoListe->verticalScrollBar()->maximum() > 0);
}

void TestFonoForm::alphabetCardLooksAsDesigned()
{
    THjelpForm form;
    QCOMPARE(form.objectName(), QStringLiteral("HjelpForm"));
    QCOMPARE(form.windowTitle(), QStringLiteral("?"));
    QCOMPARE(form.Memo1->toPlainText().split(QLatin1Char('\n')), AlphabetCardLines());
    QVERIFY(!form.windowFlags().testAnyFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
    QCOMPARE(form.Memo1->palette().color(QPalette::Base), QColor(255, 255, 128));
    QCOMPARE(form.Memo1->font().family(), QStringLiteral("Arial"));
    QCOMPARE(form.Memo1->font().pixelSize(), 15);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(300, 600);
    QCOMPARE(form.size(), QSize(130, 503));
    QCOMPARE(form.Memo1->geometry(), form.rect());
    // The whole card is in view at once.
    QCOMPARE(form.Memo1->verticalScrollBar()->maximum(), 0);
}

void TestFonoForm::alphabetCardKeepsWhatIsTyped()
{
    THjelpForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    QTest::keyClicks(form.Memo1, QStringLiteral("Kari"));
    QTest::keyClick(form.Memo1, Qt::Key_Escape);
    QVERIFY(form.isVisible());

    // Closed with the close box and shown again, as the main window does: the typing is still there.
    form.close();
    form.show();
    QCOMPARE(form.Memo1->toPlainText(), AlphabetCardLines().join(QLatin1Char('\n')) + QStringLiteral("\nKari"));
}

int main(int argc, char **argv)
{
    KodeskrinApplication app(argc, argv);
    TestFonoForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_fonoform.moc"
