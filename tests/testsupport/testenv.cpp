#include "testsupport/testenv.h"

#include "env/eventlog.h"
#include "env/messages.h"
#include "env/settings.h"
#include "env/startup.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

TestEnvironmentExtension g_extension;

void waitForStartWork()
{
    if (g_extension.waitForStartWork)
        g_extension.waitForStartWork();
}

} // namespace

TestEnvironment::TestEnvironment() : m_dir(std::make_unique<QTemporaryDir>())
{
    waitForStartWork();
    Q_ASSERT(m_dir->isValid());
    QLocale::setDefault(QLocale(QLocale::NorwegianBokmal, QLocale::Norway));
    const QString base = m_dir->path();
    QDir(base).mkpath(QStringLiteral("appdata"));
    QDir(base).mkpath(QStringLiteral("profile"));
    QDir(base).mkpath(QStringLiteral("temp"));
    QDir(base).mkpath(QStringLiteral("work"));
    qputenv("APPDATA", QFile::encodeName(base + QStringLiteral("/appdata")));
    qputenv("USERPROFILE", QFile::encodeName(base + QStringLiteral("/profile")));
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/profile")));
    // The desktop folder and other user folders are looked up in the user's configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/profile/.config")));
    qputenv("TEMP", QFile::encodeName(base + QStringLiteral("/temp")));
    qputenv("USERNAME", "testbruker");
    qputenv("USERDOMAIN", "TESTDOMENE");
    // No test reaches the user's own keyring: only a test in a session of its own (with its own
    // keyring daemon) has a session bus.
    if (!qEnvironmentVariableIsSet("KODESKRIN_KEYRING_SESSION"))
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                QFile::encodeName(QStringLiteral("unix:path=") + base + QStringLiteral("/ingen-buss")));
    m_previousWorkFolder = QDir::currentPath();
    QDir::setCurrent(base + QStringLiteral("/work"));

    ResetSettingsModule();
    ResetLogModule();
    ResetStartupModule();
    platform::setRegistryForTests(nullptr);
    setClock(defaultMoment());
    SetMessageBoxHandler([this](const QString &caption, const QString &text) { boxes.append({caption, text}); });
    if (g_extension.setUp)
        g_extension.setUp(*this);
}

TestEnvironment::~TestEnvironment()
{
    if (g_extension.tearDown)
        g_extension.tearDown();
    SetMessageBoxHandler(nullptr);
    SetLogClockForTests(nullptr);
    platform::setRegistryForTests(nullptr);
    ResetSettingsModule();
    ResetLogModule();
    ResetStartupModule();
    QDir::setCurrent(m_previousWorkFolder);
}

void SetTestEnvironmentExtension(const TestEnvironmentExtension &extension) { g_extension = extension; }

QString TestEnvironment::root() const { return m_dir->path() + QLatin1Char('/'); }

QString TestEnvironment::appDataBase() const { return root() + QStringLiteral("appdata/Tavlund/"); }

QString TestEnvironment::workFolder() const { return root() + QStringLiteral("work/"); }

QDateTime TestEnvironment::defaultMoment() { return QDateTime(QDate(2026, 12, 16), QTime(10, 11, 12)); }

void TestEnvironment::setClock(const QDateTime &moment)
{
    // The moment is captured by value, so the caller's object need not live on.
    SetLogClockForTests([moment] { return moment; });
}

// Whether the variable existed is kept apart from its value, because qgetenv() returns an empty
// array both for an unset variable and for an empty one.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char *name, const QByteArray &value, bool set)
    : m_name(name), m_hadValue(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    waitForStartWork();
    if (set)
        qputenv(name, value);
    else
        qunsetenv(name);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (m_hadValue)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}

QStringList logMessages()
{
    // The stamp belongs to defaultMoment(). A line logged after setClock() with another moment
    // does not match it and keeps its own stamp.
    const QString stamp = LogTimeStamp(TestEnvironment::defaultMoment()) + QLatin1Char(' ');
    QStringList messages;
    for (const QString &line : LogLines)
        messages.append(line.startsWith(stamp) ? line.mid(stamp.size()) : line);
    return messages;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}
