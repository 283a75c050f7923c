/*
 * Checks how text becomes lines and bytes and comes back again, first in memory and then through
 * real files. The in-memory tests feed fixed strings to decodeText, splitLines and encodeLines and
 * to the two functions that judge which encoding can carry a text. The file tests read prepared
 * fixtures, or write below the root of a fresh TestEnvironment and then look at raw bytes, folder
 * listings or permission bits. A return value of 0 from readTextFile and writeTextFile is taken as
 * success. The tests share nothing but two constant strings, so they do not depend on each other's
 * order.
 */
#include "env/textlines.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// Makes the enums known to QMetaType, through which addColumn and QFETCH handle table cells. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(FilePrivacy)

namespace {

// The size is passed by hand because QByteArray(const char *) stops at the first zero byte: "a\0b"
// would give one byte instead of 3. The literal's own closing zero is not counted.
QByteArray bytesOf(const char *data, qsizetype size) { return QByteArray(data, size); }

// "a", a code unit 0, "b".
const QString withNul = QStringView(u"a\0b", 3).toString();

// A high surrogate with no low one after it. QString and UTF-16 can carry it as a plain code unit,
// but it has no valid UTF-8 form.
const QString loneSurrogate = QString(QChar(0xD800));

} // namespace

// Qt Test pairs slots by name: a slot runs once for each row that the slot with the same name plus
// _data has added, or just once if there is none. Rename both halves together, or QFETCH finds no
// data.
class TestTextLines : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void split_data();
    void split();
    void encode_data();
    void encode();
    void roundTrip_data();
    void roundTrip();
    void canHoldLosslessly_data();
    void canHoldLosslessly();
    void encodingToWrite_data();
    void encodingToWrite();
    void brokenFiles_data();
    void brokenFiles();
    void writeReplacesWholeFile();
    void writeFailures_data();
    void writeFailures();
    void writeIntoReadOnlyFileKeepsIt();
    void newFileMode_data();
    void newFileMode();
};

void TestTextLines::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");
    // The literal is cut after the mark because a hex escape takes in every hex digit that
    // follows; \xBFb would be read as one number.
    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF"
                                              "bl\xC3\xA5")
                                << u"blå"_qs << TextEncoding::Utf8Bom;
    QTest::newRow("utf-16 le mark") << QByteArray("\xFF\xFE"
                                                  "a\0\xE5\0",
                                                  6)
                                    << u"aå"_qs << TextEncoding::Utf16LE;
    // No cut is needed here: \0 is an octal escape, and "a" is not an octal digit.
    QTest::newRow("utf-16 be mark") << QByteArray("\xFE\xFF\0a\0\xE5", 6) << u"aå"_qs << TextEncoding::Utf16BE;
    QTest::newRow("valid utf-8, no mark") << QByteArray("\xE2\x82\xAC bl\xC3\xA5") << u"€ blå"_qs << TextEncoding::Utf8;
    // 0x80 cannot start a UTF-8 character, so these bytes fail as UTF-8 and are read one by one:
    // 80 is €, E6 æ, F8 ø and E5 å.
    QTest::newRow("windows-1252") << QByteArray("\x80 \xE6\xF8\xE5") << u"€ æøå"_qs << TextEncoding::Windows1252;
    QTest::newRow("ascii") << QByteArray("abc") << u"abc"_qs << TextEncoding::Utf8;
    QTest::newRow("empty") << QByteArray() << QString() << TextEncoding::Utf8;
    QTest::newRow("nul in utf-8") << bytesOf("a\0b", 3) << withNul << TextEncoding::Utf8;
    QTest::newRow("nul in utf-16 le") << bytesOf("\xFF\xFE"
                                                 "a\0\0\0b\0",
                                                 8)
                                      << withNul << TextEncoding::Utf16LE;
    // The whole units are kept; the half unit at the end becomes a replacement character.
    QTest::newRow("odd utf-16 le") << bytesOf("\xFF\xFE"
                                              "a\0b",
                                              5)
                                   << u"a\uFFFD"_qs << TextEncoding::Utf16LE;
    QTest::newRow("odd utf-16 be") << bytesOf("\xFE\xFF\0a\0", 5) << u"a\uFFFD"_qs << TextEncoding::Utf16BE;
    // Just the first EF BB BF is the mark. The second belongs to the text and must come out as
    // U+FEFF.
    QTest::newRow("utf-8 mark, then U+FEFF of the text")
        << bytesOf("\xEF\xBB\xBF\xEF\xBB\xBFx", 7) << u"\uFEFFx"_qs << TextEncoding::Utf8Bom;
    // The units are D83D and DE00 with the low byte first: 0x10000 + 0x3D * 0x400 + 0x200 =
    // 0x1F600.
    QTest::newRow("utf-16 surrogate pair")
        << bytesOf("\xFF\xFE\x3D\xD8\x00\xDE", 6) << u"\U0001F600"_qs << TextEncoding::Utf16LE;
}

