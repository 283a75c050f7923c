/*
 * Writes, finds and removes the small text files by which a person asks for access to the list.
 * AccessRequestPath makes a file's name from the public key, and writing, looking up and removing
 * one request all go by that name. Both ways of finding requests go through readRequest, which
 * gives nothing unless the file's fields and its name agree.
 */
#include "keeper/encryption/accessrequest.h"

#include "env/textlines.h"
#include "keeper/encryption/personkey.h"
#include "keeper/encryption/personname.h"
#include "platform/atomicwrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QByteArray FirstLine = QByteArrayLiteral("Kodeskrin tilgangsforespørsel 1");
// A request is a few lines; a larger file is not one.
constexpr qint64 LargestRequest = 4096;

// A name that can be shown at all: one line without control characters. Whether it can be given
// access is PersonNameProblem's to say, where the requests are shown.
bool plausibleName(const QString &name)
{
    if (name.isEmpty() || name.size() > 256)
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

std::optional<AccessRequest> readRequest(const QString &path)
{
    QFile file(path);
    // The size is looked at before the file is opened, so that a large file with a fitting name is
    // not read into memory.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() > LargestRequest || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A file as WriteAccessRequest leaves it splits into five pieces, the last one empty after the
    // closing line feed; four are enough when that line feed is missing.
    if (lines.size() < 4 || lines.at(0) != FirstLine)
        return std::nullopt;
    AccessRequest request;
    request.path = path;
    // The fields may come in any order, unknown lines are passed over, and the last of a repeated
    // field counts. Bad base64 gives an empty key, which the length check below refuses; a time
    // that is not a number becomes 0.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.startsWith("navn="))
            request.name = QString::fromUtf8(line.mid(5));
        else if (line.startsWith("nokkel="))
            request.publicKey = QByteArray::fromBase64(line.mid(7), QByteArray::AbortOnBase64DecodingErrors);
        else if (line.startsWith("tid="))
            request.askedAt = line.mid(4).toLongLong();
    }
    // The file's name must be the key's, so that one key has one request.
    if (!plausibleName(request.name) || request.publicKey.size() != 32 ||
        QFileInfo(path).fileName() != QFileInfo(AccessRequestPath(QString(), request.publicKey)).fileName())
        return std::nullopt;
    return request;
}

} // namespace

QString AccessRequestPath(const QString &dataFolder, const QByteArray &publicKey)
{
    return QDir(dataFolder).filePath(QStringLiteral("tilgang-%1.foresporsel").arg(CompactKeyFingerprint(publicKey)));
}

void WriteAccessRequest(const QString &dataFolder, const QString &name, const QByteArray &publicKey)
{
    if (const QString problem = PersonNameProblem(name); !problem.isEmpty())
        throw KodeskrinError(
            QStringLiteral("Kan ikke be om tilgang som «%1»: %2").arg(VisiblePersonName(name).left(80), problem));
    QByteArray bytes = FirstLine + '\n';
    bytes += "navn=" + name.toUtf8() + '\n';
    bytes += "nokkel=" + publicKey.toBase64() + '\n';
    bytes += "tid=" + QByteArray::number(QDateTime::currentSecsSinceEpoch()) + '\n';
    const QString path = AccessRequestPath(dataFolder, publicKey);
    // Written with the folder group's rights, since it is the others sharing the folder who must
    // read it.
    if (const int error = writeWholeFile(path, bytes, FilePrivacy::FolderGroup))
        throw KodeskrinError(fileCreateErrorText(path, error));
}

QList<AccessRequest> PendingAccessRequests(const QString &dataFolder)
{
    QList<AccessRequest> requests;
    const QStringList names = QDir(dataFolder).entryList({QStringLiteral("tilgang-*.foresporsel")}, QDir::Files);
    for (const QString &name : names)
        if (std::optional<AccessRequest> request = readRequest(QDir(dataFolder).filePath(name)))
            requests.append(std::move(*request));
    // Times are whole seconds, so two can be equal; those keep the order of the folder listing.
    std::stable_sort(requests.begin(), requests.end(),
                     [](const AccessRequest &a, const AccessRequest &b) { return a.askedAt < b.askedAt; });
    return requests;
}

std::optional<AccessRequest> PendingAccessRequest(const QString &dataFolder, const QByteArray &publicKey)
{
    std::optional<AccessRequest> request = readRequest(AccessRequestPath(dataFolder, publicKey));
    // The file's name holds only the key's fingerprint, so another key with the same fingerprint
    // would pass readRequest; the whole key decides here.
    if (request && request->publicKey != publicKey)
        return std::nullopt;
    return request;
}

void RemoveAccessRequest(const QString &dataFolder, const QByteArray &publicKey)
{
    QFile::remove(AccessRequestPath(dataFolder, publicKey));
}
