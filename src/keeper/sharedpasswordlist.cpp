#include "keeper/sharedpasswordlist.h"

#include "env/busycursor.h"
#include "env/filelock.h"
#include "env/textlines.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/listtransaction.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/remotechangepoll.h"
#include "platform/filesystemkind.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QScopedValueRollback>
#include <QTimer>
#include <exception>
#include <thread>

namespace {

int g_refreshDelayMs = 150;
// Reading and unscrambling a list of this size takes a noticeable part of a second.
qint64 g_backgroundReadBytes = 8 * 1024 * 1024;
bool g_pollAlways = false;
int g_listReads = 0;

QString keptInWindowText(const QString &reason)
{
    return reason + QStringLiteral("\n\nEndringen er beholdt i vinduet og blir lagret i passordlisten ved neste "
                                   "lagring som lykkes.");
}

// The encrypted list without a key in this window.
QString lockedText(const QString &plainPath)
{
    return QStringLiteral("Passordlisten er kryptert (\"%1\") og ikke åpnet med nøkkelen din (Fil > Åpne). "
                          "Ingenting blir skrevet til passordlisten.")
        .arg(EncryptedListPathBeside(plainPath));
}

QString bothFormsText(const QString &plainPath)
{
    return UnsettledListFormText(plainPath) + QStringLiteral(" Ingenting blir skrevet til passordlisten.");
}

QString decryptedElsewhereText(const QString &plainPath)
{
    return QStringLiteral("Krypteringen av passordlisten er slått av i et annet vindu; listen er nå \"%1\". "
                          "Endringen din er ikke lagret.")
        .arg(plainPath);
}

QString damagedText(const QString &reason)
{
    return reason + QStringLiteral("\n\nDen krypterte passordlisten er ikke endret, og vinduet skriver ikke over "
                                   "den. Vinduet viser den ikke før den kan åpnes igjen (Fil > Åpne).");
}

QString untrustedText(const QString &reason)
{
    return reason + QStringLiteral("\n\nVinduet viser listen slik den var, og skriver ingenting til den før den er "
                                   "åpnet på nytt (Fil > Åpne).");
}

QString changedElsewhereText(int number)
{
    return QStringLiteral("Passord nr. %1 er endret i et annet vindu. Endringen din er ikke lagret, og listen "
                          "er vist på nytt.")
        .arg(number);
}

} // namespace

void SharedPasswordList::setRefreshDelayForTests(int ms) { g_refreshDelayMs = ms; }

void SharedPasswordList::setBackgroundReadBytesForTests(qint64 bytes) { g_backgroundReadBytes = bytes; }

void SharedPasswordList::setPollAlwaysForTests(bool always) { g_pollAlways = always; }

int SharedPasswordList::listReadsForTests() { return g_listReads; }

bool SharedPasswordList::pollsForChanges() const { return m_poll->isActive(); }

void SharedPasswordList::setReadFailed(bool failed)
{
    if (failed == m_readFailed)
        return;
    m_readFailed = failed;
    emit stateChanged();
}

bool SharedPasswordList::readsBesideTheWindow(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && file.size() >= g_backgroundReadBytes;
}

ListSnapshot SharedPasswordList::readFile(const QString &path)
{
    // The worker keeps the key while it reads, should the window be locked meanwhile.
    const std::shared_ptr<const ListKeys> seal = m_store.seal();
    ++g_listReads;
    if (!readsBesideTheWindow(path))
        return PasswordListStore::read(path, nullptr, seal.get());

    // The window goes on painting and can be closed while a worker reads; nothing else runs.
    const BusyCursor busy;
    m_cancel = false;
    m_loading = true;
    emit stateChanged();
    ListSnapshot snapshot;
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            snapshot = PasswordListStore::read(path, &m_cancel, seal.get());
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    m_loading = false;
    emit stateChanged();
    if (failure)
        std::rethrow_exception(failure);
    return snapshot;
}

