// The film back-end on real clips: Play opening the clip, the frames taken in time, the end releasing the
// player and queueing the ending script, the sound envelope (and its duration kept across file names), speed
// changes refused with sound, GoToFrame's limits, the restart after a disc error, clips that cannot open
// counting as finished, and the subtitle due on the channel a script chose.
#include "MediaFixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "ClipWriter.h"
#include "media/VideoCri.h"
#include "ax/AX.h"
#include "media/VideoCriCallbacks.h"
#include "media/VideoCriSound.h"

namespace
{
const std::vector<CLIPCOLOUR> COLOURS = {{40, 100, 160}, {200, 60, 120}, {120, 200, 80},
                                         {80, 140, 200}, {160, 90, 90},  {100, 128, 128}};
} // namespace

class VideoCriTest : public MediaTest
{
protected:
    void SetUp() override
    {
        KORVANCRIInit(nullptr);
        MediaTest::SetUp();
    }
    void TearDown() override
    {
        MediaTest::TearDown();
        VIDEOMANAGERCreator = VIDEOMANAGERCreate;
        VIDEOMANAGER::s_resetVideo = 0;
    }
    void WriteDiscClip(const std::string& name, float toneHz,
                       const std::vector<std::vector<CLIPCUE>>& subtitles = {},
                       const std::vector<CLIPCOLOUR>& frames = COLOURS)
    {
        CLIPDESC clip;
        clip.frames = frames;
        clip.toneHz = toneHz;
        clip.subtitles = subtitles;
        const std::string host =
            ::testing::TempDir() +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name;
        std::string why;
        ASSERT_TRUE(WriteClip(clip, host, &why)) << why;
        std::ifstream in(host, std::ios::binary);
        Write("data/art/" + name, std::string(std::istreambuf_iterator<char>(in), {}));
        std::remove(host.c_str());
    }
    // Steps the media player while the clip plays: after each frame drawn, its number and the volume the
    // envelope applied.
    std::vector<std::pair<int, float>> VolumesWhilePlaying(VIDEOCRIMASTER* clip)
    {
        std::vector<std::pair<int, float>> seen;
        for (int step = 0; step < 40 && clip->m_playState == MEDIA_PLAYING; ++step)
        {
            g_videoPlayer->Step();
            clip->UpdatePlayer();
            if (clip->IsOpen())
                seen.emplace_back(clip->GetLastFrameId(), clip->GetAppliedVolume());
        }
        return seen;
    }
    VIDEOCRIMASTER* Clip(const char* fileName, const char* templateName = "pending")
    {
        auto* clip = dynamic_cast<VIDEOCRIMASTER*>(g_VIDEOManager->AddMaster(templateName));
        EXPECT_NE(clip, nullptr);
        clip->SetFileName(fileName);
        return clip;
    }
};

