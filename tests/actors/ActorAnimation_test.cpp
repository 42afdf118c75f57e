// The animation commands reach the skeletal model in the named slot with the defaults scripts get, and
// answer -1, false or 0.0 with the reason when there is no animated copy there.
#include "ActorModelDoubles.h"
#include "scripting/ScriptCalls.h"

TEST_F(ActorModelTest, AnimationCommandsReachTheSlotsModelWithTheirDefaults)
{
    Fill(2, "BONE:one");
    TESTBONEDCOPY* model = CopyIn<TESTBONEDCOPY>(2);
    ASSERT_NE(model, nullptr);

    struct CASE
    {
        // The arguments hold only what a script writes; values in the expected call beyond them
        // are defaults. In "Play walk 1 1 0 -1" the first 1 is the flag given and 1 0 -1 were
        // filled in, while the masked forms end in 0 instead of -1.
        const char* command;
        std::initializer_list<SRESULT> arguments;
        const char* call;
        // The command's own result kind, before Lua turns INT into FLOAT; BOOL stays as it is.
        SRESULTTYPE type;
        int answer;
    };
    const CASE cases[] = {
        {"PlayAnimation", {Number(2), Text("walk"), Flag(true)}, "Play walk 1 1 0 -1", SRESULT::INT, 7},
        {"BlendAnimation",
         {Number(2), Text("run"), Number(0.5f), Flag(false)},
         "Blend run 0.5 0 1 0 -1",
         SRESULT::INT,
         7},
        {"PlayMaskedAnimation",
         {Number(2), Text("wave"), Text("arms"), Flag(true)},
         "PlayMasked wave arms 1 1 0 0",
         SRESULT::INT,
         7},
        {"BlendMaskedAnimation",
         {Number(2), Text("wave"), Text("arms"), Number(0.25f), Flag(false)},
         "BlendMasked wave arms 0.25 0 1 0 0",
         SRESULT::INT,
         7},
        // The add form, not the play form, with a blend of 0.
        {"AddMaskedAnimation",
         {Number(2), Text("nod"), Text("head"), Flag(true)},
         "AddMasked nod head 0 1 1 0 0",
         SRESULT::INT,
         7},
        {"StopAnimation", {Number(2)}, "Stop", SRESULT::BOOL, 1},
        {"PauseAnimation", {Number(2)}, "Pause 1", SRESULT::BOOL, 1},
        {"PauseAnimation", {Number(2), Flag(false)}, "Pause 0", SRESULT::BOOL, 1},
        {"SetAnimationTime", {Number(2), Text("walk"), Number(1.5f)}, "Time walk 1.5", SRESULT::BOOL, 1},
    };
    for (const CASE& c : cases)
    {
        // The same model serves every case, so its log must be emptied for the count of one below
        // to hold.
        model->m_calls.clear();
        const SRESULT result = Command(c.command, c.arguments);
        ASSERT_EQ(model->m_calls.size(), 1u) << c.command;
        EXPECT_EQ(model->m_calls[0], c.call);
        // Lua holds an integer answer as a number.
        EXPECT_EQ(result.GetType(), c.type == SRESULT::INT ? SRESULT::FLOAT : c.type) << c.command;
        // True reads as 1 here, so one integer column serves both kinds; -100 is no case's answer
        // and cannot pass for one.
        EXPECT_EQ(result.GetInt(-100), c.answer) << c.command;
    }
    // The native route keeps the integer type that the Lua route above loses.
    const SRESULT native = SCRIPTCALLS::Native("my.PlayAnimation 2 walk 1", m_hero->GetSafeId());
    EXPECT_EQ(native.GetType(), SRESULT::INT);
    EXPECT_EQ(native.GetInt(-100), 7);

    // The model's own answer comes back unchanged.
    model->m_answer = -1;
    EXPECT_EQ(Command("PlayAnimation", {Number(2), Text("missing"), Flag(false)}).GetInt(0), -1);
    EXPECT_FLOAT_EQ(Command("GetAnimationLength", {Number(2), Text("walk")}).GetFloat(0.0f), 2.5f);
    // The add primitive hands the model a blend of 0.
    model->m_calls.clear();
    // The -1 is the answer set on the model above, still in force, not a failure. In the logged
    // line the first 0 is the blend and the second the false flag; 2, 0.5 and 3 follow as passed.
    EXPECT_EQ(m_hero->AddAnimation(2, "jump", false, 2.0f, 0.5f, 3), -1);
    EXPECT_EQ(model->m_calls, std::vector<std::string>{"Add jump 0 0 2 0.5 3"});
}

