// Float32 WAV files, the format [soundfiler] reads and writes without
// changing a bit (except that it flushes denormals).
#pragma once

#include <string>
#include <vector>

namespace pdrig {

// One vector per channel; all channels have the same length.
using Channels = std::vector<std::vector<float>>;

// Writes the channels, interleaved, as 32-bit float WAV.
void write_wav(const std::string &path, const Channels &channels, int sample_rate);
// Reads every channel of a WAV file as floats (float files come back as stored).
Channels read_wav(const std::string &path);

}  // namespace pdrig
