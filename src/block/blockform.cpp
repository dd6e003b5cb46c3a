// Which block form serves which evaluator, and the one-call-per-sample form
// that serves every evaluator.
#include "block/block.h"

#include "tables/sine.h"
#include "waves/catalogue.h"

const t_ondavi_tableset ondavi_tables_default = {
    ONDAVI_TABSIZE,
    {ondavi_banks[0].bank, ondavi_banks[1].bank, ondavi_banks[2].bank, ondavi_banks[3].bank},
};

void ondavi_block_each(const t_ondavi_stretch &l)
{
    for (int i = 0; i < l.n; ++i) {
        // The width is read before the output is written (shared buffers).
        const float width = l.width[l.steady_width ? 0 : i];
        if (l.uniform)
            l.out[i] = l.wave(l.count[0], l.phase[i], width);
        else
            l.out[i] = l.keep[i] ? l.wave(l.count[i], l.phase[i], width) : 0.0f;
    }
}

t_ondavi_blockfunc ondavi_blockform(const t_ondavi_blockwave &wave, t_ondavi_isa isa, const t_ondavi_tableset &tables)
{
    const bool fine = wave.fine != nullptr;
    const t_ondavi_blockfunc none = fine ? nullptr : ondavi_block_each;
    if (wave.entry < 0 || (!fine && tables.points != ONDAVI_TABSIZE))
        return none;
    // The exact block forms read the sine table themselves, which is what
    // the sine source does only while it is the four-point sine.
    if (!wave.approximate && ondavi_sin != ondavi_sin_4point)
        return none;
    const auto entry = static_cast<unsigned>(wave.entry);
    t_ondavi_blockfunc block = nullptr;
    switch (isa) {
    case t_ondavi_isa::avx512:
        block = ondavi_blockform_avx512(entry, wave.approximate, fine);
        break;
    case t_ondavi_isa::avx2:
        block = ondavi_blockform_avx2(entry, wave.approximate, fine);
        break;
    case t_ondavi_isa::baseline:
        block = ondavi_blockform_portable(entry, wave.approximate, fine);
        break;
    }
    return block ? block : none;
}

t_ondavi_blockfunc ondavi_blockwave(t_wavefunc wave, t_ondavi_isa isa)
{
    const t_ondavi_waveentry e = ondavi_waveentry(wave);
    return ondavi_blockform({wave, e.index, e.approximate}, isa);
}
