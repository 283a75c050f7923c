/*
 * Turns the words of a command line into a CliRequest and carries it out on the password list, its
 * encryption or the data folder. ParseCliArguments sorts switches from operands and checks the
 * operand count against the command table; RunCliCommand finds the command in the same table,
 * calls its function and flushes the output. The functions that need the list get its paths and
 * seal from OpenListAccess, and changes to lines are committed through a PasswordListStore. Errors
 * from the layers below are turned into a CliFailure with an exit status. Results go to standard
 * output, while notes and warnings go to standard error, so a script can read the first alone.
 */
#include "cli/clicommands.h"

#include "cli/clifailure.h"
#include "cli/listaccess.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "env/errors.h"
#include "env/scrambler.h"
#include "env/settings.h"
#include "keeper/datafolder.h"
#include "keeper/encryption/accessrequest.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/listpersons.h"
#include "keeper/encryption/personkeyfile.h"
#include "keeper/encryption/personname.h"
#include "keeper/encryption/recoverykey.h"
#include "keeper/listtransaction.h"
#include "keeper/passwordgenerator.h"
#include "keeper/passwordimport.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordliststore.h"
#include "keeper/passwordlog.h"
#include "keeper/phonetic.h"
#include "keeper/reservation.h"
#include "keeper/strength.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>

namespace {

// Makes the failure but leaves the throwing to the caller, so that each place where control ends
// shows a throw of its own.
CliFailure wrongUse(const QString &text)
{
    return CliFailure(ExitStatus::WrongUse, text + QStringLiteral(" (se kodeskrin-cli --help)"));
}

// "-3" is a (wrong) number, not a switch.
bool looksLikeSwitch(const QString &argument)
{
    // With "-3" let through as an operand, passwordNumber can answer that no such password exists
    // instead of an unknown switch being reported. A lone "-" is no switch either, because of the
    // size test: importer takes it as standard input.
    static const QRegularExpression negativeNumber(QStringLiteral("^-[0-9]+$"));
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-')) && !negativeNumber.match(argument).hasMatch();
}

// The whole number `text` as typed (digits only, any length), or -1 when it is not one. A number
// too large for 63 bits counts as the largest, which is past the end of any list.
qint64 wholeNumber(const QString &text)
{
    // The pattern decides what counts as a number, since toLongLong alone would also accept
    // surrounding spaces. An empty text and "-3" both fail it and give -1.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return -1;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Digits alone can fail to convert only by being too large: 9223372036854775808 is one past
    // the largest value and comes back as 9223372036854775807.
    return ok ? value : std::numeric_limits<qint64>::max();
}

// The number of a password as given on the command line: from 1. A text that is not one, 0 and
// negative numbers are wrong use.
qint64 passwordNumber(const QString &text)
{
    // The minus sign is dropped for the first test, so that "-3" and "abc" get different messages:
    // "-3" becomes 3 and is refused further down for its sign, while "abc" gives -1 and is refused
    // as no number.
    const qint64 number = wholeNumber(text.startsWith(QLatin1Char('-')) ? text.mid(1) : text);
    if (number < 0)
        throw wrongUse(QStringLiteral("«%1» er ikke et passordnummer: det skal være et helt tall fra 1.").arg(text));
    if (number == 0 || text.startsWith(QLatin1Char('-')))
        throw wrongUse(QStringLiteral("Passord nr. %1 finnes ikke: numrene begynner på 1.").arg(text));
    // From here on the number is at least 1, so number - 1 is a valid index from below; the
    // callers have the upper end left to check.
    return number;
}

CliSecretSources secretsOf(const CliRequest &request) { return {request.passphraseFd, request.recoveryKeyFd}; }

// The list as it is on disk now, adopted by `store`, which `access` points at it.
CompactLines readList(const ListAccess &access, PasswordListStore &store)
{
    // prepare comes before the read because the read takes its path from the store. The seal is
    // null for a list that is not encrypted.
    access.prepare(store);
    try {
        std::optional<CompactLines> lines =
            store.adopt(PasswordListStore::read(store.path(), nullptr, access.seal.get()));
        // When adopt hands back no lines the result is an empty list, so that callers need no case
        // of their own for it.
        return lines ? std::move(*lines) : CompactLines();
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable), error.text());
    }
}

QString noSuchLineText(const QString &given, qsizetype lineCount, const QString &path)
{
    // An empty list whose file is missing is reported with the path, which shows a user with the
    // wrong data folder where the program looked. The number is repeated as it was typed, so one
    // that wholeNumber capped still reads as the user wrote it.
    const QString count = lineCount == 0 && !QFileInfo::exists(path)
                              ? QStringLiteral("0 passord (filen \"%1\" finnes ikke)").arg(path)
                              : QStringLiteral("%1 passord").arg(lineCount);
    return QStringLiteral("Passord nr. %1 finnes ikke: listen har %2.").arg(given, count);
}

// The index in `lines` of password `number` (as passwordNumber read it from `given`), or NoSuchLine.
qsizetype indexOf(qint64 number, const QString &given, const CompactLines &lines, const QString &path)
{
    // Compared before the cast, while both are still wide enough: the number may be the 63-bit
    // maximum. With 3 lines, number 3 gives index 2 and number 4 is refused.
    if (number > lines.size())
        throw CliFailure(ExitStatus::NoSuchLine, noSuchLineText(given, lines.size(), path));
    return static_cast<qsizetype>(number - 1);
}

// A text that would split its line in the list file is refused before anything is locked; the
// message names the place, never the character.
void checkStorable(const QString &text)
{
    try {
        CheckStorableText(text);
    } catch (const UnstorableTextError &error) {
        throw CliFailure(ExitStatus::WrongUse, error.text() + QStringLiteral(" Ingenting er endret."));
    }
}

// One change as the window makes it: under the list's lock, with the window's log lines.
ListCommit commit(PasswordListStore &store, ListChange change, const CompactLines &known, bool mayRecreate)
{
    // Declared outside the try block because the handler reads the `logged` mark of the change
    // after CommitWithLog has failed.
    QList<ListChange> changes{std::move(change)};
    try {
        // mayRecreate is true for appends, which may start a new list file, and false for a
        // replacement, which makes sense only in a list that was there to be read.
        return CommitWithLog(store, changes, 0, known, false, mayRecreate);
    } catch (const KodeskrinError &error) {
        // A deletion is in the log before the list is written: when the write then fails, the user
        // must hear that the log says more than the list.
        const QString fate = changes.first().logged
                                 ? QStringLiteral(" Slettingen står i loggen, men passordlisten er ikke endret.")
                                 : QStringLiteral(" Ingenting er endret.");
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable), error.text() + fate);
    }
}

