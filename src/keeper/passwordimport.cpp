#include "keeper/passwordimport.h"

#include "env/scrambler.h"

#include <QStringDecoder>

namespace {

QString decodedText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw KodeskrinError(QStringLiteral("Filen er ikke gyldig UTF-8. Ingen passord er lagt til."));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// A password of the file, found at `line`: refused when empty or when it cannot be stored.
void checkImported(const QString &password, qsizetype line)
{
    if (password.isEmpty())
        throw KodeskrinError(QStringLiteral("Linje %1 er tom. Ingen passord er lagt til.").arg(line));
    try {
        CheckStorableText(password);
    } catch (const UnstorableTextError &error) {
        throw KodeskrinError(QStringLiteral("Linje %1: %2 Ingen passord er lagt til.").arg(line).arg(error.text()));
    }
}

struct CsvRow {
    QStringList fields;
    qsizetype line = 0; // where it starts
};

// The rows of a CSV text, quoting and all.
QList<CsvRow> csvRows(const QString &text)
{
    QList<CsvRow> rows;
    CsvRow row;
    QString field;
    qsizetype line = 1;
    row.line = 1;
    bool quoted = false;
    bool any = false; // the row has begun
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == u'"' && field.isEmpty()) {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row.fields.append(field);
            field.clear();
            any = true;
        } else if (c == u'\n' || (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')) {
            if (c == u'\r')
                ++i;
            if (any || !field.isEmpty()) {
                row.fields.append(field);
                rows.append(row);
            }
            row = CsvRow();
            field.clear();
            any = false;
            row.line = ++line;
        } else {
            field += c;
            any = true;
        }
    }
    if (quoted)
        throw KodeskrinError(QStringLiteral("Et felt som begynner med anførselstegn på linje %1, slutter aldri. Ingen "
                                            "passord er lagt til.")
                                 .arg(row.line));
    if (any || !field.isEmpty()) {
        row.fields.append(field);
        rows.append(row);
    }
    return rows;
}

} // namespace

QStringList ImportedLines(const QByteArray &bytes)
{
    QString text = decodedText(bytes);
    if (text.endsWith(u'\n'))
        text.chop(1);
    QStringList passwords;
    if (text.isEmpty())
        return passwords;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString password = lines.at(i);
        if (password.endsWith(u'\r'))
            password.chop(1);
        checkImported(password, i + 1);
        passwords.append(password);
    }
    return passwords;
}

QStringList ImportedCsvColumn(const QByteArray &bytes, const QString &column)
{
    const QList<CsvRow> rows = csvRows(decodedText(bytes));
    const qsizetype at = rows.isEmpty() ? -1 : rows.first().fields.indexOf(column);
    if (at < 0)
        throw KodeskrinError(QStringLiteral("Filen har ingen kolonne «%1» i første linje. Ingen passord er lagt til.")
                                 .arg(column.left(80)));
    QStringList passwords;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const CsvRow &row = rows.at(i);
        if (at >= row.fields.size())
            throw KodeskrinError(QStringLiteral("Linje %1 har ikke kolonnen «%2». Ingen passord er lagt til.")
                                     .arg(row.line)
                                     .arg(column.left(80)));
        checkImported(row.fields.at(at), row.line);
        passwords.append(row.fields.at(at));
    }
    return passwords;
}
