// The sample disc's messages and options screen, end to end: the game runs headless on a copy of the sample
// disc. A remote that goes away in the middle of a question pauses the match behind its message until it is
// back; a full storage shows its message, whose buttons leave for the data management or play on without
// saving; the options screen sets the volume the sounds play at, and the save record keeps it for the next run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
#include "media/WavCapture.h"
#include "LanguageBank.h"

using namespace samplediscrun;

namespace
{
// From the main menu (its first item chosen): down to Options and in.
void ToOptions(std::multimap<int, std::string>& events, int frame)
{
    Press(events, frame, "down");
    Press(events, frame + 20, "down");
    Press(events, frame + 40, "A");
}

// The pixels inside a box given in fractions of the picture (left, top, right, bottom) that pass `test`.
template <typename TEST>
int Count(const PICTURE& picture, float left, float top, float right, float bottom, TEST test)
{
    int count = 0;
    for (int y = int(top * picture.m_height); y < int(bottom * picture.m_height); ++y)
        for (int x = int(left * picture.m_width); x < int(right * picture.m_width); ++x)
            count += test(picture.At(x, y));
    return count;
}

int CountNear(const PICTURE& picture, uint32_t colour, float left, float top, float right, float bottom)
{
    return Count(picture, left, top, right, bottom, [colour](uint32_t pixel) { return Near(pixel, colour, 36); });
}

// A pixel of the white texts (antialiased: light and grey).
bool Light(uint32_t pixel)
{
    const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    return (299 * r + 587 * g + 114 * b) / 1000 > 120 && std::max({r, g, b}) - std::min({r, g, b}) < 40;
}

// The message box's title (gold) and main text (white) in the middle of the screen.
const uint32_t GOLD = ShownColour(232, 188, 56);
int TitlePixels(const PICTURE& picture) { return CountNear(picture, GOLD, 0.2f, 0.28f, 0.8f, 0.36f); }
int TextPixels(const PICTURE& picture) { return Count(picture, 0.15f, 0.41f, 0.85f, 0.57f, Light); }

// The message box of a two-button message: its title, its text and its two buttons (dark captions on gold).
void ExpectTwoButtonBox(const PICTURE& shown)
{
    ASSERT_FALSE(shown.Empty());
    EXPECT_GT(TitlePixels(shown), 800);
    EXPECT_GT(TextPixels(shown), 2000);
    const uint32_t dark = ShownColour(20, 24, 52);
    for (float left : {0.16f, 0.52f})
        EXPECT_GT(CountNear(shown, dark, left, 0.63f, left + 0.32f, 0.71f), 150) << "the caption at " << left;
}

// The pixels of a box (fractions of the picture) in which two pictures of one size differ in any channel.
int Differing(const PICTURE& a, const PICTURE& b, float left, float top, float right, float bottom)
{
    int count = 0;
    for (int y = int(top * a.m_height); y < int(bottom * a.m_height); ++y)
        for (int x = int(left * a.m_width); x < int(right * a.m_width); ++x)
            count += !Near(a.At(x, y), b.At(x, y), 24);
    return count;
}

std::string Between(const std::string& output, const std::string& from, const std::string& to)
{
    const size_t start = output.find(from);
    if (start == std::string::npos)
        return "";
    const size_t end = output.find(to, start);
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The save record the storage holds (the one file of its size below the storage root); empty when none.
std::string SavedRecord(const std::string& storage)
{
    if (!std::filesystem::exists(storage))
        return "";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(storage))
        if (entry.is_regular_file() && entry.file_size() == RECORD_SIZE)
            return ReadAll(entry.path().string());
    return "";
}

float BigEndianFloat(const std::string& bytes, size_t at)
{
    uint32_t bits = 0;
    for (size_t i = 0; i < 4; ++i)
        bits = bits << 8 | static_cast<unsigned char>(bytes[at + i]);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The loudest sample of the video frames [first, first + count).
float Peak(const std::vector<float>& samples, int first, int count)
{
    float peak = 0.0f;
    for (size_t i = size_t(first) * FRAME * 2; i < size_t(first + count) * FRAME * 2 && i < samples.size(); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

std::string DiscFile(const std::string& path) { return ReadAll(std::string(KORVAN_SAMPLE_DISC) + "/" + path); }

std::string Tail(const std::string& output) { return output.substr(output.size() > 4000 ? output.size() - 4000 : 0); }
} // namespace

TEST(SampleDiscMessages, ARemoteAwayInTheMiddleOfAQuestionPausesTheMatchWithItsMessageUntilItIsBack)
{
    // The demo's menu, lobby and first question (the first round's sequence, shown at about frame 1050, still
    // open at frame 1150); remote 2 goes away at frame 1150 and comes back at frame 1400, while remote 1 goes
    // on pressing its directions.
    std::multimap<int, std::string> events = DemoEvents(1650);
    ASSERT_GT(events.size(), 20u);
    events.emplace(1150, "2 disconnect");
    events.emplace(1400, "2 connect");
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    disc.Write("remote.txt", InputFile(events));
    const std::string folder = disc.Root() + "/frames";
    std::filesystem::create_directories(folder);
    const MOONVALERUN run = RunMoonvale(disc, {"--input", disc.Root() + "/remote.txt", "--frames", "1650", "--log",
                                               "log", "--mute", "--capture", folder, "--capture-every", "50"});
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << Tail(output);

    // The question is on, the match pauses with the message naming player 2, and goes on when remote 2 is
    // back: player 1's answer is taken after the pause (its steps show on its panel; whether the demo's presses
    // make the whole sequence right depends on the order the draws before the match gave the pictures).
    EXPECT_EQ(FirstOutOfOrder(output, {"Question shown: Sequentials", "Pause screen shown",
                                       "Message shown: Remote not connected: Player 2", "Pause screen hidden",
                                       "Panel: player 1:"}),
              "");
    // While the remote is away the match stands still, whatever remote 1 presses.
    const std::string paused = Between(output, "Message shown: Remote not connected", "Pause screen hidden");
    ASSERT_FALSE(paused.empty());
    for (const char* moved : {"Response:", "Sequence answer", "Scores:", "Question shown", "Score recap"})
        EXPECT_EQ(paused.find(moved), std::string::npos) << moved;

    // On screen: the message's title, the player's number and the text over the question while the remote is
    // away; before and after, the question as it was, with nothing of the message left over it.
    const PICTURE before = ReadPng(Frame(folder, 1100));
    const PICTURE away = ReadPng(Frame(folder, 1300));
    const PICTURE back = ReadPng(Frame(folder, 1450));
    ASSERT_FALSE(before.Empty());
    ASSERT_FALSE(away.Empty());
    ASSERT_FALSE(back.Empty());
    const auto who = [](const PICTURE& picture) { return Count(picture, 0.3f, 0.37f, 0.7f, 0.43f, Light); };
    const auto text = [](const PICTURE& picture) {
        return Count(picture, 0.15f, 0.47f, 0.85f, 0.56f, Light);
    };
    // The box's gold frame: its left and right edges, where the question's pictures have none of that gold.
    const auto frame = [](const PICTURE& picture) {
        return CountNear(picture, GOLD, 0.11f, 0.3f, 0.135f, 0.7f) + CountNear(picture, GOLD, 0.865f, 0.3f, 0.89f, 0.7f);
    };
    EXPECT_GT(TitlePixels(away), 1000) << "the title \"Remote not connected\"";
    EXPECT_GT(who(away), 300) << "\"Player 2\"";
    EXPECT_GT(text(away), 500) << "the main text";
    EXPECT_GT(frame(away), 200) << "the box's frame";
    for (const PICTURE* other : {&before, &back})
    {
        EXPECT_LT(TitlePixels(*other), 50);
        EXPECT_LT(frame(*other), 20);
    }
    EXPECT_LT(Differing(before, back, 0.1f, 0.24f, 0.9f, 0.77f), 50) << "the question comes back as it was";
    EXPECT_GT(Differing(before, away, 0.1f, 0.24f, 0.9f, 0.77f), 20000) << "the message covers the question";
}

TEST(SampleDiscMessages, AFullStorageShowsItsMessageAndItsSecondButtonPlaysOnWithoutSaving)
{
    std::multimap<int, std::string> events = ToMainMenu();
    Press(events, 580, "B");
    ToOptions(events, 620);
    Press(events, 700, "left");
    Press(events, 740, "B");
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    disc.Write("full.txt", InputFile(events));
    const std::string folder = disc.Root() + "/frames";
    std::filesystem::create_directories(folder);
    const MOONVALERUN run =
        RunMoonvale(disc, {"--input", disc.Root() + "/full.txt", "--frames", "800", "--log", "log", "--mute",
                           "--nand-full", "--capture", folder, "--capture-every", "570"});
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << Tail(output);

    // The load found no room for the save; the main menu lets the message show; B is "play without saving",
    // after which the options' save writes nothing.
    EXPECT_EQ(FirstOutOfOrder(output, {"Main menu shown", "Message shown: Not enough space: There is not enough "
                                                          "free space",
                                       "Message button: BACK", "Message: playing on without saving",
                                       "Options saved: sound volume 0.9"}),
              "");
    EXPECT_EQ(output.find("SAVED"), std::string::npos);
    EXPECT_EQ(output.find("OSReturnToDataManager"), std::string::npos);
    EXPECT_EQ(SavedRecord(disc.Storage()), "");

    // The box with its title, its text and its two buttons (dark captions on gold).
    ExpectTwoButtonBox(ReadPng(Frame(folder, 570)));
}

// A storage folder that cannot be used (a file in its place) is said at start, and the screens show the
// storage's space message as for a full storage.
TEST(SampleDiscMessages, AStorageFolderThatCannotBeUsedShowsTheSpaceMessageOnScreen)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    disc.Write("menu.txt", InputFile(ToMainMenu()));
    disc.Write("not-a-folder", "a file where the storage folder should be");
    const std::string folder = disc.Root() + "/frames";
    std::filesystem::create_directories(folder);
    const MOONVALERUN run = RunMoonvale(disc, {"--input", disc.Root() + "/menu.txt", "--frames", "600", "--log",
                                               "log", "--mute", "--storage", disc.Root() + "/not-a-folder",
                                               "--capture", folder, "--capture-every", "570"});
    ASSERT_EQ(run.m_exitCode, 0) << Tail(run.m_output);
    EXPECT_EQ(FirstOutOfOrder(run.m_output, {"cannot be used (it is not a folder): the game cannot save",
                                             "Main menu shown", "Message shown: Not enough space"}),
              "")
        << Tail(run.m_output);
    ExpectTwoButtonBox(ReadPng(Frame(folder, 570)));
}

TEST(SampleDiscMessages, TheStorageMessageFirstButtonLeavesForTheDataManagement)
{
    std::multimap<int, std::string> events = ToMainMenu();
    Press(events, 580, "A");
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    disc.Write("full.txt", InputFile(events));
    const MOONVALERUN run =
        RunMoonvale(disc, {"--input", disc.Root() + "/full.txt", "--frames", "700", "--log", "log", "--mute",
                           "--nand-full"});
    EXPECT_EQ(FirstOutOfOrder(run.m_output, {"Message shown: Not enough space", "Message button: OK",
                                             "OSReturnToDataManager"}),
              "")
        << Tail(run.m_output);
    EXPECT_EQ(run.m_output.find("Main menu: play"), std::string::npos) << "the game was left at once";
}

// A first run saves from the options screen; the record's version byte is then damaged. The record's bytes.
void SaveADamagedRecord(TESTDISC& disc, std::string& record)
{
    std::multimap<int, std::string> save = ToMainMenu();
    ToOptions(save, 520);
    Press(save, 600, "B");
    disc.Write("save.txt", InputFile(save));
    const MOONVALERUN first =
        RunMoonvale(disc, {"--input", disc.Root() + "/save.txt", "--frames", "660", "--log", "log", "--mute"});
    ASSERT_NE(first.m_output.find("SAVED"), std::string::npos) << Tail(first.m_output);
    std::filesystem::path recordFile;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(disc.Storage()))
        if (entry.is_regular_file() && entry.file_size() == RECORD_SIZE)
            recordFile = entry.path();
    ASSERT_FALSE(recordFile.empty());
    record = ReadAll(recordFile.string());
    record[0] = 20;
    std::ofstream(recordFile, std::ios::binary) << record;
}

TEST(SampleDiscMessages, ADamagedSaveShowsItsMessageAndItsFirstButtonClosesIt)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    std::string record;
    SaveADamagedRecord(disc, record);
    if (HasFatalFailure())
        return;

