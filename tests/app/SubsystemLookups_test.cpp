// Handles of the subsystems' registries resolved through CMDBASE::GetObject: actors, GUI controls, resource
// copies and masters, render passes; null while the owning singleton does not exist and for stale handles.
// And the engine's root names, each provided by the subsystem that owns it.
#include <gtest/gtest.h>

#include "app/Game.h"
#include "app/Kernel.h"
#include "app/NetMan.h"
#include "command/CmdMgr.h"
#include "command/HookLists.h"
#include "gui/gui.h"
#include "physics/Trigger.h"
#include "resources/ContentManager.h"
#include "render/Renderer.h"
#include "resources/ResourceMaster.h"
#include "resources/Resources.h"
#include "scene/Scene.h"
#include "scene/Camera.h"
#include "scripting/Scripts.h"
#include "scripting/ValueManager.h"

namespace
{
ACTOR* NewProbeActor()
{
    return new ACTOR();
}
} // namespace

TEST(SubsystemLookups, ActorHandlesNeedTheScene)
{
    static const int actorType = SCENE::RegisterActorType("LookupProbe", CMDTYPE_ACTORId, NewProbeActor);
    SAFEID id;
    {
        g_scene = new SCENE();
        ACTOR* actor = g_scene->CreateActor(actorType);
        ASSERT_NE(actor, nullptr);
        id = actor->GetSafeId();
        EXPECT_EQ(id.GetType(), SAFEIDTYPE_ACTOR);
        EXPECT_EQ(CMDBASE::GetObject(id), actor);
        SAFEID stale(id.GetSerial() + 1, id.GetIndex(), SAFEIDTYPE_ACTOR);
        EXPECT_EQ(CMDBASE::GetObject(stale), nullptr);
        delete g_scene;
        g_scene = nullptr;
    }
    EXPECT_EQ(CMDBASE::GetObject(id), nullptr);
}

TEST(SubsystemLookups, GuiControlHandlesNeedTheGui)
{
    g_gui = new GUI();
    GUICONTROL* control = GUICONTROL::Create(SAFEID::NOTVALID, nullptr, nullptr);
    control->Init();
    SAFEID id = control->GetSafeId();
    EXPECT_EQ(id.GetType(), SAFEIDTYPE_GUICONTROL);
    EXPECT_EQ(CMDBASE::GetObject(id), control);
    control->Destroy();
    EXPECT_EQ(CMDBASE::GetObject(id), nullptr) << "destroyed controls leave the registry";
    g_gui->Destroy();
    delete g_gui;
    g_gui = nullptr;
    EXPECT_EQ(CMDBASE::GetObject(id), nullptr);
}

TEST(SubsystemLookups, RenderPassHandlesResolveWhileThePassIsListed)
{
    g_renderer = new RENDERER();
    g_renderer->SetUpRenderPasses();
    ASSERT_EQ(g_renderer->GetRenderPassCount(), 1) << "without a rendering script: one pass \"main\"";
    RENDERPASS* main = g_renderer->GetRenderPass("MAIN");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetRenderFlag(), 1);
    SAFEID id = main->GetSafeId();
    EXPECT_EQ(id.GetType(), SAFEIDTYPE_RENDERPASS);
    EXPECT_EQ(CMDBASE::GetObject(id), main);

    g_renderer->ResetRenderPasses();
    EXPECT_EQ(CMDBASE::GetObject(id), nullptr);
    g_renderer->SetUpRenderPasses();
    EXPECT_EQ(CMDBASE::GetObject(id), nullptr) << "a pass made again has a new handle";
    EXPECT_NE(g_renderer->GetRenderPass("main"), nullptr);

    g_renderer->ResetRenderPasses();
    delete g_renderer;
    g_renderer = nullptr;
    EXPECT_EQ(CMDBASE::GetObject(id), nullptr);
}

namespace
{
class PROBEMASTER : public RESOURCEMASTER
{
public:
    using RESOURCEMASTER::RESOURCEMASTER;
    RESOURCE* NewCopy() override { return new RESOURCE(this); }
};

class PROBEMANAGER : public RESOURCEMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override { return new PROBEMASTER(this, name); }
    const char* GetResourceTypeCode() override { return "PROB"; }
};
} // namespace

