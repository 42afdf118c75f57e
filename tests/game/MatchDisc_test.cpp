// A whole match end to end: the game runs headless on the match's test disc (tests/game/disc over a copy of
// the sample disc) with a scripted input file: two players join in the lobby and play the four rounds to the
// final score, answering by the pad, by shaking and by pressing sequences. The screens record every call the
// match makes on them, and the recorded calls are checked against the match's road: the puzzle types of the
// play flow and rotations in order, each question's calls by its answering mode and each feedback's calls
// player by player; a buzz-in feedback goes on as soon as its screen answers, also when the screen answers
// within the call. The same input twice gives the same log and the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/MoonvaleRun.h"
#include "app/Pictures.h"

namespace
{
constexpr int FRAMES = 7000;
// A whole match runs some 35 s on an idle machine (the sanitizer build some ten times longer): the two runs
// go side by side, each with time to spare.
#ifdef KORVAN_SANITIZE
constexpr int RUN_TIMEOUT_MS = 1800000;
#else
constexpr int RUN_TIMEOUT_MS = 300000;
#endif
constexpr int CAPTURE_EVERY = 500;

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The match disc over the sample disc, drawn without the sample's scene.
void MakeMatchDisc(TESTDISC& disc)
{
    CopySampleDisc(disc.Root());
    WriteSceneFreeScripts(disc);
    const std::filesystem::path root(MOONVALE_MATCH_DISC);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            disc.Write(std::filesystem::relative(entry.path(), root).string(), ReadFile(entry.path()));
}

// Remote 1 skips the boot screens; remote 2 connects; each presses A once in the lobby. Then, every 18
// frames (0.6 s of the disc's doubled game time), remote 1 presses Up, Right, Down in turn (image slots 1, 2,
// 3) and shakes every other time without A; remote 2 shakes with A held and presses Down, Right, Up in turn.
std::string WriteMatchInput(TESTDISC& disc)
{
    std::vector<std::pair<int, std::string>> events = {{102, "2 connect"},
                                                       {450, "1 press A"},
                                                       {452, "1 release A"},
                                                       {470, "2 press A"},
                                                       {472, "2 release A"}};
    const char* const first[3] = {"up", "right", "down"};
    const char* const second[3] = {"down", "right", "up"};
    for (int frame = 520, i = 0; frame < FRAMES; frame += 18, ++i)
    {
        events.push_back({frame, std::string("1 press ") + first[i % 3]});
        events.push_back({frame + 2, std::string("1 release ") + first[i % 3]});
        events.push_back({frame + 4, "2 press A"});
        events.push_back({frame + 5, "2 shake 6"});
        events.push_back({frame + 12, "2 release A"});
        events.push_back({frame + 13, std::string("2 press ") + second[i % 3]});
        events.push_back({frame + 15, std::string("2 release ") + second[i % 3]});
        if (i % 2 == 0)
            events.push_back({frame + 16, "1 shake 6"});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string more;
    for (const auto& [frame, event] : events)
        more += std::to_string(frame) + " " + event + "\n";
    return WriteBootSkipInput(disc, more);
}

// The lines of the output that tell the match's course: the screen calls, the answers, the draws, the winner.
std::vector<std::string> MatchLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream all(output);
    for (std::string line; std::getline(all, line);)
        for (const char* part : {"screen: ", "Player ", "answered", "GetRandomQuestion", "winner"})
            if (line.find(part) != std::string::npos)
            {
                lines.push_back(line);
                break;
            }
    return lines;
}

// The recorded screen calls, in order.
std::vector<std::string> ScreenCalls(const std::string& output)
{
    std::vector<std::string> calls;
    std::istringstream lines(output);
    const std::string marker = "screen: ";
    for (std::string line; std::getline(lines, line);)
        if (size_t at = line.find(marker); at != std::string::npos)
            calls.push_back(line.substr(at + marker.size()));
    return calls;
}

// Walks the recorded calls along the match's road; the first call off the road fails the test.
class ROAD
{
public:
    explicit ROAD(const std::vector<std::string>& calls) : m_calls(calls) {}

