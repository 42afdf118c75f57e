// The shader tests' renderer on the software GX with the render-to-texture kind added, and a drawable that
// draws a shader on a screen-aligned quad of its own buffers, in pixels of the target being drawn.
#pragma once

#include "materials/ShaderFixture.h"

#include "gx/GXHost.h"
#include "render/RenderToTexturer.h"
#include "render/RenderVertexBuffer.h"

// A w x h quad at (x, y) of the target, its texture coordinates running 0 to 1 across it, drawn with a shader.
class SCREENQUAD : public RENDEROBJECT
{
public:
    // Fills a vertex and a face buffer of the renderer.
    bool Make(float x, float y, float w, float h)
    {
        RenderVertexBuffer* vertices = g_renderer->CreateVertexBuffer(RVFNonLighted3D, m_vertices);
        if (!vertices || !vertices->SetAttributeDateFromVformat() || !vertices->SetSize(4, true))
            return false;
        auto* corners = static_cast<RVNonLighted3D*>(vertices->Lock(0, 4, false));
        if (!corners)
            return false;
        const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
        {
            corners[i].m_position = VECTOR3(xs[i], ys[i], -0.5f);
            corners[i].m_diffuse = RVColor{0xFF, 0xFF, 0xFF, 0xFF};
            corners[i].u = us[i];
            corners[i].v = vs[i];
        }
        vertices->Unlock();
        RenderFaceBuffer* faces = g_renderer->CreateFaceBuffer(m_faces);
        if (!faces)
            return false;
        faces->m_format = RVFNonLighted3D;
        if (!faces->SetSize(2, true) || !faces->Lock(0, 2, false))
            return false;
        const RenderFace quad[2] = {{{0, 1, 2}}, {{0, 2, 3}}};
        bool made = faces->GenerateWIIData(quad);
        faces->Unlock();
        return made;
    }

    // Pixels of the target as the view (the world mirrors x, which the position matrix mirrors back).
    void Render() override
    {
        const float width = static_cast<float>(g_renderer->m_viewportWidth);
        const float height = static_cast<float>(g_renderer->m_viewportHeight);
        MATRIX4 mirror = MATRIX4::IDENTITY;
        mirror.m_e[0][0] = -1.0f;
        g_renderer->PLATFORMSetTransformation(RTM_VIEW, &MATRIX4::IDENTITY);
        g_renderer->PLATFORMSetTransformation(RTM_WORLD, &mirror);
        Mtx44 ortho;
        C_MTXOrtho(ortho, 0.0f, height, 0.0f, width, 0.0f, 1.0f);
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        GXSetViewport(0, 0, width, height, 0, 1);
        GXSetScissor(0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        if (!m_shader || !g_renderer->SetVertexBuffer(m_vertices, 0) || !g_renderer->SetFaceBuffer(m_faces, 0))
            return;
        m_shader->Render(this, 1.0f);
    }
    bool RenderPass() override
    {
        g_renderer->PLATFORMRenderIndexTriangleList(0, 0, 0, 0);
        return true;
    }
    void SetRenderZ(int z) override { m_z = z; }
    int GetRenderZ() const override { return m_z; }
    bool IsSolid() const override { return true; }

    SHADERMASTER* m_shader = nullptr;
    SAFEID m_vertices;
    SAFEID m_faces;
    int m_z = 0;
};

class RenderToTextureTest : public ShaderDrawTest
{
protected:
    void SetUp() override
    {
        ShaderDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateResourceManager(RENDERTOTEXTUREMANAGERCreator, g_RENDERTOTEXTUREManager, "RENDERTOTEXTURE",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_ADDIFNOTFOUND);
    }
    void TearDown() override
    {
        ShaderDrawTest::TearDown();
        g_RENDERTOTEXTUREManager = nullptr;
        g_SHADERManager = nullptr;
    }

    static RENDERTOTEXTUREMASTER* Target(const char* name)
    {
        return static_cast<RENDERTOTEXTUREMASTER*>(g_RENDERTOTEXTUREManager->GetMaster(name));
    }
    // The texture master that holds the target's pixels, without making one.
    static TEXTUREMASTER* TextureOf(const char* name)
    {
        return static_cast<TEXTUREMASTER*>(g_TEXTUREManager->FindMaster((std::string("rtt/") + name).c_str()));
    }
};
