/*
 * Runs the same steps on a CompactLines and on a QStringList and requires both to read alike, with
 * the QStringList as the yardstick for edits, copies, parts and decoding of file bytes. The edit
 * rows are lists of small steps that one function plays on both sides, and a shared comparison
 * follows each step. The text size at which line ends become wider is a setting of the class, not
 * of one list, so a test sets it before building its list and it is put back after each row. The
 * last two tests put lines into a PasswordListModel and check what it shows and which signals it
 * sends.
 */
#include "env/scrambler.h"
#include "env/textlines.h"
#include "keeper/compactlines.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"

#include <QSignalSpy>
#include <QTest>
#include <limits>

namespace {

// One change of a list, done alike to the compact list and to a list of strings.
struct Edit {
    // ReplaceWithLine and AppendItself are kinds of their own because their text comes out of the
    // list being changed, which a text held in the row could not bring about.
    enum Kind { Append, Replace, ReplaceWithLine, Truncate, AppendItself };
    Kind kind = Append;
    qsizetype index = 0; // Replace*: the line; Truncate: the lines kept
    QString text;        // Append, Replace: the text; ReplaceWithLine: the number of the line copied
};

// These helpers fill the fields of Edit by position, so a change in the order of its fields has to
// be followed here. A field that a kind does not use gets 0 or an empty text, and apply does not
// read it.
Edit append(const QString &text) { return {Edit::Append, 0, text}; }
Edit replace(qsizetype index, const QString &text) { return {Edit::Replace, index, text}; }
// Line `index` gets the text of line `from` of the same list.
Edit replaceWithLine(qsizetype index, qsizetype from) { return {Edit::ReplaceWithLine, index, QString::number(from)}; }
// The count travels in the index field: truncate(1) on "en", "to", "tre" leaves "en" alone.
Edit truncate(qsizetype count) { return {Edit::Truncate, count, {}}; }
Edit appendItself() { return {Edit::AppendItself, 0, {}}; }

// The index must exist in both lists for the replacing kinds, since plain[index] on a QStringList
// asserts or reads outside the list otherwise. No check is made here; the rows keep to it.
void apply(const Edit &edit, CompactLines &compact, QStringList &plain)
{
    switch (edit.kind) {
    case Edit::Append:
        compact.append(QStringView(edit.text));
        plain.append(edit.text);
        break;
    case Edit::Replace:
        compact.replace(edit.index, edit.text);
        plain[edit.index] = edit.text;
        break;
    case Edit::ReplaceWithLine: {
        const qsizetype from = edit.text.toLongLong();
        // The view of the same list goes straight into replace, with no QString between, so
        // replace has to give the right text even when its source is the list it is changing.
        compact.replace(edit.index, compact.view(from));
        plain[edit.index] = plain.at(from);
        break;
    }
    case Edit::Truncate:
        compact.truncate(edit.index);
        // With a count of 0 this gives an empty list, as the row that truncates to nothing and
        // then appends needs.
        plain = plain.mid(0, edit.index);
        break;
    case Edit::AppendItself:
        compact.append(compact);
        plain += QStringList(plain);
        break;
    }
}

// The same lines, read every way the compact list offers.
void compareLines(const CompactLines &compact, const QStringList &plain)
{
    // Sizes come first: a difference ends the function here, before the loop could ask the compact
    // list for a line it lacks.
    QCOMPARE(compact.size(), plain.size());
    qsizetype units = 0;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        QCOMPARE(compact.view(i).toString(), plain.at(i));
        QCOMPARE(compact.line(i), plain.at(i));
        QVERIFY(compact.holds(i, plain.at(i)));
        // One character more must be refused, so a comparison that looked only at the start of the
        // text would fail here.
        QVERIFY(!compact.holds(i, plain.at(i) + QLatin1Char('x')));
        units += plain.at(i).size();
    }
    // Both sides count UTF-16 code units, so a smiley counts as two, and line ends count for
    // nothing.
    QCOMPARE(compact.textSize(), units);
    QCOMPARE(compact.toStringList(), plain);
    // A list changed step by step must equal one built afresh from the same lines, whatever its
    // edits have done to its storage.
    QVERIFY(compact == CompactLines(plain));
}

