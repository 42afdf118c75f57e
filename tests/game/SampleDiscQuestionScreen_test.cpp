// The question screen as a player reads it, end to end on a copy of the sample disc whose first puzzle is of
// the type under test (a save record's media rotation picks it): Who Am I's three clues show in the middle
// box as lines of text, each as wide as the body font draws the answers around it, also while a buzzer
// answers; a right buzz-in's verdict stays on the buzzer's panel, in the right answer's colour, through the
// feedback, and the buzz-in panel leaves the film's picture and the answers in sight; a Quick Questions
// player's choice shows once every player has answered or the time is up. From the templates and the fonts'
// metrics: a sequence's names fit their boxes under the pictures in the five languages, and the buzz-in
// panel's box covers none of the question's content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SampleDiscRun.h"
#include "app/MoonvaleRun.h"
#include "app/Pictures.h"
#include "LanguageBank.h"
#include "MatchRecord.h"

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

// A font's glyphs as its character file gives them (pixels of the font's own size): the ink's offsets and
// extent and the advance; and the line height, the unit in which the text draws them.
struct GLYPH
{
    int m_xOffset = 0, m_yOffset = 0, m_width = 0, m_height = 0, m_xAdvance = 0;
};

struct FONT
{
    int m_lineHeight = 0;
    std::map<int, GLYPH> m_glyphs;
};

// The words of a character file's line ("key=value ...").
std::map<std::string, int> Values(const std::string& line)
{
    std::map<std::string, int> values;
    std::istringstream words(line);
    for (std::string word; words >> word;)
    {
        const size_t equals = word.find('=');
        if (equals != std::string::npos && word.find('"') == std::string::npos)
            values[word.substr(0, equals)] = std::stoi(word.substr(equals + 1));
    }
    return values;
}

FONT ReadFont(const std::string& discPath)
{
    FONT font;
    std::ifstream file(std::string(KORVAN_SAMPLE_DISC) + "/" + discPath);
    for (std::string line; std::getline(file, line);)
    {
        if (line.rfind("common ", 0) == 0)
            font.m_lineHeight = Values(line)["lineHeight"];
        if (line.rfind("char ", 0) != 0)
            continue;
        std::map<std::string, int> values = Values(line);
        font.m_glyphs[values["id"]] = {values["xoffset"], values["yoffset"], values["width"], values["height"],
                                       values["xadvance"]};
    }
    return font;
}

std::map<int, GLYPH> BodyFontGlyphs()
{
    return ReadFont("data/fonts/body.fnt").m_glyphs;
}

// How wide a line's ink is in the font's pixels: from the first glyph's ink to the last's, the pen moving by
// the advances (the engine's text has no kerning). A character the font lacks counts as missing.
int InkWidth(const std::map<int, GLYPH>& glyphs, const std::wstring& text, int* missing = nullptr)
{
    int pen = 0, left = 1 << 30, right = -(1 << 30);
    for (wchar_t c : text)
    {
        const auto found = glyphs.find(int(c));
        if (found == glyphs.end())
        {
            if (missing)
                ++*missing;
            continue;
        }
        const GLYPH& glyph = found->second;
        if (c != L' ' && glyph.m_width > 0)
        {
            left = std::min(left, pen + glyph.m_xOffset);
            right = std::max(right, pen + glyph.m_xOffset + glyph.m_width);
        }
        pen += glyph.m_xAdvance;
    }
    return right > left ? right - left : 0;
}

int InkWidth(const std::map<int, GLYPH>& glyphs, const std::string& ascii)
{
    return InkWidth(glyphs, std::wstring(ascii.begin(), ascii.end()));
}

