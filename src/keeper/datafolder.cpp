#include "keeper/datafolder.h"

#include "env/settingkeys.h"

#include "env/errors.h"
#include "env/filelock.h"
#include "env/inidocument.h"
#include "env/settings.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/passwordlistfile.h"
#include "platform/atomicwrite.h"
#include "platform/filesystemkind.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// What the settings file cannot give back as it was written: a "\" is read as a separator, and
// control characters are written as characters that show them.
bool dataFolderNameStorable(const QString &folder)
{
    if (NativeFolderPath(folder) != folder)
        return false;
    for (const QChar c : folder)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// The name of a probe of this run, hidden, and told apart from every other copy's.
QString dataFolderProbeName()
{
    return QStringLiteral(".kodeskrin-prove~%1~%2~%3")
        .arg(QSysInfo::machineHostName(), QString::number(QCoreApplication::applicationPid()),
             QString::number(QRandomGenerator::global()->generate(), 16));
}

// Makes, renames and removes a small file `probe`, as every write of the list does with its file.
// Returns 0, or the system's error number of the first step that failed; what was made is
// removed either way.
int dataFolderWriteProbe(const QString &probe)
{
    const QByteArray made = QFile::encodeName(probe);
    const QByteArray moved = made + "~flyttet";
    const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int error = ::write(fd, "x", 1) == 1 ? 0 : (errno ? errno : EIO);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    const QByteArray *where = &made;
    if (error == 0) {
        if (::rename(made.constData(), moved.constData()) == 0)
            where = &moved;
        else
            error = errno;
    }
    if (::unlink(where->constData()) != 0 && error == 0)
        error = errno;
    return error;
}

// The change lock taken, and let go, on `probe`. Returns 0 or why it could not be taken. A lock
// file that a file server keeps in place is removed afterwards: it is this run's alone.
int dataFolderLockProbe(const QString &probe)
{
    int error = 0;
    {
        const FileChangeLock lock(probe, FileChangeLock::Waiting::None);
        error = lock.error();
    }
    QFile::remove(FileChangeLock::lockPathFor(probe));
    return error;
}

QString fileSystemFinding(const QString &folder)
{
    const platform::FileSystemFacts facts = platform::fileSystemFacts(QFile::encodeName(folder).toStdString());
    if (!facts.known)
        return QString();
    switch (facts.kind) {
    case platform::FileSystemKind::Local:
        return QStringLiteral("Mappen ligger på en disk i denne maskinen.");
    case platform::FileSystemKind::Network:
        return QStringLiteral("Mappen ligger på en filserver (et nettverksfilsystem som SMB/CIFS eller NFS): serveren "
                              "holder låsene for alle maskinene som bruker mappen.");
    case platform::FileSystemKind::Fuse:
        return QStringLiteral("Mappen ligger på et FUSE-filsystem (som sshfs eller smbnetfs): serverens låser kan ikke "
                              "brukes derfra, så programmet holder i stedet en låsfil som fornyes mens den holdes, og "
                              "vinduet ser etter endringer fra andre maskiner hvert 2. sekund.");
    }
    return QString();
}

// Whether, and how, a group shares the folder, by the rule the program's writes follow there
// (platform::newFileModeIn): its group may write it, it is setgid (new files get its group), or it
// has a default access list (which new files inherit).
QStringList groupFindings(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return {};
    QStringList findings;
    if (platform::newFileModeIn(name.toStdString(), platform::FileAccess::FolderGroup).forGroup) {
        QStringList how;
        if (info.st_mode & S_IWGRP)
            how.append(QStringLiteral("gruppen kan skrive i den"));
        if (info.st_mode & S_ISGID)
            how.append(QStringLiteral("nye filer får mappens gruppe (setgid)"));
        if (::getxattr(name.constData(), "system.posix_acl_default", nullptr, 0) > 0)
            how.append(QStringLiteral("den har en standard-ACL som nye filer arver"));
        QString group = QFileInfo(folder).group();
        if (group.isEmpty())
            group = QString::number(info.st_gid);
        const QString last = how.isEmpty() ? QString() : how.takeLast();
        const QString reasons = how.isEmpty() ? last : how.join(QStringLiteral(", ")) + QStringLiteral(" og ") + last;
        findings.append(QStringLiteral("Mappen deles med gruppen «%1»: %2. Programmet gjør filene sine der lesbare og "
                                       "skrivbare for gruppen, aldri for andre.")
                            .arg(group, reasons));
    } else {
        findings.append(QStringLiteral("Mappen er ikke satt opp for en gruppe (gruppen kan ikke skrive i den, den er "
                                       "ikke setgid og har ingen standard-ACL): filene programmet lager der, kan bare "
                                       "eieren lese."));
    }
    if (info.st_mode & S_IWOTH)
        findings.append(
            QStringLiteral("Alle brukere på maskinen kan skrive i mappen. En mappe som deles, bør bare være "
                           "åpen for gruppen (chmod 2770)."));
    return findings;
}

QString listFinding(const QString &folder)
{
    const QString plain = PasswordListPathIn(folder);
    const bool hasPlain = QFileInfo::exists(plain);
    const bool hasEncrypted = QFileInfo::exists(EncryptedListPathBeside(plain));
    if (hasPlain && hasEncrypted)
        return QStringLiteral("Mappen har både en vanlig og en kryptert passordliste.");
    if (hasEncrypted)
        return QStringLiteral("Mappen har en kryptert passordliste.");
    if (hasPlain)
        return QStringLiteral("Mappen har en passordliste.");
    return QStringLiteral("Mappen har ingen passordliste ennå; den blir laget når det første passordet legges til.");
}

} // namespace

