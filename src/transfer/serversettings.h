#pragma once
// Connection settings of the servers a program talks to. Each kind of server is known by a short
// tag ("FTP", "HTTP", "SMB" ...) and has one section "SERVER-SETTING-" + tag in the settings
// document with the same seven keys. The password is kept there only in scrambled form.
//
// On top sits the FTP server settings record that the FTP transfer window connects with.
#include <QString>

// One server section as the settings dialog shows it; `password` in clear text.
struct ServerSettings {
    QString name;
    QString server;
    QString folder;
    QString username;
    QString password;
    QString port; // as typed
    bool ssl = false;
};

// "SERVER-SETTING-" + tag, the tag as given (case kept).
QString ServerSectionName(const QString &tag);
// The standard port of a server kind ("21" for "FTP", "445" for "SMB" ...), or an empty text for a
// tag that is not known. Tags compare exactly, case and all.
QString StandardPort(const QString &tag);

// Reads the section of `tag`, unscrambling the password, and returns to the standard section.
ServerSettings ReadServerSettings(const QString &tag);
// Writes the seven keys of the section of `tag`, the password scrambled, and returns to the
// standard section. Memory only, like every settings write. A password whose stored form would
// hold a line break is not written (the stored one stays); the result is then false.
bool WriteServerSettings(const QString &tag, const ServerSettings &settings);
// Why such a password was not stored.
QString UnstorableServerPasswordText(const QString &password);

// The FTP server settings record: process-wide, reloaded by every EnsureFtpSettings.
extern QString FtpServer;
extern QString FtpFolder;
extern QString FtpUser;
extern QString FtpPassword;
extern qint32 FtpPort;
// "SSL" ticked: the transfer insists on an encrypted connection (explicit FTPS).
extern bool FtpSSL;

// The download server and the password an FTP server is set up with when none is configured.
// Each is a setting of the standard section ("FtpDefaultServer", and "FtpDefaultPassword" in
// scrambled form) with the built-in value as its fallback.
QString DefaultFtpServer();
QString DefaultFtpPassword();

// The user name of an FTP server that asks for none.
QString AnonymousFtpUser();

// Reads the record from "SERVER-SETTING-FTP".
void LoadFtpSettings();
// Writes the defaults of an FTP server into "SERVER-SETTING-FTP" ("SSL" is left alone).
void WriteFtpDefaults();

// The record back at its start values; for tests.
void ResetFtpSettings();