void TestTextLines::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(TextEncoding, encoding);
    // Starts at a value other than the expected one, so a decodeText that leaves it unset makes
    // the row fail.
    TextEncoding found = TextEncoding::Utf16BE;
    if (encoding == TextEncoding::Utf16BE)
        found = TextEncoding::Utf8;
    QCOMPARE(decodeText(bytes, &found), text);
    QCOMPARE(found, encoding);
}

void TestTextLines::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // A line end closes a line and does not open a new one: two ends give two lines, with no empty
    // third.
    QTest::newRow("crlf") << u"a\r\nb\r\n"_qs << QStringList{"a", "b"};
    QTest::newRow("lf") << u"a\nb\n"_qs << QStringList{"a", "b"};
    QTest::newRow("cr") << u"a\rb\r"_qs << QStringList{"a", "b"};
    QTest::newRow("mixed") << u"a\r\nb\nc\rd"_qs << QStringList{"a", "b", "c", "d"};
    // The missing final end is not remembered; this text and "a\r\nb\r\n" give the same list.
    QTest::newRow("last line without end") << u"a\r\nb"_qs << QStringList{"a", "b"};
    QTest::newRow("empty lines") << u"\r\n\r\nx\r\n\r\n"_qs << QStringList{"", "", "x", ""};
    // A pair counts as one end only as CR then LF. Here LF closes "a", and CR alone closes an
    // empty line before "b".
    QTest::newRow("lf cr is two ends") << u"a\n\rb"_qs << QStringList{"a", "", "b"};
    // No text is no lines, not one empty line. encode_data holds the same rule in the other
    // direction.
    QTest::newRow("empty text") << QString() << QStringList();
    // Six code units: a, 0, b, CR, LF, c.
    QTest::newRow("nul kept") << QStringView(u"a\0b\r\nc", 6).toString() << QStringList{withNul, "c"};
}

void TestTextLines::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(splitLines(text), lines);
}

void TestTextLines::encode_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    const QStringList lines{u"æ"_qs, u"€"_qs};
    // The last line gets its CR LF too, whatever the encoding.
    QTest::newRow("utf-8") << lines << TextEncoding::Utf8 << QByteArray("\xC3\xA6\r\n\xE2\x82\xAC\r\n");
    QTest::newRow("utf-8 mark") << lines << TextEncoding::Utf8Bom
                                << QByteArray("\xEF\xBB\xBF\xC3\xA6\r\n\xE2\x82\xAC\r\n");
    QTest::newRow("windows-1252") << lines << TextEncoding::Windows1252 << QByteArray("\xE6\r\n\x80\r\n");
    // 2 bytes of mark plus two lines of three units each (character, CR, LF): 2 + 2 * 6 = 14.
    QTest::newRow("utf-16 le") << lines << TextEncoding::Utf16LE
                               << bytesOf("\xFF\xFE\xE6\0\r\0\n\0\xAC\x20\r\0\n\0", 14);
    QTest::newRow("utf-16 be") << lines << TextEncoding::Utf16BE
                               << bytesOf("\xFE\xFF\0\xE6\0\r\0\n\x20\xAC\0\r\0\n", 14);
    QTest::newRow("no lines") << QStringList() << TextEncoding::Utf8 << QByteArray();
    // The mark is written even without lines, so the encoding of an empty list survives in the
    // file.
    QTest::newRow("no lines, utf-16 le") << QStringList() << TextEncoding::Utf16LE << QByteArray("\xFF\xFE");
    // One empty line gives one line end, which keeps it apart from the empty list above.
    QTest::newRow("one empty line") << QStringList{QString()} << TextEncoding::Utf8 << QByteArray("\r\n");
}

