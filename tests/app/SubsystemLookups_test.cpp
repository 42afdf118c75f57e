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

TEST(SubsystemLookups, RenderPassHandlesFollowTheResourceRootsPassNames)
{
    g_resources = new RESOURCES();
    g_resources->AddRenderPassName("Shadows");
    g_resources->AddRenderPassName("Gui");
    g_renderer = new RENDERER();
    g_renderer->SetUpRenderPasses();
    EXPECT_EQ(g_renderer->GetRenderPassCount(), 2);
    RENDERPASS* gui = g_renderer->GetRenderPass("gui");
    ASSERT_NE(gui, nullptr);
    SAFEID id = gui->GetSafeId();
    EXPECT_EQ(CMDBASE::GetObject(id), gui);

    g_renderer->ResetRenderPasses();
    EXPECT_EQ(CMDBASE::GetObject(id), nullptr);
    g_renderer->SetUpRenderPasses();
    EXPECT_EQ(CMDBASE::GetObject(id), nullptr) << "a pass made again has a new handle";
    EXPECT_NE(g_renderer->GetRenderPass("Gui"), nullptr);

    delete g_renderer;
    g_renderer = nullptr;
    EXPECT_EQ(CMDBASE::GetObject(id), nullptr);
    delete g_resources;
    g_resources = nullptr;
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
