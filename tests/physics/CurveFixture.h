// The ribbon kinds over the models' fixture: the electric-arc and ribbon-trail managers, a white textured
// shader "ribbon" that the ribbons draw with, copies kept for the tear-down, a frame step of the kinds on
// game time, and the frames drawn through a snapshot pass (written out as PPM files into the folder named by
// KORVAN_PICTURES_DIR, for looking at them). Attributes are set through Lua with the master as "me".
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "effects/Polytrail.h"
#include "models/ModelsFixture.h"
#include "physics/Tesla.h"
#include "scripting/ScriptCalls.h"

class CurveTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateResourceManager(TESLAMANAGERCreator, g_TESLAManager, "TESLA", RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(POLYTRAILMANAGERCreator, g_POLYTRAILManager, "POLYTRAIL",
                              RESOURCEFLAG_ATTACHABLE);
        m_shader = NewTexturedShader("ribbon", 2, 2, [](int, int) { return 0xFFFFFFu; });
        m_shader->SetBlend(SB_BLEND);
        m_scripts = new SCRIPTCALLS();
    }

    void TearDown() override
    {
        delete m_scripts;
        m_scripts = nullptr;
        ModelsTest::TearDown();
        g_TESLAManager = nullptr;
        g_POLYTRAILManager = nullptr;
    }

    // A tesla master drawn with the shader "ribbon".
    TESLAMASTER* NewArcMaster(const char* name)
    {
        auto* master = static_cast<TESLAMASTER*>(g_TESLAManager->AddMaster(name));
        Lua(master, "me.Texture = CreateTextureDesc(\"ribbon\", 0)");
        return master;
    }
    POLYTRAILMASTER* NewTrailMaster(const char* name)
    {
        auto* master = static_cast<POLYTRAILMASTER*>(g_POLYTRAILManager->AddMaster(name));
        Lua(master, "me.Texture = CreateTextureDesc(\"ribbon\", 0)");
        return master;
    }

    // An active copy of the master, kept for the tear-down.
    template <class COPY> COPY* NewActive(RESOURCEMASTER* master)
    {
        COPY* copy = dynamic_cast<COPY*>(master->GetUnusedCopy());
        if (!copy)
            return nullptr;
        m_copies.push_back(copy);
        copy->Activate(true);
        return copy;
    }
    TESLARESOURCE* NewArc(TESLAMASTER* master) { return NewActive<TESLARESOURCE>(master); }
    POLYTRAILRESOURCE* NewTrail(POLYTRAILMASTER* master) { return NewActive<POLYTRAILRESOURCE>(master); }

    // Statements of Lua run with the object as "me".
    static void Lua(const CMDBASE* object, const std::string& script)
    {
        EXPECT_TRUE(SCRIPTCALLS::RunLua(script, object->GetSafeId())) << script;
    }

    // One frame on game time dt: the arcs' and trails' copies, then the mesh masters.
    void StepCurves(float dt)
    {
        m_kernel.m_gameDt = dt;
        m_kernel.m_rawDt = dt;
        m_kernel.m_gameTime += dt;
        m_kernel.m_realTime += dt;
        g_TESLAManager->Step();
        g_POLYTRAILManager->Step();
        g_MESHManager->Step();
    }

    static MESHRESOURCE* Part(const CURVERESOURCE* copy) { return copy->GetMeshPart(); }
    static std::string MeshMasterName(const CURVERESOURCE* copy)
    {
        RESOURCEMASTER* master = g_resources->GetMaster(copy->GetMeshMasterId());
        return master ? master->GetName().S() : "";
    }
    static uint32_t Packed(const RVColor& c)
    {
        return static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 |
               static_cast<uint32_t>(c.b) << 8 | c.a;
    }

    SHADERMASTER* m_shader = nullptr;
    SCRIPTCALLS* m_scripts = nullptr;
};
