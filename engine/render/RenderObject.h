// RENDEROBJECT: the interface of everything the renderer draws. A visible object sits in the renderer's
// render-Z bucket of its render Z (RENDERER::Register / Release); the frame copies the buckets into its draw
// list, and each pass draws the objects whose pass flags meet its render flag (RENDERER::RenderAllObjects).
#pragma once

#include <cstdint>

#include "foundation/BoundingBox.h"
#include "foundation/Queue.h"
#include "foundation/matrix.h"

class RENDEROBJECT : public QUEUEOBJECT
{
public:
    static constexpr uint32_t FLAG_REGISTERED = 1;
    static constexpr uint32_t FLAG_HASBOX = 2;

    RENDEROBJECT();
    // Hides the object first, which takes it out of its bucket.
    ~RENDEROBJECT() override;

    virtual void Render() = 0;
    virtual bool RenderPass() = 0;
    virtual void SetRenderZ(int z) = 0;
    virtual int GetRenderZ() const = 0;
    virtual bool IsSolid() const = 0;
    virtual bool HasWiiShadowBuffer() { return false; }

    // Registers (visible) or releases (hidden) the object under its render Z; nothing when already so.
    void SetVisible(bool visible);
    bool IsVisible() const { return (m_flags & FLAG_REGISTERED) != 0; }
    // Moves a registered object to the bucket of z; an unregistered one only stores z, unclamped.
    void UpdateRenderZ(int z);
    void SetRenderBoundingBox(const BOUNDINGBOX* box);
    // The box with each corner transformed by m (row vector times matrix).
    void SetRenderBoundingBoxAndTransform(const BOUNDINGBOX* box, const MATRIX4* m);

    uint32_t m_flags = 0;
    int32_t m_passFlags = 1;
    int32_t m_noPassFlags = 0;
    // Written by the light manager each frame.
    uint32_t m_affectingLights = 0;
    uint32_t m_enclosingLights = 0;
    uint32_t m_ambientColor = 0;
    BOUNDINGBOX m_renderBoundingBox;
    uint32_t m_lightMask = 1;

private:
    // The render Z the object is registered under: the destructor releases with it, since the concrete
    // class's GetRenderZ is gone by then.
    int m_registeredZ = 0;
};