TEST_F(VideoCriTest, AClipPlaysItsFramesInTimeThenEndsAndQueuesItsEndingScript)
{
    WriteDiscClip("quiz.usm", 0.0f);
    Script("after", "after ran");
    VIDEOCRIMASTER* clip = Clip("quiz.usm");
    clip->SetEndingScript("after");
    EXPECT_TRUE(Player(clip, "Play()").GetBool(false));
    ASSERT_TRUE(clip->IsOpen());
    EXPECT_EQ(clip->GetMovieInfo().total_frames, 6u);
    EXPECT_EQ(clip->GetMediaWidth(), 64);
    m_kernel.m_gameDt = 0.05f;
    std::vector<int> shown;
    for (int step = 0; step < 40 && clip->m_playState == MEDIA_PLAYING; ++step)
    {
        g_videoPlayer->Step();
        const int frame = clip->GetLastFrameId();
        if (frame < 0 || (!shown.empty() && shown.back() == frame))
            continue;
        shown.push_back(frame);
        // A frame is due at its own time: the clock is the timer on game time.
        EXPECT_LE(frame * 0.1f, clip->GetTimer() ? clip->GetTimer()->m_elapsed + 1e-4f : 1.0f);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(clip->m_playState, MEDIA_STOPPED);
    EXPECT_FALSE(clip->IsOpen());
    EXPECT_EQ(Ran(), std::vector<std::string>{"after ran"});
    EXPECT_EQ(clip->GetLastFrameId(), -1) << "NORMAL clears the picture";
}

TEST_F(VideoCriTest, TheEnvelopeFadesInOverATenthAndOutOverTheLastFifthOfASecond)
{
    WriteDiscClip("env.usm", 0.0f);
    VIDEOCRIMASTER* clip = Clip("env.usm");
    clip->SetEndingState(MEDIA_ENDING_LASTFRAME);
    Player(clip, "ChangeVolume(0.8)");
    Player(clip, "Play()");
    m_kernel.m_gameDt = 0.1f;
    // Volumes after each frame is drawn, by the frame's time: 0 at 0 s, full from 0.1 s, half at 0.5 s.
    const std::vector<std::pair<int, float>> seen = VolumesWhilePlaying(clip);
    ASSERT_GE(seen.size(), 5u);
    for (const auto& [frame, volume] : seen)
    {
        const float elapsed = frame * 0.1f;
        const float left = 0.6f - elapsed;
        const float factor = elapsed < 0.1f ? elapsed / 0.1f : left < 0.2f ? left / 0.2f : 1.0f;
        EXPECT_NEAR(volume, 0.8f * factor, 1e-4f) << frame;
    }
    EXPECT_EQ(clip->GetLastFrameId(), 5) << "LASTFRAME keeps the picture";
}

// The envelope's duration is worked out once per template: after the file name changes to a clip twice as
// long, the fade still ends at the first clip's end (0.6 s), and the rest of the longer clip is silent.
TEST_F(VideoCriTest, TheEnvelopeKeepsTheFirstClipsDurationAfterTheFileNameChanges)
{
    WriteDiscClip("short.usm", 0.0f);
    std::vector<CLIPCOLOUR> twice = COLOURS;
    twice.insert(twice.end(), COLOURS.begin(), COLOURS.end());
    WriteDiscClip("long.usm", 0.0f, {}, twice);
    VIDEOCRIMASTER* clip = Clip("short.usm");
    Player(clip, "ChangeVolume(0.8)");
    m_kernel.m_gameDt = 0.1f;
    for (const char* fileName : {"short.usm", "long.usm"})
    {
        SCOPED_TRACE(fileName);
        clip->SetFileName(fileName);
        ASSERT_TRUE(Player(clip, "Play()").GetBool(false));
        const std::vector<std::pair<int, float>> seen = VolumesWhilePlaying(clip);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().first + 1, static_cast<int>(clip->GetMovieInfo().total_frames));
        for (const auto& [frame, volume] : seen)
        {
            const float elapsed = frame * 0.1f;
            const float left = 0.6f - elapsed;
            const float factor = elapsed < 0.1f ? elapsed / 0.1f : left < 0.2f ? left / 0.2f : 1.0f;
            // The film sound output takes volumes from 0 to 1.
            EXPECT_NEAR(std::clamp(volume, 0.0f, 1.0f), std::clamp(0.8f * factor, 0.0f, 1.0f), 1e-4f) << frame;
        }
    }
}

