#pragma once
// Locks the open encrypted list after "LaasEtterMinutter" minutes (the standard section; 0 or
// none: never) in which no key, click, mouse move or wheel reached any window of the program.
#include <QObject>
#include <functional>

class QTimer;
class SharedPasswordList;

// The idle minutes after which an open encrypted list is locked: "LaasEtterMinutter" in the section
// "STANDARD", 0 (never) when missing, not a number or negative, and at most what a timer holds.
int IdleLockMinutes();

class IdleLock : public QObject {
    Q_OBJECT
public:
    // Follows `list`: counts the idle minutes while it is open encrypted, and then runs `lock`
    // unless `busy` says the lock must wait (a change being written, the key being asked for); it
    // tries again a while later then, and when `lock` throws.
    IdleLock(SharedPasswordList *list, std::function<bool()> busy, std::function<void()> lock, QObject *parent);

    // Counts anew with the minutes the settings give now (after they were changed).
    void restart();

    // How long an idle "minute" lasts; tests make it short.
    static void setMinuteForTests(int ms);

private:
    // Starts or stops the count as the list is open encrypted or not.
    void follow();

    SharedPasswordList *m_list;
    QTimer *m_timer;
};
