/*
 * Tests how PhoneticLines spells a text out in Norwegian and that AlphabetCardLines agrees with
 * it. One table of rows drives the main test: each row pairs a text with its spelled lines, and
 * the check puts the text and an empty line in front before comparing. A separate test pins the
 * line count for a twenty-character text. The card test takes its expected words for A to Z from
 * PhoneticLines itself, so the two cannot drift apart unnoticed.
 */
#include "keeper/phonetic.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPhonetic : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs this slot with phoneticLines by the _data suffix and runs it first to fill the
    // table, so the two must be renamed together.
    void phoneticLines_data();
    void phoneticLines();
    void twentyCharactersGiveTwentyTwoLines();
    void alphabetCard();
};

void TestPhonetic::phoneticLines_data()
{
    // The spelled lines, one per code unit; the text itself and an empty line always come first.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("spelled");
    // Even an empty text gives two lines, both empty: the text itself and the separator.
    QTest::addRow("empty") << QString() << QStringList{};
    // A capital gets "stor " in front and a digit "tallet ", while a small letter is its bare
    // word.
    QTest::addRow("capital, small, digit")
        << QStringLiteral("Ab1") << QStringList{u"stor Alfa"_s, u"Bravo"_s, u"tallet En"_s};
    QTest::addRow("norwegian small and capital") << QStringLiteral("æØ") << QStringList{u"Ægir"_s, u"stor Ørnulf"_s};
    QTest::addRow("other norwegian letters")
        << QStringLiteral("øåÆÅ") << QStringList{u"Ørnulf"_s, u"Ågot"_s, u"stor Ægir"_s, u"stor Ågot"_s};
    QTest::addRow("v is Viktor") << QStringLiteral("v") << QStringList{u"Viktor"_s};
    // A character without a name is shown as itself with its decimal code, here 38 for the
    // ampersand, and does not disturb its neighbours.
    QTest::addRow("ampersand has no name")
        << QStringLiteral("a&b") << QStringList{u"Alfa"_s, u"tegnet & (38)"_s, u"Bravo"_s};
    QTest::addRow("accented letter") << QStringLiteral("é") << QStringList{u"tegnet é (233)"_s};
    QTest::addRow("all small letters") << QStringLiteral("abcdefghijklmnopqrstuvwxyz")
                                       << QStringList{u"Alfa"_s,    u"Bravo"_s,    u"Charlie"_s, u"Delta"_s,
                                                      u"Echo"_s,    u"Foxtrot"_s,  u"Golf"_s,    u"Hotel"_s,
                                                      u"India"_s,   u"Juliett"_s,  u"Kilo"_s,    u"Lima"_s,
                                                      u"Mike"_s,    u"November"_s, u"Oscar"_s,   u"Papa"_s,
                                                      u"Quebec"_s,  u"Romeo"_s,    u"Sierra"_s,  u"Tango"_s,
                                                      u"Uniform"_s, u"Viktor"_s,   u"Whiskey"_s, u"X-ray"_s,
                                                      u"Yankee"_s,  u"Zulu"_s};
    QTest::addRow("capitals at both ends") << QStringLiteral("AZ") << QStringList{u"stor Alfa"_s, u"stor Zulu"_s};
    QTest::addRow("all digits") << QStringLiteral("0123456789")
                                << QStringList{u"tallet Null"_s, u"tallet En"_s,  u"tallet To"_s,   u"tallet Tre"_s,
                                               u"tallet Fire"_s, u"tallet Fem"_s, u"tallet Seks"_s, u"tallet Sju"_s,
                                               u"tallet Åtte"_s, u"tallet Ni"_s};

    const QList<QPair<QChar, QString>> named{
        {u' ', u"mellomrom"_s},
        {u'!', u"utropstegn"_s},
        {u'"', u"hermetegn"_s},
        {u'#', u"firkant"_s},
        {u'$', u"dollartegn"_s},
        {u'%', u"prosent"_s},
        {u'\'', u"apostrof"_s},
        {u'(', u"parentes start"_s},
        {u')', u"parentes slutt"_s},
        {u'*', u"stjerne"_s},
        {u'+', u"pluss"_s},
        {u',', u"komma"_s},
        {u'-', u"bindestrek"_s},
        {u'.', u"punktum"_s},
        {u'/', u"skråstrek (slash)"_s},
        {u':', u"kolon"_s},
        {u';', u"semikolon"_s},
        {u'<', u"vinkelparentes start"_s},
        {u'=', u"erlik"_s},
        {u'>', u"vinkelparentes slutt"_s},
        {u'?', u"spørsmåltegn"_s},
        {u'@', u"krøllalfa"_s},
        {u'[', u"hakeparentes start"_s},
        {u'\\', u"bakoverstrek (backslash)"_s},
        {u']', u"hakeparentes slutt"_s},
        {u'_', u"understrek (underscore)"_s},
        {u'{', u"klammeparentes start"_s},
        {u'}', u"klammeparentes slutt"_s},
        {u'£', u"pundtegn"_s},
    };
    // The decimal code in the row name keeps it unique and plain ASCII, as with "named 163" for
    // the pound sign.
    for (const auto &[c, name] : named)
        QTest::addRow("named %d", c.unicode()) << QString(c) << QStringList{name};

    // Characters without a name of their own, among them the neighbours of named ones.
    for (const char16_t code : {u'^', u'`', u'|', u'~', u'\t', char16_t(0), char16_t(127), u'ß', u'€'}) {
        // Built from a QChar, so code 0 becomes a string of one character and not an empty one.
        const QString c(QChar{code});
        QTest::addRow("unnamed %d", int(code))
            << c << QStringList{u"tegnet "_s + c + u" ("_s + QString::number(code) + u")"_s};
    }
    // A character outside the basic plane is two code units, and each gets its own line.
    QTest::addRow("surrogate pair") << QStringLiteral("😀")
                                    << QStringList{u"tegnet "_s + QChar(0xD83D) + u" (55357)"_s,
                                                   u"tegnet "_s + QChar(0xDE00) + u" (56832)"_s};
}

