// The sound kit, heard through its mixed output: levels at each volume and distance, silence when muted or
// paused, channel stealing by priority, loops and one-shots ending, streams starving and recovering, streams
// playing their exact frames, user PCM streams, and DSP units in a channel's chain (each of the 14 types
// changes the sound; the same samples whatever the sizes the mix is pulled in).
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <thread>

#include "host/HostClock.h"
#include "platform/SoundKitFixture.h"
#include "platform/SoundMeasure.h"

using namespace soundmeasure;

namespace
{
constexpr size_t RATE = 48000;
// A sine of amplitude a has the RMS a / sqrt(2).
constexpr double SQRT1_2 = 0.70710678118654752;

TEST_F(SoundKitTest, ToneLevelFollowsChannelAndGroupVolume)
{
    FMOD::Sound* tone = Tone(1000, 1.0f, 0.5f);
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(m_system->createChannelGroup("sample", &group), FMOD_OK);
    struct CASE
    {
        float m_channel;
        float m_group;
    };
    for (CASE c : {CASE{1, 1}, CASE{0.5f, 1}, CASE{0.25f, 1}, CASE{1, 0.5f}, CASE{0.5f, 0.5f}})
    {
        FMOD::Channel* channel = Play(tone);
        channel->setChannelGroup(group);
        channel->setVolume(c.m_channel);
        group->setVolume(c.m_group);
        std::vector<float> out = Mix(0.1);
        double expected = 0.5 * SQRT1_2 * c.m_channel * c.m_group;
        EXPECT_NEAR(Rms(out, 480, 4000, 0), expected, expected * 0.01) << c.m_channel << " " << c.m_group;
        EXPECT_NEAR(Rms(out, 480, 4000, 1), expected, expected * 0.01);
        channel->stop();
    }
    group->release();
}

TEST_F(SoundKitTest, MutedOrPausedIsSilentAndPausedHoldsItsPosition)
{
    FMOD::Sound* tone = Tone(500, 1.0f, 0.8f);
    FMOD::ChannelGroup* group = nullptr;
    m_system->createChannelGroup("music", &group);
    FMOD::Channel* channel = Play(tone);
    channel->setChannelGroup(group);
    EXPECT_GT(Rms(Mix(0.05), 0, 2400), 0.5);

    channel->setMute(true);
    EXPECT_EQ(Rms(Mix(0.05), 0, 2400), 0.0);
    channel->setMute(false);
    group->setMute(true);
    EXPECT_EQ(Rms(Mix(0.05), 0, 2400), 0.0);
    group->setMute(false);

    unsigned int before = 0, after = 0;
    channel->setPaused(true);
    channel->getPosition(&before, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(Rms(Mix(0.05), 0, 2400), 0.0);
    channel->getPosition(&after, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(after, before);
    channel->setPaused(false);
    EXPECT_GT(Rms(Mix(0.05), 0, 2400), 0.5);
    channel->getPosition(&after, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(after, before + 2400);
    group->release();
}

TEST_F(SoundKitTest, ThreeDSoundFallsWithInverseDistanceBetweenMinAndMax)
{
    FMOD::Sound* tone = Tone(1000, 2.0f, 0.5f, FMOD_3D | FMOD_LOOP_NORMAL);
    FMOD_VECTOR origin{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
    m_system->set3DListenerAttributes(0, &origin, nullptr, &forward, &up);
    FMOD::Channel* channel = Play(tone);
    channel->set3DMinMaxDistance(2.0f, 20.0f);
    // In front of the listener (no pan): min / distance, 1 inside min, min / max beyond max.
    for (float distance : {1.0f, 2.0f, 4.0f, 10.0f, 20.0f, 40.0f})
    {
        FMOD_VECTOR at{0, 0, distance};
        channel->set3DAttributes(&at, nullptr);
        double gain = 2.0 / std::clamp(distance, 2.0f, 20.0f);
        double expected = 0.5 * SQRT1_2 * gain;
        EXPECT_NEAR(Rms(Mix(0.05), 0, 2400), expected, expected * 0.02) << distance;
    }
    // To the right: the left side quieter than the right.
    FMOD_VECTOR right{4, 0, 0};
    channel->set3DAttributes(&right, nullptr);
    std::vector<float> out = Mix(0.05);
    EXPECT_LT(Rms(out, 0, 2400, 0), 0.1 * Rms(out, 0, 2400, 1));
}

TEST_F(SoundKitTest, OneShotEndsAndLoopGoesOnWrapping)
{
    FMOD::Sound* once = Tone(1000, 0.1f, 0.5f);
    FMOD::Sound* loop = Tone(1000, 0.1f, 0.5f, FMOD_2D | FMOD_LOOP_NORMAL);
    FMOD::Channel* first = Play(once);
    FMOD::Channel* second = Play(loop);
    std::vector<float> out = Mix(0.25);
    bool playing = true;
    first->isPlaying(&playing);
    EXPECT_FALSE(playing);
    second->isPlaying(&playing);
    EXPECT_TRUE(playing);
    // Both at first, only the loop after 0.1 s.
    EXPECT_NEAR(Rms(out, 0, 4800), 1.0 * SQRT1_2, 0.02);
    EXPECT_NEAR(Rms(out, 6000, 4800), 0.5 * SQRT1_2, 0.01);
    unsigned int position = 0;
    second->getPosition(&position, FMOD_TIMEUNIT_MS);
    EXPECT_EQ(position, 50u);
    // An ended channel's handle answers as stale.
    EXPECT_EQ(first->setVolume(0.5f), FMOD_ERR_INVALID_HANDLE);
    int count = 0;
    m_system->getChannelsPlaying(&count);
    EXPECT_EQ(count, 1);
}

TEST_F(SoundKitTest, SetModeChangesALoadedSoundsLoopAndDimension)
{
    FMOD::Sound* tone = Tone(1000, 0.1f, 0.5f);
    tone->setMode(FMOD_LOOP_NORMAL);
    FMOD::Channel* channel = Play(tone);
    Mix(0.3);
    bool playing = false;
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
    FMOD_MODE mode = 0;
    tone->setMode(FMOD_3D);
    FMOD::Sound* sub = nullptr;
    tone->getSubSound(0, &sub);
    sub->getMode(&mode);
    EXPECT_TRUE(mode & FMOD_3D);
    EXPECT_TRUE(mode & FMOD_LOOP_NORMAL);
    EXPECT_FALSE(mode & FMOD_2D);
}

class SoundKitFewChannels : public SoundKitTest
{
protected:
    SoundKitFewChannels() { m_maxChannels = 4; }
};

TEST_F(SoundKitFewChannels, ALaterSoundStealsTheLeastImportantChannel)
{
    FMOD::Sound* tone = Tone(1000, 1.0f, 0.1f);
    FMOD::Channel* channels[4];
    const int priorities[4] = {10, 200, 150, 128};
    for (int i = 0; i < 4; ++i)
    {
        channels[i] = Play(tone);
        channels[i]->setPriority(priorities[i]);
    }
    FMOD::Channel* fifth = Play(tone);
    ASSERT_NE(fifth, nullptr);
    bool playing[4];
    for (int i = 0; i < 4; ++i)
        channels[i]->isPlaying(&playing[i]);
    EXPECT_TRUE(playing[0]);
    EXPECT_FALSE(playing[1]); // priority 200, the least important
    EXPECT_TRUE(playing[2]);
    EXPECT_TRUE(playing[3]);
    // Next the 150 one, then the 128 ones, oldest first; never one more important than the new sound's 128.
    fifth->setPriority(0);
    EXPECT_NE(Play(tone), nullptr);
    channels[2]->isPlaying(&playing[2]);
    EXPECT_FALSE(playing[2]);
    for (FMOD::Channel* channel : {channels[0], channels[3]})
        channel->setPriority(0);
    FMOD::Channel* newest = nullptr;
    m_system->playSound(FMOD_CHANNEL_FREE, tone, false, &newest);
    ASSERT_NE(newest, nullptr);
    newest->setPriority(0);
    FMOD::Channel* refused = nullptr;
    EXPECT_EQ(m_system->playSound(FMOD_CHANNEL_FREE, tone, false, &refused), FMOD_ERR_CHANNEL_ALLOC);
    EXPECT_EQ(refused, nullptr);
}

TEST_F(SoundKitTest, StreamDecodesVorbisOnTheKitsThreadAndLoops)
{
    SOUNDBANKSOURCE source = ToneSource("music", 440, 1.0f, 0.5f);
    source.m_quality = 0.6f;
    AddFile("stream.fsb", {source});
    FMOD::Sound* stream = Load("stream.fsb", FMOD_2D | FMOD_LOOP_NORMAL, true);
    ASSERT_NE(stream, nullptr);
    FMOD::Channel* channel = Play(stream);
    // 2.5 s (past two loops) in steps of 0.05 s, each once the reader has buffered more than a step (the
    // reader's speed is not what is tested here).
    std::vector<float> out;
    for (int i = 0; i < 50; ++i)
    {
        unsigned int buffered = 0;
        for (int wait = 0; wait < 1000 && buffered < 20; ++wait)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stream->getOpenState(nullptr, &buffered, nullptr, nullptr);
        }
        std::vector<float> part = Mix(0.05);
        out.insert(out.end(), part.begin(), part.end());
    }
    bool starving = true, playing = false;
    stream->getOpenState(nullptr, nullptr, &starving, nullptr);
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
    EXPECT_FALSE(starving);
    for (size_t second = 0; second < 2; ++second)
        EXPECT_NEAR(ToneAmplitude(out, second * RATE + 4800, 24000, 440), 0.5, 0.05) << second;
}

TEST_F(SoundKitTest, StreamStarvesWhenItsReadsStallAndRecovers)
{
    SOUNDBANKSOURCE source = ToneSource("music", 440, 4.0f, 0.5f);
    source.m_vorbis = false;
    AddFile("slow.fsb", {source});
    // Reads beyond the first ~0.5 s of sound wait at the gate.
    ReadLimit() = 48000;
    std::unique_lock<std::mutex> closed(Gate());
    FMOD::Sound* stream = Load("slow.fsb", FMOD_2D | FMOD_LOOP_OFF, true);
    FMOD::Channel* channel = Play(stream);
    std::vector<float> out;
    bool starving = false;
    for (int i = 0; i < 40 && !starving; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Mix(0.05);
        stream->getOpenState(nullptr, nullptr, &starving, nullptr);
    }
    EXPECT_TRUE(starving);
    // On a slow machine the ring can starve before the reader has reached the gate: mix on (the reader reads
    // only into the room the mix makes) until it has.
    for (int wait = 0; wait < 2500 && ReadsAtGate() == 0; ++wait)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Mix(0.05);
    }
    ASSERT_GT(ReadsAtGate(), 0) << "the stream's reads never reached the gate";
    // What was decoded before the stall plays out (at most the ring's 16,384 frames, 0.34 s); then the
    // channel is silent.
    Mix(0.5);
    EXPECT_EQ(Rms(Mix(0.05), 0, 2400), 0.0);
    bool playing = false;
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);

    closed.unlock();
    ReadLimit() = ~size_t{0};
    for (int i = 0; i < 200 && starving; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        out = Mix(0.02);
        stream->getOpenState(nullptr, nullptr, &starving, nullptr);
    }
    EXPECT_FALSE(starving);
    out = Mix(0.1);
    EXPECT_NEAR(ToneAmplitude(out, 0, 4800, 440), 0.5, 0.02);
}

// The mix of `seconds` pulled in odd sizes, so that the pulls end at every place of a block and of a chunk of
// the stream's ring.
std::vector<float> MixInOddPulls(FMOD::System* system, double seconds)
{
    constexpr unsigned PULLS[] = {1, 7, 333, 1024, 4099, 160, 8191, 2};
    std::vector<float> out(size_t(seconds * RATE) * 2);
    size_t done = 0;
    for (size_t k = 0; done < out.size() / 2; ++k)
    {
        unsigned frames = unsigned(std::min<size_t>(PULLS[k % std::size(PULLS)], out.size() / 2 - done));
        system->mixOutput(out.data() + 2 * done, frames);
        done += frames;
    }
    return out;
}

// On the virtual clock the mix waits for the stream thread, so what a stream plays does not depend on timing.
struct VIRTUALCLOCK
{
    VIRTUALCLOCK() { HostClockSetVirtual(true); }
    ~VIRTUALCLOCK() { HostClockSetVirtual(false); }
};

TEST_F(SoundKitTest, StreamsAtTheKitsRatePlayTheirFramesExactlyWhateverTheMixsPulls)
{
    VIRTUALCLOCK clock;
    // Looping PCM streams of 0.7 s, mono and stereo (the right side another tone), for 2.5 s: several turns
    // of the loop and of the stream's ring. Each output sample is the stream's 16-bit sample / 32,768 (a mono
    // stream on both sides).
    for (uint32_t channels : {1u, 2u})
    {
        SOUNDBANKSOURCE source = ToneSource("loop", 440, 0.7f, 0.5f, RATE, channels);
        source.m_vorbis = false;
        size_t frames = source.m_pcm.size() / channels;
        if (channels == 2)
            for (size_t i = 0; i < frames; ++i)
                source.m_pcm[2 * i + 1] =
                    int16_t(std::lrint(0.3 * 32767 * std::sin(2 * M_PI * 660 * i / RATE)));
        std::string name = "loop" + std::to_string(channels) + ".fsb";
        AddFile(name, {source});
        FMOD::Channel* channel = Play(Load(name, FMOD_2D | FMOD_LOOP_NORMAL, true));
        std::vector<float> out = MixInOddPulls(m_system, 2.5);
        channel->stop();
        size_t wrong = 0, first = out.size();
        for (size_t i = 0; i < out.size(); ++i)
        {
            size_t frame = (i / 2) % frames;
            int16_t sample = source.m_pcm[frame * channels + (channels == 2 ? i % 2 : 0)];
            if (out[i] != float(sample) / 32768.0f && wrong++ == 0)
                first = i;
        }
        EXPECT_EQ(wrong, 0u) << channels << " channels, first at frame " << first / 2;
    }

    // A one-shot Vorbis stream plays what its sub-sound decodes to when loaded whole, and ends with it.
    SOUNDBANKSOURCE source = ToneSource("shot", 300, 0.9f, 0.5f);
    AddFile("shot.fsb", {source});
    FMOD::Channel* channel = Play(Load("shot.fsb", FMOD_2D | FMOD_LOOP_OFF, true));
    std::vector<float> streamed = MixInOddPulls(m_system, 1.0);
    bool playing = true;
    channel->isPlaying(&playing);
    EXPECT_FALSE(playing);
    Play(Load("shot.fsb", FMOD_2D | FMOD_LOOP_OFF));
    std::vector<float> whole = Mix(1.0);
    EXPECT_GT(Rms(whole, 0, 40000), 0.3);
    EXPECT_EQ(Rms(whole, 43300, 4700), 0.0);
    // To its last frame, which has no next one to interpolate towards, then silence.
    size_t frames = source.m_pcm.size();
    ASSERT_NE(whole[2 * frames - 1], 0.0f);
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 2 * frames, streamed.begin()));
    EXPECT_EQ(Rms(streamed, frames, 4800), 0.0);
}

