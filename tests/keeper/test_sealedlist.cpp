// The encrypted list's parts with real libsodium: persons and the recovery key opening the list,
// every changed or missing byte refused, a removed person shut out, the passphrase's key file.
#include "keeper/listseal.h"
#include "keeper/passwordliststore.h"
#include "keeper/personkey.h"
#include "keeper/recoverykey.h"
#include "keeper/sealedlist.h"

#include "testsupport/testenv.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// What an ordinary list file holds: a mark, scrambled lines, CR LF.
const QByteArray plainFile = QByteArrayLiteral("\xFF\xFEz\0b\0d\0f\0\x32\0\r\0\n\0");

struct Person {
    QString name;
    PersonKeyPair keys;
};

ListPerson entryFor(const Person &person, const SecretBytes &listKey)
{
    return ListPerson{person.name, QStringLiteral("ola@kontoret"), 1797000000, person.keys.publicKey,
                      SealListKeyFor(person.keys.publicKey, listKey)};
}

PersonKeyPair copyOf(const PersonKeyPair &keys)
{
    PersonKeyPair copy;
    copy.publicKey = keys.publicKey;
    copy.secretKey = SecretBytes(keys.secretKey.size());
    std::copy(keys.secretKey.data(), keys.secretKey.data() + keys.secretKey.size(), copy.secretKey.data());
    return copy;
}

QStringList linesOf(const QString &path, const ListSeal &seal)
{
    const ListSnapshot snapshot = PasswordListStore::read(path, nullptr, &seal);
    return snapshot.lines ? snapshot.lines->toStringList() : QStringList();
}

// Ola's and Kari's copies of the program on one encrypted list, with a recovery key.
struct TwoPersons {
    Person ola{QStringLiteral("ola@kontoret"), NewPersonKeyPair()};
    Person kari{QStringLiteral("kari@kontoret"), NewPersonKeyPair()};
    PersonKeyPair recovery = KeyPairFromSeed(NewRecoverySeed());

    SealedListHeader headerFor(const QList<const Person *> &persons, const SecretBytes &listKey) const
    {
        SealedListHeader header;
        for (const Person *person : persons)
            header.persons.append(entryFor(*person, listKey));
        header.recoveryPublicKey = recovery.publicKey;
        header.recoverySealedKey = SealListKeyFor(recovery.publicKey, listKey);
        return header;
    }
};

} // namespace

class TestSealedList : public QObject {
    Q_OBJECT
private slots:
    void eachPersonAndTheRecoveryKeyOpenTheList();
    void everyChangedOrMissingByteIsRefused();
    void removedPersonOpensNothingWrittenAfterwards();
    void headerReadsBackAsWritten();
    void keyFileOpensOnlyWithItsPassphrase();
    void keyFileAsksNoLessThanInteractiveCost();
    void recoveryKeyIsReadBackAsPrinted_data();
    void recoveryKeyIsReadBackAsPrinted();
    void fingerprintIsEightGroupsOfFour();
    void storeKeepsTheListSealedForEveryPerson();
    void accessChangedByAnotherCopyIsFollowed();
    void changedEncryptedFileIsNeverWrittenOver();

private:
    std::unique_ptr<TestEnvironment> m_env;
    QString listPath() const { return m_env->root() + QStringLiteral("passordliste.kryptert"); }
    QString plainPath() const { return m_env->root() + QStringLiteral("passordliste.txt"); }
};

