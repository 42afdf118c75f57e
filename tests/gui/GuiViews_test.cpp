// Actor and resource views: the actor's name and placement from the camera of the view's layer, the roll and
// the opacity, following a camera that moves, the pivot layer, the views that end themselves; the resource
// view's scale, depth, time space, context name, its detach and the refusal of a copy that is no attachable.
#include "WidgetFixture.h"

#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorResources.h"
#include "gui/widgets/GuiActor.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

class ViewTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        ProvideSceneCmdTypes();
        WidgetTest::SetUp();
        g_scene = new SCENE();
        ASSERT_TRUE(g_scene->Init());
        m_camera = static_cast<CAMERA*>(g_scene->CreateActor(ACTORTYPE_CAMERAId));
        ASSERT_NE(m_camera, nullptr);
        m_camera->SetName(CONSTANTSTRING<char>("viewcam"));
        m_camera->SetFov(60.0f);
        RENDERER::m_mainCamera = m_camera;
        g_ACTORRESOURCESManager->AddMaster("crate");
    }
    void TearDown() override
    {
        WidgetTest::TearDown();
        WithdrawSceneCmdTypes();
    }
    bool WithActorViews() const override { return true; }
    void AddActorViewManager() override
    {
        CreateResourceManager(GUIACTORMANAGERCreator, g_GUIACTORManager, "GUIACTOR",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
    }
    void AddManagersBeforeGroup() override
    {
        WidgetTest::AddManagersBeforeGroup();
        g_ACTORRESOURCESManager = ACTORRESOURCESMANAGERCreator();
        RESOURCES::AddManager(g_ACTORRESOURCESManager, &g_ACTORRESOURCESManager, "ACTORRESOURCES",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_TEMPLATE);
    }
    void ClearWidgetManagers() override
    {
        WidgetTest::ClearWidgetManagers();
        g_GUIACTORManager = nullptr;
        g_ACTORRESOURCESManager = nullptr;
    }
    // The scene's actors hold resource copies: they go while the resource root is there.
    void ReleaseHeldResources() override
    {
        RENDERER::m_mainCamera = nullptr;
        g_scene->DeleteAllActors();
        delete g_scene;
        g_scene = nullptr;
    }

    GUIACTORMASTER* ActorView(const char* name, const char* actorTemplate, VECTOR2 area = VECTOR2(1.0f, 1.0f))
    {
        GUIACTORMASTER* master = static_cast<GUIACTORMASTER*>(g_GUIACTORManager->AddMaster(name));
        master->SetActorResources(CONSTANTSTRING<char>(actorTemplate));
        master->SetCtrlSize(area);
        return master;
    }
    GUIRESOURCEMASTER* ResourceView(const char* name, const char* reference, VECTOR2 area = VECTOR2(1.0f, 1.0f))
    {
        GUIRESOURCEMASTER* master = static_cast<GUIRESOURCEMASTER*>(g_GUIRESOURCEManager->AddMaster(name));
        master->SetResource(CONSTANTSTRING<char>(reference));
        master->SetCtrlSize(area);
        return master;
    }

    // Where a camera at `eye`, looking down +z with +y up and a 60 degree field of view, shows a GUI point at
    // the depth: the half height of the screen plane at distance 1 is tan(30 degrees), its half width 4/3 of
    // that.
    static VECTOR3 Seen(const VECTOR3& eye, VECTOR2 screen, float depth)
    {
        const float half = std::tan(30.0f * 3.14159265f / 180.0f) * 0.75f;
        return VECTOR3(eye.x + (2.0f * screen.x - 1.0f) * (4.0f / 3.0f) * half * depth,
                       eye.y - (2.0f * screen.y - 1.0f) * half * depth, eye.z + depth);
    }

    CAMERA* m_camera = nullptr;
};

