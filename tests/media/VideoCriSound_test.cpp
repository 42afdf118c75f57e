// The film sound output on the audio library's voices: the table of four outputs, pans and volume, the ring
// with its start threshold and its clock, pausing, silence without a PCM callback, the voice drop, and the
// film sound mixed into the library's one output under the master volume.
#include "MediaFixture.h"

#include <atomic>
#include <cmath>
#include <thread>

#include "ax/AX.h"
#include "media/VideoCriSound.h"

namespace
{
typedef CriSmpMvSoundWii SOUNDOUT;

// A PCM source: channel c's sample n is Value(c, n); at most `limit` samples a call.
struct PCMSOURCE
{
    uint32_t m_next = 0;
    uint32_t m_limit = ~0u;
    static int16_t Value(uint32_t channel, uint32_t n) { return int16_t(channel == 0 ? 8000 + n % 1000 : -12000); }
    static uint32_t Give(void* argument, uint32_t channels, int16_t* buffers[], uint32_t samples)
    {
        auto* self = static_cast<PCMSOURCE*>(argument);
        const uint32_t count = std::min(samples, self->m_limit);
        for (uint32_t i = 0; i < count; ++i, ++self->m_next)
            for (uint32_t c = 0; c < channels; ++c)
                buffers[c][i] = Value(c, self->m_next);
        return count;
    }
};
} // namespace

class VideoCriSoundTest : public MediaTest
{
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        criHeap_Initialize();
        m_heap = criHeap_Create(nullptr, 1 << 20);
        ASSERT_TRUE(SOUNDOUT::Initialize());
        AXSetMasterVolume(AX_MAX_VOLUME);
    }
    void TearDown() override
    {
        for (SOUNDOUT* output : m_outputs)
        {
            output->DestroyOutput();
            output->Destroy();
        }
        AXSetMasterVolume(AX_MAX_VOLUME);
        criHeap_Destroy(m_heap);
        criHeap_Finalize();
        MediaTest::TearDown();
    }
    SOUNDOUT* Output(uint32_t channels, bool expectCreated = true)
    {
        SOUNDOUT* output = SOUNDOUT::Create(m_heap);
        EXPECT_NE(output, nullptr);
        m_outputs.push_back(output);
        EXPECT_EQ(output->CreateOutput(m_heap, channels, CriMvEasyPlayer::OUTPUT_RATE), expectCreated);
        return output;
    }
    // Mixes `audioFrames` audio frames of the library's output (each starts with the refill pass).
    std::vector<int16_t> Mix(uint32_t audioFrames)
    {
        std::vector<int16_t> pcm(size_t(audioFrames) * AX_FRAME_SAMPLES * 2);
        AXMixFrames(pcm.data(), audioFrames * AX_FRAME_SAMPLES);
        return pcm;
    }

    CriHeap m_heap = nullptr;
    std::vector<SOUNDOUT*> m_outputs;
};

TEST_F(VideoCriSoundTest, FourOutputsAtMostAndTheirChannelCounts)
{
    EXPECT_FALSE(Output(0, false)->IsCreated());
    EXPECT_FALSE(Output(7, false)->IsCreated());
    for (int i = 0; i < 4; ++i)
        Output(1);
    ClearLog();
    EXPECT_FALSE(Output(2, false)->IsCreated());
    EXPECT_TRUE(Logged("Error: No available CriSmpMvSound handle."));
    // A slot comes free when an output is torn down.
    m_outputs[2]->DestroyOutput();
    for (int slot = 0; slot < SOUNDOUT::MAX_OUTPUTS; ++slot)
        EXPECT_NE(SOUNDOUT::GetSlot(slot), m_outputs[2]);
    EXPECT_TRUE(m_outputs.back()->CreateOutput(m_heap, 2, CriMvEasyPlayer::OUTPUT_RATE));
}

TEST_F(VideoCriSoundTest, VolumeInTenthsOfADecibelClampedToOne)
{
    SOUNDOUT* output = Output(3);
    const std::pair<float, std::pair<float, int>> cases[] = {
        {0.0f, {0.0f, -960}}, {2.0f, {1.0f, 0}}, {-1.0f, {0.0f, -960}}, {0.5f, {0.5f, -60}}, {0.1f, {0.1f, -200}}};
    for (const auto& [given, expected] : cases)
    {
        output->SetVolume(given);
        EXPECT_FLOAT_EQ(output->GetVolume(), expected.first) << given;
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_EQ(MIXGetInput(output->GetVoice(c)), expected.second) << given;
    }
}

TEST_F(VideoCriSoundTest, SoundStartsOnlyOnceAFullRingIsBufferedAndCountsItsSamples)
{
    SOUNDOUT* output = Output(1);
    PCMSOURCE source;
    source.m_limit = 1000;
    output->SetCallbackGetSint16PcmData(&PCMSOURCE::Give, &source);
    output->Start();
    output->ExecuteAudioFrame();
    EXPECT_EQ(output->GetQueued(), 1000u);
    EXPECT_FALSE(output->VoicesStarted()) << "1,000 of 1,440 samples";
    output->ExecuteAudioFrame();
    EXPECT_EQ(output->GetQueued(), 1440u);
    EXPECT_TRUE(output->VoicesStarted());
    for (uint32_t n = 0; n < 1440; ++n)
        ASSERT_EQ(output->GetBuffer(0)[n], PCMSOURCE::Value(0, n));

    // Ten audio frames, each after a refill: the voice steps 32,000 / 48,000 of a sample a frame (16.16).
    source.m_limit = ~0u;
    const std::vector<int16_t> mixed = Mix(10);
    const uint32_t step = uint32_t(uint64_t(65536) * 32000 / 48000);
    unsigned long long count = 0, unit = 0;
    output->GetTime(count, unit);
    EXPECT_EQ(unit, 32000u);
    // The clock reads the voice at the refill that starts each frame: nine frames played by the tenth.
    EXPECT_EQ(count, uint64_t(9) * AX_FRAME_SAMPLES * step >> 16);
    // Mono is centred: both sides carry the ring, interpolated linearly. The first frame's refill found the
    // write position at the play position and wrote the whole ring again, with samples 1,440 on.
    for (uint32_t frame : {0u, 1u, 7u, 100u})
    {
        const uint64_t position = uint64_t(frame) * step;
        const uint32_t index = 1440 + uint32_t(position >> 16);
        const float fraction = float(position & 0xFFFF) / 65536.0f;
        const float value = PCMSOURCE::Value(0, index) + (PCMSOURCE::Value(0, index + 1) - PCMSOURCE::Value(0, index)) * fraction;
        const int expected = int(std::lrintf(value / 32768.0f * 32767.0f));
        EXPECT_NEAR(mixed[2 * frame], expected, 1) << frame;
        EXPECT_EQ(mixed[2 * frame], mixed[2 * frame + 1]) << frame;
    }
}

