// Load and save times of the password list at 1,000, 100,000 and 1,000,000 lines, each beside a
// floor measured on the same file in the same run: reading, decoding and splitting it (no
// scrambling, no window), and encoding and writing it; and the time the window's list takes to
// paint one page after a jump (scrolling). Also the time until the main window is shown with the
// largest list. Then the shared list: one change (append, and a change in place) from taking the
// file's lock to releasing it, beside the synced save floor, and the time a window takes to show a
// change another copy made, beside the load time. Runs in a throw-away folder; prints figures only.
//
// Then the list file alone, as the command line and the window's store use it, plain beside
// encrypted at 100,000 and 1,000,000 lines: loading it, and one change (a character, a line's
// length, an append) beside a synced write of the very bytes that change writes and beside the
// list encoded (and sealed) and written synced, and for the encrypted form the whole list's seal
// alone; the key derivation (Argon2id of the person's key file) apart; and the peak memory of a
// load and a change against the file's size, each measured in a process of its own.
// `bench_list --store` prints only these figures.
//
// `bench_list --shares`, run inside tests/shares/shareworld.sh (bench/run.sh shares), measures the
// list on real shares instead: one change of a 100,000-line list on each share beside one synced
// write of the same bytes on that share, and what the window's 2-second look for other machines'
// changes costs while nothing changes (the time of one look, and the bytes the process reads).
#include "app/application.h"
#include "app/mainform.h"
#include "benchpasswords.h"
#include "benchtiming.h"
#include "env/eventlog.h"
#include "env/settings.h"
#include "env/startup.h"
#include "env/textlines.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/listtrust.h"
#include "keeper/encryption/personkey.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/passwordliststore.h"
#include "keeper/sharedpasswordlist.h"
#include "platform/atomicwrite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <unistd.h>

namespace {

double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// The throw-away person key's passphrase.
const QString benchPassphrase = QStringLiteral("benk-passfrase");

double msSince(const QElapsedTimer &timer) { return timer.nsecsElapsed() / 1e6; }

// What the kernel says of this process's memory, in KiB: resident now, and the peak since the last
// reset.
struct Memory {
    long residentKb = 0;
    long peakKb = 0;
};

Memory memoryNow()
{
    Memory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        std::abort();
    for (const QByteArray &line : status.readAll().split('\n')) {
        long kib = 0;
        if (std::sscanf(line.constData(), "VmRSS: %ld kB", &kib) == 1)
            memory.residentKb = kib;
        else if (std::sscanf(line.constData(), "VmHWM: %ld kB", &kib) == 1)
            memory.peakKb = kib;
    }
    return memory;
}

// Gives the heap's free room back and starts the peak anew from what is resident now.
void resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        std::abort();
}

// `bytes` written to a new file at `path` and synced to the disk.
void writeSynced(const QByteArray &name, const QByteArray &bytes)
{
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n <= 0)
            std::abort();
        written += n;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        std::abort();
}

// The floor of one change: the very bytes it wrote, written to a new file and synced. The old file
// is removed first, outside the time.
double syncedWrite(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    QElapsedTimer timer;
    timer.start();
    writeSynced(name, bytes);
    return msSince(timer);
}

