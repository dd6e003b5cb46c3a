// Evaluators over a stretch of samples: which block form serves which
// evaluator, and the one-call-per-sample form that serves every evaluator.
#include "block/block.h"

#include "tables/sine.h"
#include "waves/catalogue.h"

void ondavi_block_each(const t_ondavi_lanes &lanes)
{
    for (int i = 0; i < lanes.n; ++i) {
        // The width is read before the output is written (shared buffers).
        const float width = lanes.width[i];
        if (lanes.uniform)
            lanes.out[i] = lanes.wave(lanes.count[0], lanes.phase[i], width);
        else
            lanes.out[i] = lanes.keep[i] ? lanes.wave(lanes.count[i], lanes.phase[i], width) : 0.0f;
    }
}

t_ondavi_blockfunc ondavi_blockform(const t_ondavi_blockwave &wave, t_ondavi_isa isa)
{
    if (wave.entry < 0)
        return ondavi_block_each;
    // The exact block forms read the sine table themselves, which is what
    // the sine source does only while it is the four-point sine.
    if (!wave.approximate && ondavi_sin != ondavi_sin_4point)
        return ondavi_block_each;
    const auto entry = static_cast<unsigned>(wave.entry);
    const t_ondavi_blockfunc block = isa == t_ondavi_isa::avx2 ? ondavi_blockwave_avx2(entry, wave.approximate)
                                                               : ondavi_blockwave_portable(entry, wave.approximate);
    return block ? block : ondavi_block_each;
}

t_ondavi_blockfunc ondavi_blockwave(t_wavefunc wave, t_ondavi_isa isa)
{
    const t_ondavi_waveentry e = ondavi_waveentry(wave);
    return ondavi_blockform({wave, e.index, e.approximate}, isa);
}
