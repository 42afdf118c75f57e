// The voice-overs through the sound back-end on a temporary disc: one sound master per file of the language's
// folder by the naming rule, the single line and the chain of lines, the stream with its fade-out timer, the
// master volumes, and the language switch's audio tracks, voice-over languages, save banner texts and the
// sizes of the questions' film clips.
#include "media/SoundFixture.h"

#include <cmath>
#include <cstdlib>

#include "command/HookLists.h"
#include "game/CmdMgrQV.h"
#include "host/HostClock.h"
#include "game/GuiQV.h"
#include "game/MoonvaleSaveContent.h"
#include "game/Trivia.h"
#include "media/Video.h"
#include "resources/SaveGameContext.h"
#include "scripting/KernelCommands.h"
#include "scripting/KorvanLUA.h"
#include "scripting/ScriptCalls.h"

namespace
{
// At sixty steps a second, the stream's fade-out timer of 2 s lasts 120 steps.
constexpr float FRAME = 1.0f / 60.0f;

// The fixture drives the game's GUI object over the sound fixture, mostly through the same script
// calls the game's scripts use. A test first writes banks into a language's folder, then sets the
// language, which makes the sound masters from the files found there; only after that can a line
// be played by name. Time moves only through Step, which advances the sound manager, the GUI's
// queue and timer, and the mix together. Region and save title are globals, so they are put back
// after each test.
class VoiceOverTest : public SoundTest
{
protected:
    void SetUp() override
    {
        // The mix waits for the streams' reader: the same samples on every run.
        HostClockSetVirtual(true);
        // The game's load runners are added first, so they are in the list by the time the base
        // set-up runs.
        g_FUNCLIST_CmdLoadRunners.PushBack(LoadRunnersInformationQV);
        SoundTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateResourceManager(VIDEOMANAGERCreator, g_VIDEOManager, "VIDEO", RESOURCEFLAG_NOPOOL);
        m_gui = new GUIQV();
        // Both pointers name the same object. The fixture owns it, and the global only lends it to
        // other code.
        g_gui = m_gui;
        m_savedRegion = APP::m_wiiSkuRegion;
        APP::m_wiiSkuRegion = 0;
        // Only the pointer is kept, not the text. The switch to Spanish changes it, and tear-down
        // puts it back.
        m_title = _GAME_DATA_WII_TITLE_;
    }
    void TearDown() override
    {
        // The global is cleared before the object is deleted, so it never points at freed memory.
        g_gui = nullptr;
        delete m_gui;
        g_VIDEOManager = nullptr;
        // Only one test makes this manager; clearing the pointer does no harm in the others.
        g_TRIVIAManager = nullptr;
        APP::m_wiiSkuRegion = m_savedRegion;
        _GAME_DATA_WII_TITLE_ = m_title;
        SoundTest::TearDown();
        HostClockSetVirtual(false);
    }

    // The voice-over bank "<file>.fsb" of `seconds` of a tone in the folder of the language.
    void Vo(const std::string& language, const std::string& file, float seconds = 0.1f)
    {
        SOUNDBANKSOURCE tone = ToneSource(file.c_str(), 1000.0f, seconds, 0.5f);
        // The bank is written without Vorbis compression.
        tone.m_vorbis = false;
        // The bank goes into the language's folder, and the master made from it later carries that
        // path, such as english/vo_hello_en.fsb.
        WriteBank(language + "/" + file, {tone});
    }
    // One frame: the sound manager's step, the GUI's, then the frame's mix.
    void Step(float dt = FRAME)
    {
        Frame(dt, dt);
        m_gui->OnStep();
        Mix(dt);
    }
    // The value comes back as a script result. Callers name a fallback such as -1 that differs
    // from the success they expect, so a result of the wrong kind does not pass for it.
    SRESULT Call(const std::string& expression) { return SCRIPTCALLS::Lua(expression); }
    SOUNDMASTER* Master(const char* name)
    {
        // The cast gives null both for an unknown name and for a master of another class.
        return dynamic_cast<SOUNDMASTER*>(g_SOUNDManager->FindMaster(name));
    }
    // The master of the copy the handle names, or "".
    std::string Playing(const SAFEID& id)
    {
        auto* copy = dynamic_cast<SOUNDRESOURCE*>(g_resources->GetResource(id));
        // A released copy, a resource of another kind and a copy no longer active all give the
        // empty name, so tests can compare with one string.
        return copy && copy->IsActive() ? copy->GetMaster()->GetName().S() : "";
    }
    bool VoEnded() { return Call("gui.CheckVoEnd()").GetBool(false); }

