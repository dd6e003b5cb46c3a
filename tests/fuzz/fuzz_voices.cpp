// Fuzzes the voices of one instance in a host with multichannel signals
// (the host double playing Pd 0.55): DSP set-ups with 1 to 64 voices, width
// signals of 1, as many or any other number of channels, block lengths from
// 1 to 4096, the outlet now and then given the frequency signal's memory,
// channel counts changing from one set-up to the next, and between blocks
// the messages that touch the voices ("phases" with any number of values,
// the phase inlet, "type", "approximate", "max", "cutoff", "fine"); the
// instance created on the banks or with -fine.
//
// Properties:
// - no sanitizer finding (no read or write past any buffer);
// - every set-up gives the outlet as many channels as the frequency signal;
// - a width of another channel count: exactly one error line, and every
//   outlet sample +0;
// - otherwise every voice's samples and phase equal, bit for bit, those of a
//   single-channel record on the plain path started at that voice's phase
//   and fed that voice's frequency and width;
// - after deletion every byte the instance obtained is back.
//
// Work cap: voices x block length at most 2^14 samples per block, and at
// most 1108 harmonics, so that one run stays near a millisecond.
#include "fuzz_input.h"
#include "host_double.h"
#include "object/multichannel.h"
#include "object/perform.h"

#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxWork = 1 << 14;
const char *const kWaves[] = {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse", "bogus"};

struct Signal54 {
    int s_length;
    t_sample *s_vec;
    t_float s_sr;
    int s_nchans;
};

void *anchor = nullptr;

std::vector<t_sample> pick_signal(fuzz::Input &in, size_t n, float top)
{
    std::vector<t_sample> v(n);
    const uint8_t mode = in.byte() % 4;
    const float c = mode == 0 ? in.any_float() : 0.0f;
    for (size_t i = 0; i < n; ++i) {
        if (mode == 0)
            v[i] = c;
        else if (mode == 3 && in.byte() < 32)
            v[i] = in.any_float();
        else
            v[i] = top * static_cast<float>((in.byte() + 1) * (i % 7 + 1)) / 2048.0f;
    }
    return v;
}

void send(t_ondavi *x, fuzz::Input &in)
{
    switch (in.byte() % 8) {
    case 0: {
        std::vector<t_atom> values(in.below(70));
        for (t_atom &a : values)
            a = in.byte() < 8 ? host::sym("x") : host::flt(in.any_float());
        ondavi_phases(x, gensym("phases"), static_cast<int>(values.size()), values.data());
        return;
    }
    case 1:
        return ondavi_ft1(x, in.any_float());
    case 2:
        return ondavi_type(x, gensym(kWaves[in.byte() % 7]));
    case 3:
        return ondavi_approximate(x, static_cast<float>(in.byte() % 2));
    case 4:
        return ondavi_max(x, static_cast<float>(in.below(1109)));
    case 5:
        return ondavi_cutoff(x, in.any_float());
    case 6:
        return ondavi_fine(x, static_cast<float>(in.byte() % 2));
    default:
        return;
    }
}

// One DSP set-up and a few blocks of it.
void round(fuzz::Input &in, t_ondavi *x)
{
    const int voices = 1 + static_cast<int>(in.below(64));
    const uint8_t w = in.byte();
    const int widths = w < 96 ? 1 : w < 192 ? voices : 1 + static_cast<int>(in.below(65));
    static const int lengths[] = {1, 2, 3, 7, 8, 16, 63, 64, 65, 128, 256, 257, 300, 1024, 4096};
    int n = lengths[in.byte() % std::size(lengths)];
    while (n > 1 && n * voices > kMaxWork)
        n /= 2;
    const float sr = in.byte() < 200 ? 44100.0f : in.finite_float();
    std::vector<t_sample> frequency(static_cast<size_t>(voices * n)), width(static_cast<size_t>(widths * n));
    const bool in_place = in.byte() < 64;
    if (in_place)
        host::reuse_next_output(frequency.data());
    t_signal *sp[3] = {host::signal54(n, voices, sr, frequency.data()), host::signal54(n, widths, sr, width.data()),
                       host::signal54(n, 0, sr, nullptr)};
    host::clear_dsp();
    host::clear_lines();
    ondavi_dsp(x, sp);
    FUZZ_REQUIRE(host::dsp_entries().size() == 1);
    FUZZ_REQUIRE(host::multiout_channels() == voices);
    const host::DspEntry entry = host::dsp_entries().front();
    const auto *out_signal = reinterpret_cast<const Signal54 *>(sp[2]);
    FUZZ_REQUIRE(out_signal->s_nchans == voices && out_signal->s_length == n);
    const bool mismatch = widths != 1 && widths != voices;
    FUZZ_REQUIRE(host::lines().size() == (mismatch ? 1u : 0u));

    const int blocks = 1 + in.byte() % 3;
    for (int b = 0; b < blocks; ++b) {
        if (in.byte() < 96)
            send(x, in);
        const float top = in.byte() < 128 ? 2000.0f : 30000.0f;
        const std::vector<t_sample> f = pick_signal(in, frequency.size(), top);
        const std::vector<t_sample> pw = pick_signal(in, width.size(), 1.5f);
        std::memcpy(frequency.data(), f.data(), f.size() * sizeof(t_sample));
        std::memcpy(width.data(), pw.data(), pw.size() * sizeof(t_sample));
        // The references start where the voices stand now.
        std::vector<t_ondavi> refs(static_cast<size_t>(voices), *x);
        for (int k = 0; k < voices && !mismatch; ++k)
            refs[static_cast<size_t>(k)].x_phase = k == 0 ? x->x_phase : x->x_voicephase[k];
        host::run(entry);
        const t_sample *out = out_signal->s_vec;
        if (mismatch) {
            for (int i = 0; i < voices * n; ++i)
                FUZZ_REQUIRE(std::bit_cast<uint32_t>(out[i]) == 0u);
            continue;
        }
        std::vector<t_sample> expected(static_cast<size_t>(n));
        for (int k = 0; k < voices; ++k) {
            t_ondavi &r = refs[static_cast<size_t>(k)];
            ondavi_perform_with(&r, sr, f.data() + k * n, pw.data() + (widths == 1 ? 0 : k * n), expected.data(), n,
                                t_ondavi_path::plain);
            FUZZ_REQUIRE(std::memcmp(expected.data(), out + k * n, expected.size() * sizeof(t_sample)) == 0);
            const double phase = k == 0 ? x->x_phase : x->x_voicephase[k];
            FUZZ_REQUIRE(std::bit_cast<uint64_t>(phase) == std::bit_cast<uint64_t>(r.x_phase));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    host::set_version(0, 55, 2);
    ondavi_tilde_setup();
    FUZZ_REQUIRE(ondavi_multichannel());
    host::reset();
    // One instance for the whole run, so that the tables are built once, the
    // fine set too.
    anchor = host::create({host::sym("-fine"), host::sym("saw")});
    FUZZ_REQUIRE(anchor != nullptr && ondavi_fine_count == 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    host::clear_signals();
    const size_t bytes = host::bytes_outstanding();
    const uint8_t mode = in.byte();
    std::vector<t_atom> args = {host::sym(kWaves[mode % 6]), host::flt(0), host::flt(0), host::flt(0),
                                host::flt(static_cast<float>(mode / 6 % 2))};
    if (mode / 12 % 2)
        args.insert(args.begin(), host::sym("-fine"));
    auto *x = static_cast<t_ondavi *>(host::create(args));
    FUZZ_REQUIRE(x != nullptr);
    for (int r = 0; r < 4 && !in.empty(); ++r)
        round(in, x);
    host::destroy(x);
    FUZZ_REQUIRE(ondavi_fine_count == 1);
    FUZZ_REQUIRE(host::bytes_outstanding() == bytes);
    FUZZ_REQUIRE(host::bad_frees() == 0);
    return 0;
}
