/*
 * Runs one FTP upload or download at a time in a small window and logs the steps. SendFil and
 * HentFil share startTransfer, setUpClient and setProgressMaximum: the window is shown, the
 * settings are loaded into the client, then the client connects, works and disconnects. While a
 * client call runs, it calls back into the IdFTP1 handlers, which repaint the panels and the bar
 * at once. Failures end up in the global FtpError, which startTransfer sets to 0 and the later
 * steps of a download test before going on. An upload also throws transfer failures on to its
 * caller.
 */
#include "transfer/ftpform.h"

#include "env/common.h"
#include "env/errors.h"
#include "env/eventlog.h"
#include "env/onscreen.h"
#include "transfer/ftpsettingssetup.h"
#include "transfer/ftptransfer.h"
#include "transfer/serversettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

TStatusBar::TStatusBar(QWidget *parent, const QList<Panel> &panels) : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    for (const Panel &panel : panels) {
        auto *label = new QLabel(panel.text, this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setFixedWidth(panel.width);
        label->setAlignment(panel.alignment | Qt::AlignVCenter);
        layout->addWidget(label);
        m_panels.append(label);
    }
    // The stretch takes the width left over, so the fixed panels stay together at the left edge.
    layout->addStretch();
}

QString TStatusBar::panelText(int index) const { return m_panels.at(index)->text(); }

void TStatusBar::setPanelText(int index, const QString &text) { m_panels.at(index)->setText(text); }