    bool Done() const { return m_at >= m_calls.size(); }
    const std::string& Next() const
    {
        static const std::string none = "<end>";
        return Done() ? none : m_calls[m_at];
    }
    // The next call's integer arguments when it is a call of that function.
    bool Is(const std::string& name, std::vector<int>* arguments = nullptr) const
    {
        const std::string& call = Next();
        if (call.rfind(name + "(", 0) != 0 || call.back() != ')')
            return false;
        if (arguments)
        {
            arguments->clear();
            std::stringstream list(call.substr(name.size() + 1, call.size() - name.size() - 2));
            for (std::string item; std::getline(list, item, ',');)
                arguments->push_back(std::stoi(item));
        }
        return true;
    }
    // Takes a call that must come now.
    ::testing::AssertionResult Take(const std::string& call)
    {
        if (Next() != call)
            return Off(call);
        ++m_at;
        return ::testing::AssertionSuccess();
    }
    std::vector<int> TakeCall(const std::string& name, bool& ok)
    {
        std::vector<int> arguments;
        ok = Is(name, &arguments);
        if (ok)
            ++m_at;
        return arguments;
    }
    ::testing::AssertionResult Off(const std::string& wanted) const
    {
        return ::testing::AssertionFailure()
               << "call " << m_at << " is " << Next() << ", the match's road has " << wanted << " here";
    }

private:
    const std::vector<std::string>& m_calls;
    size_t m_at = 0;
};

enum MODE
{
    CHOICE,
    BUZZ,
    SEQUENCE
};

struct QUESTION
{
    int m_type;
    MODE m_mode;
};

// The answering mode of each puzzle type on the disc.
MODE ModeOf(int type)
{
    switch (type)
    {
    case 1:
    case 2:
    case 3:
    case 7:
    case 8:
        return BUZZ;
    case 5:
        return SEQUENCE;
    default:
        return CHOICE;
    }
}

// The scores of one player after a question: a right answer's animation and sound, or the wrong one's.
::testing::AssertionResult TakeScores(ROAD& road, int player, bool right, bool finalRound)
{
    const std::string p = std::to_string(player);
    if (right)
    {
        if (auto r = road.Take("RightAnim(" + p + ")"); !r)
            return r;
        return road.Take("AddPointsSound(" + p + ")");
    }
    if (!finalRound)
        return road.Take("WrongAnim(" + p + ")");
    std::vector<int> removed;
    if (road.Is("RemovePointsSound", &removed))
    {
        if (removed.size() != 2 || removed[0] != player || removed[1] <= 0)
            return road.Off("RemovePointsSound(" + p + ", the old round score)");
        road.Take(road.Next());
    }
    return road.Take("WrongAnimMoonvalening(" + p + ")");
}

// The tick or cross of a player (multiple choice and sequential), then the scores.
::testing::AssertionResult TakeResult(ROAD& road, int player, bool right, bool finalRound)
{
    const std::string p = std::to_string(player);
    if (right)
    {
        if (auto r = road.Take("ShowTicket(" + p + ")"); !r)
            return r;
    }
    else
    {
        if (auto r = road.Take("ShowCross(" + p + ")"); !r)
            return r;
        if (auto r = road.Take("SetScoreZero(" + p + ")"); !r)
            return r;
    }
    return TakeScores(road, player, right, finalRound);
}

// One multiple-choice question: its clip first (My Play, Finish The Line), the players' answers, the answers
// shown, then the feedback.
::testing::AssertionResult TakeChoice(ROAD& road, int type, bool finalRound, int score, int& modesSeen)
{
    // The clip starts as the screen is shown (its activation is recorded on its first step), and ends at
    // once: the disc has no film clips.
    const bool clip = type == 4 || type == 9;
    if (clip)
        if (auto r = road.Take("OnStartVideo()"); !r)
            return r;
    if (auto r = road.Take("show question"); !r)
        return r;
    if (clip)
        if (auto r = road.Take("OnEndVideo()"); !r)
            return r;
    int answered = 0;
    std::vector<int> response;
    while (road.Is("OnPlayerResponse", &response))
    {
        if (response.size() != 2 || response[1] < 0 || response[1] > score)
            return road.Off("OnPlayerResponse(player, points up to " + std::to_string(score) + ")");
        road.Take(road.Next());
        ++answered;
    }
    if (answered == 2 && !road.Take("OnEndQuestion()"))
        return road.Off("OnEndQuestion()");
    int answers[2] = {-1, -1};
    std::vector<int> shown;
    while (road.Is("ShowPlayerAnswer", &shown))
    {
        answers[shown[0]] = shown[1];
        road.Take(road.Next());
    }
    if (type == 9)
    {
        if (auto r = road.Take("OnStartVideoAnswer()"); !r)
            return r;
        if (auto r = road.Take("OnEndVideoAnswer()"); !r)
            return r;
    }
    bool ok = false;
    const std::vector<int> right = road.TakeCall("ShowRightAnswer", ok);
    if (!ok)
        return road.Off("ShowRightAnswer(slot)");
    for (int player = 0; player < 2; ++player)
        if (auto r = TakeResult(road, player, answers[player] == right[0], finalRound); !r)
            return r;
    modesSeen |= 1 << CHOICE;
    return road.Take("close_question");
}

// One buzz-in question: buzzes, answers and time-outs, the panel in and out, then the feedback (no tick or
// cross). The points of an answer are those of its buzz.
::testing::AssertionResult TakeBuzz(ROAD& road, int type, int& modesSeen)
{
    if (auto r = road.Take("show question"); !r)
        return r;
    std::vector<int> arguments;
    while (true)
    {
        if (road.Is("BuzzinMove") || road.Is("EndBuzzin"))
        {
            road.Take(road.Next());
            continue;
        }
        if (!road.Is("OnBuzzin", &arguments))
            break;
        const int player = arguments[0];
        const int points = arguments[1];
        const std::string p = std::to_string(player);
        road.Take(road.Next());
        if (road.Is("BuzzinMove"))
            road.Take(road.Next());
        if (road.Is("OnEndTimeBuzzin"))
        {
            if (auto r = road.Take("OnEndTimeBuzzin(" + p + ")"); !r)
                return r;
            if (auto r = road.Take("SetScoreZero(" + p + ")"); !r)
                return r;
            continue;
        }
        if (!road.Is("OnPlayerResponse", &arguments) || arguments[0] != player || arguments[1] != points)
            return road.Off("OnPlayerResponse(" + p + ", " + std::to_string(points) + ")");
        road.Take(road.Next());
        if (road.Is("OnRightAnswerBuzzin"))
        {
            if (auto r = road.Take("OnRightAnswerBuzzin(" + p + ")"); !r)
                return r;
            if (auto r = road.Take("OnEndQuestionBuzzin()"); !r)
                return r;
            break;
        }
        if (auto r = road.Take("OnWrongAnswerBuzzin(" + p + ")"); !r)
            return r;
        if (auto r = road.Take("SetScoreZero(" + p + ")"); !r)
            return r;
        if (road.Is("OnEndQuestionBuzzin"))
        {
            road.Take(road.Next());
            break;
        }
    }
    int answers[2] = {-1, -1};
    while (road.Is("ShowPlayerAnswer", &arguments))
    {
        answers[arguments[0]] = arguments[1];
        road.Take(road.Next());
    }
    if (auto r = road.Take("EndFrameAnimation()"); !r)
        return r;
    if ((type == 1 || type == 7) && !road.Take("OnStartVideoAnswer()"))
        return road.Off("OnStartVideoAnswer()");
    bool ok = false;
    const std::vector<int> right = road.TakeCall("ShowRightAnswer", ok);
    if (!ok)
        return road.Off("ShowRightAnswer(slot)");
    for (int player = 0; player < 2; ++player)
        if (auto r = TakeScores(road, player, answers[player] == right[0], false); !r)
            return r;
    modesSeen |= 1 << BUZZ;
    return road.Take("close_question");
}

// One sequential question: each player's choices step by step (a wrong whole sequence starts again), then
// the right sequence and each player's result.
::testing::AssertionResult TakeSequence(ROAD& road, int& modesSeen)
{
    if (auto r = road.Take("show sequential"); !r)
        return r;
    int step[2] = {1, 1};
    int code[2] = {0, 0};
    bool right[2] = {false, false};
    std::vector<int> arguments;
    while (true)
    {
        if (road.Is("OnPlayerAswer", &arguments))
        {
            const int player = arguments[0];
            if (arguments[1] != step[player])
                return road.Off("OnPlayerAswer(" + std::to_string(player) + ", " +
                                std::to_string(step[player]) + ", slot)");
            code[player] = code[player] * 10 + arguments[2];
            road.Take(road.Next());
            step[player] = step[player] % 3 + 1;
            if (step[player] == 1)
            {
                if (road.Is("OnPlayerResponse"))
                {
                    right[player] = true;
                    road.Take(road.Next());
                    continue;
                }
                if (auto r = road.Take("OnResetAswer(" + std::to_string(player) + ")"); !r)
                    return r;
                code[player] = 0;
            }
            continue;
        }
        if (road.Is("OnResetAswer", &arguments))
        {
            step[arguments[0]] = 1;
            code[arguments[0]] = 0;
            road.Take(road.Next());
            continue;
        }
        break;
    }
    bool ok = false;
    const std::vector<int> answer = road.TakeCall("ShowSequentialAnswer", ok);
    if (!ok)
        return road.Off("ShowSequentialAnswer(code)");
    for (int player = 0; player < 2; ++player)
    {
        if (right[player] && code[player] != answer[0])
            return road.Off("the sequence " + std::to_string(code[player]) + " right");
        if (auto r = TakeResult(road, player, right[player], false); !r)
            return r;
    }
    modesSeen |= 1 << SEQUENCE;
    return road.Take("close_question");
}

// The whole match: the lobby, four rounds of the play flow's puzzles (fresh rotations), the final score.
::testing::AssertionResult TakeMatch(ROAD& road, int& modesSeen)
{
    for (const char* call : {"show lobby", "joined 0", "joined 1"})
        if (auto r = road.Take(call); !r)
            return r;
    // Rounds 1 to 3: media, text, film; media, text, media; film, text, media; the media rotation from
    // Sequentials, Mavris Vision, Finish The Line, Silhouette, the film rotation from Who Said This, Who Am
    // I.
    const int puzzles[4][3] = {{5, 0, 6}, {8, 0, 9}, {3, 0, 1}, {0, -1, -1}};
    for (int round = 0; round < 4; ++round)
    {
        if (auto r = road.Take("show roundintro"); !r)
            return r;
        for (int puzzle = 0; puzzle < 3 && puzzles[round][puzzle] >= 0; ++puzzle)
        {
            const int type = puzzles[round][puzzle];
            if (round < 3)
                if (auto r = road.Take("show tutorial"); !r)
                    return r;
            const int questions = round == 3 ? 6 : type == 0 ? 3 : 1;
            for (int q = 0; q < questions; ++q)
            {
                const int score = round == 3 ? 5000 : 1000 + 100 * type;
                ::testing::AssertionResult r = ModeOf(type) == CHOICE
                                                   ? TakeChoice(road, type, round == 3, score, modesSeen)
                                               : ModeOf(type) == BUZZ ? TakeBuzz(road, type, modesSeen)
                                                                      : TakeSequence(road, modesSeen);
                if (!r)
                    return r << " (round " << round + 1 << ", type " << type << ", question " << q + 1 << ")";
            }
        }
        if (auto r = road.Take("show recap"); !r)
            return r;
    }
    if (!road.Done())
        return road.Off("the match's end");
    return ::testing::AssertionSuccess();
}

std::vector<std::string> Frames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MatchDiscTest, TwoPlayersPlayAWholeMatchAlongTheMatchsRoadTheSameWayTwice)
{
    TESTDISC disc;
    MakeMatchDisc(disc);
    const std::string input = WriteMatchInput(disc);
    std::string folders[2];
    MOONVALERUN results[2];
    std::thread runs[2];
    MOONVALERUNOPTIONS options;
    options.m_timeoutMs = RUN_TIMEOUT_MS;
    for (int run = 0; run < 2; ++run)
    {
        folders[run] = disc.Root() + "/capture" + std::to_string(run);
        std::filesystem::create_directories(folders[run]);
        runs[run] = std::thread(
            [&, run]
            {
                results[run] = RunMoonvale(disc,
                                           {"--input", input, "--frames", std::to_string(FRAMES), "--log",
                                            "debug", "--mute", "--capture", folders[run], "--capture-every",
                                            std::to_string(CAPTURE_EVERY)},
                                           options);
            });
    }
    for (std::thread& run : runs)
        run.join();
    std::string outputs[2];
    for (int run = 0; run < 2; ++run)
    {
        ASSERT_EQ(results[run].m_exitCode, 0) << results[run].m_output.substr(
            results[run].m_output.size() > 4000 ? results[run].m_output.size() - 4000 : 0);
        outputs[run] = results[run].m_output;
    }
    const std::vector<std::string> calls = ScreenCalls(outputs[0]);
    ROAD road(calls);
    int modesSeen = 0;
    EXPECT_TRUE(TakeMatch(road, modesSeen));
    EXPECT_EQ(modesSeen, (1 << CHOICE) | (1 << BUZZ) | (1 << SEQUENCE))
        << "each answering mode at least once";
    EXPECT_NE(outputs[0].find("The winner player is"), std::string::npos);
    // The buzz-in feedbacks went on once their screen said the panel's animation was over, whether it said
    // so within the call that asked or half a second later: none waited out its bound.
    EXPECT_GE(std::count(calls.begin(), calls.end(), std::string("EndFrameAnimation()")), 2);
    EXPECT_EQ(outputs[0].find("no BuzzInVideoEnded"), std::string::npos);

    // The same input, the same run (the rest of the log holds addresses and host times).
    EXPECT_EQ(MatchLines(outputs[1]), MatchLines(outputs[0]));
    const std::vector<std::string> frames = Frames(folders[0]);
    ASSERT_EQ(frames.size(), static_cast<size_t>(FRAMES / CAPTURE_EVERY));
    EXPECT_EQ(Frames(folders[1]), frames);
    for (const std::string& frame : frames)
        EXPECT_EQ(ReadFile(folders[1] + "/" + frame), ReadFile(folders[0] + "/" + frame)) << frame;
}
// The save flow's lines of a run's output, for a failure's message.
std::string SaveLines(const std::string& output)
{
    std::string lines;
    std::istringstream all(output);
    for (std::string line; std::getline(all, line);)
        for (const char* part : {"TRIVIASAVE", "saved record", "NAND", "Content", "error", "winner"})
            if (line.find(part) != std::string::npos)
            {
                lines += "\n" + line;
                break;
            }
    return lines;
}

