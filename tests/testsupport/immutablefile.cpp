/*
 * Sets the file system's immutable flag on one file in the constructor and clears it in the
 * destructor, provided that setting it succeeded.
 */
#include "testsupport/immutablefile.h"

#include <QFile>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

ImmutableFile::ImmutableFile(const QString &path) : m_path(QFile::encodeName(path)) { m_set = setFlag(true); }

ImmutableFile::~ImmutableFile()
{
    if (m_set)
        setFlag(false);
}

bool ImmutableFile::setFlag(bool on) const
{
    const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first, so that the file's other flags survive the write.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}
