// The sample disc's film clip as a player sees and hears it, headless: its frames show on the film screen in
// the clip's own order of colours, its 330 Hz tone is in the captured sound for the clip's four seconds, and
// two runs give the same frames and the same sound.
#include <gtest/gtest.h>

#include <filesystem>

#include "WavCapture.h"
#include "app/MoonvaleRun.h"
#include "app/Pictures.h"
#include "platform/SoundMeasure.h"

using namespace soundmeasure;

namespace
{
// Four of the clip's eight colours (make_sample_clips.sh), converted to RGB: none of them is in the scene.
struct CLIPRGB
{
    const char* name;
    int r, g, b;
};
const CLIPRGB SHOWN[] = {
    {"yellow", 255, 255, 0}, {"cyan", 0, 255, 255}, {"magenta", 255, 0, 255}, {"orange", 255, 131, 0}};
constexpr int CAPTURE_EVERY = 3;

// The clip colour that covers most of the picture (at least 150 pixels), or -1.
int ShownColour(const PICTURE& picture)
{
    int counts[4] = {};
    for (int y = 0; y < picture.m_height; ++y)
        for (int x = 0; x < picture.m_width; ++x)
        {
            const uint32_t p = picture.At(x, y);
            const int r = int(p >> 16), g = int(p >> 8 & 255), b = int(p & 255);
            for (int c = 0; c < 4; ++c)
                counts[c] += std::abs(r - SHOWN[c].r) <= 14 && std::abs(g - SHOWN[c].g) <= 14 &&
                             std::abs(b - SHOWN[c].b) <= 14;
        }
    const int best = int(std::max_element(counts, counts + 4) - counts);
    return counts[best] >= 150 ? best : -1;
}

// The share of the bars clip's screen (right, below the film screen, as the main camera sees it once it has
// come to rest) within 20 of a colour.
double BarsScreenShare(const PICTURE& picture, int r, int g, int b)
{
    int near = 0, all = 0;
    for (int y = 232; y < 266; ++y)
        for (int x = 556; x < 620; ++x, ++all)
        {
            const uint32_t p = picture.At(x, y);
            near += std::abs(int(p >> 16) - r) <= 20 && std::abs(int(p >> 8 & 255) - g) <= 20 &&
                    std::abs(int(p & 255) - b) <= 20;
        }
    return double(near) / all;
}
} // namespace

TEST(VideoRun, TheDiscsClipPlaysOnItsScreenWithItsSoundTheSameOnEveryRun)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const int frames = BOOT_SKIPPED_BY + 500;
    const std::string input = WriteBootSkipInput(disc);
    const std::string folders[2] = {disc.Root() + "-film1", disc.Root() + "-film2"};
    for (const std::string& folder : folders)
    {
        MOONVALERUN run = RunMoonvale(disc, {"--frames", std::to_string(frames), "--capture", folder,
                                             "--capture-every", std::to_string(CAPTURE_EVERY),
                                             "--capture-audio", folder + ".wav", "--input", input});
        ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
        EXPECT_EQ(run.m_output.find("BuildRenderToTexture>"), std::string::npos) << run.m_output;
    }

    // The sound: the tone rises where the clip starts and lasts its four seconds (fading over the last 0.2
    // s).
    const std::string wav = ReadAll(folders[0] + ".wav");
    EXPECT_TRUE(wav == ReadAll(folders[1] + ".wav")) << "two runs wrote different sound";
    const std::vector<float> sound = Samples(wav);
    ASSERT_GE(sound.size() / 2, size_t(frames) * FRAME);
    // Measured on the left, where the music holds no 330 Hz (its chord's 330 Hz is on the right).
    auto tone = [&](size_t frame)
    { return ToneAmplitude(sound, frame * FRAME, FRAME * 3, 330.0, 48000.0, 0); };
    size_t start = 0;
    while (start < size_t(frames) - 3 && tone(start) < 0.25)
        ++start;
    ASSERT_LT(start, size_t(frames) - 3) << "no film sound";
    EXPECT_GT(start, size_t(BOOT_LOGO_FRAMES))
        << "the clip plays with the Init script, after the boot screens";
    size_t end = start;
    while (end < size_t(frames) - 3 && tone(end) > 0.25)
        ++end;
    // Four seconds of tone at half scale, less the envelope's fade.
    EXPECT_NEAR(double(end - start), 240.0 - 12.0, 8.0) << "from frame " << start << " to " << end;
    EXPECT_NEAR(tone(start + 60), 0.5, 0.05);
    EXPECT_LT(tone(end + 10), 0.01) << "the clip's sound ends with it";

    // The pictures: the same bytes on both runs, and while the clip plays on the main camera (its first 2.8
    // s, until the Init script turns to the side camera) the film screen's colours come in the clip's order
    // (yellow, cyan, magenta, orange, then yellow again).
    std::vector<int> order;
    for (int frame = CAPTURE_EVERY; frame <= frames; frame += CAPTURE_EVERY)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame_%06d.png", frame);
        const std::string first = ReadAll(folders[0] + name);
        ASSERT_FALSE(first.empty()) << name;
        ASSERT_TRUE(first == ReadAll(folders[1] + name)) << "two runs differ at " << name;
        if (size_t(frame) < start || size_t(frame) > start + 170)
            continue;
        const int shown = ShownColour(ReadPng(folders[0] + name));
        if (shown >= 0 && (order.empty() || order.back() != shown))
            order.push_back(shown);
    }
    ASSERT_GE(order.size(), 10u) << "the clip's colours change on the screen";
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(order[i], (order[i - 1] + 1) % 4)
            << SHOWN[order[i - 1]].name << " then " << SHOWN[order[i]].name << " (change " << i << ")";

    // The bars clip (4 frames a second), which the film's ending script plays at 4 s: the Init script moves
    // it to its frame 5 at 5 s, before that frame's own time (1.25 s into the clip), and stops it 0.2 s
    // later. From then on its screen holds frame 5, red (Y 81, Cb 90, Cr 240) under a bar of frame 6's green:
    // not frame 4's white (had GoToFrame done nothing) nor frame 6 or the end (had Stop done nothing).
    const size_t held = start + 330;
    for (int frame = CAPTURE_EVERY * int((held + CAPTURE_EVERY - 1) / CAPTURE_EVERY); frame <= frames;
         frame += CAPTURE_EVERY)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame_%06d.png", frame);
        const PICTURE picture = ReadPng(folders[0] + name);
        EXPECT_GT(BarsScreenShare(picture, 255, 0, 0), 0.6) << "the bars' frame 5 at " << name;
        EXPECT_LT(BarsScreenShare(picture, 255, 255, 255), 0.1) << name;
    }
    for (const std::string& folder : folders)
    {
        std::filesystem::remove_all(folder);
        std::filesystem::remove(folder + ".wav");
    }
}
