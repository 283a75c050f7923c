// Server sections, the settings dialog, the FTP server settings record and the input dialog.
#include "env/eventlog.h"
#include "env/inidocument.h"
#include "env/scrambler.h"
#include "env/settings.h"
#include "env/startup.h"
#include "testsupport/testenv.h"
#include "transfer/ftpsettingssetup.h"
#include "transfer/inputform.h"
#include "transfer/serveroppsettform.h"
#include "transfer/serversettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Reads by explicit section and key, so a check does not depend on which section is current,
// unlike WriteSettingString, which writes to the selected one.
QString stored(const QString &section, const QString &key) { return SettingsDocument()->value(section, key); }

} // namespace

// Drives the server settings dialog, the FTP settings record and the input dialog the way a user
// would, then checks the settings document, the loaded record and the current section. Qt Test
// calls init() and cleanup() around each test function and each data row, and takes the rows from
// the slot of the same name with `_data` added. The dialogs block their caller, so a test queues a
// zero timer first and then makes the call that opens the dialog; the timer's callback acts as the
// user and closes it.
class TestServerSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dialogLooksAsDesigned();
    void dialogShowsAndStoresTheSection_data();
    void dialogShowsAndStoresTheSection();
    void emptyPortGetsTheStandardPortOfTheTag_data();
    void emptyPortGetsTheStandardPortOfTheTag();
    void doubleClickSwitchesThePasswordMask();
    void ftpDefaultsAreWrittenAndConfirmedOnce();
    void configuredDefaultsReplaceTheBuiltInOnes();
    void loadedRecordFillsGaps_data();
    void loadedRecordFillsGaps();
    void inputDialog_data();
    void inputDialog();

private:
    // Runs `edit` once the program's settings dialog is shown by EditServerSettings, then closes it
    // with the window's close button unless `edit` closed it already.
    void editServer(const QString &caption, const QString &tag, std::function<void(TServerOppsettForm &)> edit);
    // Closes and counts the settings dialog should it be shown when it must not.
    void closeUnexpectedDialog();

    // Declared before m_dialog, so that even without cleanup() the dialog is destroyed first:
    // members go in reverse order of declaration.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<TServerOppsettForm> m_dialog;
    // Times a timer callback of this class has met the settings dialog. Tests compare it to prove
    // that the dialog was shown exactly once, or not at all.
    int m_showings = 0;
};

// Builds a fresh environment, starts the program's own services in it, and only then creates the
// dialog.
void TestServerSettings::init()
{
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    StartEnvironment({});
    // The FTP record is reached through plain names such as FtpServer and is not owned by this
    // class, so it is reset on both sides of a test to keep one test's values out of the next.
    ResetFtpSettings();
    m_dialog = std::make_unique<TServerOppsettForm>();
    // Program code finds the dialog through ServerOppsettForm(). It must return this very object,
    // or the callbacks below would act on a dialog that is never shown.
    QCOMPARE(ServerOppsettForm(), m_dialog.get());
    // The same test object serves all tests, so the count has to start over here.
    m_showings = 0;
}

void TestServerSettings::cleanup()
{
    // The dialog goes before the environment it was created in, the reverse of the order in
    // init().
    m_dialog.reset();
    ResetFtpSettings();
    m_env.reset();
}

void TestServerSettings::editServer(const QString &caption, const QString &tag,
                                    std::function<void(TServerOppsettForm &)> edit)
{
    TServerOppsettForm &dialog = *m_dialog;
    // Must be queued before EditServerSettings, which returns only when the dialog is closed; the
    // timer fires once an event loop runs for the dialog. With the dialog as context object, Qt
    // drops the callback if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [this, &dialog, edit] {
        ++m_showings;
        if (edit)
            edit(dialog);
        // A failed QVERIFY inside `edit` returns only from that lambda, so control still gets here
        // and the dialog is closed instead of blocking the run. It is hidden already when `edit`
        // sent Esc.
        if (dialog.isVisible())
            dialog.close();
    });
    EditServerSettings(caption, tag);
    QVERIFY(!dialog.isVisible());
    // Whatever tag was edited, the standard section must be current again, since later reads and
    // writes of settings go to the current section.
    QCOMPARE(CurrentSection(), QStringLiteral("STANDARD"));
}

void TestServerSettings::closeUnexpectedDialog()
{
    // Queued ahead of a call that should show nothing. If a dialog does appear, it is closed so
    // that the test fails on the count instead of hanging. If none appears, the callback changes
    // nothing, or is dropped with the dialog in cleanup().
    QTimer::singleShot(0, m_dialog.get(), [this] {
        if (m_dialog->isVisible()) {
            ++m_showings;
            m_dialog->close();
        }
    });
}

