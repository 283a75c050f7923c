#pragma once
// The preview window "Forhåndsvisning": shows the page that PageProc draws at a chosen zoom, in
// portrait or landscape, and prints it as one job of one page. The one instance is PrintForm.
#include "print/printsurface.h"
#include "print/utskrift.h"

#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPrinter;
class TPrintForm;

// The drawing area. Its surface keeps pen, brush and font from one paint to the next.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(TPrintForm *form);
    PrintSurface &canvas() { return m_canvas; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TPrintForm *m_form;
    PrintSurface m_canvas;
};

class TPrintForm : public QWidget {
    Q_OBJECT
public:
    explicit TPrintForm(QWidget *parent = nullptr);
    ~TPrintForm() override;

    // Binds the drawing area and shows the window (or brings it to the front); the next paint
    // draws the page.
    void ShowPreview();
    // Prints the page of PageProc as one job, after the printer dialog unless "Skriver_VisDialog"
    // is 1. A cancelled dialog ends it quietly. Whatever happens, the engine is back in preview
    // mode afterwards; errors of the printer and of the page procedure go on to the caller.
    void PrintPage();
    // Prepares the surface of the current mode (preview or printer) and lays the page out.
    void ResetView(QObject *Sender = nullptr);

    // The printer the jobs go to; tests send it to a PDF file.
    // The printer of the print job; the printer system is asked for it the first time it is needed.
    QPrinter *Printer();

    TPaintBox *PaintBox = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Oppdater1 = nullptr;
    QAction *Utskrift1 = nullptr;
    QAction *N1 = nullptr;
    QAction *Zoom1 = nullptr;
    QAction *Zoomin1 = nullptr;
    QAction *Zoomut1 = nullptr;
    QAction *Helsiden1 = nullptr;
    QAction *Sidebredde1 = nullptr;
    QAction *Roter1 = nullptr;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void PaintBoxPaint(QPainter &painter);
    void PaintBoxMouseDown(TMouseButton Button, TShiftState Shift, qint32 X, qint32 Y);
    void Oppdater1Click();
    void Utskrift1Click();
    void Zoomin1Click();
    void Zoomut1Click();
    void Helsiden1Click();
    void Sidebredde1Click();
    void Roter1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TPaintBox;
    // Runs a handler so that an error it raises reaches the application's error handler.
    void runHandler(const std::function<void()> &handler);
    void passToApplication(std::exception_ptr error, bool later);
    void paintFinished(std::exception_ptr error);
    void placePaintBox(QSize area);

    std::unique_ptr<QPrinter> m_printer;
    QObject *m_courier;
    bool m_painting = false;
    // The text of the last error a paint reported; the same error from the next paints is not
    // shown again until a paint succeeds or the user asks for the page anew.
    QString m_reportedPaintError;
};

// The one preview window, or nullptr while none exists.
extern TPrintForm *PrintForm;

// Makes the next print job fail where it binds its surface to the printer's page; for tests.
enum class PrintBindingFault { None, CreateSurface, AttachSurface };
void SetPrintBindingFaultForTests(PrintBindingFault fault);
