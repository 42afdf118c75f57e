// The sample disc's widget screen, end to end and headless: the directions and A open it from the first
// screen, the frames show each kind of widget where its slot puts it (the progress bar filling, the actor
// view's crate, the resource view's box), Left and Right on the focused scroll bar move its scroller and
// scroll the credits' rich text while the bar keeps its background, the directions reach its buttons, its
// Back button and B return to the first screen, and the same run gives the same frames; the first screen's
// lines from named strings in each of the five languages. The runs draw no map, so that what the frames show
// is the GUI's.
#include <gtest/gtest.h>

#include <filesystem>

#include "DiscFrames.h"
#include "app/MoonvaleRun.h"
#include "app/Pictures.h"

namespace
{
// The frames are 640 x 456: GUI x times 640, GUI y times 456. A slot's centre is its position plus (0.5, 0.5).
constexpr int W = 640, H = 456;
int X(float gui)
{
    return static_cast<int>(gui * W);
}
int Y(float gui)
{
    return static_cast<int>(gui * H);
}

const uint32_t WHITE = ShownColour(255, 255, 255);
const uint32_t GREEN = ShownColour(40, 200, 40);
const uint32_t BLUE = ShownColour(40, 40, 200);
const uint32_t YELLOW = ShownColour(200, 200, 40);
// The scene-free rendering script's clear.
const uint32_t BACKGROUND = ShownColour(40, 72, 136);

// The pixels in [x0, x1) x [y0, y1) that satisfy the test.
template <class TEST> int Count(const PICTURE& frame, int x0, int y0, int x1, int y1, TEST test)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += test(frame.At(x, y)) ? 1 : 0;
    return count;
}
int Whites(const PICTURE& frame, int x0, int y0, int x1, int y1)
{
    return Count(frame, x0, y0, x1, y1, [](uint32_t c) { return Near(c, WHITE, 40); });
}

// The Init screen shows at about frame 400. The game's GUI keeps the remotes' pointers off outside the Home
// menu, so the directions move the focus: Down at 440 takes it from the left picture to the "Widgets" button
// below it (GUI (0.3, 0.93)), and A clicks it at 470. On the widget screen the focus starts on its first
// clickable, the edit box (GUI (0.25, 0.54)): Down at 690 takes it to the scroll bar (0.33, 0.67), where
// Right at 710 and 730 steps the bar up to 2 and Left at 760 back to 1, each step scrolling the credits by a
// tenth of their height; Down at 780 takes the focus to the "Refill" button below (0.25, 0.91), which A
// clicks at 810; Right at 830 takes it along the row to "Back" (0.85, 0.91), which A clicks at 860, back to
// the first screen. There Down at 940 and A at 970 open the widget screen again, and B at 1010 goes back
// through the screen's key binding.
const char* INPUT = "440 1 press down\n"
                    "442 1 release down\n"
                    "470 1 press A\n"
                    "471 1 release A\n"
                    "690 1 press down\n"
                    "692 1 release down\n"
                    "710 1 press right\n"
                    "712 1 release right\n"
                    "730 1 press right\n"
                    "732 1 release right\n"
                    "760 1 press left\n"
                    "762 1 release left\n"
                    "780 1 press down\n"
                    "782 1 release down\n"
                    "810 1 press A\n"
                    "811 1 release A\n"
                    "830 1 press right\n"
                    "832 1 release right\n"
                    "860 1 press A\n"
                    "861 1 release A\n"
                    "940 1 press down\n"
                    "942 1 release down\n"
                    "970 1 press A\n"
                    "971 1 release A\n"
                    "1010 1 press B\n"
                    "1011 1 release B\n";
// The widget screen's frames checked for sameness across two runs end here; the run goes on to LAST_FRAME.
constexpr int SAME_UNTIL = 780;
constexpr int LAST_FRAME = 1080;

// A copy of the sample disc whose first script shows the Init screen over no map.
void SceneFreeDisc(TESTDISC& disc)
{
    CopySampleDisc(disc.Root());
    WriteSceneFreeScripts(disc);
    disc.Write("data/scripts/init.lua", "Log(\"Init: no map\")\ngui.Screen = \"Init\"\n");
}

