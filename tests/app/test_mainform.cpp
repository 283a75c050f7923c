/*
 * Drives the main window of a Norwegian password list program through its own widgets, menus and
 * keys, and checks what the window, the files on disk and the recorded message boxes hold
 * afterwards. Most tests put a list file in place, build and show TMainForm, work it, then compare
 * the model, the number box and the file. Two tests instead run the program from start to end
 * through RunKodeskrin and act from inside its event loop. Program globals such as PassordModus,
 * LoggingEnabled and LogFileName are shared with the code under test, so init() must set up a
 * fresh TestEnvironment before each run, and cleanup() must drop the window before that
 * environment.
 */
#include "app/application.h"
#include "app/hjelpform.h"
#include "app/innstillingerform.h"
#include "app/mainform.h"
#include "app/nyttpassordform.h"
#include "app/passordstate.h"
#include "app/passwordclipboard.h"
#include "app/program.h"
#include "env/eventlog.h"
#include "env/inidocument.h"
#include "env/readablecolours.h"
#include "env/scrambler.h"
#include "env/settings.h"
#include "env/startup.h"
#include "keeper/passwordgenerator.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/sharedpasswordlist.h"
#include "platform/atomicwrite.h"
#include "sysinfo/sysinfoform.h"
#include "testsupport/immutablefile.h"
#include "testsupport/modaldialog.h"
#include "testsupport/testenv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <optional>

namespace {

// The usual starting list, serving both as file content and as the expected result. Rows count
// from 0 and the number box from 1, so "fem" is row 4 and number 5.
QStringList fiveLines()
{
    return {QStringLiteral("en"), QStringLiteral("to"), QStringLiteral("tre"), QStringLiteral("fire"),
            QStringLiteral("fem")};
}

// A dark colour scheme as desktops give it: near-white text on dark grey.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    dark.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xF0, 0xF0, 0xF0));
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    // setColor() without a colour group sets Active, Inactive and Disabled together. The two grey
    // Disabled entries therefore have to come after the general ones, or 0xF0 would overwrite
    // them.
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return dark;
}

// Puts the application's colour scheme back when the test ends, whatever it checked.
class SchemeGuard {
public:
    // The palette is copied at construction, so the guard must be made before the test calls
    // setPalette(). The destructor also runs when a QCOMPARE or QVERIFY fails, since those macros
    // return from the function.
    SchemeGuard() : m_palette(QApplication::palette()) {}
    ~SchemeGuard() { QApplication::setPalette(m_palette); }
    // A copy would put the palette back a second time, at the end of its own life, so copying is
    // ruled out.
    SchemeGuard(const SchemeGuard &) = delete;
    SchemeGuard &operator=(const SchemeGuard &) = delete;

private:
    QPalette m_palette;
};

} // namespace

// Qt Test calls the private slots in the order declared, with init() and cleanup() around each one
// and around each row of its data. A slot ending in _data fills the table for the slot of the same
// name. Helpers stand under plain private, because as slots they would be run as tests.
class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void settingsAreChangedInTheirWindow();
    void emptyListSaysHowToBegin();
    void init();
    void cleanup();

    void controlsMenusAndHints();
    void clickLineWritesNumberAndEnterSelects();
    void numberBoxEntries_data();
    void numberBoxEntries();
    void saveCommandKeepsTextsAndClearsSelection();
    void firstRunCreatesFileOnClose();
    void unwritableFileKeepsWindowOpen();
    void logViewWritesLogAndOpensIt();
    void commandsNeedingASelectionDoNothingWithout();
    void wholeRunStoresPlacementListAndLog();
    void startUpWritesEachSettingsFileOnce_data();
    void startUpWritesEachSettingsFileOnce();
    void listThatCannotBeReadIsNeverWrittenOver();
    void longListIsReadBesideTheWindow_data();
    void longListIsReadBesideTheWindow();
    void hugeLineIsShownCutAndKeptWhole();
    void keysOpenTheNewPasswordDialog_data();
    void keysOpenTheNewPasswordDialog();
    void shiftF10OpensTheListsMenu();
    void contrastFollowsTheLuminanceFormula_data();
    void contrastFollowsTheLuminanceFormula();
    void listIsReadableUnderEveryScheme_data();
    void listIsReadableUnderEveryScheme();
    void openedWindowsAreReadableUnderEveryScheme_data();
    void openedWindowsAreReadableUnderEveryScheme();
    void sharedFolderIsCheckedKeptAndOpened_data();
    void sharedFolderIsCheckedKeptAndOpened();

private:
    void writeList(const QStringList &plain);
    // Spells the path out from the environment instead of asking the program, so a wrong default
    // folder in the program shows up as a difference. It matches PasswordListPath() as long as no
    // test has configured another data folder.
    QString listPath() const { return m_env->appDataBase() + QStringLiteral("data/passordliste.txt"); }
    void clickLine(int index);

    // Members are destroyed in reverse order, so the window goes before the environment it uses
    // even where cleanup() has not done it.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<TMainForm> m_form;
};

void TestMainForm::init()
{
    // The environment comes first, so that the folders and settings worked out by the start-up
    // calls below belong to this test and not to the one before.
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    StartEnvironment({});
}

void TestMainForm::cleanup()
{
    // The handler set by the shared folder test refers to local variables of that test, which are
    // gone by now, so it is taken away before anything else. cleanup() runs after failed tests
    // too, which is why the reset belongs here.
    SetFolderDialogHandler({});
    m_form.reset();
    m_env.reset();
}

// Writes to the path the program itself resolves at the time of the call. It has to run after
// init(), and before TMainForm is built if the window is to show these lines.
void TestMainForm::writeList(const QStringList &plain) { SavePasswordList(PasswordListPath(), plain, std::nullopt); }

void TestMainForm::listThatCannotBeReadIsNeverWrittenOver()
{
    // A folder where the list should be: nothing can be read from it, so nothing may replace it.
    QVERIFY(QDir().mkpath(listPath()));
    // The file inside serves as a marker: reading it back at the end shows that the folder was
    // neither replaced nor emptied.
    writeBytes(listPath() + QStringLiteral("/inne.txt"), "x");
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // One box tells of the failed read. The same count after close() shows that closing neither
    // tried to save nor complained again.
    QCOMPARE(m_env->boxes.size(), 1);
    QVERIFY2(m_env->boxes.first().text.contains(QStringLiteral("Det er en mappe. (21)")),
             qPrintable(m_env->boxes.first().text));
    // The notice is found by object name, so the pointer is tested before it is used; a renamed
    // label then fails the check instead of crashing the test.
    const QLabel *notice = m_form->findChild<QLabel *>(QStringLiteral("ListNotice"));
    QVERIFY(notice && notice->isVisible());
    QVERIFY(notice->text().startsWith(QStringLiteral("Passordlisten kunne ikke leses.")));
    // The window closes at once and leaves the folder as it was.
    QVERIFY(m_form->close());
    QVERIFY(QFileInfo(listPath()).isDir());
    QCOMPARE(readBytes(listPath() + QStringLiteral("/inne.txt")), QByteArray("x"));
    QCOMPARE(m_env->boxes.size(), 1);
}

