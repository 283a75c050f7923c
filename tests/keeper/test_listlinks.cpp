// The password list file as the program writes it: through a symbolic link that leads to a list
// elsewhere (a shared folder), never over what a planted link points at, and without leaving the
// temporary file of a write that was killed behind for good.
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/filelock.h"
#include "env/textlines.h"
#include "keeper/passwordlistfile.h"
#include "keeper/sharedpasswordlist.h"
#include "testsupport/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <sys/stat.h>

namespace {

// Both the link and the list it leads to bear this name. The pattern in leftoversIn spells it out
// once more with its dots escaped, so a change here must be made there too.
const QString listName = QStringLiteral("passordliste.txt");

QStringList namesIn(const QString &folder)
{
    // Hidden is needed because a leftover's name begins with a dot. System makes Qt list a link
    // that leads nowhere, which the "nothing" row counts on. Sorting by name lets two listings be
    // compared as they are.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList leftoversIn(const QString &folder)
{
    // The pattern is tied to the start of the name but open at the end, so whatever follows the
    // marker is accepted. "passordliste.txt.old" has no leading dot and does not match.
    return namesIn(folder).filter(QRegularExpression(QStringLiteral("^\\.passordliste\\.txt~kodeskrin-uferdig~")));
}

QStringList listLines(const QString &path)
{
    const std::optional<PasswordListContent> content = LoadPasswordList(path);
    // A missing list gives no lines instead of an empty optional being read, so the caller's
    // comparison fails with both sides shown.
    return content ? content->lines : QStringList();
}

} // namespace

class TestListLinks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void changeLandsInTheListTheLinkLeadsTo();
    void linkToAnythingButAListIsRefused_data();
    void linkToAnythingButAListIsRefused();
    void leftoverOfAKilledSaveIsRemoved_data();
    void leftoverOfAKilledSaveIsRemoved();

private:
    QString dataFolder() const { return m_env->root() + QStringLiteral("data/"); }
    QString sharedFolder() const { return m_env->root() + QStringLiteral("delt/"); }

    // Made anew before each test. dataFolder() and sharedFolder() read its root, so they may be
    // called only between init and cleanup.
    std::unique_ptr<TestEnvironment> m_env;
};

void TestListLinks::init()
{
    m_env = std::make_unique<TestEnvironment>();
    LogModuleStart();
    LoggingEnabled = true;
    QDir().mkpath(dataFolder());
    QDir().mkpath(sharedFolder());
    // The delay is set on the class and not on one list, so it holds for the whole process until
    // cleanup puts 150 in its place.
    SharedPasswordList::setRefreshDelayForTests(60000);
}

void TestListLinks::cleanup()
{
    SharedPasswordList::setRefreshDelayForTests(150);
    m_env.reset();
}

void TestListLinks::changeLandsInTheListTheLinkLeadsTo()
{
    const QString target = sharedFolder() + listName;
    const QString link = dataFolder() + listName;
    SavePasswordList(target, {QStringLiteral("en")}, std::nullopt);
    // The link's text is relative and is resolved from the folder the link lies in: "../delt/"
    // seen from data/ is the shared folder.
    QVERIFY(QFile::link(QStringLiteral("../delt/") + listName, link));

    SharedPasswordList throughLink;
    QVERIFY(throughLink.open(link));
    // The value returned is the new line's place counted from zero: "en" is at 0, so "to" lands at
    // 1.
    QCOMPARE(throughLink.append({QStringLiteral("to")}), 1);
    // A save that put a new file at the path it was given would turn the link into an ordinary
    // file and leave the target with "en" alone.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(listLines(target), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
    // One name in each folder: neither a temporary file nor a lock file is left beside the link or
    // beside the list.
    QCOMPARE(namesIn(dataFolder()), QStringList{listName});
    QCOMPARE(namesIn(sharedFolder()), QStringList{listName});
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    // The mask takes away the file type and keeps the permission bits, the special ones included;
    // 0600 is read and write for the owner alone.
    QCOMPARE(int(info.st_mode & 07777), 0600);

    // A copy that opens the shared list itself works on the same list, under the same lock.
    QCOMPARE(FileChangeLock::lockPathFor(link), FileChangeLock::lockPathFor(target));
    SharedPasswordList direct;
    QVERIFY(direct.open(target));
    QCOMPARE(direct.append({QStringLiteral("tre")}), 2);
    // This list last wrote two lines. Landing at 3 and not at 2 shows that it took up "tre" from
    // the file before adding its own line.
    QCOMPARE(throughLink.append({QStringLiteral("fire")}), 3);
    QCOMPARE(listLines(target),
             (QStringList{QStringLiteral("en"), QStringLiteral("to"), QStringLiteral("tre"), QStringLiteral("fire")}));
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestListLinks::linkToAnythingButAListIsRefused_data()
{
    // linkTo is what the link in data/ points at, realTarget the file at the end of the way. They
    // differ in the last row alone, where a second link stands between.
    QTest::addColumn<QString>("linkTo"); // below root
    QTest::addColumn<QString>("realTarget");
    QTest::newRow("a start-up script") << "profile/.profile"
                                       << "profile/.profile";
    QTest::newRow("a document") << "profile/Dokumenter/brev.txt"
                                << "profile/Dokumenter/brev.txt";
    QTest::newRow("a list of another name") << "delt/gammel-passordliste.txt"
                                            << "delt/gammel-passordliste.txt";
    // The name and the folder are those of a real list, but no file is there. The test knows this
    // row by its linkTo text, so the two must be changed together.
    QTest::newRow("nothing") << "delt/passordliste.txt"
                             << "delt/passordliste.txt";
    QTest::newRow("a link of the list's name to a script") << "mellom/passordliste.txt"
                                                           << "profile/.profile";
}

void TestListLinks::linkToAnythingButAListIsRefused()
{
    QFETCH(QString, linkTo);
    QFETCH(QString, realTarget);
    const QString link = dataFolder() + listName;
    const QString target = m_env->root() + realTarget;
    const bool dangling = linkTo == QLatin1String("delt/passordliste.txt");
    if (!dangling)
        writeBytes(target, "export PATH=$HOME/bin:$PATH\n");
    // The middle link bears the list's name but ends at the script, so looking at the first step's
    // name would not be enough to refuse it.
    if (linkTo != realTarget) {
        QDir().mkpath(m_env->root() + QStringLiteral("mellom"));
        QVERIFY(QFile::link(target, m_env->root() + linkTo));
    }
    QVERIFY(QFile::link(m_env->root() + linkTo, link));
    // Taken before the list is touched, so that a temporary file left beside the target, or a
    // target created by the write, shows up as a difference.
    const QStringList targetFolderBefore = namesIn(QFileInfo(target).absolutePath());
    const QByteArray targetBefore = readBytes(target);

    SharedPasswordList list;
    list.open(link);
    // Stays empty if append does not throw, and then the checks of the message fail; no separate
    // failure is needed after the call.
    QString told;
    try {
        list.append({QStringLiteral("plantet")});
    } catch (const KodeskrinError &error) {
        told = error.text();
    }
    QVERIFY2(told.contains(QLatin1Char('"') + link + QLatin1Char('"')), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("symbolsk lenke")) && told.contains(QStringLiteral("ikke skriver over")),
             qPrintable(told));
    QVERIFY(QFileInfo(link).isSymLink());
    // symLinkTarget goes one step and no further, so for the last row this is the link in mellom/
    // and not the script.
    QCOMPARE(QFileInfo(link).symLinkTarget(), m_env->root() + linkTo);
    QCOMPARE(readBytes(target), targetBefore);
    // For the dangling row the refused write must not have created the file the link names.
    QCOMPARE(QFileInfo::exists(target), !dangling);
    QCOMPARE(namesIn(QFileInfo(target).absolutePath()), targetFolderBefore);
    QCOMPARE(namesIn(dataFolder()), QStringList{listName});
    // The change stays in the window, as with any write that fails.
    QCOMPARE(list.unsavedChanges(), 1);
}

