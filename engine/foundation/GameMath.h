// Small statistics of the engine's math.
#pragma once

// The mean of the values within k sample standard deviations of the mean (computed in double precision); the
// plain mean when none is kept, 0 for no values.
float ComputeUnbiasedMean(float* values, int count, float k);
