// Render objects: visibility through the renderer's render-Z registry, render Z changes and the lighting box.
#include "render/RenderObject.h"

#include "render/Renderer.h"

// Registers a drawable object with the renderer under its render Z and keeps its lighting box.
// FLAG_REGISTERED is the visibility state, and m_registeredZ remembers which bucket holds the
// object, so Release must get that value rather than a newer render Z. Hiding, moving and
// destroying all depend on this pair staying in step.
RENDEROBJECT::RENDEROBJECT()
{
    m_renderBoundingBox.Set(VECTOR3::ZERO, VECTOR3::ZERO);
    m_renderBoundingBox.m_cacheValid = 0;
}

RENDEROBJECT::~RENDEROBJECT()
{
    if (IsVisible() && g_renderer)
        g_renderer->Release(this, m_registeredZ);
    m_flags &= ~FLAG_REGISTERED;
}

void RENDEROBJECT::SetVisible(bool visible)
{
    if (visible == IsVisible() || !g_renderer)
        return;
    if (visible)
    {
        // Register returns the render Z to keep for the later Release; writing it back makes
        // GetRenderZ agree with the bucket.
        m_registeredZ = g_renderer->Register(this, GetRenderZ());
        SetRenderZ(m_registeredZ);
        m_flags |= FLAG_REGISTERED;
    }
    else
    {
        g_renderer->Release(this, m_registeredZ);
        m_flags &= ~FLAG_REGISTERED;
    }
}

void RENDEROBJECT::UpdateRenderZ(int z)
{
    if (z == GetRenderZ())
        return;
    if (!IsVisible() || !g_renderer)
    {
        SetRenderZ(z);
        return;
    }
    g_renderer->Release(this, m_registeredZ);
    // SetRenderZ runs between Release and Register, so the object counts as hidden while its Z
    // changes.
    m_flags &= ~FLAG_REGISTERED;
    SetRenderZ(z);
    m_registeredZ = g_renderer->Register(this, GetRenderZ());
    SetRenderZ(m_registeredZ);
    m_flags |= FLAG_REGISTERED;
}

void RENDEROBJECT::SetRenderBoundingBox(const BOUNDINGBOX* box)
{
    if (!box)
        return;
    m_renderBoundingBox = *box;
    m_flags |= FLAG_HASBOX;
}

void RENDEROBJECT::SetRenderBoundingBoxAndTransform(const BOUNDINGBOX* box, const MATRIX4* m)
{
    if (!box || !m)
        return;
    m_renderBoundingBox = *box;
    for (VECTOR3& corner : m_renderBoundingBox.m_corners)
        corner = corner * *m;
    // Moved corners may no longer follow the axes, and values cached from the old corners no
    // longer fit.
    m_renderBoundingBox.m_axisAligned = 0;
    m_renderBoundingBox.m_cacheValid = 0;
    m_flags |= FLAG_HASBOX;
}
