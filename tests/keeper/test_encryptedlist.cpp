// The encrypted list's parts with real libsodium: persons and the recovery key opening the list,
// every changed or missing byte refused, a removed person shut out, the passphrase's key file.
#include "keeper/encryption/bytefields.h"
#include "keeper/encryption/listfileformat.h"
#include "keeper/encryption/listkeys.h"
#include "keeper/encryption/personkey.h"
#include "keeper/encryption/recoverykey.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "platform/atomicwrite.h"

#include "testsupport/testenv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <sodium.h>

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

// The encrypted file as `signer` (a person `header` names, or its recovery key) writes it, signed,
// as version `generation`; `header` gets the list's identity and the signer's signing key.
QByteArray sealedAs(const PersonKeyPair &signer, const QByteArray &plain, EncryptedListHeader &header,
                    const SecretBytes &listKey, quint64 generation = 1)
{
    auto signing = std::make_shared<const ListSigner>(ListSignerOf(signer));
    if (header.listId.isEmpty())
        header.listId = QByteArray(16, 'i');
    if (header.recoveryPublicKey == signer.publicKey)
        header.recoverySignKey = signing->signKey;
    for (ListPerson &person : header.persons)
        if (person.publicKey == signer.publicKey)
            person.signKey = signing->signKey;
    return SealListFile(plain, {header, std::make_shared<const SecretBytes>(listKey.copy()), signing, generation});
}

PersonKeyPair copyOf(const PersonKeyPair &keys)
{
    PersonKeyPair copy;
    copy.publicKey = keys.publicKey;
    copy.secretKey = SecretBytes(keys.secretKey.size());
    std::copy(keys.secretKey.data(), keys.secretKey.data() + keys.secretKey.size(), copy.secretKey.data());
    return copy;
}

QStringList linesOf(const QString &path, const ListKeys &seal)
{
    const ListSnapshot snapshot = PasswordListStore::read(path, nullptr, &seal);
    return snapshot.lines ? snapshot.lines->toStringList() : QStringList();
}

// Ola's and Kari's copies of the program on one encrypted list, with a recovery key.
struct TwoPersons {
    Person ola{QStringLiteral("ola@kontoret"), NewPersonKeyPair()};
    Person kari{QStringLiteral("kari@kontoret"), NewPersonKeyPair()};
    PersonKeyPair recovery = KeyPairFromSeed(NewRecoverySeed());

    EncryptedListHeader headerFor(const QList<const Person *> &persons, const SecretBytes &listKey) const
    {
        EncryptedListHeader header;
        for (const Person *person : persons)
            header.persons.append(entryFor(*person, listKey));
        header.recoveryPublicKey = recovery.publicKey;
        header.recoverySealedKey = SealListKeyFor(recovery.publicKey, listKey);
        return header;
    }

    // Ola's seal of a list not yet written, under a new list key, that names `persons`.
    std::shared_ptr<ListKeys> olasSealOfNewList(const QList<const Person *> &persons) const
    {
        SecretBytes listKey = NewListKey();
        EncryptedListHeader header = headerFor(persons, listKey);
        return std::make_shared<ListKeys>(std::move(header), std::move(listKey), copyOf(ola.keys));
    }
};

} // namespace

class TestEncryptedList : public QObject {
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
    void segmentsArePlanned_data();
    void segmentsArePlanned();
    void changeSealsOnlyTheSegmentsItTouches();
    void segmentOfAnotherVersionIsRefused();
    void listSealedWholeIsStillRead();
    void longListIsSplitWhileItIsOpened();
    void storesSealOnlyWhatTheyChange();
    void failedWriteOfCarriedSegmentsLeavesTheFile();

private:
    std::unique_ptr<TestEnvironment> m_env;
    QString listPath() const { return m_env->root() + QStringLiteral("passordliste.kryptert"); }
    QString plainPath() const { return m_env->root() + QStringLiteral("passordliste.txt"); }
};

