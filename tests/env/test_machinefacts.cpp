// The machine's names, addresses, system folders and version, from the registry and the
// environment; the "LOGIN: " line.
#include "env/eventlog.h"
#include "env/machinefacts.h"
#include "env/settings.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>
#include <QVersionNumber>
#include <functional>

using platform::RegistryRoot;

namespace {

// Fills a registry from lines "key: name=value". A line without ": " makes an empty key; the
// value "@" is a value that is not plain text (a list of texts). Keys beginning with "HKCU\"
// belong to the current user, all others to the local machine. Short names: "CN" for the
// computer name, "TCPIP" for the TCP/IP parameters, "IF\x" for interface x, "PRINT" for the
// printers, "NOTES" for the Lotus Notes installer key, "LOGON" for "Network\Logon".
void fill(platform::MemoryRegistry &registry, const QStringList &lines)
{
    // A short name stands for a whole key or for its first part, so "IF\A" becomes the Interfaces
    // path followed by "\A". None of the paths begins with a short name, so a key that one entry
    // has expanded is not expanded again by a later one.
    const QList<std::pair<QString, QString>> shortNames{
        {"CN", "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName"},
        {"TCPIP", "System\\CurrentControlSet\\Services\\TCPIP\\Parameters"},
        {"IF", "System\\CurrentControlSet\\Services\\TCPIP\\Parameters\\Interfaces"},
        {"PRINT", "System\\CurrentControlSet\\Control\\Print\\Printers"},
        {"NOTES", "Software\\Lotus\\Notes\\Installer"},
        {"LOGON", "Network\\Logon"},
    };
    for (const QString &line : lines) {
        QString key = line.section(QStringLiteral(": "), 0, 0);
        // The section from field 1 on is the whole rest of the line, so another ": " inside a
        // value would be kept. A path such as "C:\Notes" has no blank after its colon and does not
        // split the line.
        const QString assignment = line.section(QStringLiteral(": "), 1);
        RegistryRoot root = RegistryRoot::LocalMachine;
        // The root has to come off before the short names are tried: "HKCU\NOTES" does not begin
        // with "NOTES" and would stay unexpanded. The 5 is the length of "HKCU\".
        if (key.startsWith(QLatin1String("HKCU\\"))) {
            root = RegistryRoot::CurrentUser;
            key = key.mid(5);
        }
        // The name must be the whole key or be followed by a backslash, so a key "IFX" would be
        // left alone. mid() keeps that backslash and the rest of the key.
        for (const auto &[name, path] : shortNames)
            if (key == name || key.startsWith(name + QLatin1Char('\\')))
                key = path + key.mid(name.size());
        // "TCPIP" alone ends here as a key without values. "TCPIP: Domain=" has the assignment
        // "Domain=", which is not empty, so it goes on and stores an empty text; the rows rely on
        // this difference between a missing and an empty value.
        if (assignment.isEmpty()) {
            registry.addKey(root, key.toStdU16String());
            continue;
        }
        const QString name = assignment.section(QLatin1Char('='), 0, 0);
        // Splits at the first "=" alone; a value may contain further ones.
        const QString value = assignment.section(QLatin1Char('='), 1);
        if (value == QLatin1String("@"))
            registry.setNotText(root, key.toStdU16String(), name.toStdU16String());
        else
            registry.setText(root, key.toStdU16String(), name.toStdU16String(), value.toStdU16String());
    }
}

} // namespace

// Qt Test calls each slot once per row of the slot with the same name and "_data", so the two must
// keep matching names and column names. The tests that read the registry, the environment or the
// log build a TestEnvironment of their own; those of the version text do without one.
class TestMachineFacts : public QObject {
    Q_OBJECT

private slots:
    void registryFacts_data();
    void registryFacts();
    void loginLine_data();
    void loginLine();
    void hostsFolder_data();
    void hostsFolder();
    void tempFolderIsTempUnchanged_data();
    void tempFolderIsTempUnchanged();
    void versionText_data();
    void versionText();
    void versionTextOfThisMachine();
    void portableRegistryAnswersFromThisMachine();
};