void TestSealedList::eachPersonAndTheRecoveryKeyOpenTheList()
{
    const Person ola{QStringLiteral("ola@kontoret"), NewPersonKeyPair()};
    const Person kari{QStringLiteral("kari@kontoret"), NewPersonKeyPair()};
    const SecretBytes seed = NewRecoverySeed();
    const PersonKeyPair recovery = KeyPairFromSeed(seed);
    const SecretBytes listKey = NewListKey();
    SealedListHeader header;
    header.persons = {entryFor(ola, listKey), entryFor(kari, listKey)};
    header.recoveryPublicKey = recovery.publicKey;
    header.recoverySealedKey = SealListKeyFor(recovery.publicKey, listKey);

    const QByteArray file = SealListFile(plainFile, header, listKey);
    QVERIFY(!file.contains(plainFile.mid(2, 8)));
    // A fresh nonce at every write: the same list never gives the same bytes twice.
    QVERIFY(SealListFile(plainFile, header, listKey) != file);
    for (const Person *person : {&ola, &kari}) {
        const SecretBytes key =
            OpenListKey(ReadSealedListHeader(file).header, person->keys.publicKey, person->keys.secretKey);
        QCOMPARE(OpenListFile(file, key), plainFile);
    }
    // The printed recovery key alone makes the key pair again.
    const PersonKeyPair again = KeyPairFromSeed(ParseRecoveryKey(RecoveryKeyGroups(seed).join(QLatin1Char(' '))));
    QCOMPARE(again.publicKey, recovery.publicKey);
    QCOMPARE(OpenListFile(file, OpenListKey(header, again.publicKey, again.secretKey)), plainFile);

    // A stranger has no entry, and another key is not the list's.
    const PersonKeyPair stranger = NewPersonKeyPair();
    QVERIFY_THROWS_EXCEPTION(SealedListError, OpenListKey(header, stranger.publicKey, stranger.secretKey));
    QVERIFY_THROWS_EXCEPTION(SealedListError, OpenListKey(header, ola.keys.publicKey, kari.keys.secretKey));
    QVERIFY_THROWS_EXCEPTION(SealedListError, OpenListFile(file, NewListKey()));
}

void TestSealedList::everyChangedOrMissingByteIsRefused()
{
    const Person ola{QStringLiteral("ola@kontoret"), NewPersonKeyPair()};
    const PersonKeyPair recovery = KeyPairFromSeed(NewRecoverySeed());
    const SecretBytes listKey = NewListKey();
    SealedListHeader header;
    header.persons = {entryFor(ola, listKey)};
    header.recoveryPublicKey = recovery.publicKey;
    header.recoverySealedKey = SealListKeyFor(recovery.publicKey, listKey);
    const QByteArray file = SealListFile(plainFile, header, listKey);

    // The reader of a person's program: find its own key in the header, open the list with it.
    const auto open = [&](const QByteArray &bytes) {
        const SealedListHeader read = ReadSealedListHeader(bytes).header;
        return OpenListFile(bytes, OpenListKey(read, ola.keys.publicKey, ola.keys.secretKey));
    };
    QCOMPARE(open(file), plainFile);
    for (qsizetype i = 0; i < file.size(); ++i) {
        QByteArray changed = file;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        QVERIFY_THROWS_EXCEPTION(SealedListError, open(changed));
    }
    for (qsizetype size = 0; size < file.size(); ++size)
        QVERIFY_THROWS_EXCEPTION(SealedListError, open(file.left(size)));
    QVERIFY_THROWS_EXCEPTION(SealedListError, open(file + '\0'));
}

void TestSealedList::removedPersonOpensNothingWrittenAfterwards()
{
    const Person ola{QStringLiteral("ola@kontoret"), NewPersonKeyPair()};
    const Person kari{QStringLiteral("kari@kontoret"), NewPersonKeyPair()};
    const PersonKeyPair recovery = KeyPairFromSeed(NewRecoverySeed());
    const SecretBytes oldKey = NewListKey();
    SealedListHeader before;
    before.persons = {entryFor(ola, oldKey), entryFor(kari, oldKey)};
    before.recoveryPublicKey = recovery.publicKey;
    before.recoverySealedKey = SealListKeyFor(recovery.publicKey, oldKey);
    // Kari kept the list key she once opened.
    const SecretBytes karisCopy = OpenListKey(before, kari.keys.publicKey, kari.keys.secretKey);

    // Removing her makes a new list key for the rest.
    const SecretBytes newKey = NewListKey();
    SealedListHeader after;
    after.persons = {entryFor(ola, newKey)};
    after.recoveryPublicKey = recovery.publicKey;
    after.recoverySealedKey = SealListKeyFor(recovery.publicKey, newKey);
    const QByteArray file = SealListFile(plainFile, after, newKey);

    QVERIFY_THROWS_EXCEPTION(SealedListError, OpenListKey(after, kari.keys.publicKey, kari.keys.secretKey));
    QVERIFY_THROWS_EXCEPTION(SealedListError, OpenListFile(file, karisCopy));
    QCOMPARE(OpenListFile(file, OpenListKey(after, ola.keys.publicKey, ola.keys.secretKey)), plainFile);
    QCOMPARE(OpenListFile(file, OpenListKey(after, recovery.publicKey, recovery.secretKey)), plainFile);
}