bool DataFolderIsShared(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return (info.st_mode & S_IWOTH) ||
           platform::newFileModeIn(name.toStdString(), platform::FileAccess::FolderGroup).forGroup ||
           platform::fileSystemFacts(name.toStdString()).kind != platform::FileSystemKind::Local;
}

DataFolderCheck CheckDataFolder(const QString &given)
{
    DataFolderCheck check;
    const QFileInfo info(given);
    check.folder = QDir::cleanPath(info.absoluteFilePath());
    if (!check.folder.endsWith(QLatin1Char('/')))
        check.folder += QLatin1Char('/');
    if (given.isEmpty()) {
        check.problem = QStringLiteral("Ingen mappe er gitt.");
        return check;
    }
    if (!info.exists()) {
        check.problem = QStringLiteral("Mappen «%1» finnes ikke.").arg(given);
        return check;
    }
    if (!info.isDir()) {
        check.problem = QStringLiteral("«%1» er ikke en mappe.").arg(given);
        return check;
    }
    if (!dataFolderNameStorable(check.folder)) {
        check.problem = QStringLiteral("Navnet på mappen «%1» har et tegn som innstillingsfilen ikke kan holde (en "
                                       "omvendt skråstrek eller et kontrolltegn).")
                            .arg(check.folder);
        return check;
    }

    const QString probe = check.folder + dataFolderProbeName();
    if (const int error = dataFolderWriteProbe(probe)) {
        check.verdict = DataFolderCheck::Verdict::NotWritable;
        check.problem = QStringLiteral("Programmet kan ikke skrive i mappen «%1». %2 (%3)")
                            .arg(check.folder, systemErrorText(error), QString::number(error));
        return check;
    }
    if (const int error = dataFolderLockProbe(probe)) {
        check.verdict = DataFolderCheck::Verdict::NotLockable;
        check.problem = QStringLiteral("Programmet kan ikke låse passordlisten i mappen «%1», så flere kan ikke trygt "
                                       "endre den samtidig. %2 (%3)")
                            .arg(check.folder, systemErrorText(error), QString::number(error));
        return check;
    }

    check.verdict = DataFolderCheck::Verdict::Usable;
    if (const QString kind = fileSystemFinding(check.folder); !kind.isEmpty())
        check.findings.append(kind);
    check.findings.append(groupFindings(check.folder));
    check.findings.append(listFinding(check.folder));
    return check;
}

int KeepDataFolder(const QString &folder)
{
    // Only this key goes to the file, onto what it holds now: the command-line program leaves the
    // rest of the settings as the window wrote them, and the window writes its own at its next
    // flush.
    IniDocument settings(SettingsFileName());
    if (const int error = settings.readError())
        return error;
    settings.setValue(QString::fromLatin1(Setting::DataFolder.section), QString::fromLatin1(Setting::DataFolder.name),
                      folder);
    // The person's own settings: never readable by others, whatever the folder is like.
    if (const int error = settings.flush(FilePrivacy::OwnerOnly))
        return error;
    StoreFolder(QStringLiteral("data"), folder);
    return 0;
}

QString DataFolderKeptText(const DataFolderCheck &check)
{
    QStringList lines{QStringLiteral("Datamappen er nå %1 (lagret i %2).").arg(check.folder, SettingsFileName())};
    lines.append(check.findings);
    return lines.join(QLatin1Char('\n'));
}

QString DataFolderNotKeptText(int error)
{
    return fileCreateErrorText(SettingsFileName(), error) + QStringLiteral(" Datamappen er ikke endret.");
}
