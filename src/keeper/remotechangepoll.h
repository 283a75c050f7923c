#pragma once
// Sees the changes that other machines make to a few files on a file system whose changes the
// file watcher does not report (a network or FUSE file system): every two seconds one stat of
// each file, and a signal only when what it shows differs from what the look before saw. The
// files themselves are never opened here.
#include "platform/atomicwrite.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

class QTimer;

class RemoteChangePoll : public QObject {
    Q_OBJECT
public:
    explicit RemoteChangePoll(QObject *parent = nullptr);

    // Looks at `paths` from now on; what they show now counts as seen. The same paths again change
    // nothing; none stop the looking.
    void follow(const QStringList &paths);
    void stop() { follow({}); }
    bool isActive() const;
    // Asked before every look: while it answers false the files are not looked at, and the next
    // round tries again (what changed meanwhile is still seen then).
    void setMayLook(std::function<bool()> mayLook) { m_mayLook = std::move(mayLook); }

signals:
    // A file's identity differs from the last look: it was written, replaced, made or removed.
    void changed();

private:
    void look();

    QTimer *m_timer = nullptr;
    QStringList m_paths;
    std::vector<platform::FileIdentity> m_seen;
    std::function<bool()> m_mayLook;
};