// A user stream's callback: a 300 Hz square wave of amplitude 0.25 (in 16-bit samples).
FMOD_RESULT SquareRead(FMOD_SOUND*, void* data, unsigned int bytes)
{
    static unsigned int phase = 0;
    int16_t* out = static_cast<int16_t*>(data);
    for (unsigned int i = 0; i < bytes / 2; ++i, ++phase)
        out[i] = (phase / 80) % 2 ? 8192 : -8192;
    return FMOD_OK;
}

TEST_F(SoundKitTest, UserStreamPlaysWhatItsCallbackReads)
{
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = 108;
    info.length = 0xFFFFFFFF;
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    info.decodebuffersize = 1024;
    info.pcmreadcallback = SquareRead;
    FMOD::Sound* user = nullptr;
    ASSERT_EQ(m_system->createSound(
                  nullptr, FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_OPENONLY | FMOD_LOOP_OFF, &info, &user),
              FMOD_OK);
    m_sounds.push_back(user);
    Play(user);
    std::vector<float> out = Mix(0.1);
    EXPECT_NEAR(Rms(out, 480, 4000), 0.25, 0.01);
}

// --- DSP units ---

// The sound of `sound` for `seconds` through a new unit of `type` set up by `setup`, spliced in as the engine
// does (head, its input, the unit between).
template <class SETUP>
std::vector<float> ThroughEffect(SoundKitTest* test, FMOD::System* system, FMOD::Sound* sound,
                                 FMOD_DSP_TYPE type, double seconds, SETUP setup,
                                 FMOD::DSP** unitOut = nullptr, bool oddPulls = false)
{
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    FMOD::DSP* unit = nullptr;
    EXPECT_EQ(system->createDSPByType(type, &unit), FMOD_OK);
    setup(unit);
    FMOD::DSP* head = nullptr;
    FMOD::DSP* input = nullptr;
    channel->getDSPHead(&head);
    head->getInput(0, &input);
    head->disconnectFrom(input);
    head->addInput(unit);
    unit->addInput(input);
    unit->setBypass(false);
    unit->setActive(true);
    std::vector<float> out;
    if (oddPulls)
        out = MixInOddPulls(system, seconds);
    else
    {
        out.resize(size_t(seconds * 48000) * 2);
        system->mixOutput(out.data(), unsigned(out.size() / 2));
    }
    channel->stop();
    if (unitOut)
        *unitOut = unit;
    else
        unit->release();
    (void)test;
    return out;
}

