// The animation tool's figure: its source is what makefigure.py writes, and every file animtool.py makes from
// it reads back through the engine's readers with the counts, parents, flags and samples of the source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <cal3d/coremodel.h>
#include <cal3d/corebone.h>
#include <cal3d/coreskeleton.h>

#include "animation/KorvanCal.h"
#include "animation/cal/coreanimation.h"
#include "animation/cal/loader.h"
#include "models/ModelsFixture.h"

namespace
{
namespace fs = std::filesystem;

// Binary mode keeps every byte as it is, which the comparisons and the binary readers need. A file
// that can't be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class AnimToolTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before its directory is used.
        if (HasFatalFailure())
            return;
        CALRESOURCESPOOL::Create();
        m_out = m_top / "figure";
        const std::string tools = std::string(KORVAN_SOURCE_DIR) + "/tools/animtools/";
        const std::string command =
            "python3 " + tools + "animtool.py " + tools + "figure.json " + m_out.string();
        // The tool runs anew for each test, into that test's own directory. A result other than 0
        // is fatal, and then the test body doesn't run.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void TearDown() override
    {
        CALRESOURCESPOOL::Destroy();
        ModelsTest::TearDown();
    }
    fs::path m_out;
};

// The figure's source and the sample disc's greeter's are what their scripts write.
TEST_F(AnimToolTest, TheSourcesAreWhatTheirScriptsWrite)
{
    const std::string tools = std::string(KORVAN_SOURCE_DIR) + "/tools/animtools/";
    for (const char* name : {"figure", "greeter"})
    {
        const fs::path made = m_top / (std::string(name) + ".json");
        const std::string script = tools + "make" + name + ".py";
        ASSERT_EQ(std::system(("python3 " + script + " > " + made.string()).c_str()), 0) << name;
        // Compared byte for byte, so a change to a script needs its JSON file written again, and
        // an edit made to the JSON alone fails here.
        EXPECT_EQ(ReadAll(made), ReadAll(tools + name + ".json")) << name;
    }
}

TEST_F(AnimToolTest, EveryFileOfTheFigureReadsBack)
{
    std::string skeletonFile = ReadAll(m_out / "figure.csf");
    CalCoreSkeleton* skeleton =
        KorvanCal::CalLoader::loadCoreSkeleton(skeletonFile.data(), skeletonFile.size());
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->getVectorCoreBone().size(), 18u);
    // Parents are held as bone ids, so the expected parent's name is turned into its id first.
    EXPECT_EQ(skeleton->getCoreBone("chain_3")->getParentId(), skeleton->getCoreBoneId("chain_2"));
    EXPECT_EQ(skeleton->getVectorRootCoreBoneId(), std::vector<int>{0});
    // The bind pose: the hand at the shoulder (-0.25, 0, 1.75) less two arm bones of 0.3; bone space undoes
    // it.
    skeleton->calculateState();
    CalCoreBone* hand = skeleton->getCoreBone("hand_r");
    EXPECT_NEAR(hand->getTranslationAbsolute().x, -0.25f, 1e-5f);
    EXPECT_NEAR(hand->getTranslationAbsolute().z, 1.15f, 1e-5f);
    EXPECT_NEAR(hand->getTranslationBoneSpace().z, -1.15f, 1e-5f);
    // The test gives up its reference here; `hand` belongs to the skeleton and must not be used
    // after this line.
    cal3d::explicitDecRef(skeleton);

    struct
    {
        const char* name;
        float duration;
        // 0 stands for an animation without a table of translation deltas: the check below counts
        // a null table as 0 samples.
        size_t samples;
    } animations[] = {{"idle", 2.0f, 0}, {"walk", 1.0f, 5}, {"wave", 1.5f, 0}};
    for (const auto& a : animations)
    {
        std::string file = ReadAll(m_out / (std::string(a.name) + ".caf"));
        CalCoreAnimation* animation =
            KorvanCal::CalLoader::loadCoreAnimation(file.data(), file.size(), nullptr);
        ASSERT_NE(animation, nullptr) << a.name;
        EXPECT_FLOAT_EQ(animation->getDuration(), a.duration);
        const KorvanCal::TranslationDeltaTable* table =
            KorvanCal::CalCoreAnimation::GetTranslationDeltas(animation);
        EXPECT_EQ(table ? table->size() : 0u, a.samples) << a.name;
        // Pairs with the load above and comes after the last use of the animation and its table.
        KorvanCal::CalCoreAnimation::Release(animation);
    }

    std::string mesh = ReadAll(m_out / "figure.cmfw");
    CALCONSOLEMESH loaded;
    ASSERT_TRUE(
        LoadConsoleMesh(reinterpret_cast<const uint8_t*>(mesh.data()), mesh.size(), "figure", loaded));
    EXPECT_EQ(loaded.m_submeshCount, 2);
    EXPECT_EQ(loaded.m_vertexCount, 17 * 8);
    EXPECT_TRUE(loaded.m_hasShadowData);
    // 18 is the bone count checked on the skeleton above; the two must change together when the
    // figure gains or loses a bone.
    EXPECT_TRUE(ConsoleMeshBonesFit(loaded, 18));
    // The loaded mesh is given back by hand once the checks are done.
    DestroyConsoleMesh(loaded);
}

TEST_F(AnimToolTest, TheConfigurationBuildsTheModel)
{
    // The files go into the directory that ReadLine and Finish are given below, so the names in
    // the configuration are found there.
    for (const char* name :
         {"figure.csf", "figure.cmfw", "figure.mat.txt", "idle.caf", "walk.caf", "wave.caf"})
        Write(std::string("data/art/figure/") + name, ReadAll(m_out / name));
    CALMODELDATA data;
    ASSERT_TRUE(data.Begin("figure"));
    std::istringstream lines(ReadAll(m_out / "figure.txt"));
    std::string line;
    int keys = 0;
    while (std::getline(lines, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        // The separator is three characters long, blanks included, hence the +3 for the value.
        // This is stricter than it need be, but the text comes from the tool, which writes it that
        // way.
        size_t equals = line.find(" = ");
        ASSERT_NE(equals, std::string::npos) << line;
        std::string key = line.substr(0, equals), value = line.substr(equals + 3);
        CALTIMELINEKEY timeline;
        bool made = false;
        // Each line is offered as a timeline key first; true means the key was one of those, and
        // `made` tells whether its value could be used. Other lines go on to ReadLine.
        if (data.ReadTimelineKey(key.c_str(), value.c_str(), "figure.txt", timeline, &made))
        {
            EXPECT_TRUE(made) << line;
            // Adds 1 for each key made. The total is checked after the loop, so a configuration
            // without timeline keys can't pass unnoticed.
            keys += made;
            if (key == "OnFrame")
            {
                // Four steps of a ninth of a second, about 0.444.
                EXPECT_FLOAT_EQ(timeline.m_time, 1.0f / 9.0f * 4.0f);
            }
            continue;
        }
        ASSERT_TRUE(data.ReadLine(key.c_str(), value.c_str(), "data/art/figure/", "figure.txt")) << line;
    }
    EXPECT_EQ(keys, 2);
    // Finish comes after the last line, and the counts below are read from the finished model.
    ASSERT_TRUE(data.Finish("data/art/figure/figure.txt"));
    EXPECT_EQ(data.GetAnimsCount(), 3);
    // Ids start at 0, so the last of the three animations has id 2.
    EXPECT_EQ(data.GetAnimationId("wave"), 2);
    EXPECT_EQ(data.GetMaterials().size(), 2u);
    EXPECT_EQ(data.GetMesh().m_submeshCount, 2);
}
} // namespace
