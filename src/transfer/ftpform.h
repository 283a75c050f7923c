#pragma once
// The FTP transfer window: sends one local file to the configured FTP server or fetches one file
// from it, showing the file name, a progress bar and two status panels while it works, and writing
// every step to the log. Transfers run to their end before SendFil or HentFil returns.
#include "transfer/ftpclient.h"

#include <QFrame>
#include <QWidget>

class QLabel;
class QProgressBar;

// A status bar of fixed panels side by side, each a sunken text.
class TStatusBar : public QFrame {
    Q_OBJECT
public:
    struct Panel {
        int width;
        Qt::Alignment alignment;
        QString text;
    };
    TStatusBar(QWidget *parent, const QList<Panel> &panels);
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);

private:
    QList<QLabel *> m_panels;
};

class TFTPform : public QWidget {
    Q_OBJECT
public:
    explicit TFTPform(QWidget *owner = nullptr);

    QLabel *ftpfil = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    // Panel 0: bytes transferred; panel 1: the connection state.
    TStatusBar *StatusBar1 = nullptr;
    // The FTP client. Connect, disconnect and work events are attached to the handlers below;
    // each transfer sets its host, port, user name, password and encryption.
    FtpClient IdFTP1;

    // Uploads the local file `Filnavn` (full path) to the configured folder. The result is in
    // FtpError and the log; a failure of the transfer itself is thrown on to the caller.
    void SendFil(const QString &Filnavn);
    // Downloads the file of the same name into the local path `Filnavn` (full path), through a
    // temporary file that takes the local file's place only when complete and not empty. The
    // result is in FtpError, the log and the local files.
    void HentFil(const QString &Filnavn);

    void FormShow();
    void IdFTP1Connected();
    void IdFTP1Disconnected();
    void IdFTP1Work(FtpClient::WorkMode mode, qint64 count);
    // Offered for a caller that wants the direction shown; not attached to IdFTP1.
    void IdFTP1WorkBegin(FtpClient::WorkMode mode, qint32 maximum);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startTransfer(const QString &Filnavn);
    void setUpClient();
    void setProgressMaximum(qint64 size);
};
