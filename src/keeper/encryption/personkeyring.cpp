#include "keeper/encryption/personkeyring.h"

#include "env/errors.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>
#include <sodium.h>

namespace {

// An account no key is ever kept under: reading it tells whether the keyring answers, without
// making it unlock anything.
const QString probeAccount = QStringLiteral("(tilgjengelig?)");

// Long enough for the keyring to start on demand; a keyring that has not answered by then is
// treated as absent.
constexpr int probeTimeoutMs = 10'000;
// Reading and storing may make the keyring ask the user to unlock it in its own window; D-Bus gives
// up on a silent service after 25 seconds, and this wait a little later still.
constexpr int operationTimeoutMs = 30'000;

struct JobOutcome {
    bool answered = false; // false: no answer before the wait gave up
    QKeychain::Error error = QKeychain::NoError;
    QByteArray data; // what a read found
};

// Wipes the bytes where they are, without detaching: a copy that shares them (the one a job holds)
// is wiped with them.
void wipeInPlace(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(const_cast<char *>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

JobOutcome runJob(QKeychain::Job *job, const QString &account, int timeoutMs)
{
    // The job deletes itself once finished, also when this wait has given up on it: the keyring
    // library still refers to it until it answers.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    JobOutcome outcome;
    QEventLoop loop;
    // Connected to the loop, so that a job that answers after the wait has ended reaches nothing.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &loop](QKeychain::Job *done) {
        outcome.answered = true;
        outcome.error = done->error();
        if (const auto *read = qobject_cast<const QKeychain::ReadPasswordJob *>(done))
            outcome.data = read->binaryData();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome;
}

bool keyringAnswered(const JobOutcome &outcome)
{
    return outcome.answered && (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound);
}

QString unavailableReason(const JobOutcome &outcome)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return QStringLiteral("Denne maskinen har ingen nøkkelring å huske nøkkelen i: skrivebordsøkten har "
                              "ingen D-Bus-forbindelse, så ingen Secret Service kan nås.");
    if (!outcome.answered)
        return QStringLiteral("Nøkkelringen på denne maskinen svarer ikke.");
    if (outcome.error == QKeychain::AccessDenied || outcome.error == QKeychain::AccessDeniedByUser)
        return QStringLiteral("Nøkkelringen på denne maskinen er låst, eller den nektet tilgang.");
    return QStringLiteral("Ingen nøkkelring (Secret Service) svarer på denne maskinen.");
}

} // namespace

KeyringState PersonKeyringState()
{
    const JobOutcome outcome =
        runJob(new QKeychain::ReadPasswordJob(PersonKeyringService()), probeAccount, probeTimeoutMs);
    if (keyringAnswered(outcome))
        return {true, QString()};
    return {false, unavailableReason(outcome)};
}

void RememberPersonKey(const PersonKeyPair &keys)
{
    if (keys.publicKey.size() != crypto_box_PUBLICKEYBYTES || keys.secretKey.size() != crypto_box_SECRETKEYBYTES)
        throw KodeskrinError(QStringLiteral("Nøkkelen kunne ikke huskes på denne maskinen: den er ikke hel."));
    // QtKeychain takes the secret as a QByteArray; the job shares this one, and both are wiped below.
    QByteArray secret(reinterpret_cast<const char *>(keys.secretKey.data()),
                      static_cast<qsizetype>(keys.secretKey.size()));
    auto *job = new QKeychain::WritePasswordJob(PersonKeyringService());
    job->setBinaryData(secret);
    const JobOutcome outcome = runJob(job, PersonKeyringAccount(keys.publicKey), operationTimeoutMs);
    // Wiped also when the wait gave up: a job that starts later stores zeros, which are never taken
    // for this key (RememberedPersonKey checks the secret half against the public one).
    wipeInPlace(secret);
    if (!outcome.answered || outcome.error != QKeychain::NoError)
        throw KodeskrinError(
            QStringLiteral("Nøkkelen kunne ikke huskes på denne maskinen. %1").arg(unavailableReason(outcome)));
}

std::optional<PersonKeyPair> RememberedPersonKey(const QByteArray &publicKey)
{
    if (publicKey.size() != crypto_box_PUBLICKEYBYTES)
        return std::nullopt;
    JobOutcome outcome = runJob(new QKeychain::ReadPasswordJob(PersonKeyringService()), PersonKeyringAccount(publicKey),
                                operationTimeoutMs);
    if (!outcome.answered || outcome.error != QKeychain::NoError) {
        wipeInPlace(outcome.data);
        return std::nullopt;
    }
    std::optional<PersonKeyPair> keys =
        PersonKeyFromSecretHalf(publicKey, reinterpret_cast<const unsigned char *>(outcome.data.constData()),
                                static_cast<std::size_t>(outcome.data.size()));
    wipeInPlace(outcome.data);
    return keys;
}

void ForgetPersonKey(const QByteArray &publicKey)
{
    const JobOutcome outcome = runJob(new QKeychain::DeletePasswordJob(PersonKeyringService()),
                                      PersonKeyringAccount(publicKey), operationTimeoutMs);
    if (!keyringAnswered(outcome))
        throw KodeskrinError(
            QStringLiteral("Nøkkelen kunne ikke glemmes på denne maskinen. %1").arg(unavailableReason(outcome)));
}
