// Texture masters and the manager: attribute groups and type switching, references building and destroying,
// the lookups, cloning, render targets, and the manager's walks.
#include "MaterialsFixture.h"

#include "materials/ImageLoader.h"
#include "materials/TextureBaseWii.h"

TEST_F(TextureTest, TypesFromDataAndTheirGroups)
{
    TEXTUREMASTER* master = AddTexture("wall", BITMAPTYPE_COLOR);
    master->SetColor(RGBCOLOR(10, 20, 30));
    master->SetColorWidth(7);
    // The same type keeps the group; another type discards it and makes the new one with its defaults.
    master->SetTextureType(BITMAPTYPE_COLOR);
    EXPECT_EQ(master->GetColor().g, 20);
    EXPECT_EQ(master->GetColorWidth(), 7);
    master->SetTextureType(BITMAPTYPE_VOLUME);
    EXPECT_EQ(master->GetVolumeSlicesX(), 1);
    // Attributes of another group are neither stored nor read.
    master->SetColorWidth(9);
    EXPECT_EQ(master->GetColorWidth(), 0);
    // Coming back to the colour type starts from the defaults: the old colour (10, 20, 30) and
    // width 7 went with their group, and the 9 set meanwhile was not kept for later.
    master->SetTextureType(BITMAPTYPE_COLOR);
    EXPECT_EQ(master->GetColor().r, 0);
    EXPECT_EQ(master->GetColorWidth(), 0);

    for (int type : {BITMAPTYPE_CODECREATED, BITMAPTYPE_EMPTY, BITMAPTYPE_RENDERTOTEXTUREPRIVATE})
    {
        ClearLog();
        // Starting each round from a valid type shows that a refused one replaces it with NONE
        // instead of leaving the diffuse type in place.
        master->SetTextureType(BITMAPTYPE_DIFFUSE);
        master->SetTextureType(type);
        EXPECT_EQ(master->GetTextureType(), BITMAPTYPE_NONE);
        EXPECT_TRUE(Logged(std::string("A texture of type ") + BITMAPTYPESTRINGS[type] +
                           " can only be created from code"));
    }
}

TEST_F(TextureTest, TemplateAttributesReadThroughTheTable)
{
    Write("data/templates/texture.kxr", R"(<?xml version="1.0" encoding="utf-8"?>
<Korvan>
  <object type="TEXTUREMASTER" name="sky" version="1">
    <properties>
      <p n="Mipmaps">2</p>
      <p n="UVAddressX">Clamp</p>
      <p n="TextureType">Diffuse</p>
      <p n="DiffuseFile">sky.jpg</p>
    </properties>
  </object>
  <object type="TEXTUREMASTER" name="code" version="1">
    <properties>
      <p n="TextureType">CodeCreated</p>
    </properties>
  </object>
</Korvan>
)");
    ASSERT_TRUE(m_manager->LoadDefaultMasters(false));
    auto* sky = static_cast<TEXTUREMASTER*>(m_manager->FindMaster("sky"));
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetMipmaps(), 2);
    EXPECT_EQ(sky->GetUVAddressX(), TEXTUREADDRESS_CLAMP);
    EXPECT_EQ(sky->GetTextureType(), BITMAPTYPE_DIFFUSE);
    EXPECT_STREQ(sky->GetDiffuseFile().S(), "sky.jpg");
    auto* code = static_cast<TEXTUREMASTER*>(m_manager->FindMaster("code"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetTextureType(), BITMAPTYPE_NONE);
    EXPECT_TRUE(Logged("A texture of type CodeCreated can only be created from code"));
}

