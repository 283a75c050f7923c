#include "keeper/strength.h"

#include <QTest>

// Lets a QVariant carry the struct, which the test table needs for its "expected" column.
Q_DECLARE_METATYPE(PasswordStrength)

// How a failed comparison shows a result: each mark, set or not, so that the one that differs is
// seen at once ("små+ store- spesial- tall+ lengde+").
char *toString(const PasswordStrength &strength)
{
    const auto mark = [](const char *name, bool set) { return QByteArray(name) + (set ? "+" : "-"); };
    return qstrdup(QByteArrayList{mark("små", strength.lowerCase), mark("store", strength.upperCase),
                                  mark("spesial", strength.special), mark("tall", strength.digit),
                                  mark("lengde", strength.length)}
                       .join(' ')
                       .constData());
}

class TestStrength : public QObject {
    Q_OBJECT
private slots:
    void marks_data();
    void marks();
    void specialCharacters_data();
    void specialCharacters();
};

void TestStrength::marks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<PasswordStrength>("expected");
    //                                                           lower  upper  special digit  length
    QTest::addRow("empty") << QString() << PasswordStrength{false, false, false, false, false};
    QTest::addRow("abc") << QStringLiteral("abc") << PasswordStrength{true, false, false, false, false};
    QTest::addRow("Abc1") << QStringLiteral("Abc1") << PasswordStrength{true, true, false, true, false};
    QTest::addRow("seven") << QStringLiteral("abcdefg") << PasswordStrength{true, false, false, false, false};
    // With the row before it this brackets the length limit: seven characters leave the mark off,
    // eight set it.
    QTest::addRow("eight") << QStringLiteral("abcdefgh") << PasswordStrength{true, false, false, false, true};
    // Letters outside a to z and A to Z set no mark at all, neither lower, upper nor special.
    QTest::addRow("norwegian lower") << QStringLiteral("æøå") << PasswordStrength{};
    QTest::addRow("norwegian upper") << QStringLiteral("ÆØÅ") << PasswordStrength{};
    QTest::addRow("accented") << QStringLiteral("éÉüÜ") << PasswordStrength{};
    QTest::addRow("all five") << QStringLiteral("Sommer-24") << PasswordStrength{true, true, true, true, true};
    // Length counts code units: one character outside the basic plane is two.
    QTest::addRow("surrogate pair counts twice")
        << QStringLiteral("abcdef\U0001F600") << PasswordStrength{true, false, false, false, true};
    // The ASCII neighbours of the three ranges: ` and { around a to z, @ and [ around A to Z, /
    // and : around 0 to 9. A range one too wide would set a wrong mark.
    QTest::addRow("edges of ranges") << QStringLiteral("`{@[/:") << PasswordStrength{false, false, true, false, false};
}

void TestStrength::marks()
{
    QFETCH(QString, text);
    QFETCH(PasswordStrength, expected);
    QCOMPARE(CheckPasswordStrength(text), expected);
}

void TestStrength::specialCharacters_data()
{
    QTest::addColumn<QString>("characters");
    QTest::addColumn<bool>("special");
    QTest::addRow("the 29") << QStringLiteral("!\"#%&()*+,-./:;<=>?[\\]_`{|}¤§") << true;
    // Some ASCII punctuation is left out of the set on purpose of this row: $, ', @, ^ and ~ must
    // not count.
    QTest::addRow("not special") << QStringLiteral(" $'@^~£\t") + QChar(0) + QStringLiteral("aZ0€") << false;
}

void TestStrength::specialCharacters()
{
    QFETCH(QString, characters);
    QFETCH(bool, special);
    // Holds the row to its name, so a character lost from the literal is noticed.
    if (special)
        QCOMPARE(characters.size(), 29);
    for (const QChar c : characters) {
        QVERIFY2(IsSpecialCharacter(c.unicode()) == special, qPrintable(QString::number(c.unicode())));
        QCOMPARE(CheckPasswordStrength(QString(c)).special, special);
    }
}

QTEST_APPLESS_MAIN(TestStrength)
#include "test_strength.moc"
