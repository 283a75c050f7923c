// Giving and taking access to the encrypted list, and the requests for it left in the data folder:
// real keys from libsodium, real files, the log read back.
#include "env/eventlog.h"
#include "env/textlines.h"
#include "keeper/encryption/accessrequest.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/listpersons.h"
#include "keeper/encryption/personname.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/passwordlog.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QTest>

namespace {

// Tries out who can open an encrypted password list as persons are added and removed, and how the
// request files behind such grants are read. EncryptList returns a SwitchedOn holding the acting
// user's seal and the recovery seed, and that seal is passed to the grants and removals that
// follow. The results are judged from outside: the file's bytes are read back, its header is
// parsed, the list is opened with other keys, and the log lines are counted. Requests go the other
// way, from a key and a name to a file in the data folder and back through PendingAccessRequests.
const QString user = QStringLiteral("testbruker@TESTDOMENE");

// A snapshot without lines comes back as an empty list, so a comparison with expected lines fails
// instead of dereferencing nothing.
QStringList linesOf(const QString &path, const ListKeys &seal)
{
    const ListSnapshot snapshot = PasswordListStore::read(path, nullptr, &seal);
    return snapshot.lines ? snapshot.lines->toStringList() : QStringList();
}

// The secret key has to be copied explicitly with copy(). ListKeys takes over the pair it is
// given, while the tests go on using the original afterwards.
PersonKeyPair copyOf(const PersonKeyPair &keys) { return {keys.publicKey, keys.secretKey.copy()}; }

} // namespace

class TestListPersons : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each test function and again for each data row, so
    // no row sees the files or log lines of another.
    void init();
    void cleanup();

    void removedPersonOpensNothingWrittenAfterwards();
    void accessIsRefusedWithNothingChanged();
    void requestsAreReadBackAndStrangeFilesPassedOver_data();
    void requestsAreReadBackAndStrangeFilesPassedOver();
    void namesThatReadAsAnotherAreRefused_data();
    void namesThatReadAsAnotherAreRefused();

private:
    // Ends with a slash because the file names are appended to it directly. It reads m_env, so it
    // can only be called between init() and cleanup().
    QString dataFolder() const { return m_env->root() + QStringLiteral("data/"); }
    QString plainPath() const { return dataFolder() + QStringLiteral("passordliste.txt"); }
    QString encryptedPath() const { return dataFolder() + QStringLiteral("passordliste.kryptert"); }
    QStringList logged() const;
    std::unique_ptr<TestEnvironment> m_env;
};

// The environment must exist before dataFolder() is used, and LogFileName is read only after
// LogModuleStart(). The log's folder is made here so that the tests' first log line has somewhere
// to go.
void TestListPersons::init()
{
    m_env = std::make_unique<TestEnvironment>();
    QDir().mkpath(dataFolder());
    LogModuleStart();
    QDir().mkpath(QFileInfo(LogFileName).absolutePath());
}

void TestListPersons::cleanup() { m_env.reset(); }

// Reads the file anew on each call, so that counts taken before and after an action can be
// compared.
QStringList TestListPersons::logged() const
{
    TextFile log;
    readTextFile(LogFileName, log);
    return log.lines;
}

