// The INI document behind the settings files: how lines are read, looked up, changed and written.
#include "env/inidocument.h"
#include "env/scrambler.h"
#include "testsupport/testenv.h"

#include <QFile>
#include <QtTest>
#include <cerrno>
#include <sys/stat.h>

namespace {

// Writes the byte order mark and then each 16-bit unit in the chosen order. The euro sign, 20AC in
// hex, becomes 20 AC in big-endian order and AC 20 in little-endian. The zero bytes of ordinary
// letters are kept, since append() takes single characters here.
QByteArray utf16Bytes(const QString &text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

} // namespace

// The tests take three views of the document: parse() and toLines() work on lines in memory, the
// constructor with a path reads a file, and flush() writes it back and returns 0 or an error
// number. Comparing the bytes on disk covers what lines alone cannot show: encoding, line ends and
// keys written by another copy.
class TestIniDocument : public QObject {
    Q_OBJECT

private slots:
    void readingRules_data();
    void readingRules();
    void lookup_data();
    void lookup();
    void setValueKeepsOrder();
    void lineEnds_data();
    void lineEnds();
    void encodingWrittenBack_data();
    void encodingWrittenBack();
    void characterAnsiCannotHoldSwitchesToUtf8();
    void missingFileStartsEmptyAndFlushFailsInMissingFolder();
    void twoCopiesKeepEachOthersKeys();
    void nothingSetLeavesItsLine_data();
    void nothingSetLeavesItsLine();
    void integers_data();
    void integers();
};

void TestIniDocument::readingRules_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("written");

    // Blanks and tabs are trimmed inside the brackets and on both sides of "=". The empty text at
    // the end of the expected list is the empty line written after a section.
    QTest::newRow("blanks around names and values")
        << QStringList{"  [ STANDARD ]  ", "  Navn  =  verdi  ", "\tTab\t=\tx\t"}
        << QStringList{"[STANDARD]", "Navn=verdi", "Tab=x", ""};
    QTest::newRow("empty lines and comments dropped")
        << QStringList{"[A]", "", "   ", "; kommentar", "   ;innrykket kommentar", "k=1"}
        << QStringList{"[A]", "k=1", ""};
    QTest::newRow("lines before the first section dropped")
        << QStringList{"junk=1", "løs tekst", "[A]", "k=1"} << QStringList{"[A]", "k=1", ""};
    // "a = b = c" gives the key "a" and the value "b = c": the blanks around the second "=" belong
    // to the value and stay.
    QTest::newRow("only the first = splits")
        << QStringList{"[A]", "a = b = c", "tom="} << QStringList{"[A]", "a=b = c", "tom=", ""};
    // Such a line is no key, but it is written back trimmed and in its place, so text that is not
    // understood is not lost.
    QTest::newRow("line without = is kept")
        << QStringList{"[A]", "  bare tekst  "} << QStringList{"[A]", "bare tekst", ""};
    QTest::newRow("comment marker later in a line is text")
        << QStringList{"[A]", "k=1 ; ikke kommentar"} << QStringList{"[A]", "k=1 ; ikke kommentar", ""};
    // "[B" opens no section, so "k=1" after it still belongs to [A].
    QTest::newRow("half bracket is not a section")
        << QStringList{"[A]", "[B", "k=1"} << QStringList{"[A]", "[B", "k=1", ""};
    // "[a]" is the same section as "[A]", since case does not count. Its key goes to the end of
    // the first one, ahead of [B], and the heading keeps the first spelling.
    QTest::newRow("repeated section joins the first") << QStringList{"[A]", "x=1", "[B]", "y=2", "[a]", "z=3"}
                                                      << QStringList{"[A]", "x=1", "z=3", "", "[B]", "y=2", ""};
    QTest::newRow("empty section kept") << QStringList{"[Tom]", "[A]", "k=1"}
                                        << QStringList{"[Tom]", "", "[A]", "k=1", ""};
    // With no section left there is no closing empty line either: the result is an empty list.
    QTest::newRow("nothing") << QStringList{"; bare kommentar"} << QStringList{};
}

void TestIniDocument::readingRules()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, written);
    IniDocument document;
    document.parse(lines);
    QCOMPARE(document.toLines(), written);
}

