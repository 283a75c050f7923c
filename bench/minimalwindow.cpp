// The yardstick of the start-up benchmark: the least a Qt Widgets program does to show a window.
// With "--text" the window holds one edit box with a line of text, which is what it takes to read
// the font configuration and load a face.
#include <QApplication>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal Qt window"));
    window.resize(258, 388);
    if (QCoreApplication::arguments().contains(QStringLiteral("--text")))
        (new QLineEdit(QStringLiteral("Kodeskrin"), &window))->setGeometry(89, 47, 128, 21);
    window.show();
    return QApplication::exec();
}