void TestMachineFacts::registryFacts_data()
{
    // A name that registryFacts() looks up in its map of functions. A new operation has to be
    // entered there too, or its row calls an empty std::function, which throws.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("registry");
    QTest::addColumn<QString>("ipOverride");
    QTest::addColumn<QString>("expected");

    QTest::newRow("machine name") << "MachineName" << QStringList{"CN: ComputerName=PC1"} << ""
                                  << "PC1";
    // Missing key, missing value and a value that is not text must all end as an empty name.
    // QCOMPARE takes a null QString and an empty one as equal, so these rows do not tell the two
    // apart.
    QTest::newRow("machine name, no key") << "MachineName" << QStringList() << ""
                                          << "";
    QTest::newRow("machine name, no value") << "MachineName" << QStringList{"CN: Other=PC1"} << ""
                                            << "";
    QTest::newRow("machine name, not text") << "MachineName" << QStringList{"CN: ComputerName=@"} << ""
                                            << "";

    QTest::newRow("domain") << "NetworkDomain" << QStringList{"TCPIP: Domain=KONTOR", "TCPIP: DhcpDomain=DHCP"} << ""
                            << "KONTOR";
    // An empty, a missing and a non-text Domain all fall through to DhcpDomain. In the first row
    // of this group both are set and Domain wins.
    QTest::newRow("domain empty, dhcp domain")
        << "NetworkDomain" << QStringList{"TCPIP: Domain=", "TCPIP: DhcpDomain=DHCP"} << ""
        << "DHCP";
    QTest::newRow("domain missing, dhcp domain") << "NetworkDomain" << QStringList{"TCPIP: DhcpDomain=DHCP"} << ""
                                                 << "DHCP";
    QTest::newRow("domain not text, dhcp domain")
        << "NetworkDomain" << QStringList{"TCPIP: Domain=@", "TCPIP: DhcpDomain=DHCP"} << ""
        << "DHCP";
    QTest::newRow("no domain at all") << "NetworkDomain" << QStringList{"TCPIP"} << ""
                                      << "";

    const QString domain = QStringLiteral("TCPIP: Domain=KONTOR");
    // The override comes back as it is, before the domain or the interfaces matter: this row has
    // no registry entries at all, and the next one has an interface with another address.
    QTest::newRow("-ip without registry") << "LocalIpAddress" << QStringList() << "10.1.2.3"
                                          << "10.1.2.3";
    QTest::newRow("-ip before interfaces")
        << "LocalIpAddress" << QStringList{domain, "IF\\A: IPAddress=10.0.0.5"} << "10.1.2.3"
        << "10.1.2.3";
    QTest::newRow("no domain: interfaces not read")
        << "LocalIpAddress" << QStringList{"IF\\A: IPAddress=10.0.0.5"} << ""
        << "";
    QTest::newRow("dhcp domain is enough")
        << "LocalIpAddress" << QStringList{"TCPIP: DhcpDomain=DHCP", "IF\\A: IPAddress=10.0.0.5"} << ""
        << "10.0.0.5";
    QTest::newRow("dhcp address first") << "LocalIpAddress"
                                        << QStringList{domain, "IF\\A: DhcpIPAddress=10.1.1.1",
                                                       "IF\\A: IPAddress=10.2.2.2"}
                                        << ""
                                        << "10.1.1.1";
    QTest::newRow("dhcp 0.0.0.0, fixed address")
        << "LocalIpAddress" << QStringList{domain, "IF\\A: DhcpIPAddress=0.0.0.0", "IF\\A: IPAddress=192.168.1.20"}
        << ""
        << "192.168.1.20";
    QTest::newRow("dhcp empty, fixed address")
        << "LocalIpAddress" << QStringList{domain, "IF\\A: DhcpIPAddress=", "IF\\A: IPAddress=10.2.2.2"} << ""
        << "10.2.2.2";
    QTest::newRow("dhcp missing, fixed address")
        << "LocalIpAddress" << QStringList{domain, "IF\\A: IPAddress=10.2.2.2"} << ""
        << "10.2.2.2";
    QTest::newRow("dhcp not text, fixed address")
        << "LocalIpAddress" << QStringList{domain, "IF\\A: DhcpIPAddress=@", "IF\\A: IPAddress=10.2.2.2"} << ""
        << "10.2.2.2";
    QTest::newRow("fixed address as a list counts as none")
        << "LocalIpAddress" << QStringList{domain, "IF\\A: IPAddress=@"} << ""
        << "0.0.0.0";
    QTest::newRow("first interface has none")
        << "LocalIpAddress"
        << QStringList{domain, "IF\\A: DhcpIPAddress=0.0.0.0", "IF\\A: IPAddress=0.0.0.0", "IF\\B: IPAddress=10.0.0.9"}
        << ""
        << "10.0.0.9";
    // B is added before A, yet A's address is expected. The order in which the registry lists its
    // subkeys decides, not the order in which the row fills it.
    QTest::newRow("first listed interface wins")
        << "LocalIpAddress" << QStringList{domain, "IF\\B: IPAddress=10.0.0.2", "IF\\A: IPAddress=10.0.0.1"} << ""
        << "10.0.0.1";
    QTest::newRow("interfaces without addresses")
        << "LocalIpAddress" << QStringList{domain, "IF\\A", "IF\\B: IPAddress="} << ""
        << "0.0.0.0";
    QTest::newRow("no interfaces key") << "LocalIpAddress" << QStringList{domain} << ""
                                       << "0.0.0.0";

    QTest::newRow("spool folder") << "PrinterSpoolFolder"
                                  << QStringList{"PRINT: DefaultSpoolDirectory=C:\\WINDOWS\\System32\\spool\\PRINTERS"}
                                  << ""
                                  << "C:\\WINDOWS\\System32\\spool\\PRINTERS";
    QTest::newRow("spool folder missing") << "PrinterSpoolFolder" << QStringList{"PRINT"} << ""
                                          << "";
    QTest::newRow("notes folder") << "NotesDataFolder" << QStringList{"HKCU\\NOTES: DATADIR=C:\\Notes\\Data\\"} << ""
                                  << "C:\\Notes\\Data\\";
    // The same value under the local machine must not be found: NotesDataFolder() reads the
    // current user's root and has no fallback to the machine's.
    QTest::newRow("notes folder of the machine is not the user's")
        << "NotesDataFolder" << QStringList{"NOTES: DATADIR=C:\\Notes\\Data\\"} << ""
        << "";
}

