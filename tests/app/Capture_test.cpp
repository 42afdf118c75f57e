// A headless run on the sample disc captures the frames it shows: the renderer's clear with the background
// colour the disc's rendering script gives its main pass, and the actors of the map its Init script loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "MoonvaleRun.h"
#include "Pictures.h"

TEST(Capture, HeadlessFramesAreOnePngFileEachAndShowTheSampleDiscsClearOnceRunning)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    std::string folder = disc.Root() + "-capture";
    // The running game's first screen fades in from black over its first second.
    constexpr int frames = BOOT_SKIPPED_BY + 80;
    static_assert(frames > BOOT_SKIPPED_BY, "the last frame is a running one");
    MOONVALERUN run = RunMoonvale(
        disc, {"--frames", std::to_string(frames), "--capture", folder, "--input", WriteBootSkipInput(disc)});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), static_cast<size_t>(frames));
    EXPECT_EQ(files.front(), "frame_000001.png");
    EXPECT_EQ(files.back(), "frame_000" + std::to_string(frames) + ".png");

    PICTURE first = ReadPng(folder + "/frame_000001.png");
    ASSERT_EQ(first.m_width, 640);
    ASSERT_EQ(first.m_height, 456);
    EXPECT_EQ(first.At(320, 228), 0u) << "the video is black until the first frame is presented";

    PICTURE last = ReadPng(folder + "/frame_000" + std::to_string(frames) + ".png");
    ASSERT_EQ(last.m_width, 640);
    ASSERT_EQ(last.m_height, 456);
    // The map's actors stand near the middle of the view; its edges show the main pass's clear.
    const uint32_t clear = ShownColour(40, 72, 136);
    int wrong = 0;
    for (int x = 0; x < last.m_width; ++x)
        wrong += (last.At(x, 0) != clear) + (last.At(x, last.m_height - 1) != clear);
    for (int y = 0; y < last.m_height; ++y)
        wrong += (last.At(0, y) != clear) + (last.At(last.m_width - 1, y) != clear);
    EXPECT_EQ(wrong, 0) << "the edges show the main pass's clear, got " << std::hex << last.At(0, 0);
    std::filesystem::remove_all(folder);
}

namespace
{
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(Capture, TheSampleDiscsMapDrawsItsActorsInMotionAndTwoRunsEndOnTheSameFrame)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    constexpr int frames = 400 + BOOT_LOGO_FRAMES;
    std::string folders[2] = {disc.Root() + "-map1", disc.Root() + "-map2"};
    const std::string input = WriteBootSkipInput(disc);
    for (const std::string& folder : folders)
    {
        MOONVALERUN run = RunMoonvale(disc, {"--frames", std::to_string(frames), "--capture", folder, "--input", input});
        ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
        EXPECT_EQ(run.m_output.find("SCENE::Load> error loading"), std::string::npos) << run.m_output;
    }

    const std::string lastName = "/frame_000" + std::to_string(frames) + ".png";
    PICTURE last = ReadPng(folders[0] + lastName);
    ASSERT_EQ(last.m_width, 640);
    ASSERT_EQ(last.m_height, 456);
    // Two world decals, a screen decal, a flip-book, a mesh decal and a model cover far more than a tenth of
    // the picture.
    const uint32_t clear = ShownColour(40, 72, 136);
    int drawn = 0;
    for (int y = 0; y < last.m_height; ++y)
        for (int x = 0; x < last.m_width; ++x)
            drawn += last.At(x, y) != clear;
    EXPECT_GT(drawn, last.m_width * last.m_height / 10) << "the map's drawables show over the clear";
    // The monitor shows the render target its pass cleared with the pass's own colour.
    const uint32_t monitorClear = ShownColour(16, 24, 40);
    int monitor = 0;
    for (int y = 0; y < last.m_height; ++y)
        for (int x = 0; x < last.m_width; ++x)
            monitor += last.At(x, y) == monitorClear;
    EXPECT_GT(monitor, 2000) << "the render target shows on the monitor";

    PICTURE earlier = ReadPng(folders[0] + "/frame_000" + std::to_string(300 + BOOT_LOGO_FRAMES) + ".png");
    ASSERT_EQ(earlier.m_rgb.size(), last.m_rgb.size());
    EXPECT_NE(earlier.m_rgb, last.m_rgb) << "the tweens, the mesh decal's waves and the flip-book move";

