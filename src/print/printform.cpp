#include "print/printform.h"

#include "env/errors.h"
#include "env/messages.h"
#include "env/onscreen.h"
#include "env/settingkeys.h"
#include "env/settings.h"
#include "env/windowplacement.h"
#include "platform/atomicwrite.h"
#include "print/pageview.h"
#include "print/recoverysheet.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <algorithm>
#include <new>

TPrintForm *PrintForm = nullptr;

namespace {

// Cleared when it strikes, so a fault set by a test hits one job only.
PrintBindingFault bindingFault = PrintBindingFault::None;

// A number registered with Qt at start-up, so no other event type collides with it and the courier
// can cast by type alone.
const QEvent::Type ErrorEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Holds the exception alive until the courier has handled the event, which may be long after the
// catch block that caught it.
class ErrorEvent : public QEvent {
public:
    explicit ErrorEvent(std::exception_ptr error) : QEvent(ErrorEventType), error(std::move(error)) {}
    std::exception_ptr error;
};

// Raises a handed-over error again inside its own event, so that it travels the way of every error
// an event handler does not catch: to the application's handler, which shows it.
class ErrorCourier : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent *event) override
    {
        if (event->type() == ErrorEventType)
            std::rethrow_exception(static_cast<ErrorEvent *>(event)->error);
        return QObject::event(event);
    }
};

QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &other) {
        return ErrorText(other);
    } catch (...) {
        return QString();
    }
}

// Anything but right and middle comes out as left, so the caller must filter out other buttons
// first.
TMouseButton mouseButtonOf(Qt::MouseButton button)
{
    return button == Qt::RightButton ? mbRight : button == Qt::MiddleButton ? mbMiddle : mbLeft;
}

// Qt counts the button being pressed among the event's buttons, so a plain left press already
// carries ssLeft.
TShiftState shiftStateOf(const QMouseEvent &event)
{
    TShiftState shift;
    const Qt::KeyboardModifiers keys = event.modifiers();
    const Qt::MouseButtons buttons = event.buttons();
    shift.setFlag(ssShift, keys.testFlag(Qt::ShiftModifier));
    shift.setFlag(ssAlt, keys.testFlag(Qt::AltModifier));
    shift.setFlag(ssCtrl, keys.testFlag(Qt::ControlModifier));
    shift.setFlag(ssLeft, buttons.testFlag(Qt::LeftButton));
    shift.setFlag(ssRight, buttons.testFlag(Qt::RightButton));
    shift.setFlag(ssMiddle, buttons.testFlag(Qt::MiddleButton));
    return shift;
}

QString printerStartErrorText(const QPrinter &printer)
{
    // A job sent to a file is named by the file, any other by its printer.
    const QString target = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    if (target.isEmpty())
        return QStringLiteral("Kan ikke starte utskriften: ingen skriver er valgt.");
    return QStringLiteral("Kan ikke starte utskriften på \"%1\".").arg(target);
}

QString printerEndErrorText(const QPrinter &printer)
{
    const QString target = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    return QStringLiteral("Utskriften på \"%1\" kunne ikke fullføres.").arg(target);
}

// The whole screen, not the window or the part free of task bars. Without a screen the size is
// invalid, which the zoom functions turn into zoom 1.
QSize screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

// A job that cannot go on is taken back where the printer allows it; ending the painter closes
// the document in any case.
void abandonJob(QPrinter &printer, QPainter &painter)
{
    printer.abort();
    if (painter.isActive())
        painter.end();
}

} // namespace

void SetPrintBindingFaultForTests(PrintBindingFault fault) { bindingFault = fault; }

// The surface starts with the form's font, so the form must have set its own font before it
// creates the drawing area.
TPaintBox::TPaintBox(TPrintForm *form) : QWidget(form), m_form(form), m_canvas(form->font())
{
    setObjectName(QStringLiteral("PaintBox"));
    setCursor(Qt::CrossCursor);
    // Makes a right click emit customContextMenuRequested, which the form answers with its popup
    // menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

// The error is held back until the painter has ended, because an exception leaving here would skip
// the steps below. While m_painting is set, placePaintBox puts off any move of this widget.
void TPaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    std::exception_ptr error;
    m_form->m_painting = true;
    try {
        m_form->PaintBoxPaint(painter);
    } catch (...) {
        error = std::current_exception();
    }
    m_form->m_painting = false;
    painter.end();
    m_form->paintFinished(error);
}

