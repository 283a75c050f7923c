/*
 * Drives the phonetic password window and the alphabet card as real widgets, through simulated
 * clicks, keys and timers, and checks what they show and what they send to be played. Each test
 * builds its own form on the stack, so no window state passes from one test to the next. The
 * reading tests swap the sound device for players that write into a shared PlayLog, while message
 * boxes are gathered in the TestEnvironment. In those tests the player factory, the password and
 * the voice are set before the press that starts a reading.
 */
#include "app/application.h"
#include "app/fonoform.h"
#include "app/hjelpform.h"
#include "app/phoneticspeech.h"
#include "keeper/phonetic.h"
#include "recordingplayer.h"
#include "testsupport/testenv.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

// Gives the texts in row order and keeps empty rows as empty strings, so the blank line under the
// password counts in comparisons.
QStringList listLines(const QListWidget *list)
{
    QStringList lines;
    for (int row = 0; row < list->count(); ++row)
        lines << list->item(row)->text();
    return lines;
}

// How the tests ask the phonetic window to read aloud, or to stop.
enum class Press { Button, Key };

// The same press starts a reading when none is running and stops one that is. The key goes to the
// form itself rather than to a child widget, so the shortcut has to work for the window as a
// whole.
void press(TFonoForm &form, Press how)
{
    if (how == Press::Button)
        QTest::mouseClick(form.LesOppButton, Qt::LeftButton);
    else
        QTest::keyClick(&form, Qt::Key_L, Qt::ControlModifier);
}

// The phonetic window on the screen and active, reading into `log` instead of a sound device.
void showReadingInto(TFonoForm &form, const std::shared_ptr<PlayLog> &log, const QString &password)
{
    // The factory is replaced before anything can be read, so no reading started by a test reaches
    // a real device unless that test sets another factory afterwards.
    form.reader()->setPlayerFactory(recordingPlayers(log));
    // Set before show(), because the list is filled from FonoTekst when the window is shown.
    form.FonoTekst = password;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

} // namespace

// Lets Press travel through QTest's data table, where addColumn and QFETCH need a registered
// metatype. The macro must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Press)

class TestFonoForm : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order they are declared. A slot ending in _data is not
    // a test itself: it fills the table for the slot of the same name, which then runs once per
    // row.
    void phoneticWindowLooksAsDesigned();
    void everyShowingListsTheCurrentPassword();
    void listFillsTheWindowWithTwentyPixelLines();
    void readsTheSpellingAloud_data();
    void readsTheSpellingAloud();
    void pressingAgainOrClosingStopsReading_data();
    void pressingAgainOrClosingStopsReading();
    void cannotReadAloudSaysWhy_data();
    void cannotReadAloudSaysWhy();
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
    // At its designed place and outer size where the screen holds it; on a smaller screen (the
    // test platform's is 800 x 600) as large as the screen lets it be, its button on the screen.
    const QRect designed(237, 43, 345, 651);
    // The designed rectangle ends at x = 582 and y = 694. An 800 x 600 screen is wide enough but
    // too low, so there the expected outer size is 345 x 600 and the left edge still has to be
    // 237.
    const QRect area = form.screen()->availableGeometry();
    if (area.contains(designed)) {
        QCOMPARE(form.frameGeometry(), designed);
    } else {
        QCOMPARE(form.frameGeometry().size(), designed.size().boundedTo(area.size()));
        QVERIFY(area.contains(form.frameGeometry()));
        QCOMPARE(form.frameGeometry().left(), designed.left());
        QVERIFY(area.contains(QRect(form.LesOppButton->mapToGlobal(QPoint(0, 0)), form.LesOppButton->size())));
    }
    QVERIFY(form.windowFlags().testFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    // A minimum below the maximum in both directions means that the user can resize the window.
    QVERIFY(form.minimumWidth() < form.maximumWidth() && form.minimumHeight() < form.maximumHeight());
    const QFont font = form.FonoListe->font();
    // QFont::family() returns the family that was asked for, so this holds even where the font is
    // not installed and another is drawn in its place.
    QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(font.pixelSize(), 16);
    QVERIFY(font.bold());
}