void TestMachineFacts::registryFacts()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, registry);
    QFETCH(QString, ipOverride);
    QFETCH(QString, expected);
    const QMap<QString, std::function<QString()>> operations{
        {"MachineName", MachineName},         {"NetworkDomain", NetworkDomain},
        {"LocalIpAddress", LocalIpAddress},   {"PrinterSpoolFolder", PrinterSpoolFolder},
        {"NotesDataFolder", NotesDataFolder},
    };
    // The registry must be filled and installed before the operation runs, since the functions
    // take no registry as an argument and read the one set here.
    TestEnvironment env;
    platform::MemoryRegistry memory;
    fill(memory, registry);
    platform::setRegistryForTests(&memory);
    // Set on every row, also to the empty text, which means no override. A row can then not
    // inherit the address of the one before it.
    SetIpOverride(ipOverride);

    QCOMPARE(operations.value(operation)(), expected);
}

void TestMachineFacts::loginLine_data()
{
    QTest::addColumn<QStringList>("registry");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all facts") << QStringList{"LOGON: Username=ola", "CN: ComputerName=PC1", "TCPIP: Domain=KONTOR",
                                              "IF\\A: IPAddress=10.0.0.5"}
                               << "LOGIN: ola  node: PC1.KONTOR IP:10.0.0.5";
    // Without a domain the dot after the machine name stays and the address is empty, although
    // interface A has one: the line follows the rule of LocalIpAddress().
    QTest::newRow("no domain") << QStringList{"LOGON: Username=ola", "CN: ComputerName=PC1",
                                              "IF\\A: IPAddress=10.0.0.5"}
                               << "LOGIN: ola  node: PC1. IP:";
    QTest::newRow("logon name from the environment") << QStringList{"CN: ComputerName=PC1", "TCPIP: Domain=KONTOR"}
                                                     << "LOGIN: testbruker  node: PC1.KONTOR IP:0.0.0.0";
}