QByteArray line(const QString &text) { return text.toUtf8() + '\n'; }

// Password `given` as it is on disk now; only that line is made, however long the list.
QString passwordAt(const QString &given, const CliRequest &request)
{
    // The number is checked before the list is opened, so a mistyped one is refused without the
    // secrets being used.
    const qint64 number = passwordNumber(given);
    const ListAccess access = OpenListAccess(secretsOf(request));
    const QString &path = access.path;
    PasswordLineLookup found;
    try {
        // The cap matters where qsizetype has 32 bits: number 5000000000 would otherwise wrap to
        // some index inside the list and show the wrong password. Capped, it lies past the end and
        // is reported as missing.
        found = PasswordListStore::readLine(path, static_cast<qsizetype>(std::min<qint64>(number - 1, PTRDIFF_MAX)),
                                            access.seal.get());
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable), error.text());
    }
    if (!found.line) {
        // The lookup brings the line count along with the missing line, so the message needs no
        // second read.
        throw CliFailure(ExitStatus::NoSuchLine, noSuchLineText(given, found.lineCount, path));
    }
    return *found.line;
}

void show(const CliRequest &request, StandardOutput &out)
{
    // Operand 0 exists because the command table demands one and ParseCliArguments has enforced
    // it; the other commands that take a fixed operand rely on the same check.
    out.write(line(passwordAt(request.operands.at(0), request)));
}

void list(const CliRequest &request, StandardOutput &out)
{
    PasswordListStore store;
    // The rows all come from this one reading, so the numbers and texts belong together even if
    // another program changes the list while they are printed.
    const CompactLines lines = readList(OpenListAccess(secretsOf(request)), store);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Indexes count from 0 and password numbers from 1, so the line at index 0 is printed as
        // "1", a tab and its text. Each row is written by itself, without building the whole
        // output in memory first.
        QByteArray row = QByteArray::number(i + 1);
        row += '\t';
        row += lines.view(i).toUtf8();
        row += '\n';
        out.write(row);
    }
}

void add(const CliRequest &request, StandardOutput &out)
{
    // The list is opened before the password is read, so that a user is not asked to type one when
    // the list cannot be opened.
    const ListAccess access = OpenListAccess(secretsOf(request));
    const QString text = request.generate ? GeneratePassword(GeneratedPasswordLength()) : ReadPassword(true);
    checkStorable(text);
    PasswordListStore store;
    access.prepare(store);
    // A list that is not there yet is made with this first password, as the window makes it.
    const ListCommit result =
        commit(store, ListChange::append({text}, ListChange::LogAs::NewPassword), CompactLines(), true);
    // The index is the one the commit reports, not a count taken beforehand, because others may
    // have added lines in the meantime. An index of 41 is printed as 42.
    const QString number = QString::number(result.landedAt.value(0) + 1);
    // A password made here is printed with its number: printing it is what was asked for.
    out.write(line(request.generate ? number + QLatin1Char('\t') + text : number));
}

// A new password that meets every mark, of the length asked for or the settings' length.
void generate(const CliRequest &request, StandardOutput &out)
{
    // Without an operand this length from the settings stands; an operand replaces it once
    // GeneratedLengthProblem has found nothing wrong with it.
    int length = GeneratedPasswordLength();
    if (!request.operands.isEmpty()) {
        if (const QString problem = GeneratedLengthProblem(request.operands.at(0)); !problem.isEmpty())
            throw wrongUse(problem);
        // The text has passed the test above, so toInt is called without a check of its own.
        length = request.operands.at(0).toInt();
    }
    out.write(line(GeneratePassword(length)));
}

// Puts `text` in place of password `number` if that line still holds what was read at first.
void replaceLine(PasswordListStore &store, const CompactLines &lines, qsizetype index, const QString &text,
                 ListChange::LogAs logAs)
{
    // The text read earlier travels with the change, and the commit compares it with the line as
    // it is by then. That comparison is what keeps a colleague's newer password from being
    // overwritten.
    const QString expected = lines.line(index);
    const ListCommit result = commit(store, ListChange::replace(int(index), expected, text, logAs), lines, false);
    // The default of -1 makes a missing entry count like a negative one: the change did not land.
    // This shares its exit status with a number past the end, so a script tells the two apart by
    // the message.
    if (result.landedAt.value(0, -1) < 0)
        throw CliFailure(ExitStatus::NoSuchLine,
                         QStringLiteral("Passord nr. %1 er endret av en annen siden det ble lest. Endringen er "
                                        "ikke lagret.")
                             .arg(index + 1));
}

void change(const CliRequest &request, StandardOutput &)
{
    const qint64 number = passwordNumber(request.operands.at(0));
    PasswordListStore store;
    const CompactLines lines = readList(OpenListAccess(secretsOf(request)), store);
    // The number is matched against the list before the new password is asked for, so nobody types
    // one for a line that is not there.
    const qsizetype index = indexOf(number, request.operands.at(0), lines, store.path());
    // Typing can take any length of time, and no lock is taken here for it; a change made by
    // others meanwhile is caught in replaceLine, which still compares with the lines read above.
    const QString text = ReadPassword(true);
    checkStorable(text);
    // As in the window, only a text that differs is logged.
    const bool differs = !lines.holds(index, text);
    // An unchanged text still goes through replaceLine, so the command fails as usual if someone
    // else has altered the line; it merely leaves no entry in the log.
    replaceLine(store, lines, index, text, differs ? ListChange::LogAs::ChangedPassword : ListChange::LogAs::Nothing);
}

void blank(const CliRequest &request, StandardOutput &)
{
    const qint64 number = passwordNumber(request.operands.at(0));
    PasswordListStore store;
    // Read before the question is asked, so that the question concerns a line that exists and the
    // later comparison covers the time the user spends answering.
    const CompactLines lines = readList(OpenListAccess(secretsOf(request)), store);
    const qsizetype index = indexOf(number, request.operands.at(0), lines, store.path());
    if (!request.yes) {
        // Without a terminal there is nobody to ask, and input from a pipe is not taken as an
        // answer; the command refuses until --ja is given.
        if (!InputIsTerminal())
            throw wrongUse(
                QStringLiteral("Passord nr. %1 er ikke slettet: gi --ja for å slette uten å bli spurt.").arg(number));
        if (!AskYesNo(QStringLiteral("Vil du virkelig slette passord nr.: %1 ?").arg(number))) {
            std::fputs(QStringLiteral("Passord nr. %1 er ikke slettet.\n").arg(number).toUtf8().constData(), stderr);
            // A no is a normal outcome: the function returns without a failure and standard output
            // stays empty.
            return;
        }
    }
    // The line stays in the list as "--", so the passwords after it keep their numbers.
    replaceLine(store, lines, index, QStringLiteral("--"), ListChange::LogAs::Deleted);
}

