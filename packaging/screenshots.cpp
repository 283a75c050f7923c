// Makes the pictures of the program that software centres show: the real main window with a list
// of made-up passwords, and the phonetic window spelling one out, each on a calm background in a
// 16:9 picture. Runs on the offscreen platform in a throw-away home, so nothing of the user's is
// read or written.
//
//     kodeskrin_screenshots FOLDER     writes FOLDER/hovedvindu.png and FOLDER/fonetisk.png
#include "app/application.h"
#include "app/fonoform.h"
#include "app/mainform.h"
#include "keeper/passwordlistfile.h"
#include "keeper/passwordlistmodel.h"
#include "env/eventlog.h"
#include "env/startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

// std::exit does not unwind main, so a failure after the temporary home is made leaves that folder
// on disk.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "kodeskrin_screenshots: %s\n", what);
    std::exit(1);
}

// The condition is tested before the clock, so one that already holds returns without handling an
// event. Otherwise events are handled in turns of at most 20 ms, and after 10 seconds the program
// ends through fail with status 1.
void waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000)
            fail("the window did not get ready");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// `window` as the desktop would show it: with a title bar and a soft shadow, centred on a 16:9
// background.
QImage framed(QWidget &window)
{
    const QPixmap content = window.grab();
    const int titleHeight = 30, margin = 60;
    // One extra pixel at the left, right and bottom becomes the window's edge. A window of 258 by
    // 388 gives 260 by 419; with both margins that is 539 high, so the minimum of 540 applies and
    // the picture is 960 by 540.
    const QSize outer(content.width() + 2, content.height() + titleHeight + 1);
    const int height = std::max(outer.height() + 2 * margin, 540);
    QImage picture(height * 16 / 9, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, picture.height());
    background.setColorAt(0, QColor(0xE4, 0xEC, 0xE6));
    background.setColorAt(1, QColor(0xB8, 0xCC, 0xBE));
    painter.fillRect(picture.rect(), background);

    const QRect frame(QPoint((picture.width() - outer.width()) / 2, (picture.height() - outer.height()) / 2), outer);
    // Seven faint rectangles, largest first, lie on top of each other, so the shadow darkens
    // towards the frame, where all seven overlap. The shift of 6 makes it reach 20 pixels below
    // the frame but only 8 above.
    for (int spread = 14; spread > 0; spread -= 2) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 6));
        painter.drawRoundedRect(frame.adjusted(-spread, -spread + 6, spread, spread + 6), 10, 10);
    }
    QPainterPath shape;
    shape.addRoundedRect(frame, 8, 8);
    painter.fillPath(shape, QColor(0x3A, 0x3F, 0x44));
    // The shadow switched the pen off, and drawText draws with the pen, so it must be set again
    // here.
    painter.setPen(Qt::white);
    QFont titleFont(QStringLiteral("DejaVu Sans"));
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.drawText(QRect(frame.left(), frame.top(), frame.width(), titleHeight), Qt::AlignCenter,
                     window.windowTitle());
    painter.drawPixmap(frame.left() + 1, frame.top() + titleHeight, content);
    return picture;
}

void save(const QImage &picture, const QString &path)
{
    if (!picture.save(path, "PNG"))
        fail("cannot write a picture");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        fail("usage: kodeskrin_screenshots FOLDER");
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir home;
    if (!home.isValid())
        fail("no temporary folder");
    // Each variable gets a folder of its own inside the temporary home. This and the platform
    // choice must come before the application object, which picks its platform as it is
    // constructed.
    for (const char *name : {"APPDATA", "HOME", "TEMP", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(name)));
    for (const char *name : {"APPDATA", "HOME", "TEMP", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        QDir().mkpath(home.path() + QLatin1Char('/') + QLatin1String(name));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(home.path() + QStringLiteral("/XDG_RUNTIME_DIR"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("USERNAME", "kari");
    QDir::setCurrent(home.path());

    KodeskrinApplication app(argc, argv);
    LogModuleStart();
    StartEnvironment({});
    const QStringList passwords{
        QStringLiteral("Fjellrev-42"), QStringLiteral("blåbær#Sommer"), QStringLiteral("--"),
        QStringLiteral("Nordlys7!Tromsø"), QStringLiteral("kaffe&Kanel19"), QStringLiteral("Hardanger_2026"),
        QStringLiteral("--"), QStringLiteral("Lofoten*Torsk3"), QStringLiteral("Ski4Fjell?"),
        QStringLiteral("Sjøsprøyt88"), QStringLiteral("Trollstigen!5"), QStringLiteral("Bølgeblikk#21")};
    // The form is handed no passwords, so the file must be in place before the form is made. There
    // is no earlier encoding to keep, hence nullopt.
    SavePasswordList(PasswordListPath(), passwords, std::nullopt);

    TMainForm form;
    form.show();
    // The rows arrive while events run; the "--" lines count too, so all 12 must be there.
    waitUntil([&] { return form.passwords()->rowCount() == passwords.size(); });
    // Counted from 0 with the "--" line included, row 3 is "Nordlys7!Tromsø", the same entry the
    // phonetic window spells out below.
    form.PassordListe->setCurrentIndex(form.passwords()->index(3));
    QCoreApplication::processEvents();
    save(framed(form), folder + QStringLiteral("/hovedvindu.png"));

    TFonoForm *fono = form.fonoForm();
    fono->FonoTekst = passwords.at(3);
    fono->show();
    QCoreApplication::processEvents();
    save(framed(*fono), folder + QStringLiteral("/fonetisk.png"));
    fono->hide();
    return 0;
}
