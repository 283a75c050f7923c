/*
 * Loads the FTP record; without a server it writes the defaults, opens the dialog and loads again,
 * then fills empty credentials in memory only.
 */
#include "transfer/ftpsettingssetup.h"

#include "transfer/serveroppsettform.h"
#include "transfer/serversettings.h"

void EnsureFtpSettings()
{
    LoadFtpSettings();
    if (FtpServer.isEmpty()) {
        WriteFtpDefaults();
        EditServerSettings(QStringLiteral("Oppsett FTP-server"), QStringLiteral("FTP"));
        LoadFtpSettings();
    }
    if (FtpUser.isEmpty())
        FtpUser = AnonymousFtpUser();
    if (FtpPassword.isEmpty())
        FtpPassword = DefaultFtpPassword();
}
