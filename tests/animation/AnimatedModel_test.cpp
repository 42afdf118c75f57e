// The model configuration reader (comments, keys and values, include with its directory, cycles, paths that
// would leave the disc), the master's file name and path, and the copy's start-up animation, speed and
// commands.
#include "AnimationFixture.h"

TEST_F(AnimationTest, ConfigurationLinesGiveKeysAndValuesAndSkipComments)
{
    // The sample mixes the forms a line may take. Blanks before the key and around the equals sign
    // are dropped, as is the carriage return of a "\r\n" ending, so "\tanimation \t=\t walk" gives
    // the key "animation" and a value starting at "walk". A value of blanks alone becomes empty
    // but still counts as a line.
    Write("data/art/chars/hero.cfg", "# a comment\n"
                                     "   \t# an indented comment\n"
                                     "; another\n"
                                     "\n"
                                     "   \t  \n"
                                     "skeleton = hero.csf\r\n"
                                     "mesh=hero.cmf\n"
                                     "\tanimation \t=\t walk:walk.caf:1  \n"
                                     "empty =   \n"
                                     "OnEnd = walk PlaySound(\"step\")");
    ASSERT_TRUE(m_master->Read("data\\art\\chars\\hero.cfg"));
    // Each entry is key, value and the directory of the file the line stands in, joined by bars.
    const std::vector<std::string> expected = {
        "skeleton|hero.csf|data\\art\\chars\\",
        "mesh|hero.cmf|data\\art\\chars\\",
        // Blanks after the value stay in it.
        "animation|walk:walk.caf:1  |data\\art\\chars\\",
        "empty||data\\art\\chars\\",
        "OnEnd|walk PlaySound(\"step\")|data\\art\\chars\\",
    };
    EXPECT_EQ(m_master->m_lines, expected);
    EXPECT_EQ(m_master->m_ends, 1);
}

TEST_F(AnimationTest, ConfigurationFailuresAreLoggedAndStopTheReading)
{
    // `linesRead` counts what reached the master before the stop. A line without an equals sign
    // never gets there, so the first case gives 1, for the skeleton. A refused line does get there
    // and is counted, so the last case also gives 1. A null message means the log isn't checked.
    struct CASE
    {
        const char* text;
        const char* message;
        size_t linesRead;
    };
    const CASE cases[] = {
        {"skeleton = a.csf\nmesh hero.cmf\nanimation = x:y\n",
         "ANIMATEDMODELMASTER::_ProcessConfigFile - Invalid syntax in data\\art\\bad.cfg", 1},
        {"skeleton\n", "ANIMATEDMODELMASTER::_ProcessConfigFile - Invalid syntax in data\\art\\bad.cfg", 0},
        // The master refuses a line: nothing further is read and nothing more is said.
        {"refuse = now\nmesh = hero.cmf\n", nullptr, 1},
    };
    for (const CASE& c : cases)
    {
        // The same master reads each case, so what the previous one left has to go first.
        m_master->m_lines.clear();
        m_master->m_ends = 0;
        Write("data/art/bad.cfg", c.text);
        EXPECT_FALSE(m_master->Read("data\\art\\bad.cfg")) << c.text;
        EXPECT_EQ(m_master->m_lines.size(), c.linesRead) << c.text;
        // The end is not reported for a file that failed, so nobody may rely on it for cleaning
        // up.
        EXPECT_EQ(m_master->m_ends, 0) << c.text;
        if (c.message)
        {
            EXPECT_TRUE(Logged(c.message)) << c.text;
        }
    }
    EXPECT_FALSE(m_master->Read(""));
    EXPECT_TRUE(Logged("ANIMATEDMODELMASTER::_ProcessConfigFile - cfg file name is empty"));
    EXPECT_FALSE(m_master->Read("data\\art\\missing.cfg"));
    EXPECT_TRUE(Logged("ANIMATEDMODELMASTER::_ProcessConfigFile - Could not open:data\\art\\missing.cfg"));
}

