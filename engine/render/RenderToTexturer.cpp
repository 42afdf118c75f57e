// The render-to-texture masters and their manager.
#include "render/RenderToTexturer.h"

#include <algorithm>


#include "foundation/Log.h"
#include "materials/Texture.h"
#include "render/Renderer.h"
#include "resources/Resources.h"

const CMDENUMWORD RENDERTOTEXTURETYPESTRINGS[] = {"Color",
                                                  "ShadowMap",
                                                  "HDR",
                                                  "ShadowMapGaus",
                                                  "CubeMap",
                                                  "ShadowMapCube",
                                                  "VertexOne",
                                                  "LinealTexture",
                                                  "LinealTextureAlpha",
                                                  "LEA8R8G8B8",
                                                  "SingleFloat",
                                                  "CubeMapSingleFloat",
                                                  ""};
const CMDENUMWORD RTTSIZETYPESTRINGS[] = {"Pixels", "FrameBufferFactor", ""};
// Thirteen rows, of which only the first two hold words.
const CMDENUMWORD RTTANTIALISINGSTRINGS[13] = {"Default", "None"};

KORVAN_CMD_DEFINE_ABSTRACT(RENDERTOTEXTUREMASTER, RESOURCEMASTER)

CMDINFO RENDERTOTEXTUREMASTER::_CMD_RENDERTOTEXTUREMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO RENDERTOTEXTUREMASTER::_ATT_RENDERTOTEXTUREMASTER[] = {
    AttRow<ATTTYPE_FLOAT>("Width", &RENDERTOTEXTUREMASTER::GetWidth, &RENDERTOTEXTUREMASTER::SetWidth),
    AttRow<ATTTYPE_FLOAT>("Height", &RENDERTOTEXTUREMASTER::GetHeight, &RENDERTOTEXTUREMASTER::SetHeight),
    AttEnumRow("Type", RENDERTOTEXTURETYPESTRINGS, &RENDERTOTEXTUREMASTER::GetType,
               &RENDERTOTEXTUREMASTER::SetType),
    AttEnumRow("SizeType", RTTSIZETYPESTRINGS, &RENDERTOTEXTUREMASTER::GetSizeType,
               &RENDERTOTEXTUREMASTER::SetSizeType),
    AttRow<ATTTYPE_RGB>("BaseColor", &RENDERTOTEXTUREMASTER::GetBaseColor,
                        &RENDERTOTEXTUREMASTER::SetBaseColor),
    AttEnumRow("Antialising", RTTANTIALISINGSTRINGS, &RENDERTOTEXTUREMASTER::GetAntialising,
               &RENDERTOTEXTUREMASTER::SetAntialising),
    KORVAN_ATT_END_ROW};

RENDERTOTEXTUREMASTER::RENDERTOTEXTUREMASTER(RESOURCEMANAGER* manager, const char* name)
    : RESOURCEMASTER(manager, name)
{
}

void RENDERTOTEXTUREMASTER::SetWidth(float width)
{
    if (width <= 0.0f)
    {
        LOG::e("Error invalid width");
        return;
    }
    m_width = width;
}

void RENDERTOTEXTUREMASTER::SetHeight(float height)
{
    if (height < 0.0f)
    {
        LOG::e("Error invalid height");
        return;
    }
    m_height = height;
}

void RENDERTOTEXTUREMASTER::OnDump()
{
    LOG::l(" References:%d", m_refCount);
}

bool RENDERTOTEXTUREMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    auto* other = dynamic_cast<RENDERTOTEXTUREMASTER*>(source);
    if (!other)
        return false;
    SetWidth(other->GetWidth());
    SetHeight(other->GetHeight());
    SetType(other->GetType());
    SetSizeType(other->GetSizeType());
    SetBaseColor(other->GetBaseColor());
    SetAntialising(other->GetAntialising());
    return true;
}

void RENDERTOTEXTUREMASTER::AcquireRef()
{
    if (++m_refCount >= 1)
        BuildTexture();
}

void RENDERTOTEXTUREMASTER::ReleaseRef()
{
    if (--m_refCount <= 0)
        DestroyTexture();
}

void RENDERTOTEXTUREMASTER::BuildTexture()
{
    if (m_built)
        DestroyTexture();
    TEXTUREMASTER* texture = g_TEXTUREManager ? g_TEXTUREManager->GetRTTBitmap(GetName().S()) : nullptr;
    if (!texture)
        return;
    // A first reference builds the texture master here, which stores its handle and size in this master.
    texture->AcquireRef();
    // Another holder (a shader showing the target) may keep a build of an earlier size: build it anew.
    if (texture->GetTextureBase() &&
        (texture->GetWidth() != GetDesiredWidth() || texture->GetHeight() != GetDesiredHeight()))
    {
        texture->ReleaseResources();
        texture->RecoverResources();
    }
    if (texture->GetTextureBase())
    {
        m_built = true;
        return;
    }
    // The build failed (logged by the texture master): nothing is held.
    texture->ReleaseRef();
}

void RENDERTOTEXTUREMASTER::DestroyTexture()
{
    if (!m_built)
        return;
    if (TEXTUREMASTER* texture = GetTextureMaster())
        texture->ReleaseRef();
    m_built = false;
}

TEXTUREMASTER* RENDERTOTEXTUREMASTER::GetTextureMaster() const
{
    if (!g_resources || !m_textureMasterId.Valid())
        return nullptr;
    return dynamic_cast<TEXTUREMASTER*>(g_resources->GetMaster(m_textureMasterId));
}

namespace
{
// A share of the screen target is made within the frame buffer: on a wide display the target is 832 units
// across, which the frame buffer holds in its 640 pixels, so a factor of 1 there is the whole frame buffer, not
// a target bigger than it (which could not be made at all).
int WithinFrameBuffer(int size, bool across)
{
    const GXRenderModeObj* mode = g_renderer ? g_renderer->m_renderMode : nullptr;
    if (!mode)
        return size;
    return std::min(size, static_cast<int>(across ? mode->fbWidth : mode->efbHeight));
}
} // namespace

int RENDERTOTEXTUREMASTER::GetDesiredWidth() const
{
    if (m_sizeType == RTTSIZETYPE_PIXELS)
        return static_cast<int>(m_width);
    return WithinFrameBuffer(static_cast<int>(RENDERER::m_screenTargetWidth * m_width), true);
}

int RENDERTOTEXTUREMASTER::GetDesiredHeight() const
{
    if (m_sizeType == RTTSIZETYPE_PIXELS)
        return static_cast<int>(m_height);
    return WithinFrameBuffer(static_cast<int>(RENDERER::m_screenTargetHeight * m_height), false);
}

void RENDERTOTEXTUREMASTER::SetRealDimension(int width, int height)
{
    m_realWidth = width;
    m_realHeight = height;
}

// --- the manager ---

KORVAN_RESOURCEMANAGER_DEFINE(RENDERTOTEXTURE)

RENDERTOTEXTUREMANAGER::RENDERTOTEXTUREMANAGER()
{
    SetTemplateName("RENDERTOTEXTURE");
}

RESOURCEMASTER* RENDERTOTEXTUREMANAGER::NewMaster(const char* name)
{
    return new RENDERTOTEXTUREMASTER(this, name);
}

const char* RENDERTOTEXTUREMANAGER::GetResourceTypeCode()
{
    return "RETT";
}

int RENDERTOTEXTUREMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_RENDERTOTEXTUREMASTERId;
}