auto NoSetup = [](FMOD::DSP*) {};

// A second-order low-pass of quality Q at cutoff fc: |H| at f.
double LowpassGain(double f, double fc, double q)
{
    double r = f / fc;
    return 1.0 / std::sqrt((1 - r * r) * (1 - r * r) + (r / q) * (r / q));
}

TEST_F(SoundKitTest, LowpassAttenuatesAToneAboveItsCutoffByTheFiltersAmount)
{
    for (double frequency : {250.0, 1000.0, 4000.0})
    {
        FMOD::Sound* tone = Tone(float(frequency), 1.0f, 0.5f);
        std::vector<float> out = ThroughEffect(this, m_system, tone, FMOD_DSP_TYPE_LOWPASS, 0.5,
                                               [](FMOD::DSP* unit)
                                               {
                                                   unit->setParameter(0, 1000.0f);
                                                   unit->setParameter(1, 1.0f);
                                               });
        double measured = ToneAmplitude(out, 4800, 19200, frequency) / 0.5;
        EXPECT_NEAR(Db(measured), Db(LowpassGain(frequency, 1000.0, 1.0)), 1.0) << frequency;
    }
}

TEST_F(SoundKitTest, HighpassAndSimpleLowpassFilterTheirSides)
{
    FMOD::Sound* low = Tone(200, 1.0f, 0.5f);
    std::vector<float> out = ThroughEffect(this, m_system, low, FMOD_DSP_TYPE_HIGHPASS, 0.5,
                                           [](FMOD::DSP* unit) { unit->setParameter(0, 2000.0f); });
    // Second order a decade below the cutoff: about (f / fc)^2, -40 dB.
    EXPECT_LT(ToneAmplitude(out, 4800, 19200, 200), 0.5 * 0.02);
    FMOD::Sound* high = Tone(8000, 1.0f, 0.5f);
    out = ThroughEffect(this, m_system, high, FMOD_DSP_TYPE_LOWPASS_SIMPLE, 0.5,
                        [](FMOD::DSP* unit) { unit->setParameter(0, 500.0f); });
    // One pole: about fc / f.
    EXPECT_NEAR(ToneAmplitude(out, 4800, 19200, 8000) / 0.5, 500.0 / 8000.0, 0.02);
}

