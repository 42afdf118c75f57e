// The models' resource root and renderer (ModelsFixture.h) with the fonts and the named strings: the default
// font is built as the font manager loads. Fonts made by the font tools from Debian's DejaVu fonts are
// written onto the temporary disc with their pages, textures, shaders and decals.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontWriter.h"
#include "TplWriter.h"
#include "materials/ShaderCmdTypes.h"
#include "models/ModelsCmdTypes.h"
#include "models/ModelsFixture.h"
#include "text/Text.h"
#include "text/TextCmdTypes.h"
#include "text/TextResource.h"
#include "text/UniStringsManager.h"

class TextTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        // The kinds' attribute tables, so that their template files read as the resource root reads them.
        ProvideTextureCmdTypes();
        ProvideShaderCmdTypes();
        ProvideModelsCmdTypes();
        ProvideTextCmdTypes();
        ModelsTest::SetUp();
        if (HasFatalFailure())
            return;
        LoadRunnersInformation();
        CreateResourceManager(TEXTMANAGERCreator, g_TEXTManager, "TEXT", RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(UNISTRINGSMANAGERCreator, g_UNISTRINGSManager, "UNISTRINGS",
                              RESOURCEFLAG_NOPOOL);
        g_TEXTManager->OnLoad();
    }

    void TearDown() override
    {
        for (TEXTRESOURCE* text : m_texts)
            text->Release();
        m_texts.clear();
        ModelsTest::TearDown();
        g_TEXTManager = nullptr;
        g_UNISTRINGSManager = nullptr;
        WithdrawTextCmdTypes();
        WithdrawModelsCmdTypes();
        WithdrawShaderCmdTypes();
    }

    static TEXTMASTER* Font(const char* name)
    {
        return dynamic_cast<TEXTMASTER*>(g_TEXTManager->FindMaster(name));
    }

    // A copy of the font, handed out, active, kept for the tear-down.
    TEXTRESOURCE* NewText(const char* font)
    {
        TEXTRESOURCE* text = dynamic_cast<TEXTRESOURCE*>(g_TEXTManager->GetResource(font));
        if (text)
        {
            m_texts.push_back(text);
            text->Activate(true);
        }
        return text;
    }

    // A font template of that name reading the file.
    TEXTMASTER* NewFont(const char* name, const char* file)
    {
        TEXTMASTER* font = static_cast<TEXTMASTER*>(g_TEXTManager->AddMaster(name));
        font->SetCharactersDataFile(CONSTANTSTRING<char>(file));
        font->UpdateCharactersInformation();
        font->SetLoaded(true);
        return font;
    }

    static std::string DejaVu(const char* face) { return std::string(KORVAN_DEJAVU_DIR) + "/" + face; }

    // A BMFont made by the font tools at `pixels`, written as "data/fonts/<name>.fnt"; its pages become
    // shaders "fonts/<name>_<n>" with code-made textures, and the template "fonts/<name>" names them.
    TEXTMASTER* MakeBmFont(const char* name, const char* face, int pixels, fonttools::BMFONT* out = nullptr)
    {
        fonttools::BMFONT font;
        std::string error;
        EXPECT_TRUE(fonttools::MakeBmFont(DejaVu(face), pixels, 256, fonttools::LatinCharacters(),
                                          std::string("fonts/") + name, &font, &error))
            << error;
        const std::string file = std::string("data/fonts/") + name + ".fnt";
        Write(file, font.description);
        TEXTMASTER* master = NewFont((std::string("fonts/") + name).c_str(), file.c_str());
        for (size_t n = 0; n < font.pages.size(); ++n)
        {
            const std::string page = std::string("fonts/") + name + "_" + std::to_string(n);
            PageShader(page.c_str(), font.pages[n], 1, 1);
            master->SetShaderNames(n, CONSTANTSTRING<char>(page.c_str()));
        }
        if (out)
            *out = font;
        return master;
    }

    // A grid font made by the font tools, written as "data/fonts/<name>.tbl" with its page shader.
    TEXTMASTER* MakeGridFont(const char* name, const char* face, int cell, fonttools::GRIDFONT* out = nullptr)
    {
        fonttools::GRIDFONT font;
        std::string error;
        EXPECT_TRUE(fonttools::MakeGridFont(DejaVu(face), cell, fonttools::LatinCharacters(), &font, &error))
            << error;
        const std::string file = std::string("data/fonts/") + name + ".tbl";
        Write(file, std::string(font.table.begin(), font.table.end()));
        TEXTMASTER* master = NewFont((std::string("fonts/") + name).c_str(), file.c_str());
        const std::string page = std::string("fonts/") + name + "_0";
        PageShader(page.c_str(), font.page, font.columns, font.rows);
        master->SetShaderNames(0, CONSTANTSTRING<char>(page.c_str()));
        if (out)
            *out = font;
        return master;
    }

    // A blending shader over a code-made texture of the page (white, alpha = coverage), with its grid.
    SHADERMASTER* PageShader(const char* name, const fonttools::FONTPAGE& page, int columns, int rows)
    {
        IMAGELOADER* image = new IMAGELOADER();
        m_images.push_back(image);
        EXPECT_TRUE(image->Allocate(page.width, page.height, IMAGELOADER::FORMAT_L8A8));
        uint8_t* pixel = image->GetPixels();
        for (size_t i = 0; i < page.rgba.size(); i += 4, pixel += 2)
        {
            pixel[0] = page.rgba[i];
            pixel[1] = page.rgba[i + 3];
        }
        const std::string textureName = std::string(name) + "_texels";
        TEXTUREMASTER* texture = g_TEXTUREManager->GetCodeCreatedTexture(textureName.c_str(), image);
        texture->AcquireRef();
        m_held.push_back(texture);
        SHADERMASTER* shader = NewShader(name);
        shader->SetLayersDiffuseName(0, textureName.c_str());
        shader->SetLighting(false);
        shader->SetZWrite(false);
        shader->SetZTest(false);
        shader->SetFlipX(0, columns);
        shader->SetFlipY(0, rows);
        return shader;
    }

    // The 16-bit big-endian bytes of a table text, with its byte-order mark.
    static std::string Table(const std::u16string& text)
    {
        std::u16string withMark = u"\xFEFF" + text;
        const std::vector<uint8_t> bytes = fonttools::Utf16Be(withMark);
        return std::string(bytes.begin(), bytes.end());
    }

    static std::wstring Wide(const char16_t* text)
    {
        std::wstring out;
        for (; *text; ++text)
            out.push_back(static_cast<wchar_t>(*text));
        return out;
    }

    std::vector<TEXTRESOURCE*> m_texts;
};
