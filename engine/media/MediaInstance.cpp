// The common part of the media instances and their default resources.
#include "media/MediaInstance.h"

#include <cstdio>
#include <cstring>

#include "foundation/Log.h"
#include "gui/widgets/GuiPicture.h"
#include "materials/Shader.h"
#include "materials/Texture.h"

// Gives a playing stream the three named resources a GUI screen needs to show it: a shader, a
// render-target texture and a picture. All three are found or made under one name built from the
// instance name, so they refer to each other by that name. Blend and render-pass settings are
// stored here and pushed to the shader too, so they hold whether set before or after the resources
// are made.
MEDIAINSTANCE::MEDIAINSTANCE() : m_instanceName("Default") {}

MEDIAINSTANCE::~MEDIAINSTANCE()
{
    // A count left over is only logged; destruction goes on regardless, so a holder that still
    // keeps the pointer is left with a dead one.
    if (m_refCount != 0)
    {
        LOG::e("MEDIAINSTANCE::~MEDIAINSTANCE > Refcount is:%d when deleting, should be zero", m_refCount);
        ReleaseDefaultMediaResource();
    }
}

void MEDIAINSTANCE::SetFullScreen(bool fullScreen)
{
    if (m_fullScreen != fullScreen)
        m_fullScreen = fullScreen;
}

void MEDIAINSTANCE::SetBlend(bool blend)
{
    // Stored even when no shader exists yet, because CreateDefaultMediaResource reads it for a new
    // one.
    m_blend = blend;
    if (SHADERMASTER* shader = ShaderMasterOf(m_shaderId))
        shader->SetBlend(blend ? SB_BLEND : SB_REPLACE);
}

void MEDIAINSTANCE::SetMediaRenderPasses(int flags)
{
    m_renderPasses = flags;
    if (SHADERMASTER* shader = ShaderMasterOf(m_shaderId))
        shader->SetRenderPassesFlags(flags);
}

void MEDIAINSTANCE::CreateDefaultMediaResource()
{
    // The match is case-sensitive and finds "swf" anywhere: "menu_swf" gives "flash/menu_swf",
    // while "intro" gives "video/intro".
    const bool flash = std::strstr(m_instanceName.S(), "swf") != nullptr;
    char name[512];
    std::snprintf(name, sizeof(name), flash ? "flash/%s" : "video/%s", m_instanceName.S());

    if (g_SHADERManager)
    {
        // A shader already registered under this name is reused as it is, so the settings below
        // reach only a newly made one.
        auto* shader = dynamic_cast<SHADERMASTER*>(g_SHADERManager->FindMaster(name));
        if (!shader)
        {
            shader = dynamic_cast<SHADERMASTER*>(g_SHADERManager->AddMaster(name));
            if (shader)
            {
                shader->SetName(name);
                shader->SetType(ST_MULTILAYER);
                // Refers by name to the texture made further down, so both must use the same
                // string.
                shader->SetMultilayerDiffuse(name);
                shader->SetMultilayerMipmaps(1);
                shader->SetLighting(false);
                shader->SetFog(false);
                shader->SetAlphaTest(-1);
                shader->SetShadowTest(false);
                shader->SetZWrite(false);
                shader->SetZTest(false);
                shader->SetCulling(0);
                shader->SetBlend(m_blend ? SB_BLEND : SB_REPLACE);
                shader->SetAmbientColor(RGBCOLOR(0, 0, 0));
                shader->SetRenderPassesFlags(m_renderPasses);
                shader->SetDiffuseColor(RGBCOLOR(255, 255, 255));
                shader->SetDiffuseAlpha(255);
            }
        }
        if (shader)
            m_shaderId = shader->GetSafeId();
    }

    if (g_TEXTUREManager && !g_TEXTUREManager->FindMaster(name))
    {
        if (auto* texture = dynamic_cast<TEXTUREMASTER*>(g_TEXTUREManager->AddMaster(name)))
        {
            texture->SetTextureType(flash ? BITMAPTYPE_RENDERTOTEXTUREFLASH
                                          : BITMAPTYPE_RENDERTOTEXTUREVIDEO);
            if (flash)
                texture->SetFlashMaster(m_instanceName);
            else
                texture->SetVideoMaster(m_instanceName);
            texture->SetLoaded(true);
        }
    }

    if (g_GUIPICTUREManager)
    {
        RESOURCEMASTER* picture = g_GUIPICTUREManager->FindMaster(name);
        if (!picture)
        {
            picture = g_GUIPICTUREManager->AddMaster(name);
            if (picture)
            {
                picture->SetName(name);
                // The new picture shows the stream's texture reference, frame 0.
                if (auto* master = dynamic_cast<GUIPICTUREMASTER*>(picture))
                {
                    TEXTUREDESC texture;
                    texture.m_name = name;
                    master->SetTexture(texture);
                }
            }
        }
        // Reached for a found picture as well as a new one; a failed AddMaster leaves the old
        // handle.
        if (picture)
            m_pictureId = picture->GetSafeId();
    }
}

// Only the handles are cleared. The masters stay in their managers, where a later create finds
// them again by name.
void MEDIAINSTANCE::ReleaseDefaultMediaResource()
{
    m_shaderId = SAFEID();
    m_pictureId = SAFEID();
}
