#include "app/mainform.h"

#include "app/application.h"
#include "app/fonoform.h"
#include "app/hjelpform.h"
#include "app/icons.h"
#include "app/nyttpassordform.h"
#include "app/passordstate.h"
#include "app/passwordclipboard.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/passwordlog.h"
#include "app/reserverform.h"
#include "keeper/sharedpasswordlist.h"
#include "app/slettpassordform.h"
#include "env/common.h"
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/messages.h"
#include "env/onscreen.h"
#include "env/shellopen.h"
#include "env/windowplacement.h"
#include "sysinfo/sysinfoform.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

const QString placementName = QStringLiteral("KodeSkrinMainForm");

QToolButton *pictureButton(QWidget *parent, const QRect &place, const QIcon &icon, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setGeometry(place);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setToolTip(hint);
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
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    button->setFont(font);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, colour);
    button->setPalette(palette);
    return button;
}

} // namespace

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
    buildControls();
    buildMenus();
    // A fixed single border: the client area is 258 x 366 under the menu bar.
    setFixedSize(258, 366 + menuBar()->sizeHint().height());
}

TMainForm::~TMainForm() = default;

PasswordListModel *TMainForm::passwords() const { return m_passwords; }

namespace {

// The dialog in `form`, made the first time it is asked for.
template <typename Form> Form *madeOnce(Form *&form, TMainForm *owner)
{
    if (!form)
        form = new Form(owner);
    return form;
}

} // namespace

THjelpForm *TMainForm::hjelpForm() { return madeOnce(m_hjelpForm, this); }
TNyttPassordForm *TMainForm::nyttPassordForm() { return madeOnce(m_nyttPassordForm, this); }
TSlettPassordForm *TMainForm::slettPassordForm() { return madeOnce(m_slettPassordForm, this); }
TReserverForm *TMainForm::reserverForm() { return madeOnce(m_reserverForm, this); }
TFonoForm *TMainForm::fonoForm() { return madeOnce(m_fonoForm, this); }