// The save record across runs: a match played to its final score writes its record to the internal storage,
// and the next run on the same storage reads it back: the winner's total is the accumulated score, the asked
// lists are kept and a bonus pack whose unlock score was passed is new.
TEST(MatchDiscTest, AMatchWritesTheSaveRecordAndTheNextRunReadsItBack)
{
    TESTDISC disc;
    MakeMatchDisc(disc);
    disc.Write("data/templates/lockedcontent.kxr",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Korvan>\n"
               "  <object type=\"LOCKEDCONTENTMASTER\" name=\"pack_first\" version=\"1\">\n"
               "    <properties><p n=\"UnlockScore\" k=\"_unlockscore\">1</p></properties>\n  </object>\n"
               "</Korvan>\n");
    // The game's start loads the record; two seconds on (the load done, the packs listed) the run says what
    // it holds.
    std::ifstream initIn(disc.Root() + "/data/scripts/init.lua");
    std::stringstream init;
    init << initIn.rdbuf() << "\ngui.LoadTriviaData()\n"
         << "Delay(2, \"Log('saved record: new content ' .. tostring(gui.NewContentUnlocked())); "
            "gui.SetContentScore(); Log('saved record: accumulated ' .. gui.GetAccumulatedScore())\")\n";
    disc.Write("data/scripts/init.lua", init.str());
    const std::string input = WriteMatchInput(disc);
    MOONVALERUNOPTIONS options;
    options.m_timeoutMs = RUN_TIMEOUT_MS;
    // Some seconds more than the match, for the save after its final score.
    const std::vector<std::string> arguments = {"--input", input, "--frames", std::to_string(FRAMES + 900),
                                                "--log", "debug", "--mute"};

    MOONVALERUN first = RunMoonvale(disc, arguments, options);
    ASSERT_EQ(first.m_exitCode, 0) << first.m_output.substr(first.m_output.size() > 4000 ? first.m_output.size() - 4000 : 0);
    ASSERT_NE(first.m_output.find("The winner player is"), std::string::npos);
    EXPECT_NE(first.m_output.find("saved record: new content false"), std::string::npos) << "nothing saved yet";
    EXPECT_NE(first.m_output.find("saved record: accumulated 0"), std::string::npos);
    // The record is stored under a hashed name beside the content's index and banner: one file of the
    // record's 5,648 bytes (5,664, padded to 32, when written into the content made for it).
    int records = 0;
    std::string listing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(disc.Storage()))
        if (entry.is_regular_file())
        {
            listing += "\n" + entry.path().string() + " " + std::to_string(entry.file_size());
            records += entry.file_size() == 5648 || entry.file_size() == 5664 ? 1 : 0;
        }
    ASSERT_EQ(records, 1) << "the match's save made one record" << listing << SaveLines(first.m_output);

    MOONVALERUN second = RunMoonvale(disc, arguments, options);
    ASSERT_EQ(second.m_exitCode, 0);
    EXPECT_NE(second.m_output.find("saved record: new content true"), std::string::npos);
    // The accumulated score read back is the first match's winning total.
    const std::string marker = "saved record: accumulated ";
    const size_t at = second.m_output.find(marker);
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::stoi(second.m_output.substr(at + marker.size())), 0);
    // The asked lists read back are not empty: the first match's questions joined them.
    const std::string tracking = "m_savedData->tracking.m_textIndex ";
    const size_t listed = second.m_output.find(tracking);
    ASSERT_NE(listed, std::string::npos);
    EXPECT_GT(std::stoi(second.m_output.substr(listed + tracking.size())), 0);
}
} // namespace
