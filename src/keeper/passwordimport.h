#pragma once
// Passwords brought in from a file: each line of a UTF-8 text file, or one column of a CSV file
// (with a header row, commas between fields, fields in double quotes where they hold a comma, a
// quote or a line break, a quote within them doubled), as password keepers and spreadsheets export
// them. Everything is checked before anything is added: a refusal names the line, never its text.
#include "env/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Every line of `bytes` (UTF-8, a byte-order mark allowed, LF or CR LF), the last one with or
// without its line end. Throws KodeskrinError for text that is not UTF-8, an empty line, or a line
// that cannot be stored (CheckStorableText), naming its number.
QStringList ImportedLines(const QByteArray &bytes);
// The field of the column whose header is `column` from every row after the header row. Throws
// KodeskrinError as ImportedLines does, naming the line a row starts on, and when no header is
// `column` or a row has no such field or a quote is left open.
QStringList ImportedCsvColumn(const QByteArray &bytes, const QString &column);
