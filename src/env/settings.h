#pragma once
// The settings layer: one settings document for the whole process with a current section, typed
// accessors, named application folders recorded in the document, window placements in a per-user
// companion file, and the user's names.
//
// Paths use the native separator and every folder path ends with it. A "\" inside a logical
// folder name ("export\html") becomes the native separator in the path; the key keeps the name as
// written ("export\html_folder").
#include <QString>
#include <QStringList>

class IniDocument;

// Process-wide state.
QString SettingsFileName(); // full path of the settings file ("tavlund.ini" before OpenSettings)
QString SettingsFolder();   // folder of the settings file, ending with a separator
QString CurrentSection();
void SetUserOverride(const QString &name); // the "--user" switch; before OpenSettings
IniDocument *SettingsDocument();           // the document the accessors work on, or nullptr when closed

// Derived paths.
QString AppDataBase();      // APPDATA + "/Tavlund/"
QString UserSettingsFile(); // SettingsFolder + CurrentUserName + ".INI", the name made a safe file name
// `userName` as one file name: no separators, nothing a file system cannot hold.
QString UserFileNamePart(const QString &userName);

// Opens the settings file. One in the working folder is used only when it belongs to the user and
// neither it nor its folder can be written by others; otherwise the program's own file is used,
// and the user is told why.
void OpenSettings();
// What OpenSettings had to say to the log, which is not running yet when it runs (a settings
// file in the working folder that was not used, and why). Start-up writes it once the log is
// on; taking it empties it.
QStringList TakeOpenSettingsNotes();
void SelectSection(const QString &name);
void SelectStandardSection();
QString ReadSettingString(const QString &key);
qint32 ReadSettingInteger(const QString &key);
bool ReadSettingBool(const QString &key);
void WriteSettingString(const QString &key, const QString &text);
void WriteSettingInteger(const QString &key, qint32 value);
void WriteSettingBool(const QString &key, bool value);
// Writes the whole document to its file. A file that cannot be written is reported in the log
// ("FEIL: ") and, once per run and file, to the user; the program goes on and returns false.
bool FlushSettings();
QString tavlundpath(const QString &name);
void StoreFolder(const QString &name, const QString &path);
QString ResolveLogFolder();
void CloseSettings();
// Closes the settings without writing anything of them: for a program that only reads them (the
// command-line program), which leaves the window's files as they are.
void CloseSettingsUnwritten();
QString CurrentUserName();
QString LogonUserName();
// The person running the program as the log and the other copies name them: logon user "@" domain.
QString UserAtDomain();

// The bracket of the window-placement operations: the main document is flushed and the per-user
// file takes its place; back again, the per-user document is flushed and the main file is read anew.
void SwitchToUserSettings();
void SwitchBackToMainSettings();

// Start-up holds the writes of the settings files back. Until ReleaseSettingsWrites, a flush only
// notes that its file is due, and the documents stay in memory (a placement operation keeps the
// main document instead of reading its file anew, and keeps each per-user document it opened).
// Releasing writes each due file once; a file that cannot be written is logged as by FlushSettings
// and false is returned. CloseSettings releases what is still held.
void HoldSettingsWrites();
bool ReleaseSettingsWrites();
bool SettingsWritesHeld();

// Turns a logical folder name or path with "\" into one with the native separator.
QString NativeFolderPath(const QString &path);

// Back to the start values, with no document open; for tests.
void ResetSettingsModule();