    // The next run's load finds it damaged (while the menu loads or once it shows): the message shows on the
    // main menu, A closes it and the menu takes the next A.
    std::multimap<int, std::string> events = ToMainMenu();
    Press(events, 580, "A");
    Press(events, 620, "A");
    disc.Write("damaged.txt", InputFile(events));
    const MOONVALERUN run =
        RunMoonvale(disc, {"--input", disc.Root() + "/damaged.txt", "--frames", "680", "--log", "log", "--mute"});
    EXPECT_NE(run.m_output.find("File is corrupt"), std::string::npos);
    EXPECT_EQ(FirstOutOfOrder(run.m_output, {"Main menu shown",
                                             "Message shown: Damaged save data: The save data is damaged",
                                             "Message button: OK", "Main menu: play", "Lobby shown"}),
              "")
        << Tail(run.m_output);
}

// A storage with blocks to spare but no room for another file: the load finds no save and no room for one,
// and the main menu shows the storage's message for too many files, with its two buttons; A leaves for the
// data management.
TEST(SampleDiscMessages, AStorageWithoutRoomForAFileShowsItsOwnMessage)
{
    std::multimap<int, std::string> events = ToMainMenu();
    Press(events, 580, "A");
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    disc.Write("inodes.txt", InputFile(events));
    const std::string folder = disc.Root() + "/frames";
    std::filesystem::create_directories(folder);
    const MOONVALERUN run =
        RunMoonvale(disc, {"--input", disc.Root() + "/inodes.txt", "--frames", "700", "--log", "log",
                           "--mute", "--nand-no-inodes", "--capture", folder, "--capture-every", "570"});
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << Tail(output);
    EXPECT_EQ(FirstOutOfOrder(output, {"Main menu shown",
                                       "Message shown: Not enough space: There are too many files in the "
                                       "console's memory",
                                       "Message button: OK", "OSReturnToDataManager"}),
              "")
        << Tail(output);
    EXPECT_EQ(output.find("There is not enough free space"), std::string::npos) << "the blocks' message";
    EXPECT_EQ(SavedRecord(disc.Storage()), "");

    ExpectTwoButtonBox(ReadPng(Frame(folder, 570)));
}