void TestMachineFacts::loginLine()
{
    QFETCH(QStringList, registry);
    QFETCH(QString, expected);
    TestEnvironment env;
    platform::MemoryRegistry memory;
    fill(memory, registry);
    platform::setRegistryForTests(&memory);
    LoggingEnabled = true;

    WriteLoginLine();

    // Compares the whole list, so a second message logged on the way fails the test as well as a
    // wrong text.
    QCOMPARE(logMessages(), QStringList{expected});
}

void TestMachineFacts::hostsFolder_data()
{
    QTest::addColumn<QString>("windir");            // below the test's folder; "-" for an empty variable
    QTest::addColumn<bool>("withEtc");              // whether system32/drivers/etc exists below it
    QTest::addColumn<QString>("expectedUnderRoot"); // "-" for the system's own hosts folder
    QTest::newRow("etc folder exists") << "windows" << true << "windows/system32/drivers/etc";
    // The "windows" folder itself is not created in this row either. The value of WINDIR is
    // expected back all the same, so the fallback does not depend on the folder being there.
    QTest::newRow("etc folder missing") << "windows" << false << "windows";
    QTest::newRow("no WINDIR") << "-" << false << "-";
}

void TestMachineFacts::hostsFolder()
{
    QFETCH(QString, windir);
    QFETCH(bool, withEtc);
    QFETCH(QString, expectedUnderRoot);
    TestEnvironment env;
    // The name is appended without a separator, so root() has to end in a slash for the folder to
    // lie below it.
    const QString windows = windir == QLatin1String("-") ? QString() : env.root() + windir;
    if (withEtc)
        QVERIFY(QDir().mkpath(windows + QStringLiteral("/system32/drivers/etc")));
    ScopedEnvironmentVariable variable("WINDIR", QFile::encodeName(windows));

    // Without Windows, the hosts file of this system is the one in /etc.
    const QString expected =
        expectedUnderRoot == QLatin1String("-") ? QStringLiteral("/etc") : env.root() + expectedUnderRoot;
    QCOMPARE(HostsFolder(), expected);
}

void TestMachineFacts::tempFolderIsTempUnchanged_data()
{
    QTest::addColumn<QByteArray>("temp");
    // The trailing slash and the blank must survive, as must the backslashes in the next row: the
    // path is neither cleaned nor converted.
    QTest::newRow("folder") << QByteArray("/srv/temp dir/");
    QTest::newRow("windows form") << QByteArray("C:\\Users\\ola\\AppData\\Local\\Temp");
    QTest::newRow("empty") << QByteArray();
}

void TestMachineFacts::tempFolderIsTempUnchanged()
{
    QFETCH(QByteArray, temp);
    TestEnvironment env;
    ScopedEnvironmentVariable variable("TEMP", temp);
    QCOMPARE(TempFolder(), QString::fromUtf8(temp));
}

void TestMachineFacts::versionText_data()
{
    QTest::addColumn<int>("platformNumber");
    QTest::addColumn<QString>("systemName");
    QTest::addColumn<QString>("expected");
    // Version and build are the same in all rows, so just the words in front of "Version:" depend
    // on the row. Numbers 0 to 5 choose them from a table.
    QTest::newRow("NT line") << 2 << ""
                             << "Windows NT/2000/XP Version: 6.1 Build: 7601";
    QTest::newRow("Win32s") << 0 << ""
                            << "Windows Win32 Version: 6.1 Build: 7601";
    QTest::newRow("95 line") << 1 << ""
                             << "Windows 95/98/ME Version: 6.1 Build: 7601";
    QTest::newRow("3") << 3 << ""
                       << "Ukjent Version: 6.1 Build: 7601";
    QTest::newRow("4") << 4 << ""
                       << "Ukjent 2 Version: 6.1 Build: 7601";
    QTest::newRow("5") << 5 << ""
                       << "Ukjent 3 Version: 6.1 Build: 7601";
    // A number past the table gives the same word as 3 and must not read beyond the end.
    QTest::newRow("above the table") << 6 << ""
                                     << "Ukjent Version: 6.1 Build: 7601";
    // With -1 the system's own name is used in place of a table entry; the other rows leave that
    // name empty.
    QTest::newRow("kernel name") << -1 << "Linux"
                                 << "Linux Version: 6.1 Build: 7601";
}

