// A resource root with the texture, shader, mesh, decal and mesh-decal kinds, a renderer on the software GX
// (its main camera at the origin looking along +z) and the kernel's clocks, for the shared meshes, decals and
// mesh decals. Frames are drawn through the renderer's passes; a pass callback keeps the pixels of its pass.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gx/GXHost.h"
#include "host/HostClock.h"
#include "materials/ImageLoader.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "models/Decal.h"
#include "models/Mesh.h"
#include "models/MeshDecal.h"
#include "render/Renderer.h"
#include "resources/ResourceFixture.h"
#include "scene/Camera.h"
#include "vi/VI.h"

// The frame of the pass that owns it, read from the embedded frame buffer before it is presented.
class SNAPSHOTCALLBACK : public RENDERPASSCALLBACK
{
public:
    explicit SNAPSHOTCALLBACK(RENDERPASS* pass, std::vector<uint32_t>* pixels)
        : RENDERPASSCALLBACK(pass), m_pixels(pixels)
    {
    }
    bool PrePass() override { return true; }
    bool PostPass() override
    {
        // The frame before this one may still hold the GPU at its breakpoint until a retrace shows it: the
        // pass's drawing has run once its draw-done token has.
        s_drawn = false;
        GXSetDrawDoneCallback(&Drawn);
        GXSetDrawDone();
        for (int retrace = 0; !s_drawn && retrace < RETRACES_TO_RUN; ++retrace)
            VIWaitForRetrace();
        GXSetDrawDoneCallback(nullptr);
        EXPECT_TRUE(s_drawn) << "the pass's drawing ran";
        m_pixels->assign(640 * 456, 0);
        for (int y = 0; y < 456; ++y)
            for (int x = 0; x < 640; ++x)
                (*m_pixels)[y * 640 + x] =
                    HostGXReadColor(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
        return true;
    }
    std::vector<uint32_t>* m_pixels;

private:
    static constexpr int RETRACES_TO_RUN = 8;
    static void Drawn() { s_drawn = true; }
    static inline std::atomic<bool> s_drawn{false};
};

class SNAPSHOTRENDERER : public RENDERER
{
public:
    RENDERPASSCALLBACK* CreateRenderPassCallBack(const char* name, RENDERPASS* pass) override
    {
        return std::string(name) == "snapshot" ? new SNAPSHOTCALLBACK(pass, &m_pixels)
                                                : RENDERER::CreateRenderPassCallBack(name, pass);
    }
    std::vector<uint32_t> m_pixels;
};

class ModelsTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(MESHMANAGERCreator, g_MESHManager, "MESH", 0);
        CreateResourceManager(DECALMANAGERCreator, g_DECALManager, "DECAL",
                              RESOURCEFLAG_ADDIFNOTFOUND | RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(MESHDECALMANAGERCreator, g_MESHDECALManager, "MESHDECAL",
                              RESOURCEFLAG_ATTACHABLE);
        // The retraces come from the test's own waits, never from the real clock's thread: a frame is not
        // held at the breakpoint of the one before it by a retrace that has not come yet.
        HostClockSetVirtual(true);
        m_renderer = new SNAPSHOTRENDERER();
        g_renderer = m_renderer;
        ASSERT_EQ(g_renderer->Init(), 0);
        m_kernel.m_rawDt = 0.0f;
        m_kernel.m_gameDt = 0.0f;
    }

    void TearDown() override
    {
        // Copies go back before their kinds go.
        for (RESOURCE* copy : m_copies)
            copy->Release();
        m_copies.clear();
        for (TEXTUREMASTER* texture : m_held)
            texture->ReleaseRef();
        m_held.clear();
        ResourcesTest::TearDown();
        g_TEXTUREManager = nullptr;
        g_SHADERManager = nullptr;
        g_MESHManager = nullptr;
        g_DECALManager = nullptr;
        g_MESHDECALManager = nullptr;
        if (g_renderer)
        {
            g_renderer->Destroy();
            delete g_renderer;
            g_renderer = nullptr;
        }
        HostClockSetVirtual(false);
        for (IMAGELOADER* image : m_images)
            delete image;
    }

    SHADERMASTER* NewShader(const char* name)
    {
        return static_cast<SHADERMASTER*>(g_SHADERManager->AddMaster(name));
    }

