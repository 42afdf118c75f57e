// Path files on a disc: both forms written by the path tools give the same points, the text form's quoting
// and escapes, fields a line lacks, damaged and compiled content refused, names kept on the disc, the binary
// form preferred, and the backup restored through the actor's commands.
#include <gtest/gtest.h>

#include "PathDisc.h"
#include "physics/PathFile.h"
#include "scripting/ScriptCalls.h"
#include "scripting/ScriptInterpreterKorvan.h"
#include "scripting/ScriptInterpreterLua.h"

namespace
{
// Three points with every field set and a command in each language.
PATHSOURCE Walk()
{
    PATHSOURCE path;
    path.m_name = "walk";
    const float xs[3] = {0.0f, 4.0f, 4.0f};
    const float zs[3] = {0.0f, 3.0f, 9.0f};
    for (int i = 0; i < 3; ++i)
    {
        PATHSOURCEPOINT point;
        point.m_angle = 10.0f * i + 0.5f;
        point.m_radius = 2.0f + i;
        point.m_integer = 7 - i;
        point.m_segmentLength = 99.0f;
        point.m_position = {xs[i], 0.25f * i, zs[i]};
        point.m_up = {0.0f, 1.0f, 0.125f * i};
        point.m_tangent = {1.0f, 0.0f, -1.5f * i};
        path.m_points.push_back(point);
    }
    path.m_points[0].m_interpreter = "kvn";
    path.m_points[0].m_command = "scene.lamp.Move (CreateV3 1 0 0)";
    path.m_points[2].m_interpreter = "lua";
    path.m_points[2].m_command = "scene.lamp.Move(CreateV3(0, 2, 0))";
    return path;
}

void ExpectSamePoints(const PATHMASTER* a, const PATHMASTER* b)
{
    ASSERT_EQ(a->GetPointCount(), b->GetPointCount());
    for (unsigned int i = 0; i < a->GetPointCount(); ++i)
    {
        const PATHPOINT &p = a->GetPoint(i), &q = b->GetPoint(i);
        EXPECT_EQ(p.m_angle, q.m_angle) << i;
        EXPECT_EQ(p.m_radius, q.m_radius) << i;
        EXPECT_EQ(p.m_integer, q.m_integer) << i;
        EXPECT_EQ(p.m_segmentLength, q.m_segmentLength) << i;
        ExpectNear(p.m_position, q.m_position, 0.0f);
        ExpectNear(p.m_up, q.m_up, 0.0f);
        ExpectNear(p.m_tangent, q.m_tangent, 0.0f);
        EXPECT_STREQ(p.m_command.m_text.S(), q.m_command.m_text.S()) << i;
        EXPECT_EQ(p.m_command.IsEmpty(), q.m_command.IsEmpty()) << i;
        if (!p.m_command.IsEmpty())
        {
            EXPECT_EQ(p.m_command.m_interpreterType, q.m_command.m_interpreterType) << i;
        }
    }
}

// One text point line with the command part given.
std::string TextLine(const std::string& command)
{
    return "Angle= 0 Radius= 1 Integer= 1 Length= 0 Position= 0 0 0 Up= 0 1 0 Tangent= 0 0 1 Command= " +
           command;
}
} // namespace

TEST_F(PathDiscTest, BothFormsOfAPathFileGiveTheSamePoints)
{
    PATHSOURCE walk = Walk();
    Write("data/paths/walk.txt.bin", WritePathBinary(walk));
    walk.m_name = "walk_text";
    Write("data/paths/walk_text.txt", WritePathText(walk));
    g_PATHManager->AddMaster("walk");
    PATHMASTER* text = LoadPath("walk_text");
    PATHMASTER* binary = Path("walk");
    ExpectSamePoints(binary, text);

    // The file's segment lengths give way to the computed ones: 5 and 6.
    EXPECT_NEAR(binary->GetPoint(0).m_segmentLength, std::sqrt(16.0 + 0.0625 + 9.0), 1e-5);
    EXPECT_NEAR(binary->GetTotalLength(), std::sqrt(16.0 + 0.0625 + 9.0) + std::sqrt(0.0625 + 36.0), 1e-4);
    EXPECT_FLOAT_EQ(binary->GetPoint(1).m_angle, 10.5f);
    EXPECT_EQ(binary->GetPoint(2).m_integer, 5);
    EXPECT_EQ(binary->GetPoint(0).m_command.m_interpreterType, SCRIPTINTERPRETERKORVAN::TYPE);
    EXPECT_EQ(binary->GetPoint(2).m_command.m_interpreterType, SCRIPTINTERPRETERLUA::TYPE);
    EXPECT_TRUE(binary->GetPoint(1).m_command.IsEmpty());

    // The commands run: a follower passing every point moves the lamp by both.
    ACTOR* lamp = NewActor("lamp");
    binary->RunScriptsFromPoint(0.0f, 0.9999f, lamp->GetSafeId());
    ExpectNear(lamp->GetPos(), VECTOR3(1.0f, 0.0f, 0.0f));
    // The end runs the last point and, the open path wrapping, the first one again.
    binary->RunScriptsFromPoint(0.9999f, 1.0f, lamp->GetSafeId());
    ExpectNear(lamp->GetPos(), VECTOR3(2.0f, 2.0f, 0.0f));
}

