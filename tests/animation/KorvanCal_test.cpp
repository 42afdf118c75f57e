// The binding's core data on a disc: the pool shared by two loader threads with its reference counts, the
// configuration lines, the timeline keys, console meshes of both layouts and damaged ones, material lists.
#include <gtest/gtest.h>

#include <thread>

#include <cal3d/corebone.h>
#include <cal3d/coremodel.h>
#include <cal3d/coreskeleton.h>

#include "CalFiles.h"
#include "animation/KorvanCal.h"
#include "models/ModelsFixture.h"
#include "render/RenderVertexBuffer.h"

namespace
{
// Each test runs against a pool of its own and a disc folder holding one skeleton and two
// animations, so the entry and reference counts start from nothing and can be checked as exact
// numbers.
class KorvanCalTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be asked for before the disc and the managers are used.
        ModelsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The pool has to exist before a model reads a line, and TearDown destroys it while the
        // base fixture's managers are still there.
        CALRESOURCESPOOL::Create();
        g_SHADERManager->CreateDefaultShader();
        Write("data/art/man/man.csf", SkeletonFile(1000, 2));
        // The 40 keys and the 2 s are what ConfigurationLines counts on when it turns a frame
        // number into a time.
        Write("data/art/man/walk.caf",
              AnimationFile(1001, 2, {{0, 0, 0, 0}, {2, 0, 4, 0}}, 2.0f, {Keys(40, 2.0f), Keys(40, 2.0f)}));
        Write("data/art/man/wave.caf", AnimationFile(1000, 0, {}, 1.0f, {Keys(2, 1.0f)}));
    }
    void TearDown() override
    {
        CALRESOURCESPOOL::Destroy();
        ModelsTest::TearDown();
    }

    // Spreads the keys evenly with the first at 0 and the last at the full duration: Keys(2, 1.0f)
    // gives 0 and 1. The count must be at least 2, as one key would divide zero by zero.
    static std::vector<TESTKEY> Keys(int count, float duration)
    {
        std::vector<TESTKEY> keys;
        for (int i = 0; i < count; ++i)
            keys.push_back({duration * static_cast<float>(i) / static_cast<float>(count - 1), 0, 0, 0});
        return keys;
    }

    // One model's lines, as the configuration reader hands them over.
    static bool ReadMan(CALMODELDATA& data, const char* name)
    {
        // The order matters: Begin makes the core model the lines fill, and the chain stops at the
        // first line refused. The wave's path climbs out of the folder and back, so it must fold
        // to data/art/man/wave.caf to be found under that name in the pool.
        return data.Begin(name) && data.ReadLine("skeleton", "man.csf", "data/art/man/", "man.txt") &&
               data.ReadLine("animation", "walk:walk.caf", "data/art/man/", "man.txt") &&
               data.ReadLine("animation", "wave:../man/wave.caf:1", "data/art/man/", "man.txt");
    }
};

TEST_F(KorvanCalTest, TwoLoaderThreadsShareOneEntryPerFileWithTwoReferencesPerModel)
{
    CALMODELDATA first, second;
    // Each thread writes only its own element and its own model, so the pool is what they share.
    // The results are read after both joins.
    bool loaded[2] = {false, false};
    std::thread a([&] { loaded[0] = ReadMan(first, "first"); });
    std::thread b([&] { loaded[1] = ReadMan(second, "second"); });
    a.join();
    b.join();
    ASSERT_TRUE(loaded[0] && loaded[1]);

    // One skeleton and two animations, although six loads were asked for.
    ASSERT_EQ(CalResourcesPool->GetEntryCount(), 3);
    EXPECT_EQ(first.GetCoreModel()->getCoreSkeleton(), second.GetCoreModel()->getCoreSkeleton());
    EXPECT_EQ(first.GetCoreModel()->getCoreAnimation(1), second.GetCoreModel()->getCoreAnimation(1));
    // Two models with two references each make 4.
    for (const char* path : {"data/art/man/man.csf", "data/art/man/walk.caf", "data/art/man/wave.caf"})
        EXPECT_EQ(CalResourcesPool->GetRefCount(path), 4) << path;

    // The first model gives back its two references per file, 4 down to 2, so the entries stay and
    // the second model can still look up its animations.
    first.Destroy();
    EXPECT_EQ(CalResourcesPool->GetEntryCount(), 3);
    EXPECT_EQ(CalResourcesPool->GetRefCount("data/art/man/walk.caf"), 2);
    EXPECT_EQ(second.GetAnimationId("wave"), 1);

    second.Destroy();
    EXPECT_EQ(CalResourcesPool->GetEntryCount(), 0);
}