// The floor of writing the list from its lines, as the window's save floor above measures it: the
// lines encoded (and sealed, for the encrypted form) and written synced to a new file.
double encodedWrite(const QString &path, const CompactLines &lines, const ListKeys *seal)
{
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    QElapsedTimer timer;
    timer.start();
    TextEncoding encoding = TextEncoding::Utf16LE;
    const QByteArray bytes = EncodePasswordList(lines, TextEncoding::Utf16LE, &encoding);
    writeSynced(name, seal ? seal->seal(bytes) : bytes);
    return msSince(timer);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// What sealing the whole list costs apart from writing it: the list file's bytes, already in
// memory, sealed into a new encrypted file in memory (every segment under a fresh nonce). A change
// seals only the segments it touches; switching encryption on and saving the list seal them all.
double sealWhole(const ListKeys &seal, const QString &path)
{
    const QByteArray plain = seal.open(fileBytes(path));
    QElapsedTimer timer;
    timer.start();
    const QByteArray sealed = seal.seal(plain);
    const double ms = msSince(timer);
    if (sealed.size() <= plain.size())
        std::abort();
    return ms;
}

// One change as the command line makes it: the line in the middle gets another last character,
// or (`resize`) one more, or one less, so that the lines after it move.
// Returns the time from taking the lock to releasing it; `lines` follows the file.
double changeInPlace(PasswordListStore &store, CompactLines &lines, bool resize = false)
{
    const qsizetype middle = lines.size() / 2;
    const QString now = lines.line(middle);
    QString next = now;
    if (resize)
        next = now.endsWith(QLatin1Char('x')) ? now.chopped(1) : now + QLatin1Char('x');
    else
        next.back() = now.back() == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
    QElapsedTimer timer;
    timer.start();
    ListCommit result = store.commit({ListChange::replace(static_cast<int>(middle), now, next)}, 0, lines, false);
    const double ms = msSince(timer);
    if (result.landedAt.value(0) != middle)
        std::abort();
    if (result.showAnew)
        lines = std::move(result.lines);
    else
        lines.replace(middle, next);
    return ms;
}

double appendOne(PasswordListStore &store, CompactLines &lines)
{
    const QStringList added{QStringLiteral("nytt-passord")};
    QElapsedTimer timer;
    timer.start();
    ListCommit result = store.commit({ListChange::append(added)}, 0, lines, false);
    const double ms = msSince(timer);
    if (result.landedAt.value(0) != lines.size())
        std::abort();
    if (result.showAnew)
        lines = std::move(result.lines);
    else
        lines.append(added);
    return ms;
}

// In a process of its own: the list at `path` (encrypted when `keyFile` is not "-") loaded and
// changed once by a store, as the command line does it. Prints, in KiB: the resident size before
// the load, after it, the peak of the load and the peak of the change. The person's key and the
// seal are made before the first figure: their cost does not grow with the list.
int storeMemory(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString keyFile = QString::fromLocal8Bit(argv[3]);
    PasswordListStore store(path);
    std::shared_ptr<const ListKeys> seal;
    if (keyFile != QStringLiteral("-")) {
        seal = std::make_shared<ListKeys>(fileBytes(path),
                                          OpenPersonKey(fileBytes(keyFile), SecretBytes::fromText(benchPassphrase)));
        store.setSeal(seal, QString::fromLocal8Bit(argv[4]));
    }
    resetPeak();
    const long before = memoryNow().residentKb;
    std::optional<CompactLines> lines = store.adopt(PasswordListStore::read(path, nullptr, seal.get()));
    if (!lines)
        return 1;
    const Memory loaded = memoryNow();
    resetPeak();
    changeInPlace(store, *lines);
    const Memory changed = memoryNow();
    std::printf("%ld %ld %ld %ld\n", before, loaded.residentKb, loaded.peakKb, changed.peakKb);
    return 0;
}

struct MemoryFigures {
    double held = 0, loadPeak = 0, changePeak = 0; // times the file's size, above the process before the load
};

MemoryFigures measureMemory(const QString &program, const QString &path, const QString &keyFile,
                            const QString &lockedAs)
{
    QProcess child;
    child.start(program, {QStringLiteral("--store-memory"), path, keyFile, lockedAs});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        std::abort();
    long before = 0, held = 0, loadPeak = 0, changePeak = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%ld %ld %ld %ld", &before, &held, &loadPeak,
                    &changePeak) != 4)
        std::abort();
    const double fileKb = QFileInfo(path).size() / 1024.0;
    return {(held - before) / fileKb, (loadPeak - before) / fileKb, (changePeak - before) / fileKb};
}

