// Render passes: which objects a pass draws, the pass list and its commands, the pass's callbacks around its
// targets, and the attributes with their defaults.
#include <memory>

#include "RendererFixture.h"
#include "scripting/KernelCommands.h"
#include "scripting/ScriptCalls.h"

namespace
{
// Counts the calls of its pass; PrePass answers m_go.
class PROBECALLBACK : public RENDERPASSCALLBACK
{
public:
    using RENDERPASSCALLBACK::RENDERPASSCALLBACK;
    // Counts the call before answering, so refused calls are counted too.
    bool PrePass() override
    {
        ++m_pre;
        return m_go;
    }
    bool PostPass() override
    {
        ++m_post;
        return true;
    }
    int m_pre = 0;
    int m_post = 0;
    bool m_go = true;
};

// Replaces the factory that turns a callback name into an object, so that SetCallback("probe")
// gives a pass a counting callback. Any other name gets null, the renderer's usual callbacks
// included.
class PROBERENDERER : public RENDERER
{
public:
    RENDERPASSCALLBACK* CreateRenderPassCallBack(const char* name, RENDERPASS* pass) override
    {
        return std::string(name) == "probe" ? new PROBECALLBACK(pass) : nullptr;
    }
};

// Starts each test with a PROBERENDERER, an empty pass list and a script host for the Lua
// commands. Probes made with a pointer to m_drawn add their names to it when drawn, and
// DrawFrame() returns the names of one frame.
class RenderPassTest : public RendererFixture
{
protected:
    RENDERER* MakeRenderer() override { return new PROBERENDERER(); }

    void SetUp() override
    {
        RendererFixture::SetUp();
        // Drops the passes the base set-up may have left, so that the lists compared in the tests
        // hold only the tests' own passes.
        g_renderer->ResetRenderPasses();
        m_scripts = std::make_unique<SCRIPTCALLS>();
    }
    void TearDown() override
    {
        // The script host was made after the renderer and goes before it.
        m_scripts.reset();
        RendererFixture::TearDown();
    }

    static std::vector<std::string> PassNames()
    {
        std::vector<std::string> names;
        // Follows the links themselves, so a link broken by an insertion or a deletion shows up as
        // a missing or misplaced name.
        for (RENDERPASS* pass = g_renderer->GetFirstPass(); pass; pass = pass->m_nextPass)
            names.push_back(pass->GetName().S());
        return names;
    }
    // The renderer's command called from Lua with text arguments.
    static bool Command(const char* command, std::vector<const char*> words)
    {
        std::string call = std::string("renderer.") + command + "(";
        // Puts a comma before every word but the first; without words the call is just
        // "renderer.ResetRenderPasses()".
        for (size_t i = 0; i < words.size(); ++i)
            call += (i ? ", " : "") + SCRIPTCALLS::Quoted(words[i]);
        return SCRIPTCALLS::Lua(call + ")").GetBool(false);
    }
    // Holds only with a PROBERENDERER, whose factory answers "probe" with a PROBECALLBACK; the
    // cast does not check it. The pass keeps the callback.
    static PROBECALLBACK* ProbeOf(RENDERPASS* pass)
    {
        pass->SetCallback(CONSTANTSTRING<char>("probe"));
        return static_cast<PROBECALLBACK*>(pass->m_callback);
    }
    // Draws one frame of the pass list and returns the names drawn.
    std::vector<std::string> DrawFrame()
    {
        // Probes only append, so without this the names of earlier frames would be returned as
        // well.
        m_drawn.clear();
        g_renderer->ProcessRendering(0.0);
        return m_drawn;
    }

    std::vector<std::string> m_drawn;
    std::unique_ptr<SCRIPTCALLS> m_scripts;
};
} // namespace