TEST_F(SoundKitTest, EchoRepeatsAtItsDelayWithItsDecay)
{
    // A 5 ms burst, then silence.
    SOUNDBANKSOURCE click = ToneSource("click", 1000, 0.005f, 0.5f);
    click.m_pcm.resize(48000, 0);
    click.m_vorbis = false;
    AddFile("click.fsb", {click});
    FMOD::Sound* sound = Load("click.fsb", FMOD_2D | FMOD_LOOP_OFF);
    std::vector<float> out = ThroughEffect(this, m_system, sound, FMOD_DSP_TYPE_ECHO, 0.5,
                                           [](FMOD::DSP* unit)
                                           {
                                               unit->setParameter(0, 100.0f); // delay ms
                                               unit->setParameter(1, 0.5f);   // decay
                                               unit->setParameter(3, 1.0f);   // dry
                                               unit->setParameter(4, 1.0f);   // wet
                                           });
    double direct = Rms(out, 0, 240);
    EXPECT_NEAR(Rms(out, 4800, 240), direct, direct * 0.02);       // first repeat at 100 ms
    EXPECT_NEAR(Rms(out, 9600, 240), direct * 0.5, direct * 0.02); // second at 200 ms, halved
    EXPECT_NEAR(Rms(out, 14400, 240), direct * 0.25, direct * 0.02);
    EXPECT_LT(Rms(out, 2400, 240), 1e-6); // nothing between
}

