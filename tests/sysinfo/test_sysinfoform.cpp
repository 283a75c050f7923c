// The system information dialog driven through the main window ("Systeminformasjon", F1) with real
// key and mouse events: its pages and texts, the values it reads from a controlled environment, its
// links through the recording shell, the report page's preview and printout, the desktop shortcut,
// and the hidden lock-down switches against a made-up desktop.
#include "app/application.h"
#include "app/mainform.h"
#include "app/program.h"
#include "env/common.h"
#include "env/eventlog.h"
#include "env/housekeeping.h"
#include "env/machinefacts.h"
#include "env/settings.h"
#include "env/shellopen.h"
#include "env/startup.h"
#include "platform/memorystatus.h"
#include "platform/registry.h"
#include "print/printform.h"
#include "print/testpage.h"
#include "print/utskrift.h"
#include "recordingdesktopshell.h"
#include "sysinfo/sysinfofacts.h"
#include "sysinfo/sysinfoform.h"
#include "testsupport/testenv.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

const QColor navy(0x00, 0x00, 0x80);

// Hidden windows are in topLevelWidgets() too, so the count covers dialogs that exist, not just
// those in view. A count of 0 after closing therefore shows that the dialog object was destroyed,
// not merely hidden.
int openDialogs()
{
    int count = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        count += qobject_cast<TSysInfoForm *>(window) != nullptr;
    return count;
}

// Runs an external program to its end and returns its standard output. A tool that is not
// installed gives an empty string rather than an error, so the callers' contains() checks then
// fail. The machine that runs the tests needs pdfinfo and pdftotext on its path.
QString pdfOutput(const char *tool, const QStringList &arguments)
{
    QProcess process;
    process.start(QString::fromLatin1(tool), arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Qt Test runs init(), the test and cleanup() for each data row, so the rows share no window,
// registry or folder. A test first arranges the surroundings, then calls start(), then passes its
// checks to withDialog(), and afterwards looks at what the recorders hold. A failed QVERIFY or
// QCOMPARE leaves just the function or lambda it stands in, so checks after a withDialog() call
// still run when one inside it has failed.
class TestSysInfoForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void design();
    void fixedTexts_data();
    void fixedTexts();
    void values_data();
    void values();
    void parameters_data();
    void parameters();
    void links_data();
    void links();
    void logLinkWritesTheLogFirst_data();
    void logLinkWritesTheLogFirst();
    void previewTakesInputBesideTheDialog_data();
    void previewTakesInputBesideTheDialog();
    void printsTheTestPage();
    void logoWritesTheDesktopShortcut_data();
    void logoWritesTheDesktopShortcut();
    void everyOpeningStartsAfresh();
    void keyboardAndScreenReaderReachOnlyTheSixPages();
    void switches_data();
    void switches();

private:
    // Settings files, environment variables and registry values that the program should find from
    // the beginning must be in place before this call. The main window and the global PrintForm
    // are used only after it.
    void start(const QStringList &arguments = {});
    // Opens the dialog with F1 in the main window and runs `drive` on it while it is open; the
    // dialog is closed with "Lukk" afterwards, if `drive` has not closed it.
    void withDialog(const std::function<void(TSysInfoForm &)> &drive);
    // Brings the page that holds `widget` to the front and clicks the widget.
    static void click(TSysInfoForm &dialog, QWidget *widget);
    // For widgets on the tab pages and on the hidden TabSheet6. A widget elsewhere in the dialog,
    // such as the heading or the logo, leaves the page in front unchanged.
    static void showPageOf(TSysInfoForm &dialog, QWidget *widget);
    QString expand(QString text) const;

    // Gives the folders the program works in and collects what would otherwise reach the user:
    // boxes holds the message boxes and shellOpens the shell calls. Null outside a test, also
    // while the _data functions run. The paths from root(), appDataBase() and workFolder() end in
    // a slash, so names are appended directly.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<ScopedEnvironmentVariable> m_windir;
    std::unique_ptr<ScopedEnvironmentVariable> m_systemRoot;
    // The platform layer gets the bare pointer, while this class keeps the ownership. The pointer
    // must be withdrawn before the object goes.
    std::unique_ptr<RecordingDesktopShell> m_shell;
    // Owned here and lent out in the same way as m_shell. Tests write values into it before the
    // dialog reads them.
    std::unique_ptr<platform::MemoryRegistry> m_registry;
    // Total memory in bytes, then the load in percent. The platform layer holds the address of
    // this member, so assigning to it changes what the next opening of the dialog shows, without a
    // new start().
    platform::MemoryStatus m_memory{2147483648, 37};
    // Null until start() has run. The tests use it as the target of F1 and as the window the
    // preview belongs to.
    std::unique_ptr<TMainForm> m_form;
};

void TestSysInfoForm::init()
{
    // Comes first, because the paths below are built from its root().
    m_env = std::make_unique<TestEnvironment>();
    // A Windows folder with the folder of the hosts file, as on Windows.
    const QString windows = m_env->root() + QStringLiteral("windows");
    QDir().mkpath(windows + QStringLiteral("/system32/drivers/etc"));
    // Points the program at the made-up folder, so the expected paths are known and do not depend
    // on the machine. values() lays its own WINDIR over this one for the length of a test.
    m_windir = std::make_unique<ScopedEnvironmentVariable>("WINDIR", QFile::encodeName(windows));
    m_systemRoot = std::make_unique<ScopedEnvironmentVariable>("SystemRoot", QFile::encodeName(windows));
    m_shell = std::make_unique<RecordingDesktopShell>();
    m_shell->addWindowsShell();
    platform::setDesktopShellForTests(m_shell.get());
    // Set again here, because values() and everyOpeningStartsAfresh() change it and the test
    // object lives through the whole run.
    m_memory = {2147483648, 37};
    platform::setMemoryStatusForTests(&m_memory);
    m_registry = std::make_unique<platform::MemoryRegistry>();
    platform::setRegistryForTests(m_registry.get());
    // An empty list is also an override: the dialog then reports no parameters, even when the test
    // program itself was started with some. cleanup() passes nullopt to take the override away.
    SetProgramParametersForTests(QStringList());
}

// Also runs after a failed test, so it must cope with one that stopped early, for instance before
// start(), when m_form is still null.
void TestSysInfoForm::cleanup()
{
    m_form.reset();
    SetProgramParametersForTests(std::nullopt);
    platform::setMemoryStatusForTests(nullptr);
    platform::setDesktopShellForTests(nullptr);
    platform::setRegistryForTests(nullptr);
    // The handler set in previewTakesInputBesideTheDialog() refers to a local variable of that
    // test, which no longer exists here. Leaving it installed would let a later beep write to dead
    // memory.
    SetBeepHandler(nullptr);
    // The print engine is global and two tests replace its PageProc, so it has to be put back
    // before the next test.
    ResetPrintEngine();
    // A global text that would otherwise carry over into the next test in this process.
    SysInfoHeading.clear();
    // The reverse of the order in init(), so each variable is restored before the environment it
    // was set in goes away.
    m_systemRoot.reset();
    m_windir.reset();
    m_env.reset();
    m_registry.reset();
    m_shell.reset();
}

// The arguments go to StartEnvironment() and are separate from the list the dialog shows, which
// comes from SetProgramParametersForTests().
void TestSysInfoForm::start(const QStringList &arguments)
{
    LogModuleStart();
    StartEnvironment(arguments);
    m_form = CreateProgramWindows();
    m_form->show();
    // The window must be on screen before withDialog() can make it active. A failure here leaves
    // start() but not the test that called it.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

// The key press that opens the dialog does not return until the dialog has closed, so the work on
// the dialog has to be queued beforehand. The queued function runs inside the dialog's own event
// loop, calls drive, closes the dialog and thereby lets the key press return. References captured
// by drive stay valid, since all of this happens within the call.
void TestSysInfoForm::withDialog(const std::function<void(TSysInfoForm &)> &drive)
{
    // The shortcut acts in the active window; the offscreen system gives nothing the focus back
    // when a dialog closes.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Stays false when F1 brings up no dialog of this type. Without it such a run would pass with
    // none of the checks in drive carried out.
    bool opened = false;
    // A zero timer fires as soon as an event loop runs, which is the modal loop of the dialog.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<TSysInfoForm *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = true;
        if (QTest::qWaitForWindowExposed(dialog))
            drive(*dialog);
        // drive may have closed the dialog itself, as everyOpeningStartsAfresh() does, and the
        // button must not be clicked again then.
        if (dialog->isVisible())
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        // Whatever the checks above did, the modal loop must end.
        if (dialog->isVisible())
            dialog->reject();
    });
    // Blocks until the dialog is closed, so the lines below see the state after closing.
    QTest::keyClick(m_form.get(), Qt::Key_F1);
    QVERIFY(opened);
    // Made for this opening and released on closing.
    QCOMPARE(openDialogs(), 0);
}

