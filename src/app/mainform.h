#pragma once
// The main window: the numbered password list, the number box and the commands around them.
#include "env/textlines.h"
#include "keeper/encryption/personkey.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

class IdleLock;
class ListUnlock;
class PasswordClipboard;
class PasswordListModel;
class SharedPasswordList;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class TFonoForm;
class THjelpForm;
class TNyttPassordForm;
class TReserverForm;
class TSlettPassordForm;

// How the window asks for a folder: the folder dialog (QFileDialog::getExistingDirectory) over
// `parent`, with `caption`, opened at `folder`. Returns the folder chosen, or empty when the user
// gave up. Tests put their own in place.
using FolderDialogHandler = std::function<QString(QWidget *parent, const QString &caption, const QString &folder)>;
// Puts `handler` in place and returns the one it replaces; an empty one brings back the dialog.
FolderDialogHandler SetFolderDialogHandler(FolderDialogHandler handler);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Controls, named as in the window's design.
    QWidget *TopPanel = nullptr;
    QToolButton *SpeedButton4 = nullptr; // open
    QToolButton *SpeedButton5 = nullptr; // save
    QToolButton *SpeedButton6 = nullptr; // reserve
    QToolButton *SpeedButton8 = nullptr; // show log
    QToolButton *SpeedButton3 = nullptr; // phonetic alphabet
    QFrame *Bevel1 = nullptr;
    QToolButton *SpeedButton1 = nullptr; // +
    QToolButton *SpeedButton2 = nullptr; // -
    QLineEdit *NrEdit = nullptr;
    QListView *PassordListe = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Vis1 = nullptr;
    QAction *Visfonetisk1 = nullptr;
    QAction *Kopierpassord1 = nullptr; // Ctrl+C in the list too
    QAction *Slettpassord2 = nullptr;
    QAction *pne1 = nullptr;
    QAction *Lagre1 = nullptr;
    QAction *Avslutt1 = nullptr;
    QAction *Reserverpassord1 = nullptr;
    QAction *Visloggfil1 = nullptr;
    QAction *Visdetfonetiskealfabetet1 = nullptr;
    QAction *Systeminformasjon1 = nullptr;
    // The encrypted list: locking it, and switching the encryption on and off.
    QAction *Laas1 = nullptr;
    QAction *Krypter1 = nullptr;
    QAction *SlaaAvKryptering1 = nullptr;
    QAction *Personer1 = nullptr;      // the persons with access to the encrypted list
    QAction *ByttPassfrase1 = nullptr; // a new passphrase for this person's key
    // Picks the data folder (one shared with colleagues, say).
    QAction *Deltmappe1 = nullptr;
    // The program's own settings, in a window.
    QAction *Innstillinger1 = nullptr;
    // Over the locked list: opens it again.
    QPushButton *AapneListeBtn = nullptr;
    // Keys without a menu item of their own (the menus keep their texts): Ctrl+N anywhere in the
    // window and Insert in the list give the new-password command as "+" does; Shift+F10 in the
    // list opens its pop-up menu as the Menu key does.
    QAction *Nyttpassord1 = nullptr;
    QAction *NyttpassordListeKey = nullptr;
    QAction *PopupMenuKey = nullptr;

    // The dialogs the main window opens, each made the first time it is asked for and kept, with
    // what its controls hold, until the main window goes.
    THjelpForm *hjelpForm();
    TNyttPassordForm *nyttPassordForm();
    TSlettPassordForm *slettPassordForm();
    TReserverForm *reserverForm();
    TFonoForm *fonoForm();

    // The list: line n is password number n. Dialogs read and change it here.
    PasswordListModel *passwords() const;
    // The list with its file: every change goes through here.
    SharedPasswordList *passwordList() const { return m_list; }
    // What the copy command put on the clipboard, and its clearing.
    PasswordClipboard *passwordClipboard() const { return m_clipboard; }
    // Index of the selected line, or -1.
    int selectedIndex() const;
    // Selects line `index` (-1 or out of range: no selection) without touching the number box.
    void selectLine(int index);

    void openfile();
    // Once for each folder: a plain list in a folder others share is suggested encrypted.
    void suggestEncryptionOnce();
    void savefile();

    // Event handlers.
    void FormShow();
    bool FormClose(); // false when the close is abandoned
    void PassordListeClick();
    void NrEditKeyDown();
    void Nyttpassord1Click();
    void Vis1Click();
    void Visfonetisk1Click();
    void Kopierpassord1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton8Click();
    void Avslutt1Click();
    void Systeminformasjon1Click();
    // Asks for the passphrase (or the recovery key) of the encrypted list and opens it; a person
    // without access is told so and can ask for it. The window stays locked when it is not opened.
    void unlockList();
    // Empties the window and forgets the list's key until it is opened again.
    void Laas1Click();
    void Krypter1Click();
    void SlaaAvKryptering1Click();
    void Personer1Click();
    // Seals this person's key under a new passphrase; the key, and so the list, stay as they are.
    // With the list open with the recovery key, a new key takes the old one's place instead.
    void ByttPassfrase1Click();
    // Asks for a data folder, checks it, keeps it in the settings and opens the list there.
    void Deltmappe1Click();
    // Shows the settings window; what it keeps takes effect at once.
    void Innstillinger1Click();

signals:
    // The window has closed: the program ends.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    // Shows whether the list is being read or could not be read, and blocks the commands while it
    // is read.
    void showListState();
    // Shows the list's form beside the buttons: plain, encrypted (and how many ask for access), locked.
    void showListForm();
    // Refuses, with a message, a line too long for the window that would show it.
    bool fitsWindow(int index, qsizetype limit, const QString &what);
    // Opens the list's pop-up menu at `at`, in the coordinates of the list's viewport.
    void popupListMenu(const QPoint &at);
    // Opens it from the keyboard: at the current line when it is in view.
    void popupListMenuAtCurrentLine();
    // Shows `text` for a few seconds in the strip under the list.
    void showCopyNotice(const QString &text);
    // Reads the list; an encrypted one without its key is left locked, to be opened by unlockList.
    void openList();
    // This person's key pair for switching the list on: opened with the passphrase, or made with a
    // new one on first need. False when the user gave up.
    bool personKeys(PersonKeyPair &keys);
    // Closes the dialogs that show a password, and forgets what they held.
    void closePasswordDialogs();

    THjelpForm *m_hjelpForm = nullptr;
    TNyttPassordForm *m_nyttPassordForm = nullptr;
    TSlettPassordForm *m_slettPassordForm = nullptr;
    TReserverForm *m_reserverForm = nullptr;
    TFonoForm *m_fonoForm = nullptr;
    SharedPasswordList *m_list = nullptr;
    PasswordListModel *m_passwords = nullptr;
    bool m_shown = false;
    bool m_closeWhenRead = false;
    QLabel *m_listNotice = nullptr;
    QLabel *m_listForm = nullptr;
    PasswordClipboard *m_clipboard = nullptr;
    QLabel *m_copyNotice = nullptr;
    QTimer *m_copyNoticeTimer = nullptr;
    bool m_programSelects = false;
    std::unique_ptr<ListUnlock> m_unlock;
    IdleLock *m_idleLock = nullptr;
};
