// The host's audio output: the options, the software mixer's voices, input, pan and master volume, and the
// WAV that the virtual clock's retraces write, exactly 800 frames each.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ax/AX.h"
#include "host/HostAudio.h"
#include "host/HostClock.h"
#include "host/HostVideo.h"
#include "vi/VI.h"

namespace
{
// A voice source of a constant level on both sides.
uint32_t Constant(void* user, float* stereo, uint32_t frames)
{
    float level = *static_cast<float*>(user);
    for (uint32_t i = 0; i < frames * 2; ++i)
        stereo[i] = level;
    return frames;
}

TEST(HostAudio, OptionsSetTheCaptureAndTheMute)
{
    char program[] = "moonvale";
    FILE* err = tmpfile();
    EXPECT_EQ(HostAudioParseOption(program, "--mute", nullptr, err), HOSTAUDIO_OPTION_FLAG);
    EXPECT_TRUE(HostAudioIsMuted());
    HostAudioSetMute(false);
    EXPECT_EQ(HostAudioParseOption(program, "--capture-audio", "out.wav", err), HOSTAUDIO_OPTION_VALUE);
    EXPECT_EQ(HostAudioParseOption(program, "--capture-audio", nullptr, err), HOSTAUDIO_OPTION_ERROR);
    EXPECT_EQ(HostAudioParseOption(program, "--frames", "3", err), HOSTAUDIO_OPTION_NONE);
    HostAudioSetCapture(nullptr);
    fclose(err);
}

TEST(HostAudio, VoicesMixWithTheirInputPanAndTheMasterVolume)
{
    float level = 0.5f;
    AXVPB* voice = AXAcquireVoice(10, nullptr, nullptr);
    ASSERT_NE(voice, nullptr);
    AXSetVoiceSource(voice, Constant, &level);
    MIXInitChannel(voice, 0, 64);
    int16_t out[2 * 160];
    AXMixFrames(out, 160);
    EXPECT_EQ(out[0], 0) << "a stopped voice is silent";
    AXSetVoiceState(voice, AX_PB_STATE_RUN);
    AXMixFrames(out, 160);
    EXPECT_NEAR(out[10], 16384, 1);
    EXPECT_NEAR(out[11], 16384, 1);
    MIXSetInput(voice, -60); // -6 dB
    AXMixFrames(out, 160);
    EXPECT_NEAR(out[10], 16384 * 0.501187, 2);
    MIXSetInput(voice, 0);
    MIXSetPan(voice, 127);
    AXMixFrames(out, 160);
    EXPECT_EQ(out[10], 0);
    EXPECT_NEAR(out[11], 16384, 1);
    MIXSetPan(voice, 64);
    AXSetMasterVolume(AX_MAX_VOLUME / 4);
    AXMixFrames(out, 160);
    EXPECT_NEAR(out[10], 4096, 1);
    AXSetMasterVolume(AX_MAX_VOLUME);
    // Above full scale the sum is clipped.
    level = 1.5f;
    AXMixFrames(out, 160);
    EXPECT_EQ(out[10], 32767);
    AXFreeVoice(voice);
    AXMixFrames(out, 160);
    EXPECT_EQ(out[10], 0);
}

TEST(HostAudio, TheVirtualClocksRetracesWriteEightHundredFramesEach)
{
    std::string path =
        std::filesystem::temp_directory_path() / ("korvan-audio-" + std::to_string(getpid()) + ".wav");
    HostClockSetVirtual(true);
    HostAudioSetCapture(path.c_str());
    uint32_t before = VIGetRetraceCount();
    AXInit();
    float level = 0.25f;
    AXVPB* voice = AXAcquireVoice(10, nullptr, nullptr);
    AXSetVoiceSource(voice, Constant, &level);
    AXSetVoiceState(voice, AX_PB_STATE_RUN);
    HostPresentFrame();
    HostPresentFrame();
    EXPECT_EQ(HostAudioCapturedFrames(), uint64_t{before + 2} * HOSTAUDIO_FRAMES_PER_RETRACE);
    AXFreeVoice(voice);
    AXQuit();
    HostAudioSetCapture(nullptr);
    HostClockSetVirtual(false);

    std::ifstream in(path, std::ios::binary);
    std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    ASSERT_EQ(wav.size(), 44 + size_t{before + 2} * HOSTAUDIO_FRAMES_PER_RETRACE * 4);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The retraces before the start are silence; the two after it hold the voice.
    auto sample = [&](size_t frame, int side)
    {
        size_t at = 44 + frame * 4 + size_t(side) * 2;
        return int16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8);
    };
    if (before > 0)
    {
        EXPECT_EQ(sample(0, 0), 0);
    }
    EXPECT_NEAR(sample(size_t(before) * 800 + 5, 0), 8192, 1);
    EXPECT_NEAR(sample(size_t(before + 2) * 800 - 1, 1), 8192, 1);
}
} // namespace
