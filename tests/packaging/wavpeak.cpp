// Reads float32 WAV files, as Pd's [soundfiler] writes them, and checks that
// every sample is finite and no larger in magnitude than a limit; the demo
// test uses it to hold the saw sweeps to their Gibbs overshoot.  sox cannot
// do this: it clips float samples to +-1 as it reads them.
//
//   ondavi_wavpeak [--frames N] [--min-peak P] LIMIT FILE...
//
// Prints each file's peak and frame count; exits 1 if any file is unreadable,
// not float32, holds a non-finite sample, peaks above LIMIT, peaks below P
// (a silent render) or, with --frames, has another length.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Wav {
    std::vector<float> samples;  // interleaved
    unsigned channels = 0;
};

uint32_t le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const unsigned char *p) { return uint16_t(p[0] | p[1] << 8); }

// WAVE_FORMAT_IEEE_FLOAT, given directly or as the sub-format of
// WAVE_FORMAT_EXTENSIBLE (whose GUID starts with the same code).
bool is_float32(const unsigned char *fmt, uint32_t size)
{
    if (size < 16 || le16(fmt + 14) != 32)
        return false;
    uint16_t tag = le16(fmt);
    if (tag == 3)
        return true;
    return tag == 0xFFFE && size >= 26 && le16(fmt + 24) == 3;
}

std::optional<Wav> read_wav(const char *path, std::string &why)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) {
        why = "not a RIFF/WAVE file";
        return std::nullopt;
    }
    Wav w;
    bool have_fmt = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const unsigned char *id = b.data() + at;
        uint32_t size = le32(id + 4);
        const unsigned char *body = id + 8;
        size_t avail = b.size() - at - 8;
        if (!std::memcmp(id, "fmt ", 4)) {
            if (size > avail || !is_float32(body, size)) {
                why = "not 32-bit float";
                return std::nullopt;
            }
            w.channels = le16(body + 2);
            have_fmt = true;
        } else if (!std::memcmp(id, "data", 4)) {
            if (!have_fmt || w.channels == 0) {
                why = "data before a usable fmt chunk";
                return std::nullopt;
            }
            size_t n = std::min<size_t>(size, avail) / 4;
            w.samples.resize(n);
            std::memcpy(w.samples.data(), body, n * 4);  // little-endian host
            return w;
        }
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    why = "no data chunk";
    return std::nullopt;
}

}  // namespace

int main(int argc, char **argv)
{
    long frames = -1;
    double min_peak = 0;
    int i = 1;
    for (; i + 1 < argc && !std::strncmp(argv[i], "--", 2); i += 2) {
        if (!std::strcmp(argv[i], "--frames"))
            frames = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--min-peak"))
            min_peak = std::atof(argv[i + 1]);
        else
            break;
    }
    if (argc - i < 2) {
        std::fprintf(stderr, "usage: ondavi_wavpeak [--frames N] [--min-peak P] LIMIT FILE...\n");
        return 2;
    }
    double limit = std::atof(argv[i++]);
    int failures = 0;
    for (; i < argc; ++i) {
        std::string why;
        auto w = read_wav(argv[i], why);
        if (!w) {
            std::printf("%s: %s\n", argv[i], why.c_str());
            ++failures;
            continue;
        }
        long n = long(w->samples.size() / w->channels);
        double peak = 0;
        long bad = 0;
        for (float s : w->samples) {
            if (!std::isfinite(s))
                ++bad;
            else
                peak = std::fmax(peak, std::fabs(double(s)));
        }
        bool ok = bad == 0 && peak <= limit && peak >= min_peak && (frames < 0 || n == frames);
        std::printf("%s: peak %.6f, %ld frames, %ld non-finite: %s\n", argv[i], peak, n, bad, ok ? "ok" : "FAIL");
        failures += !ok;
    }
    return failures ? 1 : 0;
}