TEST_F(PathDiscTest, TextCommandsKeepTheirQuotesAndEscapes)
{
    // Through the writer and back: every escape the reader knows.
    const char* texts[] = {"print(\"a\", 'b')", "x = 1 # 2", "a\tb\nc", "ends with #", "semi;colon", "#\"#"};
    PATHSOURCE source;
    source.m_name = "quoted";
    for (const char* text : texts)
    {
        source.m_points.emplace_back();
        source.m_points.back().m_interpreter = "lua";
        source.m_points.back().m_command = text;
    }
    Write("data/paths/quoted.txt", WritePathText(source));
    PATHMASTER* quoted = LoadPath("quoted");
    ASSERT_EQ(quoted->GetPointCount(), 6u);
    for (unsigned int i = 0; i < 6; ++i)
        EXPECT_STREQ(quoted->GetPoint(i).m_command.m_text.S(), texts[i]) << i;

    // Lines as another writer may put them.
    struct Case
    {
        const char* command;
        const char* text; // null: no command
    };
    const Case cases[] = {
        {"\"\"", nullptr},                                  // a quoted nothing: no command
        {"kvn \"\"", nullptr},                              // an empty text
        {"kvn unquoted to the end", "unquoted to the end"}, // no opening quote to skip
        {"kvn \"say #\"hi#\" then stop\" after", "say \"hi\" then stop"},
        {"kvn \"#: and #n\"", "; and \n"},
        {"basic \"PRINT 1\"", nullptr}, // no interpreter of that name
        {"LUA \"x = 1\"", "x = 1"},     // names compared without case
    };
    std::string text = "Points= " + std::to_string(std::size(cases)) + "\n";
    for (const Case& c : cases)
        text += TextLine(c.command) + "\n";
    Write("data/paths/hand.txt", text);
    PATHMASTER* hand = LoadPath("hand");
    ASSERT_EQ(hand->GetPointCount(), std::size(cases));
    for (unsigned int i = 0; i < std::size(cases); ++i)
    {
        const SCRIPTBASE<>& command = hand->GetPoint(i).m_command;
        if (!cases[i].text)
            EXPECT_TRUE(command.IsEmpty()) << cases[i].command;
        else
            EXPECT_STREQ(command.m_text.S(), cases[i].text) << cases[i].command;
    }
    EXPECT_EQ(hand->GetPoint(6).m_command.m_interpreterType, SCRIPTINTERPRETERLUA::TYPE);
}