TEST_F(SoundKitTest, PitchShiftMovesAToneByItsRatio)
{
    FMOD::Sound* tone = Tone(440, 1.0f, 0.5f);
    std::vector<float> out = ThroughEffect(this, m_system, tone, FMOD_DSP_TYPE_PITCHSHIFT, 0.5,
                                           [](FMOD::DSP* unit) { unit->setParameter(0, 1.5f); });
    // The crossfaded grains modulate the tone's amplitude: its energy lies in side bands around 660 Hz.
    double shifted = BandAmplitude(out, 4800, 19200, 600, 720);
    double original = BandAmplitude(out, 4800, 19200, 400, 480);
    EXPECT_GT(shifted, 0.25);
    EXPECT_GT(shifted, 20 * original);
    EXPECT_NEAR(ZeroCrossingFrequency(out, 4800, 19200), 660.0, 20.0);
}

TEST_F(SoundKitTest, ReverbLeavesATailAfterTheSoundStops)
{
    for (FMOD_DSP_TYPE type : {FMOD_DSP_TYPE_REVERB, FMOD_DSP_TYPE_SFXREVERB})
    {
        SOUNDBANKSOURCE burst = ToneSource("burst", 700, 0.1f, 0.5f);
        burst.m_pcm.resize(48000, 0);
        burst.m_vorbis = false;
        AddFile("burst.fsb", {burst});
        FMOD::Sound* sound = Load("burst.fsb", FMOD_2D | FMOD_LOOP_OFF);
        std::vector<float> out = ThroughEffect(this, m_system, sound, type, 0.6, NoSetup);
        // 0.1 to 0.3 s after the burst ended, the room still sounds; decaying.
        double early = Rms(out, 9600, 4800), late = Rms(out, 19200, 4800);
        EXPECT_GT(early, 0.005) << type;
        EXPECT_GT(early, late) << type;
    }
}

