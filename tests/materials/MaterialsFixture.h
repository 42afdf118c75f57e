// A resource root with the texture manager on a temporary disc, and helpers shared by the texture tests:
// palette files and indices written with the content writer, texels read back through the software GX.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TplWriter.h"
#include "gx/GXTexture.h"
#include "materials/Texture.h"
#include "resources/ResourceFixture.h"

inline std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// RGBA (r | g << 8 | b << 16 | a << 24) of texel (x, y) of a texture object, nearest sampling at its centre.
inline uint32_t ReadTexel(const GXTexObj& object, const TPLClutHeader* clut, uint32_t x, uint32_t y)
{
    gx::TextureMap map;
    map.m_loaded = true;
    map.m_object = object;
    map.m_object.m_minFilter = GX_NEAR;
    map.m_object.m_magFilter = GX_NEAR;
    map.m_object.m_mipmap = 0;
    if (clut)
    {
        auto palette = std::make_shared<gx::Palette>();
        palette->m_format = static_cast<uint8_t>(clut->format);
        for (uint32_t i = 0; i < clut->numEntries; ++i)
            palette->m_entries.push_back(static_cast<uint16_t>(clut->data[2 * i] << 8 | clut->data[2 * i + 1]));
        map.m_palette = palette;
    }
    gx::TextureView view;
    if (!gx::PrepareTexture(map, &view))
        return 0xDEADBEEF;
    return gx::SampleTexture(view, (x + 0.5f) / object.m_width, (y + 0.5f) / object.m_height, 0.0f);
}

inline uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return r | g << 8 | b << 16 | static_cast<uint32_t>(a) << 24;
}

class TextureTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", 0);
        m_manager = g_TEXTUREManager;
    }

    void TearDown() override
    {
        // The root deletes its managers.
        ResourcesTest::TearDown();
        g_TEXTUREManager = nullptr;
    }

    TEXTUREMASTER* AddTexture(const char* name, int type)
    {
        auto* master = static_cast<TEXTUREMASTER*>(m_manager->AddMaster(name));
        master->SetTextureType(type);
        return master;
    }

    // Acquires and, for the loader-thread types, loads on this thread.
    void Acquire(TEXTUREMASTER* master)
    {
        master->AcquireRef();
        if (BGLOADINGITEM* item = master->GetPendingItem())
            g_resources->ProcessLoadingItemInMainThread(item);
        g_resources->UpdateFinishedLoadingItems();
    }

    // A palette file "data/art/<name>.tpl" of solid-colour RGBA8 textures (w x h each).
    void WritePalette(const std::string& name, const std::vector<uint32_t>& colors, uint16_t width = 4,
                      uint16_t height = 4)
    {
        std::vector<texturetools::TPLIMAGE> images;
        for (uint32_t color : colors)
        {
            texturetools::TPLIMAGE image;
            image.width = width;
            image.height = height;
            for (int i = 0; i < width * height; ++i)
                for (int c = 0; c < 4; ++c)
                    image.rgba.push_back(static_cast<uint8_t>(color >> (8 * c)));
            images.push_back(image);
        }
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(texturetools::WriteTpl(images, &file, &error)) << error;
        Write("data/art/" + name + ".tpl", Bytes(file));
    }

    TEXTUREMANAGER* m_manager = nullptr;
};