TFTPform::TFTPform(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FTPform"));
    setWindowTitle(QStringLiteral("FTPform"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setFixedSize(209, 64);

    ftpfil = new QLabel(QStringLiteral("filnavn.ending"), this);
    ftpfil->setGeometry(4, 4, 201, 13);
    ftpfil->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(4, 22, 201, 16);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    StatusBar1 =
        new TStatusBar(this, {{60, Qt::AlignRight, QStringLiteral("0")}, {50, Qt::AlignLeft, QStringLiteral("Klar")}});
    // The bar fills the bottom of the fixed window: 43 + 21 gives the height of 64.
    StatusBar1->setGeometry(0, 43, 209, 21);

    // The handlers capture this, which holds because the client is a member of the form and is
    // destroyed with it.
    IdFTP1.OnConnected = [this] { IdFTP1Connected(); };
    IdFTP1.OnDisconnected = [this] { IdFTP1Disconnected(); };
    IdFTP1.OnWork = [this](FtpClient::WorkMode mode, qint64 count) { IdFTP1Work(mode, count); };
}

void TFTPform::showEvent(QShowEvent *event)
{
    // Runs before the base handler and the screen check, and sets the caption and clears the file
    // name. A caller that wants a name shown must set it after show().
    FormShow();
    QWidget::showEvent(event);
    KeepOnScreen(this);
}

void TFTPform::FormShow()
{
    setWindowTitle(FtpServer);
    // The label is emptied so that the name of an earlier transfer is not seen when the window
    // opens again.
    ftpfil->clear();
    ftpfil->repaint();
}

void TFTPform::IdFTP1Connected()
{
    StatusBar1->setPanelText(1, QStringLiteral("Tilkoblet"));
    StatusBar1->repaint();
}

void TFTPform::IdFTP1Disconnected()
{
    StatusBar1->setPanelText(1, QStringLiteral("Frakoblet"));
    StatusBar1->repaint();
}

void TFTPform::IdFTP1Work(FtpClient::WorkMode, qint64 count)
{
    // The bar and the panel count in 32 bits: 2147483647 is still accepted, 2147483648 throws. The
    // error leaves through Get or Put, so a download ends as error 500 and an upload passes it to
    // the caller of SendFil.
    if (!FitsTransferCounter(count)) {
        ProgressBar1->repaint();
        throw KodeskrinError(QStringLiteral("FTP: %1 byte er mer enn overføringsvinduet kan telle").arg(count));
    }
    // One step of the bar is one byte. QProgressBar ignores a value above its maximum, so if more
    // bytes arrive than the size promised, the bar stands still while the panel counts on.
    ProgressBar1->setValue(int(count));
    StatusBar1->setPanelText(0, QString::number(count));
    StatusBar1->repaint();
}

void TFTPform::IdFTP1WorkBegin(FtpClient::WorkMode mode, qint32)
{
    StatusBar1->setPanelText(1, mode == FtpClient::WorkMode::Read ? QStringLiteral("Laster ned data")
                                                                  : QStringLiteral("Laster opp data"));
    StatusBar1->repaint();
}

void TFTPform::setProgressMaximum(qint64 size)
{
    // A range of 0 to 0 would turn the bar into a busy indicator; an empty file leaves it empty.
    ProgressBar1->setMaximum(std::max(int(size), 1));
}

// The first steps of both transfers: a fresh error number, the window shown with the file's name.
void TFTPform::startTransfer(const QString &Filnavn)
{
    FtpError = 0;
    // show() comes before setText because showing a hidden window runs FormShow, which clears the
    // label; the other way round the name would be lost.
    show();
    ftpfil->setText(FileNamePart(Filnavn));
    ftpfil->repaint();
}

// The record is loaded (offering the settings dialog on first use) and handed to the client.
void TFTPform::setUpClient()
{
    // May open the modal settings dialog and wait for it, so the globals are copied to the client
    // only after this returns.
    EnsureFtpSettings();
    // The caption names the server this transfer talks to, not the one of the previous load.
    setWindowTitle(FtpServer);
    // Copied anew for each transfer, so edited settings take effect at the next one without a new
    // form.
    IdFTP1.Host = FtpServer;
    IdFTP1.Port = FtpPort;
    IdFTP1.Username = FtpUser;
    IdFTP1.Password = FtpPassword;
    IdFTP1.RequireTls = FtpSSL;
}

namespace {

// The reason of a failure, for the log's detail lines. Never holds a password: neither the
// client's texts nor the server's answers carry one.
void logDetail(const std::exception &error)
{
    if (!VerboseEnabled)
        return;
    // KodeskrinError carries its message as a QString; other exceptions offer only the bytes of
    // what(), which are converted from the local encoding.
    const auto *own = dynamic_cast<const KodeskrinError *>(&error);
    WriteLogLine(own ? own->text() : QString::fromLocal8Bit(error.what()));
}

} // namespace

void TFTPform::SendFil(const QString &Filnavn)
{
    startTransfer(Filnavn);
    WriteLogLine(QStringLiteral("FTP: Starter ny sesjon for opplasting av ") + Filnavn);
    ProgressBar1->setValue(0);

    // The size is checked before the settings are loaded, so a file that cannot be sent opens
    // neither the settings dialog nor a connection.
    const qint64 size = FileSizeOf(Filnavn);
    if (size < 0) {
        WriteLogLine(QStringLiteral("FTP: Kan ikke finne filstørrelse, avbryter."));
        hide();
        return;
    }
    if (!FitsTransferCounter(size)) {
        WriteLogLine(QStringLiteral("FTP: Filen er 2 GiB eller større, avbryter."));
        hide();
        return;
    }
    setProgressMaximum(size);

    setUpClient();
    WriteLogLine(QStringLiteral("FTP: Kobler til ") + IdFTP1.Host + QStringLiteral(" som bruker ") + IdFTP1.Username);
    try {
        IdFTP1.Connect();
    } catch (const std::exception &error) {
        WriteLogLine(QStringLiteral("FTP: Feil nr. 502, kunne ikke koble til"));
        FtpError = 502;
        logDetail(error);
    }
    // After a failed Connect this block is skipped and only the window is hidden; error 502 is not
    // thrown.
    if (IdFTP1.Connected()) {
        // Changes the global itself, which lasts until the settings are loaded again. With folder
        // "pub" and file "kart.zip" the remote path becomes "pub/kart.zip"; an empty folder leaves
        // just "kart.zip".
        FtpFolder = WithTrailingSlash(FtpFolder);
        try {
            IdFTP1.Put(Filnavn, FtpFolder + FileNamePart(Filnavn));
        } catch (...) {
            // The failure goes on to the caller; the server is not left with an idle login.
            IdFTP1.Disconnect();
            WriteLogLine(QStringLiteral("FTP: Kobler fra."));
            throw;
        }
        IdFTP1.Disconnect();
        WriteLogLine(QStringLiteral("FTP: Kobler fra."));
    }
    hide();
}

void TFTPform::HentFil(const QString &Filnavn)
{
    startTransfer(Filnavn);
    const QString fileName = FileNamePart(Filnavn);
    WriteLogLine(QStringLiteral("FTP: Starter ny sesjon for nedlasting av ") + fileName + QStringLiteral(" til ") +
                 FolderPart(Filnavn));
    ProgressBar1->setValue(0);
    // The download goes to its own name first, so the local file stays untouched until the
    // transfer has succeeded.
    const QString temporary = ReplaceExtension(Filnavn, QStringLiteral("tmp"));
    const QString previous = ReplaceExtension(Filnavn, QStringLiteral("old"));

    setUpClient();
    // The same folder as the upload: "pub" and "pub/" both name the folder pub.
    const QString remotePath = WithTrailingSlash(FtpFolder) + fileName;
    WriteLogLine(QStringLiteral("FTP: Kobler til ") + IdFTP1.Host + QStringLiteral(" som bruker ") + IdFTP1.Username);
    repaint();

    // Connecting and asking for the size share one handler: an exception that leaves this block
    // becomes error 501, even when the login itself went well.
    try {
        IdFTP1.Connect();
        qint64 size = -1;
        try {
            size = IdFTP1.Size(remotePath);
        } catch (const FtpClientError &error) {
            // Other failures of the size request are passed to the outer handler and end as 501.
            if (!error.folderRefused())
                throw;
            // Connected and logged in: a folder the server will not go into is, for the user, a
            // file that is not there, not a failed connection.
            WriteLogLine(QStringLiteral("FTP: finner ikke mappen ") + WithTrailingSlash(FtpFolder) +
                         QStringLiteral(", avbryter forbindelse"));
            IdFTP1.Disconnect();
            WriteLogLine(QStringLiteral("FTP: ") + IdFTP1.Host + QStringLiteral(" frakoblet"));
            return;
        }
        if (size == -1) {
            WriteLogLine(QStringLiteral("FTP: finner ikke filen ") + remotePath +
                         QStringLiteral(", avbryter forbindelse"));
            IdFTP1.Disconnect();
            WriteLogLine(QStringLiteral("FTP: ") + IdFTP1.Host + QStringLiteral(" frakoblet"));
            return;
        }
        // Thrown with the connection still open. The handler below sets 501, the fetch is then
        // skipped because FtpError is not 0, and the connection is closed in the common path.
        if (!FitsTransferCounter(size))
            throw KodeskrinError(QStringLiteral("FTP: filen er %1 byte, 2 GiB eller mer").arg(size));
        setProgressMaximum(size);
        WriteLogLine(QStringLiteral("FTP: filstørrelse ") + QString::number(size));
    } catch (const std::exception &error) {
        WriteLogLine(QStringLiteral("FTP: Feil nr. 501, kunne ikke koble til ") + IdFTP1.Host +
                     QStringLiteral(" med brukernavn ") + IdFTP1.Username);
        FtpError = 501;
        logDetail(error);
    }

    // Asks the client, not FtpError, because a failure after login leaves a connection that still
    // has to be closed.
    if (IdFTP1.Connected()) {
        // After a failed size request there is nothing to fetch that could be used.
        if (FtpError == 0) {
            WriteLogLine(QStringLiteral("FTP: Tilkoblet, henter filen ") + remotePath);
            try {
                IdFTP1.Get(remotePath, temporary);
            } catch (const std::exception &error) {
                WriteLogLine(QStringLiteral("FTP: Feil nr. 500, kan ikke laste ned filen ") + Filnavn +
                             QStringLiteral(". Sjekk at filen ikke er i bruk."));
                // Also reached when IdFTP1Work throws over a too large byte count. The error is
                // kept here, so the disconnect below still runs.
                FtpError = 500;
                logDetail(error);
            }
        }
        IdFTP1.Disconnect();
        WriteLogLine(QStringLiteral("FTP: Kobler fra."));
    }
    hide();

    // Needs both a clean error number and at least one byte: an empty download never replaces the
    // local file.
    if (FtpError == 0 && FileSizeOf(temporary) > 0)
        ReplaceWithDownload(Filnavn, temporary, previous);
}