SharedPasswordList::SharedPasswordList(QObject *parent)
    : QObject(parent), m_model(new PasswordListModel(this)), m_watcher(new QFileSystemWatcher(this)),
      m_refreshTimer(new QTimer(this)), m_poll(new RemoteChangePoll(this))
{
    // Several events come for one write (the new file, the rename, the lock file): one look at
    // the disk answers them all.
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, &SharedPasswordList::refreshFromDisk);
    const auto later = [this] { m_refreshTimer->start(g_refreshDelayMs); };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, later);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, later);
    // While a change is written or the list read, what the files show is not taken as seen: the
    // look after that tells whether another copy wrote meanwhile.
    m_poll->setMayLook([this] { return !m_loading && !m_committing && !m_refreshing; });
    connect(m_poll, &RemoteChangePoll::changed, this, &SharedPasswordList::refreshFromDisk);
}

void SharedPasswordList::refreshFromDisk()
{
    const QString problem = m_problem;
    try {
        refresh();
    } catch (const std::exception &) {
        // A file that cannot be read just now is read at the next change or the next event.
        // An encrypted list that no longer opens (damaged, changed by something else) is
        // said at once.
        if ((m_state == State::Encrypted || m_state == State::Untrusted) && !m_problem.isEmpty() &&
            m_problem != problem)
            emit tell(m_problem);
    }
    watch();
}

SharedPasswordList::~SharedPasswordList() = default;

void SharedPasswordList::watch()
{
    const QString file = m_store.path();
    if (file.isEmpty()) {
        m_poll->stop();
        return;
    }
    const QString folder = QFileInfo(file).absolutePath();
    if (folder != m_factsFolder) {
        const platform::FileSystemFacts facts = platform::fileSystemFacts(QFile::encodeName(folder).toStdString());
        // A folder that is not there yet is looked at again the next time.
        m_factsFolder = facts.known ? folder : QString();
        m_watcherBlindThere = !facts.watcherSeesOtherMachines();
    }
    if (m_watcherBlindThere || g_pollAlways) {
        // The watcher would tell of this machine's writes only; a look at both forms' files every
        // two seconds sees every machine's, the switch to the other form among them. The folder
        // itself is not listed: that costs the file server more than two stats.
        if (!m_watcher->files().isEmpty())
            m_watcher->removePaths(m_watcher->files());
        if (!m_watcher->directories().isEmpty())
            m_watcher->removePaths(m_watcher->directories());
        m_poll->follow({m_plainPath, EncryptedListPathBeside(m_plainPath)});
        return;
    }
    m_poll->stop();
    // A write renames a new file into place, which ends a watch on the old one: the folder is
    // watched for that, and the file anew after every change.
    if (!m_watcher->directories().contains(folder)) {
        if (!m_watcher->directories().isEmpty())
            m_watcher->removePaths(m_watcher->directories());
        m_watcher->addPath(folder);
    }
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (QFileInfo::exists(file))
        m_watcher->addPath(file);
}

void SharedPasswordList::applyLocally(const ListChange &change, CompactLines &lines) const
{
    if (change.kind == ListChange::Kind::Append)
        lines.append(change.texts);
    else if (change.index >= 0 && change.index < lines.size() && lines.holds(change.index, change.expected))
        lines.replace(change.index, change.texts.value(0));
}

void SharedPasswordList::showLines(CompactLines lines)
{
    for (const ListChange &change : std::as_const(m_pending))
        applyLocally(change, lines);
    m_model->showLines(std::move(lines));
}

void SharedPasswordList::setState(State state, const QString &problem)
{
    if (state == m_state && problem == m_problem)
        return;
    m_state = state;
    m_problem = problem;
    emit stateChanged();
}

void SharedPasswordList::prepareStore()
{
    const QString encrypted = EncryptedListPathBeside(m_plainPath);
    switch (m_state) {
    case State::Plain:
        m_store.setSeal(nullptr, QString());
        m_store.setPath(m_plainPath);
        break;
    case State::Encrypted:
        m_store.setPath(encrypted);
        m_store.setSeal(m_seal, m_plainPath);
        break;
    case State::Locked:
        m_store.setSeal(nullptr, QString());
        m_store.setPath(encrypted);
        break;
    case State::BothForms:
        m_store.setSeal(nullptr, QString());
        m_store.setPath(m_plainPath);
        break;
    case State::Untrusted:
        break; // as it was: nothing is read or written meanwhile
    }
}

