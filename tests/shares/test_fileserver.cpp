// kodeskrin-cli and a second copy of the list (listchild) on real shared folders, as on two
// machines that keep one data folder on a file server: a Samba share mounted twice through
// smbnetfs, an SSH folder mounted twice through sshfs, and a folder on the local disk that two
// accounts share through a group. shareworld.sh makes them and says which are there.
//
// A machine is its own folders (APPDATA, USERPROFILE, TEMP, HOME) with settings that point the
// data folder and the log folder at the share, and, where namespaces may be made, a host name, a
// machine id and process numbers of its own: its processes run inside them, so that it can also
// go away whole, as a machine that loses its power.
#include "env/textlines.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

enum class Share { Samba, Ssh, Group };

const char *shareName(Share share)
{
    switch (share) {
    case Share::Samba:
        return "smbnetfs";
    case Share::Ssh:
        return "sshfs";
    case Share::Group:
        return "group folder";
    }
    return "";
}

// What shareworld.sh says of one kind of share.
struct ShareFacts {
    QString throughA;     // the share as the first machine reaches it, ending with "/"
    QString throughB;     // as the second one does
    QString missing;      // why it is not there
    QStringList accounts; // the group folder's two accounts
    QString group;
};

QString folderFromEnvironment(const char *name)
{
    const QString folder = qEnvironmentVariable(name);
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

ShareFacts shareFacts(Share share)
{
    ShareFacts facts;
    if (!qEnvironmentVariableIsSet("KODESKRIN_SHARES_ROOT")) {
        facts.missing = QStringLiteral("the test runs outside shareworld.sh, which starts the file servers");
        return facts;
    }
    switch (share) {
    case Share::Samba:
        facts.throughA = folderFromEnvironment("KODESKRIN_SMB_A");
        facts.throughB = folderFromEnvironment("KODESKRIN_SMB_B");
        facts.missing = qEnvironmentVariable("KODESKRIN_SMB_MISSING");
        break;
    case Share::Ssh:
        facts.throughA = folderFromEnvironment("KODESKRIN_SSH_A");
        facts.throughB = folderFromEnvironment("KODESKRIN_SSH_B");
        facts.missing = qEnvironmentVariable("KODESKRIN_SSH_MISSING");
        break;
    case Share::Group:
        facts.throughA = facts.throughB = folderFromEnvironment("KODESKRIN_GROUP_FOLDER");
        facts.missing = qEnvironmentVariable("KODESKRIN_GROUP_MISSING");
        facts.accounts = qEnvironmentVariable("KODESKRIN_GROUP_USERS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        facts.group = qEnvironmentVariable("KODESKRIN_GROUP_NAME");
        break;
    }
    if (facts.missing.isEmpty() && (facts.throughA.isEmpty() || facts.throughB.isEmpty()))
        facts.missing = QStringLiteral("shareworld.sh named no folder for it");
    return facts;
}

// Whether this process may give its children namespaces of their own (host name, mounts,
// process numbers): root, and no container that forbids it.
bool namespacesAllowed()
{
    static const bool allowed =
        QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("--uts"), QStringLiteral("--mount"), QStringLiteral("--pid"),
                           QStringLiteral("--fork"), QStringLiteral("--mount-proc"), QStringLiteral("true")}) == 0;
    return allowed;
}

// The first child of process `pid` (0 when it has none yet).
qint64 firstChildOf(qint64 pid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(children.readAll()).section(QLatin1Char(' '), 0, 0).toLongLong();
}

// The state letter of process `pid` ("T" when stopped), empty when it is gone.
QString processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QString();
    const QString line = QString::fromLatin1(stat.readAll());
    return line.mid(line.lastIndexOf(QLatin1Char(')')) + 2, 1);
}

// A process that is ended when it goes, not left running (a test that fails leaves some behind).
class ChildProcess : public QProcess {
public:
    ~ChildProcess() override
    {
        if (state() != NotRunning) {
            kill();
            waitForFinished();
        }
    }
};