void TestFonoForm::everyShowingListsTheCurrentPassword()
{
    TFonoForm form;
    form.FonoTekst = QStringLiteral("Ab1");
    // Opened modally, as the main window does; Esc closes it, as the close box does.
    QStringList firstShowing;
    // exec() blocks until the window closes, so the check is queued beforehand and runs inside the
    // modal event loop, when the list has already been filled.
    QTimer::singleShot(0, &form, [&] {
        firstShowing = listLines(form.FonoListe);
        QTest::keyClick(form.FonoListe, Qt::Key_Escape);
    });
    // Keeps a failing Esc from hanging the test. With the form as context object, the timer is
    // dropped if the form is destroyed first, so the lambda cannot touch a dead window.
    QTimer::singleShot(5000, &form, [&] { form.close(); }); // should Esc not close it
    QElapsedTimer shown;
    shown.start();
    form.exec();
    QCOMPARE(firstShowing, PhoneticLines(QStringLiteral("Ab1")));
    // Tells the two ways of closing apart: Esc ends exec() almost at once, the fallback timer only
    // after 5000 ms.
    QVERIFY(shown.elapsed() < 4000);

    form.FonoTekst = QStringLiteral("x");
    form.show();
    QCOMPARE(listLines(form.FonoListe), (QStringList{QStringLiteral("x"), QString(), QStringLiteral("X-ray")}));
    // Calling show() on a visible window does nothing, so it is hidden first to make the next
    // show() a new showing that reads FonoTekst again.
    form.hide();
    form.FonoTekst.clear();
    form.show();
    // An empty password still gives the two leading rows, the password itself and the blank line,
    // with no spelling after them.
    QCOMPARE(listLines(form.FonoListe), (QStringList{QString(), QString()}));
}

void TestFonoForm::listFillsTheWindowWithTwentyPixelLines()
{
    TFonoForm form;
    form.FonoTekst = QStringLiteral("Kodeskrin-2026 æøå!?");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The list fills the window above the button row.
    const int buttonRow = form.height() - form.FonoListe->height();
    // buttonRow is derived from the list's own height, so this comparison pins the list to the top
    // left corner and the full width; the next check bounds the height of the row.
    QCOMPARE(form.FonoListe->geometry(), QRect(0, 0, form.width(), form.height() - buttonRow));
    QVERIFY(buttonRow > form.LesOppButton->height() && buttonRow < 3 * form.LesOppButton->height());
    QVERIFY(form.LesOppButton->geometry().top() >= form.FonoListe->geometry().bottom());
    QVERIFY(form.rect().contains(form.LesOppButton->geometry()));
    // Twenty characters, the space and the signs included, give one row each; the password and the
    // blank row make 22. At 20 pixels a row that is 440 pixels, which must fit without scrolling.
    QCOMPARE(form.FonoListe->count(), 22);
    const QRect first = form.FonoListe->visualItemRect(form.FonoListe->item(0));
    const QRect second = form.FonoListe->visualItemRect(form.FonoListe->item(1));
    QCOMPARE(first.height(), 20);
    QCOMPARE(second.top() - first.top(), 20);
    QCOMPARE(form.FonoListe->verticalScrollBar()->maximum(), 0);

    // Made smaller by the user, the list follows the window and scrolls; the button row stays.
    form.resize(300, 200);
    // Polled, since the layout may follow the resize only once events are processed. Reusing the
    // buttonRow measured earlier shows that the list takes up the whole change in height.
    QTRY_COMPARE(form.FonoListe->geometry(), QRect(0, 0, 300, 200 - buttonRow));
    QVERIFY(form.rect().contains(form.LesOppButton->geometry()));
    QTRY_VERIFY(form.FonoListe->verticalScrollBar()->maximum() > 0);
}

void TestFonoForm::readsTheSpellingAloud_data()
{
    QTest::addColumn<Press>("how");
    QTest::newRow("button") << Press::Button;
    QTest::newRow("Ctrl+L") << Press::Key;
}

