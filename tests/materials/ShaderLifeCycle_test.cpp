// Shader references: builds and releases of the textures, the manager's acquire and release paths, the
// default shader, the textures each type takes, colour layers and the colour snapshots.
#include "ShaderFixture.h"
#include "scripting/ScriptCalls.h"

namespace
{
// Follows a shader's textures through its reference count: the first reference looks the textures
// up by name and acquires them, and the last one gives them back. The fixture prepares two colour
// textures and a shader whose layer 0 names "red", but takes no reference, so each test starts
// with nothing built. The tests then compare the shader's count with those of the textures, and
// release every reference they take.
class ShaderLifeCycleTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the lines below would run against managers that may not have been created.
        if (HasFatalFailure())
            return;
        m_red = NewColorTexture("red", RGBCOLOR(255, 0, 0));
        m_blue = NewColorTexture("blue", RGBCOLOR(0, 0, 255));
        m_shader = NewShader("s");
        m_shader->SetLayersDiffuseName(0, "red");
    }

    // Plain pointers that hold no reference, so the counts the tests read start at 0.
    TEXTUREMASTER* m_red = nullptr;
    TEXTUREMASTER* m_blue = nullptr;
    SHADERMASTER* m_shader = nullptr;
};

TEST_F(ShaderLifeCycleTest, TheFirstReferenceBuildsAndTheLastReleasesOnce)
{
    EXPECT_EQ(m_shader->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    EXPECT_EQ(g_SHADERManager->AcquireShader("s"), m_shader);
    EXPECT_EQ(g_SHADERManager->AcquireShader("s"), m_shader);
    EXPECT_EQ(m_shader->GetRefCount(), 2);
    EXPECT_TRUE(m_shader->TexturesBuilt());
    // The load state is separate from TexturesBuilt(): it reads LOADING while the shader is
    // referenced, even with the textures in their slots.
    EXPECT_EQ(m_shader->GetLoadState(), RESOURCELOAD_LOADING);
    EXPECT_EQ(m_red->GetRefCount(), 1) << "built once";
    EXPECT_EQ(m_shader->GetTextureSlot(0), m_red);

    // By name in, by handle and by the master out: one count.
    g_SHADERManager->ReleaseShader(m_shader->GetSafeId());
    // One of the two shader references is left, so the texture must not be given back yet.
    EXPECT_EQ(m_red->GetRefCount(), 1);
    m_shader->ReleaseRef();
    EXPECT_EQ(m_shader->GetRefCount(), 0);
    EXPECT_EQ(m_red->GetRefCount(), 0);
    EXPECT_FALSE(m_shader->TexturesBuilt());
    EXPECT_EQ(m_shader->GetTextureSlot(0), nullptr);
    EXPECT_EQ(m_shader->GetLoadState(), RESOURCELOAD_NOTQUERIED);

    // Emptied first so that the message found below can only come from the extra release.
    ClearLog();
    g_SHADERManager->ReleaseShader(m_shader->GetSafeId());
    EXPECT_TRUE(Logged("releasing s with no references!"));
    // The extra release is logged and the count stays at 0. A count of -1 would make the next
    // acquire reach 0 instead of 1, and the rebuild below depends on that step being seen as the
    // first reference.
    EXPECT_EQ(m_shader->GetRefCount(), 0);

    // Built again on the next first reference, with the names of that moment.
    m_shader->SetLayersDiffuseName(0, "blue");
    m_shader->AcquireRef();
    EXPECT_EQ(m_shader->GetTextureSlot(0), m_blue);
    EXPECT_EQ(m_blue->GetRefCount(), 1);
    m_shader->ReleaseRef();
}

TEST_F(ShaderLifeCycleTest, AcquiringByHandleTakesOnlyShaders)
{
    // A handle can name a master of any kind. One that is not a shader yields null, and its own
    // count is left alone, both here and in the release below.
    EXPECT_EQ(g_SHADERManager->AcquireShader(m_red->GetSafeId()), nullptr);
    EXPECT_EQ(m_red->GetRefCount(), 0);
    g_SHADERManager->ReleaseShader(m_red->GetSafeId());
    EXPECT_EQ(m_red->GetRefCount(), 0);
    EXPECT_EQ(g_SHADERManager->AcquireShader(m_shader->GetSafeId()), m_shader);
    EXPECT_EQ(m_shader->GetRefCount(), 1);
    EXPECT_EQ(g_SHADERManager->AcquireShader("missing"), nullptr);
    m_shader->ReleaseRef();
}

TEST_F(ShaderLifeCycleTest, TheDefaultShaderIsMadeUnlessATemplateMadeOne)
{
    g_SHADERManager->OnLoad();
    SHADERMASTER* made = static_cast<SHADERMASTER*>(g_SHADERManager->GetMaster("default"));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->GetLighting());
    EXPECT_EQ(made->GetCulling(), SC_NONE);
    EXPECT_EQ(made->GetLayers(), 1);
    EXPECT_EQ(made->GetLayersSource(0), SLS_DIFFUSE);
    EXPECT_EQ(made->GetFiltering(), SF_NONE);
    EXPECT_FALSE(made->GetFog());
    EXPECT_EQ(made->GetGXMaterialColor(), 0xFFFFFFFFu);
    EXPECT_FALSE(made->IsSolid());
    EXPECT_EQ(made->GetWidth(), 0);
    EXPECT_EQ(made->GetHeight(), 0);
    // The textures are looked up on the first reference, not in OnLoad, so the log is cleared just
    // before AcquireRef to tie the message to the build.
    ClearLog();
    made->AcquireRef();
    EXPECT_TRUE(Logged("No texture for default"));
    made->ReleaseRef();
}

