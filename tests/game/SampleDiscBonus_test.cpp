// The sample disc's bonus packs and tutorial pictures, end to end: the game runs headless on a copy of the
// sample disc. The bonus screen (the main menu's fourth item) lists the packs with their icons, locked ones
// under the locked mark with the score they need; with a save record whose accumulated score passes the first
// pack's unlock score that pack opens and its pictures step by with Left and Right, while the second stays
// shut. The tutorial screen shows the picture of its puzzle type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/MoonvaleRun.h"
#include "SampleDiscRun.h"
#include "app/Pictures.h"

using namespace samplediscrun;

namespace
{
// From the main menu (its first item chosen): up to the last item, "Bonus packs", and in.
void ToBonus(std::multimap<int, std::string>& events, int frame)
{
    Press(events, frame, "up");
    Press(events, frame + 20, "A");
}

// The share of the pixels inside a box given in fractions of the picture (left, top, right, bottom) that are
// near a colour drawn into the frame.
double Share(const PICTURE& picture, int r, int g, int b, float left, float top, float right, float bottom)
{
    const uint32_t colour = ShownColour(r, g, b);
    int count = 0, all = 0;
    for (int y = int(top * picture.m_height); y < int(bottom * picture.m_height); ++y)
        for (int x = int(left * picture.m_width); x < int(right * picture.m_width); ++x, ++all)
            count += Near(picture.At(x, y), colour, 30);
    return all ? double(count) / all : 0.0;
}

// The art tool's colours: the ground of each bonus picture and the first pack's icon (its first picture
// shrunk), the locked mark's padlock, the tutorial pictures' grounds.
struct RGB
{
    int r, g, b;
};
const RGB CREATURE_GROUNDS[] = {{250, 214, 120}, {150, 220, 200}, {240, 170, 200}};
const RGB PLACE_SKIES[] = {{70, 40, 120}, {20, 90, 110}, {120, 50, 40}};
const RGB PADLOCK = {232, 188, 56};
const std::map<std::string, RGB> TUTORIAL_GROUNDS = {
    {"txt", {40, 90, 160}},  {"silh", {190, 220, 120}}, {"upon", {90, 60, 140}}, {"whoa", {200, 120, 40}},
    {"play", {30, 110, 90}}, {"sequ", {150, 40, 90}},   {"said", {60, 140, 200}}, {"miss", {110, 110, 40}},
    {"mvis", {70, 70, 80}},  {"line", {170, 70, 50}}};

// The screen's boxes (fractions of the frame): a pack row's icon, the open pack's picture, the tutorial picture.
struct BOX
{
    float left, top, right, bottom;
};
BOX IconBox(int row)
{
    const float y = 0.5f - 0.13f + 0.16f * row;
    return {0.5f - 0.33f - 0.03f, y - 0.04f, 0.5f - 0.33f + 0.03f, y + 0.04f};
}
const BOX PICTURE_BOX = {0.27f, 0.31f, 0.73f, 0.77f};
const BOX TUTORIAL_BOX = {0.43f, 0.59f, 0.57f, 0.71f};

double Share(const PICTURE& picture, const RGB& colour, const BOX& box)
{
    return Share(picture, colour.r, colour.g, colour.b, box.left, box.top, box.right, box.bottom);
}

std::string Tail(const std::string& output) { return output.substr(output.size() > 4000 ? output.size() - 4000 : 0); }

struct SHOWN
{
    MOONVALERUN run;
    std::string frames;
};

SHOWN RunCaptured(TESTDISC& disc, const std::multimap<int, std::string>& events, int frames, int every)
{
    disc.Write("input.txt", InputFile(events));
    SHOWN shown;
    shown.frames = disc.Root() + "/frames";
    std::filesystem::remove_all(shown.frames);
    std::filesystem::create_directories(shown.frames);
    shown.run = RunMoonvale(disc, {"--input", disc.Root() + "/input.txt", "--frames", std::to_string(frames), "--log",
                                   "log", "--mute", "--capture", shown.frames, "--capture-every",
                                   std::to_string(every)});
    return shown;
}
} // namespace

TEST(SampleDiscBonus, TheRecordChecksumMatchesTheExamples)
{
    std::string record(RECORD_SIZE, '\0');
    EXPECT_EQ(Checksum(record), 0x37A2C141u);
    PutWord(record, 8, 0x00010002u);
    EXPECT_EQ(Checksum(record), 0x37A2C142u);
    record[0] = 21;
    record[2] = 7;
    EXPECT_EQ(Checksum(record), 0x37A2C142u) << "the version and its padding are not covered";
}

