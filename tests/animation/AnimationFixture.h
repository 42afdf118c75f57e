// The animated and boned models over the actor fixture: a temporary disc for configuration files, the
// animation command types, and a boned-model manager ("BNMD", g_BONEDMODELManager) whose masters record the
// configuration lines they read and whose copies have a skeleton set by the test (bone positions in world
// space, fathers, rotations) and record the animations they are asked to play.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actors/ActorFixture.h"
#include "animation/AnimationCmdTypes.h"
#include "animation/BonedModel.h"
#include "app/App.h"
#include "host/HostDisc.h"
#include "physics/Physic.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/FileSystem.h"
#include "scripting/ScriptCalls.h"

// One bone of a test skeleton.
struct TESTBONE
{
    // World-space position, handed out by GetBonePos as it stands; it is not an offset from the
    // father.
    VECTOR3 m_pos;
    // Index of the father in the same m_bones vector, or -1 for a root.
    int m_father;
    QUATERNION m_ang;
};

// A copy that animates nothing. The recorded playback calls append one text line to m_calls and
// answer 1, while the bone queries read m_bones. That vector starts empty, so a test must fill it
// before code that needs bones can see a skeleton.
class SKELETONCOPY : public BONEDMODELRESOURCE
{
public:
    using BONEDMODELRESOURCE::BONEDMODELRESOURCE;

    // The option is not recorded here, unlike in the overload by name. Floats go through
    // std::to_string with six decimals, so id 3 looped at speed 1 from 0 gives "Play 3 loop
    // 1.000000 0.000000".
    int PlayAnimation(int id, bool loop, float speed, float start, int) override
    {
        m_calls.push_back("Play " + std::to_string(id) + (loop ? " loop " : " once ") + std::to_string(speed) + " " +
                          std::to_string(start));
        return 1;
    }
    // The option closes the line: "Play walk once 1.000000 0.000000 2".
    int PlayAnimation(const char* name, bool loop, float speed, float start, int option) override
    {
        m_calls.push_back(std::string("Play ") + name + (loop ? " loop " : " once ") + std::to_string(speed) + " " +
                          std::to_string(start) + " " + std::to_string(option));
        return 1;
    }
    // Blending by id answers -1 and leaves no line in m_calls; only the overload by name is
    // recorded.
    int BlendAnimation(int, float, bool, float, float, int) override { return -1; }
    // The blend value stands before the loop word: "Blend run 0.250000 loop 1.000000 0.000000 0".
    int BlendAnimation(const char* name, float blend, bool loop, float speed, float start, int option) override
    {
        m_calls.push_back(std::string("Blend ") + name + " " + std::to_string(blend) + (loop ? " loop " : " once ") +
                          std::to_string(speed) + " " + std::to_string(start) + " " + std::to_string(option));
        return 1;
    }
    void StopAnimation() override { m_calls.push_back("Stop"); }
    void PauseAnimation(bool) override {}
    void SetAnimationTime(const char*, const float&) override {}
    float GetAnimationDuration(const char*) override { return 0.0f; }
    float GetAnimationTime(const char*) override { return 0.0f; }
    float GetAnimTime() override { return 0.0f; }
    VECTOR3 GetTranslationDelta() override { return VECTOR3::ZERO; }
    int GetVertexCount() override { return 0; }
    // Only uvs may be null; positions and count are written unconditionally.
    void GetAnimatedVertexPositions(VECTOR3** positions, VECTOR2** uvs, int* count) override
    {
        *positions = nullptr;
        if (uvs)
            *uvs = nullptr;
        *count = 0;
    }
    // The four matrix getters ignore both the index and m_bones, so a pose set by a test shows
    // only through GetBonePos, GetBoneAng and GetBoneFather.
    void GetOriginalLocalBoneTransform(int, MATRIX4* out) override { *out = MATRIX4::IDENTITY; }
    void GetLocalBoneTransform(int, MATRIX4* out) override { *out = MATRIX4::IDENTITY; }
    void GetOriginalBoneSpaceTransform(int, MATRIX4* out) override { *out = MATRIX4::IDENTITY; }
    void GetBoneSpaceTransform(int, MATRIX4* out) override { *out = MATRIX4::IDENTITY; }
    void UseShaderVariation(int) override {}

    int GetBoneCount() override { return static_cast<int>(m_bones.size()); }
    VECTOR3 GetBonePos(int i) override { return Has(i) ? m_bones[i].m_pos : VECTOR3::ZERO; }
    QUATERNION GetBoneAng(int i) override { return Has(i) ? m_bones[i].m_ang : QUATERNION(); }
    int GetBoneFather(int i) override { return Has(i) ? m_bones[i].m_father : -1; }

    // Guards the three bone getters, which answer zero, a default rotation or -1 for a bad index
    // instead of reading outside the vector. With two bones, 0 and 1 pass while -1 and 2 fail.
    bool Has(int i) const { return i >= 0 && i < static_cast<int>(m_bones.size()); }