    const std::string firstRun = FileBytes(folders[0] + lastName);
    ASSERT_FALSE(firstRun.empty());
    EXPECT_TRUE(firstRun == FileBytes(folders[1] + lastName)) << "two runs end on the same frame, byte for byte";
    for (const std::string& folder : folders)
        std::filesystem::remove_all(folder);
}

TEST(Capture, EveryNthFrameAndAFolderThatCannotBeMade)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    std::string folder = disc.Root() + "-every";
    MOONVALERUN run = RunMoonvale(disc, {"--frames", "9", "--capture", folder, "--capture-every", "4"});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"frame_000004.png", "frame_000008.png"}));
    std::filesystem::remove_all(folder);

    MOONVALERUN refused = RunMoonvale(disc, {"--frames", "2", "--capture", "/proc/version/frames"});
    EXPECT_EQ(refused.m_exitCode, 2) << refused.m_output;
    EXPECT_NE(refused.m_output.find("cannot use the capture folder"), std::string::npos) << refused.m_output;
}

namespace
{
// Frame `frame` of a run on a copy of the sample disc whose light templates went through `edit` (and its
// map through `editMap`, when given).
PICTURE FrameWithLights(int frame, void (*edit)(std::string& lights),
                        void (*editMap)(std::string& actors) = nullptr)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const std::string templates = disc.Root() + "/data/templates/light.kxr";
    std::string lights = FileBytes(templates);
    edit(lights);
    std::ofstream(templates, std::ios::binary) << lights;
    // Without the monitor, whose small picture of the scene would carry the shadow at another scale.
    const std::string map = disc.Root() + "/data/maps/disc.kxm";
    std::string actors = FileBytes(map);
    const size_t monitor = actors.find("<object type=\"ACTOR\" name=\"monitor\">");
    EXPECT_NE(monitor, std::string::npos);
    if (monitor == std::string::npos)
        return PICTURE();
    const size_t end = actors.find("</object>", monitor);
    actors.erase(monitor, end + std::string("</object>").size() - monitor);
    if (editMap)
        editMap(actors);
    std::ofstream(map, std::ios::binary) << actors;
    const std::string folder = disc.Root() + "-lights";
    MOONVALERUN run = RunMoonvale(disc, {"--frames", std::to_string(frame), "--capture", folder,
                                         "--capture-every", std::to_string(frame), "--input", WriteBootSkipInput(disc)});
    EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
    PICTURE picture = ReadPng(FramePath(folder, frame));
    std::filesystem::remove_all(folder);
    return picture;
}

int Luma(uint32_t rgb)
{
    return (static_cast<int>(rgb >> 16 & 0xFF) * 299 + static_cast<int>(rgb >> 8 & 0xFF) * 587 +
            static_cast<int>(rgb & 0xFF) * 114) /
           1000;
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}
} // namespace

TEST(Capture, TheSampleDiscsLightsLightItsModelsAndTheSunsShadowDarkensTheFloor)
{
    constexpr int frame = 300 + BOOT_LOGO_FRAMES;
    const PICTURE shown = FrameWithLights(frame, [](std::string&) {});
    const PICTURE unshadowed = FrameWithLights(
        frame, [](std::string& lights) { Replace(lights, "<p n=\"CastShadows\" k=\"_castshadows\">1</p>", ""); });
    const PICTURE dark = FrameWithLights(frame, [](std::string& lights) {
        for (const char* colour : {"50 45 40", "25 25 35", "180 95 30", "80 140 255"})
            Replace(lights, colour, "0 0 0");
    });
    ASSERT_FALSE(shown.Empty());
    ASSERT_EQ(unshadowed.m_rgb.size(), shown.m_rgb.size());
    ASSERT_EQ(dark.m_rgb.size(), shown.m_rgb.size());

    // The lights brighten the models and the floor: without them their lit faces are black.
    int brighter = 0;
    for (int y = 0; y < shown.m_height; ++y)
        for (int x = 0; x < shown.m_width; ++x)
            brighter += Luma(shown.At(x, y)) > Luma(dark.At(x, y)) + 40;
    EXPECT_GT(brighter, 5000) << "the lit crate and the floor";

    // The sun's map only darkens: where it does, the floor keeps about 150 / 255 of its light.
    int darkened = 0, lightened = 0;
    for (int y = 0; y < shown.m_height; ++y)
        for (int x = 0; x < shown.m_width; ++x)
        {
            const int with = Luma(shown.At(x, y)), without = Luma(unshadowed.At(x, y));
            lightened += with > without + 8;
            if (with + 30 < without)
            {
                ++darkened;
                EXPECT_NEAR(with, without * 150 / 255, 12) << "at " << x << ", " << y;
            }
        }
    EXPECT_GT(darkened, 100) << "the crates' shadow on the floor";
    EXPECT_LT(darkened, 8000) << "only the shadow: the lit floor does not shadow itself";
    EXPECT_EQ(lightened, 0);
}

