/*
 * Checks that windows end up wholly on a screen, first through the two placement calculations
 * alone and then with the program's real forms on two screens. The calculation tests feed table
 * rows to OnScreenTopLeft and FittingInsideSize with an 800 x 600 area and compare the answers.
 * The window tests open forms through clicks, keys, menu actions or show(), then read the
 * resulting frame back. A modal dialog holds up the call that opens it, so its measuring is queued
 * on a zero timer beforehand and ends by closing the dialog. The environment and the main form are
 * shared members, built anew for every test row and taken down in reverse order.
 */
#include "app/fonoform.h"
#include "app/hjelpform.h"
#include "app/mainform.h"
#include "app/nyttpassordform.h"
#include "app/program.h"
#include "app/reserverform.h"
#include "app/slettpassordform.h"
#include "env/eventlog.h"
#include "env/onscreen.h"
#include "env/startup.h"
#include "keeper/passwordlistmodel.h"
#include "print/printform.h"
#include "testsupport/testenv.h"
#include "transfer/ftpform.h"
#include "transfer/serveroppsettform.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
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
    void fittingSize_data();
    void fittingSize();
    void everyWindowFitsTheSmallScreen_data();
    void everyWindowFitsTheSmallScreen();
    void phoneticWindowKeepsItsSizeWhereItFits();

private:
    // Declared before m_form, so that default destruction, which runs backwards, also lets the
    // form go first.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<TMainForm> m_form;
};

// Qt Test runs this before every test function and every data row, so a window moved or filled in
// one row does not carry over to the next. The forms come last, once the environment has been
// started.
void TestOnScreen::init()
{
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    StartEnvironment({});
    m_form = CreateProgramWindows();
}

void TestOnScreen::cleanup()
{
    // The form goes while the environment it was created in still exists.
    m_form.reset();
    m_env.reset();
}

// Each row gives an outer frame and the corner expected after the smallest shift that brings it
// onto an 800 x 600 area at the origin.
void TestOnScreen::leastMove_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("topLeft");
    const QRect area(0, 0, 800, 600);
    Q_UNUSED(area);
    QTest::newRow("inside stays") << QRect(100, 100, 300, 200) << QPoint(100, 100);
    // The frame covers x from -130 to -1, just off the screen; a shift of 130 to the right is the
    // least that shows all of it.
    QTest::newRow("left of the screen") << QRect(-130, 40, 130, 300) << QPoint(0, 40);
    QTest::newRow("past the right edge") << QRect(700, 40, 300, 200) << QPoint(500, 40);
    // The right edge is at 700 + 300 = 1000, 200 too far, and the bottom at 550 + 200 = 750, 150
    // too far, which gives 500 and 400.
    QTest::newRow("past the bottom right corner") << QRect(700, 550, 300, 200) << QPoint(500, 400);
    QTest::newRow("above the top") << QRect(10, -50, 300, 200) << QPoint(10, 0);
    QTest::newRow("larger than the screen keeps its corner on it") << QRect(-40, -40, 1000, 700) << QPoint(0, 0);
    // Lining up the right edge would put x at 800 - 1000 = -200, so the left edge wins and x
    // becomes 0. The height fits, so y stays at 10.
    QTest::newRow("wider than the screen, past the right") << QRect(300, 10, 1000, 100) << QPoint(0, 10);
}

void TestOnScreen::leastMove()
{
    QFETCH(QRect, frame);
    QFETCH(QPoint, topLeft);
    QCOMPARE(OnScreenTopLeft(frame, QRect(0, 0, 800, 600)), topLeft);
}