    GUIQV* m_gui = nullptr;
    int m_savedRegion = 0;
    const wchar_t* m_title = nullptr;
};

TEST_F(VoiceOverTest, OneMasterPerFileByTheNamingRule)
{
    // The master's name is what remains without the vo_ prefix and the language's ending:
    // vo_win_01_en becomes win_01.
    Vo("english", "vo_win_01_en");
    Vo("english", "vo_hello_en");
    Vo("english", "x_en"); // no name left between the prefix and the ending
    // Setting the language is what reads the folder, so the files have to be written before it.
    m_gui->SetLanguage(CONSTANTSTRING<char>("english"));
    EXPECT_TRUE(m_log.Saw("Master name not valid, break"));
    SOUNDMASTER* win = Master("win_01");
    SOUNDMASTER* hello = Master("hello");
    ASSERT_NE(win, nullptr);
    ASSERT_NE(hello, nullptr);
    EXPECT_STREQ(hello->GetFileName().S(), "english/vo_hello_en.fsb");
    EXPECT_TRUE(hello->GetStream());
    EXPECT_TRUE(hello->GetPreloadToMemory());
    EXPECT_TRUE(hello->GetFadeOnPause());
    EXPECT_FLOAT_EQ(hello->GetPauseFadeTime(), 0.0f);
    EXPECT_TRUE(hello->GetCanPauseStream());
    EXPECT_EQ(hello->GetVolume(), 255);
    EXPECT_TRUE(m_gui->IsWinVolumeReduced());
    EXPECT_EQ(win->GetVolume(), 200) << "the winning line is quieter in English";

    // What is heard: the reduced line at 200/255 of the other's level.
    Call("gui.PlayVo(\"hello\")");
    Step();
    const double full = Level(0.05);
    Call("gui.PlayVo(\"win_01\")");
    Step();
    const double reduced = Level(0.05);
    // Without this check a silent mix would make the ratio below meaningless, as it divides by the
    // full level.
    ASSERT_GT(full, 0.1);
    // The expected ratio is 200 / 255, about 0.784, with a little room for the measurement.
    EXPECT_NEAR(reduced / full, 200.0 / 255.0, 0.02);
    std::printf("[ measured ] voice-over RMS %.4f at 255, %.4f at 200 (ratio %.4f)\n", full, reduced,
                reduced / full);
}

// The language switch by region: the voice-over folder, the film clips' audio track, the Spanish banner, and
// the reduced winning line cleared by a language that does not reduce it.
TEST_F(VoiceOverTest, TheLanguageSwitchByRegion)
{
    // The ending differs by language: _fra for French and _ger for German, where English has _en.
    Vo("french", "vo_win_01_fra");
    Vo("german", "vo_bravo_ger");
    // Two film templates tell the rule apart: the one under media/ follows the language's audio
    // track, the other stays on track 0.
    auto* clip = static_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("media/clip1"));
    auto* intro = static_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("intro"));
    struct CASE
    {
        int m_region;
        const char* m_language;
        const char* m_voLanguage;
        int m_track;
    };
    // The rows run in order on one GUI, and the order matters. German in region 0 and English in
    // region 1 leave the voice-over language as the row before set it, French and Italian, and
    // take track 0. German in region 1 is accepted and gets track 3. The mixed spellings check
    // that capitals in the name make no difference.
    const CASE cases[] = {
        {0, "french", "french", 1},   {0, "german", "french", 0},   {0, "Spanish", "spanish", 2},
        {1, "GERMAN", "german", 3},   {1, "italian", "italian", 4}, {1, "english", "italian", 0},
        {0, "italian", "italian", 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.m_language);
        APP::m_wiiSkuRegion = c.m_region;
        m_gui->SetLanguage(CONSTANTSTRING<char>(c.m_language));
        EXPECT_STREQ(m_gui->GetVoLanguage().S(), c.m_voLanguage);
        EXPECT_EQ(m_gui->GetAudioTrack(), c.m_track);
        EXPECT_EQ(clip->GetAudioChannel(), c.m_track);
        EXPECT_EQ(intro->GetAudioChannel(), 0) << "not a question's clip";
        char line[128];
        // The log shows the name as it was passed in, capitals included.
        std::snprintf(line, sizeof line, "language: %s  audio track: %d", c.m_language, c.m_track);
        EXPECT_TRUE(m_log.Saw(line));
    }
    // The last switch was to Italian, yet the French and German masters are still there: changing
    // the language adds masters and does not remove those of earlier ones.
    ASSERT_NE(Master("win_01"), nullptr);
    EXPECT_STREQ(Master("win_01")->GetFileName().S(), "french/vo_win_01_fra.fsb");
    EXPECT_EQ(Master("win_01")->GetVolume(), 200) << "French reduces it too";
    ASSERT_NE(Master("bravo"), nullptr);
    // A language whose folder has no files is still taken as the voice-over language, as the table
    // above shows for Spanish and Italian.
    EXPECT_TRUE(m_log.Saw(" 0 files found on language spanish"));
    EXPECT_TRUE(m_log.Saw(" 0 files found on language italian"));
    EXPECT_FALSE(m_gui->IsWinVolumeReduced()) << "Italian does not reduce the winning line";
    // Spanish was the third of the seven rows; the four after it leave the title and the banner as
    // Spanish set them.
    EXPECT_EQ(std::wstring(_GAME_DATA_WII_TITLE_), L"Cine Qua? Umbralinda");
    EXPECT_STREQ(_GAME_DATA_WII_BANNERTEXTURE_PATH_, "Wii_SaveContent_banner_spanish.tpl");
    EXPECT_STREQ(_GAME_DATA_WII_ICONS_PATH_, "Wii_SaveContent_icon_spanish.tpl");
}

