// "Husk på denne maskinen" in the main window, against a real Secret Service (gnome-keyring-daemon
// in a D-Bus session of the test's own, see keyringsession.sh): remembered, the key opens the
// list at the next start without a question; after a lock the passphrase is asked again, and the
// option unticked forgets the key. The command-line program takes the remembered key too, and asks
// for the passphrase once it is forgotten or the keyring is locked; many quick starts of it leave
// the keyring running.
#include "app/mainform.h"
#include "app/passfraseform.h"
#include "env/eventlog.h"
#include "env/settings.h"
#include "env/startup.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/personkeyfile.h"
#include "keeper/encryption/personkeyring.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/passwordlog.h"
#include "keeper/sharedpasswordlist.h"
#include "testsupport/modaldialog.h"
#include "testsupport/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

const QString passphrase = QStringLiteral("riktig hest batteri");

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

// kodeskrin-cli with its standard input closed: nothing it could read a passphrase from.
CliRun runCli(const QStringList &arguments)
{
    QProcess cli;
    cli.start(QStringLiteral(KODESKRIN_CLI), arguments);
    cli.closeWriteChannel();
    CliRun run;
    if (cli.waitForFinished(60'000) && cli.exitStatus() == QProcess::NormalExit)
        run = {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
               QString::fromUtf8(cli.readAllStandardError())};
    return run;
}

// Starts `total` runs of kodeskrin-cli `arguments`, `atOnce` of them at a time; the first run that
// failed or printed something other than `expected`, described, or an empty text.
QString firstFailureOfMany(const QStringList &arguments, const QString &expected, int total, int atOnce)
{
    std::vector<std::unique_ptr<QProcess>> running;
    int started = 0;
    QString failure;
    while ((started < total || !running.empty()) && failure.isEmpty()) {
        while (started < total && static_cast<int>(running.size()) < atOnce) {
            auto cli = std::make_unique<QProcess>();
            cli->start(QStringLiteral(KODESKRIN_CLI), arguments);
            cli->closeWriteChannel();
            running.push_back(std::move(cli));
            ++started;
        }
        QProcess &first = *running.front();
        if (!first.waitForFinished(60'000))
            return QStringLiteral("a run did not end");
        const QString out = QString::fromUtf8(first.readAllStandardOutput());
        if (first.exitStatus() != QProcess::NormalExit || first.exitCode() != 0 || out != expected)
            failure = QStringLiteral("run %1 of %2: status %3, \"%4\"")
                          .arg(started - static_cast<int>(running.size()) + 1)
                          .arg(total)
                          .arg(first.exitCode())
                          .arg(QString::fromUtf8(first.readAllStandardError()).trimmed());
        running.erase(running.begin());
    }
    for (const std::unique_ptr<QProcess> &cli : running)
        cli->waitForFinished(60'000);
    return failure;
}

void tick(QCheckBox *box, bool on)
{
    if (box->isChecked() != on)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
}

} // namespace

class TestRememberedKey : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rememberedKeyOpensAtStartOnly();

private:
    std::unique_ptr<TestEnvironment> m_env;
};

void TestRememberedKey::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("KODESKRIN_KEYRING_SESSION"),
             "run through keyringsession.sh, never against the user's own keyring");
}

void TestRememberedKey::rememberedKeyOpensAtStartOnly()
{
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    StartEnvironment({});
    LogFileName = LogFolder + QStringLiteral("kodeskrin_2.log");
    const QString plain = PasswordListPath();
    QDir().mkpath(QFileInfo(plain).absolutePath());
    SavePasswordList(plain, {QStringLiteral("en"), QStringLiteral("to")}, std::nullopt);
    PersonKeyPair keys = CreatePersonKey(SecretBytes::fromText(passphrase));
    const QByteArray publicKey = keys.publicKey;
    EncryptList(plain, EncryptedListPathBeside(plain), PasswordLogUser(), std::move(keys));
    QVERIFY(!RememberedPersonKey(publicKey));

    // First start: asked, with the option on offer; ticked, the key goes to the keyring.
    bool offered = false;
    onModal<TPassfraseForm>(this, [&](TPassfraseForm *form) {
        offered = form->HuskCheck->isVisible() && form->HuskCheck->isEnabled() && !form->HuskCheck->isChecked() &&
                  !form->HuskGrunnLabel->isVisible();
        tick(form->HuskCheck, true);
        QTest::keyClicks(form->PassfraseEdit, passphrase);
        QTest::mouseClick(form->AapneBtn, Qt::LeftButton);
    });
    auto window = std::make_unique<TMainForm>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(window->passwordList()->isEncrypted());
    QVERIFY(offered);
    QCOMPARE(window->passwords()->lines(), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
    const std::optional<PersonKeyPair> remembered = RememberedPersonKey(publicKey);
    QVERIFY(remembered);
    QCOMPARE(remembered->publicKey, publicKey);
    window.reset();

    // The command-line program opens the list with the remembered key, without a question.
    CliRun cli = runCli({QStringLiteral("liste")});
    QVERIFY2(cli.exitCode == 0, qPrintable(cli.err));
    QCOMPARE(cli.out, QStringLiteral("1\ten\n2\tto\n"));
    QVERIFY2(!cli.err.contains(QStringLiteral("assfrase")), qPrintable(cli.err));
    // Quick starts, four at a time, as a script would make them: the keyring serves every one and
    // stays up and unlocked (a first call that opens a session could abort gnome-keyring).
    const QString failure =
        firstFailureOfMany({QStringLiteral("vis"), QStringLiteral("2")}, QStringLiteral("to\n"), 800, 4);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // Next start: no question at all.
    bool asked = false;
    // Watched only until the list is open, so that the watch cannot answer the question below.
    auto watch = std::make_unique<QObject>();
    onModal<TPassfraseForm>(watch.get(), [&](TPassfraseForm *form) {
        asked = true;
        form->reject();
    });
    window = std::make_unique<TMainForm>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(window->passwordList()->isEncrypted());
    QCOMPARE(window->passwords()->lines(), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
    QVERIFY(!asked);
    watch.reset();

    // Locked, the passphrase is asked again; unticked, the keyring forgets the key.
    window->Laas1->trigger();
    QVERIFY(window->passwordList()->isLocked());
    bool stillTicked = false;
    onModal<TPassfraseForm>(this, [&](TPassfraseForm *form) {
        stillTicked = form->HuskCheck->isChecked();
        tick(form->HuskCheck, false);
        QTest::keyClicks(form->PassfraseEdit, passphrase);
        QTest::mouseClick(form->AapneBtn, Qt::LeftButton);
    });
    QTest::mouseClick(window->AapneListeBtn, Qt::LeftButton);
    QTRY_VERIFY(window->passwordList()->isEncrypted());
    QVERIFY(stillTicked);
    QVERIFY(!RememberedPersonKey(publicKey));
    QVERIFY(m_env->boxes.isEmpty());
    window.reset();

    // Forgotten, the command-line program needs the passphrase again.
    cli = runCli({QStringLiteral("liste")});
    QCOMPARE(cli.exitCode, 4);
    QVERIFY2(cli.err.contains(QStringLiteral("--passfrase-fd")), qPrintable(cli.err));
    QVERIFY(cli.out.isEmpty());

    // Remembered again but the keyring locked: the command-line program does not unlock it (that
    // would be the keyring's own question) and needs the passphrase.
    RememberPersonKey(*remembered);
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    const QDBusMessage locked = QDBusConnection::sessionBus().call(lock);
    QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));
    cli = runCli({QStringLiteral("liste")});
    QCOMPARE(cli.exitCode, 4);
    QVERIFY2(cli.err.contains(QStringLiteral("--passfrase-fd")), qPrintable(cli.err));
    m_env.reset();
}

QTEST_MAIN(TestRememberedKey)
#include "test_rememberedkey.moc"
