// Window placements in the per-user settings file.
#include "env/inidocument.h"
#include "env/settings.h"
#include "env/windowplacement.h"
#include "testsupport/testenv.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Returns 0 if the file cannot be examined, so a missing file fails a comparison with 0600.
mode_t fileMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// The full screen, including space that panels may take. It needs the application object, so it
// cannot be used to set up a global.
QSize screenSize() { return QGuiApplication::primaryScreen()->geometry().size(); }

} // namespace

// Runs RestoreWindowPlacement and SaveWindowPlacement against real windows. A window called X has
// its values in section VINDU-X of the user's own file. Each test creates its TestEnvironment
// before it opens the settings, so the files used are those of the test.
class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void restore_data();
    void restore();
    void saveWritesUserFileOnly();
    void maximizedRoundTrip();
    void twoUsersTwoFiles();
    void mainSettingsOnDiskBeforeAndReadBackAfter();
};

void TestWindowPlacement::restore_data()
{
    QTest::addColumn<QStringList>("stored"); // lines of [VINDU-TEST]; "{W}"/"{H}" = screen width/height
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("startMaximized");
    QTest::addColumn<int>("edge"); // 1: position = screen size - outer size before; 2: screen size
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size"); // outer size; invalid: the outer size before restoring
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QString>("optionAfter");

    // A default QSize is -1 by -1 and so invalid; restore() takes that as the sign to expect the
    // old outer size.
    const QSize same; // the outer size before restoring
    const QStringList position{"Left=10", "Top=20", "Height=250", "Width=350"};
    // The option goes both ways: "OnlyPos" is passed in, and the stored Diverse value, here
    // nothing, comes back in its place.
    QTest::newRow("never stored") << QStringList{} << "OnlyPos" << false << 0 << QPoint(0, 0) << same << false << "";
    QTest::newRow("all stored") << position + QStringList{"Diverse=ekstra"} << "" << false << 0 << QPoint(10, 20)
                                << QSize(350, 250) << false << "ekstra";
    // The correction uses the frame from before the new size is applied. With a screen of 800 by
    // 600 and an old frame of 310 by 230, the window lands at 490, 370 and not at 700, 500,
    // although it ends up 100 by 100.
    QTest::newRow("beyond the screen, corrected with the old size")
        << QStringList{"Left=5000", "Top=5000", "Height=100", "Width=100"} << "" << false << 1 << QPoint()
        << QSize(100, 100) << false << "";
    // A position equal to the screen size is not corrected; it has to be greater.
    QTest::newRow("screen size itself stands")
        << QStringList{"Left={W}", "Top={H}"} << "" << false << 2 << QPoint() << same << false << "";
    QTest::newRow("negative applied") << QStringList{"Left=-300", "Top=-20"} << "" << false << 0 << QPoint(-300, -20)
                                      << same << false << "";
    QTest::newRow("OnlyPos keeps the size")
        << position << "OnlyPos" << false << 0 << QPoint(10, 20) << same << false << "";
    // The option is compared with regard to case, so here the stored size is applied as well.
    QTest::newRow("onlypos is not OnlyPos")
        << position << "onlypos" << false << 0 << QPoint(10, 20) << QSize(350, 250) << false << "";
    // Zero and negative sizes count as not stored, while the missing Left and Top give position 0,
    // 0.
    QTest::newRow("no size stored") << QStringList{"Height=0", "Width=-5"} << "" << false << 0 << QPoint(0, 0) << same
                                    << false << "";
    QTest::newRow("maximized") << QStringList{"Maximized=1"} << "" << false << 0 << QPoint() << same << true << "";
    // Maximized=0 does not bring a maximized window back to normal.
    QTest::newRow("stored no leaves maximized")
        << QStringList{"Maximized=0"} << "" << true << 0 << QPoint() << same << true << "";
}