// The language set by a script sizes the film clips of the My Play and Finish The Line questions by region:
// 640 x 456 in region 0, 640 x 544 in any other. The clips of other questions keep their size, and a clip
// name without a film template is passed over.
TEST_F(VoiceOverTest, TheLanguageSwitchSizesTheClipsOfMyPlayAndFinishTheLineByRegion)
{
    CreateResourceManager(TRIVIAMANAGERCreator, g_TRIVIAManager, "TRIVIA", RESOURCEFLAG_NOPOOL);
    auto question = [](const char* name, int type)
    {
        // The type comes before the clip names, since changing it afterwards would replace the
        // media record that holds them.
        auto* made = static_cast<TRIVIAMASTER*>(g_TRIVIAManager->AddMaster(name));
        made->SetPuzzleType(type);
        return made;
    };
    question("play", PUZZLE_TYPE_MY_PLAY)->SetVideo(CONSTANTSTRING<char>("media/play"));
    TRIVIAMASTER* line = question("line", PUZZLE_TYPE_FINISH_THE_LINE);
    line->SetFirstVideo(CONSTANTSTRING<char>("media/line_first"));
    line->SetSecondVideo(CONSTANTSTRING<char>("media/line_second"));
    question("upon", PUZZLE_TYPE_UPON_REFLECTION)->SetVideoUponReflexion(CONSTANTSTRING<char>("media/upon"));
    // This clip name gets no film template, so the switch must pass over it and still size the
    // others.
    question("lost", PUZZLE_TYPE_MY_PLAY)->SetVideo(CONSTANTSTRING<char>("media/lost"));
    question("text", PUZZLE_TYPE_TEXT);
    std::vector<VIDEOMASTER*> sized, kept;
    for (const char* name : {"media/play", "media/line_first", "media/line_second"})
        sized.push_back(static_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster(name)));
    kept.push_back(static_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("media/upon")));
    for (VIDEOMASTER* clip : sized)
    {
        // The starting size differs from both expected ones, so a switch that wrote nothing would
        // be seen at the first row.
        clip->SetWidth(320);
        clip->SetHeight(240);
    }
    kept[0]->SetWidth(320);
    kept[0]->SetHeight(240);
    // The regions alternate so that the height changes at every row, from 544 to 456 and back.
    // Region 2 stands for any region other than 0, and the language has no effect on the size.
    const struct
    {
        int m_region;
        const char* m_language;
        int m_height;
    } cases[] = {{1, "german", 544}, {0, "english", 456}, {2, "french", 544}, {0, "spanish", 456}};
    for (const auto& c : cases)
    {
        APP::m_wiiSkuRegion = c.m_region;
        // The language is set here by assigning the script property, not by calling the method as
        // the other tests do.
        ASSERT_TRUE(SCRIPTCALLS::RunLua(std::string("gui.Language = '") + c.m_language + "'"));
        for (VIDEOMASTER* clip : sized)
        {
            EXPECT_EQ(clip->GetWidth(), 640) << clip->GetName().S() << " in region " << c.m_region;
            EXPECT_EQ(clip->GetHeight(), c.m_height) << clip->GetName().S() << " in region " << c.m_region;
        }
        EXPECT_EQ(kept[0]->GetWidth(), 320);
        EXPECT_EQ(kept[0]->GetHeight(), 240);
    }
    EXPECT_EQ(g_VIDEOManager->FindMaster("media/lost"), nullptr) << "no template is made for a missing clip";
}