void reserve(const CliRequest &request, StandardOutput &out)
{
    const QString &given = request.operands.at(0);
    // One range test covers every bad input: "abc" and "-3" both come back as -1, and a number
    // with too many digits comes back as the largest value, far above the limit.
    const qint64 count = wholeNumber(given);
    if (count < 0 || count > MaximumReservedCount)
        throw wrongUse(QStringLiteral("Antall reserverte passord må være et tall fra 0 til %1. Ingen passord er "
                                      "reservert.")
                           .arg(MaximumReservedCount));
    // Reserving nothing succeeds without the list being opened, and prints nothing.
    if (count == 0)
        return;
    checkStorable(request.placeholder);
    PasswordListStore store;
    OpenListAccess(secretsOf(request)).prepare(store);
    const ListCommit result =
        commit(store, ListChange::append(QStringList(int(count), request.placeholder)), CompactLines(), true);
    // All the placeholders are one change, so the commit reports one index for them and the last
    // number is worked out: index 10 with a count of 3 gives first 11 and prints "11 13".
    const int first = result.landedAt.value(0) + 1;
    out.write(line(QStringLiteral("%1 %2").arg(first).arg(first + count - 1)));
}

// Every line of a text file (or one column of a CSV file) as new passwords, all checked first and
// added in one change; the first and last number are printed, as reserver prints them.
void importPasswords(const CliRequest &request, StandardOutput &out)
{
    const QString &given = request.operands.at(0);
    // One QFile serves both sources: it is attached to standard input for "-", and is otherwise
    // given the name and then opened by it, in that order.
    QFile file;
    const bool opened = given == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                    : (file.setFileName(given), file.open(QIODevice::ReadOnly));
    // errno may be 0 even though the open failed; EIO then stands in, so that the message does not
    // describe success as the reason.
    if (!opened)
        throw CliFailure(ExitStatus::WrongUse,
                         fileOpenErrorText(given, errno ? errno : EIO) + QStringLiteral(" Ingen passord er lagt til."));
    const QByteArray bytes = file.readAll();
    QStringList passwords;
    try {
        // Both readers work on the complete bytes and give a full list or throw, so a fault on the
        // last row is found before the first password is added.
        passwords = request.csvColumn.isEmpty() ? ImportedLines(bytes) : ImportedCsvColumn(bytes, request.csvColumn);
    } catch (const KodeskrinError &error) {
        throw CliFailure(ExitStatus::WrongUse, error.text());
    }
    // Refused here, which also makes the first and last entry of the result further down exist.
    if (passwords.isEmpty())
        throw CliFailure(ExitStatus::WrongUse, QStringLiteral("Filen har ingen passord. Ingen passord er lagt til."));
    PasswordListStore store;
    OpenListAccess(secretsOf(request)).prepare(store);
    // Each password is a change of its own with its own NewPassword mark, where reserve puts all
    // its lines into one unmarked change. The list of changes is still committed in a single call,
    // so the import is one transaction.
    QList<ListChange> changes;
    changes.reserve(passwords.size());
    for (const QString &password : std::as_const(passwords))
        changes.append(ListChange::append({password}, ListChange::LogAs::NewPassword));
    ListCommit result;
    try {
        // Called directly because commit() takes a single change and words its failure for that.
        // The last argument allows an import to start a list that is not there yet.
        result = CommitWithLog(store, changes, 0, CompactLines(), false, true);
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable),
                         error.text() + QStringLiteral(" Ingen passord er lagt til."));
    }
    // One index per change comes back: three passwords landing at 10, 11 and 12 print "11 13".
    out.write(line(QStringLiteral("%1 %2").arg(result.landedAt.first() + 1).arg(result.landedAt.last() + 1)));
}

void spell(const CliRequest &request, StandardOutput &out)
{
    // The window shows the text and an empty line before the spelling; here only the spelling.
    for (const QString &row : PhoneticLines(passwordAt(request.operands.at(0), request)).mid(2))
        out.write(line(row));
}

void strength(const CliRequest &, StandardOutput &out)
{
    // The list is not opened at all; the marks depend on the typed text alone.
    const PasswordStrength marks = CheckPasswordStrength(ReadPassword(false));
    // Prints one mark on a line of its own, such as "tall: nei". The names hold Norwegian letters
    // in UTF-8, hence fromUtf8.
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
    ListForm form = ListForm::None;
    try {
        // Looks at which files exist before any key is asked for or made. None is accepted along
        // with Plain, so encryption can be switched on before the first password is stored.
        form = TrustedListFormOnDisk(plain, encrypted);
    } catch (const UntrustedListError &error) {
        throw CliFailure(ExitStatus::Untrusted, error.text());
    }
    if (form != ListForm::Plain && form != ListForm::None) {
        // Both forms, or already encrypted: the access says which.
        OpenListAccess(secretsOf(request));
        // Reached only when OpenListAccess returned normally, which leaves a list that is
        // encrypted already; its other answers arrive as exceptions from the call above.
        throw wrongUse(QStringLiteral("Passordlisten er kryptert allerede."));
    }
    // Stands outside the try block below, so a failure to get the keys keeps the exit status it
    // was thrown with. The pair is moved into EncryptList and must not be used after that.
    PersonKeyPair keys = PersonKeysFor(secretsOf(request));
    SwitchedOn on;
    try {
        on = EncryptList(plain, encrypted, PasswordLogUser(), std::move(keys));
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable), error.text());
    }
    std::fputs(QStringLiteral("Passordlisten er kryptert. Den ukrypterte filen er slettet, men innholdet kan "
                              "fortsatt finnes på disken til det blir skrevet over.\n"
                              "Gjenopprettingsnøkkelen står på standard ut og vises bare denne ene gangen: "
                              "skriv den ut eller skriv den ned, og ta vare på den. Den åpner listen om alle "
                              "nøklene går tapt.\n")
                   .toUtf8()
                   .constData(),
               stderr);
    // The key is the sole content of standard output, with the explanation on the other stream, so
    // sending the output to a file or a printer gives the key and nothing else. The groups are
    // joined with spaces on one line.
    out.write(line(RecoveryKeyGroups(on.recoverySeed).join(QLatin1Char(' '))));
}