void TestSysInfoForm::keyboardAndScreenReaderReachOnlyTheSixPages()
{
    start();
    withDialog([&](TSysInfoForm &dialog) {
        QStringList seen;
        // Presses the key seven times, one more than there are pages, so the walk has to wrap
        // round at the end. Each walk goes on from the page where the one before it stopped.
        const auto walk = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            for (int i = 0; i < 7; ++i) {
                // The focus can move when the page changes, so the receiver is looked up anew for
                // each press. The dialog itself takes the key when nothing has the focus.
                QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, key, modifiers);
                seen << dialog.PageControl1->tabText(dialog.PageControl1->currentIndex());
                QVERIFY(dialog.TabSheet6->isHidden());
            }
        };
        walk(Qt::Key_Tab, Qt::ControlModifier);
        walk(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        walk(Qt::Key_PageDown, Qt::ControlModifier);
        walk(Qt::Key_PageUp, Qt::ControlModifier);
        // Four walks of seven presses give 28 entries. Reduced to a set, they must leave exactly
        // the six page names, so no page is skipped and no seventh turns up.
        QCOMPARE(seen.size(), 28);
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 6);
        QVERIFY(!seen.contains(QStringLiteral("Spesial")));
        // A screen reader's list of page tabs holds the six.
        QAccessibleInterface *tabs = QAccessible::queryAccessibleInterface(dialog.PageControl1->tabBar());
        QVERIFY(tabs);
        QStringList names;
        // A tab bar can have accessible children that are not tabs, such as its scroll buttons, so
        // the children are picked by role before they are counted.
        for (int i = 0; i < tabs->childCount(); ++i)
            if (tabs->child(i)->role() == QAccessible::PageTab)
                names << tabs->child(i)->text(QAccessible::Name);
        QCOMPARE(names.size(), 6);
        QVERIFY(!names.contains(QStringLiteral("Spesial")));
    });
}

void TestSysInfoForm::showPageOf(TSysInfoForm &dialog, QWidget *widget)
{
    // The lock-down page has no tab: only a test shows it, to reach its switches.
    if (dialog.TabSheet6->isAncestorOf(widget)) {
        // TabSheet6 is a direct child of the dialog and not a page of PageControl1, so no tab
        // index can bring it up. It is shown by hand and raised above its siblings, which would
        // otherwise cover it and take its place on screen.
        dialog.TabSheet6->show();
        dialog.TabSheet6->raise();
        return;
    }
    // isAncestorOf() also finds widgets nested in group boxes or panels on the page. A widget sits
    // on one page at most, so going on after a hit does no harm.
    for (int i = 0; i < dialog.PageControl1->count(); ++i)
        if (dialog.PageControl1->widget(i)->isAncestorOf(widget))
            dialog.PageControl1->setCurrentIndex(i);
}

