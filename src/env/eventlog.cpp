#include "env/eventlog.h"

#include "env/common.h"
#include "env/errors.h"
#include "env/messages.h"

#include "env/busycursor.h"
#include "env/filelock.h"
#include "env/fileowner.h"
#include "env/visibletext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <memory>
#include <vector>

QStringList LogLines;
QString LogFolder;
QString LogFileName;
bool LoggingEnabled = false;
bool VerboseEnabled = false;
qint32 ErrorCount = 0;
qint32 WarningCount = 0;
qint32 HintCount = 0;
TextEncoding LogFileEncoding = TextEncoding::Utf8;

namespace {

// How far the log file already holds LogLines: the first g_linesOnDisk lines are in the file
// g_onDiskFile (the file loaded at start, or the one last written). A clearing that could not be
// written leaves g_clearPending, and the next write replaces the file instead of adding to it.
qsizetype g_linesOnDisk = 0;
QString g_onDiskFile;
bool g_clearPending = false;

void forgetWhatIsOnDisk()
{
    g_linesOnDisk = 0;
    g_onDiskFile.clear();
    g_clearPending = false;
}

bool sameFile(const QString &a, const QString &b)
{
    return !a.isEmpty() &&
           QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// How many of the first lines of LogLines the file LogFileName holds already.
qsizetype linesAlreadyInFile()
{
    return sameFile(g_onDiskFile, LogFileName) ? std::min(g_linesOnDisk, LogLines.size()) : 0;
}

// Lines that a run could not write to the log file wait in a file of their own, named after the
// log ("kodeskrin_2.log.venter"), until a run can write the log. The places, in the order tried:
// beside the program's own settings file under the application-data folder, which is the user's
// own and usually lies elsewhere than a log folder that is gone or locked; then a folder of the
// user's own inside the temporary folder, which is often another file system and so still has
// room when the disk of the application data is full. Only files of the user's own are read back.
QString g_logProgramName;

QString logProgramName()
{
    return g_logProgramName.isEmpty() ? QFileInfo(ExecutablePath()).fileName() : g_logProgramName;
}

QString waitingFileName()
{
    return ReplaceExtension(logProgramName(), QStringLiteral("log")) + QStringLiteral(".venter");
}

// The user's own folder inside the temporary folder, made when `make` is set and it is missing;
// empty when there is none that only the user can reach.
QString privateTemporaryFolder(bool make)
{
    const QString temp = EnvironmentValue(QStringLiteral("TEMP"));
    if (temp.isEmpty())
        return QString();
#ifdef Q_OS_UNIX
    const QString folder = temp + QStringLiteral("/kodeskrin-%1/").arg(::geteuid());
#else
    const QString folder = temp + QStringLiteral("/Kodeskrin/");
#endif
    if (make && !QFileInfo::exists(folder))
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const FileOwnership owner = OwnershipOf(folder, false);
    if (!owner.isFolder || owner.isLink || !owner.ownedByUser || owner.othersMayWrite || owner.othersMayRead)
        return QString();
    return folder;
}

QStringList waitingPlaces(bool make)
{
    const QString settingsFolder = EnvironmentValue(QStringLiteral("APPDATA")) + QStringLiteral("/Tavlund/etc/");
    if (make)
        QDir().mkpath(settingsFolder);
    QStringList places{settingsFolder + waitingFileName()};
    const QString temporary = privateTemporaryFolder(make);
    if (!temporary.isEmpty())
        places.append(temporary + waitingFileName());
    return places;
}

bool isOwnWaitingFile(const QString &path)
{
    const FileOwnership owner = OwnershipOf(path, false);
    return owner.isRegularFile && !owner.isLink && owner.ownedByUser;
}

// The lines waiting from earlier runs, oldest first, with their files held locked so that no other
// copy of the program takes or adds to them meanwhile.
struct WaitingLines {
    QStringList lines;
    QStringList files;
    std::vector<std::unique_ptr<FileChangeLock>> locks;
};

WaitingLines collectWaitingLines()
{
    WaitingLines waiting;
    for (const QString &file : waitingPlaces(false)) {
        if (!isOwnWaitingFile(file))
            continue;
        auto lock = std::make_unique<FileChangeLock>(file);
        TextFile text;
        if (lock->error() || !isOwnWaitingFile(file) || readTextFile(file, text) != 0)
            continue;
        waiting.lines += text.lines;
        waiting.files.append(file);
        waiting.locks.push_back(std::move(lock));
    }
    return waiting;
}

// Keeps the lines of this run that did not reach the log file, with those still waiting from
// earlier runs before them, in the first place that takes them. Returns that file, or empty when
// none could.
QString keepUnwrittenLines(const QStringList &unwritten)
{
    WaitingLines waiting = collectWaitingLines();
    const QStringList lines = waiting.lines + unwritten;
    for (const QString &place : waitingPlaces(true)) {
        std::unique_ptr<FileChangeLock> lock;
        if (!waiting.files.contains(place)) {
            lock = std::make_unique<FileChangeLock>(place);
            if (lock->error())
                continue;
        }
        if (writeTextFile(place, lines, encodingToWrite(lines, TextEncoding::Utf8), FilePrivacy::OwnerOnly) != 0)
            continue;
        for (const QString &file : waiting.files)
            if (file != place)
                QFile::remove(file);
        return place;
    }
    return QString();
}

std::function<QDateTime()> &testClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// The long time format without its time zone ("HH:mm:ss t" in Norwegian).
QString timeFormatWithoutZone(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

} // namespace

QString LogTimeStamp(const QDateTime &moment)
{
    const QLocale locale;
    const QString date = locale.toString(moment.date(), QLocale::ShortFormat);
    const QTime time = moment.time();
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + QLatin1Char(' ') + locale.toString(time, timeFormatWithoutZone(locale));
}

QDateTime CurrentLogTime() { return testClock() ? testClock()() : QDateTime::currentDateTime(); }

void SetLogClockForTests(std::function<QDateTime()> clock) { testClock() = std::move(clock); }

void SetLogProgramName(const QString &fileName) { g_logProgramName = fileName; }

void LogModuleStart()
{
    LogLines.clear();
    forgetWhatIsOnDisk();
    DefaultLogFileName();
}

void LogModuleStop()
{
    // The run ends even when the file cannot be written. What it could not write waits for a
    // later run, and the user hears of it; a run that had nothing new to write says nothing.
    if (const int error = WriteLogFile()) {
        const QStringList unwritten = LogLines.mid(linesAlreadyInFile());
        if (!unwritten.isEmpty()) {
            const QString keptIn = keepUnwrittenLines(unwritten);
            const QString fate =
                keptIn.isEmpty()
                    ? QStringLiteral(
                          "Linjene som ikke kom med, kunne heller ikke tas vare på et annet sted og er tapt.")
                    : QStringLiteral("Linjene som ikke kom med, er tatt vare på i %1 og blir lagt til i loggen neste "
                                     "gang programmet kan skrive den.")
                          .arg(keptIn);
            ShowErrorBox(QStringLiteral("Loggen kunne ikke skrives.\n") + fileCreateErrorText(LogFileName, error) +
                         QLatin1Char('\n') + fate);
        }
    }
    LogLines.clear();
}

QString DefaultLogFileName()
{
    if (LogFolder.isEmpty())
        LogFolder = EnvironmentValue(QStringLiteral("APPDATA")) + QStringLiteral("/Tavlund/log/");
    LogFileName = LogFolder + ReplaceExtension(logProgramName(), QStringLiteral("log"));
    return LogFileName;
}

QString StampedLogLine(const QString &message) { return LogTimeStamp(CurrentLogTime()) + QLatin1Char(' ') + message; }

void WriteLogLine(const QString &message)
{
    if (!LoggingEnabled)
        return;
    // One message is one line of the log, whatever the caller put in it.
    const QString text = VisibleControlCharacters(message);
    LogLines.append(StampedLogLine(text));
    if (text.startsWith(QLatin1String("ERROR:")) || text.startsWith(QLatin1String("FEIL:")))
        ++ErrorCount;
    else if (text.startsWith(QLatin1String("WARNING:")) || text.startsWith(QLatin1String("ADVARSEL:")))
        ++WarningCount;
    else if (text.startsWith(QLatin1String("HINT:")))
        ++HintCount;
}

void ClearLog()
{
    const QString line = StampedLogLine(QStringLiteral("LOGGFIL TØMT (TextFile.ClearLog)."));
    LogLines.clear();
    LogLines.append(line);
    // A fresh file has no mark: it is written as a new mark-less file is.
    LogFileEncoding = TextEncoding::Utf8;
    int error = 0;
    {
        const FileChangeLock lock(LogFileName);
        error = lock.error() ? lock.error() : writeTextFile(LogFileName, LogLines, LogFileEncoding);
    }
    g_linesOnDisk = error ? 0 : LogLines.size();
    g_onDiskFile = LogFileName;
    g_clearPending = error != 0;
    ErrorCount = 0;
    if (error != 0)
        ShowErrorBox(
            QStringLiteral("Feil under oppretting av ny fil: %1  (%2)").arg(LogFileName, QString::number(error)));
}

void LoadLogFile()
{
    TextFile file;
    if (readTextFile(LogFileName, file) != 0)
        return;
    LogLines = file.lines;
    LogFileEncoding = file.encoding;
    g_linesOnDisk = LogLines.size();
    g_onDiskFile = LogFileName;
    g_clearPending = false;
}

int WriteLogFile() { return AppendToLogFile({}); }

namespace {

// Writes the lines not yet in the file, those waiting from earlier runs first, and `extraLines`
// after them. Returns 0 or the system's error number; LogLines is changed only on success.
int writeUnwrittenLines(const QStringList &extraLines)
{
    const BusyCursor busy; // a long log takes a moment to rewrite
    const FileChangeLock lock(LogFileName);
    if (lock.error())
        return lock.error();
    const qsizetype alreadyThere = linesAlreadyInFile();
    const bool replace = g_clearPending && sameFile(g_onDiskFile, LogFileName);

    QStringList lines;
    TextEncoding encoding = LogFileEncoding;
    if (!replace && QFileInfo::exists(LogFileName)) {
        // A log that cannot be read is never written over: what other runs wrote would be lost.
        TextFile file;
        if (const int error = readTextFile(LogFileName, file))
            return error;
        lines = std::move(file.lines);
        encoding = file.encoding;
    }
    const WaitingLines waiting = collectWaitingLines();
    lines += waiting.lines;
    lines += LogLines.mid(alreadyThere);
    lines += extraLines;
    encoding = encodingToWrite(lines, encoding);
    if (const int error = writeTextFile(LogFileName, lines, encoding))
        return error;
    for (const QString &file : waiting.files)
        QFile::remove(file);
    LogLines = LogLines.first(alreadyThere) + waiting.lines + LogLines.mid(alreadyThere) + extraLines;
    g_linesOnDisk = LogLines.size();
    g_onDiskFile = LogFileName;
    g_clearPending = false;
    return 0;
}

} // namespace

int AppendToLogFile(const QStringList &extraLines)
{
    QStringList visible;
    for (const QString &line : extraLines)
        visible.append(VisibleControlCharacters(line));
    // A line written this way is the record of a change that happens only once the line is in
    // the file (a deletion): when it cannot be written, the change does not happen, and the line
    // is not kept either.
    return writeUnwrittenLines(visible);
}

void ResetLogModule()
{
    LogLines.clear();
    LogFolder.clear();
    LogFileName.clear();
    LoggingEnabled = false;
    VerboseEnabled = false;
    ErrorCount = 0;
    WarningCount = 0;
    HintCount = 0;
    LogFileEncoding = TextEncoding::Utf8;
    g_logProgramName.clear();
    forgetWhatIsOnDisk();
}
