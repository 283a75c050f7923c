#include "keeper/passwordlog.h"

#include "env/common.h"
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/settings.h"
#include "env/textlines.h"
#include "keeper/encryption/personkey.h"
#include "keeper/encryption/personname.h"

#include <cerrno>

QString PasswordLogUser() { return UserAtDomain(); }

QString PasswordChangeLogText(int modus, int number)
{
    // The number goes in as a string so that both places are filled by one arg call; a "%1" inside
    // the user name is then left as it stands.
    if (modus == 0)
        return QStringLiteral("Nytt passord [%1]: opprettet av %2").arg(QString::number(number), PasswordLogUser());
    return QStringLiteral("Passord [%1]endret av %2").arg(QString::number(number), PasswordLogUser());
}

QString PasswordCopyLogText(int number)
{
    return QStringLiteral("Passord [%1] kopiert av %2").arg(QString::number(number), PasswordLogUser());
}

namespace {

// Appends `message` to the log file at once, stamped with the time. Throws KodeskrinError when it
// cannot be written.
void appendAtOnce(const QString &message)
{
    if (const int error = AppendToLogFile({StampedLogLine(message)}))
        throw KodeskrinError(fileCreateErrorText(LogFileName, error));
}

} // namespace

QString PasswordDeletionLogLine(int number)
{
    return StampedLogLine(
        QStringLiteral("PASSORD [%1]: SLETTET AV %2").arg(QString::number(number), PasswordLogUser()));
}

void AppendListEncryptionLine(bool on)
{
    appendAtOnce((on ? QStringLiteral("PASSORDLISTEN: KRYPTERT AV %1")
                     : QStringLiteral("PASSORDLISTEN: KRYPTERING SLÅTT AV AV %1"))
                     .arg(PasswordLogUser()));
}

void AppendRecoveryKeyOpeningLine()
{
    appendAtOnce(QStringLiteral("PASSORDLISTEN: ÅPNET MED GJENOPPRETTINGSNØKKELEN AV %1").arg(PasswordLogUser()));
}

QString ListAccessLogText(bool given, const QString &person, const QByteArray &publicKey)
{
    return (given ? QStringLiteral("PASSORDLISTEN: TILGANG GITT TIL %1 (FINGERAVTRYKK %2) AV %3")
                  : QStringLiteral("PASSORDLISTEN: TILGANG FJERNET FOR %1 (FINGERAVTRYKK %2) AV %3"))
        .arg(VisiblePersonName(person), CompactKeyFingerprint(publicKey), PasswordLogUser());
}

void AppendListAccessLine(bool given, const QString &person, const QByteArray &publicKey)
{
    appendAtOnce(ListAccessLogText(given, person, publicKey));
}

void AppendPasswordDeletionLine(int number)
{
    // Written at once, after whatever this run logged before it and after what other copies of
    // the program have written to the file meanwhile, in the encoding the file already has.
    if (const int error = AppendToLogFile({PasswordDeletionLogLine(number)}))
        throw KodeskrinError(fileCreateErrorText(LogFileName, error));
}

int AppendUntrustedListLine(const QString &what)
{
    if (LogFileName.isEmpty())
        return ENOENT; // no log chosen: nothing to write to, and nothing is stopped by it
    QString flat = what;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return AppendToLogFile(
        {StampedLogLine(QStringLiteral("PASSORDLISTEN: KAN IKKE STOLES PÅ (%1): %2").arg(PasswordLogUser(), flat))});
}