// The list file alone, plain beside encrypted: see the top of this file.
// What signing a version and judging it cost, apart from anything else: a list whose 20 persons
// were given access one by one, its head signed, and the next version (two more given access)
// judged against it as another person's program does.
void signatureFigures()
{
    const PersonKeyPair writer = NewPersonKeyPair();
    const SecretBytes listKey = NewListKey();
    auto signer = std::make_shared<const ListSigner>(ListSignerOf(writer));
    EncryptedListHeader header;
    header.listId = QByteArray(16, 'b');
    header.epoch = 1;
    for (int i = 0; i < 20; ++i) {
        const PersonKeyPair person =
            i == 0 ? PersonKeyPair{writer.publicKey, writer.secretKey.copy()} : NewPersonKeyPair();
        header.persons.append({QStringLiteral("person%1@kontoret").arg(i), QStringLiteral("person0@kontoret"), 0,
                               person.publicKey, SealListKeyFor(person.publicKey, listKey),
                               i == 0 ? signer->signKey : UnknownSignKey});
    }
    const PersonKeyPair recovery = NewPersonKeyPair();
    header.recoveryPublicKey = recovery.publicKey;
    header.recoverySealedKey = SealListKeyFor(recovery.publicKey, listKey);
    const auto shared = std::make_shared<const SecretBytes>(listKey.copy());
    EncryptedListHeader first = header;
    first.persons.clear();
    ListKeys seal(first, listKey.copy(), PersonKeyPair{writer.publicKey, writer.secretKey.copy()});
    EncryptedListHeader grown = header;
    grown.persons.clear();
    QByteArray file;
    for (const ListPerson &person : header.persons) {
        grown.persons.append(person);
        const ListSealing sealing = seal.sealingFor(grown, shared);
        file = SealListFile(QByteArray(), sealing);
        seal.wrote(ReadEncryptedListHead(file), sealing);
        grown = seal.header();
    }
    const EncryptedListHead before = ReadEncryptedListHead(file);
    const TrustedVersion trusted = VersionOf(before);
    grown.persons.append({QStringLiteral("ny@kontoret"), QStringLiteral("person0@kontoret"), 0,
                          NewPersonKeyPair().publicKey, QByteArray(80, 'k'), UnknownSignKey});
    grown.persons.append({QStringLiteral("ny2@kontoret"), QStringLiteral("person0@kontoret"), 0,
                          NewPersonKeyPair().publicKey, QByteArray(80, 'k'), UnknownSignKey});
    const ListSealing next = seal.sealingFor(grown, shared);
    std::vector<double> sign, judge;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray written = SealListFile(QByteArray(), next);
        sign.push_back(msSince(timer));
        const EncryptedListHead read = ReadEncryptedListHead(written);
        timer.restart();
        JudgeListVersion(read, shared.get(), &trusted, shared.get(), QStringLiteral("benk"));
        judge.push_back(msSince(timer));
    }
    std::printf("signing, apart (%lld persons, %lld changes of access): sealing and signing a head %.3f ms, "
                "judging the next version %.3f ms\n",
                static_cast<long long>(next.header.persons.size()), static_cast<long long>(next.header.changes.size()),
                median(sign), median(judge));
}