// On a machine of its own, a program runs under nsenter, which stops when its program stops and
// goes on only when it is continued itself. It is continued whenever its program is killed or
// continued, so that it goes on waiting for the program and ends with it.
void continueLauncher(const QProcess &process) { ::kill(static_cast<pid_t>(process.processId()), SIGCONT); }

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run finish(QProcess &process, int ms = 60000)
{
    Run run;
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(ms)) {
        run.err = QStringLiteral("(did not end within %1 s) ").arg(ms / 1000);
        process.kill();
        process.waitForFinished();
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err += QString::fromUtf8(process.readAllStandardError());
    return run;
}

// One machine that reaches the shared data folder.
class Machine {
public:
    // `folder` is the machine's own (empty, others may pass through its parent); `dataFolder` the
    // shared data folder as this machine reaches it. Its commands run as `account` (empty: as the
    // test itself) under the user name `user`.
    Machine(const QString &name, const QString &folder, const QString &dataFolder, const QString &account,
            const QString &user)
        : m_name(name), m_folder(folder), m_dataFolder(dataFolder), m_account(account), m_user(user)
    {
        for (const char *sub : {"appdata/Tavlund/etc", "profile", "temp", "work"})
            QDir().mkpath(m_folder + QLatin1String(sub));
        // The window's settings: the log on, the list and its log in the shared folder.
        writeBytes(m_folder + QStringLiteral("appdata/Tavlund/etc/tavlund.ini"),
                   "[STANDARD]\r\nLogToFile=1\r\n[FOLDERS]\r\ndata_folder=" + QFile::encodeName(m_dataFolder) +
                       "\r\nlog_folder=" + QFile::encodeName(m_dataFolder) + "\r\n");
        writeBytes(passphraseFile(), "passfrasen til " + m_user.toUtf8() + '\n');
        QByteArray id = QByteArray::number(qHash(m_folder), 16).rightJustified(32, '0');
        writeBytes(m_folder + QStringLiteral("machine-id"), id.right(32) + '\n');
        if (!m_account.isEmpty())
            QProcess::execute(QStringLiteral("chown"),
                              {QStringLiteral("-R"), m_account + QLatin1Char(':') + m_account, m_folder});
    }
    ~Machine()
    {
        powerOff();
        m_init.reset();
    }
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    // Gives the machine its namespaces, where they may be made. False (with the reason in `why`)
    // when they should have been made and were not.
    bool boot(QString &why)
    {
        if (!namespacesAllowed())
            return true;
        // The machine's first process takes over every orphan of the machine and reaps it, as an
        // init does: a zombie would count as a process still running.
        const QString init = QStringLiteral("import os, sys, time\n"
                                            "print('klar', flush=True)\n"
                                            "while True:\n"
                                            "    try:\n"
                                            "        os.wait()\n"
                                            "    except ChildProcessError:\n"
                                            "        time.sleep(0.2)\n");
        m_init = std::make_unique<ChildProcess>();
        m_init->start(QStringLiteral("unshare"),
                      {QStringLiteral("--uts"), QStringLiteral("--mount"), QStringLiteral("--pid"),
                       QStringLiteral("--fork"), QStringLiteral("--kill-child"), QStringLiteral("--mount-proc"),
                       QStringLiteral("sh"), QStringLiteral("-c"),
                       // D-Bus's copy of the machine id is what Qt reads first.
                       QStringLiteral(
                           "hostname \"$1\" || exit 1\n"
                           "for id in /etc/machine-id /var/lib/dbus/machine-id; do\n"
                           "    if [ -f \"$id\" ] && [ ! -L \"$id\" ]; then mount --bind \"$2\" \"$id\" || exit 1; fi\n"
                           "done\n"
                           "exec /usr/bin/python3 -c \"$3\""),
                       QStringLiteral("sh"), m_name, m_folder + QStringLiteral("machine-id"), init});
        if (!m_init->waitForReadyRead(10000) || !m_init->readAll().startsWith("klar")) {
            why = QStringLiteral("the machine %1 did not start in namespaces of its own: %2")
                      .arg(m_name, QString::fromLocal8Bit(m_init->readAllStandardError()));
            return false;
        }
        m_initPid = firstChildOf(m_init->processId());
        if (m_initPid == 0)
            why = QStringLiteral("the first process of the machine %1 is not to be found").arg(m_name);
        return m_initPid > 0;
    }