// For widgets on a page, which must be in front before they are clicked. Image1, Label13 and
// BitBtn1 lie outside the pages and are clicked directly with QTest.
void TestSysInfoForm::click(TSysInfoForm &dialog, QWidget *widget)
{
    showPageOf(dialog, widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The _data functions run before init(), when there is no environment to ask for paths, so the
// rows hold placeholders that are filled in here. The values for $BASE, $ROOT and $PROGRAM end in
// a slash and the one for $WINDIR does not: "$BASEetc/tavlund.ini" and "$WINDIR/explorer.exe" are
// both written correctly.
QString TestSysInfoForm::expand(QString text) const
{
    const QString windows = m_env->root() + QStringLiteral("windows");
    text.replace(QStringLiteral("$BASE"), m_env->appDataBase());
    text.replace(QStringLiteral("$WINDIR"), windows);
    text.replace(QStringLiteral("$ROOT"), m_env->root());
    text.replace(QStringLiteral("$PROGRAM"), QFileInfo(ExecutablePath()).absolutePath() + QLatin1Char('/'));
    return text;
}

void TestSysInfoForm::design()
{
    start();
    withDialog([](TSysInfoForm &dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tavlund systeminformasjon"));
        QCOMPARE(dialog.size(), QSize(527, 375));
        // Equal limits mean that the dialog cannot be resized, so the fixed positions checked
        // below hold as long as it is open.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(dialog.Panel1->geometry(), QRect(0, 0, 527, 81));
        QCOMPARE(dialog.Panel1->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(dialog.Image1->geometry().size(), QSize(73, 73));
        QVERIFY(!dialog.Image1->pixmap().isNull());
        QCOMPARE(dialog.Label13->font().bold(), true);
        QCOMPARE(dialog.Label13->palette().color(QPalette::WindowText), QColor(0x00, 0x80, 0x00));
        // The button strip fills the bottom of the dialog: 327 + 48 = 375, the full height.
        QCOMPARE(dialog.Panel3->geometry(), QRect(0, 327, 527, 48));
        QVERIFY(dialog.BitBtn1->isDefault());

        // Six pages with tabs, the first in front; "Spesial" is in the dialog, hidden, without a tab.
        QStringList pages;
        for (int i = 0; i < dialog.PageControl1->count(); ++i) {
            QVERIFY(dialog.PageControl1->isTabVisible(i));
            pages << dialog.PageControl1->tabText(i);
        }
        QCOMPARE(pages,
                 (QStringList{QStringLiteral("Program"), QStringLiteral("Filer og mapper"), QStringLiteral("Windows"),
                              QStringLiteral("Kvarta"), QStringLiteral("Solgrend"), QStringLiteral("Rapport")}));
        QCOMPARE(dialog.PageControl1->currentIndex(), 0);
        // As a child of the dialog the page is still found by findChild(), which is how
        // fixedTexts() and switches() reach its check boxes.
        QCOMPARE(dialog.TabSheet6->parentWidget(), &dialog);
        QVERIFY(dialog.TabSheet6->isHidden());
        QCOMPARE(dialog.PageControl1->indexOf(dialog.TabSheet6), -1);

        // Every link navy with the hand cursor.
        const QList<TLinkLabel *> links = dialog.findChildren<TLinkLabel *>();
        // The search goes through all levels of the dialog. A link added or removed changes this
        // number, and a new one probably needs a row in links_data() as well.
        QCOMPARE(links.size(), 17);
        for (const TLinkLabel *link : links) {
            QCOMPARE(link->palette().color(QPalette::WindowText), navy);
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        }
        // The word "og" between "Utskrift" and "forhåndsvisning" is plain text and must not look
        // like a link.
        QCOMPARE(dialog.Label15->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(dialog.KvartaLabel->toolTip(), QStringLiteral("Start Kvarta Database Desktop"));
        QCOMPARE(dialog.v_firma->toolTip(),
                 QStringLiteral("Gå til Solgrends hjemmeside på internett, https://www.example.com/"));
        QCOMPARE(dialog.Label2->toolTip(), QStringLiteral("Gå til Devarts hjemmeside"));

        // The switches: cleared, two columns of three, on a disabled panel.
        QVERIFY(!dialog.Panel2->isEnabled());
        // Both lists run from top to bottom, so the same index in each gives the two boxes of one
        // row.
        const QList<QCheckBox *> left{dialog.cWinTast, dialog.cWinDisTask, dialog.cWinStartKnapp};
        const QList<QCheckBox *> right{dialog.cWinDesktop, dialog.cWinShowTask, dialog.cWinTray};
        for (int row = 0; row < 3; ++row) {
            // The boxes must be children of Panel2 itself, because disabling the panel is what
            // blocks them.
            QCOMPARE(left[row]->parentWidget(), dialog.Panel2);
            QCOMPARE(right[row]->parentWidget(), dialog.Panel2);
            QVERIFY(!left[row]->isChecked());
            QVERIFY(!right[row]->isChecked());
            // Same height within a row, the left box ending before the right one begins, and each
            // row below the one before.
            QCOMPARE(left[row]->y(), right[row]->y());
            QVERIFY(left[row]->geometry().right() < right[row]->x());
            if (row > 0)
                QVERIFY(left[row]->y() > left[row - 1]->y());
        }
        // Every text lies inside its page.
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            if (label->parentWidget() != dialog.Panel1)
                QVERIFY2(label->geometry().right() < label->parentWidget()->width(), qPrintable(label->objectName()));
    });
}

// A row names the control by its object name and gives the text it must show whatever the
// surroundings. Texts that depend on the machine or the settings are checked in values().
void TestSysInfoForm::fixedTexts_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    // The object name doubles as the row name, so a failure report points at the control.
    const auto row = [](const char *control, const QString &text) {
        QTest::newRow(control) << QString::fromLatin1(control) << text;
    };
    row("Label1", QStringLiteral("Init versjon"));
    row("v_init", QStringLiteral("5.36"));
    row("Label7", QStringLiteral("Build nr."));
    row("v_build", QStringLiteral("519"));
    row("Label9", QStringLiteral("Build dato"));
    row("n_build", QStringLiteral("30.10.2011"));
    row("Label6", QStringLiteral("Build ID"));
    row("v_id", QStringLiteral("KDS"));
    row("Label3", QStringLiteral("Kompilert med"));
    // Depends on the build, so the expected text is taken from the program's own function instead
    // of being written out.
    row("v_compiler", SysInfoCompilerText());
    row("xmlv", QStringLiteral("Tavlund XMLAPI 1.30"));
    row("GroupBox1", QStringLiteral("Inifil"));
    row("GroupBox2", QStringLiteral("Loggfil:"));
    row("GroupBox3", QStringLiteral("Datamappe:"));
    row("GroupBox5", QStringLiteral("Andre:"));
    row("Label4", QStringLiteral("Minne tilgjengelig for Windows"));
    row("Label8", QStringLiteral("Minne i bruk"));
    row("Label10", QStringLiteral("Systemområde"));
    row("Label17", QStringLiteral("Programdata"));
    row("Label18", QStringLiteral("Midlertidige filer:"));
    row("Label5", QStringLiteral("Hosts:"));
    row("Label11", QStringLiteral("Lmhosts:"));
    row("KvartaLabel", QStringLiteral("Tavlund Kvarta"));
    row("Versjon", QStringLiteral("Versjon 1.8.1"));
    row("Dato", QStringLiteral("Oppdatert 04.07.2011"));
    row("Bruker", QStringLiteral("Enbruker"));
    row("Peker", QStringLiteral("Pekerstørrelse (datapointer) 256 bytes"));
    row("KvartaCache", QStringLiteral("Skrivebuffer AV"));
    row("v_firma", QStringLiteral("Solgrend SQL 6.00"));
    row("Label2", QStringLiteral("Databaseversjon "));
    row("v_Flash", QStringLiteral("MySQL 5, Devart DAC 6.10.0.7"));
    row("cWinTast", QStringLiteral("Ikke tillat systemtaster"));
    row("cWinDisTask", QStringLiteral("Sperr oppgavelinje"));
    row("cWinStartKnapp", QStringLiteral("Sperr startknappen"));
    row("cWinDesktop", QStringLiteral("Skjul skrivebord"));
    row("cWinShowTask", QStringLiteral("Skjul oppgavelinje"));
    row("cWinTray", QStringLiteral("Skjul systemstatusfelt"));
    row("Label12", QStringLiteral("Rapportgenerator"));
    row("RavelinLabel", QStringLiteral("RGV: 1.13  11.10.2011"));
    row("Label14", QStringLiteral("Utskrift"));
    row("Label15", QStringLiteral("og"));
    row("Label19", QStringLiteral("forhåndsvisning"));
    row("BitBtn1", QStringLiteral("Lukk"));
}

void TestSysInfoForm::fixedTexts()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    start();
    withDialog([&](TSysInfoForm &dialog) {
        QObject *found = dialog.findChild<QObject *>(control);
        QVERIFY(found);
        // Stays empty for an object that is neither label, button nor group box, and the
        // comparison then fails. The button branch covers the check boxes as well as BitBtn1.
        QString shown;
        if (auto *label = qobject_cast<QLabel *>(found))
            shown = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(found))
            shown = button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(found))
            shown = group->title();
        QCOMPARE(shown, text);
    });
}