TEST_F(VideoCriSoundTest, StereoPansLeftAndRightAndTheMasterVolumeMutesIt)
{
    SOUNDOUT* output = Output(2);
    PCMSOURCE source;
    output->SetCallbackGetSint16PcmData(&PCMSOURCE::Give, &source);
    output->Start();
    std::vector<int16_t> mixed = Mix(4);
    // Channel 0 only on the left, channel 1 (a constant -12,000) only on the right.
    for (size_t frame = 0; frame < mixed.size() / 2; ++frame)
    {
        ASSERT_GT(mixed[2 * frame], 7000) << frame;
        ASSERT_NEAR(mixed[2 * frame + 1], int(std::lrintf(-12000.0f / 32768.0f * 32767.0f)), 1) << frame;
    }
    AXSetMasterVolume(0);
    mixed = Mix(2);
    EXPECT_TRUE(std::all_of(mixed.begin(), mixed.end(), [](int16_t s) { return s == 0; }))
        << "the global mute silences film sound";
}

TEST_F(VideoCriSoundTest, PauseStopAndSilenceWithoutACallback)
{
    SOUNDOUT* output = Output(1);
    PCMSOURCE source;
    source.m_limit = 100;
    output->SetCallbackGetSint16PcmData(&PCMSOURCE::Give, &source);
    output->Start();
    output->ExecuteAudioFrame();
    ASSERT_FALSE(output->VoicesStarted());
    output->Pause(1);
    EXPECT_EQ(output->GetStatus(), 0);
    output->Pause(1);
    output->ExecuteAudioFrame();
    EXPECT_EQ(output->GetQueued(), 100u) << "paused: no refill";
    // Resuming runs the voices even though the ring was never full.
    output->Pause(0);
    EXPECT_EQ(output->GetStatus(), 1);
    EXPECT_NE(Mix(1)[2], 0);

    // After a stop there is no callback: a refill once started again writes silence over the whole ring.
    output->Stop();
    EXPECT_EQ(output->GetStatus(), 0);
    output->Start();
    output->ExecuteAudioFrame();
    for (uint32_t n = 0; n < SOUNDOUT::RING_SAMPLES; ++n)
        ASSERT_EQ(output->GetBuffer(0)[n], 0) << n;
}

TEST_F(VideoCriSoundTest, AVoiceDropEndsTheOutputAndReportsTheSoundFailed)
{
    SOUNDOUT* output = Output(3);
    int slot = -1;
    for (int s = 0; s < SOUNDOUT::MAX_OUTPUTS; ++s)
        if (SOUNDOUT::GetSlot(s) == output)
            slot = s;
    ASSERT_GE(slot, 0);
    AXVPB* dropped = output->GetVoice(1);
    SOUNDOUT::VoiceDropCallback(dropped, output);
    EXPECT_EQ(output->GetStatus(), 2);
    EXPECT_FALSE(output->IsCreated());
    EXPECT_EQ(SOUNDOUT::GetSlot(slot), nullptr);
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ(output->GetVoice(c), nullptr);
    // The library gives the dropped voice to its new owner; the other two are free again.
    AXFreeVoice(dropped);
}

// The film's volume set on one thread while the library drops the output's voices on another: the volume
// reads the voices under the lock the drop frees them under (a race under the thread sanitizer otherwise).
TEST_F(VideoCriSoundTest, AVolumeSetWhileTheVoicesAreDroppedSeesThemWholeOrNotAtAll)
{
    SOUNDOUT* output = Output(2);
    AXVPB* dropped = output->GetVoice(0);
    std::atomic<bool> go{false};
    std::thread volume([&] {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < 2000; ++i)
            output->SetVolume(i % 2 ? 0.5f : 0.25f);
    });
    go = true;
    SOUNDOUT::VoiceDropCallback(dropped, output);
    volume.join();
    EXPECT_EQ(output->GetStatus(), 2);
    for (uint32_t c = 0; c < 2; ++c)
        EXPECT_EQ(output->GetVoice(c), nullptr);
    AXFreeVoice(dropped);
}

TEST_F(VideoCriSoundTest, AnOutputMadeAfterFramesMixedWithoutAnyIsRefilledAtTheNextFrame)
{
    // Frames mixed while the table holds no output: there is nothing to refill.
    Mix(3);
    SOUNDOUT* output = Output(1);
    PCMSOURCE source;
    output->SetCallbackGetSint16PcmData(&PCMSOURCE::Give, &source);
    output->Start();
    Mix(1);
    EXPECT_EQ(source.m_next, 1440u) << "the frame's refill fills the whole ring";
    EXPECT_TRUE(output->VoicesStarted());
}
