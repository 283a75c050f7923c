#pragma once
// A request for access to the encrypted list: a person without access leaves their name and public
// key as a small file in the data folder, beside the list, where a person with access finds it.
// Nothing in it is secret; whoever grants it first compares the key's fingerprint with the asker.
#include "env/errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct AccessRequest {
    QString name;         // user@domain, as the asker's program wrote it
    QByteArray publicKey; // 32 bytes
    qint64 askedAt = 0;   // seconds since 1970 (UTC)
    QString path;         // the request's file
};

// The request files' folder is the list's: "tilgang-<fingerprint>.foresporsel".
QString AccessRequestPath(const QString &dataFolder, const QByteArray &publicKey);
// Leaves a request for `name` with `publicKey` in `dataFolder` (a request of the same key is
// replaced). Throws KodeskrinError when PersonNameProblem refuses `name` or it cannot be written.
void WriteAccessRequest(const QString &dataFolder, const QString &name, const QByteArray &publicKey);
// The requests waiting in `dataFolder`, oldest first. Files that are not whole requests of this
// program are passed over; a name PersonNameProblem refuses is not, so that it can be shown as
// refused.
QList<AccessRequest> PendingAccessRequests(const QString &dataFolder);
// The waiting request of `publicKey`, if there is one.
std::optional<AccessRequest> PendingAccessRequest(const QString &dataFolder, const QByteArray &publicKey);
// Removes the request of `publicKey` (once access is given). No error when it is gone already.
void RemoveAccessRequest(const QString &dataFolder, const QByteArray &publicKey);
