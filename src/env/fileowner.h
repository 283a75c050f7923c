#pragma once
// Who owns a file or folder and who else may change it, for the files the program takes on trust:
// a settings file found in the working folder, and the log lines left waiting for a later run.
// The rule is the one ssh applies to its own files: the file belongs to the user running the
// program, and neither the file nor the folder it lies in can be written by anyone else (a
// world-writable folder such as /tmp fails even with its sticky bit, since others may put files
// in it). On Windows the access lists decide instead, and every answer here is "the user's own".
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

struct FileOwnership {
    bool exists = false;
    bool isLink = false; // the name itself is a symbolic link
    bool isFolder = false;
    bool isRegularFile = false;
    bool ownedByUser = false;    // the user running the program owns it
    bool ownedBySystem = false;  // the system's administrator (root) owns it
    bool othersMayWrite = false; // its group or anyone else may write it
    bool othersMayRead = false;  // its group or anyone else may read it
};

// What the file system says of `path`; with `followLink` of what a link leads to.
inline FileOwnership OwnershipOf(const QString &path, bool followLink)
{
    FileOwnership ownership;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return ownership;
    ownership.isLink = S_ISLNK(info.st_mode);
    if (ownership.isLink && followLink && ::stat(name.constData(), &info) != 0)
        return ownership;
    ownership.exists = true;
    ownership.isFolder = S_ISDIR(info.st_mode);
    ownership.isRegularFile = S_ISREG(info.st_mode);
    ownership.ownedByUser = info.st_uid == ::geteuid();
    ownership.ownedBySystem = info.st_uid == 0;
    ownership.othersMayWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    ownership.othersMayRead = (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
#else
    const QFileInfo info(path);
    ownership.isLink = info.isSymLink();
    if (!info.exists() && !(ownership.isLink && !followLink))
        return ownership;
    ownership.exists = true;
    ownership.isFolder = info.isDir();
    ownership.isRegularFile = info.isFile();
    ownership.ownedByUser = true;
#endif
    return ownership;
}
