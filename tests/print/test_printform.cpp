// The preview window and the print job, driven through real clicks and the real context menu;
// the printer writes PDF files, which poppler's tools read back.
#include "app/application.h"
#include "env/errors.h"
#include "env/inidocument.h"
#include "env/settings.h"
#include "print/pageview.h"
#include "print/printform.h"
#include "print/testpage.h"
#include "print/utskrift.h"
#include "testsupport/testenv.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <climits>

namespace {

// Takes the full geometry of the primary screen, not the area left free by panels. The expected
// fit zooms in contextMenuCommands_data are worked out from it, so they hold on whatever screen
// the tests run on.
QSize screenSize() { return QGuiApplication::primaryScreen()->geometry().size(); }

// What pdfinfo says about a file, key by key.
QMap<QString, QString> pdfInfo(const QString &path)
{
    // If the tool does not start, there is no output and the map stays empty. Each value() then
    // gives an empty string, and the caller's comparison fails instead of passing unnoticed.
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished();
    QMap<QString, QString> info;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Cuts at the first colon, so a value with colons of its own, such as a time of day, stays
        // whole. Blank lines and lines without a key are skipped.
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

QString pdfText(const QString &path)
{
    // The final "-" makes pdftotext write to standard output instead of a file beside the PDF.
    // "-layout" keeps text that stands on one line of the page together, which the search for
    // whole strings relies on.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// "595.276 x 841.89 pts (A4)" as a size in points.
QSizeF pageSize(const QString &text)
{
    // The sample splits into "595.276", "x", "841.89" and the rest, so the numbers are parts 0 and
    // 2. Text with fewer than three parts gives the invalid size -1 × -1, whose width is neither
    // below nor above its height, so portrait and landscape checks both fail on it.
    const QStringList parts = text.split(QLatin1Char(' '));
    return parts.size() >= 3 ? QSizeF(parts[0].toDouble(), parts[2].toDouble()) : QSizeF();
}

// Flattens one menu level to "text/objectName", with "-" for a separator, so that order, captions
// and names are checked in a single comparison. Submenus are not followed; the caller passes them
// separately.
QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-")
                                        : action->text() + QLatin1Char('/') + action->objectName());
    return texts;
}

} // namespace

// QtTest runs init and cleanup around each test function and around each row of its _data
// function. The form works on globals (PrintEngine, PrintForm, PrintTitle) and on stored settings,
// so both are renewed every time. A typical test writes settings, calls createForm, changes
// PrintEngine if needed, calls showForm, and then acts through clicks, the context menu or
// PrintPage. Results are read from the counters, from m_env->boxes and from PDF files.
class TestPrintForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void designAndContextMenu();
    void startZoomAndRotation_data();
    void startZoomAndRotation();
    void areaCentredInWideWindow();
    void contextMenuCommands_data();
    void contextMenuCommands();
    void fitAndPrinterScales();
    void clicksInThePreview();
    void placementAndZoomStoredOnDestroy();
    void paintErrorReachesApplication_data();
    void paintErrorReachesApplication();
    void printJobsToPdf();
    void printFromContextMenu();
    void printFailuresReturnToPreview_data();
    void printFailuresReturnToPreview();
    void bindingFailuresShowFeil_data();
    void bindingFailuresShowFeil();
    void printerDialogUnlessSkipped_data();
    void printerDialogUnlessSkipped();

private:
    void createForm();
    void showForm();
    // Opens the drawing area's context menu as a right click does and chooses `path` in it with
    // the mouse, through submenus.
    void chooseFromContextMenu(const QStringList &path);
    QString pdfPath(const QString &name) const { return m_env->root() + name; }
    void printTo(const QString &name);
    void checkPreviewMode();

    // Declared before m_form so that the form is destroyed first. Its destruction still writes
    // zoom and placement to the settings, which need the environment.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<TPrintForm> m_form;
    int m_beeps = 0;
    int m_pages = 0;
};

void TestPrintForm::init()
{
    // The environment comes first, because OpenSettings has to work inside it. PageProc is
    // assigned after the reset, so the counting hook stands whatever start values the reset puts
    // back.
    m_env = std::make_unique<TestEnvironment>();
    OpenSettings();
    ResetPrintEngine();
    m_beeps = 0;
    m_pages = 0;
    SetBeepHandler([this] { ++m_beeps; });
    PrintEngine.PageProc = [this] {
        ++m_pages;
        DrawTestPage();
    };
}

