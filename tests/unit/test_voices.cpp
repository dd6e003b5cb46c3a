// The voices' block kernel against single-channel instances, bit for bit:
// every voice's samples and phase equal those of the plain path fed that
// voice's frequency and width alone, for every evaluator, voice counts 1 to
// 64, block lengths 1 to 4096, shared and per-voice widths, and outputs
// sharing the memory of an input channel.
#include <cmath>
#include <random>

#include "block/voices.h"
#include "core_tables.h"
#include "fastpath_support.h"
#include "object/perform.h"

namespace {

using namespace fastpath_test;

// What each voice plays.  Voices differ: a pitch per voice, or an input
// drawn per voice.
enum class t_input { chord, unison, noise, sweeps, silences, ties, wild, vibrato, glide, fm, deep_fm };

struct Case {
    const char *what;
    t_input input;
    int voices;
    int n;
    int blocks = 3;
    bool shared_width = false;
    enum { separate, on_frequency, on_width, on_next_frequency } share = separate;
    float sr = 44100.0f;
    float cutoff = 0.0f;
    unsigned int maximum = ONDAVI_MAXHARMONICS;
    bool fine = false;         // on the fine table set
    bool wild_widths = false;  // some widths not finite or far outside a cycle
    bool changing = false;     // the settings change from block to block
    bool tiny_widths = false;  // every width below 2^-9, off the accumulator's grid
    // Widths held over each block, from steady_width(): one for every voice,
    // or one per voice (steady in each voice's row, not over a stretch).
    enum { drawn, steady_all, steady_each } held = drawn;
};

// Block b's width of voice v where widths are held: a `[sig~]`'s constant,
// some with phase + width outside the short split's range or below the
// grid's floor, or not finite.
float steady_width(const Case &c, int v, int b)
{
    static const float values[] = {0.3f,  0.0f,  -0.0f, 0.5f,  1.0f, -0.25f, 0x1p-21f,
                                   0.75f, 1.25f, nan_f, inf_f, 1e4f, -3.0f,  0.999999940f};
    const int k = b + (c.held == Case::steady_each ? v : 0);
    return values[static_cast<size_t>(k) % std::size(values)];
}

// The settings of block b: the case's, or with `changing` another cutoff,
// maximum or sample rate in some blocks, so that what the kernel keeps of a
// held pitch from one block to the next must follow them.
struct Settings {
    float sr, cutoff;
    unsigned int maximum;
};
Settings settings_of(const Case &c, int b)
{
    if (!c.changing)
        return {c.sr, c.cutoff, c.maximum};
    static const Settings cycle[] = {{44100.0f, 0.0f, ONDAVI_MAXHARMONICS},    {44100.0f, 0.0f, ONDAVI_MAXHARMONICS},
                                     {44100.0f, 3000.0f, ONDAVI_MAXHARMONICS}, {44100.0f, 0.0f, 12},
                                     {48000.0f, 0.0f, ONDAVI_MAXHARMONICS},    {44100.0f, 0.0f, ONDAVI_MAXHARMONICS}};
    return cycle[b % std::size(cycle)];
}

float wild_value(std::mt19937 &random)
{
    static const float values[] = {0.0f,     -0.0f,    -1.0f,    nan_f, inf_f, -inf_f, 1e-6f,  1e-44f,      1e-30f,
                                   22049.0f, 22050.0f, 30000.0f, 1e30f, 3e38f, 20.0f,  440.0f, 86.1328125f, 0.5f};
    return values[std::uniform_int_distribution<size_t>(0, std::size(values) - 1)(random)];
}

// Voice v's frequency at sample t of the whole run.
std::vector<float> frequencies(const Case &c, int v, std::mt19937 &random)
{
    const int total = c.n * c.blocks;
    std::vector<float> f(static_cast<size_t>(total));
    std::uniform_real_distribution<float> any(-200.0f, 25000.0f), low(15.0f, 90.0f);
    std::bernoulli_distribution rare(0.03);
    for (int t = 0; t < total; ++t) {
        float &x = f[static_cast<size_t>(t)];
        switch (c.input) {
        case t_input::chord:
            x = 55.0f * std::pow(2.0f, static_cast<float>(v % 48) / 7.0f);
            break;
        case t_input::unison:
            x = 110.0f * (1.0f + 0.0013f * static_cast<float>(v - c.voices / 2));
            break;
        case t_input::noise:
            x = any(random);
            break;
        case t_input::sweeps: {
            const double u = static_cast<double>(t) / total;
            x = static_cast<float>((20.0 + v) * std::pow(1000.0, v % 2 ? u : 1.0 - u));
            break;
        }
        case t_input::silences:
            x = rare(random) || (t / 7 + v) % 5 == 0 ? 0.0f : 300.0f + 50.0f * v;
            break;
        case t_input::ties:
            x = low(random);
            break;
        case t_input::wild:
            x = rare(random) ? wild_value(random) : (v % 3 ? 1234.0f : wild_value(random));
            break;
        // Low notes, where the fine set is worth its cost, bent as a player
        // bends them: a vibrato of a semitone, a glide of two octaves, and
        // frequency modulation at audio rate, the deep one through 0 Hz
        // (silent samples) and back.
        case t_input::vibrato:
            x = (31.0f + 17.0f * v) * std::pow(2.0f, static_cast<float>(std::sin(t * 0.0009)) / 12.0f);
            break;
        case t_input::glide:
            x = (27.5f + 3.0f * v) * std::pow(4.0f, static_cast<float>(t) / total);
            break;
        case t_input::fm:
        case t_input::deep_fm: {
            const float depth = c.input == t_input::fm ? 0.7f : 1.3f;
            x = (40.0f + 11.0f * v) * (1.0f + depth * static_cast<float>(std::sin(t * (0.011 + 0.003 * v))));
            break;
        }
        }
    }
    return f;
}

struct Outcome {
    std::vector<std::vector<float>> out;       // per voice, the whole run
    std::vector<std::vector<uint64_t>> phase;  // per voice, x_phase after each block
};

// Each voice alone through the plain path of a single-channel record.
Outcome reference(const Case &c, t_wavefunc wave, const std::vector<std::vector<float>> &f,
                  const std::vector<std::vector<float>> &w, const std::vector<double> &start)
{
    Outcome r;
    for (int v = 0; v < c.voices; ++v) {
        t_ondavi x{};
        x.x_phase = start[static_cast<size_t>(v)];
        x.x_wave = wave;
        x.x_flags.fine = c.fine;
        const std::vector<float> &width = w[c.shared_width ? 0 : static_cast<size_t>(v)];
        std::vector<float> out(f[0].size());
        std::vector<uint64_t> phases;
        for (int b = 0; b < c.blocks; ++b) {
            const size_t at = static_cast<size_t>(b * c.n);
            const Settings set = settings_of(c, b);
            x.x_cutoff = set.cutoff;
            x.x_maxharmonics = set.maximum;
            ondavi_perform_with(&x, set.sr, f[static_cast<size_t>(v)].data() + at, width.data() + at, out.data() + at,
                                c.n, t_ondavi_path::plain);
            phases.push_back(std::bit_cast<uint64_t>(x.x_phase));
        }
        r.out.push_back(out);
        r.phase.push_back(phases);
    }
    return r;
}

// All voices through the kernel, block by block, with the host's layout:
// channels of n samples end to end in one buffer per signal.
Outcome kernel(const Case &c, t_wavefunc wave, const std::vector<std::vector<float>> &f,
               const std::vector<std::vector<float>> &w, const std::vector<double> &start, t_ondavi_isa isa)
{
    const int V = c.voices, n = c.n, wchans = c.shared_width ? 1 : V;
    std::vector<uint8_t> memory(ondavi_voices_scratchbytes(V, n));
    t_ondavi_voicescratch scratch = ondavi_voices_layout(memory.data(), V, n);
    std::vector<double> phase = start;
    Outcome r{std::vector<std::vector<float>>(static_cast<size_t>(V), std::vector<float>(f[0].size())),
              std::vector<std::vector<uint64_t>>(static_cast<size_t>(V))};
    // One channel more than the voices, so that the output can be the
    // frequency signal shifted by a channel.
    std::vector<float> fbuf(static_cast<size_t>((V + 1) * n)), wbuf(static_cast<size_t>(wchans * n)),
        obuf(static_cast<size_t>(V * n));
    for (int b = 0; b < c.blocks; ++b) {
        for (int v = 0; v < V; ++v)
            for (int i = 0; i < n; ++i)
                fbuf[static_cast<size_t>(v * n + i)] = f[static_cast<size_t>(v)][static_cast<size_t>(b * n + i)];
        for (int v = 0; v < wchans; ++v)
            for (int i = 0; i < n; ++i)
                wbuf[static_cast<size_t>(v * n + i)] = w[static_cast<size_t>(v)][static_cast<size_t>(b * n + i)];
        std::fill(obuf.begin(), obuf.end(), -999.0f);
        const float *fp = fbuf.data();
        // Output k over frequency k, width k, or frequency k + 1 (the last
        // output then lands on the buffer's spare channel).
        float *out = c.share == Case::separate       ? obuf.data()
                     : c.share == Case::on_width     ? wbuf.data()
                     : c.share == Case::on_frequency ? fbuf.data()
                                                     : fbuf.data() + n;
        t_ondavi_voiceblock kb;
        const t_ondavi_waveentry entry = ondavi_waveentry(wave);
        const Settings set = settings_of(c, b);
        t_ondavi_blockstate state{0.0, set.cutoff, set.maximum, {wave, entry.index, entry.approximate}, 0.0f};
        if (c.fine)
            state.wave.fine = ondavi_selectfine(&ondavi_catalogue[entry.index], entry.approximate);
        kb.c = ondavi_block_constants(state, set.sr);
        kb.wave = state.wave;
        kb.voices = V;
        kb.n = n;
        kb.frequency = fp;
        kb.frequency_stride = n;
        kb.width = wbuf.data();
        kb.width_stride = c.shared_width ? 0 : n;
        kb.out = out;
        kb.out_stride = n;
        kb.phase = phase.data();
        kb.scratch = &scratch;
        ondavi_voices_block(kb, isa);
        for (int v = 0; v < V; ++v) {
            std::copy(out + v * n, out + (v + 1) * n, r.out[static_cast<size_t>(v)].begin() + b * n);
            r.phase[static_cast<size_t>(v)].push_back(std::bit_cast<uint64_t>(phase[static_cast<size_t>(v)]));
        }
    }
    return r;
}

void expect_voices(const Case &c, const Evaluator &e)
{
    std::mt19937 random(static_cast<unsigned>(c.voices * 7919 + c.n));
    std::vector<std::vector<float>> f, w;
    std::vector<double> start;
    std::uniform_real_distribution<float> width(-0.5f, 1.5f);
    std::uniform_real_distribution<double> phase(-3.0, 3.0);
    for (int v = 0; v < c.voices; ++v) {
        f.push_back(frequencies(c, v, random));
        std::vector<float> wv(f.back().size());
        std::bernoulli_distribution rare(0.1);
        for (float &x : wv)
            x = c.wild_widths && rare(random) ? wild_value(random) * (rare(random) ? 1e4f : 1.0f)
                : c.tiny_widths               ? width(random) * 0x1p-10f
                                              : width(random);
        if (c.held != Case::drawn)
            for (size_t i = 0; i < wv.size(); ++i)
                wv[i] = steady_width(c, v, static_cast<int>(i) / c.n);
        w.push_back(wv);
        start.push_back(v % 4 == 3 ? 1e10 : phase(random));
    }
    const Outcome expected = reference(c, e.wave, f, w, start);
    for (t_ondavi_isa isa : isas()) {
        const Outcome actual = kernel(c, e.wave, f, w, start, isa);
        for (int v = 0; v < c.voices; ++v) {
            const size_t k = static_cast<size_t>(v);
            ASSERT_TRUE(same_samples(actual.out[k], expected.out[k]))
                << c.what << ", " << e.name << ", " << isa_name(isa) << ", voice " << v << " of " << c.voices << ", n "
                << c.n;
            ASSERT_EQ(actual.phase[k], expected.phase[k])
                << c.what << ", " << e.name << ", " << isa_name(isa) << ", voice " << v;
        }
    }
}

class Voices : public ondavi_test::CoreTables {};

// Frequencies that change within a stretch: block lengths that hold whole
// vectors and odd ones, one voice and several.  Under frequency modulation
// the count (or the table) changes at almost every sample, so that most
// runs of one count are a lane long.
std::vector<Case> moving_pitches()
{
    std::vector<Case> cases;
    for (const auto &[what, input] : {std::pair{"vibrato", t_input::vibrato}, std::pair{"glide", t_input::glide},
                                      std::pair{"fm", t_input::fm}, std::pair{"fm through 0 Hz", t_input::deep_fm}})
        for (int n : {64, 100})
            for (int voices : {1, 7})
                cases.push_back({what, input, voices, n, 3});
    return cases;
}

TEST_F(Voices, MovingPitches)
{
    for (const Case &c : moving_pitches())
        for (const Evaluator &e : evaluators())
            expect_voices(c, e);
}

TEST_F(Voices, EveryVoiceCountAndEvaluator)
{
    for (int voices : {1, 2, 3, 4, 5, 7, 8, 9, 16, 33, 64})
        for (const Evaluator &e : evaluators()) {
            expect_voices({"chord", t_input::chord, voices, 64}, e);
            expect_voices({"noise", t_input::noise, voices, 64, 2, voices % 2 == 1}, e);
        }
}

TEST_F(Voices, BlockLengths)
{
    for (int n : {1, 3, 64, 300, 4096})
        for (int voices : {1, 3, 9, 33})
            for (const Evaluator &e : evaluators()) {
                if (n * voices > 40000 && e.name != "saw approximate" && e.name != "pulse exact")
                    continue;
                expect_voices({"sweeps", t_input::sweeps, voices, n, n > 1000 ? 2 : 5}, e);
            }
}

TEST_F(Voices, SilenceTiesAndWildInputs)
{
    for (const Evaluator &e : evaluators())
        for (int voices : {1, 5, 8, 16}) {
            expect_voices({"silences", t_input::silences, voices, 64, 4}, e);
            expect_voices({"ties", t_input::ties, voices, 64, 3, true}, e);
            expect_voices({"wild", t_input::wild, voices, 64, 3}, e);
            // Increments exactly half way between grid points: a sample
            // rate of 2^16 makes f * inv exact.
            Case ties{"ties at 65536 Hz", t_input::ties, voices, 64, 3};
            ties.sr = 65536.0f;
            expect_voices(ties, e);
        }
}

TEST_F(Voices, SharedBuffers)
{
    for (auto share : {Case::on_frequency, Case::on_width, Case::on_next_frequency})
        for (const Evaluator &e : evaluators())
            for (int voices : {1, 3, 8, 33})
                for (int n : {3, 64, 300}) {
                    Case c{"shared", t_input::noise, voices, n, 2};
                    c.share = share;
                    expect_voices(c, e);
                    if (share == Case::on_width)
                        continue;
                    // One width channel for all, the output over a frequency.
                    c.shared_width = true;
                    expect_voices(c, e);
                }
}

// Widths held over a block (one `[sig~]` for all voices, or one each), which
// the voices hand on as one value: steady ones that put phase + width outside
// the grid's split, one channel for all, and an output over the widths.
TEST_F(Voices, SteadyWidths)
{
    for (const Evaluator &e : evaluators()) {
        if (e.name.find("pulse") == std::string::npos)
            continue;
        for (auto held : {Case::steady_all, Case::steady_each})
            for (auto input : {t_input::chord, t_input::sweeps})
                for (int voices : {1, 4, 16, 33})
                    for (int n : {64, 100}) {
                        Case c{"steady widths", input, voices, n, 16};
                        c.held = held;
                        expect_voices(c, e);
                        c.share = Case::on_width;
                        expect_voices(c, e);
                        if (held == Case::steady_each)
                            continue;
                        // One width channel for all, the output over a frequency.
                        c.shared_width = true;
                        c.share = Case::on_next_frequency;
                        expect_voices(c, e);
                    }
    }
}

TEST_F(Voices, CutoffsAndMaxima)
{
    for (const Evaluator &e : evaluators()) {
        Case c{"cutoff", t_input::noise, 5, 64, 2};
        c.cutoff = 5000.0f;
        expect_voices(c, e);
        c.cutoff = -1.0f;
        expect_voices(c, e);
        c.cutoff = 0.0f;
        c.maximum = 20;
        expect_voices(c, e);
        // Held pitches while the settings change between blocks.
        Case changing{"settings changing", t_input::chord, 9, 64, 7};
        changing.changing = true;
        expect_voices(changing, e);
        // Counts beyond the banks: those lanes sum their harmonics directly.
        Case low{"above the banks", t_input::ties, 3, 64, 2};
        low.maximum = 1300;
        low.sr = 48000.0f;
        expect_voices(low, e);
    }
}

// The fine set's voices read its tables at the accumulator's low words in
// the kernel wherever a stretch is a ramp, and sample by sample elsewhere:
// both against the plain path on the fine set.
class FineVoices : public Voices {
protected:
    void SetUp() override
    {
        Voices::SetUp();
        ASSERT_TRUE(ondavi_fine_acquire());
    }
    void TearDown() override
    {
        ondavi_fine_release();
        Voices::TearDown();
    }
};

TEST_F(FineVoices, EveryInputAgainstThePlainPath)
{
    std::vector<Case> cases;
    for (int voices : {1, 3, 16, 33}) {
        cases.push_back({"chord", t_input::chord, voices, 64});
        cases.push_back({"unison", t_input::unison, voices, 64, 2});
    }
    for (int n : {3, 64, 300})
        for (int voices : {1, 9})
            cases.push_back({"sweeps", t_input::sweeps, voices, n, 3});
    for (const Case &c : moving_pitches())
        cases.push_back(c);
    cases.push_back({"silences", t_input::silences, 5, 64, 3});
    cases.push_back({"wild", t_input::wild, 8, 64, 3});
    // Widths wild, and widths all off the grid (below 2^-9), at held pitches
    // and under FM, whose short runs read each lane's own table, a pulse's
    // second read only where every width lies on the grid.
    struct t_widths {
        const char *what;
        t_input input;
        int voices, blocks;
        bool tiny;
    };
    for (const t_widths &k :
         {t_widths{"wild widths", t_input::chord, 6, 3, false}, t_widths{"tiny widths", t_input::chord, 16, 8, true},
          t_widths{"fm, wild widths", t_input::fm, 6, 3, false},
          t_widths{"fm, tiny widths", t_input::fm, 16, 4, true}}) {
        Case c{k.what, k.input, k.voices, 64, k.blocks};
        c.wild_widths = !k.tiny;
        c.tiny_widths = k.tiny;
        cases.push_back(c);
    }
    cases.push_back({"noise", t_input::noise, 4, 64, 2, true});
    Case ties{"ties at 65536 Hz", t_input::ties, 5, 64, 3};
    ties.sr = 65536.0f;
    cases.push_back(ties);
    Case shared{"output over the next frequency", t_input::chord, 8, 64, 2};
    shared.share = Case::on_next_frequency;
    cases.push_back(shared);
    // Counts beyond the banks, more direct terms than a plan holds.
    Case above{"chord above the banks", t_input::chord, 3, 64, 2};
    above.sr = 192000.0f;
    above.maximum = 1300;
    cases.push_back(above);
    for (Case &c : cases) {
        c.fine = true;
        for (const Evaluator &e : evaluators())
            expect_voices(c, e);
    }
}

}  // namespace
