// The audio output: SDL2's audio device, a WAV capture on the virtual clock, or nothing.
#include "host/HostAudio.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ax/AX.h"
#include "host/HostClock.h"
#include "vi/VI.h"

namespace
{
// ALSA's own error lines (a machine without a sound card prints several while SDL looks for a device): the
// output's one-line notice says what matters.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The state of the one output, shared by the game's calls, the exit handler and SDL's audio
// thread. m_lock guards every field but m_mute, which is atomic because DeviceCallback reads it
// without the lock. The callback must never take m_lock: CloseOutput holds it while
// SDL_CloseAudioDevice waits for a running callback to finish, so the two would wait for each
// other.
struct AUDIOOUTPUT
{
    std::mutex m_lock;
    std::string m_capturePath;
    std::atomic<bool> m_mute{false};
    bool m_started = false;
    SDL_AudioDeviceID m_device = 0;
    FILE* m_capture = nullptr;
    uint64_t m_capturedFrames = 0;
    bool m_exitHook = false;
};

AUDIOOUTPUT& Output()
{
    // Built on first use, so an option parsed by another unit's static initialiser finds it ready.
    static AUDIOOUTPUT output;
    return output;
}

void PutU32(unsigned char* at, uint32_t value)
{
    // Lowest byte first whatever the host's byte order: 48000 (0xBB80) is stored as 80 BB 00 00.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutU16(unsigned char* at, uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

// The 44-byte header of a 16-bit stereo 48 kHz PCM WAV holding `frames` frames (little-endian).
void WriteWavHeader(FILE* file, uint64_t frames)
{
    uint32_t dataBytes = static_cast<uint32_t>(std::min<uint64_t>(frames * 4, 0xFFFFFFF0u));
    unsigned char header[44];
    memcpy(header, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: the other 36 header bytes plus the
    // samples.
    PutU32(header + 4, 36 + dataBytes);
    memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 16);
    PutU16(header + 20, 1);
    PutU16(header + 22, 2);
    PutU32(header + 24, AX_SAMPLE_RATE);
    // Bytes per second: 48000 frames of 4 bytes (two 16-bit channels) are 192000.
    PutU32(header + 28, AX_SAMPLE_RATE * 4);
    PutU16(header + 32, 4);
    PutU16(header + 34, 16);
    memcpy(header + 36, "data", 4);
    PutU32(header + 40, dataBytes);
    // The header is rewritten in place, then the position goes back to the end. Without the second
    // seek the next samples would overwrite those after the header.
    fseek(file, 0, SEEK_SET);
    fwrite(header, 1, sizeof(header), file);
    fseek(file, 0, SEEK_END);
}

// Runs on SDL's audio thread whenever the device wants more. The length is in bytes, so a
// 4096-byte buffer is 1024 stereo frames.
void DeviceCallback(void*, Uint8* stream, int length)
{
    uint32_t frames = static_cast<uint32_t>(length) / 4;
    AXMixFrames(reinterpret_cast<int16_t*>(stream), frames);
    // Mute clears the buffer after mixing rather than skipping the mix, so sounds keep advancing
    // and are at the right place when mute ends.
    if (Output().m_mute)
        memset(stream, 0, static_cast<size_t>(length));
}

// The caller holds m_lock. Each handle is cleared once closed, so a second call, such as the exit
// handler after HostAudioStop, does nothing. m_capturedFrames is left alone and can still be read
// until the next start.
void CloseOutput(AUDIOOUTPUT& output)
{
    if (output.m_device)
    {
        SDL_CloseAudioDevice(output.m_device);
        output.m_device = 0;
        // Pairs with the SDL_InitSubSystem in HostAudioStart. SDL counts these calls, so other SDL
        // subsystems stay up.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (output.m_capture)
    {
        WriteWavHeader(output.m_capture, output.m_capturedFrames);
        fclose(output.m_capture);
        output.m_capture = nullptr;
    }
    output.m_started = false;
}

void CloseAtExit()
{
    AUDIOOUTPUT& output = Output();
    std::lock_guard<std::mutex> hold(output.m_lock);
    CloseOutput(output);
}
} // namespace

// The result tells the caller how far to move on: only HOSTAUDIO_OPTION_VALUE means that the next
// argument was used. The value may be null when the option is the last argument.
HostAudioOptionResult HostAudioParseOption(const char* program, const char* option, const char* value,
                                           FILE* err)
{
    if (strcmp(option, "--mute") == 0)
    {
        HostAudioSetMute(true);
        return HOSTAUDIO_OPTION_FLAG;
    }
    if (strcmp(option, "--capture-audio") == 0)
    {
        if (!value || !value[0])
        {
            fprintf(err, "%s: --capture-audio needs a file name\n", program);
            return HOSTAUDIO_OPTION_ERROR;
        }
        HostAudioSetCapture(value);
        return HOSTAUDIO_OPTION_VALUE;
    }
    return HOSTAUDIO_OPTION_NONE;
}

void HostAudioPrintHelp(FILE* out)
{
    fprintf(out, "Sound:\n"
                 "  --capture-audio FILE  write the mixed sound as a 48 kHz stereo WAV (headless: exactly\n"
                 "                  800 frames of sound per video frame, the same bytes on every run)\n"
                 "  --mute          play no sound\n");
}

// Only stores the path. HostAudioStart opens the file, so a change during a run waits for the next
// start.
void HostAudioSetCapture(const char* path)
{
    std::lock_guard<std::mutex> hold(Output().m_lock);
    Output().m_capturePath = path ? path : "";
}

void HostAudioSetMute(bool mute)
{
    Output().m_mute = mute;
}

bool HostAudioIsMuted()
{
    return Output().m_mute;
}

// A failure to open the capture or the device is only reported: m_started stays true and
// HostAudioOnRetrace keeps the mix moving.
void HostAudioStart()
{
    AUDIOOUTPUT& output = Output();
    std::lock_guard<std::mutex> hold(output.m_lock);
    // A second start must not get past here, as opening with "wb" would empty the capture being
    // written.
    if (output.m_started)
        return;
    output.m_started = true;
    output.m_capturedFrames = 0;
    // Registered once per process, however often the output starts and stops. The static output
    // was built before this, so the handler runs before its destructor.
    if (!output.m_exitHook)
    {
        output.m_exitHook = true;
        std::atexit(CloseAtExit);
    }
    if (!output.m_capturePath.empty())
    {
        output.m_capture = fopen(output.m_capturePath.c_str(), "wb");
        if (output.m_capture)
        {
            // Silence for the retraces before the start, so that the capture's frame k*800 is retrace k's.
            WriteWavHeader(output.m_capture, 0);
            std::vector<int16_t> silence(HOSTAUDIO_FRAMES_PER_RETRACE * 2, 0);
            for (uint32_t r = VIGetRetraceCount(); r > 0; --r)
                fwrite(silence.data(), sizeof(int16_t), silence.size(), output.m_capture);
            // After 3 retraces the capture starts with 2400 silent frames, which is 9600 bytes of
            // samples.
            output.m_capturedFrames = uint64_t{VIGetRetraceCount()} * HOSTAUDIO_FRAMES_PER_RETRACE;
            WriteWavHeader(output.m_capture, output.m_capturedFrames);
        }
        else
            fprintf(stderr, "moonvale: cannot write the audio capture %s\n", output.m_capturePath.c_str());
    }
    // No device is opened when muted at the start, so HostAudioOnRetrace does the mixing. Clearing
    // mute later does not open one; that takes a stop and a new start.
    if (HostClockIsVirtual() || output.m_mute)
        return;
    std::string why;
    snd_lib_error_set_handler(QuietAlsaError);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        why = SDL_GetError();
    else
    {
        SDL_AudioSpec want{}, have{};
        want.freq = AX_SAMPLE_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = DeviceCallback;
        // The final 0 allows no change of format, so SDL converts for the hardware and the
        // callback can count on 16-bit stereo. A new device is paused and calls back only once it
        // is unpaused below.
        output.m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!output.m_device)
        {
            // The text is copied before the subsystem is shut down, since later SDL calls may
            // replace it.
            why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        else
            SDL_PauseAudioDevice(output.m_device, 0);
    }
    if (!output.m_device)
        fprintf(stderr, "moonvale: no audio device (%s); the run goes on without sound\n",
                why.empty() ? "unknown" : why.c_str());
}

void HostAudioStop()
{
    AUDIOOUTPUT& output = Output();
    std::lock_guard<std::mutex> hold(output.m_lock);
    CloseOutput(output);
}

void HostAudioOnRetrace()
{
    AUDIOOUTPUT& output = Output();
    std::lock_guard<std::mutex> hold(output.m_lock);
    // With a device the callback pulls the mix. Mixing here too would take frames away from what
    // is heard.
    if (!output.m_started || output.m_device)
        return;
    int16_t frames[HOSTAUDIO_FRAMES_PER_RETRACE * 2];
    // Mixed even when there is no capture to write, so that sounds still advance and end.
    AXMixFrames(frames, HOSTAUDIO_FRAMES_PER_RETRACE);
    if (!output.m_capture)
        return;
    if (output.m_mute)
        memset(frames, 0, sizeof(frames));
    fwrite(frames, 1, sizeof(frames), output.m_capture);
    output.m_capturedFrames += HOSTAUDIO_FRAMES_PER_RETRACE;
    // Header and samples are pushed out on each retrace, so a run that is killed still leaves a
    // playable file.
    WriteWavHeader(output.m_capture, output.m_capturedFrames);
    fflush(output.m_capture);
}

bool HostAudioHasDevice()
{
    std::lock_guard<std::mutex> hold(Output().m_lock);
    return Output().m_device != 0;
}

uint64_t HostAudioCapturedFrames()
{
    std::lock_guard<std::mutex> hold(Output().m_lock);
    return Output().m_capturedFrames;
}