const QString smiley = QStringLiteral("\U0001F600"); // a surrogate pair
// The first half of a pair with no second half. It is not valid Unicode, but a line holding it
// must come back unchanged.
const QChar loneHigh(0xD83D);
// The largest value 32 bits hold, 4294967295. No list in these tests has that much text, so a row
// with this limit stays with narrow line ends.
const qsizetype Unlimited = std::numeric_limits<quint32>::max();

} // namespace

// Lets QTest carry the edits in a column and fetch them again. It has to stand outside the
// namespace and after Edit is complete.
Q_DECLARE_METATYPE(QList<Edit>)

class TestCompactLines : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this after each data row too, also when the row failed, so a small limit from
    // one row cannot reach the next test.
    void cleanup() { CompactLines::setNarrowLimitForTests(Unlimited); }

    void edits_data();
    void edits();
    void copiesChangeApart();
    void mid_data();
    void mid();
    void decodesAsTheLineSplitterDoes_data();
    void decodesAsTheLineSplitterDoes();
    void modelShowsLinesCut_data();
    void modelShowsLinesCut();
    void modelShowsNewListAsChanges_data();
    void modelShowsNewListAsChanges();
};

void TestCompactLines::edits_data()
{
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<QList<Edit>>("edits");
    QTest::addColumn<qsizetype>("narrowLimit"); // text size up to which the line ends take 32 bits
    const QStringList three{QStringLiteral("en"), QStringLiteral("to"), QStringLiteral("tre")};
    QTest::newRow("appended to an empty list")
        << QStringList() << QList<Edit>{append(QStringLiteral("a")), append(QString()), append(QStringLiteral("bcd"))}
        << Unlimited;
    QTest::newRow("only empty lines") << QStringList{QString(), QString()}
                                      << QList<Edit>{append(QString()), replace(1, QString()), replace(0, QString())}
                                      << Unlimited;
    QTest::newRow("first replaced with longer")
        << three << QList<Edit>{replace(0, QStringLiteral("enogtyve"))} << Unlimited;
    QTest::newRow("middle replaced with shorter") << three << QList<Edit>{replace(1, QStringLiteral("t"))} << Unlimited;
    QTest::newRow("last replaced with equal length")
        << three << QList<Edit>{replace(2, QStringLiteral("TRE"))} << Unlimited;
    QTest::newRow("emptied and filled again")
        << three << QList<Edit>{replace(1, QString()), replace(0, QString()), replace(1, QStringLiteral("fire"))}
        << Unlimited;
    QTest::newRow("replaced, then appended")
        << three
        << QList<Edit>{replace(2, QStringLiteral("tretten")), append(QStringLiteral("fire")), replace(3, QString()),
                       append(QStringLiteral("fem"))}
        << Unlimited;
    QTest::newRow("surrogate pairs") << QStringList{smiley, QStringLiteral("a") + smiley + QStringLiteral("b"),
                                                    QString(loneHigh)}
                                     << QList<Edit>{replace(0, smiley + smiley), replace(2, smiley),
                                                    append(QString(loneHigh) + smiley), replace(1, QString(loneHigh))}
                                     << Unlimited;
    // The first step puts a longer text in front of the line it is taken from, the third replaces
    // a line with itself, and at the end all three lines read "en mye lengre linje".
    QTest::newRow("replaced with a line of the list itself")
        << QStringList{QStringLiteral("kort"), QStringLiteral("en mye lengre linje"), QString()}
        << QList<Edit>{replaceWithLine(0, 1), replaceWithLine(2, 0), replaceWithLine(1, 1), replaceWithLine(0, 2)}
        << Unlimited;
    QTest::newRow("truncated, then appended")
        << three << QList<Edit>{truncate(1), append(QStringLiteral("ny")), truncate(0), append(smiley)} << Unlimited;
    QTest::newRow("appended to itself") << three
                                        << QList<Edit>{appendItself(), replace(4, QStringLiteral("fire")),
                                                       appendItself()}
                                        << Unlimited;
    // A list that outgrows 32-bit line ends goes on with wider ones.
    QTest::newRow("outgrows narrow ends by appending")
        << three << QList<Edit>{append(QStringLiteral("fire")), append(QStringLiteral("fem")), replace(0, QString())}
        << qsizetype(12);
    // The start has 2 + 2 + 3 = 7 units and fits under 8. The first replace makes it 2 + 6 + 3 =
    // 11, which passes the limit in the middle of the list. The later steps bring it to 9 and then
    // to 2, so shrinking after the change of width is covered as well.
    QTest::newRow("outgrows narrow ends by a replace")
        << three << QList<Edit>{replace(1, QStringLiteral("tjueto")), replace(2, QStringLiteral("t")), truncate(1)}
        << qsizetype(8);
    // Seven units against a limit of 2: the list is past the limit when it is built, before any
    // edit.
    QTest::newRow("wide from the start") << three << QList<Edit>{replace(1, QString()), appendItself()} << qsizetype(2);
}

