// The engine as the actor tests use it: kernel clocks, the command manager with the native and Lua
// interpreters, the scripting root, a resource root with the actor templates, a kind of attachable "props"
// (code "PROP") whose copies offer one tag and a kind of animated "puppets" (code "PUPT") whose copies offer
// one bone, and a scene that creates plain actors. The log is recorded.
#pragma once

#include <gtest/gtest.h>

#include "actors/Actor.h"
#include "actors/ActorsCmdTypes.h"
#include "actors/ActorResources.h"
#include "actors/AttachableResource.h"
#include "animation/AnimatedModel.h"
#include "app/Kernel.h"
#include "command/HookLists.h"
#include "command/CmdMgr.h"
#include "platform/LogRecorder.h"
#include "resources/ResourceManager.h"
#include "resources/Resources.h"
#include "render/Renderer.h"
#include "scene/Scene.h"
#include "scripting/KernelCommands.h"
#include "scripting/KorvanLUA.h"
#include "scripting/ScriptInterpreterLua.h"

// A fixed attachment point.
class PROPTAG : public ATTACHABLETAG
{
public:
    PROPTAG(const VECTOR3& pos, const QUATERNION& ang, const VECTOR3& scale) : m_pos(pos), m_ang(ang), m_scale(scale)
    {
    }
    VECTOR3 GetPos() override { return m_pos; }
    QUATERNION GetAng() override { return m_ang; }
    VECTOR3 GetScale() override { return m_scale; }

    VECTOR3 m_pos;
    QUATERNION m_ang;
    VECTOR3 m_scale;
};

// A copy with the tag "Hand" one unit above it (its own scale and rotation), counting its detaches.
class PROPCOPY : public ATTACHABLERESOURCE
{
public:
    using ATTACHABLERESOURCE::ATTACHABLERESOURCE;
    ATTACHABLETAG* GetTag(const char* name) override
    {
        if (!name || std::string(name) != "Hand")
            return nullptr;
        return new PROPTAG(GetPos() + VECTOR3(0.0f, 1.0f, 0.0f), GetAng(), GetScale());
    }
    void OnDetach() override
    {
        ++m_detaches;
        ATTACHABLERESOURCE::OnDetach();
    }
    int m_detaches = 0;
};

class PROPMASTER : public ATTACHABLEMASTER
{
public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
    RESOURCE* NewCopy() override { return new PROPCOPY(this); }
};

class PROPMANAGER : public RESOURCEMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override { return new PROPMASTER(this, name); }
    const char* GetResourceTypeCode() override { return "PROP"; }
};

// An animated copy with the bone "Head" two units above it, turned and scaled as the copy; it plays nothing.
class PUPPETCOPY : public ANIMATEDMODELRESOURCE
{
public:
    using ANIMATEDMODELRESOURCE::ANIMATEDMODELRESOURCE;
    int PlayAnimation(int, bool, float, float, int) override { return -1; }
    int PlayAnimation(const char*, bool, float, float, int) override { return -1; }
    int BlendAnimation(int, float, bool, float, float, int) override { return -1; }
    int BlendAnimation(const char*, float, bool, float, float, int) override { return -1; }
    void StopAnimation() override {}
    void PauseAnimation(bool) override {}
    void SetAnimationTime(const char*, const float&) override {}
    float GetAnimationDuration(const char*) override { return 0.0f; }
    float GetAnimationTime(const char*) override { return 0.0f; }
    float GetAnimTime() override { return 0.0f; }
    VECTOR3 GetTranslationDelta() override { return VECTOR3::ZERO; }
    int GetVertexCount() override { return 0; }
    void GetAnimatedVertexPositions(VECTOR3** positions, VECTOR2** uvs, int* count) override
    {
        *positions = nullptr;
        if (uvs)
            *uvs = nullptr;
        *count = 0;
    }
    ATTACHABLETAG* GetTag(const char* name) override
    {
        if (!name || std::string(name) != "Head")
            return nullptr;
        return new PROPTAG(GetPos() + VECTOR3(0.0f, 2.0f, 0.0f), GetAng(), GetScale());
    }
};

