// What the end-to-end tests on a copy of the sample disc prepare: input files (the demo's events up to a
// frame, presses of remote 1), and the game's save record: a first run saves from the options screen, and the
// record it wrote is then given the values a test needs (the accumulated score, the positions of the two
// puzzle rotations) with its checksum made again. The record's layout: 5,648 bytes, big-endian, the checksum
// at byte 4 over bytes 8 to the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "app/MoonvaleRun.h"
#include "app/Pictures.h"

namespace samplediscrun
{
constexpr size_t RECORD_SIZE = 5648;
constexpr size_t PADDED_SIZE = 5664;
constexpr size_t CHECKSUM_AT = 4;
constexpr size_t ACCUMULATED_SCORE_AT = 5508;
constexpr size_t CONTENT_VIEWED_AT = 5512;
constexpr size_t MEDIA_INDEX_AT = 5640;
constexpr size_t RICH_INDEX_AT = 5644;

inline std::string InputFile(const std::multimap<int, std::string>& events)
{
    std::string text;
    for (const auto& [frame, event] : events)
        text += std::to_string(frame) + " " + event + "\n";
    return text;
}

// The demo's input (tools/demo/match.txt) before `end`: remote 1 opens the main menu, both remotes join, the
// match starts at frame 660 (its first question shows at about frame 1,100); then both press their buttons
// every 45 frames. Another input file of tools/demo (`path`) is read the same way.
inline std::multimap<int, std::string> DemoEvents(int end, const std::string& path = MOONVALE_DEMO_INPUT)
{
    std::multimap<int, std::string> events;
    std::ifstream demo(path);
    for (std::string line; std::getline(demo, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const int frame = std::stoi(line);
        if (frame < end)
            events.emplace(frame, line.substr(line.find(' ') + 1));
    }
    return events;
}

// Remote 1 skips the boot screens and opens the main menu (shown by about frame 500).
inline std::multimap<int, std::string> ToMainMenu()
{
    return {{0, "1 connect"},
            {100, "1 press A"},
            {101, "1 release A"},
            {450, "1 press plus"},
            {452, "1 release plus"}};
}

// A frame the run captured with --capture into `folder`.
inline std::string Frame(const std::string& folder, int frame)
{
    const std::string number = std::to_string(frame);
    return folder + "/frame_" + std::string(6 - number.size(), '0') + number + ".png";
}

// Two 0xRRGGBB colours within `tolerance` in each channel.
inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A captured frame that shows the final score screen: the screens' background in the corner and the gold
// title across the top.
inline void ExpectFinalScoreScreen(const std::string& png)
{
    const PICTURE last = ReadPng(png);
    ASSERT_FALSE(last.Empty()) << png;
    EXPECT_TRUE(Near(last.At(4, 4), ShownColour(18, 24, 52), 12));
    int gold = 0;
    for (int y = 0; y < last.m_height / 6; ++y)
        for (int x = 0; x < last.m_width; ++x)
            gold += Near(last.At(x, y), ShownColour(232, 188, 56), 30);
    EXPECT_GT(gold, 200) << "the title of the final score";
}

inline void Press(std::multimap<int, std::string>& events, int frame, const std::string& button)
{
    events.emplace(frame, "1 press " + button);
    events.emplace(frame + 2, "1 release " + button);
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline uint32_t Word(const std::string& record, size_t at)
{
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        word = word << 8 | static_cast<unsigned char>(record[at + i]);
    return word;
}

inline void PutWord(std::string& record, size_t at, uint32_t word)
{
    for (size_t i = 0; i < 4; ++i)
        record[at + i] = static_cast<char>(word >> (24 - 8 * i));
}

// The checksum: bytes 8 to the end as big-endian words w[i], the sum of i * (w[i] + i + h) with h the upper
// half of the word before (0 for the first), modulo 2^32.
inline uint32_t Checksum(const std::string& record)
{
    uint32_t sum = 0, high = 0;
    for (uint32_t i = 0; i < (RECORD_SIZE - 8) / 4; ++i)
    {
        const uint32_t word = Word(record, 8 + 4 * i);
        sum += i * (word + i + high);
        high = word >> 16;
    }
    return sum;
}

// The record file on the disc's storage, or "": the one file of the record's size, or of its size padded to
// a multiple of 32 bytes (as a save into an existing content writes it).
inline std::string RecordFile(const TESTDISC& disc)
{
    if (!std::filesystem::exists(disc.Storage()))
        return "";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(disc.Storage()))
        if (entry.is_regular_file() && (entry.file_size() == RECORD_SIZE || entry.file_size() == PADDED_SIZE))
            return entry.path().string();
    return "";
}

struct RECORDVALUES
{
    int32_t m_accumulatedScore = 0;
    // The media-puzzle rotation's position: the type of a match's first puzzle (richMediaList), and the
    // film-clip rotation's: the type of its third.
    int32_t m_richIndex = 0;
    int32_t m_mediaIndex = 0;
};

// A first run saves from the options screen; its record is then given the values, with its checksum made
// again.
inline void SaveRecord(TESTDISC& disc, const RECORDVALUES& values)
{
    std::multimap<int, std::string> events = ToMainMenu();
    Press(events, 520, "down");
    Press(events, 540, "down");
    Press(events, 560, "A");
    Press(events, 600, "B");
    disc.Write("save.txt", InputFile(events));
    const MOONVALERUN run = RunMoonvale(
        disc, {"--input", disc.Root() + "/save.txt", "--frames", "660", "--log", "log", "--mute"});
    ASSERT_NE(run.m_output.find("SAVED"), std::string::npos);
    const std::string file = RecordFile(disc);
    ASSERT_FALSE(file.empty());
    std::string record = ReadFile(file);
    ASSERT_EQ(record.size(), RECORD_SIZE);
    ASSERT_EQ(Checksum(record), Word(record, CHECKSUM_AT)) << "the game's checksum is the one computed here";
    PutWord(record, ACCUMULATED_SCORE_AT, uint32_t(values.m_accumulatedScore));
    PutWord(record, RICH_INDEX_AT, uint32_t(values.m_richIndex));
    PutWord(record, MEDIA_INDEX_AT, uint32_t(values.m_mediaIndex));
    PutWord(record, CHECKSUM_AT, Checksum(record));
    std::ofstream(file, std::ios::binary) << record;
}

// The media rotation's positions that make a match's first puzzle the master at position 4 of the copy's
// puzzle-type list (the rotation's sixth entry; the list holds the types in their numbering's order, My Play
// at 4), Finish The Line (the third entry) or Silhouette (the fourth).
constexpr int32_t RICH_INDEX_OF_MY_PLAY = 5;
constexpr int32_t RICH_INDEX_OF_FINISH_THE_LINE = 2;
constexpr int32_t RICH_INDEX_OF_SILHOUETTE = 3;

// Puts the puzzle-type master `name` ("puzzle_said", ...) in My Play's place in the copy's puzzle-type list
// and My Play in its place, so that RICH_INDEX_OF_MY_PLAY makes the first puzzle one of that type: for the
// film-clip types, which the film-clip rotation deals only from a match's third puzzle on.
inline void PutInMyPlaysPlace(TESTDISC& disc, const std::string& name)
{
    const std::string path = disc.Root() + "/data/templates/puzzletype.kxr";
    std::string text = ReadFile(path);
    auto block = [&](const std::string& master) -> std::pair<size_t, size_t>
    {
        const size_t start = text.find("  <object type=\"PUZZLETYPEMASTER\" name=\"" + master + "\"");
        const size_t end = text.find("</object>\n", start);
        EXPECT_NE(end, std::string::npos) << master;
        return {start, end == std::string::npos ? end : end + std::strlen("</object>\n")};
    };
    auto first = block("puzzle_play"), second = block(name);
    if (first.second == std::string::npos || second.second == std::string::npos)
        return;
    if (second.first < first.first)
        std::swap(first, second);
    const std::string firstText = text.substr(first.first, first.second - first.first);
    const std::string secondText = text.substr(second.first, second.second - second.first);
    // The later block first, so that the earlier one's place stays where it was.
    text.replace(second.first, second.second - second.first, firstText);
    text.replace(first.first, first.second - first.first, secondText);
    disc.Write("data/templates/puzzletype.kxr", text);
}
} // namespace samplediscrun
