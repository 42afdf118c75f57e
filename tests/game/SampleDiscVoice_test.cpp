// The host's voice-overs on the sample disc. Every line the screens' scripts play is a bank in each
// language's folder under the name the language switch makes its master from. And as a person hears it: the
// demo's first frames played headless with the sound captured, once on a copy of the sample disc and once on
// a copy without the round intros' lines. Up to the match's start the two captures are the same sound; then
// the first one holds the host's "round one" line, as long as its bank, with the energy of a voice in the
// band where the music has next to none, and after it the two are the same again. The same holds for the line
// of a Who Said This question, played as the question shows, on a copy whose first puzzle is of that type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SampleDiscRun.h"
#include "app/MoonvaleRun.h"
#include "app/Pictures.h"
#include "media/WavCapture.h"
#include "soundkit/SoundBank.h"

namespace
{
struct LANGUAGE
{
    const char* m_name;
    // The voice-over files' ending in the language's folder.
    const char* m_ending;
};
// The language's name in the test's name.
void PrintTo(const LANGUAGE& language, std::ostream* out) { *out << language.m_name; }
const LANGUAGE LANGUAGES[] = {{"english", "_en.fsb"},
                              {"french", "_fre.fsb"},
                              {"spanish", "_spa.fsb"},
                              {"german", "_ger.fsb"},
                              {"italian", "_ita.fsb"}};

// The demo's input (tools/demo/match.txt) starts the match with remote 1's A at frame 660: the round intro
// shows then. The run ends well before the tutorial's line, three seconds later.
constexpr int MATCH_START = 660;
constexpr int FRAMES = 780;
constexpr float RATE = 48000.0f;

std::string Tail(const std::string& output) { return output.substr(output.size() > 4000 ? output.size() - 4000 : 0); }

std::string VoFile(const LANGUAGE& language, const std::string& name)
{
    return std::string("data/sound/") + language.m_name + "/vo_" + name + language.m_ending;
}

// The seconds of sound in a bank of one sub-sound, or a negative number when it is no such bank.
double BankSeconds(const std::string& path)
{
    const std::string bytes = ReadAll(path);
    std::vector<SOUNDBANKENTRY> entries;
    std::string why;
    if (!SoundBankParse(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), bytes.size(), &entries,
                        &why) ||
        entries.size() != 1 || entries[0].m_rate == 0)
        return -1.0;
    return double(entries[0].m_frames) / entries[0].m_rate;
}

// The seconds from the first to the last sample of a one-sound bank that stands out of silence (above 1e-4 of
// full scale, where the capture tells two runs apart), or a negative number when it is no such bank: a spoken
// line without the quiet the speech synthesiser leaves after it.
double BankAudibleSeconds(const std::string& path)
{
    const std::string bytes = ReadAll(path);
    std::vector<SOUNDBANKENTRY> entries;
    std::string why;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::vector<int16_t> pcm;
    if (!SoundBankParse(data, bytes.size(), bytes.size(), &entries, &why) || entries.size() != 1 ||
        entries[0].m_rate == 0 || entries[0].m_channels == 0 ||
        !SoundBankDecodeAll(entries[0], data + entries[0].m_offset, bytes.size() - entries[0].m_offset, &pcm,
                            entries[0].m_frames, &why))
        return -1.0;
    size_t first = pcm.size(), last = 0;
    for (size_t i = 0; i < pcm.size(); ++i)
        if (std::abs(pcm[i]) > 3)
        {
            first = std::min(first, i);
            last = i;
        }
    return last > first ? double(last - first) / entries[0].m_channels / entries[0].m_rate : 0.0;
}

// Every name the disc's scripts hand to gui.PlayVo or gui.PlayChainVo: the string literals of each call.
std::set<std::string> ScriptedLines()
{
    std::set<std::string> names;
    const std::regex call(R"(gui\.Play(Chain)?Vo\(([^\n]*))");
    const std::regex literal("\"([^\"]*)\"");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(KORVAN_SAMPLE_DISC) +
                                                                            "/data/scripts"))
    {
        if (entry.path().extension() != ".lua")
            continue;
        const std::string text = ReadAll(entry.path().string());
        for (auto c = std::sregex_iterator(text.begin(), text.end(), call); c != std::sregex_iterator(); ++c)
        {
            const std::string arguments = (*c)[2];
            for (auto l = std::sregex_iterator(arguments.begin(), arguments.end(), literal);
                 l != std::sregex_iterator(); ++l)
                names.insert((*l)[1]);
        }
    }
    return names;
}

