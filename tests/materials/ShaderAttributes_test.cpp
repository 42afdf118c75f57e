// The shader master's attribute model: the table, defaults, the type groups and their switching, clamps and
// pairings, growing arrays, the ignored program names and the GX colour copies.
#include "ShaderFixture.h"

#include <cstring>

namespace
{
TEST_F(ShaderTest, TheTableHasTheRowsInOrderWithTheirCountsAndWords)
{
    // The table carries no length of its own, so its rows are counted up to the ATTTYPE_END row,
    // which is not counted itself.
    const ATTINFO* table = SHADERMASTER::_ATT_SHADERMASTER;
    int rows = 0;
    while (table[rows].m_type != ATTTYPE_END)
        ++rows;
    // An assertion, not an expectation: the samples below index up to row 109, and a shorter table
    // would be read past its end.
    ASSERT_EQ(rows, 110);
    struct ROW
    {
        int index;
        const char* name;
        int type;
        unsigned int count;
    };
    // Samples spread over the table, down to its last row. A row inserted or removed in the middle
    // shifts the ones after it, so the next sample fails even if the total is corrected.
    const ROW expected[] = {
        {0, "Lighting", ATTTYPE_BOOL, 1},
        {1, "Culling", ATTTYPE_ENUM, 1},
        {14, "DiffuseColor", ATTTYPE_RGB, 1},
        {21, "Type", ATTTYPE_ENUM, 1},
        {22, "Layers", ATTTYPE_INT, 1},
        {23, "LayersBlend", ATTTYPE_ENUM, 2},
        {33, "LayersDiffuseName", ATTTYPE_STRING, 2},
        {34, "MultilayerDiffuse", ATTTYPE_STRING, 1},
        {56, "MultilayerEmissiveFlipY", ATTTYPE_INT, 1},
        {59, "SpecialDiffuseName", ATTTYPE_STRING, 10},
        {64, "SpecialVector1", ATTTYPE_V4, 1},
        {75, "FXSHADER", ATTTYPE_STRING, 1},
        {86, "LayersUVAddress", ATTTYPE_ENUM, 2},
        {95, "MultilayerDiffuseOpacity", ATTTYPE_STRING, 1},
        {100, "SpecialOpacityName", ATTTYPE_STRING, 10},
        {109, "HLAllowResize", ATTTYPE_BOOL, 10},
    };
    for (const ROW& row : expected)
    {
        EXPECT_STREQ(table[row.index].m_name, row.name) << row.index;
        EXPECT_EQ(table[row.index].m_type, row.type) << row.name;
        EXPECT_EQ(table[row.index].m_count, row.count) << row.name;
    }
    // Compares pointers, not text: the row must refer to this very word list, and an equal copy
    // would fail.
    EXPECT_EQ(table[1].m_enumWords, SHADERCULLINGSTRINGS);
    EXPECT_EQ(table[86].m_enumWords, SHADERLAYERUVADRRESINGSTRINGS);
    EXPECT_STREQ(SHADERLAYERUVEFFECTSTRINGS[7], "flipbookManual");
    EXPECT_STREQ(SHADERLAYERUVEFFECTSTRINGS[8], "");
}

TEST_F(ShaderTest, ANewMasterHasTheDefaultsAndMakesItsCompositeGroupOnFirstUse)
{
    SHADERMASTER* shader = NewShader("s");
    EXPECT_EQ(shader->GetType(), ST_COMPOSITE);
    EXPECT_EQ(shader->GetGridRows(), 1);
    EXPECT_EQ(shader->GetGridCols(), 1);
    EXPECT_EQ(shader->GetFiltering(), SF_TRILINEAL);
    EXPECT_TRUE(shader->GetLighting());
    EXPECT_FALSE(shader->GetRenderLines());
    EXPECT_TRUE(shader->GetFog());
    EXPECT_EQ(shader->GetLayersMipmaps(1), 4);
    EXPECT_TRUE(shader->GetMultilayerAllowCompress());
    // Must come before the first read of a group field. The getters above leave the group unmade,
    // while GetLayers below creates it.
    EXPECT_FALSE(shader->GetTypeRecord().HasGroup());
    EXPECT_EQ(shader->GetLayers(), 1);
    EXPECT_TRUE(shader->GetTypeRecord().HasGroup()) << "reading a group field makes the group";
    EXPECT_STREQ(shader->GetLayersDiffuseName(0).S(), "");
    EXPECT_STREQ(shader->GetLayersDiffuseName(1).S(), "");
    EXPECT_EQ(shader->GetLayersBlend(0), SLB_MULTIPLY);
    EXPECT_EQ(shader->GetShifterScale(1).x, 1.0f);
    EXPECT_EQ(shader->GetFlipTime(0), 1.0f);
}

TEST_F(ShaderTest, ChangingTheTypeDiscardsTheGroupAndTheSameTypeKeepsIt)
{
    SHADERMASTER* shader = NewShader("s");
    shader->SetType(ST_MULTILAYER);
    shader->SetMultilayerDiffuse("rock");
    EXPECT_EQ(shader->GetMultilayerEnvUVEffect(), SLUV_REFLECTION);
    EXPECT_EQ(shader->GetMultilayerLightMapOperation(), SLB_MULTIPLY2X);
    // Setting the current type again must not rebuild the group, so the name written above
    // survives.
    shader->SetType(ST_MULTILAYER);
    EXPECT_STREQ(shader->GetMultilayerDiffuse().S(), "rock");
    shader->SetType(ST_SPECIAL);
    EXPECT_EQ(shader->GetSpecialBlend(), SB_REPLACE);
    // Going to another type and back gives a fresh group: "rock" went with the old one.
    shader->SetType(ST_MULTILAYER);
    EXPECT_STREQ(shader->GetMultilayerDiffuse().S(), "");

    // Another type's fields read their defaults and ignore writes.
    shader->SetLayersDiffuseName(0, "x");
    EXPECT_STREQ(shader->GetLayersDiffuseName(0).S(), "");
    EXPECT_EQ(shader->GetLayers(), 1);
    shader->SetType(99);
    EXPECT_FALSE(shader->GetTypeRecord().HasGroup()) << "no group for a type outside the four";
    // With no group at all, a getter still has to answer with a default.
    EXPECT_STREQ(shader->GetMultilayerDiffuse().S(), "");
}

TEST_F(ShaderTest, LayersIsClampedToOneOrTwo)
{
    SHADERMASTER* shader = NewShader("s");
    // Each pair is the value given and the value read back: 0 and -4 rise to 1, while 3 and 100
    // fall to 2.
    const int cases[][2] = {{0, 1}, {-4, 1}, {1, 1}, {2, 2}, {3, 2}, {100, 2}};
    for (const auto& c : cases)
    {
        shader->SetLayers(c[0]);
        EXPECT_EQ(shader->GetLayers(), c[1]) << c[0];
    }
}

TEST_F(ShaderTest, TheGridPairsLayerZeroOfCompositeShadersOnly)
{
    // A new master is composite, which the pairing needs: rows go with FlipY of layer 0, columns
    // with FlipX of layer 0.
    SHADERMASTER* shader = NewShader("s");
    shader->SetGridRows(4);
    EXPECT_EQ(shader->GetFlipY(0), 4);
    shader->SetGridCols(3);
    EXPECT_EQ(shader->GetFlipX(0), 3);
    // The pairing works in both directions: writing the flip replaces the 4 rows set above with 3.
    shader->SetFlipY(0, 3);
    EXPECT_EQ(shader->GetGridRows(), 3);
    // Layer 1 has no partner in the grid, so its 5 is stored and the rows stay at 3.
    shader->SetFlipY(1, 5);
    EXPECT_EQ(shader->GetGridRows(), 3);
    EXPECT_EQ(shader->GetFlipY(1), 5);
    shader->SetFlipX(0, 6);
    EXPECT_EQ(shader->GetGridCols(), 6);

    SHADERMASTER* multi = NewShader("m");
    // Under another type the grid rows are still stored, but nothing reaches FlipY, which reads
    // its default of 1.
    multi->SetType(ST_MULTILAYER);
    multi->SetGridRows(4);
    EXPECT_EQ(multi->GetGridRows(), 4);
    EXPECT_EQ(multi->GetFlipY(0), 1);
}

TEST_F(ShaderTest, ArraysGrowOnWriteAndReadDefaultsBeyondTheirLength)
{
    SHADERMASTER* shader = NewShader("s");
    shader->SetType(ST_SPECIAL);
    // Writing index 3 grows the array to four entries; 0 to 2 are filled with defaults.
    shader->SetSpecialDiffuseName(3, "d");
    EXPECT_EQ(shader->GetSpecialDiffuseNameCount(), 4u);
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_STREQ(shader->GetSpecialDiffuseName(i).S(), "");
    EXPECT_STREQ(shader->GetSpecialDiffuseName(3).S(), "d");
    // Reading past the end gives the default and must not grow the array, as the count after it
    // confirms.
    EXPECT_STREQ(shader->GetSpecialDiffuseName(7).S(), "");
    EXPECT_EQ(shader->GetSpecialDiffuseNameCount(), 4u);
    shader->SetSpecialDiffuseName(10, "beyond");
    EXPECT_EQ(shader->GetSpecialDiffuseNameCount(), 4u) << "indices stop below 10";

    EXPECT_EQ(shader->GetSpecialMipMaps(9), 4);
    EXPECT_TRUE(shader->GetSpecialAllowResize(9));
    EXPECT_EQ(shader->GetSpecialOptionCount(), 0u);
    // Opacity name, mipmaps, compress and resize share one option count. Writing only the name at
    // index 2 makes three whole options, whose other settings must start from their defaults, not
    // from zero.
    shader->SetSpecialOpacityName(2, "o");
    ASSERT_EQ(shader->GetSpecialOptionCount(), 3u);
    for (unsigned long i = 0; i < 2; ++i)
    {
        EXPECT_STREQ(shader->GetSpecialOpacityName(i).S(), "");
        EXPECT_EQ(shader->GetSpecialMipMaps(i), 4);
        EXPECT_TRUE(shader->GetSpecialAllowCompress(i));
        EXPECT_TRUE(shader->GetSpecialAllowResize(i));
    }
    EXPECT_STREQ(shader->GetSpecialOpacityName(2).S(), "o");
    // The type is still ST_SPECIAL, yet this write holds, unlike a layer name under a foreign
    // type. Index 9 is the highest allowed and gives the full ten options.
    shader->SetHLMipMaps(9, 1);
    EXPECT_EQ(shader->GetHLOptionCount(), 10u);
    EXPECT_EQ(shader->GetHLMipMaps(9), 1);
    EXPECT_EQ(shader->GetHLMipMaps(8), 4);
}

TEST_F(ShaderTest, ProgramNamesStayEmpty)
{
    SHADERMASTER* special = NewShader("s");
    // The matching type is set first, so the names stay empty because the setters ignore them, not
    // because the type is wrong.
    special->SetType(ST_SPECIAL);
    special->SetVertexShader("vs");
    special->SetPixelShader("ps");
    EXPECT_STREQ(special->GetVertexShader().S(), "");
    EXPECT_STREQ(special->GetPixelShader().S(), "");
    SHADERMASTER* high = NewShader("h");
    high->SetType(ST_HIGHLEVEL);
    high->SetFXSHADER("fx");
    EXPECT_STREQ(high->GetFXSHADER().S(), "");
}

TEST_F(ShaderTest, WordsMatchWithoutCaseAndUnknownWordsChangeNothing)
{
    SHADERMASTER* shader = NewShader("s");
    SetByText(shader, "Culling", 0, "CLOCK");
    EXPECT_EQ(shader->GetCulling(), SC_CLOCK);
    SetByText(shader, "Culling", 0, "sideways");
    EXPECT_EQ(shader->GetCulling(), SC_CLOCK);
    // Switching by text has to come before the multilayer field below, since fields of another
    // type's group ignore writes.
    SetByText(shader, "Type", 0, "multilayer");
    EXPECT_EQ(shader->GetType(), ST_MULTILAYER);
    SetByText(shader, "MultilayerEnvTexture", 0, "sky");
    EXPECT_STREQ(shader->GetMultilayerEnvTexture().S(), "sky");
    // Written while the type is multilayer and still kept, so this layer field does not depend on
    // the composite type.
    SetByText(shader, "LayersUVAddress", 1, "mirror");
    EXPECT_EQ(shader->GetLayersUVAddress(1), SLA_MIRROR);
}

TEST_F(ShaderTest, GXColourCopiesFollowTheSettersAndStartFromTheDefaults)
{
    SHADERMASTER* shader = NewShader("s");
    // Made in code without colour setters: the defaults white, alpha 255, ambient white, emissive black.
    EXPECT_EQ(shader->GetGXMaterialColor(), 0xFFFFFFFFu);
    EXPECT_EQ(shader->GetGXAmbientColor(), 0xFFFFFFFFu);
    // Red is in the top byte and alpha in the lowest, so black with alpha 255 is 0x000000FF.
    EXPECT_EQ(shader->GetGXEmissiveColor(), 0x000000FFu);
    EXPECT_TRUE(shader->IsMaterialOpaqueWhite());
    EXPECT_TRUE(shader->IsEmissiveBlack());

    // The attribute keeps the full 300, while the GX copy has only one byte for alpha.
    shader->SetDiffuseAlpha(300);
    EXPECT_EQ(shader->GetDiffuseAlpha(), 300);
    EXPECT_EQ(shader->GetGXMaterialColor(), 0xFFFFFF2Cu) << "300 mod 256 = 44";
    EXPECT_FALSE(shader->IsMaterialOpaqueWhite());
    // Alpha goes back to 255 first, so that only the colour can make the opaque white check fail:
    // 10, 20, 30 become 0A, 14, 1E.
    shader->SetDiffuseAlpha(255);
    shader->SetDiffuseColor(RGBCOLOR(10, 20, 30));
    EXPECT_EQ(shader->GetGXMaterialColor(), 0x0A141EFFu);
    EXPECT_FALSE(shader->IsMaterialOpaqueWhite());
    shader->SetAmbientColor(RGBCOLOR(1, 2, 3));
    EXPECT_EQ(shader->GetGXAmbientColor(), 0x010203FFu);
    shader->SetEmissiveColor(RGBCOLOR(0, 0, 9));
    EXPECT_EQ(shader->GetGXEmissiveColor(), 0x000009FFu);
    EXPECT_FALSE(shader->IsEmissiveBlack());
    // The black flag follows the latest colour, so it must return to true after having been
    // cleared.
    shader->SetEmissiveColor(RGBCOLOR(0, 0, 0));
    EXPECT_TRUE(shader->IsEmissiveBlack());
}
} // namespace