void TestMainForm::settingsAreChangedInTheirWindow()
{
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // The check macros inside the lambda return from the lambda and not from the test. What the
    // dialog showed is therefore carried out in these two variables and judged after it has
    // closed.
    QString refused;
    bool stayedOpen = false;
    // Registered before the command is triggered, because trigger() does not come back until the
    // settings dialog has closed.
    onModal<TInnstillingerForm>(this, [&](TInnstillingerForm *form) {
        // What the settings hold now is shown; a value out of range is refused with the reason.
        QCOMPARE(form->LengdeEdit->text(), QStringLiteral("16"));
        QVERIFY(!form->LoggCheck->isChecked());
        // A word where a whole number belongs. OK must leave the dialog open and put the reason in
        // MeldingLabel, so both are read before the next entry changes them.
        form->LaasEdit->setText(QStringLiteral("mange"));
        QTest::mouseClick(form->OkBtn, Qt::LeftButton);
        stayedOpen = form->isVisible();
        refused = form->MeldingLabel->text();
        form->LaasEdit->setText(QStringLiteral("5"));
        form->KopierEdit->setText(QStringLiteral("30"));
        // Good values in two boxes do not carry a bad one in the third: 65 is tried as the length,
        // then 20 is entered and OK pressed again. The values read back after the dialog are those
        // of this last OK.
        form->LengdeEdit->setText(QStringLiteral("65"));
        QTest::mouseClick(form->OkBtn, Qt::LeftButton);
        form->LengdeEdit->setText(QStringLiteral("20"));
        // The box was found unchecked above, so one press of the space bar turns logging on. Using
        // the key also shows that the box can be worked without the mouse.
        form->LoggCheck->setFocus();
        QTest::keyClick(form->LoggCheck, Qt::Key_Space);
        QTest::mouseClick(form->OkBtn, Qt::LeftButton);
    });
    m_form->Innstillinger1->trigger();
    QVERIFY(stayedOpen);
    QVERIFY2(refused.startsWith(QStringLiteral("Minuttene før listen låses skal være et helt tall fra 0 til 35000.")),
             qPrintable(refused));
    // Kept, and in effect at once.
    SelectStandardSection();
    // Settings are read from whichever section is selected, which is why the standard section is
    // chosen just before these reads.
    QCOMPARE(ReadSettingString(QStringLiteral("LaasEtterMinutter")), QStringLiteral("5"));
    QCOMPARE(ReadSettingString(QStringLiteral("KopierTidSekunder")), QStringLiteral("30"));
    QCOMPARE(ReadSettingString(QStringLiteral("GenererLengde")), QStringLiteral("20"));
    QVERIFY(ReadSettingBool(QStringLiteral("LogToFile")));
    // These ask the running program and not the stored settings: the logging flag, the length of
    // 20 and the 30 seconds must have changed without a restart.
    QVERIFY(LoggingEnabled);
    QCOMPARE(GeneratedPasswordLength(), 20);
    QCOMPARE(PasswordCopySeconds(), 30);
    QVERIFY(m_form->close());
}

void TestMainForm::emptyListSaysHowToBegin()
{
    // The first start: no list yet. The hint goes once there is a password.
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // The label is looked up once and kept. The same label must be visible on an empty list and
    // hidden after the first password, so the pointer has to stay valid across the change.
    const QLabel *notice = m_form->findChild<QLabel *>(QStringLiteral("ListNotice"));
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->text().startsWith(QStringLiteral("Listen er tom. Trykk +")), qPrintable(notice->text()));
    // Added through the shared list, as a user's change would be. The notice is checked on the
    // very next line with no event loop in between, so it has to be hidden before append()
    // returns.
    QCOMPARE(m_form->passwordList()->append({QStringLiteral("første")}), 0);
    QVERIFY(!notice->isVisible());
    QVERIFY(m_form->SpeedButton1->isEnabled());
    QVERIFY(m_form->close());
}

void TestMainForm::longListIsReadBesideTheWindow_data()
{
    // Both rows start the same read. The second closes the window in the middle of it, where an
    // unfinished list could otherwise be written over the file.
    QTest::addColumn<bool>("closedWhileReading");
    QTest::newRow("read whole") << false;
    QTest::newRow("closed while reading") << true;
}

void TestMainForm::longListIsReadBesideTheWindow()
{
    QFETCH(bool, closedWhileReading);
    // With the limit at 0 the size of the list does not decide whether it is read in the
    // background. It must be set before the window is built and starts its read.
    SharedPasswordList::setBackgroundReadBytesForTests(0);
    QStringList lines;
    // So many lines that the read lasts long enough for the loading state to be seen from the
    // event loop.
    for (int i = 0; i < 300000; ++i)
        lines << QStringLiteral("passord-%1").arg(i);
    writeList(lines);
    // The exact bytes are kept, not the lines, so that even a rewrite giving the same passwords in
    // another form would be noticed.
    const QByteArray before = readBytes(listPath());
    m_form = std::make_unique<TMainForm>();
    // What the window is like while it reads, seen from its own event loop.
    bool reading = false;
    bool commandsBlocked = false;
    bool noticeShown = false;
    // Connected before show(), so the change to the loading state cannot be missed. The handler
    // takes its picture of the window at the first signal sent while isLoading() is true and
    // ignores those that follow.
    connect(m_form->passwordList(), &SharedPasswordList::stateChanged, this, [&] {
        if (reading || !m_form->passwordList()->isLoading())
            return;
        // Set before the window is touched: close() below may change the state again, and the
        // nested signal must find the flag already up.
        reading = true;
        commandsBlocked = !m_form->SpeedButton1->isEnabled() && !m_form->Lagre1->isEnabled();
        noticeShown = m_form->findChild<QLabel *>(QStringLiteral("ListNotice"))->isVisible();
        if (closedWhileReading)
            m_form->close();
    });
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get())); // on the screen before it reads
    // Turns the event loop until the handler has seen the loading state. A plain QVERIFY would
    // test the flag before the read had a chance to begin.
    QTRY_VERIFY(reading);
    // Back to 8 MiB as soon as the read has begun, ahead of the checks below, so that a failure
    // there does not leave the limit at 0 for later tests.
    SharedPasswordList::setBackgroundReadBytesForTests(8 * 1024 * 1024);
    QVERIFY(commandsBlocked);
    QVERIFY(noticeShown);
    if (closedWhileReading) {
        // Closing during a read may take effect later than the call to close(), so the window is
        // given time to disappear.
        QTRY_VERIFY(!m_form->isVisible());
    } else {
        // The count reaches 300000 once the whole list is in. Commands and notice are checked
        // after that, since they change when loading ends.
        QTRY_COMPARE(m_form->passwords()->lineCount(), 300000);
        QVERIFY(m_form->SpeedButton1->isEnabled() && m_form->Lagre1->isEnabled());
        QVERIFY(!m_form->findChild<QLabel *>(QStringLiteral("ListNotice"))->isVisible());
        QVERIFY(m_form->close());
    }
    // Either way the list file is as it was.
    QCOMPARE(readBytes(listPath()), before);
}

