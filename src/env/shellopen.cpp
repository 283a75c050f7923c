#include "env/shellopen.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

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

QUrl urlFor(const QString &target)
{
    const QUrl url(target);
    // "http://...", "mailto:..." are opened as they are; anything else is a path on this machine.
    if (url.isValid() && url.scheme().size() > 1 && !QFileInfo::exists(target))
        return url;
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

// The programs the Windows side names, with what stands in for them here: the text editor for
// "notepad.exe" and the file manager for "explorer.exe", both through the desktop's default handler.
bool isStandInProgram(const QString &file)
{
    const QString name = QFileInfo(file).fileName().toLower();
    return name == QLatin1String("notepad.exe") || name == QLatin1String("explorer.exe");
}

void openOnDesktop(const QString &file, const QString &parameters, const QString &folder)
{
    if (isStandInProgram(file)) {
        if (!parameters.isEmpty())
            QDesktopServices::openUrl(urlFor(parameters));
        return;
    }
    const QFileInfo info(file);
    if (info.isFile() && info.isExecutable()) {
        QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters), folder);
        return;
    }
    QDesktopServices::openUrl(urlFor(file));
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
