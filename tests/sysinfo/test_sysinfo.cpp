// What the system information dialog shows and does apart from its window: the memory figures,
// the memory status of this machine, the version records, the XML component's log routine and the
// desktop lock-down switches against a made-up desktop.
#include "env/eventlog.h"
#include "platform/desktopshell.h"
#include "platform/memorystatus.h"
#include "recordingdesktopshell.h"
#include "sysinfo/kvartaapi.h"
#include "sysinfo/lockdown.h"
#include "sysinfo/sysinfofacts.h"
#include "sysinfo/xmldata.h"
#include "testsupport/testenv.h"

#include <QStringDecoder>
#include <QTest>
#include <functional>

namespace {

// The lock-down operations by name, for the tables.
const std::map<QString, std::function<void(bool)>> &operations()
{
    // The tables name an operation by its key here, and `at` throws on a name that is missing, so
    // a new operation must be entered before a row can use it.
    static const std::map<QString, std::function<void(bool)>> all{
        {QStringLiteral("BlockSystemKeys"), BlockSystemKeys},
        {QStringLiteral("ShowTaskbar"), ShowTaskbar},
        {QStringLiteral("EnableTaskbar"), EnableTaskbar},
        {QStringLiteral("EnableStartButton"), EnableStartButton},
        {QStringLiteral("ShowDesktopIcons"), ShowDesktopIcons},
        {QStringLiteral("ShowTaskbarToolbar"), ShowTaskbarToolbar},
    };
    return all;
}

// The separator that goes with this locale comes from Qt's locale data, so rows using it build
// their expected text from groupSeparator() instead of spelling it out. The German locale groups
// with a plain dot, which lets the other rows use literals.
const QLocale norwegian(QLocale::NorwegianBokmal, QLocale::Norway);
const QLocale dotGrouping(QLocale::German, QLocale::Germany);

} // namespace

// Qt Test runs a slot ending in _data first and then calls its namesake once per row. There is no
// init or cleanup slot here, so a test that replaces something global (the desktop shell, the
// memory figures, the log hook) puts it back itself. It does so before its comparisons, because a
// failing QCOMPARE or QVERIFY leaves the function at once and would carry the replacement into the
// next test.
class TestSysInfo : public QObject {
    Q_OBJECT
private slots:
    void physicalMemory_data();
    void physicalMemory();
    void memoryLoad_data();
    void memoryLoad();
    void meminfo_data();
    void meminfo();
    void memoryStatusOfThisMachineOrFixed();
    void versionRecords();
    void xmlLog_data();
    void xmlLog();
    void lockDown_data();
    void lockDown();
    void lockDownWithoutTheWindows_data();
    void lockDownWithoutTheWindows();
    void portableShellFindsNothing();
};

void TestSysInfo::physicalMemory_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    const QString nb = norwegian.groupSeparator();
    // 2147483648 / 1024 = 2097152, grouped in threes from the right.
    QTest::addRow("2 GiB, Norwegian separator")
        << quint64(2147483648) << norwegian
        << (QLatin1Char('2') + nb + QStringLiteral("097") + nb + QStringLiteral("152 KB"));
    QTest::addRow("2 GiB, dot separator") << quint64(2147483648) << dotGrouping << QStringLiteral("2.097.152 KB");
    QTest::addRow("2 GiB, C locale") << quint64(2147483648) << QLocale::c() << QStringLiteral("2,097,152 KB");
    // The pair 999 and 1000 marks the point where the first separator appears.
    QTest::addRow("three digits, no separator") << quint64(999 * 1024) << dotGrouping << QStringLiteral("999 KB");
    QTest::addRow("four digits") << quint64(1000 * 1024) << dotGrouping << QStringLiteral("1.000 KB");
    // 1025023 bytes are 1000.999 KB; the fraction is cut off, where rounding would give 1.001.
    QTest::addRow("part of a kilobyte dropped")
        << quint64(1000 * 1024 + 1023) << dotGrouping << QStringLiteral("1.000 KB");
    // 2^46 bytes / 2^10 = 2^36 KB, well beyond 32 bits, so the count has to stay 64 bits wide
    // through the formatting.
    QTest::addRow("64 TiB") << (quint64(1) << 46) << dotGrouping << QStringLiteral("68.719.476.736 KB");
    // 2^64 - 1 divided by 1024 and cut off is 2^54 - 1. Adding anything to the byte count before
    // the division, in order to round, would overflow here.
    QTest::addRow("largest count") << ~quint64(0) << dotGrouping << QStringLiteral("18.014.398.509.481.983 KB");
    // The pattern writes no digit where the number has none.
    QTest::addRow("under a kilobyte") << quint64(1023) << dotGrouping << QStringLiteral(" KB");
}

