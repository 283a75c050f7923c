#include "print/recoverysheet.h"

#include "env/errors.h"
#include "env/eventlog.h"
#include "keeper/encryption/recoverykey.h"
#include "keeper/phonetic.h"
#include "platform/atomicwrite.h"
#include "print/letterhead.h"
#include "print/pageview.h"
#include "print/printform.h"
#include "print/printsurface.h"
#include "print/testpage.h"
#include "print/utskrift.h"

#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace {

const QString SheetTitle = QStringLiteral("Gjenopprettingsark");
// A recovery key's seed, as NewRecoverySeed makes it.
constexpr std::size_t SeedBytes = 32;

const QString Sans = QStringLiteral("Arial");
const QString Fixed = QStringLiteral("Courier New");

// What the sheet shows. The key stays in guarded memory; its printed form is made anew for
// every drawing of the page and wiped after it.
struct SheetContent {
    SheetContent(const SecretBytes &recoverySeed, const QString &listFolder)
        : seed(recoverySeed.size()), folder(listFolder), date(CurrentLogTime().date())
    {
        if (recoverySeed.size() != SeedBytes)
            throw KodeskrinError(QStringLiteral("Gjenopprettingsnøkkelen har feil lengde."));
        std::copy(recoverySeed.data(), recoverySeed.data() + recoverySeed.size(), seed.data());
    }

    SecretBytes seed;
    QString folder;
    QDate date; // the day the sheet was made, the same on every drawing of it
};

// Overwrites a text made from the key before its memory is given back. Only a text that shares
// its memory with no other is wiped where it is; wipe the last holder.
void wipe(QString &text)
{
    if (!text.isEmpty())
        std::fill(text.data(), text.data() + text.size(), QChar(u' '));
    text.clear();
}

void wipe(QStringList &texts)
{
    for (QString &text : texts)
        wipe(text);
    texts.clear();
}

