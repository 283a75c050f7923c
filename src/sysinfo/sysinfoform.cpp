#include "sysinfo/sysinfoform.h"

#include "env/common.h"
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/housekeeping.h"
#include "env/machinefacts.h"
#include "env/messages.h"
#include "env/onscreen.h"
#include "env/readablecolours.h"
#include "env/settings.h"
#include "env/shellopen.h"
#include "platform/memorystatus.h"
#include "print/printform.h"
#include "print/testpage.h"
#include "print/utskrift.h"
#include "sysinfo/kvartaapi.h"
#include "sysinfo/lockdown.h"
#include "sysinfo/sysinfofacts.h"
#include "sysinfo/xmldata.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>
#include <algorithm>
#include <functional>

// Read each time FormShow runs, so a caller sets it before ShowSysInfo.
QString SysInfoHeading;

namespace {

// Navy is a wish that ReadableTextColour may adjust to the background. Green is used as it stands,
// because the logo and the heading panel have a white ground of their own.
const QColor navy(0x00, 0x00, 0x80);
const QColor green(0x00, 0x80, 0x00);

// Keeps a label's text in the colour it is designed with where that is readable on what the label
// stands on, and in the nearest readable colour where it is not (a dark colour scheme), also when
// the scheme changes while the dialog is open.
class ReadableTextColour : public QObject {
public:
    // The label becomes the parent and deletes this object with itself, which is why the places
    // that create one keep no pointer.
    ReadableTextColour(QLabel *label, const QColor &wanted) : QObject(label), m_wanted(wanted)
    {
        label->installEventFilter(this);
        apply(label);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // setPalette in apply sends a PaletteChange to the same label; without the flag the filter
        // would enter apply again from within apply.
        if (event->type() == QEvent::PaletteChange && !m_applying)
            apply(static_cast<QLabel *>(watched));
        // The event is watched, not consumed: the label still gets it and repaints.
        return false;
    }

private:
    void apply(QLabel *label)
    {
        m_applying = true;
        QPalette palette = label->palette();
        // Starts from the designed colour each time, not from the one now shown. A label lightened
        // for a dark scheme so gets its own colour back when the scheme turns light.
        palette.setColor(QPalette::WindowText, ReadableOn(m_wanted, palette.color(QPalette::Window)));
        label->setPalette(palette);
        m_applying = false;
    }

    QColor m_wanted;
    bool m_applying = false;
};

// Pixels rather than points, because the widgets stand at fixed pixel places; a point size would
// change the text's height with the screen's resolution and let rows run into each other.
QFont dialogFont(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Returns the label in its own type, so one helper serves QLabel and TLinkLabel members alike
// without a cast.
template <typename Label> Label *named(Label *label, const char *name, QPoint at)
{
    label->setObjectName(QString::fromLatin1(name));
    label->move(at);
    return label;
}

// A fixed caption, as wide as its text.
QLabel *caption(QWidget *parent, const char *name, const QString &text, QPoint at)
{
    QLabel *label = named(new QLabel(text, parent), name, at);
    label->adjustSize();
    return label;
}

// Has no text yet and keeps Qt's default size until setValue fits it to its content.
QLabel *value(QWidget *parent, const char *name, QPoint at) { return named(new QLabel(parent), name, at); }

TLinkLabel *link(QWidget *parent, const char *name, QPoint at) { return named(new TLinkLabel(parent), name, at); }

// The column of values beside a caption: at `column`, or further right when the caption is wider.
QPoint beside(const QLabel *label, int column) { return {std::max(column, label->geometry().right() + 8), label->y()}; }

// Shows `text` in a label that takes the width of its text, but not beyond its page.
void setValue(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
    if (const QWidget *page = label->parentWidget()) {
        // The parent is a page or a group box, and the text may run to 4 pixels before its right
        // edge: a label at x = 110 on a page 527 wide gets at most 413.
        const int room = page->width() - label->x() - 4;
        // A label that starts at or beyond the edge has no room; it keeps its size instead of
        // being given a negative width.
        if (label->width() > room && room > 0)
            label->resize(room, label->height());
    }
    // A text cut at the page's edge shows whole as the label's hint.
    if (label->width() < label->sizeHint().width())
        label->setToolTip(text);
}

QPixmap logoPicture()
{
    QPixmap picture(73, 73);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    // The two discs share the centre (36.5, 36.5), so diameters of 64 and 48 leave a green ring 8
    // pixels wide.
    painter.drawEllipse(QRectF(4.5, 4.5, 64, 64));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(12.5, 12.5, 48, 48));
    painter.setBrush(green);
    // A "T" of two bars inside the ring.
    painter.drawRect(QRectF(22, 23, 29, 7));
    // The upright hangs under the middle of the crossbar: 33 + 7 / 2 and 22 + 29 / 2 both give
    // 36.5, the ring's centre.
    painter.drawRect(QRectF(33, 23, 7, 29));
    return picture;
}

QPushButton *okButton(QWidget *parent, const QRect &place, const QString &text)
{
    auto *button = new QPushButton(parent->style()->standardIcon(QStyle::SP_DialogOkButton), text, parent);
    button->setGeometry(place);
    return button;
}

} // namespace

