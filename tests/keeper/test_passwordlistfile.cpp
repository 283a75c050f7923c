#include "env/errors.h"
#include "env/scrambler.h"
#include "keeper/encryption/listkeys.h"
#include "keeper/encryption/recoverykey.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "testsupport/testenv.h"

#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <map>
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

// A seal for a new encrypted list: one person (`person`, when given) and the recovery key.
std::shared_ptr<ListKeys> newSeal(const PersonKeyPair &person = NewPersonKeyPair())
{
    const PersonKeyPair recovery = KeyPairFromSeed(NewRecoverySeed());
    SecretBytes listKey = NewListKey();
    EncryptedListHeader header;
    header.persons.append({QStringLiteral("ola@kontoret"), QStringLiteral("ola@kontoret"), 0, person.publicKey,
                           SealListKeyFor(person.publicKey, listKey)});
    header.recoveryPublicKey = recovery.publicKey;
    header.recoverySealedKey = SealListKeyFor(recovery.publicKey, listKey);
    return std::make_shared<ListKeys>(std::move(header), std::move(listKey),
                                      PersonKeyPair{person.publicKey, person.secretKey.copy()});
}

timespec modifiedTime(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return info.st_mtim;
}

// Lines (by number) put in place of their own.
using ReplacedLines = std::map<qsizetype, QString>;

} // namespace

Q_DECLARE_METATYPE(ReplacedLines)
Q_DECLARE_METATYPE(std::optional<TextEncoding>)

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
    void patchedBytesAreTheEncodedChange_data();
    void patchedBytesAreTheEncodedChange();
    void patchRefusesBytesOfOtherLines();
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

void TestPasswordListFile::patchedBytesAreTheEncodedChange_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<ReplacedLines>("replaced");
    QTest::addColumn<QStringList>("appended");
    const struct {
        const char *name;
        ReplacedLines replaced;
        QStringList appended;
    } changes[] = {
        {"a line made longer", {{1, QStringLiteral("lengre")}}, {}},
        {"a line made shorter", {{0, QStringLiteral("a")}}, {}},
        {"a line of the same length", {{2, QStringLiteral("Sø! ø")}}, {}},
        {"the last line emptied", {{3, QString()}}, {}},
        {"appended", {}, {QStringLiteral("ny"), QStringLiteral("ære")}},
        {"longer, then shorter, and appended",
         {{0, QStringLiteral("abcdefgh")}, {2, QStringLiteral("s")}, {3, QStringLiteral("zz")}},
         {QStringLiteral("ny")}},
        {"shorter, then longer", {{0, QString()}, {3, QStringLiteral("en mye lengre linje")}}, {}},
    };
    // The bytes may start at an odd place, as they do after an encrypted file's header.
    for (const TextEncoding encoding : {TextEncoding::Utf16LE, TextEncoding::Utf16BE})
        for (const qsizetype from : {0, 41})
            for (const auto &change : changes)
                QTest::addRow("%s, %s, %s", change.name, encoding == TextEncoding::Utf16BE ? "BE" : "LE",
                              from ? "after a header" : "alone")
                    << encoding << from << change.replaced << change.appended;
}

void TestPasswordListFile::patchedBytesAreTheEncodedChange()
{
    // The list's bytes changed where they stand are byte for byte what the encoder makes of the
    // changed list, and the edits it reports make the same bytes of the old ones.
    QFETCH(TextEncoding, encoding);
    QFETCH(qsizetype, from);
    QFETCH(ReplacedLines, replaced);
    QFETCH(QStringList, appended);
    const CompactLines lines({QStringLiteral("abc"), QString(), QStringLiteral("Søt ø"), QStringLiteral("xyz")});
    TextEncoding written = TextEncoding::Utf8;
    const QByteArray header(from, 'h');
    const QByteArray original = EncodeChangedPasswordList(lines, {}, {}, encoding, &written);
    QCOMPARE(written, encoding);
    QByteArray buffer = header + original;
    qsizetype size = original.size();
    ByteEdits edits;
    QVERIFY(PatchPasswordList(buffer, from, size, lines, replaced, appended, encoding, &edits));
    const QByteArray expected = EncodeChangedPasswordList(lines, replaced, appended, encoding, &written);
    QCOMPARE(written, encoding);
    QCOMPARE(size, expected.size());
    QCOMPARE(buffer.size(), from + size);
    QCOMPARE(buffer.left(from), header);
    QCOMPARE(buffer.mid(from), expected);
    // The edits, applied from the last to the first to the old bytes, give the new ones.
    QByteArray edited = original;
    qsizetype end = original.size();
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        QVERIFY(edit->at >= 0 && edit->at + edit->oldSize <= end);
        end = edit->at;
        const qsizetype newAt = edit->at + [&] {
            qsizetype moved = 0;
            for (const ByteEdit &before : edits)
                if (before.at < edit->at)
                    moved += before.newSize - before.oldSize;
            return moved;
        }();
        edited.replace(edit->at, edit->oldSize, expected.mid(newAt, edit->newSize));
    }
    QCOMPARE(edited, expected);
}