void SharedPasswordList::stopUntrusted(const UntrustedListError &error)
{
    setReadFailed(true);
    setState(State::Untrusted, untrustedText(error.text()));
    throw KodeskrinError(m_problem);
}

ListForm SharedPasswordList::trustedFormOnDisk()
{
    try {
        return TrustedListFormOnDisk(m_plainPath, EncryptedListPathBeside(m_plainPath));
    } catch (const UntrustedListError &error) {
        stopUntrusted(error);
    }
}

void SharedPasswordList::forgetList()
{
    // The lines and the file's bytes kept for the next change are wiped as they go.
    m_model->wipe();
    m_store.wipeKeptBytes();
    // Whatever is on disk is read anew once the list is shown again.
    m_store.setSeal(nullptr, QString());
    m_store.setPath(QString());
    prepareStore();
}

void SharedPasswordList::checkFormOnDisk()
{
    if (m_state == State::Locked)
        throw ListLockedError(lockedText(m_plainPath));
    if (m_state == State::Untrusted)
        throw KodeskrinError(m_problem);
    if (m_state == State::BothForms)
        throw KodeskrinError(bothFormsText(m_plainPath));
    if (m_plainPath.isEmpty())
        return;
    // Refused outright, not kept in the window: no plain list is ever made beside an encrypted one,
    // nor an encrypted one beside a plain one.
    switch (trustedFormOnDisk()) {
    case ListForm::Both:
        throw KodeskrinError(bothFormsText(m_plainPath));
    case ListForm::Encrypted:
        if (m_state == State::Plain)
            throw ListLockedError(lockedText(m_plainPath));
        break;
    case ListForm::Plain:
        if (m_state == State::Encrypted)
            throw KodeskrinError(decryptedElsewhereText(m_plainPath));
        break;
    case ListForm::None:
        break;
    }
}

bool SharedPasswordList::followFormOnDisk()
{
    if (m_plainPath.isEmpty())
        return false;
    const ListForm form = trustedFormOnDisk();
    const bool follows = form == ListForm::Both ? m_state != State::BothForms
                         : form == ListForm::Plain
                             ? m_state != State::Plain
                             : form == ListForm::Encrypted && (m_state == State::Plain || m_state == State::BothForms);
    if (!follows)
        return false;
    // Another copy switched the list to its other form, or made a second one: the window shows
    // what is there now, as at start.
    open(m_plainPath);
    return true;
}

bool SharedPasswordList::open(const QString &path)
{
    if (m_loading)
        return false;
    if (path != m_plainPath)
        m_seal.reset(); // a key opens only the list it was made for
    m_plainPath = path;
    // A share may have been mounted on the folder since the list was last opened.
    m_factsFolder.clear();
    const QString encrypted = EncryptedListPathBeside(path);
    switch (trustedFormOnDisk()) {
    case ListForm::Both:
        forgetList();
        setState(State::BothForms, bothFormsText(path));
        prepareStore();
        setReadFailed(true);
        watch();
        throw KodeskrinError(bothFormsText(path));
    case ListForm::Encrypted:
        if (!m_seal) {
            // Nothing of it is shown, and nothing the window holds is written beside it as a new
            // plain list.
            forgetList();
            setState(State::Locked);
            prepareStore();
            setReadFailed(true);
            watch();
            throw ListLockedError(lockedText(path));
        }
        setState(State::Encrypted);
        break;
    case ListForm::Plain:
        // Switched off by another copy: the key has nothing more to open.
        m_seal.reset();
        setState(State::Plain);
        break;
    case ListForm::None:
        // No list yet; one that was open encrypted and has gone is written anew, encrypted.
        setState(m_seal ? State::Encrypted : State::Plain);
        break;
    }
    prepareStore();
    watch();
    // What a save killed in the middle left beside the list (a whole copy of it) goes now, unless
    // another copy is changing the list this very moment. Both forms share the plain list's lock.
    if (m_state == State::Encrypted) {
        const FileChangeLock lock(path, FileChangeLock::Waiting::None);
        if (!lock.error())
            removeLeftoverWrites(encrypted);
    } else {
        removeLeftoverWritesIfUnlocked(path);
    }
    std::optional<CompactLines> lines;
    try {
        lines = m_store.adopt(readFile(m_store.path()));
    } catch (const ListLoadCancelled &) {
        // The window was closed while the list was read: it was not read whole.
        setReadFailed(true);
        return false;
    } catch (const UntrustedListError &error) {
        stopUntrusted(error);
    } catch (const KodeskrinError &error) {
        setReadFailed(true);
        if (m_state == State::Encrypted) {
            // What cannot be opened is not shown from an earlier reading either.
            forgetList();
            setState(State::Encrypted, damagedText(error.text()));
            throw KodeskrinError(m_problem);
        }
        throw;
    }
    setState(m_state);
    setReadFailed(false);
    if (!lines)
        return false;
    CompactLines shown = std::move(*lines);
    for (const ListChange &change : std::as_const(m_pending))
        applyLocally(change, shown);
    m_model->setLines(std::move(shown));
    watch();
    return true;
}

