#include "env/common.h"
#include "env/errors.h"
#include "env/shellopen.h"
#include "testsupport/testenv.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QTest>

namespace {

// Sets or removes an environment variable for the life of the object, then puts the old one back.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char *name, const QByteArray &value, bool set)
        : m_name(name), m_hadValue(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (set)
            qputenv(m_name, value);
        else
            qunsetenv(m_name);
    }
    ~EnvironmentVariable()
    {
        if (m_hadValue)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_hadValue;
    QByteArray m_old;
};

} // namespace

class TestCommon : public QObject {
    Q_OBJECT

private slots:
    void replaceExtension_data();
    void replaceExtension();
    void fileSizeOf();
    void strToInt_data();
    void strToInt();
    void environmentValue_data();
    void environmentValue();
    void openWithShellCutsTextsUnderBusyCursor();
};

void TestCommon::replaceExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("windows path") << "c:\\data\\liste.txt"
                                  << "c:\\data\\liste.tmp";
    QTest::newRow("dotted folders") << "/home/x/.local/share/app/liste.txt"
                                    << "/home/x/.local/share/app/liste.tmp";
    QTest::newRow("no dot") << "liste"
                            << "liste.tmp";
    QTest::newRow("several dots") << "a.b.c"
                                  << "a.tmp";
    QTest::newRow("dotted folder, bare file") << "/srv/my.folder/liste"
                                              << "/srv/my.folder/liste.tmp";
    QTest::newRow("dotted windows folder, bare file") << "c:\\my.folder\\liste"
                                                      << "c:\\my.folder\\liste.tmp";
    QTest::newRow("trailing dot") << "liste."
                                  << "liste.tmp";
}

void TestCommon::replaceExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceExtension(name, QStringLiteral("tmp")), expected);
}

void TestCommon::fileSizeOf()
{
    TestEnvironment env;
    const QString file = env.root() + QStringLiteral("seven.bin");
    writeBytes(file, "1234567");
    QCOMPARE(FileSizeOf(file), qint64(7));
    const QString empty = env.root() + QStringLiteral("empty.bin");
    writeBytes(empty, QByteArray());
    QCOMPARE(FileSizeOf(empty), qint64(0));
    QCOMPARE(FileSizeOf(env.root() + QStringLiteral("missing.bin")), qint64(-1));
    QCOMPARE(FileSizeOf(env.workFolder()), qint64(-1));
    // Asking for the size must not create the file.
    QVERIFY(!QFileInfo::exists(env.root() + QStringLiteral("missing.bin")));
}

void TestCommon::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("decimal") << "42" << true << 42;
    QTest::newRow("negative") << "-17" << true << -17;
    QTest::newRow("0x hex") << "0x1F" << true << 31;
    QTest::newRow("$ hex") << "$1F" << true << 31;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << true << qint32(-2147483647 - 1);
    QTest::newRow("one past largest") << "2147483648" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("trailing letter") << "12a" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void TestCommon::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint32, expected);
    try {
        const qint32 value = StrToInt(text);
        QVERIFY2(valid, qPrintable(QStringLiteral("accepted as %1").arg(value)));
        QCOMPARE(value, expected);
    } catch (const KodeskrinError &error) {
        QVERIFY2(!valid, qPrintable(error.text()));
        QCOMPARE(error.text(), QStringLiteral("'%1' er ikke en gyldig heltallsverdi").arg(text));
    }
}

void TestCommon::environmentValue_data()
{
    QTest::addColumn<bool>("tempSet");
    QTest::addColumn<bool>("tmpdirSet");
    QTest::addColumn<QString>("expected");
    QTest::newRow("TEMP set wins") << true << true << "/x/temp";
    QTest::newRow("TEMP unset, TMPDIR") << false << true << "/x/tmpdir";
    QTest::newRow("neither set") << false << false << "/tmp";
}

void TestCommon::environmentValue()
{
    QFETCH(bool, tempSet);
    QFETCH(bool, tmpdirSet);
    QFETCH(QString, expected);
    TestEnvironment env;
    const EnvironmentVariable temp("TEMP", "/x/temp", tempSet);
    const EnvironmentVariable tmpdir("TMPDIR", "/x/tmpdir", tmpdirSet);
    QCOMPARE(EnvironmentValue(QStringLiteral("TEMP")), expected);
    QCOMPARE(EnvironmentValue(QStringLiteral("USERNAME")), QStringLiteral("testbruker"));
}

void TestCommon::openWithShellCutsTextsUnderBusyCursor()
{
    TestEnvironment env;
    Qt::CursorShape shapeDuringCall = Qt::ArrowCursor;
    SetShellOpenHandler([&](const QString &file, const QString &parameters, const QString &folder) {
        env.shellOpens.append({file, parameters, folder});
        if (const QCursor *cursor = QGuiApplication::overrideCursor())
            shapeDuringCall = cursor->shape();
    });
    OpenWithShell(QString(300, QLatin1Char('f')), QString(256, QLatin1Char('p')), QStringLiteral("/mappe"));
    QCOMPARE(env.shellOpens.size(), 1);
    QCOMPARE(env.shellOpens.first().file, QString(255, QLatin1Char('f')));
    QCOMPARE(env.shellOpens.first().parameters, QString(255, QLatin1Char('p')));
    QCOMPARE(env.shellOpens.first().folder, QStringLiteral("/mappe"));
    QCOMPARE(shapeDuringCall, Qt::WaitCursor);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestCommon)
#include "test_common.moc"
