#include "env/filelock.h"

#include <QFileInfo>
#include <cerrno>

namespace {

// One change of a million-line list takes well under a second; a lock older than this that its
// owner has not removed belongs to a copy that stopped in the middle (or to a machine that went
// away).
int g_staleMs = 20000;
int g_waitMs = 25000;

} // namespace

QString FileChangeLock::lockPathFor(const QString &path) { return path + QStringLiteral(".lock"); }

void FileChangeLock::setTimingForTests(int waitMs, int staleMs)
{
    g_waitMs = waitMs;
    g_staleMs = staleMs;
}

FileChangeLock::FileChangeLock(const QString &path) : m_lock(std::make_unique<QLockFile>(lockPathFor(path)))
{
    m_lock->setStaleLockTime(g_staleMs);
    if (m_lock->tryLock(g_waitMs))
        return;
    const QFileInfo folder(QFileInfo(lockPathFor(path)).absolutePath());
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

FileChangeLock::~FileChangeLock()
{
    if (m_error == 0)
        m_lock->unlock();
}
