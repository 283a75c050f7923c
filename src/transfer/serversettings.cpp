#include "transfer/serversettings.h"

#include "env/scrambler.h"
#include "env/settingkeys.h"
#include "env/settings.h"

#include <QHash>

namespace {

const QString ftpTag = QStringLiteral("FTP");
const QString anonymousUser = QStringLiteral("anonymous");

// The built-in values behind the two default settings. Kept here and nowhere else.
const QString builtInFtpServer = QStringLiteral("ftp.tavlund.no");
const QString builtInFtpPassword = QStringLiteral("nedlaster");

} // namespace

// These copies rely on the constants above: globals in one source file are initialised from top to
// bottom, so the constants must stay defined before them.
QString FtpServer = builtInFtpServer;
QString FtpFolder;
QString FtpUser = anonymousUser;
QString FtpPassword = builtInFtpPassword;
qint32 FtpPort = 21;
bool FtpSSL = false;

// The tag "FTP" gives the section "SERVER-SETTING-FTP". A changed prefix would no longer find
// sections already stored.
QString ServerSectionName(const QString &tag) { return QStringLiteral("SERVER-SETTING-") + tag; }

QString StandardPort(const QString &tag)
{
    static const QHash<QString, QString> ports{
        {QStringLiteral("FTP"), QStringLiteral("21")},   {QStringLiteral("HTTP"), QStringLiteral("80")},
        {QStringLiteral("LOG"), QStringLiteral("80")},   {QStringLiteral("CFG"), QStringLiteral("21")},
        {QStringLiteral("SMB"), QStringLiteral("445")},  {QStringLiteral("MAIL"), QStringLiteral("80")},
        {QStringLiteral("RDP"), QStringLiteral("3389")},
    };
    // An unknown tag gives an empty string, not an error.
    return ports.value(tag);
}

ServerSettings ReadServerSettings(const QString &tag)
{
    ServerSettings settings;
    SelectSection(ServerSectionName(tag));
    settings.name = SettingText(Setting::ServerName);
    settings.server = SettingText(Setting::ServerHost);
    settings.folder = SettingText(Setting::ServerFolder);
    settings.username = SettingText(Setting::ServerUser);
    settings.password = UnscrambleText(SettingText(Setting::ServerPassword));
    settings.port = SettingText(Setting::ServerPort);
    settings.ssl = SettingFlag(Setting::ServerSsl);
    SelectStandardSection();
    return settings;
}

namespace {

// Where the stored (scrambled) form of `password` holds a character that a settings line cannot
// keep: a line break would split the line, and any other control character is shown, not stored,
// by the settings file. -1 when there is none.
qsizetype firstPositionNotStorable(const QString &password)
{
    const QString stored = ScrambleText(password);
    // The first and last characters of the stored form are skipped, and i - 1 turns a place there
    // into one in the password. With a stored form of 5 characters, places 1 to 3 are tested, and
    // a control character at 2 gives 1. A stored form of fewer than 3 characters gives -1.
    for (qsizetype i = 1; i + 1 < stored.size(); ++i)
        if (stored.at(i).unicode() < 0x20)
            return i - 1;
    return -1;
}

} // namespace

bool WriteServerSettings(const QString &tag, const ServerSettings &settings)
{
    // A stored password that the settings line cannot hold as it is would be lost or changed.
    const bool storable = firstPositionNotStorable(settings.password) < 0;
    SelectSection(ServerSectionName(tag));
    SetSetting(Setting::ServerName, settings.name);
    SetSetting(Setting::ServerHost, settings.server);
    SetSetting(Setting::ServerFolder, settings.folder);
    SetSetting(Setting::ServerUser, settings.username);
    if (storable)
        SetSetting(Setting::ServerPassword, ScrambleText(settings.password));
    SetSetting(Setting::ServerPort, settings.port);
    SetSettingFlag(Setting::ServerSsl, settings.ssl);
    SelectStandardSection();
    return storable;
}

QString UnstorableServerPasswordText(const QString &password)
{
    // Call this only with a password that WriteServerSettings refused. For a storable one the
    // position is -1, and password.at would be outside the text. The message counts from 1, so
    // position 1 is shown as place 2.
    const qsizetype at = firstPositionNotStorable(password);
    return QStringLiteral("Tegnet (kode %1) på plass %2 i passordet kan ikke lagres i innstillingsfilen. Det "
                          "lagrede passordet er ikke endret.")
        .arg(QString::number(password.at(at).unicode()), QString::number(at + 1));
}

QString AnonymousFtpUser() { return anonymousUser; }

QString DefaultFtpServer()
{
    const QString configured = SettingText(Setting::FtpDefaultServer);
    return configured.isEmpty() ? builtInFtpServer : configured;
}

QString DefaultFtpPassword()
{
    const QString configured = SettingText(Setting::FtpDefaultPassword);
    return configured.isEmpty() ? builtInFtpPassword : UnscrambleText(configured);
}

void LoadFtpSettings()
{
    SelectSection(ServerSectionName(ftpTag));
    FtpServer = SettingText(Setting::ServerHost);
    FtpFolder = SettingText(Setting::ServerFolder);
    FtpUser = SettingText(Setting::ServerUser);
    FtpPassword = UnscrambleText(SettingText(Setting::ServerPassword));
    FtpPort = SettingNumber(Setting::ServerPort);
    FtpSSL = SettingFlag(Setting::ServerSsl);
    SelectStandardSection();
}

void WriteFtpDefaults()
{
    // Read before the section changes: both live in the standard section.
    const QString server = DefaultFtpServer();
    const QString password = DefaultFtpPassword();
    SelectSection(ServerSectionName(ftpTag));
    SetSetting(Setting::ServerName, QStringLiteral("Tavlund FTP-server"));
    SetSetting(Setting::ServerHost, server);
    SetSetting(Setting::ServerFolder, QString());
    SetSetting(Setting::ServerUser, anonymousUser);
    SetSetting(Setting::ServerPassword, ScrambleText(password));
    SetSetting(Setting::ServerPort, 21);
    SelectStandardSection();
}

void ResetFtpSettings()
{
    // Sets the same values as the definitions at the top, in memory only; the store is not
    // touched. The two places must be changed together.
    FtpServer = builtInFtpServer;
    FtpFolder.clear();
    FtpUser = anonymousUser;
    FtpPassword = builtInFtpPassword;
    FtpPort = 21;
    FtpSSL = false;
}
