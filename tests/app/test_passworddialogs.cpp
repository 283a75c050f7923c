/*
 * Drives the dialogs opened from the main window, for adding, changing, deleting, reserving and
 * spelling out passwords, and the alphabet card. Except for the card they are modal, so a test
 * first queues a script with whenShown and then gives the command, which returns when the script
 * has run and the dialog is closed. The script notes what it sees in local variables; the test
 * compares these afterwards, along with the list, LogLines, the log file and the message boxes
 * kept in m_env->boxes.
 */
#include "app/application.h"
#include "app/fonoform.h"
#include "app/hjelpform.h"
#include "app/mainform.h"
#include "app/nyttpassordform.h"
#include "app/passordstate.h"
#include "app/program.h"
#include "app/reserverform.h"
#include "app/slettpassordform.h"
#include "env/eventlog.h"
#include "env/settings.h"
#include "env/startup.h"
#include "env/textlines.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/sharedpasswordlist.h"
#include "testsupport/testenv.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Index i holds the password named i + 1, so a changed or moved line is easy to tell: index 11 is
// passord12, shown to the user as number 12. A count of 0 gives an empty list.
QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("passord%1").arg(i);
    return lines;
}

const QString user = QStringLiteral("testbruker@TESTDOMENE");

// Runs `functionAndTag` of this test program again, in a process of its own on a virtual X server
// of its own, where the window system has the selection that a middle click pastes. Returns the
// process's exit code, with what it printed in `output`; -1 when no X server could be started.
int runOnAnXServer(const QString &functionAndTag, QString *output)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return -1;
    QProcess server;
    // The server picks a free display and writes its number once it takes connections.
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray display;
    // Output can come in pieces, so this reads on until the number and its line end are in; the
    // loop also stops when the server is silent for 10 seconds or has ended.
    while (!display.endsWith('\n') && server.waitForReadyRead(10000))
        display += server.readAllStandardOutput();
    // Without a number there is no server to use; it is killed and waited for, so that no process
    // is left behind.
    if (display.trimmed().isEmpty()) {
        server.kill();
        server.waitForFinished();
        return -1;
    }
    QProcess test;
    // Setting a process environment replaces the whole of it, so the current one is copied and
    // just two values are changed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A "5" with its line end becomes ":5", the form that DISPLAY takes.
    environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
    // Overrides the platform this process runs on, so the child runs on X11 and has a selection.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    test.setProcessEnvironment(environment);
    // Errors and results come in one stream, so the caller's failure message can show both in
    // order.
    test.setProcessChannelMode(QProcess::MergedChannels);
    // Qt Test runs just the function and data row named in the argument, written as function:row.
    test.start(QCoreApplication::applicationFilePath(), {functionAndTag});
    const bool finished = test.waitForFinished(120000);
    *output = QString::fromLocal8Bit(test.readAll());
    if (!finished)
        test.kill();
    server.kill();
    server.waitForFinished();
    // A crash or a timeout counts as 1, to keep it apart from the -1 that makes the caller skip
    // the test.
    return finished && test.exitStatus() == QProcess::NormalExit ? test.exitCode() : 1;
}

} // namespace

class TestPasswordDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newPasswordIsAppendedSelectedAndLogged();
    void generatedPasswordFillsTheBoxAndIsStored();
    void changePasswordInPlace();
    void unchangedTextLogsNothingAndCancelChangesNothing();
    void marksFollowEveryKeystroke();
    void textStoredAsLineBreakIsRefused();
    void deleteNeedsTheTickAndBlanksTheLine();
    void deletionLineSurvivesLogView();
    void deletionLineKeepsTheFilesEncoding();
    void deletionWithUnwritableLogChangesNothing();
    void reserve_data();
    void reserve();
    void reserveKeepsItsTexts();
    void doubleClickSpellsTheLine();
    void alphabetCardSitsLeftWithoutBlocking();
    void numberTakenMeanwhileIsNamed();
    void selectingInTheBoxKeepsItOffTheSelection_data();
    void selectingInTheBoxKeepsItOffTheSelection();

private:
    // Runs `drive` once `dialog` is up (modal), after the handler that opens it was started.
    void whenShown(QDialog *dialog, std::function<void()> drive);
    void showMainWithLines(const QStringList &lines);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<TMainForm> m_form;
};