// The lines of a paragraph in the current font, each at most `widthPx` wide, broken at blanks.
QStringList wrapWords(const QString &text, qint32 widthPx)
{
    const PrintSurface &surface = CurrentCanvas();
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (line.isEmpty() || surface.textWidth(longer) <= widthPx) {
            line = longer;
        } else {
            lines << line;
            line = word;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// A folder's path in lines at most `widthPx` wide, broken after a folder separator where one
// falls on the line, else where the line is full. Nothing of the path is left out or changed.
QStringList breakPath(const QString &path, qint32 widthPx)
{
    const PrintSurface &surface = CurrentCanvas();
    QStringList lines;
    QString rest = path;
    while (surface.textWidth(rest) > widthPx) {
        qsizetype fits = rest.size() - 1;
        while (fits > 1 && surface.textWidth(rest.left(fits)) > widthPx)
            --fits;
        const qsizetype separator =
            std::max(rest.left(fits).lastIndexOf(QLatin1Char('/')), rest.left(fits).lastIndexOf(QLatin1Char('\\')));
        if (separator > 0)
            fits = separator + 1;
        lines << rest.left(fits);
        rest = rest.mid(fits);
    }
    lines << rest;
    return lines;
}

void setBold(bool bold) { CurrentCanvas().font.setBold(bold); }

// A white box framed in black, from (x1, y1) to (x2, y2) millimetres from the origin.
void whiteBox(qint32 x1, qint32 y1, qint32 x2, qint32 y2)
{
    const PrintEngineState &e = PrintEngine;
    PrintSurface &surface = CurrentCanvas();
    SetPenWidth(1);
    surface.penColor = clBlack;
    surface.brushColor = clWhite;
    surface.brushStyle = Qt::SolidPattern;
    surface.rectangle(QPoint(MmToPx(CheckedAdd(e.OriginX, x1)), MmToPx(CheckedAdd(e.OriginY, y1))),
                      QPoint(MmToPx(CheckedAdd(e.OriginX, x2)), MmToPx(CheckedAdd(e.OriginY, y2))));
}

void drawSheet(const SheetContent &sheet)
{
    PrintEngineState &e = PrintEngine;
    DrawLetterhead(SheetTitle);
    e.AutoLineFeed = false;
    SetOriginX(0);
    SetOriginY(0);
    // Text runs from 3 mm inside the left margin to 3 mm inside the right one.
    const qint32 left = 3;
    const qint32 rightMm = CheckedSub(PxToMm(CheckedSub(e.RightPx, e.LeftPx)), 3);
    const qint32 textWidthPx = MmToPx(CheckedSub(rightMm, left));

    qint32 y = 25;
    SetFont(Sans, 16);
    setBold(true);
    TextAt(left, y, QStringLiteral("Gjenopprettingsark for passordlisten"));
    setBold(false);
    y = CheckedAdd(y, CheckedAdd(e.LineHeight, 1));

    SetFont(Sans, 11);
    TextAt(left, y, QStringLiteral("Dato: ") + sheet.date.toString(QStringLiteral("dd.MM.yyyy")));
    y = CheckedAdd(y, e.LineHeight);
    TextAt(left, y, QStringLiteral("Passordlistens mappe:"));
    y = CheckedAdd(y, e.LineHeight);
    SetFont(Fixed, 10);
    for (const QString &line : breakPath(QDir::toNativeSeparators(sheet.folder), textWidthPx)) {
        TextAt(left, y, line);
        y = CheckedAdd(y, e.LineHeight);
    }
    y = CheckedAdd(y, 3);

    SetFont(Sans, 11);
    setBold(true);
    TextAt(left, y, QStringLiteral("Gjenopprettingsnøkkelen, 14 grupper med 4 tegn:"));
    setBold(false);
    const qint32 smallLine = e.LineHeight;
    y = CheckedAdd(y, CheckedAdd(smallLine, 1));

    // One group to a row: its number, the group in a large fixed-width face, and its spelling,
    // the small texts centred on the group's line.
    SetFont(Fixed, 22);
    const qint32 rowHeight = e.LineHeight;
    const qint32 smallDown = std::max(0, (rowHeight - smallLine) / 2);
    QStringList groups = RecoveryKeyGroups(sheet.seed);
    const qint32 boxTop = y;
    const qint32 boxBottom = CheckedAdd(boxTop, CheckedAdd(CheckedMul(rowHeight, qint32(groups.size())), 4));
    whiteBox(1, boxTop, CheckedAdd(rightMm, 2), boxBottom);
    y = CheckedAdd(boxTop, 2);
    QStringList spelled;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        SetFont(Sans, 11);
        TextAt(CheckedAdd(left, 3), CheckedAdd(y, smallDown), QStringLiteral("%1.").arg(i + 1));
        SetFont(Fixed, 22);
        setBold(true);
        TextAt(CheckedAdd(left, 14), y, groups.at(i));
        setBold(false);
        SetFont(Sans, 11);
        spelled = PhoneticLines(groups.at(i)).mid(2);
        QString spelling = spelled.join(QStringLiteral(", "));
        wipe(spelled);
        TextAt(CheckedAdd(left, 52), CheckedAdd(y, smallDown), spelling);
        wipe(spelling);
        y = CheckedAdd(y, rowHeight);
    }
    wipe(groups);
    y = CheckedAdd(boxBottom, 5);

    SetFont(Sans, 11);
    setBold(true);
    TextAt(left, y, QStringLiteral("Slik brukes arket"));
    setBold(false);
    y = CheckedAdd(y, CheckedAdd(e.LineHeight, 1));
    SetFont(Sans, 10);
    const QStringList paragraphs{
        QStringLiteral("Lås arket inne, for eksempel i et safe, og ta ingen kopier av det. Den som har arket, "
                       "kan åpne passordlisten og lese alle passordene."),
        QStringLiteral("Nøkkelen åpner passordlisten når nøkkelen til hver person med tilgang er tapt, for "
                       "eksempel når alle passfrasene er glemt."),
        QStringLiteral("I Kodeskrin: åpne listen med gjenopprettingsnøkkelen i stedet for passfrasen, og skriv "
                       "inn de 14 gruppene. Store eller små bokstaver, mellomrom og bindestreker spiller ingen "
                       "rolle."),
        QStringLiteral("På kommandolinjen: kodeskrin-cli --gjenopprettingsnokkel-fd FD KOMMANDO leser nøkkelen "
                       "fra filnummer FD."),
        QStringLiteral("Arket gjelder så lenge listen er kryptert. Slås krypteringen av og på igjen, lages en ny "
                       "nøkkel og et nytt ark, og dette arket kan makuleres."),
    };
    for (const QString &paragraph : paragraphs) {
        for (const QString &line : wrapWords(paragraph, textWidthPx)) {
            TextAt(left, y, line);
            y = CheckedAdd(y, e.LineHeight);
        }
        y = CheckedAdd(y, 1);
    }
    FooterText(QStringLiteral("Kodeskrin: gjenopprettingsark for passordlisten"));
}

// The page procedure of a sheet in the preview; it holds the sheet's content for as long as it
// is the engine's page.
struct SheetPage {
    std::shared_ptr<const SheetContent> sheet;
    void operator()() const { drawSheet(*sheet); }
};

// Watches the preview while it shows a sheet: when the preview closes, the engine's page goes
// back to the test page (which lets the sheet's content go) and the preview back to its owner.
class SheetWatcher : public QObject {
public:
    SheetWatcher(TPrintForm *form, std::weak_ptr<const SheetContent> sheet, QString titleBefore)
        : QObject(form), m_form(form), m_sheet(std::move(sheet)), m_titleBefore(std::move(titleBefore))
    {
        form->installEventFilter(this);
    }

    const QString &titleBefore() const { return m_titleBefore; }

    bool released() const { return m_released; }
    // The preview no longer shows this sheet; nothing more to watch.
    void release()
    {
        m_released = true;
        m_form->removeEventFilter(this);
        if (QWindow *preview = m_form->windowHandle()) {
            QWidget *owner = m_form->parentWidget();
            preview->setTransientParent(owner ? owner->window()->windowHandle() : nullptr);
        }
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A spontaneous hide is the window being minimised; the sheet stays.
        if (watched == m_form && event->type() == QEvent::Hide && !event->spontaneous()) {
            const SheetPage *page = PrintEngine.PageProc.target<SheetPage>();
            if (page && page->sheet == m_sheet.lock()) {
                PrintEngine.PageProc = DrawTestPage;
                if (PrintTitle == SheetTitle)
                    PrintTitle = m_titleBefore;
            }
            release();
        }
        return false;
    }

private:
    TPrintForm *m_form;
    std::weak_ptr<const SheetContent> m_sheet;
    QString m_titleBefore;
    bool m_released = false;
};

// The watcher of the sheet the preview shows, if any.
QPointer<SheetWatcher> currentWatcher;

QString cannotWriteText(const QString &pdfPath)
{
    return QStringLiteral("Kan ikke skrive gjenopprettingsarket til \"%1\".").arg(QDir::toNativeSeparators(pdfPath));
}

} // namespace