void TestTextLines::encode()
{
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeLines(lines, encoding), bytes);
}

void TestTextLines::roundTrip_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QStringList>("lines");
    // Every character here has a Windows-1252 code. The ø matters: its byte F8 is not valid UTF-8,
    // and that is what lets the reader recognise the encoding without a mark.
    const QStringList ansi{u"første linje"_qs, QString(), u"€ 10,-"_qs};
    const QStringList wide{u"første"_qs, u"\U0001F600 Ω"_qs, withNul};
    QTest::newRow("utf-8") << TextEncoding::Utf8 << wide;
    QTest::newRow("utf-8 mark") << TextEncoding::Utf8Bom << wide;
    QTest::newRow("windows-1252") << TextEncoding::Windows1252 << ansi;
    // The lone surrogate is added for UTF-16 only, as UTF-8 would not give it back.
    QTest::newRow("utf-16 le") << TextEncoding::Utf16LE << (wide + QStringList{loneSurrogate});
    QTest::newRow("utf-16 be") << TextEncoding::Utf16BE << (wide + QStringList{loneSurrogate});
}

void TestTextLines::roundTrip()
{
    QFETCH(TextEncoding, encoding);
    QFETCH(QStringList, lines);
    TestEnvironment env;
    const QString path = env.root() + QStringLiteral("roundtrip.txt");
    QCOMPARE(writeTextFile(path, lines, encoding), 0);
    TextFile file;
    QCOMPARE(readTextFile(path, file), 0);
    QCOMPARE(file.encoding, encoding);
    QCOMPARE(file.lines, lines);
    // Written back as read: byte for byte the same file.
    const QByteArray first = readBytes(path);
    QCOMPARE(writeTextFile(path, file.lines, file.encoding), 0);
    QCOMPARE(readBytes(path), first);
}

void TestTextLines::canHoldLosslessly_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<bool>("holds");
    QTest::newRow("lone surrogate, utf-8") << loneSurrogate << TextEncoding::Utf8 << false;
    QTest::newRow("lone surrogate, utf-8 mark") << loneSurrogate << TextEncoding::Utf8Bom << false;
    QTest::newRow("lone surrogate, utf-16 le") << loneSurrogate << TextEncoding::Utf16LE << true;
    QTest::newRow("lone surrogate, utf-16 be") << loneSurrogate << TextEncoding::Utf16BE << true;
    QTest::newRow("pair, utf-8") << u"\U0001F600"_qs << TextEncoding::Utf8 << true;
    QTest::newRow("euro and æ, 1252") << u"€ æøå"_qs << TextEncoding::Windows1252 << true;
    QTest::newRow("omega, 1252") << u"Ω"_qs << TextEncoding::Windows1252 << false;
    QTest::newRow("omega, utf-8") << u"Ω"_qs << TextEncoding::Utf8 << true;
}

void TestTextLines::canHoldLosslessly()
{
    QFETCH(QString, line);
    QFETCH(TextEncoding, encoding);
    QFETCH(bool, holds);
    // The leading :: reaches the free function, which the slot of the same name hides inside the
    // class. The line under test comes second, so a check of the first line alone would not pass
    // the rows that expect false.
    QCOMPARE(::canHoldLosslessly({u"ok"_qs, line}, encoding), holds);
}

