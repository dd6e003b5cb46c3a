// The twelve evaluators: for each waveform an exact one (harmonics 1..N of
// its series) and an approximate one (one table read).  The approximate
// names are spelled "_aprox", one p, as the object has always named them;
// they are not a typo to correct.
#pragma once

float ondavi_saw(unsigned int n, float phase, float width);
float ondavi_rsaw(unsigned int n, float phase, float width);
float ondavi_square(unsigned int n, float phase, float width);
float ondavi_triangle(unsigned int n, float phase, float width);
float ondavi_sawtriangle(unsigned int n, float phase, float width);
float ondavi_pulse(unsigned int n, float phase, float width);

float ondavi_saw_aprox(unsigned int n, float phase, float width);
float ondavi_rsaw_aprox(unsigned int n, float phase, float width);
float ondavi_square_aprox(unsigned int n, float phase, float width);
float ondavi_triangle_aprox(unsigned int n, float phase, float width);
float ondavi_sawtriangle_aprox(unsigned int n, float phase, float width);
float ondavi_pulse_aprox(unsigned int n, float phase, float width);
