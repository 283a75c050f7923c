/*
 * Checks copying a password from the list: the real window gets key presses and mouse clicks, and
 * the tests read back the clipboard, the notice, the log and the settings. Before a test, init
 * builds a fresh environment, saves the fixed list and empties the clipboard; showWindow then
 * makes a window that loads that list. A test that needs another copy time writes it before the
 * window exists. The secret mark tells the program's own copy from one the user makes.
 */
#include "app/application.h"
#include "app/mainform.h"
#include "app/passwordclipboard.h"
#include "app/program.h"
#include "env/eventlog.h"
#include "env/inidocument.h"
#include "env/settings.h"
#include "env/startup.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/sharedpasswordlist.h"
#include "testsupport/testenv.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>

namespace {

// KDE's clipboard history reads this format and leaves out an entry whose data is "secret".
const QString hintFormat = QStringLiteral("x-kde-passwordManagerHint");

// The tests pick lines by index, so the order matters: 1 has Norwegian letters, 2 is the empty
// line that stands for a deleted password, and 3 is the last.
QStringList passwords()
{
    return {QStringLiteral("første-Pass1"), QStringLiteral("Hemmelig ÆØÅ 2"), QString(), QStringLiteral("fjerde#4")};
}

QClipboard *clipboard() { return QGuiApplication::clipboard(); }

// The places a copied password goes: the clipboard, and the selection where the system has one.
QList<QClipboard::Mode> copyPlaces()
{
    QList<QClipboard::Mode> places{QClipboard::Clipboard};
    if (clipboard()->supportsSelection())
        places << QClipboard::Selection;
    return places;
}

QString textIn(QClipboard::Mode mode)
{
    // A place may have no data object, so null reads as empty text and a cleared clipboard
    // compares equal to QString().
    const QMimeData *data = clipboard()->mimeData(mode);
    return data ? data->text() : QString();
}

QByteArray hintIn(QClipboard::Mode mode)
{
    const QMimeData *data = clipboard()->mimeData(mode);
    return data ? data->data(hintFormat) : QByteArray();
}

// How a test gives the copy command.
enum class Command { CtrlC, PopupMenu };

} // namespace

// Lets the test tables carry a Command in a QVariant; the macro specialises a Qt template and so
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Command)

class TestPasswordCopy : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void copyPutsThePasswordMarkedSecret_data();
    void copyPutsThePasswordMarkedSecret();
    void copyIsTakenOffAfterTheSetTime_data();
    void copyIsTakenOffAfterTheSetTime();
    void whatWasCopiedMeanwhileStays_data();
    void whatWasCopiedMeanwhileStays();
    void copyLeavesWithTheProgram_data();
    void copyLeavesWithTheProgram();
    void nothingToCopyLeavesTheClipboardAlone_data();
    void nothingToCopyLeavesTheClipboardAlone();

private:
    void showWindow();
    void setCopySeconds(const QString &value);
    void clickLine(int index, Qt::MouseButton button = Qt::LeftButton);
    void giveCommand(Command command, int line);
    QLabel *notice() const { return m_form->findChild<QLabel *>(QStringLiteral("CopyNotice")); }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<TMainForm> m_form;
};

void TestPasswordCopy::init()
{
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    StartEnvironment({});
    LoggingEnabled = true;
    // The list file has to be in place before showWindow, which expects the new window to hold
    // these lines.
    SavePasswordList(PasswordListPath(), passwords(), std::nullopt);
    // The clipboard belongs to the application and outlives a test, so a password left by an
    // earlier one could pass for a new copy.
    for (const QClipboard::Mode mode : copyPlaces())
        clipboard()->clear(mode);
}

void TestPasswordCopy::cleanup()
{
    // The window goes first, while the environment it ran in still exists.
    m_form.reset();
    m_env.reset();
}

void TestPasswordCopy::showWindow()
{
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    m_form->activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so being visible is not
    // enough for Ctrl+C.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QCOMPARE(m_form->passwords()->lines(), passwords());
}

