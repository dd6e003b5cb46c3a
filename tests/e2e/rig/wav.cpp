/*
 * Moves whole WAV files between disk and one float vector per channel, using libsndfile. Both
 * directions pass through one interleaved buffer, where sample i of channel c sits at i * channels
 * + c, and both throw when fewer frames are transferred than expected.
 */
#include "wav.h"

#include <sndfile.h>

#include <memory>
#include <stdexcept>

namespace pdrig {

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed open never reaches sf_close().
struct Closer {
    void operator()(SNDFILE *f) const { sf_close(f); }
};
using File = std::unique_ptr<SNDFILE, Closer>;

// For writing, the caller fills info beforehand; for reading, the library fills it. A failed open
// leaves no handle to ask, hence the null argument to sf_strerror().
File open(const std::string &path, int mode, SF_INFO &info)
{
    File f(sf_open(path.c_str(), mode, &info));
    if (!f)
        throw std::runtime_error("sndfile: " + path + ": " + sf_strerror(nullptr));
    return f;
}

}  // namespace

void write_wav(const std::string &path, const Channels &channels, int sample_rate)
{
    if (channels.empty())
        throw std::invalid_argument("write_wav: no channels");
    // The first channel sets the length; the interleaving loop indexes every channel up to it.
    const size_t frames = channels[0].size();
    for (const auto &c : channels)
        if (c.size() != frames)
            throw std::invalid_argument("write_wav: channel lengths differ");

    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    File f = open(path, SFM_WRITE, info);

    std::vector<float> interleaved(frames * channels.size());
    // Channels {1, 2} and {3, 4} become 1, 3, 2, 4.
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = channels[c][i];
    // The count is in frames, not in single floats.
    if (sf_writef_float(f.get(), interleaved.data(), static_cast<sf_count_t>(frames)) !=
        static_cast<sf_count_t>(frames))
        throw std::runtime_error("sndfile: short write to " + path);
}

Channels read_wav(const std::string &path)
{
    // libsndfile expects a zeroed format field when opening for reading.
    SF_INFO info{};
    File f = open(path, SFM_READ, info);
    const size_t frames = static_cast<size_t>(info.frames);
    const size_t n = static_cast<size_t>(info.channels);
    std::vector<float> interleaved(frames * n);
    if (sf_readf_float(f.get(), interleaved.data(), info.frames) != info.frames)
        throw std::runtime_error("sndfile: short read from " + path);

    Channels channels(n, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < n; ++c)
            channels[c][i] = interleaved[i * n + c];
    return channels;
}

}  // namespace pdrig
