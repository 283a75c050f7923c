#pragma once
// A change of the list as a user makes it, from a window or from the command line: one
// transaction under the list file's lock, and the log lines that go with it. A deletion is
// recorded in the log file before the list is written, once its line is known to hold what the
// user deleted; when the log cannot be written the list stays as it was. A new or changed password
// is logged once it is in the file.
#include "keeper/passwordliststore.h"

// Commits `changes` to `store` as PasswordListStore::commit does and logs them. Each deletion whose
// line was written to the log is marked `logged` in `changes`, also when the transaction then
// fails, so that it is not recorded twice when the change is tried again.
ListCommit CommitWithLog(PasswordListStore &store, QList<ListChange> &changes, qsizetype shown,
                         const CompactLines &shownLines, bool rewriteWhole, bool mayRecreate = true);
