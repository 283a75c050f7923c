#include "env/shellopen.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

#include "env/messages.h"

#ifdef Q_OS_WIN
#include "platform/shellexecute.h"
#endif

namespace {

ShellOpenHandler &testHandler()
{
    static ShellOpenHandler handler;
    return handler;
}

#ifdef Q_OS_WIN

// The Windows shell itself.
void openOnDesktop(const QString &file, const QString &parameters, const QString &folder)
{
    platform::shellOpen(file.toStdU16String(), parameters.toStdU16String(), folder.toStdU16String());
}

#else

// What the desktop is asked to open: "http://...", "mailto:..." as they are, anything else as a
// path on this machine.
QString targetFor(const QString &target)
{
    const QUrl url(target);
    if (url.isValid() && url.scheme().size() > 1 && !QFileInfo::exists(target))
        return target;
    return QFileInfo(target).absoluteFilePath();
}

// The programs the Windows side names, with what stands in for them here: the text editor for
// "notepad.exe" and the file manager for "explorer.exe", both through the desktop's default handler.
bool isStandInProgram(const QString &file)
{
    const QString name = QFileInfo(file).fileName().toLower();
    return name == QLatin1String("notepad.exe") || name == QLatin1String("explorer.exe");
}

void reportNotOpened(const QString &target, int exitCode)
{
    // xdg-open's exit code 2 is a file that is not there; the others mean that no program took it.
    const QString text = exitCode == 2 ? QStringLiteral("«%1» finnes ikke, så den kan ikke åpnes.").arg(target)
                                       : QStringLiteral("Ingen program på denne maskinen kunne åpne «%1».").arg(target);
    ShowMessageBox(QCoreApplication::applicationName(), text);
}

// The desktop's default handler through xdg-open, which says by its exit code whether a program
// took the file. It is not waited for: xdg-open may run the program it starts in the foreground,
// so it may outlive the call, and also the program, which leaves it running.
void openWithDefaultHandler(const QString &target)
{
    auto *process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({target});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, target](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || exitCode != 0)
                             reportNotOpened(target, exitCode);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, target](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        // No xdg-open: whatever else Qt knows of this desktop.
        const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(target) : QUrl(target);
        if (!QDesktopServices::openUrl(url))
            reportNotOpened(target, -1);
    });
    process->start();
}

void openOnDesktop(const QString &file, const QString &parameters, const QString &folder)
{
    if (isStandInProgram(file)) {
        if (!parameters.isEmpty())
            openWithDefaultHandler(targetFor(parameters));
        return;
    }
    const QFileInfo info(file);
    if (info.isFile() && info.isExecutable()) {
        QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters), folder);
        return;
    }
    openWithDefaultHandler(targetFor(file));
}
#endif

} // namespace

void OpenWithShell(const QString &file, const QString &parameters, const QString &folder)
{
    const QString shortFile = file.left(255);
    const QString shortParameters = parameters.left(255);
    const QString shortFolder = folder.left(255);
    const bool busyCursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (busyCursor)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (testHandler())
        testHandler()(shortFile, shortParameters, shortFolder);
    else
        openOnDesktop(shortFile, shortParameters, shortFolder);
    if (busyCursor)
        QGuiApplication::restoreOverrideCursor();
}

void SetShellOpenHandler(ShellOpenHandler handler) { testHandler() = std::move(handler); }
