/*
 * Turns system error numbers and unparsable numbers into the Norwegian sentences shown to the
 * user, and carries such a text in an exception.
 */
#include "env/errors.h"

#include <cerrno>
#include <cstring>

QString systemErrorText(int systemError)
{
    switch (systemError) {
    case ENOENT:
        return QStringLiteral("Finner ikke filen eller mappen.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Ingen tilgang.");
    case ENOSPC:
        return QStringLiteral("Det er ikke mer plass på disken.");
    case EISDIR:
        return QStringLiteral("Det er en mappe.");
    case EROFS:
        return QStringLiteral("Filsystemet er skrivebeskyttet.");
    case ENOTDIR:
        return QStringLiteral("En del av banen er ikke en mappe.");
    case EFBIG:
        return QStringLiteral("Filen er for stor.");
    case EIO:
        return QStringLiteral("Lese- eller skrivefeil på enheten.");
    case ENODEV:
    case ENXIO:
        return QStringLiteral("Enheten finnes ikke.");
    case EDQUOT:
        return QStringLiteral("Diskkvoten er brukt opp.");
    case ELOOP:
        // What a write answers for a symbolic link it does not follow.
        return QStringLiteral("Filen er en symbolsk lenke til noe programmet ikke skriver over: bare en lenke "
                              "til en vanlig fil med samme navn blir fulgt.");
    // FileChangeLock reports EWOULDBLOCK when its wait runs out.
    case EBUSY:
    case EWOULDBLOCK:
        return QStringLiteral("Filen er låst av et annet program.");
    default:
        // Numbers without a case, such as ECANCELED from a stopped lock wait, get the C library's
        // text, which comes in the locale's encoding.
        return QString::fromLocal8Bit(std::strerror(systemError));
    }
}

// m_text must stay declared before m_utf8, which is converted from it; the stored bytes keep the
// pointer from what() valid as long as the exception lives.
KodeskrinError::KodeskrinError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}

QString invalidIntegerText(const QString &text)
{
    return QStringLiteral("'%1' er ikke en gyldig heltallsverdi").arg(text);
}

QString fileCreateErrorText(const QString &path, int systemError)
{
    // One arg() call fills all three places in a single pass, so a "%2" inside the path stays as
    // it is.
    return QStringLiteral("Kan ikke opprette filen \"%1\". %2 (%3)")
        .arg(path, systemErrorText(systemError), QString::number(systemError));
}

QString fileOpenErrorText(const QString &path, int systemError)
{
    // ENOENT, 2 on Linux, ends the text with "Finner ikke filen eller mappen. (2)".
    return QStringLiteral("Kan ikke åpne filen \"%1\". %2 (%3)")
        .arg(path, systemErrorText(systemError), QString::number(systemError));
}