void storeFigures(const QString &folder, const QString &program)
{
    std::printf("\nThe list file alone (the store under the command line and the window), medians\n");
    const SecretBytes passphrase = SecretBytes::fromText(benchPassphrase);
    const PersonKeyPair keys = NewPersonKeyPair();
    std::vector<double> sealKey, openKey;
    QByteArray keyFileBytes;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        keyFileBytes = SealPersonKey(keys, passphrase);
        sealKey.push_back(msSince(timer));
        timer.restart();
        const PersonKeyPair opened = OpenPersonKey(keyFileBytes, passphrase);
        openKey.push_back(msSince(timer));
    }
    const QString keyFile = folder + QStringLiteral("/benk.nokkel");
    if (writeWholeFile(keyFile, keyFileBytes, FilePrivacy::OwnerOnly) != 0)
        std::abort();
    std::printf("key derivation, apart (Argon2id at the key file's limits): sealing the key file %.1f ms, "
                "opening it %.1f ms\n",
                median(sealKey), median(openKey));
    signatureFigures();
    std::printf("\n");

    struct Form {
        const char *name = "";
        QString path;
        QString lockedAs;
        std::shared_ptr<const ListKeys> seal;
        double load = 0, change = 0, changeFloor = 0, resize = 0, resizeFloor = 0, append = 0, appendFloor = 0,
               encodedFloor = 0, sealing = 0;
        MemoryFigures memory;
    };
    QList<std::pair<int, std::array<Form, 2>>> figures;
    for (const int count : {100000, 1000000}) {
        const QString plainFolder = folder + QStringLiteral("/vanlig-%1").arg(count);
        const QString sealedFolder = folder + QStringLiteral("/kryptert-%1").arg(count);
        QDir().mkpath(plainFolder);
        QDir().mkpath(sealedFolder);
        std::array<Form, 2> forms;
        forms[0].name = "plain";
        forms[0].path = plainFolder + QStringLiteral("/passordliste.txt");
        forms[1].name = "encrypted";
        forms[1].lockedAs = sealedFolder + QStringLiteral("/passordliste.txt");
        {
            const QStringList passwords = makePasswords(count);
            SavePasswordList(forms[0].path, passwords, std::nullopt);
            SavePasswordList(forms[1].lockedAs, passwords, std::nullopt);
        }
        forms[1].path = EncryptedListPathBeside(forms[1].lockedAs);
        forms[1].seal = EncryptList(forms[1].lockedAs, forms[1].path, QStringLiteral("benk@benk"),
                                    PersonKeyPair{keys.publicKey, keys.secretKey.copy()})
                            .seal;

        // More runs than the loads' few milliseconds would need: now and then this machine hands a
        // long list's new memory out slowly (a load then takes three or four times as long, in either
        // form), and the median must stand on the runs it does not.
        const int runs = count >= 1000000 ? 11 : 25;
        std::array<PasswordListStore, 2> stores;
        std::array<CompactLines, 2> lines;
        std::array<std::vector<double>, 2> load, change, changeFloor, resize, resizeFloor, append, appendFloor,
            encodedFloor, sealing;
        for (int f = 0; f < 2; ++f) {
            stores[f].setPath(forms[f].path);
            if (forms[f].seal)
                stores[f].setSeal(forms[f].seal, forms[f].lockedAs);
        }
        // The forms take turns, so that the machine's other work falls on both alike.
        for (int i = 0; i < runs; ++i)
            for (int f = 0; f < 2; ++f) {
                QElapsedTimer timer;
                timer.start();
                std::optional<CompactLines> read =
                    stores[f].adopt(PasswordListStore::read(forms[f].path, nullptr, forms[f].seal.get()));
                load[f].push_back(msSince(timer));
                if (!read || read->size() != count)
                    std::abort();
                lines[f] = std::move(*read);
            }
        const QString floorPath = folder + QStringLiteral("/synket-skriving");
        // Each timed step starts with the heap's free room given back, so that none of them finds
        // the pages of the one before: a long list's buffer is new memory each time, as it is in a
        // program that has done other work since its last change.
        const auto trimmed = [](double ms) {
            malloc_trim(0);
            return ms;
        };
        for (int i = 0; i < runs; ++i)
            for (int f = 0; f < 2; ++f) {
                malloc_trim(0);
                change[f].push_back(trimmed(changeInPlace(stores[f], lines[f])));
                const QByteArray changed = fileBytes(forms[f].path);
                changeFloor[f].push_back(trimmed(syncedWrite(floorPath, changed)));
                resize[f].push_back(trimmed(changeInPlace(stores[f], lines[f], true)));
                const QByteArray resized = fileBytes(forms[f].path);
                resizeFloor[f].push_back(trimmed(syncedWrite(floorPath, resized)));
                append[f].push_back(trimmed(appendOne(stores[f], lines[f])));
                const QByteArray appended = fileBytes(forms[f].path);
                appendFloor[f].push_back(trimmed(syncedWrite(floorPath, appended)));
                encodedFloor[f].push_back(trimmed(encodedWrite(floorPath, lines[f], forms[f].seal.get())));
                // Last, so that every change follows a synced write, in either form.
                if (forms[f].seal)
                    sealing[f].push_back(trimmed(sealWhole(*forms[f].seal, forms[f].path)));
            }
        QFile::remove(floorPath);
        lines = {};
        for (int f = 0; f < 2; ++f) {
            forms[f].load = median(load[f]);
            forms[f].change = median(change[f]);
            forms[f].changeFloor = median(changeFloor[f]);
            forms[f].resize = median(resize[f]);
            forms[f].resizeFloor = median(resizeFloor[f]);
            forms[f].append = median(append[f]);
            forms[f].appendFloor = median(appendFloor[f]);
            forms[f].encodedFloor = median(encodedFloor[f]);
            forms[f].sealing = sealing[f].empty() ? 0 : median(sealing[f]);
            forms[f].memory = measureMemory(program, forms[f].path, f == 0 ? QStringLiteral("-") : keyFile,
                                            forms[f].lockedAs.isEmpty() ? QStringLiteral("-") : forms[f].lockedAs);
        }
        figures.append({count, forms});
    }

    std::printf("%-9s %-10s %8s %8s %10s %10s %10s %14s %6s %15s %6s\n", "lines", "form", "file MB", "load ms",
                "change ms", "resize ms", "append ms", "synced wr. ms", "ratio", "enc.+wr. ms", "ratio");
    for (const auto &[count, forms] : figures)
        for (const Form &f : forms) {
            const double slower =
                std::max({f.change / f.changeFloor, f.resize / f.resizeFloor, f.append / f.appendFloor});
            std::printf("%-9d %-10s %8.1f %8.1f %10.1f %10.1f %10.1f %14.1f %6.2f %15.1f %6.2f\n", count, f.name,
                        QFileInfo(f.path).size() / 1e6, f.load, f.change, f.resize, f.append, f.changeFloor, slower,
                        f.encodedFloor, std::max({f.change, f.resize, f.append}) / f.encodedFloor);
        }
    std::printf("(change, resize, append: one change from taking the list's lock to releasing it, through the\n"
                " rename and the folder's sync: a line's last character, a line one character longer or shorter,\n"
                " a line appended; the version it replaced is let go after that on a thread of its own, while the\n"
                " file is read back here, as the synced write's old file is removed outside its time;\n"
                " synced wr.: the very bytes the change wrote, written to a new file and synced;\n"
                " enc.+wr.: the lines encoded (and sealed) and written so, the window's save floor; the ratios\n"
                " take the slowest of the three against its own synced write; goal: at most 1.3)\n\n");

    std::printf("%-9s %-10s %10s\n", "lines", "form", "seal ms");
    for (const auto &[count, forms] : figures)
        for (const Form &f : forms)
            if (f.sealing > 0)
                std::printf("%-9d %-10s %10.1f\n", count, f.name, f.sealing);
    std::printf("(seal: the whole list sealed in memory, apart from any write: what switching encryption on or\n"
                " saving the list costs beyond the plain write; a change seals only the segments it touches)\n\n");

    std::printf("%-9s %18s %18s %18s %18s\n", "lines", "load enc./plain", "change enc./plain", "resize enc./plain",
                "append enc./plain");
    for (const auto &[count, forms] : figures)
        std::printf("%-9d %18.2f %18.2f %18.2f %18.2f\n", count, forms[1].load / forms[0].load,
                    forms[1].change / forms[0].change, forms[1].resize / forms[0].resize,
                    forms[1].append / forms[0].append);
    std::printf("(goal: at most 1.2)\n\n");

    std::printf("%-9s %-10s %18s %12s %14s\n", "lines", "form", "held after load", "load peak", "change peak");
    for (const auto &[count, forms] : figures)
        for (const Form &f : forms)
            std::printf("%-9d %-10s %17.2fx %11.2fx %13.2fx\n", count, f.name, f.memory.held, f.memory.loadPeak,
                        f.memory.changePeak);
    std::printf("(resident memory above the process before the load, times the file's size, each form in a\n"
                " process of its own; goal for the peaks: at most 2.5)\n");
}

