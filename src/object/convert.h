// Float-to-integer conversions of the host object.
//
// Every number the host object turns into a count or a flag is truncated
// toward zero.  A plain static_cast is undefined for a value outside the
// target type's range (and for NaN), and on x86 it silently yields
// 0x80000000; these helpers give every input a defined result instead.
#pragma once

#include <climits>
#include <optional>

namespace ondavi {

// 2^31 and 2^32, exact in single precision.
inline constexpr float two_to_31 = 2147483648.0f;
inline constexpr float two_to_32 = 4294967296.0f;

// A non-negative value truncated to unsigned int; 2^32 or more (positive
// infinity included) saturates at 4294967295.  Callers have mapped negative
// values and NaN to something else before; here they give 0.
constexpr unsigned int saturate_unsigned(float v)
{
    if (!(v > 0.0f))
        return 0u;
    if (v >= two_to_32)
        return UINT_MAX;
    return static_cast<unsigned int>(v);
}

// v truncated toward zero to a 32-bit signed int, or nothing when the
// truncation lies outside int's range or v is NaN.
constexpr std::optional<int> truncate_int(float v)
{
    // -2^31 is exact in float and in range; the largest float below 2^31
    // (2147483520) truncates into range as well.
    if (v >= -two_to_31 && v < two_to_31)
        return static_cast<int>(v);
    return std::nullopt;
}

}  // namespace ondavi