void TPaintBox::mousePressEvent(QMouseEvent *event)
{
    const Qt::MouseButton button = event->button();
    // Extra mouse buttons stop here; mouseButtonOf would take them for the left one.
    if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton)
        return;
    const QPoint at = event->position().toPoint();
    const TShiftState shift = shiftStateOf(*event);
    m_form->runHandler([&] { m_form->PaintBoxMouseDown(mouseButtonOf(button), shift, at.x(), at.y()); });
}

TPrintForm::TPrintForm(QWidget *parent) : QWidget(parent, Qt::Window), m_courier(new ErrorCourier(this))
{
    setObjectName(QStringLiteral("PrintForm"));
    setWindowTitle(QStringLiteral("Forhåndsvisning"));
    setGeometry(366, 172, 554, 392);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPixelSize(11);
    setFont(formFont);

    PaintBox = new TPaintBox(this);
    PaintBox->setGeometry(0, 0, 554, 392);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto entry = [this](QMenu *menu, const char *name, const QString &caption, void (TPrintForm::*handler)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { runHandler([this, handler] { (this->*handler)(); }); });
        return action;
    };
    Oppdater1 = entry(PopupMenu1, "Oppdater1", QStringLiteral("Oppdater"), &TPrintForm::Oppdater1Click);
    Utskrift1 = entry(PopupMenu1, "Utskrift1", QStringLiteral("Utskrift"), &TPrintForm::Utskrift1Click);
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    QMenu *zoomMenu = PopupMenu1->addMenu(QStringLiteral("Zoom"));
    Zoom1 = zoomMenu->menuAction();
    Zoom1->setObjectName(QStringLiteral("Zoom1"));
    Zoomin1 = entry(zoomMenu, "Zoomin1", QStringLiteral("Zoom in"), &TPrintForm::Zoomin1Click);
    Zoomut1 = entry(zoomMenu, "Zoomut1", QStringLiteral("Zoom ut"), &TPrintForm::Zoomut1Click);
    Helsiden1 = entry(zoomMenu, "Helsiden1", QStringLiteral("Hele siden"), &TPrintForm::Helsiden1Click);
    Sidebredde1 = entry(zoomMenu, "Sidebredde1", QStringLiteral("Sidebredde"), &TPrintForm::Sidebredde1Click);
    Roter1 = entry(PopupMenu1, "Roter1", QStringLiteral("Roter"), &TPrintForm::Roter1Click);
    connect(PaintBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(PaintBox->mapToGlobal(at)); });

    PrintForm = this;
    FormCreate();
}

// FormDestroy goes through runHandler so that its errors are passed on instead of leaving the
// destructor.
TPrintForm::~TPrintForm()
{
    runHandler([this] { FormDestroy(); });
    // The drawing area is a child and is deleted after this body, so the engine has to let go of
    // its surface now.
    if (PrintEngine.PrintCanvas == &PaintBox->canvas())
        PrintEngine.PrintCanvas = nullptr;
    // Another form may have registered itself since; its pointer stays.
    if (PrintForm == this)
        PrintForm = nullptr;
}

void TPrintForm::runHandler(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        passToApplication(std::current_exception(), false);
    }
}

// With `later` the event is posted: Qt takes ownership and deletes it, so it must come from new.
// Otherwise it is sent and handled before this returns, so it can live on the stack.
void TPrintForm::passToApplication(std::exception_ptr error, bool later)
{
    if (later) {
        QCoreApplication::postEvent(m_courier, new ErrorEvent(std::move(error)));
    } else {
        ErrorEvent event(std::move(error));
        QCoreApplication::sendEvent(m_courier, &event);
    }
}

void TPrintForm::paintFinished(std::exception_ptr error)
{
    if (!error) {
        // A good paint forgets the last error, so the same error is shown again if it returns
        // after that.
        m_reportedPaintError.clear();
        return;
    }
    // Shown after the paint has ended, never from inside it; and only once while every paint
    // fails the same way, or each repaint behind the message box would raise another box.
    const QString text = errorText(error);
    if (text == m_reportedPaintError)
        return;
    m_reportedPaintError = text;
    passToApplication(std::move(error), true);
}

void TPrintForm::FormCreate()
{
    const qint32 zoom = SettingNumber(Setting::PreviewZoom);
    if (zoom > 0)
        PrintEngine.ZoomFactor = zoom;
    PrintEngine.Rotated = SettingFlag(Setting::RotatedView);
    QString option;
    RestoreWindowPlacement(this, QStringLiteral("UTSKRIFTFORM"), option);
}