void TestEncryptedList::eachPersonAndTheRecoveryKeyOpenTheList()
{
    const Person ola{QStringLiteral("ola@kontoret"), NewPersonKeyPair()};
    const Person kari{QStringLiteral("kari@kontoret"), NewPersonKeyPair()};
    const SecretBytes seed = NewRecoverySeed();
    const PersonKeyPair recovery = KeyPairFromSeed(seed);
    const SecretBytes listKey = NewListKey();
    EncryptedListHeader header;
    header.persons = {entryFor(ola, listKey), entryFor(kari, listKey)};
    header.recoveryPublicKey = recovery.publicKey;
    header.recoverySealedKey = SealListKeyFor(recovery.publicKey, listKey);

    const QByteArray file = sealedAs(ola.keys, plainFile, header, listKey);
    QVERIFY(!file.contains(plainFile.mid(2, 8)));
    // A fresh nonce at every write: the same list never gives the same bytes twice.
    QVERIFY(sealedAs(ola.keys, plainFile, header, listKey) != file);
    for (const Person *person : {&ola, &kari}) {
        const SecretBytes key =
            OpenListKey(ReadEncryptedListHead(file).header, person->keys.publicKey, person->keys.secretKey);
        QCOMPARE(OpenListFile(file, key), plainFile);
    }
    // The printed recovery key alone makes the key pair again.
    const PersonKeyPair again = KeyPairFromSeed(ParseRecoveryKey(RecoveryKeyGroups(seed).join(QLatin1Char(' '))));
    QCOMPARE(again.publicKey, recovery.publicKey);
    QCOMPARE(OpenListFile(file, OpenListKey(header, again.publicKey, again.secretKey)), plainFile);

    // A stranger has no entry, and another key is not the list's.
    const PersonKeyPair stranger = NewPersonKeyPair();
    QVERIFY_THROWS_EXCEPTION(EncryptedListError, OpenListKey(header, stranger.publicKey, stranger.secretKey));
    QVERIFY_THROWS_EXCEPTION(EncryptedListError, OpenListKey(header, ola.keys.publicKey, kari.keys.secretKey));
    QVERIFY_THROWS_EXCEPTION(EncryptedListError, OpenListFile(file, NewListKey()));
}

void TestEncryptedList::everyChangedOrMissingByteIsRefused()
{
    const Person ola{QStringLiteral("ola@kontoret"), NewPersonKeyPair()};
    const PersonKeyPair recovery = KeyPairFromSeed(NewRecoverySeed());
    const SecretBytes listKey = NewListKey();
    EncryptedListHeader header;
    header.persons = {entryFor(ola, listKey)};
    header.recoveryPublicKey = recovery.publicKey;
    header.recoverySealedKey = SealListKeyFor(recovery.publicKey, listKey);
    const QByteArray file = sealedAs(ola.keys, plainFile, header, listKey);

    // The reader of a person's program: find its own key in the header, open the list with it, and
    // judge the signature. The signature alone is not under the list key; it is refused as one
    // that no person with access made.
    const auto open = [&](const QByteArray &bytes) { return ListKeys(bytes, copyOf(ola.keys)).open(bytes); };
    QCOMPARE(open(file), plainFile);
    const qsizetype signatureAt = ReadEncryptedListHead(file).sealedFrom - SignatureBytes;
    for (qsizetype i = 0; i < file.size(); ++i) {
        QByteArray changed = file;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        if (i >= signatureAt && i < signatureAt + SignatureBytes)
            QVERIFY_THROWS_EXCEPTION(UntrustedListError, open(changed));
        else
            QVERIFY_THROWS_EXCEPTION(KodeskrinError, open(changed));
    }
    for (qsizetype size = 0; size < file.size(); ++size)
        QVERIFY_THROWS_EXCEPTION(EncryptedListError, open(file.left(size)));
    QVERIFY_THROWS_EXCEPTION(EncryptedListError, open(file + '\0'));
}

void TestEncryptedList::removedPersonOpensNothingWrittenAfterwards()
{
    const Person ola{QStringLiteral("ola@kontoret"), NewPersonKeyPair()};
    const Person kari{QStringLiteral("kari@kontoret"), NewPersonKeyPair()};
    const PersonKeyPair recovery = KeyPairFromSeed(NewRecoverySeed());
    const SecretBytes oldKey = NewListKey();
    EncryptedListHeader before;
    before.persons = {entryFor(ola, oldKey), entryFor(kari, oldKey)};
    before.recoveryPublicKey = recovery.publicKey;
    before.recoverySealedKey = SealListKeyFor(recovery.publicKey, oldKey);
    // Kari kept the list key she once opened.
    const SecretBytes karisCopy = OpenListKey(before, kari.keys.publicKey, kari.keys.secretKey);

    // Removing her makes a new list key for the rest.
    const SecretBytes newKey = NewListKey();
    EncryptedListHeader after;
    after.persons = {entryFor(ola, newKey)};
    after.recoveryPublicKey = recovery.publicKey;
    after.recoverySealedKey = SealListKeyFor(recovery.publicKey, newKey);
    const QByteArray file = sealedAs(ola.keys, plainFile, after, newKey);

    QVERIFY_THROWS_EXCEPTION(EncryptedListError, OpenListKey(after, kari.keys.publicKey, kari.keys.secretKey));
    QVERIFY_THROWS_EXCEPTION(EncryptedListError, OpenListFile(file, karisCopy));
    QCOMPARE(OpenListFile(file, OpenListKey(after, ola.keys.publicKey, ola.keys.secretKey)), plainFile);
    QCOMPARE(OpenListFile(file, OpenListKey(after, recovery.publicKey, recovery.secretKey)), plainFile);
}

