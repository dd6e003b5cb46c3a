// The harmonic series' partial sums: each series' scaled sum of harmonics
// first..last at a phase, with the current sine source.
#pragma once

float ondavi_sawwavepart(unsigned int first, unsigned int last, float phase);
float ondavi_squarepart(unsigned int first, unsigned int last, float phase);
float ondavi_trianglepart(unsigned int first, unsigned int last, float phase);
float ondavi_sawtrianglepart(unsigned int first, unsigned int last, float phase);