TEST_F(RenderPassTest, APassDrawsTheObjectsItsFlagsAndZRangeSelect)
{
    struct OBJECT
    {
        const char* m_name;
        int m_z;
        int m_passFlags;
        int m_noPassFlags;
    };
    // An object is drawn when it shares a bit with the pass's flag in its pass flags and none in
    // its no-pass flags. "vetoed2" has 3 and 2: flag 1 draws it, flag 2 does not, and flag 3 does
    // not either, because one vetoed bit is enough.
    const OBJECT objects[] = {
        {"plain", 0, 1, 0},   {"flag2", 0, 2, 0}, {"both", 0, 3, 0},  {"vetoed", 0, 1, 1},
        {"vetoed2", 0, 3, 2}, {"z10", 10, 1, 0},  {"top", 256, 1, 0}, {"bottom", -255, 1, 0},
    };
    std::vector<std::unique_ptr<PROBEOBJECT>> probes;
    for (const OBJECT& o : objects)
    {
        probes.push_back(std::make_unique<PROBEOBJECT>(o.m_name, o.m_z, &m_drawn));
        probes.back()->m_passFlags = o.m_passFlags;
        probes.back()->m_noPassFlags = o.m_noPassFlags;
        probes.back()->SetVisible(true);
    }
    struct CASE
    {
        // The flag and the Z limits given to the pass; both limits are inclusive, as the case 10
        // to 300 shows by drawing "z10".
        int m_flag;
        int m_zMin;
        int m_zMax;
        std::vector<std::string> m_drawn;
    };
    // Draw order: bucket by bucket from Z -255 up, the latest registered first within a bucket.
    const CASE cases[] = {
        {1, -255, 255, {"bottom", "vetoed2", "both", "plain", "z10"}},
        {2, -255, 255, {"both", "flag2"}},
        {3, -255, 256, {"bottom", "both", "flag2", "plain", "z10", "top"}},
        {1, -255, 5, {"bottom", "vetoed2", "both", "plain"}},
        {1, 10, 300, {"z10", "top"}},
        {0, -255, 255, {}},
        {4, -255, 255, {}},
    };
    RENDERPASS* pass = g_renderer->CreateRenderPass("main");
    // The same pass serves all cases, so each one sets the flag and both limits and nothing
    // carries over. With flag 1 and a maximum of 5, "z10" drops out and bucket 0 still gives
    // "vetoed2", "both", "plain", the latest first.
    for (const CASE& c : cases)
    {
        pass->SetRenderFlag(c.m_flag);
        pass->SetZsortMin(c.m_zMin);
        pass->SetZsortMax(c.m_zMax);
        EXPECT_EQ(DrawFrame(), c.m_drawn) << "flag " << c.m_flag << " z " << c.m_zMin << ".." << c.m_zMax;
    }
}

TEST_F(RenderPassTest, ANewPassDrawsNothingUntilItsRenderFlagIsSet)
{
    PROBEOBJECT object("o", 0, &m_drawn);
    object.SetVisible(true);
    // The default Z range ends at 255, so this object stays out even once the flag is set.
    PROBEOBJECT top("top", 256, &m_drawn);
    top.SetVisible(true);
    RENDERPASS* pass = g_renderer->CreateRenderPass("new");
    EXPECT_TRUE(DrawFrame().empty());
    pass->SetRenderFlag(1);
    EXPECT_EQ(DrawFrame(), std::vector<std::string>{"o"}) << "the top bucket is outside the default range";
}

TEST_F(RenderPassTest, PassesRunInListOrderAndOnlyWhenEnabled)
{
    PROBEOBJECT object("o", 0, &m_drawn);
    object.SetVisible(true);
    RENDERPASS* first = g_renderer->CreateRenderPass("first");
    RENDERPASS* second = g_renderer->CreateRenderPass("second");
    first->SetRenderFlag(1);
    second->SetRenderFlag(1);
    PROBECALLBACK* firstProbe = ProbeOf(first);
    PROBECALLBACK* secondProbe = ProbeOf(second);
    // The object matches both passes and is drawn once by each of them.
    EXPECT_EQ(DrawFrame(), (std::vector<std::string>{"o", "o"}));
    EXPECT_EQ(firstProbe->m_pre, 1);
    EXPECT_EQ(secondProbe->m_post, 1);
    second->SetEnabled(false);
    EXPECT_EQ(DrawFrame(), std::vector<std::string>{"o"});
    EXPECT_EQ(secondProbe->m_pre, 1) << "a disabled pass does not even run its callback";
    // The second pass is still disabled, so refusing the first leaves the frame empty. The first
    // probe's PostPass count stays at 2, from the two frames before.
    firstProbe->m_go = false;
    EXPECT_TRUE(DrawFrame().empty());
    EXPECT_EQ(firstProbe->m_post, 2) << "a refused PrePass skips the pass and its PostPass";
}

