// The question screen as a player reads it, end to end on a copy of the sample disc whose first puzzle is of
// the type under test (a save record's media rotation picks it): Who Am I's three clues show in the middle
// box as lines of text, each as wide as the body font draws the answers around it; a right buzz-in's verdict
// stays on the buzzer's panel, in the right answer's colour, through the feedback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SampleDiscRun.h"
#include "app/MoonvaleRun.h"
#include "app/Pictures.h"

using namespace samplediscrun;

namespace
{
std::string Tail(const std::string& output)
{
    return output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
}

// The text of the log line that starts with `mark`, cut at " | " (empty when there is no such line).
std::vector<std::string> LoggedParts(const std::string& output, const std::string& mark)
{
    std::vector<std::string> parts;
    const size_t at = output.find(mark);
    if (at == std::string::npos)
        return parts;
    const std::string line = output.substr(at + mark.size(), output.find('\n', at) - at - mark.size());
    for (size_t from = 0;;)
    {
        const size_t bar = line.find(" | ", from);
        parts.push_back(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos)
            return parts;
        from = bar + 3;
    }
}

// The body font's glyphs as its character file gives them (pixels of the font's own size): the ink's offset
// and width and the advance.
struct GLYPH
{
    int m_xOffset = 0, m_width = 0, m_xAdvance = 0;
};

std::map<int, GLYPH> BodyFontGlyphs()
{
    std::map<int, GLYPH> glyphs;
    std::ifstream file(std::string(KORVAN_SAMPLE_DISC) + "/data/fonts/body.fnt");
    for (std::string line; std::getline(file, line);)
    {
        if (line.rfind("char ", 0) != 0)
            continue;
        std::map<std::string, int> values;
        std::istringstream words(line.substr(5));
        for (std::string word; words >> word;)
        {
            const size_t equals = word.find('=');
            if (equals != std::string::npos)
                values[word.substr(0, equals)] = std::stoi(word.substr(equals + 1));
        }
        glyphs[values["id"]] = {values["xoffset"], values["width"], values["xadvance"]};
    }
    return glyphs;
}

// How wide a line's ink is in the font's pixels: from the first glyph's ink to the last's, the pen moving by
// the advances (the engine's text has no kerning).
int InkWidth(const std::map<int, GLYPH>& glyphs, const std::string& text)
{
    int pen = 0, left = 1 << 30, right = -(1 << 30);
    for (unsigned char c : text)
    {
        const auto found = glyphs.find(c);
        if (found == glyphs.end())
            continue;
        const GLYPH& glyph = found->second;
        if (c != ' ' && glyph.m_width > 0)
        {
            left = std::min(left, pen + glyph.m_xOffset);
            right = std::max(right, pen + glyph.m_xOffset + glyph.m_width);
        }
        pen += glyph.m_xAdvance;
    }
    return right > left ? right - left : 0;
}

// The light text's pixels (the labels' 236, 236, 240) over the screen's dark ground and the answers' boxes.
bool Ink(uint32_t pixel)
{
    return (pixel >> 16 & 255) > 150 && (pixel >> 8 & 255) > 150 && (pixel & 255) > 150;
}

struct BAND
{
    int m_top, m_bottom, m_left, m_right;
};

// The lines of text in a box of the frame (pixels): runs of rows holding ink, with the ink's left and right
// end.
std::vector<BAND> Lines(const PICTURE& picture, int left, int top, int right, int bottom)
{
    std::vector<BAND> bands;
    bool inBand = false;
    for (int y = top; y < bottom; ++y)
    {
        int first = -1, last = -1;
        for (int x = left; x < right; ++x)
            if (Ink(picture.At(x, y)))
            {
                first = first < 0 ? x : first;
                last = x;
            }
        if (first < 0)
        {
            inBand = false;
            continue;
        }
        if (!inBand)
            bands.push_back({y, y, first, last});
        BAND& band = bands.back();
        band.m_bottom = y;
        band.m_left = std::min(band.m_left, first);
        band.m_right = std::max(band.m_right, last);
        inBand = true;
    }
    return bands;
}

// A control's box on the 640 x 456 frame from its place in the question screen's group (centre relative to
// the screen's centre, sizes as fractions of the screen).
void Box(double x, double y, double width, double height, int box[4])
{
    box[0] = int(320.0 + (x - width / 2) * 640.0);
    box[1] = int(228.0 + (y - height / 2) * 456.0);
    box[2] = int(320.0 + (x + width / 2) * 640.0);
    box[3] = int(228.0 + (y + height / 2) * 456.0);
}
} // namespace

