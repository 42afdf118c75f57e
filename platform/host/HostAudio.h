// Host control of the audio output. The mixed stream of platform/ax goes, once the audio library has started
// (AXInit):
// - in a window (real clock), to SDL2's audio device; where none can be opened, one line on standard error
//   says so and the run goes on silent;
// - headless (virtual clock), nowhere, or with --capture-audio FILE to a 16-bit stereo 48 kHz WAV file: each
//   video retrace mixes exactly the 800 frames of its 1/60 s, so a run writes the same file every time.
// --mute plays nothing (a capture then holds silence of the same length). Without a device and without the
// virtual clock each retrace still mixes its 800 frames, so sounds play out and end.
#pragma once

#include <cstdint>
#include <cstdio>

enum HostAudioOptionResult
{
    HOSTAUDIO_OPTION_NONE = 0, // not an audio option
    HOSTAUDIO_OPTION_FLAG,     // an option without a value
    HOSTAUDIO_OPTION_VALUE,    // an option that took the next argument
    HOSTAUDIO_OPTION_ERROR     // reported on `err`
};

HostAudioOptionResult HostAudioParseOption(const char* program, const char* option, const char* value,
                                           FILE* err);
void HostAudioPrintHelp(FILE* out);

void HostAudioSetCapture(const char* path); // null or "" for none
void HostAudioSetMute(bool mute);
bool HostAudioIsMuted();
// Frames of the video retrace: 48000 / 60.
constexpr uint32_t HOSTAUDIO_FRAMES_PER_RETRACE = 800;

// From AXInit and AXQuit: opens and closes the output (the WAV's header is complete after every retrace).
void HostAudioStart();
void HostAudioStop();
// From each video retrace.
void HostAudioOnRetrace();
// Whether SDL's audio device plays the stream.
bool HostAudioHasDevice();
// Frames written to the capture so far.
uint64_t HostAudioCapturedFrames();