TEST_F(VideoCriTest, SpeedIsRefusedWithSoundAndGoToFrameKeepsToTheClip)
{
    WriteDiscClip("loud.usm", 440.0f);
    VIDEOCRIMASTER* clip = Clip("loud.usm");
    Player(clip, "GoToFrame(1)");
    EXPECT_TRUE(Logged("GoToFrame> Video not playing, cannot change current frame"));
    Player(clip, "Play()");
    ASSERT_TRUE(clip->IsOpen());
    EXPECT_EQ(clip->GetMovieInfo().num_audio, 1u);
    Player(clip, "ChangeSpeed(2)");
    EXPECT_TRUE(Logged("Speed modifier not implemented (yet) for videos which have audio"));
    EXPECT_FLOAT_EQ(clip->GetSpeed(), 1.0f);
    Player(clip, "GoToFrame(6)");
    EXPECT_TRUE(Logged("GoToFrame> Frame out of limit. Frame: 6"));
    Player(clip, "GoToFrame(4)");
    m_kernel.m_gameDt = 0.05f;
    for (int step = 0; step < 10 && clip->GetLastFrameId() < 0; ++step)
        g_videoPlayer->Step();
    EXPECT_EQ(clip->GetLastFrameId(), 4);
    // A disc error: the clip with sound starts again from its beginning and the flag is consumed.
    VIDEOMANAGER::s_resetVideo = 1;
    g_videoPlayer->Step();
    EXPECT_EQ(VIDEOMANAGER::s_resetVideo.load(), 0);
    EXPECT_TRUE(clip->IsOpen());
    EXPECT_EQ(clip->GetLastFrameId(), 0);
}

TEST_F(VideoCriTest, APausedClipHoldsItsFrameResumesFromItAndStopReleasesItWithItsEndingScript)
{
    Script("after", "after ran");
    for (float toneHz : {0.0f, 440.0f})
    {
        SCOPED_TRACE(toneHz > 0.0f ? "with sound" : "silent");
        const std::string name = toneHz > 0.0f ? "held_loud" : "held";
        WriteDiscClip(name + ".usm", toneHz);
        VIDEOCRIMASTER* clip = Clip((name + ".usm").c_str(), name.c_str());
        clip->SetEndingScript("after");
        const size_t ranBefore = Ran().size();
        Player(clip, "Play()");
        ASSERT_TRUE(clip->IsOpen());
        // A frame as the game runs one: its sound mixed at the retrace (the clock of a clip with sound), then
        // the player's step on a sixtieth of game time (the clock of a silent one).
        m_kernel.m_gameDt = 1.0f / 60.0f;
        std::vector<int16_t> pcm(800 * 2);
        auto frame = [&]
        {
            AXMixFrames(pcm.data(), 800);
            g_videoPlayer->Step();
        };
        for (int step = 0; step < 120 && clip->GetLastFrameId() < 2; ++step)
            frame();
        ASSERT_EQ(clip->GetLastFrameId(), 2);
        Player(clip, "Pause()");
        EXPECT_EQ(clip->m_playState, MEDIA_PAUSED);
        // A second: a playing clip would be past its end (0.6 s) by now.
        for (int step = 0; step < 60; ++step)
            frame();
        EXPECT_TRUE(clip->IsOpen());
        EXPECT_EQ(clip->GetLastFrameId(), 2);
        EXPECT_FALSE(Player(clip, "IsFinished()").GetBool(true));
        Player(clip, "Resume()");
        std::vector<int> shown;
        for (int step = 0; step < 120 && clip->GetLastFrameId() < 4; ++step)
        {
            frame();
            if (shown.empty() || shown.back() != clip->GetLastFrameId())
                shown.push_back(clip->GetLastFrameId());
        }
        EXPECT_EQ(shown, (std::vector<int>{2, 3, 4})) << "the clip goes on from its held frame";
        Player(clip, "Pause()");
        frame();
        EXPECT_EQ(Ran().size(), ranBefore);
        Player(clip, "Stop()");
        EXPECT_FALSE(clip->IsOpen());
        EXPECT_TRUE(Player(clip, "IsFinished()").GetBool(false));
        g_videoPlayer->Step();
        EXPECT_EQ(Ran().size(), ranBefore + 1) << "the ending script ran once";
    }
}

TEST_F(VideoCriTest, ASilentClipRunsAtItsSpeedAndIgnoresTheDiscErrorRestart)
{
    WriteDiscClip("mute.usm", 0.0f);
    VIDEOCRIMASTER* clip = Clip("mute.usm");
    Player(clip, "Play()");
    Player(clip, "ChangeSpeed(0)");
    m_kernel.m_gameDt = 0.2f;
    for (int step = 0; step < 5; ++step)
        g_videoPlayer->Step();
    EXPECT_EQ(clip->GetLastFrameId(), 0) << "speed 0 freezes the first frame";
    VIDEOMANAGER::s_resetVideo = 1;
    Player(clip, "ChangeSpeed(1)");
    for (int step = 0; step < 2; ++step)
        g_videoPlayer->Step();
    EXPECT_EQ(VIDEOMANAGER::s_resetVideo.load(), 0);
    EXPECT_GE(clip->GetLastFrameId(), 1) << "no restart without sound";
}

