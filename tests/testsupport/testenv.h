#pragma once
// A throw-away world for one test: APPDATA, USERPROFILE, TEMP, HOME, XDG_CONFIG_HOME and the
// working folder point into a fresh temporary folder, every process-wide module is back at its
// start values, message boxes and shell-open calls are recorded instead of shown, and the clock
// is fixed.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

struct RecordedBox {
    QString caption;
    QString text;
};

struct RecordedShellOpen {
    QString file;
    QString parameters;
    QString folder;
};

class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    // The temporary folder, ending with "/".
    QString root() const;
    // APPDATA + "/Tavlund/", as the program forms it.
    QString appDataBase() const;
    // The working folder of the test (an empty folder inside root()).
    QString workFolder() const;

    // Fixes the log clock at `moment` (the default is 16.12.2026 10:11:12 local time).
    void setClock(const QDateTime &moment);

    QList<RecordedBox> boxes;
    QList<RecordedShellOpen> shellOpens;

    static QDateTime defaultMoment();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousWorkFolder;
};

// What the window tests add to every world: the application's start-up threads waited for before
// the environment changes, and the shell's opening of files recorded. Put in place by the window
// tests' support (guitestenv.cpp), which the tests of the list and of the environment do not link.
struct TestEnvironmentExtension {
    void (*waitForStartWork)() = nullptr;
    void (*setUp)(TestEnvironment &environment) = nullptr;
    void (*tearDown)() = nullptr;
};
void SetTestEnvironmentExtension(const TestEnvironmentExtension &extension);

// Sets (or, with `set` false, removes) an environment variable for the life of the object, then
// puts the earlier state back.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char *name, const QByteArray &value, bool set = true);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable &) = delete;
    ScopedEnvironmentVariable &operator=(const ScopedEnvironmentVariable &) = delete;

private:
    QByteArray m_name;
    bool m_hadValue;
    QByteArray m_old;
};

// The messages of LogLines without the fixed clock's time stamp in front.
QStringList logMessages();

// Reads a whole file as bytes (empty when missing).
QByteArray readBytes(const QString &path);
// Writes bytes to a file, creating its folder.
void writeBytes(const QString &path, const QByteArray &bytes);
