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
    if (!m_dialog)
        showWaitingWindow();
    describe(holder, waitedMs);
    // The waiting window is modal: the other windows paint but take no clicks or keys.
    runEventsFor(sliceMs, true);
    return !m_stopped;
}

void WindowLockWait::showWaitingWindow()
{
    m_dialog = new QDialog(QApplication::activeWindow());
    m_dialog->setWindowTitle(title());
    m_dialog->setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(m_dialog);
    m_text = new QLabel(m_dialog);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(360);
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
    m_dialog->show();
}

void WindowLockWait::describe(const FileLockHolder &holder, int waitedMs)
{
    const QString who = holder.description().isEmpty() ? QStringLiteral("et annet program") : holder.description();
    m_text->setText(QStringLiteral("«%1» er i bruk av %2.\n\nEndringen lagres så snart filen er ledig. "
                                   "Har ventet i %3 sekunder.")
                        .arg(QFileInfo(m_path).fileName(), who, QString::number(waitedMs / 1000)));
}

void InstallWindowLockWaits()
{
    FileChangeLock::setWaitFactory([](const QString &path) { return std::make_unique<WindowLockWait>(path); });
}
