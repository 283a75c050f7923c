#pragma once
// What the FTP transfer window decides without a window: the error number of the last transfer,
// the names it works with, and how a finished download takes the place of the local file.
#include <QString>

// The error number of the last transfer: 0 none; 502 the upload could not connect; 501 the
// download could not connect or learn the file's size; 500 the download itself failed.
extern qint32 FtpError;

// The file name part of a path, and the folder part with its trailing separator.
QString FileNamePart(const QString &path);
QString FolderPart(const QString &path);
// `folder` with a "/" at its end, unless it is empty.
QString WithTrailingSlash(const QString &folder);

// Files of 2 GiB or more are beyond the window's counters.
bool FitsTransferCounter(qint64 bytes);

// Puts a complete download in place of `fileName`, keeping the previous version: deletes
// `previous`, moves `fileName` to `previous`, moves `downloaded` to `fileName`. Each step is tried
// whatever became of the one before, a move never replaces a file, and each step that succeeds
// is logged.
void ReplaceWithDownload(const QString &fileName, const QString &downloaded, const QString &previous);

// FtpError back at 0; for tests.
void ResetFtpTransfer();
