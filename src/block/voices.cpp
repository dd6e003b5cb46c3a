// A block of voices: the first pass over every voice of a stretch, then the
// evaluator's block form over several voices' rows at once.
#include "block/voices.h"
#include "numeric/accumulator.h"
#include "waves/catalogue.h"
#include "waves/tablechoice.h"

#include <bit>
#include <cstring>

namespace {

// Only the pulse reads the width: the block forms of the catalogue's other
// waveforms read none, so their widths need no copy.
bool reads_width(const t_ondavi_blockwave &wave)
{
    return wave.entry < 0 || ondavi_catalogue[wave.entry].shape == t_ondavi_shape::pulse;
}

// The first pass for one stretch of every voice, rows of `length` entries,
// one voice at a time through the single-voice first pass.  It writes each
// row padded to whole vectors; the next voice's row overwrites the padding,
// and the scratch has room for the last one's.  A uniform row (every sample
// sounding, of one count) holds its phases and count[0] only.
// With `ramps` a row of one constant frequency leaves its phases as a ramp
// for the block form to compute (only the kernel's forms take ramps); the
// fine set's forms take the other rows as the accumulator's low words.
void fill_stretch(const t_ondavi_voiceblock &b, int start, int length, t_ondavi_isa isa, bool ramps)
{
    t_ondavi_voicescratch &s = *b.scratch;
    // Constant pitches, the usual case, by the short route, all at once.
    const int made = ramps ? ondavi_firstpass_ramps(b.c, s.a, b.frequency + start, b.frequency_stride, b.voices, length,
                                                    isa, s.ramp, s.count, length, s.held)
                           : 0;
    // Voices gathered by their ramps need no flags (only the pulse's, read
    // where they are, do).
    if (made == b.voices && !reads_width(b.wave))
        return;
    const bool words = b.wave.fine != nullptr;
    for (int v = 0; v < b.voices; ++v) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(v) * length;
        if (made > 0 && s.ramp[v].valid) {
            s.uniform[v] = true;
            continue;
        }
        bool uniform = false;
        s.a[v] = ondavi_firstpass(b.c, s.a[v], b.frequency + v * b.frequency_stride + start, length, s.phase + row,
                                  s.count + row, s.keep + row, isa, uniform, ramps ? s.ramp + v : nullptr,
                                  words ? s.word + row : nullptr);
        s.uniform[v] = uniform;
        if (!ramps)
            s.ramp[v].valid = false;
    }
}

// The voices from v0 on that one call of a block form takes: uniform rows
// of one count, or rows filled sample by sample, up to ONDAVI_STRETCH lanes.
int group_of(const t_ondavi_voicescratch &s, int v0, int voices, int length)
{
    const int most = ONDAVI_STRETCH / length;
    const unsigned int count = s.count[static_cast<ptrdiff_t>(v0) * length];
    int v = v0 + 1;
    while (v < voices && v - v0 < most && s.uniform[v] == s.uniform[v0] && s.ramp[v].valid == s.ramp[v0].valid &&
           (!s.uniform[v] || s.count[static_cast<ptrdiff_t>(v) * length] == count))
        ++v;
    return v - v0;
}

// What of a count a block form reads: the approximate forms only its table,
// so voices of different counts and one table share a call.
unsigned int form_key(const t_ondavi_blockwave &wave, unsigned int count)
{
    return wave.approximate ? ondavi_floortable_of(count) : count;
}

// One call of a block form for `members` voices of ramps, v0 the first:
// their ramps in s.gathered, or, for neighbours, where they lie.  Their
// values go straight into the output when their channels lie end to end.
void call_ramps(const t_ondavi_voiceblock &b, t_ondavi_blockfunc block, int start, int length, int v0, int members,
                bool neighbours)
{
    t_ondavi_voicescratch &s = *b.scratch;
    const bool direct = members == 1 || (neighbours && b.out_stride == length);
    block({s.phase, s.count + static_cast<ptrdiff_t>(v0) * length, s.keep, s.width,
           direct ? b.out + v0 * b.out_stride + start : s.out, members * length, b.wave.wave, true, true, b.tables,
           neighbours ? s.ramp + v0 : s.gathered, length, b.wave.fine});
    if (!direct)
        for (int j = 0; j < members; ++j)
            std::memcpy(b.out + (neighbours ? v0 + j : s.member[j]) * b.out_stride + start, s.out + j * length,
                        static_cast<size_t>(length) * sizeof(float));
}