void TestSysInfoForm::values_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("settingsHere"); // a settings file in the working folder, a data folder of one's own
    QTest::addColumn<QString>("windir");    // "etc": with the hosts file's folder, "bare": without, "": unset
    QTest::addColumn<QString>("notes");     // the Lotus Notes data folder in the registry
    QTest::addColumn<quint64>("memory");
    QTest::addColumn<unsigned>("load");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("physMem");
    QTest::addColumn<QString>("freeRes");
    // Norwegian number grouping uses a blank that is not the ordinary space, so the separator is
    // taken from QLocale rather than typed in.
    const QString nb = QLocale(QLocale::NorwegianBokmal, QLocale::Norway).groupSeparator();
    // The dialog shows bytes divided by 1024: 2147483648 / 1024 = 2097152, written in groups as 2
    // 097 152 KB. The load is shown as it is, with a percent sign.
    QTest::addRow("defaults") << QStringList() << false << QStringLiteral("etc") << QString() << quint64(2147483648)
                              << 37u << QStringLiteral("TESTBRUKER")
                              << QLatin1Char('2') + nb + QStringLiteral("097") + nb + QStringLiteral("152 KB")
                              << QStringLiteral("37 %");
    // The user name must come out in capitals, also for a letter outside ASCII: "øyvind" becomes
    // "ØYVIND". The memory is 17179869184 / 1024 = 16777216 KB.
    QTest::addRow("settings here, --user, Notes, no hosts folder")
        << QStringList{QStringLiteral("--user"), QStringLiteral("øyvind")} << true << QStringLiteral("bare")
        << QStringLiteral("$ROOT/notes/data/") << quint64(17179869184) << 100u << QStringLiteral("ØYVIND")
        << QStringLiteral("16") + nb + QStringLiteral("777") + nb + QStringLiteral("216 KB") << QStringLiteral("100 %");
    // 524288 / 1024 = 512, which is below a thousand and so has no separator.
    QTest::addRow("no WINDIR") << QStringList() << false << QString() << QString() << quint64(524288) << 0u
                               << QStringLiteral("TESTBRUKER") << QStringLiteral("512 KB") << QStringLiteral("0 %");
}

