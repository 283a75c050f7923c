#pragma once
// The first use of the FTP transfer: with no server configured yet, the user is asked for one.
// Above both the settings record and its dialog, so that the record needs no window.
// Makes sure an FTP server is configured and the record loaded: with no server yet, the defaults
// are written and the settings dialog is shown once ("Oppsett FTP-server"). An empty user name
// becomes "anonymous", an empty password the default FTP password.
void EnsureFtpSettings();