void TestListPersons::removedPersonOpensNothingWrittenAfterwards()
{
    SavePasswordList(plainPath(), {QStringLiteral("en"), QStringLiteral("to")}, std::nullopt);
    SwitchedOn on = EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    const PersonKeyPair kari = NewPersonKeyPair();

    GrantListAccess(plainPath(), encryptedPath(), *on.seal, QStringLiteral("kari@FIRMA"), kari.publicKey);
    // The bytes are kept from before the removal: the header, Kari's ListKeys and her copy of the
    // list key all come from this version and are tried against the next one.
    const QByteArray whileKariHadAccess = readBytes(encryptedPath());
    const EncryptedListHeader granted = ReadEncryptedListHead(whileKariHadAccess).header;
    // The one who encrypted the list is person 0 and Kari is person 1. The recovery key is not
    // counted among the persons.
    QCOMPARE(granted.persons.size(), 2);
    QCOMPARE(granted.persons.at(1).name, QStringLiteral("kari@FIRMA"));
    QCOMPARE(granted.persons.at(1).addedBy, user);
    const ListKeys karis(whileKariHadAccess, copyOf(kari));
    QCOMPARE(linesOf(encryptedPath(), karis), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
    // The list key Kari could have kept from then.
    const SecretBytes karisOldListKey = OpenListKey(granted, kari.publicKey, kari.secretKey);

    RemoveListAccess(plainPath(), encryptedPath(), *on.seal, kari.publicKey);
    const QByteArray afterwards = readBytes(encryptedPath());
    QCOMPARE(ReadEncryptedListHead(afterwards).header.persons.size(), 1);
    // Taking her entry out of the header would not be enough, since a list key she had kept would
    // still open the file. This holds only when the removal encrypts the list under a new key.
    QVERIFY_THROWS_EXCEPTION(EncryptedListError, OpenListFile(afterwards, karisOldListKey));
    // The other way in: her own key pair finds nothing sealed for it in the new header.
    QVERIFY_THROWS_EXCEPTION(EncryptedListError, ListKeys(afterwards, copyOf(kari)));
    // Her running copy can neither read nor write what comes after.
    QVERIFY_THROWS_EXCEPTION(ListFileError, PasswordListStore::read(encryptedPath(), nullptr, &karis));
    // The one who removed her goes on, and so does the recovery key.
    QCOMPARE(linesOf(encryptedPath(), *on.seal), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
    // The pair is derived again from the seed alone, as someone holding only the recovery key
    // would do it. The removal must therefore have sealed the new list key for the recovery key
    // too.
    const ListKeys recovered(afterwards, KeyPairFromSeed(on.recoverySeed));
    QCOMPARE(linesOf(encryptedPath(), recovered), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));

    const QStringList log = logged();
    QCOMPARE(log.size(), 3);
    // The fingerprint tells two grants of one name apart; the key itself is never logged.
    const QString fingerprint = CompactKeyFingerprint(kari.publicKey);
    QCOMPARE(fingerprint.size(), 32);
    // Only the end of the line is compared, which leaves out whatever stands before the message.
    // Index 1 is the grant and index 2 the removal; the line before them is from switching
    // encryption on.
    QVERIFY2(log.at(1).endsWith(
                 QStringLiteral(" PASSORDLISTEN: TILGANG GITT TIL kari@FIRMA (FINGERAVTRYKK %1) AV ").arg(fingerprint) +
                 user),
             qPrintable(log.at(1)));
    QVERIFY2(
        log.at(2).endsWith(
            QStringLiteral(" PASSORDLISTEN: TILGANG FJERNET FOR kari@FIRMA (FINGERAVTRYKK %1) AV ").arg(fingerprint) +
            user),
        qPrintable(log.at(2)));
    // Base64 is the form a request file carries the public key in, so that is the form searched
    // for in the whole log.
    QVERIFY(!log.join(QLatin1Char('\n')).contains(QString::fromLatin1(kari.publicKey.toBase64())));
}

void TestListPersons::accessIsRefusedWithNothingChanged()
{
    // No plain list was saved in this new folder; the rules for access are tried without one.
    SwitchedOn on = EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    const PersonKeyPair kari = NewPersonKeyPair();
    GrantListAccess(plainPath(), encryptedPath(), *on.seal, QStringLiteral("kari@FIRMA"), kari.publicKey);
    const QByteArray before = readBytes(encryptedPath());
    // Counted after the grant, so any line added from here on comes from a refused attempt.
    const qsizetype logLines = logged().size();

    // Twice the same key; her name (in other capitals) with another key, unless that was said yes to;
    // a name that would break the log's line; oneself; someone not there.
    QVERIFY_THROWS_EXCEPTION(ListFileError, GrantListAccess(plainPath(), encryptedPath(), *on.seal,
                                                            QStringLiteral("kari2@FIRMA"), kari.publicKey));
    // The key is new, so only the name can be the reason for the refusal, and the comparison must
    // ignore capitals.
    QVERIFY_THROWS_EXCEPTION(ListFileError,
                             GrantListAccess(plainPath(), encryptedPath(), *on.seal, QStringLiteral("KARI@firma"),
                                             NewPersonKeyPair().publicKey));
    // Written as it stands, this name would leave a line of its own in the log starting with
    // "PASSORDLISTEN: x", looking like a real entry.
    QVERIFY_THROWS_EXCEPTION(ListFileError,
                             GrantListAccess(plainPath(), encryptedPath(), *on.seal,
                                             QStringLiteral("per\nPASSORDLISTEN: x"), NewPersonKeyPair().publicKey));
    // Kari still has access here, so the refusal is about removing oneself and not about emptying
    // the list of persons.
    QVERIFY_THROWS_EXCEPTION(ListFileError,
                             RemoveListAccess(plainPath(), encryptedPath(), *on.seal, on.seal->publicKey()));
    QVERIFY_THROWS_EXCEPTION(ListFileError,
                             RemoveListAccess(plainPath(), encryptedPath(), *on.seal, NewPersonKeyPair().publicKey));
    QCOMPARE(logged().size(), logLines);
    // A tampered file is not written over: a changed byte of the list, or of its signature (refused
    // as a list no person with access wrote, and logged as such).
    const qsizetype signatureAt = ReadEncryptedListHead(before).sealedFrom - SignatureBytes;
    // The signature ends where the sealed part begins, so signatureAt + 5 is its sixth byte, while
    // size - 1 is the last byte of the sealed list. Each round starts from a new copy of the good
    // bytes, so one byte at a time is wrong.
    for (const qsizetype at : {before.size() - 1, signatureAt + 5}) {
        QByteArray tampered = before;
        // Flipping the lowest bit gives a different byte whatever it was: 0x41 becomes 0x40, and
        // 0x40 becomes 0x41.
        tampered[at] = char(tampered.at(at) ^ 1);
        writeBytes(encryptedPath(), tampered);
        QVERIFY_THROWS_EXCEPTION(KodeskrinError,
                                 RemoveListAccess(plainPath(), encryptedPath(), *on.seal, kari.publicKey));
        // The damaged file is left exactly as found, neither repaired nor replaced.
        QCOMPARE(readBytes(encryptedPath()), tampered);
    }
    // Two refusals but one new line: only the broken signature is logged.
    QCOMPARE(logged().size(), logLines + 1);
    QVERIFY(logged().last().contains(QStringLiteral("PASSORDLISTEN: KAN IKKE STOLES PÅ")));

    // The header comes from the bytes kept earlier, since the file on disk is still the tampered
    // one. A fingerprint in capitals must find her, and an empty one must find nobody, or a
    // missing value would pick a person.
    QVERIFY(PersonWithFingerprint(ReadEncryptedListHead(before).header, KeyFingerprint(kari.publicKey).toUpper()));
    QVERIFY(!PersonWithFingerprint(ReadEncryptedListHead(before).header, QString()));
}

void TestListPersons::requestsAreReadBackAndStrangeFilesPassedOver_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isRequest");
    // The test function builds the same key again to find the file name, so the two must be
    // changed together.
    const QByteArray key = QByteArray(32, 'k');
    const QByteArray whole = "Kodeskrin tilgangsforespørsel 1\nnavn=kari@FIRMA\nnokkel=" + key.toBase64() + "\ntid=5\n";
    QTest::newRow("whole") << whole << true;
    QTest::newRow("another first line") << QByteArray(whole).replace("forespørsel 1", "forespørsel 2") << false;
    // 31 bytes also make 44 characters of base64, just like 32, so only the decoded length gives
    // this one away.
    QTest::newRow("short key") << QByteArray(whole).replace(key.toBase64(), QByteArray(31, 'k').toBase64()) << false;
    QTest::newRow("not base64") << QByteArray(whole).replace(key.toBase64(), "!!!!") << false;
    QTest::newRow("no name") << QByteArray(whole).replace("navn=kari@FIRMA", "navn=") << false;
    // The escape ends at 1b because r is no hexadecimal digit; the name holds an ESC character.
    QTest::newRow("name with a control character") << QByteArray(whole).replace("kari@", "ka\x1bri@") << false;
    // The request at the top is whole and correct, so it is what follows that has it refused.
    QTest::newRow("large") << whole + QByteArray(5000, '#') << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestListPersons::requestsAreReadBackAndStrangeFilesPassedOver()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isRequest);
    const QByteArray key = QByteArray(32, 'k');
    // Written directly, past WriteAccessRequest(), which would not produce the broken forms.
    writeBytes(AccessRequestPath(dataFolder(), key), bytes);
    // A whole request under another key's name is not that key's request.
    writeBytes(AccessRequestPath(dataFolder(), QByteArray(32, 'x')), bytes);
    const QList<AccessRequest> pending = PendingAccessRequests(dataFolder());
    QCOMPARE(pending.size(), isRequest ? 1 : 0);
    // Looking up one key and going through the folder must agree on what counts as a request.
    QCOMPARE(PendingAccessRequest(dataFolder(), key).has_value(), isRequest);
    if (isRequest) {
        QCOMPARE(pending.first().name, QStringLiteral("kari@FIRMA"));
        QCOMPARE(pending.first().publicKey, key);
    }

    // The program's own request, read back and removed.
    const QByteArray own = NewPersonKeyPair().publicKey;
    // The files from above are still in the folder, so a strange neighbour must not hinder this
    // one.
    WriteAccessRequest(dataFolder(), QStringLiteral("per@FIRMA"), own);
    const std::optional<AccessRequest> written = PendingAccessRequest(dataFolder(), own);
    QVERIFY(written);
    QCOMPARE(written->name, QStringLiteral("per@FIRMA"));
    // No time is passed in, so the writer has to put it there itself.
    QVERIFY(written->askedAt > 0);
    RemoveAccessRequest(dataFolder(), own);
    QVERIFY(!PendingAccessRequest(dataFolder(), own));
}