void TestMainForm::hugeLineIsShownCutAndKeptWhole()
{
    const QString huge(40000, QLatin1Char('k'));
    writeList({huge, QStringLiteral("kort")});
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Asks the model for the text a view would draw, which may differ from the password itself.
    const QString shown = m_form->passwords()->index(0).data().toString();
    // 40000 characters are shown as the first 1000 and an ellipsis, 1001 in all. line() must still
    // give the full text, because saving and copying a cut password would destroy it.
    QCOMPARE(shown, QString(1000, QLatin1Char('k')) + QChar(0x2026));
    QCOMPARE(m_form->passwords()->line(0), huge);
    // Windows that cannot hold it refuse it with a message instead of hanging or cutting it.
    m_form->selectLine(0);
    m_form->Vis1->trigger();
    m_form->Visfonetisk1->trigger();
    // Neither command opened its window, or trigger() would have waited for it to close. The boxes
    // come in the order of the commands and call row 0 "nr. 1".
    QCOMPARE(m_env->boxes.size(), 2);
    QCOMPARE(m_env->boxes.at(0).text, QStringLiteral("Passord nr. 1 har 40000 tegn og er for langt til å endres her."));
    QCOMPARE(m_env->boxes.at(1).text,
             QStringLiteral("Passord nr. 1 har 40000 tegn og er for langt til å vises fonetisk."));
}

void TestMainForm::clickLine(int index)
{
    // Takes a row counted from 0. visualRect() is in the coordinates of the viewport, so the click
    // goes to the viewport and not to the list widget around it. The window must be shown and the
    // row in view, or there is no rectangle to hit.
    QListView *list = m_form->PassordListe;
    const QRect place = list->visualRect(m_form->passwords()->index(index));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
}

void TestMainForm::controlsMenusAndHints()
{
    m_form = std::make_unique<TMainForm>();
    // The window is built but not shown here: title, sizes and texts are set when it is made and
    // need no screen.
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Kodeskrin v1.2"));
    QCOMPARE(m_form->centralWidget()->size(), QSize(258, 366));
    QCOMPARE(m_form->PassordListe->geometry(), QRect(32, 74, 193, 263));
    QCOMPARE(m_form->NrEdit->geometry(), QRect(89, 47, 128, 21));
    QCOMPARE(m_form->SpeedButton1->text(), QStringLiteral("+"));
    QCOMPARE(m_form->SpeedButton2->text(), QStringLiteral("-"));
    QCOMPARE(m_form->SpeedButton3->text(), QStringLiteral("F"));
    const QList<QPair<QToolButton *, QString>> hints{
        {m_form->SpeedButton4, QStringLiteral("Åpne passordlisten")},
        {m_form->SpeedButton5, QStringLiteral("Lagre passordlisten")},
        {m_form->SpeedButton6, QStringLiteral("Reserver passord")},
        {m_form->SpeedButton8, QStringLiteral("Vis loggfilen")},
        {m_form->SpeedButton3, QStringLiteral("Fonetisk alfabet")},
        {m_form->SpeedButton1, QStringLiteral("Legg til nytt passord")},
        {m_form->SpeedButton2, QStringLiteral("Slett valgte passord")},
    };
    for (const auto &[button, hint] : hints)
        QCOMPARE(button->toolTip(), hint);

    // Flattens the menu bar to one list of strings. Menu titles stand unindented, and items have
    // two spaces in front, then text, a space and the shortcut. An item without a shortcut
    // therefore ends in a space, as in "  Vis loggfil ".
    QStringList menus;
    for (QAction *menu : m_form->menuBar()->actions()) {
        menus << menu->text();
        for (QAction *item : menu->menu()->actions())
            menus << (item->isSeparator()
                          ? QStringLiteral("  -")
                          : QStringLiteral("  ") + item->text() + QStringLiteral(" ") + item->shortcut().toString());
    }
    // Comparing the whole list pins order, separators and shortcuts in one go, so a new menu item
    // has to be added here at its place.
    QCOMPARE(
        menus,
        (QStringList{QStringLiteral("&Fil"), QStringLiteral("  Åpne Ctrl+O"), QStringLiteral("  Lagre Ctrl+S"),
                     QStringLiteral("  Lås Ctrl+L"), QStringLiteral("  Avslutt Ctrl+Q"), QStringLiteral("Muligheter"),
                     QStringLiteral("  Reserver passord "), QStringLiteral("  Vis loggfil "), QStringLiteral("  -"),
                     QStringLiteral("  Krypter passordlisten… "), QStringLiteral("  Slå av kryptering… "),
                     QStringLiteral("  Personer med tilgang… "), QStringLiteral("  Bytt passfrase… "),
                     QStringLiteral("  -"), QStringLiteral("  Bruk en delt mappe… "),
                     QStringLiteral("  Innstillinger… "), QStringLiteral("Hjelp"),
                     QStringLiteral("  Fonetisk alfabet Ctrl+F1"), QStringLiteral("  Systeminformasjon F1")}));
    QStringList popup;
    for (QAction *item : m_form->PopupMenu1->actions())
        popup << (item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(popup,
             (QStringList{QStringLiteral("Endre passord"), QStringLiteral("Vis fonetisk"),
                          QStringLiteral("Kopier passord"), QStringLiteral("-"), QStringLiteral("Slett passord")}));
    // Compared with the standard copy key instead of a fixed Ctrl+C, since the platform decides
    // which key that is.
    QCOMPARE(m_form->Kopierpassord1->shortcut(), QKeySequence(QKeySequence::Copy));
}

void TestMainForm::clickLineWritesNumberAndEnterSelects()
{
    writeList(fiveLines());
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_form->passwords()->lines(), fiveLines());

    // Row 4 clicked gives "5" in the number box: a selection made by the user is written there,
    // one higher than the row.
    clickLine(4);
    QCOMPARE(m_form->selectedIndex(), 4);
    QCOMPARE(m_form->NrEdit->text(), QStringLiteral("5"));

    m_form->NrEdit->setFocus();
    // The click left "5" in the box. Without clearing it the typed 3 would join the old digit and
    // ask for another line.
    m_form->NrEdit->clear();
    QTest::keyClicks(m_form->NrEdit, QStringLiteral("3"));
    QTest::keyClick(m_form->NrEdit, Qt::Key_Return);
    // Number 3 is row 2. The box keeps what was typed.
    QCOMPARE(m_form->selectedIndex(), 2);
    QCOMPARE(m_form->NrEdit->text(), QStringLiteral("3"));

    // The arrow keys in the list are a user's selection too.
    m_form->PassordListe->setFocus();
    // One step down from row 2 is row 3, so the box goes from "3" to "4".
    QTest::keyClick(m_form->PassordListe, Qt::Key_Down);
    QCOMPARE(m_form->selectedIndex(), 3);
    QCOMPARE(m_form->NrEdit->text(), QStringLiteral("4"));
    QVERIFY(m_env->boxes.isEmpty());
}

