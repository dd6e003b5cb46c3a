// Reading a fuzzer's bytes as the values a patch could send: counts,
// choices, and floats that are mostly the awkward ones (NaN, infinities,
// denormals, signed zeros, values at the edges of every range the object
// cares about) and otherwise arbitrary bit patterns.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace fuzz {

// A failed property: print what broke and abort, which libFuzzer records as
// a crash with the input that caused it.
[[noreturn]] inline void fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "property failed at %s:%d: %s\n", file, line, what);
    std::abort();
}
#define FUZZ_REQUIRE(cond)                                                                                             \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            ::fuzz::fail(#cond, __FILE__, __LINE__);                                                                   \
    } while (0)

class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    size_t left() const { return size_ - pos_; }

    // Missing bytes read as 0, so every input is a complete program.
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | static_cast<uint32_t>(u16()) << 16; }
    // A value in [0, n).
    unsigned below(unsigned n) { return n ? u16() % n : 0; }

    // Half of the time one of the special values below, otherwise raw bits
    // (which are NaN, infinite or denormal now and then as well).
    float any_float()
    {
        const uint8_t pick = byte();
        if (pick < 128)
            return std::bit_cast<float>(u32());
        return special(pick - 128);
    }

    // A float that is finite; non-finite raw bits are replaced.
    float finite_float()
    {
        const float f = any_float();
        return f - f == 0.0f ? f : 0.5f;
    }

    static float special(unsigned i)
    {
        constexpr float inf = std::numeric_limits<float>::infinity();
        static const float values[] = {
            0.0f,
            -0.0f,
            std::numeric_limits<float>::quiet_NaN(),
            -std::numeric_limits<float>::quiet_NaN(),
            std::bit_cast<float>(0x7fa00001u),
            inf,
            -inf,
            std::numeric_limits<float>::denorm_min(),
            -std::numeric_limits<float>::denorm_min(),
            std::bit_cast<float>(0x007fffffu),
            std::numeric_limits<float>::min(),
            std::numeric_limits<float>::max(),
            -std::numeric_limits<float>::max(),
            // the edges of one cycle and of the bias split's range
            1.0f,
            -1.0f,
            0.5f,
            0.25f,
            0.75f,
            -0.25f,
            0x1.fffffep-1f,
            0x1p-25f,
            -0x1p-45f,
            0x1.fffffep-2f,
            2.0f,
            3.0f,
            -2.0f,
            1.25f,
            255.99998f,
            256.0f,
            -256.0f,
            -256.00003f,
            524288.0f,
            0x1p24f,
            0x1p31f,
            -0x1p31f,
            0x1p32f,
            3e9f,
            1e30f,
            -1e30f,
            1e-30f,
            // sample rates, frequencies, cutoffs and counts
            44100.0f,
            48000.0f,
            22049.0f,
            22050.0f,
            23999.0f,
            1e-6f,
            0.9f,
            1.9999999f,
            440.0f,
            441.0f,
            100.0f,
            30000.0f,
            8.0f,
            12.0f,
            1104.0f,
            1105.0f,
            1108.0f,
            1109.0f,
            5000.0f,
            0.4999999f,
            50.7f,
            2147483520.0f,
            4294967040.0f,
        };
        constexpr unsigned n = sizeof values / sizeof values[0];
        return values[i % n];
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// A small deterministic generator for long signal vectors from a short
// input (xorshift32; never 0).
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

}  // namespace fuzz
