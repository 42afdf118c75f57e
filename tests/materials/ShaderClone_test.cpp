// Copying a shader's attributes from another and listing the image files it draws with.
#include "ShaderFixture.h"

namespace
{
// Sets attributes on one shader master, has another copy them with DoCloneAttributes, and reads
// the copy back through the getters; the last test collects image names with
// FindObjectDependencies. Targets are given other values before the copy, so leftovers show as
// well as omissions. The dependency checks compare the whole set, so an extra file fails just as a
// missing one does.
TEST_F(ShaderTest, CloningCopiesTheRenderStateAndTheSourcesGroupThroughTheSetters)
{
    SHADERMASTER* source = NewShader("src");
    source->SetType(ST_MULTILAYER);
    source->SetLighting(false);
    source->SetGridRows(3);
    source->SetDiffuseAlpha(128);
    source->SetEmissiveColor(RGBCOLOR(1, 2, 3));
    source->SetMultilayerDiffuse("rock");
    source->SetMultilayerEmissiveFlipX(5);
    source->SetMultilayerUVSpeed(VECTOR2(0.5f, 0.25f));
    source->SetMultilayerLightMapAlpha("la");
    source->SetLayersOpacityName(1, "op");

    SHADERMASTER* target = NewShader("dst");
    target->SetLayersDiffuseName(0, "old");
    ASSERT_TRUE(target->DoCloneAttributes(source));
    EXPECT_EQ(target->GetType(), ST_MULTILAYER);
    EXPECT_FALSE(target->GetLighting());
    EXPECT_EQ(target->GetGridRows(), 3);
    EXPECT_STREQ(target->GetMultilayerDiffuse().S(), "rock");
    EXPECT_EQ(target->GetMultilayerEmissiveFlipX(), 5);
    EXPECT_EQ(target->GetMultilayerUVSpeed().y, 0.25f);
    EXPECT_STREQ(target->GetMultilayerLightMapAlpha().S(), "la");
    EXPECT_STREQ(target->GetLayersOpacityName(1).S(), "op");
    // Packed as red, green, blue, alpha: the untouched white gives FFFFFF and the diffuse alpha
    // 128 gives the final 80.
    EXPECT_EQ(target->GetGXMaterialColor(), 0xFFFFFF80u) << "colour copies made by the setters";
    EXPECT_FALSE(target->IsEmissiveBlack());
    // Values, not storage.
    source->SetMultilayerDiffuse("sand");
    EXPECT_STREQ(target->GetMultilayerDiffuse().S(), "rock");
}

TEST_F(ShaderTest, CloningLeavesTheTargetWithExactlyTheSourcesArrays)
{
    SHADERMASTER* source = NewShader("src");
    source->SetType(ST_SPECIAL);
    for (unsigned long i = 0; i < 3; ++i)
        source->SetSpecialDiffuseName(i, i == 1 ? "b" : "a");
    // Writing index 1 with nothing at index 0 makes two option entries, counted apart from the
    // three diffuse names.
    source->SetSpecialMipMaps(1, 7);
    SHADERMASTER* target = NewShader("dst");
    target->SetType(ST_SPECIAL);
    for (unsigned long i = 0; i < 5; ++i)
        target->SetSpecialDiffuseName(i, "x");
    target->SetSpecialOpacityName(6, "x");
    ASSERT_TRUE(target->DoCloneAttributes(source));
    // The target held five names, so a copy that only overwrote matching indices would still count
    // five.
    EXPECT_EQ(target->GetSpecialDiffuseNameCount(), 3u);
    EXPECT_STREQ(target->GetSpecialDiffuseName(1).S(), "b");
    EXPECT_STREQ(target->GetSpecialDiffuseName(2).S(), "a");
    EXPECT_EQ(target->GetSpecialOptionCount(), 2u);
    EXPECT_EQ(target->GetSpecialMipMaps(1), 7);

    // Composite: both layers whatever Layers says, with the grid pairs of layer 0.
    SHADERMASTER* composite = NewShader("c");
    composite->SetLayersDiffuseName(1, "second");
    composite->SetFlipX(0, 4);
    // The target is still ST_SPECIAL with filled arrays here, so this copy must also empty them:
    // the source has none.
    ASSERT_TRUE(target->DoCloneAttributes(composite));
    EXPECT_EQ(target->GetType(), ST_COMPOSITE);
    EXPECT_EQ(target->GetSpecialOptionCount(), 0u);
    EXPECT_STREQ(target->GetLayersDiffuseName(1).S(), "second");
    EXPECT_EQ(target->GetGridCols(), 4);
}

TEST_F(ShaderTest, CloningFromAnotherKindChangesNothing)
{
    TEXTUREMASTER* texture = NewColorTexture("t", RGBCOLOR(1, 1, 1));
    SHADERMASTER* target = NewShader("dst");
    // A new shader is ST_COMPOSITE, so a refused copy that had already reset the type would be
    // noticed.
    target->SetType(ST_MULTILAYER);
    target->SetMultilayerDiffuse("keep");
    EXPECT_FALSE(target->DoCloneAttributes(texture));
    EXPECT_EQ(target->GetType(), ST_MULTILAYER);
    EXPECT_STREQ(target->GetMultilayerDiffuse().S(), "keep");
}

TEST_F(ShaderTest, DependenciesListTheDrawnNamesOnce)
{
    std::set<std::string> files;
    SHADERMASTER* one = NewShader("one");
    one->SetLayersDiffuseName(0, "wall.tpl");
    one->SetLayersOpacityName(0, "wall_a.tpl");
    // Layers is still 1, so layer 1 is not drawn and its name must stay out of the set.
    one->SetLayersDiffuseName(1, "unused.tpl");
    one->SetLayersRenderToTexture(0, "rt");
    one->FindObjectDependencies(0, nullptr, &files);
    EXPECT_EQ(files, (std::set<std::string>{"data\\art\\wall.tpl", "data\\art\\wall_a.tpl"}));

    SHADERMASTER* two = NewShader("two");
    two->SetLayers(2);
    two->SetLayersDiffuseName(0, "same");
    two->SetLayersDiffuseName(1, "same");
    // The call adds to the set it is given, so names from the previous shader would spoil the
    // exact comparison.
    files.clear();
    two->FindObjectDependencies(0, nullptr, &files);
    EXPECT_EQ(files, (std::set<std::string>{"data\\art\\same"}));

    SHADERMASTER* multi = NewShader("m");
    multi->SetType(ST_MULTILAYER);
    multi->SetMultilayerDiffuse("c:\\abs.tpl");
    multi->SetMultilayerEnvTexture("sub\\sky.tpl");
    multi->SetMultilayerNormalTexture("n.tpl");
    multi->SetMultilayerDiffuse2("d2.tpl");
    files.clear();
    multi->FindObjectDependencies(0, nullptr, &files);
    // Only the relative environment name is listed, with its subfolder kept. The absolute path,
    // the normal texture and the second diffuse name are left out.
    EXPECT_EQ(files, (std::set<std::string>{"data\\art\\sub\\sky.tpl"}));

    SHADERMASTER* empty = NewShader("e");
    empty->SetType(ST_HIGHLEVEL);
    files.clear();
    empty->FindObjectDependencies(0, nullptr, &files);
    // Unset names add nothing, not even the bare "data\\art\\" prefix.
    EXPECT_TRUE(files.empty());
}
} // namespace