void TMainForm::buildControls()
{
    auto *client = new QWidget(this);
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
    NrEdit->installEventFilter(this);

    PassordListe = new QListView(client);
    PassordListe->setObjectName(QStringLiteral("PassordListe"));
    PassordListe->setGeometry(32, 74, 193, 263);
    PassordListe->setModel(m_passwords);
    PassordListe->setSelectionMode(QAbstractItemView::SingleSelection);
    PassordListe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PassordListe->setFrameShape(QFrame::NoFrame);
    // Every line has the same height, so the view never measures a long list line by line.
    PassordListe->setUniformItemSizes(true);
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
    listPalette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x50, 0x50, 0x50));
    listPalette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x50, 0x50, 0x50));
    PassordListe->setPalette(listPalette);

    // Says over the list that it is being read, or could not be read.
    m_listNotice = new QLabel(PassordListe->viewport());
    m_listNotice->setObjectName(QStringLiteral("ListNotice"));
    m_listNotice->setGeometry(8, 8, 193 - 16, 263 - 16);
    m_listNotice->setAlignment(Qt::AlignCenter);
    m_listNotice->setWordWrap(true);
    m_listNotice->hide();
    connect(m_list, &SharedPasswordList::stateChanged, this, [this] { showListState(); });

    // Says for a few seconds under the list that a password was copied, and for how long. The
    // strip is free in the window's fixed layout, so the window keeps its size.
    m_copyNotice = new QLabel(client);
    m_copyNotice->setObjectName(QStringLiteral("CopyNotice"));
    m_copyNotice->setGeometry(4, 338, 258 - 8, 366 - 338);
    m_copyNotice->setAlignment(Qt::AlignCenter);
    m_copyNotice->setWordWrap(true);
    m_copyNotice->hide();
    m_copyNoticeTimer = new QTimer(this);
    m_copyNoticeTimer->setSingleShot(true);
    connect(m_copyNoticeTimer, &QTimer::timeout, m_copyNotice, &QLabel::hide);
    m_clipboard = new PasswordClipboard(this);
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
    const auto bind = [this](QAction *action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };

    PopupMenu1 = new QMenu(this);
    Vis1 = PopupMenu1->addAction(QStringLiteral("Endre passord"));
    Visfonetisk1 = PopupMenu1->addAction(QStringLiteral("Vis fonetisk"));
    Kopierpassord1 = PopupMenu1->addAction(QStringLiteral("Kopier passord"));
    Kopierpassord1->setShortcut(QKeySequence::Copy);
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
    Avslutt1 = fil->addAction(QStringLiteral("Avslutt"));
    Avslutt1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    bind(pne1, &TMainForm::openfile);
    bind(Lagre1, &TMainForm::SpeedButton5Click);
    bind(Avslutt1, &TMainForm::Avslutt1Click);

    QMenu *muligheter = menuBar()->addMenu(QStringLiteral("Muligheter"));
    Reserverpassord1 = muligheter->addAction(QStringLiteral("Reserver passord"));
    Visloggfil1 = muligheter->addAction(QStringLiteral("Vis loggfil"));
    bind(Reserverpassord1, &TMainForm::SpeedButton6Click);
    bind(Visloggfil1, &TMainForm::SpeedButton8Click);

    QMenu *hjelp = menuBar()->addMenu(QStringLiteral("Hjelp"));
    Visdetfonetiskealfabetet1 = hjelp->addAction(QStringLiteral("Fonetisk alfabet"));
    Visdetfonetiskealfabetet1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    Systeminformasjon1 = hjelp->addAction(QStringLiteral("Systeminformasjon"));
    Systeminformasjon1->setShortcut(QKeySequence(Qt::Key_F1));
    bind(Visdetfonetiskealfabetet1, &TMainForm::SpeedButton3Click);
    bind(Systeminformasjon1, &TMainForm::Systeminformasjon1Click);

    // "+" takes no focus, so the keyboard reaches the command through these.
    const auto key = [](QWidget *owner, const QKeySequence &sequence, Qt::ShortcutContext context) {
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

void TMainForm::popupListMenu(const QPoint &at) { PopupMenu1->popup(PassordListe->viewport()->mapToGlobal(at)); }

void TMainForm::popupListMenuAtCurrentLine()
{
    const QModelIndex current = PassordListe->currentIndex();
    const QRect line = current.isValid() ? PassordListe->visualRect(current) : QRect();
    const QRect view = PassordListe->viewport()->rect();
    popupListMenu(view.intersects(line) ? (line & view).center() : view.topLeft());
}

int TMainForm::selectedIndex() const
{
    const QModelIndexList rows = PassordListe->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TMainForm::selectLine(int index)
{
    m_programSelects = true;
    if (index >= 0 && index < m_passwords->lineCount()) {
        const QModelIndex line = m_passwords->index(index);
        PassordListe->selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
        PassordListe->scrollTo(line);
    } else {
        PassordListe->selectionModel()->clear();
    }
    m_programSelects = false;
}

void TMainForm::showListState()
{
    const bool reading = m_list->isLoading();
    if (reading)
        m_listNotice->setText(QStringLiteral("Leser passordlisten …"));
    else if (m_list->readFailed())
        m_listNotice->setText(QStringLiteral("Passordlisten kunne ikke leses. Endringer blir ikke lagret i den "
                                             "før den er lest (Fil > Åpne)."));
    m_listNotice->setVisible(reading || m_list->readFailed());
    centralWidget()->setEnabled(!reading);
    for (QAction *action :
         {pne1, Lagre1, Reserverpassord1, Visloggfil1, Visdetfonetiskealfabetet1, Systeminformasjon1, Vis1,
          Visfonetisk1, Kopierpassord1, Slettpassord2, Nyttpassord1, NyttpassordListeKey, PopupMenuKey})
        action->setEnabled(!reading);
    if (!reading && m_closeWhenRead) {
        m_closeWhenRead = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

bool TMainForm::fitsWindow(int index, qsizetype limit, const QString &what)
{
    const qsizetype length = m_passwords->line(index).size();
    if (length <= limit)
        return true;
    ShowErrorBox(QStringLiteral("Passord nr. %1 har %2 tegn og er for langt til å %3.")
                     .arg(QString::number(index + 1), QString::number(length), what));
    return false;
}

void TMainForm::openfile()
{
    m_programSelects = true;
    try {
        if (m_list->open(PasswordListPath()))
            PassordListe->selectionModel()->clear();
    } catch (...) {
        m_programSelects = false;
        throw;
    }
    m_programSelects = false;
}

void TMainForm::savefile() { m_list->save(PasswordListPath()); }

void TMainForm::FormShow()
{
    QString option = QStringLiteral("OnlyPos");
    RestoreWindowPlacement(this, placementName, option);
    LogFileName = LogFolder + QStringLiteral("kodeskrin_2.log");
    SysInfoHeading = windowTitle();
    // A long list is read once the window is on the screen, where it says that it reads.
    if (SharedPasswordList::readsBesideTheWindow(PasswordListPath()))
        QTimer::singleShot(0, this, [this] { RunHandler([this] { openfile(); }); });
    else
        openfile();
}

bool TMainForm::FormClose()
{
    SaveWindowPlacement(this, placementName, QString());
    try {
        // Every change is in the file already; the list is written again only when changes are
        // waiting for it or the file is not yet the one the window shows.
        if (m_list->needsWriteAtClose())
            savefile();
    } catch (const std::exception &error) {
        ShowApplicationError(error);
        return false;
    }
    return true;
}

void TMainForm::PassordListeClick() { NrEdit->setText(QString::number(selectedIndex() + 1)); }

void TMainForm::NrEditKeyDown()
{
    const qint32 number = StrToInt(NrEdit->text());
    selectLine(number >= 1 && number <= m_passwords->lineCount() ? number - 1 : -1);
}

void TMainForm::Nyttpassord1Click()
{
    PassordModus = 0;
    PassordNr = m_passwords->lineCount() + 1;
    nyttPassordForm()->exec();
}

void TMainForm::Vis1Click()
{
    // Changing a password needs one to change.
    if (selectedIndex() < 0 || !fitsWindow(selectedIndex(), 32767, QStringLiteral("endres her")))
        return;
    PassordModus = 1;
    PassordNr = selectedIndex() + 1;
    nyttPassordForm()->exec();
}

void TMainForm::Visfonetisk1Click()
{
    if (selectedIndex() < 0 ||
        !fitsWindow(selectedIndex(), PasswordListModel::DisplayedCharacters, QStringLiteral("vises fonetisk")))
        return;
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
    const int seconds = PasswordCopySeconds();
    m_clipboard->copy(password, seconds);
    const QString number = QString::number(index + 1);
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
    int left = frameGeometry().left() - frame.width();
    if (screen && left < screen->availableGeometry().left())
        left = frameGeometry().right() + 1;
    card->move(card->pos() + QPoint(left - frame.left(), 0));
    KeepOnScreen(card, this);
}

void TMainForm::SpeedButton5Click()
{
    savefile();
    openfile();
}

void TMainForm::SpeedButton6Click() { reserverForm()->exec(); }

void TMainForm::SpeedButton8Click()
{
    if (const int error = WriteLogFile())
        throw KodeskrinError(fileCreateErrorText(LogFileName, error));
    OpenWithShell(LogFileName, QString(), QString());
}

void TMainForm::Avslutt1Click() { close(); }

void TMainForm::Systeminformasjon1Click() { ShowSysInfo(); }

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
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
    emit closed();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PassordListe && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // Reached only when the shortcut did not take the key first.
        if (Kopierpassord1 && Kopierpassord1->isEnabled())
            Kopierpassord1->trigger();
        return true;
    }
    if (watched == NrEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            RunHandler([this] { NrEditKeyDown(); });
    }
    return QMainWindow::eventFilter(watched, event);
}