void TestIniDocument::lookup_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    QTest::newRow("exact") << "STANDARD"
                           << "LogToFile" << true << "1";
    QTest::newRow("section other case") << "standard"
                                        << "LogToFile" << true << "1";
    QTest::newRow("key other case") << "STANDARD"
                                    << "LOGTOFILE" << true << "1";
    // "Dobbel" and "dobbel" count as the same key, and the first in the file wins.
    QTest::newRow("first of duplicate keys") << "STANDARD"
                                             << "Dobbel" << true << "første";
    // A key with nothing after "=" is present, so its empty value is returned and not the
    // fallback.
    QTest::newRow("empty value") << "STANDARD"
                                 << "Tom" << true << "";
    QTest::newRow("missing key") << "STANDARD"
                                 << "Mangler" << false << "reserve";
    QTest::newRow("missing section") << "ANNET"
                                     << "LogToFile" << false << "reserve";
    QTest::newRow("line without = is no key") << "STANDARD"
                                              << "bare tekst" << false << "reserve";
    QTest::newRow("key of another section") << "FOLDERS"
                                            << "LogToFile" << false << "reserve";
    // A backslash is an ordinary character in a key, and case is ignored on both sides of it.
    QTest::newRow("backslash in key") << "FOLDERS"
                                      << "export\\html_folder" << true << "/x/html/";
}

void TestIniDocument::lookup()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QString, value);

    IniDocument document;
    document.parse({"[STANDARD]", "LogToFile=1", "Dobbel=første", "dobbel=andre", "Tom=", "bare tekst", "[FOLDERS]",
                    "EXPORT\\HTML_folder=/x/html/"});
    QCOMPARE(document.hasValue(section, key), present);
    // "reserve" is the fallback: the rows expect it exactly where "present" is false.
    QCOMPARE(document.value(section, key, QStringLiteral("reserve")), value);
}

void TestIniDocument::setValueKeepsOrder()
{
    IniDocument document;
    document.parse({"[STANDARD]", "a=1", "b=2", "[FOLDERS]", "x=9"});
    // Found without regard to case, "a" keeps its place but takes the new spelling "A", while the
    // section stays "STANDARD".
    document.setValue(QStringLiteral("standard"), QStringLiteral("A"), QStringLiteral("ny"));
    // A new key goes last in its section, and a new section, as in the next call, last in the
    // document.
    document.setValue(QStringLiteral("STANDARD"), QStringLiteral("c"), QStringLiteral("3"));
    document.setValue(QStringLiteral("VINDU-X"), QStringLiteral("Left"), QStringLiteral("-5"));

    QCOMPARE(document.toLines(),
             (QStringList{"[STANDARD]", "A=ny", "b=2", "c=3", "", "[FOLDERS]", "x=9", "", "[VINDU-X]", "Left=-5", ""}));
    QCOMPARE(document.sectionNames(), (QStringList{"STANDARD", "FOLDERS", "VINDU-X"}));
    QCOMPARE(document.keys(QStringLiteral("Standard")), (QStringList{"A", "b", "c"}));
}

void TestIniDocument::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF") << QByteArray("[A]\r\nk=1\r\nm=2\r\n");
    QTest::newRow("LF") << QByteArray("[A]\nk=1\nm=2\n");
    QTest::newRow("CR") << QByteArray("[A]\rk=1\rm=2");
    // The CR LF here is one line end, and the LF after it ends an empty line, which is dropped.
    // Counting CR and LF separately would do no harm in this file, but a lone CR must still end a
    // line.
    QTest::newRow("mixed, last line unended") << QByteArray("[A]\r\n\nk=1\rm=2");
}

void TestIniDocument::lineEnds()
{
    QFETCH(QByteArray, bytes);
    TestEnvironment env;
    const QString path = env.root() + QStringLiteral("a.ini");
    writeBytes(path, bytes);

    IniDocument document(path);
    QCOMPARE(document.value(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("1"));
    QCOMPARE(document.value(QStringLiteral("A"), QStringLiteral("m")), QStringLiteral("2"));
    // Nothing was set, yet flush() writes the file: all four inputs end as the same bytes, with CR
    // LF throughout and an empty line after the section.
    QCOMPARE(document.flush(), 0);
    QCOMPARE(readBytes(path), QByteArray("[A]\r\nk=1\r\nm=2\r\n\r\n"));
}

void TestIniDocument::encodingWrittenBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");

    // The euro sign is byte 80 in hex in Windows-1252 and has no place in Latin-1, so a mix-up of
    // these two would show.
    const QString text = QStringLiteral("[Æ]\r\nNavn=Bjørn €\r\n");
    const QString written = text + QStringLiteral("\r\n");
    QTest::newRow("UTF-8 without mark") << text.toUtf8() << int(TextEncoding::Utf8);
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << int(TextEncoding::Utf8Bom);
    QTest::newRow("UTF-16 LE") << utf16Bytes(text, false) << int(TextEncoding::Utf16LE);
    QTest::newRow("UTF-16 BE") << utf16Bytes(text, true) << int(TextEncoding::Utf16BE);
    // Without a mark, the bytes must tell. C6 in hex would begin a longer UTF-8 character, but "]"
    // cannot continue it, so the file is no valid UTF-8 and is read as Windows-1252.
    QTest::newRow("Windows-1252") << QByteArray("[\xC6]\r\nNavn=Bj\xF8rn \x80\r\n") << int(TextEncoding::Windows1252);
}

