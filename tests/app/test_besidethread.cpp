#include "app/besidethread.h"

#include <QTest>
#include <sched.h>

namespace {

cpu_set_t affinityOfThisThread()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
}

} // namespace

class TestBesideThread : public QObject {
    Q_OBJECT
private slots:
    void leavesEveryProcessorToTheWorkAndItsThreads();
};

// The thread is kept off its creator's processor only until it runs elsewhere: the work, and any
// thread the work starts, may then run on every processor the creator may use.
void TestBesideThread::leavesEveryProcessorToTheWorkAndItsThreads()
{
    const cpu_set_t creator = affinityOfThisThread();
    bool ran = false;
    cpu_set_t work, started;
    CPU_ZERO(&work);
    CPU_ZERO(&started);
    std::thread thread = StartBesideThisThread([&] {
        ran = true;
        work = affinityOfThisThread();
        std::thread([&] { started = affinityOfThisThread(); }).join();
    });
    thread.join();
    QVERIFY(ran);
    QVERIFY(CPU_EQUAL(&work, &creator));
    QVERIFY(CPU_EQUAL(&started, &creator));
}

QTEST_GUILESS_MAIN(TestBesideThread)
#include "test_besidethread.moc"
