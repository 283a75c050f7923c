/*
 * Turns a text into its stored form and back by adding or subtracting each code unit's 1-based
 * position, and finds texts whose stored form would not stay on one line. ScrambleText does not
 * check its input, so a caller that writes lines asks CheckStorableText or IsStorableText first.
 */
#include "env/scrambler.h"

QString ScrambleText(const QString &plain)
{
    const qsizetype n = plain.size();
    // For example, "ab" becomes "zbd2": a + 1 is b, and b + 2 is d.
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
    // With two code units or fewer there is nothing between the markers, so "z2" gives an empty
    // text.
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

// Index of the first code unit of `plain` whose stored form is a CR or LF (or, with `itself`, that
// is one too), or -1.
static qsizetype firstLineBreak(const QString &plain, bool itself)
{
    const char16_t *in = reinterpret_cast<const char16_t *>(plain.utf16());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // This must stay the same shift as in ScrambleText: a tab in first place (9 + 1 = 10)
        // would be stored as LF.
        const auto stored = static_cast<char16_t>(in[i] + (i + 1));
        if (stored == u'\r' || stored == u'\n' || (itself && (in[i] == u'\r' || in[i] == u'\n')))
            return i;
    }
    return -1;
}

UnstorableTextError::UnstorableTextError(qsizetype position, bool lineBreakItself)
    : KodeskrinError((lineBreakItself
                          ? QStringLiteral("Tegnet på plass %1 er et linjeskift og kan ikke lagres i passordlisten.")
                          : QStringLiteral("Tegnet på plass %1 ville bli et linjeskift i passordlisten og kan ikke "
                                           "lagres."))
                         .arg(position + 1)),
      m_position(position)
{
}

bool IsStorableText(const QString &plain) { return firstLineBreak(plain, false) < 0; }

void CheckStorableText(const QString &plain)
{
    // The first offending unit decides the message: a CR or LF of the text's own, or a character
    // that the shift would turn into one.
    if (const qsizetype bad = firstLineBreak(plain, true); bad >= 0)
        throw UnstorableTextError(bad, plain.at(bad) == u'\r' || plain.at(bad) == u'\n');
}