    // Ends every process of the machine at once, as a power cut would: nothing of it runs on.
    // (The machine's first process is not waited for here: it ends only once the launchers of its
    // programs, outside the machine, have taken note of their programs' end.)
    void powerOff()
    {
        if (m_initPid > 0)
            ::kill(static_cast<pid_t>(m_initPid), SIGKILL);
        m_initPid = 0;
    }

    // Starts `program` with `arguments` on this machine, `input` on its standard input. With
    // `passphrase`, the machine user's passphrase is on file descriptor 3. With `startFile`, the
    // program starts only once that file exists, so that many start at the same moment.
    void start(QProcess &process, const QString &program, const QStringList &arguments, const QByteArray &input = {},
               bool passphrase = false, const QString &startFile = QString()) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("APPDATA"), m_folder + QStringLiteral("appdata"));
        environment.insert(QStringLiteral("USERPROFILE"), m_folder + QStringLiteral("profile"));
        environment.insert(QStringLiteral("HOME"), m_folder + QStringLiteral("profile"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder + QStringLiteral("profile/.config"));
        environment.insert(QStringLiteral("TEMP"), m_folder + QStringLiteral("temp"));
        environment.insert(QStringLiteral("TMPDIR"), m_folder + QStringLiteral("temp"));
        environment.insert(QStringLiteral("USERNAME"), m_user);
        environment.insert(QStringLiteral("USERDOMAIN"), QStringLiteral("TESTDOMENE"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + m_folder + QStringLiteral("ingen-buss"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("KODESKRIN_PASSFRASE_FIL"), passphrase ? passphraseFile() : QString());
        environment.insert(QStringLiteral("KODESKRIN_START_FIL"), startFile);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_folder + QStringLiteral("work"));

        // A user's umask; the files the program shares get their mode from the program.
        const QString script = QStringLiteral(
            "umask 022\n"
            "if [ -n \"$KODESKRIN_START_FIL\" ]; then\n"
            "    while [ ! -e \"$KODESKRIN_START_FIL\" ]; do sleep 0.01; done\n"
            "fi\n"
            "if [ -n \"$KODESKRIN_PASSFRASE_FIL\" ]; then exec \"$@\" 3<\"$KODESKRIN_PASSFRASE_FIL\"; fi\n"
            "exec \"$@\"\n");
        QStringList command{QStringLiteral("-c"), script, QStringLiteral("sh")};
        if (!m_account.isEmpty())
            command << QStringLiteral("setpriv") << QStringLiteral("--reuid=") + m_account
                    << QStringLiteral("--regid=") + m_account << QStringLiteral("--init-groups")
                    << QStringLiteral("--");
        command << program << arguments;
        if (m_initPid > 0)
            process.start(QStringLiteral("nsenter"),
                          QStringList{QStringLiteral("--target"), QString::number(m_initPid), QStringLiteral("--uts"),
                                      QStringLiteral("--mount"), QStringLiteral("--pid"), QStringLiteral("--"),
                                      QStringLiteral("sh")} +
                              command);
        else
            process.start(QStringLiteral("sh"), command);
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
        if (!input.isEmpty())
            process.write(input);
        process.closeWriteChannel();
    }

    Run cli(const QStringList &arguments, const QByteArray &input = {}, bool passphrase = false) const
    {
        ChildProcess process;
        start(process, QStringLiteral(KODESKRIN_CLI), arguments, input, passphrase);
        return finish(process);
    }

    // Waits until the program `pid` that `process` started has stopped, and with it its launcher
    // (which must be stopped before it is continued, or it stops for good).
    bool waitUntilStopped(const QProcess &process, qint64 pid) const
    {
        return QTest::qWaitFor(
            [&] {
                return processState(pid) == QLatin1String("T") &&
                       (m_initPid == 0 || processState(process.processId()) == QLatin1String("T"));
            },
            10000);
    }

    // The program `process` runs (it runs inside nsenter on a machine with namespaces).
    qint64 programPid(const QProcess &process) const
    {
        return m_initPid > 0 ? firstChildOf(process.processId()) : process.processId();
    }

    const QString &name() const { return m_name; }
    // The person, as the log and the encrypted list name them.
    QString person() const { return m_user + QStringLiteral("@TESTDOMENE"); }
    QString listPath() const { return m_dataFolder + QStringLiteral("passordliste.txt"); }
    bool ownNamespaces() const { return m_initPid > 0; }

private:
    QString passphraseFile() const { return m_folder + QStringLiteral("passfrase"); }

    QString m_name;
    QString m_folder;
    QString m_dataFolder;
    QString m_account;
    QString m_user;
    std::unique_ptr<ChildProcess> m_init;
    qint64 m_initPid = 0;
};

