#include "app/application.h"

#include "app/icons.h"

#include "env/errors.h"
#include "env/messages.h"

#include <QFont>

KodeskrinApplication::KodeskrinApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The windows were laid out for a narrow dialog face; its metric twin keeps their texts inside
    // their places better than the wide default face would.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    // The heavy face of the text buttons, where it is not installed: the face the font
    // configuration would end up with anyway, named, so that no search of every font finds it.
    QFont::insertSubstitution(QStringLiteral("Arial Black"), QStringLiteral("DejaVu Sans"));
    setStyle(new LazyStandardIconStyle);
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

void ShowApplicationError(const std::exception &error)
{
    const auto *own = dynamic_cast<const KodeskrinError *>(&error);
    const QString text = own ? own->text() : QString::fromLocal8Bit(error.what());
    ShowMessageBox(QCoreApplication::applicationName(), text);
}

void RunHandler(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        ShowApplicationError(error);
    }
}
