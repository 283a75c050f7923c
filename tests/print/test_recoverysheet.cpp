// The recovery sheet, written as a PDF and printed from the preview, read back with poppler's
// pdftotext: the key typed from the sheet opens the encrypted list it was made for.
#include "app/application.h"
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/settings.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/recoverykey.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/phonetic.h"
#include "print/printform.h"
#include "print/recoverysheet.h"
#include "print/utskrift.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <sys/stat.h>

namespace {

unsigned fileMode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

const QString user = QStringLiteral("testbruker@TESTDOMENE");

QString runPoppler(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished() || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString &path)
{
    return runPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

QString pdfInfo(const QString &path, const QString &key)
{
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(key), QRegularExpression::MultilineOption);
    return line.match(runPoppler(QStringLiteral("pdfinfo"), {path})).captured(1).trimmed();
}

// The sheet's numbered key groups in order of their numbers, as a reader copies them off the
// page; each with the rest of its line, where its spelling stands.
struct SheetRow {
    QString group;
    QString rest;
};

QList<SheetRow> keyRows(const QString &text)
{
    const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\.\\s+([a-z2-7]{4})\\b(.*)$"),
                                 QRegularExpression::MultilineOption);
    QList<SheetRow> rows;
    for (const QRegularExpressionMatch &match : row.globalMatch(text)) {
        if (match.captured(1).toInt() != rows.size() + 1)
            return {};
        rows << SheetRow{match.captured(2), match.captured(3)};
    }
    return rows;
}

// The words a group is spelled with, in order, as the phonetic window says them.
QRegularExpression spellingOf(const QString &group)
{
    QStringList words;
    for (const QString &word : PhoneticLines(group).mid(2))
        words << QRegularExpression::escape(word);
    return QRegularExpression(QStringLiteral("^\\s*") + words.join(QStringLiteral("\\s*,\\s*")) +
                              QStringLiteral("\\s*$"));
}

QString withoutBlanks(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

} // namespace

class TestRecoverySheet : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sheetOpensTheList_data();
    void sheetOpensTheList();
    void unwritablePdfIsRefused();
    void previewPrintsTheSheetUntilClosed();

private:
    // A list of `passwords` in `folder`, switched to its encrypted form; its recovery key.
    SecretBytes encryptedList(const QString &folder, const QStringList &passwords);
    std::unique_ptr<TestEnvironment> m_env;
};

void TestRecoverySheet::init()
{
    m_env = std::make_unique<TestEnvironment>();
    OpenSettings();
    ResetPrintEngine();
    LogModuleStart();
    QDir().mkpath(QFileInfo(LogFileName).absolutePath());
}

void TestRecoverySheet::cleanup()
{
    ResetPrintEngine();
    m_env.reset();
}

SecretBytes TestRecoverySheet::encryptedList(const QString &folder, const QStringList &passwords)
{
    if (!QDir().mkpath(folder))
        return {};
    const QString plain = folder + QStringLiteral("/passordliste.txt");
    SavePasswordList(plain, passwords, std::nullopt);
    return EncryptList(plain, EncryptedListPathBeside(plain), user, NewPersonKeyPair()).recoverySeed;
}

void TestRecoverySheet::sheetOpensTheList_data()
{
    QTest::addColumn<QString>("subfolder");
    QTest::addRow("short folder") << QStringLiteral("data");
    // Too long for one line on the sheet: it goes on over several, nothing left out.
    QTest::addRow("long folder over several lines")
        << QStringLiteral("Felles/Økonomi og regnskap/Avdeling for innkjøp og lager/Passord til systemene/"
                          "Tavlund Kodeskrin/data for passordlisten/kopi");
}