void TestPasswordListFile::patchRefusesBytesOfOtherLines()
{
    const CompactLines lines({QStringLiteral("abc"), QStringLiteral("def")});
    // Lines of the same sizes, so that only their bytes tell them apart; and the lines themselves.
    const CompactLines others({QStringLiteral("abc"), QStringLiteral("deX")});
    TextEncoding written = TextEncoding::Utf8;
    const QByteArray theirs = EncodePasswordList(others, TextEncoding::Utf16LE, &written);
    const QByteArray mine = EncodePasswordList(lines, TextEncoding::Utf16LE, &written);
    const ReplacedLines secondLine{{1, QStringLiteral("ghi")}};
    const struct {
        const char *what;
        QByteArray bytes;
        ReplacedLines replaced;
        std::optional<TextEncoding> encoding;
    } refused[] = {
        {"another line's bytes", theirs, secondLine, TextEncoding::Utf16LE},
        {"another byte order than the encoder writes", mine, secondLine, TextEncoding::Utf16BE},
        {"UTF-8", mine, secondLine, TextEncoding::Utf8Bom},
        {"a line past the end", mine, {{2, QStringLiteral("ghi")}}, TextEncoding::Utf16LE},
        // Stored as CR: the encoder refuses it with its message.
        {"a line that cannot be stored", mine, {{1, QString(QChar(u'\r' - 1))}}, TextEncoding::Utf16LE},
    };
    for (const auto &one : refused) {
        QByteArray buffer = one.bytes;
        qsizetype size = buffer.size();
        QVERIFY2(!PatchPasswordList(buffer, 0, size, lines, one.replaced, {}, one.encoding), one.what);
        QCOMPARE(buffer, one.bytes);
        QCOMPARE(size, one.bytes.size());
    }
    // The second line alone lands where it belongs in the bytes that are the lines'.
    QByteArray buffer = mine;
    qsizetype size = buffer.size();
    QVERIFY(PatchPasswordList(buffer, 0, size, lines, secondLine, {}, TextEncoding::Utf16LE));
    QCOMPARE(DecodePasswordList(buffer).lines, (QStringList{QStringLiteral("abc"), QStringLiteral("ghi")}));
}

void TestPasswordListFile::changeWrittenUnreadIsTheChangeOfTheFileRead_data()
{
    // A store that has read the file writes a change from the lines it read when the file is still
    // that version; it must write exactly what a store reading the file now writes, byte for byte,
    // whatever form the file has.
    // The same for an encrypted list, whose opened bytes are compared.
    const QString stored = ScrambleText(QStringLiteral("Søt ø"));
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("encrypted");
    const std::pair<const char *, QByteArray> files[] = {
        {"utf-16 LE", QByteArray("\xFF\xFE") + utf16le(QStringLiteral("zbdf2\r\nz2\r\n") + stored + "\r\n")},
        {"utf-16 BE", QByteArray("\xFE\xFF") + utf16be(QStringLiteral("zbdf2\r\nz2\r\n") + stored + "\r\n")},
        // Lines without their markers (another program's) keep their bytes where nothing changes.
        {"utf-16, markers missing",
         QByteArray("\xFF\xFE") + utf16le(QStringLiteral("zbdf2\r\nab\r\nq\r\n") + stored + "\r\n")},
        {"utf-16, last line unended", QByteArray("\xFF\xFE") + utf16le(QStringLiteral("zbdf2\r\nz2\r\n") + stored)},
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + (QStringLiteral("zbdf2\r\nz2\r\n") + stored).toUtf8()},
        {"no mark", (QStringLiteral("zbdf2\nz2\n") + stored).toUtf8()},
        {"mark alone", QByteArray("\xFF\xFE")},
    };
    for (const bool encrypted : {false, true})
        for (const auto &[name, file] : files)
            QTest::addRow("%s%s", name, encrypted ? ", encrypted" : "") << file << encrypted;
}

