#include "env/errors.h"

#include <cstring>

KodeskrinError::KodeskrinError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}

QString invalidIntegerText(const QString &text)
{
    return QStringLiteral("'%1' er ikke en gyldig heltallsverdi").arg(text);
}

QString fileCreateErrorText(const QString &path, int systemError)
{
    return QStringLiteral("Kan ikke opprette filen \"%1\". %2 (%3)")
        .arg(path, QString::fromLocal8Bit(std::strerror(systemError)))
        .arg(systemError);
}

QString fileOpenErrorText(const QString &path, int systemError)
{
    return QStringLiteral("Kan ikke åpne filen \"%1\". %2 (%3)")
        .arg(path, QString::fromLocal8Bit(std::strerror(systemError)))
        .arg(systemError);
}