void TestServerSettings::dialogLooksAsDesigned()
{
    TServerOppsettForm &dialog = *m_dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Oppsett på server"));
    QCOMPARE(dialog.size(), QSize(449, 283));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.navn->width(), 329);
    QCOMPARE(dialog.server->width(), 329);
    QCOMPARE(dialog.mappe->width(), 329);
    const QList<QPair<QLabel *, QString>> captions{
        {dialog.Label1, QStringLiteral("Navn:")},    {dialog.Label2, QStringLiteral("Server:")},
        {dialog.Label3, QStringLiteral("Mappe:")},   {dialog.Label4, QStringLiteral("Brukernavn:")},
        {dialog.Label5, QStringLiteral("Passord:")}, {dialog.Label6, QStringLiteral("Port:")},
    };
    // Every caption needs a buddy, as the pointer is used unchecked. The geometries are relative
    // to the parent widget, so label and box must share a parent for the comparison to mean
    // anything.
    for (const auto &[label, text] : captions) {
        QCOMPARE(label->text(), text);
        // Each caption sits above its box.
        QVERIFY(label->geometry().bottom() < label->buddy()->geometry().top());
    }
    QCOMPARE(dialog.SSLL->text(), QStringLiteral("SSL"));
    QCOMPARE(dialog.passord->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.passord->toolTip(), QStringLiteral("Dobbelklikk for å skjule/vise passord i klartekst"));
    // The widget is passed along because a style may answer differently for one particular line
    // edit.
    QCOMPARE(dialog.passord->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, dialog.passord),
             int('*'));
    // No OK or Cancel: the dialog is closed with the window's close button.
    QVERIFY(dialog.findChildren<QPushButton *>().isEmpty());
}

void TestServerSettings::dialogShowsAndStoresTheSection_data()
{
    // Both ways of leaving the dialog must store the fields; Esc does not discard the changes.
    QTest::addColumn<bool>("byEscape");
    QTest::addRow("closed with the close button") << false;
    QTest::addRow("closed with Esc") << true;
}