void ShowSysInfo()
{
    // A new form for each call, so the desktop switches are locked again every time. Without an
    // active window the form has no parent.
    TSysInfoForm form(QApplication::activeWindow());
    form.exec();
}

TLinkLabel::TLinkLabel(QWidget *parent) : QLabel(parent)
{
    new ReadableTextColour(this, navy);
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mousePressEvent(QMouseEvent *event)
{
    // Set anew by each press, so pressing another button in the meantime cancels a left click that
    // was begun.
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is a press and a release of the left button on the label.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    // The base class finishes with the event before the signal goes out, since a handler may stay
    // in a message box for a long time. The decision was taken above, so clearing m_pressed does
    // not lose it.
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

TSysInfoForm::TSysInfoForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SysInfoForm"));
    setWindowTitle(QStringLiteral("Tavlund systeminformasjon"));
    setFont(dialogFont(11));
    setFixedSize(527, 375);

    buildHeading();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 81, 527, 375 - 81 - 48);
    PageControl1->setDocumentMode(true);
    PageControl1->setUsesScrollButtons(false);
    const auto page = [this](const char *name, const QString &title) {
        auto *sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(sheet, title);
        // The pages are laid out before the page control gives them their size.
        sheet->resize(PageControl1->width(), PageControl1->height() - PageControl1->tabBar()->sizeHint().height());
        return sheet;
    };
    TabSheet1 = page("TabSheet1", QStringLiteral("Program"));
    TabSheet2 = page("TabSheet2", QStringLiteral("Filer og mapper"));
    TabSheet3 = page("TabSheet3", QStringLiteral("Windows"));
    TabSheet4 = page("TabSheet4", QStringLiteral("Kvarta"));
    TabSheet5 = page("TabSheet5", QStringLiteral("Solgrend"));
    TabSheet7 = page("TabSheet7", QStringLiteral("Rapport"));
    PageControl1->setCurrentIndex(0);
    // The lock-down page belongs to the dialog but to none of its tabs: a hidden tab would still
    // be reached by Ctrl+Tab, and a screen reader would list it.
    TabSheet6 = new QWidget(this);
    TabSheet6->setObjectName(QStringLiteral("TabSheet6"));
    TabSheet6->setWindowTitle(QStringLiteral("Spesial"));
    TabSheet6->setGeometry(TabSheet1->geometry().translated(PageControl1->pos()));
    TabSheet6->hide();

    buildProgramPage();
    buildFilesPage();
    buildWindowsPage();
    buildKvartaPage();
    buildSolgrendPage();
    buildSpecialPage();
    buildReportPage();

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(0, 375 - 48, 527, 48);
    BitBtn1 = okButton(Panel3, {226, 12, 75, 25}, QStringLiteral("Lukk"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { RunHandler([this] { BitBtn1Click(); }); });
}

// Serves a form that is destroyed without passing through done, while the dialog's window still
// exists. After done there is nothing left to hand back.
TSysInfoForm::~TSysInfoForm() { takePreviewBack(); }

void TSysInfoForm::buildHeading()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 527, 81);
    // White under every colour scheme, so its text is dark under every scheme too.
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(white);
    Panel1->setAutoFillBackground(true);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(4, 4, 73, 73);
    Image1->setPixmap(logoPicture());
    // A plain label has no signal for a double click, so the dialog's own eventFilter listens on
    // the picture, and on Label13 below.
    Image1->installEventFilter(this);

    // Copied after the panel has been made white, so the two green labels carry the same white
    // background in their palettes.
    QPalette greenText = Panel1->palette();
    greenText.setColor(QPalette::WindowText, green);
    Label13 = new QLabel(Panel1);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->setGeometry(84, 12, 435, 28);
    Label13->setAlignment(Qt::AlignCenter);
    QFont headingFont(QStringLiteral("Tahoma"));
    headingFont.setPixelSize(19);
    headingFont.setBold(true);
    Label13->setFont(headingFont);
    Label13->setPalette(greenText);
    Label13->installEventFilter(this);

    Label16 = new QLabel(QStringLiteral("Programvare fra Tavlund"), Panel1);
    Label16->setObjectName(QStringLiteral("Label16"));
    Label16->setGeometry(84, 48, 435, 16);
    Label16->setAlignment(Qt::AlignCenter);
    Label16->setFont(dialogFont(10));
    Label16->setPalette(greenText);
}

