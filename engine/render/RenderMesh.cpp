// Render meshes: sub-mesh buffers and ranges, the pass cache by draw order and shader, and the draws.
#include "render/RenderMesh.h"

#include <algorithm>

#include "foundation/Log.h"
#include "materials/Shader.h"
#include "render/Renderer.h"
#include "render/RenderVertexBuffer.h"
#include "resources/Resources.h"
#include "scene/Camera.h"

namespace
{
// Draws indexed triangles from reference-counted renderer buffers, split into ranges with a shader
// each. Create or CreateCopy obtains the buffers, AddSubMesh adds ranges and marks the cache
// dirty, and Render rebuilds the cache when needed and walks it. Control then alternates: Render
// hands the mesh to a shader master, which calls RenderPass back for each material pass, and
// RenderPass draws a run of cache entries and leaves in m_continueIndex where Render goes on.
// Simple meshes use the same callback scheme without a cache. The release helpers clear the id
// they are given.
SHADERMASTER* AcquireShader(const SAFEID& shader)
{
    return g_SHADERManager && shader.Valid() ? g_SHADERManager->AcquireShader(shader) : nullptr;
}

// The id is cleared even when the manager is gone, so releasing it again does nothing. The two
// buffer helpers below follow the same rule.
void ReleaseShader(SAFEID& shader)
{
    if (shader.Valid() && g_SHADERManager)
        g_SHADERManager->ReleaseShader(shader);
    shader = SAFEID::NOTVALID;
}

void ReleaseVertexBuffer(SAFEID& id)
{
    if (id.Valid() && g_renderer)
        g_renderer->ReleaseVertexBuffer(id);
    id = SAFEID::NOTVALID;
}

void ReleaseFaceBuffer(SAFEID& id)
{
    if (id.Valid() && g_renderer)
        g_renderer->ReleaseFaceBuffer(id);
    id = SAFEID::NOTVALID;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Sub-meshes

RenderSubMesh::~RenderSubMesh()
{
    ReleaseBuffers();
}

bool RenderSubMesh::Create(const SAFEID& shader, const SAFEID& vertexBuffer, const SAFEID& faceBuffer,
                           int firstVertex, int vertexCount, int firstFace, int faceCount, int faceBufferArgument,
                           const RenderMesh* owner)
{
    // Gives back the references of an earlier Create before their ids are overwritten.
    ReleaseBuffers();
    m_shader = shader;
    m_vertexBuffer = vertexBuffer;
    m_faceBuffer = faceBuffer;
    m_firstVertex = firstVertex;
    m_vertexCount = vertexCount;
    m_firstFace = firstFace;
    m_faceCount = faceCount;
    m_faceBufferArgument = faceBufferArgument;
    m_owner = owner;
    // An id that could not be acquired is replaced by NOTVALID, so ReleaseBuffers does not give
    // back a reference that was not taken. The result of Create is true even then.
    if (!g_renderer->AcquireFaceBuffer(m_faceBuffer))
        m_faceBuffer = SAFEID::NOTVALID;
    if (!g_renderer->AcquireVertexBuffer(m_vertexBuffer))
        m_vertexBuffer = SAFEID::NOTVALID;
    SHADERMASTER* master = AcquireShader(m_shader);
    if (!master)
        m_shader = SAFEID::NOTVALID;
    else if (!master->IsSolid())
        m_solid = false;
    m_created = true;
    return true;
}

// The shadow face buffer is left out on purpose: AddSubMesh copies its id without taking a
// reference.
void RenderSubMesh::ReleaseBuffers()
{
    ReleaseFaceBuffer(m_faceBuffer);
    ReleaseVertexBuffer(m_vertexBuffer);
    ReleaseShader(m_shader);
}

// Chooses between four draws: the shadow range, the display-list range, a strip or a plain
// triangle list. A buffer that cannot be bound gives false and draws nothing.
bool RenderSubMesh::RenderPass()
{
    // A channel of -1 leaves that stage's current setting alone.
    if (m_useUVChannels)
        for (int stage = 0; stage < UV_CHANNELS; ++stage)
            if (m_uvChannels[stage] >= 0)
                g_renderer->SetUVChannel(stage, m_uvChannels[stage]);
    // Both ranges must be set for the shadow list. Otherwise the ordinary buffers are drawn into
    // the shadow map as well.
    if (g_renderer->RenderingShadowMaps() && m_hasShadowRange && m_hasRange)
    {
        if (!g_renderer->PLATFORMSetShadowVertexBuffer(m_vertexBuffer, 0) ||
            !g_renderer->PLATFORMSetFaceBuffer(m_shadowFaceBuffer, m_faceBufferArgument))
            return false;
        return g_renderer->PLATFORMRenderIndexTriangleListByOffset(m_shadowRangeOffset, m_shadowRangeSize);
    }
    if (!g_renderer->SetVertexBuffer(m_vertexBuffer, 0) ||
        !g_renderer->SetFaceBuffer(m_faceBuffer, m_faceBufferArgument))
        return false;
    // A range takes precedence over strips and lists, and the vertex and face counts are then
    // ignored. SetRange(256, 128), for instance, draws bytes 256 to 383.
    if (m_hasRange)
        return g_renderer->PLATFORMRenderIndexTriangleListByOffset(m_rangeOffset, m_rangeSize);
    if (m_owner && m_owner->m_strips)
        return g_renderer->RenderIndexTriangleStrip(m_firstVertex, m_vertexCount, m_firstFace, m_faceCount) != 0;
    return g_renderer->PLATFORMRenderIndexTriangleList(m_firstVertex, m_vertexCount, m_firstFace, m_faceCount);
}

// ---------------------------------------------------------------------------------------------------------------
// Meshes

RenderMesh::~RenderMesh()
{
    // The mesh is hidden before its parts go. Each sub-mesh then gives back its own references,
    // and the mesh's own follow. The callback is not deleted, unlike in RenderSimpleMesh, so its
    // owner must keep it alive while the mesh can be drawn.
    Activate(false);
    DestroyAllSubMeshes();
    ReleaseBuffers();
}

// On a new mesh both buffer ids are valid after success and both NOTVALID after failure, since
// each error path gives back what was made before it.
bool RenderMesh::Create(RVFormat format, int vertexCount, int faceCount, bool platformHeld)
{
    RenderVertexBuffer* vertices = g_renderer->CreateVertexBuffer(format, m_vertexBuffer);
    if (!vertices || !m_vertexBuffer.Valid())
    {
        m_vertexBuffer = SAFEID::NOTVALID;
        LOG::e("RenderMesh::Create - Could not create vertex buffer");
        return false;
    }
    // The sign is checked before the cast, which would turn -1 into a huge unsigned count. Zero is
    // let through to SetSize.
    if (vertexCount < 0 || !vertices->SetSize(static_cast<unsigned int>(vertexCount), platformHeld))
    {
        ReleaseVertexBuffer(m_vertexBuffer);
        LOG::e("RenderMesh::Create - Could not set size of vertex buffer");
        return false;
    }
    RenderFaceBuffer* faces = g_renderer->CreateFaceBuffer(m_faceBuffer);
    if (!faces || !m_faceBuffer.Valid())
    {
        m_faceBuffer = SAFEID::NOTVALID;
        LOG::e("RenderMesh::Create - Could not create face buffer");
        ReleaseVertexBuffer(m_vertexBuffer);
        return false;
    }
    faces->m_format = format;
    if (faceCount < 0 || !faces->SetSize(static_cast<unsigned int>(faceCount), platformHeld))
    {
        ReleaseVertexBuffer(m_vertexBuffer);
        ReleaseFaceBuffer(m_faceBuffer);
        LOG::e("RenderMesh::Create - Could not set size of face buffer");
        return false;
    }
    return true;
}

RenderMesh* RenderMesh::CreateCopy()
{
    if (!m_vertexBuffer.Valid() || !m_faceBuffer.Valid())
        return nullptr;
    RenderMesh* copy = new RenderMesh();
    // These two references are meant for the copy, which takes them over once its ids are set
    // below.
    bool vertices = g_renderer->AcquireVertexBuffer(m_vertexBuffer) != nullptr;
    bool faces = g_renderer->AcquireFaceBuffer(m_faceBuffer) != nullptr;
    if (!vertices || !faces)
    {
        // The copy has no buffer ids yet, so its destructor releases nothing; whichever reference
        // was taken must be given back by hand.
        if (vertices)
            g_renderer->ReleaseVertexBuffer(m_vertexBuffer);
        if (faces)
            g_renderer->ReleaseFaceBuffer(m_faceBuffer);
        LOG::e("%s> Could not acquire mesh data buffers!", "CreateCopy");
        delete copy;
        return nullptr;
    }
    // The three ids have to be in place before the loop, because AddSubMesh passes them on to each
    // new sub-mesh. Opacity, world matrix, callback and visibility are not carried over and start
    // at their defaults.
    copy->m_vertexBuffer = m_vertexBuffer;
    copy->m_faceBuffer = m_faceBuffer;
    copy->m_shadowFaceBuffer = m_shadowFaceBuffer;
    if (m_flags & FLAG_HASBOX)
        copy->SetRenderBoundingBox(&m_renderBoundingBox);
    copy->m_solid = m_solid;
    copy->m_strips = m_strips;
    for (const auto& entry : m_subMeshes)
    {
        const RenderSubMesh* source = entry.second;
        // The copy numbers its sub-meshes from 0 in the order of the source's ids. A source
        // holding ids 3 and 4 after an earlier DestroyAllSubMeshes gives a copy with ids 0 and 1.
        int id = copy->AddSubMesh(source->m_shader, source->m_firstVertex, source->m_vertexCount,
                                  source->m_firstFace, source->m_faceCount, source->m_drawOrder,
                                  source->m_faceBufferArgument);
        RenderSubMesh* added = copy->GetSubMesh(id);
        added->m_hasRange = source->m_hasRange;
        added->m_rangeOffset = source->m_rangeOffset;
        added->m_rangeSize = source->m_rangeSize;
        added->m_hasShadowRange = source->m_hasShadowRange;
        added->m_shadowRangeOffset = source->m_shadowRangeOffset;
        added->m_shadowRangeSize = source->m_shadowRangeSize;
    }
    return copy;
}

int RenderMesh::AddSubMesh(const SAFEID& shader, int firstVertex, int vertexCount, int firstFace, int faceCount,
                           int drawOrder, int faceBufferArgument)
{
    // Only a warning: the sub-mesh is added all the same.
    if (faceCount >= MANY_FACES)
        LOG::e("Watch out add sub subMesh with too many faces:%d", faceCount);
    RenderSubMesh* subMesh = new RenderSubMesh();
    subMesh->Create(shader, m_vertexBuffer, m_faceBuffer, firstVertex, vertexCount, firstFace, faceCount,
                    faceBufferArgument, this);
    subMesh->m_shadowFaceBuffer = m_shadowFaceBuffer;
    subMesh->m_drawOrder = drawOrder;
    // One sub-mesh that is not solid makes the whole mesh not solid.
    if (!subMesh->m_solid)
        m_solid = false;
    int id = m_nextSubMeshId++;
    m_subMeshes[id] = subMesh;
    // Grouped by the sub-mesh's own id, not the parameter, because Create may have replaced it by
    // NOTVALID. SetShader later looks for the group under this same key.
    m_shaderGroups[subMesh->m_shader].push_back(subMesh);
    m_cacheDirty = true;
    return id;
}

RenderSubMesh* RenderMesh::GetSubMesh(int id)
{
    auto found = m_subMeshes.find(id);
    return found == m_subMeshes.end() ? nullptr : found->second;
}

// False means the id is unknown. A shader that cannot be acquired still gives true and leaves the
// sub-mesh in the NOTVALID group.
bool RenderMesh::SetShader(int id, const SAFEID& shader)
{
    RenderSubMesh* subMesh = GetSubMesh(id);
    if (!subMesh)
    {
        LOG::e("RenderMesh::SetShader - SubMesh not found");
        return false;
    }
    // The sub-mesh must leave its old group before ReleaseShader clears m_shader, which is the key
    // to that group.
    auto group = m_shaderGroups.find(subMesh->m_shader);
    if (group != m_shaderGroups.end())
    {
        auto at = std::find(group->second.begin(), group->second.end(), subMesh);
        if (at != group->second.end())
            group->second.erase(at);
    }
    ReleaseShader(subMesh->m_shader);
    subMesh->m_shader = AcquireShader(shader) ? shader : SAFEID::NOTVALID;
    m_shaderGroups[subMesh->m_shader].push_back(subMesh);
    // The cache holds shader master pointers, so it has to be rebuilt before the next draw.
    m_cacheDirty = true;
    return true;
}

// The caller writes through the returned pointer and must check it for null; UnLockVertexBuffer
// ends the access.
void* RenderMesh::LockVertexBuffer(int first, int count, bool flag)
{
    RenderVertexBuffer* buffer = g_renderer->GetVertexBuffer(m_vertexBuffer);
    if (!buffer)
    {
        LOG::e("RenderMesh::LockVertexBuffer - Could not find vertex buffer");
        return nullptr;
    }
    return buffer->Lock(static_cast<unsigned int>(first), static_cast<unsigned int>(count), flag);
}

void RenderMesh::UnLockVertexBuffer()
{
    RenderVertexBuffer* buffer = g_renderer->GetVertexBuffer(m_vertexBuffer);
    if (!buffer)
    {
        LOG::e("RenderMesh::UnLockVertexBuffer - Could not find vertex buffer");
        return;
    }
    buffer->Unlock();
}

RVFormat RenderMesh::GetVertexFormat()
{
    RenderVertexBuffer* buffer = g_renderer->GetVertexBuffer(m_vertexBuffer);
    return buffer ? buffer->m_format : RVFNullVertex;
}

int RenderMesh::GetVertexCount()
{
    RenderVertexBuffer* buffer = g_renderer->GetVertexBuffer(m_vertexBuffer);
    return buffer ? static_cast<int>(buffer->m_elementCount) : 0;
}

int RenderMesh::GetFaceCount()
{
    RenderFaceBuffer* buffer = g_renderer->GetFaceBuffer(m_faceBuffer);
    return buffer ? static_cast<int>(buffer->m_elementCount) : 0;
}

void RenderMesh::Activate(bool visible)
{
    // SetVisible is reached only on a real change, so repeated calls with the same value cost
    // nothing.
    if (visible == m_visible)
        return;
    SetVisible(visible);
    m_visible = visible;
}

bool RenderMesh::IsSolid() const
{
    // The threshold just below 1 tolerates rounding in a computed opacity. At 0.5 the mesh is not
    // solid, whatever its shaders are.
    return m_solid && m_opacity >= 0.99999f;
}

void RenderMesh::DestroyAllSubMeshes()
{
    for (auto& entry : m_subMeshes)
        delete entry.second;
    // Groups and cache point to the sub-meshes just deleted, so they are emptied together.
    // m_nextSubMeshId runs on, so an old id does not find a sub-mesh added later.
    m_subMeshes.clear();
    m_shaderGroups.clear();
    m_cacheShaders.clear();
    m_cacheSubMeshes.clear();
    m_cacheCount = 0;
    m_cacheDirty = true;
}

void RenderMesh::ReleaseBuffers()
{
    ReleaseVertexBuffer(m_vertexBuffer);
    ReleaseFaceBuffer(m_faceBuffer);
}

// Goes through all groups once per draw order, so entries are sorted by order, then by shader id
// as the map iterates, then by time of adding. Sub-meshes with orders 2, 0, 2 and shaders X, Y, X
// end up as Y, X, X, and the two X entries form one run.
void RenderMesh::CacheOrderPasses()
{
    const int count = static_cast<int>(m_subMeshes.size());
    if (count == 0)
    {
        LOG::e("RenderMesh::CacheOrderPasses - No meshes to cache");
        m_cacheCount = 0;
        m_cacheShaders.clear();
        m_cacheSubMeshes.clear();
        m_cacheDirty = false;
        return;
    }
    // The arrays are resized only when the count changes; otherwise the old entries are
    // overwritten in place.
    if (m_cacheCount != count)
    {
        m_cacheShaders.assign(count, nullptr);
        m_cacheSubMeshes.assign(count, nullptr);
        m_cacheCount = count;
    }
    int filled = 0;
    bool full = false;
    for (int order = 0; order < DRAW_ORDERS; ++order)
        for (const auto& group : m_shaderGroups)
            for (RenderSubMesh* subMesh : group.second)
            {
                if (subMesh->m_drawOrder != order)
                    continue;
                // Keeps the write index inside the arrays should the groups hold more sub-meshes
                // than m_subMeshes.
                if (full)
                {
                    LOG::e("RenderMesh::CacheOrderPasses - too much meshes! (%d)", count);
                    continue;
                }
                m_cacheSubMeshes[filled] = subMesh;
                // A null master is stored as it is, and Render skips that entry.
                m_cacheShaders[filled] = ShaderMasterOf(subMesh->m_shader);
                if (++filled == m_cacheCount)
                    full = true;
            }
    // Sub-meshes of other draw orders leave their entries empty.
    for (int i = filled; i < m_cacheCount; ++i)
    {
        m_cacheSubMeshes[i] = nullptr;
        m_cacheShaders[i] = nullptr;
    }
    m_cacheDirty = false;
}

void RenderMesh::Render()
{
    // This and the other early returns come before PreRender, so the two callbacks are called as a
    // pair or not at all.
    if (m_opacity <= 0.0f)
        return;
    if (m_cacheDirty)
        CacheOrderPasses();
    if (m_cacheCount < 1)
    {
        LOG::e("%s> Too low cache sub meshes:%d!", "Render", m_cacheCount);
        return;
    }
    // A box wholly outside the current camera's view draws nothing (shadow maps see more than the camera).
    if ((m_flags & FLAG_HASBOX) && !g_renderer->RenderingShadowMaps())
        if (CAMERA* camera = RENDERER::GetCurrentCamera())
            if (camera->GetFrustum().Test(m_renderBoundingBox) == FRUSTUM_OUTSIDE)
                return;
    g_renderer->PLATFORMSetTransformation(RTM_WORLD, &m_worldMatrix);
    g_renderer->SetVertexFormat(GetVertexFormat());
    if (m_callback)
        m_callback->PreRender();
    if (m_vertexTexture)
        g_renderer->SetVertexTexture(0, m_vertexTexture, m_vertexTextureParameters);
    // The index is a member, not a local, because RenderPass reads it when the shader calls back.
    for (m_cacheIndex = 0; m_cacheIndex < m_cacheCount; ++m_cacheIndex)
    {
        if (!m_cacheShaders[m_cacheIndex] || !m_cacheSubMeshes[m_cacheIndex])
            continue;
        m_drawnShader = m_cacheShaders[m_cacheIndex];
        // Preset so that a shader which runs no pass still lets the loop move on by one entry.
        m_continueIndex = m_cacheIndex;
        // May call RenderPass several times. Each pass starts at the same m_cacheIndex, since only
        // m_continueIndex is changed there.
        m_drawnShader->Render(this, m_opacity);
        // Jumps over the run already drawn. If entries 0 to 2 share a shader, m_continueIndex is 2
        // and the loop's increment goes on to entry 3.
        m_cacheIndex = m_continueIndex;
    }
    m_drawnShader = nullptr;
    // Resets the shared renderer state, so later draws do not inherit this mesh's matrix or vertex
    // texture.
    g_renderer->PLATFORMSetTransformation(RTM_WORLD, &MATRIX4::IDENTITY);
    g_renderer->ClearVertexTexture(0);
    if (m_callback)
        m_callback->PostRender();
}

bool RenderMesh::RenderPass()
{
    // Every pass of the material draws the run of entries with the shader being drawn, from the current index.
    // A run ends at another shader or another draw order.
    if (m_cacheIndex < 0 || m_cacheIndex >= m_cacheCount)
        return true;
    int i = m_cacheIndex;
    const int drawOrder = m_cacheSubMeshes[i] ? m_cacheSubMeshes[i]->m_drawOrder : 0;
    for (; i < m_cacheCount; ++i)
    {
        if (m_cacheShaders[i] != m_drawnShader || !m_cacheSubMeshes[i] ||
            m_cacheSubMeshes[i]->m_drawOrder != drawOrder)
            break;
        RenderSubMesh* subMesh = m_cacheSubMeshes[i];
        // A disabled sub-mesh is passed over without ending the run.
        if (subMesh && subMesh->m_enabled)
            subMesh->RenderPass();
    }
    // Here i is one past the run, so i - 1 is its last entry and Render's increment reaches the
    // next. A run up to the end gives the count itself, which stops the loop.
    m_continueIndex = i == m_cacheCount ? m_cacheCount : std::max(i - 1, 0);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Simple meshes

RenderSimpleMesh::~RenderSimpleMesh()
{
    SetVisible(false);
    delete m_callback;
    // The flags are needed because Set stores the ids before acquiring; a valid id alone does not
    // prove that a reference is held.
    if (m_vertexBufferHeld)
        g_renderer->ReleaseVertexBuffer(m_vertexBuffer);
    if (m_faceBufferHeld)
        g_renderer->ReleaseFaceBuffer(m_faceBuffer);
    ReleaseShader(m_shader);
}

void RenderSimpleMesh::Set(const SAFEID& vertexBuffer, const SAFEID& faceBuffer, const SAFEID& shader)
{
    ReleaseShader(m_shader);
    m_vertexBuffer = vertexBuffer;
    m_faceBuffer = faceBuffer;
    // Only an acquired shader is held (and given back by the destructor).
    RenderVertexBuffer* vertices = g_renderer->AcquireVertexBuffer(m_vertexBuffer);
    // Stopping here or at the face buffer leaves m_shader at NOTVALID and the counts not yet read
    // at 0.
    if (!vertices)
        return;
    m_vertexBufferHeld = true;
    // Counts and format are copied once, so a later resize of the buffer is not noticed by this
    // mesh.
    m_vertexCount = static_cast<int>(vertices->m_elementCount);
    m_format = vertices->m_format;
    RenderFaceBuffer* faces = g_renderer->AcquireFaceBuffer(m_faceBuffer);
    if (!faces)
        return;
    m_faceBufferHeld = true;
    m_faceCount = static_cast<int>(faces->m_elementCount);
    SetShader(shader);
}

void RenderSimpleMesh::SetShader(const SAFEID& shader)
{
    ReleaseShader(m_shader);
    SHADERMASTER* master = AcquireShader(shader);
    m_shader = master ? shader : SAFEID::NOTVALID;
    // Worked out afresh on each call, so solidity can come back with a new shader; without a
    // master the mesh counts as not solid.
    m_solid = master && master->IsSolid();
}

void RenderSimpleMesh::Activate(bool visible)
{
    SetVisible(visible);
    m_visible = visible;
}

bool RenderSimpleMesh::IsSolid() const
{
    return m_solid && m_opacity > 0.99999f;
}

void RenderSimpleMesh::Render()
{
    if (m_opacity <= 0.0f || !m_vertexBuffer.Valid())
        return;
    g_renderer->PLATFORMSetTransformation(RTM_WORLD, &m_worldMatrix);
    g_renderer->SetVertexFormat(m_format);
    // With no shader master neither the draw nor the callbacks run, but the world matrix is still
    // reset below.
    if (SHADERMASTER* shader = ShaderMasterOf(m_shader))
    {
        if (m_callback)
            m_callback->PreRender();
        shader->Render(this, m_opacity);
        if (m_callback)
            m_callback->PostRender();
    }
    g_renderer->PLATFORMSetTransformation(RTM_WORLD, &MATRIX4::IDENTITY);
}

// Called back by the shader for each material pass. It draws the whole buffers, from vertex 0 and
// face 0, with the counts read in Set.
bool RenderSimpleMesh::RenderPass()
{
    if (!g_renderer->SetVertexBuffer(m_vertexBuffer, 0) || !g_renderer->SetFaceBuffer(m_faceBuffer, 0))
        return false;
    return g_renderer->PLATFORMRenderIndexTriangleList(0, m_vertexCount, 0, m_faceCount);
}