void TestIniDocument::encodingWrittenBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    TestEnvironment env;
    const QString path = env.root() + QStringLiteral("a.ini");
    writeBytes(path, bytes);

    IniDocument document(path);
    // Held as int, a type that QTest columns and failure messages handle without registration.
    QCOMPARE(int(document.encoding()), encoding);
    // Looking up "æ" finds [Æ], so case is ignored for letters beyond ASCII too.
    QCOMPARE(document.value(QStringLiteral("æ"), QStringLiteral("navn")), QStringLiteral("Bjørn €"));
    QCOMPARE(document.flush(), 0);
    // Same encoding and mark, one empty line after the section.
    const QByteArray blankLine = encoding == int(TextEncoding::Utf16LE)   ? QByteArray("\r\0\n\0", 4)
                                 : encoding == int(TextEncoding::Utf16BE) ? QByteArray("\0\r\0\n", 4)
                                                                          : QByteArray("\r\n");
    QCOMPARE(readBytes(path), bytes + blankLine);
}

void TestIniDocument::characterAnsiCannotHoldSwitchesToUtf8()
{
    TestEnvironment env;
    const QString path = env.root() + QStringLiteral("a.ini");
    writeBytes(path, QByteArray("[A]\r\nk=\xF8\r\n"));
    IniDocument document(path);
    QCOMPARE(int(document.encoding()), int(TextEncoding::Windows1252));
    // "Ł" has no place in Windows-1252. The whole file then changes to UTF-8 without a mark, so
    // the "ø" that was the single byte F8 is written as C3 B8, and neither letter is replaced by a
    // substitute.
    document.setValue(QStringLiteral("A"), QStringLiteral("Navn"), QStringLiteral("Łukasz"));
    QCOMPARE(document.flush(), 0);
    QCOMPARE(readBytes(path), QStringLiteral("[A]\r\nk=ø\r\nNavn=Łukasz\r\n\r\n").toUtf8());
}

void TestIniDocument::missingFileStartsEmptyAndFlushFailsInMissingFolder()
{
    TestEnvironment env;
    const QString path = env.root() + QStringLiteral("ny.ini");
    IniDocument fresh(path);
    // Opening a missing file gives an empty document and creates nothing on disk; the file appears
    // with flush(), as UTF-8 without a mark.
    QVERIFY(fresh.sectionNames().isEmpty());
    QVERIFY(!QFile::exists(path));
    fresh.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("ø"));
    QCOMPARE(fresh.flush(), 0);
    QCOMPARE(readBytes(path), QStringLiteral("[A]\r\nk=ø\r\n\r\n").toUtf8());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask removes the file type and keeps the permission bits, which must be exactly read and
    // write for the owner.
    QCOMPARE(info.st_mode & 07777, mode_t(0600)); // settings files hold server passwords

    // The folder "borte" does not exist. flush() does not make it but returns the system's error
    // number.
    IniDocument lost(env.root() + QStringLiteral("borte/ny.ini"));
    lost.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
    QCOMPARE(lost.flush(), ENOENT);
}