void TestSealedList::headerReadsBackAsWritten()
{
    const SecretBytes listKey = NewListKey();
    SealedListHeader header;
    for (const char *name : {"ola@kontoret", "kåre@kontoret", "x@y"}) {
        const PersonKeyPair keys = NewPersonKeyPair();
        header.persons.append({QString::fromUtf8(name), QStringLiteral("ola@kontoret"), 1797000000 + name[0],
                               keys.publicKey, SealListKeyFor(keys.publicKey, listKey)});
    }
    const PersonKeyPair recovery = NewPersonKeyPair();
    header.recoveryPublicKey = recovery.publicKey;
    header.recoverySealedKey = SealListKeyFor(recovery.publicKey, listKey);
    const QByteArray file = SealListFile(plainFile, header, listKey);
    const SealedListFile read = ReadSealedListHeader(file);
    QCOMPARE(read.header, header);
    QCOMPARE(file.left(read.sealedFrom - read.nonce.size()), SealedListHeaderBytes(header));
    // An empty list seals and opens too.
    QCOMPARE(OpenListFile(SealListFile(QByteArray(), header, listKey), listKey), QByteArray());
}

void TestSealedList::keyFileOpensOnlyWithItsPassphrase()
{
    const PersonKeyPair pair = NewPersonKeyPair();
    const QByteArray file = SealPersonKey(pair, SecretBytes::fromText(QStringLiteral("riktig hest batteri")));
    QCOMPARE(PublicKeyOfPersonKey(file), pair.publicKey);
    const PersonKeyPair opened = OpenPersonKey(file, SecretBytes::fromText(QStringLiteral("riktig hest batteri")));
    QCOMPARE(opened.publicKey, pair.publicKey);
    QVERIFY(opened.secretKey == pair.secretKey);
    QVERIFY(!file.contains(QByteArray(reinterpret_cast<const char *>(pair.secretKey.data()), 8)));
    QVERIFY_THROWS_EXCEPTION(WrongPassphrase,
                             OpenPersonKey(file, SecretBytes::fromText(QStringLiteral("riktig hest batteri!"))));
    // The sealed secret half changed: refused as a passphrase that does not open it.
    QByteArray changed = file;
    changed[changed.size() - 1] = static_cast<char>(changed[changed.size() - 1] ^ 0x01);
    QVERIFY_THROWS_EXCEPTION(PersonKeyError,
                             OpenPersonKey(changed, SecretBytes::fromText(QStringLiteral("riktig hest batteri"))));
    QVERIFY_THROWS_EXCEPTION(PersonKeyError, PublicKeyOfPersonKey(file.left(file.size() - 1)));
    QVERIFY_THROWS_EXCEPTION(PersonKeyError, PublicKeyOfPersonKey(QByteArrayLiteral("KODESKRNL\x01")));
}

void TestSealedList::keyFileAsksNoLessThanInteractiveCost()
{
    // A file written with a cheaper derivation (or one changed to ask for it) is not taken.
    const PassphraseCost cheap{1, 8192};
    const QByteArray file = SealPersonKey(NewPersonKeyPair(), SecretBytes::fromText(QStringLiteral("p")), cheap);
    QVERIFY_THROWS_EXCEPTION(PersonKeyError, PublicKeyOfPersonKey(file));
}

void TestSealedList::recoveryKeyIsReadBackAsPrinted_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("as printed") << QStringLiteral("groups");
    QTest::newRow("run together in capitals") << QStringLiteral("upper");
    QTest::newRow("with dashes and line breaks") << QStringLiteral("dashes");
}

