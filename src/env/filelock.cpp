#include "env/filelock.h"

#include "env/eventlog.h"
#include "env/textlines.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>

namespace {

// One change of a million-line list takes well under a second; a lock older than this that its
// owner has not removed belongs to a copy that stopped in the middle (or to a machine that went
// away).
int g_staleMs = 20000;
int g_waitMs = 25000;
// How long a plain wait sleeps between two looks at the lock.
constexpr int plainPollMs = 50;

FileLockWaitFactory g_waitFactory;
QThread *g_waitThread = nullptr;

bool processAlive(qint64 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// Whether the lock is about to be taken over as abandoned, by the same rules the lock file itself
// applies: its process is gone from this machine, or nobody has renewed it for the stale time.
bool looksAbandoned(const QString &lockPath, const FileLockHolder &holder, int staleMs)
{
    if (holder.machine == QSysInfo::machineHostName() && holder.pid > 0 && !processAlive(holder.pid))
        return true;
    const QFileInfo file(lockPath);
    return staleMs > 0 && file.exists() && file.lastModified().msecsTo(QDateTime::currentDateTime()) > staleMs;
}

// Who holds the lock file `lockPath`, as it tells.
FileLockHolder holderOfLockFile(const QString &lockPath)
{
    FileLockHolder holder;
    QString application;
    if (!QLockFile(lockPath).getLockInfo(&holder.pid, &holder.machine, &application))
        return holder;
    holder.user = QFileInfo(lockPath).owner();
    return holder;
}

} // namespace

QString FileLockHolder::description() const
{
    if (machine.isEmpty())
        return user;
    if (user.isEmpty())
        return QStringLiteral("et annet program på maskinen %1").arg(machine);
    return QStringLiteral("%1 på maskinen %2").arg(user, machine);
}

// A file reached through a symbolic link is guarded by its target's lock, so that every copy
// agrees on one lock whichever way it reaches the file.
QString FileChangeLock::lockPathFor(const QString &path) { return fileWrittenFor(path) + QStringLiteral(".lock"); }

void FileChangeLock::setTimingForTests(int waitMs, int staleMs)
{
    g_waitMs = waitMs;
    g_staleMs = staleMs;
}

void FileChangeLock::setWaitFactory(FileLockWaitFactory factory)
{
    g_waitFactory = std::move(factory);
    g_waitThread = g_waitFactory ? QThread::currentThread() : nullptr;
}

void FileChangeLock::setWaitLimit(int waitMs) { g_waitMs = waitMs; }

FileLockHolder FileChangeLock::holderOf(const QString &path) { return holderOfLockFile(lockPathFor(path)); }

FileChangeLock::FileChangeLock(const QString &path, Waiting waiting)
    : m_lock(std::make_unique<QLockFile>(lockPathFor(path)))
{
    // A lock that is only looked at, never waited for, is taken over only from a copy that died
    // on this machine: another machine's copy may merely be slow.
    m_lock->setStaleLockTime(waiting == Waiting::None ? 0 : g_staleMs);
    if (waitFor(path, waiting)) {
        removeLeftoverWrites(path); // what earlier writes of the file that were cut off left beside it
        return;
    }
    if (m_error != 0)
        return;
    const QFileInfo folder(QFileInfo(m_lock->fileName()).absolutePath());
    if (!folder.exists()) {
        m_error = ENOENT;
        return;
    }
    if (!folder.isDir()) {
        m_error = ENOTDIR;
        return;
    }
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        m_error = EWOULDBLOCK;
        break;
    case QLockFile::PermissionError:
        m_error = EACCES;
        break;
    default:
        m_error = errno ? errno : EIO;
        break;
    }
}

bool FileChangeLock::waitFor(const QString &path, Waiting waiting)
{
    const QString lockPath = m_lock->fileName();
    std::unique_ptr<FileLockWait> wait;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Who holds it is read before each try, so that a lock taken over can be named in the log.
        const FileLockHolder seen = QFileInfo::exists(lockPath) ? holderOfLockFile(lockPath) : FileLockHolder();
        const bool abandoned = !seen.machine.isEmpty() && looksAbandoned(lockPath, seen, m_lock->staleLockTime());
        if (m_lock->tryLock(0)) {
            if (abandoned)
                noteTakeOver(path, seen);
            m_holder = {};
            return true;
        }
        m_holder = seen;
        // Only another copy's lock is worth waiting for; no right to make the lock file is final.
        if (m_lock->error() != QLockFile::LockFailedError || waiting == Waiting::None)
            return false;
        const int soFar = static_cast<int>(waited.elapsed());
        if (soFar >= g_waitMs)
            return false;
        if (!wait && g_waitFactory && QThread::currentThread() == g_waitThread)
            wait = g_waitFactory(path);
        if (wait) {
            if (!wait->keepWaiting(m_holder, soFar)) {
                m_error = ECANCELED;
                return false;
            }
        } else {
            QThread::msleep(static_cast<unsigned long>(std::min(plainPollMs, g_waitMs - soFar)));
        }
    }
}

void FileChangeLock::noteTakeOver(const QString &path, const FileLockHolder &before)
{
    WriteLogLine(QStringLiteral("ADVARSEL: Låsen på %1 var forlatt av %2 (prosess %3) og er tatt over.")
                     .arg(path, before.description(), QString::number(before.pid)));
}

FileChangeLock::~FileChangeLock()
{
    if (m_error == 0)
        m_lock->unlock();
}