void TestPrintForm::cleanup()
{
    // A test that leaves early on a failed check can leave a menu open, and an open popup would
    // take the mouse input of the next test.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // The form goes while settings and environment still exist, since its destruction stores
    // values. The binding fault is cleared as well, in case the test ended before a job used it
    // up.
    m_form.reset();
    SetPrintBindingFaultForTests(PrintBindingFault::None);
    ResetPrintEngine();
    m_env.reset();
}

// The constructor registers the form in the global PrintForm and takes zoom and rotation from the
// settings into PrintEngine. Settings that should affect the start must therefore be written
// before this call, and direct changes to PrintEngine made after it.
void TestPrintForm::createForm()
{
    m_form = std::make_unique<TPrintForm>();
    QCOMPARE(PrintForm, m_form.get());
}

// How many paints it takes to show the window is left open. Callers test m_pages > 0 or compare
// with a count taken afterwards, not with a fixed number from the start.
void TestPrintForm::showForm()
{
    m_form->ShowPreview();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // The first paint, and what it hands on to the application.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

void TestPrintForm::chooseFromContextMenu(const QStringList &path)
{
    const QPoint at(30, 30);
    // The event carries the position both in the drawing area and on the screen. sendEvent returns
    // when the handler is done, so the menu must be opened without blocking; a handler that waited
    // for the choice would never let the loop below run.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_form->PaintBox->mapToGlobal(at));
    QApplication::sendEvent(m_form->PaintBox, &event);
    QMenu *menu = m_form->PopupMenu1;
    QVERIFY(menu->isVisible());
    for (const QString &text : path) {
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == text)
                chosen = action;
        QVERIFY2(chosen, qPrintable(text));
        // The mouse is moved onto the entry first, so that it is the menu's current entry when the
        // click arrives.
        QTest::mouseMove(menu, menu->actionGeometry(chosen).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        // An entry with a submenu opens it, and the next text is looked up there. For {"Zoom",
        // "Zoom in"} the first round clicks Zoom1 in PopupMenu1 and the second clicks Zoomin1 in
        // the submenu.
        if (chosen->menu()) {
            menu = chosen->menu();
            QVERIFY(menu->isVisible());
        }
    }
    // Choosing a command closes the whole chain of menus. Delivering the posted events then lets
    // the caller read page counts and message boxes straight away.
    QVERIFY(!m_form->PopupMenu1->isVisible());
    QCoreApplication::sendPostedEvents();
}

// Needs an existing form, because the printer belongs to it. Format and file name stay set on that
// printer, so a test gives a new name before each job whose file it wants to keep apart.
void TestPrintForm::printTo(const QString &name)
{
    m_form->Printer()->setOutputFormat(QPrinter::PdfFormat);
    m_form->Printer()->setOutputFileName(pdfPath(name));
}

// The state required after a job, whether it succeeded or failed: the engine is out of printing
// mode and draws on the preview's canvas again. Otherwise the next paint would go to a canvas of
// the finished job.
void TestPrintForm::checkPreviewMode()
{
    QVERIFY(!PrintEngine.Printing);
    QCOMPARE(PrintEngine.PrintCanvas, &m_form->PaintBox->canvas());
}

void TestPrintForm::designAndContextMenu()
{
    createForm();
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Forhåndsvisning"));
    QCOMPARE(m_form->objectName(), QStringLiteral("PrintForm"));
    // Nothing stored yet: the placement puts the window at the screen's corner, size as designed.
    QCOMPARE(m_form->geometry(), QRect(0, 0, 554, 392));
    QCOMPARE(m_form->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(m_form->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(m_form->font().pixelSize(), 11);
    QCOMPARE(m_form->PaintBox->geometry(), QRect(0, 0, 554, 392));
    QCOMPARE(m_form->PaintBox->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(entries(m_form->PopupMenu1),
             (QStringList{QStringLiteral("Oppdater/Oppdater1"), QStringLiteral("Utskrift/Utskrift1"),
                          QStringLiteral("-"), QStringLiteral("Zoom/Zoom1"), QStringLiteral("Roter/Roter1")}));
    QCOMPARE(entries(m_form->Zoom1->menu()),
             (QStringList{QStringLiteral("Zoom in/Zoomin1"), QStringLiteral("Zoom ut/Zoomut1"),
                          QStringLiteral("Hele siden/Helsiden1"), QStringLiteral("Sidebredde/Sidebredde1")}));
    QVERIFY(!m_form->isVisible());
    // Creating the form does not bind the engine to a canvas; that happens when the preview is
    // shown, as checkPreviewMode confirms below.
    QCOMPARE(PrintEngine.PrintCanvas, nullptr);

    // Shown, the page is drawn; closing only hides the window.
    showForm();
    QVERIFY(m_pages > 0);
    checkPreviewMode();
    // The page is 210 × 297 mm and the zoom is pixels per millimetre. At the default zoom of 5
    // that makes 1050 × 1485, larger than the window.
    QCOMPARE(m_form->PaintBox->geometry(), QRect(0, 0, 1050, 1485));
    m_form->close();
    QVERIFY(!m_form->isVisible());
    QCOMPARE(PrintForm, m_form.get());
}

void TestPrintForm::startZoomAndRotation_data()
{
    // Stored values are text so that unusable ones such as "fem" can be written too. The expected
    // area is zoom × 210 by zoom × 297, with the sides swapped when rotated: zoom 3 in landscape
    // gives 891 × 630.
    QTest::addColumn<QString>("storedZoom"); // empty: no key
    QTest::addColumn<QString>("storedRotated");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("rotated");
    QTest::addColumn<QSize>("area");
    QTest::addRow("no keys") << ""
                             << "" << 5 << false << QSize(1050, 1485);
    QTest::addRow("zoom 7") << "7"
                            << "0" << 7 << false << QSize(1470, 2079);
    QTest::addRow("zoom 0 keeps 5") << "0"
                                    << "" << 5 << false << QSize(1050, 1485);
    QTest::addRow("negative zoom keeps 5") << "-3"
                                           << "" << 5 << false << QSize(1050, 1485);
    QTest::addRow("not a number keeps 5") << "fem"
                                          << "" << 5 << false << QSize(1050, 1485);
    QTest::addRow("landscape at zoom 3") << "3"
                                         << "1" << 3 << true << QSize(891, 630);
}

void TestPrintForm::startZoomAndRotation()
{
    QFETCH(QString, storedZoom);
    QFETCH(QString, storedRotated);
    QFETCH(int, zoom);
    QFETCH(bool, rotated);
    QFETCH(QSize, area);
    if (!storedZoom.isEmpty())
        WriteSettingString(QStringLiteral("PreViewZoom"), storedZoom);
    if (!storedRotated.isEmpty())
        WriteSettingString(QStringLiteral("RotatedView"), storedRotated);
    createForm();
    QCOMPARE(PrintEngine.ZoomFactor, zoom);
    QCOMPARE(PrintEngine.Rotated, rotated);
    showForm();
    QCOMPARE(m_form->PaintBox->size(), area);
}

void TestPrintForm::areaCentredInWideWindow()
{
    createForm();
    showForm();
    QCOMPARE(m_form->PaintBox->pos(), QPoint(0, 0));
    m_form->resize(1920, 800);
    // Half of the spare width goes to the left: (1920 - 1050) / 2 = 435. The vertical position
    // stays 0.
    QCOMPARE(m_form->PaintBox->pos(), QPoint(435, 0));
    m_form->Roter1->trigger();
    // After rotation the page is 1485 wide, which leaves 435 pixels. Half of that is 217.5,
    // rounded down to 217.
    QCOMPARE(m_form->PaintBox->geometry(), QRect(217, 0, 1485, 1050));
    m_form->resize(554, 392);
    QCOMPARE(m_form->PaintBox->pos(), QPoint(0, 0));
}

void TestPrintForm::contextMenuCommands_data()
{
    QTest::addColumn<int>("startZoom");
    QTest::addColumn<bool>("startRotated");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("rotated");
    QTest::addColumn<QString>("storedRotation"); // "RotatedView" afterwards; empty: not written
    // The fit commands depend on the real screen, so their results are calculated here by
    // whole-number division, with 1 as the least zoom. The application object already exists when
    // QtTest asks for the rows.
    const QSize screen = screenSize();
    const QStringList in{QStringLiteral("Zoom"), QStringLiteral("Zoom in")};
    const QStringList out{QStringLiteral("Zoom"), QStringLiteral("Zoom ut")};
    const QStringList whole{QStringLiteral("Zoom"), QStringLiteral("Hele siden")};
    const QStringList width{QStringLiteral("Zoom"), QStringLiteral("Sidebredde")};
    const QStringList turn{QStringLiteral("Roter")};
    QTest::addRow("zoom in") << 5 << false << in << 6 << false << "";
    QTest::addRow("zoom in has no ceiling") << 40 << false << in << 41 << false << "";
    QTest::addRow("zoom out") << 5 << false << out << 4 << false << "";
    QTest::addRow("zoom out stops at 1") << 1 << false << out << 1 << false << "";
    QTest::addRow("whole page, portrait") << 5 << false << whole << std::max(1, screen.height() / 297) << false << "";
    QTest::addRow("whole page, landscape") << 5 << true << whole << std::max(1, screen.height() / 210) << true << "";
    QTest::addRow("page width, portrait") << 5 << false << width << std::max(1, screen.width() / 210) << false << "";
    QTest::addRow("page width, landscape") << 5 << true << width << std::max(1, screen.width() / 297) << true << "";
    QTest::addRow("rotate to landscape") << 5 << false << turn << 5 << true << "1";
    QTest::addRow("rotate back to portrait") << 5 << true << turn << 5 << false << "0";
}

void TestPrintForm::contextMenuCommands()
{
    QFETCH(int, startZoom);
    QFETCH(bool, startRotated);
    QFETCH(QStringList, path);
    QFETCH(int, zoom);
    QFETCH(bool, rotated);
    QFETCH(QString, storedRotation);
    createForm();
    // Set after the constructor, which would overwrite them, and before the first showing, so the
    // area is laid out with them. Going past the settings also leaves "RotatedView" unwritten, so
    // a value found there later came from the menu command.
    PrintEngine.ZoomFactor = startZoom;
    PrintEngine.Rotated = startRotated;
    showForm();
    chooseFromContextMenu(path);
    QCOMPARE(PrintEngine.ZoomFactor, zoom);
    QCOMPARE(PrintEngine.Rotated, rotated);
    // 507 is 210 + 297, so 507 - across is the other side of the page. Zoom 6 in portrait gives
    // 1260 × 1782.
    const int across = rotated ? 297 : 210;
    QCOMPARE(m_form->PaintBox->size(), QSize(zoom * across, zoom * (507 - across)));
    QCOMPARE(ReadSettingString(QStringLiteral("RotatedView")), storedRotation);
    // The zoom is stored when the window goes, not before.
    QCOMPARE(ReadSettingString(QStringLiteral("PreViewZoom")), QString());
    QVERIFY(m_env->boxes.isEmpty());
}

void TestPrintForm::fitAndPrinterScales()
{
    // A 1920 × 1080 screen: the page's height fits at 3 (portrait) or 5 (landscape), its width at
    // 9 or 6; a screen smaller than the page still gives the smallest zoom, 1.
    const QSize fullHd(1920, 1080);
    QCOMPARE(WholePageZoom(fullHd, false), 3);
    QCOMPARE(WholePageZoom(fullHd, true), 5);
    QCOMPARE(PageWidthZoom(fullHd, false), 9);
    QCOMPARE(PageWidthZoom(fullHd, true), 6);
    QCOMPARE(WholePageZoom(QSize(200, 100), false), 1);
    QCOMPARE(PageWidthZoom(QSize(200, 100), true), 1);
    // The printable width in portrait, its height in landscape, counts as 210 mm.
    QCOMPARE(PrinterScale(QSize(4760, 6733), false), 4760 / 210.0);
    QCOMPARE(PrinterScale(QSize(6733, 4760), true), 4760 / 210.0);
    // A page wider than the window starts at 0. Plain centring would give (554 - 1050) / 2 = -248
    // and move the left edge out of the window.
    QCOMPARE(PreviewAreaLeft(554, 1050), 0);
    QCOMPARE(PreviewAreaLeft(1920, 1050), 435);
}

void TestPrintForm::clicksInThePreview()
{
    // The margins are in millimetres. At the default zoom of 5 they put the corner at 10 × 5 = 50
    // and 20 × 5 = 100 pixels.
    WriteSettingInteger(QStringLiteral("Skriver_VenstreMarg"), 10);
    WriteSettingInteger(QStringLiteral("Skriver_ToppMarg"), 20);
    createForm();
    showForm();
    QVERIFY(m_pages > 0);

    // The start value of MouseProc beeps; the page is drawn again at once.
    int pages = m_pages;
    QTest::mouseClick(m_form->PaintBox, Qt::LeftButton, {}, QPoint(70, 130));
    QCOMPARE(m_beeps, 1);
    QCOMPARE(m_pages, pages + 1);

    // The position handed on counts from the top-left margin corner (50, 100).
    QList<QList<int>> calls;
    PrintEngine.MouseProc = [&calls](TMouseButton button, TShiftState shift, qint32 x, qint32 y) {
        calls << QList<int>{int(button), int(shift), x, y};
    };
    QTest::mouseClick(m_form->PaintBox, Qt::LeftButton, Qt::ShiftModifier, QPoint(60, 120));
    QTest::mouseClick(m_form->PaintBox, Qt::MiddleButton, {}, QPoint(60, 120));
    QTest::mouseClick(m_form->PaintBox, Qt::RightButton, {}, QPoint(60, 120));
    // The right click may have opened the context menu. It is closed here so that it does not
    // disturb the menu call further down.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // Of the three clicks just the left one is handed on. Its position (60, 120) less the corner
    // (50, 100) gives (10, 20), still in pixels and not divided by the zoom.
    QCOMPARE(calls, (QList<QList<int>>{{int(mbLeft), int(ssShift | ssLeft), 10, 20}}));
    QCOMPARE(m_beeps, 1);

    // "Oppdater" draws the page again.
    pages = m_pages;
    chooseFromContextMenu({QStringLiteral("Oppdater")});
    QCOMPARE(m_pages, pages + 1);
}

void TestPrintForm::placementAndZoomStoredOnDestroy()
{
    createForm();
    showForm();
    m_form->move(40, 30);
    m_form->resize(600, 500);
    chooseFromContextMenu({QStringLiteral("Zoom"), QStringLiteral("Zoom in")});
    // Read while the window exists. The frame includes the window's decoration, and it is these
    // outer measures that are stored and restored.
    const QRect frame = m_form->frameGeometry();
    m_form.reset();

    QCOMPARE(ReadSettingInteger(QStringLiteral("PreViewZoom")), 6);
    // Reads the file anew, which shows that the value reached the disk and not just the settings
    // in memory. The zoom belongs to the general settings file, while the placement is kept in the
    // user's own file.
    QCOMPARE(IniDocument(SettingsFileName()).value(QStringLiteral("STANDARD"), QStringLiteral("PreViewZoom")),
             QStringLiteral("6"));
    const IniDocument user(UserSettingsFile());
    const QString section = QStringLiteral("VINDU-UTSKRIFTFORM");
    QCOMPARE(user.value(section, QStringLiteral("Left")), QString::number(frame.left()));
    QCOMPARE(user.value(section, QStringLiteral("Top")), QString::number(frame.top()));
    QCOMPARE(user.value(section, QStringLiteral("Width")), QString::number(frame.width()));
    QCOMPARE(user.value(section, QStringLiteral("Height")), QString::number(frame.height()));
    QCOMPARE(user.value(section, QStringLiteral("Maximized")), QStringLiteral("0"));

    // The next window starts where this one ended.
    ResetPrintEngine();
    createForm();
    QCOMPARE(PrintEngine.ZoomFactor, 6);
    QCOMPARE(m_form->frameGeometry(), frame);
}

void TestPrintForm::paintErrorReachesApplication_data()
{
    QTest::addColumn<bool>("overflow");
    QTest::addColumn<QString>("textStart");
    QTest::addRow("error of the page procedure") << false << "Siden kan ikke tegnes";
    QTest::addRow("32-bit overflow in a drawing operation") << true << "Heltallsoverflyt";
}

void TestPrintForm::paintErrorReachesApplication()
{
    QFETCH(bool, overflow);
    QFETCH(QString, textStart);
    bool failing = true;
    // Draws the frame before failing, so the error strikes in the middle of a page. The flag is
    // captured by reference, which lets the test repair the procedure later without replacing it.
    PrintEngine.PageProc = [&] {
        ++m_pages;
        DrawPageFrame();
        if (!failing)
            return;
        if (overflow) {
            // An origin of 5 added to INT_MAX does not fit in 32 bits, so TextAt itself must raise
            // the error. If it did not, the throw below would bring the other text and the row
            // would fail.
            SetOriginX(5);
            TextAt(INT_MAX, 0, QStringLiteral("x"));
        }
        throw KodeskrinError(QStringLiteral("Siden kan ikke tegnes."));
    };
    createForm();
    showForm();
    QCOMPARE(m_env->boxes.size(), 1);
    QCOMPARE(m_env->boxes[0].caption, QCoreApplication::applicationName());
    QVERIFY2(m_env->boxes[0].text.startsWith(textStart), qPrintable(m_env->boxes[0].text));
    checkPreviewMode();
    // The canvas must be released from its painter even though the page procedure threw, or the
    // next paint could not start properly.
    QVERIFY(!m_form->PaintBox->canvas().attached());

    // The same failure on the next paints is not shown again ...
    int pages = m_pages;
    // repaint() draws at once, but the error is handed on through a posted event. Without
    // delivering those events, the count of boxes would be checked too early.
    m_form->PaintBox->repaint();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_pages, pages + 1);
    QCOMPARE(m_env->boxes.size(), 1);
    // ... until the user asks for the page anew.
    chooseFromContextMenu({QStringLiteral("Oppdater")});
    QCOMPARE(m_env->boxes.size(), 2);

    // Repaired, the page is drawn without a word.
    failing = false;
    pages = m_pages;
    m_form->PaintBox->repaint();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_pages, pages + 1);
    QCOMPARE(m_env->boxes.size(), 2);
}

void TestPrintForm::printJobsToPdf()
{
    // The value 1 makes the job skip the printer dialog, as printerDialogUnlessSkipped shows for
    // the other values. With the dialog, PrintPage would wait here for an answer.
    WriteSettingInteger(QStringLiteral("Skriver_VisDialog"), 1);
    createForm();
    QPrinter *printer = m_form->Printer();
    bool printingSeen = false;
    double scaleSeen = 0;
    QSize pageSeen;
    // Records the engine's state from inside the job, because it is set back to the preview before
    // PrintPage returns. RightPx and BottomPx are the last pixels of the page, hence the + 1 to
    // get a size.
    PrintEngine.PageProc = [&] {
        ++m_pages;
        printingSeen = PrintEngine.Printing;
        scaleSeen = PrintEngine.Scale;
        pageSeen = QSize(PrintEngine.RightPx + 1, PrintEngine.BottomPx + 1);
        DrawTestPage();
    };

    printTo(QStringLiteral("forste.pdf"));
    m_form->PrintPage();
    QCOMPARE(m_pages, 1);
    QVERIFY(printingSeen);
    QCOMPARE(pageSeen, QSize(printer->width(), printer->height()));
    QCOMPARE(scaleSeen, printer->width() / 210.0);
    checkPreviewMode();
    QVERIFY(!PrintEngine.Rotated);
    // A completed job empties PrintTitle. A failed or cancelled one leaves it, as the tests
    // further down check.
    QCOMPARE(PrintTitle, QString());
    QMap<QString, QString> info = pdfInfo(pdfPath(QStringLiteral("forste.pdf")));
    QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
    QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("utskrift"));
    QSizeF size = pageSize(info.value(QStringLiteral("Page size")));
    QVERIFY2(size.width() < size.height(), qPrintable(info.value(QStringLiteral("Page size"))));
    const QString text = pdfText(pdfPath(QStringLiteral("forste.pdf")));
    for (const QString &expected :
         {QStringLiteral("Test utskrift"), QStringLiteral("Dette er en test 123 ÆØÅ xxxx Dette er en test 123 ÆØÅ"),
          TestPageRuler(), QStringLiteral("Samme vertikale linje"), QStringLiteral("tegningskilde: TEST"),
          QStringLiteral("360 grader")})
        QVERIFY2(text.contains(expected), qPrintable(expected));

    // A later job keeps the last title that was set.
    printTo(QStringLiteral("andre.pdf"));
    m_form->PrintPage();
    QCOMPARE(pdfInfo(pdfPath(QStringLiteral("andre.pdf"))).value(QStringLiteral("Title")), QStringLiteral("utskrift"));
    PrintTitle = QStringLiteral("Testside ÆØÅ");
    printTo(QStringLiteral("tredje.pdf"));
    m_form->PrintPage();
    QCOMPARE(pdfInfo(pdfPath(QStringLiteral("tredje.pdf"))).value(QStringLiteral("Title")),
             QStringLiteral("Testside ÆØÅ"));
    QCOMPARE(PrintTitle, QString());

    // "RotatedView" prints in landscape; the preview follows the job, the setting stays as it was.
    WriteSettingBool(QStringLiteral("RotatedView"), true);
    printTo(QStringLiteral("liggende.pdf"));
    m_form->PrintPage();
    info = pdfInfo(pdfPath(QStringLiteral("liggende.pdf")));
    QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
    size = pageSize(info.value(QStringLiteral("Page size")));
    QVERIFY2(size.width() > size.height(), qPrintable(info.value(QStringLiteral("Page size"))));
    // In landscape the short side is the height, so the 210 mm are measured along it. The same
    // page procedure then draws at a matching scale in both directions.
    QCOMPARE(scaleSeen, printer->height() / 210.0);
    QVERIFY(PrintEngine.Rotated);
    QCOMPARE(ReadSettingString(QStringLiteral("RotatedView")), QStringLiteral("1"));
    // Four jobs, each calling the page procedure once. The form is never shown in this test, so no
    // preview paint adds to the count.
    QCOMPARE(m_pages, 4);
    checkPreviewMode();
    QVERIFY(m_env->boxes.isEmpty());
}

void TestPrintForm::printFromContextMenu()
{
    WriteSettingInteger(QStringLiteral("Skriver_VisDialog"), 1);
    createForm();
    showForm();
    printTo(QStringLiteral("meny.pdf"));
    m_form->hide();
    // Counted while the window is hidden. Both the preview's paints and the printed page come
    // after this, so the check below asks for more pages, not for an exact number.
    const int pages = m_pages;
    m_form->show();
    chooseFromContextMenu({QStringLiteral("Utskrift")});
    QVERIFY(m_form->isVisible());
    QVERIFY(m_pages > pages);
    QCOMPARE(pdfInfo(pdfPath(QStringLiteral("meny.pdf"))).value(QStringLiteral("Pages")), QStringLiteral("1"));
    checkPreviewMode();
    QVERIFY(m_env->boxes.isEmpty());
}

void TestPrintForm::printFailuresReturnToPreview_data()
{
    QTest::addColumn<bool>("pageFails");
    QTest::addColumn<QString>("textStart");
    QTest::addRow("page procedure fails") << true << "Siden kan ikke skrives ut";
    QTest::addRow("printer cannot start") << false << "Kan ikke starte utskriften";
}

void TestPrintForm::printFailuresReturnToPreview()
{
    QFETCH(bool, pageFails);
    QFETCH(QString, textStart);
    WriteSettingInteger(QStringLiteral("Skriver_VisDialog"), 1);
    createForm();
    showForm();
    bool printingSeen = false;
    PrintEngine.PageProc = [&] {
        ++m_pages;
        // Once true it stays true, because later preview paints run the same procedure with
        // Printing false and would otherwise wipe out what the job showed.
        printingSeen = printingSeen || PrintEngine.Printing;
        DrawTestPage();
        // Fails just during a job. The preview paints of this test must succeed, or they would add
        // message boxes of their own.
        if (pageFails && PrintEngine.Printing)
            throw KodeskrinError(QStringLiteral("Siden kan ikke skrives ut."));
    };
    m_form->Printer()->setOutputFormat(QPrinter::PdfFormat);
    m_form->Printer()->setOutputFileName(pageFails ? pdfPath(QStringLiteral("feil.pdf")) : QString());

    // Called directly, the error goes to the caller; from the menu, to the application.
    try {
        m_form->PrintPage();
        QFAIL("no error raised");
    } catch (const KodeskrinError &error) {
        QVERIFY2(error.text().startsWith(textStart), qPrintable(error.text()));
    }
    checkPreviewMode();
    // When the printer cannot start, the job ends before the page procedure is reached, so nothing
    // is seen printing in that row.
    QCOMPARE(printingSeen, pageFails);
    QCOMPARE(PrintTitle, QStringLiteral("utskrift"));

    chooseFromContextMenu({QStringLiteral("Utskrift")});
    QCOMPARE(m_env->boxes.size(), 1);
    QVERIFY(m_env->boxes[0].text.startsWith(textStart));
    checkPreviewMode();

    // The preview draws again as before.
    printingSeen = false;
    const int pages = m_pages;
    m_form->PaintBox->repaint();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_pages, pages + 1);
    QVERIFY(!printingSeen);
    QCOMPARE(m_env->boxes.size(), 1);
}