TEST(SampleDiscBonus, OnANewStorageThePacksShowLockedWithTheScoreTheyNeedAndDoNotOpen)
{
    std::multimap<int, std::string> events = ToMainMenu();
    ToBonus(events, 520);
    Press(events, 600, "A");
    Press(events, 640, "down");
    Press(events, 660, "A");
    Press(events, 680, "right");
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const SHOWN shown = RunCaptured(disc, events, 720, 100);
    const std::string& output = shown.run.m_output;
    ASSERT_EQ(shown.run.m_exitCode, 0) << Tail(output);
    EXPECT_EQ(FirstOutOfOrder(output, {"Main menu: bonus packs", "Bonus packs shown: 2 packs, accumulated score 0",
                                       "Bonus pack 1: unlock score 10000, 3 pictures, locked",
                                       "Bonus pack 2: unlock score 25000, 3 pictures, locked",
                                       "Bonus pack 1 is locked: it needs 10000",
                                       "Bonus pack 2 is locked: it needs 25000"}),
              "");
    for (const char* never : {"opened", "Bonus picture"})
        EXPECT_EQ(output.find(never), std::string::npos) << never;

    // Both rows: the padlock over a veiled icon (none of the first icon's bright ground), and no picture.
    for (int frame : {600, 700})
    {
        const PICTURE screen = ReadPng(Frame(shown.frames, frame));
        ASSERT_FALSE(screen.Empty()) << frame;
        for (int row : {0, 1})
            EXPECT_GT(Share(screen, PADLOCK, IconBox(row)), 0.2) << "frame " << frame << " row " << row;
        EXPECT_LT(Share(screen, CREATURE_GROUNDS[0], IconBox(0)), 0.02) << frame;
        for (const RGB& ground : CREATURE_GROUNDS)
            EXPECT_LT(Share(screen, ground, PICTURE_BOX), 0.01) << frame;
        for (const RGB& sky : PLACE_SKIES)
            EXPECT_LT(Share(screen, sky, PICTURE_BOX), 0.01) << frame;
    }
}

