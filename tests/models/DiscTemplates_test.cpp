// The sample disc's decal and mesh-decal templates read through the attribute tables: a screen decal, a
// flip-book and a world decal over the disc's shaders, and a rippling mesh decal.
#include "ModelsFixture.h"

#include <fstream>
#include <sstream>

namespace
{
// Copies the sample disc's shader, decal and mesh-decal templates into the test's own data folder,
// loads them through the three managers and compares the masters found by name with the expected
// attributes. It then steps one copy of the flip-book and one of the ripple, so the loaded values
// are also seen at work. The shaders load first, and the decal masters are checked against them by
// id or by name.
std::string ReadRepositoryFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A file that did not open yields no characters and no exception, so the caller gets an empty
    // string and has to test for it.
    text << in.rdbuf();
    return text.str();
}

TEST_F(ModelsTest, TheSampleDiscsDecalTemplatesLoad)
{
    // Tests run in tests/models.
    for (const char* name : {"shader", "decal", "meshdecal"})
    {
        const std::string path = std::string("../../disc/data/templates/") + name + ".kxr";
        const std::string text = ReadRepositoryFile(path.c_str());
        ASSERT_FALSE(text.empty()) << path;
        Write(std::string("data/templates/") + name + ".kxr", text);
    }
    ASSERT_TRUE(g_SHADERManager->LoadDefaultMasters(false));
    ASSERT_TRUE(g_DECALManager->LoadDefaultMasters(false));
    ASSERT_TRUE(g_MESHDECALManager->LoadDefaultMasters(false));

    // The cast is unchecked and keeps a null result null, so a name needs its null test before its
    // first use.
    auto decal = [](const char* name) { return static_cast<DECALMASTER*>(g_DECALManager->FindMaster(name)); };
    ASSERT_NE(decal("hud/checker"), nullptr);
    EXPECT_EQ(decal("hud/checker")->GetShaderId(), g_SHADERManager->FindMaster("ui/checker")->GetSafeId());
    DECALMASTER* frames = decal("hud/frames");
    ASSERT_NE(frames, nullptr);
    EXPECT_STREQ(frames->GetShader().S(), "ui/framecells");
    EXPECT_FLOAT_EQ(frames->GetAnimLen(), 2.0f);
    EXPECT_EQ(frames->GetLastFrame(), 3);
    EXPECT_TRUE(frames->GetLoop());
    ASSERT_NE(decal("world/moon"), nullptr);
    EXPECT_STREQ(decal("world/moon")->GetShader().S(), "moon");

    MESHDECALMASTER* ripple = static_cast<MESHDECALMASTER*>(g_MESHDECALManager->FindMaster("world/ripple"));
    ASSERT_NE(ripple, nullptr);
    EXPECT_STREQ(ripple->GetShader().S(), "ui/stripes");
    EXPECT_EQ(ripple->GetMeshDecalSize(), SIZE_16x16);
    EXPECT_EQ(ripple->GetBorderMode(), BORDERMODE_FIXED);
    EXPECT_TRUE(ripple->GetWave1Active());
    EXPECT_FLOAT_EQ(ripple->GetWave1Speed().x, 180.0f);

    // The flip-book plays its four cells over two seconds, and the ripple moves its inner points.
    DECALRESOURCE* copy = NewDecal("hud/frames");
    ASSERT_NE(copy, nullptr);
    copy->Activate(true);
    std::vector<int> cells;
    for (int i = 0; i < 5; ++i)
    {
        StepFrame(0.5f);
        cells.push_back(copy->GetDecalOrder());
    }
    EXPECT_EQ(cells, (std::vector<int>{0, 1, 2, 3, 3}));
    MESHDECALRESOURCE* rippling = NewMeshDecal("world/ripple");
    ASSERT_NE(rippling, nullptr);
    rippling->Activate(true);
    StepFrame(0.1f);
    // At rest, row 5 of 16 lies at 0.5 - 5/16 = 0.1875; row 0 is the top edge at 0.5.
    const VECTOR3 inner = rippling->GetVertices()[rippling->OwningVertex(3, 5)].m_position;
    EXPECT_NE(inner.y, 0.5f - 5.0f / 16.0f);
    const VECTOR3 edge = rippling->GetVertices()[rippling->OwningVertex(3, 0)].m_position;
    EXPECT_FLOAT_EQ(edge.y, 0.5f) << "the fixed border";
}
} // namespace