// Nobody buzzes: the question stays on screen with its clues. Each clue is one line of the middle box (every
// English clue fits its width), and its ink is as wide for its glyphs as the answers' ink is for theirs.
TEST(SampleDiscQuestionScreen, WhoAmIsCluesShowAsLinesAsWideAsTheAnswers)
{
    constexpr int SHOWN_AT = 1300;
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    PutInMyPlaysPlace(disc, "puzzle_whoa");
    SaveRecord(disc, {0, RICH_INDEX_OF_MY_PLAY, 0});
    if (HasFatalFailure())
        return;
    // The demo's menu and lobby: the match starts at frame 660, and nobody presses anything after.
    disc.Write("clues.txt", InputFile(DemoEvents(670)));
    const std::string folder = disc.Root() + "/frames";
    std::filesystem::create_directories(folder);
    const MOONVALERUN run = RunMoonvale(
        disc, {"--input", disc.Root() + "/clues.txt", "--frames", std::to_string(SHOWN_AT), "--log", "log",
               "--mute", "--capture", folder, "--capture-every", std::to_string(SHOWN_AT)});
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << Tail(output);
    ASSERT_EQ(FirstOutOfOrder(output, {"Question shown: Who Am I", "Answers shown", "Clues shown"}), "")
        << Tail(output);
    const std::vector<std::string> clues = LoggedParts(output, "Clues shown: ");
    const std::vector<std::string> answers = LoggedParts(output, "Answers shown: ");
    ASSERT_EQ(clues.size(), 3u);
    ASSERT_EQ(answers.size(), 4u);
    const PICTURE picture = ReadPng(FramePath(folder, SHOWN_AT));
    ASSERT_FALSE(picture.Empty());
    const std::map<int, GLYPH> glyphs = BodyFontGlyphs();
    ASSERT_FALSE(glyphs.empty());

    // The answers' text: frame pixels to the font's pixels (the four answers' boxes in label order).
    const double answerPlaces[4][4] = {
        {0, -0.17, 0.44, 0.1}, {0.33, 0.03, 0.3, 0.14}, {-0.33, 0.03, 0.3, 0.14}, {0, 0.23, 0.44, 0.1}};
    double answerScale = 0.0;
    int answerHeight = 0;
    for (int i = 0; i < 4; ++i)
    {
        int box[4];
        Box(answerPlaces[i][0], answerPlaces[i][1], answerPlaces[i][2], answerPlaces[i][3], box);
        const std::vector<BAND> lines = Lines(picture, box[0], box[1], box[2], box[3]);
        ASSERT_EQ(lines.size(), 1u) << answers[i];
        answerScale += double(lines[0].m_right + 1 - lines[0].m_left) / InkWidth(glyphs, answers[i]) / 4.0;
        answerHeight = std::max(answerHeight, lines[0].m_bottom + 1 - lines[0].m_top);
    }

    // The clue box (centre (0, 0.03), 0.3 x 0.28): a line for each clue, in their order.
    int box[4];
    Box(0.0, 0.03, 0.3, 0.28, box);
    const std::vector<BAND> lines = Lines(picture, box[0], box[1], box[2], box[3]);
    ASSERT_EQ(lines.size(), clues.size());
    for (size_t i = 0; i < clues.size(); ++i)
    {
        const double scale = double(lines[i].m_right + 1 - lines[i].m_left) / InkWidth(glyphs, clues[i]);
        std::printf("clue \"%s\": %d px wide, %.3f frame pixels a font pixel (the answers %.3f)\n",
                    clues[i].c_str(), lines[i].m_right + 1 - lines[i].m_left, scale, answerScale);
        EXPECT_NEAR(scale, answerScale, 0.06 * answerScale) << clues[i];
        EXPECT_LE(lines[i].m_bottom + 1 - lines[i].m_top, answerHeight + 6) << clues[i] << ": one line";
    }
}

