// A second copy of the program's list keeping, run as its own process by the tests of the shared
// list: it changes the list file the way the main window does and reports what it did.
//
//   listchild append LIST LOG COUNT TAG OUT [GO]
//                                             appends COUNT lines "TAG-i", logging each, writes
//                                             "number<TAB>text" per line to OUT, then the log;
//                                             with GO, starts once the file GO exists
//   listchild append-and-wait LIST TEXT       appends one line, says "ok", waits to be killed
//   listchild lock-and-wait LIST              takes the list's change lock, says "ok", waits
//   listchild replace LIST INDEX OLD NEW      changes line INDEX (from 0) if it holds OLD
//   listchild append-and-stop LIST TEXT       appends one line; once it writes the list, under
//                                             the lock, says "skriver" and stops itself (SIGSTOP);
//                                             continued, finishes and says "ok"
//   listchild watch LIST                      shows the list as the window does and says
//                                             "COUNT<TAB>LAST LINE" at the start and whenever
//                                             what it shows changes
#include "env/eventlog.h"
#include "env/filelock.h"
#include "keeper/passwordlistmodel.h"
#include "keeper/sharedpasswordlist.h"
#include "platform/atomicwrite.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

void sayOkAndWait()
{
    std::printf("ok\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    const QString listPath = args.value(1);
    try {
        SharedPasswordList list;
        if (command == QLatin1String("append")) {
            LogModuleStart();
            LogFileName = args.value(2);
            LoggingEnabled = true;
            const int count = args.value(3).toInt();
            QFile out(args.value(5));
            if (!out.open(QIODevice::WriteOnly))
                return 2;
            // Both copies start together, so that their changes really meet.
            while (args.size() > 6 && !QFile::exists(args.value(6)))
                QThread::usleep(200);
            list.open(listPath);
            for (int i = 0; i < count; ++i) {
                const QString text = QStringLiteral("%1-%2").arg(args.value(4)).arg(i);
                const int at = list.append({text}, ListChange::LogAs::NewPassword);
                out.write(QStringLiteral("%1\t%2\n").arg(at + 1).arg(text).toUtf8());
            }
            out.close();
            return WriteLogFile() == 0 ? 0 : 3;
        }
        if (command == QLatin1String("append-and-wait")) {
            list.open(listPath);
            list.append({args.value(2)});
            sayOkAndWait();
        }
        if (command == QLatin1String("lock-and-wait")) {
            const FileChangeLock lock(listPath);
            if (lock.error())
                return 4;
            sayOkAndWait();
        }
        if (command == QLatin1String("append-and-stop")) {
            const std::string listName = QFileInfo(listPath).fileName().toStdString();
            // The write may run on a thread of the store's.
            std::atomic_bool stopped = false;
            platform::setWriteFaultForTests([&](const std::string &path, size_t) {
                if (path.find(listName) != std::string::npos && !stopped.exchange(true)) {
                    std::printf("skriver\n");
                    std::fflush(stdout);
                    std::raise(SIGSTOP);
                }
                return 0;
            });
            list.open(listPath);
            list.append({args.value(2)});
            std::printf("ok\n");
            return 0;
        }
        if (command == QLatin1String("watch")) {
            list.open(listPath);
            QString said;
            const auto say = [&] {
                const PasswordListModel *model = list.model();
                const QString now =
                    QStringLiteral("%1\t%2").arg(model->lineCount()).arg(model->line(model->lineCount() - 1));
                if (now == said)
                    return;
                said = now;
                std::printf("%s\n", now.toUtf8().constData());
                std::fflush(stdout);
            };
            QObject::connect(list.model(), &PasswordListModel::rowsInserted, say);
            QObject::connect(list.model(), &PasswordListModel::dataChanged, say);
            QObject::connect(list.model(), &PasswordListModel::modelReset, say);
            say();
            return app.exec();
        }
        if (command == QLatin1String("replace")) {
            list.open(listPath);
            return list.replace(args.value(2).toInt(), args.value(3), args.value(4)) ? 0 : 5;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 2;
}