// Voices whose rows are ramps need no rows at all, only their ramps and
// count: those of one key are gathered from the whole instance into calls of
// up to ONDAVI_STRETCH lanes, their values then copied to their channels.
// The pulse, which reads each voice's widths, keeps to neighbours.
int run_ramps(const t_ondavi_voiceblock &b, t_ondavi_blockfunc block, int start, int length)
{
    t_ondavi_voicescratch &s = *b.scratch;
    const int most = ONDAVI_STRETCH / length;
    // (Locals: the stores of the keys could alias the records' fields, which
    // the loop would then load again for every voice.)
    const int voices = b.voices;
    const t_ondavi_blockwave wave = b.wave;
    const t_ondavi_ramp *const ramp = s.ramp;
    const unsigned int *const count = s.count;
    unsigned int *const key = s.key;
    bool one_key = ramp[0].valid;
    const unsigned int first = one_key ? form_key(wave, count[0]) : 0;
    for (int v = 0; v < voices; ++v)
        if (ramp[v].valid) {
            key[v] = form_key(wave, count[static_cast<ptrdiff_t>(v) * length]);
            one_key &= key[v] == first;
        } else {
            one_key = false;
        }
    // The usual case, every voice a ramp of one key: calls of neighbours,
    // with nothing to search.
    if (one_key) {
        for (int v0 = 0; v0 < voices; v0 += most)
            call_ramps(b, block, start, length, v0, voices - v0 < most ? voices - v0 : most, true);
        return voices;
    }
    for (int v = 0; v < voices; ++v)
        s.taken[v] = false;
    int taken = 0;
    for (int v0 = 0; v0 < voices; ++v0) {
        if (!ramp[v0].valid || s.taken[v0])
            continue;
        const unsigned int wanted = key[v0];
        int members = 0;
        for (int v = v0; v < voices && members < most; ++v)
            if (ramp[v].valid && !s.taken[v] && key[v] == wanted) {
                s.taken[v] = true;
                s.member[members++] = v;
            }
        taken += members;
        const bool neighbours = s.member[members - 1] - v0 == members - 1;
        if (!neighbours)
            for (int j = 0; j < members; ++j)
                s.gathered[j] = ramp[s.member[j]];
        call_ramps(b, block, start, length, v0, members, neighbours);
    }
    return taken;
}

// Whether two sets of block constants are the same, bit for bit.
bool same_constants(const t_ondavi_blockconst &a, const t_ondavi_blockconst &b)
{
    return std::bit_cast<uint32_t>(a.inv) == std::bit_cast<uint32_t>(b.inv) &&
           std::bit_cast<uint32_t>(a.limit) == std::bit_cast<uint32_t>(b.limit) && a.maximum == b.maximum;
}

}  // namespace

t_ondavi_voicescratch ondavi_voices_layout(void *memory, int voices, int n, bool clear)
{
    const t_ondavi_scratchsizes z = ondavi_voices_sizes(voices, n);
    if (clear)
        std::memset(memory, 0, ondavi_voices_scratchbytes(voices, n));
    auto at = (reinterpret_cast<uintptr_t>(memory) + 63) & ~uintptr_t{63};
    const auto take = [&at](size_t bytes) {
        void *p = reinterpret_cast<void *>(at);
        at += bytes;
        return p;
    };
    t_ondavi_voicescratch s;
    s.phase = static_cast<float *>(take(z.marks));
    s.count = static_cast<unsigned int *>(take(z.marks));
    s.keep = static_cast<uint32_t *>(take(z.marks));
    s.word = static_cast<uint32_t *>(take(z.marks));
    s.width = static_cast<float *>(take(z.width));
    s.out = static_cast<float *>(take(z.out));
    s.a = static_cast<double *>(take(z.a));
    s.uniform = static_cast<bool *>(take(z.uniform));
    s.ramp = static_cast<t_ondavi_ramp *>(take(z.ramp));
    s.gathered = static_cast<t_ondavi_ramp *>(take(z.ramp));
    s.member = static_cast<int *>(take(z.member));
    s.key = static_cast<unsigned int *>(take(z.member));
    s.taken = static_cast<bool *>(take(z.uniform));
    // A cleared entry holds no positive frequency's bits.
    s.held = clear ? static_cast<t_ondavi_rampstep *>(take(z.held)) : nullptr;
    s.held_for = {};
    s.voices = voices;
    s.stretch = ondavi_voices_stretch(n);
    return s;
}