TEST_F(ActorModelTest, NativeCallsReadTheSlotAndFlagsFromTheirText)
{
    Fill(1, "BONE:one");
    // One string carries two commands split by a semicolon, and the log shows them run in order.
    ASSERT_TRUE(
        SCRIPTCALLS::RunNative("my.PlayAnimation 1 walk 1; my.PauseAnimation 1 0", m_hero->GetSafeId()));
    EXPECT_EQ(CopyIn<TESTBONEDCOPY>(1)->m_calls, (std::vector<std::string>{"Play walk 1 1 0 -1", "Pause 0"}));
}

TEST_F(ActorModelTest, WithoutAnAnimatedCopyTheCommandsFailAndSayWhy)
{
    Fill(0, "PROP:lamp");
    ACTOR* idle = NewActor("idle");
    // The resource is of the animated kind, so only the actor's inactivity can explain the
    // failures below.
    Fill(0, "BONE:one", idle);

    // A copy of another kind.
    EXPECT_EQ(Command("PlayAnimation", {Number(0), Text("walk"), Flag(true)}).GetInt(0), -1);
    EXPECT_TRUE(
        Logged("PlayAnimation> Actor:hero Resource[0]: Resource could not be acquired;\tthis is probably "
               "because PROP:lamp does not support animations"));
    // An empty slot says the same.
    EXPECT_FALSE(Command("StopAnimation", {Number(5)}).GetBool(true));
    EXPECT_TRUE(Logged("StopAnimation> Actor:hero Resource[5]: Resource could not be acquired"));

    // An inactive actor has no copies.
    EXPECT_EQ(Command("BlendAnimation", {Number(0), Text("walk"), Number(1.0f), Flag(true)}, idle).GetInt(0),
              -1);
    EXPECT_TRUE(
        Logged("BlendAnimation> Actor:idle Resource[0]: Resource could not be acquired;\tthis is probably "
               "because the actor is not active."));
    const SRESULT length = Command("GetAnimationLength", {Number(0), Text("walk")}, idle);
    // Even a failed lookup gives a float, so a script always gets a number; the -1 passed below
    // differs from the expected 0.
    EXPECT_EQ(length.GetType(), SRESULT::FLOAT);
    EXPECT_FLOAT_EQ(length.GetFloat(-1.0f), 0.0f);
    EXPECT_TRUE(Logged("GetAnimationLength> Actor:idle Resource[0]"));

    // Slots outside the 24 are refused before any lookup.
    for (int slot : {24, -1, 1000})
    {
        // Valid slots run from 0 to 23, so 24 is the first one past the end.
        EXPECT_EQ(Command("PlayMaskedAnimation",
                          {Number(static_cast<float>(slot)), Text("a"), Text("b"), Flag(true)})
                      .GetInt(0),
                  -1);
        EXPECT_FALSE(Command("PauseAnimation", {Number(static_cast<float>(slot))}).GetBool(true));
        // The slot went in as a float but is reported as a whole number, such as 24.
        EXPECT_TRUE(Logged("PauseAnimation> Actor:hero Invalid resource ID:" + std::to_string(slot)));
    }
}

TEST_F(ActorModelTest, AnAttachedModelStartsItsFirstAnimationOnlyWhenItsActorAsks)
{
    Fill(0, "BONE:one");
    EXPECT_TRUE(CopyIn<TESTBONEDCOPY>(0)->m_calls.empty());

    ACTOR* dancer = NewActor("dancer");
    // Set before activation, since the copy whose log is read below exists only once the actor is
    // active.
    dancer->SetStartFirstAnim(true);
    Fill(0, "BONE:one", dancer);
    dancer->Activate(true);
    // The animation is started by number, 0 being the first, not by name.
    EXPECT_EQ(CopyIn<TESTBONEDCOPY>(0, dancer)->m_calls, std::vector<std::string>{"PlayId 0 1 1 0 0"});
}