// The window's figures: see the top of this file.
void windowFigures()
{
    const QString path = PasswordListPath();

    struct SharedFigures {
        int count;
        double append, replace, syncedFloor, shown, load;
    };
    QList<SharedFigures> shared;

    std::printf("%-10s %10s %10s %7s %10s %10s %7s %14s %7s %9s\n", "lines", "load ms", "floor ms", "ratio", "save ms",
                "floor ms", "ratio", "synced fl. ms", "ratio", "page ms");
    for (int count : {1000, 100000, 1000000}) {
        const QStringList plain = makePasswords(count);
        SavePasswordList(path, plain, std::nullopt);
        const int runs = count >= 1000000 ? 3 : 5;

        const double loadFloor = bestOf(runs, [&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QStringList lines = splitLines(decodeText(file.readAll(), nullptr));
            if (lines.size() != count)
                std::abort();
        });

        TMainForm form;
        form.show();
        QCoreApplication::processEvents();
        const double load = bestOf(runs, [&] {
            form.openfile();
            QCoreApplication::processEvents();
            if (form.passwords()->lineCount() != count)
                std::abort();
        });

        // Scrolling: the list jumps to 200 places spread over it and paints the page shown there.
        const int pages = 200;
        const auto scrollThrough = [&] {
            QListView *view = form.PassordListe;
            for (int i = 0; i < pages; ++i) {
                const int row = static_cast<int>(qint64(count - 1) * i / (pages - 1));
                view->scrollTo(form.passwords()->index(row), QAbstractItemView::PositionAtTop);
                view->viewport()->repaint();
            }
        };
        const double page = bestOf(runs, scrollThrough) / pages;

        TextFile stored;
        readTextFile(path, stored);
        const QString floorPath = path + QStringLiteral(".floor");
        const double saveFloor = bestOf(runs, [&] {
            QFile file(floorPath);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(encodeLines(stored.lines, TextEncoding::Utf16LE));
        });
        // The list is written durably (synced to disk before it replaces the old file); the same
        // floor with the sync shows what that costs.
        const double syncedFloor = bestOf(runs, [&] {
            QFile file(floorPath);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(encodeLines(stored.lines, TextEncoding::Utf16LE));
            file.flush();
            ::fsync(file.handle());
        });
        const double save = bestOf(runs, [&] { form.savefile(); });
        QFile::remove(floorPath);

        SharedPasswordList *list = form.passwordList();
        const double append = bestOf(runs, [&] { list->append({QStringLiteral("nytt-passord")}); });
        const int middle = count / 2;
        const double replace = bestOf(runs, [&] {
            const QString now = list->model()->line(middle);
            list->replace(middle, now, now == QStringLiteral("a") ? QStringLiteral("b") : QStringLiteral("a"));
        });
        // Another copy of the program adds a line; this window shows it.
        SharedPasswordList other;
        other.open(path);
        double shown = 1e300;
        for (int i = 0; i < runs; ++i) {
            other.append({QStringLiteral("fra en annen")});
            shown = std::min(shown, bestOf(1, [&] {
                                 if (!list->refresh())
                                     std::abort();
                             }));
        }
        shared.append({count, append, replace, syncedFloor, shown, load});

        std::printf("%-10d %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f %14.1f %7.2f %9.3f\n", count, load, loadFloor,
                    load / loadFloor, save, saveFloor, save / saveFloor, syncedFloor, save / syncedFloor, page);
    }

    std::printf("\n%-10s %10s %10s %14s %7s %12s %10s %7s\n", "lines", "append ms", "change ms", "synced fl. ms",
                "ratio", "shown ms", "load ms", "ratio");
    for (const SharedFigures &f : shared)
        std::printf("%-10d %10.1f %10.1f %14.1f %7.2f %12.1f %10.1f %7.2f\n", f.count, f.append, f.replace,
                    f.syncedFloor, std::max(f.append, f.replace) / f.syncedFloor, f.shown, f.load, f.shown / f.load);
    std::printf("(append and change: one change from taking the file's lock to releasing it; shown: reading and\n"
                " showing a change another copy wrote)\n\n");

    // From creating the main window to its being on screen with the 1,000,000-line list loaded.
    const double shown = bestOf(3, [] {
        TMainForm form;
        form.show();
        if (!QTest::qWaitForWindowExposed(&form) || form.passwords()->lineCount() < 1000000)
            std::abort();
    });
    std::printf("main window shown with 1000000 lines: %.1f ms\n", shown);
}