TEST_F(PathDiscTest, ShortTextLinesReadTheirMissingFieldsAsZero)
{
    Write("data/paths/short.txt", "Points= 3\nAngle= 5 Radius= 2\n\nAngle= 1 Radius= 1 Integer= 4 Length= 0 "
                                  "Position= 1 2\n");
    PATHMASTER* path = LoadPath("short");
    ASSERT_EQ(path->GetPointCount(), 3u);
    EXPECT_FLOAT_EQ(path->GetPoint(0).m_angle, 5.0f);
    EXPECT_FLOAT_EQ(path->GetPoint(0).m_radius, 2.0f);
    EXPECT_EQ(path->GetPoint(0).m_integer, 0);
    ExpectNear(path->GetPoint(0).m_up, VECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(path->GetPoint(1).m_radius, 0.0f);
    ExpectNear(path->GetPoint(2).m_position, VECTOR3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(path->GetPoint(2).m_integer, 4);

    // Fewer lines than the count: the points there are.
    Write("data/paths/cut.txt", "Points= 1000000000\n" + TextLine("\"\"") + "\n");
    EXPECT_EQ(LoadPath("cut")->GetPointCount(), 1u);
}

TEST_F(PathDiscTest, DamagedAndCompiledContentIsRefused)
{
    const std::string whole = WritePathBinary(Walk());
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::string huge = whole;
    huge[0] = '\x7f'; // a count far past the file
    const Case cases[] = {
        {"cut_in_record", whole.substr(0, 4 + 64 + 10)},
        {"cut_in_command", whole.substr(0, 4 + 64 + 8)},
        {"cut_count", whole.substr(0, 3)},
        {"huge", huge},
    };
    for (const Case& c : cases)
    {
        Write(std::string("data/paths/") + c.name + ".txt.bin", c.bytes);
        PATHMASTER* path = LoadPath(c.name);
        EXPECT_EQ(path->GetPointCount(), 0u) << c.name;
        EXPECT_FLOAT_EQ(path->GetTotalLength(), 0.0f) << c.name;
        EXPECT_TRUE(Logged(std::string("PATHMASTER::LoadBinary - ") + c.name + " is shorter than its"))
            << c.name;
    }

    // A count of 0: an empty path, nothing logged about it.
    Write("data/paths/none.txt.bin", std::string(4, '\0'));
    EXPECT_EQ(LoadPath("none")->GetPointCount(), 0u);
    EXPECT_FALSE(Logged("none is shorter"));

    // Compiled commands, flagged or disguised as text, never become commands: the points stay.
    PATHSOURCE compiled = Walk();
    compiled.m_name = "compiled";
    compiled.m_points[0].m_compiled = true;
    compiled.m_points[0].m_command = std::string("\x1bLuaQ\0\x01\x04", 8);
    compiled.m_points[2].m_command = "\x1bLuaQ text";
    Write("data/paths/compiled.txt.bin", WritePathBinary(compiled));
    compiled.m_name = "compiled_text";
    compiled.m_points[0].m_compiled = false;
    compiled.m_points[0].m_command = "\x1bLuaQ";
    Write("data/paths/compiled_text.txt", WritePathText(compiled));
    for (const char* name : {"compiled", "compiled_text"})
    {
        PATHMASTER* path = LoadPath(name);
        ASSERT_EQ(path->GetPointCount(), 3u) << name;
        EXPECT_TRUE(path->GetPoint(0).m_command.IsEmpty()) << name;
        EXPECT_TRUE(path->GetPoint(2).m_command.IsEmpty()) << name;
        EXPECT_EQ(m_log.CountHolding(std::string("refused in path:") + name + " (only source text is read)"),
                  2)
            << name;
    }
}

TEST_F(PathDiscTest, PathNamesStayOnTheDiscAndTheBinaryFormComesFirst)
{
    // A file beside the disc that a name climbing out of data/paths would reach.
    std::ofstream(m_top / "outside.txt") << WritePathText(Walk());
    for (const char* name : {"../../../outside", "/outside", "c:outside"})
    {
        PATHMASTER* path = LoadPath(name);
        EXPECT_EQ(path->GetPointCount(), 0u) << name;
        EXPECT_TRUE(
            Logged(std::string("PATHMASTER::OnLoad - path name ") + name + " leaves the disc: not read"));
    }
    // Folders below data/paths are on the disc.
    PATHSOURCE walk = Walk();
    Write("data/paths/sub/walk.txt", WritePathText(walk));
    EXPECT_EQ(LoadPath("sub/walk")->GetPointCount(), 3u);

    // Both forms there: the binary one is read.
    walk.m_points.pop_back();
    Write("data/paths/both.txt.bin", WritePathBinary(walk));
    Write("data/paths/both.txt", WritePathText(Walk()));
    EXPECT_EQ(LoadPath("both")->GetPointCount(), 2u);
    // Neither: an empty path, silently.
    EXPECT_EQ(LoadPath("nowhere")->GetPointCount(), 0u);
    EXPECT_FALSE(Logged("File not found"));
}

TEST_F(PathDiscTest, ALoadedPathWithBackupsIsRestoredThroughTheActorsCommands)
{
    Write("data/paths/walk.txt", WritePathText(Walk()));
    g_PATHManager->AddMaster("walk");
    ASSERT_TRUE(SCRIPTCALLS::RunLua("resources['PATH:walk'].StorePointsBackup = true"));
    g_PATHManager->OnLoad();
    ACTOR* actor = NewFollower("walker", "walk");
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.SetPathPointPos(1, CreateV3(8, 8, 8))", actor->GetSafeId()));
    ExpectNear(Path("walk")->GetPoint(1).m_position, VECTOR3(8.0f, 8.0f, 8.0f));
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.ResetPath()", actor->GetSafeId()));
    ExpectNear(Path("walk")->GetPoint(1).m_position, VECTOR3(4.0f, 0.25f, 3.0f));
    EXPECT_FLOAT_EQ(Path("walk")->GetPoint(1).m_radius, 3.0f);
    EXPECT_TRUE(Logged("walk ResetPath"));
}