// The damaged save's message again, B this time: the game plays on without saving, so the options' save that
// follows writes nothing and the storage keeps the damaged record as it was.
TEST(SampleDiscMessages, ADamagedSavesSecondButtonPlaysOnWithoutSaving)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    std::string damaged;
    SaveADamagedRecord(disc, damaged);
    if (HasFatalFailure())
        return;
    // The record loads on the storage's threads, by the main menu on an idle machine and later on a busy one: B
    // every second (the main menu takes no B) answers the message whenever it comes; then the options.
    std::multimap<int, std::string> events = ToMainMenu();
    for (int frame = 580; frame <= 1000; frame += 60)
        Press(events, frame, "B");
    ToOptions(events, 1060);
    Press(events, 1140, "left");
    Press(events, 1180, "B");
    disc.Write("damaged.txt", InputFile(events));
    const MOONVALERUN run = RunMoonvale(
        disc, {"--input", disc.Root() + "/damaged.txt", "--frames", "1240", "--log", "log", "--mute"});
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << Tail(output);
    EXPECT_EQ(FirstOutOfOrder(output, {"Main menu shown",
                                       "Message shown: Damaged save data: The save data is damaged",
                                       "Message button: BACK", "Message: playing on without saving",
                                       "Options saved: sound volume 0.9"}),
              "")
        << Tail(output);
    EXPECT_EQ(output.find("SAVED"), std::string::npos);
    EXPECT_EQ(output.find("Message button: OK"), std::string::npos);
    EXPECT_EQ(SavedRecord(disc.Storage()), damaged);
}

