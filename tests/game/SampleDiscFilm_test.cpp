// The question screens' clips as a player sees them: the sample disc's demo match runs headless past its haze
// question; the three pictures of the first round's sequence show the sheet its clip draws (the paper cells
// with a blue shape each), and the haze question's clip (a shape in a haze over the sky) shows in the film
// picture in the middle of the screen, and nowhere else. Which frames show them is read off the frames: the
// questions the demo meets depend on the random draws of the match (the host's lines draw too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "SampleDiscRun.h"
#include "app/MoonvaleRun.h"
#include "app/Pictures.h"

namespace
{
constexpr int CAPTURE_EVERY = 30;
// With a new storage the demo deals the sequence first (on screen from about frame 1,100) and the haze question
// within its first nine questions (before frame 9,000).
constexpr int FRAMES = 9000;
constexpr int RUN_TIMEOUT_MS = 900000;

// The clips' colours (tools/questiontools: the sky, the paper, and the shapes' blue and orange).
constexpr int SKY[3] = {150, 200, 235};
constexpr int PAPER[3] = {235, 230, 215};
constexpr int BLUE[3] = {40, 80, 220};

struct RECT
{
    int m_left, m_top, m_right, m_bottom;
    int Area() const { return (m_right - m_left) * (m_bottom - m_top); }
};

// A control's rectangle on the 640 x 456 frame from its place in the screen's group (centre relative to the
// screen's centre and size, as fractions of the screen), less `inset` pixels on each side.
RECT Control(double x, double y, double width, double height, int inset)
{
    const double cx = 320.0 + x * 640.0, cy = 228.0 + y * 456.0;
    const double hw = width * 640.0 / 2.0, hh = height * 456.0 / 2.0;
    return {int(cx - hw) + inset, int(cy - hh) + inset, int(cx + hw) - inset, int(cy + hh) - inset};
}

// The pixels of `rect` (the whole frame when null) near the colour as the frame shows it.
int Count(const PICTURE& picture, const int rgb[3], const RECT* rect = nullptr, int tolerance = 24)
{
    const RECT all = {0, 0, picture.m_width, picture.m_height};
    const RECT& r = rect ? *rect : all;
    const uint32_t shown = ShownColour(rgb[0], rgb[1], rgb[2]);
    int count = 0;
    for (int y = r.m_top; y < r.m_bottom; ++y)
        for (int x = r.m_left; x < r.m_right; ++x)
            count += NearColour(picture.At(x, y), shown, tolerance);
    return count;
}
} // namespace

TEST(SampleDiscFilm, TheSequenceAndHazeClipsShowInTheirPicturesOnTheQuestionScreen)
{
#ifdef KORVAN_SANITIZE
    GTEST_SKIP() << "the demo's first nine questions are played in the normal build only";
#endif
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const std::string folder = disc.Root() + "-film-frames";
    std::filesystem::create_directories(folder);
    MOONVALERUNOPTIONS options;
    options.m_timeoutMs = RUN_TIMEOUT_MS;
    const MOONVALERUN run = RunMoonvale(disc,
                                        {"--input", MOONVALE_DEMO_INPUT, "--frames", std::to_string(FRAMES), "--log",
                                         "log", "--mute", "--capture", folder, "--capture-every",
                                         std::to_string(CAPTURE_EVERY)},
                                        options);
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
    EXPECT_EQ(FirstOutOfOrder(output, {"Question shown: Sequentials", "Film shown: media/sequence/",
                                       "Question shown: Mavris Vision", "Film shown: media/haze/"}),
              "");
    for (const char* failure : {"SetRenderTextureFromShader>", "BuildRenderToTexture>", "NULL texture base"})
        EXPECT_EQ(output.find(failure), std::string::npos) << failure;

    // The sequence: frames in which each of the three pictures (image1 to image3 of the question screen) shows
    // a paper cell with a blue shape; the frame around them is the screens' own.
    // The haze question: frames in which its clip fills the film picture (media: centre (0, 0.03), size
    // 0.3 x 0.3) with the sky and a shape over it; the sky shows nowhere else.
    const RECT film = Control(0.0, 0.03, 0.3, 0.3, 2), around = Control(0.0, 0.03, 0.3, 0.3, -2);
    int sequenceFrames = 0, hazeFrames = 0;
    for (int frame = CAPTURE_EVERY; frame <= FRAMES; frame += CAPTURE_EVERY)
    {
        const PICTURE picture = ReadPng(FramePath(folder, frame));
        ASSERT_FALSE(picture.Empty()) << frame;
        bool everySlot = true;
        for (double x : {-0.31, 0.0, 0.31})
        {
            const RECT slot = Control(x, 0.0, 0.27, 0.34, 8);
            everySlot = everySlot && Count(picture, PAPER, &slot) > slot.Area() / 4 &&
                        Count(picture, BLUE, &slot) > slot.Area() / 10;
        }
        sequenceFrames += everySlot;
        const int sky = Count(picture, SKY, &film);
        if (sky <= film.Area() / 3)
            continue;
        ++hazeFrames;
        EXPECT_GT(film.Area() - sky, film.Area() / 20) << "frame " << frame << ": the shape in the haze";
        // (A tighter match: the edges of the light text come near the sky.)
        EXPECT_LT(Count(picture, SKY, nullptr, 10) - Count(picture, SKY, &around, 10), 20)
            << "frame " << frame << ": sky outside the picture";
    }
    // The sequence's clip stays on its last frame while the question runs (some 20 s); the haze clip plays for
    // some seconds (a buzz-in's panel leaves it in sight).
    EXPECT_GE(sequenceFrames, 10);
    EXPECT_GE(hazeFrames, 3);
    std::filesystem::remove_all(folder);
}