TEST_F(TextureTest, CloningSetsTheTypeBeforeItsGroup)
{
    TEXTUREMASTER* source = AddTexture("source", BITMAPTYPE_DIFFUSE);
    source->SetMipmaps(1);
    source->SetAllowResize(true);
    source->SetUVAddressY(TEXTUREADDRESS_MIRROR);
    source->SetTplName("pack");
    source->SetTplIndex(3);
    source->SetDiffuseFile("a.jpg");
    source->SetDiffuseAlphaFile("b.jpg");
    // The copy starts with the colour type, which has no diffuse file names. If cloning set the
    // names before the type, they would be dropped like any attribute of another group, and the
    // two file checks below would fail.
    TEXTUREMASTER* copy = AddTexture("copy", BITMAPTYPE_COLOR);
    ASSERT_TRUE(copy->DoCloneAttributes(source));
    EXPECT_EQ(copy->GetMipmaps(), 1);
    EXPECT_TRUE(copy->GetAllowResize());
    EXPECT_EQ(copy->GetUVAddressY(), TEXTUREADDRESS_MIRROR);
    EXPECT_STREQ(copy->GetTplName().S(), "pack");
    EXPECT_EQ(copy->GetTplIndex(), 3);
    EXPECT_EQ(copy->GetTextureType(), BITMAPTYPE_DIFFUSE);
    EXPECT_STREQ(copy->GetDiffuseFile().S(), "a.jpg");
    EXPECT_STREQ(copy->GetDiffuseAlphaFile().S(), "b.jpg");
    EXPECT_FALSE(copy->DoCloneAttributes(g_resources));
}

TEST_F(TextureTest, ReferencesBuildOnceAndTheLastReleaseDestroys)
{
    TEXTUREMASTER* master = AddTexture("plain", BITMAPTYPE_COLOR);
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    master->AcquireRef();
    // Colour textures build on a loader thread: queued, not ready.
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_LOADING);
    ASSERT_NE(master->GetPendingItem(), nullptr);
    // Runs the queued build on this thread, so the state is ready on return and the test needs no
    // waiting.
    g_resources->ProcessLoadingItemInMainThread(master->GetPendingItem());
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_READY);
    // The finished item is deleted by the main thread's next pass over the finished list.
    g_resources->UpdateFinishedLoadingItems();
    TEXTUREBASE* built = master->GetTextureBase();
    ASSERT_NE(built, nullptr);
    // A colour texture is never bound: it has no size.
    EXPECT_EQ(master->GetTexWidth(), 0u);

    // The second reference finds the texture built: same object, nothing queued. The count is now
    // 2, so the first release below keeps the texture and the second destroys it.
    master->AcquireRef();
    EXPECT_EQ(master->GetTextureBase(), built);
    EXPECT_EQ(master->GetPendingItem(), nullptr);
    master->ReleaseRef();
    EXPECT_EQ(master->GetTextureBase(), built);
    master->ReleaseRef();
    EXPECT_EQ(master->GetTextureBase(), nullptr);
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    // A release without a reference changes nothing.
    master->ReleaseRef();
    // The count stops at 0. At -1 the next reference would bring it only to 0 and would no longer
    // count as the first.
    EXPECT_EQ(master->GetRefCount(), 0);
}

TEST_F(TextureTest, RebuildingOnlyWhileReferenced)
{
    TEXTUREMASTER* master = AddTexture("tile", BITMAPTYPE_COLOR);
    ClearLog();
    master->SetColor(RGBCOLOR(1, 2, 3));
    EXPECT_FALSE(Logged("RebuildTexture> Rebuilding texture :ZRTT:tile"));
    Acquire(master);
    TEXTUREBASE* first = master->GetTextureBase();
    ASSERT_NE(first, nullptr);
    // A held texture is rebuilt during the setter call, and a texture object is there straight
    // afterwards without a call to the loader.
    master->SetColorHeight(4);
    EXPECT_TRUE(Logged("RebuildTexture> Rebuilding texture :ZRTT:tile"));
    EXPECT_NE(master->GetTextureBase(), nullptr);
    ClearLog();
    // Kept-only attributes do not rebuild.
    master->SetTplIndex(2);
    master->SetUVAddressX(TEXTUREADDRESS_CLAMP);
    EXPECT_FALSE(Logged("RebuildTexture> Rebuilding texture :ZRTT:tile"));
    master->ReleaseRef();
}

