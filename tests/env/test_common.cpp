/*
 * Qt Test cases for small environment helpers: changing an extension, measuring a file, parsing
 * integers, reading environment variables and opening things through the desktop. Slots ending in
 * _data fill a table, and Qt Test runs the slot of the same name once per row, which fetches the
 * columns by name. Tests that touch the disk, the environment or message boxes build a
 * TestEnvironment first and check what it recorded. Changed environment variables are scoped
 * objects declared after it, so they are put back before it is destroyed.
 */
#include "env/common.h"
#include "env/errors.h"
#include "env/shellopen.h"
#include "testsupport/testenv.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

namespace {

// Sets or removes an environment variable for the life of the object, then puts the old one back.
class EnvironmentVariable {
public:
    // The initialisers save the old state before the body changes the variable. The name pointer
    // is kept, not copied, so it has to outlive the object; the string literals used here do.
    EnvironmentVariable(const char *name, const QByteArray &value, bool set)
        : m_name(name), m_hadValue(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (set)
            qputenv(m_name, value);
        else
            qunsetenv(m_name);
    }
    // qgetenv gives an empty array both for an unset variable and for one set to nothing.
    // m_hadValue tells them apart, so that a variable that was absent is removed again instead of
    // being left behind empty.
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
    void desktopSaysWhatNoProgramOpened_data();
    void desktopSaysWhatNoProgramOpened();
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
    // A failure is -1, which keeps it apart from the 0 of an empty file. A folder counts as a
    // failure too.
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
    // The smallest value is built as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus is applied.
    QTest::newRow("smallest") << "-2147483648" << true << qint32(-2147483647 - 1);
    // One past the largest must be refused, not wrapped round to a negative number. The 0 in the
    // invalid rows is filler that is not compared.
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
    // Each outcome is allowed only in its own rows: a returned value when valid is true, a
    // KodeskrinError when it is false. An accepted "12a" fails at the first check, which reports
    // the value it gave.
    try {
        const qint32 value = StrToInt(text);
        QVERIFY2(valid, qPrintable(QStringLiteral("accepted as %1").arg(value)));
        QCOMPARE(value, expected);
    } catch (const KodeskrinError &error) {
        QVERIFY2(!valid, qPrintable(error.text()));
        QCOMPARE(error.text(), QStringLiteral("'%1' er ikke en gyldig heltallsverdi").arg(text));
    }
}

// The rows give the order in which TEMP is resolved: the variable itself, then TMPDIR, then the
// fixed /tmp.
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
    // A false flag removes the variable, so the row holds even where the machine running the tests
    // defines it.
    const EnvironmentVariable temp("TEMP", "/x/temp", tempSet);
    const EnvironmentVariable tmpdir("TMPDIR", "/x/tmpdir", tmpdirSet);
    QCOMPARE(EnvironmentValue(QStringLiteral("TEMP")), expected);
    QCOMPARE(EnvironmentValue(QStringLiteral("USERNAME")), QStringLiteral("testbruker"));
}