// Positions count across both screens: the large one starts at x = 800, so its bottom right row is
// x = 1822, y = 634.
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
    // The rows with x from 800 upwards need the second screen; with one screen this stops the test
    // before anything is measured.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->move(mainAt);
    const QRect main = m_form->frameGeometry();
    // The centre decides which screen the window belongs to. screenAt gives null for a point on no
    // screen, hence the check.
    const QScreen *screen = QGuiApplication::screenAt(main.center());
    QVERIFY(screen);
    const QRect area = screen->availableGeometry();

    // The alphabet card: beside the main window where there is room on the left, else on its right.
    QTest::keyClick(m_form.get(), Qt::Key_F1, Qt::ControlModifier);
    const QRect card = m_form->hjelpForm()->frameGeometry();
    QVERIFY2(area.contains(card), qPrintable(QStringLiteral("card %1,%2").arg(card.x()).arg(card.y())));
    // QRect::right() is left + width - 1, so touching windows differ by one: a frame at 0 that is
    // 100 wide has right() 99 and its neighbour starts at 100. Where the main window stands at the
    // screen's left edge and the row says false, neither branch applies and the containment check
    // above is what counts.
    if (cardOnTheRight)
        QCOMPARE(card.left(), main.right() + 1);
    else if (main.left() - card.width() >= area.left())
        QCOMPARE(card.right(), main.left() - 1);

    // The password dialog, centred on the main window, on the main window's screen.
    QRect dialog;
    // Queued before the click, because the click does not return while the modal dialog is open.
    // The timer fires inside the dialog's own event loop, stores the frame and rejects the dialog,
    // which lets the click return.
    QTimer::singleShot(0, m_form->nyttPassordForm(), [&] {
        QVERIFY(QTest::qWaitForWindowExposed(m_form->nyttPassordForm()));
        dialog = m_form->nyttPassordForm()->frameGeometry();
        m_form->nyttPassordForm()->reject();
    });
    QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
    QVERIFY2(area.contains(dialog), qPrintable(QStringLiteral("dialog %1,%2").arg(dialog.x()).arg(dialog.y())));
    // Where it fits, it stays centred.
    const QPoint centred = main.center() - QPoint(dialog.width() / 2, dialog.height() / 2);
    // Near a corner the centred rectangle can stick out of the area. The dialog has then been
    // shifted, and only the containment above is required.
    if (area.contains(QRect(centred, dialog.size())))
        QCOMPARE(dialog.topLeft(), centred);

    // The reserve dialog has a fixed place that the small screen holds: it does not move.
    QTimer::singleShot(0, m_form->reserverForm(), [&] {
        QVERIFY(QTest::qWaitForWindowExposed(m_form->reserverForm()));
        dialog = m_form->reserverForm()->frameGeometry();
        m_form->reserverForm()->reject();
    });
    m_form->SpeedButton6Click();
    // The same point is expected in every row, so the dialog comes up on the small screen even
    // when the main window is on the large one.
    QCOMPARE(dialog.topLeft(), QPoint(381, 263));
}

// The frame minus the inside is the border, which has to fit on the screen as well; the expected
// value is an inside size.
void TestOnScreen::fittingSize_data()
{
    QTest::addColumn<QSize>("inside");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("fits already") << QSize(300, 400) << QSize(310, 430) << QSize(0, 0) << QSize(300, 400);
    // The border takes 651 - 626 = 25 in height, which leaves 600 - 25 = 575. The width 345 fits,
    // so 341 is kept.
    QTest::newRow("too tall") << QSize(341, 626) << QSize(345, 651) << QSize(100, 100) << QSize(341, 575);
    QTest::newRow("too wide and too tall") << QSize(900, 700) << QSize(910, 730) << QSize(0, 0) << QSize(790, 570);
    // The screen would allow 600 - 30 = 570, but the minimum of 650 wins, even though the window
    // is then taller than the screen.
    QTest::newRow("not below its minimum") << QSize(300, 900) << QSize(310, 930) << QSize(300, 650) << QSize(300, 650);
}

void TestOnScreen::fittingSize()
{
    QFETCH(QSize, inside);
    QFETCH(QSize, frame);
    QFETCH(QSize, minimum);
    QFETCH(QSize, fitted);
    QCOMPARE(FittingInsideSize(inside, frame, minimum, QRect(0, 0, 800, 600)), fitted);
}