void TestSysInfoForm::values()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, settingsHere);
    QFETCH(QString, windir);
    QFETCH(QString, notes);
    QFETCH(quint64, memory);
    QFETCH(unsigned, load);
    QFETCH(QString, user);
    QFETCH(QString, physMem);
    QFETCH(QString, freeRes);

    // The same folder that init() made and WINDIR points at.
    const QString windows = m_env->root() + QStringLiteral("windows");
    if (windir == QLatin1String("bare"))
        QDir(windows + QStringLiteral("/system32")).removeRecursively();
    // The last argument is false for an empty windir and leaves the variable unset. SystemRoot
    // keeps its value from init(), so the empty n_system expected in that row shows that the label
    // does not fall back on it. The object restores WINDIR when the test returns, before cleanup()
    // restores the outer value.
    ScopedEnvironmentVariable windirValue("WINDIR", QFile::encodeName(windows), !windir.isEmpty());
    const QString dataFolder =
        settingsHere ? m_env->root() + QStringLiteral("mine/data/") : m_env->appDataBase() + QStringLiteral("data/");
    // An empty tavlund.ini in the working folder is enough to make the program keep its settings
    // there. It has to exist before start().
    if (settingsHere)
        writeBytes(m_env->workFolder() + QStringLiteral("tavlund.ini"), QByteArray());
    if (!notes.isEmpty())
        m_registry->setText(platform::RegistryRoot::CurrentUser, u"Software\\Lotus\\Notes\\Installer", u"DATADIR",
                            expand(notes).toStdU16String());
    // The platform layer already holds the address, so assigning is enough.
    m_memory = {memory, load};
    start(arguments);
    // A data folder of the user's own choice, outside the program's tree.
    if (settingsHere)
        StoreFolder(QStringLiteral("data"), dataFolder);

    const QString settingsFolder = settingsHere ? m_env->workFolder() : m_env->appDataBase() + QStringLiteral("etc/");
    // Three cases: system32/drivers/etc when that folder exists, the Windows folder itself when it
    // does not, and /etc when WINDIR is unset.
    QString hosts = windows + QStringLiteral("/system32/drivers/etc");
    if (windir == QLatin1String("bare"))
        hosts = windows;
    else if (windir.isEmpty())
        hosts = QStringLiteral("/etc");
    withDialog([&](TSysInfoForm &dialog) {
        QCOMPARE(dialog.Label13->text(), QStringLiteral("Kodeskrin v1.2"));
        QCOMPARE(dialog.cProgramnavn->text(), QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
        QCOMPARE(dialog.PhysMem->text(), physMem);
        QCOMPARE(dialog.FreeRes->text(), freeRes);
        QCOMPARE(dialog.n_fil->text(), settingsFolder + QStringLiteral("tavlund.ini"));
        // The user's own settings file lies beside the common one and is named after the user in
        // capitals, for instance TESTBRUKER.INI.
        QCOMPARE(dialog.nb_fil->text(), settingsFolder + user + QStringLiteral(".INI"));
        QCOMPARE(dialog.v_platform->text(), WindowsVersionText());
        QCOMPARE(dialog.n_system->text(), windir.isEmpty() ? QString() : windows);
        // The log stays under the application data folder even when the settings file is in the
        // working folder.
        QCOMPARE(dialog.eLogfil->text(), m_env->appDataBase() + QStringLiteral("log/kodeskrin_2.log"));
        QCOMPARE(dialog.lHosts->text(), hosts + QStringLiteral("/hosts"));
        QCOMPARE(dialog.lLMHosts->text(), hosts + QStringLiteral("/lmhosts"));
        QCOMPARE(dialog.cData->text(), dataFolder);
        QCOMPARE(dialog.NotesLabel->text(), expand(notes));
        QCOMPARE(dialog.ProgramdataLabel->text(), m_env->root() + QStringLiteral("appdata"));
        QCOMPARE(dialog.Innstillinger->text(), m_env->root() + QStringLiteral("temp"));
    });
    // The dialog's settings version is the one the settings file records.
    SelectSection(QStringLiteral("INI_SELF"));
    QCOMPARE(ReadSettingString(QStringLiteral("MODIFIED_INIVERSION")), SysInfoInitVersion());
    // The selected section is shared state, so the standard one is put back after the read above.
    SelectStandardSection();
    QVERIFY(m_env->boxes.isEmpty());
}

// The memo shows one parameter per line. The last row checks that a parameter with a blank in it,
// "Ola Nordmann", stays on one line and is not split.
void TestSysInfoForm::parameters_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("memo");
    QTest::addRow("none") << QStringList() << QStringLiteral("Ingen parametere til programmet") << QString();
    QTest::addRow("a and b") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QStringLiteral("Parameter:")
                             << QStringLiteral("a\nb");
    QTest::addRow("switches with blanks")
        << QStringList{QStringLiteral("--user"), QStringLiteral("Ola Nordmann"), QStringLiteral("-ip"),
                       QStringLiteral("10.1.2.3")}
        << QStringLiteral("Parameter:") << QStringLiteral("--user\nOla Nordmann\n-ip\n10.1.2.3");
}

void TestSysInfoForm::parameters()
{
    QFETCH(QStringList, parameters);
    QFETCH(QString, caption);
    QFETCH(QString, memo);
    // The list must be in place before the dialog opens.
    SetProgramParametersForTests(parameters);
    start();
    withDialog([&](TSysInfoForm &dialog) {
        QCOMPARE(dialog.lParameter->text(), caption);
        // isVisible() is true only when the parents are visible too, so this also shows that the
        // memo lies on the page that is in front on opening.
        QCOMPARE(dialog.ParamMemo->isVisible(), !parameters.isEmpty());
        QCOMPARE(dialog.ParamMemo->toPlainText(), memo);
        QCOMPARE(dialog.ParamMemo->frameShape(), QFrame::NoFrame);
    });
}