void TestSysInfo::physicalMemory()
{
    QFETCH(quint64, bytes);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    // The locale is handed in, so the result does not hang on the settings of the machine that
    // runs the test.
    QCOMPARE(FormatPhysicalMemory(bytes, locale), expected);
}

void TestSysInfo::memoryLoad_data()
{
    QTest::addColumn<unsigned>("percent");
    QTest::addColumn<QString>("expected");
    QTest::addRow("37") << 37u << QStringLiteral("37 %");
    // A load of zero keeps its digit, unlike a memory size under one kilobyte, which is left with
    // the unit alone.
    QTest::addRow("none") << 0u << QStringLiteral("0 %");
    QTest::addRow("all") << 100u << QStringLiteral("100 %");
}

void TestSysInfo::memoryLoad()
{
    QFETCH(unsigned, percent);
    QFETCH(QString, expected);
    QCOMPARE(FormatMemoryLoad(percent), expected);
}

void TestSysInfo::meminfo_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<unsigned>("load");
    // The total is 16318412 × 1024 bytes. In use are 16318412 - 9791047 = 6527365 kB, just over 40
    // % of it. Taking the truncated available share, 59, from 100 would give 41 instead, and
    // counting from MemFree would give about 97.
    QTest::addRow("kernel with MemAvailable")
        << QByteArray("MemTotal:       16318412 kB\nMemFree:          501234 kB\nMemAvailable:    9791047 kB\n"
                      "Buffers:          123456 kB\n")
        << quint64(16710053888) << 40u;
    // Without MemAvailable the free figure stands in: (8000000 - 2000000) / 8000000 = 75 %.
    QTest::addRow("older kernel: MemFree")
        << QByteArray("MemTotal: 8000000 kB\nMemFree: 2000000 kB\n") << quint64(8192000000) << 75u;
    // The lines are out of their usual order, so neither position nor first match may decide.
    // MemAvailable gives 10 %, where MemFree would give 90 %.
    QTest::addRow("MemAvailable wins over MemFree")
        << QByteArray("MemFree: 100 kB\nMemTotal: 1000 kB\nMemAvailable: 900 kB\n") << quint64(1024000) << 10u;
    // An available figure of 0 is a real reading and must not be taken for a missing one.
    QTest::addRow("all in use") << QByteArray("MemTotal: 1000 kB\nMemAvailable: 0 kB\n") << quint64(1024000) << 100u;
    // The load stops at 0 here; an unsigned 1000 - 2000 would wrap to a huge number.
    QTest::addRow("more available than total")
        << QByteArray("MemTotal: 1000 kB\nMemAvailable: 2000 kB\n") << quint64(1024000) << 0u;
    QTest::addRow("no total") << QByteArray("MemAvailable: 2000 kB\n") << quint64(0) << 0u;
    // One figure without the other makes the whole status zero, even though the total could be
    // read.
    QTest::addRow("no available figure") << QByteArray("MemTotal: 1000 kB\n") << quint64(0) << 0u;
    // A total of 0 must be caught before the load is worked out, as it would be the divisor.
    QTest::addRow("zero total") << QByteArray("MemTotal: 0 kB\nMemAvailable: 0 kB\n") << quint64(0) << 0u;
    // A unit other than kB is refused, not converted.
    QTest::addRow("figures in another unit")
        << QByteArray("MemTotal: 1000 MB\nMemAvailable: 500 MB\n") << quint64(0) << 0u;
    // Covers a value that is no number, a name without a colon, an empty line and a colon on its
    // own.
    QTest::addRow("junk") << QByteArray("MemTotal: lots kB\nMemAvailable\n\n:") << quint64(0) << 0u;
    QTest::addRow("empty") << QByteArray() << quint64(0) << 0u;
    // 18014398509481984 is 2^54, and times 1024 that is 2^64, one more than 64 bits hold. A
    // wrapped product would be 0 as well, so the load matters here: 0 shows that the reading was
    // refused, where nothing available would otherwise mean 100.
    QTest::addRow("total beyond a byte count")
        << QByteArray("MemTotal: 18014398509481984 kB\nMemAvailable: 0 kB\n") << quint64(0) << 0u;
}