void TestWindowPlacement::restore()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, option);
    QFETCH(bool, startMaximized);
    QFETCH(int, edge);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    QFETCH(bool, maximized);
    QFETCH(QString, optionAfter);
    TestEnvironment env;
    OpenSettings();
    const QSize screen = screenSize();
    if (!stored.isEmpty()) {
        stored.replaceInStrings(QStringLiteral("{W}"), QString::number(screen.width()));
        stored.replaceInStrings(QStringLiteral("{H}"), QString::number(screen.height()));
        // Written after OpenSettings, so the expected values can come only from a later reading of
        // the file. The row without stored lines never creates it here.
        writeBytes(UserSettingsFile(), ("[VINDU-TEST]\r\n" + stored.join(QStringLiteral("\r\n"))).toUtf8());
    }

    // A shown window has a frame, so outer and inner sizes differ.
    QWidget form;
    form.setGeometry(50, 60, 300, 200);
    form.show();
    // The window system adds the frame when the window is shown; measured earlier, the outer size
    // could still equal the inner one.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (startMaximized)
        form.setWindowState(Qt::WindowMaximized);
    const QSize outerBefore = form.frameGeometry().size();
    // Without a frame, a mix-up of outer and inner sizes would go unnoticed, so the test fails
    // rather than pass on such a platform.
    QVERIFY(outerBefore != form.size());
    if (edge == 1)
        position = QPoint(screen.width() - outerBefore.width(), screen.height() - outerBefore.height());
    else if (edge == 2)
        position = QPoint(screen.width(), screen.height());
    // Filled in only now, since the outer size is not known when the rows are made.
    if (!size.isValid())
        size = outerBefore;

    // Restoring reads another section; the one selected by the caller must still be current
    // afterwards, which the last line checks.
    SelectSection(QStringLiteral("ANNET"));
    RestoreWindowPlacement(&form, QStringLiteral("TEST"), option);

    QCOMPARE(form.windowState().testFlag(Qt::WindowMaximized), maximized);
    // A maximized window gets its place from the window system, so only its state is compared.
    if (!maximized) {
        QCOMPARE(form.frameGeometry().topLeft(), position);
        QCOMPARE(form.frameGeometry().size(), size);
    }
    QCOMPARE(option, optionAfter);
    QCOMPARE(CurrentSection(), QStringLiteral("ANNET"));
}

void TestWindowPlacement::saveWritesUserFileOnly()
{
    TestEnvironment env;
    OpenSettings();
    QWidget form;
    form.setGeometry(40, 50, 320, 210);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect frame = form.frameGeometry();
    QVERIFY(frame != form.geometry()); // the outer edges are stored, not the inner ones
    SelectSection(QStringLiteral("ANNET"));
    SaveWindowPlacement(&form, QStringLiteral("KodeSkrinMainForm"), QStringLiteral("fri tekst"));
    QCOMPARE(CurrentSection(), QStringLiteral("ANNET"));

    const QString userFile = env.appDataBase() + QStringLiteral("etc/TESTBRUKER.INI");
    // The whole file is compared, so key order, CR LF ends and the blank line after the section
    // are all part of what is checked.
    const QString expected = QStringLiteral("[VINDU-KodeSkrinMainForm]\r\nMaximized=0\r\nLeft=%1\r\nTop=%2\r\n"
                                            "Height=%3\r\nWidth=%4\r\nDiverse=fri tekst\r\n\r\n")
                                 .arg(frame.left())
                                 .arg(frame.top())
                                 .arg(frame.height())
                                 .arg(frame.width());
    QCOMPARE(readBytes(userFile), expected.toUtf8());
    QCOMPARE(fileMode(userFile), mode_t(0600));
    QVERIFY(!IniDocument(SettingsFileName()).sectionNames().contains(QStringLiteral("VINDU-KodeSkrinMainForm")));
    // The settings held in memory are checked as well as the file, as a section left there could
    // reach the disk with a later write.
    QVERIFY(!SettingsDocument()->sectionNames().contains(QStringLiteral("VINDU-KodeSkrinMainForm")));

    QWidget again;
    // Placed and sized differently from the first window, so equal frames at the end must come
    // from the stored values.
    again.setGeometry(0, 0, 100, 100);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QString option;
    // Saved as KodeSkrinMainForm and asked for in small letters: the section is found regardless
    // of case.
    RestoreWindowPlacement(&again, QStringLiteral("kodeskrinmainform"), option);
    QCOMPARE(again.frameGeometry(), frame);
    QCOMPARE(option, QStringLiteral("fri tekst"));
}

