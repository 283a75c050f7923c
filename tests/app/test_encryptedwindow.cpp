// The main window on the encrypted list: opened with the passphrase or the recovery key, changed
// and refreshed through the encrypted file, switched on and off from the menu, locked, and left
// alone when it cannot be trusted (damaged, both forms on disk, a person without access).
#include "app/fonoform.h"
#include "app/idlelock.h"
#include "app/mainform.h"
#include "app/nyttpassordform.h"
#include "app/passfraseform.h"
#include "env/eventlog.h"
#include "env/inidocument.h"
#include "env/settings.h"
#include "env/startup.h"
#include "keeper/encryption/accessrequest.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/listkeys.h"
#include "keeper/encryption/listpersons.h"
#include "keeper/encryption/listtrust.h"
#include "keeper/encryption/personkeyfile.h"
#include "keeper/encryption/recoverykey.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/passwordliststore.h"
#include "keeper/passwordlog.h"
#include "keeper/sharedpasswordlist.h"
#include "print/printform.h"
#include "testsupport/modaldialog.h"
#include "testsupport/testenv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString user = QStringLiteral("testbruker@TESTDOMENE");
const QString passphrase = QStringLiteral("riktig hest batteri");
// Built from `user`, which therefore has to stand above it: the constants of one file are
// initialised in the order they are written.
const QString recoveryLogLine = QStringLiteral("PASSORDLISTEN: ÅPNET MED GJENOPPRETTINGSNØKKELEN AV ") + user;

QStringList threeLines() { return {QStringLiteral("en"), QStringLiteral("Søt ø"), QStringLiteral("tre")}; }

// Works through key presses and the button, as a person would. The keys are added to what the box
// already holds, so several attempts in one dialog rely on the box being emptied after each
// refused one.
void typeAndOpen(TPassfraseForm *form, const QString &text)
{
    QTest::keyClicks(form->PassfraseEdit, text);
    QTest::mouseClick(form->AapneBtn, Qt::LeftButton);
}

// Finds the button by its exact caption, so the wording on the button is part of what is tested.
// If none matches, QFAIL returns from this helper only, and the box is left unanswered.
void clickButton(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no button \"%1\"").arg(text)));
}

QStringList linesOf(const QString &path, const ListKeys &seal)
{
    const ListSnapshot snapshot = PasswordListStore::read(path, nullptr, &seal);
    return snapshot.lines ? snapshot.lines->toStringList() : QStringList();
}

// Counts the lines that contain `text` anywhere, so a short text such as "PASSORDLISTEN" also
// counts the longer messages that hold it. A log that cannot be read counts as 0.
int logLinesWith(const QString &text)
{
    TextFile log;
    if (readTextFile(LogFileName, log) != 0)
        return 0;
    return static_cast<int>(log.lines.filter(text).size());
}

// Passwords "Hemmelig-" + 16 random letters, known to the test only by the hashes of their letters,
// so that the test itself holds no copy that a scan of its memory could find.
constexpr qsizetype secretLetters = 16;
using LetterHash = std::array<unsigned char, 16>;

LetterHash hashOfLetters(const unsigned char *letters)
{
    LetterHash hash;
    crypto_generichash(hash.data(), hash.size(), letters, secretLetters, nullptr, 0);
    return hash;
}

// "Hemmelig-", made at run time: the program's own bytes hold no part of the needle.
QByteArray secretPrefix()
{
    QByteArray prefix("Ifnnfmjh.");
    for (char &c : prefix)
        c = static_cast<char>(c - 1);
    return prefix;
}

struct MemoryHit {
    quintptr address;
    const char *form;
    QByteArray mapping;
};

// Scans every readable private mapping of this process (heap, anonymous memory, the writable
// parts of loaded files) through /proc/self/mem for the passwords whose letter hashes are
// `secrets`: as UTF-8, as UTF-16 LE, and in the stored (scrambled) form as UTF-16 LE, where code
// unit k of the line is shifted up by k (the "z" before the text being unit 0).
QList<MemoryHit> scanOwnMemory(const std::set<LetterHash> &secrets)
{
    struct Form {
        const char *name;
        QByteArray prefix;
        int unitBytes;
        int shiftFrom; // code unit k of the letters shifted by shiftFrom + k; -1: not shifted
    };
    const QByteArray plain = secretPrefix();
    QByteArray wide, stored;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        wide.append(plain.at(i)).append('\0');
        const auto unit = static_cast<char16_t>(plain.at(i) + i + 1);
        stored.append(static_cast<char>(unit & 0xff)).append(static_cast<char>(unit >> 8));
    }
    const std::array<Form, 3> forms = {
        {{"UTF-8", plain, 1, -1}, {"UTF-16LE", wide, 2, -1}, {"stored UTF-16LE", stored, 2, int(plain.size()) + 1}}};
    const qsizetype longest = plain.size() * 2 + secretLetters * 2;

    // The chunks are read into memory that is left out of the scan, lest they count twice.
    constexpr size_t chunk = 4 << 20;
    const size_t room = chunk + size_t(longest);
    void *const mapped = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return {};
    auto *const buffer = static_cast<unsigned char *>(mapped);
    const auto ownStart = reinterpret_cast<quintptr>(mapped);

    QList<MemoryHit> hits;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QList<QByteArray> lines = maps.readAll().split('\n');
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    unsigned char letters[secretLetters];
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5 || fields.at(1).size() < 4 || fields.at(1).at(0) != 'r' || fields.at(1).at(3) != 'p')
            continue;
        const QByteArray name = fields.size() > 5 ? fields.at(5) : QByteArray("[anonymous]");
        if (name == "[vvar]" || name == "[vsyscall]" || name == "[vvar_vclock]")
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        const quintptr start = range.at(0).toULongLong(nullptr, 16);
        const quintptr end = range.at(1).toULongLong(nullptr, 16);
        // This scan's own buffer, and the sanitizers' shadow memory (terabytes reserved, never a
        // heap of this test's).
        if (start == ownStart || end - start > (quintptr(1) << 32))
            continue;
        for (quintptr at = start; at < end; at += chunk) {
            const size_t want = size_t(std::min<quintptr>(end - at, room));
            const ssize_t got = pread(mem, buffer, want, off_t(at));
            if (got <= 0)
                continue;
            // Every hit that starts in this chunk; the overlap with the next one finishes it.
            const size_t starts = std::min<size_t>(size_t(got), chunk);
            for (const Form &form : forms) {
                const size_t needle = size_t(form.prefix.size());
                const size_t tail = size_t(secretLetters * form.unitBytes);
                const unsigned char *from = buffer;
                while (true) {
                    const size_t left = size_t(got) - size_t(from - buffer);
                    const auto *found =
                        static_cast<const unsigned char *>(memmem(from, left, form.prefix.constData(), needle));
                    if (!found || size_t(found - buffer) >= starts)
                        break;
                    from = found + 1;
                    if (size_t(found - buffer) + needle + tail > size_t(got))
                        continue;
                    const unsigned char *text = found + needle;
                    bool letter = true;
                    for (qsizetype k = 0; k < secretLetters && letter; ++k) {
                        unsigned unit = text[k * form.unitBytes];
                        if (form.unitBytes == 2)
                            unit |= unsigned(text[k * 2 + 1]) << 8;
                        if (form.shiftFrom >= 0)
                            unit -= unsigned(form.shiftFrom + k);
                        letter = unit < 0x80 && std::isalpha(int(unit));
                        letters[k] = static_cast<unsigned char>(unit);
                    }
                    if (letter && secrets.count(hashOfLetters(letters)))
                        hits.append({at + quintptr(found - buffer), form.name, name});
                }
            }
        }
    }
    sodium_memzero(letters, sizeof letters);
    if (mem >= 0)
        ::close(mem);
    sodium_memzero(buffer, room);
    munmap(mapped, room);
    return hits;
}

} // namespace

class TestEncryptedWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensWithWhatOpensIt_data();
    void opensWithWhatOpensIt();
    void changesGoThroughTheEncryptedFile();
    void damagedFileIsShownNoLongerAndNeverWritten();
    void damagedFileIsNotOpened();
    void switchingOnAndOffFromTheMenu_data();
    void switchingOnAndOffFromTheMenu();
    void plainListInASharedFolderIsSuggestedEncryptedOnce_data();
    void plainListInASharedFolderIsSuggestedEncryptedOnce();
    void lockEmptiesTheWindowAndForgetsTheKey_data();
    void lockEmptiesTheWindowAndForgetsTheKey();
    void lockLeavesNoPasswordInMemory_data();
    void lockLeavesNoPasswordInMemory();
    void bothFormsOpenNeither();
    void personWithoutAccessAsksForIt();
    void passphraseIsChangedFromTheMenu();
    void recoveryOpeningOffersANewKey();
    void listFormIsInView();
    void untrustedListStopsTheWindowKeepingWhatItShows_data();
    void untrustedListStopsTheWindowKeepingWhatItShows();

private:
    QString plainPath() const { return PasswordListPath(); }
    QString encryptedPath() const { return EncryptedListPathBeside(PasswordListPath()); }
    // This person's key file with `passphrase`, and the list encrypted for it; the recovery key is
    // kept in m_recoverySeed.
    void encryptForThisPerson(const QStringList &lines);
    // Shows the window and opens the list with the passphrase.
    void startAndOpen();
    // A seal that opens the list as it is on disk now, with the recovery key.
    std::unique_ptr<ListKeys> recoverySeal() const;
    // Gives the list the keyboard, where the window's keys reach their commands.
    void focusList();
    // Encrypts a list of `count` passwords "Hemmelig-" + 16 random letters for this person, in
    // another process: this one learns only the hashes of their letters.
    std::set<LetterHash> encryptSecretsElsewhere(int count);

    // Declared before m_form so that the window is also destroyed first should the members go
    // without cleanup().
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<TMainForm> m_form;
    // Filled by encryptForThisPerson(); recoverySeal() is of use only after that.
    SecretBytes m_recoverySeed;
};

// Runs before each test and each of its data rows, so no list, key or log is carried over. The
// environment is made before anything asks for a path, and the log name is put together from
// LogFolder only after StartEnvironment. Both folders are made here because the tests write list
// files directly.
void TestEncryptedWindow::init()
{
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    StartEnvironment({});
    LogFileName = LogFolder + QStringLiteral("kodeskrin_2.log");
    QDir().mkpath(QFileInfo(LogFileName).absolutePath());
    QDir().mkpath(QFileInfo(plainPath()).absolutePath());
    SharedPasswordList::setRefreshDelayForTests(0);
}

void TestEncryptedWindow::cleanup()
{
    m_form.reset();
    m_recoverySeed = SecretBytes();
    IdleLock::setMinuteForTests(60 * 1000);
    SharedPasswordList::setRefreshDelayForTests(150);
    SharedPasswordList::setPollAlwaysForTests(false);
    m_env.reset();
}

// The plain list has to be saved first, since EncryptList makes the encrypted file out of it. The
// key pair is moved into that call, so from here on the list is opened with `passphrase` through
// the key file, or with the recovery seed that is kept.
void TestEncryptedWindow::encryptForThisPerson(const QStringList &lines)
{
    SavePasswordList(plainPath(), lines, std::nullopt);
    PersonKeyPair keys = CreatePersonKey(SecretBytes::fromText(passphrase));
    m_recoverySeed = EncryptList(plainPath(), encryptedPath(), user, std::move(keys)).recoverySeed;
}

// The answer is set up before the window is made, because the window asks for the passphrase by
// itself once it is on the screen. The opening is waited for, as it happens in the event loop and
// not in show().
void TestEncryptedWindow::startAndOpen()
{
    onModal<TPassfraseForm>(this, [](TPassfraseForm *form) { typeAndOpen(form, passphrase); });
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTRY_VERIFY(m_form->passwordList()->isEncrypted());
}

std::unique_ptr<ListKeys> TestEncryptedWindow::recoverySeal() const
{
    return std::make_unique<ListKeys>(readBytes(encryptedPath()), KeyPairFromSeed(m_recoverySeed));
}

// The window system may grant activation and focus later than they are asked for, so the focus is
// waited for. Keys sent before that could miss the window's shortcuts.
void TestEncryptedWindow::focusList()
{
    m_form->activateWindow();
    m_form->PassordListe->setFocus();
    QTRY_VERIFY(m_form->PassordListe->hasFocus());
}