TEST_F(TextureTest, LookupsOfTheManager)
{
    ClearLog();
    EXPECT_EQ(m_manager->GetBitmap(nullptr, nullptr), nullptr);
    EXPECT_TRUE(Logged("GetBitmap> null diffuse"));
    TEXTUREMASTER* master = AddTexture("logo", BITMAPTYPE_COLOR);
    EXPECT_EQ(m_manager->GetBitmap("logo", "alpha"), master);
    EXPECT_TRUE(Logged("GetBitmap> Opacity is an obsolete parameter. You have improperly converted textures or shaders"));
    // GetBitmap hands out the master without counting a reference, while AcquireTexture takes one
    // that the caller must release. GetRTTBitmap, below, also leaves the count alone.
    EXPECT_EQ(master->GetRefCount(), 0);
    EXPECT_EQ(m_manager->AcquireTexture("logo"), master);
    EXPECT_EQ(master->GetRefCount(), 1);
    EXPECT_EQ(m_manager->AcquireTexture("nothing"), nullptr);
    master->ReleaseRef();

    EXPECT_EQ(m_manager->GetRTTBitmap(nullptr), nullptr);
    EXPECT_TRUE(Logged("GetRTTBitmap> null renderToTextureName"));
    TEXTUREMASTER* target = m_manager->GetRTTBitmap("mirror");
    ASSERT_NE(target, nullptr);
    // The first call creates the master under the name "rtt/mirror"; asking again by the short
    // name must find that one and not add another.
    EXPECT_EQ(m_manager->GetRTTBitmap("mirror"), target);
    EXPECT_STREQ(target->GetName().S(), "rtt/mirror");
    EXPECT_EQ(target->GetTextureType(), BITMAPTYPE_RENDERTOTEXTURE);
    EXPECT_STREQ(target->GetRTTMaster().S(), "mirror");
    EXPECT_EQ(target->GetRefCount(), 0);
}

TEST_F(TextureTest, CodeCreatedTexturesTileTheirImage)
{
    IMAGELOADER image;
    // A 5 x 3 image does not fill the 4 x 4 tiles of RGBA8 evenly: the fifth column starts a
    // second tile, and the last row of each tile is padding.
    ASSERT_TRUE(image.Allocate(5, 3, IMAGELOADER::FORMAT_R8G8B8));
    for (unsigned i = 0; i < 15; ++i)
    {
        // Each pixel gets its own colour and each channel its own course, so a swapped channel or
        // a misplaced texel shows. With i at most 14, no value leaves the byte range.
        image.GetPixels()[i * 3] = static_cast<uint8_t>(i * 10);
        image.GetPixels()[i * 3 + 1] = static_cast<uint8_t>(200 - i);
        image.GetPixels()[i * 3 + 2] = static_cast<uint8_t>(i);
    }
    // The image lives on this function's stack: the manager may read it but must not delete it.
    TEXTUREMASTER* master = m_manager->GetCodeCreatedTexture("font", &image);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetTextureType(), BITMAPTYPE_CODECREATED);
    EXPECT_EQ(master->GetTexWidth(), 5u);
    EXPECT_EQ(master->GetTexHeight(), 3u);
    EXPECT_EQ(master->GetTexFormat(), uint32_t(GX_TF_RGBA8));
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 5; ++x)
        {
            // The same row order in which the image was filled. At (4, 2) i is 14 and the texel
            // must be (140, 186, 14, 255); alpha is 255 because the image has none.
            const unsigned i = y * 5 + x;
            EXPECT_EQ(ReadTexel(master->GetTexObj(), nullptr, x, y),
                      Rgba(static_cast<uint8_t>(i * 10), static_cast<uint8_t>(200 - i), static_cast<uint8_t>(i), 255));
        }
    // Built from code: the first reference builds nothing more and the last leaves no texture.
    master->AcquireRef();
    EXPECT_NE(master->GetTextureBase(), nullptr);
    master->ReleaseRef();
    EXPECT_EQ(master->GetTextureBase(), nullptr);
}

TEST_F(TextureTest, PrivateRenderTargetsAndTheResetWalks)
{
    TEXTUREMASTER* master = static_cast<TEXTUREMASTER*>(m_manager->AddMaster("scratch"));
    ASSERT_TRUE(master->BuildRenderToTexturePrivate(64, 32));
    EXPECT_EQ(master->GetWidth(), 64);
    EXPECT_EQ(master->GetHeight(), 32);
    EXPECT_EQ(master->GetTexFormat(), uint32_t(GX_TF_RGBA8));
    EXPECT_FALSE(master->IsCubeMap());
    EXPECT_FALSE(master->StartRenderToCubeTexture(0));
    EXPECT_FALSE(master->EndRenderToCubeTexture(0));
    EXPECT_TRUE(master->StartRenderToTexture(false));

    // A renderer reset destroys a referenced private target and does not rebuild it.
    master->AcquireRef();
    // A reference does not protect the target from a reset. Recovery leaves it empty, so whoever
    // holds it has to expect a missing texture: starting and ending a render then return false.
    m_manager->OnRendererResetRelease();
    EXPECT_EQ(master->GetTextureBase(), nullptr);
    m_manager->OnRendererResetRecover();
    EXPECT_EQ(master->GetTextureBase(), nullptr);
    ClearLog();
    EXPECT_FALSE(master->StartRenderToTexture(false));
    EXPECT_TRUE(Logged("StartRenderToTexture> NULL texture base"));
    EXPECT_FALSE(master->EndRenderToTexture());
    master->ReleaseRef();
}

