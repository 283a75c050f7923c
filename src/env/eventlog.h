#pragma once
// The event log: every Part hands a message to WriteLogLine, which stamps it with the local date
// and time and keeps it in memory; the list is written to the log file as a whole when the log is
// shown, cleared, and at the end of the run.
//
// A message is always one line of the log: control characters in it (a line feed that would let
// the rest pass for a line of its own) are replaced by characters that show them, as described in
// visibletext.h ("\n" becomes "␊").
//
// Lines that cannot be written at the end of a run (a full disk, a folder that is gone) are not
// lost: they wait in "<log name>.venter" beside the program's own settings file under the
// application-data folder, or, when that cannot be written either, in a folder of the user's own
// inside the temporary folder; the user is told where. The next write of the log that succeeds
// adds them, oldest first, before the lines of its own run, and removes the waiting file.
#include "env/textlines.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

extern QStringList LogLines;
extern QString LogFolder;
extern QString LogFileName;
extern bool LoggingEnabled;
extern bool VerboseEnabled;
extern qint32 ErrorCount;
extern qint32 WarningCount;
extern qint32 HintCount;
// The encoding a new log file is written in: that of the file loaded at start when it had a mark.
extern TextEncoding LogFileEncoding;

// The program whose log this is: the log file and the file of waiting lines are named after it
// ("kodeskrin_2" gives "kodeskrin_2.log"). By default the running program; the command-line
// program writes the window's log. Before LogModuleStart.
void SetLogProgramName(const QString &fileName);
void LogModuleStart();
// Writes what the file does not hold yet; what cannot be written is kept to wait (see above).
void LogModuleStop();
void WriteLogLine(const QString &message);
void ClearLog();
QString DefaultLogFileName();

// Replaces LogLines with the lines of the file LogFileName (start-up); remembers its encoding.
void LoadLogFile();
// Brings the log file up to date: the lines of LogLines that are not in it yet are added to the
// file as it is now, under the file's change lock, so that lines other copies of the program
// wrote meanwhile stay; lines waiting from earlier runs go before them and join LogLines there. A
// run whose clearing of the log could not be written empties the file first. Returns 0 or the
// system's error number; the file is then as it was.
int WriteLogFile();
// The same with `extraLines` (whole lines, control characters made visible) after this run's
// lines; on success they join LogLines too, and on failure they are dropped (the caller's change
// does not happen).
int AppendToLogFile(const QStringList &extraLines);

// The log's time stamp for `moment` in the user's regional format: short date, one blank, long
// time without a time zone; the time is left out at exactly 00:00:00.
QString LogTimeStamp(const QDateTime &moment);
// The current local time; tests may fix it.
QDateTime CurrentLogTime();
// `message` as a line of the log: the time stamp of now, a blank, the message.
QString StampedLogLine(const QString &message);
void SetLogClockForTests(std::function<QDateTime()> clock);

// Back to the state before module start; for tests.
void ResetLogModule();