namespace {

// The fine set's voices, one voice at a time through the fine block: every
// voice's frequencies and widths of a stretch are copied into the scratch's
// rows first, since an output channel may share any input channel's memory.
void fine_voices(const t_ondavi_voiceblock &b)
{
    t_ondavi_voicescratch &s = *b.scratch;
    for (int start = 0; start < b.n; start += s.stretch) {
        const int length = b.n - start < s.stretch ? b.n - start : s.stretch;
        const auto bytes = static_cast<size_t>(length) * sizeof(float);
        for (int v = 0; v < b.voices; ++v) {
            const ptrdiff_t row = static_cast<ptrdiff_t>(v) * length;
            std::memcpy(s.phase + row, b.frequency + v * b.frequency_stride + start, bytes);
            std::memcpy(s.width + row, b.width + v * b.width_stride + start, bytes);
        }
        for (int v = 0; v < b.voices; ++v) {
            const ptrdiff_t row = static_cast<ptrdiff_t>(v) * length;
            s.a[v] = ondavi_block_fine(b.wave.fine, b.c, s.a[v], s.phase + row, s.width + row,
                                       b.out + v * b.out_stride + start, length);
        }
    }
}

// The voices' widths of a stretch, laid end to end in the scratch; or, where
// every voice's hold one value throughout (one `[sig~]` for all, say), that
// value alone, without a copy (true).
bool take_widths(const t_ondavi_voiceblock &b, int start, int length)
{
    t_ondavi_voicescratch &s = *b.scratch;
    const float first = b.width[start];
    // One channel shared by every voice is one row to test.
    const int rows = b.width_stride == 0 ? 1 : b.voices;
    bool steady = true;
    for (int v = 0; steady && v < rows; ++v)
        steady = ondavi_steady_row(b.width + v * b.width_stride + start, length, first);
    if (steady) {
        s.width[0] = first;
        return true;
    }
    for (int v = 0; v < b.voices; ++v)
        std::memcpy(s.width + static_cast<ptrdiff_t>(v) * length, b.width + v * b.width_stride + start,
                    static_cast<size_t>(length) * sizeof(float));
    return false;
}

}  // namespace

void ondavi_voices_block(const t_ondavi_voiceblock &b, t_ondavi_isa isa)
{
    t_ondavi_voicescratch &s = *b.scratch;
    double &first = b.phase0 ? *b.phase0 : b.phase[0];
    s.a[0] = first + ONDAVI_WRAPBIAS;
    for (int v = 1; v < b.voices; ++v)
        s.a[v] = b.phase[v] + ONDAVI_WRAPBIAS;
    ondavi_voices_run(b, isa);
    first = ondavi_wrap(s.a[0]);
    for (int v = 1; v < b.voices; ++v)
        b.phase[v] = ondavi_wrap(s.a[v]);
}

void ondavi_voices_run(const t_ondavi_voiceblock &b, t_ondavi_isa isa)
{
    t_ondavi_voicescratch &s = *b.scratch;
    const t_ondavi_blockfunc block = ondavi_blockform(b.wave, isa, *b.tables);
    if (!block)
        return fine_voices(b);  // the fine set where the kernel has no form
    const bool fine = b.wave.fine != nullptr;
    const auto words = [&s, fine](ptrdiff_t row) { return fine ? s.word + row : nullptr; };
    // One voice reads its width where it is; several read theirs laid end
    // to end, as their rows are.
    const bool widths = reads_width(b.wave) && b.voices > 1;
    // Voices of ramps are gathered across the instance, except the pulse's.
    const bool gather = !reads_width(b.wave);
    // Steps kept from other block constants serve none of these.
    if (s.held && !same_constants(s.held_for, b.c)) {
        std::memset(s.held, 0, static_cast<size_t>(s.voices) * sizeof(t_ondavi_rampstep));
        s.held_for = b.c;
    }
    for (int start = 0; start < b.n; start += s.stretch) {
        const int length = b.n - start < s.stretch ? b.n - start : s.stretch;
        // Every input of the stretch is read before any output is written.
        fill_stretch(b, start, length, isa, block != ondavi_block_each);
        if (b.voices == 1) {
            // One voice: its own call, straight into its output.
            const bool ramp = s.ramp[0].valid;
            block({s.phase, s.count, s.keep, b.width + start, b.out + start, length, b.wave.wave, ramp || s.uniform[0],
                   true, b.tables, ramp ? s.ramp : nullptr, length, b.wave.fine, ramp ? nullptr : words(0)});
            continue;
        }
        const bool steady = widths && take_widths(b, start, length);
        if (gather && run_ramps(b, block, start, length) == b.voices)
            continue;
        // The other voices laid end to end, as many as one call of a block
        // form takes.
        for (int v0 = 0, count = 0; v0 < b.voices; v0 += count) {
            count = group_of(s, v0, b.voices, length);
            if (gather && s.ramp[v0].valid)
                continue;  // run above
            const ptrdiff_t row = static_cast<ptrdiff_t>(v0) * length;
            float *const first = b.out + v0 * b.out_stride + start;
            // Straight into the output when its channels lie end to end.
            const bool direct = count == 1 || b.out_stride == length;
            const float *width = b.voices == 1 ? b.width + start : steady ? s.width : s.width + row;
            const bool ramps = s.ramp[v0].valid;
            block({s.phase + row, s.count + row, s.keep + row, width, direct ? first : s.out, count * length,
                   b.wave.wave, s.uniform[v0], true, b.tables, ramps ? s.ramp + v0 : nullptr, length, b.wave.fine,
                   ramps ? nullptr : words(row), steady});
            if (!direct)
                for (int j = 0; j < count; ++j)
                    std::memcpy(first + j * b.out_stride, s.out + j * length,
                                static_cast<size_t>(length) * sizeof(float));
        }
    }
}