void TestMainForm::numberBoxEntries_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("errorShown");
    QTest::addRow("first") << QStringLiteral("1") << 0 << false;
    QTest::addRow("last") << QStringLiteral("5") << 4 << false;
    // A dollar sign marks a hexadecimal number: $2 is 2, which is row 1.
    QTest::addRow("hexadecimal") << QStringLiteral("$2") << 1 << false;
    // Zero, a negative number and one past the end are valid integers without a line, so they
    // clear the selection with no message. In a list of five, 6 would be row 5, one more than the
    // last row.
    QTest::addRow("zero clears") << QStringLiteral("0") << -1 << false;
    QTest::addRow("past the end") << QStringLiteral("6") << -1 << false;
    QTest::addRow("negative") << QStringLiteral("-1") << -1 << false;
    // Text that cannot be read as an integer is treated differently: the selection stays where it
    // was and a message is shown. 99999999999 belongs here because it exceeds 2147483647.
    QTest::addRow("not a number keeps selection") << QStringLiteral("tre") << 1 << true;
    QTest::addRow("beyond 32 bits keeps selection") << QStringLiteral("99999999999") << 1 << true;
}

void TestMainForm::numberBoxEntries()
{
    QFETCH(QString, typed);
    QFETCH(int, selected);
    QFETCH(bool, errorShown);
    writeList(fiveLines());
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    // A selection made by the program leaves the number box alone, unlike a click. The box is thus
    // still empty when typing starts, and the later comparison with the typed text depends on
    // that.
    m_form->selectLine(1);
    QTest::keyClicks(m_form->NrEdit, typed);
    // Enter on the keypad is a separate key code from Return, which the click test uses, so both
    // are covered.
    QTest::keyClick(m_form->NrEdit, Qt::Key_Enter);
    QCOMPARE(m_form->selectedIndex(), selected);
    QCOMPARE(m_form->NrEdit->text(), typed);
    QCOMPARE(m_env->boxes.size(), errorShown ? 1 : 0);
    if (errorShown)
        QCOMPARE(m_env->boxes.first().text, QStringLiteral("'%1' er ikke en gyldig heltallsverdi").arg(typed));
}

void TestMainForm::saveCommandKeepsTextsAndClearsSelection()
{
    writeList(fiveLines());
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    // Puts "3" in the number box. That number is still expected after the save, although the save
    // clears the selection.
    clickLine(2);
    // replace() is given the text the line has now as well as the new one, here for row 1.
    QVERIFY(m_form->passwordList()->replace(1, fiveLines().at(1), QStringLiteral("nytt ø")));
    QStringList expected = fiveLines();
    expected[1] = QStringLiteral("nytt ø");
    // A change is in the file at once; the save command writes it again and shows what it holds.
    QCOMPARE(LoadPasswordList(listPath())->lines, expected);
    // Saving shows the list anew from the file, so the lines must match it, while no row remains
    // selected.
    QTest::mouseClick(m_form->SpeedButton5, Qt::LeftButton);
    QCOMPARE(m_form->passwords()->lines(), expected);
    QCOMPARE(m_form->selectedIndex(), -1);
    QCOMPARE(m_form->NrEdit->text(), QStringLiteral("3"));
    QCOMPARE(LoadPasswordList(listPath())->lines, expected);
}

void TestMainForm::firstRunCreatesFileOnClose()
{
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    // Starting without a list is no error: the window is empty, and the missing file is not
    // created by merely opening it.
    QCOMPARE(m_form->passwords()->lineCount(), 0);
    QVERIFY(!QFile::exists(listPath()));
    // With no placement stored the window sits at the top left corner.
    QCOMPARE(m_form->frameGeometry().topLeft(), QPoint(0, 0));
    // The lines go straight into the model and past the shared list, which would write them at
    // once. This leaves the writing to close(). The empty line is there to show that it keeps a
    // line of its own in the file.
    m_form->passwords()->appendLines({QStringLiteral("abc"), QString()});
    QVERIFY(m_form->close());
    const QByteArray bytes = readBytes(listPath());
    // FF FE is the byte order mark of little-endian UTF-16, and two bytes per character follow.
    // "abc" is stored as zbdf2 and the empty line as z2, each ended by CR LF. The length is given
    // because the zero bytes would otherwise end the text early: 8 + 8 + 6 = 22. The literal is
    // split before each 2, since \02 would be read as one octal escape.
    QCOMPARE(bytes, QByteArray("\xFF\xFE") + QByteArray("z\0b\0d\0f\0"
                                                        "2\0\r\0\n\0z\0"
                                                        "2\0\r\0\n\0",
                                                        22));
}

void TestMainForm::unwritableFileKeepsWindowOpen()
{
    // The data folder is configured outside the application folders and is missing: it is never
    // created, so the list cannot be written there.
    SelectSection(QStringLiteral("FOLDERS"));
    // Written to the section selected on the line before. The standard section is chosen again
    // afterwards, since later settings calls act on whichever one is current.
    WriteSettingString(QStringLiteral("data_folder"), m_env->root() + QStringLiteral("borte/data/"));
    SelectStandardSection();
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    m_form->passwords()->appendLines({QStringLiteral("hemmelig")});
    // close() returns false when the window declines to close. Staying open matters here, because
    // the password exists nowhere but in this window.
    QVERIFY(!m_form->close());
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_env->boxes.size(), 1);
    QVERIFY2(m_env->boxes.first().text.startsWith(QStringLiteral("Kan ikke opprette filen")),
             qPrintable(m_env->boxes.first().text));
    // The list in memory is still the plain text, so a later save does not scramble twice.
    QCOMPARE(m_form->passwords()->lines(), QStringList{QStringLiteral("hemmelig")});
    // The placement was stored before the failed write.
    QVERIFY(QFile::exists(UserSettingsFile()));
}

