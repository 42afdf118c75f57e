// Render meshes: the drawables of static models and procedural primitives. A RenderMesh holds one vertex and
// one face buffer shared by its sub-meshes, each a range of faces drawn with its own shader. Before drawing
// it orders the sub-meshes into a cache by draw order (0 to 23) and then by shader, so that each run of
// sub-meshes with one shader is drawn under one material set-up (SHADERMASTER::Render calls RenderPass back
// for each pass of the material). RenderSimpleMesh is the one-shader mesh of an exploding model's pieces;
// RenderMeshCallBack lets an owner run code around a mesh's draw.
#pragma once

#include <map>
#include <vector>

#include "foundation/SafeId.h"
#include "foundation/Vector4.h"
#include "foundation/vector.h"
#include "render/RenderObject.h"
#include "render/RenderVertex.h"

class RenderMesh;
class SHADERMASTER;
class TEXTUREMASTER;

class RenderMeshCallBack
{
public:
    virtual ~RenderMeshCallBack() = default;
    virtual void PreRender() {}
    virtual void PostRender() {}
};

class RenderSubMesh
{
public:
    static constexpr int UV_CHANNELS = 8;

    virtual ~RenderSubMesh();

    // Holds a reference on both buffers and on the shader; the sub-mesh is not solid when its shader is not.
    bool Create(const SAFEID& shader, const SAFEID& vertexBuffer, const SAFEID& faceBuffer, int firstVertex,
                int vertexCount, int firstFace, int faceCount, int faceBufferArgument, const RenderMesh* owner);
    void ReleaseBuffers();
    // Binds the buffers and draws the range (the shadow list while shadow maps are drawn).
    bool RenderPass();

    // Draws only bytes [offset, offset + size) of the face buffer's display list.
    void SetRange(unsigned int offset, unsigned int size)
    {
        m_hasRange = true;
        m_rangeOffset = offset;
        m_rangeSize = size;
    }
    void SetShadowRange(unsigned int offset, unsigned int size)
    {
        m_hasShadowRange = true;
        m_shadowRangeOffset = offset;
        m_shadowRangeSize = size;
    }

    SAFEID m_vertexBuffer;
    SAFEID m_faceBuffer;
    SAFEID m_shader;
    int m_vertexCount = 0;
    int m_faceCount = 0;
    bool m_solid = true;
    const RenderMesh* m_owner = nullptr;
    int m_firstVertex = 0;
    int m_firstFace = 0;
    int m_faceBufferArgument = 0;
    int m_drawOrder = 0;
    int m_uvChannels[UV_CHANNELS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool m_useUVChannels = false;
    bool m_enabled = true;
    bool m_created = false;
    SAFEID m_shadowFaceBuffer;
    bool m_hasRange = false;
    unsigned int m_rangeOffset = 0;
    unsigned int m_rangeSize = 0;
    bool m_hasShadowRange = false;
    unsigned int m_shadowRangeOffset = 0;
    unsigned int m_shadowRangeSize = 0;
};

class RenderMesh : public RENDEROBJECT
{
public:
    // Sub-meshes of these draw orders are drawn; others are kept but never drawn.
    static constexpr int DRAW_ORDERS = 24;
    static constexpr int MANY_FACES = 65000;

    RenderMesh() = default;
    RenderMesh(const RenderMesh&) = delete;
    RenderMesh& operator=(const RenderMesh&) = delete;
    ~RenderMesh() override;

    void Render() override;
    bool RenderPass() override;
    void SetRenderZ(int z) override { m_renderZ = z; }
    int GetRenderZ() const override { return m_renderZ; }
    bool IsSolid() const override;
    bool HasWiiShadowBuffer() override { return m_shadowFaceBuffer.Valid(); }

    // Makes the vertex buffer (vertexCount vertices of the format) and the face buffer (faceCount faces).
    bool Create(RVFormat format, int vertexCount, int faceCount, bool platformHeld);
    // A mesh over the same buffers (with references of its own) and the same sub-meshes; null on failure.
    RenderMesh* CreateCopy();
    // A new sub-mesh over the mesh's buffers; returns its id (ids count from 0, never reused).
    int AddSubMesh(const SAFEID& shader, int firstVertex, int vertexCount, int firstFace, int faceCount,
                   int drawOrder, int faceBufferArgument);
    RenderSubMesh* GetSubMesh(int id);
    int GetSubMeshCount() const { return static_cast<int>(m_subMeshes.size()); }
    bool SetShader(int id, const SAFEID& shader);
    void* LockVertexBuffer(int first, int count, bool flag);
    void UnLockVertexBuffer();
    RVFormat GetVertexFormat();
    int GetVertexCount();
    int GetFaceCount();
    void SetLightMask(int mask) { m_lightMask = static_cast<uint32_t>(mask); }
    void Activate(bool visible);
    void DestroyAllSubMeshes();
    void ReleaseBuffers();