void TestTextLines::encodingToWrite_data()
{
    // Written back, a file must read back as the same text.
    QTest::addColumn<QString>("line");
    QTest::addColumn<TextEncoding>("read");
    QTest::addColumn<TextEncoding>("written");
    // D83C is a high surrogate, and the "z" after it is no low one, so the text cannot be held in
    // UTF-8.
    const QString lone = u"a"_qs + QChar(0xD83C) + u"z"_qs;
    QTest::newRow("windows-1252 kept") << u"blå €"_qs << TextEncoding::Windows1252 << TextEncoding::Windows1252;
    // In Windows-1252 this text is the bytes C3 A5, which are also valid UTF-8 for "å". Kept as it
    // was, the file would read back as another text.
    QTest::newRow("windows-1252 bytes that read as utf-8")
        << u"Ã¥"_qs << TextEncoding::Windows1252 << TextEncoding::Utf8;
    QTest::newRow("beyond windows-1252") << u"Łukasz"_qs << TextEncoding::Windows1252 << TextEncoding::Utf8;
    // ÿþ are the bytes FF FE in Windows-1252, the same as the UTF-16 little-endian mark.
    QTest::newRow("windows-1252 starting like a utf-16 mark")
        << u"ÿþa"_qs << TextEncoding::Windows1252 << TextEncoding::Utf8;
    QTest::newRow("utf-8 kept") << u"blå"_qs << TextEncoding::Utf8 << TextEncoding::Utf8;
    QTest::newRow("lone surrogate without mark") << lone << TextEncoding::Utf8 << TextEncoding::Utf16LE;
    QTest::newRow("lone surrogate with utf-8 mark") << lone << TextEncoding::Utf8Bom << TextEncoding::Utf16LE;
    // Unmarked UTF-8 would begin with EF BB BF, and the reader would drop it as a mark. UTF-16
    // puts its own mark in front, so the character stays in the text.
    QTest::newRow("text starting with U+FEFF, no mark") << u"\uFEFFa"_qs << TextEncoding::Utf8 << TextEncoding::Utf16LE;
    QTest::newRow("utf-16 be kept") << lone << TextEncoding::Utf16BE << TextEncoding::Utf16BE;
    // Plain ASCII reads back as UTF-8, which is the same text.
    QTest::newRow("ascii read as windows-1252") << u"abc"_qs << TextEncoding::Windows1252 << TextEncoding::Windows1252;
}

void TestTextLines::encodingToWrite()
{
    QFETCH(QString, line);
    QFETCH(TextEncoding, read);
    QFETCH(TextEncoding, written);
    // The first line decides what the file starts with.
    const QStringList lines{line, u"ok"_qs};
    QCOMPARE(::encodingToWrite(lines, read), written);
    TextEncoding found = TextEncoding::Utf8;
    // decodeText fills found here, so the comparison below has to come after this line.
    QCOMPARE(splitLines(decodeText(encodeLines(lines, written), &found)), lines);
    if (line != u"abc"_qs)
        QCOMPARE(found, written);
}

void TestTextLines::brokenFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::newRow("cut utf-16 unit") << "utf16le-cut-last-unit.txt" << QStringList{"a", u"b\uFFFD"_qs}
                                     << TextEncoding::Utf16LE;
    QTest::newRow("mixed ends") << "mixed-line-ends.txt" << QStringList{"one", "two", "three", "four"}
                                << TextEncoding::Utf8;
    QTest::newRow("nul in line") << "nul-inside-line-utf16le.txt" << QStringList{withNul} << TextEncoding::Utf16LE;
    // Not valid UTF-8 any more, so it is taken for a Windows file.
    QTest::newRow("cut utf-8 character") << "utf8-cut-inside-character.txt" << QStringList{u"blÃ"_qs}
                                         << TextEncoding::Windows1252;
    // The mark alone still decides the encoding, although there are no lines.
    QTest::newRow("mark only") << "utf8-bom-only.txt" << QStringList() << TextEncoding::Utf8Bom;
    QTest::newRow("utf-16 be, cr cr") << "utf16be-blank-line-no-final-end.txt" << QStringList{"a", "", "b"}
                                      << TextEncoding::Utf16BE;
}