void TestMainForm::logViewWritesLogAndOpensIt()
{
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    // The name of the log is ready before any logging takes place, inside LogFolder.
    QCOMPARE(LogFileName, LogFolder + QStringLiteral("kodeskrin_2.log"));
    // Switched on directly in the global that WriteLogLine() goes by, without passing through the
    // settings.
    LoggingEnabled = true;
    WriteLogLine(QStringLiteral("en linje"));
    m_form->Visloggfil1->trigger();
    // The time stamp can be compared as fixed text because the clock stands still in the test
    // environment. The line must be in the file by the time the log is opened for viewing.
    QCOMPARE(readBytes(LogFileName), QByteArray("16.12.2026 10:11:12 en linje\r\n"));
    // Opening is recorded by the environment instead of starting a viewer. The log is passed as
    // the file, with neither parameters nor folder.
    QCOMPARE(m_env->shellOpens.size(), 1);
    QCOMPARE(m_env->shellOpens.first().file, LogFileName);
    QCOMPARE(m_env->shellOpens.first().parameters, QString());
    QCOMPARE(m_env->shellOpens.first().folder, QString());

    // A log file that cannot be written is reported and not opened.
    LogFileName = m_env->root() + QStringLiteral("borte/kodeskrin_2.log");
    QTest::mouseClick(m_form->SpeedButton8, Qt::LeftButton);
    // Still the one opening from the menu command before. The new box is what the failed write
    // added.
    QCOMPARE(m_env->shellOpens.size(), 1);
    QCOMPARE(m_env->boxes.size(), 1);
}

void TestMainForm::commandsNeedingASelectionDoNothingWithout()
{
    writeList(fiveLines());
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    // Nothing is selected in a window just opened. Showing, spelling and deleting must each return
    // without a dialog, a message or a change to the list.
    m_form->Vis1->trigger();
    m_form->Visfonetisk1->trigger();
    m_form->Slettpassord2->trigger();
    QCOMPARE(m_form->passwords()->lines(), fiveLines());
    QVERIFY(m_env->boxes.isEmpty());
}

void TestMainForm::wholeRunStoresPlacementListAndLog()
{
    // The whole program from start to end, with the window moved by the user and closed by Ctrl+Q.
    m_env.reset();
    // init() has already started the environment made for this test. RunKodeskrin does its own
    // start, so it is given a fresh one, built after the old one is gone.
    m_env = std::make_unique<TestEnvironment>();
    // The settings are laid down as bytes before the program runs. The data folder is given
    // without a slash at the end, which the program has to cope with when it builds the path of
    // the list.
    writeBytes(m_env->workFolder() + QStringLiteral("tavlund.ini"),
               "[STANDARD]\r\nLogToFile=1\r\n[FOLDERS]\r\ndata_folder=" +
                   QFile::encodeName(m_env->root() + QStringLiteral("liste")) + "\r\n");
    QDir().mkpath(m_env->root() + QStringLiteral("liste"));
    // Not a first run: the folder tree exists, so the configured data folder stands.
    QDir().mkpath(m_env->appDataBase() + QStringLiteral("data"));
    // The path is written out in full: the new environment has not been started yet, so
    // PasswordListPath() could not be asked for it.
    SavePasswordList(m_env->root() + QStringLiteral("liste/passordliste.txt"), fiveLines(), std::nullopt);

    // Should the window fail to close, the loop still ends and the checks below say so.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); });
    // The callback gets the window before the event loop has taken over. The timer of 0 ms moves
    // the steps into the loop. If a check in there fails, the lambda returns without pressing
    // Ctrl+Q, the loop ends with 99, and the result check fails the test.
    const int result = RunKodeskrin({QStringLiteral("--user"), QStringLiteral("ola")}, [](TMainForm &form) {
        QTimer::singleShot(0, &form, [&form] {
            QCOMPARE(form.passwords()->lines(), fiveLines());
            form.move(40, 30);
            form.passwordList()->append({QStringLiteral("seks")});
            // A shortcut is delivered to the active window, so the test waits for activation
            // before it presses Ctrl+Q.
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
        });
    });
    QCOMPARE(result, 0);
    // The added line must have reached the file along with the original five.
    QStringList expected = fiveLines();
    expected << QStringLiteral("seks");
    QCOMPARE(LoadPasswordList(m_env->root() + QStringLiteral("liste/passordliste.txt"))->lines, expected);

    // The user was given as "ola", and the name of the per-user file is in capitals. The position
    // from move(40, 30) is stored as Left and Top.
    IniDocument user(m_env->workFolder() + QStringLiteral("OLA.INI"));
    QCOMPARE(user.value(QStringLiteral("VINDU-KodeSkrinMainForm"), QStringLiteral("Left")), QStringLiteral("40"));
    QCOMPARE(user.value(QStringLiteral("VINDU-KodeSkrinMainForm"), QStringLiteral("Top")), QStringLiteral("30"));

    // Logging was turned on in the settings file alone, so the entry also shows that the program
    // read that setting before it logged the user.
    const QString log = QString::fromUtf8(readBytes(m_env->appDataBase() + QStringLiteral("log/kodeskrin_2.log")));
    QVERIFY2(log.contains(QStringLiteral("16.12.2026 10:11:12 BRUKER: OLA\r\n")), qPrintable(log));
}

void TestMainForm::startUpWritesEachSettingsFileOnce_data()
{
    // "returning" tells whether settings, placement and data folder are there beforehand;
    // "userFileWrites" is how often the per-user file may be written during start-up.
    QTest::addColumn<bool>("returning");
    QTest::addColumn<int>("userFileWrites");
    // A first start has no placement to keep: its per-user file is empty, which is no write of bytes.
    QTest::newRow("first start") << false << 0;
    QTest::newRow("returning start") << true << 1;
}