MOONVALERUN RunDisc(TESTDISC& disc, const std::string& folder, int frames, const char* input,
                const char* language = "english")
{
    return RunMoonvale(disc, {"--frames", std::to_string(frames), "--capture", folder, "--capture-every", "10",
                              "--log", "log", "--language", language, "--input", WriteBootSkipInput(disc, input)});
}

// The progress bar's green fill on its middle row: the bar is 0.44 wide from GUI x 0.03.
int FillWidth(const PICTURE& frame)
{
    return Count(frame, X(0.03f), Y(0.79f), X(0.47f), Y(0.79f) + 1, [](uint32_t c) { return Near(c, GREEN, 30); });
}

// The scroll bar (centre GUI (0.33, 0.67), 0.28 wide; its parts sized in the control's square, 0.75 of its
// height to a unit of width): arrows 0.75 x 0.12 = 0.09 wide at the ends, the scroller 0.75 x 0.15 = 0.1125
// wide travelling between them, its centre from -0.5 + 0.09 + 0.1125 / 2 = -0.35375 to 0.35375 over the
// range 0 to 10. The scroller's centre at `value`, in GUI x.
float ScrollerX(float value)
{
    return 0.33f + 0.28f * (-0.35375f + 0.7075f * value / 10.0f);
}

// The credits' rich text (centre GUI (0.91, 0.54), 0.16 x 0.2): the top row of its light blue line ("Music by
// the night owls"), or -1 where the box shows none of it.
const uint32_t CREDITS_BLUE = ShownColour(120, 200, 255);
int BlueLineTop(const PICTURE& frame)
{
    auto blue = [](uint32_t c) { return Near(c, CREDITS_BLUE, 30); };
    for (int y = Y(0.44f); y < Y(0.64f); ++y)
        if (Count(frame, X(0.83f), y, X(0.99f), y + 1, blue) > 0)
            return y;
    return -1;
}
int CreditsTitleInk(const PICTURE& frame)
{
    return Count(frame, X(0.83f), Y(0.44f), X(0.99f), Y(0.64f),
                 [](uint32_t c) { return Near(c, ShownColour(255, 210, 80), 30); });
}
} // namespace

