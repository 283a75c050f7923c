/*
 * Wraps a store's commit with its logging: deletions are logged from a callback handed to the
 * commit, new and changed passwords from the positions it returns.
 */
#include "keeper/listtransaction.h"

#include "env/eventlog.h"
#include "keeper/passwordlog.h"

ListCommit CommitWithLog(PasswordListStore &store, QList<ListChange> &changes, qsizetype shown,
                         const CompactLines &shownLines, bool rewriteWhole, bool mayRecreate)
{
    const auto recordDeletions = [&changes](const QList<int> &landedAt) {
        for (qsizetype i = 0; i < changes.size(); ++i) {
            ListChange &change = changes[i];
            // A missing or negative position means the change did not land, and one logged in an
            // earlier try is passed over.
            if (change.logAs != ListChange::LogAs::Deleted || change.logged || landedAt.value(i, -1) < 0)
                continue;
            AppendPasswordDeletionLine(landedAt[i] + 1);
            // Set line by line, so a later append that throws leaves the earlier marks standing.
            change.logged = true;
        }
    };
    ListCommit result = store.commit(changes, shown, shownLines, rewriteWhole, mayRecreate, recordDeletions);
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const int at = result.landedAt.value(i, -1);
        if (at < 0)
            continue;
        // Positions count from 0 and the log from 1: position 4 is logged as 5.
        if (changes[i].logAs == ListChange::LogAs::NewPassword)
            WriteLogLine(PasswordChangeLogText(0, at + 1));
        else if (changes[i].logAs == ListChange::LogAs::ChangedPassword)
            WriteLogLine(PasswordChangeLogText(1, at + 1));
    }
    return result;
}