// The columns file, parameters and folder are the three values handed to the shell. Text files go
// to notepad.exe with the path as parameter, and some folders to explorer.exe with the folder as
// both parameter and working folder. The remaining rows pass the target itself as file and leave
// the other two empty. The log link has its own test, since it writes the log before opening it.
void TestSysInfoForm::links_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("folder");
    const QString notepad = QStringLiteral("notepad.exe");
    const QString explorer = QStringLiteral("$WINDIR/explorer.exe");
    QTest::newRow("n_fil") << QStringLiteral("n_fil") << notepad << QStringLiteral("$BASEetc/tavlund.ini") << QString();
    QTest::newRow("nb_fil") << QStringLiteral("nb_fil") << notepad << QStringLiteral("$BASEetc/TESTBRUKER.INI")
                            << QString();
    QTest::newRow("cData") << QStringLiteral("cData") << explorer << QStringLiteral("$BASEdata/")
                           << QStringLiteral("$BASEdata/");
    QTest::newRow("NotesLabel") << QStringLiteral("NotesLabel") << QStringLiteral("$ROOTnotes/") << QString()
                                << QString();
    QTest::newRow("n_system") << QStringLiteral("n_system") << explorer << QStringLiteral("$WINDIR")
                              << QStringLiteral("$WINDIR");
    QTest::newRow("ProgramdataLabel") << QStringLiteral("ProgramdataLabel") << QStringLiteral("$ROOTappdata")
                                      << QString() << QString();
    QTest::newRow("Innstillinger") << QStringLiteral("Innstillinger") << QStringLiteral("$ROOTtemp") << QString()
                                   << QString();
    QTest::newRow("lHosts") << QStringLiteral("lHosts") << notepad
                            << QStringLiteral("$WINDIR/system32/drivers/etc/hosts") << QString();
    QTest::newRow("lLMHosts") << QStringLiteral("lLMHosts") << notepad
                              << QStringLiteral("$WINDIR/system32/drivers/etc/lmhosts") << QString();
    QTest::newRow("KvartaLabel") << QStringLiteral("KvartaLabel") << QStringLiteral("$PROGRAMkvarta.exe") << QString()
                                 << QString();
    QTest::newRow("v_firma") << QStringLiteral("v_firma") << QStringLiteral("https://www.example.com/solgrend/")
                             << QString() << QString();
    QTest::newRow("Label2") << QStringLiteral("Label2") << QStringLiteral("https://www.example.com/databasekomponent/")
                            << QString() << QString();
    QTest::newRow("v_compiler") << QStringLiteral("v_compiler")
                                << QStringLiteral("https://www.example.com/byggeverktoy/") << QString() << QString();
}

void TestSysInfoForm::links()
{
    QFETCH(QString, control);
    QFETCH(QString, file);
    QFETCH(QString, parameters);
    QFETCH(QString, folder);
    // The Notes row needs a folder to show. The value is set for all rows, which does not affect
    // the others.
    m_registry->setText(platform::RegistryRoot::CurrentUser, u"Software\\Lotus\\Notes\\Installer", u"DATADIR",
                        expand(QStringLiteral("$ROOTnotes/")).toStdU16String());
    start();
    withDialog([&](TSysInfoForm &dialog) {
        auto *link = dialog.findChild<TLinkLabel *>(control);
        QVERIFY(link);
        // A press that ends beside the link is no click.
        showPageOf(dialog, link);
        QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
        // bottomRight() is the last point inside the label, so five pixels further both ways lies
        // outside it.
        QTest::mouseRelease(link, Qt::LeftButton, {}, link->rect().bottomRight() + QPoint(5, 5));
        QVERIFY(m_env->shellOpens.isEmpty());
        click(dialog, link);
        // Exactly one call, so the click opens its target once and the broken-off press before it
        // has added nothing.
        QCOMPARE(m_env->shellOpens.size(), 1);
        QCOMPARE(m_env->shellOpens.first().file, expand(file));
        QCOMPARE(m_env->shellOpens.first().parameters, expand(parameters));
        QCOMPARE(m_env->shellOpens.first().folder, expand(folder));
        QVERIFY(dialog.isVisible());
    });
    QVERIFY(m_env->boxes.isEmpty());
}

void TestSysInfoForm::logLinkWritesTheLogFirst_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addRow("log written, then opened") << true;
    QTest::addRow("log folder missing: error, nothing opened") << false;
}

void TestSysInfoForm::logLinkWritesTheLogFirst()
{
    QFETCH(bool, writable);
    start();
    // LogFileName is used after start() and before the path is changed below, so an old line lies
    // in the real log in both rows.
    writeBytes(LogFileName, "gammel linje\r\n");
    if (!writable)
        LogFileName = m_env->root() + QStringLiteral("finnes-ikke/kodeskrin_2.log");
    // Replaces what was logged during the start, so the expected file content can be written out
    // in full.
    LogLines = QStringList{QStringLiteral("første linje"), QStringLiteral("andre linje")};
    // What the file holds at the moment the shell opens it.
    QList<QByteArray> seen;
    // Reads the file during the shell call itself. Reading it after the dialog had closed could
    // not tell whether the log was written before or after it was opened.
    SetShellOpenHandler([&seen](const QString &file, const QString &, const QString &) { seen << readBytes(file); });
    withDialog([](TSysInfoForm &dialog) { click(dialog, dialog.eLogfil); });
    // The handler refers to the local list seen and must not outlive this test.
    SetShellOpenHandler(nullptr);
    if (writable) {
        // This run's lines join what the file holds (another copy of the program may have written it).
        QCOMPARE(seen, QList<QByteArray>{QByteArray("gammel linje\r\nf\xC3\xB8rste linje\r\nandre linje\r\n")});
        QVERIFY(m_env->boxes.isEmpty());
    } else {
        // When the log cannot be written, the shell is not called at all, and the user gets one
        // message that names the file.
        QVERIFY(seen.isEmpty());
        QCOMPARE(m_env->boxes.size(), 1);
        QCOMPARE(m_env->boxes.first().caption, QCoreApplication::applicationName());
        QVERIFY2(m_env->boxes.first().text.contains(LogFileName), qPrintable(m_env->boxes.first().text));
    }
}

