/*
 * Holds the transfer's error number and the path and file steps that need no window.
 */
#include "transfer/ftptransfer.h"

#include "env/eventlog.h"

#include <QFile>
#include <limits>

qint32 FtpError = 0;

namespace {

qsizetype fileNameStart(const QString &path)
{
    // lastIndexOf gives -1 when nothing is found, so a bare name starts at 0. In
    // "C:\data/kart.zip" the later separator is at 7 and the name starts at 8.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

} // namespace

QString FileNamePart(const QString &path) { return path.mid(fileNameStart(path)); }

QString FolderPart(const QString &path) { return path.left(fileNameStart(path)); }

QString WithTrailingSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

bool FitsTransferCounter(qint64 bytes) { return bytes >= 0 && bytes <= std::numeric_limits<qint32>::max(); }

void ReplaceWithDownload(const QString &fileName, const QString &downloaded, const QString &previous)
{
    if (QFile::remove(previous))
        WriteLogLine(QStringLiteral("FTP: slettet midlertidig fil: ") + previous);
    // QFile::rename never replaces an existing target.
    if (QFile::rename(fileName, previous))
        WriteLogLine(QStringLiteral("FTP: endret navn på ") + fileName + QStringLiteral(" til ") + previous);
    // Succeeds on a first download too, when there was no file to move away. If the old file could
    // not be moved, it still holds the name and the download stays under its own.
    if (QFile::rename(downloaded, fileName))
        WriteLogLine(QStringLiteral("FTP: endret navn på ") + downloaded + QStringLiteral(" til ") + fileName);
}

void ResetFtpTransfer() { FtpError = 0; }