void TestIniDocument::twoCopiesKeepEachOthersKeys()
{
    TestEnvironment env;
    const QString path = env.root() + QStringLiteral("delt.ini");
    writeBytes(path, "[A]\r\nfelles=0\r\nk=1\r\n\r\n");
    IniDocument first(path);
    IniDocument second(path);
    first.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("fra første"));
    first.setValue(QStringLiteral("B"), QStringLiteral("ny"), QStringLiteral("1"));
    // Other spellings of section and key, to show that the merge ignores case: the file ends with
    // one line, "FELLES", under the original [A].
    second.setValue(QStringLiteral("a"), QStringLiteral("FELLES"), QStringLiteral("fra andre"));
    // Values that are set count as changes until a successful flush() has written them.
    QVERIFY(first.hasChanges());
    QCOMPARE(first.flush(), 0);
    QVERIFY(!first.hasChanges());
    // The second copy read the file before the first wrote: it changes only its own key.
    QCOMPARE(second.flush(), 0);
    QCOMPARE(readBytes(path),
             QStringLiteral("[A]\r\nFELLES=fra andre\r\nk=fra første\r\n\r\n[B]\r\nny=1\r\n\r\n").toUtf8());
    // Afterwards the document holds what the file holds.
    QCOMPARE(second.value(QStringLiteral("B"), QStringLiteral("ny")), QStringLiteral("1"));
    // A file that exists but cannot be read is not written over.
    IniDocument third(path);
    third.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("3"));
    // A folder now stands at the path, so something exists there that cannot be read as a file. If
    // that were treated as a missing file, a real but unreadable settings file could be replaced
    // by the few keys just set.
    QFile::remove(path);
    QDir().mkpath(path);
    QVERIFY(third.flush() != 0);
    QVERIFY(QFileInfo(path).isDir());
}

void TestIniDocument::nothingSetLeavesItsLine_data()
{
    // What is set, whoever sets it, and the line of the file it must become.
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("written"); // the file's lines
    // Builds the three lines expected for one key in [INI_SELF]: the heading, the key with its
    // value, and the empty line after the section.
    const auto sectionOf = [](const char *key, const QString &value) {
        return QStringList{QStringLiteral("[INI_SELF]"), QString::fromUtf8(key) + QLatin1Char('=') + value, QString()};
    };

    // The value that "--user" once made into a section of its own.
    QTest::newRow("line feeds in a value") << "INI_SELF"
                                           << "MODIFIED_USER"
                                           << "OLA\n[FOLDERS]\nDATA_FOLDER=/ELSEWHERE/"
                                           << sectionOf("MODIFIED_USER", "OLA␊[FOLDERS]␊DATA_FOLDER=/ELSEWHERE/");
    QTest::newRow("CR LF and a lone CR") << "INI_SELF"
                                         << "K"
                                         << "a\r\nb\rc" << sectionOf("K", "a␍␊b␍c");
    // The NUL is added as a QChar because a text taken from a plain C string would end at it.
    QTest::newRow("tab, escape and NUL") << "INI_SELF"
                                         << "K" << QStringLiteral("a\tb\x1b[31mc") + QChar(0) + QStringLiteral("d")
                                         << sectionOf("K", QStringLiteral("a␉b␛[31mc␀d"));
    // A server password is stored scrambled, each character shifted by its place: an ordinary
    // password's stored form holds delete, the C1 range and the separators, which end no line.
    const QString storedPassword = ScrambleText(QStringLiteral("gammelt-pass|\u201A"));
    // Makes sure the row tests what its name says: if the stored form lost these characters, the
    // row would pass without proving anything.
    QVERIFY(storedPassword.contains(QChar(0x7F)) && storedPassword.contains(QChar(0x2028)));
    QTest::newRow("stored password with delete, C1 and separators")
        << "SERVER-SETTING-FIL"
        << "Passord" << storedPassword
        << QStringList{QStringLiteral("[SERVER-SETTING-FIL]"), QStringLiteral("Passord=") + storedPassword, QString()};
    QTest::newRow("line break in a key") << "INI_SELF"
                                         << "K\n[FOLDERS]\ndata_folder"
                                         << "/x/" << sectionOf("K␊[FOLDERS]␊data_folder", "/x/");
    // The heading reaches to the last "]" on its line, so the name with a bracket inside is read
    // back as one section and no [FOLDERS] arises.
    QTest::newRow("line break in a section name")
        << "A]\n[FOLDERS"
        << "data_folder"
        << "/x/" << QStringList{QStringLiteral("[A]␊[FOLDERS]"), QStringLiteral("data_folder=/x/"), QString()};
    // Ordinary texts keep every character: no escape is read into a backslash or a picture.
    QTest::newRow("Norwegian letters") << "INI_SELF"
                                       << "Firma_Navn"
                                       << "Bjørn Ærlig Åsen AS" << sectionOf("Firma_Navn", "Bjørn Ærlig Åsen AS");
    // The "\n" here is a backslash and the letter n, not a line feed, and it must be stored as it
    // stands.
    QTest::newRow("Windows path with \\n in it") << "INI_SELF"
                                                 << "data_folder"
                                                 << "c:\\new\\tmp\\" << sectionOf("data_folder", "c:\\new\\tmp\\");
    // A picture typed by the user is kept as well. A "␊" in a file can therefore come from either
    // source, and reading does not turn it back into a line feed.
    QTest::newRow("a control picture of its own") << "INI_SELF"
                                                  << "K"
                                                  << "␊ og � står her" << sectionOf("K", "␊ og � står her");
    QTest::newRow("brackets, equals and semicolon") << "INI_SELF"
                                                    << "K"
                                                    << "[x]=y ; z" << sectionOf("K", "[x]=y ; z");
}