void TestWindowPlacement::maximizedRoundTrip()
{
    TestEnvironment env;
    OpenSettings();
    QWidget form;
    form.setGeometry(40, 50, 320, 210);
    form.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // What is stored is the frame of the maximized window, not the 320 by 210 it was given first.
    const QRect whileMaximized = form.frameGeometry();
    SaveWindowPlacement(&form, QStringLiteral("UTSKRIFTFORM"), QString());

    const IniDocument user(UserSettingsFile());
    const QString section = QStringLiteral("VINDU-UTSKRIFTFORM");
    QCOMPARE(user.value(section, QStringLiteral("Maximized")), QStringLiteral("1"));
    QCOMPARE(user.value(section, QStringLiteral("Left")), QString::number(whileMaximized.left()));
    QCOMPARE(user.value(section, QStringLiteral("Width")), QString::number(whileMaximized.width()));
    QCOMPARE(user.value(section, QStringLiteral("Diverse")), QString());

    QWidget other;
    // Starts with a text so that the clearing of the option can be seen.
    QString option = QStringLiteral("ukjent");
    RestoreWindowPlacement(&other, QStringLiteral("UTSKRIFTFORM"), option);
    QVERIFY(other.windowState().testFlag(Qt::WindowMaximized));
    QCOMPARE(option, QString());
}

void TestWindowPlacement::twoUsersTwoFiles()
{
    TestEnvironment env;
    const QString folder = env.appDataBase() + QStringLiteral("etc/");
    // The file names checked below are in capitals whatever the case of the user name. The two
    // Left values differ, so a mix-up of the files would show.
    const QList<QPair<QString, int>> users{{QStringLiteral("ola"), 11}, {QStringLiteral("Kari"), 22}};
    for (const auto &[user, left] : users) {
        // The settings are reset and the user is set before they are opened, so that no round
        // carries on with the previous user's file.
        ResetSettingsModule();
        SetUserOverride(user);
        OpenSettings();
        QWidget form;
        // The window is never shown and so has no frame: the stored Left is exactly the number
        // given here.
        form.setGeometry(left, 5, 200, 100);
        SaveWindowPlacement(&form, QStringLiteral("KodeSkrinMainForm"), QString());
        CloseSettings();
    }
    const QString section = QStringLiteral("VINDU-KodeSkrinMainForm");
    QCOMPARE(IniDocument(folder + QStringLiteral("OLA.INI")).value(section, QStringLiteral("Left")),
             QStringLiteral("11"));
    QCOMPARE(IniDocument(folder + QStringLiteral("KARI.INI")).value(section, QStringLiteral("Left")),
             QStringLiteral("22"));
    QCOMPARE(fileMode(folder + QStringLiteral("KARI.INI")), mode_t(0600));
    // The full listing also shows that no temporary file has been left in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"KARI.INI", "OLA.INI", "tavlund.ini"}));
}

void TestWindowPlacement::mainSettingsOnDiskBeforeAndReadBackAfter()
{
    TestEnvironment env;
    OpenSettings();
    WriteSettingString(QStringLiteral("Notat"), QStringLiteral("i minnet"));
    // Blanks in front of a value do not survive the file; the document read back must not have them.
    WriteSettingString(QStringLiteral("Innrykk"), QStringLiteral("   tekst"));
    QWidget form;
    QString option;
    RestoreWindowPlacement(&form, QStringLiteral("TEST"), option);

    // Read straight after the restore with no explicit save between, so the value must have been
    // written out by then.
    const IniDocument disk(SettingsFileName());
    QCOMPARE(disk.value(QStringLiteral("STANDARD"), QStringLiteral("Notat")), QStringLiteral("i minnet"));
    // Memory and disk must agree line for line. That holds only if the document was read back,
    // since the value with leading blanks differs between the two.
    QCOMPARE(SettingsDocument()->toLines(), disk.toLines());
    QCOMPARE(ReadSettingString(QStringLiteral("Innrykk")), QStringLiteral("tekst"));
    QVERIFY(!IniDocument(UserSettingsFile()).hasValue(QStringLiteral("STANDARD"), QStringLiteral("Notat")));
}

// Widgets need a full application object, so this is not the variant without a GUI.
QTEST_MAIN(TestWindowPlacement)
#include "test_windowplacement.moc"