void TestSysInfo::meminfo()
{
    QFETCH(QByteArray, text);
    QFETCH(quint64, total);
    QFETCH(unsigned, load);
    const platform::MemoryStatus status = platform::memoryStatusFromMeminfo(text.toStdString());
    QCOMPARE(status.totalPhysicalBytes, total);
    QCOMPARE(status.loadPercent, load);
}

void TestSysInfo::memoryStatusOfThisMachineOrFixed()
{
    // This is a real reading, so only what holds on any machine is checked: some memory, a whole
    // number of kilobytes and a load within 0 to 100.
    const platform::MemoryStatus machine = platform::memoryStatus();
    QVERIFY(machine.totalPhysicalBytes > 0);
    QCOMPARE(machine.totalPhysicalBytes % 1024, quint64(0));
    QVERIFY(machine.loadPercent <= 100);

    const platform::MemoryStatus fixed{2147483648, 37};
    platform::setMemoryStatusForTests(&fixed);
    // The fixed figures are read into `seen` and withdrawn before anything is compared, so a
    // failure below cannot leave them in force.
    const platform::MemoryStatus seen = platform::memoryStatus();
    platform::setMemoryStatusForTests(nullptr);
    QCOMPARE(seen.totalPhysicalBytes, quint64(2147483648));
    QCOMPARE(seen.loadPercent, 37u);
    // Shows that the real reading is back. The load is left out, since it may change between two
    // readings.
    QCOMPARE(platform::memoryStatus().totalPhysicalBytes, machine.totalPhysicalBytes);
}

void TestSysInfo::versionRecords()
{
    const KvartaVersionRecord &kvarta = KvartaVersion();
    QCOMPARE(kvarta.ProductName, QStringLiteral("Tavlund Kvarta"));
    QCOMPARE(kvarta.Version, QStringLiteral("1.8.1"));
    QCOMPARE(kvarta.VersionDate, QStringLiteral("04.07.2011"));
    QCOMPARE(kvarta.UserMode, QStringLiteral("Enbruker"));
    // The tag's content is left open; it just has to be there.
    QVERIFY(!kvarta.RecordLayoutTag.isEmpty());

    const XmlComponentRecord &xml = XmlComponent();
    QCOMPARE(xml.Name, QStringLiteral("Tavlund XMLAPI"));
    QCOMPARE(xml.Version, QStringLiteral("1.30"));
    QCOMPARE(xml.DefaultEncoding, QStringLiteral("iso-8859-1"));
    // Each letter's pair is what its UTF-8 bytes show when read as Windows-1252.
    QString letters;
    for (const XmlLetter &entry : xml.Letters) {
        // Collecting the letters lets the comparison after the loop check their number and order.
        // Without it an empty list would pass, as the loop would then compare nothing.
        letters += entry.letter;
        // For æ the UTF-8 bytes are C3 A6, which read as "Ã¦". The capitals tell this encoding
        // from Latin-1: the second byte of Æ is 86, a dagger in Windows-1252 but a control
        // character in Latin-1.
        QStringDecoder windows1252("windows-1252");
        // Windows-1252 is not among the encodings Qt always builds in, so the decoder may be
        // unknown to a given Qt; this check reports that plainly before the text comparison can
        // mislead.
        QVERIFY(windows1252.isValid());
        QCOMPARE(entry.utf8AsWindows1252, QString(windows1252.decode(entry.letter.toUtf8())));
    }
    QCOMPARE(letters, QStringLiteral("æøåÆØÅ"));
}

void TestSysInfo::xmlLog_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<bool>("ownHook");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("verbose") << true << false << 3 << QStringLiteral("abc")
                             << QStringList{QStringLiteral("16.12.2026 10:11:12 XML: 3 abc")};
    // The smallest 32-bit number is written as a subtraction because 2147483648 does not fit an
    // int before the minus sign applies. The expected line ends in a space, as the separator stays
    // when the text is empty.
    QTest::addRow("negative number, empty text")
        << true << false << -2147483647 - 1 << QString()
        << QStringList{QStringLiteral("16.12.2026 10:11:12 XML: -2147483648 ")};
    QTest::addRow("verbose off") << false << false << 3 << QStringLiteral("abc") << QStringList();
    // Verbose is on and the hook passes the report to XmlLog, yet no line is expected: XmlLog
    // stays silent while the hook points to another routine.
    QTest::addRow("hook pointed elsewhere") << true << true << 3 << QStringLiteral("abc") << QStringList();
}