void TestServerSettings::dialogShowsAndStoresTheSection()
{
    QFETCH(bool, byEscape);
    const QString section = QStringLiteral("SERVER-SETTING-Smb");
    SelectSection(section);
    WriteSettingString(QStringLiteral("name"), QStringLiteral("Filserver"));
    WriteSettingString(QStringLiteral("server"), QStringLiteral("fil.lan"));
    WriteSettingString(QStringLiteral("folder"), QStringLiteral("felles/"));
    WriteSettingString(QStringLiteral("username"), QStringLiteral("ola"));
    WriteSettingString(QStringLiteral("password"), ScrambleText(QStringLiteral("gammelt-pass")));
    WriteSettingString(QStringLiteral("port"), QStringLiteral("1445"));
    WriteSettingBool(QStringLiteral("SSL"), true);
    SelectStandardSection();

    QStringList shown;
    bool nameHasFocus = false;
    editServer(QStringLiteral("Oppsett filserver"), QStringLiteral("Smb"), [&](TServerOppsettForm &dialog) {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        shown = {dialog.windowTitle(),      dialog.navn->text(),
                 dialog.server->text(),     dialog.mappe->text(),
                 dialog.brukernavn->text(), dialog.passord->text(),
                 dialog.port->text(),       dialog.SSLL->isChecked() ? QStringLiteral("SSL") : QString()};
        nameHasFocus = dialog.focusWidget() == dialog.navn;
        dialog.server->setText(QStringLiteral("fil2.lan"));
        dialog.passord->setText(QStringLiteral("nytt æ pass"));
        dialog.SSLL->setChecked(false);
        if (byEscape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(shown, (QStringList{QStringLiteral("Oppsett filserver"), QStringLiteral("Filserver"),
                                 QStringLiteral("fil.lan"), QStringLiteral("felles/"), QStringLiteral("ola"),
                                 QStringLiteral("gammelt-pass"), QStringLiteral("1445"), QStringLiteral("SSL")}));
    QVERIFY(nameHasFocus);
    QCOMPARE(m_dialog->C_tag, QStringLiteral("Smb"));

    QCOMPARE(SettingsDocument()->keys(section),
             (QStringList{QStringLiteral("name"), QStringLiteral("server"), QStringLiteral("folder"),
                          QStringLiteral("username"), QStringLiteral("password"), QStringLiteral("port"),
                          QStringLiteral("SSL")}));
    QCOMPARE(stored(section, QStringLiteral("server")), QStringLiteral("fil2.lan"));
    QCOMPARE(stored(section, QStringLiteral("port")), QStringLiteral("1445"));
    QCOMPARE(stored(section, QStringLiteral("SSL")), QStringLiteral("0"));
    // The password is kept scrambled only, and the file on disk holds it so too.
    QCOMPARE(stored(section, QStringLiteral("password")), ScrambleText(QStringLiteral("nytt æ pass")));
    QVERIFY(FlushSettings());
    QVERIFY(!readBytes(SettingsFileName()).contains("nytt"));
    QCOMPARE(ReadServerSettings(QStringLiteral("Smb")).password, QStringLiteral("nytt æ pass"));

    // A password whose stored form would hold a line break (a tab in first place is stored as LF)
    // would split its line, and one whose stored form holds another control character (a 5 in
    // third place is stored as a backspace) cannot stand in the file as it is: either is refused,
    // the stored one stays, the rest is stored.
    const QList<std::pair<QString, QString>> refused{
        {QStringLiteral("\tfane"), QStringLiteral("Tegnet (kode 9) på plass 1")},
        {QStringLiteral("fa\x05ne"), QStringLiteral("Tegnet (kode 5) på plass 3")}};
    for (const auto &row : refused) {
        // Named references, not a structured binding: clang 14 cannot capture one in a lambda.
        const QString &password = row.first;
        const QString &told = row.second;
        m_env->boxes.clear();
        editServer(QStringLiteral("Oppsett filserver"), QStringLiteral("Smb"), [&](TServerOppsettForm &dialog) {
            dialog.passord->setText(password);
            dialog.server->setText(QStringLiteral("fil3.lan"));
        });
        QCOMPARE(m_env->boxes.size(), 1);
        QCOMPARE(m_env->boxes.first().text,
                 told + QStringLiteral(" i passordet kan ikke lagres i innstillingsfilen. Det lagrede passordet er "
                                       "ikke endret."));
        QCOMPARE(ReadServerSettings(QStringLiteral("Smb")).password, QStringLiteral("nytt æ pass"));
        QCOMPARE(stored(section, QStringLiteral("server")), QStringLiteral("fil3.lan"));
    }
}

void TestServerSettings::emptyPortGetsTheStandardPortOfTheTag_data()
{
    // `typed` is what the user leaves in the port box and `port` what must be stored. An empty box
    // gets a port chosen by the tag.
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("port");
    QTest::addRow("FTP") << QStringLiteral("FTP") << QString() << QStringLiteral("21");
    QTest::addRow("HTTP") << QStringLiteral("HTTP") << QString() << QStringLiteral("80");
    QTest::addRow("LOG") << QStringLiteral("LOG") << QString() << QStringLiteral("80");
    QTest::addRow("CFG") << QStringLiteral("CFG") << QString() << QStringLiteral("21");
    QTest::addRow("SMB") << QStringLiteral("SMB") << QString() << QStringLiteral("445");
    QTest::addRow("MAIL") << QStringLiteral("MAIL") << QString() << QStringLiteral("80");
    QTest::addRow("RDP") << QStringLiteral("RDP") << QString() << QStringLiteral("3389");
    // Tags are matched whole and with their case: neither "SMB2" nor "ftp" gets a port, and the
    // value stays empty.
    QTest::addRow("unknown tag") << QStringLiteral("SMB2") << QString() << QString();
    QTest::addRow("tag in lower case") << QStringLiteral("ftp") << QString() << QString();
    QTest::addRow("typed port kept") << QStringLiteral("FTP") << QStringLiteral("8021") << QStringLiteral("8021");
}

void TestServerSettings::emptyPortGetsTheStandardPortOfTheTag()
{
    QFETCH(QString, tag);
    QFETCH(QString, typed);
    QFETCH(QString, port);
    editServer(QStringLiteral("Oppsett"), tag, [&](TServerOppsettForm &dialog) { dialog.port->setText(typed); });
    // The port filled in must also show in the box, not just in the document.
    QCOMPARE(m_dialog->port->text(), port);
    QCOMPARE(stored(ServerSectionName(tag), QStringLiteral("port")), port);
    // An empty port is still written as a key, which the rows without a standard port rely on.
    QVERIFY(SettingsDocument()->hasValue(ServerSectionName(tag), QStringLiteral("port")));
}

void TestServerSettings::doubleClickSwitchesThePasswordMask()
{
    QList<QLineEdit::EchoMode> modes;
    editServer(QStringLiteral("Oppsett"), QStringLiteral("FTP"), [&](TServerOppsettForm &dialog) {
        QTest::mouseDClick(dialog.passord, Qt::LeftButton);
        modes << dialog.passord->echoMode();
        QTest::mouseDClick(dialog.passord, Qt::LeftButton);
        modes << dialog.passord->echoMode();
        // An odd third double click leaves the text readable (masked, readable, masked, readable),
        // which the second showing below picks up.
        QTest::mouseDClick(dialog.passord, Qt::LeftButton);
    });
    QCOMPARE(modes, (QList<QLineEdit::EchoMode>{QLineEdit::Normal, QLineEdit::Password}));
    // The dialog is reused: the mask stays as the user left it.
    editServer(QStringLiteral("Oppsett"), QStringLiteral("FTP"),
               [&](TServerOppsettForm &dialog) { modes << dialog.passord->echoMode(); });
    QCOMPARE(modes.last(), QLineEdit::Normal);
}

void TestServerSettings::ftpDefaultsAreWrittenAndConfirmedOnce()
{
    const QString section = QStringLiteral("SERVER-SETTING-FTP");
    QStringList shown;
    // editServer() does not fit here, since EnsureFtpSettings itself opens the dialog when no FTP
    // server is configured.
    QTimer::singleShot(0, m_dialog.get(), [&] {
        ++m_showings;
        TServerOppsettForm &dialog = *m_dialog;
        shown = {dialog.windowTitle(),      dialog.navn->text(),    dialog.server->text(), dialog.mappe->text(),
                 dialog.brukernavn->text(), dialog.passord->text(), dialog.port->text()};
        // The edit proves that the record is loaded after the dialog closes: FtpServer must hold
        // this name, not the default shown.
        dialog.server->setText(QStringLiteral("ftp.eksempel.no"));
        dialog.close();
    });
    EnsureFtpSettings();
    QCOMPARE(m_showings, 1);
    QCOMPARE(shown, (QStringList{QStringLiteral("Oppsett FTP-server"), QStringLiteral("Tavlund FTP-server"),
                                 QStringLiteral("ftp.tavlund.no"), QString(), QStringLiteral("anonymous"),
                                 QStringLiteral("nedlaster"), QStringLiteral("21")}));
    QCOMPARE(FtpServer, QStringLiteral("ftp.eksempel.no"));
    QCOMPARE(FtpFolder, QString());
    QCOMPARE(FtpUser, QStringLiteral("anonymous"));
    QCOMPARE(FtpPassword, QStringLiteral("nedlaster"));
    QCOMPARE(FtpPort, 21);
    QCOMPARE(FtpSSL, false);
    QCOMPARE(stored(section, QStringLiteral("password")), ScrambleText(QStringLiteral("nedlaster")));
    QCOMPARE(CurrentSection(), QStringLiteral("STANDARD"));

    // Configured now: the next transfer asks nothing.
    closeUnexpectedDialog();
    EnsureFtpSettings();
    QCOMPARE(m_showings, 1);

    // The defaults alone: six keys in their order, "SSL" left out.
    SettingsDocument()->parse({});
    // The document was emptied first because the dialog stores "SSL" as well, and that key would
    // otherwise still be there.
    WriteFtpDefaults();
    QCOMPARE(SettingsDocument()->keys(section),
             (QStringList{QStringLiteral("name"), QStringLiteral("server"), QStringLiteral("folder"),
                          QStringLiteral("username"), QStringLiteral("password"), QStringLiteral("port")}));
    QCOMPARE(stored(section, QStringLiteral("port")), QStringLiteral("21"));
}

void TestServerSettings::configuredDefaultsReplaceTheBuiltInOnes()
{
    // Written before any other section is selected, so these defaults do not land in the FTP
    // server's own section.
    WriteSettingString(QStringLiteral("FtpDefaultServer"), QStringLiteral("ftp.annen.no"));
    // A configured default password is kept scrambled; DefaultFtpPassword() returns it in plain
    // text and WriteFtpDefaults() stores it scrambled again.
    WriteSettingString(QStringLiteral("FtpDefaultPassword"), ScrambleText(QStringLiteral("hemmelig1")));
    QCOMPARE(DefaultFtpServer(), QStringLiteral("ftp.annen.no"));
    QCOMPARE(DefaultFtpPassword(), QStringLiteral("hemmelig1"));

    // Read whatever section is current, and that section stays current.
    SelectSection(QStringLiteral("SERVER-SETTING-FTP"));
    QCOMPARE(DefaultFtpServer(), QStringLiteral("ftp.annen.no"));
    QCOMPARE(CurrentSection(), QStringLiteral("SERVER-SETTING-FTP"));
    SelectStandardSection();

    WriteFtpDefaults();
    QCOMPARE(stored(QStringLiteral("SERVER-SETTING-FTP"), QStringLiteral("server")), QStringLiteral("ftp.annen.no"));
    QCOMPARE(stored(QStringLiteral("SERVER-SETTING-FTP"), QStringLiteral("password")),
             ScrambleText(QStringLiteral("hemmelig1")));
}

void TestServerSettings::loadedRecordFillsGaps_data()
{
    // The first four columns are the raw stored texts, the last four what the record must hold
    // after loading. Qt Test turns the plain literals into QString for these columns.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("ssl");
    QTest::addColumn<QString>("loadedUser");
    QTest::addColumn<QString>("loadedPassword");
    QTest::addColumn<int>("loadedPort");
    QTest::addColumn<bool>("loadedSsl");
    QTest::addRow("all given") << "kari" << ScrambleText("pw") << "2121"
                               << "1"
                               << "kari"
                               << "pw" << 2121 << true;
    QTest::addRow("empty user") << "" << ScrambleText("pw") << "21"
                                << "0"
                                << "anonymous"
                                << "pw" << 21 << false;
    QTest::addRow("empty password") << "kari" << ScrambleText("") << "21"
                                    << ""
                                    << "kari"
                                    << "nedlaster" << 21 << false;
    // Text that is no number loads as port 0 and not as 21, and "ja" does not count as true.
    QTest::addRow("port not a number") << "kari" << ScrambleText("pw") << "port"
                                       << "ja"
                                       << "kari"
                                       << "pw" << 0 << false;
    // A leading "$" marks hexadecimal: $15 is 1 * 16 + 5 = 21. The "2" shows that SSL is on for a
    // number other than 1 too.
    QTest::addRow("hexadecimal port") << "kari" << ScrambleText("pw") << "$15"
                                      << "2"
                                      << "kari"
                                      << "pw" << 21 << true;
}

void TestServerSettings::loadedRecordFillsGaps()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, port);
    QFETCH(QString, ssl);
    // "name" and "folder" are left out on purpose of the row: a section with a server must count
    // as configured without them, so no dialog is shown.
    SelectSection(QStringLiteral("SERVER-SETTING-FTP"));
    WriteSettingString(QStringLiteral("server"), QStringLiteral("ftp.lan"));
    WriteSettingString(QStringLiteral("username"), user);
    WriteSettingString(QStringLiteral("password"), password);
    WriteSettingString(QStringLiteral("port"), port);
    WriteSettingString(QStringLiteral("SSL"), ssl);
    SelectStandardSection();

    closeUnexpectedDialog();
    EnsureFtpSettings();
    QCOMPARE(m_showings, 0);
    // QTEST compares with the column of the current row that has the given name.
    QTEST(FtpUser, "loadedUser");
    QTEST(FtpPassword, "loadedPassword");
    QTEST(FtpPort, "loadedPort");
    QTEST(FtpSSL, "loadedSsl");
    QCOMPARE(FtpServer, QStringLiteral("ftp.lan"));
    QCOMPARE(CurrentSection(), QStringLiteral("STANDARD"));
}

void TestServerSettings::inputDialog_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::addRow("Enter is OK") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::addRow("Esc is Cancel") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void TestServerSettings::inputDialog()
{
    QFETCH(int, key);
    TInputForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Input:"));
    QCOMPARE(form.size(), QSize(396, 113));
    QCOMPARE(form.Label1->text(), QStringLiteral("Label"));
    QCOMPARE(form.BitBtn1->text(), QStringLiteral("O&k"));
    QCOMPARE(form.BitBtn2->text(), QStringLiteral("&Avbryt"));
    // Without a close button in the title bar, the user leaves through the buttons or their keys.
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    bool editHasFocus = false;
    // Queued before exec(), which blocks until the dialog ends.
    QTimer::singleShot(0, &form, [&] {
        editHasFocus = form.focusWidget() == form.Edit1;
        QTest::keyClicks(form.Edit1, QStringLiteral("tekst"));
        // The key goes to the edit box, where the user would press it, and has to reach the dialog
        // from there to end it.
        QTest::keyClick(form.Edit1, Qt::Key(key));
        // Ends the dialog if the key did not, so that exec() returns and the test cannot hang.
        if (form.isVisible())
            form.reject();
    });
    QTEST(form.exec(), "result");
    QVERIFY(editHasFocus);
    // The typed text stays readable after the dialog has ended, for Cancel as well as for OK.
    QCOMPARE(form.Edit1->text(), QStringLiteral("tekst"));
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestServerSettings)
#include "test_serversettings.moc"
