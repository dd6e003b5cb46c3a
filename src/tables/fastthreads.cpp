// The helper threads of the fast table build: on Linux each starts on a
// processor other than its creator's and then takes back every processor
// the process may use; elsewhere plain std::threads.
#include "tables/fastthreads.h"

#include <system_error>

namespace ondavi_fast {

#ifdef __linux__

namespace {

void *ondavi_threadmain(void *arg)
{
    t_ondavi_thread &thread = *static_cast<t_ondavi_thread *>(arg);
    // Started where it was placed; from now on the scheduler may move it.
    // Should this fail, the thread keeps its one processor, which is only
    // slower if that processor gets busy.
    if (thread.placed)
        pthread_setaffinity_np(pthread_self(), sizeof thread.allowed, &thread.allowed);
    thread.body(thread.context, thread.t);
    return nullptr;
}

// The processor helper t starts on: the t-th of the allowed processors after
// the calling thread's own, round the set.  False when there is no other.
bool ondavi_placement(const cpu_set_t &allowed, unsigned t, cpu_set_t &first)
{
    const int own = sched_getcpu();
    const int others = CPU_COUNT(&allowed) - (own >= 0 && CPU_ISSET(own, &allowed) ? 1 : 0);
    if (own < 0 || others < 1)
        return false;
    unsigned skip = (t - 1) % static_cast<unsigned>(others);
    for (int step = 1; step < CPU_SETSIZE; ++step) {
        const int cpu = (own + step) % CPU_SETSIZE;
        if (CPU_ISSET(cpu, &allowed) && skip-- == 0) {
            CPU_ZERO(&first);
            CPU_SET(cpu, &first);
            return true;
        }
    }
    return false;
}

}  // namespace

// Creates the thread, placed on `first` if that is given.
static bool ondavi_create(t_ondavi_thread &thread, const cpu_set_t *first)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    thread.placed = first && pthread_attr_setaffinity_np(&attr, sizeof *first, first) == 0;
    const bool created = pthread_create(&thread.handle, &attr, ondavi_threadmain, &thread) == 0;
    pthread_attr_destroy(&attr);
    return created;
}

bool ondavi_startthread(t_ondavi_thread &thread, t_ondavi_threadbody body, void *context, unsigned t, bool place)
{
    thread.body = body;
    thread.context = context;
    thread.t = t;
    cpu_set_t first;
    place = place && pthread_getaffinity_np(pthread_self(), sizeof thread.allowed, &thread.allowed) == 0 &&
            ondavi_placement(thread.allowed, t, first);
    // Should the placement be refused (a processor gone offline, say), the
    // thread starts wherever the system puts it.
    thread.running = (place && ondavi_create(thread, &first)) || ondavi_create(thread, nullptr);
    return thread.running;
}

void ondavi_jointhread(t_ondavi_thread &thread)
{
    if (thread.running)
        pthread_join(thread.handle, nullptr);
    thread.running = false;
}

#else

bool ondavi_startthread(t_ondavi_thread &thread, t_ondavi_threadbody body, void *context, unsigned t, bool)
{
    try {
        thread.handle = std::thread(body, context, t);
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void ondavi_jointhread(t_ondavi_thread &thread)
{
    if (thread.handle.joinable())
        thread.handle.join();
}

#endif

}  // namespace ondavi_fast