// The clips the game starts itself as the question comes (My Play's, Finish The Line's first): a record whose
// media rotation makes the match's first puzzle one of them; the demo's menu and lobby start the match, and
// the question (on screen from about frame 1,100) shows its clip in the film picture: the clip's ground (the
// paper or the sky of tools/questiontools) fills the picture with something drawn over it.
struct GAMESTARTEDCLIP
{
    const char* m_type;
    int32_t m_richIndex;
};
void PrintTo(const GAMESTARTEDCLIP& clip, std::ostream* out)
{
    *out << clip.m_type;
}

class SampleDiscGameStartedClip : public testing::TestWithParam<GAMESTARTEDCLIP>
{
};

TEST_P(SampleDiscGameStartedClip, ShowsInTheFilmPictureWhileTheQuestionIsAsked)
{
    constexpr int FIRST_QUESTION_FRAMES = 1600;
    constexpr int EVERY = 10;
    const GAMESTARTEDCLIP& clip = GetParam();
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    samplediscrun::SaveRecord(disc, {0, clip.m_richIndex, 0});
    if (HasFatalFailure())
        return;
    disc.Write("first.txt", samplediscrun::InputFile(samplediscrun::DemoEvents(FIRST_QUESTION_FRAMES)));
    const std::string folder = disc.Root() + "/frames";
    std::filesystem::create_directories(folder);
    const MOONVALERUN run = RunMoonvale(
        disc, {"--input", disc.Root() + "/first.txt", "--frames", std::to_string(FIRST_QUESTION_FRAMES),
               "--log", "log", "--mute", "--capture", folder, "--capture-every", std::to_string(EVERY)});
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
    const std::string shown = std::string("Question shown: ") + clip.m_type;
    ASSERT_EQ(FirstOutOfOrder(output, {"Tutorial shown", "Film shown: media/", shown}), "");

    const RECT film = Control(0.0, 0.03, 0.3, 0.3, 2);
    int clipFrames = 0;
    for (int frame = EVERY; frame <= FIRST_QUESTION_FRAMES; frame += EVERY)
    {
        const PICTURE picture = ReadPng(FramePath(folder, frame));
        ASSERT_FALSE(picture.Empty()) << frame;
        const int ground = Count(picture, SKY, &film) + Count(picture, PAPER, &film);
        if (ground > film.Area() / 3 && film.Area() - ground > film.Area() / 50)
            ++clipFrames;
    }
    std::printf("%s: the clip in %d of the %d frames captured\n", clip.m_type, clipFrames,
                FIRST_QUESTION_FRAMES / EVERY);
    // The clips run four to five seconds and then keep their last picture until the question closes.
    EXPECT_GE(clipFrames, 4 * 60 / EVERY) << clip.m_type;
}

INSTANTIATE_TEST_SUITE_P(Types, SampleDiscGameStartedClip,
                         testing::Values(GAMESTARTEDCLIP{"My Play", samplediscrun::RICH_INDEX_OF_MY_PLAY},
                                         GAMESTARTEDCLIP{"Finish The Line",
                                                         samplediscrun::RICH_INDEX_OF_FINISH_THE_LINE}),
                         [](const testing::TestParamInfo<GAMESTARTEDCLIP>& info)
                         {
                             std::string name = info.param.m_type;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });
