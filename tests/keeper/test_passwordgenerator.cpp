// New passwords from the generator, over many draws: every mark met, only the alphabet's easily
// told characters, every one of them drawn sometimes. A fixed output is never expected.
#include "env/errors.h"
#include "keeper/passwordgenerator.h"
#include "keeper/phonetic.h"
#include "keeper/strength.h"

#include <QSet>
#include <QTest>

// Checks generated passwords by their properties: each draw is run through the same strength check
// and alphabet the keeper code offers, and the characters and passwords seen are gathered in sets
// to be counted at the end. The alphabet is examined by itself, and the length limits are tried
// both as typed text and as a number.
class TestPasswordGenerator : public QObject {
    Q_OBJECT
private slots:
    void drawsMeetEveryMarkFromTheAlphabet_data();
    void drawsMeetEveryMarkFromTheAlphabet();
    void alphabetHoldsNoConfusableOrUnspeakableCharacter();
    void lengthOutOfRangeIsRefused_data();
    void lengthOutOfRangeIsRefused();
};

void TestPasswordGenerator::drawsMeetEveryMarkFromTheAlphabet_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("shortest") << ShortestGeneratedPassword;
    QTest::newRow("default") << 16;
    QTest::newRow("longest") << LongestGeneratedPassword;
}

void TestPasswordGenerator::drawsMeetEveryMarkFromTheAlphabet()
{
    QFETCH(int, length);
    const QString &alphabet = GeneratedPasswordAlphabet();
    QSet<QChar> drawn;
    QSet<QString> passwords;
    // At a length of 8 this gives 24,000 characters, enough that a character of the alphabet
    // missing from all of them points to a fault and not to chance.
    const int draws = 3000;
    for (int i = 0; i < draws; ++i) {
        const QString password = GeneratePassword(length);
        QCOMPARE(password.size(), length);
        const PasswordStrength marks = CheckPasswordStrength(password);
        // The length mark is included, so even the shortest password allowed must be long enough
        // for the strength check.
        QVERIFY2(marks.lowerCase && marks.upperCase && marks.special && marks.digit && marks.length,
                 qPrintable(password));
        for (const QChar c : password) {
            QVERIFY2(alphabet.contains(c), qPrintable(password));
            // Only characters of the alphabet get this far, so equal sizes at the end mean equal
            // sets.
            drawn.insert(c);
        }
        passwords.insert(password);
    }
    // Every character of the alphabet comes up, and no two draws are alike.
    QCOMPARE(drawn.size(), alphabet.size());
    QCOMPARE(passwords.size(), draws);
}

void TestPasswordGenerator::alphabetHoldsNoConfusableOrUnspeakableCharacter()
{
    const QString &alphabet = GeneratedPasswordAlphabet();
    for (const QChar c : QStringLiteral("l1IO0 &|`§¤æøå"))
        QVERIFY2(!alphabet.contains(c), qPrintable(QString(c)));
    // Each character needs a word for reading it aloud.
    for (const QChar c : alphabet)
        QVERIFY2(HasPhoneticWord(c), qPrintable(QString(c)));
    // Small and capital letters, digits and special characters, each with a choice.
    QVERIFY(alphabet.contains(u'a') && alphabet.contains(u'Z') && alphabet.contains(u'7') && alphabet.contains(u'#'));
    // A character listed twice would be drawn twice as often, and would make the count of drawn
    // characters in the test above fall short.
    QCOMPARE(QSet<QChar>(alphabet.begin(), alphabet.end()).size(), alphabet.size());
}

void TestPasswordGenerator::lengthOutOfRangeIsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("usable");
    QTest::newRow("7") << QStringLiteral("7") << false;
    QTest::newRow("8") << QStringLiteral("8") << true;
    QTest::newRow("64") << QStringLiteral("64") << true;
    QTest::newRow("65") << QStringLiteral("65") << false;
    QTest::newRow("not a number") << QStringLiteral("seksten") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestPasswordGenerator::lengthOutOfRangeIsRefused()
{
    QFETCH(QString, text);
    QFETCH(bool, usable);
    QCOMPARE(GeneratedLengthProblem(text).isEmpty(), usable);
    bool ok = false;
    const int length = text.toInt(&ok);
    // "seksten" and the empty text give no number, so there is nothing to ask the generator for.
    if (!ok)
        return;
    // The generator must keep the limits itself and not rely on the text having been checked: 65
    // is refused in both places.
    if (usable)
        QCOMPARE(GeneratePassword(length).size(), length);
    else
        QVERIFY_THROWS_EXCEPTION(KodeskrinError, GeneratePassword(length));
}

QTEST_GUILESS_MAIN(TestPasswordGenerator)
#include "test_passwordgenerator.moc"