TEST_F(ShaderLifeCycleTest, ATemplatesDefaultShaderStaysAsItWasMade)
{
    SHADERMASTER* made = NewShader("default");
    // The opposite of what OnLoad gives a default shader it makes itself, so overwriting this one
    // would show.
    made->SetLighting(true);
    int before = g_SHADERManager->GetMasterCount();
    g_SHADERManager->OnLoad();
    // An unchanged count rules out a second master added under the same name.
    EXPECT_EQ(g_SHADERManager->GetMasterCount(), before);
    EXPECT_EQ(g_SHADERManager->GetMaster("default"), made);
    EXPECT_TRUE(made->GetLighting());
}

TEST_F(ShaderLifeCycleTest, ReloadTexturesAnswersTrueAndKeepsTheTextures)
{
    m_shader->AcquireRef();
    SCRIPTCALLS scripts;
    // The handle passed along is the object the call runs on, "me" in Lua and "my" in the native
    // form.
    EXPECT_TRUE(scripts.Lua("me.ReloadTextures()", m_shader->GetSafeId()).GetBool(false));
    EXPECT_TRUE(scripts.Native("my.ReloadTextures", m_shader->GetSafeId()).GetBool(false));
    EXPECT_EQ(m_shader->GetTextureSlot(0), m_red);
    // Still 1 after two reloads: neither adds a texture reference on top of the one taken at
    // build.
    EXPECT_EQ(m_red->GetRefCount(), 1);
    m_shader->ReleaseRef();
}