void TestPasswordListFile::changeWrittenUnreadIsTheChangeOfTheFileRead()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, encrypted);
    const QString plainPath = listPath();
    const QString plainCopyPath = m_env->root() + QStringLiteral("kopi/passordliste.txt");
    const QString path = encrypted ? m_env->root() + QStringLiteral("passordliste.kryptert") : plainPath;
    const QString copyPath = encrypted ? m_env->root() + QStringLiteral("kopi/passordliste.kryptert") : plainCopyPath;
    QDir().mkpath(QFileInfo(copyPath).path());
    // Two lists alike, each with a seal of its own: a seal follows the versions of one list.
    const PersonKeyPair person = NewPersonKeyPair();
    const std::shared_ptr<ListKeys> seal = encrypted ? newSeal(person) : nullptr;
    const std::shared_ptr<ListKeys> copySeal = encrypted ? newSeal(person) : nullptr;
    writeBytes(path, seal ? seal->seal(file) : file);
    writeBytes(copyPath, seal ? copySeal->seal(file) : file);
    // The list file's bytes: an encrypted one's opened, as its nonce is new on every write.
    const auto listBytes = [&](const QString &at) {
        const std::shared_ptr<ListKeys> &its = at == path ? seal : copySeal;
        return its ? its->open(readBytes(at)) : readBytes(at);
    };
    PasswordListStore known(path);
    if (seal)
        known.setSeal(seal, plainPath);
    CompactLines lines = known.adopt(PasswordListStore::read(path, nullptr, seal.get())).value();
    // Several changes in a row, each against the file as the previous one left it: the lines that
    // follow a changed one move when it changes length. The changes are made from the lines as
    // the change before left them; a change stopped before it is written is not in the file.
    struct Step {
        std::function<QList<ListChange>(const CompactLines &)> changes;
        bool stoppedBeforeWrite = false;
    };
    const QList<Step> steps{
        {[](const CompactLines &) {
            return QList{ListChange::append({QStringLiteral("ny"), QStringLiteral("ære")})};
        }},
        {[](const CompactLines &now) {
            return QList{
                ListChange::replace(static_cast<int>(now.size() - 2), QStringLiteral("ny"), QStringLiteral("nytt"))};
        }},
        {[](const CompactLines &now) {
            return QList{ListChange::replace(0, now.line(0), QStringLiteral("først")),
                         ListChange::append({QStringLiteral("sist")})};
        }},
        {[](const CompactLines &now) {
             // Stopped: the bytes this store keeps must not keep the change either. Of the same
             // length, on a line the next change leaves, so that nothing else tells it.
             const int last = static_cast<int>(now.size() - 1);
             return QList{ListChange::replace(last, now.line(last), QString(now.line(last).size(), u'x'))};
         },
         true},
        {[](const CompactLines &now) {
            // Shorter, then longer, in one change.
            const int beforeLast = static_cast<int>(now.size() - 2);
            return QList{ListChange::replace(0, now.line(0), QStringLiteral("f")),
                         ListChange::replace(beforeLast, now.line(beforeLast), now.line(beforeLast) + "lengre")};
        }},
        {[](const CompactLines &now) {
            // The last line emptied, a line appended and changed again in the same change.
            const int last = static_cast<int>(now.size() - 1);
            return QList{ListChange::replace(last, now.line(last), QString()),
                         ListChange::append({QStringLiteral("a")}),
                         ListChange::replace(last + 1, QStringLiteral("a"), QStringLiteral("bcd"))};
        }},
    };
    for (const Step &step : steps) {
        const QList<ListChange> change = step.changes(lines);
        if (step.stoppedBeforeWrite) {
            const QByteArray before = readBytes(path);
            QVERIFY_THROWS_EXCEPTION(KodeskrinError,
                                     known.commit(change, 0, lines, false, true, [](const QList<int> &) {
                                         throw KodeskrinError(QStringLiteral("stoppet"));
                                     }));
            QCOMPARE(readBytes(path), before);
            continue;
        }
        const ListCommit written = known.commit(change, 0, lines, false);
        PasswordListStore unread(copyPath);
        if (copySeal)
            unread.setSeal(copySeal, plainCopyPath);
        const ListCommit read = unread.commit(change, 0, CompactLines(), false);
        QCOMPARE(written.landedAt, read.landedAt);
        QVERIFY(!written.landedAt.contains(-1));
        QCOMPARE(listBytes(path), listBytes(copyPath));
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
    const std::shared_ptr<ListKeys> seal = encrypted ? newSeal() : nullptr;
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