void TestEncryptedList::headerReadsBackAsWritten()
{
    const SecretBytes listKey = NewListKey();
    EncryptedListHeader header;
    for (const char *name : {"ola@kontoret", "kåre@kontoret", "x@y"}) {
        const PersonKeyPair keys = NewPersonKeyPair();
        header.persons.append({QString::fromUtf8(name), QStringLiteral("ola@kontoret"), 1797000000 + name[0],
                               keys.publicKey, SealListKeyFor(keys.publicKey, listKey)});
    }
    const PersonKeyPair recovery = NewPersonKeyPair();
    header.recoveryPublicKey = recovery.publicKey;
    header.recoverySealedKey = SealListKeyFor(recovery.publicKey, listKey);
    const QByteArray file = sealedAs(recovery, plainFile, header, listKey, 7);
    const EncryptedListHead read = ReadEncryptedListHead(file);
    QCOMPARE(read.header, header);
    QCOMPARE(file.left(read.sealedFrom), EncryptedListHeadBytes(read));
    // An empty list seals and opens too.
    QCOMPARE(read.generation, quint64(7));
    QCOMPARE(read.signer, recovery.publicKey);
    QVERIFY(EncryptedListSignatureHolds(read));
    QCOMPARE(OpenListFile(sealedAs(recovery, QByteArray(), header, listKey), listKey), QByteArray());
}

void TestEncryptedList::keyFileOpensOnlyWithItsPassphrase()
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

void TestEncryptedList::keyFileAsksNoLessThanInteractiveCost()
{
    // A file written with a cheaper derivation (or one changed to ask for it) is not taken.
    const PassphraseCost cheap{1, 8192};
    const QByteArray file = SealPersonKey(NewPersonKeyPair(), SecretBytes::fromText(QStringLiteral("p")), cheap);
    QVERIFY_THROWS_EXCEPTION(PersonKeyError, PublicKeyOfPersonKey(file));
}

void TestEncryptedList::recoveryKeyIsReadBackAsPrinted_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("as printed") << QStringLiteral("groups");
    QTest::newRow("run together in capitals") << QStringLiteral("upper");
    QTest::newRow("with dashes and line breaks") << QStringLiteral("dashes");
}

void TestEncryptedList::recoveryKeyIsReadBackAsPrinted()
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
    QVERIFY_THROWS_EXCEPTION(EncryptedListError, ParseRecoveryKey(mistyped));
    QVERIFY_THROWS_EXCEPTION(EncryptedListError, ParseRecoveryKey(typed.chopped(1)));
    QVERIFY_THROWS_EXCEPTION(EncryptedListError, ParseRecoveryKey(typed + QLatin1Char('a')));
    QVERIFY_THROWS_EXCEPTION(EncryptedListError, ParseRecoveryKey(typed.replace(1, 1, QLatin1Char('1'))));
}

void TestEncryptedList::fingerprintIsEightGroupsOfFour()
{
    const PersonKeyPair pair = NewPersonKeyPair();
    const QString fingerprint = KeyFingerprint(pair.publicKey);
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{4}( [0-9a-f]{4}){7}$")).match(fingerprint).hasMatch(),
             qPrintable(fingerprint));
    QCOMPARE(KeyFingerprint(pair.publicKey), fingerprint);
    QVERIFY(KeyFingerprint(NewPersonKeyPair().publicKey) != fingerprint);
}

void TestEncryptedList::storeKeepsTheListSealedForEveryPerson()
{
    m_env = std::make_unique<TestEnvironment>();
    TwoPersons people;
    SecretBytes listKey = NewListKey();
    const EncryptedListHeader header = people.headerFor({&people.ola, &people.kari}, listKey);
    PasswordListStore olas(listPath());
    olas.setSeal(std::make_shared<ListKeys>(header, std::move(listKey), copyOf(people.ola.keys)), plainPath());
    olas.commit({ListChange::append({QStringLiteral("hemmelig-en"), QStringLiteral("to")})}, 0, CompactLines(), false);
    QVERIFY(!QFile::exists(plainPath()));
    // The scrambled text of the list is nowhere in the file.
    const QByteArray stored = readBytes(listPath());
    QVERIFY(!stored.contains(QByteArrayLiteral("z\0i\0g\0")));
    QVERIFY(!stored.contains(QByteArrayLiteral("\r\0\n\0")));

    // Kari's copy opens it with her own key and changes it in place.
    const auto karis = std::make_shared<ListKeys>(stored, copyOf(people.kari.keys));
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
    const ListKeys recovered(readBytes(listPath()), copyOf(people.recovery));
    QCOMPARE(linesOf(listPath(), recovered), (QStringList{QStringLiteral("hemmelig-en"), QStringLiteral("kari-to")}));
}