    std::vector<TESTBONE> m_bones;
    std::vector<std::string> m_calls;
};

// A master that records its configuration lines as "key|value|directory" and refuses the key "refuse".
class SKELETONMASTER : public BONEDMODELMASTER
{
public:
    using BONEDMODELMASTER::BONEDMODELMASTER;
    RESOURCE* NewCopy() override { return new SKELETONCOPY(this); }
    // The line is stored before the answer is decided, so a refused line still appears in m_lines.
    bool ReadLineInfo(const char* key, const char* value, const char* directory, const char*) override
    {
        m_lines.push_back(std::string(key) + "|" + value + "|" + directory);
        return std::string(key) != "refuse";
    }
    void ProcessConfigFileEnd() override { ++m_ends; }
    // Answers m_materials, so a test picks the number of materials without loading a model.
    int GetShadersCount() override { return m_materials; }
    // The set starts empty on each call, so nothing carries over from an earlier Read. m_lines and
    // m_ends do keep growing from one call to the next.
    bool Read(const char* path)
    {
        std::set<std::string> included;
        return _ProcessConfigFile(path, &included);
    }

    std::vector<std::string> m_lines;
    int m_ends = 0;
    int m_materials = 0;
};

class SKELETONMANAGER : public BONEDMODELMANAGER
{
public:
    // Masters made through this manager are SKELETONMASTER objects, which the static_cast after
    // AddMaster in SetUp and in the tests relies on.
    RESOURCEMASTER* NewMaster(const char* name) override { return new SKELETONMASTER(this, name); }
};

// Gives each test its own disc folder, file system, managers, "hero" master and active "stage"
// actor. The models themselves are not placed: a test that needs one calls PlaceModel.
class AnimationTest : public ActorTest
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/korvan-anim-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_top = pattern;
        m_disc = m_top / "disc";
        std::filesystem::create_directories(m_disc);
        HostSetDiscRoot(m_disc.c_str());
        APP::m_gamePath[0] = 0;
        g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
        ASSERT_TRUE(g_fileHandlerWii->Init());
        g_fileSystem = FILESYSTEMCreator();
        ProvideAnimationCmdTypes();
        ActorTest::SetUp();
        // The manager has to be registered before "hero" is added and before a slot can name
        // "BNMD:hero".
        g_BONEDMODELManager = new SKELETONMANAGER();
        RESOURCES::AddManager(g_BONEDMODELManager, &g_BONEDMODELManager, "BNMD", RESOURCEFLAG_ATTACHABLE);
        g_PHYSICManager = new PHYSICMANAGER();
        RESOURCES::AddManager(g_PHYSICManager, &g_PHYSICManager, "PHYS", 0);
        m_master = static_cast<SKELETONMASTER*>(g_BONEDMODELManager->AddMaster("hero"));
        m_actor = NewActor("stage");
        m_actor->Activate(true);
    }

    void TearDown() override
    {
        // The base teardown runs first, while the file system and the disc folder still exist. The
        // two manager pointers are then only cleared, not deleted, by this fixture.
        ActorTest::TearDown();
        g_BONEDMODELManager = nullptr;
        g_PHYSICManager = nullptr;
        WithdrawAnimationCmdTypes();
        delete g_fileSystem;
        g_fileSystem = nullptr;
        delete g_fileHandlerWii;
        g_fileHandlerWii = nullptr;
        HostSetDiscRoot(nullptr);
        std::filesystem::remove_all(m_top);
    }

    // A file at a path below the disc root, its folders made.
    void Write(const std::string& path, const std::string& content)
    {
        const std::filesystem::path at = m_disc / path;
        std::filesystem::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << content;
    }

    // The model in slot 0 of the stage actor.
    SKELETONCOPY* PlaceModel(int slot = 0)
    {
        // The text joins the tag given to AddManager with the name given to AddMaster; changing
        // either one in SetUp means changing it here.
        m_actor->SetResources(static_cast<unsigned long>(slot), CONSTANTSTRING<char>("BNMD:hero"));
        // Null if the slot holds no SKELETONCOPY, which is why tests assert on the result before
        // using it.
        return dynamic_cast<SKELETONCOPY*>(m_actor->GetSlotCopy(slot));
    }

    static SRESULT Text(const char* text)
    {
        SRESULT value;
        value.SetValue(text);
        return value;
    }
    static SRESULT Number(float number)
    {
        SRESULT value;
        value.SetValue(number);
        return value;
    }
    static SRESULT Vector(const VECTOR3& v)
    {
        SRESULT value;
        // A vector is set by type tag and address through SetData, where text and numbers go
        // through SetValue.
        value.SetData(SRESULT::V3, value.m_pV3, &v);
        return value;
    }

    std::filesystem::path m_top;
    std::filesystem::path m_disc;
    SKELETONMASTER* m_master = nullptr;
    ACTOR* m_actor = nullptr;
};