// Remote 1's batteries run low (level 1) on the main menu at frame 600; the game looks at the batteries every
// 300 s of game time, which starts as the boot screens end (after frame 300): the low-battery message shows
// over the main menu at the first look, between frames 18,300 and 18,420, and A at frame 18,500 closes it.
TEST(SampleDiscLowBattery, ALowRemoteShowsItsMessageOverTheMainMenuAtTheFirstBatteryCheck)
{
#ifdef KORVAN_SANITIZE
    GTEST_SKIP() << "five minutes of the main menu are played in the normal build only";
#endif
    constexpr int EVERY = 60, CLOSE_AT = 18500, FRAMES = 18600;
    std::multimap<int, std::string> events = ToMainMenu();
    events.emplace(600, "1 battery 1");
    Press(events, CLOSE_AT, "A");
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    disc.Write("battery.txt", InputFile(events));
    const std::string folder = disc.Root() + "/frames";
    std::filesystem::create_directories(folder);
    MOONVALERUNOPTIONS options;
    options.m_timeoutMs = 1200000;
    const MOONVALERUN run =
        RunMoonvale(disc,
                    {"--input", disc.Root() + "/battery.txt", "--frames", std::to_string(FRAMES), "--log",
                     "log", "--mute", "--capture", folder, "--capture-every", std::to_string(EVERY)},
                    options);
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << Tail(output);
    EXPECT_EQ(
        FirstOutOfOrder(output, {"Main menu shown",
                                 "Message shown: Low battery: The batteries of a remote are nearly flat",
                                 "Message button: OK"}),
        "")
        << Tail(output);
    EXPECT_EQ(output.find("Main menu: play"), std::string::npos) << "the A went to the message";
    size_t shown = 0;
    for (size_t at = output.find("Message shown: Low battery"); at != std::string::npos;
         at = output.find("Message shown: Low battery", at + 1))
        ++shown;
    EXPECT_EQ(shown, 1u);

    for (int frame = 600; frame <= FRAMES; frame += EVERY)
    {
        const PICTURE picture = ReadPng(Frame(folder, frame));
        ASSERT_FALSE(picture.Empty()) << frame;
        const bool box = TitlePixels(picture) > 300 && TextPixels(picture) > 1000;
        EXPECT_EQ(box, frame >= 18420 && frame < CLOSE_AT + 20) << "frame " << frame;
    }
}