bool SharedPasswordList::openEncrypted(const QString &path, std::shared_ptr<ListKeys> seal)
{
    if (m_loading)
        return false;
    m_plainPath = path;
    m_seal = std::move(seal);
    return open(path);
}

void SharedPasswordList::lock()
{
    if ((m_state != State::Encrypted && m_state != State::Untrusted) || m_loading)
        return;
    if (m_state == State::Untrusted)
        m_pending.clear(); // nothing goes to a list that cannot be trusted
    // Changes kept in the window go to the file first; they are never dropped by a lock.
    if (!m_pending.isEmpty())
        commit(std::nullopt, false);
    m_seal.reset();
    forgetList();
    setState(State::Locked);
    prepareStore();
    setReadFailed(true);
    watch();
}

SecretBytes SharedPasswordList::encrypt(const QString &person, PersonKeyPair keys)
{
    if (m_state != State::Plain || m_loading || m_readFailed || m_plainPath.isEmpty())
        throw KodeskrinError(QStringLiteral("Passordlisten er ikke lest hel og blir ikke kryptert. Åpne den først "
                                            "(Fil > Åpne)."));
    checkFormOnDisk();
    if (!m_pending.isEmpty())
        commit(std::nullopt, false);
    SwitchedOn on = EncryptList(m_plainPath, EncryptedListPathBeside(m_plainPath), person, std::move(keys));
    // The list is encrypted now: whatever showing it anew meets, the recovery key goes back to be
    // printed.
    try {
        openEncrypted(m_plainPath, std::move(on.seal));
    } catch (const KodeskrinError &) {
    }
    return std::move(on.recoverySeed);
}

void SharedPasswordList::decrypt()
{
    if (m_state != State::Encrypted || m_loading || !m_seal)
        throw KodeskrinError(QStringLiteral("Passordlisten er ikke åpnet kryptert, og krypteringen er ikke slått av."));
    checkFormOnDisk();
    if (!m_pending.isEmpty())
        commit(std::nullopt, false);
    DecryptList(m_plainPath, EncryptedListPathBeside(m_plainPath), *m_seal);
    m_seal.reset();
    setState(State::Plain);
    open(m_plainPath);
}

void SharedPasswordList::save(const QString &path)
{
    if (path != m_plainPath && m_state != State::Plain)
        throw KodeskrinError(QStringLiteral("Den krypterte passordlisten lagres bare der den er."));
    m_plainPath = path;
    prepareStore();
    commit(std::nullopt, true);
    watch();
}

bool SharedPasswordList::needsWriteAtClose() const
{
    // A locked list, one in two forms, or one that cannot be trusted, is left as it is.
    if (m_state == State::Locked || m_state == State::BothForms || m_state == State::Untrusted)
        return false;
    if (!m_pending.isEmpty())
        return true;
    // A list that could not be read is never written over by what the window happens to show.
    if (m_readFailed)
        return false;
    return !m_store.inStepWithDisk();
}

