// Script resources: the scan of "data/scripts/", template masters, reading text and compiled files, and the
// command manager's lookup of masters by name and handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/DiscFixture.h"
#include "resources/FileSystem.h"
#include "resources/Resources.h"
#include "scripting/RecordingInterpreter.h"
#include "scripting/ScriptingCmdTypes.h"
#include "scripting/Scripts.h"

// Checks how script files and template entries become SCRIPTSMASTER objects and how the command
// manager runs them. A test writes its files first, then has g_SCRIPTSManager load or scan them,
// and looks at the outcome through Master and the log. SetUp builds command types, runners,
// command manager, file system and resources in that order, and TearDown takes them down from the
// other end. What ran, and in which context, is read from the recording command manager.
class ScriptsTest : public DiscFixture
{
protected:
    void SetUp() override
    {
        DiscFixture::SetUp();
        ProvideScriptingCmdTypes();
        LoadRunnersInformation();
        m_cmdMgr = new RECORDINGCMDMGR;
        g_fileSystem = FILESYSTEMCreator();
        g_resources = new RESOURCES;
        // Needs g_resources to exist: the new manager is entered there and can be fetched from it
        // as "SCRIPTS".
        CreateResourceManager(SCRIPTSMANAGERCreator, g_SCRIPTSManager, "SCRIPTS", RESOURCEFLAG_NOPOOL);
    }

    void TearDown() override
    {
        delete g_resources;
        g_resources = nullptr;
        // Cleared, not deleted, so that no later test picks up this test's manager.
        g_SCRIPTSManager = nullptr;
        delete g_fileSystem;
        g_fileSystem = nullptr;
        delete m_cmdMgr;
        WithdrawScriptingCmdTypes();
        DiscFixture::TearDown();
    }

    SCRIPTSMASTER* Master(const char* name)
    {
        // Null for an unknown name and also for a master of another class, so a test checks the
        // result before using it when the master may be absent.
        return dynamic_cast<SCRIPTSMASTER*>(g_SCRIPTSManager->GetMaster(name));
    }

    RECORDINGCMDMGR* m_cmdMgr = nullptr;
};

TEST_F(ScriptsTest, ManagerIsTheScriptsKind)
{
    EXPECT_STREQ(g_SCRIPTSManager->GetTemplateName(), "scripts");
    EXPECT_STREQ(g_SCRIPTSManager->GetResourceTypeCode(), "SCRI");
    EXPECT_EQ(g_resources->GetManager("SCRIPTS"), g_SCRIPTSManager);
}

TEST_F(ScriptsTest, MastersRunByNameThroughTheCommandManagerAndMissingOnesAreRefused)
{
    const SAFEID context(2, 2, SAFEIDTYPE_ACTOR);
    SCRIPTSMASTER* master = dynamic_cast<SCRIPTSMASTER*>(g_SCRIPTSManager->AddMaster("Hello"));
    ASSERT_NE(master, nullptr);
    // Type 1 selects the Lua runner, which is why the run shows up in m_lua.
    master->m_script = SCRIPTBASE<>("hello master", 1);

    // Finds the master added as "Hello": the lookup ignores case.
    EXPECT_TRUE(g_cmdMgr->RunScriptMaster("HELLO", context));
    EXPECT_EQ(m_cmdMgr->m_lua->m_ran, std::vector<std::string>{"hello master"});
    EXPECT_EQ(m_cmdMgr->m_lua->m_contexts, std::vector<SAFEID>{context});

    EXPECT_FALSE(g_cmdMgr->RunScriptMaster("missing", context));
    EXPECT_TRUE(Logged("could not find scrip master missing to run"));
    EXPECT_FALSE(g_cmdMgr->RunScriptMaster(SAFEID(5, 5, SAFEIDTYPE_RESOURCEMASTER), context));
    EXPECT_TRUE(Logged("could not find scrip master to run (by id)"));
    // Still the one run from above: neither refused lookup reached the runner.
    EXPECT_EQ(m_cmdMgr->m_lua->m_ran.size(), 1u);
}

