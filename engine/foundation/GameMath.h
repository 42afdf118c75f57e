// Small statistics of the engine's math, and the console's random draws.
#pragma once

// The mean of the values within k sample standard deviations of the mean (computed in double precision); the
// plain mean when none is kept, 0 for no values.
float ComputeUnbiasedMean(float* values, int count, float k);

class VECTOR2;

// The console's random draw: 0 to 32767 from the C library's generator (seeded with srand).
int ConsoleRand();
// The range draw of an attribute (minimum, maximum): minimum + (maximum - minimum) x rand / 32767 when
// maximum > minimum, else the minimum.
float RangeDraw(const VECTOR2& range);
// A random index among n: the integer part of n x rand / 32768.
int RandomIndex(int n);
