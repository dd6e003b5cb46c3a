// The block path: the signal routine's work on one block, without the host.
//
// The plain path is the reference: one sample at a time, the phase, the
// harmonic count and one call of the evaluator, in the order the routine is
// defined.  The fast path computes the same samples a stretch at a time:
// first every sample's phase and harmonic count (the first pass), then the
// evaluator's block form over the whole stretch, with the table choice made
// once per harmonic count and as many samples per instruction as the
// processor's vectors hold.  Every step keeps its precision, order and
// rounding, so the two paths agree to the bit; the tests hold them to it.
//
// One channel is one voice of the voices' loop (voices.h): the host object
// fills a t_ondavi_blockstate from its record and hands the signal vectors
// over; what comes back is the phase of the next block and the Nyquist limit
// the block ran with.
#pragma once

#include "numeric/constants.h"
#include "numeric/processor.h"
#include "tables/banks.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------- words
//
// lanes       the samples one vector instruction holds: 4, 8 or 16
// stretch     up to ONDAVI_STRETCH samples of one voice (or of several laid
//             end to end), which the first pass and a block form take at once
// run         the lanes of a stretch that share one harmonic count
// block form  an evaluator over a stretch: the kernel's, or one call per
//             sample

// ---------------------------------------------------------------- processors

// The instruction sets of the fast path.  One binary carries them all and
// picks the best one once, from what the processor reports.
enum class t_ondavi_isa { baseline, avx2, avx512 };
t_ondavi_isa ondavi_best_isa();

// ---------------------------------------------------------------- tables

// The wavetables a block form reads: the points per cycle of every table (a
// power of two; each table holds three guard points more) and one bank per
// series.  The default set is the banks the evaluators read; another set of
// the same partial sums may have longer tables.
struct t_ondavi_tableset {
    unsigned points;
    float ***bank[ONDAVI_NBANKS];  // by series, as ondavi_banks
};
extern const t_ondavi_tableset ondavi_tables_default;

// ---------------------------------------------------------------- one block

// The block constants that the per-block steps of the routine derive.
struct t_ondavi_blockconst {
    float inv;             // 1 / sample rate
    float limit;           // the cutoff, or the Nyquist limit when it is 0
    unsigned int maximum;  // the harmonic count's upper bound
};

// The evaluator a block runs: the function, and its catalogue entry and
// mode, by which the block form is chosen.
struct t_ondavi_blockwave {
    t_wavefunc wave;
    int entry;         // catalogue index, -1 for an evaluator not listed there
    bool approximate;  // the entry's approximate evaluator
    // The entry's twin on the fine table set, null for none: a block runs it
    // (ondavi_block_fine) in place of the evaluator.
    t_finewavefunc fine = nullptr;
};

// What the block path needs of an instance, filled by the host object.
struct t_ondavi_blockstate {
    double phase;          // in: this block's first phase; out: the next block's
    float cutoff;          // harmonic-count cutoff in Hz; 0 = Nyquist limit
    unsigned int maximum;  // upper bound of the harmonic count
    t_ondavi_blockwave wave;
    float nyquist;  // out: sample rate * 0.5 - 1
    const t_ondavi_tableset *tables = &ondavi_tables_default;
};

// Which way through a block: the reference, or the fast path with the given
// instruction set.
enum class t_ondavi_path { plain, baseline, avx2, avx512 };
// The path the routine runs on this processor, chosen once.
t_ondavi_path ondavi_best_path();
t_ondavi_isa ondavi_isa_of(t_ondavi_path path);

// The routine's per-block steps before any sample: the block constants from
// the sample rate and the record's settings, and the Nyquist limit stored
// in s.  Every block of every path starts with them.
t_ondavi_blockconst ondavi_block_constants(t_ondavi_blockstate &s, float sr);

// The routine's per-block steps around a block of the given path.  The width
// and output vectors may be the frequency vector itself.
void ondavi_block_perform(t_ondavi_blockstate &s, float sr, const float *frequency, const float *width, float *out,
                          int n, t_ondavi_path path);