TEST(SampleDiscMessages, TheOptionsScreenSetsTheVolumeTheSoundsPlayAtAndTheRecordKeepsIt)
{
    // Options: the music off first (so only the clicks sound), then Right at full volume (it stays at 1.0) and
    // Left three times; each change plays the click at the new volume; B saves.
    std::multimap<int, std::string> events = ToMainMenu();
    ToOptions(events, 520);
    Press(events, 600, "down");
    Press(events, 620, "left");
    Press(events, 640, "up");
    const std::vector<std::pair<int, float>> clicks = {{680, 1.0f}, {720, 0.9f}, {760, 0.8f}, {800, 0.7f}};
    Press(events, 680, "right");
    for (size_t i = 1; i < clicks.size(); ++i)
        Press(events, clicks[i].first, "left");
    Press(events, 840, "B");
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    disc.Write("options.txt", InputFile(events));
    const std::string wav = disc.Root() + "/options.wav";
    const std::string folder = disc.Root() + "/frames";
    std::filesystem::create_directories(folder);
    const MOONVALERUN run =
        RunMoonvale(disc, {"--input", disc.Root() + "/options.txt", "--frames", "900", "--log", "log",
                           "--capture-audio", wav, "--capture", folder, "--capture-every", "70"});
    ASSERT_EQ(run.m_exitCode, 0) << Tail(run.m_output);
    EXPECT_EQ(FirstOutOfOrder(run.m_output,
                              {"Main menu: options", "Options shown: sound volume 1.0, music on, skip intro false",
                               "Options: music off", "Options: sound volume 1.0", "Options: sound volume 0.9",
                               "Options: sound volume 0.8", "Options: sound volume 0.7",
                               "Options saved: sound volume 0.7, music off, skip intro true", "SAVED"}),
              "");

    // The click (a sound of the effects' group) plays at the sound volume: its loudest sample scales with it.
    const std::vector<float> samples = Samples(ReadAll(wav));
    ASSERT_GT(samples.size(), size_t(900) * FRAME);
    EXPECT_EQ(Peak(samples, 630, 40), 0.0f) << "the music is off";
    const float full = Peak(samples, clicks[0].first, 40);
    ASSERT_GT(full, 0.1f);
    for (const auto& [frame, volume] : clicks)
        EXPECT_NEAR(Peak(samples, frame, 40) / full, volume, 0.01) << "the click at frame " << frame;

    // The screen's bar shows the volume: its filled part (0.14 of the screen's width at full volume) on the
    // middle row of the volume's line, at full volume (frame 700) and at 0.8 (frame 770).
    const uint32_t filled = ShownColour(90, 200, 240);
    for (const auto& [frame, volume] : std::vector<std::pair<int, float>>{{700, 1.0f}, {770, 0.8f}})
    {
        const PICTURE screen = ReadPng(Frame(folder, frame));
        ASSERT_FALSE(screen.Empty()) << frame;
        const int row = int(0.37f * screen.m_height);
        int length = 0;
        for (int x = 0; x < screen.m_width; ++x)
            length += Near(screen.At(x, row), filled, 24);
        EXPECT_NEAR(length / (0.14 * screen.m_width), volume, 0.03) << "frame " << frame;
    }

    // The record: a valid one, with the sound volume, the music off, and the intro now skippable.
    const std::string record = SavedRecord(disc.Storage());
    ASSERT_EQ(record.size(), size_t(RECORD_SIZE));
    EXPECT_EQ(static_cast<unsigned char>(record[0]), 21);
    EXPECT_EQ(BigEndianFloat(record, 5500), 0.7f);
    EXPECT_EQ(record[5504], 0) << "music off";
    EXPECT_EQ(record[5496], 1) << "skip intro";

    // The next run loads them: its options screen opens with them. The storage's threads are not on the
    // headless clock, so the screen opens well after the main menu, when a busy machine has loaded the record too.
    std::multimap<int, std::string> again = ToMainMenu();
    ToOptions(again, 1000);
    disc.Write("again.txt", InputFile(again));
    const MOONVALERUN next =
        RunMoonvale(disc, {"--input", disc.Root() + "/again.txt", "--frames", "1100", "--log", "log", "--mute"});
    EXPECT_NE(next.m_output.find("Options shown: sound volume 0.7, music off, skip intro true"), std::string::npos)
        << Tail(next.m_output);
}