TEST_F(KorvanCalTest, WithoutSharingEveryModelLoadsItsOwnCopy)
{
    g_calUseResourcesPool = false;
    CALMODELDATA first, second;
    bool loaded = ReadMan(first, "first") && ReadMan(second, "second");
    // Set back before the assertion: a failed ASSERT leaves the test at once and would keep
    // sharing off for the tests that follow.
    g_calUseResourcesPool = true;
    ASSERT_TRUE(loaded);
    EXPECT_NE(first.GetCoreModel()->getCoreAnimation(0), second.GetCoreModel()->getCoreAnimation(0));
    // Two models of three files each, with the same path entered once per model.
    EXPECT_EQ(CalResourcesPool->GetEntryCount(), 6);
    // Entries with equal names now stand side by side, so a release has to take this model's own
    // three and leave the other three. It also has to work with the flag switched on again since
    // the load.
    first.Destroy();
    EXPECT_EQ(CalResourcesPool->GetEntryCount(), 3);
    second.Destroy();
    EXPECT_EQ(CalResourcesPool->GetEntryCount(), 0);
}

TEST_F(KorvanCalTest, PrecachedAnimationsAndThePoolsLeftovers)
{
    // Parent ids by bone: bone 0 is the root, bone 1 hangs from it and bone 2 from bone 1.
    const int parents[3] = {-1, 0, 1};
    // Given no model, the call makes one, with a skeleton built from the parent list instead of a
    // file.
    CalCoreModel* model = CalLoadAnimation(nullptr, "data/art/man/wave.caf", parents, 3);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->getCoreSkeleton(), nullptr);
    EXPECT_EQ(model->getCoreSkeleton()->getCoreBone(2)->getParentId(), 1);
    // Given a model, the call adds the animation to it and returns the same pointer; the parent
    // list isn't needed any more. The animations are named by their whole path here, not by a
    // short name.
    EXPECT_EQ(CalLoadAnimation(model, "data/art/man/walk.caf", nullptr, 0), model);
    EXPECT_EQ(model->getCoreAnimationCount(), 2);
    EXPECT_EQ(model->getCoreAnimationId("data/art/man/walk.caf"), 1);
    // The two animations and the skeleton made from the parents.
    EXPECT_EQ(CalResourcesPool->GetEntryCount(), 3);
    CalUnloadAnimations(model);
    EXPECT_EQ(CalResourcesPool->GetEntryCount(), 0);

    // What is still entered when the pool goes is named and deleted.
    ASSERT_NE(CalResourcesPool->AcquireSkeleton("data/art/man/man.csf"), nullptr);
    // TearDown calls Destroy a second time after this, so Destroy has to accept that the pool is
    // already gone.
    CALRESOURCESPOOL::Destroy();
    EXPECT_EQ(CountLogged("Calling resources pool destructor but there's still 1 resources in the pool"), 1);
    EXPECT_EQ(CountLogged("   -> Deleting resource data/art/man/man.csf"), 1);
    EXPECT_EQ(CalResourcesPool, nullptr);
}