void decrypt(const CliRequest &request, StandardOutput &)
{
    const ListAccess access = OpenListAccess(secretsOf(request));
    // A missing seal is how ListAccess shows that the list is in plain form.
    if (!access.seal)
        throw wrongUse(QStringLiteral("Passordlisten er ikke kryptert."));
    try {
        // While the list is encrypted, access.path is the encrypted file and access.plainPath the
        // place the plain one is written to.
        DecryptList(access.plainPath, access.path, *access.seal);
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable), error.text());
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
        // A person who has a key already gets its public half without giving a passphrase; the
        // secrets are taken into use only when there is no key yet.
        key = HasPersonKey() ? PersonPublicKey() : PersonKeysFor(secretsOf(request)).publicKey;
    } catch (const PersonKeyError &error) {
        throw CliFailure(ExitStatus::Encrypted, error.text());
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::Encrypted), error.text());
    }
    // This is the text gi-tilgang takes as its operand: 32 bytes make 44 base64 characters. The
    // fingerprint goes to standard error so that the key can be piped on unaltered.
    out.write(key.toBase64() + '\n');
    std::fputs(QStringLiteral("Fingeravtrykk: %1\n").arg(KeyFingerprint(key)).toUtf8().constData(), stderr);
}

void toStandardError(const QString &text) { std::fputs(text.toUtf8().constData(), stderr); }

// This person's key sealed under a new passphrase: the current one from --passfrase-fd or the
// terminal, the new one from --ny-passfrase-fd (once) or the terminal (twice). Only the key file
// changes; the list, its persons and a key kept in the keyring stay as they are.
void renewPersonKey(const CliRequest &request);
ListAccess openEncrypted(const CliRequest &request);

void changePassphrase(const CliRequest &request, StandardOutput &)
{
    // Decided before the test for an existing key, because renewing with the recovery key can also
    // serve a person who has no old key to replace.
    if (request.recoveryKeyFd >= 0) {
        renewPersonKey(request);
        return;
    }
    if (!HasPersonKey())
        throw CliFailure(ExitStatus::Encrypted,
                         QStringLiteral("Du har ingen nøkkel ennå, så det er ingen passfrase å bytte."));
    // Either passphrase may come from a descriptor or from the terminal, and one missing
    // descriptor is enough to need the terminal. A script that gives only --passfrase-fd is
    // refused here, before anything is read from that descriptor.
    if ((request.passphraseFd < 0 || request.newPassphraseFd < 0) && !InputIsTerminal())
        throw wrongUse(QStringLiteral("Passfrasen er ikke byttet: gi den nåværende passfrasen med --passfrase-fd FD "
                                      "og den nye med --ny-passfrase-fd FD, eller kjør programmet på en terminal."));
    // The current passphrase is read before the new one, so the prompts on a terminal come in that
    // order. Only the new one has a repeat prompt, since a typing error in the current one shows
    // itself by not opening the key.
    const SecretBytes current = ReadSecret(request.passphraseFd, QStringLiteral("Nåværende passfrase: "));
    const SecretBytes next = ReadSecret(request.newPassphraseFd,
                                        QStringLiteral("Ny passfrase (minst %1 tegn): ").arg(MinimumPassphraseLength),
                                        QStringLiteral("Gjenta den nye passfrasen: "));
    // The first matching handler is taken, so the two particular errors stand before the general
    // one. A weak new passphrase counts as wrong use, a wrong current one as a problem with the
    // encryption.
    try {
        ChangePersonPassphrase(current, next);
    } catch (const WeakPassphrase &error) {
        throw CliFailure(ExitStatus::WrongUse, error.text() + QStringLiteral(" Ingenting er endret."));
    } catch (const WrongPassphrase &error) {
        throw CliFailure(ExitStatus::Encrypted, error.text());
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::Encrypted),
                         error.text() + QStringLiteral(" Passfrasen er ikke byttet."));
    }
    toStandardError(QStringLiteral("Passfrasen er byttet. Nøkkelen er den samme, så tilgangen din er som før.\n"));
}

// With the recovery key instead of the current passphrase: a new key for this person, sealed
// under the new passphrase, given access in place of the old key, which the list no longer names
// (the list gets a new list key). The key file is replaced once the list names the new key.
void renewPersonKey(const CliRequest &request)
{
    // Only the new passphrase is tested for: the recovery key has its descriptor already, or this
    // function would not have been called.
    if (request.newPassphraseFd < 0 && !InputIsTerminal())
        throw wrongUse(QStringLiteral("Ingen ny nøkkel er laget: gi den nye passfrasen med --ny-passfrase-fd FD, "
                                      "eller kjør programmet på en terminal."));
    const SecretBytes next = ReadSecret(request.newPassphraseFd,
                                        QStringLiteral("Ny passfrase (minst %1 tegn): ").arg(MinimumPassphraseLength),
                                        QStringLiteral("Gjenta den nye passfrasen: "));
    // A passphrase that will be refused is refused before the list is opened and the opening logged.
    if (const QString problem = NewPassphraseProblem(next); !problem.isEmpty())
        throw CliFailure(ExitStatus::WrongUse, problem + QStringLiteral(" Ingenting er endret."));
    // The request carries the recovery key's descriptor on into OpenListAccess, and the result has
    // a seal, which the call below dereferences.
    const ListAccess access = openEncrypted(request);
    RenewedPersonKey renewed;
    try {
        // The passphrase was tested above, yet this call can still refuse it; the handler below
        // gives the same exit status and closing words in either case.
        renewed = RenewPersonKey(access.plainPath, access.path, *access.seal, next);
    } catch (const WeakPassphrase &error) {
        throw CliFailure(ExitStatus::WrongUse, error.text() + QStringLiteral(" Ingenting er endret."));
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable), error.text());
    }
    // oldPublicKey is empty when no earlier key lost its access. The second placeholder then
    // becomes empty and the sentence about the old key disappears.
    toStandardError(QStringLiteral("Du har en ny nøkkel (fingeravtrykk %1), låst med den nye passfrasen, og den har "
                                   "tilgang til listen.%2\n")
                        .arg(KeyFingerprint(renewed.keys.publicKey),
                             renewed.oldPublicKey.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" Den gamle nøkkelen (fingeravtrykk %1) har ikke tilgang lenger.")
                                       .arg(KeyFingerprint(renewed.oldPublicKey))));
}

