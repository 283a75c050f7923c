#pragma once
// How the window opens the encrypted list: with the key from the desktop's keyring at start, else
// with the passphrase, or with the recovery key from the printed sheet; a person the list does not
// name is offered to ask for access. Opened with the recovery key, the person is offered a new key
// in place of the lost one (RenewPersonKey).
#include <QString>
#include <functional>
#include <memory>

class ListKeys;
class QWidget;
class SharedPasswordList;

class ListUnlock {
public:
    // Shows the list opened with the keys: the plain list's path, and the keys it was opened with.
    using Open = std::function<void(const QString &plainPath, std::shared_ptr<ListKeys> keys)>;
    // Asks over `window` for what opens `list`, and gives what opened it to `open`.
    ListUnlock(QWidget *window, SharedPasswordList *list, Open open);

    // Asks for what opens the locked list (the keyring only once per opening) and opens it. Does
    // nothing while it asks already, or when the list is not locked.
    void unlock();
    // Whether it is asking for the key just now.
    bool asking() const { return m_asking; }
    // The keyring is asked again at the next opening (another list, say).
    void askKeyringAgain() { m_keyringTried = false; }

    // Whether the list is open with the recovery key rather than a person's key.
    bool openedWithRecoveryKey() const;
    // With the list open with the recovery key: a new key for this person under a new passphrase,
    // given access in place of the old one; the list is then open with it.
    void renewPersonKey();

private:
    QWidget *m_window;
    SharedPasswordList *m_list;
    Open m_open;
    bool m_asking = false;
    // The desktop's keyring is asked for the key once, at start.
    bool m_keyringTried = false;
};