void TestMainForm::startUpWritesEachSettingsFileOnce()
{
    QFETCH(bool, returning);
    QFETCH(int, userFileWrites);
    m_env.reset();
    m_env = std::make_unique<TestEnvironment>();
    // The paths are also the keys looked up in the map of writes, so they must be spelled exactly
    // as the program spells them when it writes.
    const QString settings = m_env->appDataBase() + QStringLiteral("etc/tavlund.ini");
    const QString userFile = m_env->appDataBase() + QStringLiteral("etc/OLA.INI");
    if (returning) {
        QDir().mkpath(m_env->appDataBase() + QStringLiteral("data"));
        writeBytes(settings, "[INI_SELF]\r\nCREATED_USER=OLA\r\n[STANDARD]\r\nLogToFile=1\r\n");
        writeBytes(userFile, "[VINDU-KodeSkrinMainForm]\r\nLeft=50\r\nTop=60\r\n");
    }

    QMap<QString, int> writes;
    // The hook is told the path and how many bytes have gone out so far. Counting at 0 gives one
    // for each write of a file, however many pieces it takes. Returning 0 lets the write go on
    // undisturbed.
    platform::setWriteFaultForTests([&](const std::string &path, size_t written) {
        if (written == 0)
            ++writes[QString::fromStdString(path)];
        return 0;
    });
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); });
    QMap<QString, int> duringStart;
    const int result = RunKodeskrin({QStringLiteral("--user"), QStringLiteral("ola")}, [&](TMainForm &form) {
        // Start-up is over once the window is on the screen and has read its list.
        QTimer::singleShot(0, &form, [&] {
            // Settings writes are held back during start-up and let out together. Waiting for the
            // hold to end makes sure that the write has been made before it is counted.
            QTRY_VERIFY(!SettingsWritesHeld());
            // Copied before close(), which stores the placement and would add writes that do not
            // belong to the start.
            duringStart = writes;
            form.close();
        });
    });
    // The hook refers to local variables, so it is removed before the checks, any of which may
    // return from the function.
    platform::setWriteFaultForTests({});
    QCOMPARE(result, 0);
    // value() gives 0 for a path that was not written, so a missing write fails here just as a
    // second one does.
    QCOMPARE(duringStart.value(settings), 1);
    QCOMPARE(duringStart.value(userFile), userFileWrites);

    // What the start-up wrote is all there: the run's bookkeeping, the folders it resolved, and
    // the placement the window was given.
    IniDocument written(settings);
    // Both users are OLA in either case: on a first start both are written, and on a returning one
    // CREATED_USER was already in the file and has to survive.
    QCOMPARE(written.value(QStringLiteral("INI_SELF"), QStringLiteral("MODIFIED_USER")), QStringLiteral("OLA"));
    QCOMPARE(written.value(QStringLiteral("INI_SELF"), QStringLiteral("CREATED_USER")), QStringLiteral("OLA"));
    QCOMPARE(written.value(QStringLiteral("FOLDERS"), QStringLiteral("log_folder")),
             m_env->appDataBase() + QStringLiteral("log/"));
    QCOMPARE(written.value(QStringLiteral("FOLDERS"), QStringLiteral("data_folder")),
             m_env->appDataBase() + QStringLiteral("data/"));
    // Left was 50 in the prepared file. One write must not mean that the stored placement was lost
    // or replaced by a default.
    if (returning)
        QCOMPARE(IniDocument(userFile).value(QStringLiteral("VINDU-KodeSkrinMainForm"), QStringLiteral("Left")),
                 QStringLiteral("50"));
}

void TestMainForm::keysOpenTheNewPasswordDialog_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QKeySequence>("key");
    // The list and the number box each get Ctrl+N, because an input field could swallow the key
    // for itself. Insert is tried from the list.
    QTest::newRow("Ctrl+N in the list") << "list" << QKeySequence(Qt::CTRL | Qt::Key_N);
    QTest::newRow("Ctrl+N in the number box") << "number box" << QKeySequence(Qt::CTRL | Qt::Key_N);
    QTest::newRow("Insert in the list") << "list" << QKeySequence(Qt::Key_Insert);
}

void TestMainForm::keysOpenTheNewPasswordDialog()
{
    QFETCH(QString, where);
    QFETCH(QKeySequence, key);
    writeList(fiveLines());
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    // The two widgets have different classes, so one side is cast to QWidget to give the
    // conditional expression a common type.
    QWidget *focus = where == QLatin1String("list") ? static_cast<QWidget *>(m_form->PassordListe) : m_form->NrEdit;
    focus->setFocus();
    QTRY_VERIFY(focus->hasFocus());
    // A selected line and PassordModus 1, the value for changing a password, are set on purpose.
    // The key must open the dialog for a new password in spite of both.
    m_form->selectLine(2);
    PassordModus = 1;

    TNyttPassordForm *dialog = m_form->nyttPassordForm();
    QString shownNumber;
    // Queued before the key is pressed, because the key press does not return while the dialog is
    // open. reject() stands outside the condition so that the dialog closes even if it was not
    // exposed in time.
    QTimer::singleShot(0, dialog, [&] {
        if (QTest::qWaitForWindowExposed(dialog))
            shownNumber = dialog->PassordNrLabel->text();
        dialog->reject();
    });
    // A key sequence holds combinations of key and modifiers, while keyClick() wants the two
    // apart, so the first combination is split.
    QTest::keyClick(focus, key[0].key(), key[0].keyboardModifiers());
    // Opened as "+" opens it: for a new password, with the next free number.
    QCOMPARE(shownNumber, QStringLiteral("6"));
    // Set to 0 by opening the dialog, from the 1 put there above. Cancelling it leaves the five
    // lines untouched.
    QCOMPARE(PassordModus, 0);
    QCOMPARE(m_form->passwords()->lines(), fiveLines());
}