// Refusing a name and making it visible are separate matters. Invisible characters are shown as
// <U+200B> and the like, while the Cyrillic letter is refused but shown unchanged, since it can be
// seen.
void TestListPersons::namesThatReadAsAnotherAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("shownAs"); // as the dialog, the command line and the log show it
    QTest::newRow("ASCII") << QStringLiteral("kari.nordmann@FIRMA") << true << QStringLiteral("kari.nordmann@FIRMA");
    QTest::newRow("Norwegian letters") << QStringLiteral("bjørn.æsøy-å@FIRMA") << true
                                       << QStringLiteral("bjørn.æsøy-å@FIRMA");
    // Markup is no danger where names are shown as plain text: it is shown as typed.
    QTest::newRow("markup") << QStringLiteral("<b>x</b>@FIRMA") << true << QStringLiteral("<b>x</b>@FIRMA");
    QTest::newRow("zero-width space") << QStringLiteral("userB\u200B@FIRMA") << false
                                      << QStringLiteral("userB<U+200B>@FIRMA");
    QTest::newRow("soft hyphen") << QStringLiteral("user\u00ADB@FIRMA") << false
                                 << QStringLiteral("user<U+00AD>B@FIRMA");
    // Cyrillic Ve, which looks like a Latin B.
    QTest::newRow("Cyrillic among Latin")
        << QStringLiteral("user\u0412@FIRMA") << false << QStringLiteral("user\u0412@FIRMA");
    QTest::newRow("line separator") << QStringLiteral("userB@FIRMA\u2028PASSORDLISTEN") << false
                                    << QStringLiteral("userB@FIRMA<U+2028>PASSORDLISTEN");
    QTest::newRow("right-to-left override")
        << QStringLiteral("userB@\u202EAMRIF") << false << QStringLiteral("userB@<U+202E>AMRIF");
}

