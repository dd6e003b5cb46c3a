// Fuzzes creation, the messages and deletion through the recording host
// double: argument lists of 0 to 8 atoms (symbols and floats, NaN and huge
// ones among them), then a sequence of "ft1", "type", "cutoff", "max",
// "approximate", "print", "testsine", signal blocks, further creations and
// deletions, all dispatched through the methods the class registered.
//
// Properties:
// - no sanitizer finding;
// - a creation that returns null has posted an error, and changes neither
//   the instance count nor the held bytes;
// - every console line begins "ondavi~: ";
// - the tables exist (every pointer set) whenever the count is above 0, no
//   deletion but the last posts "ondavi~: deleting look up tables" and no
//   creation but the first posts "ondavi~: creating look up tables";
// - after every input the count, the held bytes and blocks are what the
//   live instances account for, and every freebytes matched its getbytes.
//
// The table build costs a good part of a second, far more than a run is
// worth: one instance (the anchor) lives across runs, so a run's creations
// and deletions leave the tables standing.  One input in 16384, chosen by a
// hash of the whole input (so any input reproduces), ends by deleting the
// anchor too: then the count must reach 0, every byte come back and every
// table pointer be null, and re-creating the anchor must build afresh.  In
// a quarter of those (one input in 65536), four threads create, play and
// delete instances at once in between, from none alive (their steps taken
// from the input), as hosts with many Pd instances on many threads do: every
// sample must be the single thread's, and the last deletion must leave
// nothing.
//
// Work caps: "print" posts one line per harmonic, so it is sent only when
// its count stays below 2048 (a "max" of 10^9 and "print 0" would post a
// billion lines); a signal block on an exact evaluator with a maximum above
// 1108 is shortened as in fuzz_perform and skipped when the maximum makes
// even one sample cost more than 2^17 sines.
#include "fuzz_input.h"
#include "host_double.h"
#include "lifetime_threads.h"
#include "object/ondavi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t table_bytes = ONDAVI_TABPOINTS * sizeof(float);
// The sine table, 552 wavetables and four arrays of 138 pointers.
constexpr size_t held_bytes = (1 + 4 * ONDAVI_NTABLES) * table_bytes + 4 * ONDAVI_NTABLES * sizeof(float *);
constexpr size_t held_blocks = 1 + 4 * ONDAVI_NTABLES + 4;

void *anchor = nullptr;
std::vector<float> lifetime_reference;  // the concurrent steps' samples
// The anchor's record as created: restored before every run, so that what
// one run sends to it does not leak into the next.
t_ondavi anchor_record;
size_t lines_checked = 0;

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

size_t count_lines(const char *text)
{
    size_t n = 0;
    for (const host::Line &l : host::lines())
        n += l.text == text;
    return n;
}

// Every line posted since the last check begins with the object's name.
void check_new_lines()
{
    const auto &lines = host::lines();
    for (; lines_checked < lines.size(); ++lines_checked)
        FUZZ_REQUIRE(starts_with(lines[lines_checked].text, "ondavi~: "));
}

bool tables_present()
{
    if (!ondavi_sin_table)
        return false;
    for (float **bank : {ondavi_sawwave_table, ondavi_triangle_table, ondavi_square_table, ondavi_sawtriangle_table}) {
        if (!bank)
            return false;
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
            if (!bank[g])
                return false;
    }
    return true;
}

bool tables_absent()
{
    return !ondavi_sin_table && !ondavi_sawwave_table && !ondavi_triangle_table && !ondavi_square_table &&
           !ondavi_sawtriangle_table;
}

t_method method(const char *selector)
{
    for (const host::Method &m : host::methods())
        if (m.selector == selector)
            return m.fn;
    fuzz::fail(selector, __FILE__, __LINE__);
}

// Calls a registered method with the argument types it was registered for
// (the sanitizer checks that the function really has this type).
template <typename... Args>
void send(void *x, const char *selector, Args... args)
{
    using fn = void (*)(t_ondavi *, Args...);
    reinterpret_cast<fn>(reinterpret_cast<void (*)(void)>(method(selector)))(static_cast<t_ondavi *>(x), args...);
}
void send_float(void *x, const char *selector, t_float f) { send<t_floatarg>(x, selector, f); }
void send_symbol(void *x, const char *selector, t_symbol *s) { send<t_symbol *>(x, selector, s); }

t_symbol *pick_symbol(fuzz::Input &in)
{
    static const char *names[] = {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse",  "Saw",
                                  "",    "sawt", "pulse ", "%s%n%d",   "signal",      "ondavi~"};
    const uint8_t b = in.byte();
    if (b < 200)
        return gensym(names[b % (sizeof names / sizeof names[0])]);
    std::string s;  // arbitrary bytes, up to 12 of them
    for (unsigned n = in.byte() % 13; n; --n)
        if (char c = static_cast<char>(in.byte()))
            s += c;
    return gensym(s.c_str());
}

