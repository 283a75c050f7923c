#include "env/common.h"

#include "env/errors.h"
#include "env/inidocument.h"
#include "platform/environment.h"

#include <QFile>
#include <QFileInfo>

qint64 FileSizeOf(const QString &path)
{
    QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return -1;
    QFile file(path);
    // Opening an existing file for reading and writing neither creates nor truncates it.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return -1;
    return file.size();
}

QString ReplaceExtension(const QString &name, const QString &ext)
{
    // Only the file name counts: a dot in a folder name ("~/.local/share/...") is not an extension.
    const qsizetype nameStart = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = name.indexOf(QLatin1Char('.'), nameStart);
    if (dot < 0)
        return name + QLatin1Char('.') + ext;
    return name.left(dot + 1) + ext;
}

QString EnvironmentValue(const QString &name)
{
    return QString::fromStdU16String(platform::environmentValue(name.toStdU16String()));
}

QString ExecutablePath() { return QString::fromStdU16String(platform::executablePath()); }

qint32 StrToInt(const QString &text)
{
    qint32 value = 0;
    if (!parseSettingInteger(text, &value))
        throw KodeskrinError(invalidIntegerText(text));
    return value;
}
