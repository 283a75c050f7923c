#include "app/besidethread.h"

#ifdef __linux__
#include <future>
#include <pthread.h>
#include <sched.h>
#endif

std::thread StartBesideThisThread(std::function<void()> work)
{
#ifdef __linux__
    // A new thread starts on its creator's processor and is moved away only when the load is next
    // balanced, a few milliseconds later; until then the two share one processor in turns. So the
    // new thread waits until it may not run on the creator's processor, and once it runs elsewhere
    // it may run anywhere again, as may every thread it starts.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int current = sched_getcpu();
    if (current >= 0 && sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_ISSET(current, &allowed) &&
        CPU_COUNT(&allowed) > 1) {
        cpu_set_t others = allowed;
        CPU_CLR(current, &others);
        std::promise<void> placed;
        std::thread thread([work = std::move(work), ready = placed.get_future(), allowed]() mutable {
            ready.wait();
            sched_setaffinity(0, sizeof allowed, &allowed);
            work();
        });
        pthread_setaffinity_np(thread.native_handle(), sizeof others, &others);
        placed.set_value();
        return thread;
    }
#endif
    return std::thread(std::move(work));
}
