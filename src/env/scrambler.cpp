/*
 * Converts text to and from its stored form by position alone; both directions and the line-break
 * check must use the same 1-based shift, or stored text no longer reads back.
 */
#include "env/scrambler.h"

QString ScrambleText(const QString &plain)
{
    const qsizetype n = plain.size();
    QString stored(n + 2, Qt::Uninitialized);
    const char16_t *in = reinterpret_cast<const char16_t *>(plain.utf16());
    char16_t *out = reinterpret_cast<char16_t *>(stored.data());
    out[0] = u'z';
    // "ab" is stored as "zbd2": a + 1 = b, b + 2 = d.
    for (qsizetype i = 0; i < n; ++i)
        out[i + 1] = static_cast<char16_t>(in[i] + (i + 1));
    out[n + 1] = u'2';
    return stored;
}

QString UnscrambleText(const QString &stored)
{
    // Two units or fewer, such as "z2" for an empty text, give an empty result.
    const qsizetype m = stored.size() - 2;
    if (m <= 0)
        return QString();
    QString plain(m, Qt::Uninitialized);
    const char16_t *in = reinterpret_cast<const char16_t *>(stored.utf16()) + 1;
    char16_t *out = reinterpret_cast<char16_t *>(plain.data());
    for (qsizetype i = 0; i < m; ++i)
        out[i] = static_cast<char16_t>(in[i] - (i + 1));
    return plain;
}

qsizetype FirstPositionStoredAsLineBreak(const QString &plain)
{
    const char16_t *in = reinterpret_cast<const char16_t *>(plain.utf16());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // A tab (9) in first place becomes 10, a line feed; in fourth place 13, a carriage return.
        const auto stored = static_cast<char16_t>(in[i] + (i + 1));
        if (stored == u'\r' || stored == u'\n')
            return i;
    }
    return -1;
}

QString UnstorableCharacterText(const QString &plain, qsizetype index)
{
    // The index must lie within the text, so the search's -1 must not be passed on.
    const QChar c = plain.at(index);
    const QString shown = c.isPrint() ? QStringLiteral("«%1» ").arg(c) : QString();
    return QStringLiteral("Tegnet %1(kode %2) på plass %3 kan ikke lagres i passordlisten.")
        .arg(shown, QString::number(c.unicode()), QString::number(index + 1));
}