void TestRecoverySheet::sheetOpensTheList()
{
    QFETCH(QString, subfolder);
    const QString folder = m_env->root() + subfolder;
    const QStringList passwords{QStringLiteral("første"), QStringLiteral("Søt ø 123"), QStringLiteral("--")};
    const SecretBytes seed = encryptedList(folder, passwords);
    QVERIFY(!seed.isEmpty());

    const QString pdf = m_env->root() + QStringLiteral("gjenopprettingsark.pdf");
    SaveRecoverySheetPdf(pdf, seed, folder);
    QVERIFY(!PrintEngine.Printing);
    // It holds the key: its owner's alone.
    QCOMPARE(fileMode(pdf), 0600u);
    QCOMPARE(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Gjenopprettingsark for passordlisten")), qPrintable(text));

    // The fourteen groups, read off the page, are the key, and it opens the list.
    const QList<SheetRow> rows = keyRows(text);
    QCOMPARE(rows.size(), 14);
    QStringList typed;
    for (const SheetRow &row : rows)
        typed << row.group;
    const SecretBytes parsed = ParseRecoveryKey(typed.join(QLatin1Char(' ')));
    QVERIFY(parsed == seed);
    const QString encrypted = EncryptedListPathBeside(folder + QStringLiteral("/passordliste.txt"));
    const ListKeys seal(readBytes(encrypted), KeyPairFromSeed(parsed));
    const ListSnapshot snapshot = PasswordListStore::read(encrypted, nullptr, &seal);
    QVERIFY(snapshot.lines);
    QCOMPARE(snapshot.lines->toStringList(), passwords);

    // Each group is spelled beside it, word for word as the phonetic window spells it.
    for (const SheetRow &row : rows)
        QVERIFY2(spellingOf(row.group).match(row.rest).hasMatch(), qPrintable(row.group + row.rest));

    // The day it was made (the test's fixed clock), the list's folder whole, and how to use it.
    const QString day = TestEnvironment::defaultMoment().date().toString(QStringLiteral("dd.MM.yyyy"));
    QVERIFY2(text.contains(QStringLiteral("Dato: ") + day), qPrintable(text));
    QVERIFY2(withoutBlanks(text).contains(withoutBlanks(QDir::toNativeSeparators(folder))), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("kodeskrin-cli --gjenopprettingsnokkel-fd")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Lås arket inne")), qPrintable(text));
}

void TestRecoverySheet::unwritablePdfIsRefused()
{
    const SecretBytes seed = NewRecoverySeed();
    const QString pdf = m_env->root() + QStringLiteral("finnes ikke/gjenopprettingsark.pdf");
    try {
        SaveRecoverySheetPdf(pdf, seed, m_env->root());
        QFAIL("a sheet was written into a folder that does not exist");
    } catch (const KodeskrinError &error) {
        QCOMPARE(error.text(), QStringLiteral("Kan ikke skrive gjenopprettingsarket til \"%1\".").arg(pdf));
        // The message names the file, never the key.
        for (const QString &group : RecoveryKeyGroups(seed))
            QVERIFY(!error.text().contains(group));
    }
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(!PrintEngine.Printing);
}

void TestRecoverySheet::previewPrintsTheSheetUntilClosed()
{
    // The preview the program keeps in the background, printing to PDF files without the dialog.
    WriteSettingInteger(QStringLiteral("Skriver_VisDialog"), 1);
    const auto form = std::make_unique<TPrintForm>();
    form->Printer()->setOutputFormat(QPrinter::PdfFormat);
    const auto printTo = [&form](const QString &pdf) {
        form->Printer()->setOutputFileName(pdf);
        form->Utskrift1->trigger();
        return pdfText(pdf);
    };

    const QString folder = m_env->root() + QStringLiteral("data");
    const SecretBytes seed = encryptedList(folder, {QStringLiteral("en")});
    QVERIFY(!seed.isEmpty());
    ShowRecoverySheet(nullptr, seed, folder);
    QCOMPARE(PrintForm, form.get());
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    QVERIFY(m_env->boxes.isEmpty());

    // A PDF of the sheet there before, readable by others, is its owner's alone once printed to.
    const QString sheetPdf = m_env->root() + QStringLiteral("fra forhåndsvisningen.pdf");
    QFile before(sheetPdf);
    QVERIFY(before.open(QIODevice::WriteOnly));
    before.close();
    QVERIFY(before.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString printed = printTo(sheetPdf);
    QCOMPARE(fileMode(sheetPdf), 0600u);
    QVERIFY2(printed.contains(QStringLiteral("Gjenopprettingsark for passordlisten")), qPrintable(printed));
    QStringList typed;
    for (const SheetRow &row : keyRows(printed))
        typed << row.group;
    QCOMPARE(typed, RecoveryKeyGroups(seed));
    QCOMPARE(pdfInfo(sheetPdf, QStringLiteral("Title")), QStringLiteral("Gjenopprettingsark"));
    QVERIFY(form->isVisible());

    // Closed, the preview lets the sheet go: the next page is the test page again.
    form->close();
    const QString afterwards = printTo(m_env->root() + QStringLiteral("etterpå.pdf"));
    QVERIFY2(afterwards.contains(QStringLiteral("Test utskrift")), qPrintable(afterwards));
    QVERIFY2(!afterwards.contains(QStringLiteral("Gjenoppretting")), qPrintable(afterwards));
    QVERIFY(m_env->boxes.isEmpty());
}

int main(int argc, char **argv)
{
    KodeskrinApplication app(argc, argv);
    TestRecoverySheet test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_recoverysheet.moc"