// Both run one block after the per-block steps, from the biased accumulator
// a, and return the accumulator after the last sample.  The fast one is one
// voice of the voices' loop.
double ondavi_block_plain(t_wavefunc wave, const t_ondavi_blockconst &c, double a, const float *frequency,
                          const float *width, float *out, int n);
// The fine set's block, on every path: ondavi_block_plain's steps with the
// fine evaluator, which takes the wrapped accumulator in double precision.
// Returns the accumulator after the last sample.
double ondavi_block_fine(t_finewavefunc wave, const t_ondavi_blockconst &c, double a, const float *frequency,
                         const float *width, float *out, int n);
double ondavi_block_fast(const t_ondavi_blockwave &wave, const t_ondavi_blockconst &c, double a, const float *frequency,
                         const float *width, float *out, int n, t_ondavi_isa isa,
                         const t_ondavi_tableset &tables = ondavi_tables_default);

// ---------------------------------------------------------------- stretches

// Samples of one stretch: the most, and the most lanes a vector holds, by
// which every row of a stretch is padded.
inline constexpr int ONDAVI_STRETCH = 256;
inline constexpr int ONDAVI_MAXLANES = 16;
static_assert(ONDAVI_STRETCH % ONDAVI_MAXLANES == 0, "a stretch holds whole vectors");

// The phases of a stretch of one constant frequency, left for the block form
// to take from the accumulator's low words instead of a row of phases:
// sample 0 runs at a0, sample k at first + (k - 1) step (modulo 2^32), the
// phase being the word times 2^-32 rounded once to single precision.
struct t_ondavi_ramp {
    uint32_t a0, first, step;
    bool valid;  // false: the row of phases holds them
};

// One stretch after the first pass: phase, harmonic count and `keep` (all
// ones for a sample with a positive frequency, 0 for a silent one, whose
// output is +0) of each sample.  These three hold n entries rounded up to a
// multiple of ONDAVI_PADLANES, the extra ones silent (the first pass pads
// them to ONDAVI_MAXLANES); in a uniform stretch only phase and count[0] are
// filled in.
inline constexpr int ONDAVI_PADLANES = 8;
struct t_ondavi_stretch {
    const float *phase;
    const unsigned int *count;
    const uint32_t *keep;
    const float *width;  // the caller's width vector, n entries
    float *out;          // the caller's output vector, n entries
    int n;
    t_wavefunc wave;  // the evaluator, for samples computed one by one
    bool uniform;     // every sample sounding, all of one count
    // Every phase is a wrapped accumulator rounded to single precision, as
    // the first pass leaves them: in [0, 1] and on the accumulator's grid.
    // When false the block form looks for itself.
    bool from_accumulator = false;
    const t_ondavi_tableset *tables = &ondavi_tables_default;
    // Rows of `ramp_length` lanes whose phases are ramps, one per row, in
    // place of `phase`; null for a stretch of phases.  A ramp's row is
    // uniform and holds whole vectors.
    const t_ondavi_ramp *ramp = nullptr;
    int ramp_length = 0;
    // The fine set's evaluator, for samples computed one by one by a block
    // form of the fine set.  Those forms read the fine tables at the
    // accumulator's low word, which a row of single-precision phases has
    // lost: they take ramps, or else this row of every lane's low word in
    // place of `phase`, padded to whole vectors of ONDAVI_MAXLANES lanes (as
    // the first pass leaves it), so that no copy of it is needed.
    t_finewavefunc fine = nullptr;
    const uint32_t *word = nullptr;
    // Every entry of the width vector is the first, bit for bit (a
    // `[sig~ 0.3]`, say): `width` may then hold that one entry alone.
    bool steady_width = false;
};

// Whether the n entries at row all hold the bits of `first` (a width that
// stays where it is over a stretch).  Four at a time in the processor's
// generic vectors, each step of sixteen tested: a row that varies ends the
// test at its first step.
inline bool ondavi_steady_row(const float *row, int n, float first)
{
    using t_words = uint32_t __attribute__((vector_size(16)));
    const t_words bits = t_words{} + std::bit_cast<uint32_t>(first);
    const auto at = [row, bits](int i) {
        t_words v;
        std::memcpy(&v, row + i, sizeof v);
        return v ^ bits;
    };
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const t_words differ = at(i) | at(i + 4) | at(i + 8) | at(i + 12);
        if ((differ[0] | differ[1] | differ[2] | differ[3]) != 0)
            return false;
    }
    for (; i < n; ++i)
        if (std::bit_cast<uint32_t>(row[i]) != bits[0])
            return false;
    return true;
}