TEST_F(VoiceOverTest, ChainedLinesPlayOneAfterAnotherAndASingleLineStopsThem)
{
    for (const char* name : {"one", "two", "three", "solo"})
        Vo("english", std::string("vo_") + name + "_en");
    m_gui->SetLanguage(CONSTANTSTRING<char>("english"));
    EXPECT_TRUE(VoEnded());
    EXPECT_EQ(Call("gui.PlayChainVo(1, \"one\")").GetInt(-1), 0);
    Call("gui.PlayChainVo(2, \"two\")");
    // A name without a master is still accepted into the queue; the failure is only reported when
    // its turn comes.
    Call("gui.PlayChainVo(2, \"missing\")");
    Call("gui.PlayChainVo(3, \"three\")");
    EXPECT_EQ(Call("gui.RemoveChainVo(2)").GetInt(-1), 0);
    // Two entries carry id 2. Removing it takes out the line two and leaves one, missing and
    // three.
    EXPECT_EQ(m_gui->GetVoChainLength(), 3) << "only the first entry of the id goes";
    EXPECT_FALSE(VoEnded());

    std::vector<std::string> heard;
    // The limit of 120 frames is 2 s, far more than these lines of 0.1 s need, so a chain that
    // hangs fails the test instead of running forever.
    for (int frame = 0; frame < 120 && !VoEnded(); ++frame)
    {
        Step();
        const std::string now = Playing(m_gui->GetChainVoCopy());
        // A line plays over several frames, so a name is noted only when it differs from the last
        // one heard.
        if (!now.empty() && (heard.empty() || heard.back() != now))
            heard.push_back(now);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"one", "three"})) << "the line that fails is dropped";
    EXPECT_TRUE(m_log.Saw("CheckChainVo> sound missing not found"));
    EXPECT_TRUE(VoEnded());

    // A single line while a chain plays: the chain stops and its queue empties.
    Call("gui.PlayChainVo(4, \"one\")");
    Call("gui.PlayChainVo(5, \"two\")");
    // After one step the head of the queue is playing, which the single line below then has to
    // interrupt.
    Step();
    ASSERT_EQ(Playing(m_gui->GetChainVoCopy()), "one");
    EXPECT_EQ(Call("gui.PlayVo(\"solo\")").GetInt(-1), 0);
    EXPECT_EQ(m_gui->GetVoChainLength(), 0);
    EXPECT_EQ(Playing(m_gui->GetChainVoCopy()), "");
    // The single line is already playing when the call returns, with no step in between.
    EXPECT_EQ(Playing(m_gui->GetVoCopy()), "solo");
    EXPECT_FALSE(VoEnded());
    for (int frame = 0; frame < 60 && !VoEnded(); ++frame)
        Step();
    EXPECT_TRUE(VoEnded());
}

TEST_F(VoiceOverTest, OneOfSeveralNamesIsDrawnAndBadMastersAreRefused)
{
    for (const char* name : {"a", "b", "c", "d"})
        Vo("english", std::string("vo_") + name + "_en");
    m_gui->SetLanguage(CONSTANTSTRING<char>("english"));
    const char* names[] = {"a", "b", "c", "d"};
    for (int count = 2; count <= 4; ++count)
        for (unsigned seed : {1u, 7u, 99u})
        {
            std::srand(seed);
            const int r = KERNELCOMMANDSUTIL::NextRandom();
            // The draw is repeated here from the same seed: for four names and a number of 20000,
            // 20000 / 32768 * 4 is 2.44, so the third name, c, is expected.
            const std::string want = names[static_cast<int>(std::floor(r / 32768.0 * count))];
            std::srand(seed);
            std::string call = "gui.PlayVo(";
            // Builds a call with the first two, three or four names as separate arguments.
            for (int i = 0; i < count; ++i)
                call += std::string(i ? ", " : "") + "\"" + names[i] + "\"";
            Call(call + ")");
            EXPECT_EQ(Playing(m_gui->GetVoCopy()), want) << count << " " << seed;
        }

    // A loop would keep the line from ever ending, and the end of a line is what CheckVoEnd
    // reports.
    Master("d")->SetLoop(true);
    Call("gui.PlayVo(\"d\")");
    EXPECT_TRUE(m_log.Saw("A VO can't have loop on the sound master"));
    Call("gui.PlayVo(\"nothing\")");
    EXPECT_TRUE(m_log.Saw("PlayVOSound> sound nothing not found"));
    Call("gui.PlayVo(12)");
    EXPECT_TRUE(m_log.Saw("PlayVOSound> sound  not found")) << "a number is the empty name";
}

