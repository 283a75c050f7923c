// The change lock that copies on several machines share: a holder that dies is taken over, one
// that is only slow or stopped is not, and what the lock and the files beside it are made as in a
// folder that a group shares.
#include "env/eventlog.h"
#include "env/filelock.h"
#include "env/settings.h"
#include "env/textlines.h"
#include "platform/lockfile.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind { System, Renewed };

// A copy of the program that takes the lock of a file and holds it until it is killed.
class LockHolder {
public:
    LockHolder(const QString &path, Kind kind)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (kind == Kind::Renewed) {
            environment.insert(QStringLiteral("KODESKRIN_RENEWED_LOCK"), QStringLiteral("1"));
            environment.insert(QStringLiteral("KODESKRIN_LOCK_RENEW_MS"), QStringLiteral("200"));
        }
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KODESKRIN_WRITE_CHILD), {QStringLiteral("lock"), path});
    }
    ~LockHolder()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT);
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    bool holds()
    {
        while (!m_said.contains("låst\n")) {
            if (!m_process.waitForReadyRead(30000))
                return false;
            m_said += m_process.readAllStandardOutput();
        }
        return true;
    }
    qint64 pid() const { return m_process.processId(); }
    void signal(int number) { ::kill(static_cast<pid_t>(pid()), number); }
    bool kill()
    {
        m_process.kill();
        return m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
    QByteArray m_said;
};

unsigned modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

unsigned groupOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_gid : 0;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestFileLock : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void killedHolderIsTakenOverAtOnce_data();
    void killedHolderIsTakenOverAtOnce();
    void stoppedHolderIsNotOverrun_data();
    void stoppedHolderIsNotOverrun();
    void renewedLockNobodyRenewsIsTakenOver();
    void filesInAGroupFolderAreTheGroups_data();
    void filesInAGroupFolderAreTheGroups();

private:
    void setKind(Kind kind) { platform::setLockKindForTests(kind == Kind::Renewed ? 1 : 0); }
    QString file() const { return m_env->root() + QStringLiteral("liste.txt"); }

    std::unique_ptr<TestEnvironment> m_env;
};

void TestFileLock::init()
{
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    LoggingEnabled = true;
}

void TestFileLock::cleanup()
{
    platform::setLockKindForTests(-1);
    FileChangeLock::setTimingForTests(25000, 8000);
    m_env.reset();
}

void TestFileLock::killedHolderIsTakenOverAtOnce_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("system lock") << Kind::System;
    QTest::newRow("renewed lock file") << Kind::Renewed;
}

void TestFileLock::killedHolderIsTakenOverAtOnce()
{
    QFETCH(Kind, kind);
    setKind(kind);
    // Never old enough to count as abandoned: only the holder's death frees it.
    FileChangeLock::setTimingForTests(10000, 3600000);
    LockHolder holder(file(), kind);
    QVERIFY(holder.holds());
    const qint64 deadPid = holder.pid();
    QVERIFY(holder.kill());

    const FileChangeLock lock(file());
    QCOMPARE(lock.error(), 0);
    if (kind == Kind::System) {
        // The words the dead holder left say who it was.
        const QStringList takenOver = LogLines.filter(QStringLiteral("er tatt over"));
        QCOMPARE(takenOver.size(), 1);
        QVERIFY2(takenOver.first().contains(QStringLiteral("%1 på maskinen %2 (prosess %3)")
                                                .arg(UserAtDomain(), QSysInfo::machineHostName())
                                                .arg(deadPid)),
                 qPrintable(takenOver.first()));
    }
}

void TestFileLock::stoppedHolderIsNotOverrun_data() { killedHolderIsTakenOverAtOnce_data(); }

void TestFileLock::stoppedHolderIsNotOverrun()
{
    QFETCH(Kind, kind);
    setKind(kind);
    // The wait outlasts the time after which a lock nobody renews counts as abandoned many times.
    FileChangeLock::setTimingForTests(3000, 600);
    LockHolder holder(file(), kind);
    QVERIFY(holder.holds());
    holder.signal(SIGSTOP);

    const FileChangeLock lock(file());
    QCOMPARE(lock.error(), EWOULDBLOCK);
    QCOMPARE(lock.holder().user, UserAtDomain());
    QCOMPARE(lock.holder().machine, QSysInfo::machineHostName());
    QCOMPARE(lock.holder().pid, holder.pid());
    QVERIFY(LogLines.filter(QStringLiteral("er tatt over")).isEmpty());
    holder.signal(SIGCONT);
}

