// The audio library's remote-speaker output: samples for each remote's speaker, made at 6,000 a second of
// OS time (40 per 1/150 s). Nothing mixes sound for the remotes on the host, so the samples are silence.
#pragma once

#include <cstdint>

// Samples ready to be taken (at most AX_RMT_BUFFER_SAMPLES).
constexpr uint32_t AX_RMT_SAMPLE_RATE = 6000;
constexpr uint32_t AX_RMT_BUFFER_SAMPLES = 960;

uint32_t AXRmtGetSamplesLeft();
// Copies up to `count` ready samples of the channel (0 to 3) into `samples`; returns how many.
uint32_t AXRmtGetSamples(int32_t chan, int16_t* samples, uint32_t count);
// The `count` oldest samples are consumed on every channel.
uint32_t AXRmtAdvancePtr(uint32_t count);