TEST_F(AnimationTest, IncludesReadRelativeToTheIncludingFile)
{
    // An include is read on the spot: its own line reaches the master first, then the lines of the
    // included file, then the rest of the including one. That puts "mesh" last here. From
    // data\art\chars\parts\, "../../common.cfg" climbs to data\art\, and that resolved directory
    // is what its lines carry.
    Write("data/art/chars/hero.cfg", "skeleton = hero.csf\ninclude = parts/arm.cfg\nmesh = hero.cmf\n");
    Write("data/art/chars/parts/arm.cfg", "animation = wave:wave.caf\ninclude = ../../common.cfg\n");
    Write("data/art/common.cfg", "OnStart = wave Hello()\n");
    ASSERT_TRUE(m_master->Read("data\\art\\chars\\hero.cfg"));
    const std::vector<std::string> expected = {
        "skeleton|hero.csf|data\\art\\chars\\",
        "include|parts/arm.cfg|data\\art\\chars\\",
        "animation|wave:wave.caf|data\\art\\chars\\parts\\",
        "include|../../common.cfg|data\\art\\chars\\parts\\",
        "OnStart|wave Hello()|data\\art\\",
        "mesh|hero.cmf|data\\art\\chars\\",
    };
    EXPECT_EQ(m_master->m_lines, expected);
    // Every file read ends once.
    EXPECT_EQ(m_master->m_ends, 3);
}

TEST_F(AnimationTest, AnIncludeCycleReadsEveryFileOnce)
{
    // Reading goes one, into b.cfg for two, meets a.cfg again and skips it, then three; back in
    // a.cfg the file's include of itself is skipped too, then four. The odd "./../art/a.cfg" shows
    // that paths are resolved before they are compared.
    Write("data/art/a.cfg", "one = 1\ninclude = b.cfg\ninclude = a.cfg\nfour = 4\n");
    Write("data/art/b.cfg", "two = 2\ninclude = ./../art/a.cfg\nthree = 3\n");
    ASSERT_TRUE(m_master->Read("data\\art\\a.cfg"));
    std::vector<std::string> keys;
    for (const std::string& line : m_master->m_lines)
        keys.push_back(line.substr(0, line.find('|')));
    const std::vector<std::string> expected = {"one", "include", "two", "include", "three", "include", "four"};
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(Logged("_ProcessConfigFile - File already included: data\\art\\a.cfg"));
    // A repeated include is logged and passed over, not treated as a failure; otherwise the whole
    // read would fail.
    EXPECT_FALSE(Logged("Could not load include"));
}

TEST_F(AnimationTest, AnIncludeThatLeavesTheDiscOrIsMissingFailsTheFile)
{
    // A file just outside the disc root, where ".." past the content folders would lead.
    std::ofstream(m_top / "secret.cfg") << "stolen = yes\n";
    Write("data/art/out.cfg", "include = ../../../secret.cfg\nafter = 1\n");
    EXPECT_FALSE(m_master->Read("data\\art\\out.cfg"));
    EXPECT_TRUE(Logged("ANIMATEDMODELMASTER::_ProcessConfigFile - Path leaves the disc: data\\art\\../../../secret.cfg"));
    EXPECT_TRUE(Logged("Could not load include:data\\art\\../../../secret.cfg"));
    // The log alone doesn't prove that the file stayed unread, so the lines are searched for its
    // content too.
    for (const std::string& line : m_master->m_lines)
        EXPECT_EQ(line.find("stolen"), std::string::npos);

    Write("data/art/lost.cfg", "include = nowhere.cfg\n");
    // A missing include inside the disc fails the including file as well, just with no message
    // about leaving the disc.
    EXPECT_FALSE(m_master->Read("data\\art\\lost.cfg"));
    EXPECT_TRUE(Logged("Could not load include:data\\art\\nowhere.cfg"));
}

TEST_F(AnimationTest, FileNameRenamesTheMasterAndBuildsTheFullPath)
{
    // Set from Lua, the file name also becomes the master's name, and the full path gets the
    // content directory in front and backslashes throughout.
    ASSERT_TRUE(SCRIPTCALLS::RunLua("resources['BNMD:hero'].FileName = 'chars/hero.cfg'"));
    EXPECT_STREQ(m_master->GetFileName().S(), "chars/hero.cfg");
    EXPECT_STREQ(m_master->GetFullPath().S(), "data\\art\\chars\\hero.cfg");
    EXPECT_STREQ(m_master->GetName().S(), "chars/hero.cfg");
    m_master->SetFileName("");
    EXPECT_STREQ(m_master->GetFullPath().S(), "");
    // A boned model's path falls back on its name when it has no file name.
    m_master->OnLoad();
    EXPECT_STREQ(m_master->GetFullPath().S(), "data\\art\\chars\\hero.cfg");
}