TEST(GuiWidgetScreen, TheDirectionsAndAOpenTheWidgetScreenWhichShowsEachKind)
{
    TESTDISC disc;
    SceneFreeDisc(disc);
    const std::string folder = disc.Root() + "-widget-frames";
    MOONVALERUN run = RunDisc(disc, folder, LAST_FRAME, INPUT);
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_EQ(
        FirstOutOfOrder(run.m_output, {"Init screen shown", "widgets button clicked", "Widgets screen shown",
                                       "refill button clicked", "back button clicked", "Init screen shown",
                                       "widgets button clicked", "Widgets screen shown",
                                       "B: back to the first screen", "Init screen shown"}),
        "")
        << run.m_output;
    EXPECT_EQ(run.m_output.find("GXCallDisplayList"), std::string::npos) << run.m_output;

    const PICTURE before = ReadPng(FramePath(folder, 430));
    const PICTURE pointed = ReadPng(FramePath(folder, 460));
    const PICTURE early = ReadPng(FramePath(folder, 540));
    const PICTURE later = ReadPng(FramePath(folder, 590));
    const PICTURE full = ReadPng(FramePath(folder, 680));
    ASSERT_FALSE(before.Empty() || pointed.Empty() || early.Empty() || later.Empty() || full.Empty());

    // The first screen's button (GUI x 0.2 to 0.4) swaps its blue background for the yellow rollover once it
    // has the focus (read left of its text).
    EXPECT_TRUE(Near(before.At(X(0.215f), Y(0.93f)), BLUE)) << std::hex << before.At(X(0.215f), Y(0.93f));
    EXPECT_TRUE(Near(pointed.At(X(0.215f), Y(0.93f)), YELLOW)) << std::hex << pointed.At(X(0.215f), Y(0.93f));

    // Labels: three in one box (GUI x 0.04 to 0.46, y 0.15 to 0.33), "Left, top" in its top-left corner,
    // "Right, bottom" in its bottom-right one, the yellow "Centred" between; the opposite corners hold no ink.
    EXPECT_GT(Whites(early, X(0.04f), Y(0.15f), X(0.2f), Y(0.21f)), 40);
    EXPECT_EQ(Whites(early, X(0.3f), Y(0.15f), X(0.46f), Y(0.21f)), 0);
    EXPECT_GT(Whites(early, X(0.3f), Y(0.27f), X(0.46f), Y(0.33f)), 40);
    EXPECT_EQ(Whites(early, X(0.04f), Y(0.27f), X(0.2f), Y(0.33f)), 0);
    EXPECT_GT(Count(early, X(0.18f), Y(0.21f), X(0.32f), Y(0.27f),
                    [](uint32_t c) { return Near(c, ShownColour(255, 230, 120), 40); }),
              20);
    // The edit box (centre GUI (0.25, 0.54)) shows the value its screen's script gave it.
    EXPECT_GT(Whites(early, X(0.15f), Y(0.52f), X(0.35f), Y(0.56f)), 40);
    // The picture (centre GUI (0.1, 0.67)) is the blue swatch.
    EXPECT_TRUE(Near(early.At(X(0.1f), Y(0.67f)), BLUE)) << std::hex << early.At(X(0.1f), Y(0.67f));
    // The scroll bar (centre GUI (0.33, 0.67), 0.28 wide): blue arrows at both ends, the yellow scroller at
    // the minimum next to the left one.
    EXPECT_TRUE(Near(early.At(X(0.205f), Y(0.67f)), BLUE));
    EXPECT_TRUE(Near(early.At(X(0.455f), Y(0.67f)), BLUE));
    EXPECT_TRUE(Near(early.At(X(0.235f), Y(0.67f)), YELLOW)) << std::hex << early.At(X(0.235f), Y(0.67f));

    // The tween fills the bar from 0 to 100 in 3 s (180 frames) from the screen's first step: 50 frames later
    // the fill is 50 / 180 of the bar's 0.44 wider; once the 3 s are over it grows no more and spans the bar
    // but for the fill picture's soft white ends.
    const int bar = X(0.47f) - X(0.03f);
    EXPECT_GT(FillWidth(early), 0);
    EXPECT_NEAR(FillWidth(later) - FillWidth(early), bar * 50 / 180, 6);
    EXPECT_EQ(FillWidth(full), FillWidth(ReadPng(FramePath(folder, 660))));
    EXPECT_GE(FillWidth(full), bar * 9 / 10);

    // The actor view (centre GUI (0.75, 0.28), 0.3 square) shows the crate unlit and untextured: its file's
    // vertices and materials are white and its vertex format has no normals. The crate is a cube of side
    // 0.3 x 1.75 = 0.525 centred 3 in front of the GUI's camera (a horizontal field of view of 60 degrees:
    // the frame's 228 half rows span 3 x 0.75 x tan 30 = 1.3 units there, 175.5 rows a unit). However it
    // turns, it covers the disc of its inscribed sphere, radius 0.2625 x 175.5 = 46 rows (6,600 pixels), and
    // stays within its outer sphere's, radius 0.4547 / sqrt(9 - 0.4547^2) x 3 x 175.5 = 81 rows (85 columns
    // in the frame's wider columns): the corners of the view, 96 columns and 68 rows from its centre, show
    // the clear.
    const int crateX = X(0.75f), crateY = Y(0.28f);
    EXPECT_TRUE(Near(early.At(crateX, crateY), WHITE, 20)) << std::hex << early.At(crateX, crateY);
    EXPECT_GT(Whites(early, crateX - 90, crateY - 90, crateX + 90, crateY + 90), 6000);
    for (auto [x, y] : {std::pair{X(0.6f), Y(0.13f)}, std::pair{X(0.9f) - 1, Y(0.13f)},
                        std::pair{X(0.6f), Y(0.43f)}, std::pair{X(0.9f) - 1, Y(0.43f)}})
        EXPECT_TRUE(Near(early.At(x, y), BACKGROUND)) << x << "," << y << " " << std::hex << early.At(x, y);

    // The resource view's glowing box (centre GUI (0.75, 0.54)).
    EXPECT_GT(Count(early, X(0.7f), Y(0.48f), X(0.8f), Y(0.6f),
                    [](uint32_t c) { return (c >> 16 & 255) > 150 && (c >> 8 & 255) > 90 && (c & 255) < 110; }),
              300);
    // The back button (centre GUI (0.85, 0.91)) shows its blue background, the refill button (centre GUI
    // (0.25, 0.91), 0.2 wide) its green one (both read left of their texts).
    EXPECT_TRUE(Near(early.At(X(0.77f), Y(0.91f)), BLUE)) << std::hex << early.At(X(0.77f), Y(0.91f));
    EXPECT_TRUE(Near(early.At(X(0.165f), Y(0.91f)), GREEN)) << std::hex << early.At(X(0.165f), Y(0.91f));

    // Down gives the scroll bar the focus: the edit box's red roll-over goes, the bar keeps its gold and blue
    // checker background (its template has no roll-over background) right of the scroller, and its steps
    // move the scroller to where its value puts it and scroll the credits. Before the steps the credits show
    // their gold title and the light blue line at their bottom; each step of a tenth of their height moves
    // the line up by the same rows, and two steps take the title out of the box.
    const PICTURE focused = ReadPng(FramePath(folder, 700));
    const PICTURE upOne = ReadPng(FramePath(folder, 720));
    const PICTURE upTwo = ReadPng(FramePath(folder, 750));
    const PICTURE downOne = ReadPng(FramePath(folder, 770));
    ASSERT_FALSE(focused.Empty() || upOne.Empty() || upTwo.Empty() || downOne.Empty());
    const uint32_t RED = ShownColour(200, 40, 40);
    EXPECT_TRUE(Near(full.At(X(0.05f), Y(0.54f)), RED)) << std::hex << full.At(X(0.05f), Y(0.54f));
    EXPECT_FALSE(Near(focused.At(X(0.05f), Y(0.54f)), RED)) << std::hex << focused.At(X(0.05f), Y(0.54f));
    for (const PICTURE* frame : {&full, &focused, &upOne, &upTwo, &downOne})
    {
        auto checker = [&](uint32_t colour)
        {
            return Count(*frame, X(0.3f), Y(0.66f), X(0.44f), Y(0.68f),
                         [&](uint32_t c) { return Near(c, colour, 20); });
        };
        EXPECT_GT(checker(ShownColour(230, 200, 40)), 100);
        EXPECT_GT(checker(ShownColour(40, 60, 170)), 100);
    }
    for (auto [frame, value] :
         {std::pair{&focused, 0}, std::pair{&upOne, 1}, std::pair{&upTwo, 2}, std::pair{&downOne, 1}})
    {
        EXPECT_TRUE(Near(frame->At(X(ScrollerX(value)), Y(0.67f)), YELLOW))
            << value << " " << std::hex << frame->At(X(ScrollerX(value)), Y(0.67f));
        for (int other = 0; other <= 3; ++other)
        {
            if (other != value)
            {
                EXPECT_FALSE(Near(frame->At(X(ScrollerX(other)), Y(0.67f)), YELLOW)) << value << " " << other;
            }
        }
    }
    EXPECT_GT(CreditsTitleInk(focused), 10);
    EXPECT_EQ(CreditsTitleInk(upTwo), 0);
    const int top = BlueLineTop(focused), oneStep = BlueLineTop(upOne), twoSteps = BlueLineTop(upTwo);
    ASSERT_GE(top, Y(0.54f)) << "the light blue line in the lower half of the box";
    ASSERT_GE(twoSteps, Y(0.44f));
    EXPECT_GT(top - oneStep, 10);
    EXPECT_NEAR(oneStep - twoSteps, top - oneStep, 2);
    EXPECT_EQ(BlueLineTop(downOne), oneStep);
    for (int y = Y(0.44f); y < Y(0.64f); ++y)
        for (int x = X(0.83f); x < X(0.99f); ++x)
            ASSERT_EQ(downOne.At(x, y), upOne.At(x, y)) << "a step back shows the credits as the step up did";

    // The directions reach the buttons: Refill in its yellow rollover once Down has gone past the scroll bar,
    // then Back once Right has gone along the row, Refill green again.
    const PICTURE onRefill = ReadPng(FramePath(folder, 800));
    const PICTURE onBack = ReadPng(FramePath(folder, 850));
    ASSERT_FALSE(onRefill.Empty() || onBack.Empty());
    EXPECT_TRUE(Near(full.At(X(0.165f), Y(0.91f)), GREEN)) << std::hex << full.At(X(0.165f), Y(0.91f));
    EXPECT_TRUE(Near(onRefill.At(X(0.165f), Y(0.91f)), YELLOW))
        << std::hex << onRefill.At(X(0.165f), Y(0.91f));
    EXPECT_TRUE(Near(onRefill.At(X(0.77f), Y(0.91f)), BLUE)) << std::hex << onRefill.At(X(0.77f), Y(0.91f));
    EXPECT_TRUE(Near(onBack.At(X(0.77f), Y(0.91f)), YELLOW)) << std::hex << onBack.At(X(0.77f), Y(0.91f));
    EXPECT_TRUE(Near(onBack.At(X(0.165f), Y(0.91f)), GREEN)) << std::hex << onBack.At(X(0.165f), Y(0.91f));

    // Back and B each show the first screen again, once its fade from black is over (1 s): where the widget
    // screen has the green refill button, the first screen has its blue "Widgets" button, and no crate right
    // of its lines (which end by GUI x 0.77) above its right picture (which starts at GUI y 0.335).
    for (int frame : {930, 1080})
    {
        const PICTURE first = ReadPng(FramePath(folder, frame));
        ASSERT_FALSE(first.Empty()) << frame;
        EXPECT_TRUE(Near(first.At(X(0.215f), Y(0.93f)), BLUE))
            << frame << " " << std::hex << first.At(X(0.215f), Y(0.93f));
        EXPECT_EQ(Whites(first, X(0.79f), crateY - 40, X(0.85f), crateY + 20), 0) << frame;
    }

    // The same run again gives the same frames.
    const std::string again = disc.Root() + "-widget-frames-again";
    MOONVALERUN second = RunDisc(disc, again, SAME_UNTIL, INPUT);
    ASSERT_EQ(second.m_exitCode, 0);
    for (int frame = 420; frame <= SAME_UNTIL; frame += 10)
        EXPECT_EQ(Bytes(FramePath(folder, frame)), Bytes(FramePath(again, frame))) << frame;
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(again);
}

