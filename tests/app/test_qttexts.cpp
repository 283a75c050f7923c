// The texts Qt shows in the program's windows (edit-box menus, dialog buttons, the print dialog)
// come in Norwegian like the program's own.
#include "app/application.h"
#include "app/mainform.h"
#include "env/eventlog.h"
#include "env/startup.h"
#include "testsupport/testenv.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QWindow>

// The dialog tests build plain Qt dialogs with nothing of the main window in them, so the
// Norwegian texts they find must come from what the application object has set up.
class TestQtTexts : public QObject {
    Q_OBJECT

private slots:
    void editBoxMenu();
    void dialogButtons_data();
    void dialogButtons();
    void printDialog();
};

// The main window's number box, its menu opened with the right mouse button (through the window,
// as the window system delivers the click).
void TestQtTexts::editBoxMenu()
{
    // The environment and the start-up come before the form, which is built on top of them.
    TestEnvironment env;
    LogModuleStart();
    StartEnvironment({});
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *box = form.findChild<QLineEdit *>(QStringLiteral("NrEdit"));
    QVERIFY(box);
    box->setFocus();
    // The click goes to the native window, so the point inside the box is first mapped to the
    // form's coordinates.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, box->mapTo(&form, QPoint(10, 10)));
    // The menu may open only after more events have run, so the test polls for the popup instead
    // of looking once.
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QStringList texts;
    // Qt puts the shortcut after a tab in the action's text; the part before the tab is compared,
    // and separators are left out.
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    QCOMPARE(texts, (QStringList{"&Angre", "&Gjør om", "Klipp &ut", "&Kopier", "&Lim inn", "Slett", "Merk alt"}));
    menu->close();
}

// The ampersand marks the access key and is part of the compared text, so "&Ja" and "Ja" count as
// different.
void TestQtTexts::dialogButtons_data()
{
    QTest::addColumn<QDialogButtonBox::StandardButton>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("OK") << QDialogButtonBox::Ok << "OK";
    QTest::newRow("Cancel") << QDialogButtonBox::Cancel << "Avbryt";
    QTest::newRow("Yes") << QDialogButtonBox::Yes << "&Ja";
    QTest::newRow("No") << QDialogButtonBox::No << "&Nei";
    QTest::newRow("Close") << QDialogButtonBox::Close << "Lukk";
    QTest::newRow("Save") << QDialogButtonBox::Save << "Lagre";
}

void TestQtTexts::dialogButtons()
{
    QFETCH(QDialogButtonBox::StandardButton, button);
    QFETCH(QString, text);
    QDialogButtonBox buttons(button);
    QCOMPARE(buttons.button(button)->text(), text);
}

void TestQtTexts::printDialog()
{
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Skriv ut"));
    QStringList buttons;
    // Buttons that the dialog holds but does not show are skipped, as their texts do not reach the
    // user.
    for (const QPushButton *button : dialog.findChildren<QPushButton *>())
        if (button->isVisible())
            buttons << button->text();
    QVERIFY2(buttons.contains(QStringLiteral("&Skriv ut")), qPrintable(buttons.join(QLatin1Char('|'))));
    QVERIFY2(buttons.contains(QStringLiteral("Avbryt")), qPrintable(buttons.join(QLatin1Char('|'))));
    // Catches a dialog that is only partly translated, where an English button stands beside the
    // Norwegian ones.
    QVERIFY2(!buttons.contains(QStringLiteral("Cancel")), qPrintable(buttons.join(QLatin1Char('|'))));
    dialog.reject();
}

int main(int argc, char **argv)
{
    // The program's own application class is created here instead of by QTEST_MAIN, so the tests
    // run with the language set-up of the real program.
    KodeskrinApplication app(argc, argv);
    TestQtTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_qttexts.moc"