// The encrypted list opened with this person's key: what the access commands work on.
ListAccess openEncrypted(const CliRequest &request)
{
    ListAccess access = OpenListAccess(secretsOf(request));
    // Refused here for all the access commands, so whoever calls this may use *seal without
    // testing it. The pointer must stay checked if another way to return is added.
    if (!access.seal)
        throw wrongUse(QStringLiteral("Passordlisten er ikke kryptert, så ingen tilgang gis eller fjernes."));
    return access;
}

QString whenText(qint64 secondsSince1970)
{
    // The time is shown in the local time zone of the machine, so 0 reads 1970-01-01 01:00 in
    // Norway.
    return QDateTime::fromSecsSinceEpoch(secondsSince1970).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Asks before access changes, unless --ja said yes; without a terminal to ask at, --ja is needed.
bool confirmed(const CliRequest &request, const QString &question, const QString &notDone)
{
    // There are three ways out: true to go ahead, false after a no from the user, and a failure
    // when nobody can be asked. `notDone` must come without closing punctuation, because a colon
    // follows it in one message and a full stop in the other.
    if (request.yes)
        return true;
    if (!InputIsTerminal())
        throw wrongUse(notDone + QStringLiteral(": gi --ja for å gjøre det uten å bli spurt."));
    if (AskYesNo(question))
        return true;
    toStandardError(notDone + QStringLiteral(".\n"));
    return false;
}

// One line per person with access, tab between the fields: name, fingerprint, when added, by whom.
// Then the requests waiting in the data folder, each with the public key to give access with; a
// request whose name is refused is marked so, with the reason on standard error, and one whose name
// a person with access has already under another key is warned of there. Names are written as
// VisiblePersonName shows them, so that no character in them acts on the terminal.
void persons(const CliRequest &request, StandardOutput &out)
{
    const ListAccess access = openEncrypted(request);
    EncryptedListHeader header;
    try {
        // The stored bytes are opened for the sake of the header, which is read from the seal
        // afterwards; the passwords themselves are not used. The header is copied out so that it
        // outlives the try block.
        access.seal->open(PasswordListStore::readStored(access.path));
        header = access.seal->header();
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable), error.text());
    }
    for (const ListPerson &person : std::as_const(header.persons))
        out.write(line(QStringList{VisiblePersonName(person.name), KeyFingerprint(person.publicKey),
                                   whenText(person.addedAt), VisiblePersonName(person.addedBy)}
                           .join(QLatin1Char('\t'))));
    // Requests lie in the folder of the list, found here from the plain path.
    const QString folder = QFileInfo(access.plainPath).absolutePath();
    for (const AccessRequest &asking : PendingAccessRequests(folder)) {
        // A request can outlive the granting of access. It is recognised by its key, not by its
        // name, so a new key under a known name is still shown.
        if (PersonWithFingerprint(header, KeyFingerprint(asking.publicKey)))
            continue;
        const QString name = VisiblePersonName(asking.name);
        const QString fingerprint = KeyFingerprint(asking.publicKey);
        // A row for a refused name leaves out the public key, so there is nothing in it to hand to
        // gi-tilgang, and the reason goes to standard error.
        if (const QString problem = PersonNameProblem(asking.name); !problem.isEmpty()) {
            out.write(
                line(QStringList{QStringLiteral("navnet nektes"), name, fingerprint, whenText(asking.askedAt)}.join(
                    QLatin1Char('\t'))));
            toStandardError(QStringLiteral("Forespørselen fra «%1» (%2) kan ikke få tilgang: %3\n")
                                .arg(name, fingerprint, problem));
            continue;
        }
        // Five fields, where a person with access has four: the first says that this is a request,
        // and the last is the key in the form gi-tilgang accepts.
        out.write(line(QStringList{QStringLiteral("ber om tilgang"), name, fingerprint, whenText(asking.askedAt),
                                   QString::fromLatin1(asking.publicKey.toBase64())}
                           .join(QLatin1Char('\t'))));
        // The row above has already been printed: a shared name is warned of here but does not
        // hide the request, since the person may really have a new key.
        if (const std::optional<ListPerson> other = PersonWithSameName(header, asking.name, asking.publicKey))
            toStandardError(QStringLiteral("Advarsel: %1 har tilgang allerede, med en annen nøkkel (%2), enn den "
                                           "som ber om tilgang (%3).\n")
                                .arg(VisiblePersonName(other->name), KeyFingerprint(other->publicKey), fingerprint));
    }
}

void grantAccess(const CliRequest &request, StandardOutput &)
{
    // Decoding stops at the first foreign character and gives an empty result, which the size test
    // refuses. Without that option such characters would be skipped, and a damaged key might
    // decode to a different one.
    const QByteArray key =
        QByteArray::fromBase64(request.operands.at(0).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (key.size() != 32)
        throw wrongUse(QStringLiteral("NØKKEL skal være en offentlig nøkkel slik kodeskrin-cli nokkel skriver den "
                                      "(base64). Ingen tilgang er gitt."));
    const ListAccess access = openEncrypted(request);
    const QString folder = QFileInfo(access.plainPath).absolutePath();
    const std::optional<AccessRequest> asking = PendingAccessRequest(folder, key);
    // A name given with --navn goes before the one in the request, so the person who gives access
    // has the last word. With neither, the name is empty and the command is refused.
    const QString name = !request.name.isEmpty() ? request.name : asking ? asking->name : QString();
    if (name.isEmpty())
        throw wrongUse(QStringLiteral("Ingen har bedt om tilgang med denne nøkkelen i datamappen; gi navnet med "
                                      "--navn BRUKER@DOMENE. Ingen tilgang er gitt."));
    // The name may come from a file in the data folder, written by someone else, so it is tested
    // whichever way it came. In the message it is made visible and cut to 80 characters.
    if (const QString problem = PersonNameProblem(name); !problem.isEmpty())
        throw wrongUse(QStringLiteral("«%1» kan ikke få tilgang: %2 Ingen tilgang er gitt.")
                           .arg(VisiblePersonName(name).left(80), problem));
    std::optional<ListPerson> sameName;
    try {
        // The header is read from the file again, so the comparison of names uses the persons who
        // have access now.
        access.seal->open(PasswordListStore::readStored(access.path));
        sameName = PersonWithSameName(access.seal->header(), name, key);
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable), error.text());
    }
    // Another key under a name that has access is what a colleague who could write the data folder
    // would leave: never given without --ja, not even on a terminal's yes.
    if (sameName) {
        const QString warning = QStringLiteral("Advarsel: %1 har tilgang allerede, med en annen nøkkel "
                                               "(fingeravtrykk %2).")
                                    .arg(VisiblePersonName(sameName->name), KeyFingerprint(sameName->publicKey));
        if (!request.yes)
            throw wrongUse(warning + QStringLiteral(" Ingen tilgang er gitt: gi --ja hvis du vet at personen har fått "
                                                    "en ny nøkkel"));
        toStandardError(warning + QLatin1Char('\n'));
    }
    // Printed before the question, as the comparison of fingerprints is what the answer should
    // rest on; with --ja it is printed all the same.
    toStandardError(
        QStringLiteral("Fingeravtrykk: %1\nSammenlign det med det personen ser hos seg.\n").arg(KeyFingerprint(key)));
    if (!confirmed(request, QStringLiteral("Gi %1 tilgang til passordlisten?").arg(name),
                   QStringLiteral("Ingen tilgang er gitt")))
        return;
    try {
        // Confirmed is passed only when a namesake was found above and --ja accepted it. Otherwise
        // Refused goes along, so no consent is claimed for a namesake that this command did not
        // see.
        GrantListAccess(access.plainPath, access.path, *access.seal, name, key,
                        sameName ? SameNameGrant::Confirmed : SameNameGrant::Refused);
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable), error.text());
    }
    // Removed only after access has been given: a refusal, a no or a failed write leaves the
    // request in the folder, where personer still shows it.
    RemoveAccessRequest(folder, key);
    toStandardError(QStringLiteral("%1 har fått tilgang.\n").arg(name));
}