// `way` selects the branch in the dialog handler. "passphrase" is not named there and takes the
// last branch, which also checks the remember option. `opens` is the expected end state.
void TestEncryptedWindow::opensWithWhatOpensIt_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("opens");
    QTest::newRow("the passphrase") << "passphrase" << true;
    QTest::newRow("a wrong passphrase, then the right one") << "wrong first" << true;
    QTest::newRow("the recovery key from the sheet") << "recovery key" << true;
    QTest::newRow("given up") << "cancel" << false;
}

void TestEncryptedWindow::opensWithWhatOpensIt()
{
    QFETCH(QString, way);
    QFETCH(bool, opens);
    encryptForThisPerson(threeLines());
    const QByteArray sealed = readBytes(encryptedPath());
    const int logLinesBefore = logLinesWith(QStringLiteral("PASSORDLISTEN"));

    QString problemShown;
    bool asked = false;
    onModal<TPassfraseForm>(this, [&](TPassfraseForm *form) {
        // Nothing of the list is in the window while the passphrase is asked for.
        QCOMPARE(m_form->passwords()->lineCount(), 0);
        QCOMPARE(form->windowTitle(), QStringLiteral("Kryptert passordliste"));
        QCOMPARE(form->PassfraseEdit->echoMode(), QLineEdit::Password);
        if (way == QLatin1String("wrong first")) {
            typeAndOpen(form, QStringLiteral("feil passfrase"));
            QVERIFY(form->isVisible());
            problemShown = form->MeldingLabel->isVisible() ? form->MeldingLabel->text() : QString();
            // What was typed is gone from the box at once.
            QVERIFY(form->PassfraseEdit->text().isEmpty());
            typeAndOpen(form, passphrase);
        } else if (way == QLatin1String("recovery key")) {
            QTest::mouseClick(form->RecoveryBtn, Qt::LeftButton);
            QCOMPARE(form->PassfraseEdit->echoMode(), QLineEdit::Normal);
            // One character typed wrong is told as a typing error.
            QString typo = RecoveryKeyGroups(m_recoverySeed).join(QLatin1Char(' '));
            typo[0] = typo.at(0) == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
            typeAndOpen(form, typo);
            QVERIFY2(form->MeldingLabel->text().startsWith(QStringLiteral("Gjenopprettingsnøkkelen kan ikke brukes")),
                     qPrintable(form->MeldingLabel->text()));
            // The key typed stays, to be mended where it is wrong, and the field shows it whole.
            QCOMPARE(form->PassfraseEdit->text(), typo);
            QVERIFY(form->PassfraseEdit->width() >= form->PassfraseEdit->fontMetrics().horizontalAdvance(typo));
            form->PassfraseEdit->clear();
            // A whole recovery key, but of another list: it opens nothing, and is not kept.
            typeAndOpen(form, RecoveryKeyGroups(NewRecoverySeed()).join(QLatin1Char(' ')));
            QVERIFY(form->PassfraseEdit->text().isEmpty());
            QVERIFY(form->isVisible());
            problemShown = form->MeldingLabel->isVisible() ? form->MeldingLabel->text() : QString();
            // The new key offered after it is declined here.
            onModal<QMessageBox>(this, [](QMessageBox *box) { clickButton(box, QStringLiteral("&Nei")); });
            typeAndOpen(form, RecoveryKeyGroups(m_recoverySeed).join(QLatin1Char(' ')).toUpper());
        } else if (way == QLatin1String("cancel")) {
            QTest::keyClicks(form->PassfraseEdit, passphrase.left(4));
            QTest::mouseClick(form->AvbrytBtn, Qt::LeftButton);
            QVERIFY(form->PassfraseEdit->text().isEmpty());
        } else {
            // No keyring in a test: the option is off, and the dialog says why.
            QVERIFY(!form->HuskCheck->isEnabled());
            QVERIFY(!form->HuskCheck->isChecked());
            QVERIFY(form->HuskGrunnLabel->isVisible());
            QVERIFY2(form->HuskGrunnLabel->text().contains(QStringLiteral("nøkkelring")),
                     qPrintable(form->HuskGrunnLabel->text()));
            typeAndOpen(form, passphrase);
        }
        asked = true;
    });
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Asked once the window is on the screen; checked once the dialog is done.
    QTRY_VERIFY(asked);
    QVERIFY(!QApplication::activeModalWidget());

    if (way == QLatin1String("wrong first"))
        QVERIFY2(problemShown.startsWith(QStringLiteral("Feil passfrase")), qPrintable(problemShown));
    if (way == QLatin1String("recovery key"))
        QVERIFY2(problemShown.startsWith(QStringLiteral("Gjenopprettingsnøkkelen åpner ikke passordlisten")),
                 qPrintable(problemShown));
    QCOMPARE(m_form->passwordList()->isEncrypted(), opens);
    QCOMPARE(m_form->passwords()->lines(), opens ? threeLines() : QStringList());
    QCOMPARE(m_form->AapneListeBtn->isVisible(), !opens);
    QCOMPARE(m_form->Laas1->isEnabled(), opens);
    QVERIFY(m_env->boxes.isEmpty());
    // Opening writes nothing to the list; only an opening with the recovery key is logged.
    QCOMPARE(readBytes(encryptedPath()), sealed);
    QVERIFY(!QFile::exists(plainPath()));
    QCOMPARE(logLinesWith(recoveryLogLine), way == QLatin1String("recovery key") ? 1 : 0);
    QCOMPARE(logLinesWith(QStringLiteral("PASSORDLISTEN")) - logLinesBefore,
             way == QLatin1String("recovery key") ? 1 : 0);

    if (!opens) {
        // The locked window opens the list again from its button.
        onModal<TPassfraseForm>(this, [](TPassfraseForm *form) { typeAndOpen(form, passphrase); });
        QTest::mouseClick(m_form->AapneListeBtn, Qt::LeftButton);
        QCOMPARE(m_form->passwords()->lines(), threeLines());
    }
}