void TPrintForm::FormShow() { ResetView(this); }

void TPrintForm::FormDestroy()
{
    SetSetting(Setting::PreviewZoom, PrintEngine.ZoomFactor);
    SaveWindowPlacement(this, QStringLiteral("UTSKRIFTFORM"), QString());
}

void TPrintForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Comes before FormShow, which centres the page by the window's width at that moment.
    KeepOnScreen(this);
    runHandler([this] { FormShow(); });
}

// The area's size depends on zoom and orientation alone, so a new window size calls for a new
// place but no new layout. During a print job nothing is moved.
void TPrintForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the page centred in a window made wider or narrower.
    if (PaintBox && !PrintEngine.Printing)
        runHandler([this] { placePaintBox(PreviewAreaSize()); });
}

void TPrintForm::ShowPreview()
{
    PrintEngine.PrintCanvas = &PaintBox->canvas();
    PrintEngine.Printing = false;
    // A page that still fails reports its error again each time the preview is called up.
    m_reportedPaintError.clear();
    show();
    raise();
    activateWindow();
    // A window that is already visible need not repaint when raised, so the new page is asked for
    // explicitly.
    PaintBox->update();
}

// Sets Scale for the current mode and then lays the page out in that mode's pixels. At zoom 4 in
// portrait the area is 840 pixels wide and Scale is 4 pixels per millimetre.
void TPrintForm::ResetView(QObject *)
{
    PrintEngineState &e = PrintEngine;
    QSize area;
    if (e.Printing) {
        QPrinter &printer = *Printer();
        // Must come before the size is read, because the printer's width and height change places
        // with the orientation.
        printer.setPageOrientation(e.Rotated ? QPageLayout::Landscape : QPageLayout::Portrait);
        area = QSize(printer.width(), printer.height());
        // Follows the orientation the printer reports, as it may not take the one asked for.
        e.Scale = PrinterScale(area, printer.pageLayout().orientation() == QPageLayout::Landscape);
    } else {
        area = PreviewAreaSize();
        e.Scale = e.ZoomFactor;
    }
    LayoutPage(area.width(), area.height());
    // The printer's page has no place on the screen; the drawing area keeps the preview's.
    if (!e.Printing)
        placePaintBox(area);
}

// Centres the area across the window, places it at the top and cuts its size to the largest Qt
// allows for a widget. A postponed move belongs to PaintBox and is dropped if that is deleted
// first.
void TPrintForm::placePaintBox(QSize area)
{
    const QRect place(PreviewAreaLeft(width(), area.width()), 0, std::min(area.width(), QWIDGETSIZE_MAX),
                      std::min(area.height(), QWIDGETSIZE_MAX));
    // Each paint passes here through ResetView; without this check each would queue another move
    // to the same place.
    if (PaintBox->geometry() == place)
        return;
    // A widget is not moved while it paints itself: the move waits for the paint to end, and
    // brings its own repaint.
    if (m_painting)
        QMetaObject::invokeMethod(
            PaintBox, [this, place] { PaintBox->setGeometry(place); }, Qt::QueuedConnection);
    else
        PaintBox->setGeometry(place);
}

