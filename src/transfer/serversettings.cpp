/*
 * Moves server settings between sections of the settings store and memory, in two forms: a
 * ServerSettings value for the section of a given tag, and the Ftp globals that the transfer uses.
 * Reads and writes go to the currently selected section, so the functions here select their own
 * and go back to the standard one, or to the one they found. Server passwords are scrambled in the
 * store and plain in memory. Changing a section does not change the globals until LoadFtpSettings
 * runs.
 */
#include "transfer/serversettings.h"

#include "env/scrambler.h"
#include "env/settings.h"

#include <QHash>

namespace {

const QString ftpTag = QStringLiteral("FTP");
const QString anonymousUser = QStringLiteral("anonymous");

// The built-in values behind the two default settings. Kept here and nowhere else.
const QString builtInFtpServer = QStringLiteral("ftp.tavlund.no");
const QString builtInFtpPassword = QStringLiteral("nedlaster");

// A setting of the standard section, read whatever section is current and leaving it current.
QString standardSetting(const QString &key)
{
    // The section found is selected again at the end, so a caller that is working in another
    // section can go on there.
    const QString current = CurrentSection();
    SelectStandardSection();
    const QString value = ReadSettingString(key);
    SelectSection(current);
    return value;
}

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
    // Selected once for all the reads below; the standard section is selected again before
    // returning.
    SelectSection(ServerSectionName(tag));
    settings.name = ReadSettingString(QStringLiteral("name"));
    settings.server = ReadSettingString(QStringLiteral("server"));
    settings.folder = ReadSettingString(QStringLiteral("folder"));
    settings.username = ReadSettingString(QStringLiteral("username"));
    settings.password = UnscrambleText(ReadSettingString(QStringLiteral("password")));
    settings.port = ReadSettingString(QStringLiteral("port"));
    settings.ssl = ReadSettingBool(QStringLiteral("SSL"));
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
    // The password was tested before this point, but a bad one does not stop the write: the other
    // values are stored and the old password line is left alone.
    SelectSection(ServerSectionName(tag));
    WriteSettingString(QStringLiteral("name"), settings.name);
    WriteSettingString(QStringLiteral("server"), settings.server);
    WriteSettingString(QStringLiteral("folder"), settings.folder);
    WriteSettingString(QStringLiteral("username"), settings.username);
    if (storable)
        WriteSettingString(QStringLiteral("password"), ScrambleText(settings.password));
    WriteSettingString(QStringLiteral("port"), settings.port);
    WriteSettingBool(QStringLiteral("SSL"), settings.ssl);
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
    const QString configured = standardSetting(QStringLiteral("FtpDefaultServer"));
    return configured.isEmpty() ? builtInFtpServer : configured;
}

QString DefaultFtpPassword()
{
    const QString configured = standardSetting(QStringLiteral("FtpDefaultPassword"));
    // A configured default is kept scrambled like the other passwords, while the built-in one is
    // plain and must not be unscrambled.
    return configured.isEmpty() ? builtInFtpPassword : UnscrambleText(configured);
}

void LoadFtpSettings()
{
    // Replaces all six globals, also with empty values; EnsureFtpSettings fills in an empty user
    // name or password afterwards.
    SelectSection(ServerSectionName(ftpTag));
    FtpServer = ReadSettingString(QStringLiteral("server"));
    FtpFolder = ReadSettingString(QStringLiteral("folder"));
    FtpUser = ReadSettingString(QStringLiteral("username"));
    FtpPassword = UnscrambleText(ReadSettingString(QStringLiteral("password")));
    FtpPort = ReadSettingInteger(QStringLiteral("port"));
    FtpSSL = ReadSettingBool(QStringLiteral("SSL"));
    SelectStandardSection();
}

void WriteFtpDefaults()
{
    // Read before the section changes: both live in the standard section.
    const QString server = DefaultFtpServer();
    const QString password = DefaultFtpPassword();
    SelectSection(ServerSectionName(ftpTag));
    WriteSettingString(QStringLiteral("name"), QStringLiteral("Tavlund FTP-server"));
    WriteSettingString(QStringLiteral("server"), server);
    WriteSettingString(QStringLiteral("folder"), QString());
    WriteSettingString(QStringLiteral("username"), anonymousUser);
    // Scrambled here because LoadFtpSettings and ReadServerSettings unscramble what they find.
    WriteSettingString(QStringLiteral("password"), ScrambleText(password));
    WriteSettingInteger(QStringLiteral("port"), 21);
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
