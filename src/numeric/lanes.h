// The arithmetic rules that run on lanes: the short split and the steps of
// the four-point read, written once as templates over a lane type, so that
// they serve a single float or double and the compiler's generic vectors of
// them (each vector lane the same IEEE operation as the scalar).
//
// The templates themselves live in an .inc of the same name: this header
// includes it once, at namespace scope, for the scalar and portable code;
// the AVX2 and AVX-512 block forms include it again inside their target
// region and an unnamed namespace, so that their copy is compiled for their
// processor (anything else would call code without AVX with AVX vectors) and
// stays private to that file.
#pragma once

#include "numeric/constants.h"

#include <cstdint>
#include <type_traits>

// The bias split covers 2048 phase in [-ONDAVI_SPLITRANGE, ONDAVI_SPLITRANGE):
// 2^19, one table position per 2^-11 cycle.
inline constexpr float ONDAVI_SPLITRANGE = 524288.0f;
// From 2^-9 up every single-precision number is a multiple of 2^-32, the
// grid of the bias split and of the phase accumulator (a float in
// [2^-9, 2^-8) has 24 bits from 2^-9 down to 2^-32); below, the split
// rounds a number to that grid.
inline constexpr float ONDAVI_GRIDFLOOR = 0x1p-9f;
// The short split of the block forms holds for 2048 phase in
// [0, ONDAVI_SPLITTOP): 2^31, the range of a 32-bit truncation.
inline constexpr float ONDAVI_SPLITTOP = 0x1p31f;

// The single-precision constant 0.1666667 (1/6), widened.  The value is the
// float nearest 0.1666667, not the double nearest 1/6: the read is fixed to
// the bit with this one.
inline constexpr double ONDAVI_SIXTH = static_cast<double>(0.1666667f);

// Where lane j's four points start, for a lane type's read: in one table for
// every lane, or each lane in a table of its own.
struct t_ondavi_pointsin {
    const float *table;
    const int32_t *index;
    [[gnu::always_inline]] const float *operator()(int j) const { return table + index[j]; }
};
struct t_ondavi_pointseach {
    const float *const *table;
    const int32_t *index;
    [[gnu::always_inline]] const float *operator()(int j) const { return table[j] + index[j]; }
};

// The lanes of one vector: W floats, int32_t and uint32_t, the compiler's generic
// vectors (each lane the scalar IEEE operation).  The double-precision steps
// run on halves, H of W / 2 floats widened to D of W / 2 doubles: a register
// of the processor's, where a vector of W doubles would be two, which the
// compiler handles worse (it spills them).  The block kernel is written
// over this type.
template <int W>
struct t_ondavi_lanes {
    static constexpr int width = W;
    typedef float F __attribute__((vector_size(W * sizeof(float))));
    typedef int32_t I __attribute__((vector_size(W * sizeof(int32_t))));
    typedef uint32_t U __attribute__((vector_size(W * sizeof(uint32_t))));
    typedef float H __attribute__((vector_size(W / 2 * sizeof(float))));
    typedef double D __attribute__((vector_size(W / 2 * sizeof(double))));
    // Half a vector's words and indices, and the bits of D.
    typedef uint32_t UH __attribute__((vector_size(W / 2 * sizeof(uint32_t))));
    typedef int32_t IH __attribute__((vector_size(W / 2 * sizeof(int32_t))));
    typedef uint64_t Q __attribute__((vector_size(W / 2 * sizeof(uint64_t))));
};

#include "numeric/lanes.inc"