// Both channels' average.
std::vector<float> Mono(const std::vector<float>& stereo)
{
    std::vector<float> mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return mono;
}

// The sound through a band-pass filter of 1 to 4 kHz (two second-order sections, a high-pass and a low-pass
// of the audio cookbook's form, Q 0.707), where a voice's consonants and upper formants are and the disc's
// music (a 220 and 330 Hz chord over a plucked 55 Hz bass) and hum (150 Hz under 900 Hz) are not.
std::vector<float> Band(const std::vector<float>& in)
{
    auto section = [](const std::vector<float>& x, double frequency, bool high)
    {
        const double w = 2.0 * M_PI * frequency / RATE, alpha = std::sin(w) / (2.0 * 0.7071), c = std::cos(w);
        const double b0 = high ? (1 + c) / 2 : (1 - c) / 2, b1 = high ? -(1 + c) : 1 - c, b2 = b0;
        const double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        std::vector<float> y(x.size());
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double out = (b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
            x2 = x1;
            x1 = x[i];
            y2 = y1;
            y1 = out;
            y[i] = float(out);
        }
        return y;
    };
    return section(section(in, 1000.0, true), 4000.0, false);
}

double Rms(const std::vector<float>& samples, size_t first, size_t last)
{
    double sum = 0.0;
    for (size_t i = first; i < last && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return last > first ? std::sqrt(sum / double(last - first)) : 0.0;
}

class SampleDiscVoice : public testing::TestWithParam<LANGUAGE>
{
};
} // namespace

TEST(SampleDiscVoiceLines, EveryLanguagesFolderHoldsEveryHostLineTheScriptsPlay)
{
    const std::set<std::string> names = ScriptedLines();
    // The round intros, the tutorial, right and wrong answers, a buzz-in out of time and the winner.
    for (const char* moment : {"round_1", "round_final", "tutorial", "right_01", "wrong_01", "timeup_01", "win_01"})
        EXPECT_EQ(names.count(moment), 1u) << moment << " is played by no script";
    for (const LANGUAGE& language : LANGUAGES)
        for (const std::string& name : names)
        {
            const std::string file = VoFile(language, name);
            const double seconds = BankSeconds(std::string(KORVAN_SAMPLE_DISC) + "/" + file);
            // A spoken line of a few words, not an empty or broken bank.
            EXPECT_GT(seconds, 0.2) << file;
            EXPECT_LT(seconds, 4.0) << file;
        }
    // Each language speaks its own: no two languages' banks of a line are the same bytes.
    for (const std::string& name : names)
    {
        std::set<std::string> banks;
        for (const LANGUAGE& language : LANGUAGES)
            banks.insert(ReadAll(std::string(KORVAN_SAMPLE_DISC) + "/" + VoFile(language, name)));
        EXPECT_EQ(banks.size(), std::size(LANGUAGES)) << name;
    }
}

TEST_P(SampleDiscVoice, TheRoundIntroSaysRoundOneOverTheMusic)
{
    const LANGUAGE& language = GetParam();
    ASSERT_NE(ReadAll(MOONVALE_DEMO_INPUT).find("\n" + std::to_string(MATCH_START) + " 1 press A\n"),
              std::string::npos)
        << "the demo's input starts the match at frame " << MATCH_START;
    const double lineSeconds = BankSeconds(std::string(KORVAN_SAMPLE_DISC) + "/" + VoFile(language, "round_1"));
    ASSERT_GT(lineSeconds, 0.2);

    // The same demo on the sample disc and on a copy without the round intros' lines.
    std::vector<float> heard[2];
    for (int run = 0; run < 2; ++run)
    {
        TESTDISC disc;
        CopySampleDisc(disc.Root());
        if (run == 1)
        {
            for (const char* name : {"round_1", "round_2", "round_3", "round_final"})
                ASSERT_TRUE(std::filesystem::remove(disc.Root() + "/" + VoFile(language, name))) << name;
        }
        const std::string wav = disc.Root() + "/heard.wav";
        const MOONVALERUN played =
            RunMoonvale(disc, {"--input", MOONVALE_DEMO_INPUT, "--frames", std::to_string(FRAMES), "--log", "log",
                               "--language", language.m_name, "--capture-audio", wav});
        ASSERT_EQ(played.m_exitCode, 0) << Tail(played.m_output);
        ASSERT_NE(played.m_output.find("Round intro shown: round 1"), std::string::npos) << Tail(played.m_output);
        EXPECT_EQ(played.m_output.find("sound round_1 not found") == std::string::npos, run == 0)
            << Tail(played.m_output);
        heard[run] = Mono(Samples(ReadAll(wav)));
        ASSERT_GE(heard[run].size(), size_t(FRAMES) * FRAME);
    }
    const std::vector<float>& withLine = heard[0];
    const std::vector<float>& musicOnly = heard[1];

    // Where the two differ: the line alone.
    size_t first = withLine.size(), last = 0;
    for (size_t i = 0; i < size_t(FRAMES) * FRAME; ++i)
        if (std::fabs(withLine[i] - musicOnly[i]) > 1e-4f)
        {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, withLine.size()) << "the two runs sound the same";
    const double start = double(first) / FRAME;
    EXPECT_GE(start, MATCH_START) << "the same sound before the round intro";
    EXPECT_LE(start, MATCH_START + 10) << "the line starts as the round intro shows";
    EXPECT_NEAR((last - first) / RATE, lineSeconds, 0.05) << "the whole line, then the music alone again";

    // The line's speech over the music: in the voice's band the sound is several times louder than the
    // music alone over the same span, and the music alone is quiet there.
    const std::vector<float> bandWith = Band(withLine), bandWithout = Band(musicOnly);
    const double voice = Rms(bandWith, first, last), music = Rms(bandWithout, first, last);
    std::printf("%s: the line from frame %.1f for %.3f s; 1-4 kHz RMS %.4f with it, %.4f music only\n",
                language.m_name, start, (last - first) / RATE, voice, music);
    EXPECT_GT(voice, 4.0 * music);
    EXPECT_GT(voice, 0.02);
    EXPECT_LT(music, 0.01);
}