void TestPasswordCopy::setCopySeconds(const QString &value)
{
    SelectStandardSection();
    WriteSettingString(QStringLiteral("KopierTidSekunder"), value);
}

void TestPasswordCopy::clickLine(int index, Qt::MouseButton button)
{
    QListView *list = m_form->PassordListe;
    // Index 0 gives the middle of the first line; -1 gives a point 5 pixels in from the viewport's
    // lower left corner, which hits no line as long as the list is short.
    const QPoint at = index >= 0 ? list->visualRect(m_form->passwords()->index(index)).center()
                                 : QPoint(5, list->viewport()->height() - 5); // below the last line
    // Through the window, as the window system delivers a click: a right click then also asks for
    // the pop-up menu.
    QTest::mouseClick(m_form->windowHandle(), button, {}, list->viewport()->mapTo(m_form.get(), at));
}

// The line is selected with a click before the command is given; -1 skips that click, so a test
// can set up a window with nothing selected.
void TestPasswordCopy::giveCommand(Command command, int line)
{
    if (command == Command::CtrlC) {
        if (line >= 0)
            clickLine(line);
        m_form->PassordListe->setFocus();
        QTest::keyClick(m_form->PassordListe, Qt::Key_C, Qt::ControlModifier);
        return;
    }
    // The pop-up menu over the line, and a click on its item.
    if (line >= 0)
        clickLine(line);
    clickLine(line, Qt::RightButton);
    QTRY_VERIFY(m_form->PopupMenu1->isVisible());
    QTest::mouseClick(m_form->PopupMenu1, Qt::LeftButton, {},
                      m_form->PopupMenu1->actionGeometry(m_form->Kopierpassord1).center());
    QTRY_VERIFY(!m_form->PopupMenu1->isVisible());
}

void TestPasswordCopy::copyPutsThePasswordMarkedSecret_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("line");
    QTest::newRow("Ctrl+C, first line") << Command::CtrlC << 0;
    QTest::newRow("Ctrl+C, line with Norwegian letters") << Command::CtrlC << 1;
    QTest::newRow("pop-up menu, last line") << Command::PopupMenu << 3;
}

void TestPasswordCopy::copyPutsThePasswordMarkedSecret()
{
    QFETCH(Command, command);
    QFETCH(int, line);
    showWindow();
    const QString password = passwords().at(line);
    giveCommand(command, line);

    for (const QClipboard::Mode mode : copyPlaces()) {
        QCOMPARE(textIn(mode), password);
        QCOMPARE(hintIn(mode), QByteArray("secret"));
    }
    // No time is set in this test, so the 15 seconds in the notice are the default, and a clearing
    // must be waiting.
    QVERIFY(m_form->passwordClipboard()->clearPending());
    const QString number = QString::number(line + 1);
    QVERIFY(notice()->isVisible());
    QCOMPARE(notice()->text(), QStringLiteral("Passord nr. %1 er kopiert; utklippstavlen tømmes om 15 s.").arg(number));
    // The notice fits the strip under the list, and the window keeps its size.
    QVERIFY(notice()->heightForWidth(notice()->width()) <= notice()->height());
    QCOMPARE(m_form->centralWidget()->size(), QSize(258, 366));
    QVERIFY(!notice()->geometry().intersects(m_form->PassordListe->geometry()));

    QCOMPARE(logMessages().filter(QStringLiteral("kopiert")),
             QStringList{QStringLiteral("Passord [%1] kopiert av testbruker@TESTDOMENE").arg(number)});
    // The password itself never reaches the log, in memory or in its file.
    QVERIFY(m_form->Visloggfil1->isEnabled());
    m_form->Visloggfil1->trigger();
    QVERIFY(!QString::fromUtf8(readBytes(LogFileName)).contains(password));
    QVERIFY(!LogLines.join(QLatin1Char('\n')).contains(password));
    // A missing time is not written into the settings.
    QVERIFY(!SettingsDocument()->hasValue(QStringLiteral("STANDARD"), QStringLiteral("KopierTidSekunder")));
    FlushSettings();
    QVERIFY(!readBytes(SettingsFileName()).contains("KopierTidSekunder"));
}

