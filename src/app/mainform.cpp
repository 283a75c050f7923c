/*
 * Builds the main window and turns its buttons, menus and keys into operations on the list in
 * m_list, whose model the view shows. Commands run through RunHandler() into the Click methods.
 * The list answers with stateChanged and its model with its own signals, on which showListState()
 * sets the notice and what can be used. openfile() opens the list and then asks for the key or
 * suggests encryption. While the program itself changes the selection, m_programSelects is set, so
 * that NrEdit is not rewritten. Closing waits for a reading to stop and for FormClose() to agree.
 */
#include "app/mainform.h"

#include "app/application.h"
#include "app/fonoform.h"
#include "app/hjelpform.h"
#include "app/icons.h"
#include "app/idlelock.h"
#include "app/innstillingerform.h"
#include "app/listunlock.h"
#include "app/nyttpassordform.h"
#include "app/passfraseform.h"
#include "app/passordstate.h"
#include "app/passwordclipboard.h"
#include "app/personerform.h"
#include "app/reserverform.h"
#include "app/slettpassordform.h"
#include "env/common.h"
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/inidocument.h"
#include "env/messages.h"
#include "env/onscreen.h"
#include "env/settingkeys.h"
#include "env/settings.h"
#include "env/shellopen.h"
#include "env/windowplacement.h"
#include "keeper/datafolder.h"
#include "keeper/encryption/accessrequest.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/listkeys.h"
#include "keeper/encryption/listpersons.h"
#include "keeper/encryption/personkeyfile.h"
#include "keeper/encryption/personkeyring.h"
#include "keeper/encryption/recoverykey.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/passwordlog.h"
#include "keeper/sharedpasswordlist.h"
#include "print/recoverysheet.h"
#include "sysinfo/sysinfoform.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace {

// FormShow() restores the window's place under this name and FormClose() saves it, so both must
// use the same one.
const QString placementName = QStringLiteral("KodeSkrinMainForm");
FolderDialogHandler &folderDialogHandler()
{
    // A static inside the function is made at the first call, so it does not depend on the order
    // in which other files' statics are made. It is returned by reference for
    // SetFolderDialogHandler() to replace.
    static FolderDialogHandler handler;
    return handler;
}

QString askForFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    // An empty handler means the real dialog. That one gives an empty string when it is cancelled,
    // which Deltmappe1Click() takes as "no change", so a handler should answer in the same way.
    if (const FolderDialogHandler &handler = folderDialogHandler())
        return handler(parent, caption, folder);
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

QToolButton *pictureButton(QWidget *parent, const QRect &place, const QIcon &icon, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setGeometry(place);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setToolTip(hint);
    // A click leaves the keyboard focus where it was, in the list or the number field, so the keys
    // there go on working.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QToolButton *textButton(QWidget *parent, const QRect &place, const QString &caption, const QColor &colour,
                        int pixelHeight, bool bold, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setGeometry(place);
    button->setAutoRaise(true);
    button->setText(caption);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    QFont font(QStringLiteral("Arial Black"));
    // Pixels rather than points: the button's size is fixed in pixels, and a size in points would
    // grow or shrink with the screen's dots per inch.
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    button->setFont(font);
    QPalette palette = button->palette();
    // Its own colour while it can be used; greyed, as any button, while it cannot (a locked list).
    palette.setColor(QPalette::Active, QPalette::ButtonText, colour);
    // Without this group the caption would lose its colour whenever another window is the active
    // one. The Disabled group is left alone, which is what greys it.
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, colour);
    button->setPalette(palette);
    return button;
}

} // namespace

FolderDialogHandler SetFolderDialogHandler(FolderDialogHandler handler)
{
    // The handler in use until now is given back, so that a caller can restore it afterwards.
    return std::exchange(folderDialogHandler(), std::move(handler));
}

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint),
      m_list(new SharedPasswordList(this)), m_passwords(m_list->model())
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Kodeskrin v1.2"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    // The controls come first, because buildMenus() hangs actions on PassordListe. showListState()
    // touches both controls and menu actions, so no list may be opened and no state change sent
    // before both have run.
    buildControls();
    buildMenus();
    m_unlock = std::make_unique<ListUnlock>(this, m_list, [this](const QString &plain, std::shared_ptr<ListKeys> keys) {
        // Clearing the selection sends selectionChanged; without the flag PassordListeClick()
        // would answer by writing 0 in NrEdit.
        m_programSelects = true;
        try {
            m_list->openEncrypted(plain, std::move(keys));
            PassordListe->selectionModel()->clear();
        } catch (...) {
            // Put back before the error goes on, or every later click in the list would be
            // ignored.
            m_programSelects = false;
            throw;
        }
        m_programSelects = false;
    });
    // asking() covers the whole of unlock(), also the offer of a new key after an opening with the
    // recovery key. The list is open by then, but the idle lock still waits until that dialog is
    // done.
    m_idleLock = new IdleLock(
        m_list, [this] { return m_list->isCommitting() || m_list->isLoading() || m_unlock->asking(); },
        [this] { Laas1Click(); }, this);
    connect(m_list, &SharedPasswordList::tell, this, [](const QString &text) { ShowErrorBox(text); });
    // The hint of an empty list comes and goes with its lines.
    connect(m_passwords, &QAbstractItemModel::modelReset, this, [this] { showListState(); });
    connect(m_passwords, &QAbstractItemModel::rowsInserted, this, [this] { showListState(); });
    // Called by hand once, so that the notice and the commands fit the list's state before any
    // signal has come.
    showListState();
    showListForm();
    // A fixed single border: the client area is 258 x 366 under the menu bar.
    setFixedSize(258, 366 + menuBar()->sizeHint().height());
}

// Defined here, where ListUnlock is a complete type: the std::unique_ptr in m_unlock needs that to
// delete it.
TMainForm::~TMainForm() = default;