TEST_F(ScriptsTest, FilesBecomeMastersNamedAfterTheirPaths)
{
    Write("data/scripts/renderer/default.lua", "Render()");
    // The length is given because the fifth byte is zero; without it the string would end after
    // four bytes instead of six.
    Write("data/scripts/x.lua.bin", std::string("\x1bLua\0\x01", 6));
    Write("data/scripts/go.kvn", "Quit");
    g_SCRIPTSManager->LoadDefaultMasters(false);

    // The name is the path without "data/scripts/" and the extension; the subdirectory stays part
    // of it.
    SCRIPTSMASTER* renderer = Master("renderer/default");
    ASSERT_NE(renderer, nullptr);
    EXPECT_STREQ(renderer->GetScript().m_text.S(), "Render()");
    EXPECT_EQ(renderer->GetScript().m_interpreterType, 1u);
    EXPECT_TRUE(renderer->GetFromFile());
    EXPECT_EQ(renderer->m_registryKey.S(), std::string("SCRI:renderer/default"));

    // Two endings come off: "x.lua.bin" becomes "x.lua", whose extension gives type 1, and then
    // "x". The contents land in the compiled bytes and the text stays empty.
    SCRIPTSMASTER* compiled = Master("x");
    ASSERT_NE(compiled, nullptr);
    EXPECT_STREQ(compiled->GetScript().m_text.S(), "");
    ASSERT_EQ(compiled->GetScript().m_compiledSize, 6u);
    EXPECT_EQ(compiled->GetScript().m_pCompiled[1], 'L');
    EXPECT_EQ(compiled->GetScript().m_interpreterType, 1u);

    ASSERT_NE(Master("go"), nullptr);
    EXPECT_EQ(Master("go")->GetScript().m_interpreterType, 0u);
    EXPECT_TRUE(Logged("loaded 3 scripts from files"));
}

TEST_F(ScriptsTest, BadNamesAreRefusedWithTheirMessages)
{
    // One name for each way to be turned down: "abc" has no extension, "a.bin" leaves just "a"
    // without its ending, "ab.l" has a one-letter extension, and "note.txt" is well formed but
    // belongs to no interpreter. The last two are skipped for their directory and their ending;
    // "BAK" is logged in lower case.
    const struct
    {
        const char* file;
        const char* message;
    } cases[] = {
        {"abc", "not valid script name! data/scripts/abc"},
        {"a.bin", "not valid script name removing .bin! data/scripts/a.bin"},
        {"ab.l", "not valid three chars extension! data/scripts/ab.l"},
        {"note.txt", "interpreter not found for extension! data/scripts/note.txt"},
        {"cvs/entries.lua", "skipping file data/scripts/cvs/entries.lua, remember to remove it from pak!"},
        {"old.lua.BAK", "skipping file data/scripts/old.lua.bak, remember to remove it from pak!"},
    };
    for (const auto& c : cases)
        Write(std::string("data/scripts/") + c.file, "x");
    g_SCRIPTSManager->ScanScriptFiles();
    for (const auto& c : cases)
        EXPECT_TRUE(Logged(c.message)) << c.file;
    EXPECT_EQ(g_SCRIPTSManager->GetMasterCount(), 0);
    // The logged number counts the files met, not the masters made: six files, no master.
    EXPECT_TRUE(Logged("loaded 6 scripts from files"));
}