void removeAccess(const CliRequest &request, StandardOutput &)
{
    const ListAccess access = openEncrypted(request);
    std::optional<ListPerson> person;
    try {
        access.seal->open(PasswordListStore::readStored(access.path));
        // The fingerprint from the command line is used just to find the person; the removal below
        // works with the full public key of that entry.
        person = PersonWithFingerprint(access.seal->header(), request.operands.at(0));
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable), error.text());
    }
    if (!person)
        throw CliFailure(ExitStatus::NoSuchLine,
                         QStringLiteral("Ingen med tilgang har fingeravtrykket «%1» (se kodeskrin-cli personer).")
                             .arg(request.operands.at(0).left(64)));
    // The question names the person found, which lets the user catch a fingerprint copied from the
    // wrong row.
    if (!confirmed(
            request,
            QStringLiteral("Fjerne tilgangen til %1? Listen får en ny nøkkel.").arg(VisiblePersonName(person->name)),
            QStringLiteral("Tilgangen er ikke fjernet")))
        return;
    try {
        RemoveListAccess(access.plainPath, access.path, *access.seal, person->publicKey);
    } catch (const KodeskrinError &error) {
        throw CliFailure(StatusOf(error, ExitStatus::ListUnavailable), error.text());
    }
    toStandardError(QStringLiteral("Tilgangen til %1 er fjernet, og listen har fått en ny nøkkel. Det personen "
                                   "allerede har lest eller kopiert, kan ikke tas tilbake.\n")
                        .arg(VisiblePersonName(person->name)));
}

// Without an operand: the data folder the list lives in. With one: that folder, checked and kept
// in the settings, on standard output, and what was found on standard error.
void dataFolder(const CliRequest &request, StandardOutput &out)
{
    if (request.operands.isEmpty()) {
        // Prints the folder in use and returns; nothing is checked or stored on this path.
        out.write(line(tavlundpath(QStringLiteral("data"))));
        return;
    }
    const DataFolderCheck check = CheckDataFolder(request.operands.at(0));
    // Only Usable leaves the switch, every other verdict throws, so the settings are not touched
    // for a folder that failed the check. A new verdict needs a case here, or it would fall
    // through to being kept.
    switch (check.verdict) {
    case DataFolderCheck::Verdict::Usable:
        break;
    case DataFolderCheck::Verdict::NotAFolder:
        throw CliFailure(ExitStatus::WrongUse, check.problem + QStringLiteral(" Datamappen er ikke endret."));
    case DataFolderCheck::Verdict::NotWritable:
    case DataFolderCheck::Verdict::NotLockable:
        throw CliFailure(ExitStatus::ListUnavailable, check.problem + QStringLiteral(" Datamappen er ikke endret."));
    }
    // A result other than 0 is an error number: the folder was fine, but the choice could not be
    // stored.
    if (const int error = KeepDataFolder(check.folder))
        throw CliFailure(ExitStatus::ListUnavailable, DataFolderNotKeptText(error));
    // What is kept and printed is the folder as the check returned it, not the operand as typed.
    out.write(line(check.folder));
    toStandardError(DataFolderKeptText(check) + QLatin1Char('\n'));
}

