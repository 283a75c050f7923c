// Giving and taking access to the encrypted list, and the requests for it left in the data folder:
// real keys from libsodium, real files, the log read back.
#include "env/eventlog.h"
#include "env/textlines.h"
#include "keeper/accessrequest.h"
#include "keeper/listencryption.h"
#include "keeper/listpersons.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QTest>

namespace {

// Given to EncryptList and expected again as addedBy and at the end of the log lines, though the
// calls that grant and remove access are not handed it.
const QString user = QStringLiteral("testbruker@TESTDOMENE");

QStringList linesOf(const QString &path, const ListSeal &seal)
{
    // A seal that does not open the file makes read throw, as the removal test checks, so an empty
    // result here is not a refused reading.
    const ListSnapshot snapshot = PasswordListStore::read(path, nullptr, &seal);
    return snapshot.lines ? snapshot.lines->toStringList() : QStringList();
}

// The secret key is duplicated by an explicit copy(), so a ListSeal can be given a pair of its own
// while the test goes on using the first one.
PersonKeyPair copyOf(const PersonKeyPair &keys) { return {keys.publicKey, keys.secretKey.copy()}; }

} // namespace

// Each test encrypts a list or writes requests in a fresh data folder, calls the function under
// test, and then judges by the bytes on disk, by what a given key can open and by the lines in the
// log.
class TestListPersons : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void removedPersonOpensNothingWrittenAfterwards();
    void accessIsRefusedWithNothingChanged();
    void requestsAreReadBackAndStrangeFilesPassedOver_data();
    void requestsAreReadBackAndStrangeFilesPassedOver();

private:
    QString dataFolder() const { return m_env->root() + QStringLiteral("data/"); }
    QString plainPath() const { return dataFolder() + QStringLiteral("passordliste.txt"); }
    QString encryptedPath() const { return dataFolder() + QStringLiteral("passordliste.kryptert"); }
    QStringList logged() const;
    std::unique_ptr<TestEnvironment> m_env;
};

void TestListPersons::init()
{
    // Comes first because dataFolder() goes through it.
    m_env = std::make_unique<TestEnvironment>();
    QDir().mkpath(dataFolder());
    LogModuleStart();
    QDir().mkpath(QFileInfo(LogFileName).absolutePath());
}

void TestListPersons::cleanup() { m_env.reset(); }

QStringList TestListPersons::logged() const
{
    // The file is read anew on each call, so two calls can be compared to see whether something
    // was logged between them.
    TextFile log;
    readTextFile(LogFileName, log);
    return log.lines;
}

