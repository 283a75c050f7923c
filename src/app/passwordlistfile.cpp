#include "app/passwordlistfile.h"

#include "app/scrambler.h"
#include "env/errors.h"
#include "env/settings.h"

#include <QFileInfo>

QString PasswordListPath() { return tavlundpath(QStringLiteral("data")) + QStringLiteral("passordliste.txt"); }

std::optional<PasswordListContent> LoadPasswordList(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    TextFile file;
    if (const int error = readTextFile(path, file))
        throw KodeskrinError(fileOpenErrorText(path, error));
    for (QString &line : file.lines)
        line = UnscrambleText(line);
    return PasswordListContent{std::move(file.lines), file.encoding};
}

TextEncoding PasswordListWriteEncoding(const QStringList &storedLines, std::optional<TextEncoding> readEncoding)
{
    // Scrambled code units reach every 16-bit value; no 8-bit code page keeps them all.
    if (readEncoding && hasByteOrderMark(*readEncoding) && canHoldLosslessly(storedLines, *readEncoding))
        return *readEncoding;
    return TextEncoding::Utf16LE;
}

TextEncoding SavePasswordList(const QString &path, const QStringList &plainLines,
                              std::optional<TextEncoding> readEncoding)
{
    QStringList stored;
    stored.reserve(plainLines.size());
    for (qsizetype i = 0; i < plainLines.size(); ++i) {
        QString line = ScrambleText(plainLines.at(i));
        // A line break inside a stored line would split it on reading and shift every later number.
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            throw KodeskrinError(QStringLiteral("Passord nr. %1 kan ikke lagres: den lagrede formen ville ha "
                                                "inneholdt et linjeskift. Passordlisten er ikke lagret.")
                                     .arg(i + 1));
        stored.append(std::move(line));
    }
    const TextEncoding encoding = PasswordListWriteEncoding(stored, readEncoding);
    if (const int error = writeTextFile(path, stored, encoding, FilePrivacy::OwnerOnly))
        throw KodeskrinError(fileCreateErrorText(path, error));
    return encoding;
}
