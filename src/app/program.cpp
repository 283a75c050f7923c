#include "app/program.h"

#include "app/application.h"
#include "app/mainform.h"
#include "env/eventlog.h"
#include "env/startup.h"

#include <QApplication>
#include <memory>

int RunKodeskrin(const QStringList &arguments, const std::function<void(TMainForm &)> &started)
{
    LogModuleStart();
    RunHandler([&] { StartEnvironment(arguments); });
    QApplication::setApplicationName(QStringLiteral("KodeSkrin"));

    int result = 0;
    {
        // Created once each, hidden; the first is the main window.
        auto mainForm = std::make_unique<TMainForm>();
        QObject::connect(mainForm.get(), &TMainForm::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        mainForm->show();
        if (started)
            started(*mainForm);
        result = QApplication::exec();
    }
    RunHandler([] { StopEnvironment(); });
    LogModuleStop();
    return result;
}