void TestPhonetic::phoneticLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, spelled);
    // "Ab1" must give five lines: "Ab1", an empty one, "stor Alfa", "Bravo" and "tallet En".
    QCOMPARE(PhoneticLines(text), QStringList({text, QString()}) + spelled);
}

void TestPhonetic::twentyCharactersGiveTwentyTwoLines()
{
    const QString text = QStringLiteral("Kodeskrin-2026 æøå!?");
    QCOMPARE(text.size(), 20);
    const QStringList lines = PhoneticLines(text);
    // Twenty spelled lines plus the text and the empty line.
    QCOMPARE(lines.size(), 22);
    QCOMPARE(lines.last(), u"spørsmåltegn"_s);
}

void TestPhonetic::alphabetCard()
{
    // The card's words are the phonetic window's, except that the card writes "Victor".
    const QStringList card = AlphabetCardLines();
    // 26 lines for A to Z, then three for Æ, Ø and Å.
    QCOMPARE(card.size(), 29);
    for (int i = 0; i < 26; ++i) {
        const QChar letter(u'A' + i);
        // The letter is a capital, so its last line reads like "stor Alfa"; mid(5) drops the five
        // characters of "stor " and leaves "Alfa".
        const QString word = letter == u'V' ? u"Victor"_s : PhoneticLines(letter).last().mid(5);
        QCOMPARE(card.at(i), letter + u" - "_s + word);
    }
    // The three Norwegian letters stand last and are set off with a colon, not the dash used for A
    // to Z.
    QCOMPARE(card.mid(26), (QStringList{u"Æ: Ægir"_s, u"Ø: Ørnulf"_s, u"Å: Ågot"_s}));
}

// No application object is created, so the tested functions must work without one.
QTEST_APPLESS_MAIN(TestPhonetic)
#include "test_phonetic.moc"
