// The table lifetime driven as a host with many Pd instances on many threads
// drives it: instances created and deleted on several threads at once,
// starting with none alive, each played while the others come and go.
//
// Thread t follows plans[t], one byte a step: the byte picks a waveform, exact
// or approximate (its kind), creates an instance of it, plays a few samples of its
// evaluator (which read the shared tables) and compares their bits with the
// same samples computed before the threads started, and deletes the
// instance at once or at its next step.  Afterwards the caller checks what a
// single thread would leave: no instance, no table, every byte back, and as
// many builds as teardowns.
#pragma once

#include "host_double.h"
#include "object/ondavi.h"

#include <barrier>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace host {

struct LifetimeSample {
    unsigned n;
    float phase, width;
};
inline constexpr LifetimeSample lifetime_samples[] = {
    {1, 0.1f, 0.5f}, {40, 0.3f, 0.2f}, {333, 0.77f, 0.9f}, {1104, 0.51f, -0.2f}, {5000, 0.05f, 1.3f}};
inline constexpr const char *lifetime_names[] = {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"};

// A step's byte picks one of twelve kinds: a waveform, exact or approximate.
inline constexpr unsigned lifetime_kinds = 12;
inline unsigned lifetime_kind(uint8_t step) { return step % lifetime_kinds; }
inline std::vector<t_atom> lifetime_args(unsigned kind)
{
    return {sym(lifetime_names[kind % 6]), flt(0), flt(ONDAVI_MAXHARMONICS), flt(0), flt(kind >= 6 ? 1 : 0)};
}

// The samples of every kind, with the tables built.
inline std::vector<float> lifetime_reference()
{
    std::vector<float> reference;
    for (unsigned kind = 0; kind < lifetime_kinds; ++kind) {
        auto *x = static_cast<t_ondavi *>(create(lifetime_args(kind)));
        for (const LifetimeSample &s : lifetime_samples)
            reference.push_back(x->x_wave(s.n, s.phase, s.width));
        destroy(x);
    }
    return reference;
}

// Runs the plans on their threads, all starting at once; false if any
// sample differed from the reference.
inline bool run_lifetime_threads(const std::vector<std::vector<uint8_t>> &plans, const std::vector<float> &reference)
{
    std::barrier<> start(static_cast<std::ptrdiff_t>(plans.size()));
    std::vector<char> same(plans.size(), 1);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < plans.size(); ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            t_ondavi *kept = nullptr;
            for (uint8_t b : plans[t]) {
                auto *x = static_cast<t_ondavi *>(create(lifetime_args(lifetime_kind(b))));
                const size_t first = lifetime_kind(b) * std::size(lifetime_samples);
                for (size_t i = 0; i < std::size(lifetime_samples); ++i) {
                    const LifetimeSample &s = lifetime_samples[i];
                    const float v = x->x_wave(s.n, s.phase, s.width);
                    same[t] &= std::memcmp(&v, &reference[first + i], sizeof v) == 0;
                }
                destroy(kept);
                kept = nullptr;
                if (b & 0x40)
                    kept = x;
                else
                    destroy(x);
            }
            destroy(kept);
        });
    for (std::thread &t : threads)
        t.join();
    for (char s : same)
        if (!s)
            return false;
    return true;
}

// The table lines of the console since the last reset: builds, teardowns,
// and whether the last of them was a teardown.
struct TableLines {
    size_t builds = 0, teardowns = 0;
    bool last_teardown = false;
};
inline TableLines table_lines()
{
    TableLines t;
    for (const Line &l : lines()) {
        if (l.text == "ondavi~: creating look up tables")
            ++t.builds, t.last_teardown = false;
        else if (l.text == "ondavi~: deleting look up tables")
            ++t.teardowns, t.last_teardown = true;
    }
    return t;
}

}  // namespace host
