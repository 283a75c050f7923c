#include "app/passwordlog.h"

#include "env/common.h"
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/settings.h"
#include "env/textlines.h"

#include <QFile>
#include <cerrno>

QString PasswordLogUser()
{
    return LogonUserName() + QLatin1Char('@') + EnvironmentValue(QStringLiteral("USERDOMAIN"));
}

QString PasswordChangeLogText(int modus, int number)
{
    if (modus == 0)
        return QStringLiteral("Nytt passord [%1]: opprettet av %2").arg(QString::number(number), PasswordLogUser());
    return QStringLiteral("Passord [%1]endret av %2").arg(QString::number(number), PasswordLogUser());
}

QString PasswordDeletionLogLine(int number)
{
    return LogTimeStamp(CurrentLogTime()) +
           QStringLiteral(" PASSORD [%1]: SLETTET AV %2").arg(QString::number(number), PasswordLogUser());
}

void AppendPasswordDeletionLine(int number)
{
    const QString line = PasswordDeletionLogLine(number);
    QFile file(LogFileName);
    // The line joins the file in the encoding the file already has, so a file with a mark never
    // holds two encodings; a file without one is read as the program reads it.
    TextEncoding encoding = TextEncoding::Utf8;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw KodeskrinError(fileOpenErrorText(LogFileName, errno ? errno : EIO));
        decodeText(file.readAll(), &encoding);
        file.close();
    }
    QByteArray bytes = encodeLines({line}, encoding);
    if (file.exists() && hasByteOrderMark(encoding)) {
        // The mark is at the start of the file already.
        bytes.remove(0, encoding == TextEncoding::Utf8Bom ? 3 : 2);
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush())
        throw KodeskrinError(fileCreateErrorText(LogFileName, errno ? errno : EIO));
    LogLines.append(line);
}
