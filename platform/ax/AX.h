// The audio library on the host: voices, the mixer (MIX) and the master volume, mixed in software into one
// stereo stream of 48,000 frames a second, in audio frames of 160 frames (1/300 s). Before each audio frame
// is mixed the audio-frame callback runs; then every running voice's source fills the frame, is scaled by its
// mixer input and pan, summed, scaled by the master volume and clipped to 16 bits. Where the stream goes is
// the host's choice (host/HostAudio.h): SDL2's audio device in a window, a WAV file or nothing headless.
//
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

// --- Voices, the audio-frame callback and the master volume ---

constexpr uint32_t AX_SAMPLE_RATE = 48000;
// Frames in one audio frame (1/300 s): five to one video frame of 1/60 s.
constexpr uint32_t AX_FRAME_SAMPLES = 160;
constexpr uint16_t AX_MAX_VOLUME = 0x8000; // unity gain of the master volume
constexpr uint32_t AX_MAX_VOICES = 64;
constexpr uint32_t AX_PRIORITY_NODROP = 31;

enum AXVOICESTATE : uint16_t
{
    AX_PB_STATE_STOP = 0,
    AX_PB_STATE_RUN = 1
};

struct AXVPB; // one voice

typedef void (*AXUserCallback)();
// Fills `frames` interleaved stereo float frames (left, right) of the voice's sound; returns how many it
// wrote (the rest is silence). Runs on the mixing thread.
typedef uint32_t (*AXVoiceSource)(void* user, float* stereo, uint32_t frames);
// Runs when the voice is taken away for a voice of higher priority: by then it belongs to its new owner, so
// the callback only forgets it.
typedef void (*AXVoiceDropCallback)(AXVPB* voice, void* user);

// Starts the library (once; further calls do nothing) and the host's output chosen by the host options.
void AXInit();
void AXQuit();
bool AXIsInit();
// The callback run before each audio frame is mixed; returns the previous one.
AXUserCallback AXRegisterCallback(AXUserCallback callback);
// 0 to 0xFFFF, AX_MAX_VOLUME = unity; starts at unity.
void AXSetMasterVolume(uint16_t volume);
uint16_t AXGetMasterVolume();
// Accepted and recorded; the host mixer clips without compression either way.
void AXSetCompressor(uint32_t on);
uint32_t AXGetCompressor();

// A voice of the given priority (1 to 31), stopped, without a source; null when all voices are taken by
// voices of this priority or above (a lower one is dropped: its drop callback runs and it is freed).
AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceDropCallback drop, void* user);
void AXFreeVoice(AXVPB* voice);
void AXSetVoiceSource(AXVPB* voice, AXVoiceSource source, void* user);
void AXSetVoiceState(AXVPB* voice, uint16_t state);

// A voice that plays a ring of 16-bit mono samples instead of a source: `samples` is the buffer, the
// addresses are sample indices into it. The voice starts at the current address and after the end address
// goes on at the loop start (loop on) or stops. Its rate conversion reads the samples at a 16.16 step per
// output frame (AX_SAMPLE_RATE), interpolating linearly between neighbours (type AX_SRC_TYPE_LINEAR) or
// taking the sample under the position (AX_SRC_TYPE_NONE).
constexpr uint16_t AX_PB_FORMAT_PCM16 = 0x000A;
constexpr uint32_t AX_SRC_TYPE_NONE = 0;
constexpr uint32_t AX_SRC_TYPE_LINEAR = 1;

struct AXPBADDR
{
    uint16_t loopFlag = 0;
    uint16_t format = AX_PB_FORMAT_PCM16;
    const int16_t* samples = nullptr;
    uint32_t loopAddress = 0;
    uint32_t endAddress = 0;
    uint32_t currentAddress = 0;
};

void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* address);
void AXSetVoiceSrc(AXVPB* voice, uint32_t type, uint32_t ratio);
// The sample index the voice plays next.
uint32_t AXGetVoiceCurrentAddr(AXVPB* voice);

// The mixer's channel of a voice: its input in 0.1 dB (0 unity, -904 and below silence) and its pan (0 left,
// 64 centre, 127 right; constant power).
void MIXInitChannel(AXVPB* voice, int input, int pan);
void MIXSetInput(AXVPB* voice, int input);
int MIXGetInput(AXVPB* voice);
void MIXSetPan(AXVPB* voice, int pan);
void MIXReleaseChannel(AXVPB* voice);

// Mixes `frames` stereo frames (a whole number of audio frames is not needed: the callback runs at each audio
// frame boundary) into `out` (interleaved 16-bit). The host's outputs call it; tests may too.
void AXMixFrames(int16_t* out, uint32_t frames);
// Audio frames mixed so far.
uint64_t AXGetAudioFrameCount();