void TestListLinks::leftoverOfAKilledSaveIsRemoved_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<bool>("atStart");
    QTest::newRow("at the next change") << false << false;
    QTest::newRow("at the next start") << false << true;
    QTest::newRow("through a link, at the next change") << true << false;
}

void TestListLinks::leftoverOfAKilledSaveIsRemoved()
{
    QFETCH(bool, throughLink);
    QFETCH(bool, atStart);
    // The folder where the list really lies, while path is what the program is given. Through a
    // link they part, and the leftover is looked for beside the list, not beside the link.
    const QString folder = throughLink ? sharedFolder() : dataFolder();
    const QString path = dataFolder() + listName;
    SavePasswordList(folder + listName, {QStringLiteral("en")}, std::nullopt);
    if (throughLink)
        QVERIFY(QFile::link(folder + listName, path));
    // The user's own copies beside the list.
    const QStringList usersOwn{listName + QStringLiteral(".backup"), listName + QStringLiteral(".old"),
                               listName + QStringLiteral(".Ab12Cd")};
    for (const QString &name : usersOwn)
        writeBytes(folder + name, "brukerens egen\r\n");
    // Taken with the user's copies in place and before the other copy starts. Equality at the end
    // thus means both that the leftover is gone and that nothing else went with it.
    const QStringList before = namesIn(folder);
    // At the next change: this window is up already when the other copy is killed.
    SharedPasswordList list;
    if (!atStart)
        QVERIFY(list.open(path));

    // Another copy is killed in the middle of saving the list.
    QProcess child;
    // The child's errors go straight to the test's own output, which keeps standard output for the
    // word waited for below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(KODESKRIN_WRITE_CHILD), {QStringLiteral("list"), path});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QByteArray said;
    // Output may come in pieces, so it is gathered until the whole line is there. A child that
    // ends or stays silent for 30 seconds stops the loop, and the check after it fails.
    while (!said.contains("skriver\n") && child.waitForReadyRead(30000))
        said += child.readAllStandardOutput();
    QVERIFY(said.contains("skriver\n"));
    // This signal cannot be caught, so the child has no chance to tidy up after itself.
    child.kill(); // SIGKILL
    QVERIFY(child.waitForFinished(30000));
    const QStringList leftovers = leftoversIn(folder);
    // Makes sure that the kill came while a temporary file existed; without one the rest would
    // prove nothing.
    QCOMPARE(leftovers.size(), 1);

    if (atStart) {
        // Opening the list at the next start removes it.
        QVERIFY(list.open(path));
        QCOMPARE(leftoversIn(folder), QStringList());
    }
    // In the rows where the list was open already, this append is what must remove the leftover.
    QCOMPARE(list.append({QStringLiteral("to")}), 1);
    QCOMPARE(listLines(path), (QStringList{QStringLiteral("en"), QStringLiteral("to")}));
    QCOMPARE(namesIn(folder), before);
    for (const QString &name : usersOwn)
        QCOMPARE(readBytes(folder + name), QByteArray("brukerens egen\r\n"));
    // Exactly one message, with the full path in the folder where the list really lies, even when
    // the list was opened through a link.
    QCOMPARE(logMessages().filter(QStringLiteral("Sletter rest etter en avbrutt lagring: ")),
             QStringList{QStringLiteral("Sletter rest etter en avbrutt lagring: ") + folder + leftovers.first()});
}

QTEST_MAIN(TestListLinks)
#include "test_listlinks.moc"