// The names select a branch in the test. A name without a branch there leaves the frame invalid
// and fails as a window that was not shown.
void TestOnScreen::everyWindowFitsTheSmallScreen_data()
{
    QTest::addColumn<QString>("window");
    for (const char *window :
         {"main window", "alphabet card", "password dialog", "delete dialog", "reserve dialog", "phonetic window",
          "system information", "print preview", "file transfer", "server settings"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

void TestOnScreen::everyWindowFitsTheSmallScreen()
{
    QFETCH(QString, window);
    const QScreen *small = QGuiApplication::screens().value(0);
    QVERIFY(small && small->geometry() == QRect(0, 0, 800, 600));
    const QRect area = small->availableGeometry();
    m_form->passwords()->setLines({QStringLiteral("Kodeskrin-2026 æøå!?")});
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->move(0, 0);
    m_form->selectLine(0);

    // Where the window and each of its buttons, boxes and lists lie on the screen once it is up.
    QRect frame;
    QStringList outside;
    const auto measure = [&](QWidget *shown) {
        // Returning here leaves the frame invalid, and the check after the branches reports it.
        if (!shown || !QTest::qWaitForWindowExposed(shown))
            return;
        frame = shown->frameGeometry();
        const QList<QWidget *> controls = shown->findChildren<QWidget *>();
        for (QWidget *control : controls) {
            // findChildren also goes into child windows, so controls whose top window is another
            // one are passed over, as are hidden ones and plain labels or panels.
            if (!control->isVisible() || control->window() != shown ||
                !(qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control) ||
                  qobject_cast<QAbstractItemView *>(control)))
                continue;
            // Control positions are relative to their parent; they are mapped to screen
            // coordinates to be comparable with the area.
            const QRect place(control->mapToGlobal(QPoint(0, 0)), control->size());
            if (!area.contains(place))
                outside << control->objectName() + QLatin1Char(' ') + control->metaObject()->className();
        }
    };
    // Relies on open() blocking until the dialog is closed: the timer's lambda holds references to
    // locals and must run before this call ends.
    const auto measureModal = [&](const std::function<void()> &open) {
        QTimer::singleShot(0, m_form.get(), [&] {
            // Asked for when the timer fires, so it also finds a dialog that is created during
            // opening.
            QWidget *modal = QApplication::activeModalWidget();
            measure(modal);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else if (modal)
                modal->close();
        });
        open();
    };
    const auto measureShown = [&](QWidget *shown) {
        // Inside a lambda QVERIFY leaves just the lambda; the test then goes on to the check for
        // an invalid frame.
        QVERIFY(shown);
        shown->show();
        measure(shown);
        shown->close();
    };

    if (window == QLatin1String("main window"))
        measure(m_form.get());
    else if (window == QLatin1String("alphabet card")) {
        QTest::keyClick(m_form.get(), Qt::Key_F1, Qt::ControlModifier);
        measure(m_form->hjelpForm());
    } else if (window == QLatin1String("password dialog"))
        measureModal([&] { QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton); });
    else if (window == QLatin1String("delete dialog"))
        measureModal([&] { QTest::mouseClick(m_form->SpeedButton2, Qt::LeftButton); });
    else if (window == QLatin1String("reserve dialog"))
        measureModal([&] { m_form->SpeedButton6Click(); });
    else if (window == QLatin1String("phonetic window"))
        measureModal([&] { m_form->Visfonetisk1->trigger(); });
    else if (window == QLatin1String("system information"))
        measureModal([&] { m_form->Systeminformasjon1->trigger(); });
    else if (window == QLatin1String("print preview"))
        measureShown(m_form->findChild<TPrintForm *>());
    else if (window == QLatin1String("file transfer"))
        measureShown(m_form->findChild<TFTPform *>());
    else if (window == QLatin1String("server settings"))
        measureShown(m_form->findChild<TServerOppsettForm *>());

    QVERIFY2(frame.isValid(), "the window was not shown");
    QVERIFY2(
        area.contains(frame),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
}

void TestOnScreen::phoneticWindowKeepsItsSizeWhereItFits()
{
    // On the large screen the phonetic window has its designed outer size; on the small one it is
    // as tall as the screen, with the list above the button.
    TFonoForm *form = m_form->fonoForm();
    // Below y = 43 the large screen has room for the full 651, since 43 + 651 = 694 is less than
    // 1024.
    form->move(800 + 237, 43);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->frameGeometry(), QRect(800 + 237, 43, 345, 651));
    const int listOnTheLargeScreen = form->FonoListe->height();
    form->hide();

    // A second form is used that has not been moved, so it comes up at its own place on the small
    // screen.
    TFonoForm *small = new TFonoForm(m_form.get());
    small->show();
    QVERIFY(QTest::qWaitForWindowExposed(small));
    // The height 651 is cut to 600, which fits only with y = 0. The width stays, since 237 + 345 =
    // 582 is within 800.
    QCOMPARE(small->frameGeometry(), QRect(237, 0, 345, 600));
    // The list gives up the lost height, so that the button below it stays inside the window.
    QVERIFY(small->FonoListe->height() < listOnTheLargeScreen);
    QVERIFY(small->rect().contains(small->LesOppButton->geometry()));
}

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TestOnScreen)
#include "test_onscreen.moc"
