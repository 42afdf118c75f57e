// The particle systems over the models' fixture (the texture, shader, mesh and decal kinds and a renderer on
// the software GX whose main camera looks along +z from the origin), with the particle emitter and resource
// emitter kinds and a scene. Attributes are set from text, as the kind's template file sets them; commands
// run through Lua.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "effects/Emitter.h"
#include "effects/ParticleEmitter.h"
#include "effects/ParticleRenderer.h"
#include "models/ModelsFixture.h"
#include "scene/Scene.h"
#include "scripting/ScriptCalls.h"
#include "vi/VI.h"

class ParticlesTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateResourceManager(PARTICLEEMITTERMANAGERCreator, g_PARTICLEEMITTERManager, "PARTICLEEMITTER",
                              RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(EMITTERMANAGERCreator, g_EMITTERManager, "EMITTER", RESOURCEFLAG_ATTACHABLE);
        g_scene = SCENECreator();
        ASSERT_TRUE(g_scene->Init());
        m_scripts = new SCRIPTCALLS();
        NewTexturedShader("spark", 8, 8, [](int, int) { return 0xFFFFFFu; });
    }

    void TearDown() override
    {
        for (RESOURCE* copy : m_copies)
            copy->Release();
        m_copies.clear();
        delete m_scripts;
        m_scripts = nullptr;
        delete g_scene;
        g_scene = nullptr;
        ModelsTest::TearDown();
        g_PARTICLEEMITTERManager = nullptr;
        g_EMITTERManager = nullptr;
    }

    // A master of the kind with the "spark" shader and no gravity, as a test names its attributes.
    PARTICLEEMITTERMASTER* NewEmitter(const char* name)
    {
        auto* master = static_cast<PARTICLEEMITTERMASTER*>(g_PARTICLEEMITTERManager->AddMaster(name));
        Set(master, "Shader", "spark");
        Set(master, "Gravity", "0 0 0");
        return master;
    }

    // The attribute set from its text form (element index for the arrays).
    static void Set(CMDBASE* master, const char* attribute, const char* text, int index = 0)
    {
        ATTINFO* row = master->LocateAttributePtr(attribute, master->GetCmdType());
        ASSERT_NE(row, nullptr) << attribute;
        master->SetAttribute(row, index, text, 0);
    }

    // A copy of the master, placed and activated.
    PARTICLEEMITTERRESOURCE* ActiveCopy(const char* master,
                                        const VECTOR3& position = VECTOR3(0.0f, 0.0f, 5.0f))
    {
        auto* copy = dynamic_cast<PARTICLEEMITTERRESOURCE*>(g_PARTICLEEMITTERManager->GetResource(master));
        EXPECT_NE(copy, nullptr);
        if (!copy)
            return nullptr;
        m_copies.push_back(copy);
        copy->SetPos(position);
        copy->Activate(true);
        return copy;
    }

    // One frame of game time dt: the particle kind's step (its copies, then its masters), then the resource
    // emitters' (their copies).
    void Frame(float dt)
    {
        m_kernel.m_gameDt = dt;
        m_kernel.m_rawDt = dt;
        m_kernel.m_gameTime += dt;
        m_kernel.m_realTime += dt;
        g_PARTICLEEMITTERManager->Step();
        g_EMITTERManager->Step();
    }

    // One frame drawn once the frames before it have left the frame queue, so that the pass's pixels are read
    // with nothing of an earlier frame still held at its breakpoint.
    const std::vector<uint32_t>& Draw()
    {
        for (int wait = 0; wait < 100 && g_renderer->GetFrameQueueLength() > 0; ++wait)
            VIWaitForRetrace();
        return DrawFrame();
    }

    // The live counts after each of `frames` frames of dt.
    static std::vector<int> LiveCounts(ParticlesTest* test, PARTICLEEMITTERRESOURCE* copy, int frames,
                                       float dt)
    {
        std::vector<int> counts;
        for (int i = 0; i < frames; ++i)
        {
            test->Frame(dt);
            counts.push_back(copy->GetLiveCount());
        }
        return counts;
    }

    // The live particle of the copy (the first live slot).
    static const PARTICLE3STATE* Live(const PARTICLEEMITTERRESOURCE* copy)
    {
        for (int i = 0; i < copy->GetSlotCount(); ++i)
            if (copy->GetState(i).m_alive)
                return &copy->GetState(i);
        return nullptr;
    }

    SCRIPTCALLS* m_scripts = nullptr;
};
