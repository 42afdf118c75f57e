// The library's boned models on a disc: the boned-model manager of the plug-in over the models' fixture
// (shaders, renderer, disc), a command manager with Lua as the scripts' language, and a two-bone figure "man"
// whose files are written from their layouts: a chain skeleton (bone 1 one unit along x from bone 0, bone
// space translations 0 and (-1, 0, 0)), animations that pose the bones by translation keys, root motion on
// "walk", timeline callbacks on "wave" that write what they saw into the Lua global "events", and a console
// mesh of three vertices.
#pragma once

#include <string>
#include <vector>

#include "CalFiles.h"
#include "animation/BonedModelCal.h"
#include "animation/cal/model.h"
#include "models/ModelsFixture.h"
#include "render/RenderVertexBuffer.h"
#include "scripting/ScriptCalls.h"

// The man's mesh: vertex 0 at (1, 0, 0) a quarter on bone 0 and three quarters on bone 1, vertex 1 at
// (0, 1, 0) on bone 1, vertex 2 at (0, 0, 2) on bone `lastBone`; normals (0, 0, 1); one triangle.
inline std::string ManMesh(float lastBone = 0.0f)
{
    BEWRITER w;
    w.Bytes("CMFw").Word(0).Word(0);
    w.Word(1).Word(3).Word(1).Word(1);
    const float positions[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 2}};
    for (const auto& p : positions)
        w.Float(p[0]).Float(p[1]).Float(p[2]);
    for (int v = 0; v < 3; ++v)
        w.Float(0).Float(0).Float(1);
    w.Float(0.5f).Float(0.5f);
    BEWRITER table;
    table.Float(2).Float(0).Float(0.25f).Float(1).Float(0.75f);
    table.Float(1).Float(1).Float(1);
    table.Float(1).Float(lastBone).Float(1);
    w.Word(static_cast<uint32_t>(table.m_bytes.size())).Bytes(table.m_bytes);
    BEWRITER list;
    list.Bytes(std::string("\x90\x00\x03", 3));
    for (int v = 0; v < 3; ++v)
        list.Bytes(std::string(1, static_cast<char>(v)) + std::string(1, static_cast<char>(v)) + std::string(1, '\0'));
    list.Bytes(std::string(32 - list.m_bytes.size(), '\0'));
    w.Word(0).Word(32).Bytes(list.m_bytes);
    BEWRITER shadow;
    shadow.Bytes(std::string("\x90\x00\x03\x00\x01\x02", 6)).Bytes(std::string(26, '\0'));
    w.Word(0).Word(32).Bytes(shadow.m_bytes);
    return w.m_bytes;
}

class CalResourceTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_scripts = new SCRIPTCALLS();
        CMDMGR::SetScriptInterpreterDefault(SCRIPTINTERPRETERLUA::TYPE);
        g_SHADERManager->CreateDefaultShader();
        CreateResourceManager(BONEDMODELCALMANAGERCreate, g_BONEDMODELManager, "BONEDMODEL", RESOURCEFLAG_ATTACHABLE);
        WriteMan(ManMesh());
    }

    void TearDown() override
    {
        ModelsTest::TearDown();
        g_BONEDMODELManager = nullptr;
        delete m_scripts;
        m_scripts = nullptr;
    }

    // Two keys (at 0 and at the duration) of one translation for each bone.
    static std::vector<std::vector<TESTKEY>> Hold(float duration, const std::vector<VECTOR3>& bones)
    {
        std::vector<std::vector<TESTKEY>> tracks;
        for (const VECTOR3& t : bones)
            tracks.push_back({{0.0f, t.x, t.y, t.z}, {duration, t.x, t.y, t.z}});
        return tracks;
    }

    void WriteMan(const std::string& mesh, const std::string& extraLines = "")
    {
        Write("data/art/man/man.csf", SkeletonFile(1000, 2));
        Write("data/art/man/man.cmfw", mesh);
        Write("data/art/man/pose.caf",
              AnimationFile(1000, 0, {}, 1.0f, Hold(1.0f, {VECTOR3(0, 0, 2), VECTOR3(1, 3, 0)})));
        Write("data/art/man/lift.caf",
              AnimationFile(1000, 0, {}, 1.0f, Hold(1.0f, {VECTOR3(0, 0, 2), VECTOR3(1, 5, 0)})));
        Write("data/art/man/walk.caf", AnimationFile(1001, 2, {{0, 0, 0, 0}, {2, 0, 4, 0}}, 2.0f,
                                                     Hold(2.0f, {VECTOR3(0, 0, 0), VECTOR3(1, 0, 0)})));
        Write("data/art/man/wave.caf",
              AnimationFile(1000, 0, {}, 1.0f, Hold(1.0f, {VECTOR3(0, 0, 0), VECTOR3(1, 0, 0)})));
        Write("data/art/man/man.cfg", "skeleton = man.csf\n"
                                      "mesh = man.cmf\n"
                                      "animation = pose:pose.caf\n"
                                      "animation = lift:lift.caf\n"
                                      "animation = walk:walk.caf\n"
                                      "animation = wave:wave.caf:1\n"
                                      "OnStart = wave events = (events or '') .. 'start '\n"
                                      "OnEnd = wave events = (events or '') .. 'end '\n"
                                      "OnTime = wave 0.5 events = (events or '') .. 'half '\n" +
                                          extraLines);
    }

    BONEDMODELCALMASTER* Master()
    {
        if (!m_master)
        {
            m_master = static_cast<BONEDMODELCALMASTER*>(g_BONEDMODELManager->AddMaster("man"));
            m_master->SetFileName("man/man.cfg");
        }
        return m_master;
    }

    // A copy of the man, built and active, placed at the position.
    BONEDMODELCALRESOURCE* NewMan(const VECTOR3& position = VECTOR3(0, 0, 0))
    {
        auto* copy = dynamic_cast<BONEDMODELCALRESOURCE*>(Master()->GetUnusedCopy());
        if (!copy)
            return nullptr;
        m_copies.push_back(copy);
        copy->IsReady();
        copy->SetPos(position);
        copy->Activate(true);
        return copy;
    }

    // One frame of game time for the copy.
    void StepBy(BONEDMODELCALRESOURCE* copy, float dt)
    {
        m_kernel.m_gameDt = dt;
        m_kernel.m_gameTime += dt;
        copy->Step();
    }

    // Position v of the copy's skinned buffer.
    static VECTOR3 Skinned(BONEDMODELCALRESOURCE* copy, int v, bool normal = false)
    {
        RenderVertexBuffer* buffer = g_renderer->GetVertexBuffer(copy->GetSkinnedBuffer());
        if (!buffer)
            return VECTOR3(-999, -999, -999);
        const auto* floats = static_cast<const float*>(buffer->Lock(0, 0, false));
        const int at = (normal ? 9 : 0) + 3 * v;
        const VECTOR3 value(floats[at], floats[at + 1], floats[at + 2]);
        buffer->Unlock();
        return value;
    }

    static SRESULT Text(const char* text)
    {
        SRESULT value;
        value.SetValue(text);
        return value;
    }

    static std::string Events()
    {
        return SCRIPTCALLS::Lua("events or ''").GetString("");
    }

    SCRIPTCALLS* m_scripts = nullptr;
    BONEDMODELCALMASTER* m_master = nullptr;
};

inline void ExpectNearVector(const VECTOR3& actual, const VECTOR3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
