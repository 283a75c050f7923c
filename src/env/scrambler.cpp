#include "env/scrambler.h"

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
    if (m <= 0)
        return QString();
    QString plain(m, Qt::Uninitialized);
    const char16_t *in = reinterpret_cast<const char16_t *>(stored.utf16()) + 1;
    char16_t *out = reinterpret_cast<char16_t *>(plain.data());
    for (qsizetype i = 0; i < m; ++i)
        out[i] = static_cast<char16_t>(in[i] - (i + 1));
    return plain;
}

// Index of the first code unit of `plain` whose stored form is a CR or LF, or -1.
static qsizetype firstPositionStoredAsLineBreak(const QString &plain)
{
    const char16_t *in = reinterpret_cast<const char16_t *>(plain.utf16());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const auto stored = static_cast<char16_t>(in[i] + (i + 1));
        if (stored == u'\r' || stored == u'\n')
            return i;
    }
    return -1;
}

UnstorableTextError::UnstorableTextError(qsizetype position)
    : KodeskrinError(QStringLiteral("Tegnet på plass %1 ville bli et linjeskift i passordlisten og kan ikke lagres.")
                         .arg(position + 1)),
      m_position(position)
{
}

bool IsStorableText(const QString &plain) { return firstPositionStoredAsLineBreak(plain) < 0; }

void CheckStorableText(const QString &plain)
{
    if (const qsizetype bad = firstPositionStoredAsLineBreak(plain); bad >= 0)
        throw UnstorableTextError(bad);
}
