// Scripted effects: the language's parsing and its messages, the timeline at 30 frames a second with the
// lateness of each command, the linear and eased moves, the number formats, texts from a label, goto, pause
// and quit, the tracks following the effect, and the mends: content text put into "run" and "addText" as a
// value (never as script or format), jumps made during a replay dropped, a bad track making nothing.
#include "physics/CurveFixture.h"

#include <cmath>

#include "effects/ScriptedFx.h"
#include "gui/widgets/GuiLabel.h"
#include "text/Text.h"
#include "text/TextResource.h"

namespace
{
class ScriptedFxTest : public CurveTest
{
protected:
    void SetUp() override
    {
        CurveTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateResourceManager(SCRIPTEDFXMANAGERCreator, g_SCRIPTEDFXManager, "SCRIPTEDFX",
                              RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(TEXTMANAGERCreator, g_TEXTManager, "TEXT", RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(GUILABELMANAGERCreator, g_GUILABELManager, "GUILABEL", 0);
        g_TEXTManager->OnLoad();
        g_TEXTManager->AddMaster("digits");
        NewArcMaster("spark");
        // Scripts run by "run" are Lua, as on the game's disc.
        CMDMGR::SetScriptInterpreterDefault(SCRIPTINTERPRETERLUA::TYPE);
    }
    void TearDown() override
    {
        CMDMGR::SetScriptInterpreterDefault(SCRIPTINTERPRETERKORVAN::TYPE);
        CurveTest::TearDown();
        g_SCRIPTEDFXManager = nullptr;
        g_TEXTManager = nullptr;
        g_GUILABELManager = nullptr;
    }

    // A playing copy of a master whose Script is set through Lua (a long string, kept as written).
    SCRIPTEDFXRESOURCE* Play(const char* name, const std::string& script)
    {
        auto* master = static_cast<SCRIPTEDFXMASTER*>(g_SCRIPTEDFXManager->AddMaster(name));
        Lua(master, "me.Script = [[" + script + "]]");
        m_master = master;
        return NewActive<SCRIPTEDFXRESOURCE>(master);
    }

    void StepFx(float dt)
    {
        StepCurves(dt);
        g_SCRIPTEDFXManager->Step();
    }

    static ATTACHABLERESOURCE* TrackResource(SCRIPTEDFXRESOURCE* fx, int track)
    {
        SFXOBJECT* object = fx->GetTrack(track);
        return object ? object->Resource() : nullptr;
    }

    SCRIPTEDFXMASTER* m_master = nullptr;
};

TEST_F(ScriptedFxTest, TheScriptParsesIntoTimedCommandsAndReportsWhatItCannotRead)
{
    SCRIPTEDFXRESOURCE* fx =
        Play("parse", "30 quit;; 15 pause;\n45 fade target 0.5 time 10 track 0 colour red;"
                      "60 explode;90 RUN script \"x = 1\"");
    ASSERT_NE(fx, nullptr);
    // " 15 pause" (a blank after ';') names a command "15"; "explode" is none; "colour" no attribute.
    EXPECT_EQ(m_master->GetCommandCount(), 3u);
    EXPECT_EQ(CountLogged("Unknown command 15 on scfx master parse"), 1);
    EXPECT_EQ(CountLogged("Unknown command explode on scfx master parse"), 1);
    EXPECT_EQ(CountLogged("Incorrect argument colour on command fade target 0.5 time 10 track 0 colour red"),
              1);
    auto it = m_master->GetCommands().begin();
    EXPECT_FLOAT_EQ(it->first, 1.0f);
    ++it;
    EXPECT_FLOAT_EQ(it->first, 1.5f);
    auto* fade = dynamic_cast<OPINTERPOLATE*>(it->second);
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->m_target, 0.5f);
    EXPECT_NEAR(fade->m_time, 10.0f / 30.0f, 1e-6f);
    EXPECT_EQ(fade->m_track, 0);
    ++it;
    EXPECT_FLOAT_EQ(it->first, 3.0f);
    EXPECT_NE(dynamic_cast<RUNSCRIPT*>(it->second), nullptr);

    // A new script replaces the commands of a parsed master at once.
    Lua(m_master, "me.Script = [[0 quit]]");
    EXPECT_EQ(m_master->GetCommandCount(), 1u);
}

TEST_F(ScriptedFxTest, CommandsRunInTimeThenScriptOrderOnceTheClockHasPassedThem)
{
    SCRIPTEDFXRESOURCE* fx =
        Play("order", "30 quit;6 run script \"order = order .. 'b'\";6 run script \"order = order .. 'c'\";"
                      "3 run script \"order = 'a'\"");
    ASSERT_NE(fx, nullptr);
    StepFx(0.25f);
    EXPECT_STREQ(SCRIPTCALLS::Lua("order").GetString(""), "abc");
    // 30 frames is 1.0 s: the step whose clock passes it (1.25) ends the effect.
    for (int step = 0; step < 3; ++step)
        StepFx(0.25f);
    EXPECT_TRUE(fx->IsAcquired());
    EXPECT_FLOAT_EQ(fx->GetClock(), 1.0f);
    StepFx(0.25f);
    EXPECT_FALSE(fx->IsAcquired());
    m_copies.clear();
}

TEST_F(ScriptedFxTest, AnInterpolationStartsAdvancedByItsLateness)
{
    // Both at 0.1 s; the first step ends at 0.2 s, so the fade over 1 s is 0.1 s along: opacity 0.9.
    SCRIPTEDFXRESOURCE* fx = Play("late", "3 add master TESL:spark track 0;3 fade target 0 time 30 track 0");
    ASSERT_NE(fx, nullptr);
    StepFx(0.2f);
    ASSERT_NE(fx->GetTrack(0), nullptr);
    EXPECT_NEAR(fx->GetTrack(0)->GetOpacity(), 0.9f, 1e-5f);
    EXPECT_NEAR(TrackResource(fx, 0)->GetOpacity(), 0.9f, 1e-5f);
    StepFx(0.5f);
    EXPECT_NEAR(fx->GetTrack(0)->GetOpacity(), 0.4f, 1e-5f);
}

TEST_F(ScriptedFxTest, MovesAreEasedOrLinearAndTracksFollowTheEffect)
{
    SCRIPTEDFXRESOURCE* fx =
        Play("move",
             "0 add master TESL:spark pos \"0 1 0\" track 0;0 moveTo target \"2 1 0\" relative 1 time 15 "
             "track 0;0 add master TESL:spark track 1;0 moveTo target \"3 0 0\" relative 1 lineal 1 time 15 "
             "track 1");
    ASSERT_NE(fx, nullptr);
    fx->SetPos(VECTOR3(0.0f, 0.0f, 5.0f));
    std::vector<float> eased, linear;
    for (int step = 0; step < 12; ++step)
    {
        StepFx(0.05f);
        ASSERT_TRUE(fx->GetTrack(0) && fx->GetTrack(1));
        eased.push_back(fx->GetTrack(0)->GetPosition().x);
        linear.push_back(fx->GetTrack(1)->GetPosition().x);
    }
    // Eased: half way at 0.25 s (the sub-steps of 0.01 s land within 0.05 of it), there at 0.5 s, slow at
    // both ends; linear: 3 x t / 0.5.
    EXPECT_NEAR(eased[4], 1.0f, 0.05f);
    EXPECT_NEAR(eased[9], 2.0f, 1e-3f);
    EXPECT_FLOAT_EQ(eased[11], 2.0f);
    EXPECT_LT(eased[0], 0.1f);
    EXPECT_LT(eased[9] - eased[8], eased[5] - eased[4]);
    EXPECT_NEAR(linear[3], 1.2f, 1e-4f);
    EXPECT_FLOAT_EQ(linear[11], 3.0f);
    // The resource sits at the effect plus its offset, and follows the effect and its scale.
    ATTACHABLERESOURCE* resource = TrackResource(fx, 0);
    ASSERT_NE(resource, nullptr);
    EXPECT_NEAR(resource->GetPos().x, 2.0f, 1e-4f);
    EXPECT_NEAR(resource->GetPos().y, 1.0f, 1e-4f);
    EXPECT_NEAR(resource->GetPos().z, 5.0f, 1e-4f);
    fx->SetPos(VECTOR3(1.0f, 0.0f, 0.0f));
    fx->SetScale(VECTOR3(2.0f, 2.0f, 2.0f));
    StepFx(0.05f);
    EXPECT_NEAR(resource->GetPos().x, 5.0f, 1e-4f);
    EXPECT_NEAR(resource->GetScale().x, 2.0f, 1e-4f);
    // A tag of the effect follows the effect itself.
    ATTACHABLETAG* tag = fx->GetTag("anything");
    ASSERT_NE(tag, nullptr);
    EXPECT_FLOAT_EQ(tag->GetPos().x, 1.0f);
    delete tag;
}

TEST_F(ScriptedFxTest, NumbersAreShownWithTheirThousandsGroupedWhenAsked)
{
    struct CASE
    {
        int m_number;
        bool m_grouped;
        const wchar_t* m_text;
    };
    const CASE cases[] = {
        {1234567, true, L"1,234,567"},
        {1005, true, L"1,005"},
        {999, true, L"999"},
        {1000000, true, L"1,000,000"},
        {1234567, false, L"1234567"},
        {-1234, true, L"-1,234"},
        {0, true, L"0"},
    };
    for (const CASE& c : cases)
    {
        FIXEDSTRING<512, wchar_t> text;
        FormatScfxNumber(c.m_number, c.m_grouped, text);
        EXPECT_STREQ(text.S(), c.m_text) << c.m_number;
    }
    SCRIPTEDFXRESOURCE* fx = Play("number", "0 addNumber master TEXT:digits pos \"0 1 0\" track 2");
    ASSERT_NE(fx, nullptr);
    fx->SetSpecificValue(1234567);
    StepFx(0.05f);
    auto* text = dynamic_cast<TEXTRESOURCE*>(TrackResource(fx, 2));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetText(), L"1,234,567");
    EXPECT_EQ(fx->GetTrackCount(), 3);
}

TEST_F(ScriptedFxTest, ALabelsTextShowsTheSpecificTextAsPlainText)
{
    auto* label = static_cast<GUILABELMASTER*>(g_GUILABELManager->AddMaster("points"));
    label->SetFont(CONSTANTSTRING<char>("digits"));
    label->SetText(CONSTANTSTRING<wchar_t>(L"+%s points (100%%) %d%n"));
    label->SetTextColor(RGBCOLOR(255, 200, 0));
    SCRIPTEDFXRESOURCE* fx = Play("label", "0 addText master points track 0");
    ASSERT_NE(fx, nullptr);
    fx->SetSpecificValue(FIXEDSTRING<512, wchar_t>(L"%s%n%x"));
    StepFx(0.05f);
    auto* text = dynamic_cast<TEXTRESOURCE*>(TrackResource(fx, 0));
    ASSERT_NE(text, nullptr);
    // Only the first "%s" takes the value; the value's own '%' stay text, and so do the label's others.
    EXPECT_STREQ(text->GetText(), L"+%s%n%x points (100%) %d%n");
}

TEST_F(ScriptedFxTest, RunPutsTheSpecificTextInAsAQuotedValue)
{
    SCRIPTEDFXRESOURCE* fx = Play("run", "0 run script \"got = %s\"");
    ASSERT_NE(fx, nullptr);
    // A text that would close the string and run code if it were pasted in as script.
    const wchar_t* hostile = L"\"; injected = 1; --%d\\";
    fx->SetSpecificValue(FIXEDSTRING<512, wchar_t>(hostile));
    StepFx(0.05f);
    EXPECT_STREQ(SCRIPTCALLS::Lua("got").GetString("?"), "\"; injected = 1; --%d\\");
    EXPECT_EQ(SCRIPTCALLS::Lua("injected").GetType(), SRESULT::NOTSET);
}

TEST_F(ScriptedFxTest, AGotoBackReplaysTheStartWithItsLatenessAndJumpsDuringAReplayAreDropped)
{
    SCRIPTEDFXRESOURCE* fx = Play("loop", "0 add master TESL:spark track 0;60 goto time 0");
    ASSERT_NE(fx, nullptr);
    StepFx(0.5f);
    const SAFEID first = fx->GetTrack(0)->GetResourceId();
    for (int step = 0; step < 3; ++step)
        StepFx(0.5f);
    EXPECT_FLOAT_EQ(fx->GetClock(), 2.0f);
    // The step to 2.25 s runs the goto 0.25 s late: the tracks go, frame 0 plays again, the clock is 0.25.
    StepFx(0.25f);
    EXPECT_FLOAT_EQ(fx->GetClock(), 0.25f);
    ASSERT_NE(fx->GetTrack(0), nullptr);
    EXPECT_NE(fx->GetTrack(0)->GetResourceId(), first);
    EXPECT_EQ(g_resources->GetResource(first), nullptr);

    // A goto forward, or onto itself, would replay itself without end: the replay drops it.
    SCRIPTEDFXRESOURCE* forward =
        Play("forward", "0 add master TESL:spark track 1;10 goto time 20;12 goto time 12");
    ASSERT_NE(forward, nullptr);
    StepFx(0.5f);
    EXPECT_NEAR(forward->GetClock(), 20.0f / 30.0f + (0.5f - 10.0f / 30.0f), 1e-5f);
    EXPECT_EQ(CountLogged("ForceTimePosition> a jump while the script is replayed is dropped (forward)"), 2);
    ASSERT_NE(forward->GetTrack(1), nullptr);
    StepFx(0.5f);
    EXPECT_TRUE(forward->IsAcquired());
}

TEST_F(ScriptedFxTest, ABadTrackMakesNothingAndPauseWaitsForTheNextAttachment)
{
    SCRIPTEDFXRESOURCE* fx = Play("bad", "0 add master TESL:spark track 9;0 remove track -1;3 pause;9 quit");
    ASSERT_NE(fx, nullptr);
    StepFx(0.2f);
    EXPECT_EQ(CountLogged("Invalid track number 9"), 1);
    EXPECT_EQ(CountLogged("Invalid track number -1"), 1);
    EXPECT_EQ(g_TESLAManager->FindMaster("spark")->GetUsedCount(), 0);
    EXPECT_TRUE(fx->IsPaused());
    StepFx(0.2f);
    StepFx(0.2f);
    EXPECT_FLOAT_EQ(fx->GetClock(), 0.2f);
    EXPECT_TRUE(fx->IsAcquired());
    fx->OnAttach();
    StepFx(0.2f);
    EXPECT_FALSE(fx->IsAcquired()) << "the quit at 0.3 s ran";
    m_copies.clear();
}
} // namespace

namespace
{
TEST_F(ScriptedFxTest, AScriptThatRewritesItsOwnMasterTakesEffectAfterTheStep)
{
    // The run command replaces the script it belongs to; the commands go only once the step is over.
    SCRIPTEDFXRESOURCE* fx = Play(
        "self", "0 run script \"resources['SCFX:self'].Script = '0 quit'\";0 add master TESL:spark track 0");
    ASSERT_NE(fx, nullptr);
    StepFx(0.1f);
    EXPECT_STREQ(m_master->GetScript().S(), "0 quit");
    EXPECT_EQ(m_master->GetCommandCount(), 1u);
    EXPECT_EQ(fx->GetTrack(0), nullptr) << "the rest of the old list is not run";
}
} // namespace