// "N<TAB>text" lines of `liste`, as number -> text.
QMap<int, QString> listed(const QString &out)
{
    QMap<int, QString> lines;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.insert(line.section(QLatin1Char('\t'), 0, 0).toInt(), line.section(QLatin1Char('\t'), 1));
    return lines;
}

// What differs between the list `got` and the one `expected`, empty when nothing does.
QString differences(const QMap<int, QString> &got, const QMap<int, QString> &expected)
{
    QStringList told;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (got.value(it.key(), QStringLiteral("(none)")) != it.value())
            told.append(QStringLiteral("nr. %1 is \"%2\", not \"%3\"")
                            .arg(it.key())
                            .arg(got.value(it.key(), QStringLiteral("(none)")), it.value()));
    for (auto it = got.cbegin(); it != got.cend(); ++it)
        if (!expected.contains(it.key()))
            told.append(QStringLiteral("nr. %1 \"%2\" is one too many").arg(it.key()).arg(it.value()));
    return told.join(QStringLiteral("; "));
}

} // namespace

class TestFileServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fortyAtOnceFromTwoMachinesGetFortyNumbers_data();
    void fortyAtOnceFromTwoMachinesGetFortyNumbers();
    void holderKilledInTheMiddleIsTakenOverAndNothingConfirmedIsLost_data();
    void holderKilledInTheMiddleIsTakenOverAndNothingConfirmedIsLost();
    void stoppedHolderIsWaitedForNotOverrun_data();
    void stoppedHolderIsWaitedForNotOverrun();
    void openCopySeesTheOtherMachinesChange_data();
    void openCopySeesTheOtherMachinesChange();
    void groupFolderFilesBelongToTheGroup_data();
    void groupFolderFilesBelongToTheGroup();

private:
    // Makes a fresh data folder on `share` and the two machines on it, the list encrypted when
    // `encrypted` (the first machine switches it on and gives the second one's person access).
    // Skips when the share is not there. `m_ready` says whether it is all made.
    void setUpWorld(Share share, bool encrypted);
    // Every share, with a plain list and, with `encrypted`, an encrypted one.
    static void shareRows(bool encrypted);
    // The list as machine `m` reads it, number -> text.
    QMap<int, QString> listOn(const Machine &m);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_machinesFolder;
    QString m_dataFolder; // through the first machine's mount
    bool m_encrypted = false;
    bool m_ready = false;
    std::unique_ptr<Machine> m_a;
    std::unique_ptr<Machine> m_b;
};

void TestFileServer::init()
{
    // Nothing of this process reaches the real home folder either.
    m_env = std::make_unique<TestEnvironment>();
    m_ready = false;
}

void TestFileServer::cleanup()
{
    m_a.reset();
    m_b.reset();
    m_machinesFolder.reset();
    m_env.reset();
}

void TestFileServer::shareRows(bool encrypted)
{
    QTest::addColumn<int>("share");
    QTest::addColumn<bool>("encrypted");
    for (Share share : {Share::Samba, Share::Ssh, Share::Group}) {
        QTest::addRow("%s, plain list", shareName(share)) << int(share) << false;
        if (encrypted)
            QTest::addRow("%s, encrypted list", shareName(share)) << int(share) << true;
    }
}