void TestSysInfo::xmlLog()
{
    QFETCH(bool, verbose);
    QFETCH(bool, ownHook);
    QFETCH(qint32, number);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TestEnvironment env;
    // Logging is on in all rows, so an empty log comes from the verbose switch or the hook and not
    // from logging being off.
    LoggingEnabled = true;
    VerboseEnabled = verbose;
    // The rows count on the hook starting at the component's own routine; a hook left over from an
    // earlier row would fail here.
    QVERIFY(XmlLogHook == &XmlLog);
    // Being static, the list can be used in the lambda below without a capture. It also outlives
    // the row, which is why it is emptied each time.
    static QStringList taken;
    taken.clear();
    if (ownHook) {
        // A routine of the program's own, which passes the report on to the component's.
        XmlLogHook = [](qint32 n, const QString &t) {
            taken << QString::number(n) + QLatin1Char(' ') + t;
            // Without this call the "hook pointed elsewhere" row would find an empty log whatever
            // XmlLog did.
            XmlLog(n, t);
        };
        XmlLogHook(number, text);
    } else {
        XmlLog(number, text);
    }
    // Comes before the comparisons, so that a failing row does not leave its hook to the next one.
    ResetXmlDataModule();
    QCOMPARE(LogLines, expected);
    // Proves that the replacement routine ran, so that the empty log in that row is XmlLog's own
    // doing.
    QCOMPARE(taken, ownHook ? QStringList{QString::number(number) + QLatin1Char(' ') + text} : QStringList());
}

void TestSysInfo::lockDown_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("argument");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("changed"); // the window whose state the call changed
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");

    // The taskbar is the way in for the start button and the toolbar too, so their rows open with
    // this same lookup.
    const QString tray = QStringLiteral("FindWindow(Shell_TrayWnd) = Shell_TrayWnd");
    // No window is involved, so `changed` is empty and the two state columns go unused. What
    // counts is the line itself: the argument arrives as 1, and "scratch" shows that a buffer was
    // passed and not null.
    QTest::addRow("block system keys") << QStringLiteral("BlockSystemKeys") << true
                                       << QStringList{QStringLiteral("SystemParametersInfo(97, 1, scratch, 0)")}
                                       << QString() << true << true;
    QTest::addRow("free system keys") << QStringLiteral("BlockSystemKeys") << false
                                      << QStringList{QStringLiteral("SystemParametersInfo(97, 0, scratch, 0)")}
                                      << QString() << true << true;
    // Hiding must leave the window enabled, just as disabling it further down must leave it
    // visible; the two states are separate columns so that a mix-up shows.
    QTest::addRow("hide taskbar") << QStringLiteral("ShowTaskbar") << false
                                  << QStringList{tray, QStringLiteral("ShowWindow(Shell_TrayWnd, 0)")}
                                  << QStringLiteral("Shell_TrayWnd") << false << true;
    // Shown again without being activated.
    QTest::addRow("show taskbar") << QStringLiteral("ShowTaskbar") << true
                                  << QStringList{tray, QStringLiteral("ShowWindow(Shell_TrayWnd, 8)")}
                                  << QStringLiteral("Shell_TrayWnd") << true << true;
    QTest::addRow("disable taskbar") << QStringLiteral("EnableTaskbar") << false
                                     << QStringList{tray, QStringLiteral("EnableWindow(Shell_TrayWnd, false)")}
                                     << QStringLiteral("Shell_TrayWnd") << true << false;
    QTest::addRow("enable taskbar") << QStringLiteral("EnableTaskbar") << true
                                    << QStringList{tray, QStringLiteral("EnableWindow(Shell_TrayWnd, true)")}
                                    << QStringLiteral("Shell_TrayWnd") << true << true;
    // The button is looked up inside the taskbar found just before, so the order of the three
    // lines is fixed: each needs the handle from the one above.
    QTest::addRow("disable start button")
        << QStringLiteral("EnableStartButton") << false
        << QStringList{tray, QStringLiteral("FindWindowEx(Shell_TrayWnd, Button) = Button"),
                       QStringLiteral("EnableWindow(Button, false)")}
        << QStringLiteral("Button") << true << false;
    QTest::addRow("enable start button") << QStringLiteral("EnableStartButton") << true
                                         << QStringList{tray,
                                                        QStringLiteral("FindWindowEx(Shell_TrayWnd, Button) = Button"),
                                                        QStringLiteral("EnableWindow(Button, true)")}
                                         << QStringLiteral("Button") << true << true;
    // The name in brackets is the spelling asked for, the one after "=" the window's own;
    // "ProgMan" still finds "Progman" because case is ignored. The icon view is then reached as
    // the desktop's first child, without naming its class.
    QTest::addRow("hide desktop icons") << QStringLiteral("ShowDesktopIcons") << false
                                        << QStringList{QStringLiteral("FindWindow(ProgMan) = Progman"),
                                                       QStringLiteral("GetWindow(Progman, 5) = SHELLDLL_DefView"),
                                                       QStringLiteral("ShowWindow(SHELLDLL_DefView, 0)")}
                                        << QStringLiteral("SHELLDLL_DefView") << false << true;
    // The icons come back with command 5 and the taskbar with 8. Both leave the made-up window
    // visible, so only the logged line tells them apart.
    QTest::addRow("show desktop icons") << QStringLiteral("ShowDesktopIcons") << true
                                        << QStringList{QStringLiteral("FindWindow(ProgMan) = Progman"),
                                                       QStringLiteral("GetWindow(Progman, 5) = SHELLDLL_DefView"),
                                                       QStringLiteral("ShowWindow(SHELLDLL_DefView, 5)")}
                                        << QStringLiteral("SHELLDLL_DefView") << true << true;
    // The toolbar sits two levels down, so the rebar has to be found in between. Its class, too,
    // is asked for in a spelling that differs from the window's own.
    const QStringList toolbar{tray, QStringLiteral("FindWindowEx(Shell_TrayWnd, ReBarWindow32) = ReBarWindow32"),
                              QStringLiteral("FindWindowEx(ReBarWindow32, ToolBarwindow32) = ToolbarWindow32")};
    QTest::addRow("hide toolbar") << QStringLiteral("ShowTaskbarToolbar") << false
                                  << (toolbar + QStringList{QStringLiteral("ShowWindow(ToolbarWindow32, 0)")})
                                  << QStringLiteral("ToolbarWindow32") << false << true;
    QTest::addRow("show toolbar") << QStringLiteral("ShowTaskbarToolbar") << true
                                  << (toolbar + QStringList{QStringLiteral("ShowWindow(ToolbarWindow32, 5)")})
                                  << QStringLiteral("ToolbarWindow32") << true << true;
}