void TestCompactLines::edits()
{
    // After every edit, every line reads as in a list of strings edited alike.
    QFETCH(QStringList, start);
    QFETCH(QList<Edit>, edits);
    QFETCH(qsizetype, narrowLimit);
    // Set before the list is built, since the start lines alone may already pass the limit.
    CompactLines::setNarrowLimitForTests(narrowLimit);
    CompactLines compact(start);
    QStringList plain = start;
    compareLines(compact, plain);
    for (const Edit &edit : edits) {
        apply(edit, compact, plain);
        compareLines(compact, plain);
        // A failed QCOMPARE in compareLines leaves only compareLines. Without this check the
        // remaining edits would run on and bury the first difference under later ones.
        if (QTest::currentTestFailed())
            return;
    }
    // Squeezing may change how the lines are stored but not what they read as.
    compact.squeeze();
    compareLines(compact, plain);
}

void TestCompactLines::copiesChangeApart()
{
    // Tried in both directions: first the copy is changed and the original must stand, then the
    // original is cut to one line and an earlier copy must still have two.
    const QStringList start{QStringLiteral("en"), QStringLiteral("to")};
    CompactLines original(start);
    CompactLines copy = original;
    copy.replace(0, QStringLiteral("endret"));
    copy.append(QStringLiteral("tre"));
    compareLines(original, start);
    CompactLines again = original;
    original.truncate(1);
    compareLines(again, start);
    compareLines(copy, {QStringLiteral("endret"), QStringLiteral("to"), QStringLiteral("tre")});
}

void TestCompactLines::mid_data()
{
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<qsizetype>("narrowLimit");
    QTest::newRow("all") << qsizetype(0) << qsizetype(-1) << Unlimited;
    QTest::newRow("from the second to the end") << qsizetype(1) << qsizetype(-1) << Unlimited;
    QTest::newRow("two in the middle") << qsizetype(1) << qsizetype(2) << Unlimited;
    QTest::newRow("more than there are") << qsizetype(2) << qsizetype(10) << Unlimited;
    // Starting at the size itself is allowed and gives an empty list.
    QTest::newRow("from the end") << qsizetype(4) << qsizetype(-1) << Unlimited;
    QTest::newRow("none") << qsizetype(1) << qsizetype(0) << Unlimited;
    QTest::newRow("all, wide ends") << qsizetype(0) << qsizetype(-1) << qsizetype(3);
    // The four lines have 2 + 0 + 2 + 4 = 8 units, over the limit of 3, but the part taken, an
    // empty line and the smiley, has only 2. The part may thus need another width than the list it
    // comes from.
    QTest::newRow("a narrow part of a wide list") << qsizetype(1) << qsizetype(2) << qsizetype(3);
}

void TestCompactLines::mid()
{
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, count);
    QFETCH(qsizetype, narrowLimit);
    CompactLines::setNarrowLimitForTests(narrowLimit);
    const QStringList lines{QStringLiteral("en"), QString(), smiley, QStringLiteral("fire")};
    compareLines(CompactLines(lines).mid(from, count), lines.mid(from, count));
}

