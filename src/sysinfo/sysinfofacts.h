#pragma once
// What the system information dialog shows and where its links lead, apart from the dialog: the
// fixed texts of the build, the web addresses, the memory figures in their display form, the
// program's parameters, and the two desktop programs the links start.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

// The build's texts.
QString SysInfoInitVersion();  // the settings format the program writes, "5.36"
QString SysInfoBuildNumber();  // "519"
QString SysInfoBuildDate();    // "30.10.2011"
QString SysInfoBuildTag();     // a short tag of up to three capital letters
QString SysInfoCompilerText(); // the compiler and the Qt version the program was built with
QString SysInfoCompanyText();  // "Solgrend SQL 6.00"
QString SysInfoDatabaseText(); // "MySQL 5, Devart DAC 6.10.0.7"

// The web addresses behind the links. Until the product family has its own site they lie under a
// domain reserved for examples, so that no link leads to somebody else's site.
QString MakerWebAddress();         // the maker's home page, also named in the company link's hint
QString ProductFamilyWebAddress(); // the product family's page
QString DatabaseWebAddress();      // the database component's product page
QString CompilerWebAddress();      // the build tools' page

// The total physical memory in whole kilobytes (bytes / 1024, the rest dropped), its digits
// grouped in threes by the locale's thousands separator, followed by " KB": 2147483648 bytes give
// "2.097.152 KB" with "." as separator. No leading zeros, so less than one kilobyte shows " KB".
QString FormatPhysicalMemory(quint64 totalBytes, const QLocale &locale = QLocale());
// The memory load as "37 %".
QString FormatMemoryLoad(unsigned percent);

// The program's parameters, the program itself left out: the command line, unless a test has put
// another list in its place (std::nullopt brings the command line back).
QStringList ProgramParameters();
void SetProgramParametersForTests(std::optional<QStringList> parameters);

// Opens `file` in the system's text editor ("notepad.exe" with the file as its parameters).
void RunNotepad(const QString &file);
// Opens `folder` in the file manager (%SystemRoot%\explorer.exe with the folder as its parameters
// and as its working folder).
void RunExplorer(const QString &folder);