// An evaluator run over a stretch.
typedef void (*t_ondavi_blockfunc)(const t_ondavi_stretch &stretch);

// The block form of an evaluator for the given instruction set and tables,
// chosen by its catalogue entry.  Evaluators that are not the catalogue's,
// the exact ones while the sine source is not the four-point sine, and
// tables of a size no kernel is built for, run one call per sample.  With
// wave.fine the form reads the fine set (the tables are not consulted).
t_ondavi_blockfunc ondavi_blockform(const t_ondavi_blockwave &wave, t_ondavi_isa isa,
                                    const t_ondavi_tableset &tables = ondavi_tables_default);
// The same for an evaluator given by itself (its entry looked up).
t_ondavi_blockfunc ondavi_blockwave(t_wavefunc wave, t_ondavi_isa isa);
// One call of stretch.wave per sounding sample, +0 for a silent one.
void ondavi_block_each(const t_ondavi_stretch &stretch);

// The kernel's block forms of the catalogue's entries over the default
// tables or (fine) the fine set, one set per processor; null where a
// processor has none (AVX2 and AVX-512 anywhere but x86).
t_ondavi_blockfunc ondavi_blockform_portable(unsigned entry, bool approximate, bool fine = false);
t_ondavi_blockfunc ondavi_blockform_avx2(unsigned entry, bool approximate, bool fine = false);
t_ondavi_blockfunc ondavi_blockform_avx512(unsigned entry, bool approximate, bool fine = false);

// The first pass over one stretch: phase, count and keep for every sample
// (and the padding after them), from the biased accumulator a; returns the
// accumulator after the stretch, and in `uniform` whether every sample is
// sounding and of one count.  Given a ramp, a stretch of one constant
// frequency and whole vectors leaves its phases there instead (ramp->valid),
// with count[0].  Given a row of words, the phases that are not a ramp are
// left there as the accumulator's low words (each phase is its word times
// 2^-32) and the row of phases is not written.
double ondavi_firstpass(const t_ondavi_blockconst &c, double a, const float *frequency, int n, float *phase,
                        unsigned int *count, uint32_t *keep, t_ondavi_isa isa, bool &uniform,
                        t_ondavi_ramp *ramp = nullptr, uint32_t *word = nullptr);
// What the first pass's short route found for a voice's constant
// frequency, kept from one stretch to the next, so that a voice held at
// one pitch takes its steps and its count from there: valid for the one
// set of block constants it was found with.  frequency holds the
// frequency's bits, never those of a positive one in a cleared entry.
struct t_ondavi_rampstep {
    uint32_t frequency;
    unsigned int count;
    uint64_t add, mask;  // the accumulator's pattern: + add, then & mask
    uint64_t step;       // its step after the first
};
// The first pass's short route, ahead of every check the others need, for
// the voices of a stretch (voice v's frequencies at frequency + v stride,
// its accumulator a[v], its count at count[v count_stride]): a voice of one
// constant positive frequency over whole vectors gets its ramp, its count
// and its accumulator after the stretch exactly as ondavi_firstpass leaves
// them for such a stretch (which is then uniform); every other voice is
// left as it was, its ramp marked not valid.  Returns the voices that got
// ramps.  With `held` (one entry per voice, for the block constants c
// only), a voice's entry serves its frequency when it is the one found
// there, and keeps what is found for it otherwise.
int ondavi_firstpass_ramps(const t_ondavi_blockconst &c, double *a, const float *frequency, ptrdiff_t stride,
                           int voices, int n, t_ondavi_isa isa, t_ondavi_ramp *ramp, unsigned int *count,
                           ptrdiff_t count_stride, t_ondavi_rampstep *held = nullptr);
