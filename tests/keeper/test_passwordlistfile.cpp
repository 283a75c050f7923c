#include "env/errors.h"
#include "env/scrambler.h"
#include "keeper/listseal.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/recoverykey.h"
#include "testsupport/testenv.h"

#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QByteArray utf16le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

QByteArray utf16be(const QString &text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return bytes;
}

// A seal for a new encrypted list: one person and the recovery key.
std::shared_ptr<ListSeal> newSeal()
{
    const PersonKeyPair person = NewPersonKeyPair();
    const PersonKeyPair recovery = KeyPairFromSeed(NewRecoverySeed());
    SecretBytes listKey = NewListKey();
    SealedListHeader header;
    header.persons.append({QStringLiteral("ola@kontoret"), QStringLiteral("ola@kontoret"), 0, person.publicKey,
                           SealListKeyFor(person.publicKey, listKey)});
    header.recoveryPublicKey = recovery.publicKey;
    header.recoverySealedKey = SealListKeyFor(recovery.publicKey, listKey);
    return std::make_shared<ListSeal>(std::move(header), std::move(listKey),
                                      PersonKeyPair{person.publicKey, person.secretKey.copy()});
}

timespec modifiedTime(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return info.st_mtim;
}

} // namespace

class TestPasswordListFile : public QObject {
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void readAndWriteBack_data();
    void readAndWriteBack();
    void missingFileIsNoList();
    void codeUnitZeroIsACharacter();
    void newFileIsUtf16WithMarkAndOwnerOnly();
    void utf8FileThatCannotHoldALineBecomesUtf16();
    void lineBreakInStoredFormIsRefused();
    void failedWriteKeepsTheOldFile();
    void changeWrittenUnreadIsTheChangeOfTheFileRead_data();
    void changeWrittenUnreadIsTheChangeOfTheFileRead();
    void fileRewrittenAlikeByAnotherStoreIsReadAgain_data();
    void fileRewrittenAlikeByAnotherStoreIsReadAgain();

private:
    QString listPath() const { return m_env->root() + QStringLiteral("passordliste.txt"); }
    std::unique_ptr<TestEnvironment> m_env;
};

void TestPasswordListFile::readAndWriteBack_data()
{
    // Stored lines "zbdf2" (abc), "z2" (empty) and the stored form of "Søt ø".
    const QString stored = ScrambleText(QStringLiteral("Søt ø"));
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expectedWritten");
    const QString crlf = QStringLiteral("zbdf2\r\nz2\r\n") + stored + QStringLiteral("\r\n");
    QTest::addRow("utf-8 with mark, CR LF")
        << QByteArray("\xEF\xBB\xBF") + crlf.toUtf8() << QByteArray("\xEF\xBB\xBF") + crlf.toUtf8();
    QTest::addRow("utf-8 with mark, LF, no end on last")
        << QByteArray("\xEF\xBB\xBF") + (QStringLiteral("zbdf2\nz2\n") + stored).toUtf8()
        << QByteArray("\xEF\xBB\xBF") + crlf.toUtf8();
    QTest::addRow("utf-16 LE, lone CR") << QByteArray("\xFF\xFE") + utf16le(QStringLiteral("zbdf2\rz2\r") + stored)
                                        << QByteArray("\xFF\xFE") + utf16le(crlf);
    QTest::addRow("utf-16 BE, mixed ends")
        << QByteArray("\xFE\xFF") + utf16be(QStringLiteral("zbdf2\r\nz2\n") + stored + "\r")
        << QByteArray("\xFE\xFF") + utf16be(crlf);
    // Without a mark the file is read as it comes and written as UTF-16 LE, which keeps every unit.
    QTest::addRow("no mark, utf-8") << crlf.toUtf8() << QByteArray("\xFF\xFE") + utf16le(crlf);
}

void TestPasswordListFile::readAndWriteBack()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expectedWritten);
    writeBytes(listPath(), file);
    const auto content = LoadPasswordList(listPath());
    QVERIFY(content.has_value());
    QCOMPARE(content->lines, (QStringList{QStringLiteral("abc"), QString(), QStringLiteral("Søt ø")}));
    // One line looked up alone reads as it does among the others; past the end the lines are counted.
    for (qsizetype i = 0; i < content->lines.size(); ++i)
        QCOMPARE(FindPasswordLine(file, i).line.value_or(QStringLiteral("(ingen)")), content->lines.at(i));
    const PasswordLineLookup past = FindPasswordLine(file, 3);
    QVERIFY(!past.line);
    QCOMPARE(past.lineCount, 3);
    SavePasswordList(listPath(), content->lines, content->encoding);
    QCOMPARE(readBytes(listPath()), expectedWritten);
}

void TestPasswordListFile::missingFileIsNoList() { QVERIFY(!LoadPasswordList(listPath()).has_value()); }