void TestFileLock::renewedLockNobodyRenewsIsTakenOver()
{
    // A machine that went away (or a holder killed with its keeper): the file stays as it was.
    setKind(Kind::Renewed);
    FileChangeLock::setTimingForTests(10000, 500);
    const QString lockPath = FileChangeLock::lockPathFor(file());
    QFile planted(lockPath);
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write("fornyet 0000000007\nbruker kari@FIRMA\nmaskin pc-17\nprosess 4711\n");
    planted.close();

    {
        const FileChangeLock lock(file());
        QCOMPARE(lock.error(), 0);
        // Held: the lock file names this process now.
        QFile held(lockPath);
        QVERIFY(held.open(QIODevice::ReadOnly));
        QVERIFY(held.readAll().contains("prosess " + QByteArray::number(QCoreApplication::applicationPid())));
    }
    QVERIFY(!QFile::exists(lockPath));
    const QStringList takenOver = LogLines.filter(QStringLiteral("er tatt over"));
    QCOMPARE(takenOver.size(), 1);
    QVERIFY2(takenOver.first().contains(QStringLiteral("kari@FIRMA på maskinen pc-17 (prosess 4711)")),
             qPrintable(takenOver.first()));
}

void TestFileLock::filesInAGroupFolderAreTheGroups_data()
{
    QTest::addColumn<unsigned>("folderMode");
    QTest::addColumn<bool>("groupShares");
    QTest::newRow("private folder") << 0700u << false;
    QTest::newRow("setgid group folder") << 02770u << true;
    QTest::newRow("group-writable folder") << 0770u << true;
}

void TestFileLock::filesInAGroupFolderAreTheGroups()
{
    QFETCH(unsigned, folderMode);
    QFETCH(bool, groupShares);
    if (::geteuid() != 0)
        QSKIP("giving a folder another group needs the administrator's rights");
    const QString folder = m_env->root() + QStringLiteral("felles/");
    QVERIFY(QDir().mkpath(folder));
    constexpr gid_t group = 4242;
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), static_cast<uid_t>(-1), group), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), folderMode), 0);

    const QString list = folder + QStringLiteral("passordliste.txt");
    const QString personal = folder + QStringLiteral("egen.nokkel");
    QCOMPARE(writeWholeFile(list, "liste", FilePrivacy::FolderGroup), 0);
    QCOMPARE(writeWholeFile(personal, "hemmelig", FilePrivacy::OwnerOnly), 0);
    // A file that is there already is replaced by the same rule, whoever made it before.
    QCOMPARE(::chmod(QFile::encodeName(list).constData(), 0644), 0);
    QCOMPARE(writeWholeFile(list, "liste 2", FilePrivacy::FolderGroup), 0);

    QCOMPARE(modeOf(list), groupShares ? 0660u : 0600u);
    if (groupShares)
        QCOMPARE(groupOf(list), static_cast<unsigned>(group));
    QCOMPARE(modeOf(personal), 0600u);
    // A file made as the umask says elsewhere (the log), also one that was there before.
    const QString log = folder + QStringLiteral("kodeskrin_2.log");
    QCOMPARE(writeWholeFile(log, "logg", FilePrivacy::Shared), 0);
    QCOMPARE(::chmod(QFile::encodeName(log).constData(), 0644), 0);
    QCOMPARE(writeWholeFile(log, "logg 2", FilePrivacy::Shared), 0);
    QCOMPARE(modeOf(log), groupShares ? 0660u : 0644u);

    // The lock file, while held (a renewed one stays while it is held).
    setKind(Kind::Renewed);
    const FileChangeLock lock(list);
    QCOMPARE(lock.error(), 0);
    QCOMPARE(modeOf(FileChangeLock::lockPathFor(list)), groupShares ? 0660u : 0600u);
}

QTEST_GUILESS_MAIN(TestFileLock)
#include "test_filelock.moc"