std::vector<t_atom> pick_args(fuzz::Input &in)
{
    std::vector<t_atom> args;
    for (unsigned n = in.byte() % 9; n; --n) {
        const uint8_t kind = in.byte();
        // Mostly a symbol first and floats after it, as a patch would have.
        const bool symbol = args.empty() ? kind < 224 : kind < 24;
        if (symbol) {
            t_atom a;
            SETSYMBOL(&a, pick_symbol(in));
            args.push_back(a);
        } else {
            args.push_back(host::flt(in.any_float()));
        }
    }
    return args;
}

struct World {
    std::vector<void *> live;  // besides the anchor
};

void create(fuzz::Input &in, World &w)
{
    if (w.live.size() >= 4)
        return;
    const int count = ondavi_count;
    const size_t bytes = host::bytes_outstanding();
    const size_t errors_before = host::lines().size();
    void *x = host::create(pick_args(in));
    size_t errors = 0;
    for (size_t i = errors_before; i < host::lines().size(); ++i)
        errors += host::lines()[i].kind == host::Line::Error;
    if (!x) {
        FUZZ_REQUIRE(errors >= 1);
        FUZZ_REQUIRE(ondavi_count == count);
        FUZZ_REQUIRE(host::bytes_outstanding() == bytes);
        return;
    }
    FUZZ_REQUIRE(ondavi_count == count + 1);
    FUZZ_REQUIRE(host::bytes_outstanding() == bytes);  // the tables were there already
    w.live.push_back(x);
}

void destroy(fuzz::Input &in, World &w)
{
    if (w.live.empty())
        return;
    const size_t i = in.below(static_cast<unsigned>(w.live.size()));
    host::destroy(w.live[i]);
    w.live.erase(w.live.begin() + static_cast<long>(i));
}

// The count "print" would list, as it computes it, to keep its cost down.
double print_count(const t_ondavi *x, float frequency)
{
    const float q = x->x_cutoff / frequency;
    return std::min(q > 0.0f ? static_cast<double>(q) : 0.0, static_cast<double>(x->x_maxharmonics));
}

bool is_exact(t_wavefunc f)
{
    return f == ondavi_saw || f == ondavi_rsaw || f == ondavi_square || f == ondavi_triangle ||
           f == ondavi_sawtriangle || f == ondavi_pulse;
}

void block(fuzz::Input &in, void *obj)
{
    auto *x = static_cast<t_ondavi *>(obj);
    static constexpr float rates[] = {44100, 48000, 96000, 8000, 22050, 1};
    const uint8_t r = in.byte();
    const float sr = r < 224 ? rates[r % 6] : in.any_float();
    size_t n = r % 2 ? 64 : 1 + in.below(256);
    if (is_exact(x->x_wave) && x->x_maxharmonics > 1108) {
        const size_t cost = x->x_maxharmonics - 1104;
        if (cost > (1u << 17))
            return;
        n = std::max<size_t>(1, std::min<size_t>(n, 65536 / cost));
    }
    std::vector<t_sample> frequency(n), width(n), out(n);
    fuzz::Noise noise(in.u32());
    const float f0 = in.any_float(), w0 = in.any_float();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = noise.next();
        frequency[i] = (v & 7) == 0 ? fuzz::Input::special(v >> 3) : f0 * (1.0f + (v >> 8) * 0x1p-26f);
        width[i] = (v & 0x70) == 0 ? fuzz::Input::special(v >> 9) : w0;
    }
    t_signal in_sig{}, width_sig{}, out_sig{};
    in_sig.s_n = width_sig.s_n = out_sig.s_n = static_cast<int>(n);
    in_sig.s_sr = width_sig.s_sr = out_sig.s_sr = sr;
    in_sig.s_vec = frequency.data();
    width_sig.s_vec = width.data();
    out_sig.s_vec = out.data();
    t_signal *sp[3] = {&in_sig, &width_sig, &out_sig};

    host::clear_dsp();
    send<t_signal **>(x, "dsp", sp);
    FUZZ_REQUIRE(host::dsp_entries().size() == 1);
    const host::DspEntry entry = host::dsp_entries().front();
    std::vector<t_int> words{0};
    words.insert(words.end(), entry.words.begin(), entry.words.end());
    FUZZ_REQUIRE(entry.routine(words.data()) == words.data() + 7);
    FUZZ_REQUIRE(x->x_phase >= 0.0 && x->x_phase < 1.0);
}

enum class Op { create, destroy, ft1, type, cutoff, max, approximate, print, testsine, block };
constexpr Op ops[16] = {Op::create,      Op::destroy, Op::ft1,      Op::type,       Op::cutoff, Op::max,
                        Op::approximate, Op::print,   Op::testsine, Op::block,      Op::block,  Op::create,
                        Op::type,        Op::cutoff,  Op::max,      Op::approximate};

