#include "app/application.h"

#include "app/besidethread.h"
#include "app/icons.h"

#include "env/errors.h"
#include "env/messages.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

void installTranslation(QCoreApplication &app, const QString &name, const QString &folder)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(name, folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

// Whether the environment names a session bus, or the session's runtime folder holds one.
bool sessionBusGiven()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

} // namespace

KodeskrinApplication::KodeskrinApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Qt's own texts (edit-box menus, dialog buttons, the print dialogs) in Norwegian like the rest
    // of the program: its own Bokmål catalogue, searched first, and Qt's Nynorsk one for the rest.
    installTranslation(*this, QStringLiteral("qtbase_nn"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    installTranslation(*this, QStringLiteral("kodeskrin_qt_nb"), QStringLiteral(":/translations"));
    // The menu entry the windows belong to, for desktops that group windows by it.
    setDesktopFileName(QStringLiteral(KODESKRIN_APP_ID));
    // The windows were laid out for a narrow dialog face; its metric twin keeps their texts inside
    // their places better than the wide default face would.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    // The heavy face of the text buttons, where it is not installed: the face the font
    // configuration would end up with anyway, named, so that no search of every font finds it.
    QFont::insertSubstitution(QStringLiteral("Arial Black"), QStringLiteral("DejaVu Sans"));
    setStyle(new LazyStandardIconStyle);
    // The first text a widget lays out makes Qt list every installed font through fontconfig, a
    // good part of the time to the first window. Listed on a thread of its own from here, the
    // fonts are read while the main thread brings the environment up and makes the window, much
    // of which is spent waiting on the display server and the session bus. The font database
    // guards itself with a lock, so a widget that needs it sooner waits for the list.
    m_fontListReader = StartBesideThisThread([] { QFontDatabase::families(); });
    // The accessibility bridge connects to the session bus when the first widget gets a text, and
    // the main thread waits for that. Where a bus is there to connect to, the connection is made
    // here, beside the making of the window. Without one, D-Bus forks to look for a bus to launch,
    // which costs more beside the start than it saves, and the bridge is left to find that out.
    const QString platform = platformName();
    if ((platform == QLatin1String("xcb") || platform == QLatin1String("wayland")) && sessionBusGiven())
        m_busConnector = StartBesideThisThread([] { QDBusConnection::sessionBus(); });
}

KodeskrinApplication::~KodeskrinApplication() { waitForStartWork(); }

void KodeskrinApplication::waitForStartWork()
{
    if (m_busConnector.joinable())
        m_busConnector.join();
    if (m_fontListReader.joinable())
        m_fontListReader.join();
}

bool KodeskrinApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowApplicationError(error);
    }
    return false;
}