void TestListPersons::namesThatReadAsAnotherAreRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(QString, shownAs);
    const QString problem = PersonNameProblem(name);
    // An empty problem means the name is accepted; otherwise it is the text the errors below must
    // carry.
    QVERIFY2(problem.isEmpty() == accepted, qPrintable(problem));
    QCOMPARE(VisiblePersonName(name), shownAs);

    // Asking: no request is written under a refused name.
    const PersonKeyPair asker = NewPersonKeyPair();
    // A flag is used instead of expecting an exception, because the same code serves accepted and
    // refused names.
    bool written = true;
    try {
        WriteAccessRequest(dataFolder(), name, asker.publicKey);
    } catch (const KodeskrinError &error) {
        written = false;
        QVERIFY2(error.text().contains(problem), qPrintable(error.text()));
    }
    QCOMPARE(written, accepted);
    QCOMPARE(PendingAccessRequest(dataFolder(), asker.publicKey).has_value(), accepted);

    // Giving access: refused with nothing changed, whoever calls.
    SwitchedOn on = EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    // Read after the encryption, so the comparison at the end covers the grant alone.
    const QByteArray before = readBytes(encryptedPath());
    bool granted = true;
    try {
        // Only ListFileError counts as a refusal here; an exception of another kind is not caught
        // and fails the test.
        GrantListAccess(plainPath(), encryptedPath(), *on.seal, name, asker.publicKey);
    } catch (const ListFileError &error) {
        granted = false;
        QVERIFY2(error.text().contains(problem), qPrintable(error.text()));
    }
    QCOMPARE(granted, accepted);
    if (!granted)
        QCOMPARE(readBytes(encryptedPath()), before);
}

QTEST_GUILESS_MAIN(TestListPersons)
#include "test_listpersons.moc"
