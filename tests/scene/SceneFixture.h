// A scene made and initialised over a temporary disc, with the command types registered, a kernel (its game
// step is what cameras and lights read), the file system and a renderer on the software GX (whose main camera
// is the scene's current camera). A test actor records its steps.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "app/Kernel.h"
#include "host/HostClock.h"
#include "render/Renderer.h"
#include "resources/DiscFixture.h"
#include "resources/FileSystem.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

// A box set by hand: the actor keeps it in every step (no detection replaces it).
inline void GiveManualBox(ACTOR* actor, const VECTOR3& minimum, const VECTOR3& maximum)
{
    actor->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
    actor->SetBoundingBoxMin(minimum);
    actor->SetBoundingBoxMax(maximum);
}

class SceneFixture : public DiscFixture
{
protected:
    void SetUp() override
    {
        DiscFixture::SetUp();
        HostClockSetVirtual(true);
        m_kernel = new KERNEL();
        g_kernel = m_kernel;
        LoadRunnersInformation();
        g_fileSystem = FILESYSTEMCreator();
        g_renderer = new RENDERER();
        ASSERT_EQ(g_renderer->Init(), 0);
        g_scene = SCENECreator();
        ASSERT_TRUE(g_scene->Init());
    }
    void TearDown() override
    {
        delete g_scene;
        g_scene = nullptr;
        g_renderer->Destroy();
        delete g_renderer;
        g_renderer = nullptr;
        delete g_fileSystem;
        g_fileSystem = nullptr;
        g_kernel = nullptr;
        delete m_kernel;
        HostClockSetVirtual(false);
        DiscFixture::TearDown();
    }

    // A plain actor with a manual box from -1 to 1, at the position, with the activation options.
    ACTOR* MakeActor(const char* name, const VECTOR3& position, int activation = ACTIVATIONOPTION_USEOCCLUDINGBOX,
                     int deactivation = DEACTIVATIONOPTION_USEOCCLUDINGBOX)
    {
        ACTOR* actor = g_scene->CreateActor("ACTOR");
        EXPECT_NE(actor, nullptr);
        actor->SetName(CONSTANTSTRING<char>(name));
        actor->SetActivation(activation);
        actor->SetDeactivation(deactivation);
        GiveManualBox(actor, VECTOR3(-1.0f, -1.0f, -1.0f), VECTOR3(1.0f, 1.0f, 1.0f));
        actor->SetPos(position);
        actor->OnCreate();
        return actor;
    }
    unsigned char Flags(ACTOR* actor) const { return g_scene->GetCachedActorFlag(actor->GetSafeId()); }
    CAMERA* MainCamera() const { return RENDERER::m_mainCamera; }
    // One frame of the scene at the next game time.
    void StepScene(float dt = 0.1f)
    {
        m_time += dt;
        m_kernel->m_gameDt = dt;
        g_scene->Step(dt, m_time);
    }

    KERNEL* m_kernel = nullptr;
    float m_time = 0.0f;
};