void TestCompactLines::decodesAsTheLineSplitterDoes_data()
{
    // The list file read straight into the compact list gives the lines that splitting the
    // decoded text and unscrambling each line gives.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    const QStringList plain{QStringLiteral("abc"), QString(), QStringLiteral("Søt ø"), smiley, QString(loneHigh)};
    QString stored;
    for (const QString &line : plain)
        stored += ScrambleText(line) + QStringLiteral("\r\n");
    stored += QStringLiteral("z\nz2\r\rzq2\n\r\n"); // a line of one marker, lone ends, no end on the last line
    stored += ScrambleText(QStringLiteral("siste"));
    // Writes the code units one by one after the byte order mark, so a lone surrogate goes into
    // the file as it is. The letter z, U+007A, becomes 7A 00 in little endian and 00 7A in big
    // endian.
    const auto utf16 = [&](bool bigEndian) {
        QByteArray bytes(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
        for (const QChar c : std::as_const(stored)) {
            const char high = static_cast<char>(c.unicode() >> 8);
            const char low = static_cast<char>(c.unicode() & 0xFF);
            bytes.append(bigEndian ? high : low);
            bytes.append(bigEndian ? low : high);
        }
        return bytes;
    };
    QTest::newRow("UTF-16 LE") << utf16(false) << int(TextEncoding::Utf16LE);
    QTest::newRow("UTF-16 BE") << utf16(true) << int(TextEncoding::Utf16BE);
    // The extra byte makes the count odd, so half a code unit is left at the end.
    QTest::newRow("UTF-16 LE cut in a code unit") << utf16(false) + 'x' << int(TextEncoding::Utf16LE);
    QTest::newRow("UTF-16 BE, nothing but the mark") << QByteArray("\xFE\xFF") << int(TextEncoding::Utf16BE);
    const QString valid = QStringLiteral("zbdf2\r\nz2\nzø2");
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + valid.toUtf8() << int(TextEncoding::Utf8Bom);
    QTest::newRow("no mark, UTF-8") << valid.toUtf8() << int(TextEncoding::Utf8);
    // The byte F8 cannot occur in UTF-8, so these bytes must be taken as Windows-1252, where it is
    // ø. The "2" is in a literal of its own because it is a hex digit and would otherwise be read
    // as part of the escape before it.
    QTest::newRow("no mark, not UTF-8") << QByteArray("zbdf2\r\nz\xF8\xF8") + "2\r\n" << int(TextEncoding::Windows1252);
    QTest::newRow("empty") << QByteArray() << int(TextEncoding::Utf8);
}

void TestCompactLines::decodesAsTheLineSplitterDoes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QStringList expected;
    // The slow way in separate steps, decoding the whole text, splitting it and unscrambling each
    // line, is the answer that the direct reading is held to.
    for (const QString &line : splitLines(decodeText(bytes, nullptr)))
        expected.append(UnscrambleText(line));
    const PasswordListLines decoded = DecodePasswordLines(bytes);
    QCOMPARE(int(decoded.encoding), encoding);
    compareLines(decoded.lines, expected);
}

void TestCompactLines::modelShowsLinesCut_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    const int limit = PasswordListModel::DisplayedCharacters;
    const QString ellipsis(QChar(0x2026));
    const QString full(limit, QLatin1Char('a'));
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("short") << QStringLiteral("passord") << QStringLiteral("passord");
    QTest::newRow("exactly the limit") << full << full;
    // The ellipsis comes on top of the limit: the shown text is the first limit characters plus
    // one more.
    QTest::newRow("one over the limit") << full + QLatin1Char('b') << full + ellipsis;
    // Each smiley is two code units, so the line has 2 * (limit / 2 + 10) of them, and what is
    // shown must end with a whole pair before the ellipsis.
    QTest::newRow("far over, with pairs")
        << QString(limit / 2 + 10, QLatin1Char('c')).replace(QLatin1String("c"), smiley)
        << QString(limit / 2, QLatin1Char('c')).replace(QLatin1String("c"), smiley) + ellipsis;
}