// Bytes this process has read through read() and its kin so far (/proc/self/io, "rchar").
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

void shareFigures(const QString &localFolder)
{
    struct Share {
        const char *name;
        QString folder;
    };
    QList<Share> shares{{"local disk", localFolder}};
    for (const auto &[name, variable] :
         {std::pair{"Samba (smbnetfs)", "KODESKRIN_SMB_A"}, {"SSH (sshfs)", "KODESKRIN_SSH_A"}}) {
        const QString folder = qEnvironmentVariable(variable);
        if (folder.isEmpty())
            std::printf("%s: not measured, %s\n", name,
                        qPrintable(qEnvironmentVariable((QByteArray(variable).chopped(2) + "_MISSING").constData(),
                                                        QStringLiteral("not mounted"))));
        else
            shares.append({name, folder});
    }
    constexpr int count = 100000;
    constexpr int runs = 9;
    const QStringList passwords = makePasswords(count);
    std::printf("\nThe list on shares, %d lines, medians of %d\n", count, runs);
    std::printf("%-18s %10s %10s %14s %6s %10s %14s\n", "share", "change ms", "append ms", "synced wr. ms", "ratio",
                "look ms", "bytes read");
    for (const Share &share : shares) {
        const QString folder = share.folder + QStringLiteral("/benk-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/passordliste.txt");
        SavePasswordList(path, passwords, std::nullopt);
        PasswordListStore store(path);
        CompactLines lines = *store.adopt(PasswordListStore::read(path));
        std::vector<double> change, append, floor;
        const QString floorPath = folder + QStringLiteral("/synket-skriving");
        for (int i = 0; i < runs; ++i) {
            change.push_back(changeInPlace(store, lines));
            floor.push_back(syncedWrite(floorPath, fileBytes(path)));
            append.push_back(appendOne(store, lines));
        }
        QFile::remove(floorPath);

        // The window on the same list: how long one look takes, and what it reads while nothing
        // changes (three looks).
        std::vector<double> look;
        const std::string plain = QFile::encodeName(path).toStdString();
        const std::string encrypted = QFile::encodeName(EncryptedListPathBeside(path)).toStdString();
        for (int i = 0; i < 21; ++i) {
            QElapsedTimer timer;
            timer.start();
            const platform::FileIdentity seen[2] = {platform::fileIdentity(plain), platform::fileIdentity(encrypted)};
            look.push_back(msSince(timer));
            if (!seen[0].exists)
                std::abort();
        }
        qint64 readWhileIdle = -1;
        {
            SharedPasswordList window;
            window.open(path);
            if (window.pollsForChanges() == (share.folder == localFolder))
                std::abort();
            // What reading the counter itself reads, taken off.
            const qint64 itself = -(bytesReadSoFar() - bytesReadSoFar());
            const qint64 before = bytesReadSoFar();
            QTest::qWait(6500);
            readWhileIdle = window.pollsForChanges() ? bytesReadSoFar() - before - itself : -1;
        }
        const double ratio = std::max(median(change), median(append)) / median(floor);
        std::printf("%-18s %10.1f %10.1f %14.1f %6.2f %10.3f %14s\n", share.name, median(change), median(append),
                    median(floor), ratio, median(look),
                    readWhileIdle < 0 ? "(no looks)" : qPrintable(QString::number(readWhileIdle)));
        QDir(folder).removeRecursively();
    }
    std::printf("(change, append: one change of the list from taking its lock to releasing it; synced wr.: the\n"
                " bytes the change wrote, written to a new file on the same share and synced; goal for the\n"
                " ratio on a share: at most 1.5. look: one look of the window for other machines' changes (a\n"
                " stat of the list and of its encrypted form); bytes read: what the process read in 6.5 s of\n"
                " looks every 2 s while nothing changed, goal 0; a local disk is watched, not looked at)\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--store-memory") == 0)
        return storeMemory(argc, argv);
    const bool storeOnly = argc > 1 && std::strcmp(argv[1], "--store") == 0;
    const bool sharesOnly = argc > 1 && std::strcmp(argv[1], "--shares") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("APPDATA", QFile::encodeName(dir.path() + QStringLiteral("/appdata")));
    QDir::setCurrent(dir.path());
    KodeskrinApplication app(argc, argv);
    LogModuleStart();
    StartEnvironment({});
    if (sharesOnly) {
        shareFigures(dir.path());
        return 0;
    }
    if (!storeOnly)
        windowFigures();
    storeFigures(dir.path(), QCoreApplication::applicationFilePath());
    return 0;
}
