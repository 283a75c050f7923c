#pragma once
// A password on the clipboard: put there marked as secret, so that the desktop's clipboard
// managers do not keep it, and taken off again after a while, or when the program ends, as long
// as the clipboard still holds it.
#include <QByteArray>
#include <QClipboard>
#include <QObject>
#include <QTimer>

class QMimeData;

// The seconds a copied password stays on the clipboard: "KopierTidSekunder" in the section
// "STANDARD" of the settings, 15 when missing or not a number; 0 leaves it there.
int PasswordCopySeconds();

class PasswordClipboard : public QObject {
    Q_OBJECT
public:
    // The clipboard format that tells clipboard managers what the entry is, and its value.
    static constexpr const char *HintFormat = "x-kde-passwordManagerHint";
    static constexpr const char *HintValue = "secret";

    explicit PasswordClipboard(QObject *parent = nullptr);
    // Takes the password off the clipboard if it is still there.
    ~PasswordClipboard() override;

    // Puts `password` on the clipboard, and on the selection that the middle mouse button pastes
    // where the system has one, and takes it off again after `clearAfterSeconds` or when the
    // program ends, whichever comes first. With 0 it stays there.
    void copy(const QString &password, int clearAfterSeconds);
    // Empties the clipboard and the selection where they still hold the copied password; what was
    // copied there since is left alone.
    void clearIfStillOurs();
    // Whether a copied password waits to be taken off.
    bool clearPending() const { return m_timer.isActive(); }

signals:
    // The copied password has been taken off the clipboard (by the timer or at the end).
    void cleared();

private:
    QMimeData *markedSecret(const QString &password) const;
    bool holdsOurs(QClipboard::Mode mode) const;

    QTimer m_timer;
    // A digest of the copied password, to know it again without keeping it.
    QByteArray m_digest;
};