class PUPPETMASTER : public ATTACHABLEMASTER
{
public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
    RESOURCE* NewCopy() override { return new PUPPETCOPY(this); }
};

class PUPPETMANAGER : public RESOURCEMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override { return new PUPPETMASTER(this, name); }
    const char* GetResourceTypeCode() override { return "PUPT"; }
};

class ActorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_kernel = &m_kernel;
        m_manager = CMDMGRCreator();
        g_cmdMgr = m_manager;
        m_root = KERNELCOMMANDSCreator();
        KorvanLUAInit(nullptr);
        ProvideActorsCmdTypes();
        m_manager->Init();
        g_resources = new RESOURCES();
        m_props = new PROPMANAGER();
        RESOURCES::AddManager(m_props, nullptr, "PROP", RESOURCEFLAG_ATTACHABLE);
        m_puppets = new PUPPETMANAGER();
        RESOURCES::AddManager(m_puppets, nullptr, "PUPT", RESOURCEFLAG_ATTACHABLE);
        g_ACTORRESOURCESManager = ACTORRESOURCESMANAGERCreator();
        RESOURCES::AddManager(g_ACTORRESOURCESManager, &g_ACTORRESOURCESManager, "ACTORRESOURCES",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_TEMPLATE);
        static const int s_actorType =
            SCENE::RegisterActorType("ACTOR", CMDTYPE_ACTORId, []() -> ACTOR* { return new ACTOR(); });
        m_actorType = s_actorType;
        // The scene steps only with a renderer, whose current camera gives the frustum.
        g_renderer = new RENDERER();
        ASSERT_EQ(g_renderer->Init(), 0);
        g_scene = new SCENE();
        ASSERT_TRUE(g_scene->Init());
    }

    void TearDown() override
    {
        g_scene->DeleteAllActors();
        delete g_scene;
        g_scene = nullptr;
        g_renderer->Destroy();
        delete g_renderer;
        g_renderer = nullptr;
        delete g_resources;
        g_resources = nullptr;
        g_ACTORRESOURCESManager = nullptr;
        delete m_root;
        delete m_manager;
        g_cmdMgr = nullptr;
        g_kernel = nullptr;
        WithdrawActorsCmdTypes();
        ClearHookList(g_FUNCLIST_CmdLoadRunners);
    }

    // A registered, created actor under the name.
    ACTOR* NewActor(const char* name)
    {
        ACTOR* actor = g_scene->CreateActor(m_actorType);
        actor->SetName(CONSTANTSTRING<char>(name));
        return actor;
    }

    PROPMASTER* AddProp(const char* name) { return static_cast<PROPMASTER*>(m_props->AddMaster(name)); }
    PUPPETMASTER* AddPuppet(const char* name) { return static_cast<PUPPETMASTER*>(m_puppets->AddMaster(name)); }

    // One frame of the kernel's clocks and the scene.
    void Frame(float dt)
    {
        m_kernel.m_gameDt = dt;
        m_kernel.m_gameTime += dt;
        g_scene->Step(dt, m_kernel.m_gameTime);
    }

    unsigned char SceneFlags(const ACTOR* actor) const { return g_scene->GetCachedActorFlag(actor->GetSafeId()); }
    bool Logged(const std::string& part) const { return m_log.Saw(part); }

    LOGRECORDER m_log{HOSTLOG_TRACE};
    KERNEL m_kernel;
    CMDMGR* m_manager = nullptr;
    KERNELCOMMANDS* m_root = nullptr;
    PROPMANAGER* m_props = nullptr;
    PUPPETMANAGER* m_puppets = nullptr;
    int m_actorType = -1;
};

// Close enough for values computed through rotations.
inline void ExpectNear(const VECTOR3& actual, const VECTOR3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