void TestCommon::openWithShellCutsTextsUnderBusyCursor()
{
    TestEnvironment env;
    // Starting from the arrow, the later check for the wait cursor passes only if the handler ran
    // while that cursor was in place.
    Qt::CursorShape shapeDuringCall = Qt::ArrowCursor;
    SetShellOpenHandler([&](const QString &file, const QString &parameters, const QString &folder) {
        env.shellOpens.append({file, parameters, folder});
        if (const QCursor *cursor = QGuiApplication::overrideCursor())
            shapeDuringCall = cursor->shape();
    });
    // Both long texts come out with 255 characters. The 256 is one past that limit, so it would
    // show a cut that is off by one.
    OpenWithShell(QString(300, QLatin1Char('f')), QString(256, QLatin1Char('p')), QStringLiteral("/mappe"));
    QCOMPARE(env.shellOpens.size(), 1);
    QCOMPARE(env.shellOpens.first().file, QString(255, QLatin1Char('f')));
    QCOMPARE(env.shellOpens.first().parameters, QString(255, QLatin1Char('p')));
    QCOMPARE(env.shellOpens.first().folder, QStringLiteral("/mappe"));
    QCOMPARE(shapeDuringCall, Qt::WaitCursor);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestCommon::desktopSaysWhatNoProgramOpened_data()
{
    QTest::addColumn<QString>("file");       // "@" stands for the test's folder
    QTest::addColumn<QString>("parameters"); // the same
    QTest::addColumn<QString>("target");     // what the desktop is asked to open
    QTest::addColumn<int>("exitCode");       // the desktop's answer
    QTest::addColumn<QString>("message");    // the box that follows, if any
    const QString none = QStringLiteral("Ingen program på denne maskinen kunne åpne «%1».");
    QTest::newRow("log file opened") << "@kodeskrin_2.log"
                                     << ""
                                     << "@kodeskrin_2.log" << 0 << "";
    QTest::newRow("no program for the log file") << "@kodeskrin_2.log"
                                                 << ""
                                                 << "@kodeskrin_2.log" << 3 << none.arg("@kodeskrin_2.log");
    // The target is the parameter, not the program: asking for notepad.exe with a file ends in the
    // desktop opening the file itself.
    QTest::newRow("text editor, none found") << "notepad.exe"
                                             << "@kodeskrin_2.log"
                                             << "@kodeskrin_2.log" << 3 << none.arg("@kodeskrin_2.log");
    QTest::newRow("folder, opening failed") << "@"
                                            << ""
                                            << "@" << 4 << none.arg("@");
    QTest::newRow("web address, no browser")
        << "https://kodeskrin.invalid/"
        << ""
        << "https://kodeskrin.invalid/" << 3 << none.arg("https://kodeskrin.invalid/");
    QTest::newRow("file not there") << "@kvarta.exe"
                                    << ""
                                    << "@kvarta.exe" << 2 << "«@kvarta.exe» finnes ikke, så den kan ikke åpnes.";
}

// The desktop's default handler is asked through xdg-open; a stand-in on PATH records what it was
// asked and answers with the exit code of the row.
void TestCommon::desktopSaysWhatNoProgramOpened()
{
    QFETCH(QString, file);
    QFETCH(QString, parameters);
    QFETCH(QString, target);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    TestEnvironment env;
    // Without a handler the call goes on to xdg-open instead of being recorded in the program.
    SetShellOpenHandler(nullptr);
    const QString folder = env.workFolder() + QStringLiteral("desktop/");
    const QString record = folder + QStringLiteral("asked");
    // The script writes its arguments one per line under a temporary name and then renames the
    // file, because the test waits only for the record to exist and must not read it half written.
    // The first arg() fills every %1 at once.
    writeBytes(folder + QStringLiteral("xdg-open"),
               QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\nexit %2\n")
                   .arg(record)
                   .arg(exitCode)
                   .toUtf8());
    QFile::setPermissions(folder + QStringLiteral("xdg-open"), QFile::ReadOwner | QFile::ExeOwner);
    const EnvironmentVariable path("PATH", (folder + QStringLiteral(":") + qEnvironmentVariable("PATH")).toUtf8(),
                                   true);
    writeBytes(env.workFolder() + QStringLiteral("kodeskrin_2.log"), "logg\n");
    const auto place = [&](QString text) { return text.replace(QLatin1Char('@'), env.workFolder()); };

    OpenWithShell(place(file), place(parameters), QString());

    QTRY_VERIFY(QFile::exists(record));
    // A single line in the record also shows that the target was the only argument.
    QCOMPARE(readBytes(record), place(target).toUtf8() + "\n");
    if (message.isEmpty()) {
        // A box that should not come cannot be polled for, so this row waits a fixed time before
        // counting.
        QTest::qWait(300); // the answer of the desktop has come in
        QCOMPARE(env.boxes.size(), 0);
    } else {
        QTRY_COMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes.first().text, place(message));
        QCOMPARE(env.boxes.first().caption, QCoreApplication::applicationName());
    }
}

// The cursor test needs a GUI application object, which the guiless main would not create.
QTEST_MAIN(TestCommon)
#include "test_common.moc"
