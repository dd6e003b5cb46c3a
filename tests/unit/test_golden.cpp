// The same bits on every platform: a fixed set of renders through the object
// as the host drives it, each reduced to a digest of its float32 samples and
// compared with the digests recorded on x86-64 Linux.  Every build of the
// unit tests runs it (natively, under qemu-user for ARM, under wine for
// Windows), so a platform whose compiler, libraries or vector paths change a
// single bit of a single render fails here, naming the render; the digests
// of the sine table and of each bank say whether the tables themselves
// already differ.
//
// After a deliberate change of the output, ONDAVI_GOLDEN_PRINT=1 prints the
// table anew in the form it is written below.
#include "digest.h"
#include "object_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using objtest::run_block;

constexpr int kLength = 8192;
constexpr int kBlock = 64;

// Frequency or width at sample i of the render.
using t_signalof = std::function<float(int)>;

struct Render {
    std::string name;
    std::vector<const char *> args;  // creation arguments after the class name
    float sample_rate;
    t_signalof frequency;
    t_signalof width;
    // Called between blocks with the index of the block about to run.
    std::function<void(t_ondavi *, int)> between = nullptr;
};

float constant(float v, int) { return v; }
// An exponential sweep from 20 Hz to 20 kHz over the render: every harmonic
// count from 1102 down to 0.
float sweep(int i) { return static_cast<float>(20.0 * std::pow(1000.0, i / double(kLength))); }
// A sweep with silent and negative stretches, which restart the phase.
float sweep_with_gaps(int i)
{
    const int stretch = (i / 700) % 5;
    return stretch == 2 ? 0.0f : stretch == 4 ? -100.0f : sweep(i);
}
// A width swept from -0.5 to 1.5: beyond both ends of the cycle.
float wide_width(int i) { return -0.5f + 2.0f * static_cast<float>(i) / kLength; }

std::vector<Render> renders()
{
    using namespace std::placeholders;
    const t_signalof w03 = std::bind(constant, 0.3f, _1);
    std::vector<Render> all;
    for (const char *wave : {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"}) {
        for (const char *approximate : {"0", "1"}) {
            const std::string mode = approximate[0] == '1' ? " approximate" : "";
            all.push_back({wave + mode + ", sweep", {wave, "0", "1104", "0", approximate}, 44100, sweep, w03});
            all.push_back({wave + mode + ", 1234.5 Hz at 48 kHz",
                           {wave, "0", "1104", "0", approximate},
                           48000,
                           std::bind(constant, 1234.5f, _1),
                           w03});
        }
    }
    all.push_back({"pulse, width -0.5 to 1.5", {"pulse"}, 44100, std::bind(constant, 220.0f, _1), wide_width});
    all.push_back({"pulse approximate, width -0.5 to 1.5",
                   {"pulse", "0", "1104", "0", "1"},
                   44100,
                   std::bind(constant, 220.0f, _1),
                   wide_width});
    all.push_back({"saw, max 3000 at 9 Hz", {"saw", "0", "3000"}, 44100, std::bind(constant, 9.0f, _1), w03});
    all.push_back({"square, cutoff 5000", {"square", "0", "1104", "5000"}, 44100, sweep, w03});
    all.push_back({"triangle, silent and negative stretches", {"triangle"}, 44100, sweep_with_gaps, w03});
    all.push_back({"sawtriangle, phase messages",
                   {"sawtriangle"},
                   44100,
                   std::bind(constant, 330.0f, _1),
                   w03,
                   [](t_ondavi *x, int block) {
                       if (block % 16 == 5)
                           ondavi_ft1(x, 0.25f);
                       if (block % 16 == 11)
                           ondavi_ft1(x, -2.75f);
                   }});
    all.push_back({"rsaw, type and approximate messages", {"rsaw"}, 44100, sweep, w03, [](t_ondavi *x, int block) {
                       if (block == 40)
                           ondavi_type(x, gensym("pulse"));
                       if (block == 80)
                           ondavi_approximate(x, 1.0f);
                   }});
    return all;
}

// What every render must give, as recorded on x86-64 Linux.
const std::pair<const char *, uint64_t> expected[] = {
#include "golden_digests.inc"
};

uint64_t expected_digest(const std::string &name)
{
    for (const auto &[n, digest] : expected)
        if (name == n)
            return digest;
    return 0;
}

class Golden : public objtest::TablesHeld {};

TEST_F(Golden, TablesHaveTheRecordedBits)
{
    const uint64_t sine = ondavi_test_digest(ondavi_sin_table, ONDAVI_TABPOINTS * sizeof(float));
    uint64_t banks[4] = {};
    float **const all[4] = {ondavi_sawwave_table, ondavi_square_table, ondavi_triangle_table, ondavi_sawtriangle_table};
    for (int b = 0; b < 4; ++b) {
        uint64_t h = ondavi_test_digest_start;
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
            h = ondavi_test_digest_more(h, all[b][g], ONDAVI_TABPOINTS * sizeof(float));
        banks[b] = h;
    }
    if (std::getenv("ONDAVI_GOLDEN_PRINT"))
        std::printf("tables: sine 0x%016llx, banks 0x%016llx 0x%016llx 0x%016llx 0x%016llx\n", (unsigned long long)sine,
                    (unsigned long long)banks[0], (unsigned long long)banks[1], (unsigned long long)banks[2],
                    (unsigned long long)banks[3]);
    EXPECT_EQ(sine, 0xc5c07a2756020eb7u)
        << "the sine table differs: the platform's sine is not the one the tables are fixed to";
    const char *names[4] = {"saw", "square", "triangle", "sawtriangle"};
    const uint64_t recorded[4] = {0x9bcff4cfcc92605bu, 0x60169c8c957a5615u, 0x86b6ed62fc53f57cu, 0xa54c4e19971c9b3du};
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(banks[b], recorded[b]) << "the " << names[b] << " bank differs";
}

TEST_F(Golden, EveryRenderHasTheRecordedBits)
{
    const bool print = std::getenv("ONDAVI_GOLDEN_PRINT") != nullptr;
    for (const Render &r : renders()) {
        std::vector<t_atom> args;
        for (const char *a : r.args)
            args.push_back(a[0] >= 'a' && a[0] <= 'z' ? host::sym(a) : host::flt(std::strtof(a, nullptr)));
        t_ondavi *x = make(args);
        ASSERT_NE(x, nullptr) << r.name;
        uint64_t h = ondavi_test_digest_start;
        for (int start = 0, block = 0; start < kLength; start += kBlock, ++block) {
            if (r.between)
                r.between(x, block);
            std::vector<t_sample> frequency(kBlock), width(kBlock);
            for (int i = 0; i < kBlock; ++i) {
                frequency[i] = r.frequency(start + i);
                width[i] = r.width(start + i);
            }
            std::vector<float> out;
            for (t_sample v : run_block(x, r.sample_rate, frequency, width))
                out.push_back(static_cast<float>(v));
            h = ondavi_test_digest_more(h, out.data(), out.size() * sizeof(float));
        }
        host::destroy(x);
        if (print)
            std::printf("    {\"%s\", 0x%016llxu},\n", r.name.c_str(), (unsigned long long)h);
        EXPECT_EQ(h, expected_digest(r.name)) << r.name;
    }
}

}  // namespace