int SharedPasswordList::append(const QStringList &texts, ListChange::LogAs logAs)
{
    return commit(ListChange::append(texts, logAs), false).value(0, -1);
}

bool SharedPasswordList::replace(int index, const QString &expected, const QString &text, ListChange::LogAs logAs)
{
    return commit(ListChange::replace(index, expected, text, logAs), false).value(0, -1) >= 0;
}

QList<int> SharedPasswordList::commit(const std::optional<ListChange> &added, bool rewriteWhole)
{
    {
        // Looking at the list's form may wait for another copy's switch: the window is not read
        // anew meanwhile.
        const QScopedValueRollback committing(m_committing, true);
        checkFormOnDisk();
    }
    QList<ListChange> changes = m_pending;
    if (added)
        changes.append(*added);
    const qsizetype shown = m_pending.size();

    // Deletions recorded by a transaction that then failed are not recorded again.
    const auto keepRecorded = [&] {
        for (qsizetype i = 0; i < shown; ++i)
            m_pending[i].logged = changes[i].logged;
    };
    ListCommit result;
    try {
        const QScopedValueRollback committing(m_committing, true);
        result = CommitWithLog(m_store, changes, shown, m_model->compactLines(), rewriteWhole, !m_readFailed);
    } catch (const UntrustedListError &error) {
        keepRecorded();
        stopUntrusted(error);
    } catch (const ListFileError &error) {
        keepRecorded();
        if (!added)
            throw;
        // The change stays in the window, where the user sees it, and goes to the file with the
        // next write that succeeds.
        m_pending.append(changes.last());
        if (added->kind == ListChange::Kind::Append)
            m_model->appendLines(added->texts);
        else if (added->index >= 0 && added->index < m_model->lineCount() &&
                 m_model->compactLines().holds(added->index, added->expected))
            m_model->setLine(added->index, added->texts.value(0));
        throw KodeskrinError(keptInWindowText(error.text()));
    } catch (const KodeskrinError &) {
        keepRecorded();
        throw;
    }

    m_pending.clear();
    setReadFailed(false);
    if (result.showAnew) {
        m_model->showLines(std::move(result.lines));
    } else if (added) {
        // The file held exactly what the window shows: the change lands where the window expects.
        if (added->kind == ListChange::Kind::Append)
            m_model->appendLines(added->texts);
        else
            m_model->setLine(added->index, added->texts.value(0));
    }
    for (qsizetype i = 0; i < changes.size(); ++i)
        if (result.landedAt.value(i) < 0)
            emit tell(changedElsewhereText(changes[i].index + 1));
    watch();
    return added ? QList<int>{result.landedAt.value(changes.size() - 1, -1)} : result.landedAt;
}

bool SharedPasswordList::refresh()
{
    if (m_loading || m_committing || m_refreshing || m_store.path().isEmpty() || m_state == State::Untrusted)
        return false;
    // Looking at the list's form may wait for another copy's switch, with the window running.
    const QScopedValueRollback refreshing(m_refreshing, true);
    if (followFormOnDisk())
        return true;
    if ((m_state != State::Plain && m_state != State::Encrypted) || !m_store.changedOnDisk())
        return false;
    // A list that has gone is shown as it was; the next change writes it anew.
    std::optional<CompactLines> lines;
    try {
        lines = m_store.adopt(readFile(m_store.path()));
    } catch (const ListLoadCancelled &) {
        return false;
    } catch (const UntrustedListError &error) {
        stopUntrusted(error);
    } catch (const KodeskrinError &error) {
        if (m_state == State::Encrypted) {
            // Tampered with or damaged: it is shown no longer and never written over.
            setReadFailed(true);
            forgetList();
            setState(State::Encrypted, damagedText(error.text()));
        }
        throw;
    }
    if (!lines)
        return false;
    setReadFailed(false);
    setState(m_state);
    showLines(std::move(*lines));
    return true;
}