// Nobody answers the question (the demo's menu and lobby only). The two runs deal the same question; on the
// second the Who Said This lines are gone from the language's folder.
TEST_P(SampleDiscVoice, AWhoSaidThisQuestionPlaysItsLineAsItShows)
{
    constexpr int QUESTION_FRAMES = 1300;
    const LANGUAGE& language = GetParam();
    std::vector<float> heard[2];
    std::string line;
    double roundAt = 0.0, lineAt = 0.0;
    for (int run = 0; run < 2; ++run)
    {
        TESTDISC disc;
        CopySampleDisc(disc.Root());
        samplediscrun::PutInMyPlaysPlace(disc, "puzzle_said");
        samplediscrun::SaveRecord(disc, {0, samplediscrun::RICH_INDEX_OF_MY_PLAY, 0});
        if (HasFatalFailure())
            return;
        if (run == 1)
        {
            for (const auto& entry :
                 std::filesystem::directory_iterator(disc.Root() + "/data/sound/" + language.m_name))
                if (entry.path().filename().string().rfind("vo_said_", 0) == 0)
                    std::filesystem::remove(entry.path());
        }
        disc.Write("question.txt", samplediscrun::InputFile(samplediscrun::DemoEvents(MATCH_START + 10)));
        const std::string wav = disc.Root() + "/heard.wav";
        const MOONVALERUN played = RunMoonvale(disc, {"--input", disc.Root() + "/question.txt", "--frames",
                                                      std::to_string(QUESTION_FRAMES), "--log", "log",
                                                      "--language", language.m_name, "--capture-audio", wav});
        const std::string& output = played.m_output;
        ASSERT_EQ(played.m_exitCode, 0) << Tail(output);
        std::smatch found;
        const std::string text = output;
        ASSERT_TRUE(
            std::regex_search(text, found, std::regex("Voice line played: (said_\\w+) at ([0-9.]+) s")))
            << Tail(output);
        ASSERT_EQ(FirstOutOfOrder(output, {"Round intro shown: round 1", "Question shown: Who Said This",
                                           "Voice line played"}),
                  "");
        if (run == 0)
        {
            line = found[1];
            lineAt = std::stod(found[2]);
            std::smatch round;
            ASSERT_TRUE(
                std::regex_search(text, round, std::regex("Round intro shown: round 1 at ([0-9.]+) s")));
            roundAt = std::stod(round[1]);
            EXPECT_EQ(output.find("sound " + line + " not found"), std::string::npos) << Tail(output);
        }
        else
        {
            EXPECT_EQ(found[1], line) << "the same question on both runs";
            EXPECT_NE(output.find("sound " + line + " not found"), std::string::npos) << Tail(output);
        }
        heard[run] = Mono(Samples(ReadAll(wav)));
        ASSERT_GE(heard[run].size(), size_t(QUESTION_FRAMES) * FRAME);
    }
    const double lineSeconds =
        BankAudibleSeconds(std::string(KORVAN_SAMPLE_DISC) + "/" + VoFile(language, line));
    ASSERT_GT(lineSeconds, 0.5) << line;

    size_t first = heard[0].size(), last = 0;
    for (size_t i = 0; i < size_t(QUESTION_FRAMES) * FRAME; ++i)
        if (std::fabs(heard[0][i] - heard[1][i]) > 1e-4f)
        {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, heard[0].size()) << "the two runs sound the same";
    // The round intro shows as the match starts (frame 660 and the frames its screen takes to load, within
    // 10): the line starts as many frames later as the game's clock counted between the two.
    const double start = double(first) / FRAME, expected = MATCH_START + (lineAt - roundAt) * 60.0;
    EXPECT_GE(start, expected - 2.0);
    EXPECT_LE(start, expected + 12.0);
    EXPECT_NEAR((last - first) / RATE, lineSeconds, 0.05) << "the whole line, then the same sound again";

    const std::vector<float> bandWith = Band(heard[0]), bandWithout = Band(heard[1]);
    const double voice = Rms(bandWith, first, last), music = Rms(bandWithout, first, last);
    std::printf("%s: %s from frame %.1f (expected about %.1f) for %.3f s (its bank's speech %.3f s); 1-4 kHz "
                "RMS %.4f with it, "
                "%.4f without\n",
                language.m_name, line.c_str(), start, expected, (last - first) / RATE, lineSeconds, voice,
                music);
    EXPECT_GT(voice, 4.0 * music);
    EXPECT_GT(voice, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Languages, SampleDiscVoice, testing::Values(LANGUAGES[0], LANGUAGES[1]),
                         [](const testing::TestParamInfo<LANGUAGE>& info) { return std::string(info.param.m_name); });

namespace
{
// The demo's first frames in a console language on a copy of the sample disc, the sound as heard (mono).
std::vector<float> HeardInLanguage(const char* language)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const std::string wav = disc.Root() + "/heard.wav";
    const MOONVALERUN played = RunMoonvale(disc, {"--input", MOONVALE_DEMO_INPUT, "--frames", std::to_string(FRAMES),
                                                  "--log", "log", "--language", language, "--capture-audio", wav});
    EXPECT_EQ(played.m_exitCode, 0) << Tail(played.m_output);
    EXPECT_NE(played.m_output.find("Round intro shown: round 1"), std::string::npos) << Tail(played.m_output);
    return Mono(Samples(ReadAll(wav)));
}

class SampleDiscVoiceAgainstEnglish : public testing::TestWithParam<LANGUAGE>
{
};
} // namespace

