#pragma once
// The window's way of waiting for a file that another copy of the program is changing: the
// windows go on painting, and after a short moment a small window says who holds the file and
// offers to stop waiting.
#include "env/filelock.h"

class QDialog;
class QLabel;

class WindowLockWait : public FileLockWait {
public:
    explicit WindowLockWait(const QString &path);
    ~WindowLockWait() override;
    bool keepWaiting(const FileLockHolder &holder, int waitedMs) override;

    // The waiting window's title, and the text of its button.
    static QString title();
    static QString stopText();
    // How long a change waits before the waiting window shows; tests shorten it.
    static void setShortMomentForTests(int ms);

private:
    void makeWaitingWindow();
    void describe(const FileLockHolder &holder, int waitedMs);

    QString m_path;
    QDialog *m_dialog = nullptr;
    QLabel *m_text = nullptr;
    bool m_stopped = false;
};

// Makes every wait of the calling (window) thread a WindowLockWait.
void InstallWindowLockWaits();
