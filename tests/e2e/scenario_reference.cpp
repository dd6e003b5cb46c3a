// The reference side of a scenario: the object's own code in this process,
// driven through the host double the way Pd drives it.  The class is set up
// (posting the banner), the voices are created in patch order, each gets its
// "dsp" call with signal descriptors of the scenario's block size and sample
// rate, and then every block runs the recorded chain entries after the
// events due at its first sample.
#include "host_double.h"
#include "object/ondavi.h"
#include "scenario.h"

#include <algorithm>
#include <stdexcept>

namespace e2e {

namespace {

// One voice's place in the chain: its buffers, descriptors and words.
struct Slot {
    void *x = nullptr;
    std::vector<t_sample> in, width, master, offset, out;
    t_signal signals[5]{};
    std::vector<t_int> words;  // {routine, w1 .. w6}
};

void add_to_chain(Slot &slot, const Scenario &s)
{
    const size_t n = static_cast<size_t>(s.block);
    slot.in.assign(n, 0);
    slot.width.assign(n, 0);
    slot.master.assign(n, 0);
    slot.offset.assign(n, 0);
    slot.out.assign(n, 0);
    // The signals in inlet order, the flags' after the three, then the outlet.
    const t_ondavi_flags &flags = static_cast<t_ondavi *>(slot.x)->x_flags;
    std::vector<std::vector<t_sample> *> vectors{&slot.in, &slot.width};
    if (flags.sync)
        vectors.push_back(&slot.master);
    if (flags.pm)
        vectors.push_back(&slot.offset);
    vectors.push_back(&slot.out);
    t_signal *sp[5];
    for (size_t k = 0; k < vectors.size(); ++k) {
        slot.signals[k].s_n = s.block;
        slot.signals[k].s_vec = vectors[k]->data();
        slot.signals[k].s_sr = static_cast<t_float>(s.sample_rate);
        sp[k] = &slot.signals[k];
    }
    host::clear_dsp();
    ondavi_dsp(static_cast<t_ondavi *>(slot.x), sp);
    if (host::dsp_entries().size() != 1)
        throw std::runtime_error("ondavi_dsp added no single entry");
    const auto &entry = host::dsp_entries()[0];
    slot.words = {reinterpret_cast<t_int>(entry.routine)};
    slot.words.insert(slot.words.end(), entry.words.begin(), entry.words.end());
}

// What the voice's inlets carry in the block from sample t: the input
// (0 past its end, as [tabplay~] plays), or without one the left inlet's
// scalar and zeros on the right.
void fill_inputs(Slot &slot, const Voice &v, const Scenario &s, size_t t)
{
    const auto *x = static_cast<const t_ondavi *>(slot.x);
    for (size_t i = 0; i < slot.in.size(); ++i) {
        auto sample = [&](int input) {
            const auto &signal = s.inputs.at(static_cast<size_t>(input));
            return t + i < signal.size() ? signal[t + i] : 0.0f;
        };
        slot.in[i] = v.frequency >= 0 ? sample(v.frequency) : x->x_f;
        slot.width[i] = v.width >= 0 ? sample(v.width) : 0.0f;
        slot.master[i] = v.master >= 0 ? sample(v.master) : 0.0f;
        slot.offset[i] = v.offset >= 0 ? sample(v.offset) : 0.0f;
    }
}

}  // namespace

Result run_reference(const Scenario &s)
{
    host::reset();
    ondavi_tilde_setup();

    std::vector<Slot> slots(s.voices.size());
    for (size_t k = 0; k < s.voices.size(); ++k)
        slots[k].x = host::create(parse_atoms(s.voices[k].args));
    for (auto &slot : slots)
        if (slot.x)
            add_to_chain(slot, s);

    std::vector<Event> events = s.events;
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.sample < b.sample; });
    for (const auto &e : events)
        if (e.sample % s.block)
            throw std::invalid_argument("event off a block boundary");

    Result result;
    for (const auto &v : s.voices)
        if (v.record)
            result.outputs.emplace_back(static_cast<size_t>(s.length), 0.0f);

    auto next = events.begin();
    for (size_t t = 0; t < static_cast<size_t>(s.length); t += static_cast<size_t>(s.block)) {
        for (; next != events.end() && static_cast<size_t>(next->sample) == t; ++next)
            if (void *x = slots.at(static_cast<size_t>(next->voice)).x)
                next->message.deliver(x);
        size_t recorded = 0;
        for (size_t k = 0; k < slots.size(); ++k) {
            Slot &slot = slots[k];
            const bool record = s.voices[k].record;
            if (slot.x) {
                fill_inputs(slot, s.voices[k], s, t);
                reinterpret_cast<t_perfroutine>(slot.words[0])(slot.words.data());
            }
            if (!record)
                continue;
            auto &output = result.outputs[recorded++];
            for (size_t i = 0; i < slot.out.size() && t + i < output.size(); ++i)
                output[t + i] = slot.x ? slot.out[i] : 0.0f;
        }
    }
    result.console = host::texts();
    for (auto &slot : slots)
        host::destroy(slot.x);
    return result;
}

}  // namespace e2e