TEST_F(RenderPassTest, CallbacksRunAroundPassesThatDrawNothing)
{
    PROBEOBJECT object("o", 0, &m_drawn);
    object.SetVisible(true);
    struct CASE
    {
        const char* m_what;
        void (*m_set)(RENDERPASS*);
        // The expected PostPass count: 1 where the pass runs to its end with nothing to draw, 0
        // where it is given up after PrePass because its mode or target cannot be served.
        int m_post;
    };
    const CASE cases[] = {
        {"null target",
         [](RENDERPASS* p) { SCRIPTCALLS::Lua("me.SetNullTarget()", p->GetSafeId()); },
         1},
        {"render flag 0", [](RENDERPASS* p) { p->SetRenderFlag(0); }, 1},
        {"cube reflection on the back buffer", [](RENDERPASS* p) { p->SetMode(RPM_CUBEMAP); }, 0},
        {"reflection without an actor", [](RENDERPASS* p) { p->SetMode(RPM_REFLECTION); }, 0},
        {"missing render target", [](RENDERPASS* p) { p->SetRenderToTextureName(CONSTANTSTRING<char>("")); },
         0},
    };
    for (const CASE& c : cases)
    {
        // A new pass for each case, so that a mode or target set by one does not reach the next.
        g_renderer->ResetRenderPasses();
        RENDERPASS* pass = g_renderer->CreateRenderPass("p");
        pass->SetRenderFlag(1);
        PROBECALLBACK* probe = ProbeOf(pass);
        c.m_set(pass);
        // The log is emptied for every case, so the check after the loop sees only the messages of
        // the last one. The missing render target therefore has to stay last in the table.
        m_log.Clear();
        EXPECT_TRUE(DrawFrame().empty()) << c.m_what;
        EXPECT_EQ(probe->m_pre, 1) << c.m_what;
        EXPECT_EQ(probe->m_post, c.m_post) << c.m_what;
    }
    EXPECT_TRUE(Logged("RenderToTexture resource '' does not exist!"));
}

TEST_F(RenderPassTest, AReflectionPassSkippedForItsActorStillEndsTheBackBuffer)
{
    RENDERPASS* pass = g_renderer->CreateRenderPass("mirror");
    pass->SetRenderFlag(1);
    pass->SetMode(RPM_REFLECTION);
    pass->SetReflectionActor(CONSTANTSTRING<char>("nobody"));
    // Puts something into the blend state first; otherwise the zero expected at the end would
    // prove nothing.
    g_renderer->PLATFORMSetAlphaBlending(TGAB_ADD);
    ASSERT_NE(g_renderer->m_blendMask, 0u);
    g_renderer->RunRenderPass(pass);
    EXPECT_TRUE(Logged("RENDERER::ProcessRendering - Reflection Actor is NULL"));
    EXPECT_EQ(g_renderer->m_blendMask, 0u) << "the back buffer's end resets the state cache";
}

