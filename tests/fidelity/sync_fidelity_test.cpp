// Hard sync and phase modulation in the real Pd, measured against their
// ideal: the Fourier series of one period of the naive synced (or modulated)
// waveform, cut below the Nyquist limit.  A [phasor~] master drives the sync
// inlet; the modulating sine is played from an array, so that the output is
// exactly periodic.  The fidelity document shows the figures of every point
// (ondavi_fidelity_sync_sweep table prints them).
#include "sync_cases.h"
#include "sync_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace fidelity {
namespace {

constexpr double kRate = 44100;

std::string name(const SyncVoice &v)
{
    char text[96];
    if (v.synced() && v.modulated())
        std::snprintf(text, sizeof text, "%s synced to %g Hz at ratio %g, modulated at the master, depth %g",
                      v.wave.c_str(), v.hz, v.ratio, v.depth);
    else if (v.modulated())
        std::snprintf(text, sizeof text, "%s at %g Hz, modulated at 1/%u, depth %g", v.wave.c_str(), v.hz, v.divide,
                      v.depth);
    else
        std::snprintf(text, sizeof text, "%s synced to %g Hz at ratio %g", v.wave.c_str(), v.hz, v.ratio);
    return text;
}

using Readings = std::vector<std::pair<SyncVoice, SyncFigures>>;

// The points of one list rendered in one go (one Pd run) the first time a
// test asks, and read.
const Readings &readings(std::vector<SyncVoice> (*points)())
{
    static std::map<std::vector<SyncVoice> (*)(), Readings> done;
    if (auto found = done.find(points); found != done.end())
        return found->second;
    const std::vector<SyncVoice> voices = points();
    const auto recordings = render_sync(voices, kSyncSkip + kSyncLength, kRate);
    Readings out;
    for (std::size_t i = 0; i < voices.size(); ++i)
        out.emplace_back(voices[i], read_sync(voices[i], recordings[i], kRate, kSyncLatency, kSyncSkip, kSyncLength));
    return done[points] = std::move(out);
}

TEST(SyncFidelity, SyncedVoicesAreAliasFreeAndMatchTheirIdeal)
{
    for (const auto &[v, f] : readings(synced_points)) {
        const SyncTarget target = sync_target(v.hz);
        EXPECT_LE(f.alias_db, target.alias_db) << name(v);
        EXPECT_LE(f.strongest.db, target.strongest_db) << name(v) << ", at " << f.strongest.hz << " Hz";
        EXPECT_LE(f.worst_db, kLevelDb) << name(v) << ", harmonic " << f.worst_k;
        EXPECT_LE(f.off_1db, allowed_off_1db(f.compared)) << name(v) << ", of " << f.compared << " harmonics";
        EXPECT_LE(f.error_db, kErrorDb) << name(v);
        // The latency is the constant the object states: any other offset
        // shows as a phase slope across the harmonics.
        EXPECT_NEAR(f.phase_error, 0, 0.01) << name(v);
    }
}

TEST(SyncFidelity, ModulatedVoicesAreAliasFree)
{
    for (const auto &[v, f] : readings(modulated_points)) {
        EXPECT_LE(f.alias_db, kModulatedAliasDb) << name(v);
        EXPECT_NEAR(f.phase_error, 0, 0.01) << name(v);
    }
}

// With nothing connected to the added inlet the oscillator plays its plain
// waveform, band-limited the same way and exactly as late.
TEST(SyncFidelity, UndrivenInletsPlayThePlainWaveformAsLate)
{
    for (const auto &[v, f] : readings(undriven_points)) {
        EXPECT_LE(f.alias_db, sync_target(v.hz).alias_db) << name(v) << ", undriven";
        EXPECT_LE(f.error_db, kErrorDb) << name(v) << ", undriven";
        EXPECT_NEAR(f.phase_error, 0, 0.01) << name(v) << ", undriven";
    }
}

// The pulse's width at audio rate, swinging with the master: both edges
// move, and each still lands at its instant between samples.
TEST(SyncFidelity, PulseWidthSwingingWithTheMaster)
{
    for (const auto &[v, f] : readings(swung_points)) {
        const SyncTarget target = sync_target(v.hz);
        EXPECT_LE(f.alias_db, target.alias_db) << name(v) << ", width swinging";
        EXPECT_LE(f.strongest.db, target.strongest_db) << name(v) << ", width swinging";
        EXPECT_LE(f.worst_db, kLevelDb) << name(v) << ", width swinging, harmonic " << f.worst_k;
        EXPECT_LE(f.error_db, kErrorDb) << name(v) << ", width swinging";
        EXPECT_NEAR(f.phase_error, 0, 0.01) << name(v) << ", width swinging";
    }
}

// Events exactly on samples: the naive samples and the residuals must take
// each on the same side, or every one leaves a whole step of error.
TEST(SyncFidelity, EventsExactlyOnSamples)
{
    for (const auto &[v, f] : readings(on_sample_points)) {
        EXPECT_LE(f.worst_db, kLevelDb) << name(v) << ", harmonic " << f.worst_k;
        EXPECT_LE(f.error_db, kErrorDb) << name(v);
        EXPECT_NEAR(f.phase_error, 0, 0.01) << name(v);
    }
}

// A negative frequency runs the slave backwards, band-limited the same way.
TEST(SyncFidelity, BackwardsSlaves)
{
    for (const auto &[v, f] : readings(backwards_points)) {
        const SyncTarget target = sync_target(v.hz);
        const std::string what = name(v) + (v.driven ? "" : ", undriven");
        EXPECT_LE(f.alias_db, target.alias_db) << what;
        EXPECT_LE(f.strongest.db, target.strongest_db) << what;
        EXPECT_LE(f.worst_db, kLevelDb) << what << ", harmonic " << f.worst_k;
        EXPECT_LE(f.error_db, kErrorDb) << what;
        EXPECT_NEAR(f.phase_error, 0, 0.01) << what;
    }
}

// Both flags: the slave restarts with its master and reads at an offset
// modulated by a sine at the master's frequency (the second added inlet).
TEST(SyncFidelity, SyncedAndModulatedAtOnce)
{
    for (const auto &[v, f] : readings(both_points)) {
        const SyncTarget target = sync_target(v.hz);
        EXPECT_LE(f.alias_db, target.alias_db) << name(v);
        EXPECT_LE(f.error_db, kErrorDb) << name(v);
        EXPECT_NEAR(f.phase_error, 0, 0.01) << name(v);
    }
}

// In blocks of 1 sample, where every residual spills over many blocks, and
// of 2048, as clean and as late as in blocks of 64.
TEST(SyncFidelity, AnyBlockSize)
{
    const std::vector<SyncVoice> voices = {
        {"saw", 440, 2.37}, {"triangle", 1234, 7.13}, {.wave = "saw", .hz = 440, .divide = 2, .depth = 0.25}};
    for (const int block : {1, 2048}) {
        const auto recordings = render_sync(voices, kSyncSkip + kSyncLength, kRate, block);
        for (std::size_t i = 0; i < voices.size(); ++i) {
            const SyncVoice &v = voices[i];
            const SyncFigures f = read_sync(v, recordings[i], kRate, kSyncLatency, kSyncSkip, kSyncLength);
            EXPECT_LE(f.alias_db, v.modulated() ? kModulatedAliasDb : sync_target(v.hz).alias_db)
                << name(v) << " in blocks of " << block;
            EXPECT_LE(f.error_db, kErrorDb) << name(v) << " in blocks of " << block;
            EXPECT_NEAR(f.phase_error, 0, 0.01) << name(v) << " in blocks of " << block;
        }
    }
}

// At other sample rates too: alias-free and late by the same 32 samples.
TEST(SyncFidelity, OtherSampleRatesAsLate)
{
    const std::vector<SyncVoice> voices = {
        {"saw", 440, 2.37}, {"square", 1234, 7.13}, {.wave = "saw", .hz = 440, .divide = 2, .depth = 0.25}};
    for (const double rate : {48000.0, 96000.0}) {
        const auto length = static_cast<std::size_t>(2 * rate);
        const auto recordings = render_sync(voices, kSyncSkip + length, rate);
        for (std::size_t i = 0; i < voices.size(); ++i) {
            const SyncVoice &v = voices[i];
            const SyncFigures f = read_sync(v, recordings[i], rate, kSyncLatency, kSyncSkip, length);
            EXPECT_LE(f.alias_db, v.modulated() ? kModulatedAliasDb : sync_target(v.hz).alias_db)
                << name(v) << " at " << rate;
            EXPECT_LE(f.error_db, kErrorDb) << name(v) << " at " << rate;
            EXPECT_NEAR(f.phase_error, 0, 0.01) << name(v) << " at " << rate;
        }
    }
}

}  // namespace
}  // namespace fidelity