void TestFileServer::setUpWorld(Share share, bool encrypted)
{
    const ShareFacts facts = shareFacts(share);
    if (!facts.missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("No %1 here: %2").arg(QLatin1String(shareName(share)), facts.missing)));
    if (share == Share::Group && facts.accounts.size() != 2)
        QSKIP("shareworld.sh made no two accounts for the group folder");

    // The machines' own folders, which the group folder's accounts must reach.
    const QString root = qEnvironmentVariable("KODESKRIN_SHARES_ROOT");
    m_machinesFolder = std::make_unique<QTemporaryDir>(root + QStringLiteral("/maskiner-XXXXXX"));
    QVERIFY(m_machinesFolder->isValid());
    QVERIFY(QFile::setPermissions(m_machinesFolder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                QFile::ExeGroup | QFile::ExeOther));
    const QString caseName = QFileInfo(m_machinesFolder->path()).fileName();
    m_dataFolder = facts.throughA + caseName + QLatin1Char('/');
    QVERIFY2(QDir().mkdir(m_dataFolder), qPrintable(m_dataFolder));
    if (share == Share::Group) {
        // The folder of a group: its files are the group's, as the setgid bit says.
        QCOMPARE(QProcess::execute(QStringLiteral("chgrp"), {facts.group, m_dataFolder}), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_dataFolder).constData(), 02770), 0);
    }
    const QString machines = m_machinesFolder->path() + QLatin1Char('/');
    const bool accounts = share == Share::Group;
    m_a = std::make_unique<Machine>(QStringLiteral("maskin-a"), machines + QStringLiteral("a/"), m_dataFolder,
                                    accounts ? facts.accounts[0] : QString(),
                                    accounts ? facts.accounts[0] : QStringLiteral("ola"));
    m_b = std::make_unique<Machine>(
        QStringLiteral("maskin-b"), machines + QStringLiteral("b/"), facts.throughB + caseName + QLatin1Char('/'),
        accounts ? facts.accounts[1] : QString(), accounts ? facts.accounts[1] : QStringLiteral("kari"));
    QString why;
    QVERIFY2(m_a->boot(why) && m_b->boot(why), qPrintable(why));

    m_encrypted = encrypted;
    if (!encrypted) {
        m_ready = true;
        return;
    }
    Run run = m_a->cli({QStringLiteral("--passfrase-fd"), QStringLiteral("3"), QStringLiteral("krypter")}, {}, true);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = m_b->cli({QStringLiteral("--passfrase-fd"), QStringLiteral("3"), QStringLiteral("nokkel")}, {}, true);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QString key = run.out.trimmed();
    run = m_a->cli({QStringLiteral("--passfrase-fd"), QStringLiteral("3"), QStringLiteral("gi-tilgang"), key,
                    QStringLiteral("--navn"), m_b->person(), QStringLiteral("--ja")},
                   {}, true);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    m_ready = true;
}

QMap<int, QString> TestFileServer::listOn(const Machine &m)
{
    QStringList arguments{QStringLiteral("liste")};
    if (m_encrypted)
        arguments = QStringList{QStringLiteral("--passfrase-fd"), QStringLiteral("3")} + arguments;
    const Run run = m.cli(arguments, {}, m_encrypted);
    if (run.exitCode != 0)
        qWarning("liste on %s: exit %d: %s", qPrintable(m.name()), run.exitCode, qPrintable(run.err));
    return run.exitCode == 0 ? listed(run.out) : QMap<int, QString>();
}

// ---------------------------------------------------------------------------------------------

void TestFileServer::fortyAtOnceFromTwoMachinesGetFortyNumbers_data() { shareRows(true); }

