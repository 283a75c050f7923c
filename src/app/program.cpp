#include "app/program.h"

#include "app/application.h"
#include "app/mainform.h"
#include "env/eventlog.h"
#include "env/settings.h"
#include "env/startup.h"
#include "print/printform.h"
#include "transfer/ftpform.h"
#include "transfer/serveroppsettform.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <memory>

namespace {

// Calls `done` once, right after `window` was first put on the screen and painted, or after a
// second at the latest.
class AfterFirstExposure : public QObject {
public:
    AfterFirstExposure(QWindow *window, std::function<void()> done) : QObject(window), m_done(std::move(done))
    {
        window->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { finish(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window paints itself while it handles the event; what is queued now runs after.
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            QTimer::singleShot(0, this, [this] { finish(); });
        return false;
    }

private:
    void finish()
    {
        if (!m_done)
            return;
        const std::function<void()> done = std::move(m_done);
        m_done = nullptr;
        deleteLater();
        done();
    }

    std::function<void()> m_done;
};

} // namespace

std::unique_ptr<TMainForm> CreateMainWindow() { return std::make_unique<TMainForm>(); }

void CreateBackgroundWindows(TMainForm &mainForm)
{
    new TFTPform(&mainForm);
    new TServerOppsettForm(&mainForm);
    new TPrintForm(&mainForm);
}

std::unique_ptr<TMainForm> CreateProgramWindows()
{
    std::unique_ptr<TMainForm> mainForm = CreateMainWindow();
    CreateBackgroundWindows(*mainForm);
    return mainForm;
}

int RunKodeskrin(const QStringList &arguments, const std::function<void(TMainForm &)> &started)
{
    LogModuleStart();
    // Start-up resolves folders and restores placements, each of which would write the settings
    // files; they are written once instead, when the window is up.
    HoldSettingsWrites();
    RunHandler([&] { StartEnvironment(arguments); });
    QApplication::setApplicationName(QStringLiteral("KodeSkrin"));

    int result = 0;
    {
        std::unique_ptr<TMainForm> mainForm = CreateMainWindow();
        QObject::connect(mainForm.get(), &TMainForm::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        mainForm->show();
        // The rest once the window shows what it holds.
        const auto finishStart = [form = mainForm.get()] {
            RunHandler([form] { CreateBackgroundWindows(*form); });
            ReleaseSettingsWrites();
        };
        if (QWindow *window = mainForm->windowHandle())
            new AfterFirstExposure(window, finishStart);
        else
            finishStart();
        if (started)
            started(*mainForm);
        result = QApplication::exec();
    }
    RunHandler([] { StopEnvironment(); });
    LogModuleStop();
    return result;
}
