// The texture tests' resource root with the shader kind added, for the shader masters' tests.
#pragma once

#include "MaterialsFixture.h"

#include "materials/Shader.h"
#include "materials/Texture.h"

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