TEST_F(KorvanCalTest, ConfigurationLines)
{
    CALMODELDATA data;
    ASSERT_TRUE(data.Begin("man"));
    // Both start at -1, a value neither result should have, so the checks below show that ReadLine
    // wrote them.
    int id = -1, flag = -1;
    ASSERT_TRUE(data.ReadLine("skeleton", "man.csf", "data/art/man/", "man.txt"));
    // A second skeleton line is accepted and changes nothing.
    CalCoreSkeleton* skeleton = data.GetCoreModel()->getCoreSkeleton();
    // No other.csf was written to the disc, so this line would fail if it tried to load the file.
    EXPECT_TRUE(data.ReadLine("skeleton", "other.csf", "data/art/man/", "man.txt"));
    EXPECT_EQ(data.GetCoreModel()->getCoreSkeleton(), skeleton);

    // An OnEnd key before its animation line: logged, no effect.
    CALTIMELINEKEY key;
    // Starts true so that the false below must come from the call. The return value says the line
    // was understood, while this flag says whether a key came out of it.
    bool made = true;
    EXPECT_TRUE(data.ReadTimelineKey("OnEnd", "walk PlaySound(1)", "man.txt", key, &made));
    EXPECT_FALSE(made);
    EXPECT_EQ(CountLogged("Cannot set OnEnd key because animation doesn't exist (yet): walk"), 1);

    ASSERT_TRUE(data.ReadLine("animation", "walk:walk.caf", "data/art/man/", "man.txt", &id, &flag));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(flag, 0);
    // The optional third part of the line comes back as the flag; the walk line has none and gives
    // 0.
    ASSERT_TRUE(data.ReadLine("animation", "wave:wave.caf:1", "data/art/man/", "man.txt", &id, &flag));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(data.GetAnimationId("wave"), 1);
    // This lookup goes by the file's path, the one above by the name before the colon.
    EXPECT_EQ(data._GetAnimationId("data/art/man/wave.caf"), 1);
    EXPECT_STREQ(data.GetAnimName(0), "walk");
    EXPECT_EQ(data.GetAnimsCount(), 2);
    EXPECT_EQ(data.GetAnimationId("run"), -1);

    // Frame 10 of a 2 s animation whose root track has 40 keyframes: 2 / 40 * 10.
    ASSERT_TRUE(data.ReadTimelineKey("OnFrame", "walk 10 Step()", "man.txt", key, &made));
    ASSERT_TRUE(made);
    EXPECT_FLOAT_EQ(key.m_time, 0.5f);
    EXPECT_EQ(key.m_script, "Step()");
    // Here the number is a time in seconds, not a frame, and the script is the whole rest of the
    // line, spaces included.
    ASSERT_TRUE(data.ReadTimelineKey("run", "wave 0.25 Wave(2, 3)", "man.txt", key, &made));
    EXPECT_EQ(key.m_kind, 0);
    EXPECT_FLOAT_EQ(key.m_time, 0.25f);
    EXPECT_EQ(key.m_script, "Wave(2, 3)");
    struct
    {
        const char* key;
        int kind;
    } kinds[] = {{"OnEnd", 2},  {"endrun", 3}, {"OnExit", 3},      {"OnAbort", 4},
                 {"OnStop", 5}, {"OnLoop", 6}, {"OnFirstLoop", 7}, {"OnStart", 8}};
    for (const auto& k : kinds)
    {
        ASSERT_TRUE(data.ReadTimelineKey(k.key, "wave Done()", "man.txt", key, &made));
        EXPECT_EQ(key.m_kind, k.kind) << k.key;
        EXPECT_EQ(key.m_animationId, 1);
    }
    // False means the word is no timeline key at all; ReadLine, by contrast, answers true to a
    // word it has no use for, such as scale.
    EXPECT_FALSE(data.ReadTimelineKey("include", "x.txt", "man.txt", key, &made));
    EXPECT_TRUE(data.ReadLine("scale", "2", "data/art/man/", "man.txt"));

    // Paths as the configuration reader gives them, with '\\', climbing back into the folder: the entry is
    // the folded path, matched exactly.
    int back = -1, again = -1;
    ASSERT_TRUE(data.ReadLine("animation", "back:..\\man\\walk.caf", "data\\art\\man\\", "man.txt", &back));
    ASSERT_TRUE(data.ReadLine("animation", "again:walk.caf", "data\\art\\man\\", "man.txt", &again));
    EXPECT_EQ(data.GetCoreModel()->getCoreAnimation(back), data.GetCoreModel()->getCoreAnimation(again));
    // Two lines with two references each. The walk loaded earlier with '/' has an entry of its own
    // and adds nothing to this count.
    EXPECT_EQ(CalResourcesPool->GetRefCount("data\\art\\man\\walk.caf"), 4);

    // Refused: a missing file, and a path that climbs out of the disc.
    EXPECT_FALSE(data.ReadLine("animation", "run:run.caf", "data/art/man/", "man.txt"));
    // The folder is three levels deep, so the fourth ".." climbs above the disc's root.
    EXPECT_FALSE(data.ReadLine("animation", "up:../../../../walk.caf", "data/art/man/", "man.txt"));
}