void TestFonoForm::readsTheSpellingAloud()
{
    QFETCH(Press, how);
    // Declared before the form, so it is destroyed after it and is still there for any box the
    // form may raise.
    TestEnvironment env;
    auto log = std::make_shared<PlayLog>();
    TFonoForm form;
    showReadingInto(form, log, QStringLiteral("x<a"));
    QCOMPARE(form.LesOppButton->text(), QStringLiteral("Les opp"));
    press(form, how);
    // Checked without waiting: the reader must count as speaking, and the button must have changed
    // its text, by the time the press returns.
    QVERIFY(form.reader()->isSpeaking());
    QCOMPARE(form.LesOppButton->text(), QStringLiteral("Stopp"));
    QTRY_VERIFY_WITH_TIMEOUT(!form.reader()->isSpeaking(), 20000);
    QCOMPARE(form.LesOppButton->text(), QStringLiteral("Les opp"));
    QVERIFY(env.boxes.isEmpty());

    // The spelling, line by line, and neither the password nor the empty line above it.
    const QStringList spoken = PhoneticLines(QStringLiteral("x<a")).mid(2);
    // A second synthesizer, apart from the form's reader, makes the reference sound for each line.
    // prepare() has to succeed before it is used.
    SpeechSynthesizer alone;
    QCOMPARE(alone.prepare(), QString());
    const std::atomic_bool go{false};
    const std::vector<std::vector<qint16>> heard = log->lines();
    // A failed QCOMPARE leaves the test function, so the loop below cannot index past the end of
    // heard.
    QCOMPARE(qsizetype(heard.size()), spoken.size());
    for (qsizetype i = 0; i < spoken.size(); ++i) {
        // The lengths are compared as sample counts with a tenth of leeway: for 10000 expected
        // samples, 9000 to 11000 pass. The casts to a signed type matter, as a shorter recording
        // would otherwise make the unsigned difference wrap around.
        const qsizetype expected = qsizetype(alone.synthesize(spoken[i], go)->size());
        QVERIFY2(std::abs(qsizetype(heard[i].size()) - expected) <= expected / 10,
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(spoken[i]).arg(heard[i].size()).arg(expected)));
    }
}

void TestFonoForm::pressingAgainOrClosingStopsReading_data()
{
    QTest::addColumn<QString>("stopBy");
    QTest::newRow("button again") << QStringLiteral("button");
    QTest::newRow("Ctrl+L again") << QStringLiteral("key");
    QTest::newRow("window closed") << QStringLiteral("close");
}

void TestFonoForm::pressingAgainOrClosingStopsReading()
{
    QFETCH(QString, stopBy);
    TestEnvironment env;
    auto log = std::make_shared<PlayLog>();
    // Must be set before the press. Otherwise the first line could end by itself and the test
    // would not show that the press or the closing stopped it.
    log->holdEachLine = true; // the first line sounds until the reading is stopped
    TFonoForm form;
    showReadingInto(form, log, QStringLiteral("abc"));
    press(form, Press::Key);
    // Waits until the first line has reached the player, so that the stop comes in the middle of a
    // line and not before any sound.
    QTRY_COMPARE(log->lineCount(), 1);
    if (stopBy == QLatin1String("close"))
        form.close(); // what the title bar's close box does
    else
        press(form, stopBy == QLatin1String("button") ? Press::Button : Press::Key);
    QTRY_VERIFY_WITH_TIMEOUT(!form.reader()->isSpeaking(), 5000);
    QCOMPARE(form.LesOppButton->text(), QStringLiteral("Les opp"));
    // Closing hides the window, while stopping by button or key must leave it open.
    QCOMPARE(form.isVisible(), stopBy != QLatin1String("close"));
    // Nothing after the line that was sounding.
    QTest::qWait(2 * PhoneticReader::PauseMilliseconds);
    // Two pause lengths have passed, so a reader that had carried on would have had time to start
    // the second line.
    QCOMPARE(log->lineCount(), 1);
    QVERIFY(env.boxes.isEmpty());
}