// `expected` is kept in step with each change and compared with the window and, for the changes up
// to the refused one, with the file as well. A second store on the same file plays the other copy
// of the program.
void TestEncryptedWindow::changesGoThroughTheEncryptedFile()
{
    encryptForThisPerson(threeLines());
    startAndOpen();

    // A new password typed in the window lands in the encrypted file.
    onModal<TNyttPassordForm>(this, [](TNyttPassordForm *dialog) {
        QTest::keyClicks(dialog->PassordEdit, QStringLiteral("Fjerde-4"));
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    focusList();
    // Ctrl+N brings the dialog that the handler above fills in. The key press returns when the
    // dialog is done, so the result can be compared at once.
    QTest::keyClick(m_form->PassordListe, Qt::Key_N, Qt::ControlModifier);
    QStringList expected = threeLines() << QStringLiteral("Fjerde-4");
    QCOMPARE(m_form->passwords()->lines(), expected);
    QCOMPARE(linesOf(encryptedPath(), *recoverySeal()), expected);
    QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), ListForm::Encrypted);
    // The text searched for is plain ASCII and would look the same in UTF-8 and Latin-1, so a list
    // stored in clear text would be found out.
    QVERIFY(!readBytes(encryptedPath()).contains("Fjerde"));

    // Another copy (here with the recovery key) changes a line: the window's change of what it
    // still shows there is refused, and the other copy's text is shown.
    PasswordListStore other(encryptedPath());
    // The store gets its own seal, made after the window's change was written, and shares nothing
    // with the window but the file.
    other.setSeal(recoverySeal(), plainPath());
    other.commit({ListChange::replace(0, QStringLiteral("en"), QStringLiteral("annen kopi"))}, 0, CompactLines(),
                 false);
    QVERIFY(!m_form->passwordList()->replace(0, QStringLiteral("en"), QStringLiteral("denne kopien")));
    QCOMPARE(m_env->boxes.size(), 1);
    expected[0] = QStringLiteral("annen kopi");
    QCOMPARE(m_form->passwords()->lines(), expected);
    QCOMPARE(linesOf(encryptedPath(), *recoverySeal()), expected);

    // What another copy appends shows without a restart.
    other.commit({ListChange::append({QStringLiteral("fra en annen")})}, 0, CompactLines(), false);
    expected.append(QStringLiteral("fra en annen"));
    QTRY_COMPARE(m_form->passwords()->lines(), expected);
}

void TestEncryptedWindow::damagedFileIsShownNoLongerAndNeverWritten()
{
    encryptForThisPerson(threeLines());
    startAndOpen();
    QByteArray damaged = readBytes(encryptedPath());
    // Flips the lowest bit of the fifth byte from the end: in a file of 100 bytes that is index
    // 95. The XOR always changes the byte, and the length stays the same, so only the content can
    // give the damage away.
    damaged[damaged.size() - 5] = static_cast<char>(damaged[damaged.size() - 5] ^ 0x01);
    writeBytes(encryptedPath(), damaged);

    // Said at once, and nothing of it shown any longer.
    QTRY_COMPARE(m_env->boxes.size(), 1);
    QVERIFY2(m_env->boxes.first().text.contains(encryptedPath()), qPrintable(m_env->boxes.first().text));
    QCOMPARE(m_form->passwords()->lineCount(), 0);
    QVERIFY(m_form->passwordList()->readFailed());
    QVERIFY(m_form->findChild<QLabel *>(QStringLiteral("ListNotice"))->isVisible());
    // A change is not written over it, and the window does not close over a change it cannot
    // write.
    QVERIFY_THROWS_EXCEPTION(KodeskrinError, m_form->passwordList()->append({QStringLiteral("ny")}));
    QVERIFY(!m_form->close());
    QCOMPARE(readBytes(encryptedPath()), damaged);
    QVERIFY(!QFile::exists(plainPath()));
}

// The same damage as in the test above, but done before the window exists. The list is thus never
// opened, and the end state is a locked list rather than a failed read.
void TestEncryptedWindow::damagedFileIsNotOpened()
{
    encryptForThisPerson(threeLines());
    QByteArray damaged = readBytes(encryptedPath());
    damaged[damaged.size() - 5] = static_cast<char>(damaged[damaged.size() - 5] ^ 0x01);
    writeBytes(encryptedPath(), damaged);

    // Noted inside the handler, before the dialog is left, and checked after it. A visible message
    // in the dialog would blame the passphrase, so it must be absent here.
    bool stayedOpen = false;
    onModal<TPassfraseForm>(this, [&](TPassfraseForm *form) {
        typeAndOpen(form, passphrase);
        // The passphrase was right: the file is what is wrong, and the dialog can be left.
        stayedOpen = form->isVisible() && !form->MeldingLabel->isVisible();
        QTest::mouseClick(form->AvbrytBtn, Qt::LeftButton);
    });
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTRY_COMPARE(m_env->boxes.size(), 1);
    QVERIFY(stayedOpen);
    QVERIFY2(m_env->boxes.first().text.contains(encryptedPath()), qPrintable(m_env->boxes.first().text));
    QVERIFY(m_form->passwordList()->isLocked());
    QCOMPARE(m_form->passwords()->lineCount(), 0);
    // Nothing was changed in this window, so it closes, unlike the one that holds a change it
    // could not write.
    QVERIFY(m_form->close());
    QCOMPARE(readBytes(encryptedPath()), damaged);
    QVERIFY(!QFile::exists(plainPath()));
}

void TestEncryptedWindow::plainListInASharedFolderIsSuggestedEncryptedOnce_data()
{
    QTest::addColumn<unsigned>("folderMode");
    QTest::addColumn<bool>("suggested");
    QTest::newRow("a group's folder") << 02770u << true;
    QTest::newRow("a private folder") << 0700u << false;
}

void TestEncryptedWindow::plainListInASharedFolderIsSuggestedEncryptedOnce()
{
    QFETCH(unsigned, folderMode);
    QFETCH(bool, suggested);
    SavePasswordList(plainPath(), threeLines(), std::nullopt);
    const QString folder = QFileInfo(plainPath()).absolutePath();
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), folderMode), 0);

    // Two starts: the question comes at the first only.
    QStringList questions;
    for (int start = 0; start < 2; ++start) {
        QObject answering;
        onModal<QMessageBox>(&answering, [&](QMessageBox *box) {
            questions.append(box->text());
            clickButton(box, QStringLiteral("Avbryt"));
        });
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QTest::qWait(300);
        m_form.reset();
    }
    QCOMPARE(questions.size(), suggested ? 1 : 0);
    if (suggested)
        QVERIFY2(questions.first().contains(folder) && questions.first().contains(QStringLiteral("ikke kryptert")),
                 qPrintable(questions.first()));
    // Declined: the list stays as it was.
    QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), ListForm::Plain);
}

void TestEncryptedWindow::switchingOnAndOffFromTheMenu_data()
{
    QTest::addColumn<bool>("hasKey");
    QTest::newRow("the key made on first need") << false;
    QTest::newRow("the key there already") << true;
}

void TestEncryptedWindow::switchingOnAndOffFromTheMenu()
{
    QFETCH(bool, hasKey);
    SavePasswordList(plainPath(), threeLines(), std::nullopt);
    const QByteArray plainBytes = readBytes(plainPath());
    if (hasKey)
        CreatePersonKey(SecretBytes::fromText(passphrase));
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QVERIFY(m_form->Krypter1->isEnabled());
    QVERIFY(!m_form->SlaaAvKryptering1->isEnabled());

    QString question;
    onModal<QMessageBox>(this, [&](QMessageBox *box) {
        question = box->text();
        clickButton(box, QStringLiteral("Krypter"));
    });
    onModal<TPassfraseForm>(this, [&](TPassfraseForm *form) {
        QCOMPARE(form->GjentaEdit != nullptr, !hasKey);
        if (!hasKey) {
            // One character short of the rule: refused in the dialog, which stays open, no key made.
            const QString tooShort = QStringLiteral("ællevetegn!");
            QTest::keyClicks(form->GjentaEdit, tooShort);
            typeAndOpen(form, tooShort);
            QVERIFY(form->isVisible());
            QVERIFY2(form->MeldingLabel->isVisible() &&
                         form->MeldingLabel->text().contains(QStringLiteral("minst 12 tegn")),
                     qPrintable(form->MeldingLabel->text()));
            QVERIFY(!HasPersonKey());
            QTest::keyClicks(form->GjentaEdit, passphrase);
            typeAndOpen(form, passphrase);
        } else {
            typeAndOpen(form, passphrase);
        }
    });
    m_form->Krypter1->trigger();
    // The question says honestly what happens to the old file, and that a sheet is printed.
    QVERIFY2(question.contains(QStringLiteral("kan likevel bli liggende på disken")), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("gjenopprettingsark")), qPrintable(question));
    QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), ListForm::Encrypted);
    QVERIFY(HasPersonKey());
    QVERIFY(m_form->passwordList()->isEncrypted());
    QCOMPARE(m_form->passwords()->lines(), threeLines());
    const std::weak_ptr<ListKeys> seal = m_form->passwordList()->seal();
    QCOMPARE(linesOf(encryptedPath(), *seal.lock()), threeLines());
    QCOMPARE(logLinesWith(QStringLiteral("PASSORDLISTEN: KRYPTERT AV ") + user), 1);
    // The recovery sheet is up in the preview, to be printed.
    QVERIFY(PrintForm && PrintForm->isVisible());
    PrintForm->close();
    QVERIFY(!m_form->Krypter1->isEnabled());
    QVERIFY(m_form->SlaaAvKryptering1->isEnabled());

    onModal<QMessageBox>(this, [&](QMessageBox *box) {
        question = box->text();
        clickButton(box, QStringLiteral("Slå av kryptering"));
    });
    m_form->SlaaAvKryptering1->trigger();
    QVERIFY2(question.contains(QStringLiteral("kan likevel bli liggende på disken")), qPrintable(question));
    QCOMPARE(ListFormOnDisk(plainPath(), encryptedPath()), ListForm::Plain);
    QCOMPARE(readBytes(plainPath()), plainBytes);
    QVERIFY(!m_form->passwordList()->isEncrypted());
    QVERIFY(seal.expired());
    QCOMPARE(m_form->passwords()->lines(), threeLines());
    QCOMPARE(logLinesWith(QStringLiteral("PASSORDLISTEN: KRYPTERING SLÅTT AV AV ") + user), 1);
    QVERIFY(m_env->boxes.isEmpty());
}

void TestEncryptedWindow::lockEmptiesTheWindowAndForgetsTheKey_data()
{
    QTest::addColumn<bool>("idle");
    QTest::newRow("Ctrl+L") << false;
    QTest::newRow("idle minutes, a password shown phonetically") << true;
}

void TestEncryptedWindow::lockEmptiesTheWindowAndForgetsTheKey()
{
    QFETCH(bool, idle);
    if (idle) {
        SelectStandardSection();
        WriteSettingString(QStringLiteral("LaasEtterMinutter"), QStringLiteral("2"));
        IdleLock::setMinuteForTests(100);
    }
    encryptForThisPerson(threeLines());
    startAndOpen();
    const std::weak_ptr<ListKeys> seal = m_form->passwordList()->seal();
    m_form->selectLine(1);
    m_form->Kopierpassord1->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), threeLines().at(1));

    if (idle) {
        // The phonetic window is open with the password when the time runs out; it returns once
        // the lock has closed it.
        QString shown;
        onModal<TFonoForm>(this, [&](TFonoForm *form) { shown = form->FonoTekst; });
        m_form->Visfonetisk1->trigger();
        QCOMPARE(shown, threeLines().at(1));
    } else {
        focusList();
        QTest::keyClick(m_form->PassordListe, Qt::Key_L, Qt::ControlModifier);
    }
    QVERIFY(m_form->passwordList()->isLocked());
    QCOMPARE(m_form->passwords()->lineCount(), 0);
    QVERIFY(seal.expired());
    QVERIFY(QGuiApplication::clipboard()->text() != threeLines().at(1));
    QVERIFY(m_form->AapneListeBtn->isVisible());
    QVERIFY(!m_form->Laas1->isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_form->findChild<TFonoForm *>());

    onModal<TPassfraseForm>(this, [](TPassfraseForm *form) { typeAndOpen(form, passphrase); });
    QTest::mouseClick(m_form->AapneListeBtn, Qt::LeftButton);
    QCOMPARE(m_form->passwords()->lines(), threeLines());
    QVERIFY(m_env->boxes.isEmpty());
}