void TestMachineFacts::versionText()
{
    QFETCH(int, platformNumber);
    QFETCH(QString, systemName);
    QFETCH(QString, expected);
    platform::OsVersion version;
    version.platform = platformNumber;
    version.systemName = systemName.toStdU16String();
    version.major = 6;
    version.minor = 1;
    version.build = 7601;
    QCOMPARE(WindowsVersionText(version), expected);
}

void TestMachineFacts::versionTextOfThisMachine()
{
    // The kernel's release ("6.1.0-18-amd64") gives version and build.
    const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
    // For the release "6.1.0-18-amd64" the parser stops at the first "-", which gives "Linux
    // Version: 6.1 Build: 0". The fixed "Linux" ties this test to that system.
    const QString expected = QStringLiteral("Linux Version: %1.%2 Build: %3")
                                 .arg(kernel.majorVersion())
                                 .arg(kernel.minorVersion())
                                 .arg(kernel.microVersion());
    QCOMPARE(WindowsVersionText(), expected);
}

void TestMachineFacts::portableRegistryAnswersFromThisMachine()
{
    TestEnvironment env;
    // With no test registry set, the functions below answer from this machine, so the expected
    // values are worked out from Qt and the file system rather than written down.
    platform::setRegistryForTests(nullptr);

    // The machine name is the host name up to its first dot: "pc1.lan" gives "pc1". The check
    // after it is needed because two empty names would also compare equal.
    QCOMPARE(MachineName(), QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0));
    QVERIFY(!MachineName().isEmpty());
    // Neither a logon key nor Lotus Notes exist here.
    QCOMPARE(LogonUserName(), QStringLiteral("testbruker"));
    QCOMPARE(NotesDataFolder(), QString());
    QCOMPARE(PrinterSpoolFolder(),
             QFileInfo(QStringLiteral("/var/spool/cups")).isDir() ? QStringLiteral("/var/spool/cups") : QString());

    // One interface key per IPv4 address, none of them the loopback's.
    const platform::RegistryReader &registry = platform::currentRegistry();
    const std::u16string interfaces = u"System\\CurrentControlSet\\Services\\TCPIP\\Parameters\\Interfaces";
    const QRegularExpression ipv4(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    const std::vector<std::u16string> names = registry.subKeyNames(RegistryRoot::LocalMachine, interfaces);
    // Equal numbers rule out both a missing and a surplus interface key; the loop then checks each
    // key by itself.
    QCOMPARE(names.size(), platform::interfaceAddresses().size());
    for (const std::u16string &name : names) {
        const std::u16string key = interfaces + u"\\" + name;
        QVERIFY(registry.keyExists(RegistryRoot::LocalMachine, key));
        const platform::RegistryValue address = registry.readValue(RegistryRoot::LocalMachine, key, u"IPAddress");
        QCOMPARE(address.kind, platform::RegistryValueKind::Text);
        const QString text = QString::fromStdU16String(address.text);
        QVERIFY2(ipv4.match(text).hasMatch() && !text.startsWith(QLatin1String("127.")), qPrintable(text));
    }
    const QString ip = LocalIpAddress();
    if (NetworkDomain().isEmpty())
        QCOMPARE(ip, QString());
    else
        QVERIFY2(ipv4.match(ip).hasMatch(), qPrintable(ip));
}

// Runs the slots with a QCoreApplication and no display. The moc include below is needed because a
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestMachineFacts)
#include "test_machinefacts.moc"
