#include "cli/clicommands.h"

#include "cli/clifailure.h"
#include "cli/listaccess.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "env/errors.h"
#include "env/scrambler.h"
#include "keeper/listencryption.h"
#include "keeper/listtransaction.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/passwordlog.h"
#include "keeper/personkeyfile.h"
#include "keeper/phonetic.h"
#include "keeper/recoverykey.h"
#include "keeper/reservation.h"
#include "keeper/strength.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>

namespace {

CliFailure wrongUse(const QString &text)
{
    return CliFailure(ExitStatus::WrongUse, text + QStringLiteral(" (se kodeskrin-cli --help)"));
}

// How many operands each command takes.
const std::map<QString, int> &commandOperands()
{
    static const std::map<QString, int> operands{
        {QStringLiteral("vis"), 1},       {QStringLiteral("liste"), 0},  {QStringLiteral("ny"), 0},
        {QStringLiteral("endre"), 1},     {QStringLiteral("slett"), 1},  {QStringLiteral("reserver"), 1},
        {QStringLiteral("fonetisk"), 1},  {QStringLiteral("styrke"), 0}, {QStringLiteral("krypter"), 0},
        {QStringLiteral("dekrypter"), 0}, {QStringLiteral("nokkel"), 0},
    };
    return operands;
}

// "-3" is a (wrong) number, not a switch.
bool looksLikeSwitch(const QString &argument)
{
    static const QRegularExpression negativeNumber(QStringLiteral("^-[0-9]+$"));
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-')) && !negativeNumber.match(argument).hasMatch();
}

// The whole number `text` as typed (digits only, any length), or -1 when it is not one. A number
// too large for 63 bits counts as the largest, which is past the end of any list.
qint64 wholeNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return -1;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : std::numeric_limits<qint64>::max();
}

// The number of a password as given on the command line: from 1. A text that is not one, 0 and
// negative numbers are wrong use.
qint64 passwordNumber(const QString &text)
{
    const qint64 number = wholeNumber(text.startsWith(QLatin1Char('-')) ? text.mid(1) : text);
    if (number < 0)
        throw wrongUse(QStringLiteral("«%1» er ikke et passordnummer: det skal være et helt tall fra 1.").arg(text));
    if (number == 0 || text.startsWith(QLatin1Char('-')))
        throw wrongUse(QStringLiteral("Passord nr. %1 finnes ikke: numrene begynner på 1.").arg(text));
    return number;
}

CliSecretSources secretsOf(const CliRequest &request) { return {request.passphraseFd, request.recoveryKeyFd}; }

// The list as it is on disk now, adopted by `store`, which `access` points at it.
CompactLines readList(const ListAccess &access, PasswordListStore &store)
{
    access.prepare(store);
    try {
        std::optional<CompactLines> lines =
            store.adopt(PasswordListStore::read(store.path(), nullptr, access.seal.get()));
        return lines ? std::move(*lines) : CompactLines();
    } catch (const KodeskrinError &error) {
        throw CliFailure(ExitStatus::ListUnavailable, error.text());
    }
}

QString noSuchLineText(const QString &given, qsizetype lineCount, const QString &path)
{
    const QString count = lineCount == 0 && !QFileInfo::exists(path)
                              ? QStringLiteral("0 passord (filen \"%1\" finnes ikke)").arg(path)
                              : QStringLiteral("%1 passord").arg(lineCount);
    return QStringLiteral("Passord nr. %1 finnes ikke: listen har %2.").arg(given, count);
}

// The index in `lines` of the password numbered `given` on the command line, or NoSuchLine.
qsizetype indexOf(const QString &given, const CompactLines &lines, const QString &path)
{
    const qint64 number = passwordNumber(given);
    if (number > lines.size())
        throw CliFailure(ExitStatus::NoSuchLine, noSuchLineText(given, lines.size(), path));
    return static_cast<qsizetype>(number - 1);
}

// A text that would split its line in the list file is refused before anything is locked; the
// message names the place, never the character.
void checkStorable(const QString &text)
{
    if (const qsizetype bad = FirstPositionStoredAsLineBreak(text); bad >= 0)
        throw CliFailure(ExitStatus::WrongUse,
                         QStringLiteral("Tegnet på plass %1 ville bli et linjeskift i passordlisten og kan ikke "
                                        "lagres. Ingenting er endret.")
                             .arg(bad + 1));
}

