#pragma once
// The program's settings keys in one table: each key's name, the section it lives in, its type and
// what a missing value (or one that is not a number, for a number) counts as. They are read and
// written through the accessors here, which select the key's section themselves and leave the
// current one as it was; the typed accessors of env/settings.h stay the layer beneath.
#include <QString>

enum class SettingType { Text, Number, Flag };

struct SettingKey {
    const char *name;
    // The section; none: the section current when it is read or written, as the settings of the
    // print engine and the start-up are.
    const char *section;
    SettingType type;
    const char *fallback;
};

namespace Setting {
// [STANDARD]
inline constexpr SettingKey LockAfterMinutes{"LaasEtterMinutter", "STANDARD", SettingType::Number, "0"};
inline constexpr SettingKey CopySeconds{"KopierTidSekunder", "STANDARD", SettingType::Number, "15"};
inline constexpr SettingKey EncryptionSuggestedFor{"KrypteringForeslaattFor", "STANDARD", SettingType::Text, ""};
inline constexpr SettingKey GeneratedLength{"GenererLengde", "STANDARD", SettingType::Number, "16"};
inline constexpr SettingKey FtpDefaultServer{"FtpDefaultServer", "STANDARD", SettingType::Text, ""};
inline constexpr SettingKey FtpDefaultPassword{"FtpDefaultPassword", "STANDARD", SettingType::Text, ""};
// [FOLDERS]
inline constexpr SettingKey DataFolder{"data_folder", "FOLDERS", SettingType::Text, ""};
inline constexpr SettingKey LogToFile{"LogToFile", "STANDARD", SettingType::Flag, "0"};
inline constexpr SettingKey VerboseLogging{"VerboseLogging", "STANDARD", SettingType::Flag, "0"};
// The section current at start-up (the standard one).
inline constexpr SettingKey ClearLogFileOnStartup{"ClearLogFileOnStartup", nullptr, SettingType::Flag, "0"};
inline constexpr SettingKey DeleteTemporaryFiles{"DeleteTemporaryFiles", nullptr, SettingType::Flag, "0"};
inline constexpr SettingKey DeleteSystemTemporaryFiles{"DeleteSystemTemporaryFiles", nullptr, SettingType::Flag, "0"};
// The print engine's, in the section current when it prints.
inline constexpr SettingKey PrinterLeftMargin{"Skriver_VenstreMarg", nullptr, SettingType::Number, "0"};
inline constexpr SettingKey PrinterTopMargin{"Skriver_ToppMarg", nullptr, SettingType::Number, "0"};
inline constexpr SettingKey PrinterRightMargin{"Skriver_HoyreMarg", nullptr, SettingType::Number, "0"};
inline constexpr SettingKey PrinterBottomMargin{"Skriver_BunnMarg", nullptr, SettingType::Number, "0"};
inline constexpr SettingKey PrinterFont{"Skriver_Font", nullptr, SettingType::Text, ""};
inline constexpr SettingKey PrinterShowsDialog{"Skriver_VisDialog", nullptr, SettingType::Number, "0"};
inline constexpr SettingKey PreviewZoom{"PreViewZoom", nullptr, SettingType::Number, "0"};
inline constexpr SettingKey RotatedView{"RotatedView", nullptr, SettingType::Flag, "0"};
// A server's settings, in the server's own section ("SERVER-SETTING-FTP", …).
inline constexpr SettingKey ServerName{"name", nullptr, SettingType::Text, ""};
inline constexpr SettingKey ServerHost{"server", nullptr, SettingType::Text, ""};
inline constexpr SettingKey ServerFolder{"folder", nullptr, SettingType::Text, ""};
inline constexpr SettingKey ServerUser{"username", nullptr, SettingType::Text, ""};
inline constexpr SettingKey ServerPassword{"password", nullptr, SettingType::Text, ""};
inline constexpr SettingKey ServerPort{"port", nullptr, SettingType::Text, ""};
inline constexpr SettingKey ServerSsl{"SSL", nullptr, SettingType::Flag, "0"};
// A window's placement, in the window's own section of the per-user file.
inline constexpr SettingKey WindowLeft{"Left", nullptr, SettingType::Number, "0"};
inline constexpr SettingKey WindowTop{"Top", nullptr, SettingType::Number, "0"};
inline constexpr SettingKey WindowHeight{"Height", nullptr, SettingType::Number, "0"};
inline constexpr SettingKey WindowWidth{"Width", nullptr, SettingType::Number, "0"};
inline constexpr SettingKey WindowMaximized{"Maximized", nullptr, SettingType::Flag, "0"};
inline constexpr SettingKey WindowMisc{"Diverse", nullptr, SettingType::Text, ""};
} // namespace Setting

// The key's value as stored, or its fallback when it is missing.
QString SettingText(const SettingKey &key);
// The key's number; its fallback when it is missing or not a number.
qint32 SettingNumber(const SettingKey &key);
// What a missing value of the number `key` counts as.
qint32 SettingFallbackNumber(const SettingKey &key);
// The key's flag: a number other than 0; its fallback when missing or not a number.
bool SettingFlag(const SettingKey &key);
void SetSetting(const SettingKey &key, const QString &text);
void SetSetting(const SettingKey &key, qint32 number);
void SetSettingFlag(const SettingKey &key, bool flag);

// Selects the section `name` for as long as it lives, and the section current before it after.
class ScopedSection {
public:
    explicit ScopedSection(const QString &name);
    ~ScopedSection();
    ScopedSection(const ScopedSection &) = delete;
    ScopedSection &operator=(const ScopedSection &) = delete;

private:
    QString m_before;
};