TEST_F(KorvanCalTest, ASkeletonFromADescription)
{
    // Description bone 0 is the child of description bone 1, the root; the order makes the root first.
    CALSKELETONBONE bones[2];
    bones[0].m_parent = 1;
    bones[0].m_localTranslation[2] = 0.5f;
    bones[0].m_bindTranslation[0] = 2.0f;
    bones[1].m_localTranslation[1] = 1.0f;
    _SKELETON description;
    description.m_boneCount = 2;
    description.m_bones = bones;
    CALMODELDATA data;
    // The map gives each description bone its core id (bone 1 becomes 0, bone 0 becomes 1), the
    // order lists description bones with parents first, and the names go by description index.
    ASSERT_TRUE(data.SetBones(description, {{1, 0}, {0, 1}}, {1, 0}, {"arm", "root"}));
    CalCoreSkeleton* skeleton = data.GetCoreModel()->getCoreSkeleton();
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->getVectorCoreBone().size(), 2u);
    CalCoreBone* root = skeleton->getCoreBone(0);
    CalCoreBone* arm = skeleton->getCoreBone(1);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getParentId(), -1);
    EXPECT_EQ(arm->getParentId(), 0);
    EXPECT_EQ(root->getListChildId(), std::list<int>{1});
    // The root's (0, 1, 0) a quarter turn about x the library's way (conj(q) v q): (0, 0, -1).
    EXPECT_NEAR(root->getTranslation().y, 0.0f, 1e-5f);
    EXPECT_NEAR(root->getTranslation().z, -1.0f, 1e-5f);
    // Only the root's translation is turned; the child keeps its own (0, 0, 0.5).
    EXPECT_FLOAT_EQ(arm->getTranslation().z, 0.5f);
    // The bone-space translation undoes the bind placement: bound at x = 2, it is -2.
    EXPECT_FLOAT_EQ(arm->getTranslationBoneSpace().x, -2.0f);
    // A skeleton built without a file is entered in the pool too, so Destroy releases it as it
    // does a loaded one.
    ASSERT_EQ(CalResourcesPool->GetEntryCount(), 1);
    EXPECT_EQ(CalResourcesPool->GetEntry(0).m_name, "");
    data.Destroy();
    EXPECT_EQ(CalResourcesPool->GetEntryCount(), 0);

    // An order out of range, a parent without a core id, a name too long: nothing is built.
    EXPECT_FALSE(data.SetBones(description, {{1, 0}, {0, 1}}, {2, 0}, {"arm", "root"}));
    EXPECT_FALSE(data.SetBones(description, {{0, 1}}, {1, 0}, {"arm", "root"}));
    EXPECT_FALSE(data.SetBones(description, {{1, 0}, {0, 1}}, {1, 0}, {"arm", std::string(31, 'r')}));
    EXPECT_EQ(data.GetCoreModel(), nullptr);
    EXPECT_EQ(CalResourcesPool->GetEntryCount(), 0);
}