    void SetWorldMatrix(const MATRIX4& m) { m_worldMatrix = m; }
    const MATRIX4& GetWorldMatrix() const { return m_worldMatrix; }
    void SetOpacity(float opacity) { m_opacity = opacity; }
    float GetOpacity() const { return m_opacity; }
    void SetCallBack(RenderMeshCallBack* callback) { m_callback = callback; }
    void SetVertexTexture(TEXTUREMASTER* texture, const VECTOR4& parameters)
    {
        m_vertexTexture = texture;
        m_vertexTextureParameters = parameters;
    }

    // Orders the sub-meshes into the pass cache (run by Render when the cache is dirty).
    void CacheOrderPasses();
    int GetCacheCount() const { return m_cacheCount; }
    RenderSubMesh* GetCacheEntry(int i) const { return m_cacheSubMeshes[i]; }

    std::map<SAFEID, std::vector<RenderSubMesh*>> m_shaderGroups;
    SAFEID m_vertexBuffer;
    SAFEID m_faceBuffer;
    bool m_strips = false;
    bool m_visible = false;
    int m_renderZ = 0;
    MATRIX4 m_worldMatrix = MATRIX4::IDENTITY;
    float m_opacity = 1.0f;
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    RenderMeshCallBack* m_callback = nullptr;
    bool m_solid = true;
    int m_cacheIndex = 0;
    int m_cacheCount = 0;
    bool m_cacheDirty = true;
    std::vector<SHADERMASTER*> m_cacheShaders;
    std::vector<RenderSubMesh*> m_cacheSubMeshes;
    SHADERMASTER* m_drawnShader = nullptr;
    int m_continueIndex = 0;
    int m_nextSubMeshId = 0;
    std::map<int, RenderSubMesh*> m_subMeshes;
    SAFEID m_shadowFaceBuffer;
    TEXTUREMASTER* m_vertexTexture = nullptr;
    VECTOR4 m_vertexTextureParameters{0.0f, 0.0f, 0.0f, 0.0f};
};

class RenderSimpleMesh : public RENDEROBJECT
{
public:
    RenderSimpleMesh() = default;
    RenderSimpleMesh(const RenderSimpleMesh&) = delete;
    RenderSimpleMesh& operator=(const RenderSimpleMesh&) = delete;
    // Deletes the callback and gives back what Set acquired.
    ~RenderSimpleMesh() override;

    void Render() override;
    bool RenderPass() override;
    void SetRenderZ(int z) override { m_renderZ = z; }
    int GetRenderZ() const override { return m_renderZ; }
    bool IsSolid() const override;

    // Called once on a new mesh: takes the buffers and the shader.
    void Set(const SAFEID& vertexBuffer, const SAFEID& faceBuffer, const SAFEID& shader);
    void SetShader(const SAFEID& shader);
    void Activate(bool visible);
    void SetLightMask(int mask) { m_lightMask = static_cast<uint32_t>(mask); }
    void SetWorldMatrix(const MATRIX4& m) { m_worldMatrix = m; }
    void SetOpacity(float opacity) { m_opacity = opacity; }
    // Owned: deleted with the mesh.
    void SetCallBack(RenderMeshCallBack* callback) { m_callback = callback; }

    SAFEID m_vertexBuffer;
    SAFEID m_faceBuffer;
    SAFEID m_shader;
    int m_vertexCount = 0;
    int m_faceCount = 0;
    bool m_visible = false;
    int m_renderZ = 0;
    MATRIX4 m_worldMatrix = MATRIX4::IDENTITY;
    float m_opacity = 1.0f;
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    RenderMeshCallBack* m_callback = nullptr;
    RVFormat m_format = RVFNullVertex;
    bool m_solid = true;

private:
    bool m_vertexBufferHeld = false;
    bool m_faceBufferHeld = false;
};