// A modal dialog blocks windows that exist when it opens, while one opened from it can take input.
// A preview that is open beforehand is therefore a case of its own.
void TestSysInfoForm::previewTakesInputBesideTheDialog_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("openBefore"); // the preview is open already when the dialog opens
    QTest::newRow("RavelinLabel") << QStringLiteral("RavelinLabel") << false;
    QTest::newRow("Label19") << QStringLiteral("Label19") << false;
    QTest::newRow("Label19, preview open before") << QStringLiteral("Label19") << true;
}

void TestSysInfoForm::previewTakesInputBesideTheDialog()
{
    QFETCH(QString, control);
    QFETCH(bool, openBefore);
    start();
    int clicks = 0;
    // A click in the preview's page sounds the beep, so counting beeps tells whether the click
    // arrived.
    SetBeepHandler([&clicks] { ++clicks; });
    // A page procedure that draws nothing. Finding DrawTestPage there later proves that the link
    // installed it.
    PrintEngine.PageProc = [] {};
    QVERIFY(PrintForm);
    if (openBefore)
        PrintForm->ShowPreview();
    withDialog([&](TSysInfoForm &dialog) {
        click(dialog, dialog.findChild<TLinkLabel *>(control));
        QVERIFY(PrintForm->isVisible());
        // target() gives null unless the std::function holds a plain function pointer of this
        // exact type. The lambda set above has another type, so the pointer is tested before it is
        // followed.
        const auto *procedure = PrintEngine.PageProc.target<void (*)()>();
        QVERIFY(procedure && *procedure == &DrawTestPage);
        // A click in the page reaches the preview while the dialog is open.
        QVERIFY(QTest::qWaitForWindowExposed(PrintForm));
        // The page can be larger than the window, so the click goes to the middle of the part that
        // both share.
        const QRect inPage = PrintForm->rect() & PrintForm->PaintBox->geometry();
        // Sent to the window handle and not to the widget, so the click passes through Qt's check
        // for windows blocked by a modal dialog. That check is what this test is about.
        QTest::mouseClick(PrintForm->windowHandle(), Qt::LeftButton, {}, inPage.center());
        QCOMPARE(clicks, 1);
    });
    // The preview stays open and belongs to the main window again.
    QVERIFY(PrintForm->isVisible());
    QCOMPARE(PrintForm->windowHandle()->transientParent(), m_form->windowHandle());
    QVERIFY(m_env->boxes.isEmpty());
}