void TestFonoForm::cannotReadAloudSaysWhy_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QByteArray>("voice");
    QTest::addColumn<bool>("soundDevice");
    QTest::addColumn<QString>("expected");
    // Each row spoils one thing, the voice, the library or the sound device, and leaves the other
    // two usable, so the expected text has to name that very cause.
    QTest::newRow("no Norwegian voice") << QByteArray("libespeak-ng.so.1") << QByteArray("xx-ingen-slik-stemme") << true
                                        << QStringLiteral("den norske stemmen «xx-ingen-slik-stemme» finnes ikke");
    QTest::newRow("no speech library") << QByteArray("libespeak-ng-finnes-ikke.so.1") << QByteArray("nb") << true
                                       << QStringLiteral("biblioteket libespeak-ng-finnes-ikke.so.1 kan ikke lastes");
    QTest::newRow("no sound device") << QByteArray("libespeak-ng.so.1") << QByteArray("nb") << false
                                     << QStringLiteral("ingen lydenhet er tilgjengelig");
}

void TestFonoForm::cannotReadAloudSaysWhy()
{
    QFETCH(QByteArray, library);
    QFETCH(QByteArray, voice);
    QFETCH(bool, soundDevice);
    QFETCH(QString, expected);
    TestEnvironment env;
    auto log = std::make_shared<PlayLog>();
    TFonoForm form;
    showReadingInto(form, log, QStringLiteral("ab"));
    form.reader()->setVoice({library, voice});
    // Replaces the recording factory installed by showReadingInto with one for a device name that
    // is not meant to exist. It has to happen before the press.
    if (!soundDevice)
        form.reader()->setPlayerFactory(
            [] { return std::make_unique<SoundDevicePlayer>("kodeskrin-ingen-slik-lydenhet"); });
    press(form, Press::Button);
    // The box must have been raised by the time the press returns. Checking the count first also
    // keeps first() from being called on an empty list.
    QCOMPARE(env.boxes.size(), 1);
    QCOMPARE(env.boxes.first().caption, QCoreApplication::applicationName());
    QVERIFY2(env.boxes.first().text.startsWith(QStringLiteral("Opplesning er ikke mulig: ")) &&
                 env.boxes.first().text.contains(expected),
             qPrintable(env.boxes.first().text));
    // Nothing else happens: no reading, the button as it was, and Ctrl+L asks again.
    QVERIFY(!form.reader()->isSpeaking());
    QCOMPARE(form.LesOppButton->text(), QStringLiteral("Les opp"));
    QCOMPARE(log->lineCount(), 0);
    press(form, Press::Key);
    QCOMPARE(env.boxes.size(), 2);
    QCOMPARE(env.boxes.last().text, env.boxes.first().text);
}

void TestFonoForm::alphabetCardLooksAsDesigned()
{
    THjelpForm form;
    QCOMPARE(form.objectName(), QStringLiteral("HjelpForm"));
    QCOMPARE(form.windowTitle(), QStringLiteral("?"));
    QCOMPARE(form.Memo1->toPlainText().split(QLatin1Char('\n')), AlphabetCardLines());
    // Unlike the phonetic window, the card has no minimize, maximize or help button.
    QVERIFY(!form.windowFlags().testAnyFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
    QCOMPARE(form.Memo1->palette().color(QPalette::Base), QColor(255, 255, 128));
    QCOMPARE(form.Memo1->font().family(), QStringLiteral("Arial"));
    QCOMPARE(form.Memo1->font().pixelSize(), 15);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(300, 600);
    // The request for 300 x 600 must be cut down to 130 x 503, which shows that the card cannot be
    // made larger.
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
    // The typing has to start after the last line, so that the expected text is simply the card
    // followed by a line break and the typed name.
    form.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    QTest::keyClicks(form.Memo1, QStringLiteral("Kari"));
    QTest::keyClick(form.Memo1, Qt::Key_Escape);
    // Esc closes the phonetic window but must leave the card open, where it could otherwise
    // interrupt someone typing.
    QVERIFY(form.isVisible());

    // Closed with the close box and shown again, as the main window does: the typing is still there.
    form.close();
    form.show();
    QCOMPARE(form.Memo1->toPlainText(), AlphabetCardLines().join(QLatin1Char('\n')) + QStringLiteral("\nKari"));
}

int main(int argc, char **argv)
{
    // The application object must exist before any widget is made, and it outlives the test
    // object. qExec returns the number of failed tests, so the exit code is zero only when none
    // failed.
    KodeskrinApplication app(argc, argv);
    TestFonoForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_fonoform.moc"
