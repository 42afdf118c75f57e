// Handles of the subsystems' registries resolved through CMDBASE::GetObject: actors, GUI controls, resource
// copies and masters, render passes; null while the owning singleton does not exist and for stale handles.
#include <gtest/gtest.h>

#include "command/CmdBase.h"
#include "gui/gui.h"
#include "render/Renderer.h"
#include "resources/ResourceMaster.h"
#include "resources/Resources.h"
#include "scene/Scene.h"
#include "scripting/Scripts.h"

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
    GUICONTROL* control = new GUICONTROL();
    control->SetIndexName("button");
    ASSERT_TRUE(g_gui->AddControl(control));
    SAFEID id = control->GetSafeId();
    EXPECT_EQ(id.GetType(), SAFEIDTYPE_GUICONTROL);
    EXPECT_EQ(CMDBASE::GetObject(id), control);
    EXPECT_EQ(g_gui->GetControl("BUTTON"), control);
    g_gui->Destroy();
    EXPECT_EQ(CMDBASE::GetObject(id), nullptr) << "destroyed controls leave the registry";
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

    delete g_renderer;
    g_renderer = nullptr;
    EXPECT_EQ(CMDBASE::GetObject(id), nullptr);
}

TEST(SubsystemLookups, ResourceCopyAndMasterHandlesNeedTheResourceRoot)
{
    g_resources = new RESOURCES();
    SCRIPTSMANAGER* manager = SCRIPTSMANAGERCreator();
    g_resources->AddManager(manager);
    RESOURCEMASTER* master = manager->AddMaster("probe");
    ASSERT_NE(master, nullptr);
    SAFEID masterId = master->GetSafeId();
    EXPECT_EQ(masterId.GetType(), SAFEIDTYPE_RESOURCEMASTER);
    EXPECT_EQ(CMDBASE::GetObject(masterId), master);

    RESOURCE* copy = new RESOURCE(master);
    SAFEID copyId = copy->GetSafeId();
    EXPECT_EQ(copyId.GetType(), SAFEIDTYPE_RESOURCE);
    EXPECT_EQ(CMDBASE::GetObject(copyId), copy);
    delete copy;
    EXPECT_EQ(CMDBASE::GetObject(copyId), nullptr) << "a deleted copy leaves the registry";

    RESOURCE* kept = new RESOURCE(master);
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