TEST(SampleDiscBonus, AnAccumulatedScorePastAPacksUnlockScoreOpensItsPicturesOneByOne)
{
    // The record holds 12,000 points: past the first pack's 10,000, short of the second's 25,000.
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    SaveRecord(disc, {12000, 0, 0});
    if (HasFatalFailure())
        return;
    // The record loads on the storage's threads, by the main menu on an idle machine and later on a busy one:
    // the list follows its score once it is in. A comes some ten seconds after the menu.
    std::multimap<int, std::string> events = ToMainMenu();
    ToBonus(events, 520);
    const int open = 1000;
    Press(events, open, "A");
    Press(events, open + 60, "right");
    Press(events, open + 110, "right");
    Press(events, open + 160, "right");
    Press(events, open + 210, "left");
    Press(events, open + 260, "B");
    Press(events, open + 280, "down");
    Press(events, open + 300, "A");
    const SHOWN shown = RunCaptured(disc, events, open + 360, 10);
    const std::string& output = shown.run.m_output;
    ASSERT_EQ(shown.run.m_exitCode, 0) << Tail(output);
    EXPECT_EQ(FirstOutOfOrder(output, {"Bonus packs shown: 2 packs", "accumulated score 12000",
                                       "Bonus pack 1: unlock score 10000, 3 pictures, unlocked",
                                       "Bonus pack 2: unlock score 25000, 3 pictures, locked",
                                       "Bonus pack 1 opened", "Bonus picture shown: pack 1, picture 1",
                                       "Bonus picture shown: pack 1, picture 2",
                                       "Bonus picture shown: pack 1, picture 3",
                                       "Bonus picture shown: pack 1, picture 1",
                                       "Bonus picture shown: pack 1, picture 3", "Bonus pack 1 closed",
                                       "Bonus pack 2 is locked: it needs 25000"}),
              "");
    EXPECT_EQ(output.find("Bonus pack 2 opened"), std::string::npos);
    EXPECT_EQ(output.find("pack 2, picture"), std::string::npos);

    // The list: the first pack's icon bare (its bright ground, no padlock), the second's under the padlock.
    const PICTURE list = ReadPng(Frame(shown.frames, open - 10));
    ASSERT_FALSE(list.Empty());
    EXPECT_GT(Share(list, CREATURE_GROUNDS[0], IconBox(0)), 0.3);
    EXPECT_LT(Share(list, PADLOCK, IconBox(0)), 0.02);
    EXPECT_GT(Share(list, PADLOCK, IconBox(1)), 0.2);

    // Each picture on its turn: its own ground fills the box, the others' do not show.
    const std::vector<std::pair<int, int>> pictures = {
        {open + 50, 0}, {open + 100, 1}, {open + 150, 2}, {open + 200, 0}, {open + 250, 2}};
    for (const auto& [frame, picture] : pictures)
    {
        const PICTURE screen = ReadPng(Frame(shown.frames, frame));
        ASSERT_FALSE(screen.Empty()) << frame;
        for (int other = 0; other < 3; ++other)
        {
            const double share = Share(screen, CREATURE_GROUNDS[other], PICTURE_BOX);
            if (other == picture)
            {
                EXPECT_GT(share, 0.4) << "frame " << frame << " picture " << picture + 1;
            }
            else
            {
                EXPECT_LT(share, 0.01) << "frame " << frame << " picture " << other + 1;
            }
        }
    }
    // Back on the list with the second pack chosen: A leaves its pictures shut.
    const PICTURE shut = ReadPng(Frame(shown.frames, open + 350));
    ASSERT_FALSE(shut.Empty());
    for (const RGB& sky : PLACE_SKIES)
        EXPECT_LT(Share(shut, sky, PICTURE_BOX), 0.01);
    EXPECT_GT(Share(shut, PADLOCK, IconBox(1)), 0.2);

    // The opened pack is viewed in the record; the other is not.
    const std::string record = ReadFile(RecordFile(disc));
    ASSERT_EQ(record.size(), PADDED_SIZE) << "written again into its content";
    EXPECT_EQ(Checksum(record), Word(record, CHECKSUM_AT));
    EXPECT_EQ(record[CONTENT_VIEWED_AT], 1);
    EXPECT_EQ(record[CONTENT_VIEWED_AT + 1], 0);
    EXPECT_EQ(int32_t(Word(record, ACCUMULATED_SCORE_AT)), 12000);
}

TEST(SampleDiscBonus, TheTutorialScreenShowsThePictureOfItsPuzzleType)
{
    // The demo's menu and lobby start a match whose first puzzle is a media puzzle: the rotation's position in
    // the record picks its type. Two runs at two positions show two types' tutorials.
    const std::multimap<int, std::string> events = DemoEvents(1000);
    ASSERT_GT(events.size(), 10u);
    std::vector<std::string> seen;
    for (int richIndex : {0, 1})
    {
        TESTDISC disc;
        CopySampleDisc(disc.Root());
        SaveRecord(disc, {0, richIndex, 0});
        if (HasFatalFailure())
            return;
        const SHOWN shown = RunCaptured(disc, events, 1000, 50);
        const std::string& output = shown.run.m_output;
        ASSERT_EQ(shown.run.m_exitCode, 0) << Tail(output);
        const std::string mark = "Tutorial picture: hud/tutorial/";
        const size_t at = output.find(mark);
        ASSERT_NE(at, std::string::npos) << Tail(output);
        const std::string code = output.substr(at + mark.size(), output.find('\n', at) - at - mark.size());
        ASSERT_TRUE(TUTORIAL_GROUNDS.count(code)) << code;
        seen.push_back(code);
        // The tutorial's frames show its picture's ground, and no other type's.
        int tutorialFrames = 0;
        for (int frame = 50; frame <= 1000; frame += 50)
        {
            const PICTURE screen = ReadPng(Frame(shown.frames, frame));
            ASSERT_FALSE(screen.Empty()) << frame;
            if (Share(screen, TUTORIAL_GROUNDS.at(code), TUTORIAL_BOX) < 0.3)
                continue;
            ++tutorialFrames;
            for (const auto& [other, ground] : TUTORIAL_GROUNDS)
            {
                if (other == code)
                    continue;
                EXPECT_LT(Share(screen, ground, TUTORIAL_BOX), 0.05) << other << " at frame " << frame;
            }
        }
        EXPECT_GE(tutorialFrames, 2) << code << ": the tutorial shows for four seconds";
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], seen[1]) << "the rotation gave the same type twice";
}