// One change as the window makes it: under the list's lock, with the window's log lines.
ListCommit commit(PasswordListStore &store, ListChange change, const CompactLines &known, bool mayRecreate)
{
    QList<ListChange> changes{std::move(change)};
    try {
        return CommitWithLog(store, changes, 0, known, false, mayRecreate);
    } catch (const KodeskrinError &error) {
        // A deletion is in the log before the list is written: when the write then fails, the user
        // must hear that the log says more than the list.
        const QString fate = changes.first().logged
                                 ? QStringLiteral(" Slettingen står i loggen, men passordlisten er ikke endret.")
                                 : QStringLiteral(" Ingenting er endret.");
        throw CliFailure(ExitStatus::ListUnavailable, error.text() + fate);
    }
}

QByteArray line(const QString &text) { return text.toUtf8() + '\n'; }

// Password `given` as it is on disk now; only that line is made, however long the list.
QString passwordAt(const QString &given, const CliRequest &request)
{
    const qint64 number = passwordNumber(given);
    const ListAccess access = OpenListAccess(secretsOf(request));
    const QString &path = access.path;
    PasswordLineLookup found;
    try {
        found = PasswordListStore::readLine(path, static_cast<qsizetype>(std::min<qint64>(number - 1, PTRDIFF_MAX)),
                                            access.seal.get());
    } catch (const KodeskrinError &error) {
        throw CliFailure(ExitStatus::ListUnavailable, error.text());
    }
    if (!found.line) {
        throw CliFailure(ExitStatus::NoSuchLine, noSuchLineText(given, found.lineCount, path));
    }
    return *found.line;
}

void show(const CliRequest &request, StandardOutput &out)
{
    out.write(line(passwordAt(request.operands.at(0), request)));
}

void list(const CliRequest &request, StandardOutput &out)
{
    PasswordListStore store;
    const CompactLines lines = readList(OpenListAccess(secretsOf(request)), store);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray row = QByteArray::number(i + 1);
        row += '\t';
        row += lines.view(i).toUtf8();
        row += '\n';
        out.write(row);
    }
}

void add(const CliRequest &request, StandardOutput &out)
{
    const ListAccess access = OpenListAccess(secretsOf(request));
    const QString text = ReadPassword(true);
    checkStorable(text);
    PasswordListStore store;
    access.prepare(store);
    // A list that is not there yet is made with this first password, as the window makes it.
    const ListCommit result =
        commit(store, ListChange::append({text}, ListChange::LogAs::NewPassword), CompactLines(), true);
    out.write(line(QString::number(result.landedAt.value(0) + 1)));
}

// Puts `text` in place of password `number` if that line still holds what was read at first.
void replaceLine(PasswordListStore &store, const CompactLines &lines, qsizetype index, const QString &text,
                 ListChange::LogAs logAs)
{
    const QString expected = lines.line(index);
    const ListCommit result = commit(store, ListChange::replace(int(index), expected, text, logAs), lines, false);
    if (result.landedAt.value(0, -1) < 0)
        throw CliFailure(ExitStatus::NoSuchLine,
                         QStringLiteral("Passord nr. %1 er endret av en annen siden det ble lest. Endringen er "
                                        "ikke lagret.")
                             .arg(index + 1));
}

void change(const CliRequest &request, StandardOutput &)
{
    passwordNumber(request.operands.at(0));
    PasswordListStore store;
    const CompactLines lines = readList(OpenListAccess(secretsOf(request)), store);
    const qsizetype index = indexOf(request.operands.at(0), lines, store.path());
    const QString text = ReadPassword(true);
    checkStorable(text);
    // As in the window, only a text that differs is logged.
    const bool differs = !lines.holds(index, text);
    replaceLine(store, lines, index, text, differs ? ListChange::LogAs::ChangedPassword : ListChange::LogAs::Nothing);
}

void blank(const CliRequest &request, StandardOutput &)
{
    const qint64 number = passwordNumber(request.operands.at(0));
    PasswordListStore store;
    const CompactLines lines = readList(OpenListAccess(secretsOf(request)), store);
    const qsizetype index = indexOf(request.operands.at(0), lines, store.path());
    if (!request.yes) {
        if (!InputIsTerminal())
            throw wrongUse(
                QStringLiteral("Passord nr. %1 er ikke slettet: gi --ja for å slette uten å bli spurt.").arg(number));
        if (!AskYesNo(QStringLiteral("Vil du virkelig slette passord nr.: %1 ?").arg(number))) {
            std::fputs(QStringLiteral("Passord nr. %1 er ikke slettet.\n").arg(number).toUtf8().constData(), stderr);
            return;
        }
    }
    replaceLine(store, lines, index, QStringLiteral("--"), ListChange::LogAs::Deleted);
}

