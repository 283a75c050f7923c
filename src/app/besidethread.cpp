#include "app/besidethread.h"

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

std::thread StartBesideThisThread(std::function<void()> work)
{
    std::thread thread(std::move(work));
#ifdef __linux__
    // A new thread starts on its creator's processor and is moved away only when the load is next
    // balanced, a few milliseconds later; until then the two share one processor in turns.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int current = sched_getcpu();
    if (current >= 0 && sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_ISSET(current, &allowed)) {
        CPU_CLR(current, &allowed);
        if (CPU_COUNT(&allowed) > 0)
            pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
    }
#endif
    return thread;
}