// Every command: its name, its operands as --help names them and how many it takes, its lines in
// --help, and what does it. Parsing, running, --help and (through --help) the bash completion are
// made from this table alone.
struct CliCommand {
    const char *name;
    // Empty, never null, for a command without operands, because the help text looks at its first
    // character.
    const char *operands;
    // ParseCliArguments holds the operand count between these two. A function may therefore read
    // operand 0 untested only if its entry has 1 here; one with 0 must look first, as generate and
    // dataFolder do.
    int least;
    int most;
    // UTF-8, with "\n" after each line; helpEntry adds the indentation, so none belongs in the
    // table.
    const char *help;
    // One signature for every command is what lets the table hold them; a function that has no use
    // for a parameter leaves it unnamed.
    void (*run)(const CliRequest &, StandardOutput &);
};
// clang-format off
const CliCommand cliCommands[] = {
    {"vis", "N", 1, 1, "skriver passord nr. N\n", show},
    {"liste", "", 0, 0, "skriver hver linje i listen som NUMMER<TAB>TEKST\n", list},
    {"ny", "", 0, 0, "legger til passordet fra standard inn og skriver nummeret\n"
                     "det fikk\n", add},
    {"endre", "N", 1, 1, "setter passordet fra standard inn i stedet for passord nr. N;\n"
                         "nektes hvis nr. N er endret av andre i mellomtiden\n", change},
    {"slett", "N", 1, 1, "blanker passord nr. N til \"--\" (spør først på en terminal)\n", blank},
    {"reserver", "ANTALL", 1, 1, "legger til ANTALL plassholdere og skriver første og siste\n"
                                 "nummer\n", reserve},
    {"fonetisk", "N", 1, 1, "staver passord nr. N med det fonetiske alfabetet, ett tegn\n"
                            "på hver linje\n", spell},
    {"styrke", "", 0, 0, "leser et passord fra standard inn og skriver de fem merkene\n"
                         "med ja eller nei\n", strength},
    {"krypter", "", 0, 0, "krypterer passordlisten med nøkkelen din (lages første gang)\n"
                          "og skriver gjenopprettingsnøkkelen, bare denne ene gangen\n", encrypt},
    {"dekrypter", "", 0, 0, "gjør den krypterte passordlisten til en vanlig liste igjen\n", decrypt},
    {"nokkel", "", 0, 0, "skriver den offentlige nøkkelen din (fingeravtrykket på\n"
                         "standard feil)\n", showKey},
    {"personer", "", 0, 0, "skriver hver person med tilgang til den krypterte listen:\n"
                           "NAVN<TAB>FINGERAVTRYKK<TAB>LAGT TIL<TAB>AV HVEM, så dem som\n"
                           "ber om tilgang, med nøkkelen\n", persons},
    {"gi-tilgang", "NØKKEL", 1, 1, "gir personen med den offentlige nøkkelen NØKKEL tilgang\n"
                                   "(sammenlign fingeravtrykket med personen først)\n", grantAccess},
    {"fjern-tilgang", "FINGERAVTRYKK", 1, 1, "fjerner personens tilgang og gir listen en ny nøkkel\n", removeAccess},
    {"bytt-passfrase", "", 0, 0, "låser nøkkelen din med en ny passfrase (minst 12 tegn); den\n"
                                 "nåværende spørres først, den nye to ganger. Nøkkelen, listen\n"
                                 "og tilgangen er som før. Med --gjenopprettingsnokkel-fd i\n"
                                 "stedet for den nåværende (glemt passfrase): lager en ny\n"
                                 "nøkkel med den nye passfrasen, gir den tilgang, fjerner den\n"
                                 "gamle nøkkelens tilgang og gir listen en ny nøkkel\n", changePassphrase},
    {"importer", "FIL", 1, 1, "legger til hver linje i tekstfilen FIL (- for standard inn) som\n"
                              "et nytt passord, alle i én endring, og skriver første og siste\n"
                              "nummer; med --csv-kolonne: kolonnen med det navnet i en CSV-fil\n", importPasswords},
    {"generer", "[LENGDE]", 0, 1, "skriver et nytt passord som oppfyller alle fem merkene,\n"
                                  "LENGDE tegn langt (8 til 64; standard er GenererLengde i\n"
                                  "innstillingene, ellers 16)\n", generate},
    {"datamappe", "[MAPPE]", 0, 1, "skriver mappen listen ligger i; med MAPPE: sjekker at listen\n"
                                   "kan skrives og låses der, bruker den fra nå av (også i\n"
                                   "vinduet) og sier hva slags mappe det er (for eksempel på en\n"
                                   "filserver, eller delt med en gruppe)\n", dataFolder},
};
// clang-format on

const CliCommand *commandNamed(const QString &name)
{
    for (const CliCommand &command : cliCommands)
        if (name == QLatin1String(command.name))
            return &command;
    // Null for an unknown name. ParseCliArguments refuses such a name, which is why RunCliCommand
    // can follow the pointer without a test.
    return nullptr;
}

// Every switch: its name, the word its value is named by in --help (none: it takes no value),
// and its lines there.
struct CliOption {
    // This table feeds --help, but the switches are recognised by the chain of comparisons in
    // ParseCliArguments. A new switch needs an entry here and a branch there.
    const char *name;
    // Null when the switch takes no value, unlike the empty text that marks a command without
    // operands.
    const char *value;
    const char *help;
};
// clang-format off
const CliOption cliOptions[] = {
    {"--user", "NAVN", "bruker NAVN i stedet for påloggingsnavnet (som i vinduet)\n"},
    {"--ja", nullptr, "gjør det uten å spørre (slett, gi-tilgang, fjern-tilgang)\n"},
    {"--generer", nullptr, "lager passordet i stedet for å lese det, og skriver det med\n"
                           "nummeret: NUMMER<TAB>PASSORD (ny)\n"},
    {"--navn", "NAVN", "navnet (bruker@domene) til den som får tilgang, når ingen\n"
                       "forespørsel i datamappen nevner det (gi-tilgang)\n"},
    {"--csv-kolonne", "NAVN", "leser kolonnen NAVN fra en CSV-fil med overskrifter (importer)\n"},
    {"--tekst", "TEKST", "teksten i plassholderne (reserver); standard er «-- reservert»\n"},
    {"--vent", "SEKUNDER", "venter så lenge på en liste som et annet program endrer\n"
                           "(standard 25)\n"},
    {"--passfrase-fd", "FD", "leser passfrasen til nøkkelen din fra filnummer FD (for skript)\n"},
    {"--ny-passfrase-fd", "FD", "leser den nye passfrasen fra filnummer FD, én gang\n"
                                "(bytt-passfrase)\n"},
    {"--gjenopprettingsnokkel-fd", "FD", "åpner en kryptert liste med gjenopprettingsnøkkelen fra FD\n"},
    {"--help", nullptr, "viser denne hjelpen og avslutter\n"},
    {"--version", nullptr, "viser navn og versjon og avslutter\n"},
};
// clang-format on

bool optionTakesValue(const QString &name)
{
    // Used by the assertion in ParseCliArguments, which catches a branch that reads a value for a
    // switch listed here without one.
    for (const CliOption &option : cliOptions)
        if (name == QLatin1String(option.name))
            return option.value != nullptr;
    return false;
}

// One entry of --help: `term` in a column of its own, its lines beside it (under it when it is long).
QString helpEntry(const QString &term, const char *help)
{
    // The width includes the two leading spaces. "vis N" has 5 characters and gets 12 spaces, 2 +
    // 5 + 12 = 19. A term of 15 characters still has 2 spaces after it; one of 16 or more gets a
    // line to itself, with the help starting underneath at the same column.
    constexpr qsizetype column = 19;
    // Each help text ends in a line break, and the empty part after it has to go, or every entry
    // would end with a line of bare indentation.
    const QStringList lines = QString::fromUtf8(help).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString text = QStringLiteral("  ") + term;
    text += term.size() <= column - 4 ? QString(column - 2 - term.size(), QLatin1Char(' '))
                                      : QLatin1Char('\n') + QString(column, QLatin1Char(' '));
    text += lines.join(QLatin1Char('\n') + QString(column, QLatin1Char(' ')));
    return text + QLatin1Char('\n');
}

} // namespace