// Each language's host against the English one: the same demo sounds the same up to the round intro; from
// the intro on the two differ for as long as the longer of the two languages' "round one" lines, and are
// the same again after it (the music alone). A language that fell back to the English voices would sound
// the same all through.
TEST_P(SampleDiscVoiceAgainstEnglish, TheRoundIntroSpeaksTheLanguagesOwnLine)
{
    const LANGUAGE& language = GetParam();
    static const std::vector<float> english = HeardInLanguage("english");
    const std::vector<float> heard = HeardInLanguage(language.m_name);
    ASSERT_GE(english.size(), size_t(FRAMES) * FRAME);
    ASSERT_GE(heard.size(), size_t(FRAMES) * FRAME);
    size_t first = heard.size(), last = 0;
    for (size_t i = 0; i < size_t(FRAMES) * FRAME; ++i)
        if (std::fabs(heard[i] - english[i]) > 1e-4f)
        {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, heard.size()) << "the " << language.m_name << " round intro sounds as the English one";
    const double start = double(first) / FRAME;
    EXPECT_GE(start, MATCH_START) << "the same sound before the round intro";
    EXPECT_LE(start, MATCH_START + 10) << "the lines start as the round intro shows";
    const double longer =
        std::max(BankSeconds(std::string(KORVAN_SAMPLE_DISC) + "/" + VoFile(language, "round_1")),
                 BankSeconds(std::string(KORVAN_SAMPLE_DISC) + "/" + VoFile(LANGUAGES[0], "round_1")));
    EXPECT_NEAR((last - first) / RATE, longer, 0.05) << "the two lines, then the music alone in both";
}

INSTANTIATE_TEST_SUITE_P(Languages, SampleDiscVoiceAgainstEnglish,
                         testing::Values(LANGUAGES[1], LANGUAGES[2], LANGUAGES[3], LANGUAGES[4]),
                         [](const testing::TestParamInfo<LANGUAGE>& info) { return std::string(info.param.m_name); });
