#include "env/lockwait.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

int g_shortMomentMs = 400;
// How long one look at the lock lets the windows run.
constexpr int sliceMs = 100;

// Runs the event loop for a slice of time; with `userInput` false, clicks and keys wait until
// the change is done, so that nothing the user does runs in the middle of it.
void runEventsFor(int ms, bool userInput)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

} // namespace

QString WindowLockWait::title() { return QStringLiteral("Venter på filen"); }

QString WindowLockWait::stopText() { return QStringLiteral("Slutt å vente"); }

void WindowLockWait::setShortMomentForTests(int ms) { g_shortMomentMs = ms; }

WindowLockWait::WindowLockWait(const QString &path) : m_path(path) {}

WindowLockWait::~WindowLockWait()
{
    if (!m_dialog)
        return;
    delete m_dialog;
    QApplication::restoreOverrideCursor();
}

bool WindowLockWait::keepWaiting(const FileLockHolder &holder, int waitedMs)
{
    if (waitedMs < g_shortMomentMs && !m_dialog) {
        runEventsFor(sliceMs, false);
        return true;
    }
    const bool first = !m_dialog;
    if (first)
        makeWaitingWindow();
    describe(holder, waitedMs);
    if (first)
        m_dialog->show();
    // The waiting window is modal: the other windows paint but take no clicks or keys.
    runEventsFor(sliceMs, true);
    return !m_stopped;
}

void WindowLockWait::makeWaitingWindow()
{
    m_dialog = new QDialog(QApplication::activeWindow());
    m_dialog->setWindowTitle(title());
    m_dialog->setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(m_dialog);
    m_text = new QLabel(m_dialog);
    m_text->setTextFormat(Qt::PlainText); // the holder's name comes from the lock file
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(420);
    layout->addWidget(m_text);
    auto *buttons = new QDialogButtonBox(m_dialog);
    QPushButton *stop = buttons->addButton(stopText(), QDialogButtonBox::RejectRole);
    stop->setDefault(true);
    layout->addWidget(buttons);
    // Esc and the window's close button stop the wait as the button does.
    QObject::connect(m_dialog, &QDialog::rejected, m_dialog, [this] { m_stopped = true; });
    QObject::connect(buttons, &QDialogButtonBox::rejected, m_dialog, &QDialog::reject);
    // The change shows the busy cursor; the waiting window is there to be answered.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
}

void WindowLockWait::describe(const FileLockHolder &holder, int waitedMs)
{
    const QString who = holder.description().isEmpty() ? QStringLiteral("et annet program") : holder.description();
    const QString text = QStringLiteral("«%1» er i bruk av %2.\n\nEndringen lagres så snart filen er ledig. "
                                        "Har ventet i %3 sekunder.")
                             .arg(QFileInfo(m_path).fileName(), who, QString::number(waitedMs / 1000));
    if (text == m_text->text())
        return;
    m_text->setText(text);
    m_dialog->adjustSize(); // a wrapped text may take another line
}

void InstallWindowLockWaits()
{
    FileChangeLock::setWaitFactory([](const QString &path) { return std::make_unique<WindowLockWait>(path); });
}
