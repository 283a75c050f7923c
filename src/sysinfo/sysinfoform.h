#pragma once
// The family's system information dialog "Tavlund systeminformasjon": what the running program is,
// where its settings, log and data live, a few facts of the machine and the versions of the
// family's shared components, on tabbed pages. Most values are links that open the file, the
// folder, the program or the web page they name. A hidden page holds the desktop lock-down
// switches, whose panel a double click on the heading enables.
//
// Every opening is a fresh dialog (ShowSysInfo) that reads every value anew when it is shown and
// keeps nothing when it closes.
#include <QDialog>
#include <QLabel>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The heading the dialog shows; the main window puts its own title here each time it is shown.
extern QString SysInfoHeading;

// Opens a new dialog modally over the active window and releases it when it closes.
void ShowSysInfo();

// A label that acts as a link: navy, with the hand cursor; a click with the left button on it
// emits clicked().
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget *parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

class TSysInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TSysInfoForm(QWidget *parent = nullptr);
    ~TSysInfoForm() override;

    // Heading.
    QWidget *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label13 = nullptr; // SysInfoHeading
    QLabel *Label16 = nullptr;

    QTabWidget *PageControl1 = nullptr;

    // "Program".
    QWidget *TabSheet1 = nullptr;
    QLabel *cProgramnavn = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *v_init = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *v_build = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *n_build = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *v_id = nullptr;
    QLabel *Label3 = nullptr;
    TLinkLabel *v_compiler = nullptr;
    QLabel *xmlv = nullptr;
    QLabel *lParameter = nullptr;
    QPlainTextEdit *ParamMemo = nullptr;

    // "Filer og mapper".
    QWidget *TabSheet2 = nullptr;
    QGroupBox *GroupBox1 = nullptr; // "Inifil"
    TLinkLabel *n_fil = nullptr;
    TLinkLabel *nb_fil = nullptr;
    QGroupBox *GroupBox2 = nullptr; // "Loggfil:"
    TLinkLabel *eLogfil = nullptr;
    QGroupBox *GroupBox3 = nullptr; // "Datamappe:"
    TLinkLabel *cData = nullptr;
    QGroupBox *GroupBox5 = nullptr; // "Andre:"
    TLinkLabel *NotesLabel = nullptr;

    // "Windows".
    QWidget *TabSheet3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *PhysMem = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *FreeRes = nullptr;
    QLabel *v_platform = nullptr;
    QLabel *Label10 = nullptr;
    TLinkLabel *n_system = nullptr;
    QLabel *Label17 = nullptr;
    TLinkLabel *ProgramdataLabel = nullptr;
    QLabel *Label18 = nullptr;
    TLinkLabel *Innstillinger = nullptr;
    QLabel *Label5 = nullptr;
    TLinkLabel *lHosts = nullptr;
    QLabel *Label11 = nullptr;
    TLinkLabel *lLMHosts = nullptr;

    // "Kvarta".
    QWidget *TabSheet4 = nullptr;
    TLinkLabel *KvartaLabel = nullptr;
    QLabel *Versjon = nullptr;
    QLabel *Dato = nullptr;
    QLabel *Bruker = nullptr;
    QLabel *Peker = nullptr;
    QLabel *KvartaCache = nullptr;

    // "Solgrend".
    QWidget *TabSheet5 = nullptr;
    TLinkLabel *v_firma = nullptr;
    TLinkLabel *Label2 = nullptr;
    QLabel *v_Flash = nullptr;

    // "Spesial": its tab is never shown.
    QWidget *TabSheet6 = nullptr;
    QWidget *Panel2 = nullptr;
    QCheckBox *cWinTast = nullptr;
    QCheckBox *cWinDisTask = nullptr;
    QCheckBox *cWinStartKnapp = nullptr;
    QCheckBox *cWinDesktop = nullptr;
    QCheckBox *cWinShowTask = nullptr;
    QCheckBox *cWinTray = nullptr;

    // "Rapport".
    QWidget *TabSheet7 = nullptr;
    QLabel *Label12 = nullptr;
    TLinkLabel *RavelinLabel = nullptr;
    TLinkLabel *Label14 = nullptr;
    QLabel *Label15 = nullptr;
    TLinkLabel *Label19 = nullptr;

    QWidget *Panel3 = nullptr;
    QPushButton *BitBtn1 = nullptr; // "Lukk"

    // Event handlers.
    void FormShow();
    void BitBtn1Click();
    void BitBtn3Click(); // n_fil
    void nb_filClick();
    void BitBtn2Click(); // eLogfil
    void cDataClick();
    void NotesLabelClick();
    void n_systemClick();
    void ProgramdataLabelClick();
    void InnstillingerClick();
    void lHostsClick();
    void lLMHostsClick();
    void KvartaLabelClick();
    void v_firmaClick();
    void Label2Click();
    void v_compilerClick();
    void RavelinLabelClick(); // also Label19
    void Label14Click();
    void Image1DblClick();
    void GroupBox4DblClick(); // Label13
    void cWinTastClick();
    void cWinDisTaskClick();
    void cWinStartKnappClick();
    void cWinDesktopClick();
    void cWinShowTaskClick();
    void cWinTrayClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeading();
    void buildProgramPage();
    void buildFilesPage();
    void buildWindowsPage();
    void buildKvartaPage();
    void buildSolgrendPage();
    void buildSpecialPage();
    void buildReportPage();
    void bindLink(TLinkLabel *label, void (TSysInfoForm::*handler)());
    // The preview opened from here stands on this dialog while it is open.
    void lendPreview();
    void takePreviewBack();

    QPointer<QWidget> m_lentPreview;
};
