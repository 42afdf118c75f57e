// The sample disc's questions: its templates read by the game's readers, the right answers checked against the
// world the question tool builds from (and, for the sums of sides, computed here), every text in the five
// banks, every clip and voice line on the disc (that the tools make these files again is checked with the
// rest of the disc, tests/app/SampleDiscMadeAgain_test.cpp).
#include "GameFixture.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "LanguageBank.h"

namespace
{
std::string DiscPath(const std::string& path) { return std::string(KORVAN_SAMPLE_DISC) + "/" + path; }

std::string ReadBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string and no error, so a missing file shows
    // only in the checks made on the text. Binary mode keeps the bytes as they are on the disc.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Characters below 256 keep their value as one byte and the rest become '?'. The result is
// therefore not UTF-8, and two different texts outside that range can come out equal.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += static_cast<char>(c < 256 ? c : '?');
    return out;
}

// The fields follow the initialiser in ReadWorld, which fills them by position; a change of order
// here has to be made there too.
struct CREATURE
{
    std::string name, colour, home, object;
    int legs;
};
struct PLACE
{
    std::string name, roofs;
    int moons;
};

// Reads tab-separated rows whose first field names their kind. A row of another kind or with
// another number of fields is passed over without a word, so the caller has to check how many came
// back.
void ReadWorld(std::vector<CREATURE>& creatures, std::vector<PLACE>& places)
{
    std::ifstream in(std::string(KORVAN_QUESTION_TOOLS) + "/world.tsv");
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> f;
        std::stringstream fields(line);
        // An empty last field is not produced by getline, so a creature row that ends in a tab
        // counts 7 fields and is skipped.
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        // In the file the legs (field 4) come before the object (field 5), while the struct has
        // the legs last. Fields 6 and 7 count towards the 8 but are not used.
        if (f.size() == 8 && f[0] == "creature")
            creatures.push_back({f[1], f[2], f[3], f[5], std::atoi(f[4].c_str())});
        else if (f.size() == 4 && f[0] == "place")
            places.push_back({f[1], f[2], std::atoi(f[3].c_str())});
    }
}

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The sides of the shapes the questions count, by their English plural and singular.
const std::map<std::string, int> SIDES = {{"triangle", 3}, {"square", 4},   {"pentagon", 5},
                                          {"hexagon", 6},  {"heptagon", 7}, {"octagon", 8}};

// The order matters: the bank test fills its banks in it and later takes 0 for English and 1 for
// French.
const char* const LANGUAGES[] = {"english", "french", "spanish", "german", "italian"};
// These are the field names as they stand in the bank's keys. Whatever is not "Question" is
// counted as an answer.
const char* const TEXT_FIELDS[] = {"Question", "RealAnswer", "FalseAnswer1", "FalseAnswer2", "FalseAnswer3"};

// Copies three template files from the disc into the fixture's files and loads them through the
// game's own managers, so the tests see each question as the game does. They either walk every
// question or look one up by name, and compare its texts narrowed to bytes.
class ContentQuestionsTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;
        // The files have to be in place before the managers load their default masters below.
        for (const char* file : {"trivia", "puzzletype", "player"})
            Write(std::string("data/templates/") + file + ".kxr",
                  ReadBytes(DiscPath(std::string("data/templates/") + file + ".kxr")));
        ASSERT_TRUE(g_TRIVIAManager->LoadDefaultMasters(false));
        ASSERT_TRUE(g_PUZZLETYPEManager->LoadDefaultMasters(false));
        ASSERT_TRUE(g_PLAYERManager->LoadDefaultMasters(false));
    }
    // Follows the manager's linked list, so the questions come in master order. The masters still
    // belong to the manager.
    std::vector<TRIVIAMASTER*> Questions()
    {
        std::vector<TRIVIAMASTER*> all;
        for (RESOURCEMASTER* m = g_TRIVIAManager->GetFirstMaster(); m; m = m->GetNextMaster())
            all.push_back(static_cast<TRIVIAMASTER*>(m));
        return all;
    }
    TRIVIAMASTER* Question(const std::string& name)
    {
        return static_cast<TRIVIAMASTER*>(g_TRIVIAManager->FindMaster(name.c_str()));
    }
    static std::string A(const CONSTANTSTRING<wchar_t>& text) { return Narrow(text.S()); }
    static std::vector<std::string> Answers(TRIVIAMASTER* q)
    {
        return {A(q->GetAnswer(0)), A(q->GetAnswer(1)), A(q->GetAnswer(2)), A(q->GetAnswer(3))};
    }
};

