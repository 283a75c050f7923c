#include "app/passwordclipboard.h"

#include "env/settingkeys.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

namespace {

// The longest wait a timer can hold, in whole seconds (its interval is an int of milliseconds).
constexpr int longestCopySeconds = 2'000'000;

QByteArray digestOf(const QString &text) { return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256); }

QClipboard *systemClipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

int PasswordCopySeconds()
{
    // A value that is not a number must not leave passwords on the clipboard for good.
    const qint32 seconds = SettingNumber(Setting::CopySeconds);
    return seconds < 0 ? SettingFallbackNumber(Setting::CopySeconds) : std::min(seconds, longestCopySeconds);
}

PasswordClipboard::PasswordClipboard(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PasswordClipboard::clearIfStillOurs);
    // Before the application object takes the clipboard down, and with it maybe hands what it
    // holds to a clipboard manager.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &PasswordClipboard::clearIfStillOurs);
}

PasswordClipboard::~PasswordClipboard() { clearIfStillOurs(); }

QMimeData *PasswordClipboard::markedSecret(const QString &password) const
{
    auto *data = new QMimeData;
    data->setText(password);
    data->setData(QString::fromLatin1(HintFormat), QByteArray(HintValue));
    return data;
}

void PasswordClipboard::copy(const QString &password, int clearAfterSeconds)
{
    QClipboard *clipboard = systemClipboard();
    if (!clipboard)
        return;
    // The clipboard takes each data object over, so each place gets one of its own.
    clipboard->setMimeData(markedSecret(password), QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setMimeData(markedSecret(password), QClipboard::Selection);
    // With no time set the password stays, also when the program ends: the user chose so.
    if (clearAfterSeconds > 0) {
        m_digest = digestOf(password);
        m_timer.start(std::chrono::seconds(clearAfterSeconds));
    } else {
        m_digest.clear();
        m_timer.stop();
    }
}

bool PasswordClipboard::holdsOurs(QClipboard::Mode mode) const
{
    const QClipboard *clipboard = systemClipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData(mode) : nullptr;
    return data && data->data(QString::fromLatin1(HintFormat)) == HintValue && digestOf(data->text()) == m_digest;
}

void PasswordClipboard::clearIfStillOurs()
{
    m_timer.stop();
    if (m_digest.isEmpty())
        return;
    if (QClipboard *clipboard = systemClipboard()) {
        if (holdsOurs(QClipboard::Clipboard))
            clipboard->clear(QClipboard::Clipboard);
        if (clipboard->supportsSelection() && holdsOurs(QClipboard::Selection))
            clipboard->clear(QClipboard::Selection);
    }
    m_digest.clear();
    emit cleared();
}