void TPrintForm::PaintBoxPaint(QPainter &painter)
{
    // A print job owns the engine; the preview waits for it (the job returns to preview mode).
    if (PrintEngine.Printing)
        return;
    // Laid out anew for each paint, since a print job or a rendered image may have left the engine
    // with other measures.
    ResetView(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    RunPageProc(PaintBox->canvas(), painter);
}

void TPrintForm::PaintBoxMouseDown(TMouseButton Button, TShiftState Shift, qint32 X, qint32 Y)
{
    // The right button opens the context menu, which the drawing area does by itself.
    if (Button != mbLeft)
        return;
    // The procedure gets pixels from the page's margin corner: a click at X 100 with LeftPx 40
    // arrives as 60.
    if (PrintEngine.MouseProc)
        PrintEngine.MouseProc(Button, Shift, CheckedSub(X, PrintEngine.LeftPx), CheckedSub(Y, PrintEngine.TopPx));
    // Redraws at once, so whatever the click changed is visible when the handler returns.
    repaint();
}

// The same object serves all later jobs, so choices made in the printer dialog stay with it.
QPrinter *TPrintForm::Printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void TPrintForm::PrintPage()
{
    QPrinter &printer = *Printer();
    printer.setPageOrientation(SettingFlag(Setting::RotatedView) ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (SettingNumber(Setting::PrinterShowsDialog) != 1) {
        QPrintDialog PrinterSetupDialog1(&printer, this);
        PrinterSetupDialog1.setObjectName(QStringLiteral("PrinterSetupDialog1"));
        if (PrinterSetupDialog1.exec() != QDialog::Accepted)
            return;
    }
    // The orientation chosen for this job holds for the preview afterwards too.
    PrintEngine.Rotated = printer.pageLayout().orientation() == QPageLayout::Landscape;

    // From here to the end the engine draws on the printer; it returns to the preview whatever
    // happens on the way.
    struct BackToPreview {
        TPrintForm *form;
        ~BackToPreview()
        {
            PrintEngine.PrintCanvas = &form->PaintBox->canvas();
            PrintEngine.Printing = false;
        }
    } backToPreview{this};
    PrintEngine.Printing = true;
    ResetView(this);
    if (!PrintTitle.isEmpty())
        printer.setDocName(PrintTitle);

    // A PDF of a page that shows a key is its owner's alone from its first byte.
    if (!printer.outputFileName().isEmpty() && PageShowsRecoveryKey(PrintEngine.PageProc) &&
        platform::prepareOwnerOnlyFile(QFile::encodeName(printer.outputFileName()).toStdString()) != 0)
        throw KodeskrinError(printerStartErrorText(printer));
    QPainter painter;
    if (!painter.begin(&printer))
        throw KodeskrinError(printerStartErrorText(printer));
    painter.setRenderHint(QPainter::Antialiasing, false);

    std::unique_ptr<PrintSurface> surface;
    try {
        if (bindingFault == PrintBindingFault::CreateSurface)
            throw std::bad_alloc();
        surface = std::make_unique<PrintSurface>();
    } catch (const std::bad_alloc &) {
        bindingFault = PrintBindingFault::None;
        abandonJob(printer, painter);
        ShowErrorBox(QStringLiteral("Kan ikke opprette nytt printcanvas"));
        return;
    }
    if (bindingFault == PrintBindingFault::AttachSurface || !surface->attach(&painter)) {
        bindingFault = PrintBindingFault::None;
        abandonJob(printer, painter);
        ShowErrorBox(QStringLiteral("Kan ikke tilordne printpeker"));
        return;
    }
    struct Detach {
        PrintSurface &surface;
        ~Detach() { surface.detach(); }
    } detach{*surface};
    PrintEngine.PrintCanvas = surface.get();

    try {
        if (PrintEngine.PageProc)
            PrintEngine.PageProc();
    } catch (...) {
        abandonJob(printer, painter);
        throw;
    }
    // One page, no more: the document ends here and the job goes to the queue.
    if (!painter.end())
        throw KodeskrinError(printerEndErrorText(printer));
    PrintTitle.clear();
}

void TPrintForm::Oppdater1Click()
{
    // The user asked for the page anew, so an error already shown may be shown once more.
    m_reportedPaintError.clear();
    repaint();
}

// If PrintPage throws, ShowPreview is skipped, but the engine has already been put back in preview
// mode.
void TPrintForm::Utskrift1Click()
{
    PrintPage();
    ShowPreview();
}

void TPrintForm::Zoomin1Click()
{
    PrintEngine.ZoomFactor = CheckedAdd(PrintEngine.ZoomFactor, 1);
    // The new size makes the drawing area repaint, so no repaint is called for here.
    ResetView(this);
}

void TPrintForm::Zoomut1Click()
{
    // At 1 the zoom stays put; 0 would leave a page without any size.
    if (PrintEngine.ZoomFactor > 1)
        PrintEngine.ZoomFactor = PrintEngine.ZoomFactor - 1;
    ResetView(this);
}

void TPrintForm::Helsiden1Click()
{
    PrintEngine.ZoomFactor = WholePageZoom(screenSize(), PrintEngine.Rotated);
    ResetView(this);
}

void TPrintForm::Sidebredde1Click()
{
    // A screen 1920 pixels wide gives zoom 9 in portrait, a page 1890 pixels wide, whatever the
    // window's own width is.
    PrintEngine.ZoomFactor = PageWidthZoom(screenSize(), PrintEngine.Rotated);
    ResetView(this);
}

void TPrintForm::Roter1Click()
{
    PrintEngine.Rotated = !PrintEngine.Rotated;
    ResetView(this);
    SetSettingFlag(Setting::RotatedView, PrintEngine.Rotated);
}
