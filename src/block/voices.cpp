// A block of voices: the first pass over every voice of a stretch, then the
// evaluator's block form over several voices' rows at once.
#include "block/voices.h"
#include "numeric/accumulator.h"
#include "waves/catalogue.h"

#include <cstring>

namespace {

int stretch_of(int n) { return n < ONDAVI_CHUNK ? (n > 0 ? n : 1) : ONDAVI_CHUNK; }

// The scratch pieces in order, each rounded up to 32 bytes.
struct t_sizes {
    size_t marks, width, out, a, uniform;
};
t_sizes sizes_of(int voices, int n)
{
    const size_t v = static_cast<size_t>(voices > 0 ? voices : 1), stretch = static_cast<size_t>(stretch_of(n));
    const auto round = [](size_t b) { return (b + 31) / 32 * 32; };
    // The rows are padded to whole vectors after the last one: + 8.
    return {round((v * stretch + 8) * sizeof(float)), round(v * stretch * sizeof(float)),
            round((ONDAVI_CHUNK + 8) * sizeof(float)), round(v * sizeof(double)), round(v * sizeof(bool))};
}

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
void fill_stretch(const t_ondavi_voiceblock &b, int start, int length, t_ondavi_isa isa)
{
    t_ondavi_voicescratch &s = *b.scratch;
    for (int v = 0; v < b.voices; ++v) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(v) * length;
        bool uniform = false;
        s.a[v] = ondavi_lanes_fill(b.c, s.a[v], b.frequency + v * b.frequency_stride + start, length, s.phase + row,
                                   s.count + row, s.keep + row, isa, uniform);
        s.uniform[v] = uniform;
    }
}

// The voices from v0 on that one call of a block form takes: uniform rows
// of one count, or rows filled sample by sample, up to ONDAVI_CHUNK lanes.
int group_of(const t_ondavi_voicescratch &s, int v0, int voices, int length)
{
    const int most = ONDAVI_CHUNK / length;
    const unsigned int count = s.count[static_cast<ptrdiff_t>(v0) * length];
    int v = v0 + 1;
    while (v < voices && v - v0 < most && s.uniform[v] == s.uniform[v0] &&
           (!s.uniform[v] || s.count[static_cast<ptrdiff_t>(v) * length] == count))
        ++v;
    return v - v0;
}

}  // namespace

size_t ondavi_voices_scratchbytes(int voices, int n)
{
    const t_sizes z = sizes_of(voices, n);
    return 3 * z.marks + z.width + z.out + z.a + z.uniform + 32;  // + 32: room to align the start
}

t_ondavi_voicescratch ondavi_voices_layout(void *memory, int voices, int n)
{
    const t_sizes z = sizes_of(voices, n);
    std::memset(memory, 0, ondavi_voices_scratchbytes(voices, n));
    auto at = (reinterpret_cast<uintptr_t>(memory) + 31) & ~uintptr_t{31};
    const auto take = [&at](size_t bytes) {
        void *p = reinterpret_cast<void *>(at);
        at += bytes;
        return p;
    };
    t_ondavi_voicescratch s;
    s.phase = static_cast<float *>(take(z.marks));
    s.count = static_cast<unsigned int *>(take(z.marks));
    s.keep = static_cast<uint32_t *>(take(z.marks));
    s.width = static_cast<float *>(take(z.width));
    s.out = static_cast<float *>(take(z.out));
    s.a = static_cast<double *>(take(z.a));
    s.uniform = static_cast<bool *>(take(z.uniform));
    s.voices = voices;
    s.stretch = stretch_of(n);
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

}  // namespace

void ondavi_voices_block(const t_ondavi_voiceblock &b, t_ondavi_isa isa)
{
    t_ondavi_voicescratch &s = *b.scratch;
    if (b.wave.fine) {
        for (int v = 0; v < b.voices; ++v)
            s.a[v] = b.phase[v] + ONDAVI_WRAPBIAS;
        fine_voices(b);
        for (int v = 0; v < b.voices; ++v)
            b.phase[v] = ondavi_wrap(s.a[v]);
        return;
    }
    for (int v = 0; v < b.voices; ++v)
        s.a[v] = b.phase[v] + ONDAVI_WRAPBIAS;
    const t_ondavi_blockfunc block = ondavi_blockform(b.wave, isa);
    const bool widths = reads_width(b.wave);
    for (int start = 0; start < b.n; start += s.stretch) {
        const int length = b.n - start < s.stretch ? b.n - start : s.stretch;
        // Every input of the stretch is read before any output is written.
        fill_stretch(b, start, length, isa);
        if (widths)
            for (int v = 0; v < b.voices; ++v)
                std::memcpy(s.width + static_cast<ptrdiff_t>(v) * length, b.width + v * b.width_stride + start,
                            static_cast<size_t>(length) * sizeof(float));
        // Voices laid end to end, as many as one call of a block form takes.
        for (int v0 = 0, count = 0; v0 < b.voices; v0 += count) {
            count = group_of(s, v0, b.voices, length);
            const ptrdiff_t row = static_cast<ptrdiff_t>(v0) * length;
            float *const first = b.out + v0 * b.out_stride + start;
            // Straight into the output when its channels lie end to end.
            const bool direct = count == 1 || b.out_stride == length;
            block({s.phase + row, s.count + row, s.keep + row, s.width + row, direct ? first : s.out, count * length,
                   b.wave.wave, s.uniform[v0], true});
            if (!direct)
                for (int j = 0; j < count; ++j)
                    std::memcpy(first + j * b.out_stride, s.out + j * length,
                                static_cast<size_t>(length) * sizeof(float));
        }
    }
    for (int v = 0; v < b.voices; ++v)
        b.phase[v] = ondavi_wrap(s.a[v]);
}
