#include "env/eventlog.h"

#include "env/common.h"
#include "env/messages.h"

#include "env/busycursor.h"
#include "env/filelock.h"
#include "env/visibletext.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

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

void LogModuleStart()
{
    LogLines.clear();
    forgetWhatIsOnDisk();
    DefaultLogFileName();
}

void LogModuleStop()
{
    // The run must end even when the file cannot be written; the log is then lost, as it would
    // be with nowhere to put it.
    WriteLogFile();
    LogLines.clear();
}

QString DefaultLogFileName()
{
    if (LogFolder.isEmpty())
        LogFolder = EnvironmentValue(QStringLiteral("APPDATA")) + QStringLiteral("/Tavlund/log/");
    LogFileName = LogFolder + ReplaceExtension(QFileInfo(ExecutablePath()).fileName(), QStringLiteral("log"));
    return LogFileName;
}

void WriteLogLine(const QString &message)
{
    if (!LoggingEnabled)
        return;
    // One message is one line of the log, whatever the caller put in it.
    const QString text = VisibleControlCharacters(message);
    LogLines.append(LogTimeStamp(CurrentLogTime()) + QLatin1Char(' ') + text);
    if (text.startsWith(QLatin1String("ERROR:")) || text.startsWith(QLatin1String("FEIL:")))
        ++ErrorCount;
    else if (text.startsWith(QLatin1String("WARNING:")) || text.startsWith(QLatin1String("ADVARSEL:")))
        ++WarningCount;
    else if (text.startsWith(QLatin1String("HINT:")))
        ++HintCount;
}

void ClearLog()
{
    const QString line = LogTimeStamp(CurrentLogTime()) + QStringLiteral(" LOGGFIL TØMT (TextFile.ClearLog).");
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

int AppendToLogFile(const QStringList &givenLines)
{
    QStringList extraLines;
    for (const QString &line : givenLines)
        extraLines.append(VisibleControlCharacters(line));
    const BusyCursor busy; // a long log takes a moment to rewrite
    const FileChangeLock lock(LogFileName);
    if (lock.error())
        return lock.error();
    const bool sameAsOnDisk = sameFile(g_onDiskFile, LogFileName);
    const qsizetype alreadyThere = sameAsOnDisk ? std::min(g_linesOnDisk, LogLines.size()) : 0;
    const bool replace = g_clearPending && sameAsOnDisk;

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
    lines += LogLines.mid(alreadyThere);
    lines += extraLines;
    encoding = encodingToWrite(lines, encoding);
    if (const int error = writeTextFile(LogFileName, lines, encoding))
        return error;
    LogLines += extraLines;
    g_linesOnDisk = LogLines.size();
    g_onDiskFile = LogFileName;
    g_clearPending = false;
    return 0;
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
    forgetWhatIsOnDisk();
}
