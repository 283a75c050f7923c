#include "env/eventlog.h"

#include "env/common.h"
#include "env/messages.h"

#include <QFileInfo>
#include <QLocale>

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

void WriteLogLine(const QString &text)
{
    if (!LoggingEnabled)
        return;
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
    const int error = writeTextFile(LogFileName, LogLines, LogFileEncoding);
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
}

int WriteLogFile()
{
    // A mark-less file read as UTF-8 stays UTF-8 while it can; otherwise Windows-1252, as read.
    TextEncoding encoding = LogFileEncoding;
    if (!canHoldLosslessly(LogLines, encoding))
        encoding = hasByteOrderMark(encoding) ? TextEncoding::Utf16LE : TextEncoding::Utf8;
    return writeTextFile(LogFileName, LogLines, encoding);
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
}