void TestTextLines::brokenFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    TextFile file;
    // The macro has to expand to a string literal, since it is joined to "/" at compile time.
    QCOMPARE(readTextFile(QStringLiteral(KODESKRIN_FIXTURES "/") + fileName, file), 0);
    QCOMPARE(file.lines, lines);
    QCOMPARE(file.encoding, encoding);
}

void TestTextLines::writeReplacesWholeFile()
{
    TestEnvironment env;
    const QString path = env.root() + QStringLiteral("list.txt");
    // Longer than the new content on purpose: writing 6 bytes over 1000 without cutting the file
    // would leave 994 of the old ones behind.
    writeBytes(path, QByteArray(1000, 'x'));
    QCOMPARE(writeTextFile(path, {u"kort"_qs}, TextEncoding::Utf8), 0);
    QCOMPARE(readBytes(path), QByteArray("kort\r\n"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(env.root()).entryList(QDir::Files), QStringList{"list.txt"});
}

void TestTextLines::writeFailures_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("folder missing") << "missing/list.txt";
    QTest::newRow("path is a folder") << "work";
}

void TestTextLines::writeFailures()
{
    QFETCH(QString, relativePath);
    TestEnvironment env;
    const QString path = env.root() + relativePath;
    QVERIFY(writeTextFile(path, {u"x"_qs}, TextEncoding::Utf8) != 0);
    // QDir::Files leaves folders out, so the list is empty unless the failed write has left a file
    // in the root.
    QCOMPARE(QDir(env.root()).entryList(QDir::Files), QStringList());
    QVERIFY(!QFileInfo(path).isFile());
}

void TestTextLines::writeIntoReadOnlyFileKeepsIt()
{
    if (geteuid() == 0)
        QSKIP("file permissions do not stop the superuser from writing");
    TestEnvironment env;
    const QString path = env.root() + QStringLiteral("readonly.txt");
    writeBytes(path, "gammel\r\n");
    // Only the file loses its write permission. The folder stays writable, so a plain rename over
    // the file would succeed; the write has to fail all the same and leave the old bytes.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    QVERIFY(writeTextFile(path, {u"ny"_qs}, TextEncoding::Utf8) != 0);
    QCOMPARE(readBytes(path), QByteArray("gammel\r\n"));
    QCOMPARE(QDir(env.root()).entryList(QDir::Files), QStringList{"readonly.txt"});
}

void TestTextLines::newFileMode_data()
{
    QTest::addColumn<FilePrivacy>("privacy");
    QTest::addColumn<int>("mode");
    QTest::newRow("owner only") << FilePrivacy::OwnerOnly << 0600;
    // 0644 is 0666 with the bits of the mask 022 taken away.
    QTest::newRow("shared") << FilePrivacy::Shared << 0644;
}

void TestTextLines::newFileMode()
{
    QFETCH(FilePrivacy, privacy);
    QFETCH(int, mode);
    TestEnvironment env;
    // The mask belongs to the whole process. It is fixed here so that the result does not depend
    // on who starts the test, and set back before the first QCOMPARE, because a failing one
    // returns at once.
    const mode_t previousMask = ::umask(022);
    const QString path = env.root() + QStringLiteral("new.txt");
    const int error = writeTextFile(path, {u"hemmelig"_qs}, TextEncoding::Utf8, privacy);
    ::umask(previousMask);
    QCOMPARE(error, 0);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // st_mode also holds the file type; 07777 keeps the permission bits alone.
    QCOMPARE(int(info.st_mode & 07777), mode);
}

// Starts with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTextLines)
#include "test_textlines.moc"
