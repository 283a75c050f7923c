#pragma once
// What kodeskrin-cli says about itself: its usage and its version.
#include <QString>

// The usage, in Norwegian: every command and switch, the exit statuses. `program` is the name it
// was started by.
QString CliUsageText(const QString &program);
// "kodeskrin-cli (Kodeskrin 1.2)".
QString CliVersionText();
