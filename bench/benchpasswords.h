#pragma once
// Passwords for the benchmarks: 8 to 16 characters each, letters (Norwegian ones too), digits and
// signs, the same every run.
#include <QRandomGenerator>
#include <QStringList>

inline QStringList makePasswords(int count)
{
    const QString alphabet =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzæøåABCDEFGHIJKLMNOPQRSTUVWXYZÆØÅ0123456789!#%&/()=?+-_.:,;");
    QRandomGenerator random(4711);
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString line;
        const int length = 8 + static_cast<int>(random.bounded(9));
        for (int j = 0; j < length; ++j)
            line += alphabet.at(random.bounded(alphabet.size()));
        lines << line;
    }
    return lines;
}