TEST_F(KorvanCalTest, WithoutACoreModelTheQueriesAnswerTheNeutralValues)
{
    CALMODELDATA data;
    // Without Begin there is no core model to fill, so a line that needs one fails, while an
    // unused word is still accepted.
    EXPECT_FALSE(data.ReadLine("skeleton", "man.csf", "data/art/man/", "man.txt"));
    EXPECT_TRUE(data.ReadLine("scale", "2", "data/art/man/", "man.txt"));
    EXPECT_EQ(data.GetAnimationId("walk"), -1);
    EXPECT_EQ(data.GetAnimsCount(), 0);
    EXPECT_EQ(data.GetAnimName(0), nullptr);
    EXPECT_EQ(CountLogged("BONEDMODELCALMASTER::GetAnimId - No m_calCoreModel"), 1);
}

TEST_F(KorvanCalTest, ABadSkeletonFailsTheLineAndLeavesNoEntry)
{
    // Differs from the good skeleton of SetUp only in its first argument, 1011 instead of 1000.
    Write("data/art/man/bad.csf", SkeletonFile(1011, 2));
    CALMODELDATA data;
    ASSERT_TRUE(data.Begin("bad"));
    EXPECT_FALSE(data.ReadLine("skeleton", "bad.csf", "data/art/man/", "man.txt"));
    EXPECT_FALSE(data.ReadLine("skeleton", "missing.csf", "data/art/man/", "man.txt"));
    EXPECT_EQ(CountLogged("Could not load skeleton:data/art/man/bad.csf"), 1);
    EXPECT_EQ(CalResourcesPool->GetEntryCount(), 0);
}

TEST_F(KorvanCalTest, ConsoleMeshesOfBothLayouts)
{
    for (bool magic : {true, false})
    {
        std::string file = MeshFile(magic, 1, 2);
        CALCONSOLEMESH mesh;
        ASSERT_TRUE(LoadConsoleMesh(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "man", mesh))
            << magic;
        EXPECT_EQ(mesh.m_submeshCount, 1);
        EXPECT_EQ(mesh.m_vertexCount, 3);
        EXPECT_EQ(mesh.m_vertexFormat, RVFLighted3D);
        EXPECT_EQ(mesh.m_faceOffsets, (std::vector<uint32_t>{0, 32}));
        // Each vertex has a count and then that many pairs of bone and weight: vertex 0 has none,
        // vertex 1 has bone 0 at weight 1, vertex 2 has bones 0 and 1 at 0.5 each.
        EXPECT_EQ(mesh.m_influences, (std::vector<float>{0, 1, 0, 1, 2, 0, 0.5f, 1, 0.5f}));
        // The highest bone used is 1, so two bones are enough and one is not.
        EXPECT_TRUE(ConsoleMeshBonesFit(mesh, 2));
        EXPECT_FALSE(ConsoleMeshBonesFit(mesh, 1));
        // The vertex data as the file has it, big-endian, positions then normals then coordinates.
        RenderVertexBuffer* vertices = g_renderer->GetVertexBuffer(mesh.m_vertexBuffer);
        ASSERT_NE(vertices, nullptr);
        // The two layouts differ in header length, and the vertex data follows the header
        // directly.
        const size_t start = magic ? 28 : 16;
        const auto* stored = static_cast<const char*>(vertices->Lock(0, 0, false));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(std::string(stored, 24 * 3 + 8 * 3), file.substr(start, 24 * 3 + 8 * 3));
        vertices->Unlock();
        // The shadow lists hold the position indices only, read from the file or made from the face lists.
        EXPECT_EQ(mesh.m_hasShadowData, magic);
        ASSERT_EQ(mesh.m_shadowFaceOffsets.size(), 2u);
        EXPECT_EQ(mesh.m_shadowFaceOffsets[1], 32u);
        RenderFaceBuffer* shadows = g_renderer->GetFaceBuffer(mesh.m_shadowFaceBuffer);
        ASSERT_NE(shadows, nullptr);
        const auto* shadow = static_cast<const char*>(shadows->Lock(0, 0, false));
        ASSERT_NE(shadow, nullptr);
        // The length is given because the bytes contain zeros, at which a plain C string would
        // end.
        EXPECT_EQ(std::string(shadow, 6), std::string("\x90\x00\x03\x00\x01\x02", 6)) << magic;
        shadows->Unlock();
        DestroyConsoleMesh(mesh);
    }
    std::string two = MeshFile(true, 2, 2);
    CALCONSOLEMESH mesh;
    ASSERT_TRUE(LoadConsoleMesh(reinterpret_cast<const uint8_t*>(two.data()), two.size(), "two", mesh));
    EXPECT_EQ(mesh.m_vertexFormat, RVFPosNormalTex2);
    DestroyConsoleMesh(mesh);
}