void TestCompactLines::modelShowsLinesCut()
{
    // A long line is shown cut with "…", and given whole for editing and to the program.
    QFETCH(QString, line);
    QFETCH(QString, shown);
    PasswordListModel model;
    // The lines on each side show that the long one is cut only when displayed and does not shift
    // its neighbours.
    model.setLines(QStringList{QStringLiteral("før"), line, QStringLiteral("etter")});
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(1), Qt::DisplayRole).toString(), shown);
    QCOMPARE(model.data(model.index(1), Qt::EditRole).toString(), line);
    QCOMPARE(model.line(1), line);
    QCOMPARE(model.data(model.index(2), Qt::DisplayRole).toString(), QStringLiteral("etter"));
    QVERIFY(!model.data(model.index(1), Qt::ToolTipRole).isValid());
    // One past the last row gives an empty text rather than an error.
    QCOMPARE(model.line(3), QString());
}

void TestCompactLines::modelShowsNewListAsChanges_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QList<int>>("changedRuns"); // first and last row of each announced run
    QTest::addColumn<QList<int>>("inserted");    // first and last new row, or none
    QTest::addColumn<bool>("reset");
    const QStringList four{QStringLiteral("en"), QStringLiteral("to"), QStringLiteral("tre"), QStringLiteral("fire")};
    QTest::newRow("the same") << four << four << QList<int>{} << QList<int>{} << false;
    // Rows 0, 2 and 3 differ and row 1 does not, so the runs are 0 to 0 and 2 to 3, written as the
    // flat list 0, 0, 2, 3.
    QTest::newRow("two runs") << four
                              << QStringList{QStringLiteral("EN"), QStringLiteral("to"), QStringLiteral("TRE"),
                                             QStringLiteral("FIRE")}
                              << QList<int>{0, 0, 2, 3} << QList<int>{} << false;
    QTest::newRow("appended") << four << four + QStringList{QStringLiteral("fem"), QString()} << QList<int>{}
                              << QList<int>{4, 5} << false;
    QTest::newRow("changed and appended")
        << four << QStringList{QStringLiteral("en"), QString(), QStringLiteral("tre"), QStringLiteral("fire"), smiley}
        << QList<int>{1, 1} << QList<int>{4, 4} << false;
    // Rows that go away are not announced one by one: a reset is expected alone, with no changed
    // or inserted rows.
    QTest::newRow("shorter: shown anew") << four << four.mid(0, 2) << QList<int>{} << QList<int>{} << true;
    QTest::newRow("from none") << QStringList() << four << QList<int>{} << QList<int>{0, 3} << false;
}

void TestCompactLines::modelShowsNewListAsChanges()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QList<int>, changedRuns);
    QFETCH(QList<int>, inserted);
    QFETCH(bool, reset);
    PasswordListModel model;
    model.setLines(before);
    // The spies are made after the first setLines, so they count only what showLines sends.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy insertedRows(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // What a view sees when it is told of a change is the list as it is by then.
    QStringList seenAtChange;
    connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &first, const QModelIndex &last) {
        for (int row = first.row(); row <= last.row(); ++row)
            seenAtChange.append(model.data(model.index(row)).toString());
        // Changes must be announced before new rows are added. When four lines become five, the
        // model must still have four rows here.
        QVERIFY(model.rowCount() <= before.size());
    });
    // The signals arrive during this call, so the spies and seenAtChange are complete when it
    // returns.
    model.showLines(CompactLines(after));

    QList<int> runs;
    QStringList expectedSeen;
    for (const QList<QVariant> &signal : std::as_const(changed)) {
        const int first = signal.at(0).toModelIndex().row();
        const int last = signal.at(1).toModelIndex().row();
        runs << first << last;
        // The run 2 to 3 takes 3 - 2 + 1 = 2 lines of the new list, so a model that announced a
        // change before storing the new text would fail the comparison below.
        expectedSeen += after.mid(first, last - first + 1);
    }
    QCOMPARE(runs, changedRuns);
    QCOMPARE(seenAtChange, expectedSeen);
    QList<int> rows;
    // The first argument of rowsInserted is the parent index, so the first and last row are
    // arguments 1 and 2.
    for (const QList<QVariant> &signal : std::as_const(insertedRows))
        rows << signal.at(1).toInt() << signal.at(2).toInt();
    QCOMPARE(rows, inserted);
    QCOMPARE(resets.size(), reset ? 1 : 0);
    QCOMPARE(model.lines(), after);
}

// Runs without a graphical session: the model is asked for its data directly and no view is made.
QTEST_GUILESS_MAIN(TestCompactLines)
#include "test_compactlines.moc"
