/*
 * Supplies the texts, addresses and figures of the dialog as plain functions that need no widgets.
 * The page addresses are built on MakerWebAddress, so a change there moves them all. The one piece
 * of changeable state is the override of the parameter list, which ProgramParameters asks before
 * it turns to the command line.
 */
#include "sysinfo/sysinfofacts.h"

#include "env/common.h"
#include "env/settings.h"
#include "env/shellopen.h"

#include <QCoreApplication>

namespace {

// The static inside the function is constructed at first use, whatever the order in which other
// static objects start.
std::optional<QStringList> &testParameters()
{
    static std::optional<QStringList> parameters;
    return parameters;
}

// Clang defines __GNUC__ too, so it has to be tested first; otherwise a Clang build would call
// itself GCC.
QString compilerName()
{
#if defined(__clang__)
    return QStringLiteral("Clang %1.%2.%3").arg(__clang_major__).arg(__clang_minor__).arg(__clang_patchlevel__);
#elif defined(__GNUC__)
    return QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#elif defined(_MSC_VER)
    return QStringLiteral("MSVC %1").arg(_MSC_FULL_VER);
#else
    return QStringLiteral("C++");
#endif
}

} // namespace

// The settings layer writes the same version into the settings file's bookkeeping keys.
QString SysInfoInitVersion() { return QStringLiteral("5.36"); }
QString SysInfoBuildNumber() { return QStringLiteral("519"); }
QString SysInfoBuildDate() { return QStringLiteral("30.10.2011"); }
QString SysInfoBuildTag() { return QStringLiteral("KDS"); }
QString SysInfoCompilerText() { return compilerName() + QStringLiteral(", Qt ") + QStringLiteral(QT_VERSION_STR); }
QString SysInfoCompanyText() { return QStringLiteral("Solgrend SQL 6.00"); }
QString SysInfoDatabaseText() { return QStringLiteral("MySQL 5, Devart DAC 6.10.0.7"); }

QString MakerWebAddress() { return QStringLiteral("https://www.example.com/"); }
QString ProductFamilyWebAddress() { return MakerWebAddress() + QStringLiteral("solgrend/"); }
QString DatabaseWebAddress() { return MakerWebAddress() + QStringLiteral("databasekomponent/"); }
QString CompilerWebAddress() { return MakerWebAddress() + QStringLiteral("byggeverktoy/"); }

QString FormatPhysicalMemory(quint64 totalBytes, const QLocale &locale)
{
    const quint64 kilobytes = totalBytes / 1024;
    QString digits = kilobytes ? QString::number(kilobytes) : QString();
    const QString separator = locale.groupSeparator();
    // Works from the right, so an insertion does not shift the places still to come: 2097152 gets
    // separators at 4, then at 1. Stopping at 0 keeps 100 from getting one in front.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, separator);
    return digits + QStringLiteral(" KB");
}

QString FormatMemoryLoad(unsigned percent) { return QString::number(percent) + QStringLiteral(" %"); }

QStringList ProgramParameters()
{
    // Asks whether a list was set, not whether it has entries: an empty list stands for a start
    // without parameters.
    if (testParameters())
        return *testParameters();
    return QCoreApplication::arguments().mid(1);
}

void SetProgramParametersForTests(std::optional<QStringList> parameters) { testParameters() = std::move(parameters); }

void RunNotepad(const QString &file) { OpenWithShell(QStringLiteral("notepad.exe"), file, QString()); }

void RunExplorer(const QString &folder)
{
    OpenWithShell(EnvironmentValue(QStringLiteral("SystemRoot")) + NativeFolderPath(QStringLiteral("\\explorer.exe")),
                  folder, folder);
}