void TestSysInfoForm::printsTheTestPage()
{
    start();
    WriteSettingInteger(QStringLiteral("Skriver_VisDialog"), 1);
    // As in the preview test, a procedure that draws nothing, so the text found in the PDF must
    // come from the link.
    PrintEngine.PageProc = [] {};
    const QString pdf = m_env->root() + QStringLiteral("testside.pdf");
    // The printer object belongs to PrintForm, so this has to follow start(). Output goes to a
    // file and no real printer is needed.
    PrintForm->Printer()->setOutputFormat(QPrinter::PdfFormat);
    PrintForm->Printer()->setOutputFileName(pdf);
    withDialog([](TSysInfoForm &dialog) { click(dialog, dialog.Label14); });
    QVERIFY(QFileInfo(pdf).isFile());
    // The line break in the pattern ends the number, so 10 or 12 pages do not pass as 1.
    QVERIFY(pdfOutput("pdfinfo", {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    // The dash makes pdftotext write to standard output, where pdfOutput() reads it.
    QVERIFY(pdfOutput("pdftotext", {pdf, QStringLiteral("-")}).contains(QStringLiteral("Test utskrift")));
    QVERIFY(!PrintForm->isVisible());
    QVERIFY(m_env->boxes.isEmpty());
}

void TestSysInfoForm::logoWritesTheDesktopShortcut_data()
{
    QTest::addColumn<bool>("desktopExists");
    QTest::addRow("desktop folder") << true;
    QTest::addRow("no desktop folder: error shown") << false;
}

void TestSysInfoForm::logoWritesTheDesktopShortcut()
{
    QFETCH(bool, desktopExists);
    start();
    if (desktopExists)
        QDir().mkpath(DesktopFolder());
    // The shortcut is named after the program file with .desktop added.
    const QString launcher = DesktopFolder() + QFileInfo(ExecutablePath()).fileName() + QStringLiteral(".desktop");
    withDialog([&](TSysInfoForm &dialog) {
        // A single click writes nothing.
        QTest::mouseClick(dialog.Image1, Qt::LeftButton);
        // Checked before the double click, since afterwards it could not be told which click wrote
        // the file.
        QVERIFY(!QFileInfo::exists(launcher));
        QTest::mouseDClick(dialog.Image1, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
    });
    // Covers both rows: the file must exist exactly when the desktop folder did. In the other row
    // the folder is not created on the user's behalf, and one message names the file that could
    // not be written.
    QCOMPARE(QFileInfo(launcher).isFile(), desktopExists);
    if (desktopExists) {
        QVERIFY(m_env->boxes.isEmpty());
    } else {
        QCOMPARE(m_env->boxes.size(), 1);
        QVERIFY2(m_env->boxes.first().text.contains(launcher), qPrintable(m_env->boxes.first().text));
    }
}

void TestSysInfoForm::everyOpeningStartsAfresh()
{
    start();
    withDialog([&](TSysInfoForm &dialog) {
        QCOMPARE(openDialogs(), 1);
        QVERIFY(!dialog.Panel2->isEnabled());
        // While the panel is disabled, a switch does not take a click.
        showPageOf(dialog, dialog.cWinShowTask);
        // The page has been brought forward, so it is the disabled panel that stops this click and
        // not a hidden widget.
        QTest::mouseClick(dialog.cWinShowTask, Qt::LeftButton);
        QVERIFY(!dialog.cWinShowTask->isChecked());
        QVERIFY(m_shell->calls.isEmpty());
        // A single click on the heading is not enough; a double click enables the switches.
        QTest::mouseClick(dialog.Label13, Qt::LeftButton);
        QVERIFY(!dialog.Panel2->isEnabled());
        QTest::mouseDClick(dialog.Label13, Qt::LeftButton);
        QVERIFY(dialog.Panel2->isEnabled());
        // Enabling the switches does not give their page a tab.
        QCOMPARE(dialog.PageControl1->indexOf(dialog.TabSheet6), -1);
        click(dialog, dialog.cWinShowTask);
        QVERIFY(dialog.cWinShowTask->isChecked());
        // Leaves another page in front, so that index 0 at the next opening shows that the page is
        // not remembered.
        dialog.PageControl1->setCurrentWidget(dialog.TabSheet3);
        // Closes the dialog from within drive. withDialog() sees that it is no longer visible and
        // leaves it alone.
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    // The taskbar stays hidden after the dialog has gone.
    QVERIFY(!m_shell->isVisible(m_shell->window(QStringLiteral("Shell_TrayWnd"))));

    // The next opening shows what holds now, with the switches cleared and their panel disabled.
    m_memory = {1073741824, 12};
    // Replaces the temporary folder for the second opening in the same way. The folder need not
    // exist, as the dialog just shows its path.
    ScopedEnvironmentVariable temp("TEMP", QFile::encodeName(m_env->root() + QStringLiteral("annen")));
    withDialog([&](TSysInfoForm &dialog) {
        QCOMPARE(openDialogs(), 1);
        QVERIFY(!dialog.Panel2->isEnabled());
        QVERIFY(!dialog.cWinShowTask->isChecked());
        QCOMPARE(dialog.PageControl1->currentIndex(), 0);
        QCOMPARE(dialog.Innstillinger->text(), m_env->root() + QStringLiteral("annen"));
        QCOMPARE(dialog.FreeRes->text(), QStringLiteral("12 %"));
        // 1073741824 / 1024 = 1048576, shown as 1 048 576 KB. The start and the end are checked
        // separately.
        QVERIFY(dialog.PhysMem->text().startsWith(QStringLiteral("1")));
        QVERIFY(dialog.PhysMem->text().endsWith(QStringLiteral("048") + QLocale().groupSeparator() +
                                                QStringLiteral("576 KB")));
    });
}

void TestSysInfoForm::switches_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("changes"); // ticked, then cleared
    QTest::newRow("cWinTast") << QStringLiteral("cWinTast")
                              << QStringList{QStringLiteral("SystemParametersInfo(97, 1, scratch, 0)"),
                                             QStringLiteral("SystemParametersInfo(97, 0, scratch, 0)")};
    QTest::newRow("cWinDisTask") << QStringLiteral("cWinDisTask")
                                 << QStringList{QStringLiteral("EnableWindow(Shell_TrayWnd, false)"),
                                                QStringLiteral("EnableWindow(Shell_TrayWnd, true)")};
    QTest::newRow("cWinStartKnapp") << QStringLiteral("cWinStartKnapp")
                                    << QStringList{QStringLiteral("EnableWindow(Button, false)"),
                                                   QStringLiteral("EnableWindow(Button, true)")};
    QTest::newRow("cWinDesktop") << QStringLiteral("cWinDesktop")
                                 << QStringList{QStringLiteral("ShowWindow(SHELLDLL_DefView, 0)"),
                                                QStringLiteral("ShowWindow(SHELLDLL_DefView, 5)")};
    QTest::newRow("cWinShowTask") << QStringLiteral("cWinShowTask")
                                  << QStringList{QStringLiteral("ShowWindow(Shell_TrayWnd, 0)"),
                                                 QStringLiteral("ShowWindow(Shell_TrayWnd, 8)")};
    QTest::newRow("cWinTray") << QStringLiteral("cWinTray")
                              << QStringList{QStringLiteral("ShowWindow(ToolbarWindow32, 0)"),
                                             QStringLiteral("ShowWindow(ToolbarWindow32, 5)")};
}

void TestSysInfoForm::switches()
{
    QFETCH(QString, control);
    QFETCH(QStringList, changes);
    start();
    withDialog([&](TSysInfoForm &dialog) {
        // The boxes take no clicks until a double click on the heading has enabled their panel.
        QTest::mouseDClick(dialog.Label13, Qt::LeftButton);
        auto *box = dialog.findChild<QCheckBox *>(control);
        QVERIFY(box);
        click(dialog, box);
        QVERIFY(box->isChecked());
        click(dialog, box);
        QVERIFY(!box->isChecked());
    });
    // Compared after the dialog has closed, and against the whole list. Opening, enabling the
    // panel and closing must therefore add no changes of their own.
    QCOMPARE(m_shell->changes(), changes);
}

// Written out instead of using a Qt Test macro, because the program needs its own application
// class. The application is made before the test object and destroyed after it, and one instance
// serves all tests.
int main(int argc, char **argv)
{
    KodeskrinApplication app(argc, argv);
    TestSysInfoForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sysinfoform.moc"
