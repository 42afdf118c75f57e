// Matches on the sample disc end to end, headless, with the party input files of tools/demo (made by
// tools/demo/make_match_input.py): the main menu's party play of 5 questions that two players play to the
// final score; a second run on the same storage that reads back the save record the first one wrote (the
// accumulated score, the asked questions, the puzzle rotations, the volumes, a bonus pack it opens); the
// same input giving the same frames, sound and save bytes on two runs; and three players over two whole
// matches of four rounds on one storage meeting every puzzle type and answering mode, each answer's points
// checked against the time it came and the final scores against the answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/MoonvaleRun.h"
#include "app/Pictures.h"
#include "MatchRecord.h"
#include "SampleDiscRun.h"

using matchrecord::CheckFinalScores;
using matchrecord::Count;
using matchrecord::FINAL;
using samplediscrun::Checksum;
using samplediscrun::PutWord;
using samplediscrun::RECORD_SIZE;
using samplediscrun::Word;

namespace
{
// The party match's input answers until about frame 8,160; on a new storage its final score shows at about
// frame 8,100 (sooner on the second run, whose questions are answered otherwise) and stays.
constexpr int PARTY_FRAMES = 8700;
constexpr int RUN_TIMEOUT_MS = 1200000;
constexpr int QUESTIONS = 5;
// A whole match of three players (tools/demo/play3.txt) shows its final score at about frame 23,200 on a new
// storage; its remotes answer until about frame 25,800.
constexpr int PLAY_FRAMES = 26000;

// The puzzle types by their number, the party table's groups and the two rotations (positions in the puzzle
// types' list, which the disc keeps in type order).
const char* const TYPE_NAMES[10] = {"Text",          "Silhouette",     "Upon Reflection", "Who Am I",
                                    "My Play",       "Sequentials",    "Who Said This",   "What's Missing",
                                    "Mavris Vision", "Finish The Line"};
enum GROUP
{
    MEDIA,
    TEXT,
    MOVIE
};
const GROUP PLAY_FLOW[9] = {MEDIA, TEXT, MOVIE, MEDIA, TEXT, MEDIA, MOVIE, TEXT, MEDIA};
const GROUP PARTY_FLOW[10] = {MEDIA, TEXT, MOVIE, MEDIA, TEXT, MEDIA, MOVIE, TEXT, MEDIA, TEXT};
const int RICH_MEDIA_LIST[8] = {5, 8, 9, 1, 5, 4, 5, 1};
const int MEDIA_LIST[5] = {6, 3, 2, 6, 7};

struct ROTATIONS
{
    int m_rich = 0;
    int m_media = 0;
};

// The type a puzzle of `group` gets, moving its rotation on.
std::string NextType(GROUP group, ROTATIONS& rotations)
{
    switch (group)
    {
    case MEDIA:
    {
        const int type = RICH_MEDIA_LIST[rotations.m_rich];
        rotations.m_rich = (rotations.m_rich + 1) % 8;
        return TYPE_NAMES[type];
    }
    case MOVIE:
    {
        const int type = MEDIA_LIST[rotations.m_media];
        rotations.m_media = (rotations.m_media + 1) % 5;
        return TYPE_NAMES[type];
    }
    case TEXT:
        break;
    }
    return TYPE_NAMES[0];
}

// The puzzle types a party match of `count` questions asks, from the rotations' positions at its start; the
// positions are moved on as the match moves them.
std::vector<std::string> PartyTypes(int count, ROTATIONS& rotations)
{
    std::vector<std::string> types;
    for (int puzzle = 0; puzzle < count; ++puzzle)
        types.push_back(NextType(PARTY_FLOW[puzzle % 10], rotations));
    return types;
}

// The puzzle types of rounds 1 to 3 of a whole match, from the play flow and the rotations' positions at its
// start; the positions are moved on as the match moves them.
std::vector<std::string> PlayTypes(ROTATIONS& rotations)
{
    std::vector<std::string> types;
    for (GROUP group : PLAY_FLOW)
        types.push_back(NextType(group, rotations));
    return types;
}

// The logged questions: the puzzle type and the question's text.
std::vector<std::pair<std::string, std::string>> Questions(const std::string& output)
{
    std::vector<std::pair<std::string, std::string>> questions;
    const std::regex shown("Question shown: ([^:\\n]+): ([^\\n]*)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), shown); it != std::sregex_iterator();
         ++it)
        questions.emplace_back((*it)[1].str(), (*it)[2].str());
    return questions;
}

// The screens of the match in their order: T tutorial, Q question, R score recap, I round intro, F final
// score.
std::string Screens(const std::string& output)
{
    std::string screens;
    std::istringstream lines(output);
    const std::pair<const char*, char> marks[] = {{"Tutorial shown", 'T'},
                                                  {"Question shown", 'Q'},
                                                  {"Score recap shown", 'R'},
                                                  {"Round intro shown", 'I'},
                                                  {"Final score shown", 'F'}};
    for (std::string line; std::getline(lines, line);)
        for (const auto& [text, mark] : marks)
            if (line.find(text) != std::string::npos)
                screens += mark;
    return screens;
}

// The screens of a party match: tutorial and question, then the score recap, or the final score at the last.
std::string PartyScreens(int questions = QUESTIONS)
{
    std::string screens;
    for (int question = 1; question <= questions; ++question)
        screens += question < questions ? "TQR" : "TQF";
    return screens;
}

// A headless run of the game on the disc with an input file (by default the party match's), to `frames`.
MOONVALERUN RunMatch(const TESTDISC& disc, std::vector<std::string> more = {},
                     const std::string& input = MOONVALE_MATCH_INPUTS "/party5.txt",
                     int frames = PARTY_FRAMES)
{
    MOONVALERUNOPTIONS options;
    options.m_timeoutMs = RUN_TIMEOUT_MS;
    std::vector<std::string> arguments = {"--input", input, "--frames", std::to_string(frames),
                                          "--log",   "log"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunMoonvale(disc, arguments, options);
}

std::string Tail(const std::string& output)
{
    return output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
}

// The save record, read as its layout gives it: big-endian fields at fixed offsets (the words, the checksum and
// the size as the sample-disc runs read them).
constexpr size_t COUNTS_AT = 8, LISTS_AT = 32, VOLUME_AT = 5500, MUSIC_AT = 5504;
const size_t LIST_AT[10] = {32, 3872, 3968, 4192, 4328, 4816, 4936, 5104, 5224, 5384};

int Count16(const std::string& bytes, int type)
{
    const size_t at = COUNTS_AT + 2 * type;
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
}

// The file of the save record below the storage root: the one file that holds a valid record (its version
// byte and its length, written with its content or into it). Empty path when there is none.
std::filesystem::path RecordFile(const std::string& storage)
{
    std::filesystem::path found;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(storage, error))
    {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = samplediscrun::ReadFile(entry.path());
        if ((bytes.size() == RECORD_SIZE || bytes.size() == RECORD_SIZE + 16) && bytes[0] == 21)
        {
            EXPECT_TRUE(found.empty()) << "two records: " << found << " and " << entry.path();
            found = entry.path();
        }
    }
    return found;
}

float Volume(const std::string& record)
{
    const uint32_t word = Word(record, VOLUME_AT);
    float volume = 0;
    std::memcpy(&volume, &word, sizeof volume);
    return volume;
}

// The files below a folder, by their paths below it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Two files of the same bytes, read a piece at a time.
bool SameBytes(const std::string& a, const std::string& b)
{
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    if (!first || !second)
        return false;
    std::vector<char> one(1 << 16), two(1 << 16);
    for (;;)
    {
        first.read(one.data(), static_cast<std::streamsize>(one.size()));
        second.read(two.data(), static_cast<std::streamsize>(two.size()));
        if (first.gcount() != second.gcount() ||
            std::memcmp(one.data(), two.data(), static_cast<size_t>(first.gcount())) != 0)
            return false;
        if (!first || !second)
            return first.eof() && second.eof();
    }
}

// A WAV file with a "RIFF" header and some sample that is not 0 after its 44 header bytes.
bool HasSound(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char header[44] = {};
    if (!file.read(header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0)
        return false;
    std::vector<char> piece(1 << 16);
    while (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) || file.gcount() > 0)
    {
        for (std::streamsize i = 0; i < file.gcount(); ++i)
            if (piece[static_cast<size_t>(i)] != 0)
                return true;
        if (!file)
            break;
    }
    return false;
}

void SetUnlockScore(const TESTDISC& disc, const std::string& pack, int score)
{
    const std::filesystem::path path =
        std::filesystem::path(disc.Root()) / "data/templates/lockedcontent.kxr";
    std::string text = samplediscrun::ReadFile(path);
    const size_t object = text.find("name=\"" + pack + "\"");
    ASSERT_NE(object, std::string::npos);
    const std::string open = "k=\"_unlockscore\">";
    const size_t value = text.find(open, object) + open.size();
    const size_t end = text.find('<', value);
    text.replace(value, end - value, std::to_string(score));
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace

TEST(SampleDiscMatches, PartyPlayOfFiveQuestionsEndsOnTheFinalScoreTheRecordGives)
{
#ifdef KORVAN_SANITIZE
    GTEST_SKIP() << "whole matches on the sample disc are played in the normal build only";
#endif
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const std::string folder = disc.Root() + "-party-frames";
    std::filesystem::create_directories(folder);
    const MOONVALERUN run =
        RunMatch(disc, {"--mute", "--capture", folder, "--capture-every", std::to_string(PARTY_FRAMES)});
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << Tail(output);

    EXPECT_EQ(FirstOutOfOrder(output, {"Main menu shown", "Main menu: party play of 5 questions",
                                       "Lobby shown", "Lobby: player 1 joined", "Lobby: player 2 joined",
                                       "Lobby: the match starts with 2 players", "The winner player is",
                                       "Final score shown"}),
              "");
    // Party play has no rounds: no round intro; each question comes after its puzzle type's tutorial, and a
    // score recap follows each but the last, after which the final score shows (once).
    EXPECT_EQ(Screens(output), PartyScreens());
    EXPECT_EQ(Count(output, "Back to the main menu"), 0);

    // The puzzle types follow the party table, the media and film-clip ones the rotations from their first
    // positions (a new storage).
    ROTATIONS rotations;
    const std::vector<std::string> types = PartyTypes(QUESTIONS, rotations);
    const auto questions = Questions(output);
    ASSERT_EQ(questions.size(), static_cast<size_t>(QUESTIONS));
    for (int i = 0; i < QUESTIONS; ++i)
        EXPECT_EQ(questions[i].first, types[i]) << "question " << i + 1;

    // The final scores are those the record gives; the accumulated score of a first match is the winner's
    // total.
    const FINAL final = CheckFinalScores(output);
    EXPECT_EQ(final.m_accumulated, final.m_best);

    // The last frame is the final score screen.
    samplediscrun::ExpectFinalScoreScreen(samplediscrun::Frame(folder, PARTY_FRAMES));
    std::filesystem::remove_all(folder);
}

TEST(SampleDiscMatches, ASecondRunReadsBackTheScoreTheAskedQuestionsTheRotationsAndTheVolumes)
{
#ifdef KORVAN_SANITIZE
    GTEST_SKIP() << "whole matches on the sample disc are played in the normal build only";
#endif
    // The checksum as written above gives the values of the record's own examples.
    std::string zero(RECORD_SIZE, '\0');
    EXPECT_EQ(Checksum(zero), 0x37A2C141u);
    PutWord(zero, 8, 0x00010002);
    EXPECT_EQ(Checksum(zero), 0x37A2C142u);

    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const MOONVALERUN first = RunMatch(disc, {"--mute"});
    ASSERT_EQ(first.m_exitCode, 0) << Tail(first.m_output);
    const FINAL firstFinal = CheckFinalScores(first.m_output);
    ASSERT_GT(firstFinal.m_best, 0);
    EXPECT_EQ(firstFinal.m_accumulated, firstFinal.m_best);
    // The disc's first pack opens at 10,000, past one party match of 5 questions (at most 2,000 points each).
    EXPECT_EQ(firstFinal.m_bonus, "new content false, unlocked and not viewed false");

    const std::filesystem::path file = RecordFile(disc.Storage());
    ASSERT_FALSE(file.empty());
    std::string record = samplediscrun::ReadFile(file);
    EXPECT_EQ(Word(record, 4), Checksum(record));
    EXPECT_EQ(static_cast<int32_t>(Word(record, samplediscrun::ACCUMULATED_SCORE_AT)), firstFinal.m_best);
    EXPECT_EQ(Volume(record), 1.0f);
    EXPECT_EQ(record[MUSIC_AT], 1);
    ROTATIONS rotations;
    const std::vector<std::string> firstTypes = PartyTypes(QUESTIONS, rotations);
    EXPECT_EQ(static_cast<int>(Word(record, samplediscrun::RICH_INDEX_AT)), rotations.m_rich);
    EXPECT_EQ(static_cast<int>(Word(record, samplediscrun::MEDIA_INDEX_AT)), rotations.m_media);
    const auto firstQuestions = Questions(first.m_output);
    std::map<std::string, int> asked;
    for (const auto& [type, text] : firstQuestions)
        ++asked[type];
    for (int type = 0; type < 10; ++type)
        EXPECT_EQ(Count16(record, type), asked[TYPE_NAMES[type]]) << TYPE_NAMES[type];

    // Between the runs: other volumes in the record (the sound at half, the music off), with its checksum,
    // and the first pack opening one point past the accumulated score.
    const uint32_t half = 0x3F000000;
    PutWord(record, VOLUME_AT, half);
    record[MUSIC_AT] = 0;
    PutWord(record, 4, Checksum(record));
    std::ofstream(file, std::ios::binary) << record;
    SetUnlockScore(disc, "pack_creatures", firstFinal.m_best + 1);

    const MOONVALERUN second = RunMatch(disc, {"--mute"});
    ASSERT_EQ(second.m_exitCode, 0) << Tail(second.m_output);
    EXPECT_EQ(second.m_output.find("FileIsCorrupt"), std::string::npos);
    EXPECT_EQ(Screens(second.m_output), PartyScreens());
    const FINAL secondFinal = CheckFinalScores(second.m_output);
    ASSERT_GT(secondFinal.m_best, 0);
    // The accumulated score goes on from the first run's, and passes the pack's unlock score: new content.
    EXPECT_EQ(secondFinal.m_accumulated, firstFinal.m_best + secondFinal.m_best);
    EXPECT_EQ(secondFinal.m_bonus, "new content true, unlocked and not viewed true");

    // The rotations go on from the saved positions.
    const std::vector<std::string> secondTypes = PartyTypes(QUESTIONS, rotations);
    const auto secondQuestions = Questions(second.m_output);
    ASSERT_EQ(secondQuestions.size(), static_cast<size_t>(QUESTIONS));
    for (int i = 0; i < QUESTIONS; ++i)
        EXPECT_EQ(secondQuestions[i].first, secondTypes[i]) << "question " << i + 1;
    EXPECT_NE(firstTypes, secondTypes);
    // No text question of the first run comes again (their texts are all different).
    std::set<std::string> firstTexts;
    for (const auto& [type, text] : firstQuestions)
        if (type == TYPE_NAMES[0])
            firstTexts.insert(text);
    for (const auto& [type, text] : secondQuestions)
    {
        if (type == TYPE_NAMES[0])
        {
            EXPECT_EQ(firstTexts.count(text), 0u) << text;
        }
    }

    // The second run's record: the first run's asked lists with the second run's questions after them, the
    // accumulated score, the rotations, and the volumes it read back and applied.
    ASSERT_EQ(RecordFile(disc.Storage()), file);
    const std::string after = samplediscrun::ReadFile(file);
    EXPECT_EQ(Word(after, 4), Checksum(after));
    EXPECT_EQ(static_cast<int32_t>(Word(after, samplediscrun::ACCUMULATED_SCORE_AT)), secondFinal.m_accumulated);
    for (const auto& [type, text] : secondQuestions)
        ++asked[type];
    for (int type = 0; type < 10; ++type)
    {
        EXPECT_EQ(Count16(after, type), asked[TYPE_NAMES[type]]) << TYPE_NAMES[type];
        const size_t kept = 8 * static_cast<size_t>(Count16(record, type));
        EXPECT_EQ(after.substr(LIST_AT[type], kept), record.substr(LIST_AT[type], kept)) << TYPE_NAMES[type];
    }
    EXPECT_EQ(LIST_AT[0], LISTS_AT);
    EXPECT_EQ(static_cast<int>(Word(after, samplediscrun::RICH_INDEX_AT)), rotations.m_rich);
    EXPECT_EQ(static_cast<int>(Word(after, samplediscrun::MEDIA_INDEX_AT)), rotations.m_media);
    EXPECT_EQ(Word(after, VOLUME_AT), half);
    EXPECT_EQ(after[MUSIC_AT], 0);
}

TEST(SampleDiscMatches, TheSameInputGivesTheSameFramesSoundAndSaveBytes)
{
#ifdef KORVAN_SANITIZE
    GTEST_SKIP() << "whole matches on the sample disc are played in the normal build only";
#endif
    // The two runs' files stay on their discs and are compared a piece at a time (the tests' heap is small).
    TESTDISC one, two;
    std::string logs[2];
    for (int i = 0; i < 2; ++i)
    {
        TESTDISC& disc = i == 0 ? one : two;
        CopySampleDisc(disc.Root());
        std::filesystem::create_directories(disc.Root() + "/frames");
        const MOONVALERUN run = RunMatch(disc, {"--capture", disc.Root() + "/frames", "--capture-every",
                                                "150", "--capture-audio", disc.Root() + "/match.wav"});
        ASSERT_EQ(run.m_exitCode, 0) << Tail(run.m_output);
        logs[i] = run.m_output;
    }

    // Both runs played the match to its final score.
    EXPECT_EQ(Count(logs[0], "Question shown"), QUESTIONS);
    EXPECT_EQ(Count(logs[0], "Final score shown"), 1);
    EXPECT_EQ(Questions(logs[0]), Questions(logs[1]));

    // Every captured frame, byte for byte.
    const std::vector<std::string> frames = FilesBelow(one.Root() + "/frames");
    EXPECT_EQ(frames.size(), static_cast<size_t>(PARTY_FRAMES / 150));
    EXPECT_EQ(FilesBelow(two.Root() + "/frames"), frames);
    int differing = 0;
    for (const std::string& name : frames)
    {
        if (!SameBytes(one.Root() + "/frames/" + name, two.Root() + "/frames/" + name) && differing++ < 5)
        {
            ADD_FAILURE() << name << " differs";
        }
    }
    EXPECT_EQ(differing, 0);

    // The sound: a WAV of one retrace's 800 stereo 16-bit samples a retrace, for every frame of the run (and
    // the few retraces of the shut-down that the last frame starts), not all silent, the same bytes.
    const std::string sound = one.Root() + "/match.wav";
    const uintmax_t retraceBytes = 800 * 4, soundBytes = std::filesystem::file_size(sound) - 44;
    EXPECT_EQ(soundBytes % retraceBytes, 0u);
    EXPECT_GE(soundBytes / retraceBytes, static_cast<uintmax_t>(PARTY_FRAMES));
    EXPECT_LE(soundBytes / retraceBytes, static_cast<uintmax_t>(PARTY_FRAMES) + 60);
    EXPECT_TRUE(HasSound(sound));
    EXPECT_TRUE(SameBytes(sound, two.Root() + "/match.wav")) << "the sound differs";

    // The storage: the same files with the same bytes, the save record among them.
    const std::vector<std::string> stored = FilesBelow(one.Storage());
    EXPECT_GE(stored.size(), 2u);
    EXPECT_FALSE(RecordFile(one.Storage()).empty());
    EXPECT_EQ(FilesBelow(two.Storage()), stored);
    for (const std::string& path : stored)
        EXPECT_TRUE(SameBytes(one.Storage() + "/" + path, two.Storage() + "/" + path)) << path << " differs";
}

TEST(SampleDiscMatches, ThreePlayersPlayTwoWholeMatchesThatMeetEveryPuzzleTypeAndAnsweringMode)
{
#ifdef KORVAN_SANITIZE
    GTEST_SKIP() << "whole matches on the sample disc are played in the normal build only";
#endif
    // Two whole matches of four rounds on one storage, the rotations going on from the saved positions. From a
    // new storage two matches take the film-clip rotation through its positions 0 to 3 only, and What's
    // Missing is at position 4: the storage is first played by the party match of 5 questions, which moves
    // that rotation on by one. Remote 2 holds A down while it answers and shakes, remotes 1 and 3 shake
    // without A.
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const auto types = matchrecord::ReadPuzzleTimes(disc.Root() + "/data/templates/puzzletype.kxr");
    ASSERT_EQ(types.size(), 10u);
    ROTATIONS rotations;
    std::set<std::string> typesMet;
    const MOONVALERUN party = RunMatch(disc, {"--mute"});
    ASSERT_EQ(party.m_exitCode, 0) << Tail(party.m_output);
    int accumulated = CheckFinalScores(party.m_output).m_best;
    for (const std::string& type : PartyTypes(QUESTIONS, rotations))
        typesMet.insert(type);

    int timed = 0, lateAnswers = 0, rights = 0, wrongs = 0, finalRoundWrongs = 0, sequences = 0, buzzes = 0,
        deals = 0;
    for (int match = 1; match <= 2; ++match)
    {
        const MOONVALERUN run =
            RunMatch(disc, {"--mute"}, std::string(MOONVALE_MATCH_INPUTS) + "/play3.txt", PLAY_FRAMES);
        const std::string& output = run.m_output;
        ASSERT_EQ(run.m_exitCode, 0) << Tail(output);
        EXPECT_EQ(FirstOutOfOrder(output, {"Lobby: the match starts with 3 players", "Round intro shown: round 1",
                                           "Round intro shown: round 2", "Round intro shown: round 3",
                                           "Round intro shown: round 4", "The winner player is",
                                           "Final score shown"}),
                  "")
            << "match " << match;
        EXPECT_EQ(Count(output, "Score recap shown"), 3);

        // The questions' types: rounds 1 to 3 from the play flow and the rotations (three questions for a text
        // puzzle, one for any other), then the final round's six text questions.
        std::vector<std::string> expected;
        for (const std::string& type : PlayTypes(rotations))
            expected.insert(expected.end(), type == TYPE_NAMES[0] ? 3 : 1, type);
        expected.insert(expected.end(), 6, TYPE_NAMES[0]);
        std::vector<std::string> asked;
        for (const auto& question : Questions(output))
            asked.push_back(question.first);
        EXPECT_EQ(asked, expected) << "match " << match;
        typesMet.insert(asked.begin(), asked.end());

        // Each answer's points are those the rule gives for the time it came; on the puzzles that ask for A
        // with the shake only the remote that holds A buzzes in.
        const matchrecord::CLOCKCHECK clock = matchrecord::CheckPointsAgainstTheClock(output, types);
        timed += clock.m_timed;
        lateAnswers += clock.m_late;
        std::string type;
        const std::regex shown("Question shown: ([^:\\n]+):"), buzz("Buzz in: player (\\d)");
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
        {
            std::smatch found;
            if (std::regex_search(line, found, shown))
                type = found[1];
            else if (std::regex_search(line, found, buzz))
            {
                ++buzzes;
                if (type == "Upon Reflection" || type == "Mavris Vision")
                {
                    EXPECT_EQ(found[1], "2") << type << ": " << line;
                }
            }
        }
        rights += Count(output, " right\n");
        wrongs += Count(output, " wrong\n");
        finalRoundWrongs += Count(output, " wrong in the final round\n");
        sequences += Count(output, "Sequence answer: ");
        deals += Count(output, "Answers shown: ");

        // The final scores are those the record gives, and the accumulated score goes on from match to match.
        const FINAL final = CheckFinalScores(output, 3);
        accumulated += final.m_best;
        EXPECT_EQ(final.m_accumulated, accumulated) << "match " << match;
    }
    EXPECT_EQ(typesMet.size(), 10u);
    // Every answering mode: dealt answers (multiple choice and buzz-in), buzz-ins, sequences; answers right
    // and wrong, wrong ones in the final round too, and some late.
    EXPECT_GT(timed, 0);
    EXPECT_GT(deals, 0);
    EXPECT_GT(buzzes, 0);
    EXPECT_GT(sequences, 0);
    EXPECT_GT(rights, 0);
    EXPECT_GT(wrongs, 0);
    EXPECT_GT(finalRoundWrongs, 0);
    EXPECT_GT(lateAnswers, 0);
}