void TestEncryptedList::accessChangedByAnotherCopyIsFollowed()
{
    m_env = std::make_unique<TestEnvironment>();
    TwoPersons people;
    SecretBytes oldKey = NewListKey();
    EncryptedListHeader before = people.headerFor({&people.ola, &people.kari}, oldKey);
    writeBytes(listPath(),
               sealedAs(people.ola.keys, QByteArrayLiteral("\xFF\xFEz\0b\0\x32\0\r\0\n\0"), before, oldKey));
    const auto olas = std::make_shared<ListKeys>(readBytes(listPath()), copyOf(people.ola.keys));
    const auto karis = std::make_shared<ListKeys>(readBytes(listPath()), copyOf(people.kari.keys));

    // Another copy of Ola's removes Kari: a new list key for Ola and the recovery key.
    const ListKeys olasOther(readBytes(listPath()), copyOf(people.ola.keys));
    const ListKeys::Resealing removal = olasOther.reseal(
        readBytes(listPath()), [](EncryptedListHeader &header, const SecretBytes &) { header.persons.removeLast(); },
        true);
    writeBytes(listPath(), SealListFile(removal.plain, removal.sealing));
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
    const EncryptedListHead written = ReadEncryptedListHead(readBytes(listPath()));
    QCOMPARE(written.header.persons.size(), 1);
    QCOMPARE(written.header.persons.first().name, QStringLiteral("ola@kontoret"));
    QCOMPARE(linesOf(listPath(), *olas), (QStringList{QStringLiteral("a"), QStringLiteral("ola")}));
}