void TestPasswordListFile::codeUnitZeroIsACharacter()
{
    // U+FFFF at position 1 is stored as code unit 0; the lines after it must not be lost.
    const QStringList plain{QString(QChar(0xFFFF)) + QStringLiteral("x"), QStringLiteral("neste")};
    SavePasswordList(listPath(), plain, std::nullopt);
    QVERIFY(readBytes(listPath()).contains(QByteArray("z\0", 2)));
    const auto content = LoadPasswordList(listPath());
    QVERIFY(content.has_value());
    QCOMPARE(content->lines, plain);
}

void TestPasswordListFile::newFileIsUtf16WithMarkAndOwnerOnly()
{
    // Letters late in the alphabet pass 0x7F once shifted; no 8-bit code page would keep them all.
    const QStringList plain{QStringLiteral("xyzxyzxyz~~~"), QStringLiteral("a")};
    QCOMPARE(SavePasswordList(listPath(), plain, std::nullopt), TextEncoding::Utf16LE);
    const QByteArray bytes = readBytes(listPath());
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QVERIFY(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
    QCOMPARE(LoadPasswordList(listPath())->lines, plain);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(listPath()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
}

void TestPasswordListFile::utf8FileThatCannotHoldALineBecomesUtf16()
{
    // A plain unit that lands in the surrogate range once shifted has no UTF-8 form.
    const QStringList plain{QStringLiteral("ok"), QString(QChar(0xD7FF))};
    QCOMPARE(SavePasswordList(listPath(), plain, TextEncoding::Utf8Bom), TextEncoding::Utf16LE);
    QCOMPARE(LoadPasswordList(listPath())->lines, plain);
    QCOMPARE(SavePasswordList(listPath(), {QStringLiteral("ok")}, TextEncoding::Utf8Bom), TextEncoding::Utf8Bom);
}

void TestPasswordListFile::lineBreakInStoredFormIsRefused()
{
    writeBytes(listPath(), QByteArray("\xFF\xFE") + utf16le(QStringLiteral("zbdf2\r\n")));
    const QByteArray before = readBytes(listPath());
    try {
        // A tab at position 1 is stored as LF; CR - 2 at position 2 is stored as CR.
        SavePasswordList(listPath(), {QStringLiteral("ok"), QStringLiteral("ok"), QStringLiteral("\tpw")},
                         std::nullopt);
        QFAIL("a line break in a stored line was written");
    } catch (const KodeskrinError &error) {
        QVERIFY2(error.text().contains(QStringLiteral("Passord nr. 3")), qPrintable(error.text()));
    }
    QVERIFY_THROWS_EXCEPTION(KodeskrinError,
                             SavePasswordList(listPath(), {QString(u'\x0B') + QChar(0x0B)}, std::nullopt));
    QCOMPARE(readBytes(listPath()), before);
}

void TestPasswordListFile::failedWriteKeepsTheOldFile()
{
    const QString missingFolder = m_env->root() + QStringLiteral("finnes-ikke/passordliste.txt");
    try {
        SavePasswordList(missingFolder, {QStringLiteral("abc")}, std::nullopt);
        QFAIL("writing into a missing folder succeeded");
    } catch (const KodeskrinError &error) {
        QVERIFY2(error.text().startsWith(QStringLiteral("Kan ikke opprette filen")), qPrintable(error.text()));
    }
    // A folder standing where the file should be: nothing is replaced.
    QDir().mkpath(listPath());
    QVERIFY_THROWS_EXCEPTION(KodeskrinError, SavePasswordList(listPath(), {QStringLiteral("abc")}, std::nullopt));
    QVERIFY(QFileInfo(listPath()).isDir());
}

void TestPasswordListFile::changeWrittenUnreadIsTheChangeOfTheFileRead_data()
{
    // A store that has read the file writes a change from the lines it read when the file is still
    // that version; it must write exactly what a store reading the file now writes, byte for byte,
    // whatever form the file has.
    const QString stored = ScrambleText(QStringLiteral("Søt ø"));
    QTest::addColumn<QByteArray>("file");
    QTest::addRow("utf-16 LE") << QByteArray("\xFF\xFE") + utf16le(QStringLiteral("zbdf2\r\nz2\r\n") + stored + "\r\n");
    QTest::addRow("utf-16 BE") << QByteArray("\xFE\xFF") + utf16be(QStringLiteral("zbdf2\r\nz2\r\n") + stored + "\r\n");
    // Lines without their markers (another program's) keep their bytes where nothing changes.
    QTest::addRow("utf-16, markers missing")
        << QByteArray("\xFF\xFE") + utf16le(QStringLiteral("zbdf2\r\nab\r\nq\r\n") + stored + "\r\n");
    QTest::addRow("utf-16, last line unended")
        << QByteArray("\xFF\xFE") + utf16le(QStringLiteral("zbdf2\r\nz2\r\n") + stored);
    QTest::addRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") +
                                            (QStringLiteral("zbdf2\r\nz2\r\n") + stored).toUtf8();
    QTest::addRow("no mark") << (QStringLiteral("zbdf2\nz2\n") + stored).toUtf8();
    QTest::addRow("mark alone") << QByteArray("\xFF\xFE");
}

void TestPasswordListFile::changeWrittenUnreadIsTheChangeOfTheFileRead()
{
    QFETCH(QByteArray, file);
    const QString copyPath = m_env->root() + QStringLiteral("kopi/passordliste.txt");
    QDir().mkpath(QFileInfo(copyPath).path());
    writeBytes(listPath(), file);
    writeBytes(copyPath, file);
    PasswordListStore known(listPath());
    CompactLines lines = known.adopt(PasswordListStore::read(listPath())).value();
    // Several changes in a row, each against the file as the previous one left it.
    const QList<QList<ListChange>> changes{
        {ListChange::append({QStringLiteral("ny"), QStringLiteral("ære")})},
        {ListChange::replace(static_cast<int>(lines.size()), QStringLiteral("ny"), QStringLiteral("nytt"))},
        {ListChange::replace(0, lines.isEmpty() ? QStringLiteral("nytt") : lines.line(0), QStringLiteral("først")),
         ListChange::append({QStringLiteral("sist")})},
    };
    for (const QList<ListChange> &change : changes) {
        const ListCommit written = known.commit(change, 0, lines, false);
        PasswordListStore unread(copyPath);
        const ListCommit read = unread.commit(change, 0, CompactLines(), false);
        QCOMPARE(written.landedAt, read.landedAt);
        QVERIFY(!written.landedAt.contains(-1));
        QCOMPARE(readBytes(listPath()), readBytes(copyPath));
        // What the window does with a change that landed where it expected.
        QVERIFY(!written.showAnew);
        for (const ListChange &one : change)
            if (one.kind == ListChange::Kind::Append)
                lines.append(one.texts);
            else
                lines.replace(one.index, one.texts.value(0));
        QCOMPARE(lines, read.lines);
    }
}

void TestPasswordListFile::fileRewrittenAlikeByAnotherStoreIsReadAgain_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<int>("otherWrites");
    QTest::addColumn<int>("changedLine");
    // After two writes the first version's inode number is free again and may be the third's.
    for (const bool encrypted : {false, true})
        for (const int writes : {1, 2})
            for (const int line : {1, 2})
                QTest::addRow("%s, %d write(s) by the other, change of line %d", encrypted ? "encrypted" : "plain",
                              writes, line + 1)
                    << encrypted << writes << line;
}

void TestPasswordListFile::fileRewrittenAlikeByAnotherStoreIsReadAgain()
{
    QFETCH(bool, encrypted);
    QFETCH(int, otherWrites);
    QFETCH(int, changedLine);
    const QString plainPath = listPath();
    const QString path = encrypted ? m_env->root() + QStringLiteral("passordliste.kryptert") : plainPath;
    const std::shared_ptr<ListSeal> seal = encrypted ? newSeal() : nullptr;
    PasswordListStore mine(path);
    if (seal)
        mine.setSeal(seal, plainPath);
    CompactLines myLines;
    mine.commit({ListChange::append({QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("ghi")})}, 0, myLines,
                false);
    myLines = CompactLines({QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("ghi")});
    const qint64 size = QFileInfo(path).size();
    const timespec modified = modifiedTime(path);

    // Another copy changes line 2 to a text of the same length, once or twice, and sets the time of
    // change back: same size, same lines, same mtime; only the line differs.
    PasswordListStore other(path);
    if (seal)
        other.setSeal(seal, plainPath);
    CompactLines otherLines = other.adopt(PasswordListStore::read(path, nullptr, seal.get())).value();
    const QStringList texts{QStringLiteral("deX"), QStringLiteral("deY")};
    for (int i = 0; i < otherWrites; ++i) {
        const QString now = otherLines.line(1);
        QCOMPARE(other.commit({ListChange::replace(1, now, texts.at(i))}, 0, otherLines, false).landedAt,
                 QList<int>{1});
        otherLines.replace(1, texts.at(i));
    }
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    QCOMPARE(QFileInfo(path).size(), size);
    const QStringList theirs{QStringLiteral("abc"), texts.at(otherWrites - 1), QStringLiteral("ghi")};

    // My copy still shows the first version. A change of line 2 is refused; a change of line 3
    // lands beside the other's change, which stays.
    QVERIFY(mine.changedOnDisk());
    const QString expected = myLines.line(changedLine);
    const ListCommit result =
        mine.commit({ListChange::replace(changedLine, expected, QStringLiteral("min"))}, 0, myLines, false);
    QVERIFY(result.showAnew);
    QStringList now = theirs;
    if (changedLine == 1) {
        QCOMPARE(result.landedAt, QList<int>{-1});
    } else {
        QCOMPARE(result.landedAt, QList<int>{changedLine});
        now[changedLine] = QStringLiteral("min");
    }
    QCOMPARE(result.lines.toStringList(), now);
    QCOMPARE(PasswordListStore::read(path, nullptr, seal.get()).lines->toStringList(), now);
}

QTEST_GUILESS_MAIN(TestPasswordListFile)
#include "test_passwordlistfile.moc"
