/*
 * Builds a Pd patch for each voice, renders them together and measures a recording against its
 * ideal. render_sync hands render_voices a callback that creates one voice's objects and returns
 * its source; read_sync takes the period and series from periodic and passes them to figures.
 * Patch and ideal share the same single-precision rounding, so their periods agree.
 */
#include "sync_render.h"

#include "render.h"

namespace fidelity {

namespace {

// The inlets the flags add come after the three of the default object, the
// sync inlet before the phase inlet when both are there.
constexpr int kAddedInlet = 3;

}  // namespace

std::string sync_source_text(const SyncVoice &v)
{
    const std::string flags = std::string(v.synced() ? "-sync " : "") + (v.modulated() ? "-pm " : "");
    // With sync the argument is the slave's frequency: hz 100 at ratio 2.5 gives 250. periodic
    // rounds the same product, so the two must change together.
    return "ondavi~ " + flags + v.wave + " " + number(patch_hz(v.synced() ? v.hz * v.ratio : v.hz));
}

std::vector<std::vector<float>> render_sync(const std::vector<SyncVoice> &voices, std::size_t length,
                                            double sample_rate, int block)
{
    return render_voices(
        voices.size(), length, sample_rate,
        [&](pdrig::Scaffold &scaffold, std::size_t i) {
            const SyncVoice &v = voices[i];
            pdrig::Canvas &canvas = scaffold.main();
            const int source = canvas.obj(sync_source_text(v));
            if (v.driven && v.synced())
                canvas.connect(canvas.obj("phasor~ " + number(patch_hz(v.hz))), 0, source, kAddedInlet);
            if (v.driven && v.modulated())
                canvas.connect(scaffold.input(modulator(v, sample_rate, length)), 0, source,
                               kAddedInlet + (v.synced() ? 1 : 0));
            // The width is fed even when driven is false, which drops only the sync and phase
            // connections.
            if (v.wave == "pulse")
                canvas.connect(v.swing != 0 ? scaffold.input(width_input(v, sample_rate, length))
                                            : canvas.obj("sig~ " + number(patch_hz(v.width))),
                               0, source, 2);
            return source;
        },
        block);
}

SyncFigures read_sync(const SyncVoice &v, std::span<const float> recording, double sample_rate, double latency,
                      std::size_t skip, std::size_t length)
{
    const Periodic p = periodic(v, sample_rate);
    // skip + length must lie within the recording, as subspan requires.
    const auto part = recording.subspan(skip, length);
    const std::vector<double> samples(part.begin(), part.end());
    // With skip 1000, latency 20 and step 0.01, the first sample lies at 9.8 periods.
    return figures(p, samples, (static_cast<double>(skip) - latency) * p.step, sample_rate);
}

}  // namespace fidelity
