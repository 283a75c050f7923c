/*
 * Checks that a text survives being scrambled and unscrambled, and pins down the stored form: a
 * leading z, the text with each code unit raised by its position counted from 1, modulo 65536, and
 * a closing 2. Tables fix exact results in both directions and cover inputs too short to hold any
 * text. A long sweep then compares the stored units with the formula before turning them back.
 */
#include "env/scrambler.h"

#include <QTest>

class TestScrambler : public QObject {
    Q_OBJECT
private slots:
    void scramble_data();
    void scramble();
    void unscrambleShortTexts_data();
    void unscrambleShortTexts();
    void unscrambleNeverScrambled();
    void everyCodeUnitAtEveryShiftRoundTrips();
};

void TestScrambler::scramble_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("stored");
    // The letters go up by 1, 2 and 3, so a, b, c become b, d, f between the two markers.
    QTest::addRow("three letters") << QStringLiteral("abc") << QStringLiteral("zbdf2");
    QTest::addRow("empty") << QString() << QStringLiteral("z2");
    QTest::addRow("norwegian letters") << QStringLiteral("æøå") << QStringView(u"z\u00E7\u00FA\u00E82").toString();
    // The largest code unit at position 1 wraps to 0 and must come back unchanged.
    QTest::addRow("wrap to zero") << QString(QChar(0xFFFF))
                                  << QStringView(u"z").toString() + QChar(0) + QStringView(u"2").toString();
    // 0xFFFE plus 1 is 0xFFFF, plus 2 wraps to 0, and plus 3 gives 1.
    QTest::addRow("wrap at position 3") << QStringView(u"\uFFFE\uFFFE\uFFFE").toString()
                                        << QStringView(u"z\uFFFF").toString() + QChar(0) + QChar(1) +
                                               QStringView(u"2").toString();
    QTest::addRow("tab at position 1 becomes LF") << QStringLiteral("\tx") << QStringLiteral("z\nz2");
}

void TestScrambler::scramble()
{
    QFETCH(QString, plain);
    QFETCH(QString, stored);
    QCOMPARE(ScrambleText(plain), stored);
    QCOMPARE(UnscrambleText(stored), plain);
}

void TestScrambler::unscrambleShortTexts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addRow("empty") << QString();
    QTest::addRow("one unit") << QStringLiteral("z");
    QTest::addRow("markers only") << QStringLiteral("z2");
    QTest::addRow("other two units") << QStringLiteral("ab");
}

void TestScrambler::unscrambleShortTexts()
{
    QFETCH(QString, stored);
    QCOMPARE(UnscrambleText(stored), QString());
}

void TestScrambler::unscrambleNeverScrambled()
{
    // The first and last units are dropped whatever they are; the rest is shifted down by 1, 2, 3.
    QCOMPARE(UnscrambleText(QStringLiteral("hello")), QStringLiteral("dji"));
}

void TestScrambler::everyCodeUnitAtEveryShiftRoundTrips()
{
    // Texts longer than 65536 units in which every code unit occurs, under three different
    // orders, so that every unit meets many shifts and the shift itself wraps past 65536.
    const qsizetype length = 0x10000 + 3;
    // An odd multiplier shares no factor with 65536, so the first 65536 products, cut to 16 bits,
    // hit each value exactly once. An even one would miss values.
    for (quint32 multiplier : {1u, 0xFFFFu, 7919u}) {
        QString plain(length, Qt::Uninitialized);
        for (qsizetype i = 0; i < length; ++i)
            plain[i] = QChar(static_cast<char16_t>(static_cast<quint32>(i) * multiplier));
        const QString stored = ScrambleText(plain);
        QCOMPARE(stored.size(), length + 2);
        for (qsizetype i = 0; i < length; ++i) {
            // The cast keeps the low 16 bits: at i = 65535 the shift is 65536, which leaves the
            // unit as it was.
            const auto expected = static_cast<char16_t>(plain.at(i).unicode() + i + 1);
            if (stored.at(i + 1).unicode() != expected)
                QFAIL(qPrintable(QStringLiteral("unit at position %1 stored wrongly").arg(i + 1)));
        }
        QCOMPARE(UnscrambleText(stored), plain);
    }
}

QTEST_APPLESS_MAIN(TestScrambler)
#include "test_scrambler.moc"