static void ExpectNear3(const VECTOR3& actual, const VECTOR3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(ViewTest, AnActorViewNamesItsActorAndPlacesItWhereTheCameraShowsTheControl)
{
    ActorView("box", "crate", VECTOR2(0.5f, 0.25f));
    const int first = GUIACTOR::GetNextActorNumber();
    GUIGROUPMASTER* screen = Group("views");
    Slot(screen, 0, "GACT:box", "v", VECTOR2(-0.25f, 0.0f));
    Slot(screen, 1, "GACT:box", "w", VECTOR2(0.25f, 0.25f));
    ASSERT_TRUE(Lua("gui.Screen = 'views'"));
    Frame();

    // Each actor takes the next number of the one counter all views share.
    EXPECT_EQ(EvalLua("guiscreen.v.actor.Name").GetString(""),
              "_guiactor_crate" + std::to_string(first));
    EXPECT_EQ(EvalLua("guiscreen.w.actor.Name").GetString(""),
              "_guiactor_crate" + std::to_string(first + 1));
    EXPECT_EQ(GUIACTOR::GetNextActorNumber(), first + 2);
    EXPECT_STREQ(EvalLua("guiscreen.v.actor.ActorResourcesTemplate").GetString(""), "crate");

    GUIACTOR* view = dynamic_cast<GUIACTOR*>(Child("v"));
    ASSERT_NE(view, nullptr);
    ACTOR* actor = view->GetActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(actor->IsActive());
    // The control's centre (0.25, 0.5) on the screen, 10 units in front of the camera; absolute size (1, 1)
    // over the area (0.5, 0.25): the depth scale is the width's.
    ExpectNear3(actor->GetPos(), Seen(VECTOR3(0.0f, 0.0f, 0.0f), VECTOR2(0.25f, 0.5f), 10.0f));
    ExpectNear3(actor->GetScale(), VECTOR3(0.5f, 0.25f, 0.5f));
    ExpectNear3(view->GetPlacement().GetAppliedCameraPos(), VECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(view->GetPlacement().GetAppliedFov(), 60.0f);

    // A camera that moves carries the actor along: the same screen point, seen from the new place.
    m_camera->SetPos(VECTOR3(1.0f, 2.0f, -3.0f));
    Frame();
    ExpectNear3(actor->GetPos(), Seen(VECTOR3(1.0f, 2.0f, -3.0f), VECTOR2(0.25f, 0.5f), 10.0f));
    // The second view at (0.75, 0.75) too.
    ACTOR* other = dynamic_cast<GUIACTOR*>(Child("w"))->GetActor();
    ExpectNear3(other->GetPos(), Seen(VECTOR3(1.0f, 2.0f, -3.0f), VECTOR2(0.75f, 0.75f), 10.0f));

    // A wider field of view re-applies only the scale: the position stays where it was put.
    m_camera->SetFov(90.0f);
    actor->SetPos(VECTOR3(5.0f, 5.0f, 5.0f));
    Frame();
    ExpectNear3(actor->GetPos(), VECTOR3(5.0f, 5.0f, 5.0f));
    EXPECT_FLOAT_EQ(view->GetPlacement().GetAppliedFov(), 90.0f);

    // A camera that only turns re-orients the actor with it and leaves it where it stands.
    m_camera->SetAng(QUATERNION(40.0f, 0.0f, 0.0f));
    Frame();
    ExpectNear3(actor->GetPos(), VECTOR3(5.0f, 5.0f, 5.0f));
    ExpectNear3(actor->GetAng().GetForward(), m_camera->GetForward());
}

TEST_F(ViewTest, TheActorRollsAgainstTheControlAndFadesWithIt)
{
    ActorView("box", "crate");
    GUIGROUPMASTER* screen = Group("views");
    Slot(screen, 0, "GACT:box", "v", VECTOR2(0.0f, 0.0f));
    ASSERT_TRUE(Lua("gui.Screen = 'views'"));
    Frame();
    ACTOR* actor = dynamic_cast<GUIACTOR*>(Child("v"))->GetActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_NEAR(actor->GetAng().GetRoll(), 0.0f, 1e-3f);

    ASSERT_TRUE(Lua("guiscreen.v.RelOrientation = 30"));
    Frame();
    // The camera looks down +z with +y up: the actor rolls by -30 degrees about that view direction.
    QUATERNION expected;
    expected.SetRoll(-30.0f);
    EXPECT_NEAR(actor->GetAng().GetRoll(), -30.0f, 1e-2f);
    ExpectNear3(actor->GetAng().GetUp(), expected.GetUp());

    ASSERT_TRUE(Lua("guiscreen.v.RelOpacity = 0.5"));
    Frame();
    EXPECT_FLOAT_EQ(actor->GetOpacity(), 0.5f);
    ASSERT_TRUE(Lua("guiscreen.v.Visible = false"));
    Frame();
    EXPECT_FLOAT_EQ(actor->GetOpacity(), 0.0f) << "hidden: opacity 0";
    EXPECT_TRUE(actor->IsActive()) << "the actor stays on";
}

TEST_F(ViewTest, ViewsWithoutTheirThingAreGoneOnceTheyArePlaced)
{
    ActorView("none", "");
    ActorView("unknown", "no_such_template");
    ActorView("box", "crate");
    ResourceView("nothing", "");
    GUIGROUPMASTER* screen = Group("views");
    Slot(screen, 0, "GACT:none", "a", VECTOR2(0.0f, 0.0f));
    Slot(screen, 1, "GACT:unknown", "b", VECTOR2(0.0f, 0.0f));
    Slot(screen, 2, "GRES:nothing", "c", VECTOR2(0.0f, 0.0f));
    Slot(screen, 3, "GACT:box", "d", VECTOR2(0.0f, 0.0f));
    // Showing a screen places its controls at once: the views with nothing to show end there.
    ASSERT_TRUE(Lua("gui.Screen = 'views'"));
    EXPECT_EQ(Child("a"), nullptr);
    EXPECT_EQ(Child("b"), nullptr);
    EXPECT_EQ(Child("c"), nullptr);
    GUIACTOR* boxView = dynamic_cast<GUIACTOR*>(Child("d"));
    ASSERT_NE(boxView, nullptr);
    EXPECT_FALSE(Logged("could not create actor")) << "a missing template is not reported";
    Frame();
    ASSERT_NE(Child("d"), nullptr);

    // An actor deleted by other code ends its view at the next placement.
    g_scene->DeleteActor(boxView->GetActorId());
    ASSERT_TRUE(Lua("guiscreen.d.ForceActualization()"));
    EXPECT_EQ(Child("d"), nullptr);
}

TEST_F(ViewTest, AViewNamesItsThingInItsContextAndTheViewGoesWithIt)
{
    ActorView("box", "crate");
    ResourceView("dot", "DECL:dot");
    GUIGROUPMASTER* screen = Group("views");
    Slot(screen, 0, "GACT:box", "v", VECTOR2(0.0f, 0.0f));
    Slot(screen, 1, "GRES:dot", "r", VECTOR2(0.0f, 0.0f));
    ASSERT_TRUE(Lua("gui.Screen = 'views'"));
    Frame();
    GUIACTOR* view = dynamic_cast<GUIACTOR*>(Child("v"));
    GUIRESOURCE* resourceView = dynamic_cast<GUIRESOURCE*>(Child("r"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(resourceView, nullptr);
    EXPECT_EQ(view->FindObjectInMyContext("actor"), view->GetActor());
    EXPECT_EQ(view->FindObjectInMyContext("Actor"), nullptr) << "exact name";
    EXPECT_TRUE(Logged("FindObjectInMyContext> Invalid call"));
    EXPECT_EQ(resourceView->FindObjectInMyContext("res"), resourceView->GetCopy());
    EXPECT_EQ(view->FindObjectInMyContext(nullptr), nullptr);

    const SAFEID actorId = view->GetActorId();
    ATTACHABLERESOURCE* copy = resourceView->GetCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsActive());
    ASSERT_TRUE(Lua("guiscreen.v.Close()"));
    ASSERT_TRUE(Lua("guiscreen.r.Close()"));
    EXPECT_EQ(g_scene->ActorGet(actorId), nullptr) << "the view deletes its actor";
    EXPECT_FALSE(copy->IsAcquired()) << "the copy is detached, which gives it back";
}

TEST_F(ViewTest, APivotLayerMapsThePointsOfTheActorItShows)
{
    ActorView("box", "crate");
    GUIGROUPMASTER* screen = Group("views");
    Slot(screen, 0, "GACT:box", "v", VECTOR2(0.0f, 0.0f));
    ASSERT_TRUE(Lua("gui.Screen = 'views'"));
    ASSERT_TRUE(Lua("gui.CreateGuiLayer('panel', 200, '')"));
    Frame();
    GUILAYER* panel = g_gui->GetLayer("panel");
    ASSERT_NE(panel, nullptr);
    // The actor at the screen's centre, 10 in front; its corners (-1, 1, 0) ... (1, -1, 0) at unit scale lie
    // around it in the plane facing the camera.
    EXPECT_TRUE(EvalLua("guiscreen.v.SetAsPivotForLayer('panel', CreateV3(-1, 1, 0), CreateV3(1, 1, 0), "
                        "CreateV3(-1, -1, 0), CreateV3(1, -1, 0))")
                    .GetBool(false));
    EXPECT_TRUE(panel->IsTransformed());
    // The layer's own corner (0, 0) is where the camera shows the actor's point (-1, 1, 10).
    const float half = std::tan(30.0f * 3.14159265f / 180.0f) * 0.75f;
    const VECTOR2 topLeft(0.5f - 0.5f * (1.0f / (10.0f * half * 4.0f / 3.0f)), 0.5f - 0.5f * (1.0f / (10.0f * half)));
    float x = 0.0f;
    float y = 0.0f;
    panel->LayerToGuiCoords(&x, &y);
    EXPECT_NEAR(x, topLeft.x, 1e-3f);
    EXPECT_NEAR(y, topLeft.y, 1e-3f);

    // The camera moving sideways refreshes the mapping: the actor and its corners stay on the screen where
    // they were.
    m_camera->SetPos(VECTOR3(2.0f, 0.0f, 0.0f));
    Frame();
    x = 0.0f;
    y = 0.0f;
    panel->LayerToGuiCoords(&x, &y);
    EXPECT_NEAR(x, topLeft.x, 1e-3f);

    // A name that names no layer ends the role and still answers true; the mapping keeps its last value.
    EXPECT_TRUE(EvalLua("guiscreen.v.SetAsPivotForLayer('nowhere', CreateV3(0, 0, 0), CreateV3(0, 0, 0), "
                        "CreateV3(0, 0, 0), CreateV3(0, 0, 0))")
                    .GetBool(false));
    EXPECT_EQ(dynamic_cast<GUIACTOR*>(Child("v"))->GetPlacement().GetPivotLayer(), nullptr);
    EXPECT_TRUE(panel->IsTransformed());
}

TEST_F(ViewTest, AResourceViewScalesTurnsAndMovesItsCopyAtItsOwnDepth)
{
    GUIRESOURCEMASTER* master = ResourceView("dot", "DECL:dot", VECTOR2(0.5f, 0.5f));
    master->SetScale(VECTOR3(2.0f, 1.0f, 3.0f));
    master->SetScreenPosZ(5.0f);
    master->SetSpecific(3);
    GUIGROUPMASTER* screen = Group("views");
    Slot(screen, 0, "GRES:dot", "r", VECTOR2(0.0f, 0.0f));
    ASSERT_TRUE(Lua("gui.Screen = 'views'"));
    GUIRESOURCE* view = dynamic_cast<GUIRESOURCE*>(Child("r"));
    ASSERT_NE(view, nullptr);
    DECALRESOURCE* copy = dynamic_cast<DECALRESOURCE*>(view->GetCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDecalOrder(), 3) << "the specific value reaches the copy";
    // Placed in Init already, from the template's depth.
    ExpectNear3(copy->GetPos(), Seen(VECTOR3(0.0f, 0.0f, 0.0f), VECTOR2(0.5f, 0.5f), 5.0f));
    ExpectNear3(copy->GetScale(), VECTOR3(1.0f, 0.5f, 1.5f));

    // A new depth moves the copy at once, in the same frame.
    ASSERT_TRUE(Lua("guiscreen.r.ScreenPosZ = 20"));
    ExpectNear3(copy->GetPos(), Seen(VECTOR3(0.0f, 0.0f, 0.0f), VECTOR2(0.5f, 0.5f), 20.0f));
    EXPECT_FLOAT_EQ(EvalLua("guiscreen.r.ScreenPosZ").GetFloat(0.0f), 20.0f);
}

TEST_F(ViewTest, AResourceViewsCopyRunsOnItsGroupsClockAndOtherKindsAreRefused)
{
    ResourceView("dot", "DECL:dot");
    ResourceView("mesh", "MESH:plain");
    GUIGROUPMASTER* screen = Group("views");
    Slot(screen, 0, "GRES:dot", "r", VECTOR2(0.0f, 0.0f));
    Slot(screen, 1, "GRES:mesh", "m", VECTOR2(0.0f, 0.0f));
    screen->SetTimeSpace(TIMESPACE_GAME);
    ASSERT_TRUE(Lua("gui.Screen = 'views'"));
    GUIRESOURCE* view = dynamic_cast<GUIRESOURCE*>(Child("r"));
    ASSERT_NE(view, nullptr);
    ATTACHABLERESOURCE* copy = view->GetCopy();
    ASSERT_NE(copy, nullptr);
    m_kernel.m_gameDt = 0.25f;
    m_kernel.m_rawDt = 0.5f;
    EXPECT_EQ(copy->GetTimeSpace(), TIMESPACE_GAME);
    EXPECT_FLOAT_EQ(copy->GetStepDt(), 0.25f);

    // A mesh copy is no attachable resource: the view says so, gives the copy back and goes as a view
    // without copy does.
    EXPECT_TRUE(Logged("MESH:plain is not an attachable resource"));
    EXPECT_EQ(Child("m"), nullptr);
    RESOURCEMASTER* mesh = g_MESHManager->GetMaster("plain");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetUsedCount(), 0) << "the refused copy went back";

    // On a screen on real time the copy follows the raw step.
    screen->SetTimeSpace(TIMESPACE_REAL);
    ASSERT_TRUE(Lua("gui.Screen = 'views'"));
    copy = dynamic_cast<GUIRESOURCE*>(Child("r"))->GetCopy();
    ASSERT_NE(copy, nullptr);
    m_kernel.m_gameDt = 0.25f;
    m_kernel.m_rawDt = 0.5f;
    EXPECT_FLOAT_EQ(copy->GetStepDt(), 0.5f);
}