void TestFileServer::fortyAtOnceFromTwoMachinesGetFortyNumbers()
{
    QFETCH(int, share);
    QFETCH(bool, encrypted);
    setUpWorld(Share(share), encrypted);
    if (!m_ready)
        return;

    const QString go = m_env->root() + QStringLiteral("start");
    QStringList arguments{QStringLiteral("ny")};
    if (encrypted)
        arguments = QStringList{QStringLiteral("--passfrase-fd"), QStringLiteral("3")} + arguments;
    struct Started {
        QString text;
        std::unique_ptr<ChildProcess> process;
    };
    std::vector<Started> started;
    for (int i = 0; i < 20; ++i) {
        for (const Machine *m : {m_a.get(), m_b.get()}) {
            Started one{QStringLiteral("%1-passord-%2").arg(m->name()).arg(i), std::make_unique<ChildProcess>()};
            m->start(*one.process, QStringLiteral(KODESKRIN_CLI), arguments, one.text.toUtf8() + '\n', encrypted, go);
            started.push_back(std::move(one));
        }
    }
    writeBytes(go, "go");

    QMap<int, QString> printed;
    for (Started &one : started) {
        const Run run = finish(*one.process, 120000);
        QVERIFY2(run.exitCode == 0,
                 qPrintable(QStringLiteral("%1: exit %2: %3").arg(one.text).arg(run.exitCode).arg(run.err)));
        bool isNumber = false;
        const int number = run.out.trimmed().toInt(&isNumber);
        QVERIFY2(isNumber, qPrintable(run.out));
        QVERIFY2(!printed.contains(number),
                 qPrintable(
                     QStringLiteral("%1 and %2 both got number %3").arg(printed.value(number), one.text).arg(number)));
        printed.insert(number, one.text);
    }
    QCOMPARE(printed.size(), 40);

    // Each password is in the list under the number it was given, and nothing else is.
    const QString wrong = differences(listOn(*m_a), printed);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    // Both machines' log lines reached the one log, each number once.
    TextFile log;
    QCOMPARE(readTextFile(m_dataFolder + QStringLiteral("kodeskrin_2.log"), log), 0);
    static const QRegularExpression created(QStringLiteral("Nytt passord \\[(\\d+)\\]: opprettet av (\\S+)$"));
    QMap<int, QString> logged;
    for (const QString &line : std::as_const(log.lines)) {
        const QRegularExpressionMatch match = created.match(line);
        if (match.hasMatch())
            logged.insert(match.captured(1).toInt(), match.captured(2));
    }
    QStringList unlogged;
    for (auto it = printed.cbegin(); it != printed.cend(); ++it) {
        const QString person = (it.value().startsWith(m_a->name()) ? m_a : m_b)->person();
        if (logged.value(it.key()) != person)
            unlogged.append(QStringLiteral("nr. %1 by %2").arg(it.key()).arg(person));
    }
    QVERIFY2(unlogged.isEmpty(),
             qPrintable(QStringLiteral("the log lacks the creation of ") + unlogged.join(QStringLiteral(", "))));
    QCOMPARE(log.lines.filter(QStringLiteral("Nytt passord")).size(), 40);
}

void TestFileServer::holderKilledInTheMiddleIsTakenOverAndNothingConfirmedIsLost_data()
{
    QTest::addColumn<int>("share");
    QTest::addColumn<bool>("wholeMachine");
    for (Share share : {Share::Samba, Share::Ssh, Share::Group}) {
        QTest::addRow("%s, the holder killed", shareName(share)) << int(share) << false;
        QTest::addRow("%s, the holder's machine gone", shareName(share)) << int(share) << true;
    }
}

void TestFileServer::holderKilledInTheMiddleIsTakenOverAndNothingConfirmedIsLost()
{
    QFETCH(int, share);
    QFETCH(bool, wholeMachine);
    setUpWorld(Share(share), false);
    if (!m_ready)
        return;
    if (wholeMachine && !m_a->ownNamespaces())
        QSKIP("No namespaces may be made here, so a machine cannot go away whole.");

    // What each machine was told is in the list.
    Run run = m_a->cli({QStringLiteral("ny")}, "bekreftet-a\n");
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("1\n"));
    run = m_b->cli({QStringLiteral("ny")}, "bekreftet-b\n");
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("2\n"));

    // A copy on the first machine stops in the middle of writing the list, under its lock.
    ChildProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_a->start(holder, QStringLiteral(KODESKRIN_LIST_CHILD),
               {QStringLiteral("append-and-stop"), m_a->listPath(), QStringLiteral("uferdig")});
    QVERIFY2(holder.waitForReadyRead(30000), "the holder never came to write the list");
    QCOMPARE(holder.readLine(), QByteArray("skriver\n"));
    const qint64 holderPid = m_a->programPid(holder);
    QVERIFY(m_a->waitUntilStopped(holder, holderPid));

    QElapsedTimer sinceKill;
    sinceKill.start();
    if (wholeMachine)
        m_a->powerOff();
    else
        QCOMPARE(::kill(static_cast<pid_t>(holderPid), SIGKILL), 0);
    continueLauncher(holder);
    QVERIFY(holder.waitForFinished(10000));

    ChildProcess after;
    m_b->start(after, QStringLiteral(KODESKRIN_CLI),
               {QStringLiteral("--vent"), QStringLiteral("30"), QStringLiteral("ny")}, "etter\n");
    run = finish(after, int(std::max<qint64>(10000 - sinceKill.elapsed(), 1)));
    QVERIFY2(run.exitCode == 0,
             qPrintable(QStringLiteral("the other machine's change did not land within 10 s of the kill: exit %1: %2")
                            .arg(run.exitCode)
                            .arg(run.err)));

    qInfo("taken over %lld ms after the kill", static_cast<long long>(sinceKill.elapsed()));

    // Nothing confirmed is lost, the list reads whole, and the killed change is there whole or not at all.
    const QMap<int, QString> lines = listOn(*m_b);
    QCOMPARE(lines.value(1), QStringLiteral("bekreftet-a"));
    QCOMPARE(lines.value(2), QStringLiteral("bekreftet-b"));
    const int number = run.out.trimmed().toInt();
    QCOMPARE(lines.value(number), QStringLiteral("etter"));
    QCOMPARE(lines.lastKey(), number);
    if (lines.size() == 4)
        QCOMPARE(lines.value(3), QStringLiteral("uferdig"));
    else
        QCOMPARE(lines.size(), 3);
}

