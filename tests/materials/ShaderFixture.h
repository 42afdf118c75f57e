// The texture tests' resource root with the shader kind added, for the shader masters' tests.
#pragma once

#include "MaterialsFixture.h"

#include <string>
#include <vector>

#include "materials/ImageLoader.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "render/Renderer.h"

class ShaderTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
    }

    // A texture master of type Color: built without files.
    TEXTUREMASTER* NewColorTexture(const char* name, RGBCOLOR color)
    {
        TEXTUREMASTER* texture = static_cast<TEXTUREMASTER*>(g_TEXTUREManager->AddMaster(name));
        texture->SetTextureType(BITMAPTYPE_COLOR);
        texture->SetColor(color);
        return texture;
    }

    SHADERMASTER* NewShader(const char* name)
    {
        return static_cast<SHADERMASTER*>(g_SHADERManager->AddMaster(name));
    }

    // Sets an attribute from its text, as a template does.
    static void SetByText(SHADERMASTER* shader, const char* attribute, int index, const char* text)
    {
        ATTINFO* row = shader->LocateAttributePtr(attribute, shader->GetCmdType());
        ASSERT_NE(row, nullptr) << attribute;
        shader->SetAttribute(row, index, text, 0);
    }
};

// A drawable that counts the geometry it is asked to issue and, when given a draw, issues it.
class QUADOBJECT : public RENDEROBJECT
{
public:
    void Render() override {}
    bool RenderPass() override
    {
        ++m_passes;
        if (m_draw)
            m_draw();
        return true;
    }
    void SetRenderZ(int z) override { m_z = z; }
    int GetRenderZ() const override { return m_z; }
    bool IsSolid() const override { return true; }
    bool HasWiiShadowBuffer() override { return m_shadowBuffer; }

    int m_z = 0;
    int m_passes = 0;
    bool m_shadowBuffer = false;
    void (*m_draw)() = nullptr;
};

// Shader tests that draw through the renderer, brought up on the software GX as the render tests do, with
// textures made in code.
class ShaderDrawTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        if (HasFatalFailure())
            return;
        g_renderer = new RENDERER();
        ASSERT_EQ(g_renderer->Init(), 0);
    }

    void TearDown() override
    {
        if (g_renderer)
        {
            g_renderer->Destroy();
            delete g_renderer;
            g_renderer = nullptr;
        }
        for (TEXTUREMASTER* texture : m_held)
            texture->ReleaseRef();
        for (IMAGELOADER* image : m_images)
            delete image;
        ShaderTest::TearDown();
    }

    // A 4 x 4 texture made in code: the left two columns `left`, the right two `right` (0xRRGGBB, opaque).
    TEXTUREMASTER* NewTexture(const char* name, uint32_t left = 0xFFFFFF, uint32_t right = 0xFFFFFF)
    {
        IMAGELOADER* image = new IMAGELOADER();
        m_images.push_back(image);
        EXPECT_TRUE(image->Allocate(4, 4, IMAGELOADER::FORMAT_A8R8G8B8));
        uint8_t* pixel = image->GetPixels();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x, pixel += 4)
            {
                uint32_t rgb = x < 2 ? left : right;
                pixel[0] = 255;
                pixel[1] = static_cast<uint8_t>(rgb >> 16);
                pixel[2] = static_cast<uint8_t>(rgb >> 8);
                pixel[3] = static_cast<uint8_t>(rgb);
            }
        // Held for the test: a master whose last reference goes destroys its platform texture.
        TEXTUREMASTER* texture = g_TEXTUREManager->GetCodeCreatedTexture(name, image);
        texture->AcquireRef();
        EXPECT_EQ(texture->GetTexWidth(), 4u) << name;
        m_held.push_back(texture);
        return texture;
    }

    std::vector<IMAGELOADER*> m_images;
    std::vector<TEXTUREMASTER*> m_held;
};