void TestListPersons::removedPersonOpensNothingWrittenAfterwards()
{
    SavePasswordList(plainPath(), {QStringLiteral("en"), QStringLiteral("to")}, std::nullopt);
    // The result holds both the seal the first person works with and the seed of the recovery key;
    // the test needs the two to the end.
    SwitchedOn on = EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    const PersonKeyPair kari = NewPersonKeyPair();

    GrantListAccess(plainPath(), encryptedPath(), *on.seal, QStringLiteral("kari@FIRMA"), kari.publicKey);
    // These bytes are kept because the file is about to be written over. Kari's seal and the old
    // list key are both taken from them, as a copy running at that time would have had them.
    const QByteArray whileKariHadAccess = readBytes(encryptedPath());
    const SealedListHeader granted = ReadSealedListHeader(whileKariHadAccess).header;
    // The one who encrypted the list is at 0 and the person added comes after, at 1.
    QCOMPARE(granted.persons.size(), 2);
    QCOMPARE(granted.persons.at(1).name, QStringLiteral("kari@FIRMA"));
    QCOMPARE(granted.persons.at(1).addedBy, user);
    const ListSeal karis(whileKariHadAccess, copyOf(kari));
    QCOMPARE(linesOf(encryptedPath(), karis), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
    // The list key Kari could have kept from then.
    const SecretBytes karisOldListKey = OpenListKey(granted, kari.publicKey, kari.secretKey);

    RemoveListAccess(plainPath(), encryptedPath(), *on.seal, kari.publicKey);
    const QByteArray afterwards = readBytes(encryptedPath());
    QCOMPARE(ReadSealedListHeader(afterwards).header.persons.size(), 1);
    // Striking out her entry would not be enough, since she may have kept the list key itself.
    // That the old key fails shows that the file was sealed under a new one.
    QVERIFY_THROWS_EXCEPTION(SealedListError, OpenListFile(afterwards, karisOldListKey));
    // Here she comes with her own key pair, and the new header has no entry left for it.
    QVERIFY_THROWS_EXCEPTION(SealedListError, ListSeal(afterwards, copyOf(kari)));
    // Her running copy can neither read nor write what comes after.
    QVERIFY_THROWS_EXCEPTION(ListFileError, PasswordListStore::read(encryptedPath(), nullptr, &karis));
    // The one who removed her goes on, and so does the recovery key.
    QCOMPARE(linesOf(encryptedPath(), *on.seal), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
    // The pair is derived again from the seed alone, as it would be by someone who has nothing but
    // the recovery key.
    const ListSeal recovered(afterwards, KeyPairFromSeed(on.recoverySeed));
    QCOMPARE(linesOf(encryptedPath(), recovered), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));

    const QStringList log = logged();
    // The line at 0 is there before the grant and is not looked at; the grant is at 1 and the
    // removal at 2. endsWith leaves the start of the lines open.
    QCOMPARE(log.size(), 3);
    QVERIFY2(log.at(1).endsWith(QStringLiteral(" PASSORDLISTEN: TILGANG GITT TIL kari@FIRMA AV ") + user),
             qPrintable(log.at(1)));
    QVERIFY2(log.at(2).endsWith(QStringLiteral(" PASSORDLISTEN: TILGANG FJERNET FOR kari@FIRMA AV ") + user),
             qPrintable(log.at(2)));
}

void TestListPersons::accessIsRefusedWithNothingChanged()
{
    // No plain list is saved first, so encrypting also works when there is none to take over.
    SwitchedOn on = EncryptList(plainPath(), encryptedPath(), user, NewPersonKeyPair());
    const PersonKeyPair kari = NewPersonKeyPair();
    GrantListAccess(plainPath(), encryptedPath(), *on.seal, QStringLiteral("kari@FIRMA"), kari.publicKey);
    const QByteArray before = readBytes(encryptedPath());
    // Counted after the one grant that succeeds, so that a refusal which still wrote to the log
    // would show.
    const qsizetype logLines = logged().size();

    // Twice the same key; a name that would break the log's line; oneself; someone not there.
    QVERIFY_THROWS_EXCEPTION(ListFileError, GrantListAccess(plainPath(), encryptedPath(), *on.seal,
                                                            QStringLiteral("kari2@FIRMA"), kari.publicKey));
    // Written as it stands, this name would end the log line after "per" and begin a new one that
    // looks like an entry about the list.
    QVERIFY_THROWS_EXCEPTION(ListFileError, GrantListAccess(plainPath(), encryptedPath(), *on.seal,
                                                            QStringLiteral("per\nPASSORDLISTEN: x"),
                                                            NewPersonKeyPair().publicKey));
    QVERIFY_THROWS_EXCEPTION(ListFileError,
                             RemoveListAccess(plainPath(), encryptedPath(), *on.seal, on.seal->publicKey()));
    QVERIFY_THROWS_EXCEPTION(ListFileError, RemoveListAccess(plainPath(), encryptedPath(), *on.seal,
                                                             NewPersonKeyPair().publicKey));
    // A tampered file is not written over.
    QByteArray tampered = before;
    // One bit is flipped and the size stays the same, so the length cannot give the change away.
    tampered[tampered.size() - 5] = char(tampered.at(tampered.size() - 5) ^ 1);
    writeBytes(encryptedPath(), tampered);
    // Kari does have access, so without the flipped bit this removal would go through; the refusal
    // comes from the file's state.
    QVERIFY_THROWS_EXCEPTION(ListFileError, RemoveListAccess(plainPath(), encryptedPath(), *on.seal, kari.publicKey));
    QCOMPARE(readBytes(encryptedPath()), tampered);
    QCOMPARE(logged().size(), logLines);

    // The fingerprint is found in capitals too, so the case it is typed in does not matter.
    QVERIFY(PersonWithFingerprint(ReadSealedListHeader(before).header, KeyFingerprint(kari.publicKey).toUpper()));
    QVERIFY(!PersonWithFingerprint(ReadSealedListHeader(before).header, QString()));
}

void TestListPersons::requestsAreReadBackAndStrangeFilesPassedOver_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isRequest");
    // The test function builds the same 32 bytes again for the file's name, so the key must be
    // changed in both places.
    const QByteArray key = QByteArray(32, 'k');
    const QByteArray whole = "Kodeskrin tilgangsforespørsel 1\nnavn=kari@FIRMA\nnokkel=" + key.toBase64() + "\ntid=5\n";
    QTest::newRow("whole") << whole << true;
    // replace changes the array it is called on, so each row works on a copy of the whole request.
    QTest::newRow("another first line") << QByteArray(whole).replace("forespørsel 1", "forespørsel 2") << false;
    // In base64, 31 bytes and 32 bytes both take 44 characters and differ in padding, so the
    // length of the text does not tell; the decoded key must be measured.
    QTest::newRow("short key") << QByteArray(whole).replace(key.toBase64(), QByteArray(31, 'k').toBase64()) << false;
    QTest::newRow("not base64") << QByteArray(whole).replace(key.toBase64(), "!!!!") << false;
    QTest::newRow("no name") << QByteArray(whole).replace("navn=kari@FIRMA", "navn=") << false;
    QTest::newRow("name with a control character") << QByteArray(whole).replace("kari@", "ka\x1bri@") << false;
    // The request at the front is complete and correct; it is the 5000 bytes after it that must
    // have it passed over.
    QTest::newRow("large") << whole + QByteArray(5000, '#') << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestListPersons::requestsAreReadBackAndStrangeFilesPassedOver()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isRequest);
    const QByteArray key = QByteArray(32, 'k');
    writeBytes(AccessRequestPath(dataFolder(), key), bytes);
    // A whole request under another key's name is not that key's request.
    writeBytes(AccessRequestPath(dataFolder(), QByteArray(32, 'x')), bytes);
    const QList<AccessRequest> pending = PendingAccessRequests(dataFolder());
    // Two files lie in the folder, yet a good request counts once: the copy under the other key's
    // name is left out.
    QCOMPARE(pending.size(), isRequest ? 1 : 0);
    QCOMPARE(PendingAccessRequest(dataFolder(), key).has_value(), isRequest);
    if (isRequest) {
        QCOMPARE(pending.first().name, QStringLiteral("kari@FIRMA"));
        QCOMPARE(pending.first().publicKey, key);
    }

    // The program's own request, read back and removed.
    const QByteArray own = NewPersonKeyPair().publicKey;
    WriteAccessRequest(dataFolder(), QStringLiteral("per@FIRMA"), own);
    const std::optional<AccessRequest> written = PendingAccessRequest(dataFolder(), own);
    QVERIFY(written);
    QCOMPARE(written->name, QStringLiteral("per@FIRMA"));
    QVERIFY(written->askedAt > 0);
    RemoveAccessRequest(dataFolder(), own);
    QVERIFY(!PendingAccessRequest(dataFolder(), own));
}

QTEST_GUILESS_MAIN(TestListPersons)
#include "test_listpersons.moc"
