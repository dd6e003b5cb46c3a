// A 64-bit digest of a run of bytes (FNV-1a): enough to tell any change of a
// bit in a recorded result, and the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint64_t ondavi_test_digest_start = 0xcbf29ce484222325u;

// The digest of what came before (h) followed by these bytes.
inline uint64_t ondavi_test_digest_more(uint64_t h, const void *data, size_t bytes)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 0x100000001b3u;
    return h;
}

inline uint64_t ondavi_test_digest(const void *data, size_t bytes)
{
    return ondavi_test_digest_more(ondavi_test_digest_start, data, bytes);
}
