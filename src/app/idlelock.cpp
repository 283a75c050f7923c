#include "app/idlelock.h"

#include "env/settingkeys.h"
#include "keeper/sharedpasswordlist.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace {

int g_idleMinuteMs = 60 * 1000;
// The longest idle wait a timer holds (its interval is an int of milliseconds).
constexpr int longestIdleMinutes = 35000;

// Starts the idle lock's wait anew at every key and mouse use anywhere in the program.
class IdleWatch : public QObject {
public:
    IdleWatch(QTimer *timer, QObject *parent) : QObject(parent), m_timer(timer) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!m_timer->isActive())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            m_timer->start();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QTimer *m_timer;
};

} // namespace

int IdleLockMinutes()
{
    const qint32 minutes = SettingNumber(Setting::LockAfterMinutes);
    return std::clamp(minutes, 0, longestIdleMinutes);
}

void IdleLock::setMinuteForTests(int ms) { g_idleMinuteMs = ms; }

IdleLock::IdleLock(SharedPasswordList *list, std::function<bool()> busy, std::function<void()> lock, QObject *parent)
    : QObject(parent), m_list(list), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this, busy = std::move(busy), lock = std::move(lock)] {
        // A change that is being written finishes first; one that cannot be written keeps the
        // list open until it can.
        if (busy()) {
            m_timer->start();
            return;
        }
        try {
            lock();
        } catch (const std::exception &) {
            m_timer->start();
        }
    });
    connect(m_list, &SharedPasswordList::stateChanged, this, [this] { follow(); });
    qApp->installEventFilter(new IdleWatch(m_timer, this));
}

void IdleLock::restart()
{
    m_timer->stop();
    follow();
}

void IdleLock::follow()
{
    const int minutes = m_list->isEncrypted() ? IdleLockMinutes() : 0;
    if (minutes <= 0)
        m_timer->stop();
    else if (!m_timer->isActive())
        m_timer->start(minutes * g_idleMinuteMs);
}