TEST_F(KorvanCalTest, DamagedConsoleMeshesAreRefused)
{
    std::string good = MeshFile(true, 1, 2);
    auto refused = [](const std::string& file)
    {
        // The copy is exactly as long as the file, with no terminating zero behind it as in the
        // string.
        std::vector<uint8_t> bytes(file.begin(), file.end());
        CALCONSOLEMESH mesh;
        bool loaded = LoadConsoleMesh(bytes.data(), bytes.size(), "damaged", mesh);
        // A refused load may leave the mesh partly filled, so destroying it has to work in that
        // state too.
        DestroyConsoleMesh(mesh);
        return !loaded;
    };
    // Every shorter length must be refused, so each read has to be checked against the size,
    // wherever the file is cut.
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_TRUE(refused(good.substr(0, size))) << size;

    auto patched = [&](size_t at, uint32_t word)
    {
        std::string file = good;
        // Writes the word big-endian as the file has it, the highest byte first.
        for (int i = 0; i < 4; ++i)
            file[at + static_cast<size_t>(i)] = static_cast<char>(word >> (24 - 8 * i));
        return file;
    };
    // The influence block starts at 28 + 72 + 24 = 124 with its size in bytes; its nine floats
    // follow, which puts the face offsets at 124 + 4 + 36 = 164.
    const size_t influence = 28 + 24 * 3 + 8 * 3;
    const size_t offsets = influence + 4 + 36;
    EXPECT_TRUE(refused(patched(12, 0xFFFFFFFFu))); // submeshes
    // At 24 and 8 bytes a vertex, this count makes both sizes wrap to 0 in 32 bits, so a check on
    // the wrapped product would pass.
    EXPECT_TRUE(refused(patched(16, 0x40000000u))); // vertices
    EXPECT_TRUE(refused(patched(24, 0xFFFFFFF0u))); // texture coordinates
    // A multiple of 4, so the whole-floats rule doesn't catch it; added to a position in 32 bits
    // it wraps to a small number.
    EXPECT_TRUE(refused(patched(influence, 0xFFFFFFFCu)));
    EXPECT_TRUE(refused(patched(influence, 35)));              // not whole floats
    // The word is 10.0 as a float: ten influences would need 21 floats where the block has nine.
    EXPECT_TRUE(refused(patched(influence + 4, 0x41200000u))); // vertex 0 with 10 influences
    EXPECT_TRUE(refused(patched(offsets, 33)));                // falling offsets
    EXPECT_TRUE(refused(patched(offsets + 4, 0x7FFFFFFFu)));
    // Past the two face offsets (8 bytes), the face list (32) and the first shadow offset (4) lies
    // the second shadow offset.
    EXPECT_TRUE(refused(patched(offsets + 8 + 32 + 4, 0x10000u))); // shadow data past the end

    CountLogged("");
    EXPECT_TRUE(refused(patched(20, 3)));
    EXPECT_EQ(
        CountLogged("Mesh = damaged Format not supported SubMeshes=1 NumVertexes=3 NumTextureCoordinates=3 "
                    "NumUvs=3"),
        1);
}