PasswordListModel *TMainForm::passwords() const { return m_passwords; }

namespace {

// The dialog in `form`, made the first time it is asked for.
template <typename Form> Form *madeOnce(Form *&form, TMainForm *owner)
{
    // The pointer must be null until the first call. closePasswordDialogs() sets some of them to
    // null again, and the next call then builds a fresh dialog.
    if (!form)
        form = new Form(owner);
    return form;
}

} // namespace

// Reach the dialogs through these methods and keep no pointer of your own: all but m_hjelpForm may
// be deleted when the list is locked or the data folder changes.
THjelpForm *TMainForm::hjelpForm() { return madeOnce(m_hjelpForm, this); }
TNyttPassordForm *TMainForm::nyttPassordForm() { return madeOnce(m_nyttPassordForm, this); }
TSlettPassordForm *TMainForm::slettPassordForm() { return madeOnce(m_slettPassordForm, this); }
TReserverForm *TMainForm::reserverForm() { return madeOnce(m_reserverForm, this); }
TFonoForm *TMainForm::fonoForm() { return madeOnce(m_fonoForm, this); }

void TMainForm::buildControls()
{
    auto *client = new QWidget(this);
    // The constructor adds the menu bar's height to this same 366, so the two must change
    // together. The places below are counted from each widget's own parent: TopPanel, the client
    // or the list's viewport.
    client->setFixedSize(258, 366);
    setCentralWidget(client);

    TopPanel = new QWidget(client);
    TopPanel->setGeometry(0, 0, 258, 41);
    SpeedButton4 = pictureButton(TopPanel, {8, 8, 23, 21}, openFolderIcon(), QStringLiteral("Åpne passordlisten"));
    SpeedButton5 = pictureButton(TopPanel, {32, 8, 23, 21}, floppyDiskIcon(), QStringLiteral("Lagre passordlisten"));
    SpeedButton6 = pictureButton(TopPanel, {65, 8, 23, 22}, twoGreenArrowsIcon(), QStringLiteral("Reserver passord"));
    SpeedButton8 = pictureButton(TopPanel, {89, 8, 23, 22}, textWindowIcon(), QStringLiteral("Vis loggfilen"));
    SpeedButton3 = textButton(TopPanel, {113, 8, 22, 21}, QStringLiteral("F"), QColor(0x80, 0x80, 0x00), 16, false,
                              QStringLiteral("Fonetisk alfabet"));
    // The list's form at a glance, beside the buttons: plain, encrypted (and who asks for access),
    // locked.
    m_listForm = new QLabel(TopPanel);
    m_listForm->setObjectName(QStringLiteral("ListForm"));
    m_listForm->setTextFormat(Qt::PlainText);
    // 258 - 138 - 8 leaves a width of 112, so the label ends at 250, in line with the right end of
    // Bevel1 (8 + 242).
    m_listForm->setGeometry(138, 8, 258 - 138 - 8, 21);
    m_listForm->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Bevel1 = new QFrame(TopPanel);
    Bevel1->setGeometry(8, 32, 242, 9);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Raised);

    SpeedButton1 = textButton(client, {33, 47, 22, 21}, QStringLiteral("+"), QColor(0x00, 0x80, 0x00), 19, true,
                              QStringLiteral("Legg til nytt passord"));
    SpeedButton2 = textButton(client, {61, 47, 22, 21}, QStringLiteral("-"), QColor(0xFF, 0x00, 0x00), 19, true,
                              QStringLiteral("Slett valgte passord"));

    NrEdit = new QLineEdit(client);
    NrEdit->setObjectName(QStringLiteral("NrEdit"));
    NrEdit->setGeometry(89, 47, 128, 21);
    // eventFilter() sees the keys of this field before the field does, and lets Enter select the
    // line with the number typed.
    NrEdit->installEventFilter(this);

    PassordListe = new QListView(client);
    PassordListe->setObjectName(QStringLiteral("PassordListe"));
    PassordListe->setGeometry(32, 74, 193, 263);
    PassordListe->setModel(m_passwords);
    PassordListe->setSelectionMode(QAbstractItemView::SingleSelection);
    // A line is never edited in place: changes go through the dialogs, and a double click is free
    // to show the password phonetically.
    PassordListe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PassordListe->setFrameShape(QFrame::NoFrame);
    // Every line has the same height, so the view never measures a long list line by line.
    PassordListe->setUniformItemSizes(true);
    // With this policy the view only reports where the menu was asked for; the connection at the
    // end of this method opens PopupMenu1 there.
    PassordListe->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont listFont(QStringLiteral("Arial"));
    listFont.setPixelSize(13);
    PassordListe->setFont(listFont);
    // The list is money green under every colour scheme, so its text is dark under every scheme
    // too; the selected line keeps the scheme's own pair of colours.
    QPalette listPalette = PassordListe->palette();
    listPalette.setColor(QPalette::Base, QColor(0xC0, 0xDC, 0xC0)); // money green
    listPalette.setColor(QPalette::Text, Qt::black);
    listPalette.setColor(QPalette::WindowText, Qt::black);
    // showListState() disables the whole client while a list is being read, and then this group is
    // used. It has to be readable on the green as well.
    listPalette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x50, 0x50, 0x50));
    listPalette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x50, 0x50, 0x50));
    PassordListe->setPalette(listPalette);

    // Says over the list that it is being read, or could not be read.
    m_listNotice = new QLabel(PassordListe->viewport());
    m_listNotice->setTextFormat(Qt::PlainText); // says what was found on disk, file names and all
    m_listNotice->setObjectName(QStringLiteral("ListNotice"));
    m_listNotice->setGeometry(8, 8, 193 - 16, 263 - 16);
    m_listNotice->setAlignment(Qt::AlignCenter);
    m_listNotice->setWordWrap(true);
    m_listNotice->hide();
    // Made after m_listNotice and in the same viewport, so it lies above the label where the two
    // overlap. The other way round, the label would cover it and take its clicks.
    AapneListeBtn = new QPushButton(QStringLiteral("Åpne listen…"), PassordListe->viewport());
    AapneListeBtn->setObjectName(QStringLiteral("AapneListeBtn"));
    // (193 - 120) / 2 is 36 in whole numbers, which centres the button to within a pixel: 36 on
    // its left, 37 on its right.
    AapneListeBtn->setGeometry((193 - 120) / 2, 190, 120, 25);
    AapneListeBtn->hide();
    connect(AapneListeBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { unlockList(); }); });
    connect(m_list, &SharedPasswordList::stateChanged, this, [this] {
        showListState();
        showListForm();
    });

    // Says for a few seconds under the list that a password was copied, and for how long. The
    // strip is free in the window's fixed layout, so the window keeps its size.
    m_copyNotice = new QLabel(client);
    m_copyNotice->setObjectName(QStringLiteral("CopyNotice"));
    // The list ends at 74 + 263 = 337, so the strip from 338 to 366 is 28 pixels high.
    m_copyNotice->setGeometry(4, 338, 258 - 8, 366 - 338);
    m_copyNotice->setAlignment(Qt::AlignCenter);
    m_copyNotice->setWordWrap(true);
    m_copyNotice->hide();
    m_copyNoticeTimer = new QTimer(this);
    m_copyNoticeTimer->setSingleShot(true);
    connect(m_copyNoticeTimer, &QTimer::timeout, m_copyNotice, &QLabel::hide);
    m_clipboard = new PasswordClipboard(this);
    // A clipboard emptied before the notice's time is up takes the notice with it, since what it
    // says is no longer so.
    connect(m_clipboard, &PasswordClipboard::cleared, m_copyNotice, &QLabel::hide);
    // Ctrl+C in the list is the copy command, never the list's own copy of the line in the clear.
    PassordListe->installEventFilter(this);

    connect(SpeedButton4, &QToolButton::clicked, this, [this] { RunHandler([this] { openfile(); }); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { RunHandler([this] { SpeedButton5Click(); }); });
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { RunHandler([this] { SpeedButton6Click(); }); });
    connect(SpeedButton8, &QToolButton::clicked, this, [this] { RunHandler([this] { SpeedButton8Click(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { RunHandler([this] { SpeedButton3Click(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { RunHandler([this] { Nyttpassord1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { RunHandler([this] { SpeedButton2Click(); }); });
    // The view gets its selection model from setModel(), so this must come after that call, and
    // another setModel() later would leave this connection on the old one. Selections made by the
    // program are passed over, so NrEdit follows only the user's own choice.
    connect(PassordListe->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_programSelects)
            RunHandler([this] { PassordListeClick(); });
    });
    connect(PassordListe, &QListView::doubleClicked, this, [this] { RunHandler([this] { Visfonetisk1Click(); }); });
    connect(PassordListe, &QListView::customContextMenuRequested, this,
            [this](const QPoint &at) { popupListMenu(at); });
}

void TMainForm::buildMenus()
{
    // `handler` points to a method without arguments; the lambda also drops the checked flag that
    // triggered carries. A command connected in this way runs under RunHandler() like the buttons'
    // clicks.
    const auto bind = [this](QAction *action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };

    PopupMenu1 = new QMenu(this);
    Vis1 = PopupMenu1->addAction(QStringLiteral("Endre passord"));
    Visfonetisk1 = PopupMenu1->addAction(QStringLiteral("Vis fonetisk"));
    Kopierpassord1 = PopupMenu1->addAction(QStringLiteral("Kopier passord"));
    Kopierpassord1->setShortcut(QKeySequence::Copy);
    // Ctrl+C is this command only while the list has the focus, so in NrEdit it still copies the
    // field's own text. For that the action must belong to the list as well as to the menu, hence
    // addAction() below.
    Kopierpassord1->setShortcutContext(Qt::WidgetShortcut);
    PassordListe->addAction(Kopierpassord1);
    PopupMenu1->addSeparator();
    Slettpassord2 = PopupMenu1->addAction(QStringLiteral("Slett passord"));
    bind(Vis1, &TMainForm::Vis1Click);
    bind(Visfonetisk1, &TMainForm::Visfonetisk1Click);
    bind(Kopierpassord1, &TMainForm::Kopierpassord1Click);
    bind(Slettpassord2, &TMainForm::SpeedButton2Click);

    QMenu *fil = menuBar()->addMenu(QStringLiteral("&Fil"));
    pne1 = fil->addAction(QStringLiteral("Åpne"));
    pne1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Lagre1 = fil->addAction(QStringLiteral("Lagre"));
    Lagre1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Laas1 = fil->addAction(QStringLiteral("Lås"));
    Laas1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    Avslutt1 = fil->addAction(QStringLiteral("Avslutt"));
    Avslutt1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    bind(pne1, &TMainForm::openfile);
    bind(Lagre1, &TMainForm::SpeedButton5Click);
    bind(Laas1, &TMainForm::Laas1Click);
    bind(Avslutt1, &TMainForm::Avslutt1Click);

    QMenu *muligheter = menuBar()->addMenu(QStringLiteral("Muligheter"));
    Reserverpassord1 = muligheter->addAction(QStringLiteral("Reserver passord"));
    Visloggfil1 = muligheter->addAction(QStringLiteral("Vis loggfil"));
    muligheter->addSeparator();
    Krypter1 = muligheter->addAction(QStringLiteral("Krypter passordlisten…"));
    SlaaAvKryptering1 = muligheter->addAction(QStringLiteral("Slå av kryptering…"));
    Personer1 = muligheter->addAction(QStringLiteral("Personer med tilgang…"));
    ByttPassfrase1 = muligheter->addAction(QStringLiteral("Bytt passfrase…"));
    muligheter->addSeparator();
    Deltmappe1 = muligheter->addAction(QStringLiteral("Bruk en delt mappe…"));
    Innstillinger1 = muligheter->addAction(QStringLiteral("Innstillinger…"));
    bind(Reserverpassord1, &TMainForm::SpeedButton6Click);
    bind(Visloggfil1, &TMainForm::SpeedButton8Click);
    bind(Krypter1, &TMainForm::Krypter1Click);
    bind(SlaaAvKryptering1, &TMainForm::SlaaAvKryptering1Click);
    bind(Personer1, &TMainForm::Personer1Click);
    bind(ByttPassfrase1, &TMainForm::ByttPassfrase1Click);
    bind(Deltmappe1, &TMainForm::Deltmappe1Click);
    bind(Innstillinger1, &TMainForm::Innstillinger1Click);

    QMenu *hjelp = menuBar()->addMenu(QStringLiteral("Hjelp"));
    Visdetfonetiskealfabetet1 = hjelp->addAction(QStringLiteral("Fonetisk alfabet"));
    Visdetfonetiskealfabetet1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    Systeminformasjon1 = hjelp->addAction(QStringLiteral("Systeminformasjon"));
    Systeminformasjon1->setShortcut(QKeySequence(Qt::Key_F1));
    bind(Visdetfonetiskealfabetet1, &TMainForm::SpeedButton3Click);
    bind(Systeminformasjon1, &TMainForm::Systeminformasjon1Click);

    // "+" takes no focus, so the keyboard reaches the command through these.
    const auto key = [](QWidget *owner, const QKeySequence &sequence, Qt::ShortcutContext context) {
        // The action is in no menu. The widget it is added to is the one its context is judged by,
        // so Insert and Shift+F10 work only with the focus in the list, while Ctrl+N works in the
        // whole window.
        auto *action = new QAction(owner);
        action->setShortcut(sequence);
        action->setShortcutContext(context);
        owner->addAction(action);
        return action;
    };
    Nyttpassord1 = key(this, QKeySequence(Qt::CTRL | Qt::Key_N), Qt::WindowShortcut);
    NyttpassordListeKey = key(PassordListe, QKeySequence(Qt::Key_Insert), Qt::WidgetShortcut);
    PopupMenuKey = key(PassordListe, QKeySequence(Qt::SHIFT | Qt::Key_F10), Qt::WidgetShortcut);
    bind(Nyttpassord1, &TMainForm::Nyttpassord1Click);
    bind(NyttpassordListeKey, &TMainForm::Nyttpassord1Click);
    connect(PopupMenuKey, &QAction::triggered, this, [this] { popupListMenuAtCurrentLine(); });
}

// `at` is counted from the viewport, as customContextMenuRequested gives it for a scrolling view.
// popup() returns at once and does not wait for a choice.
void TMainForm::popupListMenu(const QPoint &at) { PopupMenu1->popup(PassordListe->viewport()->mapToGlobal(at)); }

void TMainForm::popupListMenuAtCurrentLine()
{
    const QModelIndex current = PassordListe->currentIndex();
    const QRect line = current.isValid() ? PassordListe->visualRect(current) : QRect();
    const QRect view = PassordListe->viewport()->rect();
    // The menu opens in the middle of the visible part of the current line, also when the line is
    // cut off by the edge. A line scrolled out of view, or no current line (an empty rectangle),
    // intersects nothing, and the menu opens in the top left corner.
    popupListMenu(view.intersects(line) ? (line & view).center() : view.topLeft());
}

int TMainForm::selectedIndex() const
{
    // Rows count from 0 and -1 means none, while the numbers people see, in NrEdit and in
    // messages, are one higher. The list takes a single selection, so the first row is the only
    // one.
    const QModelIndexList rows = PassordListe->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TMainForm::selectLine(int index)
{
    // The flag keeps PassordListeClick() from answering, so what the user typed in NrEdit stays
    // there, also when no line has that number.
    m_programSelects = true;
    if (index >= 0 && index < m_passwords->lineCount()) {
        const QModelIndex line = m_passwords->index(index);
        // Sets the current line together with the selection, so that the arrow keys and Shift+F10
        // go on from the line that was found.
        PassordListe->selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
        PassordListe->scrollTo(line);
    } else {
        PassordListe->selectionModel()->clear();
    }
    m_programSelects = false;
}

void TMainForm::showListState()
{
    using State = SharedPasswordList::State;
    const bool reading = m_list->isLoading();
    const State state = m_list->state();
    const bool open = state == State::Plain || state == State::Encrypted;
    // The first case that fits decides the text: reading goes before every state, and an untrusted
    // or locked list before the list's own problem() and a failed reading.
    if (reading)
        m_listNotice->setText(QStringLiteral("Leser passordlisten …"));
    else if (state == State::Untrusted)
        m_listNotice->setText(QStringLiteral("Passordlisten kan ikke stoles på, og ingenting blir skrevet til den. "
                                             "Fil > Åpne leser den på nytt."));
    else if (state == State::Locked)
        m_listNotice->setText(QStringLiteral("Passordlisten er kryptert og låst."));
    else if (!m_list->problem().isEmpty())
        m_listNotice->setText(m_list->problem());
    else if (m_list->readFailed())
        m_listNotice->setText(QStringLiteral("Passordlisten kunne ikke leses. Endringer blir ikke lagret i den "
                                             "før den er lest (Fil > Åpne)."));
    // An empty list (the first start, say) says how to begin.
    const bool empty =
        !reading && open && !m_list->readFailed() && m_list->problem().isEmpty() && m_passwords->lineCount() == 0;
    // `empty` rules out each of the cases above, so this text never replaces one of their
    // messages.
    if (empty)
        m_listNotice->setText(QStringLiteral("Listen er tom. Trykk + (eller Ctrl+N) for å legge til det første "
                                             "passordet."));
    // A list that cannot be trusted stays in view: the notice takes the foot of the list only.
    const bool keptInView = !reading && state == State::Untrusted;
    // The kept list gets the notice at its foot: from 263 - 76 = 187 and 72 high it ends at 259, 4
    // pixels above the edge, and with a width of 185 it leaves 4 at each side. Otherwise it fills
    // the list but for a margin of 8.
    m_listNotice->setGeometry(keptInView ? QRect(4, 263 - 76, 193 - 8, 72) : QRect(8, 8, 193 - 16, 263 - 16));
    // The lines of the list go on under the notice here, and without a filled background they
    // would show through its text.
    m_listNotice->setAutoFillBackground(keptInView);
    m_listNotice->setFrameShape(keptInView ? QFrame::Box : QFrame::NoFrame);
    m_listNotice->setVisible(reading || m_list->readFailed() || !open || empty);
    AapneListeBtn->setVisible(!reading && state == State::Locked);
    // Greys the buttons, the field and the list in one go. The menu actions are not part of the
    // client, so they are set one by one below. Avslutt1 and Innstillinger1 are in neither loop
    // and can be used during a reading.
    centralWidget()->setEnabled(!reading);
    for (QAction *action :
         {pne1, Lagre1, Reserverpassord1, Visloggfil1, Visdetfonetiskealfabetet1, Systeminformasjon1, Vis1,
          Visfonetisk1, Kopierpassord1, Slettpassord2, Nyttpassord1, NyttpassordListeKey, PopupMenuKey, Deltmappe1})
        action->setEnabled(!reading);
    // A locked list, or one in two forms, takes no change.
    for (QAction *action : {Lagre1, Reserverpassord1, Vis1, Slettpassord2, Nyttpassord1, NyttpassordListeKey})
        action->setEnabled(!reading && open);
    // `reading` need not be asked here, since the disabled client greys its buttons then anyway.
    // SpeedButton4 is left out, so that a locked or untrusted list can still be opened anew.
    for (QToolButton *button : {SpeedButton1, SpeedButton2, SpeedButton5, SpeedButton6})
        button->setEnabled(open);
    Krypter1->setEnabled(!reading && state == State::Plain && !m_list->readFailed());
    SlaaAvKryptering1->setEnabled(!reading && state == State::Encrypted && !m_list->readFailed());
    Personer1->setEnabled(!reading && state == State::Encrypted && !m_list->readFailed());
    ByttPassfrase1->setEnabled(!reading && state == State::Encrypted && !m_list->readFailed());
    Laas1->setEnabled(!reading && (state == State::Encrypted || state == State::Untrusted));
    // closeEvent() has put off a closing until the reading stopped. The flag is cleared first, so
    // it leads to one close only, and the close waits for the event loop instead of running in the
    // middle of the list's own signal.
    if (!reading && m_closeWhenRead) {
        m_closeWhenRead = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TMainForm::showListForm()
{
    using State = SharedPasswordList::State;
    const State state = m_list->state();
    // The requests are files in the data folder: looked at as the list's state changes, not at
    // every line the window shows.
    int asking = 0;
    if (state == State::Encrypted)
        asking = static_cast<int>(PendingAccessRequests(QFileInfo(m_list->plainPath()).absolutePath()).size());
    // `asking` is above 0 only for an encrypted list. Two requests give "Kryptert, 2 venter" here
    // and "2 personer" in the hint; a single one is written "Én person" there.
    m_listForm->setText(state == State::Plain       ? QStringLiteral("Ukryptert")
                        : state == State::Locked    ? QStringLiteral("Kryptert, låst")
                        : state == State::Untrusted ? QStringLiteral("Kan ikke stoles på")
                        : state == State::BothForms ? QStringLiteral("To former")
                        : asking > 0                ? QStringLiteral("Kryptert, %1 venter").arg(asking)
                                                    : QStringLiteral("Kryptert"));
    m_listForm->setToolTip(
        asking > 0 ? QStringLiteral("%1 har bedt om tilgang til listen: Muligheter > Personer med "
                                    "tilgang…")
                         .arg(asking == 1 ? QStringLiteral("Én person") : QStringLiteral("%1 personer").arg(asking))
                   : QString());
}

bool TMainForm::fitsWindow(int index, qsizetype limit, const QString &what)
{
    // `index` must be an existing line, so callers test the selection first. The length is counted
    // in UTF-16 units, and a password of exactly `limit` still passes.
    const qsizetype length = m_passwords->line(index).size();
    if (length <= limit)
        return true;
    ShowErrorBox(QStringLiteral("Passord nr. %1 har %2 tegn og er for langt til å %3.")
                     .arg(QString::number(index + 1), QString::number(length), what));
    return false;
}

void TMainForm::openList()
{
    m_programSelects = true;
    try {
        // Each way out of here puts m_programSelects back. A locked list is no error to the
        // caller, which asks isLocked() afterwards; other errors go on to it.
        if (m_list->open(PasswordListPath()))
            PassordListe->selectionModel()->clear();
    } catch (const ListLockedError &) {
        // The window shows that the list is locked; the key is asked for next.
    } catch (...) {
        m_programSelects = false;
        throw;
    }
    m_programSelects = false;
}

void TMainForm::openfile()
{
    // An error from openList() skips both steps below. suggestEncryptionOnce() tests for itself
    // whether the list is plain, so the other states need no test here.
    openList();
    if (m_list->isLocked())
        unlockList();
    else
        suggestEncryptionOnce();
}

void TMainForm::suggestEncryptionOnce()
{
    // A scrambled list is only hidden from a glance: in a folder others share, whoever can read the
    // folder can read the passwords. Said once for each folder.
    const QString plain = PasswordListPath();
    const QString folder = QFileInfo(plain).absolutePath();
    // Nothing is kept when one of these fails, so a folder that is shared only later still gets
    // its question.
    if (m_list->state() != SharedPasswordList::State::Plain || !QFileInfo::exists(plain) || !DataFolderIsShared(folder))
        return;
    const bool told = SettingText(Setting::EncryptionSuggestedFor) == folder;
    // Kept before the question is put, so that a "no" counts as told just as a "yes" does.
    if (!told)
        SetSetting(Setting::EncryptionSuggestedFor, folder);
    if (told || !ConfirmListSwitch(this, QStringLiteral("Krypter passordlisten"),
                                   QStringLiteral("Passordlisten ligger i en mappe som andre deler (\"%1\"), og den er "
                                                  "ikke kryptert: alle som kan lese mappen, kan lese passordene.\n\n"
                                                  "Krypter den, så kan bare de du gir tilgang lese den. Du blir spurt "
                                                  "om dette bare denne ene gangen; det kan gjøres senere med "
                                                  "«Krypter passordlisten…» under «Muligheter».")
                                       .arg(folder),
                                   QStringLiteral("Krypter…")))
        return;
    // Krypter1Click() explains and asks once more, so the answer above has not changed the list
    // yet.
    Krypter1Click();
}

void TMainForm::savefile() { m_list->save(PasswordListPath()); }

void TMainForm::FormShow()
{
    QString option = QStringLiteral("OnlyPos");
    RestoreWindowPlacement(this, placementName, option);
    // The name is put straight after LogFolder, which must therefore end with its own separator.
    LogFileName = LogFolder + QStringLiteral("kodeskrin_2.log");
    SysInfoHeading = windowTitle();
    // A long list is read once the window is on the screen, where it says that it reads.
    if (SharedPasswordList::readsBesideTheWindow(PasswordListPath())) {
        // openfile() both opens the list and takes the step after it, so the rest of this method
        // must not run as well.
        QTimer::singleShot(0, this, [this] { RunHandler([this] { openfile(); }); });
        return;
    }
    // Only openList() here: it reads before the window is painted, while the questions that
    // openfile() would ask at once are put off below.
    openList();
    // The passphrase is asked for once the window is on the screen, showing the list locked; a
    // plain list in a shared folder is suggested encrypted there.
    if (m_list->isLocked())
        QTimer::singleShot(0, this, [this] { RunHandler([this] { unlockList(); }); });
    else
        QTimer::singleShot(0, this, [this] { RunHandler([this] { suggestEncryptionOnce(); }); });
}

bool TMainForm::FormClose()
{
    // The place is saved before the list is written, so it is kept even when the writing fails and
    // the window stays open.
    SaveWindowPlacement(this, placementName, QString());
    try {
        // Every change is in the file already; the list is written again only when changes are
        // waiting for it or the file is not yet the one the window shows.
        if (m_list->needsWriteAtClose())
            savefile();
    } catch (const std::exception &error) {
        // Shown here instead of thrown on, because closeEvent() needs an answer: false keeps the
        // window open, with the unwritten changes still in it.
        ShowApplicationError(error);
        return false;
    }
    return true;
}

// The third line gives 3. When the user's action leaves no line selected, -1 + 1 gives 0, a number
// no line has.
void TMainForm::PassordListeClick() { NrEdit->setText(QString::number(selectedIndex() + 1)); }

void TMainForm::NrEditKeyDown()
{
    const qint32 number = StrToInt(NrEdit->text());
    // Line numbers start at 1: with 10 lines, 5 selects index 4, while 0 and 11 become -1, which
    // clears the selection.
    selectLine(number >= 1 && number <= m_passwords->lineCount() ? number - 1 : -1);
}

void TMainForm::Nyttpassord1Click()
{
    // exec() takes no arguments, so what the dialog is opened for is left in PassordModus and
    // PassordNr beforehand: 0 for a new password, 1 for a change. With 12 lines the new one is
    // number 13.
    PassordModus = 0;
    PassordNr = m_passwords->lineCount() + 1;
    nyttPassordForm()->exec();
}

void TMainForm::Vis1Click()
{
    // Changing a password needs one to change.
    if (selectedIndex() < 0 || !fitsWindow(selectedIndex(), 32767, QStringLiteral("endres her")))
        return;
    // PassordNr counts from 1, so index 4 is given as 5. Both values are set only after the checks
    // above, and a refused command leaves them as they were.
    PassordModus = 1;
    PassordNr = selectedIndex() + 1;
    nyttPassordForm()->exec();
}

void TMainForm::Visfonetisk1Click()
{
    // The selection is tested first because fitsWindow() reads the line at that index.
    if (selectedIndex() < 0 ||
        !fitsWindow(selectedIndex(), PasswordListModel::DisplayedCharacters, QStringLiteral("vises fonetisk")))
        return;
    // The dialog is kept between uses, so the text has to be set each time, before exec().
    fonoForm()->FonoTekst = m_passwords->line(selectedIndex());
    fonoForm()->exec();
}

void TMainForm::Kopierpassord1Click()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    const QString password = m_passwords->line(index);
    // A deleted password leaves an empty line: there is nothing to copy.
    if (password.isEmpty())
        return;
    // Read anew at each copy, so a changed setting counts from the next one. With 0 the clipboard
    // is not emptied after a time, and the notice then names none.
    const int seconds = PasswordCopySeconds();
    m_clipboard->copy(password, seconds);
    const QString number = QString::number(index + 1);
    // The log is given the password's number only, never its text.
    WriteLogLine(PasswordCopyLogText(index + 1));
    if (seconds > 0)
        showCopyNotice(QStringLiteral("Passord nr. %1 er kopiert; utklippstavlen tømmes om %2 s.")
                           .arg(number, QString::number(seconds)));
    else
        showCopyNotice(QStringLiteral("Passord nr. %1 er kopiert.").arg(number));
}

void TMainForm::showCopyNotice(const QString &text)
{
    m_copyNotice->setText(text);
    m_copyNotice->show();
    // Starting a running timer begins its time again, so a second copy after three seconds has its
    // notice shown for the full five.
    m_copyNoticeTimer->start(std::chrono::seconds(5));
}

void TMainForm::SpeedButton2Click()
{
    if (selectedIndex() >= 0)
        slettPassordForm()->exec();
}

void TMainForm::SpeedButton3Click()
{
    THjelpForm *card = hjelpForm();
    // Just left of the main window; the card keeps the height the system gave it. Shown first, so
    // that its frame is known when it is placed. Where the screen has no room on the left, the
    // card goes on the main window's right side; either way it ends up wholly on the screen.
    card->show();
    const QRect frame = card->frameGeometry();
    const QScreen *screen = ScreenOfFrame(frameGeometry(), this);
    // The left edge the card should have: with the main window at 300 and a card 200 wide it is
    // 100. With the main window at 150 it is -50, off a screen that starts at 0, and the right
    // side is used.
    int left = frameGeometry().left() - frame.width();
    // QRect::right() is the last pixel inside the frame, hence the + 1: a frame from 150 with a
    // width of 264 ends at 413, and the card starts at 414.
    if (screen && left < screen->availableGeometry().left())
        left = frameGeometry().right() + 1;
    // The card is moved by the difference between the wanted and the present frame edge, which
    // leaves its height on the screen as it was.
    card->move(card->pos() + QPoint(left - frame.left(), 0));
    KeepOnScreen(card, this);
}

void TMainForm::SpeedButton5Click()
{
    // When the saving throws, openfile() is not reached, and the list is not read again over
    // changes that were not written.
    savefile();
    openfile();
}

void TMainForm::SpeedButton6Click() { reserverForm()->exec(); }

void TMainForm::SpeedButton8Click()
{
    // 0 means that the log was written. Any other value stops the command here, before a missing
    // or old file is opened.
    if (const int error = WriteLogFile())
        throw KodeskrinError(fileCreateErrorText(LogFileName, error));
    OpenWithShell(LogFileName, QString(), QString());
}

void TMainForm::Avslutt1Click() { close(); }

void TMainForm::Systeminformasjon1Click() { ShowSysInfo(); }

void TMainForm::unlockList() { m_unlock->unlock(); }

void TMainForm::closePasswordDialogs()
{
    PopupMenu1->close();
    // Each is made anew when next asked for, with nothing of the list in it.
    const auto drop = [](auto *&form) {
        if (!form)
            return;
        // reject() ends an exec() that may still be running further up the call stack, perhaps
        // when the idle lock strikes. The dialog must outlive that call, so deleteLater() is used,
        // and the pointer is cleared now so that the old dialog is not handed out again.
        form->reject();
        form->deleteLater();
        form = nullptr;
    };
    drop(m_nyttPassordForm);
    drop(m_slettPassordForm);
    drop(m_reserverForm);
    drop(m_fonoForm);
}

void TMainForm::Laas1Click()
{
    if (!m_list->isEncrypted())
        return;
    // Goes first: when it throws, nothing below is done, and the dialogs and the clipboard stay as
    // they are. IdleLock, which calls this method too, then tries again later.
    m_list->lock();
    closePasswordDialogs();
    // A password copied from the list leaves with it, as when the program ends.
    m_clipboard->clearIfStillOurs();
    m_copyNotice->hide();
    // The number typed or chosen belongs to a line that is no longer shown.
    NrEdit->clear();
}

bool TMainForm::personKeys(PersonKeyPair &keys)
{
    // Decided once, before the dialog opens: a person without a key makes one with a new
    // passphrase, and one who has a key opens it with the old. The caller may use `keys` only when
    // this method returns true, as a cancelled dialog leaves them empty.
    const bool made = !HasPersonKey();
    TPassfraseForm form(this, made ? TPassfraseForm::Purpose::NewKey : TPassfraseForm::Purpose::Confirm);
    form.setPassphraseHandler([&](const SecretBytes &passphrase) {
        keys = made ? CreatePersonKey(passphrase) : OpenPersonKeyFile(passphrase);
    });
    return form.exec() == QDialog::Accepted && !keys.publicKey.isEmpty();
}

void TMainForm::Krypter1Click()
{
    // Asked again here, since suggestEncryptionOnce() comes this way as well as the menu.
    if (m_list->state() != SharedPasswordList::State::Plain)
        return;
    const QString plain = PasswordListPath();
    if (!ConfirmListSwitch(
            this, QStringLiteral("Krypter passordlisten"),
            QStringLiteral("Passordlisten blir kryptert med en nøkkel som er din alene, og som du åpner med passfrasen "
                           "din. Andre får tilgang når noen med tilgang gir dem det.\n\n"
                           "En gjenopprettingsnøkkel blir laget og skrevet ut på et gjenopprettingsark. Ta godt vare "
                           "på arket: det åpner listen om alle nøklene er borte.\n\n"
                           "Den krypterte listen blir \"%1\", og den ukrypterte \"%2\" blir slettet. Bytene i den "
                           "gamle filen kan likevel bli liggende på disken til noe annet blir skrevet over dem.\n\n"
                           "Kryptere passordlisten nå?")
                .arg(EncryptedListPathBeside(plain), plain),
            QStringLiteral("Krypter")))
        return;
    PersonKeyPair keys;
    // Cancelling here leaves the list plain: it is not touched before encrypt() below.
    if (!personKeys(keys))
        return;
    const SecretBytes recoverySeed = m_list->encrypt(PasswordLogUser(), std::move(keys));
    // The recovery seed is held here only until this method returns, so the sheet is shown
    // straight after the encryption.
    ShowRecoverySheet(this, recoverySeed, QFileInfo(plain).absolutePath());
}

void TMainForm::SlaaAvKryptering1Click()
{
    if (!m_list->isEncrypted())
        return;
    const QString plain = PasswordListPath();
    // %1 is the plain path here and %2 the encrypted one, the other way round from
    // Krypter1Click(). Both go into one arg() call, so that a path which itself contains "%2" is
    // not filled in a second time.
    if (!ConfirmListSwitch(
            this, QStringLiteral("Slå av kryptering"),
            QStringLiteral("Passordlisten blir lagret ukryptert igjen, i \"%1\": alle som kan lese mappen, kan da "
                           "lese passordene.\n\n"
                           "Den krypterte filen \"%2\" blir slettet. Bytene i den kan likevel bli liggende på "
                           "disken til noe annet blir skrevet over dem.\n\n"
                           "Slå av krypteringen nå?")
                .arg(plain, EncryptedListPathBeside(plain)),
            QStringLiteral("Slå av kryptering")))
        return;
    m_list->decrypt();
}

void TMainForm::Personer1Click()
{
    // The dialog works with the keys the list was opened with, so there must be such keys as well
    // as an encrypted list.
    if (!m_list->isEncrypted() || !m_list->seal())
        return;
    TPersonerForm form(this, PasswordListPath(), m_list->seal());
    form.exec();
}

void TMainForm::ByttPassfrase1Click()
{
    if (!m_list->isEncrypted())
        return;
    // Open with the recovery key, the passphrase is most likely lost: a new key takes its place.
    if (m_unlock->openedWithRecoveryKey()) {
        m_unlock->renewPersonKey();
        return;
    }
    if (!HasPersonKey()) {
        ShowErrorBox(QStringLiteral("Du har ingen nøkkel på denne maskinen, så det er ingen passfrase å bytte."));
        return;
    }
    TPassfraseForm form(this, TPassfraseForm::Purpose::ChangePassphrase);
    form.setChangeHandler(
        [](const SecretBytes &current, const SecretBytes &next) { ChangePersonPassphrase(current, next); });
    if (form.exec() == QDialog::Accepted)
        ShowMessageBox(QStringLiteral("Bytt passfrase"),
                       QStringLiteral("Passfrasen er byttet. Bruk den nye passfrasen neste gang du åpner listen."));
}

void TMainForm::Innstillinger1Click()
{
    // The folder choice runs while the settings window is still open, by the same method as the
    // menu's command and with the same checks.
    TInnstillingerForm form(this, [this] { Deltmappe1Click(); });
    if (form.exec() == QDialog::Accepted)
        m_idleLock->restart();
}

void TMainForm::Deltmappe1Click()
{
    // Changing folder in the middle of a reading or a writing would pull the list away from under
    // it. The settings window can be opened during a reading, so the greyed menu command alone
    // does not prevent this.
    if (m_list->isLoading() || m_list->isCommitting())
        return;
    // Changes the window keeps for the list it shows belong to that list, not to the next one.
    if (m_list->unsavedChanges() > 0) {
        ShowErrorBox(QStringLiteral("Passordlisten har endringer som ikke er skrevet til filen ennå. Lagre listen "
                                    "(Fil > Lagre) før du bytter datamappe. Datamappen er ikke endret."));
        return;
    }
    // A cancelled choice, an unusable folder and a folder that could not be kept all return before
    // the dialogs are closed, so the list on the screen stays as it was.
    const QString chosen = askForFolder(this, QStringLiteral("Velg datamappen"), tavlundpath(QStringLiteral("data")));
    if (chosen.isEmpty())
        return;
    const DataFolderCheck check = CheckDataFolder(chosen);
    if (!check.usable()) {
        ShowErrorBox(check.problem + QStringLiteral("\nDatamappen er ikke endret."));
        return;
    }
    // 0 means that the choice was kept; otherwise the error code goes into the message.
    if (const int error = KeepDataFolder(check.folder)) {
        ShowErrorBox(DataFolderNotKeptText(error));
        return;
    }
    ShowMessageBox(QCoreApplication::applicationName(), DataFolderKeptText(check));
    // What the dialogs hold of the list left behind goes; the keyring is asked anew for the key
    // of the list found there.
    closePasswordDialogs();
    NrEdit->clear();
    m_unlock->askKeyringAgain();
    // Last, when the new folder is kept and the old list's remains are gone. It may ask for a key
    // or suggest encryption, as at any other opening.
    openfile();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown, but the list and the saved place are to be
    // read once. The flag is set before FormShow() runs, so that a show event in the meantime does
    // not start it again.
    if (m_shown)
        return;
    m_shown = true;
    RunHandler([this] { FormShow(); });
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_list->isLoading()) {
        // A list that is still being read is left as it is: the reading stops, then the window closes.
        m_list->cancelLoading();
        // showListState() finds this flag when the reading has ended and closes the window then,
        // so this first attempt has to be refused.
        m_closeWhenRead = true;
        event->ignore();
        return;
    }
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // A password copied from the list leaves with the program.
    m_clipboard->clearIfStillOurs();
    // Sent only for a closing that goes through, not for one put off by a reading or stopped by a
    // failed write.
    emit closed();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The key is swallowed even when the command is disabled, or the view would copy the line by
    // itself. Kopierpassord1 is tested for null because the filter is in place before buildMenus()
    // has made the action.
    if (watched == PassordListe && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // Reached only when the shortcut did not take the key first.
        if (Kopierpassord1 && Kopierpassord1->isEnabled())
            Kopierpassord1->trigger();
        return true;
    }
    if (watched == NrEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main Enter key and Key_Enter the one on the number pad. The event
        // still goes on to the field afterwards.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            RunHandler([this] { NrEditKeyDown(); });
    }
    return QMainWindow::eventFilter(watched, event);
}