// The kit's fourteen effect types.
constexpr FMOD_DSP_TYPE EVERY_DSP_TYPE[] = {
    FMOD_DSP_TYPE_OSCILLATOR, FMOD_DSP_TYPE_LOWPASS,   FMOD_DSP_TYPE_HIGHPASS,   FMOD_DSP_TYPE_ECHO,
    FMOD_DSP_TYPE_FLANGE,     FMOD_DSP_TYPE_DISTORTION, FMOD_DSP_TYPE_NORMALIZE,  FMOD_DSP_TYPE_PARAMEQ,
    FMOD_DSP_TYPE_PITCHSHIFT, FMOD_DSP_TYPE_CHORUS,    FMOD_DSP_TYPE_REVERB,     FMOD_DSP_TYPE_COMPRESSOR,
    FMOD_DSP_TYPE_SFXREVERB,  FMOD_DSP_TYPE_LOWPASS_SIMPLE};

TEST_F(SoundKitTest, EveryDspTypeChangesTheSound)
{
    // A 6 kHz tone at 0.4, quiet enough for the normaliser and loud enough for the compressor at -20 dB.
    FMOD::Sound* tone = Tone(6000, 1.0f, 0.4f, FMOD_2D | FMOD_LOOP_NORMAL);
    FMOD::Channel* plain = Play(tone);
    std::vector<float> dry = Mix(0.3);
    plain->stop();
    for (FMOD_DSP_TYPE type : EVERY_DSP_TYPE)
    {
        std::vector<float> wet = ThroughEffect(this, m_system, tone, type, 0.3,
                                               [type](FMOD::DSP* unit)
                                               {
                                                   if (type == FMOD_DSP_TYPE_COMPRESSOR)
                                                       unit->setParameter(0, -20.0f);
                                                   if (type == FMOD_DSP_TYPE_ECHO)
                                                       unit->setParameter(0, 50.0f);
                                                   if (type == FMOD_DSP_TYPE_PARAMEQ)
                                                   {
                                                       unit->setParameter(0, 6000.0f);
                                                       unit->setParameter(2, 2.0f);
                                                   }
                                               });
        double difference = 0;
        for (size_t i = 4800; i < dry.size() / 2; ++i)
            difference += std::fabs(double(wet[2 * i]) - dry[2 * i]);
        difference /= double(dry.size() / 2 - 4800);
        // A mean change of at least 4% of the tone's mean magnitude (about 0.25).
        EXPECT_GT(difference, 0.01) << "type " << type;
    }
}