// How tall a line's ink is in the font's pixels: from the highest glyph's top to the lowest glyph's bottom.
int InkHeight(const std::map<int, GLYPH>& glyphs, const std::wstring& text)
{
    int top = 1 << 30, bottom = -(1 << 30);
    for (wchar_t c : text)
    {
        const auto found = glyphs.find(int(c));
        if (found == glyphs.end() || found->second.m_height == 0)
            continue;
        top = std::min(top, found->second.m_yOffset);
        bottom = std::max(bottom, found->second.m_yOffset + found->second.m_height);
    }
    return bottom > top ? bottom - top : 0;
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

std::string DiscText(const std::string& path)
{
    std::ifstream in(std::string(KORVAN_SAMPLE_DISC) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The properties of the template `name` in a template file, by property name and index.
std::map<std::pair<std::string, int>, std::string> TemplateProperties(const std::string& file, const std::string& name)
{
    std::map<std::pair<std::string, int>, std::string> properties;
    const std::string text = DiscText(file);
    const size_t start = text.find("name=\"" + name + "\"");
    if (start == std::string::npos)
        return properties;
    const std::string body = text.substr(start, text.find("</object>", start) - start);
    const std::regex property("<p n=\"(\\w+)\"[^>]*?(?: i=\"(\\d+)\")?>([^<]*)</p>");
    for (auto p = std::sregex_iterator(body.begin(), body.end(), property); p != std::sregex_iterator(); ++p)
        properties[{(*p)[1], (*p)[2].matched ? std::stoi((*p)[2]) : 0}] = (*p)[3];
    return properties;
}

// A control's box in a group: its centre and size, relative to the group (the group's centre and size when
// `Within` has placed it on the screen: fractions of the screen, the centre relative to the screen's).
struct PLACE
{
    double m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    double Left() const { return m_x - m_width / 2; }
    double Right() const { return m_x + m_width / 2; }
    double Top() const { return m_y - m_height / 2; }
    double Bottom() const { return m_y + m_height / 2; }
    // The box of a control placed at `inner` in this one.
    PLACE Within(const PLACE& inner) const
    {
        return {m_x + inner.m_x * m_width, m_y + inner.m_y * m_height, inner.m_width * m_width,
                inner.m_height * m_height};
    }
    bool Overlaps(const PLACE& other) const
    {
        return Left() < other.Right() && other.Left() < Right() && Top() < other.Bottom() &&
               other.Top() < Bottom();
    }
};

std::pair<double, double> Pair(const std::string& text)
{
    std::istringstream numbers(text);
    double a = 0, b = 0;
    numbers >> a >> b;
    return {a, b};
}

// The controls of a group template by name: their template and their box in the group.
std::map<std::string, std::pair<std::string, PLACE>> GroupControls(const std::string& group)
{
    std::map<std::string, std::pair<std::string, PLACE>> controls;
    const auto properties = TemplateProperties("data/templates/guigroup.kxr", group);
    for (const auto& [key, value] : properties)
    {
        if (key.first != "ControlName")
            continue;
        const auto at = [&](const char* what) {
            const auto found = properties.find({what, key.second});
            return found == properties.end() ? std::string() : found->second;
        };
        const auto [x, y] = Pair(at("ControlPos"));
        const auto [width, height] = Pair(at("ControlSize"));
        controls[value] = {at("Control"), {x, y, width, height}};
    }
    return controls;
}
} // namespace

// The question stays on screen with its clues, before a buzz and while the buzzer answers (remote 1 shakes at
// frame 1300; the panel is up 0.4 s later). Each clue is one line of the middle box (every English clue fits
// its width), and its ink is as wide for its glyphs as the answers' ink is for theirs; with the panel up, the
// four answers and the three clues read the same, and the panel shows who buzzed.
TEST(SampleDiscQuestionScreen, WhoAmIsCluesShowAsLinesAsWideAsTheAnswersAlsoWhileABuzzerAnswers)
{
    constexpr int BUZZ_AT = 1300, SHOWN_AT = 1290, PANEL_AT = 1360;
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    PutInMyPlaysPlace(disc, "puzzle_whoa");
    SaveRecord(disc, {0, RICH_INDEX_OF_MY_PLAY, 0});
    if (HasFatalFailure())
        return;
    // The demo's menu and lobby: the match starts at frame 660, and nobody presses anything after it but the
    // buzz.
    std::multimap<int, std::string> events = DemoEvents(670);
    events.emplace(BUZZ_AT, "1 shake 6");
    disc.Write("clues.txt", InputFile(events));
    const std::string folder = disc.Root() + "/frames";
    std::filesystem::create_directories(folder);
    const MOONVALERUN run = RunMoonvale(
        disc, {"--input", disc.Root() + "/clues.txt", "--frames", std::to_string(PANEL_AT), "--log", "log",
               "--mute", "--capture", folder, "--capture-every", "10"});
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << Tail(output);
    ASSERT_EQ(FirstOutOfOrder(output, {"Question shown: Who Am I", "Answers shown", "Clues shown",
                                       "Buzz in: player 1"}),
              "")
        << Tail(output);
    const std::vector<std::string> clues = LoggedParts(output, "Clues shown: ");
    const std::vector<std::string> answers = LoggedParts(output, "Answers shown: ");
    ASSERT_EQ(clues.size(), 3u);
    ASSERT_EQ(answers.size(), 4u);
    const std::map<int, GLYPH> glyphs = BodyFontGlyphs();
    ASSERT_FALSE(glyphs.empty());

    for (int frame : {SHOWN_AT, PANEL_AT})
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const PICTURE picture = ReadPng(FramePath(folder, frame));
        ASSERT_FALSE(picture.Empty());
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

        // The hint's row under the time bars (centre (0, 0.35), 0.94 x 0.05): the hint, centred, before the
        // buzz; the panel over it after, its line of who buzzed left of its timer bar (the ink's ends over
        // the row's bands: a descender's tip may part from its letter).
        Box(0.0, 0.35, 0.94, 0.05, box);
        const std::vector<BAND> row = Lines(picture, box[0], box[1], box[2], box[3]);
        ASSERT_FALSE(row.empty());
        int left = box[2], right = box[0];
        for (const BAND& band : row)
        {
            left = std::min(left, band.m_left);
            right = std::max(right, band.m_right);
        }
        const int centre = (left + right) / 2;
        if (frame == SHOWN_AT)
            EXPECT_NEAR(centre, 320, 12) << "the hint";
        else
            EXPECT_LT(centre, 320 - 50) << "the buzzer's line";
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

    // While the buzzer answers, the panel leaves the silhouette in sight: the film's picture (centre (0, 0.03),
    // 0.3 x 0.3, a still) reads as it did before the buzz, and so do the four answers' boxes.
    {
        const PICTURE before = ReadPng(FramePath(folder, BUZZ_AT - EVERY));
        const PICTURE during = ReadPng(FramePath(folder, ANSWER_AT - EVERY));
        ASSERT_FALSE(before.Empty() || during.Empty());
        const double places[5][4] = {{0, 0.03, 0.3, 0.3},       {0, -0.17, 0.44, 0.1}, {0.33, 0.03, 0.3, 0.14},
                                     {-0.33, 0.03, 0.3, 0.14}, {0, 0.23, 0.44, 0.1}};
        for (const auto& place : places)
        {
            int box[4];
            Box(place[0], place[1], place[2], place[3], box);
            int differing = 0;
            for (int y = box[1]; y < box[3]; ++y)
                for (int x = box[0]; x < box[2]; ++x)
                    differing += !Near(before.At(x, y), during.At(x, y), 24);
            EXPECT_LT(differing, (box[2] - box[0]) * (box[3] - box[1]) / 100)
                << "the box at (" << place[0] << ", " << place[1] << ")";
        }
    }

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

// A sequence's pictures are named under them, each name inside its box in the title font, in every language:
// worked out from the templates and the font's metrics as the text draws them (a character's size is the
// label's text size times the label's size on the screen, the font's pixels counted in its line height, the
// height drawn a third taller), for every item of every sequence in the five banks. The name's box lies
// below the picture, inside the slot's frame: no name is drawn on the card.
TEST(SampleDiscQuestionScreen, EverySequenceItemsNameFitsItsBoxUnderItsPictureInTheFiveLanguages)
{
    constexpr double SCREEN_WIDTH = 640.0, SCREEN_HEIGHT = 456.0;
    const auto question = GroupControls("hud/question");
    const auto slot = GroupControls("hud/imageslot");
    ASSERT_TRUE(slot.count("name") && slot.count("picture") && slot.count("frame"));
    const std::string labelTemplate = slot.at("name").first;
    ASSERT_EQ(labelTemplate.rfind("GLBL:", 0), 0u) << labelTemplate;
    const auto label = TemplateProperties("data/templates/guilabel.kxr", labelTemplate.substr(5));
    const auto [sizeX, sizeY] = Pair(label.at({"TextSize", 0}));
    const auto font = TemplateProperties("data/templates/text.kxr", label.at({"Font", 0}));
    const FONT title = ReadFont(font.at({"CharactersDataFile", 0}));
    ASSERT_GT(title.m_lineHeight, 0);

    // Every item's name of every sequence, by language (a right answer lists the three items in order).
    std::map<std::wstring, std::string> names;
    for (const char* language : {"english", "french", "spanish", "german", "italian"})
        for (const auto& [id, text] : BankEntries(language))
        {
            if (id.rfind("TRIV:sequ_", 0) != 0 || id.find(":RealAnswer:") == std::string::npos)
                continue;
            for (size_t from = 0; from <= text.size();)
            {
                const size_t comma = std::min(text.find(L", ", from), text.size());
                names[text.substr(from, comma - from)] = language;
                from = comma + 2;
            }
        }
    // Six shapes, each named in five languages (some names alike).
    ASSERT_GE(names.size(), 20u);

    for (int i = 1; i <= 3; ++i)
    {
        const std::string image = "image" + std::to_string(i);
        ASSERT_TRUE(question.count(image)) << image;
        const PLACE& place = question.at(image).second;
        const PLACE box = place.Within(slot.at("name").second);
        const PLACE picture = place.Within(slot.at("picture").second);
        const PLACE frame = place.Within(slot.at("frame").second);
        EXPECT_GE(box.Top(), picture.Bottom()) << image << ": the name lies under the picture";
        EXPECT_TRUE(box.Left() >= frame.Left() && box.Right() <= frame.Right() && box.Bottom() <= frame.Bottom())
            << image << ": the name lies in the slot's frame";
        // Screen pixels per font pixel across and down.
        const double across = sizeX * box.m_width * SCREEN_WIDTH / title.m_lineHeight;
        const double down = sizeY * box.m_height / 0.75 * SCREEN_HEIGHT / title.m_lineHeight;
        for (const auto& [name, language] : names)
        {
            int missing = 0;
            const double width = InkWidth(title.m_glyphs, name, &missing) * across;
            EXPECT_EQ(missing, 0) << language << ": a character the title font lacks";
            EXPECT_LE(width, box.m_width * SCREEN_WIDTH) << language << " name of " << name.size() << " characters";
            EXPECT_LE(InkHeight(title.m_glyphs, name) * down, box.m_height * SCREEN_HEIGHT) << language;
        }
    }
}

// The buzz-in panel covers none of what the question shows: the question, the four answers, the film's
// picture, Who Am I's clues and a sequence's pictures stay in sight while a player answers, and the panel
// (its frame around it) stays on the screen, clear of the players' panels below it.
TEST(SampleDiscQuestionScreen, TheBuzzInPanelCoversNoneOfTheQuestionsContent)
{
    const auto question = GroupControls("hud/question");
    ASSERT_TRUE(question.count("buzz"));
    const PLACE& buzz = question.at("buzz").second;
    const auto panel = GroupControls(question.at("buzz").first.substr(5));
    ASSERT_TRUE(panel.count("frame") && panel.count("who") && panel.count("bar_timer"));
    const PLACE outline = buzz.Within(panel.at("frame").second);
    EXPECT_TRUE(outline.Left() >= -0.5 && outline.Right() <= 0.5 && outline.Top() >= -0.5 && outline.Bottom() <= 0.5);
    for (const char* part : {"who", "bar_timer"})
    {
        const PLACE inside = buzz.Within(panel.at(part).second);
        EXPECT_TRUE(inside.Left() >= buzz.Left() && inside.Right() <= buzz.Right() && inside.Top() >= buzz.Top() &&
                    inside.Bottom() <= buzz.Bottom())
            << part << " inside the panel";
    }
    EXPECT_FALSE(panel.at("who").second.Overlaps(panel.at("bar_timer").second));
    for (const char* content : {"questionback", "txt_question", "media", "clue", "answerback0", "answerback1",
                                "answerback2", "answerback3", "image1", "image2", "image3", "slot1", "slot2",
                                "slot3", "bar_time", "bar_time_100", "player0", "player1", "player2", "player3"})
    {
        ASSERT_TRUE(question.count(content)) << content;
        EXPECT_FALSE(outline.Overlaps(question.at(content).second)) << content;
    }
}

// Quick Questions with two players: remote 1 answers Up at once, and a player's choice stays hidden (the panel
// says only that the player answered) until every player has answered, here remote 2 four seconds later, or
// until the question's time is up when remote 2 never answers. Remote 1's mark (its panel's line right of the
// score) reads the same from its answer until then, and shows its direction after; remote 2's panel never
// shows a direction it did not choose.
TEST(SampleDiscQuestionScreen, AQuickQuestionsChoiceShowsOnlyOnceEveryoneHasAnsweredOrTheTimeIsUp)
{
    constexpr int ANSWER_AT = 1300, EVERY = 10;
    struct CASE
    {
        const char* m_what;
        int m_secondAnswerAt;  // 0: remote 2 never answers
    };
    for (const CASE& test : {CASE{"both answer", ANSWER_AT + 240}, CASE{"the time runs out", 0}})
    {
        SCOPED_TRACE(test.m_what);
        TESTDISC disc;
        CopySampleDisc(disc.Root());
        PutInMyPlaysPlace(disc, "puzzle_txt");
        SaveRecord(disc, {0, RICH_INDEX_OF_MY_PLAY, 0});
        if (HasFatalFailure())
            return;
        std::multimap<int, std::string> events = DemoEvents(670);
        Press(events, ANSWER_AT, "up");
        if (test.m_secondAnswerAt)
        {
            events.emplace(test.m_secondAnswerAt, "2 press down");
            events.emplace(test.m_secondAnswerAt + 2, "2 release down");
        }
        disc.Write("answers.txt", InputFile(events));
        const std::string folder = disc.Root() + "/frames";
        std::filesystem::create_directories(folder);
        constexpr int FRAMES = 2400;
        const MOONVALERUN run = RunMoonvale(
            disc, {"--input", disc.Root() + "/answers.txt", "--frames", std::to_string(FRAMES), "--log", "log",
                   "--mute", "--capture", folder, "--capture-every", std::to_string(EVERY)});
        const std::string& output = run.m_output;
        ASSERT_EQ(run.m_exitCode, 0) << Tail(output);
        ASSERT_EQ(FirstOutOfOrder(output, {"Question shown: Text", "Response: player 0", "Panel: player 1: Answered"}),
                  "")
            << Tail(output);

        // The frame the choices are due: remote 2's answer, or the end of the question's time (the screen's
        // half second, the content's delay and the question's time from the question's showing), counted from
        // remote 1's answer on the game's clock.
        int dueAt = test.m_secondAnswerAt;
        if (!dueAt)
        {
            const std::regex shown("Clock: question at ([0-9.]+) s"), answered("Clock: response of player 0 at ([0-9.]+) s");
            std::smatch question, response;
            ASSERT_TRUE(std::regex_search(output, question, shown) && std::regex_search(output, response, answered));
            const auto times = matchrecord::ReadPuzzleTimes(disc.Root() + "/data/templates/puzzletype.kxr");
            ASSERT_EQ(times.count("Text"), 1u);
            const double end = std::stod(question[1]) + 0.5 + times.at("Text").m_contentDelay +
                               times.at("Text").m_questionTime;
            dueAt = ANSWER_AT + int((end - std::stod(response[1])) * 60.0);
            EXPECT_EQ(output.find("Response: player 1"), std::string::npos);
        }
        else
            EXPECT_EQ(FirstOutOfOrder(output, {"Response: player 0", "Response: player 1"}), "");

        // Remote 1's mark: the same pixels from its answer until the choices are due, its direction after.
        int mark[4];
        Box(-0.36 + 0.27 * 0.23, 0.44 + 0.22 * 0.12, 0.43 * 0.23, 0.42 * 0.12, mark);
        const auto markPixels = [&](int frame) {
            const PICTURE picture = ReadPng(FramePath(folder, frame));
            EXPECT_FALSE(picture.Empty()) << frame;
            std::vector<uint32_t> pixels;
            for (int y = mark[1]; y < mark[3] && !picture.Empty(); ++y)
                for (int x = mark[0]; x < mark[2]; ++x)
                    pixels.push_back(picture.At(x, y));
            return pixels;
        };
        const std::vector<uint32_t> answered = markPixels(ANSWER_AT + 3 * EVERY);
        for (int frame = ANSWER_AT + 4 * EVERY; frame < dueAt - EVERY; frame += EVERY)
            ASSERT_EQ(markPixels(frame), answered) << "frame " << frame << ", the choices due at " << dueAt;
        int changedAt = 0;
        for (int frame = dueAt / EVERY * EVERY - EVERY; frame <= std::min(dueAt + 6 * EVERY, FRAMES) && !changedAt;
             frame += EVERY)
            if (markPixels(frame) != answered)
                changedAt = frame;
        ASSERT_NE(changedAt, 0) << "the choice shows when it is due, at " << dueAt;
        // What the two looks say, by the width of their light ink against the body font's: "Answered", then
        // the direction.
        const auto inkWidth = [&](int frame) {
            const PICTURE picture = ReadPng(FramePath(folder, frame));
            int left = mark[2], right = mark[0];
            for (const BAND& band : Lines(picture, mark[0], mark[1], mark[2], mark[3]))
            {
                left = std::min(left, band.m_left);
                right = std::max(right, band.m_right);
            }
            return right + 1 - left;
        };
        const std::map<int, GLYPH> body = BodyFontGlyphs();
        const double said = double(InkWidth(body, L"Answered")) / InkWidth(body, L"\u00bb Up");
        EXPECT_NEAR(double(inkWidth(ANSWER_AT + 3 * EVERY)) / inkWidth(changedAt), said, 0.12 * said);
        // The log of the panels from remote 1's answer to the feedback's verdicts: remote 1's panel says it
        // answered, then (after remote 2's answer when it gave one) shows its direction; remote 2's shows one
        // only when it chose one.
        const size_t from = output.find("Response: player 0");
        const size_t to = output.find("Scores: player", from);
        ASSERT_NE(to, std::string::npos);
        std::vector<std::pair<size_t, std::string>> marks1, marks2;
        for (size_t at = output.find("Panel: player ", from); at < to; at = output.find("Panel: player ", at + 1))
        {
            const std::string line = output.substr(at, output.find('\n', at) - at);
            if (line.rfind("Panel: player 1: ", 0) == 0)
                marks1.emplace_back(at, line.substr(17));
            else if (line.rfind("Panel: player 2: ", 0) == 0)
                marks2.emplace_back(at, line.substr(17));
        }
        // (Remote 1's verdict may follow: the feedback's first.)
        ASSERT_GE(marks1.size(), 2u) << output.substr(from, to - from);
        EXPECT_EQ(marks1[0].second, "Answered");
        ASSERT_GT(marks1[1].second.size(), 3u);
        EXPECT_EQ(marks1[1].second.substr(marks1[1].second.size() - 3), " Up");
        // The direction's mark before its word.
        const std::string arrow = marks1[1].second.substr(0, marks1[1].second.size() - 2);
        if (test.m_secondAnswerAt)
        {
            EXPECT_GT(marks1[1].first, output.find("Response: player 1", from));
            ASSERT_GE(marks2.size(), 2u);
            EXPECT_EQ(marks2[0].second, "Answered");
            EXPECT_EQ(marks2[1].second, arrow + "Down");
        }
        if (!test.m_secondAnswerAt)
        {
            for (const auto& mark : marks2)
                EXPECT_NE(mark.second.rfind(arrow, 0), 0u) << mark.second;
        }
    }
}