std::set<LetterHash> TestEncryptedWindow::encryptSecretsElsewhere(int count)
{
    std::set<LetterHash> secrets;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return secrets;
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        QStringList lines;
        unsigned char letters[secretLetters];
        for (int i = 0; i < count; ++i) {
            for (unsigned char &letter : letters)
                letter = static_cast<unsigned char>(alphabet[randombytes_uniform(52)]);
            lines.append(QString::fromLatin1(secretPrefix()) +
                         QString::fromLatin1(reinterpret_cast<const char *>(letters), secretLetters));
            const LetterHash hash = hashOfLetters(letters);
            if (write(pipeEnds[1], hash.data(), hash.size()) != ssize_t(hash.size()))
                _exit(1);
        }
        try {
            encryptForThisPerson(lines);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    ::close(pipeEnds[1]);
    LetterHash hash;
    while (read(pipeEnds[0], hash.data(), hash.size()) == ssize_t(hash.size()))
        secrets.insert(hash);
    ::close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        secrets.clear();
    return secrets;
}

void TestEncryptedWindow::lockLeavesNoPasswordInMemory_data()
{
    QTest::addColumn<bool>("idle");
    QTest::newRow("Ctrl+L") << false;
    QTest::newRow("idle minutes") << true;
}

void TestEncryptedWindow::lockLeavesNoPasswordInMemory()
{
    QFETCH(bool, idle);
    if (idle) {
        SelectStandardSection();
        WriteSettingString(QStringLiteral("LaasEtterMinutter"), QStringLiteral("2"));
        IdleLock::setMinuteForTests(300);
    }
    const int count = 200;
    const std::set<LetterHash> secrets = encryptSecretsElsewhere(count);
    QCOMPARE(int(secrets.size()), count);
    startAndOpen();
    QCOMPARE(m_form->passwords()->lineCount(), count);
    // The rows are painted: the view has asked the model for the texts it shows.
    m_form->PassordListe->viewport()->repaint();
    QCoreApplication::processEvents();
    // The scan finds what the window holds while the list is open.
    QVERIFY(scanOwnMemory(secrets).size() >= count);
    // Changes made meanwhile: one appended, and one that makes the file anew.
    QCOMPARE(m_form->passwordList()->append({QStringLiteral("ny")}), count);
    QVERIFY(m_form->passwordList()->replace(count, QStringLiteral("ny"), QStringLiteral("endret-og-lengre")));

    if (idle) {
        QTRY_VERIFY_WITH_TIMEOUT(m_form->passwordList()->isLocked(), 5000);
    } else {
        focusList();
        QTest::keyClick(m_form->PassordListe, Qt::Key_L, Qt::ControlModifier);
    }
    QVERIFY(m_form->passwordList()->isLocked());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(100);

    // None of the passwords is left, in any form: as UTF-8, as UTF-16, or as the list file stores it.
    const QList<MemoryHit> hits = scanOwnMemory(secrets);
    for (const MemoryHit &hit : hits)
        qInfo("left after the lock: %s at 0x%llx in %s", hit.form, static_cast<unsigned long long>(hit.address),
              hit.mapping.constData());
    QCOMPARE(hits.size(), 0);
}

// No answer is set up for a passphrase dialog, because with two lists on disk neither is to be
// opened. The bytes of both files are kept and compared at the end, so neither may be changed or
// removed.
void TestEncryptedWindow::bothFormsOpenNeither()
{
    encryptForThisPerson(threeLines());
    // An older copy of the program made a new plain list beside the encrypted one.
    SavePasswordList(plainPath(), {QStringLiteral("gammel kopi")}, std::nullopt);
    const QByteArray plain = readBytes(plainPath());
    const QByteArray sealed = readBytes(encryptedPath());
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_env->boxes.size(), 1);
    QVERIFY2(m_env->boxes.first().text.contains(plainPath()) && m_env->boxes.first().text.contains(encryptedPath()),
             qPrintable(m_env->boxes.first().text));
    QCOMPARE(m_form->passwordList()->state(), SharedPasswordList::State::BothForms);
    QCOMPARE(m_form->passwords()->lineCount(), 0);
    QVERIFY(!m_form->Krypter1->isEnabled());
    QVERIFY(!m_form->SlaaAvKryptering1->isEnabled());
    QVERIFY(!m_form->SpeedButton1->isEnabled());
    QVERIFY_THROWS_EXCEPTION(KodeskrinError, m_form->passwordList()->append({QStringLiteral("ny")}));
    // The append refused just above does not hold the window back, unlike a refused append to an
    // opened list whose file was damaged.
    QVERIFY(m_form->close());
    QCOMPARE(readBytes(plainPath()), plain);
    QCOMPARE(readBytes(encryptedPath()), sealed);
}

void TestEncryptedWindow::personWithoutAccessAsksForIt()
{
    // Encrypted by a colleague; this person has no key yet.
    SavePasswordList(plainPath(), threeLines(), std::nullopt);
    // The list is encrypted for a key pair made for this call only, and neither that pair nor the
    // returned recovery seed is kept. Nothing in this test can open the list, so it is compared by
    // its bytes.
    EncryptList(plainPath(), encryptedPath(), QStringLiteral("kollega@TESTDOMENE"), NewPersonKeyPair());
    const QByteArray sealed = readBytes(encryptedPath());

    QString fingerprintShown;
    // The dialog for the new key opens from a button in this one, so its answer is set up in here,
    // before the click. The click returns when the inner dialog is done, and the new text can then
    // be read directly.
    onModal<TIngenTilgangForm>(this, [&](TIngenTilgangForm *form) {
        QVERIFY(form->Label1->text().contains(QStringLiteral("ikke tilgang")));
        onModal<TPassfraseForm>(form, [](TPassfraseForm *newKey) {
            QTest::keyClicks(newKey->GjentaEdit, passphrase);
            typeAndOpen(newKey, passphrase);
        });
        QTest::mouseClick(form->TilgangBtn, Qt::LeftButton);
        // Told in the dialog, with the fingerprint to read to whoever gives access.
        QVERIFY2(form->Label1->text().contains(QStringLiteral("lagt i mappen")), qPrintable(form->Label1->text()));
        QVERIFY(!form->TilgangBtn->isEnabled());
        // Copied while the dialog is up and compared later with the fingerprint of the key that
        // was made.
        fingerprintShown = form->FingeravtrykkLabel->isVisible() ? form->FingeravtrykkLabel->text() : QString();
        QTest::mouseClick(form->LukkBtn, Qt::LeftButton);
    });
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Both conditions are needed: the key already exists while the first dialog is still open, and
    // the handler has finished only when no dialog is left.
    QTRY_VERIFY(HasPersonKey() && !QApplication::activeModalWidget());

    const QByteArray publicKey = PersonPublicKey();
    QCOMPARE(fingerprintShown, KeyFingerprint(publicKey));
    const std::optional<AccessRequest> request = PendingAccessRequest(QFileInfo(plainPath()).absolutePath(), publicKey);
    // Ends the test here if no request was found, since the next line reads from it.
    QVERIFY(request);
    QCOMPARE(request->name, user);
    QVERIFY(m_env->boxes.isEmpty());
    // Asking for access gives none: the list stays locked and empty, and its file is untouched.
    QVERIFY(m_form->passwordList()->isLocked());
    QCOMPARE(m_form->passwords()->lineCount(), 0);
    QCOMPARE(readBytes(encryptedPath()), sealed);
}