QString CliCommandsHelpText()
{
    QString text;
    // The first character of the operands tells whether there are any; without that test a command
    // that takes none would get a trailing space. Operands are read as UTF-8 because one of them
    // is NØKKEL.
    for (const CliCommand &command : cliCommands)
        text += helpEntry(*command.operands ? QStringLiteral("%1 %2").arg(QLatin1String(command.name),
                                                                          QString::fromUtf8(command.operands))
                                            : QString::fromLatin1(command.name),
                          command.help);
    return text;
}

QString CliOptionsHelpText()
{
    QString text;
    // Here a null value marks a bare switch, so the pointer itself is tested and not the text.
    for (const CliOption &option : cliOptions)
        text += helpEntry(option.value
                              ? QStringLiteral("%1 %2").arg(QLatin1String(option.name), QLatin1String(option.value))
                              : QString::fromLatin1(option.name),
                          option.help);
    return text;
}

CliRequest ParseCliArguments(const QStringList &arguments)
{
    CliRequest request;
    // Set before the arguments are read, so that --tekst replaces it and reserve needs no default
    // of its own.
    request.placeholder = DefaultReservedText();
    // Collects whatever is not a switch, so switches may stand anywhere: "--ja slett 5" and "slett
    // 5 --ja" give the same request.
    QStringList words;
    // Takes the index by reference and moves it on, so the loop does not look at the value again.
    // The next word is the value whatever it looks like: after --tekst, even "--ja" becomes the
    // placeholder text.
    const auto valueOf = [&arguments](qsizetype &i) {
        Q_ASSERT(optionTakesValue(arguments.at(i)));
        if (i + 1 >= arguments.size())
            throw wrongUse(QStringLiteral("Valget %1 mangler en verdi.").arg(arguments.at(i)));
        return arguments.at(++i);
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Ends the parsing at once, before a command is demanded, so --help works alone and later
        // words are not looked at. A mistake in an earlier word is still reported first.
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
        } else if (argument == QLatin1String("--navn")) {
            request.name = valueOf(i);
        } else if (argument == QLatin1String("--ja")) {
            request.yes = true;
        } else if (argument == QLatin1String("--generer")) {
            request.generate = true;
        } else if (argument == QLatin1String("--csv-kolonne")) {
            request.csvColumn = valueOf(i);
        } else if (argument == QLatin1String("--tekst")) {
            request.placeholder = valueOf(i);
        } else if (argument == QLatin1String("--vent")) {
            const QString value = valueOf(i);
            // wholeNumber gives -1 for "abc" and for "-5", so one test refuses both; the upper
            // limit also makes the value fit an int. Zero is allowed.
            const qint64 seconds = wholeNumber(value);
            if (seconds < 0 || seconds > 24 * 3600)
                throw wrongUse(QStringLiteral("--vent tar et antall sekunder fra 0 til 86400, ikke «%1».").arg(value));
            request.waitSeconds = static_cast<int>(seconds);
        } else if (argument == QLatin1String("--passfrase-fd") || argument == QLatin1String("--ny-passfrase-fd") ||
                   argument == QLatin1String("--gjenopprettingsnokkel-fd")) {
            const QString value = valueOf(i);
            // After the range check, the nested choice below picks which of the three fields the
            // assignment goes to. A switch added to this branch needs its own arm there, or its
            // number would end up as the recovery key's descriptor.
            const qint64 fd = wholeNumber(value);
            if (fd < 0 || fd > 1023)
                throw wrongUse(QStringLiteral("%1 tar et filnummer, ikke «%2».").arg(argument, value));
            (argument == QLatin1String("--passfrase-fd")      ? request.passphraseFd
             : argument == QLatin1String("--ny-passfrase-fd") ? request.newPassphraseFd
                                                              : request.recoveryKeyFd) = static_cast<int>(fd);
        } else if (looksLikeSwitch(argument)) {
            // Reached after the known switches, so a misspelled one stops the program instead of
            // passing as an operand. "--" has no special meaning and ends here too; a file called
            // "-x.txt" has to be given as "./-x.txt".
            throw wrongUse(QStringLiteral("Ukjent valg «%1».").arg(argument));
        } else {
            words.append(argument);
        }
    }
    if (words.isEmpty())
        throw wrongUse(QStringLiteral("Ingen kommando er gitt."));
    // The first word that is not a switch names the command, and taking it out leaves just the
    // operands.
    request.command = words.takeFirst();
    const CliCommand *command = commandNamed(request.command);
    if (!command)
        throw wrongUse(QStringLiteral("Ukjent kommando."));
    if (request.generate && request.command != QLatin1String("ny"))
        throw wrongUse(QStringLiteral("--generer gjelder bare kommandoen ny."));
    // The table allows ny no operands, so the count below would refuse this as well; it is tested
    // here first to tell the user where the password belongs.
    if (request.command == QLatin1String("ny") && !words.isEmpty())
        throw wrongUse(QStringLiteral("ny tar ikke passordet fra kommandolinjen, der andre brukere kan se det: gi "
                                      "det på standard inn."));
    // A fingerprint as printed is eight groups; unquoted they arrive as eight words.
    if (request.command == QLatin1String("fjern-tilgang") && words.size() > 1)
        words = QStringList{words.join(QLatin1Char(' '))};
    const CliCommand &count = *command;
    // Counted after the words of a fingerprint have been joined, since eight words would otherwise
    // be seven too many for fjern-tilgang.
    if (words.size() < count.least)
        throw wrongUse(QStringLiteral("Kommandoen %1 mangler et argument.").arg(request.command));
    if (words.size() > count.most)
        // The extra word is not repeated: it may be a password given where it should not be.
        throw wrongUse(count.most == 0 ? QStringLiteral("Kommandoen %1 tar ingen argumenter.").arg(request.command)
                       : count.least == 1
                           ? QStringLiteral("Kommandoen %1 tar ett argument.").arg(request.command)
                           : QStringLiteral("Kommandoen %1 tar høyst ett argument.").arg(request.command));
    // Stored last, so a request that is returned with a command has a number of operands its
    // function can rely on.
    request.operands = words;
    return request;
}

void RunCliCommand(const CliRequest &request, StandardOutput &out)
{
    // The request must come from ParseCliArguments and name a command: one for --help or --version
    // has none, the lookup would give null, and the caller has to handle it beforehand.
    commandNamed(request.command)->run(request, out);
    // Reached when the command has returned normally; a CliFailure leaves the function before this
    // line.
    out.flush();
}
