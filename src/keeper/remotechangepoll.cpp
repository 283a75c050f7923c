/*
 * Finds changes by comparing file identities: follow() takes a baseline and starts the timer, each
 * timeout runs look(), and look() moves the baseline forward and emits changed() when the
 * identities differ.
 */
#include "keeper/remotechangepoll.h"

#include <QFile>
#include <QTimer>

namespace {

// Another machine's change shows within three seconds: two seconds between looks, and the reading.
constexpr int remotePollIntervalMs = 2000;

std::vector<platform::FileIdentity> identitiesOf(const QStringList &paths)
{
    std::vector<platform::FileIdentity> identities;
    identities.reserve(paths.size());
    for (const QString &path : paths)
        identities.push_back(platform::fileIdentity(QFile::encodeName(path).toStdString()));
    return identities;
}

} // namespace

RemoteChangePoll::RemoteChangePoll(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &RemoteChangePoll::look);
}

bool RemoteChangePoll::isActive() const { return m_timer->isActive(); }

void RemoteChangePoll::follow(const QStringList &paths)
{
    if (paths.isEmpty()) {
        m_timer->stop();
        m_paths.clear();
        m_seen.clear();
        return;
    }
    // The baseline is kept here on purpose: taking it anew would swallow a change made since the
    // last look.
    if (paths == m_paths && m_timer->isActive())
        return;
    m_paths = paths;
    m_seen = identitiesOf(paths);
    m_timer->start(remotePollIntervalMs);
}

void RemoteChangePoll::look()
{
    if (m_mayLook && !m_mayLook())
        return;
    std::vector<platform::FileIdentity> now = identitiesOf(m_paths);
    if (now == m_seen)
        return;
    // Stored before the signal, since a slot may call follow() and set a baseline of its own.
    m_seen = std::move(now);
    emit changed();
}