    // A shader that draws a w x h texture of its own, colour(x, y) 0xRRGGBB per texel, opaque, with a
    // flip-book grid of columns x rows when asked for.
    SHADERMASTER* NewTexturedShader(const char* name, int w, int h, uint32_t (*colour)(int x, int y),
                                    int columns = 1, int rows = 1)
    {
        IMAGELOADER* image = new IMAGELOADER();
        m_images.push_back(image);
        EXPECT_TRUE(image->Allocate(w, h, IMAGELOADER::FORMAT_A8R8G8B8));
        uint8_t* pixel = image->GetPixels();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x, pixel += 4)
            {
                const uint32_t rgb = colour(x, y);
                pixel[0] = 255;
                pixel[1] = static_cast<uint8_t>(rgb >> 16);
                pixel[2] = static_cast<uint8_t>(rgb >> 8);
                pixel[3] = static_cast<uint8_t>(rgb);
            }
        const std::string textureName = std::string(name) + "_texels";
        TEXTUREMASTER* texture = g_TEXTUREManager->GetCodeCreatedTexture(textureName.c_str(), image);
        texture->AcquireRef();
        m_held.push_back(texture);
        SHADERMASTER* shader = NewShader(name);
        shader->SetLayersDiffuseName(0, textureName.c_str());
        shader->SetBlend(SB_REPLACE);
        shader->SetFlipX(0, columns);
        shader->SetFlipY(0, rows);
        return shader;
    }

    // A decal copy of that master, handed out and kept for the tear-down.
    DECALRESOURCE* NewDecal(const char* master)
    {
        DECALRESOURCE* decal = dynamic_cast<DECALRESOURCE*>(g_DECALManager->GetResource(master));
        if (decal)
            m_copies.push_back(decal);
        return decal;
    }

    MESHDECALRESOURCE* NewMeshDecal(const char* master)
    {
        MESHDECALRESOURCE* decal = dynamic_cast<MESHDECALRESOURCE*>(g_MESHDECALManager->GetResource(master));
        if (decal)
            m_copies.push_back(decal);
        return decal;
    }

    // One frame step of the kinds: decal and mesh-decal copies, then the mesh masters, game time dt.
    void StepFrame(float dt)
    {
        m_kernel.m_gameDt = dt;
        m_kernel.m_rawDt = dt;
        m_kernel.m_gameTime += dt;
        m_kernel.m_realTime += dt;
        g_DECALManager->Step();
        g_MESHDECALManager->Step();
        g_MESHManager->Step();
    }

    // A pass of render flag 1 that updates decals and keeps its pixels; cleared to black first.
    RENDERPASS* SnapshotPass(int renderFlag = 1)
    {
        g_renderer->ResetRenderPasses();
        RENDERPASS* pass = g_renderer->CreateRenderPass("main");
        pass->SetRenderFlag(renderFlag);
        pass->SetUpdateDecals(true);
        pass->SetUseAppBackgroundColor(false);
        pass->SetBackgroundColor(RGBCOLOR(0, 0, 0));
        pass->SetCallback(CONSTANTSTRING<char>("snapshot"));
        return pass;
    }

    // Draws one frame through the renderer's passes and gives the snapshot pass's pixels.
    const std::vector<uint32_t>& DrawFrame()
    {
        m_renderer->m_pixels.clear();
        g_renderer->ProcessRendering(0.0);
        EXPECT_FALSE(m_renderer->m_pixels.empty()) << "the snapshot pass ran";
        return m_renderer->m_pixels;
    }

    uint32_t Pixel(int x, int y) const { return m_renderer->m_pixels[y * 640 + x]; }

    // The last snapshot as a binary PPM file "<name>.ppm" when KORVAN_PICTURES_DIR names a folder, to be looked
    // at.
    void KeepPicture(const char* name) const
    {
        const char* folder = std::getenv("KORVAN_PICTURES_DIR");
        if (!folder || m_renderer->m_pixels.empty())
            return;
        const std::string path = std::string(folder) + "/" + name + ".ppm";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return;
        std::fprintf(file, "P6\n640 456\n255\n");
        for (uint32_t pixel : m_renderer->m_pixels)
        {
            const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                          static_cast<unsigned char>(pixel >> 8),
                                          static_cast<unsigned char>(pixel)};
            std::fwrite(rgb, 1, 3, file);
        }
        std::fclose(file);
    }

    // Each channel of the pixel within 2 of the expected 0xRRGGBB (the texture filter's rounding).
    void ExpectColor(int x, int y, uint32_t expected) const
    {
        const uint32_t got = Pixel(x, y);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF),
                        2)
                << x << "," << y << std::hex << " got " << got << " expected " << expected;
    }

    // Pixels that are not black within the rectangle [x0, x1) x [y0, y1).
    int Covered(int x0, int y0, int x1, int y1) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += Pixel(x, y) != 0;
        return count;
    }

    static CAMERA* MainCamera() { return RENDERER::m_mainCamera; }

    SNAPSHOTRENDERER* m_renderer = nullptr;
    std::vector<RESOURCE*> m_copies;
    std::vector<TEXTUREMASTER*> m_held;
    std::vector<IMAGELOADER*> m_images;
};