TEST(SubsystemLookups, ResourceCopyAndMasterHandlesNeedTheResourceRoot)
{
    g_resources = new RESOURCES();
    PROBEMANAGER* manager = new PROBEMANAGER();
    RESOURCES::AddManager(manager, nullptr, "PROBE", 0);
    RESOURCEMASTER* master = manager->AddMaster("probe");
    ASSERT_NE(master, nullptr);
    SAFEID masterId = master->GetSafeId();
    EXPECT_EQ(masterId.GetType(), SAFEIDTYPE_RESOURCEMASTER);
    EXPECT_EQ(CMDBASE::GetObject(masterId), master);

    RESOURCE* copy = master->GetUnusedCopy();
    ASSERT_NE(copy, nullptr);
    SAFEID copyId = copy->GetSafeId();
    EXPECT_EQ(copyId.GetType(), SAFEIDTYPE_RESOURCE);
    EXPECT_EQ(CMDBASE::GetObject(copyId), copy);
    copy->Release();
    EXPECT_EQ(CMDBASE::GetObject(copyId), nullptr) << "a released copy leaves the registry";

    RESOURCE* kept = master->GetUnusedCopy();
    SAFEID keptId = kept->GetSafeId();
    RESOURCES* root = g_resources;
    g_resources = nullptr;
    EXPECT_EQ(CMDBASE::GetObject(keptId), nullptr);
    EXPECT_EQ(CMDBASE::GetObject(masterId), nullptr);
    g_resources = root;
    EXPECT_EQ(CMDBASE::GetObject(keptId), kept);
    delete g_resources; // the master and its copies go with the manager
    g_resources = nullptr;
}

// Each singleton answers for its row from its creation to its deletion, in whatever order they are made; the
// rows keep the places the kernel's constructor gave them.
TEST(SubsystemLookups, RootNamesFollowTheSubsystemsThatOwnThem)
{
    KERNEL* kernel = new KERNEL();
    g_netMan = NETMANCreator();
    g_gui = new GUI();
    g_valueManager = new VALUEMANAGER();
    g_scene = new SCENE();
    g_resources = new RESOURCES();
    g_renderer = new RENDERER();
    g_game = new GAME();
    CAMERA* camera = CAMERACreator();
    RENDERER::m_mainCamera = camera;
    g_triggerReference = g_scene;

    struct ROW
    {
        const char* name;
        int row;
        CMDBASE* object;
    };
    const ROW rows[] = {
        {"scene", 0, g_scene},     {"game", 1, g_game},         {"var", 2, g_valueManager},
        {"camera", 3, camera},     {"renderer", 4, g_renderer}, {"resources", 5, g_resources},
        {"trigger", 6, g_scene},   {"netman", 7, g_netMan},     {"gui", 8, g_gui},
        {"guiscreen", 9, nullptr}, {"guimessage", 10, nullptr},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CMDMGR::GetRootNamespaceObject(row.name), row.object);
        EXPECT_EQ(CMDBASE::GetObject(SAFEID(0, static_cast<short>(row.row), SAFEIDTYPE_NAMESPACEROOT)),
                  row.object);
    }
    EXPECT_EQ(g_game->GetSafeId(), SAFEID(0, 1, SAFEIDTYPE_NAMESPACEROOT));

    g_triggerReference = nullptr;
    delete camera;
    delete g_game;
    g_game = nullptr;
    delete g_renderer;
    g_renderer = nullptr;
    delete g_resources;
    g_resources = nullptr;
    delete g_scene;
    g_scene = nullptr;
    delete g_valueManager;
    g_valueManager = nullptr;
    delete g_gui;
    g_gui = nullptr;
    delete g_netMan;
    g_netMan = nullptr;
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CMDMGR::GetRootNamespaceObject(row.name), nullptr);
    }
    delete kernel;
    delete g_contentManager; // made by the kernel's constructor
    g_contentManager = nullptr;
}

// The engine's type registration finds the scripting subsystem's tables and native interpreter while a kernel
// exists; the interpreters copy the registry at Init, so they are there before any scripting object is made.
TEST(SubsystemLookups, TheKernelHandsTheScriptingTypesToTheRegistration)
{
    CMDMGR* savedManager = g_cmdMgr;
    KERNEL* kernel = new KERNEL();
    g_cmdMgr = new CMDMGR();
    LoadRunnersInformation();
    EXPECT_STREQ(g_cmdMgr->GetInterpreterName(0), "kvn");
    EXPECT_NE(FindCommand("Delay", CMDTYPE_KERNELCOMMANDSId, 3), nullptr);
    EXPECT_EQ(CMDTYPE_SCRIPTSMASTERId, 30);
    delete g_cmdMgr;

    delete kernel;
    delete g_contentManager; // made by the kernel's constructor
    g_contentManager = nullptr;
    g_cmdMgr = new CMDMGR();
    LoadRunnersInformation();
    EXPECT_STREQ(g_cmdMgr->GetInterpreterName(0), "");
    EXPECT_EQ(FindCommand("Delay", CMDTYPE_KERNELCOMMANDSId, 3), nullptr);
    delete g_cmdMgr;
    g_cmdMgr = savedManager;
    // Each manager put the engine's registration at the head of the hook list.
    ClearHookList(g_FUNCLIST_CmdLoadRunners);
}