void TestSealedList::recoveryKeyIsReadBackAsPrinted()
{
    QFETCH(QString, how);
    const SecretBytes seed = NewRecoverySeed();
    const QStringList groups = RecoveryKeyGroups(seed);
    QCOMPARE(groups.size(), 14);
    static const QRegularExpression group(QStringLiteral("^[a-z2-7]{4}$"));
    for (const QString &g : groups)
        QVERIFY2(group.match(g).hasMatch(), qPrintable(g));
    QString typed = groups.join(QLatin1Char(' '));
    if (how == QLatin1String("upper"))
        typed = groups.join(QString()).toUpper();
    else if (how == QLatin1String("dashes"))
        typed = groups.mid(0, 7).join(QLatin1Char('-')) + QLatin1Char('\n') + groups.mid(7).join(QLatin1Char('-'));
    QVERIFY(ParseRecoveryKey(typed) == seed);

    // One character mistyped, one missing, one too many, one not of the alphabet: each is refused.
    QString mistyped = typed;
    mistyped[0] =
        mistyped[0] == QLatin1Char('a') || mistyped[0] == QLatin1Char('A') ? QLatin1Char('b') : QLatin1Char('a');
    QVERIFY_THROWS_EXCEPTION(SealedListError, ParseRecoveryKey(mistyped));
    QVERIFY_THROWS_EXCEPTION(SealedListError, ParseRecoveryKey(typed.chopped(1)));
    QVERIFY_THROWS_EXCEPTION(SealedListError, ParseRecoveryKey(typed + QLatin1Char('a')));
    QVERIFY_THROWS_EXCEPTION(SealedListError, ParseRecoveryKey(typed.replace(1, 1, QLatin1Char('1'))));
}

void TestSealedList::fingerprintIsEightGroupsOfFour()
{
    const PersonKeyPair pair = NewPersonKeyPair();
    const QString fingerprint = KeyFingerprint(pair.publicKey);
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{4}( [0-9a-f]{4}){7}$")).match(fingerprint).hasMatch(),
             qPrintable(fingerprint));
    QCOMPARE(KeyFingerprint(pair.publicKey), fingerprint);
    QVERIFY(KeyFingerprint(NewPersonKeyPair().publicKey) != fingerprint);
}

void TestSealedList::storeKeepsTheListSealedForEveryPerson()
{
    m_env = std::make_unique<TestEnvironment>();
    TwoPersons people;
    SecretBytes listKey = NewListKey();
    const SealedListHeader header = people.headerFor({&people.ola, &people.kari}, listKey);
    PasswordListStore olas(listPath());
    olas.setSeal(std::make_shared<ListSeal>(header, std::move(listKey), copyOf(people.ola.keys)), plainPath());
    olas.commit({ListChange::append({QStringLiteral("hemmelig-en"), QStringLiteral("to")})}, 0, CompactLines(), false);
    QVERIFY(!QFile::exists(plainPath()));
    // The scrambled text of the list is nowhere in the file.
    const QByteArray stored = readBytes(listPath());
    QVERIFY(!stored.contains(QByteArrayLiteral("z\0i\0g\0")));
    QVERIFY(!stored.contains(QByteArrayLiteral("\r\0\n\0")));

    // Kari's copy opens it with her own key and changes it in place.
    const auto karis = std::make_shared<ListSeal>(stored, copyOf(people.kari.keys));
    QCOMPARE(linesOf(listPath(), *karis), (QStringList{QStringLiteral("hemmelig-en"), QStringLiteral("to")}));
    PasswordListStore kariStore(listPath());
    kariStore.setSeal(karis, plainPath());
    const ListCommit result = kariStore.commit(
        {ListChange::replace(1, QStringLiteral("to"), QStringLiteral("kari-to"))}, 0, CompactLines(), false);
    QCOMPARE(result.landedAt, QList<int>{1});
    QVERIFY(readBytes(listPath()) != stored);
    // Ola sees her change, and so does the recovery key.
    QCOMPARE(linesOf(listPath(), *olas.seal()),
             (QStringList{QStringLiteral("hemmelig-en"), QStringLiteral("kari-to")}));
    const ListSeal recovered(readBytes(listPath()), copyOf(people.recovery));
    QCOMPARE(linesOf(listPath(), recovered), (QStringList{QStringLiteral("hemmelig-en"), QStringLiteral("kari-to")}));
}