// A first run learns where the Silhouette question's right answer was dealt (the deal is the same on every
// run of the same input up to it); the second buzzes in with remote 1 at frame 1300 and presses that
// direction 100 frames later (an answer counts from 0.9 s after the buzz panel's 0.4 s). "Correct!" is the
// last line the panel shows before the next puzzle's tutorial, and the feedback's frames show the panel in
// the right answer's colour with its text unchanged.
TEST(SampleDiscQuestionScreen, ARightBuzzInKeepsItsVerdictOnThePanelThroughTheFeedback)
{
    constexpr int BUZZ_AT = 1300, ANSWER_AT = 1400, FRAMES = 1900, EVERY = 10;
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    SaveRecord(disc, {0, RICH_INDEX_OF_SILHOUETTE, 0});
    if (HasFatalFailure())
        return;
    std::multimap<int, std::string> events = DemoEvents(670);
    disc.Write("deal.txt", InputFile(events));
    const MOONVALERUN deal = RunMoonvale(disc, {"--input", disc.Root() + "/deal.txt", "--frames",
                                                std::to_string(BUZZ_AT - 100), "--log", "log", "--mute"});
    ASSERT_EQ(deal.m_exitCode, 0) << Tail(deal.m_output);
    ASSERT_EQ(FirstOutOfOrder(deal.m_output, {"Question shown: Silhouette", "Answers shown", "Right answer"}),
              "")
        << Tail(deal.m_output);
    const std::vector<std::string> answers = LoggedParts(deal.m_output, "Answers shown: ");
    const std::vector<std::string> right = LoggedParts(deal.m_output, "Right answer: ");
    ASSERT_EQ(answers.size(), 4u);
    ASSERT_EQ(right.size(), 1u);
    const auto dealt = std::find(answers.begin(), answers.end(), right[0]);
    ASSERT_NE(dealt, answers.end()) << right[0];
    // The answers' labels in order sit on Up, Right, Left and Down.
    const char* const DIRECTIONS[] = {"up", "right", "left", "down"};
    const std::string direction = DIRECTIONS[dealt - answers.begin()];

    events.emplace(BUZZ_AT, "1 shake 6");
    Press(events, ANSWER_AT, direction);
    disc.Write("buzz.txt", InputFile(events));
    const std::string folder = disc.Root() + "/frames";
    std::filesystem::create_directories(folder);
    const MOONVALERUN run =
        RunMoonvale(disc, {"--input", disc.Root() + "/buzz.txt", "--frames", std::to_string(FRAMES), "--log",
                           "log", "--mute", "--capture", folder, "--capture-every", std::to_string(EVERY)});
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << Tail(output);
    ASSERT_EQ(FirstOutOfOrder(output, {"Question shown: Silhouette", "Buzz in: player 1",
                                       "Response: player 0", "Panel: player 1: Correct!",
                                       "Scores: player 0 right", "Tutorial shown: Text"}),
              "")
        << Tail(output);
    const size_t tutorial = output.find("Tutorial shown: Text");
    const size_t lastMark = output.rfind("Panel: player 1: ", tutorial);
    EXPECT_EQ(output.substr(lastMark, output.find('\n', lastMark) - lastMark), "Panel: player 1: Correct!");

    // Remote 1's panel on the question screen (centre (-0.36, 0.44), 0.23 x 0.12) and its mark (right of the
    // score: centre (0.27, 0.22), 0.43 x 0.42 of the panel).
    int panel[4], mark[4];
    Box(-0.36, 0.44, 0.23, 0.12, panel);
    Box(-0.36 + 0.27 * 0.23, 0.44 + 0.22 * 0.12, 0.43 * 0.23, 0.42 * 0.12, mark);
    const uint32_t RIGHT = ShownColour(44, 168, 76);
    auto near = [](uint32_t a, uint32_t b)
    {
        for (int shift : {16, 8, 0})
            if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 12)
                return false;
        return true;
    };
    std::vector<uint32_t> shownMark;
    int rightFrames = 0;
    for (int frame = ANSWER_AT + EVERY; frame <= FRAMES; frame += EVERY)
    {
        const PICTURE picture = ReadPng(FramePath(folder, frame));
        ASSERT_FALSE(picture.Empty()) << frame;
        // The panel's ground left of the score (its stripe and score aside).
        if (!near(picture.At(panel[0] + 12, panel[1] + 4), RIGHT) ||
            !near(picture.At(panel[2] - 4, panel[1] + 4), RIGHT))
            continue;
        ++rightFrames;
        std::vector<uint32_t> pixels;
        int ink = 0;
        for (int y = mark[1]; y < mark[3]; ++y)
            for (int x = mark[0]; x < mark[2]; ++x)
            {
                pixels.push_back(picture.At(x, y));
                ink += Ink(picture.At(x, y));
            }
        EXPECT_GT(ink, 20) << "frame " << frame << ": the verdict's text";
        if (shownMark.empty())
            shownMark = pixels;
        EXPECT_EQ(pixels, shownMark) << "frame " << frame << ": the verdict changed";
    }
    // The feedback shows the right answer and the scores for some seconds.
    EXPECT_GE(rightFrames, 2 * 60 / EVERY);
}
