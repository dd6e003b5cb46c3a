// The helper threads of the fast table build, each started on a processor
// other than its creator's.
//
// Linux may queue a new thread on the processor of the thread that creates
// it, even while another processor the process may use is idle; the new
// thread then waits there until the creator's time slice ends (several
// milliseconds) and shares that processor with it for a while after.  A
// helper is therefore created with only another processor allowed, and once
// it runs it takes back every processor the process may use, so that it can
// still move wherever the system wants it.
//
// Elsewhere (Windows, macOS) the helpers are plain std::threads, started
// wherever the system puts them.  Windows gives each new thread of a process
// an ideal processor of its own, taken round the processors in turn, and
// dispatches a thread that becomes ready to an idle processor (its ideal one
// first) before it makes it wait for a busy one, so the creator's processor
// is not where a new helper queues.  SetThreadAffinityMask could pin a
// helper as on Linux, but that cannot be measured here (under wine a
// Windows thread is a Linux thread, placed by Linux), and a placement never
// measured is not kept.
#pragma once

#include <thread>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace ondavi_fast {

typedef void (*t_ondavi_threadbody)(void *context, unsigned t);

struct t_ondavi_thread {
    t_ondavi_threadbody body = nullptr;
    void *context = nullptr;
    unsigned t = 0;
#ifdef __linux__
    pthread_t handle{};
    bool running = false;
    bool placed = false;  // started on one processor, to be given `allowed` back
    cpu_set_t allowed;    // every processor the calling thread may use
#else
    std::thread handle;
#endif
};

// Starts body(context, t) on a new thread, helper t (1 for the first) of the
// build, placed on another processor if `place`.  False when no thread could
// be started; then nothing is to be joined.  The object must stay where it
// is until ondavi_jointhread.
bool ondavi_startthread(t_ondavi_thread &thread, t_ondavi_threadbody body, void *context, unsigned t, bool place);
void ondavi_jointhread(t_ondavi_thread &thread);

}  // namespace ondavi_fast
