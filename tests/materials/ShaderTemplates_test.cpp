// The sample disc's shader templates read through the attribute table: the textured, flip-book, shifting and
// MultiLayer materials that the game draws with, each naming textures of the disc's texture templates.
#include "ShaderFixture.h"

#include <fstream>
#include <sstream>

namespace
{
std::string ReadRepositoryFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ShaderTest, TheSampleDiscsShaderTemplatesLoad)
{
    // Tests run in tests/materials.
    const std::string shaders = ReadRepositoryFile("../../disc/data/templates/shader.kxr");
    const std::string textures = ReadRepositoryFile("../../disc/data/templates/texture.kxr");
    ASSERT_FALSE(shaders.empty());
    Write("data/templates/shader.kxr", shaders);
    ASSERT_TRUE(g_SHADERManager->LoadDefaultMasters(false));

    auto shader = [](const char* name)
    { return static_cast<SHADERMASTER*>(g_SHADERManager->FindMaster(name)); };
    SHADERMASTER* frames = shader("ui/frames");
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->GetLayersUVEffect(0), SLUV_FLIPBOOK);
    EXPECT_EQ(frames->GetGridCols(), 2);
    EXPECT_EQ(frames->GetGridRows(), 2);
    EXPECT_EQ(frames->GetFlipTime(0), 2.0f);
    SHADERMASTER* stripes = shader("ui/stripes");
    ASSERT_NE(stripes, nullptr);
    EXPECT_EQ(stripes->GetLayers(), 2);
    EXPECT_EQ(stripes->GetShifterSpeed(0).x, 0.5f);
    EXPECT_EQ(stripes->GetLayersBlend(1), SLB_ADD);
    SHADERMASTER* sky = shader("sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetType(), ST_MULTILAYER);
    EXPECT_STREQ(sky->GetMultilayerEmissiveMap().S(), "ui/glow");
    EXPECT_FALSE(sky->IsEmissiveBlack());
    SHADERMASTER* moon = shader("moon");
    ASSERT_NE(moon, nullptr);
    EXPECT_EQ(moon->GetGXMaterialColor(), 0xFFE6C8FFu);
    EXPECT_FALSE(moon->GetLighting());

    // Every texture a shader names is a texture template of the disc.
    std::set<std::string> files;
    for (const char* name : {"ui/checker", "ui/frames", "ui/stripes", "moon", "sky"})
    {
        ASSERT_NE(shader(name), nullptr) << name;
        shader(name)->FindObjectDependencies(0, nullptr, &files);
    }
    for (const std::string& file : files)
    {
        std::string texture = file.substr(std::string("data\\art\\").size());
        EXPECT_NE(textures.find("name=\"" + texture + "\""), std::string::npos) << texture;
    }
    EXPECT_EQ(files.size(), 6u);
}
} // namespace