TEST_F(VideoCriTest, ClipsThatCannotOpenLogAndCountAsFinished)
{
    WriteDiscClip("good.usm", 0.0f);
    Script("done", "done ran");
    Write("data/art/cut.usm", std::string("\x1a\x45\xdf\xa3", 4));
    for (const char* name : {"missing.usm", "cut.usm"})
    {
        ClearLog();
        VIDEOCRIMASTER* clip = Clip(name);
        clip->SetEndingScript("done");
        Player(clip, "Play()");
        EXPECT_TRUE(Logged("InitFromFile> ERROR STATUS in Decoding Header Loop.")) << name;
        EXPECT_TRUE(Player(clip, "IsFinished()").GetBool(false)) << name;
        EXPECT_FALSE(clip->IsOpen());
        g_videoPlayer->Step();
    }
    EXPECT_EQ(Ran(), (std::vector<std::string>{"done ran", "done ran"}));
}

TEST_F(VideoCriTest, AClipThatCannotOpenAgainAfterADiscErrorCountsAsFinished)
{
    WriteDiscClip("gone.usm", 440.0f);
    Script("done", "done ran");
    VIDEOCRIMASTER* clip = Clip("gone.usm");
    clip->SetEndingScript("done");
    Player(clip, "Play()");
    ASSERT_TRUE(clip->IsOpen());
    // The disc error's restart finds the clip cut: it ends rather than stay playing with nothing open.
    Write("data/art/gone.usm", std::string("\x1a\x45\xdf\xa3", 4));
    VIDEOMANAGER::s_resetVideo = 1;
    g_videoPlayer->Step();
    EXPECT_FALSE(clip->IsOpen());
    EXPECT_TRUE(Player(clip, "IsFinished()").GetBool(false));
    g_videoPlayer->Step();
    EXPECT_EQ(Ran(), (std::vector<std::string>{"done ran"}));
}

TEST_F(VideoCriTest, AClipWithSoundKeepsTheAudioClockAndADamagedOneStillEnds)
{
    WriteDiscClip("tone.usm", 440.0f);
    Script("done", "done ran");
    // The same clip with a stretch of its middle overwritten: it opens, plays what decodes and ends.
    std::ifstream in(m_root / "data/art/tone.usm", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4000u);
    for (size_t i = bytes.size() * 3 / 4; i < bytes.size() * 3 / 4 + 64; ++i)
        bytes[i] = char(i * 131);
    Write("data/art/damaged.usm", bytes);
    for (const char* name : {"tone.usm", "damaged.usm"})
    {
        SCOPED_TRACE(name);
        VIDEOCRIMASTER* clip = Clip(name);
        clip->SetEndingScript("done");
        Player(clip, "Play()");
        ASSERT_TRUE(clip->IsOpen());
        m_kernel.m_gameDt = 1.0f / 60.0f;
        std::vector<int> shown;
        std::vector<int16_t> pcm(800 * 2);
        double loudest = 0.0;
        for (int step = 0; step < 240 && clip->m_playState == MEDIA_PLAYING; ++step)
        {
            // A video frame's sound is mixed as the host does at each retrace: the clock is the samples
            // played.
            AXMixFrames(pcm.data(), 800);
            for (int16_t sample : pcm)
                loudest = std::max(loudest, std::abs(double(sample)));
            g_videoPlayer->Step();
            if (clip->GetLastFrameId() >= 0 && (shown.empty() || shown.back() != clip->GetLastFrameId()))
                shown.push_back(clip->GetLastFrameId());
        }
        EXPECT_EQ(clip->m_playState, MEDIA_STOPPED) << "the clip ends on its audio clock";
        EXPECT_FALSE(clip->IsOpen());
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        if (std::string(name) == "tone.usm")
        {
            EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5}));
            // The tone at half scale under the envelope, through the film's voice.
            EXPECT_GT(loudest, 0.4 * 32767);
        }
        for (int slot = 0; slot < CriSmpMvSoundWii::MAX_OUTPUTS; ++slot)
            EXPECT_EQ(CriSmpMvSoundWii::GetSlot(slot), nullptr) << "the output is torn down with the clip";
        g_videoPlayer->Step();
    }
    EXPECT_EQ(Ran(), (std::vector<std::string>{"done ran", "done ran"}));
}