void TestSysInfo::lockDown()
{
    QFETCH(QString, operation);
    QFETCH(bool, argument);
    QFETCH(QStringList, calls);
    QFETCH(QString, changed);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    RecordingDesktopShell shell;
    shell.addWindowsShell();
    // Where the switch undoes its effect, the effect is in force to begin with.
    if (!changed.isEmpty()) {
        // If the class were missing, window() would return 0, and the preparation below would
        // change nothing without saying so.
        QVERIFY(shell.window(changed));
        // The operation's name decides which state is turned round beforehand. "hide taskbar"
        // expects visible = false and so starts from a shown window, "show taskbar" from a hidden
        // one; the Enable operations do the same with the enabled state. An operation that did
        // nothing would therefore fail.
        if (operation.startsWith(QLatin1String("Show")))
            shell.showWindow(shell.window(changed), visible ? platform::SwHide : platform::SwShow);
        else
            shell.enableWindow(shell.window(changed), !enabled);
        // The preparation was logged as well and must not count among the calls under test.
        shell.calls.clear();
    }
    platform::setDesktopShellForTests(&shell);
    operations().at(operation)(argument);
    // `shell` is a local object, so it is withdrawn here, ahead of the comparisons that may leave
    // the function early.
    platform::setDesktopShellForTests(nullptr);
    // The whole list is compared, so an extra call or another order fails as surely as a missing
    // one.
    QCOMPARE(shell.calls, calls);
    if (!changed.isEmpty()) {
        QCOMPARE(shell.isVisible(shell.window(changed)), visible);
        // Both states are checked whichever one the operation changes.
        QCOMPARE(shell.isEnabled(shell.window(changed)), enabled);
    }
}

