// The renderer binding texture masters to texture maps: the texture object into the map, the lookup table of
// a colour-indexed texture into the palette slot of the same number first, nothing for a texture without a
// size.
#include "ShaderFixture.h"

#include "gx/GXHost.h"
#include "tpl/TPL.h"

namespace
{
using texturetools::TPLIMAGE;

// Keeps the bound file and its palette as members, so that TearDown can unbind them even when a
// test stops early.
class TextureBindingTest : public ShaderDrawTest
{
protected:
    void TearDown() override
    {
        HostGXSetCallLog(false);
        HostGXClearCallLog();
        // Still null if the test ended before TPLBind.
        if (m_palette)
            TPLUnbind(m_palette);
        ShaderDrawTest::TearDown();
    }

    static std::vector<std::string> Calls(const char* name)
    {
        std::vector<std::string> found;
        for (const std::string& call : HostGXGetCallLog())
            if (call.rfind(std::string(name) + "(", 0) == 0)
                found.push_back(call);
        return found;
    }

    // The palette is bound to these bytes in place, so the vector must not be resized or freed
    // while it is bound.
    std::vector<uint8_t> m_file;
    TPLPalette* m_palette = nullptr;
};
} // namespace

TEST_F(TextureBindingTest, TexturesBindToTheirMapAndIndexedOnesBringTheirLookupTable)
{
    TPLIMAGE direct;
    direct.width = 4;
    direct.height = 4;
    direct.rgba.assign(4 * 4 * 4, 90);
    TPLIMAGE indexed;
    indexed.width = 8;
    indexed.height = 4;
    indexed.format = GX_TF_C8;
    // Each texel takes entry 1 of the two RGBA palette entries below, which is green.
    indexed.indices.assign(8 * 4, 1);
    indexed.palette = {255, 0, 0, 255, 0, 255, 0, 255};
    std::string error;
    // The order of the list gives the image numbers used below: 0 is the direct image, 1 the
    // indexed one.
    ASSERT_TRUE(texturetools::WriteTpl({direct, indexed}, &m_file, &error)) << error;
    m_palette = TPLBind(m_file.data(), static_cast<uint32_t>(m_file.size()));
    ASSERT_NE(m_palette, nullptr);
    TEXTUREMASTER* plain = AddTexture("direct", BITMAPTYPE_DIFFUSE);
    TEXTUREMASTER* lookup = AddTexture("indexed", BITMAPTYPE_DIFFUSE);
    ASSERT_TRUE(plain->GetTextureFromTPL(m_palette, 0));
    ASSERT_TRUE(lookup->GetTextureFromTPL(m_palette, 1));

    HostGXSetCallLog(true);
    EXPECT_TRUE(g_renderer->PLATFORMSetTexture(2, plain));
    // A texture that holds its colours directly has no lookup table to load.
    EXPECT_TRUE(Calls("GXLoadTlut").empty());
    EXPECT_EQ(Calls("GXLoadTexObj"), std::vector<std::string>{"GXLoadTexObj(ptr, 2)"});

    HostGXClearCallLog();
    // The last argument of both loads must be 5: texture object and lookup table share the number
    // of the map.
    EXPECT_TRUE(g_renderer->PLATFORMSetTexture(5, lookup));
    EXPECT_EQ(Calls("GXLoadTlut"), std::vector<std::string>{"GXLoadTlut(ptr, 5)"});
    EXPECT_EQ(lookup->GetTexObj().m_tlut, 5u) << "the texture reads the palette slot of its map";
    EXPECT_EQ(Calls("GXLoadTexObj"), std::vector<std::string>{"GXLoadTexObj(ptr, 5)"});

    // No texture, or one not built yet (no size): false, and GX is not touched.
    HostGXClearCallLog();
    EXPECT_FALSE(g_renderer->PLATFORMSetTexture(0, nullptr));
    EXPECT_FALSE(g_renderer->PLATFORMSetTexture(0, AddTexture("unbuilt", BITMAPTYPE_EMPTY)));
    EXPECT_TRUE(HostGXGetCallLog().empty());
}

// Follows the reference counts of two textures while the slots of one pass are renamed.
TEST_F(ShaderTest, ARenderPassHoldsItsAuxTexturesUntilRenamedOrDeleted)
{
    TEXTUREMASTER* sky = NewColorTexture("sky", RGBCOLOR(1, 2, 3));
    TEXTUREMASTER* sea = NewColorTexture("sea", RGBCOLOR(4, 5, 6));
    auto* pass = new RENDERPASS();
    ATTINFO* row = pass->LocateAttributePtr("AuxTextures", pass->GetCmdType());
    ASSERT_NE(row, nullptr);
    // Set from text, as a template or a script does.
    pass->SetAttribute(row, 0, "sky", 0);
    // The second argument is the slot, so the same texture now sits in slots 0 and 3 and is held
    // twice.
    pass->SetAttribute(row, 3, "sky", 0);
    EXPECT_EQ(sky->GetRefCount(), 2) << "one hold a slot";
    pass->SetAttribute(row, 3, "SKY", 0);
    EXPECT_EQ(sky->GetRefCount(), 2) << "the same name (in any case) changes nothing";
    // Slot 3 lets go of sky and takes sea, which leaves sky held by slot 0 alone.
    pass->SetAttribute(row, 3, "sea", 0);
    EXPECT_EQ(sky->GetRefCount(), 1);
    EXPECT_EQ(sea->GetRefCount(), 1);
    // A name that finds no texture goes into an unused slot and must not disturb the counts of the
    // others.
    pass->SetAttribute(row, 5, "no such texture", 0);
    pass->SetAttribute(row, 0, "", 0);
    EXPECT_EQ(sky->GetRefCount(), 0) << "an empty name gives the texture back";
    // Slot 3 still holds sea at this point, so the destructor has a reference to give back.
    delete pass;
    EXPECT_EQ(sea->GetRefCount(), 0) << "the pass gives back what it holds";
}
