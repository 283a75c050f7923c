#include "app/application.h"
#include "app/program.h"
#include "env/guimessages.h"

int main(int argc, char **argv)
{
    KodeskrinApplication app(argc, argv);
    InstallMessageBoxes();
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return RunKodeskrin(arguments);
}