TEST_F(RenderPassTest, ThePassListCommands)
{
    EXPECT_TRUE(Command("CreateRenderPass", {"b"}));
    EXPECT_TRUE(Command("CreateRenderPass", {"d"}));
    EXPECT_TRUE(Command("CreateRenderPassAtStart", {"a"}));
    // "B" finds the pass "b": names are compared without regard to case, as in the lookups of "C"
    // and "E" below.
    EXPECT_TRUE(Command("CreateRenderPassAfterPass", {"c", "B"}));
    EXPECT_EQ(PassNames(), (std::vector<std::string>{"a", "b", "c", "d"}));
    // The command answers true even though the pass to follow is not found; the failure shows only
    // in the log and in "x" missing from the list below.
    EXPECT_TRUE(Command("CreateRenderPassAfterPass", {"x", "nowhere"}));
    EXPECT_TRUE(Logged("Pass :nowhere not found"));
    EXPECT_TRUE(Command("DeleteRenderPass", {"nothing"}));
    EXPECT_TRUE(Command("DeleteRenderPass", {"C"}));
    // "d" is the last pass, so deleting it has to move the tail back to "b"; the pass created next
    // would otherwise be linked to a deleted one.
    EXPECT_TRUE(Command("DeleteRenderPass", {"d"}));
    EXPECT_EQ(PassNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(Command("CreateRenderPass", {"e"}));
    EXPECT_EQ(PassNames(), (std::vector<std::string>{"a", "b", "e"})) << "the tail link survived the deletes";
    EXPECT_EQ(g_renderer->FindObjectInMyContext("E"), g_renderer->GetRenderPass("e"));
    EXPECT_TRUE(Command("ResetRenderPasses", {}));
    EXPECT_TRUE(PassNames().empty());
}

TEST_F(RenderPassTest, PassHandlesAreNewForEveryPassAndResolveOnlyWhileListed)
{
    RENDERPASS* a = g_renderer->CreateRenderPass("a");
    RENDERPASS* b = g_renderer->CreateRenderPass("b");
    EXPECT_EQ(a->GetSafeId().GetType(), SAFEIDTYPE_RENDERPASS);
    EXPECT_EQ(a->GetSafeId().GetIndex(), 0);
    // Serials go up by one with each pass, which keeps the handle of a deleted pass from matching
    // a later one.
    EXPECT_EQ(b->GetSafeId().GetSerial(), a->GetSafeId().GetSerial() + 1);
    EXPECT_EQ(RENDERER::GetRenderPassObject(b->GetSafeId()), b);
    // The handle is copied first, because b itself must not be used once the pass is deleted.
    SAFEID id = b->GetSafeId();
    EXPECT_TRUE(Command("DeleteRenderPass", {"b"}));
    EXPECT_EQ(RENDERER::GetRenderPassObject(id), nullptr);
}

TEST_F(RenderPassTest, AttributeDefaultsAndTheirEffects)
{
    RENDERPASS* pass = g_renderer->CreateRenderPass("p");
    // Checks all the switches at once, so a changed default shows up even where no getter below
    // covers it.
    EXPECT_EQ(pass->m_main.m_switches, 0xFE5Fu);
    EXPECT_TRUE(pass->GetEnabled());
    EXPECT_TRUE(pass->GetUseAppBackgroundColor());
    EXPECT_FALSE(pass->GetUpdateMeshes());
    EXPECT_FALSE(pass->GetUseBloomColor());
    EXPECT_EQ(pass->GetZsortMin(), -255);
    EXPECT_EQ(pass->GetZsortMax(), 255);
    EXPECT_EQ(pass->GetGaussianDeviation(), 7.0f);
    EXPECT_EQ(pass->GetBlendAlphaBlending(), TGAB_BLEND);
    EXPECT_EQ(pass->GetGlobalAlphaBlending(), TGAB_INVALID);
    EXPECT_EQ(pass->m_targetKind, RENDERPASS::TARGET_BACKBUFFER);

    // The global setter writes its value to every entry of the pass's blending table, which the
    // loop goes through.
    pass->SetGlobalAlphaBlending(TGAB_ADD);
    for (int blending : pass->m_main.m_alphaBlending)
        EXPECT_EQ(blending, TGAB_ADD);

    // Cameras: empty and "main" fix the main camera, "guicam" the GUI camera, one character finds nothing.
    EXPECT_EQ(pass->GetCamera(), nullptr) << "a new pass has no camera: the frame uses the main camera";
    pass->SetCameraName(CONSTANTSTRING<char>("main"));
    EXPECT_EQ(pass->GetCamera(), RENDERER::m_mainCamera);
    pass->SetCameraName(CONSTANTSTRING<char>("guicam"));
    EXPECT_EQ(pass->GetCamera(), RENDERER::m_guiCamera);
    pass->SetCameraName(CONSTANTSTRING<char>("a"));
    EXPECT_EQ(pass->GetCamera(), nullptr);
    EXPECT_EQ(g_renderer->GetCameraForRenderPassFlag(1), RENDERER::m_mainCamera) << "pass without a camera";

    // The background colour of the clear: the pass's own only when it does not use the application's.
    pass->SetBackgroundColor(RGBCOLOR(1, 2, 3));
    // The clear colour depends on the pass being run, so the test names one by hand and takes it
    // away again before it ends.
    g_renderer->m_currentPass = pass;
    EXPECT_EQ(g_renderer->GetBackgroundColor().b, APP::m_backgroundColor.b);
    pass->SetUseAppBackgroundColor(false);
    // The blue of the pass's own colour (1, 2, 3).
    EXPECT_EQ(g_renderer->GetBackgroundColor().b, 3);
    g_renderer->m_currentPass = nullptr;
}

TEST_F(RenderPassTest, WithoutARenderingScriptTheDefaultPassIsMainWithFlagOne)
{
    // SetUp emptied the pass list, so the "main" found below was made by this call.
    g_renderer->SetUpRenderPasses();
    ASSERT_EQ(PassNames(), std::vector<std::string>{"main"});
    EXPECT_EQ(g_renderer->GetFirstPass()->GetRenderFlag(), 1);
    EXPECT_TRUE(Logged("Using Default renderer set up"));
}