void TestFileServer::stoppedHolderIsWaitedForNotOverrun_data() { shareRows(false); }

void TestFileServer::stoppedHolderIsWaitedForNotOverrun()
{
    QFETCH(int, share);
    setUpWorld(Share(share), false);
    if (!m_ready)
        return;
    const Run first = m_a->cli({QStringLiteral("ny")}, "først\n");
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));

    ChildProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_a->start(holder, QStringLiteral(KODESKRIN_LIST_CHILD),
               {QStringLiteral("append-and-stop"), m_a->listPath(), QStringLiteral("holderens")});
    QVERIFY2(holder.waitForReadyRead(30000), "the holder never came to write the list");
    QCOMPARE(holder.readLine(), QByteArray("skriver\n"));
    const qint64 holderPid = m_a->programPid(holder);
    QVERIFY(m_a->waitUntilStopped(holder, holderPid));

    // Thirty seconds stopped (a machine that sleeps, a debugger): the other machine waits.
    ChildProcess waiting;
    m_b->start(waiting, QStringLiteral(KODESKRIN_CLI),
               {QStringLiteral("--vent"), QStringLiteral("60"), QStringLiteral("ny")}, "venterens\n");
    if (waiting.waitForFinished(30000)) {
        const Run early = finish(waiting);
        QFAIL(qPrintable(QStringLiteral("the change did not wait for the stopped holder: exit %1, number %2: %3")
                             .arg(early.exitCode)
                             .arg(early.out.trimmed(), early.err)));
    }
    QCOMPARE(::kill(static_cast<pid_t>(holderPid), SIGCONT), 0);
    continueLauncher(holder);
    const Run held = finish(holder, 30000);
    QCOMPARE(held.exitCode, 0);
    QCOMPARE(held.out, QStringLiteral("ok\n"));
    const Run run = finish(waiting, 60000);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // It said whom it waited for.
    QVERIFY2(run.err.contains(QStringLiteral("Venter")), qPrintable(run.err));
    if (m_a->ownNamespaces())
        QVERIFY2(run.err.contains(m_a->name()), qPrintable(run.err));

    const QMap<int, QString> lines = listOn(*m_b);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.value(1), QStringLiteral("først"));
    QCOMPARE(lines.value(2), QStringLiteral("holderens"));
    QCOMPARE(run.out, QStringLiteral("3\n"));
    QCOMPARE(lines.value(3), QStringLiteral("venterens"));
}

void TestFileServer::openCopySeesTheOtherMachinesChange_data() { shareRows(false); }