TEST_F(SoundKitTest, EveryDspTypeGivesTheSameSamplesWhateverTheMixsPulls)
{
    // Effects that work in runs of frames carry their state across mix blocks of any size. (The flange and
    // the chorus follow their sweep from one block's end to the next, so theirs depend on the blocks.)
    const FMOD_DSP_TYPE types[] = {
        FMOD_DSP_TYPE_OSCILLATOR, FMOD_DSP_TYPE_LOWPASS,    FMOD_DSP_TYPE_HIGHPASS,
        FMOD_DSP_TYPE_ECHO,       FMOD_DSP_TYPE_DISTORTION, FMOD_DSP_TYPE_NORMALIZE,
        FMOD_DSP_TYPE_PARAMEQ,    FMOD_DSP_TYPE_PITCHSHIFT, FMOD_DSP_TYPE_REVERB,
        FMOD_DSP_TYPE_COMPRESSOR, FMOD_DSP_TYPE_SFXREVERB,  FMOD_DSP_TYPE_LOWPASS_SIMPLE};
    FMOD::Sound* tone = Tone(700, 1.0f, 0.4f, FMOD_2D | FMOD_LOOP_NORMAL);
    for (FMOD_DSP_TYPE type : types)
    {
        std::vector<float> whole = ThroughEffect(this, m_system, tone, type, 0.5, NoSetup);
        std::vector<float> pulled = ThroughEffect(this, m_system, tone, type, 0.5, NoSetup, nullptr, true);
        EXPECT_GT(Rms(whole, 0, 24000), 0.001) << "type " << type;
        EXPECT_TRUE(whole == pulled) << "type " << type;
    }
}

TEST_F(SoundKitTest, NotANumberParametersAreRefusedAndTheirValuesKept)
{
    // Out of range is clamped to the range; not a number has no place in it (a delay line would be read at no
    // position), so it is refused and the parameter keeps its value.
    FMOD::Sound* tone = Tone(700, 1.0f, 0.4f, FMOD_2D | FMOD_LOOP_NORMAL);
    for (FMOD_DSP_TYPE type : EVERY_DSP_TYPE)
    {
        std::vector<float> out =
            ThroughEffect(this, m_system, tone, type, 0.1,
                          [type](FMOD::DSP* unit)
                          {
                              int count = 0;
                              unit->getNumParameters(&count);
                              for (int i = 0; i < count; ++i)
                              {
                                  float before = 0, after = 0;
                                  unit->getParameter(i, &before);
                                  EXPECT_EQ(unit->setParameter(i, NAN), FMOD_ERR_INVALID_PARAM)
                                      << "type " << type << " parameter " << i;
                                  unit->getParameter(i, &after);
                                  EXPECT_EQ(after, before) << "type " << type << " parameter " << i;
                              }
                          });
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }))
            << "type " << type;
    }
}

TEST_F(SoundKitTest, RemovingAnEffectRestoresTheChannelsChain)
{
    FMOD::Sound* tone = Tone(1000, 1.0f, 0.5f, FMOD_2D | FMOD_LOOP_NORMAL);
    FMOD::Channel* channel = Play(tone);
    FMOD::DSP* head = nullptr;
    FMOD::DSP* source = nullptr;
    channel->getDSPHead(&head);
    head->getInput(0, &source);
    FMOD::DSP* unit = nullptr;
    m_system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &unit);
    unit->setParameter(0, 100.0f);
    // In: head <- unit <- source.
    head->disconnectFrom(source);
    head->addInput(unit);
    unit->addInput(source);
    unit->setActive(true);
    EXPECT_LT(Rms(Mix(0.1), 2400, 2400), 0.05);
    // Out: head <- source again, the unit holds nothing.
    head->disconnectFrom(unit);
    FMOD::DSP* back = nullptr;
    unit->getInput(0, &back);
    EXPECT_EQ(back, source);
    head->addInput(back);
    int inputs = 0;
    head->getNumInputs(&inputs);
    EXPECT_EQ(inputs, 1);
    FMOD::DSP* now = nullptr;
    head->getInput(0, &now);
    EXPECT_EQ(now, source);
    unit->getNumInputs(&inputs);
    EXPECT_EQ(inputs, 0);
    EXPECT_NEAR(Rms(Mix(0.1), 0, 4800), 0.5 * SQRT1_2, 0.005);
    unit->release();
}

// --- the bank container ---