void TestMainForm::shiftF10OpensTheListsMenu()
{
    writeList(fiveLines());
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    m_form->PassordListe->setFocus();
    QTRY_VERIFY(m_form->PassordListe->hasFocus());
    // The menu opens at the selected row and acts on it. Row 3 is chosen so that neither the first
    // row nor a leftover default gives the right answer by chance.
    m_form->selectLine(3);
    QVERIFY(!m_form->PopupMenu1->isVisible());
    QTest::keyClick(m_form->PassordListe, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(m_form->PopupMenu1->isVisible());
    // At the selected line, as the Menu key opens it.
    const QRect line = m_form->PassordListe->visualRect(m_form->passwords()->index(3));
    // The row's rectangle is in viewport coordinates and the menu's position is on the screen, so
    // the corner is converted before they are compared.
    const QRect lineOnScreen(m_form->PassordListe->viewport()->mapToGlobal(line.topLeft()), line.size());
    QVERIFY(lineOnScreen.contains(m_form->PopupMenu1->pos()));
    // Its first item, "Endre passord", acts on that line.
    PassordModus = -1;
    bool opened = false;
    // Queued ahead of the keys for the same reason as with any modal dialog: Return in the menu
    // opens it and waits there until it is rejected.
    QTimer::singleShot(0, m_form->nyttPassordForm(), [&] {
        opened = QTest::qWaitForWindowExposed(m_form->nyttPassordForm());
        m_form->nyttPassordForm()->reject();
    });
    // No item is highlighted when the menu opens, so the first Down lands on the first item and
    // Return carries it out.
    QTest::keyClick(m_form->PopupMenu1, Qt::Key_Down);
    QTest::keyClick(m_form->PopupMenu1, Qt::Key_Return);
    QVERIFY(opened);
    // Row 3 is password number 4. PassordModus started at -1, so the 1 comes from this command.
    QCOMPARE(PassordModus, 1);
    QCOMPARE(PassordNr, 4);
}

void TestMainForm::contrastFollowsTheLuminanceFormula_data()
{
    // "ratio" is the expected contrast, rounded to two decimals at most. Pure red has luminance
    // 0.2126, so against white it is (1 + 0.05) / (0.2126 + 0.05) = 3.998, entered as 4.0.
    QTest::addColumn<QColor>("one");
    QTest::addColumn<QColor>("other");
    QTest::addColumn<double>("ratio");
    // Reference values of the formula: 21 for black on white, 1 for a colour on itself.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on white") << QColor(Qt::white) << QColor(Qt::white) << 1.0;
    QTest::newRow("grey 777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("navy on white") << QColor(0x00, 0x00, 0x80) << QColor(Qt::white) << 16.0;
    QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.0;
    QTest::newRow("money green, near-white") << QColor(0xC0, 0xDC, 0xC0) << QColor(0xF0, 0xF0, 0xF0) << 1.29;
}

void TestMainForm::contrastFollowsTheLuminanceFormula()
{
    QFETCH(QColor, one);
    QFETCH(QColor, other);
    QFETCH(double, ratio);
    // The tolerance of 0.01 takes up the rounding in the table.
    QVERIFY2(qAbs(ContrastRatio(one, other) - ratio) < 0.01, qPrintable(QString::number(ContrastRatio(one, other))));
    // The lighter colour is put on top whichever way round the two are given, so swapping them
    // must give the same number.
    QCOMPARE(ContrastRatio(other, one), ContrastRatio(one, other));
    // A colour made readable on a background is readable there, and one readable already is kept.
    for (const QColor &background : {QColor(0x35, 0x35, 0x35), QColor(0xEF, 0xEF, 0xEF), other}) {
        // Tried on a dark grey, a light grey and the row's own second colour, so that a colour may
        // have to be made lighter in one case and darker in another.
        const QColor readable = ReadableOn(one, background);
        QVERIFY(ContrastRatio(readable, background) >= ReadableContrast);
        if (ContrastRatio(one, background) >= ReadableContrast)
            QCOMPARE(readable, one);
    }
}

void TestMainForm::listIsReadableUnderEveryScheme_data()
{
    QTest::addColumn<bool>("dark");
    // The same palette holds separate colours for an active window, one in the background and a
    // disabled widget. A colour set for one group alone would leave the others unreadable, so the
    // dark scheme is tried in all three.
    QTest::addColumn<QPalette::ColorGroup>("group");
    QTest::newRow("light scheme") << false << QPalette::Active;
    QTest::newRow("dark scheme") << true << QPalette::Active;
    QTest::newRow("dark scheme, window in the background") << true << QPalette::Inactive;
    QTest::newRow("dark scheme, list being read") << true << QPalette::Disabled;
}

void TestMainForm::listIsReadableUnderEveryScheme()
{
    QFETCH(bool, dark);
    QFETCH(QPalette::ColorGroup, group);
    // Made before the scheme is changed, so that it holds the original palette.
    SchemeGuard guard;
    if (dark)
        QApplication::setPalette(darkPalette());
    writeList(fiveLines());
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Colours are read from the palette by group, which spares the test from bringing the window
    // into the background or starting a long read.
    const QPalette list = m_form->PassordListe->palette();
    // The list's own green, whatever the scheme; the lines, and the notice over them, readable on it.
    QCOMPARE(list.color(group, QPalette::Base), QColor(0xC0, 0xDC, 0xC0));
    const double lines = ContrastRatio(list.color(group, QPalette::Text), list.color(group, QPalette::Base));
    // The limit is written out as 4.5 instead of using ReadableContrast, so lowering that constant
    // would not quietly lower the demand made here.
    QVERIFY2(lines >= 4.5, qPrintable(QString::number(lines)));
    const QPalette notice = m_form->findChild<QLabel *>(QStringLiteral("ListNotice"))->palette();
    // The notice lies over the list, so its text is measured against the green of the list and not
    // against a background of its own.
    const double over = ContrastRatio(notice.color(group, QPalette::WindowText), list.color(group, QPalette::Base));
    QVERIFY2(over >= 4.5, qPrintable(QString::number(over)));
    // The selected line keeps the scheme's own pair.
    QCOMPARE(list.color(group, QPalette::Highlight), QApplication::palette().color(group, QPalette::Highlight));
    QCOMPARE(list.color(group, QPalette::HighlightedText),
             QApplication::palette().color(group, QPalette::HighlightedText));
}

void TestMainForm::openedWindowsAreReadableUnderEveryScheme_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light scheme") << false;
    QTest::newRow("dark scheme") << true;
}

void TestMainForm::openedWindowsAreReadableUnderEveryScheme()
{
    QFETCH(bool, dark);
    SchemeGuard guard;
    if (dark)
        QApplication::setPalette(darkPalette());
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QStringList unreadable;
    // Gathers unreadable pairs with their colours and ratio instead of stopping at the first, so
    // one run reports them all. It can also be used inside the timer below, where a failed check
    // would not end the test.
    const auto check = [&](const QString &what, const QColor &text, const QColor &background) {
        const double ratio = ContrastRatio(text, background);
        if (ratio < 4.5)
            unreadable << QStringLiteral("%1: %2 on %3 (%4)").arg(what, text.name(), background.name()).arg(ratio);
    };

    // The alphabet card: its own light yellow, and its text.
    QTest::keyClick(m_form.get(), Qt::Key_F1, Qt::ControlModifier);
    const QPalette card = m_form->hjelpForm()->Memo1->palette();
    QCOMPARE(card.color(QPalette::Base), QColor(255, 255, 128));
    check(QStringLiteral("card"), card.color(QPalette::Text), card.color(QPalette::Base));

    // The system information: the links, the plain text beside them, and the white heading.
    int links = 0;
    // Queued before F1 is pressed, since the system information is modal and the key press returns
    // after it has been closed.
    QTimer::singleShot(0, m_form.get(), [&] {
        auto *info = qobject_cast<TSysInfoForm *>(QApplication::activeModalWidget());
        if (!info || !QTest::qWaitForWindowExposed(info))
            return;
        const QList<QLabel *> labels = info->findChildren<QLabel *>();
        for (const QLabel *label : labels) {
            // A label without text has nothing to read, and its colours would be judged for no
            // reason.
            if (label->text().isEmpty())
                continue;
            const QPalette palette = label->palette();
            check(label->objectName(), palette.color(QPalette::WindowText), palette.color(QPalette::Window));
            // Counts the labels that are links. The count also proves afterwards that this block
            // ran to the end of its labels.
            links += qobject_cast<const TLinkLabel *>(label) ? 1 : 0;
        }
        QCOMPARE(info->Panel1->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(info->Label13->palette().color(QPalette::Window), QColor(Qt::white));
        // Where navy is readable, the links are navy.
        if (!dark)
            QCOMPARE(info->n_fil->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0x80));
        // Ends the modal dialog and so lets the key press below return.
        info->reject();
    });
    QTest::keyClick(m_form.get(), Qt::Key_F1);
    // If the dialog did not open, the block above returned early and the count is still 0. An
    // empty list of unreadable labels alone would then look like success.
    QVERIFY(links >= 10);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
}

void TestMainForm::sharedFolderIsCheckedKeptAndOpened_data()
{
    QTest::addColumn<bool>("cancelled");     // the folder dialog was closed without a folder
    QTest::addColumn<bool>("writable");      // whether anything can be made in the folder chosen
    QTest::addColumn<bool>("pendingChange"); // the window holds a change it could not write yet
    // Tells whether the chosen folder becomes the data folder. That happens in the first row
    // alone; the other three must leave everything as it was.
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("says"); // in the one box shown; empty: no box
    QTest::newRow("shared folder") << false << true << false << true << "Mappen har en passordliste.";
    QTest::newRow("cancelled") << true << true << false << false << "";
    QTest::newRow("cannot be written") << false << false << false << false << "Programmet kan ikke skrive i mappen";
    QTest::newRow("change not yet written") << false << true << true << false << "ikke er skrevet til filen ennå";
}

void TestMainForm::sharedFolderIsCheckedKeptAndOpened()
{
    QFETCH(bool, cancelled);
    QFETCH(bool, writable);
    QFETCH(bool, pendingChange);
    QFETCH(bool, kept);
    QFETCH(QString, says);
    // Read before the command, while it is still the folder in use, for comparison with what the
    // dialog is offered and with what is stored at the end.
    const QString ownFolder = tavlundpath(QStringLiteral("data"));
    writeList(fiveLines());
    // Ends in a slash because the text is compared directly with the stored data folder and with
    // the message.
    const QString shared = m_env->root() + QStringLiteral("delt/");
    const QStringList sharedLines{QStringLiteral("delt-en"), QStringLiteral("delt-to")};
    QVERIFY(QDir().mkpath(shared));
    // Written before the folder may be made immutable, since no file could be created in it after
    // that.
    SavePasswordList(PasswordListPathIn(shared), sharedLines, std::nullopt);
    // Optional because one row alone needs it. It must last past the command, and as a local
    // variable it is gone before cleanup() takes down the environment.
    std::optional<ImmutableFile> frozen;
    if (!writable) {
        frozen.emplace(shared);
        // Making a folder immutable depends on the file system and on rights. Where it does not
        // work the row is skipped, since the folder would still be writable.
        if (!frozen->isSet())
            QSKIP("This file system cannot make a folder immutable.");
    }
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QStringList shown = fiveLines();
    if (pendingChange) {
        // The list file cannot be replaced just now: the new line waits in the window.
        const ImmutableFile list(listPath());
        QVERIFY(list.isSet());
        // append() throws because the file cannot be replaced, yet the line stays in the list and
        // counts as one unsaved change. Six lines are therefore expected in the window from here
        // on.
        QVERIFY_THROWS_EXCEPTION(KodeskrinError, m_form->passwordList()->append({QStringLiteral("seks")}));
        QCOMPARE(m_form->passwordList()->unsavedChanges(), 1);
        shown << QStringLiteral("seks");
    }

    QList<QPair<QWidget *, QString>> asked;
    // Stands in for the folder dialog: it notes the parent and the folder it was opened at, and
    // answers at once. An empty string means that the user cancelled.
    SetFolderDialogHandler([&](QWidget *parent, const QString &, const QString &folder) {
        asked.append({parent, folder});
        return cancelled ? QString() : shared;
    });
    // Boxes from the preparation are dropped, so that those counted below come from the command
    // alone.
    m_env->boxes.clear();
    m_form->Deltmappe1->trigger();

    // Asked over the window, from the folder in use; not at all while a change waits for its list.
    using Asked = QList<QPair<QWidget *, QString>>;
    // With a change waiting, the refusal must come before the question, so the list of questions
    // is empty. The alias keeps the two halves of the conditional at one type.
    QCOMPARE(asked, (pendingChange ? Asked() : Asked{{m_form.get(), ownFolder}}));
    QCOMPARE(m_env->boxes.size(), says.isEmpty() ? 0 : 1);
    if (!says.isEmpty()) {
        const QString text = m_env->boxes.first().text;
        QVERIFY2(text.contains(says), qPrintable(text));
        // Besides the reason, the message must say which state the data folder ended in: the new
        // path if it was changed, or that it was not.
        QVERIFY2(text.contains(kept ? QStringLiteral("Datamappen er nå ") + shared
                                    : QStringLiteral("Datamappen er ikke endret.")),
                 qPrintable(text));
    }
    // One expected folder serves both checks below: the setting read afresh from the file, and the
    // path the running program uses. The two must not drift apart.
    const QString folder = kept ? shared : ownFolder;
    QCOMPARE(IniDocument(SettingsFileName()).value(QStringLiteral("FOLDERS"), QStringLiteral("data_folder")), folder);
    QCOMPARE(PasswordListPath(), PasswordListPathIn(folder));
    // After a change of folder the window shows the list found there. Otherwise it shows what it
    // had, including the line not yet written.
    QCOMPARE(m_form->passwords()->lines(), kept ? sharedLines : shown);
    // The check leaves nothing behind in the folder.
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("passordliste.txt")});
}

int main(int argc, char **argv)
{
    // Widgets and palettes need an application object, so it is made before the test object and
    // outlives it. The program's own class is used, so the windows run under the same application
    // as in real use.
    KodeskrinApplication app(argc, argv);
    TestMainForm test;
    // Returns 0 when all tests pass and something else when any fails, which becomes the exit code
    // that the test runner goes by.
    return QTest::qExec(&test, argc, argv);
}

#include "test_mainform.moc"