namespace
{
// The wide text of the clip's GetSubtitle command as a script calls it, by the clip's instance name.
std::wstring ScriptSubtitle(const VIDEOCRIMASTER* clip)
{
    const SRESULT value =
        SCRIPTCALLS::Lua("videoplayer[" + SCRIPTCALLS::Quoted(clip->m_instanceName.S()) + "].GetSubtitle()");
    return value.GetType() == SRESULT::UNICODESTRING ? std::wstring(value.m_pUnicodeString) : L"<not wide>";
}
} // namespace

TEST_F(VideoCriTest, GetSubtitleGivesTheCueDueOnTheScriptsChannelWhilePlaying)
{
    // Two channels over the 0.6 s clip; the second starts at 0.2 s. Latin-1 text comes out as the same
    // characters.
    WriteDiscClip(
        "talk.usm", 0.0f,
        {{{0, 325, "Bonjour, \u00e7a va ?"}, {325, 600, "Tr\u00e8s bien."}}, {{200, 600, "Channel two"}}});
    std::ifstream in(m_root / "data/art/talk.usm", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::wstring first = L"Bonjour, \u00e7a va ?";
    const std::wstring second = L"Tr\u00e8s bien.";
    const struct
    {
        int m_channel;
        std::wstring m_early; // at 0.1 s
        std::wstring m_late;  // at 0.4 s
    } CASES[] = {{0, first, second}, {1, L"", L"Channel two"}, {2, L"", L""}, {-1, L"", L""}};
    for (const auto& chosen : CASES)
    {
        SCOPED_TRACE(chosen.m_channel);
        // A clip file of its own each: a clip's instance is named after its file.
        const std::string name = "talk" + std::to_string(chosen.m_channel + 1);
        Write("data/art/" + name + ".usm", bytes);
        VIDEOCRIMASTER* clip = Clip((name + ".usm").c_str(), name.c_str());
        ASSERT_EQ(std::string(clip->GetName().S()), name);
        clip->SetEndingState(MEDIA_ENDING_LASTFRAME);
        ASSERT_TRUE(SCRIPTCALLS::RunLua("videoplayer[" + SCRIPTCALLS::Quoted(clip->m_instanceName.S()) +
                                        "].SubChannel = " + std::to_string(chosen.m_channel)));
        ASSERT_EQ(clip->GetSubChannel(), chosen.m_channel);
        EXPECT_EQ(ScriptSubtitle(clip), L"") << "not playing";
        Player(clip, "Play()");
        ASSERT_TRUE(clip->IsOpen());
        EXPECT_EQ(clip->GetMovieInfo().num_subtitle_channels, 2u);
        m_kernel.m_gameDt = 0.05f;
        g_videoPlayer->Step();
        g_videoPlayer->Step();
        ASSERT_NEAR(clip->GetTimer()->m_elapsed, 0.1f, 1e-3f);
        EXPECT_EQ(ScriptSubtitle(clip), chosen.m_early);
        for (int step = 0; step < 6; ++step)
            g_videoPlayer->Step();
        ASSERT_NEAR(clip->GetTimer()->m_elapsed, 0.4f, 1e-3f);
        EXPECT_EQ(ScriptSubtitle(clip), chosen.m_late);
        Player(clip, "Stop()");
        EXPECT_EQ(ScriptSubtitle(clip), L"") << "stopped";
    }
}