void TestPasswordCopy::copyIsTakenOffAfterTheSetTime_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("shown");
    // What holds 1.5 seconds after the copy, not in the end: with "fem" and "-3" the default of 15
    // seconds applies and is still running then.
    QTest::addColumn<bool>("takenOff");
    QTest::newRow("one second") << QStringLiteral("1")
                                << QStringLiteral("Passord nr. 2 er kopiert; utklippstavlen tømmes om 1 s.") << true;
    QTest::newRow("never") << QStringLiteral("0") << QStringLiteral("Passord nr. 2 er kopiert.") << false;
    QTest::newRow("not a number") << QStringLiteral("fem")
                                  << QStringLiteral("Passord nr. 2 er kopiert; utklippstavlen tømmes om 15 s.")
                                  << false;
    QTest::newRow("negative") << QStringLiteral("-3")
                              << QStringLiteral("Passord nr. 2 er kopiert; utklippstavlen tømmes om 15 s.") << false;
}

void TestPasswordCopy::copyIsTakenOffAfterTheSetTime()
{
    QFETCH(QString, setting);
    QFETCH(QString, shown);
    QFETCH(bool, takenOff);
    setCopySeconds(setting);
    showWindow();
    giveCommand(Command::CtrlC, 1);
    QCOMPARE(notice()->text(), shown);
    QCOMPARE(textIn(QClipboard::Clipboard), passwords().at(1));
    // Only a set time clears; with 0 nothing waits to clear it.
    QCOMPARE(m_form->passwordClipboard()->clearPending(), setting != QLatin1String("0"));
    // Long enough for the one-second row to run out, and far short of the 15 seconds that the bad
    // values fall back to.
    QTest::qWait(1500);
    for (const QClipboard::Mode mode : copyPlaces()) {
        QCOMPARE(textIn(mode), takenOff ? QString() : passwords().at(1));
        QCOMPARE(hintIn(mode).isEmpty(), takenOff);
    }
    QCOMPARE(notice()->isVisible(), !takenOff);
    // After the wait, only the rows on the default time still have a clearing ahead: "1" has done
    // its own and "0" had none.
    QCOMPARE(m_form->passwordClipboard()->clearPending(), !takenOff && setting != QLatin1String("0"));
}

void TestPasswordCopy::whatWasCopiedMeanwhileStays_data()
{
    QTest::addColumn<QString>("copiedMeanwhile");
    QTest::newRow("another text") << QStringLiteral("brukerens egen tekst");
    // Copied from elsewhere, without the secret mark: the user's copy, not the program's.
    QTest::newRow("the same text") << passwords().at(0);
}

void TestPasswordCopy::whatWasCopiedMeanwhileStays()
{
    QFETCH(QString, copiedMeanwhile);
    setCopySeconds(QStringLiteral("1"));
    showWindow();
    giveCommand(Command::CtrlC, 0);
    QCOMPARE(hintIn(QClipboard::Clipboard), QByteArray("secret"));
    // setText replaces all the data in a place, the mark included, so the same-text row differs
    // from the program's copy only by the missing mark.
    for (const QClipboard::Mode mode : copyPlaces())
        clipboard()->setText(copiedMeanwhile, mode);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->passwordClipboard()->clearPending(), 5000);
    for (const QClipboard::Mode mode : copyPlaces())
        QCOMPARE(textIn(mode), copiedMeanwhile);
}

void TestPasswordCopy::copyLeavesWithTheProgram_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("byQuit");
    QTest::addColumn<bool>("takenOff");
    QTest::newRow("window closed") << QStringLiteral("15") << false << true;
    QTest::newRow("program quits") << QStringLiteral("15") << true << true;
    QTest::newRow("window closed, kept by choice") << QStringLiteral("0") << false << false;
}

