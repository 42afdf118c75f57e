// The game's sound as a player hears it. Headless, --capture-audio writes the mixed sound of the sample disc
// as a WAV, the same bytes on every run: the music starts when the Init script plays it, the menu click 174
// frames (2.9 s) later, and the hum on the actor passing the camera grows louder as it comes near. In a
// window under Xvfb, with SDL's dummy audio driver, the game plays with sound on and closes cleanly; with no
// audio device it says so in one line and runs on silent.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "app/MoonvaleRun.h"
#include "app/Pictures.h"
#include "WavCapture.h"
#include "platform/SoundMeasure.h"

using namespace soundmeasure;

namespace
{
TEST(SoundRun, HeadlessCaptureHoldsTheMusicTheClickAndTheHumTheSameOnEveryRun)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const int frames = BOOT_SKIPPED_BY + 420;
    std::string input = WriteBootSkipInput(disc);
    std::string wavs[2] = {disc.Root() + "-a.wav", disc.Root() + "-b.wav"};
    for (const std::string& wav : wavs)
    {
        MOONVALERUN run =
            RunMoonvale(disc, {"--frames", std::to_string(frames), "--capture-audio", wav, "--input", input});
        ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    }
    std::string first = ReadAll(wavs[0]);
    EXPECT_TRUE(first == ReadAll(wavs[1])) << "two runs wrote different sound";
    std::vector<float> sound = Samples(first);
    ASSERT_GE(sound.size() / 2, size_t(frames) * FRAME);

    // The noise floor: the boot screens are silent.
    double floor = Rms(sound, 0, 100 * FRAME);
    EXPECT_LT(floor, 1e-4);
    // The music starts with the Init script: the first frame that holds its chord's 220 Hz (the GUI's own
    // sounds, played as its first screen comes up, hold none of it).
    size_t music = 0;
    while (music < size_t(frames) && ToneAmplitude(sound, music * FRAME, FRAME, 220) < 0.003)
        ++music;
    ASSERT_LT(music, size_t(BOOT_SKIPPED_BY)) << "no music";
    EXPECT_GT(music, 100u) << "the music begins after the boot screens";
    // Its chord's 220 Hz goes on through the run.
    EXPECT_GT(ToneAmplitude(sound, (music + 60) * FRAME, 4800, 220), 0.005);
    // The click: 2 kHz, absent before, 174 frames after the music.
    size_t click = music;
    while (click < size_t(frames) && ToneAmplitude(sound, click * FRAME, FRAME, 2000) < 0.02)
        ++click;
    // The script's Wait(2.9) ends within a frame or two of 174 frames (its clock's first step).
    EXPECT_NEAR(double(click), double(music + 174), 2.0)
        << "the click at frame " << click << ", the music at " << music;
    EXPECT_LT(ToneAmplitude(sound, (click - 2) * FRAME, FRAME, 2000), 0.002);
    // The hum (150 Hz) far off at first, near half a second before the pass (5 s in).
    auto hum = [&](size_t frame)
    {
        return ToneAmplitude(sound, frame * FRAME, 4800, 150, 48000.0, 0) +
               ToneAmplitude(sound, frame * FRAME, 4800, 150, 48000.0, 1);
    };
    double far = hum(music + 30), near = hum(music + 270);
    EXPECT_GT(near, 2.5 * far) << "far " << far << " near " << near;
    std::filesystem::remove(wavs[0]);
    std::filesystem::remove(wavs[1]);
}

TEST(SoundRun, MuteCapturesSilenceOfTheSameLength)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    std::string wav = disc.Root() + "-mute.wav";
    MOONVALERUN run = RunMoonvale(disc, {"--frames", std::to_string(BOOT_SKIPPED_BY + 60), "--capture-audio",
                                         wav, "--mute", "--input", WriteBootSkipInput(disc)});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    std::vector<float> sound = Samples(ReadAll(wav));
    EXPECT_GE(sound.size() / 2, size_t(BOOT_SKIPPED_BY + 60) * FRAME);
    EXPECT_EQ(Rms(sound, 0, sound.size() / 2), 0.0);
    std::filesystem::remove(wav);
}

TEST(SoundRun, AWindowUnderXvfbPlaysThroughSdlsDummyDriverOrSaysOnceThatItHasNoDeviceAndClosesCleanly)
{
    if (!std::filesystem::exists("/usr/bin/xvfb-run") || !std::filesystem::exists("/usr/bin/Xvfb"))
        GTEST_SKIP() << "no Xvfb: the windowed run is not tried";
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    // SDL's dummy driver plays (to nowhere); a driver that does not exist opens no device; ALSA opens the
    // machine's sound card, or says in the one line that there is none (its own error lines stay off the
    // output): -1, either.
    const struct
    {
        const char* m_driver;
        int m_noDeviceLines;
    } cases[] = {{"dummy", 0}, {"no_such_driver", 1}, {"alsa", -1}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.m_driver);
        std::string command = "SDL_AUDIODRIVER=" + std::string(test.m_driver) +
                              " xvfb-run -a -s '-screen 0 1024x768x24' " + std::string(MOONVALE_EXE) +
                              " --disc " + disc.Root() + " --frames " +
                              std::to_string(BOOT_SKIPPED_BY + 120) + " --input " + WriteBootSkipInput(disc) +
                              " --log info 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        std::array<char, 4096> chunk;
        size_t got = 0;
        while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
            output.append(chunk.data(), got);
        int status = pclose(pipe);
        if (output.find("cannot open display") != std::string::npos ||
            output.find("xvfb-run: error") != std::string::npos)
            GTEST_SKIP() << "Xvfb could not start: " << output;
        ASSERT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), 0) << output;
        EXPECT_NE(output.find("Inited Fmod system"), std::string::npos) << output;
        int lines = 0;
        for (size_t at = output.find("no audio device"); at != std::string::npos;
             at = output.find("no audio device", at + 1))
            ++lines;
        if (test.m_noDeviceLines >= 0)
        {
            EXPECT_EQ(lines, test.m_noDeviceLines) << output;
        }
        else
        {
            EXPECT_LE(lines, 1) << output;
        }
        EXPECT_EQ(output.find("ALSA lib"), std::string::npos) << output;
        if (test.m_noDeviceLines)
        {
            EXPECT_NE(output.find("the run goes on without sound"), std::string::npos) << output;
        }
        EXPECT_EQ(output.find("Error playing sample"), std::string::npos) << output;
    }
}
} // namespace