TEST_F(ContentQuestionsTest, TemplatesLoadWithEnoughQuestionsOfEveryTypeAndFourDistinctAnswers)
{
    // The asked lists' capacities: a type with fewer questions would run dry before its list empties.
    const int capacity[PUZZLE_TYPE_COUNT] = {480, 12, 28, 17, 61, 15, 21, 15, 20, 14};
    int count[PUZZLE_TYPE_COUNT] = {};
    for (TRIVIAMASTER* q : Questions())
    {
        // The type serves as an index into count, so it has to lie from 0 to PUZZLE_TYPE_COUNT -
        // 1.
        ++count[q->GetPuzzleType()];
        const std::vector<std::string> answers = Answers(q);
        // A set drops repeats: answers of 4, 5, 5 and 6 would leave a size of 3.
        EXPECT_EQ(std::set<std::string>(answers.begin(), answers.end()).size(), 4u) << q->GetName().S();
        EXPECT_FALSE(A(q->GetQuestion()).empty()) << q->GetName().S();
        for (const std::string& answer : answers)
            EXPECT_FALSE(answer.empty()) << q->GetName().S();
    }
    for (int t = 0; t < PUZZLE_TYPE_COUNT; ++t)
        EXPECT_GE(count[t], capacity[t]) << PUZZLE_TYPESTRINGS[t];

    // The ten puzzle types in their numbering's order (the rotations are positions in the master list).
    ASSERT_EQ(g_PUZZLETYPEManager->GetMasterCount(), PUZZLE_TYPE_COUNT);
    int position = 0;
    // The position advances with the list, so the first master must be of type 0, the next of type
    // 1 and so on. Reordering the template file breaks this even if every type is still there.
    for (RESOURCEMASTER* m = g_PUZZLETYPEManager->GetFirstMaster(); m; m = m->GetNextMaster(), ++position)
    {
        auto* type = static_cast<PUZZLETYPEMASTER*>(m);
        EXPECT_EQ(type->GetPuzzleType(), position);
        EXPECT_FALSE(std::string(type->GetQuestionLayout().S()).empty());
    }
    EXPECT_EQ(static_cast<PUZZLETYPEMASTER*>(g_PUZZLETYPEManager->GetPuzzleType(PUZZLE_TYPE_SEQUENTIALS))
                  ->GetInputType(),
              PZ_INPUT_SEQUENTIAL);

    // Four players, each of its own colour and panel.
    ASSERT_EQ(g_PLAYERManager->GetMasterCount(), 4);
    auto* first = static_cast<PLAYERMASTER*>(g_PLAYERManager->FindMaster("player_1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetColor().r, 220);
    EXPECT_EQ(std::string(first->GetGuiGroup().S()), "hud/player/1");
}

TEST_F(ContentQuestionsTest, RightAnswersAreTheWorldsFactsAndTheSumsOfSides)
{
    std::vector<CREATURE> creatures;
    std::vector<PLACE> places;
    ReadWorld(creatures, places);
    ASSERT_EQ(creatures.size(), 20u);
    ASSERT_EQ(places.size(), 20u);
    for (const CREATURE& c : creatures)
    {
        const std::string key = Lower(c.name);
        // The colour, home, legs, carries and sign questions are answered by a fact about the
        // creature; the other three are answered by its name.
        const std::pair<std::string, std::string> expected[] = {
            {"txt_colour_", c.colour},   {"txt_home_", c.home},      {"txt_legs_", std::to_string(c.legs)},
            {"txt_carries_", c.object},  {"whoa_", c.name},          {"said_" + key + "_home", c.name},
            {"upon_sign_", c.home},      {"play_bridge_", c.name}};
        for (const auto& [prefix, answer] : expected)
        {
            // A prefix ending in an underscore gets the key added, so "txt_home_" becomes
            // "txt_home_pibbo". The "said_" entry has the key in its middle and is already the
            // whole name.
            TRIVIAMASTER* q = Question(prefix.back() == '_' ? prefix + key : prefix);
            ASSERT_NE(q, nullptr) << prefix << key;
            EXPECT_EQ(A(q->GetRealAnswer()), answer) << prefix << key;
        }
        // The clues and the quote name the creature's home.
        EXPECT_NE(A(Question("whoa_" + key)->GetTip1()).find(c.home), std::string::npos);
        EXPECT_NE(A(Question("said_" + key + "_home")->GetQuestion()).find(c.home), std::string::npos);
    }
    for (const PLACE& p : places)
    {
        EXPECT_EQ(A(Question("txt_roofs_" + Lower(p.name))->GetRealAnswer()), p.roofs);
        EXPECT_EQ(A(Question("txt_moons_" + Lower(p.name))->GetRealAnswer()), std::to_string(p.moons));
        // The one resident question is compared with every creature that lives here, so two
        // creatures sharing a home would fail. A place where none lives gets no comparison.
        for (const CREATURE& c : creatures)
        {
            if (c.home != p.name)
                continue;
            EXPECT_EQ(A(Question("txt_resident_" + Lower(p.name))->GetRealAnswer()), c.name);
        }
    }

    // "How many sides do 2 triangles and 3 squares have altogether?": the sum is computed here from the text.
    int sums = 0;
    for (TRIVIAMASTER* q : Questions())
    {
        std::stringstream words(A(q->GetQuestion()));
        std::string how, many, sides, do_, shapeA, and_, shapeB;
        int a = 0, b = 0;
        // Reading word by word doubles as the filter: a question that has no number where a or b
        // is read fails the extraction and is skipped, as is one whose third word is not "sides".
        if (!(words >> how >> many >> sides >> do_ >> a >> shapeA >> and_ >> b >> shapeB) || sides != "sides")
            continue;
        // Takes off the plural's last letter, "triangles" to "triangle", to reach the singular the
        // table is keyed by.
        shapeA.pop_back();
        shapeB.pop_back();
        ASSERT_TRUE(SIDES.count(shapeA) && SIDES.count(shapeB)) << A(q->GetQuestion());
        // For 2 triangles and 3 squares this is 2 * 3 + 3 * 4 = 18.
        EXPECT_EQ(A(q->GetRealAnswer()), std::to_string(a * SIDES.at(shapeA) + b * SIDES.at(shapeB)))
            << A(q->GetQuestion());
        ++sums;
    }
    // Without a floor the loop would also pass if a change of wording made it skip every question.
    EXPECT_GT(sums, 300);

    // Sequentials: the right answer lists the shapes by their sides, and the orders are the three pictures.
    int sequences = 0;
    for (TRIVIAMASTER* q : Questions())
    {
        if (q->GetPuzzleType() != PUZZLE_TYPE_SEQUENTIALS)
            continue;
        ++sequences;
        std::stringstream listed(A(q->GetRealAnswer()));
        int previous = 0;
        // The blanks after each comma are eaten before the next name is read. "Triangle, Square,
        // Hexagon" gives 3, 4, 6, each of which must exceed the one before, so a shape cannot
        // appear twice.
        for (std::string shape; std::getline(listed >> std::ws, shape, ',');)
        {
            ASSERT_TRUE(SIDES.count(Lower(shape))) << shape;
            EXPECT_GT(SIDES.at(Lower(shape)), previous) << A(q->GetRealAnswer());
            previous = SIDES.at(Lower(shape));
        }
        // Compared as sets, the three orders may come in any arrangement but must use 1, 2 and 3
        // once each.
        EXPECT_EQ(std::set<int>({q->GetOrder1(), q->GetOrder2(), q->GetOrder3()}), std::set<int>({1, 2, 3}));
    }
    EXPECT_GE(sequences, 15);
    // My Play counts: the question's name says what the clip shows.
    EXPECT_EQ(A(Question("play_count_hexagon_5")->GetRealAnswer()), "5");
}

TEST_F(ContentQuestionsTest, EveryTextIsInTheFiveBanksWithFourDistinctAnswers)
{
    std::vector<std::map<std::string, std::wstring>> banks;
    for (const char* language : LANGUAGES)
        banks.push_back(BankEntries(language));
    for (size_t l = 0; l < banks.size(); ++l)
    {
        const auto& bank = banks[l];
        // The disc's own named strings stay.
        EXPECT_TRUE(bank.count("UNIS:disc/title:Text:0")) << LANGUAGES[l];
        for (TRIVIAMASTER* q : Questions())
        {
            const std::string name = q->GetName().S();
            std::set<std::wstring> answers;
            for (const char* field : TEXT_FIELDS)
            {
                // A key is built as in "TRIV:txt_home_pibbo:Question:0". The assertion after it
                // has to be fatal, because the end iterator must not be read.
                const auto entry = bank.find("TRIV:" + name + ":" + field + ":0");
                ASSERT_NE(entry, bank.end()) << LANGUAGES[l] << " " << name << " " << field;
                EXPECT_FALSE(entry->second.empty());
                // Kept as wide text, so answers that differ only in characters Narrow would turn
                // into '?' still count as distinct.
                if (std::string(field) != "Question")
                    answers.insert(entry->second);
            }
            EXPECT_EQ(answers.size(), 4u) << LANGUAGES[l] << " " << name;
            if (q->GetPuzzleType() != PUZZLE_TYPE_WHO_AM_I)
                continue;
            for (const char* tip : {"Tip1", "Tip2", "Tip3"})
                EXPECT_TRUE(bank.count("TRIV:" + name + ":" + tip + ":0")) << name << tip;
        }
        for (RESOURCEMASTER* m = g_PUZZLETYPEManager->GetFirstMaster(); m; m = m->GetNextMaster())
        {
            auto* type = static_cast<PUZZLETYPEMASTER*>(m);
            // The puzzle type holds the name of a text, not the text itself; that name is the
            // middle of the bank's key.
            for (const char* text : {type->GetTitleText().S(), type->GetTutorialText().S()})
                EXPECT_TRUE(bank.count(std::string("UNIS:") + text + ":Text:0")) << LANGUAGES[l] << " " << text;
        }
    }
    // A text of another language is its own: the French question is not the English one.
    EXPECT_NE(banks[1].at("TRIV:txt_home_pibbo:Question:0"), banks[0].at("TRIV:txt_home_pibbo:Question:0"));
}

TEST_F(ContentQuestionsTest, EveryClipAndVoiceLineIsOnTheDisc)
{
    // Read once and searched as plain text for each clip; the video masters are not loaded here.
    const std::string video = ReadBytes(DiscPath("data/templates/video.kxr"));
    for (TRIVIAMASTER* q : Questions())
    {
        const std::string clips[] = {q->GetSilhouette().S(),  q->GetVideoUponReflexion().S(), q->GetVideo().S(),
                                     q->GetVideoSEQ().S(),    q->GetWhatsMissing().S(),
                                     q->GetVideoMavrisVision().S(), q->GetFirstVideo().S(),
                                     q->GetSecondVideo().S()};
        for (const std::string& clip : clips)
        {
            // A question need not use every kind of clip, and an empty name would send the check
            // looking for "data/art/.usm".
            if (clip.empty())
                continue;
            EXPECT_TRUE(std::filesystem::exists(DiscPath("data/art/" + clip + ".usm"))) << clip;
            // The quotes are part of what is searched for, so a clip whose name only begins
            // another's does not count as found.
            EXPECT_NE(video.find("name=\"" + clip + "\""), std::string::npos) << clip;
        }
        if (q->GetPuzzleType() != PUZZLE_TYPE_WHO_SAID_THIS)
            continue;
        // The voice-over master's name is the file's name less "vo_" and its language's ending.
        const std::string name = q->GetName().S();
        for (const char* file : {"english/vo_%s_en.fsb", "french/vo_%s_fre.fsb", "spanish/vo_%s_spa.fsb",
                                 "german/vo_%s_ger.fsb", "italian/vo_%s_ita.fsb"})
        {
            char path[256];
            // A name abc gives "english/vo_abc_en.fsb" under data/sound/. All five languages must
            // have the line.
            std::snprintf(path, sizeof path, file, name.c_str());
            EXPECT_TRUE(std::filesystem::exists(DiscPath(std::string("data/sound/") + path))) << path;
        }
    }
}
} // namespace
