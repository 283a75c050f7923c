#pragma once
#include <QByteArray>
#include <QString>

// A file no one may change or delete, root included: the file system's immutable flag. Taken off
// again when the guard goes, so that the test's folder can be removed. Tests run as root, where
// the mode bits alone stop nothing.
class ImmutableFile {
public:
    explicit ImmutableFile(const QString &path);
    ~ImmutableFile();
    ImmutableFile(const ImmutableFile &) = delete;
    ImmutableFile &operator=(const ImmutableFile &) = delete;

    // False when the file system cannot set the flag (the test then has nothing to show).
    bool isSet() const { return m_set; }

private:
    bool setFlag(bool on) const;

    QByteArray m_path;
    bool m_set = false;
};
