// The yardstick of the command-line benchmark: the least a Qt Core program does to answer on
// standard output, which is to start the application object and print one line.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::puts("Kodeskrin");
    return 0;
}