void TestFileServer::openCopySeesTheOtherMachinesChange()
{
    QFETCH(int, share);
    setUpWorld(Share(share), false);
    if (!m_ready)
        return;
    const Run first = m_a->cli({QStringLiteral("ny")}, "først\n");
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));

    // A copy of the list open on the second machine, as a window keeps it.
    ChildProcess watcher;
    watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_b->start(watcher, QStringLiteral(KODESKRIN_LIST_CHILD), {QStringLiteral("watch"), m_b->listPath()});
    QVERIFY2(watcher.waitForReadyRead(30000), "the copy on the second machine did not open the list");
    QCOMPARE(watcher.readLine(), QByteArray("1\tførst\n"));
    // Its own opening (the lock it takes, seen by the file watcher of its own mount) may still
    // bring it a look at the file a moment later: the other machine's change comes after that.
    QTest::qWait(1000);

    const Run run = m_a->cli({QStringLiteral("ny")}, "fra maskin a\n");
    QCOMPARE(run.exitCode, 0);
    QElapsedTimer since;
    since.start();
    QByteArray seen;
    while (!seen.contains("2\tfra maskin a\n") && since.elapsed() < 3000)
        if (watcher.waitForReadyRead(int(std::max<qint64>(3000 - since.elapsed(), 1))))
            seen += watcher.readAll();
    if (seen.contains("2\tfra maskin a\n"))
        qInfo("shown %lld ms after the change", static_cast<long long>(since.elapsed()));
    watcher.kill();
    watcher.waitForFinished();
    QVERIFY2(
        seen.contains("2\tfra maskin a\n"),
        qPrintable(QStringLiteral("the open copy did not show the other machine's password within 3 s (it said: %1)")
                       .arg(QString::fromUtf8(seen))));
}

void TestFileServer::groupFolderFilesBelongToTheGroup_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("plain list") << false;
    QTest::newRow("encrypted list") << true;
}

void TestFileServer::groupFolderFilesBelongToTheGroup()
{
    QFETCH(bool, encrypted);
    setUpWorld(Share::Group, encrypted);
    if (!m_ready)
        return;
    struct stat folder = {};
    QCOMPARE(::stat(QFile::encodeName(m_dataFolder).constData(), &folder), 0);
    // Every file the program made in the group's folder: read-write for the group, nothing for others.
    const auto checkFiles = [&] {
        QStringList wrong;
        const QFileInfoList files =
            QDir(m_dataFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &file : files) {
            struct stat st = {};
            if (::lstat(QFile::encodeName(file.filePath()).constData(), &st) != 0)
                continue; // gone meanwhile
            if ((st.st_mode & 07777) != 0660 || st.st_gid != folder.st_gid)
                wrong.append(QStringLiteral("%1 %2 %3")
                                 .arg(QString::number(st.st_mode & 07777, 8), file.group(), file.fileName()));
        }
        return wrong.join(QStringLiteral(", "));
    };
    const QStringList secret =
        encrypted ? QStringList{QStringLiteral("--passfrase-fd"), QStringLiteral("3")} : QStringList();

    Run run = m_a->cli(secret + QStringList{QStringLiteral("ny")}, "olas\n", encrypted);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("1\n"));
    QVERIFY(!QDir(m_dataFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // What the first account made, told when the second cannot reach it and checked at the end.
    const QString madeByTheFirst = checkFiles();
    const QString modes =
        madeByTheFirst.isEmpty() ? QString() : QStringLiteral(" (made by the first: %1)").arg(madeByTheFirst);

    // The second account reads and changes what the first made, and the first sees it.
    QString differ = differences(listOn(*m_b), {{1, QStringLiteral("olas")}});
    QVERIFY2(differ.isEmpty(), qPrintable(differ + modes));
    run = m_b->cli(secret + QStringList{QStringLiteral("ny")}, "karis\n", encrypted);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err + modes));
    QCOMPARE(run.out, QStringLiteral("2\n"));
    run = m_b->cli(secret + QStringList{QStringLiteral("endre"), QStringLiteral("1")}, "endret av kari\n", encrypted);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err + modes));
    differ = differences(listOn(*m_a), {{1, QStringLiteral("endret av kari")}, {2, QStringLiteral("karis")}});
    QVERIFY2(differ.isEmpty(), qPrintable(differ));

    QVERIFY2(madeByTheFirst.isEmpty(), qPrintable(QStringLiteral("not the group's (0660) alone: ") + madeByTheFirst));
    const QString wrong = checkFiles();
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("not the group's (0660) alone: ") + wrong));
}

QTEST_GUILESS_MAIN(TestFileServer)
#include "test_fileserver.moc"
