/*
 * Shifts each UTF-16 code unit by its 1-based position and frames the result with two marker
 * characters, so "AB" is stored as "zBD2" and read back as "AB".
 */
#include "app/scrambler.h"

QString ScrambleText(const QString &plain)
{
    const qsizetype n = plain.size();
    QString stored(n + 2, Qt::Uninitialized);
    const char16_t *in = reinterpret_cast<const char16_t *>(plain.utf16());
    char16_t *out = reinterpret_cast<char16_t *>(stored.data());
    out[0] = u'z';
    for (qsizetype i = 0; i < n; ++i)
        out[i + 1] = static_cast<char16_t>(in[i] + (i + 1));
    out[n + 1] = u'2';
    return stored;
}

QString UnscrambleText(const QString &stored)
{
    const qsizetype m = stored.size() - 2;
    // Two units are just the markers, so that length or less gives an empty text.
    if (m <= 0)
        return QString();
    QString plain(m, Qt::Uninitialized);
    const char16_t *in = reinterpret_cast<const char16_t *>(stored.utf16()) + 1;
    char16_t *out = reinterpret_cast<char16_t *>(plain.data());
    for (qsizetype i = 0; i < m; ++i)
        out[i] = static_cast<char16_t>(in[i] - (i + 1));
    return plain;
}
