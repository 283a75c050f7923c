#include "env/errors.h"
#include "env/scrambler.h"
#include "keeper/passwordlistfile.h"
#include "testsupport/testenv.h"

#include <QFile>
#include <QTest>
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

QTEST_GUILESS_MAIN(TestPasswordListFile)
#include "test_passwordlistfile.moc"