TEST_F(ScriptsTest, TextIsPreferredToTheCompiledFile)
{
    Write("data/scripts/init.lua", "Start()");
    Write("data/scripts/init.lua.bin", "BYTES");
    g_SCRIPTSManager->ScanScriptFiles();
    ASSERT_EQ(g_SCRIPTSManager->GetMasterCount(), 1);
    SCRIPTSMASTER* init = Master("init");
    ASSERT_NE(init, nullptr);
    EXPECT_STREQ(init->GetScript().m_text.S(), "Start()");
    EXPECT_EQ(init->GetScript().m_pCompiled, nullptr);
    // The scan may meet either file first. Whichever comes first makes the master, from the text
    // in both cases, and the other is skipped, so one of the two messages must appear.
    EXPECT_TRUE(Logged("script init already exist as a template, skipping data/scripts/init.lua.bin file!") ||
                Logged("script init already exist as a template, skipping data/scripts/init.lua file!"));
}

TEST_F(ScriptsTest, TemplateMastersWinAndMayReadTheirFiles)
{
    // Three cases: "init" has text of its own and no FromFile, "other" has both, and "ghost" has
    // FromFile but no file on the disc.
    Write("data/templates/scripts.kxr",
          "<Korvan>"
          "<object type=\"SCRIPTSMASTER\" name=\"init\" version=\"1\"><properties>"
          "<p n=\"Script\" l=\"lua\">Template()</p></properties></object>"
          "<object type=\"SCRIPTSMASTER\" name=\"other\"><properties>"
          "<p n=\"Script\" l=\"kvn\">Old</p><p n=\"FromFile\">1</p></properties></object>"
          "<object type=\"SCRIPTSMASTER\" name=\"ghost\"><properties>"
          "<p n=\"FromFile\">1</p></properties></object>"
          "</Korvan>");
    Write("data/scripts/init.lua", "FromDisc()");
    Write("data/scripts/other.kvn", "New");
    g_SCRIPTSManager->LoadDefaultMasters(false);

    EXPECT_STREQ(Master("init")->GetScript().m_text.S(), "Template()");
    EXPECT_EQ(Master("init")->GetScript().m_interpreterType, 1u);
    EXPECT_TRUE(Logged("script init already exist as a template, skipping data/scripts/init.lua file!"));
    // FromFile replaces the template's "Old" with the contents of other.kvn.
    EXPECT_STREQ(Master("other")->GetScript().m_text.S(), "New");
    EXPECT_EQ(Master("other")->GetScript().m_interpreterType, 0u);
    // A missing file is reported, not taken as a fatal disc error.
    EXPECT_TRUE(Master("ghost")->GetScript().IsEmpty());
    EXPECT_TRUE(Logged("Could not load script binary from file data/scripts/ghost.kvn.bin!"));
}

TEST_F(ScriptsTest, FromFileRereadsAndCloningFollowsTheCloneName)
{
    Write("data/scripts/a.lua", "One()");
    Write("data/scripts/b.lua", "");
    g_SCRIPTSManager->ScanScriptFiles();
    SCRIPTSMASTER* a = Master("a");
    ASSERT_NE(a, nullptr);

    Write("data/scripts/a.lua", "Two()");
    // The new text is on the disc already, but turning the flag off reads nothing; turning it on
    // rereads the file at once.
    a->SetFromFile(false);
    EXPECT_STREQ(a->GetScript().m_text.S(), "One()");
    a->SetFromFile(true);
    EXPECT_STREQ(a->GetScript().m_text.S(), "Two()");

    SCRIPTSMASTER* b = Master("b");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->GetScript().IsEmpty());
    // With no text in it, the file's .lua extension does not decide the type; the default does.
    EXPECT_EQ(b->GetScript().m_interpreterType, g_scriptInterpreterDefault);

    // The clone is b: it reads b's (empty) file again.
    EXPECT_TRUE(b->DoCloneAttributes(a));
    EXPECT_TRUE(b->GetScript().IsEmpty());
    // With the flag off, cloning copies the script itself, so b gets "Two()" and the cleared flag
    // too.
    a->SetFromFile(false);
    EXPECT_TRUE(b->DoCloneAttributes(a));
    EXPECT_STREQ(b->GetScript().m_text.S(), "Two()");
    EXPECT_FALSE(b->GetFromFile());
}