void TestEncryptedWindow::passphraseIsChangedFromTheMenu()
{
    encryptForThisPerson(threeLines());
    startAndOpen();
    QVERIFY(m_form->ByttPassfrase1->isEnabled());
    const QByteArray sealed = readBytes(encryptedPath());
    const QByteArray keyFile = readBytes(PersonKeyPath());
    const QByteArray publicKey = PersonPublicKey();
    const QString next = QStringLiteral("nytt lengre passord æøå");

    const auto fillIn = [](TPassfraseForm *form, const QString &current, const QString &chosen, const QString &again) {
        QTest::keyClicks(form->PassfraseEdit, current);
        QTest::keyClicks(form->NyEdit, chosen);
        QTest::keyClicks(form->GjentaEdit, again);
        QTest::mouseClick(form->AapneBtn, Qt::LeftButton);
    };
    onModal<TPassfraseForm>(this, [&](TPassfraseForm *form) {
        // Each of these is said in the dialog, which stays open, and the key file is as it was.
        const QList<std::pair<QStringList, QString>> refused{
            {{QStringLiteral("feil passfrase"), next, next}, QStringLiteral("Feil nåværende passfrase")},
            {{passphrase, QStringLiteral("for kort"), QStringLiteral("for kort")}, QStringLiteral("minst 12 tegn")},
            {{passphrase, next, next + QLatin1Char('x')}, QStringLiteral("ikke like")},
        };
        for (const auto &[typed, said] : refused) {
            fillIn(form, typed.at(0), typed.at(1), typed.at(2));
            QVERIFY(form->isVisible());
            QVERIFY2(form->MeldingLabel->text().contains(said), qPrintable(form->MeldingLabel->text()));
            QVERIFY(form->PassfraseEdit->text().isEmpty() && form->NyEdit->text().isEmpty());
            QCOMPARE(readBytes(PersonKeyPath()), keyFile);
        }
        fillIn(form, passphrase, next, next);
    });
    m_form->ByttPassfrase1->trigger();
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(m_env->boxes.size(), 1);
    QVERIFY2(m_env->boxes.first().text.contains(QStringLiteral("byttet")), qPrintable(m_env->boxes.first().text));

    // The same key under the new passphrase alone, still the person's own file; the list untouched.
    QVERIFY(readBytes(PersonKeyPath()) != keyFile);
    QVERIFY_THROWS_EXCEPTION(WrongPassphrase, OpenPersonKeyFile(SecretBytes::fromText(passphrase)));
    QCOMPARE(OpenPersonKeyFile(SecretBytes::fromText(next)).publicKey, publicKey);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(PersonKeyPath()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(readBytes(encryptedPath()), sealed);

    // Locked and opened again: the new passphrase opens the list as it was.
    m_form->Laas1->trigger();
    QVERIFY(!m_form->ByttPassfrase1->isEnabled());
    onModal<TPassfraseForm>(this, [&](TPassfraseForm *form) { typeAndOpen(form, next); });
    QTest::mouseClick(m_form->AapneListeBtn, Qt::LeftButton);
    QTRY_VERIFY(m_form->passwordList()->isEncrypted() && !m_form->passwordList()->isLocked());
    QCOMPARE(m_form->passwords()->lines(), threeLines());
}

void TestEncryptedWindow::recoveryOpeningOffersANewKey()
{
    encryptForThisPerson(threeLines());
    const QByteArray oldPublicKey = PersonPublicKey();
    const QString next = QStringLiteral("blå stift i høyre lomme");
    QString question;
    bool refusedShort = false;
    onModal<TPassfraseForm>(this, [&](TPassfraseForm *form) {
        QTest::mouseClick(form->RecoveryBtn, Qt::LeftButton);
        onModal<QMessageBox>(this, [&](QMessageBox *box) {
            question = box->text();
            onModal<TPassfraseForm>(this, [&](TPassfraseForm *newKey) {
                // Too short: refused in the dialog, with nothing changed.
                const QByteArray sealed = readBytes(encryptedPath());
                const QByteArray keyFile = readBytes(PersonKeyPath());
                QTest::keyClicks(newKey->PassfraseEdit, QStringLiteral("kort"));
                QTest::keyClicks(newKey->GjentaEdit, QStringLiteral("kort"));
                QTest::mouseClick(newKey->AapneBtn, Qt::LeftButton);
                refusedShort = newKey->isVisible() &&
                               newKey->MeldingLabel->text().contains(QStringLiteral("minst 12")) &&
                               readBytes(encryptedPath()) == sealed && readBytes(PersonKeyPath()) == keyFile;
                QTest::keyClicks(newKey->PassfraseEdit, next);
                QTest::keyClicks(newKey->GjentaEdit, next);
                QTest::mouseClick(newKey->AapneBtn, Qt::LeftButton);
            });
            clickButton(box, QStringLiteral("&Ja"));
        });
        typeAndOpen(form, RecoveryKeyGroups(m_recoverySeed).join(QLatin1Char(' ')));
    });
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTRY_VERIFY(m_env->boxes.size() == 1);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY2(question.startsWith(QStringLiteral("Du åpnet listen med gjenopprettingsnøkkelen.")), qPrintable(question));
    QVERIFY(refusedShort);

    // The list is open with the new key, which the new passphrase opens; the old key has no access.
    const PersonKeyPair newKeys = OpenPersonKeyFile(SecretBytes::fromText(next));
    QVERIFY(newKeys.publicKey != oldPublicKey);
    QCOMPARE(m_form->passwordList()->seal()->publicKey(), newKeys.publicKey);
    QCOMPARE(m_form->passwords()->lines(), threeLines());
    const EncryptedListHeader header = recoverySeal()->header();
    QCOMPARE(header.persons.size(), qsizetype(1));
    QCOMPARE(header.persons.at(0).publicKey, newKeys.publicKey);
    QCOMPARE(header.persons.at(0).name, user);
    QCOMPARE(logLinesWith(ListAccessLogText(true, user, newKeys.publicKey)), 1);
    QCOMPARE(logLinesWith(ListAccessLogText(false, user, oldPublicKey)), 1);
}

void TestEncryptedWindow::listFormIsInView()
{
    // A colleague has asked for access before the window starts.
    encryptForThisPerson(threeLines());
    WriteAccessRequest(QFileInfo(plainPath()).absolutePath(), QStringLiteral("kari@TESTDOMENE"),
                       NewPersonKeyPair().publicKey);
    startAndOpen();
    const QLabel *form = m_form->findChild<QLabel *>(QStringLiteral("ListForm"));
    QCOMPARE(form->text(), QStringLiteral("Kryptert, 1 venter"));
    QVERIFY(form->toolTip().contains(QStringLiteral("Personer med tilgang")));
    focusList();
    QTest::keyClick(m_form->PassordListe, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(form->text(), QStringLiteral("Kryptert, låst"));
    // Switched off elsewhere, the window follows and says so.
    QVERIFY(m_form->close());
    m_form.reset();
    DecryptList(plainPath(), encryptedPath(), *recoverySeal());
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_form->findChild<QLabel *>(QStringLiteral("ListForm"))->text(), QStringLiteral("Ukryptert"));
}

void TestEncryptedWindow::untrustedListStopsTheWindowKeepingWhatItShows_data()
{
    // What a colleague who can write the folder but has no access puts there while the window runs.
    QTest::addColumn<QString>("attack");
    QTest::addColumn<QString>("said");
    QTest::newRow("old copy put back") << QStringLiteral("old copy") << QStringLiteral("eldre utgave");
    QTest::newRow("plain list in place of the encrypted one")
        << QStringLiteral("plain list") << QStringLiteral("ukryptert liste");
    QTest::newRow("unsigned switch to plain") << QStringLiteral("marker") << QStringLiteral("ingen med tilgang");
}

void TestEncryptedWindow::untrustedListStopsTheWindowKeepingWhatItShows()
{
    QFETCH(QString, attack);
    QFETCH(QString, said);
    SharedPasswordList::setPollAlwaysForTests(true);
    encryptForThisPerson(threeLines());
    const QByteArray old = readBytes(encryptedPath());
    startAndOpen();
    focusList();
    QCOMPARE(m_form->passwordList()->append({QStringLiteral("fire")}), 3);
    const QStringList shown = m_form->passwords()->lines();
    if (attack == QStringLiteral("old copy")) {
        writeBytes(encryptedPath(), old);
    } else {
        SavePasswordList(plainPath(), {QStringLiteral("plantet")}, std::nullopt);
        if (attack == QStringLiteral("plain list")) {
            QVERIFY(QFile::remove(encryptedPath()));
        } else {
            struct stat plain {
            }, encrypted{};
            ::stat(QFile::encodeName(plainPath()).constData(), &plain);
            ::stat(QFile::encodeName(encryptedPath()).constData(), &encrypted);
            const auto described = [](const struct stat &info) {
                return QByteArray::number(qint64(info.st_size)) + ' ' +
                       QByteArray::number(qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
            };
            writeBytes(ListSwitchMarkerPathBeside(plainPath()),
                       "Kodeskrin bytter passordlisten til en annen form; filen slettes når byttet er ferdig.\n"
                       "til: ukryptert\ngammel: " +
                           described(encrypted) + "\nny: " + described(plain) + "\n");
        }
    }
    QMap<QString, QByteArray> planted;
    const QString folder = QFileInfo(plainPath()).absolutePath() + QLatin1Char('/');
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        planted.insert(name, readBytes(folder + name));

    // Said at once, what the window showed stays, and it writes nothing: the buttons that change
    // the list are off, a change is refused, and the window closes without writing.
    QTRY_COMPARE_WITH_TIMEOUT(m_env->boxes.size(), 1, 5000);
    QVERIFY2(m_env->boxes.first().text.contains(QStringLiteral("kan ikke stoles på")) &&
                 m_env->boxes.first().text.contains(said),
             qPrintable(m_env->boxes.first().text));
    QCOMPARE(m_form->passwordList()->state(), SharedPasswordList::State::Untrusted);
    QCOMPARE(m_form->passwords()->lines(), shown);
    QLabel *notice = m_form->findChild<QLabel *>(QStringLiteral("ListNotice"));
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->textFormat(), Qt::PlainText);
    QVERIFY2(notice->text().contains(QStringLiteral("kan ikke stoles på")), qPrintable(notice->text()));
    QVERIFY(notice->geometry().top() > m_form->PassordListe->viewport()->height() / 2); // the rows stay in view
    QVERIFY(!m_form->SpeedButton1->isEnabled());
    // It looks so, too: greyed, not in its green.
    const QPalette plus = m_form->SpeedButton1->palette();
    QVERIFY(plus.color(QPalette::Disabled, QPalette::ButtonText) != plus.color(QPalette::Active, QPalette::ButtonText));
    QTest::keyClick(m_form->PassordListe, Qt::Key_N, Qt::ControlModifier);
    QVERIFY_THROWS_EXCEPTION(KodeskrinError, m_form->passwordList()->append({QStringLiteral("femte")}));
    QTest::qWait(2500); // a look at the files meanwhile reads and says nothing more
    QCOMPARE(m_env->boxes.size(), 1);
    QVERIFY(m_form->close());
    QMap<QString, QByteArray> now;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        now.insert(name, readBytes(folder + name));
    QCOMPARE(now.keys(), planted.keys());
    QVERIFY(now == planted);
    QCOMPARE(logLinesWith(QStringLiteral("PASSORDLISTEN: KAN IKKE STOLES PÅ")), 1);
}

// Supplies a full QApplication, which the windows and dialogs shown here need.
QTEST_MAIN(TestEncryptedWindow)

#include "test_encryptedwindow.moc"