TEST(GuiWidgetScreen, TheFirstScreenShowsItsLinesInEachLanguage)
{
    TESTDISC disc;
    SceneFreeDisc(disc);
    const char* languages[] = {"english", "french", "spanish", "german", "italian"};
    std::vector<PICTURE> frames;
    for (const char* language : languages)
    {
        const std::string folder = disc.Root() + "-" + language;
        MOONVALERUN run = RunDisc(disc, folder, 430, "", language);
        ASSERT_EQ(run.m_exitCode, 0) << language << run.m_output;
        EXPECT_EQ(run.m_output.find("[Not Found]"), std::string::npos) << language;
        frames.push_back(ReadPng(FramePath(folder, 430)));
        ASSERT_FALSE(frames.back().Empty()) << language;
        std::filesystem::remove_all(folder);
    }
    // Each line (the title at GUI y 0.08, the body at 0.15, the letters in both fonts at 0.22 and 0.275) holds
    // ink in every language and differs from every other language's.
    const float rows[] = {0.08f, 0.15f, 0.22f, 0.275f};
    for (float row : rows)
        for (size_t a = 0; a < frames.size(); ++a)
        {
            EXPECT_GT(Count(frames[a], X(0.05f), Y(row - 0.025f), X(0.95f), Y(row + 0.025f),
                            [](uint32_t c) { return (c >> 8 & 255) > 180; }),
                      50)
                << languages[a] << " " << row;
            for (size_t b = a + 1; b < frames.size(); ++b)
            {
                int differing = 0;
                for (int y = Y(row - 0.025f); y < Y(row + 0.025f); ++y)
                    for (int x = X(0.05f); x < X(0.95f); ++x)
                        differing += frames[a].At(x, y) != frames[b].At(x, y);
                EXPECT_GT(differing, 0) << languages[a] << " and " << languages[b] << " at " << row;
            }
        }
}