void ShowRecoverySheet(QWidget *parent, const SecretBytes &recoverySeed, const QString &listFolder)
{
    auto sheet = std::make_shared<const SheetContent>(recoverySeed, listFolder);
    TPrintForm *form = PrintForm;
    if (!form) {
        form = new TPrintForm(parent);
        if (!parent)
            form->setAttribute(Qt::WA_DeleteOnClose);
    }

    QString titleBefore = PrintTitle;
    if (currentWatcher && !currentWatcher->released()) {
        titleBefore = currentWatcher->titleBefore();
        currentWatcher->release();
    }
    currentWatcher = new SheetWatcher(form, sheet, titleBefore);
    PrintEngine.PageProc = SheetPage{std::move(sheet)};
    PrintTitle = SheetTitle;

    // Called from a modal dialog, the preview stands on that dialog so that it takes input.
    if (parent && parent->window()->windowHandle() && form->window() != parent->window()) {
        form->winId();
        if (QWindow *preview = form->windowHandle())
            preview->setTransientParent(parent->window()->windowHandle());
    }
    form->ShowPreview();
}

bool PageShowsRecoveryKey(const PageProcedure &page) { return page.target<SheetPage>() != nullptr; }

void SaveRecoverySheetPdf(const QString &pdfPath, const SecretBytes &recoverySeed, const QString &listFolder)
{
    const SheetContent sheet(recoverySeed, listFolder);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(SheetTitle);
    printer.setCreator(QStringLiteral("Kodeskrin"));

    // The page is drawn as a print job draws it; the engine, and a preview that may be open, are
    // as they were afterwards.
    struct RestoreEngine {
        PrintEngineState state;
        ~RestoreEngine() { PrintEngine = std::move(state); }
    } restore{PrintEngine};
    PrintEngine.Printing = true;
    PrintEngine.Rotated = false;
    const QSize area(printer.width(), printer.height());
    PrintEngine.Scale = PrinterScale(area, false);
    LayoutPage(area.width(), area.height());

    QPainter painter;
    if (platform::prepareOwnerOnlyFile(QFile::encodeName(pdfPath).toStdString()) != 0 || !painter.begin(&printer))
        throw KodeskrinError(cannotWriteText(pdfPath));
    painter.setRenderHint(QPainter::Antialiasing, false);
    PrintSurface surface;
    const auto drop = [&] {
        surface.detach();
        printer.abort();
        if (painter.isActive())
            painter.end();
        QFile::remove(pdfPath);
    };
    if (!surface.attach(&painter)) {
        drop();
        throw KodeskrinError(cannotWriteText(pdfPath));
    }
    PrintEngine.PrintCanvas = &surface;
    try {
        drawSheet(sheet);
    } catch (...) {
        drop();
        throw;
    }
    surface.detach();
    if (!painter.end()) {
        QFile::remove(pdfPath);
        throw KodeskrinError(cannotWriteText(pdfPath));
    }
}