void TestEncryptedList::changedEncryptedFileIsNeverWrittenOver()
{
    m_env = std::make_unique<TestEnvironment>();
    TwoPersons people;
    SecretBytes listKey = NewListKey();
    EncryptedListHeader header = people.headerFor({&people.ola}, listKey);
    writeBytes(listPath(),
               sealedAs(people.ola.keys, QByteArrayLiteral("\xFF\xFEz\0b\0\x32\0\r\0\n\0"), header, listKey));
    const auto olas = std::make_shared<ListKeys>(readBytes(listPath()), copyOf(people.ola.keys));
    QByteArray changed = readBytes(listPath());
    changed[changed.size() - 3] = static_cast<char>(changed[changed.size() - 3] ^ 0x40);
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

namespace QTest {
template <> char *toString(const PlannedSegment &segment)
{
    return qstrdup(QByteArray::number(segment.length) + (segment.carried >= 0
                                                             ? " carried from " + QByteArray::number(segment.carried)
                                                             : QByteArray(" new")));
}
} // namespace QTest

using Lengths = QList<qsizetype>;
using Plan = QList<PlannedSegment>;
Q_DECLARE_METATYPE(ByteEdits)

void TestEncryptedList::segmentsArePlanned_data()
{
    constexpr qsizetype t = SealedSegmentTarget;
    QTest::addColumn<Lengths>("old");
    QTest::addColumn<ByteEdits>("edits");
    QTest::addColumn<qsizetype>("newSize");
    QTest::addColumn<Plan>("expected");
    QTest::newRow("a new list, in pieces of about the target")
        << Lengths{} << ByteEdits{} << 3 * t + 5 << Plan{{49153, -1}, {49153, -1}, {49153, -1}, {49154, -1}};
    QTest::newRow("a new short list, one segment") << Lengths{} << ByteEdits{} << qsizetype(10) << Plan{{10, -1}};
    QTest::newRow("an empty list, none") << Lengths{} << ByteEdits{} << qsizetype(0) << Plan{};
    QTest::newRow("the same length in the middle")
        << Lengths{t, t, t} << ByteEdits{{t + 10, 6, 6}} << 3 * t << Plan{{t, 0}, {t, -1}, {t, 2}};
    QTest::newRow("longer in the first, the next moves")
        << Lengths{t, t} << ByteEdits{{5, 4, 10}} << 2 * t + 6 << Plan{{t + 6, -1}, {t, 1}};
    QTest::newRow("shorter in the last") << Lengths{t, t} << ByteEdits{{2 * t - 8, 6, 2}} << 2 * t - 4
                                         << Plan{{t, 0}, {t - 4, -1}};
    QTest::newRow("grown past twice the target, cut again") << Lengths{t, t} << ByteEdits{{0, 2, t + 3}} << 3 * t + 1
                                                            << Plan{{43691, -1}, {43691, -1}, {43691, -1}, {t, 1}};
    QTest::newRow("across a boundary, the two sealed as one")
        << Lengths{t, t, t} << ByteEdits{{t - 2, 4, 4}} << 3 * t << Plan{{2 * t, -1}, {t, 2}};
    QTest::newRow("two edits apart") << Lengths{t, t, t} << ByteEdits{{10, 2, 2}, {2 * t + 10, 2, 3}} << 3 * t + 1
                                     << Plan{{t, -1}, {t, 1}, {t + 1, -1}};
    QTest::newRow("appended to a short last segment")
        << Lengths{t, 100} << ByteEdits{{t + 100, 0, 50}} << t + 150 << Plan{{t, 0}, {150, -1}};
    QTest::newRow("appended after a full last segment")
        << Lengths{t, t} << ByteEdits{{2 * t, 0, 50}} << 2 * t + 50 << Plan{{t, 0}, {t, 1}, {50, -1}};
    QTest::newRow("changed and appended")
        << Lengths{t, t} << ByteEdits{{3, 1, 1}, {2 * t, 0, 50}} << 2 * t + 50 << Plan{{t, -1}, {t, 1}, {50, -1}};
    QTest::newRow("an edit past the end: all new") << Lengths{t} << ByteEdits{{t - 1, 5, 5}} << t << Plan{{t, -1}};
    QTest::newRow("edits out of order: all new")
        << Lengths{t, t} << ByteEdits{{t + 5, 1, 1}, {5, 1, 1}} << 2 * t << Plan{{2 * t, -1}};
    QTest::newRow("a new size the edits do not make: all new")
        << Lengths{t} << ByteEdits{{0, 1, 2}} << t << Plan{{t, -1}};
}

void TestEncryptedList::segmentsArePlanned()
{
    QFETCH(Lengths, old);
    QFETCH(ByteEdits, edits);
    QFETCH(qsizetype, newSize);
    QFETCH(Plan, expected);
    std::vector<SealedSegment> segments;
    for (const qsizetype length : old)
        segments.push_back({length, {}, {}});
    const std::vector<PlannedSegment> plan = PlanSealedSegments(segments, edits, newSize);
    QCOMPARE(Plan(plan.begin(), plan.end()), expected);
}

namespace {

// A list file's bytes of `size`, each of them telling its place.
QByteArray patternOf(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// "passord-00000" and on: a list of a few segments.
QStringList numberedPasswords(int count)
{
    QStringList passwords;
    for (int i = 0; i < count; ++i)
        passwords.append(QStringLiteral("passord-%1").arg(i, 5, 10, QLatin1Char('0')));
    return passwords;
}

// The list file's bytes `plain` written encrypted at `path` under `seal`, carrying over from
// `known` (open as `knownFile`) the segments that `edits` leave alone, as a change does. Returns 0
// or the system's error number.
int writeSealed(const ListKeys &seal, const QString &path, QByteArray plain, const EncryptedListHead *known = nullptr,
                int knownFile = -1, const ByteEdits *edits = nullptr, EncryptedListHead *written = nullptr)
{
    return WriteEncryptedListFile(path, seal.sealing(), plain.data(), plain.size(), known, edits,
                                  CarriedSegments::FromFile, knownFile, written);
}

// `passwords` written as the encrypted list at `path`, sealed whole with `seal`. Returns 0 or the
// system's error number.
int writeEncryptedList(const ListKeys &seal, const QString &path, const QStringList &passwords)
{
    TextEncoding encoding = TextEncoding::Utf16LE;
    return writeSealed(seal, path, EncodePasswordList(passwords, std::nullopt, &encoding));
}

// Where each segment of `read` stands in its file.
QList<qsizetype> segmentStarts(const EncryptedListHead &read)
{
    QList<qsizetype> starts;
    qsizetype at = read.sealedFrom;
    for (const SealedSegment &segment : read.segments) {
        starts.append(at);
        at += segment.length;
    }
    return starts;
}

} // namespace

void TestEncryptedList::changeSealsOnlyTheSegmentsItTouches()
{
    m_env = std::make_unique<TestEnvironment>();
    TwoPersons people;
    const auto olas = people.olasSealOfNewList({&people.ola, &people.kari});
    const QByteArray plain = patternOf(5 * SealedSegmentTarget + 123);
    EncryptedListHead first;
    QCOMPARE(writeSealed(*olas, listPath(), plain, nullptr, -1, nullptr, &first), 0);
    const QByteArray before = readBytes(listPath());
    QCOMPARE(ReadEncryptedListHead(before).segments, first.segments);
    QVERIFY(first.segments.size() > 3);

    // Three bytes in the third segment become nine: it alone is sealed anew, the rest is carried.
    const qsizetype at = first.segments[0].length + first.segments[1].length + 7;
    QByteArray changed = plain;
    changed.replace(at, 3, "ABCDEFGHI");
    const ByteEdits edits{{at, 3, 9}};
    EncryptedListHead second;
    {
        const platform::FileOfVersion known(QFile::encodeName(listPath()).toStdString(),
                                            platform::fileIdentity(QFile::encodeName(listPath()).toStdString()));
        QVERIFY(known.descriptor() >= 0);
        QCOMPARE(writeSealed(*olas, listPath(), changed, &first, known.descriptor(), &edits, &second), 0);
    }
    const QByteArray after = readBytes(listPath());
    QCOMPARE(second.segments.size(), first.segments.size());
    const QList<qsizetype> oldStarts = segmentStarts(first);
    const QList<qsizetype> newStarts = segmentStarts(second);
    for (size_t i = 0; i < first.segments.size(); ++i) {
        const qsizetype length = first.segments[i].length;
        if (i == 2) {
            QCOMPARE(second.segments[i].length, length + 6);
            QVERIFY(second.segments[i].nonce != first.segments[i].nonce);
            continue;
        }
        QVERIFY(second.segments[i] == first.segments[i]);
        QCOMPARE(after.mid(newStarts[i], length), before.mid(oldStarts[i], length));
    }
    // The header's nonce is new too, and both persons read the change from the file.
    QVERIFY(second.nonce != first.nonce);
    QCOMPARE(olas->open(after), changed);
    const ListKeys karis(after, copyOf(people.kari.keys));
    QCOMPARE(karis.open(after), changed);

    // Without the known file (another version stands there now) every segment is sealed anew.
    EncryptedListHead third;
    QCOMPARE(writeSealed(*olas, listPath(), changed, &second, -1, &edits, &third), 0);
    for (size_t i = 0; i < third.segments.size(); ++i)
        QVERIFY(third.segments[i].nonce != second.segments[i].nonce);
    QCOMPARE(olas->open(readBytes(listPath())), changed);
}

void TestEncryptedList::segmentOfAnotherVersionIsRefused()
{
    // Two versions of a list under one key, one byte apart: a file that takes a segment of the
    // other version, with or without its entry in the header, or swaps two segments, is refused.
    m_env = std::make_unique<TestEnvironment>();
    TwoPersons people;
    const auto olas = people.olasSealOfNewList({&people.ola});
    const QByteArray plain = patternOf(3 * SealedSegmentTarget);
    EncryptedListHead first;
    QCOMPARE(writeSealed(*olas, listPath(), plain, nullptr, -1, nullptr, &first), 0);
    const QByteArray older = readBytes(listPath());
    QByteArray changed = plain;
    changed[10] = 'x';
    const ByteEdits edits{{10, 1, 1}};
    EncryptedListHead second;
    {
        const platform::FileOfVersion known(QFile::encodeName(listPath()).toStdString(),
                                            platform::fileIdentity(QFile::encodeName(listPath()).toStdString()));
        QCOMPARE(writeSealed(*olas, listPath(), changed, &first, known.descriptor(), &edits, &second), 0);
    }
    const QByteArray newer = readBytes(listPath());
    QCOMPARE(olas->open(newer), changed);
    const qsizetype length = second.segments[0].length;
    QCOMPARE(first.segments[0].length, length);
    QVERIFY(second.segments[1] == first.segments[1]);

    QByteArray oldBytes = newer;
    oldBytes.replace(second.sealedFrom, length, older.mid(first.sealedFrom, length));
    QByteArray oldEntry = oldBytes;
    // The first segment's nonce and tag: each entry is a length, a nonce and a tag, and the
    // header's nonce and tag follow the last one.
    const qsizetype entryAt = second.sealedFrom - 40 - static_cast<qsizetype>(second.segments.size()) * 44 + 4;
    oldEntry.replace(entryAt, 40, older.mid(entryAt, 40));
    QByteArray swapped = newer;
    const qsizetype second1 = second.sealedFrom + length;
    swapped.replace(second.sealedFrom, length, newer.mid(second1, length));
    swapped.replace(second1, length, newer.mid(second.sealedFrom, length));
    for (const QByteArray &forged : {oldBytes, oldEntry, swapped})
        QVERIFY_THROWS_EXCEPTION(EncryptedListError, olas->open(forged));
}

void TestEncryptedList::listSealedWholeIsStillRead()
{
    // A file of the first format, the list sealed whole, is read; the next write makes segments.
    m_env = std::make_unique<TestEnvironment>();
    TwoPersons people;
    SecretBytes listKey = NewListKey();
    const EncryptedListHeader header = people.headerFor({&people.ola}, listKey);
    const QByteArray plain = QByteArrayLiteral("\xFF\xFEz\0b\0\x32\0\r\0\n\0");
    ByteWriter head;
    head.bytes(QByteArrayLiteral("KODESKRNL\x01"));
    head.u16(1);
    const ListPerson &ola = header.persons.first();
    head.text(ola.name);
    head.text(ola.addedBy);
    head.u64(static_cast<std::uint64_t>(ola.addedAt));
    head.bytes(ola.publicKey);
    head.bytes(ola.sealedKey);
    head.bytes(header.recoveryPublicKey);
    head.bytes(header.recoverySealedKey);
    QByteArray nonce(24, Qt::Uninitialized);
    randombytes_buf(nonce.data(), 24);
    head.bytes(nonce);
    QByteArray file = head.result() + QByteArray(plain.size() + 16, '\0');
    auto *data = reinterpret_cast<unsigned char *>(file.data());
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        data + head.result().size(), nullptr, reinterpret_cast<const unsigned char *>(plain.constData()),
        static_cast<unsigned long long>(plain.size()), data, static_cast<unsigned long long>(head.result().size()),
        nullptr, reinterpret_cast<const unsigned char *>(nonce.constData()), listKey.data());
    writeBytes(listPath(), file);
    const auto olas = std::make_shared<ListKeys>(file, copyOf(people.ola.keys));
    QCOMPARE(olas->open(file), plain);
    PasswordListStore store(listPath());
    store.setSeal(olas, plainPath());
    QCOMPARE(store.adopt(PasswordListStore::read(listPath(), nullptr, olas.get()))->toStringList(),
             QStringList{QStringLiteral("a")});
    file[file.size() - 1] = static_cast<char>(file[file.size() - 1] ^ 1);
    QVERIFY_THROWS_EXCEPTION(EncryptedListError, olas->open(file));
    const ListCommit result =
        store.commit({ListChange::append({QStringLiteral("b")})}, 0, CompactLines({QStringLiteral("a")}), false);
    QCOMPARE(result.landedAt, QList<int>{1});
    QCOMPARE(ReadEncryptedListHead(readBytes(listPath())).version, 3);
    QCOMPARE(linesOf(listPath(), *olas), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TestEncryptedList::longListIsSplitWhileItIsOpened()
{
    // A list of some megabytes is decrypted on two threads while its lines are split: the lines
    // are the list's, a segment changed anywhere refuses the whole file, and a load cancelled
    // halfway ends at once.
    m_env = std::make_unique<TestEnvironment>();
    TwoPersons people;
    const auto olas = people.olasSealOfNewList({&people.ola});
    QStringList passwords;
    for (int i = 0; i < 60000; ++i)
        passwords.append(QStringLiteral("passord-%1-æøå-%2").arg(i).arg(i * 7919 % 10007));
    TextEncoding encoding = TextEncoding::Utf16LE;
    const QByteArray plain = EncodePasswordList(passwords, std::nullopt, &encoding);
    QVERIFY(plain.size() > 2 * 1024 * 1024);
    EncryptedListHead written;
    QCOMPARE(writeSealed(*olas, listPath(), plain, nullptr, -1, nullptr, &written), 0);
    ListSnapshot snapshot = PasswordListStore::read(listPath(), nullptr, olas.get());
    QVERIFY(snapshot.inWrittenForm);
    QCOMPARE(snapshot.lines->toStringList(), passwords);
    const QByteArray file = readBytes(listPath());
    QCOMPARE(snapshot.bytes.view(), plain);

    // A store that keeps them writes a change from them: the segment it touches is sealed anew, the
    // others are carried over from the file as they stand.
    PasswordListStore store(listPath());
    store.setSeal(olas, plainPath());
    CompactLines lines = *store.adopt(std::move(snapshot));
    const qsizetype middle = passwords.size() / 2;
    QCOMPARE(store.commit({ListChange::replace(middle, passwords[middle], QStringLiteral("endret"))}, 0, lines, false)
                 .landedAt,
             QList<int>{int(middle)});
    const std::vector<SealedSegment> after = ReadEncryptedListHead(readBytes(listPath())).segments;
    QCOMPARE(after.size(), written.segments.size());
    qsizetype sealedAnew = 0;
    for (size_t i = 0; i < after.size(); ++i)
        sealedAnew += after[i].nonce != written.segments[i].nonce;
    QCOMPARE(sealedAnew, 1);
    QStringList changed = passwords;
    changed[middle] = QStringLiteral("endret");
    QCOMPARE(linesOf(listPath(), *olas), changed);
    // The version before the change, read by a copy that has not seen the change.
    writeBytes(listPath(), file);
    const auto before = std::make_shared<ListKeys>(file, copyOf(people.ola.keys));

    for (const size_t segment : {size_t(0), written.segments.size() / 2, written.segments.size() - 1}) {
        QByteArray changed = file;
        const qsizetype at = segmentStarts(written)[static_cast<qsizetype>(segment)] + 100;
        changed[at] = static_cast<char>(changed[at] ^ 0x10);
        writeBytes(listPath(), changed);
        QVERIFY_THROWS_EXCEPTION(ListFileError, PasswordListStore::read(listPath(), nullptr, before.get()));
    }
    writeBytes(listPath(), file);
    const std::atomic_bool cancelled{true};
    QVERIFY_THROWS_EXCEPTION(ListLoadCancelled, PasswordListStore::read(listPath(), &cancelled, before.get()));
    QCOMPARE(PasswordListStore::read(listPath(), nullptr, before.get()).lines->size(), passwords.size());
}

void TestEncryptedList::storesSealOnlyWhatTheyChange()
{
    // Two copies change a list of a few segments in turn: each change, whether the copy knew the
    // file or had to read it first (the other's change), seals anew only the segment it touches.
    m_env = std::make_unique<TestEnvironment>();
    TwoPersons people;
    const auto olas = people.olasSealOfNewList({&people.ola, &people.kari});
    QStringList passwords = numberedPasswords(12000);
    QCOMPARE(writeEncryptedList(*olas, listPath(), passwords), 0);
    const auto karis = std::make_shared<ListKeys>(readBytes(listPath()), copyOf(people.kari.keys));
    PasswordListStore olaStore(listPath());
    olaStore.setSeal(olas, plainPath());
    PasswordListStore kariStore(listPath());
    kariStore.setSeal(karis, plainPath());
    CompactLines olaLines = *olaStore.adopt(PasswordListStore::read(listPath(), nullptr, olas.get()));
    CompactLines kariLines = *kariStore.adopt(PasswordListStore::read(listPath(), nullptr, karis.get()));
    const auto segments = [&] { return ReadEncryptedListHead(readBytes(listPath())).segments; };
    // Which segments a change sealed anew: those whose nonce is not the one before.
    const auto sealedAnew = [](const std::vector<SealedSegment> &before, const std::vector<SealedSegment> &after) {
        QList<qsizetype> changed;
        for (size_t i = 0; i < after.size(); ++i)
            if (i >= before.size() || after[i].nonce != before[i].nonce)
                changed.append(static_cast<qsizetype>(i));
        return changed;
    };
    const std::vector<SealedSegment> first = segments();
    QVERIFY(first.size() > 2);
    const auto last = static_cast<qsizetype>(first.size()) - 1;

    // Kari's copy changes the first line (it knows the file): the first segment alone.
    QCOMPARE(
        kariStore.commit({ListChange::replace(0, passwords[0], QStringLiteral("kari"))}, 0, kariLines, false).landedAt,
        QList<int>{0});
    const std::vector<SealedSegment> second = segments();
    QCOMPARE(sealedAnew(first, second), QList<qsizetype>{0});

    // Ola's copy, which has not seen that, changes the last line: it reads the file, and the last
    // segment alone is sealed anew.
    const ListCommit olas1 =
        olaStore.commit({ListChange::replace(11999, passwords[11999], QStringLiteral("ola"))}, 0, olaLines, false);
    QCOMPARE(olas1.landedAt, QList<int>{11999});
    QVERIFY(olas1.showAnew);
    const std::vector<SealedSegment> third = segments();
    QCOMPARE(sealedAnew(second, third), QList<qsizetype>{last});
    passwords[0] = QStringLiteral("kari");
    passwords[11999] = QStringLiteral("ola");
    QCOMPARE(linesOf(listPath(), *karis), passwords);

    // Ola's copy goes on from the bytes it wrote, kept sealed: a line of the second segment grows
    // (the lines after it move) and two lines are appended; the second and the last segment are
    // sealed anew, the others written as they stand.
    olaLines = olas1.lines;
    int grown = 0; // the first line that starts halfway into the second segment
    for (qsizetype at = 2; at < third[0].length + third[1].length / 2; ++grown)
        at += 2 * (passwords[grown].size() + 2) + 4; // its markers, and CR LF

    const QString longer = passwords[grown] + QStringLiteral("-lengre");
    const ListCommit olas2 = olaStore.commit({ListChange::replace(grown, passwords[grown], longer),
                                              ListChange::append({QStringLiteral("ny1"), QStringLiteral("ny2")})},
                                             0, olaLines, false);
    QCOMPARE(olas2.landedAt, (QList<int>{grown, 12000}));
    QVERIFY(!olas2.showAnew);
    const std::vector<SealedSegment> fourth = segments();
    QCOMPARE(sealedAnew(third, fourth), (QList<qsizetype>{1, last}));
    passwords[grown] = longer;
    passwords << QStringLiteral("ny1") << QStringLiteral("ny2");
    QCOMPARE(linesOf(listPath(), *karis), passwords);
}

void TestEncryptedList::failedWriteOfCarriedSegmentsLeavesTheFile()
{
    // The disk fails at each write of a change that carries segments over (the head, then the
    // segments): the change is refused, the file stays as it was and nothing is left beside it;
    // once the disk is back the change is written.
    m_env = std::make_unique<TestEnvironment>();
    TwoPersons people;
    const auto olas = people.olasSealOfNewList({&people.ola});
    QStringList passwords = numberedPasswords(12000);
    QCOMPARE(writeEncryptedList(*olas, listPath(), passwords), 0);
    const QByteArray before = readBytes(listPath());
    PasswordListStore store(listPath());
    store.setSeal(olas, plainPath());
    CompactLines lines;
    const auto change = [&] {
        return store.commit({ListChange::replace(6000, passwords[6000], QStringLiteral("ny"))}, 0, lines, false);
    };
    for (int failingCall = 0;; ++failingCall) {
        // The store knows the file as it is: the change is written without reading it.
        lines = *store.adopt(PasswordListStore::read(listPath(), nullptr, olas.get()));
        int calls = 0;
        platform::setWriteFaultForTests(
            [&](const std::string &, size_t) { return calls++ == failingCall ? ENOSPC : 0; });
        bool refused = false;
        try {
            change();
        } catch (const ListFileError &) {
            refused = true;
        }
        platform::setWriteFaultForTests(nullptr);
        if (!refused) {
            QVERIFY2(failingCall >= 2, "the head and the segments are written apart");
            break;
        }
        QCOMPARE(readBytes(listPath()), before);
        QCOMPARE(QDir(m_env->root()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("uferdig")),
                 QStringList());
    }
    passwords[6000] = QStringLiteral("ny");
    QCOMPARE(linesOf(listPath(), *olas), passwords);
}

QTEST_GUILESS_MAIN(TestEncryptedList)
#include "test_encryptedlist.moc"
