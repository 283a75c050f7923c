#include "keeper/encryption/personkeyfile.h"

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

QString NewPassphraseProblem(const SecretBytes &passphrase)
{
    // Characters, not bytes: every byte of UTF-8 but the continuing ones begins a character.
    qsizetype characters = 0;
    for (std::size_t i = 0; i < passphrase.size(); ++i)
        characters += (passphrase.data()[i] & 0xC0) != 0x80;
    if (characters >= MinimumPassphraseLength)
        return QString();
    return QStringLiteral("Den nye passfrasen er for kort: den må ha minst %1 tegn. Bruk gjerne flere ord.")
        .arg(MinimumPassphraseLength);
}

PersonKeyPair CreatePersonKey(const SecretBytes &passphrase)
{
    if (const QString problem = NewPassphraseProblem(passphrase); !problem.isEmpty())
        throw WeakPassphrase(problem);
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

void ChangePersonPassphrase(const SecretBytes &current, const SecretBytes &next)
{
    if (const QString problem = NewPassphraseProblem(next); !problem.isEmpty())
        throw WeakPassphrase(problem);
    const QString path = PersonKeyPath();
    // Under the same lock as the key's making: two changes at once cannot mix.
    const FileChangeLock lock(path);
    if (lock.error())
        throw KodeskrinError(fileCreateErrorText(path, lock.error()));
    const PersonKeyPair pair = OpenPersonKey(readKeyFile(), current);
    if (const int error = writeWholeFile(path, SealPersonKey(pair, next), FilePrivacy::OwnerOnly))
        throw KodeskrinError(fileCreateErrorText(path, error));
}

PersonKeyPair OpenPersonKeyFile(const SecretBytes &passphrase) { return OpenPersonKey(readKeyFile(), passphrase); }

QByteArray PersonPublicKey() { return PublicKeyOfPersonKey(readKeyFile()); }