TEST_F(TextureTest, AnOversizedRenderTargetFails)
{
    // A changed copy of the standard mode. Its fbWidth and xfbHeight are the limits that the
    // message below quotes, 640x456.
    GXRenderModeObj mode = GXNtsc480IntDf;
    mode.fbWidth = 640;
    mode.xfbHeight = 456;
    TEXTUREBASE::SetRenderMode(&mode);
    TEXTUREMASTER* master = static_cast<TEXTUREMASTER*>(m_manager->AddMaster("huge"));
    ClearLog();
    // The width alone breaks the limit; the height of 16 would fit. One side too large is enough
    // to fail and to leave no texture.
    EXPECT_FALSE(master->BuildRenderToTexturePrivate(2048, 16));
    EXPECT_TRUE(Logged("You can't create RTTs bigger than the size of the back buffer. \nOn this video mode the "
                       "maximal size is 640x456\n and you requested 2048x16"));
    EXPECT_TRUE(Logged("BuildRenderToTexturePrivate> Error Creating private render to texture"));
    EXPECT_EQ(master->GetTextureBase(), nullptr);
    EXPECT_EQ(master->GetTexWidth(), 0u);
    // Within the frame buffer it is made.
    EXPECT_TRUE(master->BuildRenderToTexturePrivate(640, 456));
    // A size equal to the limit is allowed, and the failed try before it does not spoil the
    // master.
    EXPECT_EQ(master->GetTexWidth(), 640u);
    // The mode is set through a static method and outlasts this test, while the changed copy is a
    // local variable, so the standard mode has to be put back here. An ASSERT failing earlier
    // would skip this line.
    TEXTUREBASE::SetRenderMode(&GXNtsc480IntDf);
}

TEST_F(TextureTest, RenderTargetsWithoutTheirMasterLogAndStayUndrawable)
{
    struct Case
    {
        int type;
        const char* message;
    } cases[] = {
        {BITMAPTYPE_RENDERTOTEXTURE, "BuildRenderToTexture> Could not get render to texture template: "},
        {BITMAPTYPE_RENDERTOTEXTUREFLASH, "BuildRenderToTexture> Could not find flash master: "},
        {BITMAPTYPE_RENDERTOTEXTUREVIDEO, "BuildRenderToTexture> Could not find video master: "},
    };
    for (const Case& c : cases)
    {
        // The message from its character 30 on serves as the master's name, for example "t find
        // flash master: ". The three tails differ, so each case gets its own master. A new message
        // must be longer than 30 characters.
        TEXTUREMASTER* master = AddTexture(c.message + 30, c.type);
        ClearLog();
        // Render targets build at once on the first reference.
        master->AcquireRef();
        EXPECT_EQ(master->GetPendingItem(), nullptr);
        EXPECT_TRUE(Logged(c.message)) << c.message;
        EXPECT_EQ(master->GetTexWidth(), 0u);
        // Destroying gives nothing back that was not taken.
        master->ReleaseRef();
        EXPECT_EQ(master->GetTextureBase(), nullptr);
    }
}

TEST_F(TextureTest, RenderDumpCountsReferencedMasters)
{
    TEXTUREMASTER* a = AddTexture("a", BITMAPTYPE_COLOR);
    // Without a reference bb has no texture, so the dump counts it among the 2 masters but not as
    // the 1 with textures.
    AddTexture("bb", BITMAPTYPE_NONE);
    Acquire(a);
    ClearLog();
    const int bytes = m_manager->RenderDump(true);
    EXPECT_TRUE(Logged("RenderDump> ZRTT:a has 1 copies"));
    EXPECT_TRUE(Logged("RenderDump> Detected 2 masters from which 1 have textures created"));
    // The total takes in both master objects, also the one without a texture, so it changes with
    // the size of the class.
    EXPECT_EQ(bytes, static_cast<int>(2 * sizeof(TEXTUREMASTER) + 2 + 3 + 4));
    a->ReleaseRef();
}
