#include "app/program.h"

#include "app/application.h"
#include "app/fonoform.h"
#include "app/hjelpform.h"
#include "app/mainform.h"
#include "app/nyttpassordform.h"
#include "app/reserverform.h"
#include "app/slettpassordform.h"
#include "env/eventlog.h"
#include "env/startup.h"
#include "print/printform.h"
#include "sysinfo/sysinfoform.h"
#include "transfer/ftpform.h"
#include "transfer/inputform.h"
#include "transfer/serveroppsettform.h"

#include <QApplication>
#include <memory>

std::unique_ptr<TMainForm> CreateProgramWindows()
{
    auto mainForm = std::make_unique<TMainForm>();
    mainForm->HjelpForm = new THjelpForm(mainForm.get());
    mainForm->NyttPassordForm = new TNyttPassordForm(mainForm.get());
    mainForm->SlettPassordForm = new TSlettPassordForm(mainForm.get());
    mainForm->ReserverForm = new TReserverForm(mainForm.get());
    mainForm->FonoForm = new TFonoForm(mainForm.get());
    new TFTPform(mainForm.get());
    new TInputForm(mainForm.get());
    new TServerOppsettForm(mainForm.get());
    new TSysInfoForm(mainForm.get());
    new TPrintForm(mainForm.get());
    return mainForm;
}

int RunKodeskrin(const QStringList &arguments, const std::function<void(TMainForm &)> &started)
{
    LogModuleStart();
    RunHandler([&] { StartEnvironment(arguments); });
    QApplication::setApplicationName(QStringLiteral("KodeSkrin"));

    int result = 0;
    {
        std::unique_ptr<TMainForm> mainForm = CreateProgramWindows();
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