TEST(Capture, TheFloorKeepsEachLightsPoolBelowWhite)
{
    constexpr int frame = 300 + BOOT_LOGO_FRAMES;
    const PICTURE shown = FrameWithLights(frame, [](std::string&) {});
    // One light at a time taken out (its colour black): the pixels it brightened by a visible step.
    auto darkened = [&shown](const PICTURE& without) {
        int count = 0;
        for (int y = 0; y < shown.m_height && without.m_rgb.size() == shown.m_rgb.size(); ++y)
            for (int x = 0; x < shown.m_width; ++x)
                count += Luma(without.At(x, y)) + 12 < Luma(shown.At(x, y));
        return count;
    };
    const PICTURE noLamp =
        FrameWithLights(frame, [](std::string& lights) { Replace(lights, "180 95 30", "0 0 0"); });
    const PICTURE noSpot =
        FrameWithLights(frame, [](std::string& lights) { Replace(lights, "80 140 255", "0 0 0"); });
    ASSERT_FALSE(shown.Empty());
    // The floor covers the lower middle of the view: at most the spot's hot centre is burnt out to white.
    int white = 0;
    for (int y = shown.m_height * 3 / 4; y < shown.m_height; ++y)
        for (int x = shown.m_width / 4; x < shown.m_width * 3 / 4; ++x)
            white += (shown.At(x, y) & 0xF0F0F0) == 0xF0F0F0;
    EXPECT_LT(white, (shown.m_width / 2) * (shown.m_height / 4) / 50) << "floor pixels at white";
    EXPECT_GT(darkened(noLamp), 3000) << "the lamp";
    EXPECT_GT(darkened(noSpot), 1000) << "the spot";
}

TEST(Capture, TheConsoleNativeCratesOwnPixelsShowItsFacesLit)
{
    constexpr int frame = 300 + BOOT_LOGO_FRAMES;
    // Without the sun's shadow, the crate's own pixels are where its frame differs from the crate's absence.
    auto noShadow = [](std::string& lights)
    { Replace(lights, "<p n=\"CastShadows\" k=\"_castshadows\">1</p>", ""); };
    const PICTURE shown = FrameWithLights(frame, noShadow);
    const PICTURE without = FrameWithLights(
        frame, noShadow, [](std::string& actors) { Replace(actors, "RVMP:rvm/crate_native.rvm", ""); });
    const PICTURE dark =
        FrameWithLights(frame,
                        [](std::string& lights)
                        {
                            for (const char* colour : {"50 45 40", "25 25 35", "180 95 30", "80 140 255"})
                                Replace(lights, colour, "0 0 0");
                            Replace(lights, "<p n=\"CastShadows\" k=\"_castshadows\">1</p>", "");
                        });
    ASSERT_FALSE(shown.Empty());
    ASSERT_EQ(without.m_rgb.size(), shown.m_rgb.size());
    ASSERT_EQ(dark.m_rgb.size(), shown.m_rgb.size());
    int area = 0, lit = 0;
    for (int y = 0; y < shown.m_height; ++y)
        for (int x = 0; x < shown.m_width; ++x)
        {
            if (shown.At(x, y) == without.At(x, y))
                continue;
            ++area;
            lit += Luma(shown.At(x, y)) > Luma(dark.At(x, y)) + 40;
        }
    EXPECT_GT(area, 3000) << "the crate stands in the view";
    EXPECT_GT(lit, area / 3) << "the faces towards the lights are lit: " << lit << " of " << area
                             << " pixels";
}
