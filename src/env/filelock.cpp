#include "env/filelock.h"

#include "env/eventlog.h"
#include "env/settings.h"
#include "env/textlines.h"
#include "platform/lockfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

// A renewed lock file is renewed every two seconds while its holder lives; one seen unchanged for
// this long belongs to a copy that died with its keeper, or to a machine that went away.
int g_staleMs = 8000;
int g_waitMs = 25000;
// How long a plain wait sleeps between two looks at the lock.
constexpr int plainPollMs = 50;

FileLockWaitFactory g_waitFactory;
QThread *g_waitThread = nullptr;

// One line of the lock file's words: what the user, the machine or the program are called must not
// make two lines of it.
QByteArray oneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line)
        if (c == u'\n' || c == u'\r')
            c = u' ';
    return line.toUtf8();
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

QByteArray FileLockHolder::toLockFileText() const
{
    return "bruker " + oneLine(user) + "\nmaskin " + oneLine(machine) + "\nprosess " + QByteArray::number(pid) +
           "\nprogram " + oneLine(program) + "\nsiden " + oneLine(since) + '\n';
}

FileLockHolder FileLockHolder::fromLockFileText(const QByteArray &text)
{
    FileLockHolder holder;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank <= 0)
            continue;
        const QByteArray key = line.left(blank);
        const QString value = QString::fromUtf8(line.mid(blank + 1)).trimmed();
        if (key == "bruker")
            holder.user = value;
        else if (key == "maskin")
            holder.machine = value;
        else if (key == "prosess")
            holder.pid = value.toLongLong();
        else if (key == "program")
            holder.program = value;
        else if (key == "siden")
            holder.since = value;
    }
    return holder;
}

FileLockHolder FileLockHolder::thisProcess()
{
    FileLockHolder holder;
    holder.user = UserAtDomain();
    holder.machine = QSysInfo::machineHostName();
    holder.pid = QCoreApplication::applicationPid();
    if (QCoreApplication::instance())
        holder.program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    holder.since = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    return holder;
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

FileChangeLock::FileChangeLock(const QString &path, Waiting waiting)
{
    // A lock not taken says why in m_error (a missing folder: ENOENT, a file in its place: ENOTDIR).
    if (waitFor(path, waiting))
        removeLeftoverWrites(path); // what earlier writes of the file that were cut off left beside it
}

bool FileChangeLock::waitFor(const QString &path, Waiting waiting)
{
    const std::string lockPath = QFile::encodeName(lockPathFor(path)).toStdString();
    platform::LockPlace place = platform::lockPlaceFor(lockPath, platform::FileAccess::FolderGroup);
    const std::string ours = FileLockHolder::thisProcess().toLockFileText().toStdString();
    std::unique_ptr<FileLockWait> wait;
    QElapsedTimer waited;
    waited.start();
    // A renewed lock file as last seen, and for how long it has been seen so.
    std::optional<std::string> watched;
    QElapsedTimer watchedFor;
    for (;;) {
        platform::LockAttempt attempt = platform::tryLockFile(lockPath, place, ours);
        if (attempt.error == ENOLCK && place.kind == platform::LockKind::SystemLock) {
            place.kind = platform::LockKind::RenewedFile; // the file system keeps no locks there
            continue;
        }
        if (attempt.error == 0) {
            m_held = std::move(attempt.held);
            m_holder = {};
            // Words left in a system lock's file whose lock was free: its holder died holding it.
            const FileLockHolder before = FileLockHolder::fromLockFileText(QByteArray::fromStdString(attempt.content));
            if (!before.machine.isEmpty())
                noteTakeOver(path, before);
            return true;
        }
        if (attempt.error != EWOULDBLOCK) {
            m_error = attempt.error;
            return false;
        }
        m_holder = FileLockHolder::fromLockFileText(QByteArray::fromStdString(attempt.content));
        if (waiting == Waiting::None) {
            m_error = EWOULDBLOCK;
            return false;
        }
        if (place.kind == platform::LockKind::RenewedFile) {
            if (!watched || *watched != attempt.content) {
                watched = attempt.content;
                watchedFor.start();
            } else if (watchedFor.elapsed() >= g_staleMs && platform::takeOverAbandonedLockFile(lockPath, *watched)) {
                noteTakeOver(path, m_holder);
                watched.reset();
                continue;
            }
        }
        const int soFar = static_cast<int>(waited.elapsed());
        if (soFar >= g_waitMs) {
            m_error = EWOULDBLOCK;
            return false;
        }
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

FileChangeLock::~FileChangeLock() = default;