TEST_F(KorvanCalTest, TheMeshLineReadsTheConsoleFileOnce)
{
    // The mesh line names man.cmf, but the file read is the one with a "w" added to that name.
    Write("data/art/man/man.cmfw", MeshFile(true, 1, 2));
    // Three texture-coordinate sets: refused (and the file's loader freed).
    std::string three = MeshFile(true, 1, 2);
    // Byte 23 is the low byte of the big-endian word at 20, the number of texture-coordinate sets.
    three[23] = 3;
    Write("data/art/man/three.cmfw", three);
    CALMODELDATA data;
    ASSERT_TRUE(data.Begin("man"));
    EXPECT_FALSE(data.ReadLine("mesh", "missing.cmf", "data/art/man/", "man.txt"));
    EXPECT_FALSE(data.ReadLine("mesh", "three.cmf", "data/art/man/", "man.txt"));
    EXPECT_EQ(CountLogged("Format not supported SubMeshes=1 NumVertexes=3 NumTextureCoordinates=3"), 1);
    // The two refusals above must leave the model without a mesh, or this line would count as a
    // second one.
    ASSERT_TRUE(data.ReadLine("mesh", "man.cmf", "data/art/man/", "man.txt"));
    // The first mesh is kept: the line is accepted and logged without a file of that name on the
    // disc.
    EXPECT_TRUE(data.ReadLine("mesh", "other.cmf", "data/art/man/", "man.txt"));
    EXPECT_EQ(CountLogged("Already loaded mesh for man."), 1);
    EXPECT_EQ(data.GetMesh().m_vertexCount, 3);
}

TEST_F(KorvanCalTest, MaterialLists)
{
    NewShader("skin");
    // Materials are numbered by line from 0, and reading stops at "endmats", so the fourth line
    // makes neither a material nor a shader.
    Write("data/art/man/man.mat.txt", "skin\nnewcloth\nendmats\nignored\n");
    std::map<int, SHADERINFO> materials;
    ASSERT_TRUE(LoadMaterialList("data/art/man/man.txt", materials));
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0].m_shader, g_SHADERManager->GetMaster("skin")->GetIndexId());
    // An unknown name becomes a multi-layer shader of its own.
    auto* made = static_cast<SHADERMASTER*>(g_SHADERManager->GetMaster("newcloth"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(materials[1].m_shader, made->GetIndexId());
    EXPECT_EQ(made->GetType(), ST_MULTILAYER);
    // The list holds one reference to the shader it made, and ReleaseMaterials gives it back.
    EXPECT_EQ(made->GetRefCount(), 1);
    ReleaseMaterials(materials);
    EXPECT_EQ(made->GetRefCount(), 0);

    // Without "endmats" every line is a material; without a list material 0 is "default".
    Write("data/art/man/all.mat.txt", "skin\nskin\nskin");
    ASSERT_TRUE(LoadMaterialList("data/art/man/all.txt", materials));
    EXPECT_EQ(materials.size(), 3u);
    ReleaseMaterials(materials);
    // A missing list is logged but is no failure. The same map is used again, so the three earlier
    // materials must be gone for the count to be 1.
    ASSERT_TRUE(LoadMaterialList("data/art/man/none.txt", materials));
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0].m_shader, g_SHADERManager->GetMaster("default")->GetIndexId());
    EXPECT_EQ(CountLogged("Could not load shader file for cal model:data/art/man/none.mat.txt"), 1);
    ReleaseMaterials(materials);
}
} // namespace
