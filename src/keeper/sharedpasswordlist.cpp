#include "keeper/sharedpasswordlist.h"

#include "env/busycursor.h"
#include "env/messages.h"
#include "env/textlines.h"
#include "keeper/listencryption.h"
#include "keeper/listtransaction.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"

#include <QEventLoop>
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

QString keptInWindowText(const QString &reason)
{
    return reason + QStringLiteral("\n\nEndringen er beholdt i vinduet og blir lagret i passordlisten ved neste "
                                   "lagring som lykkes.");
}

// The window does not open an encrypted list yet.
QString encryptedListText(const QString &plainPath)
{
    return QStringLiteral("Passordlisten er kryptert (\"%1\"). Vinduet kan ikke åpne en kryptert liste ennå; bruk "
                          "kodeskrin-cli med passfrasen din. Ingenting blir skrevet til passordlisten.")
        .arg(EncryptedListPathBeside(plainPath));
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
    if (!readsBesideTheWindow(path))
        return PasswordListStore::read(path);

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
            snapshot = PasswordListStore::read(path, &m_cancel);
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
      m_refreshTimer(new QTimer(this))
{
    // Several events come for one write (the new file, the rename, the lock file): one look at
    // the disk answers them all.
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        try {
            refresh();
        } catch (const std::exception &) {
            // A file that cannot be read just now is read at the next change or the next event.
        }
        watch();
    });
    const auto later = [this] { m_refreshTimer->start(g_refreshDelayMs); };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, later);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, later);
}

SharedPasswordList::~SharedPasswordList() = default;

void SharedPasswordList::watch()
{
    // A write renames a new file into place, which ends a watch on the old one: the folder is
    // watched for that, and the file anew after every change.
    const QString file = m_store.path();
    if (file.isEmpty())
        return;
    const QString folder = QFileInfo(file).absolutePath();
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

bool SharedPasswordList::open(const QString &path)
{
    if (m_loading)
        return false;
    m_store.setPath(path);
    watch();
    // The window does not open an encrypted list yet: it is left alone, and nothing the window
    // holds is written beside it as a new plain list.
    if (QFileInfo::exists(EncryptedListPathBeside(path))) {
        setReadFailed(true);
        throw KodeskrinError(encryptedListText(path));
    }
    // What a save killed in the middle left beside the list (a whole copy of it) goes now, unless
    // another copy is changing the list this very moment.
    removeLeftoverWritesIfUnlocked(path);
    std::optional<CompactLines> lines;
    try {
        lines = m_store.adopt(readFile(path));
    } catch (const ListLoadCancelled &) {
        // The window was closed while the list was read: it was not read whole.
        setReadFailed(true);
        return false;
    } catch (const KodeskrinError &) {
        setReadFailed(true);
        throw;
    }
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

void SharedPasswordList::save(const QString &path)
{
    m_store.setPath(path);
    commit(std::nullopt, true);
    watch();
}

bool SharedPasswordList::needsWriteAtClose() const
{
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
    // Refused outright, not kept in the window: no plain list is ever made beside an encrypted one.
    if (QFileInfo::exists(EncryptedListPathBeside(m_store.path())))
        throw KodeskrinError(encryptedListText(m_store.path()));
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
            ShowErrorBox(changedElsewhereText(changes[i].index + 1));
    watch();
    return added ? QList<int>{result.landedAt.value(changes.size() - 1, -1)} : result.landedAt;
}

bool SharedPasswordList::refresh()
{
    if (m_loading || m_committing || m_store.path().isEmpty() || !m_store.changedOnDisk())
        return false;
    // A list that has gone is shown as it was; the next change writes it anew.
    std::optional<CompactLines> lines;
    try {
        lines = m_store.adopt(readFile(m_store.path()));
    } catch (const ListLoadCancelled &) {
        return false;
    }
    if (!lines)
        return false;
    setReadFailed(false);
    showLines(std::move(*lines));
    return true;
}