void TestSealedList::accessChangedByAnotherCopyIsFollowed()
{
    m_env = std::make_unique<TestEnvironment>();
    TwoPersons people;
    SecretBytes oldKey = NewListKey();
    const SealedListHeader before = people.headerFor({&people.ola, &people.kari}, oldKey);
    writeBytes(listPath(), SealListFile(QByteArrayLiteral("\xFF\xFEz\0b\0\x32\0\r\0\n\0"), before, oldKey));
    const auto olas = std::make_shared<ListSeal>(readBytes(listPath()), copyOf(people.ola.keys));
    const auto karis = std::make_shared<ListSeal>(readBytes(listPath()), copyOf(people.kari.keys));

    // Another copy of Ola's removes Kari: a new list key for Ola and the recovery key.
    const SecretBytes newKey = NewListKey();
    const QByteArray plain = olas->open(readBytes(listPath()));
    writeBytes(listPath(), SealListFile(plain, people.headerFor({&people.ola}, newKey), newKey));
    const QByteArray afterRemoval = readBytes(listPath());

    // Kari's copy, still running, can neither read nor write it.
    PasswordListStore kariStore(listPath());
    kariStore.setSeal(karis, plainPath());
    QVERIFY_THROWS_EXCEPTION(
        ListFileError, kariStore.commit({ListChange::append({QStringLiteral("kari")})}, 0, CompactLines(), false));
    QCOMPARE(readBytes(listPath()), afterRemoval);
    QVERIFY_THROWS_EXCEPTION(ListFileError, linesOf(listPath(), *karis));

    // Ola's copy that opened the list before follows the new header and key.
    PasswordListStore olaStore(listPath());
    olaStore.setSeal(olas, plainPath());
    olaStore.commit({ListChange::append({QStringLiteral("ola")})}, 0, CompactLines(), false);
    const SealedListFile written = ReadSealedListHeader(readBytes(listPath()));
    QCOMPARE(written.header.persons.size(), 1);
    QCOMPARE(written.header.persons.first().name, QStringLiteral("ola@kontoret"));
    QCOMPARE(linesOf(listPath(), *olas), (QStringList{QStringLiteral("a"), QStringLiteral("ola")}));
}

void TestSealedList::changedEncryptedFileIsNeverWrittenOver()
{
    m_env = std::make_unique<TestEnvironment>();
    TwoPersons people;
    SecretBytes listKey = NewListKey();
    const SealedListHeader header = people.headerFor({&people.ola}, listKey);
    writeBytes(listPath(), SealListFile(QByteArrayLiteral("\xFF\xFEz\0b\0\x32\0\r\0\n\0"), header, listKey));
    const auto olas = std::make_shared<ListSeal>(readBytes(listPath()), copyOf(people.ola.keys));
    QByteArray changed = readBytes(listPath());
    changed[changed.size() - 20] = static_cast<char>(changed[changed.size() - 20] ^ 0x40);
    writeBytes(listPath(), changed);
    PasswordListStore store(listPath());
    store.setSeal(olas, plainPath());
    QVERIFY_THROWS_EXCEPTION(ListFileError,
                             store.commit({ListChange::append({QStringLiteral("ny")})}, 0, CompactLines(), false));
    QCOMPARE(readBytes(listPath()), changed);
    try {
        linesOf(listPath(), *olas);
        QFAIL("a changed file was read");
    } catch (const ListFileError &error) {
        QVERIFY2(error.text().contains(listPath()), qPrintable(error.text()));
    }
}

QTEST_GUILESS_MAIN(TestSealedList)
#include "test_sealedlist.moc"
