// Conversions between lane types, so that one template of an arithmetic rule
// serves a single float or double and the compiler's generic vectors of them
// (each vector lane the same IEEE operation as the scalar).
#pragma once

#include <type_traits>

// v converted to To lane by lane: a rounding to nearest from double to float,
// an exact widening from float to double, a truncation from float to int.
template <class To, class From>
[[gnu::always_inline]] inline To ondavi_convert(From v)
{
    if constexpr (std::is_arithmetic_v<From>)
        return static_cast<To>(v);
    else
        return __builtin_convertvector(v, To);
}