TEST(SampleDiscMessages, EveryMessageTheGameShowsHasItsScreenAndItsTextsInTheFiveLanguages)
{
    // The message templates by name, each with its properties.
    const std::string templates = DiscFile("data/templates/guimessage.kxr");
    const std::regex object("<object type=\"GUIMESSAGEMASTER\" name=\"([^\"]+)\"[^>]*>([\\s\\S]*?)</object>");
    const std::regex property("<p n=\"(\\w+)\"[^>]*>([^<]*)</p>");
    std::map<std::string, std::multimap<std::string, std::string>> messages;
    for (auto it = std::sregex_iterator(templates.begin(), templates.end(), object); it != std::sregex_iterator(); ++it)
    {
        const std::string body = (*it)[2];
        for (auto p = std::sregex_iterator(body.begin(), body.end(), property); p != std::sregex_iterator(); ++p)
            messages[(*it)[1]].emplace((*p)[1], (*p)[2]);
    }
    const std::string groups = DiscFile("data/templates/guigroup.kxr");
    const char* const languages[] = {"english", "french", "spanish", "german", "italian"};
    std::vector<std::map<std::string, std::wstring>> banks;
    for (const char* language : languages)
        banks.push_back(BankEntries(language));
    const auto named = [&](const std::string& name) {
        for (size_t l = 0; l < banks.size(); ++l)
        {
            const auto entry = banks[l].find("UNIS:" + name + ":Text:0");
            EXPECT_TRUE(entry != banks[l].end() && !entry->second.empty()) << languages[l] << " " << name;
        }
    };
    // The messages the game shows by name, and the number of buttons each offers.
    const std::map<std::string, size_t> shown = {{"WiiRemoteDisconnected", 0}, {"LowBatteryLevel", 1},
                                                 {"NotEnoughMemoryBlock", 2}, {"NotEnoughMemoryInode", 2},
                                                 {"FileIsCorrupt", 2}};
    for (const auto& [name, buttons] : shown)
    {
        ASSERT_TRUE(messages.count(name)) << name;
        const auto& properties = messages[name];
        ASSERT_EQ(properties.count("Base"), 1u) << name;
        EXPECT_NE(groups.find("name=\"" + properties.find("Base")->second + "\""), std::string::npos) << name;
        for (const char* text : {"Title", "MainText"})
        {
            ASSERT_EQ(properties.count(text), 1u) << name << " " << text;
            named(properties.find(text)->second);
        }
        EXPECT_EQ(properties.count("ButtonType"), buttons) << name;
        EXPECT_EQ(properties.count("ButtonAction"), buttons) << name;
        const auto captions = properties.equal_range("ButtonText");
        EXPECT_EQ(size_t(std::distance(captions.first, captions.second)), buttons) << name;
        for (auto caption = captions.first; caption != captions.second; ++caption)
            named(caption->second);
    }
    // The texts the game puts in their place on European discs.
    for (const char* name : {"messages/wiiRemoteInterrupted_FRENCH", "messages/notenoughmemoryinode_FRENCH",
                             "messages/notenoughmemoryblock_FRENCH", "buttons/gotodatamanagement_FRENCH",
                             "messages/fileiscorrupt_FRENCH", "messages/notenoughmemoryinode_UK",
                             "messages/notenoughmemoryblock_UK", "buttons/gotodatamanagement_UK",
                             "messages/fileiscorrupt_UK"})
        named(name);
    // Each language its own: the French text is not the English one.
    EXPECT_NE(banks[1].at("UNIS:messages/fileiscorrupt:Text:0"), banks[0].at("UNIS:messages/fileiscorrupt:Text:0"));
}