void message(fuzz::Input &in, World &w)
{
    const uint8_t b = in.byte();
    const Op op = ops[b % 16];
    if (op == Op::create)
        return create(in, w);
    if (op == Op::destroy)
        return destroy(in, w);
    // Mostly one of this run's instances; the anchor when there is none.
    void *x = w.live.empty() || b >= 240 ? anchor : w.live[(b >> 4) % w.live.size()];
    switch (op) {
    case Op::ft1:
        return send_float(x, "ft1", in.any_float());
    case Op::type:
        return send_symbol(x, "type", pick_symbol(in));
    case Op::cutoff:
        return send_float(x, "cutoff", in.any_float());
    case Op::max:
        return send_float(x, "max", in.any_float());
    case Op::approximate:
        return send_float(x, "approximate", in.any_float());
    case Op::print: {
        const float f = in.any_float();
        if (print_count(static_cast<t_ondavi *>(x), f) < 2048)
            send_float(x, "print", f);
        return;
    }
    case Op::testsine:
        return send_float(x, "testsine", in.any_float());
    default:
        return block(in, x);
    }
}

uint32_t fnv1a(const uint8_t *data, size_t size)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

void make_anchor()
{
    anchor = host::create({host::sym("saw")});
    FUZZ_REQUIRE(anchor != nullptr);
    FUZZ_REQUIRE(ondavi_count == 1);
    FUZZ_REQUIRE(tables_present());
    FUZZ_REQUIRE(host::bytes_outstanding() == held_bytes);
    FUZZ_REQUIRE(host::blocks_outstanding() == held_blocks);
    anchor_record = *static_cast<t_ondavi *>(anchor);
}

void require_nothing_held()
{
    FUZZ_REQUIRE(ondavi_count == 0);
    FUZZ_REQUIRE(tables_absent());
    FUZZ_REQUIRE(host::bytes_outstanding() == 0 && host::blocks_outstanding() == 0);
}

// Four threads, four steps each, from the input's bytes.
void run_concurrently(const uint8_t *data, size_t size)
{
    std::vector<std::vector<uint8_t>> plans(4);
    for (size_t t = 0; t < plans.size(); ++t)
        for (size_t step = 0; step < 4; ++step)
            plans[t].push_back(size ? data[(t * 4 + step) % size] : 0);
    host::clear_lines();
    FUZZ_REQUIRE(host::run_lifetime_threads(plans, lifetime_reference));
    require_nothing_held();
    FUZZ_REQUIRE(host::bad_frees() == 0);
    const host::TableLines tables = host::table_lines();
    FUZZ_REQUIRE(tables.builds >= 1 && tables.builds == tables.teardowns && tables.last_teardown);
    host::clear_lines();
}

// Deleting the last instance frees everything, and only then.
void tear_down_and_rebuild(const uint8_t *data, size_t size, bool concurrently)
{
    const size_t before = host::lines().size();
    host::destroy(anchor);
    require_nothing_held();
    FUZZ_REQUIRE(host::lines().size() == before + 1);
    FUZZ_REQUIRE(host::lines().back().text == "ondavi~: deleting look up tables");
    if (concurrently)
        run_concurrently(data, size);
    make_anchor();
    FUZZ_REQUIRE(count_lines("ondavi~: creating look up tables") == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ondavi_tilde_setup();
    FUZZ_REQUIRE(host::lines().size() == 1);
    FUZZ_REQUIRE(starts_with(host::lines()[0].text, "ondavi~: "));
    host::reset();
    make_anchor();
    lifetime_reference = host::lifetime_reference();
    host::clear_lines();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    host::clear_lines();
    lines_checked = 0;
    *static_cast<t_ondavi *>(anchor) = anchor_record;
    World w;

    create(in, w);
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        message(in, w);
        check_new_lines();
        FUZZ_REQUIRE(ondavi_count == 1 + static_cast<int>(w.live.size()));
        FUZZ_REQUIRE(tables_present());
    }
    for (void *x : w.live)
        host::destroy(x);
    check_new_lines();

    FUZZ_REQUIRE(count_lines("ondavi~: creating look up tables") == 0);
    FUZZ_REQUIRE(count_lines("ondavi~: deleting look up tables") == 0);
    FUZZ_REQUIRE(ondavi_count == 1);
    FUZZ_REQUIRE(host::bytes_outstanding() == held_bytes);
    FUZZ_REQUIRE(host::blocks_outstanding() == held_blocks);
    FUZZ_REQUIRE(host::bad_frees() == 0);

    if (const uint32_t hash = fnv1a(data, size); hash % 16384 == 0) {
        tear_down_and_rebuild(data, size, hash % 65536 == 0);
        check_new_lines();
    }
    return 0;
}