void reserve(const CliRequest &request, StandardOutput &out)
{
    const QString &given = request.operands.at(0);
    const qint64 count = wholeNumber(given);
    if (count < 0 || count > MaximumReservedCount)
        throw wrongUse(QStringLiteral("Antall reserverte passord må være et tall fra 0 til %1. Ingen passord er "
                                      "reservert.")
                           .arg(MaximumReservedCount));
    if (count == 0)
        return;
    checkStorable(request.placeholder);
    PasswordListStore store;
    OpenListAccess(secretsOf(request)).prepare(store);
    const ListCommit result =
        commit(store, ListChange::append(QStringList(int(count), request.placeholder)), CompactLines(), true);
    const int first = result.landedAt.value(0) + 1;
    out.write(line(QStringLiteral("%1 %2").arg(first).arg(first + count - 1)));
}

void spell(const CliRequest &request, StandardOutput &out)
{
    // The window shows the text and an empty line before the spelling; here only the spelling.
    for (const QString &row : PhoneticLines(passwordAt(request.operands.at(0), request)).mid(2))
        out.write(line(row));
}

void strength(const CliRequest &, StandardOutput &out)
{
    const PasswordStrength marks = CheckPasswordStrength(ReadPassword(false));
    const auto mark = [&out](const char *name, bool set) {
        out.write(line(QString::fromUtf8(name) + QStringLiteral(": ") +
                       (set ? QStringLiteral("ja") : QStringLiteral("nei"))));
    };
    // The window's five marks, in its order.
    mark("små bokstaver", marks.lowerCase);
    mark("store bokstaver", marks.upperCase);
    mark("spesialtegn", marks.special);
    mark("tall", marks.digit);
    mark(">= 8 tegn", marks.length);
}

void encrypt(const CliRequest &request, StandardOutput &out)
{
    const QString plain = PasswordListPath();
    const QString encrypted = EncryptedListPath();
    if (const ListForm form = ListFormOnDisk(plain, encrypted); form != ListForm::Plain && form != ListForm::None) {
        // Both forms, or already encrypted: the access says which.
        OpenListAccess(secretsOf(request));
        throw wrongUse(QStringLiteral("Passordlisten er kryptert allerede."));
    }
    PersonKeyPair keys = PersonKeysFor(secretsOf(request));
    SwitchedOn on;
    try {
        on = EncryptList(plain, encrypted, PasswordLogUser(), std::move(keys));
    } catch (const KodeskrinError &error) {
        throw CliFailure(ExitStatus::ListUnavailable, error.text());
    }
    std::fputs(QStringLiteral("Passordlisten er kryptert. Den ukrypterte filen er slettet, men innholdet kan "
                              "fortsatt finnes på disken til det blir skrevet over.\n"
                              "Gjenopprettingsnøkkelen står på standard ut og vises bare denne ene gangen: "
                              "skriv den ut eller skriv den ned, og ta vare på den. Den åpner listen om alle "
                              "nøklene går tapt.\n")
                   .toUtf8()
                   .constData(),
               stderr);
    out.write(line(RecoveryKeyGroups(on.recoverySeed).join(QLatin1Char(' '))));
}

void decrypt(const CliRequest &request, StandardOutput &)
{
    const ListAccess access = OpenListAccess(secretsOf(request));
    if (!access.seal)
        throw wrongUse(QStringLiteral("Passordlisten er ikke kryptert."));
    try {
        DecryptList(access.plainPath, access.path, *access.seal);
    } catch (const KodeskrinError &error) {
        throw CliFailure(ExitStatus::ListUnavailable, error.text());
    }
    std::fputs(QStringLiteral("Krypteringen er slått av. Den krypterte filen er slettet, men innholdet kan fortsatt "
                              "finnes på disken til det blir skrevet over.\n")
                   .toUtf8()
                   .constData(),
               stderr);
}