void TestSysInfo::lockDownWithoutTheWindows_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("argument");
    QTest::addColumn<bool>("withTaskbar"); // a taskbar without start button and rebar
    QTest::addColumn<QStringList>("calls");
    const QString noTray = QStringLiteral("FindWindow(Shell_TrayWnd) = 0");
    const QString bareTray = QStringLiteral("FindWindow(Shell_TrayWnd) = Shell_TrayWnd");
    // Switching on has to stop at a missing window just as switching off does. BlockSystemKeys has
    // no row here, since it looks for no window.
    for (const bool argument : {false, true}) {
        const char *state = argument ? "on" : "off";
        // The list ends with the failed lookup: no ShowWindow on handle 0 may follow.
        QTest::addRow("taskbar %s, no shell", state)
            << QStringLiteral("ShowTaskbar") << argument << false << QStringList{noTray};
        QTest::addRow("taskbar enabled %s, no shell", state)
            << QStringLiteral("EnableTaskbar") << argument << false << QStringList{noTray};
        QTest::addRow("start button %s, no shell", state)
            << QStringLiteral("EnableStartButton") << argument << false << QStringList{noTray};
        QTest::addRow("start button %s, bare taskbar", state)
            << QStringLiteral("EnableStartButton") << argument << true
            << QStringList{bareTray, QStringLiteral("FindWindowEx(Shell_TrayWnd, Button) = 0")};
        // The desktop is looked up on its own, so a taskbar would make no difference to this row.
        QTest::addRow("desktop icons %s, no desktop", state) << QStringLiteral("ShowDesktopIcons") << argument << false
                                                             << QStringList{QStringLiteral("FindWindow(ProgMan) = 0")};
        QTest::addRow("toolbar %s, no shell", state)
            << QStringLiteral("ShowTaskbarToolbar") << argument << false << QStringList{noTray};
        // The search ends at the missing rebar. A further lookup under handle 0 would go through
        // the top-level windows and could hit another program's toolbar.
        QTest::addRow("toolbar %s, bare taskbar", state)
            << QStringLiteral("ShowTaskbarToolbar") << argument << true
            << QStringList{bareTray, QStringLiteral("FindWindowEx(Shell_TrayWnd, ReBarWindow32) = 0")};
    }
}

void TestSysInfo::lockDownWithoutTheWindows()
{
    QFETCH(QString, operation);
    QFETCH(bool, argument);
    QFETCH(bool, withTaskbar);
    QFETCH(QStringList, calls);
    // Another program's top-level windows of the classes the switches look for inside the shell's
    // windows: none of them may be touched when the shell's own window is missing.
    RecordingDesktopShell shell;
    // Added with nothing inside it, so the first lookup succeeds and the one below it fails.
    if (withTaskbar)
        shell.addWindow(QStringLiteral("Shell_TrayWnd"));
    const QStringList strangers{QStringLiteral("Button"), QStringLiteral("ReBarWindow32"),
                                QStringLiteral("ToolbarWindow32")};
    // Added at top level, where a child lookup with parent 0 would find them: carrying on after a
    // failed taskbar lookup, EnableStartButton would get hold of the stranger "Button".
    for (const QString &stranger : strangers)
        shell.addWindow(stranger);
    platform::setDesktopShellForTests(&shell);
    operations().at(operation)(argument);
    platform::setDesktopShellForTests(nullptr);
    QCOMPARE(shell.calls, calls);
    // New windows start visible and enabled, so both still being true means that no stranger was
    // hidden or disabled.
    for (const QString &stranger : strangers) {
        QVERIFY(shell.isVisible(shell.window(stranger)));
        QVERIFY(shell.isEnabled(shell.window(stranger)));
    }
}

void TestSysInfo::portableShellFindsNothing()
{
    // Gives the program's own shell only if the tests before this one have withdrawn theirs.
    platform::DesktopShell &shell = platform::currentDesktopShell();
    QCOMPARE(shell.findWindow(u"Shell_TrayWnd"), platform::WindowHandle(0));
    QCOMPARE(shell.findWindow(u"ProgMan"), platform::WindowHandle(0));
    std::uint32_t previous = 0;
    // The call reports failure here, whereas the recording shell accepts any call. `previous` is
    // there to be a valid 32-bit target and is not looked at afterwards.
    QVERIFY(!shell.systemParametersInfo(platform::SpiSetScreenSaverRunning, 1, &previous, 0));
}

// Supplies main() with a Qt application object and runs the slots in the order in which the class
// declares them.
QTEST_MAIN(TestSysInfo)
#include "test_sysinfo.moc"
