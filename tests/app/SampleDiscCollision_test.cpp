// The sample disc's collisions: the spinner, which the Init script moves across the floor, carries a box
// primitive; the crate on the floor carries a trigger with a box of its own size, whose contact command turns
// the crate red and whose leave command gives it its own materials back. The pointer's trigger, hung on the
// main camera, carries a thin capsule along the ray through the cursor; the spinner and the crate light their
// halos while the ray passes through their boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "MoonvaleRun.h"
#include "Pictures.h"

namespace
{
std::string Lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pixels of the halo's yellow in the rectangle: its colour (110, 100, 20) added onto the lit scene saturates red
// and green.
int HaloPixels(const PICTURE& picture, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            const uint32_t pixel = picture.At(x, y);
            const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
            count += r > 245 && g > 235 && b < 150 ? 1 : 0;
        }
    return count;
}
} // namespace

TEST(SampleDiscCollision, TheSpinnerTouchingTheCrateTurnsItRedUntilItHasPassed)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const std::string folder = disc.Root() + "-collision-frames";
    std::filesystem::create_directories(folder);
    // The spinner goes from (3.5, -1.8, -2) to (-3.5, -1.8, 0) in 7 s; the crate, a unit cube, stands at
    // (-0.8, -2.5, -1.5). Their boxes (half sizes 0.4 and 0.5) overlap on every axis from about 3.4 s to 4.9 s
    // into the script (turned boxes move those ends a little): the run is going by BOOT_SKIPPED_BY, and the
    // script starts a little before it: a frame a third of a second before the contact, one in its middle, one after it.
    const int before = BOOT_SKIPPED_BY + 160, touching = BOOT_SKIPPED_BY + 220, after = BOOT_SKIPPED_BY + 320;
    const MOONVALERUN run =
        RunMoonvale(disc, {"--frames", std::to_string(after + 1), "--log", "log", "--mute", "--input",
                           WriteBootSkipInput(disc), "--capture", folder, "--capture-every", "20"});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_EQ(FirstOutOfOrder(run.m_output, {"crate_contact: touched by spinner", "crate_contact: left"}), "");
    EXPECT_EQ(run.m_output.find("crate_contact: touched by", run.m_output.find("crate_contact: left")),
              std::string::npos)
        << "one contact: the spinner passes the crate once";

    // A point of the crate's front face, which the spinner does not cover at these frames. The trigger's
    // shader draws the colour texture (230, 40, 40) unlit.
    const uint32_t red = ShownColour(230, 40, 40);
    const int x = 250, y = 385;
    const PICTURE first = ReadPng(FramePath(folder, before));
    const PICTURE middle = ReadPng(FramePath(folder, touching));
    const PICTURE last = ReadPng(FramePath(folder, after));
    ASSERT_FALSE(first.Empty() || middle.Empty() || last.Empty());
    EXPECT_TRUE(NearColour(middle.At(x, y), red, 3)) << std::hex << middle.At(x, y);
    for (const PICTURE* picture : {&first, &last})
    {
        const uint32_t pixel = picture->At(x, y);
        EXPECT_FALSE(NearColour(pixel, red, 60)) << std::hex << pixel;
        // The crate's own wood: more red than blue, lit.
        EXPECT_GT(static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel & 0xFF) + 60) << std::hex << pixel;
    }
}

TEST(SampleDiscCollision, ThePointersRayLightsTheHaloOfTheCrateItPassesThroughUntilItMovesOff)
{
    // A headless run has no mouse, and the remote's pointer drives the cursor only on the Home menu: the copy's
    // pointer script reads its point from a stand-in for the cursor, on the crate for its first 300 frames and
    // then on empty sky right of the pictures.
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const std::string scriptPath = disc.Root() + "/data/scripts/collide/pointer.lua";
    std::string script = Lines(scriptPath);
    const std::string cursor = "return gui.GetCursorPos(\"_default\")";
    const size_t at = script.find(cursor);
    ASSERT_NE(at, std::string::npos) << script;
    script.replace(at, cursor.size(),
                   "frames = (frames or 0) + 1; if frames <= 300 then return CreateV2(0.39, 0.84) end; "
                   "return CreateV2(0.9, 0.5)");
    std::ofstream(scriptPath, std::ios::binary) << script;
    const std::string folder = disc.Root() + "-pointer-frames";
    std::filesystem::create_directories(folder);
    // Before the spinner reaches the crate, and a second after the point has moved off it.
    const int picked = BOOT_SKIPPED_BY + 100, released = BOOT_SKIPPED_BY + 360;
    const MOONVALERUN run =
        RunMoonvale(disc, {"--frames", std::to_string(released + 1), "--log", "log", "--mute", "--input",
                           WriteBootSkipInput(disc), "--capture", folder, "--capture-every", "20"});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_EQ(FirstOutOfOrder(run.m_output, {"pointer: over litcrate", "pointer: off litcrate"}), "");

    // Around the crate (the point (0.39, 0.84) is pixel (250, 383)): the halo's edges stand out in yellow
    // while the crate is picked, and nothing of that yellow is left once the point has moved off.
    const PICTURE on = ReadPng(FramePath(folder, picked));
    const PICTURE off = ReadPng(FramePath(folder, released));
    ASSERT_FALSE(on.Empty() || off.Empty());
    const int lit = HaloPixels(on, 170, 300, 320, 445), dark = HaloPixels(off, 170, 300, 320, 445);
    std::printf("halo pixels: %d picked, %d released\n", lit, dark);
    EXPECT_GT(lit, 300);
    EXPECT_LT(dark, 20);
}