void showKey(const CliRequest &request, StandardOutput &out)
{
    QByteArray key;
    try {
        key = HasPersonKey() ? PersonPublicKey() : PersonKeysFor(secretsOf(request)).publicKey;
    } catch (const PersonKeyError &error) {
        throw CliFailure(ExitStatus::Encrypted, error.text());
    } catch (const KodeskrinError &error) {
        throw CliFailure(ExitStatus::Encrypted, error.text());
    }
    out.write(key.toBase64() + '\n');
    std::fputs(QStringLiteral("Fingeravtrykk: %1\n").arg(KeyFingerprint(key)).toUtf8().constData(), stderr);
}

} // namespace

CliRequest ParseCliArguments(const QStringList &arguments)
{
    CliRequest request;
    request.placeholder = DefaultReservedText();
    QStringList words;
    const auto valueOf = [&arguments](qsizetype &i) {
        if (i + 1 >= arguments.size())
            throw wrongUse(QStringLiteral("Valget %1 mangler en verdi.").arg(arguments.at(i)));
        return arguments.at(++i);
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help")) {
            request.what = CliRequest::What::ShowUsage;
            return request;
        }
        if (argument == QLatin1String("--version")) {
            request.what = CliRequest::What::ShowVersion;
            return request;
        }
        if (argument == QLatin1String("--user")) {
            request.user = valueOf(i);
        } else if (argument == QLatin1String("--ja")) {
            request.yes = true;
        } else if (argument == QLatin1String("--tekst")) {
            request.placeholder = valueOf(i);
        } else if (argument == QLatin1String("--vent")) {
            const QString value = valueOf(i);
            const qint64 seconds = wholeNumber(value);
            if (seconds < 0 || seconds > 24 * 3600)
                throw wrongUse(QStringLiteral("--vent tar et antall sekunder fra 0 til 86400, ikke «%1».").arg(value));
            request.waitSeconds = static_cast<int>(seconds);
        } else if (argument == QLatin1String("--passfrase-fd") ||
                   argument == QLatin1String("--gjenopprettingsnokkel-fd")) {
            const QString value = valueOf(i);
            const qint64 fd = wholeNumber(value);
            if (fd < 0 || fd > 1023)
                throw wrongUse(QStringLiteral("%1 tar et filnummer, ikke «%2».").arg(argument, value));
            (argument == QLatin1String("--passfrase-fd") ? request.passphraseFd : request.recoveryKeyFd) =
                static_cast<int>(fd);
        } else if (looksLikeSwitch(argument)) {
            throw wrongUse(QStringLiteral("Ukjent valg «%1».").arg(argument));
        } else {
            words.append(argument);
        }
    }
    if (words.isEmpty())
        throw wrongUse(QStringLiteral("Ingen kommando er gitt."));
    request.command = words.takeFirst();
    const auto operands = commandOperands().find(request.command);
    if (operands == commandOperands().end())
        throw wrongUse(QStringLiteral("Ukjent kommando."));
    if (request.command == QLatin1String("ny") && !words.isEmpty())
        throw wrongUse(QStringLiteral("ny tar ikke passordet fra kommandolinjen, der andre brukere kan se det: gi "
                                      "det på standard inn."));
    if (words.size() < operands->second)
        throw wrongUse(QStringLiteral("Kommandoen %1 mangler et argument.").arg(request.command));
    if (words.size() > operands->second)
        // The extra word is not repeated: it may be a password given where it should not be.
        throw wrongUse(operands->second == 0
                           ? QStringLiteral("Kommandoen %1 tar ingen argumenter.").arg(request.command)
                           : QStringLiteral("Kommandoen %1 tar ett argument.").arg(request.command));
    request.operands = words;
    return request;
}

void RunCliCommand(const CliRequest &request, StandardOutput &out)
{
    static const std::map<QString, std::function<void(const CliRequest &, StandardOutput &)>> commands{
        {QStringLiteral("vis"), show},        {QStringLiteral("liste"), list},
        {QStringLiteral("ny"), add},          {QStringLiteral("endre"), change},
        {QStringLiteral("slett"), blank},     {QStringLiteral("reserver"), reserve},
        {QStringLiteral("fonetisk"), spell},  {QStringLiteral("styrke"), strength},
        {QStringLiteral("krypter"), encrypt}, {QStringLiteral("dekrypter"), decrypt},
        {QStringLiteral("nokkel"), showKey},
    };
    commands.at(request.command)(request, out);
    out.flush();
}
