// RCBBLUR, the render-pass callback of a pass whose Callback is "blur": a frame-feedback blur made of
// ordinary resources. The render target "blur/target" is shown by the shader and the flat render primitive
// of the same name on a quad in front of the current camera; in FADEFRAME mode a second quad "blur/black"
// darkens the frame by 1 - intensity. Before every pass it re-reads the renderer's Blur attributes, rebuilds
// what a changed mode or texture size needs, and places the quads. The pass clears its target in its first
// frame.
#pragma once

#include "foundation/HeapManager.h"
#include "foundation/SafeId.h"
#include "foundation/vector.h"
#include "render/Renderer.h"

enum RENDERBLURPASSMODE
{
    RENDERBLURPASSMODE_FADEFRAME = 0,
    RENDERBLURPASSMODE_LOOPBACK = 1
};

class RCBBLUR : public RENDERPASSCALLBACK
{
    KORVAN_HEAP_ROOT(RCBBLUR)

public:
    // Builds at once; a failed build leaves the callback unbuilt for good.
    explicit RCBBLUR(RENDERPASS* pass);
    // Gives the two quad copies back.
    ~RCBBLUR() override;

    // Forces the pass's EraseOnStart in the first frame; false (the pass is skipped) while unbuilt.
    bool PrePass() override;
    // Puts the pass's EraseOnStart back after the first frame.
    bool PostPass() override;

    bool IsBuilt() const { return m_built; }
    int GetMode() const { return m_mode; }
    int GetZSort() const { return m_zSort; }
    const SAFEID& GetRenderTargetId() const { return m_renderTargetId; }
    const SAFEID& GetTargetShaderId() const { return m_targetShaderId; }
    const SAFEID& GetTargetQuadId() const { return m_targetQuadId; }
    const SAFEID& GetBlackQuadId() const { return m_blackQuadId; }

private:
    // Finds or adds the render target, the shaders and the quads, configures them and takes the copies.
    bool _Build();
    void _Destroy();
    // The renderer's settings, the rebuild they need, and the quads' placement.
    bool _Update();
    bool _CheckRebuild();

    SAFEID m_renderTargetId;
    SAFEID m_targetShaderId;
    SAFEID m_targetQuadId;
    SAFEID m_blackQuadId;
    bool m_built = false;
    int m_mode = RENDERBLURPASSMODE_LOOPBACK;
    VECTOR2 m_offset{0.0f, 0.0f};
    VECTOR2 m_scale{1.0f, 1.0f};
    float m_rotation = 0.0f;
    VECTOR2 m_textureSize{1.0f, 1.0f};
    int m_blend = 0;
    float m_intensity = 0.8f;
    int m_zSort = 0;
    bool m_firstFrame = true;
    bool m_savedErase = false;
    int m_builtMode = RENDERBLURPASSMODE_LOOPBACK;
    VECTOR2 m_builtTextureSize{1.0f, 1.0f};
    int m_builtBlend = 0;
};