void TestPasswordDialogs::init()
{
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    StartEnvironment({});
    LoggingEnabled = true;
    // LogLines is global and the tests compare the whole of it, so nothing from the start-up or an
    // earlier test may be left there.
    LogLines.clear();
    m_form = CreateProgramWindows();
}

void TestPasswordDialogs::cleanup()
{
    // The windows go before the environment they were built in.
    m_form.reset();
    m_env.reset();
}

void TestPasswordDialogs::whenShown(QDialog *dialog, std::function<void()> drive)
{
    // The zero timer fires once an event loop runs, which is the dialog's own modal loop; hence
    // whenShown is called before the command that opens the dialog. The script itself is held by
    // copy, but what it captures by reference belongs to the test function, which is still waiting
    // inside the command when the script runs.
    QTimer::singleShot(0, dialog, [dialog, drive] {
        // If the window does not come up, the script is skipped, and rejecting ends the modal loop
        // that would otherwise hold the test.
        if (!QTest::qWaitForWindowExposed(dialog)) {
            dialog->reject();
            return;
        }
        drive();
        // Whatever the checks above did, the modal loop must end.
        if (dialog->isVisible())
            dialog->reject();
    });
}

void TestPasswordDialogs::showMainWithLines(const QStringList &lines)
{
    // The lines go straight into the model; no list file is written here.
    m_form->passwords()->setLines(lines);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestPasswordDialogs::newPasswordIsAppendedSelectedAndLogged()
{
    showMainWithLines(numberedLines(11));
    // A number that was in the box before must still be there after the new password has been
    // added.
    m_form->NrEdit->setText(QStringLiteral("4"));
    TNyttPassordForm *dialog = m_form->nyttPassordForm();
    QString shownNumber;
    whenShown(dialog, [&] {
        // Read while the dialog is open: 11 lines make the next number 12, which is stored at
        // index 11.
        shownNumber = dialog->PassordNrLabel->text();
        QTest::keyClicks(dialog->PassordEdit, QStringLiteral("Nytt-passord9"));
        QTest::keyClick(dialog->PassordEdit, Qt::Key_Return);
    });
    // The dialog runs inside this click, so the checks below come after it has closed.
    QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(shownNumber, QStringLiteral("12"));
    QCOMPARE(PassordModus, 0);
    QCOMPARE(m_form->passwords()->lineCount(), 12);
    QCOMPARE(m_form->passwords()->line(11), QStringLiteral("Nytt-passord9"));
    QCOMPARE(m_form->selectedIndex(), 11);
    QCOMPARE(m_form->NrEdit->text(), QStringLiteral("4"));
    QCOMPARE(LogLines, QStringList{QStringLiteral("16.12.2026 10:11:12 Nytt passord [12]: opprettet av ") + user});
}

void TestPasswordDialogs::generatedPasswordFillsTheBoxAndIsStored()
{
    showMainWithLines(numberedLines(2));
    SelectStandardSection();
    // Written before the dialog is opened, so both generated passwords must have 24 characters.
    WriteSettingString(QStringLiteral("GenererLengde"), QStringLiteral("24"));
    TNyttPassordForm *dialog = m_form->nyttPassordForm();
    QString first, second;
    bool everyMarkTicked = false;
    whenShown(dialog, [&] {
        // Each click makes another password.
        QTest::mouseClick(dialog->LagPassordBtn, Qt::LeftButton);
        first = dialog->PassordEdit->text();
        QTest::mouseClick(dialog->LagPassordBtn, Qt::LeftButton);
        // Both clicks fill the same box, and the text standing there at OK is what gets stored:
        // the second password ends up at index 2 and is logged as number 3.
        second = dialog->PassordEdit->text();
        // A generated password has to set the marks just as typing does, so the box's text and the
        // marks agree.
        everyMarkTicked = dialog->CheckBox1->isChecked() && dialog->CheckBox2->isChecked() &&
                          dialog->CheckBox3->isChecked() && dialog->CheckBox4->isChecked() &&
                          dialog->CheckBox5->isChecked();
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(first.size(), 24);
    QCOMPARE(second.size(), 24);
    QVERIFY(first != second);
    QVERIFY(everyMarkTicked);
    QCOMPARE(m_form->passwords()->line(2), second);
    QCOMPARE(LogLines, QStringList{QStringLiteral("16.12.2026 10:11:12 Nytt passord [3]: opprettet av ") + user});
}

void TestPasswordDialogs::changePasswordInPlace()
{
    showMainWithLines(numberedLines(20));
    m_form->selectLine(11);
    TNyttPassordForm *dialog = m_form->nyttPassordForm();
    bool wholeTextSelected = false;
    whenShown(dialog, [&] {
        // Noted before typing: had the old text not been selected, the new text would be added to
        // it rather than replace it.
        wholeTextSelected = dialog->PassordEdit->selectedText() == QStringLiteral("passord12");
        // Typing replaces the selected old text.
        QTest::keyClicks(dialog->PassordEdit, QStringLiteral("byttet"));
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    m_form->Vis1->trigger();
    QVERIFY(wholeTextSelected);
    QStringList expected = numberedLines(20);
    expected[11] = QStringLiteral("byttet");
    QCOMPARE(m_form->passwords()->lines(), expected);
    QCOMPARE(m_form->selectedIndex(), 11);
    QCOMPARE(LogLines, QStringList{QStringLiteral("16.12.2026 10:11:12 Passord [12]endret av ") + user});
    // Neither the new nor the old text may be in the log, only the number and the user.
    QVERIFY(!LogLines.first().contains(QStringLiteral("byttet")));
    QVERIFY(!LogLines.first().contains(QStringLiteral("passord12")));
}

void TestPasswordDialogs::unchangedTextLogsNothingAndCancelChangesNothing()
{
    showMainWithLines(numberedLines(3));
    m_form->selectLine(1);
    TNyttPassordForm *dialog = m_form->nyttPassordForm();
    // Three openings in a row: Enter with the old text untouched, Escape after typing, and a new
    // password left empty. Only the last one changes the list, and none of them may log.
    whenShown(dialog, [&] { QTest::keyClick(dialog->PassordEdit, Qt::Key_Enter); });
    m_form->Vis1->trigger();
    whenShown(dialog, [&] {
        QTest::keyClicks(dialog->PassordEdit, QStringLiteral("forkastet"));
        QTest::keyClick(dialog->PassordEdit, Qt::Key_Escape);
    });
    m_form->Vis1->trigger();
    // An empty new password is stored, selected, and not logged: nothing changed from the start.
    whenShown(dialog, [&] { QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton); });
    m_form->pne1->trigger(); // no list file yet: the list stays
    QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
    QStringList expected = numberedLines(3);
    // The empty password is appended as the fourth line, so index 3 ends up selected.
    expected << QString();
    QCOMPARE(m_form->passwords()->lines(), expected);
    QCOMPARE(m_form->selectedIndex(), 3);
    QVERIFY(LogLines.isEmpty());
}

void TestPasswordDialogs::marksFollowEveryKeystroke()
{
    showMainWithLines({});
    TNyttPassordForm *dialog = m_form->nyttPassordForm();
    // One entry per key: eight for the characters and a ninth for the backspace.
    QList<QList<bool>> seen;
    const auto marks = [dialog] {
        return QList<bool>{dialog->CheckBox1->isChecked(), dialog->CheckBox2->isChecked(),
                           dialog->CheckBox3->isChecked(), dialog->CheckBox4->isChecked(),
                           dialog->CheckBox5->isChecked()};
    };
    whenShown(dialog, [&] {
        // The text brings one new thing at a time: a small letter, a capital, a digit, a sign, and
        // then plain letters up to eight characters.
        for (const QChar c : QStringLiteral("aB1#xyzw")) {
            QTest::keyClicks(dialog->PassordEdit, QString(c));
            seen << marks();
        }
        QTest::keyClick(dialog->PassordEdit, Qt::Key_Backspace);
        seen << marks();
        // The marks only show a state; the user can neither tick them nor reach them with Tab.
        QVERIFY(!dialog->CheckBox1->isEnabled());
        QCOMPARE(dialog->CheckBox1->focusPolicy(), Qt::NoFocus);
    });
    m_form->Nyttpassord1Click();
    QCOMPARE(seen.size(), 9);
    QCOMPARE(seen[0], (QList<bool>{true, false, false, false, false}));
    QCOMPARE(seen[1], (QList<bool>{true, true, false, false, false}));
    QCOMPARE(seen[3], (QList<bool>{true, true, true, true, false}));
    // The fifth mark follows the length: it is off with the four characters "aB1#", on with all
    // eight, and off again with the seven left after the backspace.
    QCOMPARE(seen[7], (QList<bool>{true, true, true, true, true}));
    QCOMPARE(seen[8], (QList<bool>{true, true, true, true, false}));
}

void TestPasswordDialogs::textStoredAsLineBreakIsRefused()
{
    showMainWithLines(numberedLines(2));
    TNyttPassordForm *dialog = m_form->nyttPassordForm();
    bool stillOpen = false;
    QString kept;
    whenShown(dialog, [&] {
        // A tab in first place is stored as LF and would split the line in the file.
        dialog->PassordEdit->setText(QStringLiteral("\tabc"));
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        // Noted right after the click, since whenShown rejects a dialog that is still open when
        // the script ends.
        stillOpen = dialog->isVisible();
        kept = dialog->PassordEdit->text();
    });
    QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
    QVERIFY(stillOpen);
    QCOMPARE(kept, QStringLiteral("\tabc"));
    QCOMPARE(m_form->passwords()->lines(), numberedLines(2));
    QCOMPARE(m_env->boxes.size(), 1);
    QCOMPARE(m_env->boxes.first().caption, QStringLiteral("FEIL"));
    // Places count from 1 in the message: the tab at index 0 is place 1.
    QCOMPARE(m_env->boxes.first().text,
             QStringLiteral("Tegnet på plass 1 ville bli et linjeskift i passordlisten og kan ikke lagres."));
    QVERIFY(LogLines.isEmpty());
}

void TestPasswordDialogs::deleteNeedsTheTickAndBlanksTheLine()
{
    showMainWithLines(numberedLines(20));
    m_form->selectLine(6);
    TSlettPassordForm *dialog = m_form->slettPassordForm();
    QStringList states;
    const auto state = [dialog] {
        // The bool is put in as a number, so the text ends with ja:0 or ja:1.
        return QStringLiteral("%1 ja:%2").arg(dialog->Label1->text()).arg(dialog->BitBtn1->isEnabled());
    };
    // First opening: tick, untick, then leave with Enter (the focus is on "&Nei").
    whenShown(dialog, [&] {
        states << state();
        QTest::mouseClick(dialog->CheckBox1, Qt::LeftButton);
        states << state();
        QTest::mouseClick(dialog->CheckBox1, Qt::LeftButton);
        states << state();
        // The box is left ticked when Escape closes the dialog, so the second opening shows that
        // the tick is not carried over.
        QTest::mouseClick(dialog->CheckBox1, Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(m_form->SpeedButton2, Qt::LeftButton);
    QCOMPARE(m_form->passwords()->lines(), numberedLines(20));
    // Second opening starts afresh; "Ja" after the tick blanks line 7.
    whenShown(dialog, [&] {
        states << state();
        QTest::mouseClick(dialog->CheckBox1, Qt::LeftButton);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    m_form->Slettpassord2->trigger();
    const QString label = QStringLiteral("Vil du virkelig slette passord nr.: 7");
    // The button follows the tick both ways; the fourth entry is from the second opening, before
    // its first click.
    QCOMPARE(states, (QStringList{label + " ja:0", label + " ja:1", label + " ja:0", label + " ja:0"}));
    QStringList expected = numberedLines(20);
    // The line is overwritten and not removed, so the passwords after it keep their numbers.
    expected[6] = QStringLiteral("--");
    QCOMPARE(m_form->passwords()->lines(), expected);
    QCOMPARE(m_form->selectedIndex(), 6);
    // Read without opening the log view first: the deletion must be in the file by the time the
    // command has returned.
    const QByteArray file = readBytes(LogFileName);
    QCOMPARE(file, ("16.12.2026 10:11:12 PASSORD [7]: SLETTET AV " + user + "\r\n").toUtf8());
}

void TestPasswordDialogs::deletionLineSurvivesLogView()
{
    // Logging is off: the deletion is recorded all the same, and stays after "Vis loggfil".
    LoggingEnabled = false;
    showMainWithLines(numberedLines(3));
    m_form->selectLine(0);
    TSlettPassordForm *dialog = m_form->slettPassordForm();
    whenShown(dialog, [&] {
        QTest::mouseClick(dialog->CheckBox1, Qt::LeftButton);
        QTest::keyClick(dialog->BitBtn1, Qt::Key_Space);
    });
    m_form->SpeedButton2Click();
    QCOMPARE(m_form->passwords()->line(0), QStringLiteral("--"));
    m_form->Visloggfil1->trigger();
    // The whole file is compared, so the log view may neither drop the line nor add another one.
    QCOMPARE(readBytes(LogFileName), ("16.12.2026 10:11:12 PASSORD [1]: SLETTET AV " + user + "\r\n").toUtf8());
    QCOMPARE(m_env->shellOpens.size(), 1);
}

void TestPasswordDialogs::deletionLineKeepsTheFilesEncoding()
{
    showMainWithLines(numberedLines(3));
    // An existing log in UTF-16LE, with a letter outside ASCII; a line appended in another
    // encoding would leave a file that no single encoding can read.
    writeTextFile(LogFileName, {QStringLiteral("16.12.2026 09:00:00 før")}, TextEncoding::Utf16LE);
    m_form->selectLine(2);
    TSlettPassordForm *dialog = m_form->slettPassordForm();
    whenShown(dialog, [&] {
        QTest::mouseClick(dialog->CheckBox1, Qt::LeftButton);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    m_form->SpeedButton2Click();
    TextFile file;
    // The result 0 means the file was read; the encoding found there must be the one it had before
    // the deletion.
    QCOMPARE(readTextFile(LogFileName, file), 0);
    QCOMPARE(file.encoding, TextEncoding::Utf16LE);
    QCOMPARE(file.lines, (QStringList{QStringLiteral("16.12.2026 09:00:00 før"),
                                      QStringLiteral("16.12.2026 10:11:12 PASSORD [3]: SLETTET AV ") + user}));
}

void TestPasswordDialogs::deletionWithUnwritableLogChangesNothing()
{
    showMainWithLines(numberedLines(3));
    // Nothing in this test makes the folder, so the log file cannot be created in it.
    LogFileName = m_env->root() + QStringLiteral("borte/logg.log");
    m_form->selectLine(1);
    TSlettPassordForm *dialog = m_form->slettPassordForm();
    whenShown(dialog, [&] {
        QTest::mouseClick(dialog->CheckBox1, Qt::LeftButton);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    m_form->SpeedButton2Click();
    QVERIFY(!dialog->isVisible());
    // A password is blanked only when its deletion can be recorded: here the list stays as it was,
    // one message is shown and the dialog closes.
    QCOMPARE(m_form->passwords()->lines(), numberedLines(3));
    QCOMPARE(m_env->boxes.size(), 1);
    QVERIFY(LogLines.isEmpty());
}

void TestPasswordDialogs::reserve_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("expectedLines");
    QTest::addColumn<QString>("expectedNumberBox");
    QTest::addColumn<int>("expectedBoxes");
    // Forty lines and ten more make 50, and the number box shows the first new one, 41. The last
    // column counts the message boxes.
    QTest::addRow("10 after 40") << 40 << QStringLiteral("10") << 50 << QStringLiteral("41") << 0;
    QTest::addRow("3 into empty") << 0 << QStringLiteral("3") << 3 << QStringLiteral("1") << 0;
    // Zero is taken as nothing to do and gives no message, while the rows below give one.
    QTest::addRow("zero") << 5 << QStringLiteral("0") << 5 << QStringLiteral("vekk") << 0;
    QTest::addRow("not a number") << 5 << QStringLiteral("ti") << 5 << QStringLiteral("vekk") << 1;
    QTest::addRow("empty") << 5 << QString() << 5 << QStringLiteral("vekk") << 1;
    QTest::addRow("negative") << 5 << QStringLiteral("-2") << 5 << QStringLiteral("vekk") << 1;
    QTest::addRow("too many") << 5 << QStringLiteral("1000001") << 5 << QStringLiteral("vekk") << 1;
}

void TestPasswordDialogs::reserve()
{
    QFETCH(int, lines);
    QFETCH(QString, count);
    QFETCH(int, expectedLines);
    QFETCH(QString, expectedNumberBox);
    QFETCH(int, expectedBoxes);
    showMainWithLines(numberedLines(lines));
    if (lines > 1)
        m_form->selectLine(1);
    // A text that is no number: if it is still there afterwards, the command did not touch the
    // number box.
    m_form->NrEdit->setText(QStringLiteral("vekk"));
    TReserverForm *dialog = m_form->reserverForm();
    bool closed = false;
    whenShown(dialog, [&] {
        dialog->ResAntEdit->clear();
        QTest::keyClicks(dialog->ResAntEdit, count);
        QTest::keyClick(dialog->ResAntEdit, Qt::Key_Return);
        // Noted before whenShown could reject the dialog itself; a bad count must close it as
        // well, after the message.
        closed = !dialog->isVisible();
    });
    QTest::mouseClick(m_form->SpeedButton6, Qt::LeftButton);
    QVERIFY(closed);
    QCOMPARE(m_form->passwords()->lineCount(), expectedLines);
    QCOMPARE(m_form->NrEdit->text(), expectedNumberBox);
    QCOMPARE(m_env->boxes.size(), expectedBoxes);
    if (expectedLines > lines) {
        // The first added line is selected: with 40 lines before, that is index 40, password
        // number 41.
        QCOMPARE(m_form->selectedIndex(), lines);
        for (int i = lines; i < expectedLines; ++i)
            QCOMPARE(m_form->passwords()->line(i), QStringLiteral("-- reservert"));
    } else {
        // Nothing was added, so the selection made before the dialog must still stand.
        QCOMPARE(m_form->selectedIndex(), lines > 1 ? 1 : -1);
    }
}

void TestPasswordDialogs::reserveKeepsItsTexts()
{
    showMainWithLines(numberedLines(2));
    TReserverForm *dialog = m_form->reserverForm();
    QStringList seen;
    whenShown(dialog, [&] {
        // Typed without clearing first, so the count box has to be empty at the first opening.
        QTest::keyClicks(dialog->ResAntEdit, QStringLiteral("2"));
        dialog->ResEdit->clear();
        QTest::keyClicks(dialog->ResEdit, QStringLiteral("ledig"));
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    m_form->Reserverpassord1->trigger();
    // A placeholder stored with a line break is refused and the dialog stays open with its text.
    whenShown(dialog, [&] {
        // The same dialog object is opened again, and both boxes must hold what was typed the
        // first time.
        seen << dialog->ResAntEdit->text() << dialog->ResEdit->text();
        dialog->ResEdit->setText(QStringLiteral("\t"));
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        seen << (dialog->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
    });
    m_form->Reserverpassord1->trigger();
    QCOMPARE(seen, (QStringList{QStringLiteral("2"), QStringLiteral("ledig"), QStringLiteral("open")}));
    // Two lines come from the first opening; the refused tab added none.
    QCOMPARE(m_form->passwords()->lines(), (QStringList{QStringLiteral("passord1"), QStringLiteral("passord2"),
                                                        QStringLiteral("ledig"), QStringLiteral("ledig")}));
    QCOMPARE(m_env->boxes.size(), 1);
}

void TestPasswordDialogs::doubleClickSpellsTheLine()
{
    showMainWithLines({QStringLiteral("første"), QStringLiteral("Ab1")});
    TFonoForm *dialog = m_form->fonoForm();
    QStringList shown;
    whenShown(dialog, [&] {
        for (int i = 0; i < dialog->FonoListe->count(); ++i)
            shown << dialog->FonoListe->item(i)->text();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QListView *list = m_form->PassordListe;
    const QPoint line2 = list->visualRect(m_form->passwords()->index(1)).center();
    // A double click as the window system delivers it: press, release, then the double-click press.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, line2);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, line2);
    // The spelling dialog runs inside this event, so the script is done when the call returns.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, line2);
    // The dialog lists the password, an empty line, and then one entry for each character: A gives
    // "stor Alfa", b gives "Bravo" and 1 gives "tallet En".
    QCOMPARE(shown, (QStringList{QStringLiteral("Ab1"), QString(), QStringLiteral("stor Alfa"), QStringLiteral("Bravo"),
                                 QStringLiteral("tallet En")}));
}

void TestPasswordDialogs::alphabetCardSitsLeftWithoutBlocking()
{
    showMainWithLines(numberedLines(3));
    // Makes room to the left of the window, where the card has to fit.
    m_form->move(400, 100);
    // The card has no modal loop, so this click returns while it is open and no script needs to be
    // queued.
    QTest::mouseClick(m_form->SpeedButton3, Qt::LeftButton);
    THjelpForm *card = m_form->hjelpForm();
    QVERIFY(QTest::qWaitForWindowExposed(card));
    QVERIFY(!card->isModal());
    // QRect::right() is the last pixel column inside the frame, so adding 1 gives the column where
    // the main window must start.
    QCOMPARE(card->frameGeometry().right() + 1, m_form->frameGeometry().left());
    QCOMPARE(card->Memo1->toPlainText().split(QLatin1Char('\n')).size(), 29);
    // The main window still takes the user's clicks while the card is open.
    const QPoint line2 = m_form->PassordListe->visualRect(m_form->passwords()->index(1)).center();
    QTest::mouseClick(m_form->PassordListe->viewport(), Qt::LeftButton, {}, line2);
    QCOMPARE(m_form->NrEdit->text(), QStringLiteral("2"));
    // Closed by the user and opened again with Ctrl+F1, still beside the main window.
    card->close();
    // Another position shows that the card is placed anew when it is opened again, not where it
    // stood before.
    m_form->move(500, 120);
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QTest::keyClick(m_form.get(), Qt::Key_F1, Qt::ControlModifier);
    QVERIFY(card->isVisible());
    QCOMPARE(card->frameGeometry().right() + 1, m_form->frameGeometry().left());
}

void TestPasswordDialogs::numberTakenMeanwhileIsNamed()
{
    // The list file holds 18 passwords; the dialog opens for number 19.
    SavePasswordList(PasswordListPath(), numberedLines(18), std::nullopt);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_form->passwords()->lineCount(), 18);
    m_form->activateWindow();
    // Ctrl+N is sent to the list below, so the list has to have the focus first.
    m_form->PassordListe->setFocus();
    QTRY_VERIFY(m_form->PassordListe->hasFocus());
    TNyttPassordForm *dialog = m_form->nyttPassordForm();
    QString shownNumber;
    int boxesWhileOpen = -1;
    whenShown(dialog, [&] {
        shownNumber = dialog->PassordNrLabel->text();
        // Meanwhile another copy of the program adds a password to the same list.
        SharedPasswordList other;
        // A second list object on the same file plays the other copy; its append must return 18,
        // the index of password number 19.
        other.open(PasswordListPath());
        QCOMPARE(other.append({QStringLiteral("fra-en-annen")}), 18);
        QTest::keyClicks(dialog->PassordEdit, QStringLiteral("Mitt-nye-passord7"));
        QTest::keyClick(dialog->PassordEdit, Qt::Key_Return);
        // Counted inside the script, so the message has to come while the Return key is handled,
        // not after the command has finished.
        boxesWhileOpen = int(m_env->boxes.size());
    });
    QTest::keyClick(m_form->PassordListe, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(shownNumber, QStringLiteral("19"));
    // Stored after the other one, said so with the number it got, and that line selected.
    QCOMPARE(m_form->passwords()->lineCount(), 20);
    QCOMPARE(m_form->passwords()->line(18), QStringLiteral("fra-en-annen"));
    QCOMPARE(m_form->passwords()->line(19), QStringLiteral("Mitt-nye-passord7"));
    QCOMPARE(m_form->selectedIndex(), 19);
    QCOMPARE(boxesWhileOpen, 1);
    QCOMPARE(m_env->boxes.size(), 1);
    QCOMPARE(m_env->boxes.first().text,
             QStringLiteral("Passordet er lagret som nr. 20, ikke nr. 19: en annen kopi av programmet la til passord i "
                            "listen mens dette vinduet var åpent."));
    QVERIFY(!m_env->boxes.first().text.contains(QStringLiteral("Mitt-nye-passord7")));
    QCOMPARE(LogLines.last(), QStringLiteral("16.12.2026 10:11:12 Nytt passord [20]: opprettet av ") + user);
    // Read from the file again and not from the model; value() gives an empty text for a missing
    // index, so a list that is too short fails the comparison without an out-of-range access.
    QCOMPARE(LoadPasswordList(PasswordListPath())->lines.value(19), QStringLiteral("Mitt-nye-passord7"));

    // With no other change in between, the number shown is the number given, and nothing is said.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Emptied so that the number from the first opening cannot pass for the new one; 20 lines now
    // make the next number 21.
    shownNumber.clear();
    whenShown(dialog, [&] {
        shownNumber = dialog->PassordNrLabel->text();
        QTest::keyClicks(dialog->PassordEdit, QStringLiteral("enda-ett"));
        QTest::keyClick(dialog->PassordEdit, Qt::Key_Return);
    });
    QTest::keyClick(m_form->PassordListe, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(shownNumber, QStringLiteral("21"));
    QCOMPARE(m_form->selectedIndex(), 20);
    // Still just the one message box from the first opening.
    QCOMPARE(m_env->boxes.size(), 1);
}

void TestPasswordDialogs::selectingInTheBoxKeepsItOffTheSelection_data()
{
    QTest::addColumn<QString>("how");
    // Qt Test turns a plain literal into the QString that the column holds.
    QTest::newRow("Ctrl+A") << "Ctrl+A";
    QTest::newRow("Shift+Home") << "Shift+Home";
    QTest::newRow("Shift+Ctrl+Left") << "Shift+Ctrl+Left";
    QTest::newRow("mouse drag") << "mouse drag";
    QTest::newRow("double click") << "double click";
}

void TestPasswordDialogs::selectingInTheBoxKeepsItOffTheSelection()
{
    QFETCH(QString, how);
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The child process runs where there is a selection and goes past this block, so it does the
    // real steps and starts no child of its own.
    if (!clipboard->supportsSelection()) {
        // This platform has no such selection (offscreen): the same case runs on a virtual X server.
        QString output;
        const int exitCode = runOnAnXServer(
            QStringLiteral("selectingInTheBoxKeepsItOffTheSelection:") + QTest::currentDataTag(), &output);
        if (exitCode == -1)
            QSKIP("No virtual X server (Xvfb) to run on");
        QVERIFY2(exitCode == 0, qPrintable(output));
        // An exit code of 0 can also come from a skipped test, so the output has to show that the
        // case passed.
        QVERIFY2(
            output.contains(QStringLiteral("PASS   : TestPasswordDialogs::selectingInTheBoxKeepsItOffTheSelection")),
            qPrintable(output));
        return;
    }

    // The space and the hyphen divide the text into words, so a double click or Shift+Ctrl+Left
    // can select just a part of it.
    const QString password = QStringLiteral("Hemmelig ord-42");
    showMainWithLines({QStringLiteral("annet"), password});
    m_form->selectLine(1);
    // What another program (here: this one, standing in for it) has on the selection before.
    const QString before = QStringLiteral("noe helt annet");
    clipboard->setText(before, QClipboard::Selection);
    QCOMPARE(clipboard->text(QClipboard::Selection), before);

    TNyttPassordForm *dialog = m_form->nyttPassordForm();
    QString selected;
    QString onSelection;
    whenShown(dialog, [&] {
        QLineEdit *edit = dialog->PassordEdit;
        QCOMPARE(edit->text(), password);
        // The dialog opens with the whole text selected, so that is undone and the cursor put at
        // the end, where the Shift keys have text to their left.
        edit->deselect();
        edit->end(false);
        // Both points are 4 pixels in from an edge and halfway down, so the drag starts at the
        // beginning of the text and crosses it.
        const QPoint left(4, edit->height() / 2);
        const QPoint right(edit->width() - 4, edit->height() / 2);
        if (how == QLatin1String("Ctrl+A")) {
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        } else if (how == QLatin1String("Shift+Home")) {
            QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
        } else if (how == QLatin1String("Shift+Ctrl+Left")) {
            QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
        } else if (how == QLatin1String("mouse drag")) {
            QTest::mousePress(edit, Qt::LeftButton, {}, left);
            QTest::mouseMove(edit, right);
            QTest::mouseRelease(edit, Qt::LeftButton, {}, right);
        } else {
            QTest::mouseDClick(edit, Qt::LeftButton, {}, left);
            QTest::mouseRelease(edit, Qt::LeftButton, {}, left);
        }
        // Read before Escape, while the text is still selected and the dialog open.
        selected = edit->selectedText();
        onSelection = clipboard->text(QClipboard::Selection);
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    m_form->Vis1->trigger();
    // The text was selected in the box, and stayed there.
    QVERIFY2(!selected.isEmpty() && password.contains(selected), qPrintable(selected));
    // Looks for the selected part and not the whole password, since a single word on the selection
    // is already too much. An empty text would be found in anything, which is why the check above
    // demands that something was selected.
    QVERIFY2(!onSelection.contains(selected), qPrintable(onSelection));
    // Checked once more after the dialog has closed, in case the closing put the text there.
    QVERIFY(!clipboard->text(QClipboard::Selection).contains(selected));
    QCOMPARE(m_form->passwords()->line(1), password);
}

int main(int argc, char **argv)
{
    // Widgets and the clipboard need an application object, so it is made before the test object
    // and outlives it.
    KodeskrinApplication app(argc, argv);
    TestPasswordDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_passworddialogs.moc"
