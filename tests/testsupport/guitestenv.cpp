// The window tests' part of every test world: linked into each window test, it puts itself in
// place before main() runs.
#include "testsupport/testenv.h"

#include "app/application.h"
#include "env/shellopen.h"

#include <QCoreApplication>

namespace {

// The application's start-up threads read the environment that a test is about to change; two
// threads at the environment at once can crash the reading one.
void waitForStartWork()
{
    if (auto *app = dynamic_cast<KodeskrinApplication *>(QCoreApplication::instance()))
        app->waitForStartWork();
}

void setUp(TestEnvironment &environment)
{
    SetShellOpenHandler([&environment](const QString &file, const QString &parameters, const QString &folder) {
        environment.shellOpens.append({file, parameters, folder});
    });
}

void tearDown() { SetShellOpenHandler(nullptr); }

const bool g_inPlace = [] {
    SetTestEnvironmentExtension({waitForStartWork, setUp, tearDown});
    return true;
}();

} // namespace
