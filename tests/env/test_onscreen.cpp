#include "app/hjelpform.h"
#include "app/mainform.h"
#include "app/nyttpassordform.h"
#include "app/program.h"
#include "app/reserverform.h"
#include "app/slettpassordform.h"
#include "env/eventlog.h"
#include "env/onscreen.h"
#include "env/startup.h"
#include "testsupport/testenv.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Runs on two virtual screens side by side: a small one (800 x 600) at the origin and a large one
// to its right (see the test's environment).
class TestOnScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void leastMove_data();
    void leastMove();
    void windowsAroundTheMainWindow_data();
    void windowsAroundTheMainWindow();

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<TMainForm> m_form;
};

void TestOnScreen::init()
{
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    StartEnvironment({});
    m_form = CreateProgramWindows();
}

void TestOnScreen::cleanup()
{
    m_form.reset();
    m_env.reset();
}

void TestOnScreen::leastMove_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("topLeft");
    const QRect area(0, 0, 800, 600);
    Q_UNUSED(area);
    QTest::newRow("inside stays") << QRect(100, 100, 300, 200) << QPoint(100, 100);
    QTest::newRow("left of the screen") << QRect(-130, 40, 130, 300) << QPoint(0, 40);
    QTest::newRow("past the right edge") << QRect(700, 40, 300, 200) << QPoint(500, 40);
    QTest::newRow("past the bottom right corner") << QRect(700, 550, 300, 200) << QPoint(500, 400);
    QTest::newRow("above the top") << QRect(10, -50, 300, 200) << QPoint(10, 0);
    QTest::newRow("larger than the screen keeps its corner on it") << QRect(-40, -40, 1000, 700) << QPoint(0, 0);
    QTest::newRow("wider than the screen, past the right") << QRect(300, 10, 1000, 100) << QPoint(0, 10);
}

void TestOnScreen::leastMove()
{
    QFETCH(QRect, frame);
    QFETCH(QPoint, topLeft);
    QCOMPARE(OnScreenTopLeft(frame, QRect(0, 0, 800, 600)), topLeft);
}

void TestOnScreen::windowsAroundTheMainWindow_data()
{
    QTest::addColumn<QPoint>("mainAt");
    QTest::addColumn<bool>("cardOnTheRight");
    QTest::newRow("small screen, top left corner") << QPoint(0, 0) << true;
    QTest::newRow("small screen, bottom right corner") << QPoint(800 - 258, 600 - 400) << false;
    QTest::newRow("large screen, its left edge") << QPoint(800, 300) << false;
    QTest::newRow("large screen, bottom right corner") << QPoint(800 + 1280 - 258, 1024 - 390) << false;
}

void TestOnScreen::windowsAroundTheMainWindow()
{
    QFETCH(QPoint, mainAt);
    QFETCH(bool, cardOnTheRight);
    QCOMPARE(QGuiApplication::screens().size(), 2);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->move(mainAt);
    const QRect main = m_form->frameGeometry();
    const QScreen *screen = QGuiApplication::screenAt(main.center());
    QVERIFY(screen);
    const QRect area = screen->availableGeometry();

    // The alphabet card: beside the main window where there is room on the left, else on its right.
    QTest::keyClick(m_form.get(), Qt::Key_F1, Qt::ControlModifier);
    const QRect card = m_form->hjelpForm()->frameGeometry();
    QVERIFY2(area.contains(card), qPrintable(QStringLiteral("card %1,%2").arg(card.x()).arg(card.y())));
    if (cardOnTheRight)
        QCOMPARE(card.left(), main.right() + 1);
    else if (main.left() - card.width() >= area.left())
        QCOMPARE(card.right(), main.left() - 1);

    // The password dialog, centred on the main window, on the main window's screen.
    QRect dialog;
    QTimer::singleShot(0, m_form->nyttPassordForm(), [&] {
        QVERIFY(QTest::qWaitForWindowExposed(m_form->nyttPassordForm()));
        dialog = m_form->nyttPassordForm()->frameGeometry();
        m_form->nyttPassordForm()->reject();
    });
    QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
    QVERIFY2(area.contains(dialog), qPrintable(QStringLiteral("dialog %1,%2").arg(dialog.x()).arg(dialog.y())));
    // Where it fits, it stays centred.
    const QPoint centred = main.center() - QPoint(dialog.width() / 2, dialog.height() / 2);
    if (area.contains(QRect(centred, dialog.size())))
        QCOMPARE(dialog.topLeft(), centred);

    // The reserve dialog has a fixed place that the small screen holds: it does not move.
    QTimer::singleShot(0, m_form->reserverForm(), [&] {
        QVERIFY(QTest::qWaitForWindowExposed(m_form->reserverForm()));
        dialog = m_form->reserverForm()->frameGeometry();
        m_form->reserverForm()->reject();
    });
    m_form->SpeedButton6Click();
    QCOMPARE(dialog.topLeft(), QPoint(381, 263));
}

QTEST_MAIN(TestOnScreen)
#include "test_onscreen.moc"