void TestPrintForm::bindingFailuresShowFeil_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");
    QTest::addRow("surface cannot be made")
        << int(PrintBindingFault::CreateSurface) << "Kan ikke opprette nytt printcanvas";
    QTest::addRow("page cannot be attached") << int(PrintBindingFault::AttachSurface) << "Kan ikke tilordne printpeker";
}

void TestPrintForm::bindingFailuresShowFeil()
{
    QFETCH(int, fault);
    QFETCH(QString, message);
    WriteSettingInteger(QStringLiteral("Skriver_VisDialog"), 1);
    createForm();
    showForm();
    QVERIFY(m_pages > 0);
    const int pages = m_pages;
    printTo(QStringLiteral("binding.pdf"));
    // Set after the preview has been shown and just before the job, so that the fault hits the
    // job's own binding.
    SetPrintBindingFaultForTests(static_cast<PrintBindingFault>(fault));
    // Unlike the failures above, this one does not throw: PrintPage shows its own box, captioned
    // "FEIL" instead of the application's name, and returns normally.
    m_form->PrintPage();
    QCOMPARE(m_env->boxes.size(), 1);
    QCOMPARE(m_env->boxes[0].caption, QStringLiteral("FEIL"));
    QCOMPARE(m_env->boxes[0].text, message);
    QCOMPARE(m_pages, pages); // nothing drawn, neither on the printer nor on the preview
    checkPreviewMode();

    // The fault was for one job: the next one prints.
    printTo(QStringLiteral("neste.pdf"));
    m_form->PrintPage();
    QCOMPARE(pdfInfo(pdfPath(QStringLiteral("neste.pdf"))).value(QStringLiteral("Pages")), QStringLiteral("1"));
    QCOMPARE(m_env->boxes.size(), 1);
}