TEST_F(VoiceOverTest, TheStreamPausesFadesOutAndItsTimerGoesWithIt)
{
    // Ten seconds is longer than any stretch stepped through below, so a stream that disappears
    // was cut by the timer and did not just run out.
    Vo("english", "vo_music_en", 10.0f);
    Vo("english", "vo_other_en", 10.0f);
    Vo("english", "vo_loop_en", 10.0f);
    m_gui->SetLanguage(CONSTANTSTRING<char>("english"));
    Master("loop")->SetLoop(true);
    // The stream calls return 1 when refused and 0 when done; an unknown name and a looping master
    // are both refused.
    EXPECT_EQ(Call("gui.PlayZizaStream(\"none\")").GetInt(-1), 1);
    EXPECT_EQ(Call("gui.PlayZizaStream(\"loop\")").GetInt(-1), 1);
    EXPECT_TRUE(m_log.Saw("A Ziza Stream can't have loop on the sound master"));
    EXPECT_EQ(Call("gui.PlayZizaStream(\"music\")").GetInt(-1), 0);
    Step();
    auto* stream = dynamic_cast<SOUNDRESOURCE*>(g_resources->GetResource(m_gui->GetStreamCopy()));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Call("gui.PauseZizaStream()").GetInt(-1), 0);
    EXPECT_TRUE(stream->OnPause());
    EXPECT_EQ(Call("gui.ContinueZizaStream()").GetInt(-1), 0);
    EXPECT_FALSE(stream->OnPause());

    EXPECT_EQ(Call("gui.StopZizaStream()").GetInt(-1), 0);
    // Stopping does not release the copy yet: it fades towards silence while a timer of 2 s starts
    // to run.
    EXPECT_FLOAT_EQ(stream->GetFadeTarget(), 0.0f);
    EXPECT_FLOAT_EQ(m_gui->GetStreamTimer(), 2.0f);
    // One second passes, half of the timer, so the first stream is still fading when the next one
    // starts.
    for (int frame = 0; frame < 60; ++frame)
        Step();
    // A new stream within the 2 s: the old one's timer does not cut it short.
    EXPECT_EQ(Call("gui.PlayZizaStream(\"other\")").GetInt(-1), 0);
    EXPECT_FLOAT_EQ(m_gui->GetStreamTimer(), 0.0f);
    // These 150 frames are 2.5 s, longer than the whole timer, so a timer left over from the first
    // stream would have ended the new one by now.
    for (int frame = 0; frame < 150; ++frame)
        Step();
    EXPECT_EQ(Playing(m_gui->GetStreamCopy()), "other");

    // Stopped and left alone, it is released once its 2 s are over.
    Call("gui.StopZizaStream()");
    // 119 frames are just under 2 s, so the handle must still be valid. Two more steps follow
    // rather than one, as adding up sixtieths in floating point may fall slightly short of 2 s.
    for (int frame = 0; frame < 119; ++frame)
        Step();
    EXPECT_TRUE(m_gui->GetStreamCopy().Valid());
    Step();
    Step();
    EXPECT_FALSE(m_gui->GetStreamCopy().Valid());

    Call("gui.PlayZizaStream(\"music\")");
    // Killing the stream skips the fade: the handle is invalid straight after the call, without a
    // step.
    EXPECT_EQ(Call("gui.KillZizaStream()").GetInt(-1), 0);
    EXPECT_FALSE(m_gui->GetStreamCopy().Valid());
}

TEST_F(VoiceOverTest, TheMasterVolumes)
{
    // The two volumes differ, so a mix-up of sound and music would show, and both values are exact
    // in floating point.
    EXPECT_TRUE(Call("gui.ChangeSoundVolume(0.25)").GetBool(false));
    EXPECT_TRUE(Call("gui.ChangeMusicVolume(0.75)").GetBool(false));
    EXPECT_FLOAT_EQ(Call("gui.GetSoundVolume()").GetFloat(-1.0f), 0.25f);
    EXPECT_FLOAT_EQ(Call("gui.GetMusicVolume()").GetFloat(-1.0f), 0.75f);
    // The same value is read once more through the native call, which must agree with the Lua
    // expression.
    EXPECT_FLOAT_EQ(SCRIPTCALLS::Native("gui.GetSoundVolume").GetFloat(-1.0f), 0.25f);
}
} // namespace