TEST_F(AnimationTest, StartAnimationPlaysOncePerSetting)
{
    struct CASE
    {
        int specific;
        bool startFirst;
        const char* call;
    };
    // Positive numbers count from 1, so 3 plays animation 2, looped; -1 plays animation 0 once.
    // With 0 the actor's own setting decides: animation 0 looped, or nothing.
    const CASE cases[] = {
        {-1, false, "Play 0 once 1.000000 0.000000"},
        {3, false, "Play 2 loop 1.000000 0.000000"},
        {0, true, "Play 0 loop 1.000000 0.000000"},
        {0, false, nullptr},
    };
    for (const CASE& c : cases)
    {
        SKELETONCOPY* copy = PlaceModel();
        ASSERT_NE(copy, nullptr);
        // Switched off first and the recorded calls cleared, so that the activation below is the
        // one being measured and calls made while placing the model don't count.
        copy->Activate(false);
        copy->m_calls.clear();
        m_actor->SetStartFirstAnim(c.startFirst);
        copy->SetSpecificValue(c.specific);
        copy->Activate(true);
        std::vector<std::string> plays;
        // Stop calls are left out, as the case is only about what gets played.
        for (const std::string& call : copy->m_calls)
            if (call != "Stop")
                plays.push_back(call);
        if (c.call)
        {
            // Fatal, because the next line reads the first entry.
            ASSERT_EQ(plays.size(), 1u) << c.specific;
            EXPECT_EQ(plays[0], c.call);
        }
        else
            EXPECT_TRUE(plays.empty());
        // The setting is used up by the activation and falls back to 0, which keeps a later
        // activation from starting it again.
        EXPECT_EQ(copy->GetStartAnimation(), 0);
    }
}

TEST_F(AnimationTest, CommandsPassTheirDefaultsAndTheActorsSpeed)
{
    // Set before the model is placed, so the new copy has it from the start.
    m_actor->SetAnimSpeed(0.5f);
    SKELETONCOPY* copy = PlaceModel();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->GetAnimSpeed(), 0.5f);
    copy->m_calls.clear();
    // The name and the loop flag (and the blend time) must be given; the rest take their defaults.
    EXPECT_TRUE(SCRIPTCALLS::LuaCommand(copy, "PlayAnimation", {Text("walk"), BoolResult(true)}).GetBool(false));
    EXPECT_TRUE(
        SCRIPTCALLS::LuaCommand(copy, "BlendAnimation", {Text("wave"), Number(0.25f), BoolResult(false)}).GetBool(false));
    EXPECT_TRUE(SCRIPTCALLS::LuaCommand(copy, "PlayAnimation", {Text("run"), BoolResult(false), Number(2), Number(0.5f),
                                                                Number(3)})
                    .GetBool(false));
    // Without the loop flag the command answers false and plays nothing, so the list below holds
    // three calls and not four.
    EXPECT_FALSE(SCRIPTCALLS::LuaCommand(copy, "PlayAnimation", {Text("walk")}).GetBool(false));
    // The values left out arrive as 1, 0 and 0. The actor's speed of 0.5 doesn't show in the
    // calls: it stays on the copy and isn't multiplied into the arguments.
    const std::vector<std::string> expected = {"Play walk loop 1.000000 0.000000 0",
                                               "Blend wave 0.250000 once 1.000000 0.000000 0",
                                               "Play run once 2.000000 0.500000 3"};
    EXPECT_EQ(copy->m_calls, expected);

    EXPECT_FALSE(SCRIPTCALLS::LuaCommand(copy, "EmmitParticles", {Number(5)}).GetBool(true));
    EXPECT_TRUE(Logged("ANIMATEDMODELRESOURCE::EmmitParticles - No resources for that index"));
    m_actor->SetResources(1, CONSTANTSTRING<char>("PROP:lamp"));
    AddProp("lamp");
    m_actor->SetResources(1, CONSTANTSTRING<char>("PROP:lamp"));
    // Index 1 now holds a resource, so the command gets past the check that failed for index 5 and
    // is refused for the resource's kind instead.
    EXPECT_FALSE(SCRIPTCALLS::LuaCommand(copy, "EmmitParticles", {Number(1)}).GetBool(true));
    EXPECT_TRUE(Logged("ANIMATEDMODELRESOURCE::EmmitParticles - Resource must be a particle emitter"));
}
