#include "keeper/personkeyfile.h"

#include "env/errors.h"
#include "env/filelock.h"
#include "env/settings.h"
#include "env/textlines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace {

QByteArray readKeyFile()
{
    const QString path = PersonKeyPath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KodeskrinError(fileOpenErrorText(path, errno ? errno : EIO));
    return file.readAll();
}

} // namespace

QString PersonKeyPath()
{
    // The application-data folder's own settings folder, not a settings folder in the working
    // folder, which may be shared.
    return AppDataBase() + QStringLiteral("etc/") + UserFileNamePart(CurrentUserName()) + QStringLiteral(".nokkel");
}

bool HasPersonKey() { return QFileInfo::exists(PersonKeyPath()); }

PersonKeyPair CreatePersonKey(const SecretBytes &passphrase)
{
    const QString path = PersonKeyPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const FileChangeLock lock(path);
    if (lock.error())
        throw KodeskrinError(fileCreateErrorText(path, lock.error()));
    // Never over a key made meanwhile by another copy: that one may already have access.
    if (QFileInfo::exists(path))
        throw KodeskrinError(fileCreateErrorText(path, EEXIST));
    PersonKeyPair pair = NewPersonKeyPair();
    if (const int error = writeWholeFile(path, SealPersonKey(pair, passphrase), FilePrivacy::OwnerOnly))
        throw KodeskrinError(fileCreateErrorText(path, error));
    return pair;
}

PersonKeyPair OpenPersonKeyFile(const SecretBytes &passphrase) { return OpenPersonKey(readKeyFile(), passphrase); }

QByteArray PersonPublicKey() { return PublicKeyOfPersonKey(readKeyFile()); }