void TestPrintForm::printerDialogUnlessSkipped_data()
{
    QTest::addColumn<QString>("showDialog"); // "Skriver_VisDialog"; empty: no key
    // No key, 0 and 2 must all bring up the dialog, so the setting is compared with 1 and not
    // treated as on for any non-zero number.
    QTest::addRow("no key") << "";
    QTest::addRow("0") << "0";
    QTest::addRow("2") << "2";
}

void TestPrintForm::printerDialogUnlessSkipped()
{
    QFETCH(QString, showDialog);
    if (!showDialog.isEmpty())
        WriteSettingString(QStringLiteral("Skriver_VisDialog"), showDialog);
    createForm();
    printTo(QStringLiteral("avbrutt.pdf"));
    bool dialogSeen = false;
    // PrintPage blocks in the dialog's own event loop, so the answer has to be queued beforehand;
    // the timer fires inside that loop. A print dialog with the wrong object name is rejected too,
    // which makes the test fail instead of hang.
    QTimer::singleShot(0, this, [&dialogSeen] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        dialogSeen = dialog && dialog->objectName() == QLatin1String("PrinterSetupDialog1");
        if (dialog)
            dialog->reject();
    });
    m_form->PrintPage();
    QVERIFY(dialogSeen);
    // Cancelled: no job, no message, nothing changed.
    QCOMPARE(m_pages, 0);
    QVERIFY(!QFile::exists(pdfPath(QStringLiteral("avbrutt.pdf"))));
    QCOMPARE(PrintTitle, QStringLiteral("utskrift"));
    QVERIFY(!PrintEngine.Printing);
    QVERIFY(m_env->boxes.isEmpty());
}

int main(int argc, char **argv)
{
    // The program's own application class is used because the tests expect errors from painting
    // and menu commands to arrive there and be shown as boxes. It must exist before any window is
    // made. qExec returns the number of failed tests, which becomes the exit code, so 0 means
    // success.
    KodeskrinApplication app(argc, argv);
    TestPrintForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_printform.moc"