void TestPasswordCopy::copyLeavesWithTheProgram()
{
    QFETCH(QString, setting);
    QFETCH(bool, byQuit);
    QFETCH(bool, takenOff);
    if (byQuit) {
        // The whole program, ended by the application quitting rather than by its window.
        m_env.reset();
        // The old environment is ended before this one is built; assigning straight over it would
        // have both alive for a moment.
        m_env = std::make_unique<TestEnvironment>();
        writeBytes(m_env->workFolder() + QStringLiteral("tavlund.ini"),
                   "[STANDARD]\r\nKopierTidSekunder=" + setting.toUtf8() + "\r\n");
        QDir().mkpath(m_env->appDataBase() + QStringLiteral("data"));
        SavePasswordList(m_env->appDataBase() + QStringLiteral("data/passordliste.txt"), passwords(), std::nullopt);
        bool copied = false;
        // A watchdog: if the script below does not reach quit, as when the window fails to become
        // active, the loop ends with 99 and the check for 0 fails instead of hanging.
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); });
        const int result = RunKodeskrin({}, [&](TMainForm &form) {
            // The zero timer puts the script off until the event loop runs; a quit before that
            // would have no effect.
            QTimer::singleShot(0, &form, [&] {
                form.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&form));
                form.selectLine(1);
                form.PassordListe->setFocus();
                QTest::keyClick(form.PassordListe, Qt::Key_C, Qt::ControlModifier);
                // Noted before quitting, because an empty clipboard afterwards would not show
                // whether anything had been copied.
                copied = textIn(QClipboard::Clipboard) == passwords().at(1);
                QCoreApplication::quit();
            });
        });
        QCOMPARE(result, 0);
        QVERIFY(copied);
    } else {
        setCopySeconds(setting);
        showWindow();
        giveCommand(Command::PopupMenu, 1);
        QCOMPARE(textIn(QClipboard::Clipboard), passwords().at(1));
        // The clipboard is read while m_form still exists, so it is the closing of the window, not
        // its destruction, that has to take the copy off.
        QVERIFY(m_form->close());
    }
    for (const QClipboard::Mode mode : copyPlaces()) {
        QCOMPARE(textIn(mode), takenOff ? QString() : passwords().at(1));
        QCOMPARE(hintIn(mode).isEmpty(), takenOff);
    }
}

void TestPasswordCopy::nothingToCopyLeavesTheClipboardAlone_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("line");
    QTest::newRow("Ctrl+C, no selection") << Command::CtrlC << -1;
    QTest::newRow("pop-up menu, no selection") << Command::PopupMenu << -1;
    QTest::newRow("Ctrl+C, deleted password") << Command::CtrlC << 2;
}

void TestPasswordCopy::nothingToCopyLeavesTheClipboardAlone()
{
    QFETCH(Command, command);
    QFETCH(int, line);
    showWindow();
    for (const QClipboard::Mode mode : copyPlaces())
        clipboard()->setText(QStringLiteral("brukerens egen tekst"), mode);
    if (line < 0) {
        // Focus and a current line, but nothing selected.
        m_form->PassordListe->setCurrentIndex(m_form->passwords()->index(0));
        // Setting the current line can also select it, so the selection is taken away last.
        m_form->selectLine(-1);
    }
    giveCommand(command, line);
    // Shows that the case was real: -1 means the click below the lines selected nothing, and 2
    // means the empty line was selected when the command came.
    QCOMPARE(m_form->selectedIndex(), line);
    for (const QClipboard::Mode mode : copyPlaces()) {
        QCOMPARE(textIn(mode), QStringLiteral("brukerens egen tekst"));
        QVERIFY(hintIn(mode).isEmpty());
    }
    QVERIFY(!m_form->passwordClipboard()->clearPending());
    QVERIFY(!notice()->isVisible());
    QVERIFY(logMessages().filter(QStringLiteral("kopiert")).isEmpty());
}

int main(int argc, char **argv)
{
    KodeskrinApplication app(argc, argv);
    TestPasswordCopy test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_passwordcopy.moc"