void TSysInfoForm::bindLink(TLinkLabel *label, void (TSysInfoForm::*handler)())
{
    connect(label, &TLinkLabel::clicked, this,
            [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
}

void TSysInfoForm::buildProgramPage()
{
    QWidget *p = TabSheet1;
    cProgramnavn = value(p, "cProgramnavn", {12, 10});
    cProgramnavn->setFont(dialogFont(12, true));
    // The least distance from the page's left edge, not a fixed one: a caption ending at pixel 90
    // leaves its value at 110, one ending at 105 pushes it to 113.
    const int column = 110;
    Label1 = caption(p, "Label1", QStringLiteral("Init versjon"), {12, 40});
    v_init = value(p, "v_init", beside(Label1, column));
    Label7 = caption(p, "Label7", QStringLiteral("Build nr."), {12, 58});
    v_build = value(p, "v_build", beside(Label7, column));
    Label9 = caption(p, "Label9", QStringLiteral("Build dato"), {12, 76});
    n_build = value(p, "n_build", beside(Label9, column));
    Label6 = caption(p, "Label6", QStringLiteral("Build ID"), {12, 94});
    v_id = value(p, "v_id", beside(Label6, column));
    Label3 = caption(p, "Label3", QStringLiteral("Kompilert med"), {12, 112});
    v_compiler = link(p, "v_compiler", beside(Label3, column));
    v_compiler->setToolTip(QStringLiteral("Gå til byggeverktøyenes hjemmeside"));
    bindLink(v_compiler, &TSysInfoForm::v_compilerClick);
    xmlv = value(p, "xmlv", {12, 136});
    lParameter = value(p, "lParameter", {12, 160});
    ParamMemo = new QPlainTextEdit(p);
    ParamMemo->setObjectName(QStringLiteral("ParamMemo"));
    // Takes the rest of the page beside and below lParameter, ending 12 pixels before the right
    // edge: 405 wide on a page of 527.
    ParamMemo->setGeometry(column, 158, p->width() - column - 12, p->height() - 158 - 8);
    ParamMemo->setFrameShape(QFrame::NoFrame);
    ParamMemo->setReadOnly(true);
    ParamMemo->setBackgroundRole(QPalette::Base);
    // FormShow brings it out when the program has parameters.
    ParamMemo->hide();
}

void TSysInfoForm::buildFilesPage()
{
    QWidget *p = TabSheet2;
    // The links are children of the box, so their places count from the box's corner and setValue
    // cuts their text at the box's edge rather than the page's.
    const auto group = [p](const char *name, const QString &title, int top, int height) {
        auto *box = new QGroupBox(title, p);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(8, top, p->width() - 16, height);
        return box;
    };
    GroupBox1 = group("GroupBox1", QStringLiteral("Inifil"), 4, 58);
    n_fil = link(GroupBox1, "n_fil", {10, 18});
    nb_fil = link(GroupBox1, "nb_fil", {10, 36});
    GroupBox2 = group("GroupBox2", QStringLiteral("Loggfil:"), 66, 40);
    eLogfil = link(GroupBox2, "eLogfil", {10, 18});
    GroupBox3 = group("GroupBox3", QStringLiteral("Datamappe:"), 110, 40);
    cData = link(GroupBox3, "cData", {10, 18});
    GroupBox5 = group("GroupBox5", QStringLiteral("Andre:"), 154, 40);
    NotesLabel = link(GroupBox5, "NotesLabel", {10, 18});
    bindLink(n_fil, &TSysInfoForm::BitBtn3Click);
    bindLink(nb_fil, &TSysInfoForm::nb_filClick);
    bindLink(eLogfil, &TSysInfoForm::BitBtn2Click);
    bindLink(cData, &TSysInfoForm::cDataClick);
    bindLink(NotesLabel, &TSysInfoForm::NotesLabelClick);
}

void TSysInfoForm::buildWindowsPage()
{
    QWidget *p = TabSheet3;
    Label4 = caption(p, "Label4", QStringLiteral("Minne tilgjengelig for Windows"), {12, 10});
    PhysMem = value(p, "PhysMem", beside(Label4, 190));
    Label8 = caption(p, "Label8", QStringLiteral("Minne i bruk"), {12, 28});
    FreeRes = value(p, "FreeRes", beside(Label8, 190));
    v_platform = value(p, "v_platform", {12, 52});
    // The folder rows have shorter captions than the two memory rows above, so their values begin
    // at 120 instead of 190.
    const int column = 120;
    Label10 = caption(p, "Label10", QStringLiteral("Systemområde"), {12, 76});
    n_system = link(p, "n_system", beside(Label10, column));
    Label17 = caption(p, "Label17", QStringLiteral("Programdata"), {12, 94});
    ProgramdataLabel = link(p, "ProgramdataLabel", beside(Label17, column));
    Label18 = caption(p, "Label18", QStringLiteral("Midlertidige filer:"), {12, 112});
    Innstillinger = link(p, "Innstillinger", beside(Label18, column));
    Label5 = caption(p, "Label5", QStringLiteral("Hosts:"), {12, 136});
    lHosts = link(p, "lHosts", beside(Label5, column));
    Label11 = caption(p, "Label11", QStringLiteral("Lmhosts:"), {12, 154});
    lLMHosts = link(p, "lLMHosts", beside(Label11, column));
    bindLink(n_system, &TSysInfoForm::n_systemClick);
    bindLink(ProgramdataLabel, &TSysInfoForm::ProgramdataLabelClick);
    bindLink(Innstillinger, &TSysInfoForm::InnstillingerClick);
    bindLink(lHosts, &TSysInfoForm::lHostsClick);
    bindLink(lLMHosts, &TSysInfoForm::lLMHostsClick);
}

void TSysInfoForm::buildKvartaPage()
{
    QWidget *p = TabSheet4;
    KvartaLabel = link(p, "KvartaLabel", {12, 10});
    // Set while the label is still empty, so that setValue later measures the name in the larger
    // bold font.
    KvartaLabel->setFont(dialogFont(13, true));
    KvartaLabel->setToolTip(QStringLiteral("Start Kvarta Database Desktop"));
    bindLink(KvartaLabel, &TSysInfoForm::KvartaLabelClick);
    Versjon = value(p, "Versjon", {12, 38});
    Dato = value(p, "Dato", {12, 56});
    Bruker = value(p, "Bruker", {12, 74});
    Peker = value(p, "Peker", {12, 92});
    KvartaCache = value(p, "KvartaCache", {12, 110});
}

void TSysInfoForm::buildSolgrendPage()
{
    QWidget *p = TabSheet5;
    v_firma = link(p, "v_firma", {12, 10});
    v_firma->setToolTip(QStringLiteral("Gå til Solgrends hjemmeside på internett, ") + MakerWebAddress());
    bindLink(v_firma, &TSysInfoForm::v_firmaClick);
    Label2 = link(p, "Label2", {12, 36});
    Label2->setText(QStringLiteral("Databaseversjon "));
    // Label2 has a fixed text and is sized here rather than in FormShow, because v_Flash takes its
    // place from the right edge.
    Label2->adjustSize();
    Label2->setToolTip(QStringLiteral("Gå til Devarts hjemmeside"));
    bindLink(Label2, &TSysInfoForm::Label2Click);
    // With 0 as column the caption's end decides: the value follows 8 pixels after Label2.
    v_Flash = value(p, "v_Flash", beside(Label2, 0));
}

void TSysInfoForm::buildSpecialPage()
{
    QWidget *p = TabSheet6;
    auto *panel = new QFrame(p);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    Panel2 = panel;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(8, 8, p->width() - 16, 88);
    Panel2->setEnabled(false);
    const auto box = [this](const char *name, const QString &text, int column, int row,
                            void (TSysInfoForm::*handler)()) {
        auto *check = new QCheckBox(text, Panel2);
        check->setObjectName(QString::fromLatin1(name));
        check->move(12 + column * 248, 10 + row * 24);
        check->adjustSize();
        connect(check, &QCheckBox::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
        return check;
    };
    cWinTast = box("cWinTast", QStringLiteral("Ikke tillat systemtaster"), 0, 0, &TSysInfoForm::cWinTastClick);
    cWinDisTask = box("cWinDisTask", QStringLiteral("Sperr oppgavelinje"), 0, 1, &TSysInfoForm::cWinDisTaskClick);
    cWinStartKnapp =
        box("cWinStartKnapp", QStringLiteral("Sperr startknappen"), 0, 2, &TSysInfoForm::cWinStartKnappClick);
    cWinDesktop = box("cWinDesktop", QStringLiteral("Skjul skrivebord"), 1, 0, &TSysInfoForm::cWinDesktopClick);
    cWinShowTask = box("cWinShowTask", QStringLiteral("Skjul oppgavelinje"), 1, 1, &TSysInfoForm::cWinShowTaskClick);
    cWinTray = box("cWinTray", QStringLiteral("Skjul systemstatusfelt"), 1, 2, &TSysInfoForm::cWinTrayClick);
}

void TSysInfoForm::buildReportPage()
{
    QWidget *p = TabSheet7;
    Label12 = caption(p, "Label12", QStringLiteral("Rapportgenerator"), {12, 10});
    RavelinLabel = link(p, "RavelinLabel", beside(Label12, 120));
    bindLink(RavelinLabel, &TSysInfoForm::RavelinLabelClick);

    const QFont bold = dialogFont(13, true);
    Label14 = link(p, "Label14", {12, 40});
    // The 0 is a placeholder: the x positions of this label and the next follow from the text
    // widths in the loop below.
    Label15 = value(p, "Label15", {0, 40});
    Label19 = link(p, "Label19", {0, 40});
    int left = 12;
    // Sets the three labels in a row as one phrase, each beginning 6 pixels beyond the last pixel
    // of the one before: a first word 50 wide covers 12 to 61, so the next starts at 67. The pair
    // type written out in the first entry holds for the other two and takes both label classes as
    // QLabel.
    for (const auto &[label, text] : {std::pair<QLabel *, QString>{Label14, QStringLiteral("Utskrift")},
                                      {Label15, QStringLiteral("og")},
                                      {Label19, QStringLiteral("forhåndsvisning")}}) {
        label->setFont(bold);
        label->setText(text);
        label->adjustSize();
        label->move(left, 40);
        left = label->geometry().right() + 6;
    }
    // The word between the links is a plain label and needs its own colour keeper; the links got
    // theirs in their constructor.
    new ReadableTextColour(Label15, Qt::black);
    bindLink(Label14, &TSysInfoForm::Label14Click);
    // Shares its handler with the version label above, so both open the preview.
    bindLink(Label19, &TSysInfoForm::RavelinLabelClick);
}

void TSysInfoForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    KeepOnScreen(this);
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

void TSysInfoForm::done(int result)
{
    // Accepting, rejecting and closing the window all come through here. The preview goes back
    // first, before the base class hides the dialog it hangs on.
    takePreviewBack();
    QDialog::done(result);
}

bool TSysInfoForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Image1) {
            RunHandler([this] { Image1DblClick(); });
            return true;
        }
        if (watched == Label13) {
            RunHandler([this] { GroupBox4DblClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Fills the pages from the current state, so a form shown again gets new figures. An exception on
// the way leaves the remaining labels as they were and is reported by runHandler in showEvent.
void TSysInfoForm::FormShow()
{
    // Not through setValue, which would shrink the label to its text and lose the centring over
    // its 435 pixels.
    Label13->setText(SysInfoHeading);
    setValue(cProgramnavn, QFileInfo(ExecutablePath()).absoluteFilePath());

    // One reading for both figures, so the total and the load belong to the same moment.
    const platform::MemoryStatus memory = platform::memoryStatus();
    setValue(PhysMem, FormatPhysicalMemory(memory.totalPhysicalBytes));
    setValue(FreeRes, FormatMemoryLoad(memory.loadPercent));

    setValue(v_init, SysInfoInitVersion());
    setValue(v_build, SysInfoBuildNumber());
    setValue(v_firma, SysInfoCompanyText());
    setValue(n_build, SysInfoBuildDate());
    setValue(v_Flash, SysInfoDatabaseText());
    setValue(v_compiler, SysInfoCompilerText());
    setValue(v_id, SysInfoBuildTag());

    setValue(n_fil, SettingsFileName());
    setValue(nb_fil, UserSettingsFile());
    setValue(v_platform, WindowsVersionText());
    setValue(n_system, EnvironmentValue(QStringLiteral("WINDIR")));
    setValue(xmlv, XmlComponent().Name + QLatin1Char(' ') + XmlComponent().Version);
    setValue(eLogfil, LogFileName);
    // The texts of lHosts and lLMHosts are more than display: their click handlers pass them on as
    // the file to open. A caption or shortened path put here would reach the editor. setValue
    // narrows the label on the screen, not its text.
    setValue(lHosts, HostsFolder() + NativeFolderPath(QStringLiteral("\\hosts")));
    setValue(lLMHosts, HostsFolder() + NativeFolderPath(QStringLiteral("\\lmhosts")));
    setValue(cData, tavlundpath(QStringLiteral("data")));

    const QStringList parameters = ProgramParameters();
    // The parameters are appended below, so without this a form shown a second time would list
    // them twice.
    ParamMemo->clear();
    if (parameters.isEmpty()) {
        setValue(lParameter, QStringLiteral("Ingen parametere til programmet"));
        // Needed when an earlier showing had parameters and this one has none.
        ParamMemo->hide();
    } else {
        ParamMemo->show();
        setValue(lParameter, QStringLiteral("Parameter:"));
        for (const QString &parameter : parameters)
            ParamMemo->appendPlainText(parameter);
    }

    const KvartaVersionRecord &kvarta = KvartaVersion();
    setValue(KvartaLabel, kvarta.ProductName);
    setValue(KvartaCache, QStringLiteral("Skrivebuffer AV"));
    setValue(Versjon, QStringLiteral("Versjon ") + kvarta.Version);
    setValue(Dato, QStringLiteral("Oppdatert ") + kvarta.VersionDate);
    setValue(Bruker, kvarta.UserMode);
    setValue(Peker, QStringLiteral("Pekerstørrelse (datapointer) ") + QStringLiteral("256") + QStringLiteral(" bytes"));

    // As with the hosts files, the text of this label and of the next two is the path that a click
    // opens, so nothing but the path belongs in it.
    setValue(NotesLabel, NotesDataFolder());
    setValue(ProgramdataLabel, EnvironmentValue(QStringLiteral("APPDATA")));
    setValue(Innstillinger, EnvironmentValue(QStringLiteral("TEMP")));
    setValue(RavelinLabel, PrintEngine.PrintEngineVersion + QStringLiteral("  ") + PrintEngine.PrintEngineDate);
}

void TSysInfoForm::BitBtn1Click() { accept(); }

// Asks for the file name again instead of reading n_fil, so this link does not depend on what the
// label displays. nb_filClick, cDataClick and n_systemClick work the same way.
void TSysInfoForm::BitBtn3Click() { RunNotepad(SettingsFileName()); }

void TSysInfoForm::nb_filClick() { RunNotepad(UserSettingsFile()); }

void TSysInfoForm::BitBtn2Click()
{
    // The log is written out first, so that the file opened below holds the current entries. Any
    // result but 0 is taken as an error code: the exception skips the opening and runHandler shows
    // its text.
    if (const int error = WriteLogFile())
        throw KodeskrinError(fileCreateErrorText(LogFileName, error));
    OpenWithShell(LogFileName, QString(), QString());
}

void TSysInfoForm::cDataClick() { RunExplorer(tavlundpath(QStringLiteral("data"))); }

void TSysInfoForm::NotesLabelClick() { OpenWithShell(NotesLabel->text(), QString(), QString()); }

void TSysInfoForm::n_systemClick() { RunExplorer(EnvironmentValue(QStringLiteral("WINDIR"))); }

void TSysInfoForm::ProgramdataLabelClick() { OpenWithShell(ProgramdataLabel->text(), QString(), QString()); }

void TSysInfoForm::InnstillingerClick() { OpenWithShell(Innstillinger->text(), QString(), QString()); }

void TSysInfoForm::lHostsClick() { RunNotepad(lHosts->text()); }

void TSysInfoForm::lLMHostsClick() { RunNotepad(lLMHosts->text()); }

void TSysInfoForm::KvartaLabelClick()
{
    // The file name is joined on without a separator, so this counts on tavlundpath giving the
    // folder with a closing one.
    OpenWithShell(tavlundpath(QStringLiteral("bin")) + QStringLiteral("kvarta.exe"), QString(), QString());
}

void TSysInfoForm::v_firmaClick() { OpenWithShell(ProductFamilyWebAddress(), QString(), QString()); }

void TSysInfoForm::Label2Click() { OpenWithShell(DatabaseWebAddress(), QString(), QString()); }

void TSysInfoForm::v_compilerClick() { OpenWithShell(CompilerWebAddress(), QString(), QString()); }

void TSysInfoForm::RavelinLabelClick()
{
    // The page procedure belongs to the whole process: it stays the test page after this dialog
    // closes, until somebody sets another. It is set even when there is no print form.
    PrintEngine.PageProc = DrawTestPage;
    if (!PrintForm)
        return;
    // Before ShowPreview, so that the preview can take input from the moment it appears.
    lendPreview();
    PrintForm->ShowPreview();
}

void TSysInfoForm::Label14Click()
{
    // The same page procedure as for the preview link, so what is printed matches what the preview
    // shows.
    PrintEngine.PageProc = DrawTestPage;
    if (PrintForm)
        PrintForm->PrintPage();
}

void TSysInfoForm::Image1DblClick() { CreateDesktopShortcut(); }

// Opens the desktop switches for the rest of this form's life; nothing here disables the panel
// again.
void TSysInfoForm::GroupBox4DblClick() { Panel2->setEnabled(true); }

// The one switch handed over as it stands, since a check means block. The other five pass the
// opposite, because their functions take true for enabled or visible: checking cWinShowTask calls
// ShowTaskbar(false).
void TSysInfoForm::cWinTastClick() { BlockSystemKeys(cWinTast->isChecked()); }

void TSysInfoForm::cWinDisTaskClick() { EnableTaskbar(!cWinDisTask->isChecked()); }

void TSysInfoForm::cWinStartKnappClick() { EnableStartButton(!cWinStartKnapp->isChecked()); }

void TSysInfoForm::cWinDesktopClick() { ShowDesktopIcons(!cWinDesktop->isChecked()); }

void TSysInfoForm::cWinShowTaskClick() { ShowTaskbar(!cWinShowTask->isChecked()); }

void TSysInfoForm::cWinTrayClick() { ShowTaskbarToolbar(!cWinTray->isChecked()); }

// A modal dialog shuts every other window of the program out of input, also a window shown after
// it: the preview would be on the screen but could not be zoomed, turned or closed until this
// dialog closes. Standing on the dialog, the preview takes input like the dialog itself.
void TSysInfoForm::lendPreview()
{
    // The dialog has no window handle before its native window exists, and then there is nothing
    // to hang the preview on.
    if (!PrintForm || !windowHandle())
        return;
    PrintForm->winId(); // the preview's window exists from here on, also before its first showing
    if (QWindow *preview = PrintForm->windowHandle()) {
        // Changes the relation between the native windows, not the widget's parent. Ownership
        // stays where it was, and takePreviewBack can still find the owner through parentWidget.
        preview->setTransientParent(windowHandle());
        // Noted only once the window has really been moved, since takePreviewBack goes by this
        // pointer alone.
        m_lentPreview = PrintForm;
    }
}

// Back to its owner when the dialog closes; the preview stays open.
void TSysInfoForm::takePreviewBack()
{
    // Makes repeated calls harmless: closing the dialog runs this from done and then once more
    // from the destructor.
    if (!m_lentPreview)
        return;
    QWidget *owner = m_lentPreview->parentWidget();
    // The owner may be a widget inside a window, so its top-level window is looked up. A preview
    // without an owner ends with no transient parent, as an independent window.
    if (QWindow *preview = m_lentPreview->windowHandle())
        preview->setTransientParent(owner ? owner->window()->windowHandle() : nullptr);
    // Cleared even when the preview had no window left to hand back, so the next call ends at the
    // first test.
    m_lentPreview = nullptr;
}