TEST_F(ShaderLifeCycleTest, CompositeLayersTakeTheirKinds)
{
    m_shader->SetLayersDiffuseName(1, "blue");
    m_shader->AcquireRef();
    EXPECT_EQ(m_blue->GetRefCount(), 0) << "one layer: the second name is not taken";
    // Kind 1 goes with a layer that has a diffuse name alone.
    EXPECT_EQ(m_shader->GetLayerTextureKind(0), 1);
    m_shader->ReleaseRef();

    // Two layers: a named one with an opacity name (kind 2), then lowering Layers after the build still
    // releases both.
    m_shader->SetLayers(2);
    // The fixture makes no texture called "y"; having an opacity name is enough for kind 2.
    m_shader->SetLayersOpacityName(0, "y");
    m_shader->AcquireRef();
    EXPECT_EQ(m_shader->GetLayerTextureKind(0), 2);
    EXPECT_EQ(m_red->GetRefCount(), 1);
    EXPECT_EQ(m_blue->GetRefCount(), 1);
    // The release has to go by what was built. If it walked the current number of layers, now 1,
    // it would skip layer 1 and leave "blue" with a count of 1.
    m_shader->SetLayers(1);
    m_shader->ReleaseRef();
    EXPECT_EQ(m_red->GetRefCount(), 0);
    EXPECT_EQ(m_blue->GetRefCount(), 0);

    // A colour layer: no name, a size and a colour that becomes the diffuse colour at build.
    SHADERMASTER* colour = NewShader("c");
    colour->SetLayersDiffuseWidth(0, 4);
    colour->SetLayersDiffuseHeight(0, 4);
    colour->SetLayersDiffuseColor(0, RGBCOLOR(255, 0, 0));
    colour->AcquireRef();
    EXPECT_EQ(colour->GetLayerTextureKind(0), 3);
    // A colour layer occupies no slot, so code that reads slots must accept null for a layer that
    // is in use.
    EXPECT_EQ(colour->GetTextureSlot(0), nullptr);
    EXPECT_EQ(colour->GetDiffuseColor().r, 255);
    EXPECT_EQ(colour->GetDiffuseColor().g, 0);
    // Red 255, green 0, blue 0 and alpha 255, packed in that order: the build updates the packed
    // copy along with the diffuse colour.
    EXPECT_EQ(colour->GetGXMaterialColor(), 0xFF0000FFu);
    colour->ReleaseRef();

    // A render-target layer takes the target's texture master "rtt/<name>" and gives it back at the end.
    SHADERMASTER* target = NewShader("t");
    target->SetLayersRenderToTexture(0, "rt");
    target->AcquireRef();
    EXPECT_EQ(target->GetLayerTextureKind(0), 6);
    TEXTUREMASTER* texture = target->GetTextureSlot(0);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName().S(), "rtt/rt");
    EXPECT_EQ(texture->GetTextureType(), BITMAPTYPE_RENDERTOTEXTURE);
    EXPECT_EQ(texture->GetRefCount(), 1);
    target->ReleaseRef();
    // The pointer is still read after the last reference is gone: the count falls to 0 but the
    // master remains.
    EXPECT_EQ(texture->GetRefCount(), 0);
}

TEST_F(ShaderLifeCycleTest, MultiLayerShadersFillTheirSlotsAndOtherTypesLog)
{
    SHADERMASTER* multi = NewShader("m");
    multi->SetType(ST_MULTILAYER);
    multi->SetMultilayerDiffuse2("blue");
    multi->SetMultilayerEnvTexture("red");
    multi->SetMultilayerNormalTexture("red");
    multi->AcquireRef();
    // Slots go by the texture's role and not by the order of the calls: the second diffuse is in
    // 8, the environment texture in 1, and the unset first diffuse leaves 0 null.
    EXPECT_EQ(multi->GetTextureSlot(8), m_blue);
    EXPECT_EQ(multi->GetTextureSlot(1), m_red);
    EXPECT_EQ(multi->GetTextureSlot(0), nullptr);
    EXPECT_EQ(m_red->GetRefCount(), 1) << "the normal texture is not loaded";
    multi->ReleaseRef();
    EXPECT_EQ(m_blue->GetRefCount(), 0);

    SHADERMASTER* special = NewShader("sp");
    special->SetType(ST_SPECIAL);
    ClearLog();
    special->AcquireRef();
    // The text must match the logged message letter for letter, its spelling included. The
    // reference is counted despite the message, so it is released as usual.
    EXPECT_TRUE(Logged("PLATFORMBuildTextures> (SPECIAL) Unsuported texture on shader sp"));
    special->ReleaseRef();
}

TEST_F(ShaderLifeCycleTest, ResetsRestoreTheColoursOfTheLastBuild)
{
    m_shader->SetEmissiveColor(RGBCOLOR(1, 2, 3));
    m_shader->SetSpecularColor(RGBCOLOR(4, 5, 6));
    // The build stores the emissive and specular colours as they are now; the setters that follow
    // change the current values but not the stored ones.
    m_shader->AcquireRef();
    m_shader->SetEmissiveColor(RGBCOLOR(0, 0, 0));
    m_shader->SetSpecularColor(RGBCOLOR(9, 9, 9));
    EXPECT_TRUE(m_shader->IsEmissiveBlack());
    m_shader->ResetEmissiveColor();
    m_shader->ResetSpecularColor();
    EXPECT_EQ(m_shader->GetEmissiveColor().b, 3);
    // 1, 2, 3 and alpha 255. The reset must refresh this packed copy and the black flag too, since
    // both had followed the change to black.
    EXPECT_EQ(m_shader->GetGXEmissiveColor(), 0x010203FFu);
    EXPECT_FALSE(m_shader->IsEmissiveBlack());
    EXPECT_EQ(m_shader->GetSpecularColor().r, 4);
    m_shader->ReleaseRef();
}
} // namespace