TEST(SoundBank, ReadsWhatTheWriterWroteAndRefusesDamagedBanks)
{
    SOUNDBANKSOURCE pcm = ToneSource("a", 440, 0.1f, 0.5f, 22050, 2);
    pcm.m_vorbis = false;
    SOUNDBANKSOURCE vorbis = ToneSource("b", 440, 0.2f, 0.5f);
    std::string why;
    std::vector<unsigned char> bank = WriteSoundBank({pcm, vorbis}, &why);
    std::vector<SOUNDBANKENTRY> entries;
    ASSERT_TRUE(SoundBankParse(bank.data(), bank.size(), bank.size(), &entries, &why)) << why;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].m_name, "a");
    EXPECT_EQ(entries[0].m_channels, 2u);
    EXPECT_EQ(entries[0].m_rate, 22050u);
    EXPECT_EQ(entries[0].m_frames, 2205u);
    EXPECT_EQ(entries[1].m_codec, uint32_t(SOUNDBANKCODEC_VORBIS));
    std::vector<int16_t> decoded;
    ASSERT_TRUE(SoundBankDecodeAll(entries[0], bank.data() + entries[0].m_offset, entries[0].m_size, &decoded,
                                   entries[0].m_frames, &why));
    EXPECT_EQ(decoded, pcm.m_pcm);
    ASSERT_TRUE(SoundBankDecodeAll(entries[1], bank.data() + entries[1].m_offset, entries[1].m_size, &decoded,
                                   entries[1].m_frames, &why));
    EXPECT_EQ(decoded.size(), 9600u);

    struct DAMAGE
    {
        const char* m_what;
        size_t m_at;
        unsigned char m_value;
        size_t m_keep;
    };
    const DAMAGE damages[] = {
        {"magic", 0, 'X', bank.size()},
        {"version", 4, 9, bank.size()},
        {"count above the table", 8, 200, bank.size()},
        {"count zero", 8, 0, bank.size()},
        {"codec", 16, 7, bank.size()},
        {"channels", 20, 3, bank.size()},
        {"rate", 24 + 2, 0xFF, bank.size()},
        {"offset past the end", 32 + 3, 0x7F, bank.size()},
        {"size past the end", 36 + 3, 0x10, bank.size()},
        {"pcm size against frames", 28, 0x01, bank.size()},
        {"cut inside the table", 0, 'K', 40},
        {"cut inside the data", 0, 'K', bank.size() - 100},
    };
    for (const DAMAGE& damage : damages)
    {
        std::vector<unsigned char> bad(bank.begin(), bank.begin() + long(damage.m_keep));
        bad[damage.m_at] = damage.m_value;
        EXPECT_FALSE(SoundBankParse(bad.data(), bad.size(), bad.size(), &entries, &why)) << damage.m_what;
    }
    // Damaged Vorbis headers are a decoding error; a damaged stream's end still gives the table's frames
    // (what cannot be decoded ends in silence), never more.
    std::vector<unsigned char> bad = bank;
    for (size_t i = 0; i < 64; ++i)
        bad[entries[1].m_offset + i] ^= 0x5A;
    why.clear();
    EXPECT_FALSE(SoundBankDecodeAll(entries[1], bad.data() + entries[1].m_offset, entries[1].m_size, &decoded,
                                    entries[1].m_frames, &why));
    EXPECT_FALSE(why.empty());
    bad = bank;
    for (size_t i = 0; i < 200; ++i)
        bad[bad.size() - 1 - i] ^= 0x5A;
    ASSERT_TRUE(SoundBankParse(bad.data(), bad.size(), bad.size(), &entries, &why));
    SoundBankDecodeAll(entries[1], bad.data() + entries[1].m_offset, entries[1].m_size, &decoded,
                       entries[1].m_frames, &why);
    EXPECT_EQ(decoded.size(), 9600u);
}

TEST_F(SoundKitTest, DamagedOrMissingBanksFailTheirLoad)
{
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(m_system->createSound("missing.fsb", FMOD_2D, nullptr, &sound), FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(sound, nullptr);
    Files()["junk.fsb"] = std::vector<unsigned char>(100, 0x41);
    EXPECT_EQ(m_system->createSound("junk.fsb", FMOD_2D, nullptr, &sound), FMOD_ERR_FORMAT);
    EXPECT_EQ(m_system->createStream("junk.fsb", FMOD_2D, nullptr, &sound), FMOD_ERR_FORMAT);
    EXPECT_STREQ(FMOD_ErrorString(FMOD_RESULT(999)), "Unknown error");
}
} // namespace