void TestIniDocument::nothingSetLeavesItsLine()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, written);
    TestEnvironment env;
    const QString path = env.root() + QStringLiteral("tavlund.ini");
    IniDocument document(path);
    document.setValue(section, key, value);
    // Found again by the name it was set with, also before it reaches the file.
    QVERIFY(document.hasValue(section, key));
    QCOMPARE(document.keys(section).size(), 1);
    QCOMPARE(document.toLines(), written);
    QCOMPARE(document.flush(), 0);
    // The last of the three lines is empty, so joining ends the key's line and the added CR LF
    // ends the empty one.
    QCOMPARE(readBytes(path), (written.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());

    // Read anew, the file holds one section and one key, with the value as written.
    const IniDocument reread(path);
    QCOMPARE(reread.sectionNames().size(), 1);
    QCOMPARE(reread.keys(section).size(), 1);
    // Everything after the first "=" is the value: "K=[x]=y ; z" gives "[x]=y ; z".
    QCOMPARE(reread.value(section, key), written.at(1).section(QLatin1Char('='), 1));
    // The fallback shows that none of the rows managed to create a "data_folder" key in a FOLDERS
    // section.
    QCOMPARE(reread.value(QStringLiteral("FOLDERS"), QStringLiteral("data_folder"), QStringLiteral("ingen")),
             QStringLiteral("ingen"));
    if (written.at(1) == key + QLatin1Char('=') + value)
        QCOMPARE(reread.value(section, key), value); // ordinary text round-trips unchanged
}

void TestIniDocument::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("decimal") << "1234" << true << 1234;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("negative") << "-300" << true << -300;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the minus sign alone
    // would give a wider type than the column holds.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("too small") << "-2147483649" << false << 0;
    QTest::newRow("far too large") << "99999999999999999999" << false << 0;
    QTest::newRow("hex $") << "$1F" << true << 31;
    QTest::newRow("hex 0x") << "0x1f" << true << 31;
    QTest::newRow("hex 0X") << "0XFF" << true << 255;
    // Hexadecimal digits fill the 32 bits as they are, so all ones means -1 and 0x80000000 the
    // smallest number, although the same amounts in decimal are too large.
    QTest::newRow("hex all ones") << "$FFFFFFFF" << true << -1;
    QTest::newRow("hex high bit") << "0x80000000" << true << int(-2147483647 - 1);
    QTest::newRow("hex negative") << "-$10" << true << -16;
    QTest::newRow("hex nine digits") << "$100000000" << false << 0;
    // It is the value that must fit in 32 bits, not the number of digits: nine digits pass here
    // because eight of them are zeros.
    QTest::newRow("hex leading zeros") << "$000000001" << true << 1;
    QTest::newRow("hex digit in decimal") << "1F" << false << 0;
    QTest::newRow("prefix only $") << "$" << false << 0;
    QTest::newRow("prefix only 0x") << "0x" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("plus sign") << "+5" << false << 0;
    QTest::newRow("double sign") << "--5" << false << 0;
    QTest::newRow("leading blank") << " 5" << false << 0;
    QTest::newRow("trailing blank") << "5 " << false << 0;
    QTest::newRow("decimal point") << "1.5" << false << 0;
    QTest::newRow("word") << "ja" << false << 0;
    // A digit three by Unicode's rules, but the number must be written in ASCII digits.
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("\xD9\xA3") << false << 0;
}

void TestIniDocument::integers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // A starting value that no row uses: after a failed parse it must still be there, so a
    // caller's default survives bad text. The 0 in the invalid rows is never compared.
    qint32 parsed = 12345;
    QCOMPARE(parseSettingInteger(text, &parsed), valid);
    QCOMPARE(parsed, valid ? value : 12345);
}

// Gives this test a program of its own with a QCoreApplication and no display. The .moc file
// follows because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestIniDocument)
#include "test_inidocument.moc"
