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
#include <memory>

std::unique_ptr<TMainForm> CreateProgramWindows()
{
    auto mainForm = std::make_unique<TMainForm>();
    new TFTPform(mainForm.get());
    new TServerOppsettForm(mainForm.get());
    new TPrintForm(mainForm.get());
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
        std::unique_ptr<TMainForm> mainForm = CreateProgramWindows();
        QObject::connect(mainForm.get(), &TMainForm::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        mainForm->show();
        QTimer::singleShot(0, mainForm.get(), [] { ReleaseSettingsWrites(); });
        if (started)
            started(*mainForm);
        result = QApplication::exec();
    }
    RunHandler([] { StopEnvironment(); });
    LogModuleStop();
    return result;
}
