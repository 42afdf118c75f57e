// A picture fixture over a widget fixture: the GUI's main layer drawn through one render pass into a snapshot
// of the frame (640 x 456), with opaque swatch shaders made in code and the pixels read back.
#pragma once

#include <vector>

#include "materials/ImageLoader.h"
#include "materials/Shader.h"
#include "models/ModelsFixture.h"

// Lets a widget test check real pixels: SetUp leaves a single render pass bound to the GUI's main
// layer, Swatch makes flat-coloured shaders for the widgets to use, Draw renders one frame into
// the snapshot, and Pixel reads it back. Swatches must exist before the widgets that name them are
// drawn, and Pixel needs a successful Draw first.
constexpr int SNAPSHOT_WIDTH = 640;
constexpr int SNAPSHOT_HEIGHT = 456;

template <class BASE> class SNAPSHOTPASSTEST : public BASE
{
protected:
    RENDERER* NewRenderer() override
    {
        m_snapshot = new SNAPSHOTRENDERER();
        return m_snapshot;
    }
    void SetUp() override
    {
        BASE::SetUp();
        // An ASSERT that fails in the base only returns from the base's SetUp, so the globals used
        // below might not exist.
        if (this->HasFatalFailure())
            return;
        g_renderer->ResetRenderPasses();
        RENDERPASS* pass = g_renderer->CreateRenderPass("main");
        pass->SetRenderFlag(g_gui->GetMainLayer()->GetRenderPassFlag());
        pass->SetUpdateDecals(true);
        pass->SetUseAppBackgroundColor(false);
        // Black makes every pixel that nothing drew read as 0x000000.
        pass->SetBackgroundColor(RGBCOLOR(0, 0, 0));
        pass->SetCallback(CONSTANTSTRING<char>("snapshot"));
    }
    void ReleaseHeldResources() override
    {
        for (TEXTUREMASTER* texture : m_held)
            texture->ReleaseRef();
        m_held.clear();
    }
    void TearDown() override
    {
        // The base goes first because the textures were created from these images, which must
        // outlive them.
        BASE::TearDown();
        for (IMAGELOADER* image : m_images)
            delete image;
    }
    // A shader (and so a decal of that name) of one opaque colour, drawn with the decal's colour or not.
    void Swatch(const char* name, uint32_t rgb, int blend = SB_REPLACE)
    {
        IMAGELOADER* image = new IMAGELOADER();
        // Stored before the allocation is checked, so that TearDown also deletes an image whose
        // Allocate failed.
        m_images.push_back(image);
        ASSERT_TRUE(image->Allocate(8, 8, IMAGELOADER::FORMAT_A8R8G8B8));
        uint8_t* pixel = image->GetPixels();
        for (int i = 0; i < 64; ++i, pixel += 4)
        {
            pixel[0] = 255;
            pixel[1] = static_cast<uint8_t>(rgb >> 16);
            pixel[2] = static_cast<uint8_t>(rgb >> 8);
            pixel[3] = static_cast<uint8_t>(rgb);
        }
        const std::string textureName = std::string(name) + "_texels";
        TEXTUREMASTER* texture = g_TEXTUREManager->GetCodeCreatedTexture(textureName.c_str(), image);
        texture->AcquireRef();
        m_held.push_back(texture);
        SHADERMASTER* shader = static_cast<SHADERMASTER*>(g_SHADERManager->AddMaster(name));
        shader->SetLayersDiffuseName(0, textureName.c_str());
        shader->SetBlend(blend);
    }
    void Draw()
    {
        this->Frame();
        g_TEXTManager->Step();
        g_DECALManager->Step();
        g_MESHManager->Step();
        ++this->m_kernel.m_steps;
        // Cleared so that the check below proves that this call rendered, not an earlier one.
        m_snapshot->m_pixels.clear();
        g_renderer->ProcessRendering(0.0);
        ASSERT_FALSE(m_snapshot->m_pixels.empty()) << "the GUI pass ran";
    }
    uint32_t Pixel(float x, float y) const
    {
        // Takes screen fractions from 0 up to but not including 1. For 0.5, 0.5 the row is 228 and
        // the column 320, so index 146240; the mask drops the top byte.
        return m_snapshot->m_pixels[static_cast<int>(y * SNAPSHOT_HEIGHT) * SNAPSHOT_WIDTH +
                                    static_cast<int>(x * SNAPSHOT_WIDTH)] &
               0xFFFFFF;
    }
    static TEXTUREDESC Texture(const char* name)
    {
        TEXTUREDESC texture;
        texture.m_name = name;
        return texture;
    }

    SNAPSHOTRENDERER* m_snapshot = nullptr;
    std::vector<TEXTUREMASTER*> m_held;
    std::vector<IMAGELOADER*> m_images;
};
