#pragma once
// A small file system of its own at a folder, so that a test can fill it up and see what a full
// disk does. Mounting needs root; where it is refused, mounted() is false and the test skips.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <cstdio>

class TmpfsMount {
public:
    TmpfsMount(const QString &folder, const QString &size) : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=") + size, QStringLiteral("tmpfs"), folder}) == 0;
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder});
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool mounted() const { return m_mounted; }

    // Writes the file `path` until the file system is full.
    static void fillUp(const QString &path)
    {
        std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
        if (!file)
            return;
        const QByteArray block(4096, 'x');
        while (std::fwrite(block.constData(), 1, block.size(), file) == size_t(block.size()) &&
               std::fflush(file) == 0) {
        }
        std::fclose(file);
    }

private:
    QString m_folder;
    bool m_mounted = false;
};
