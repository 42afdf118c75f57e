// The library's boned-model copy on screen: the skinning of the master's console mesh into the copy's
// positions and normals, and the drawing of its submeshes' display lists with each material's shader or the
// copy's override.
#include <cmath>
#include <vector>

#include <cal3d/bone.h>
#include <cal3d/skeleton.h>

#include "actors/Actor.h"
#include "animation/BonedModelCal.h"
#include "animation/BonedModelCalAxes.h"
#include "animation/cal/model.h"
#include "foundation/Log.h"
#include "materials/Shader.h"
#include "os/OS.h"
#include "render/Renderer.h"
#include "render/RenderVertexBuffer.h"
#include "scene/Camera.h"

namespace
{
// One bone's skinning: p' = K (R p + t), n' = K R n, as rows of a 3 x 4 map.
struct SKINMATRIX
{
    // The row is the engine axis; columns 0 to 2 hold the rotation K.R and column 3 the
    // translation K.t.
    float m[3][4];

    VECTOR3 Point(const float* p) const
    {
        return VECTOR3(m[0][0] * p[0] + m[0][1] * p[1] + m[0][2] * p[2] + m[0][3],
                       m[1][0] * p[0] + m[1][1] * p[1] + m[1][2] * p[2] + m[1][3],
                       m[2][0] * p[0] + m[2][1] * p[1] + m[2][2] * p[2] + m[2][3]);
    }
    // Column 3 stays out: a normal is a direction, so the bone's translation must not bend it.
    VECTOR3 Direction(const float* n) const
    {
        return VECTOR3(m[0][0] * n[0] + m[0][1] * n[1] + m[0][2] * n[2],
                       m[1][0] * n[0] + m[1][1] * n[1] + m[1][2] * n[2],
                       m[2][0] * n[0] + m[2][1] * n[1] + m[2][2] * n[2]);
    }
};

// The bone-space pair carries a bind-pose vertex to the current pose, and K is folded in so the
// skinning needs no second change of axes. With R the identity and t zero, the library point (1,
// 2, 3) comes out as (-1, 3, -2).
SKINMATRIX SkinMatrixOf(::CalBone* bone)
{
    float r[3][3];
    float kr[3][3];
    CalRotationColumns(bone->getRotationBoneSpace(), r);
    CalApplyK(r, kr);
    const VECTOR3 t = CalToEngine(bone->getTranslationBoneSpace());
    SKINMATRIX s;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            s.m[row][c] = kr[row][c];
    s.m[0][3] = t.x;
    s.m[1][3] = t.y;
    s.m[2][3] = t.z;
    return s;
}

// With a motion controller the copy is drawn with the controller's world matrix: every bone's skin goes to the
// world through the copy's own transformation (row vectors: p' = p W), and a bone that no animation moves is
// carried where the controller moved it since its capture.
void FollowController(const MOTIONCONTROLLER& controller, const MATRIX4& world, const std::vector<bool>& animated,
                      SKINMATRIX* matrices, int boneCount)
{
    const MATRIX4* moved = controller.GetBoneMatrices();
    for (int b = 0; b < boneCount; ++b)
    {
        // The copy is needed because out is the same element, and each output row reads all three
        // input rows.
        const SKINMATRIX local = matrices[b];
        SKINMATRIX& out = matrices[b];
        for (int row = 0; row < 3; ++row)
        {
            for (int c = 0; c < 4; ++c)
                out.m[row][c] = world.m_e[0][row] * local.m[0][c] + world.m_e[1][row] * local.m[1][c] +
                                world.m_e[2][row] * local.m[2][c];
            // The world translation goes into column 3 alone, so Direction does not pick it up.
            out.m[row][3] += world.m_e[3][row];
        }
        // A bone past the end of the list counts as not animated.
        const bool byAnimation = b < static_cast<int>(animated.size()) && animated[static_cast<size_t>(b)];
        if (byAnimation || !moved || b >= controller.GetBoneMatrixCount())
            continue;
        // Only the moved bone's position is used, not its turn. The offset is added after the
        // world step, so it is in world units: captured at (1, 0, 0) and now at (1, 2, 0), the
        // bone's vertices shift by (0, 2, 0).
        const VECTOR3 offset = moved[b].GetTranslate() - controller.GetCapturedPosition(b);
        out.m[0][3] += offset.x;
        out.m[1][3] += offset.y;
        out.m[2][3] += offset.z;
    }
}
} // namespace

void BONEDMODELCALRESOURCE::UpdateWiiVertexes()
{
    if (!m_model || !g_renderer)
        return;
    const CALCONSOLEMESH& mesh = GetCalMaster()->GetMesh();
    RenderVertexBuffer* source = g_renderer->GetVertexBuffer(mesh.m_vertexBuffer);
    RenderVertexBuffer* target = g_renderer->GetVertexBuffer(m_skinnedBuffer);
    ::CalSkeleton* skeleton = m_model->getSkeleton();
    const int vertices = mesh.m_vertexCount;
    // A vertex takes 24 bytes, three floats of position and three of normal, so 100 vertices need
    // 2400 bytes in each buffer. The check keeps the loop below inside both.
    if (!source || !target || !skeleton || vertices <= 0 ||
        source->m_customByteSize < 24u * static_cast<unsigned int>(vertices) ||
        target->m_customByteSize < 24u * static_cast<unsigned int>(vertices))
        return;

    std::vector<::CalBone*>& bones = skeleton->getVectorBone();
    int boneCount = static_cast<int>(bones.size());
    // The matrices sit in a fixed array, so the count is clamped; influences that name a later
    // bone are skipped in the vertex loop.
    if (boneCount > MAX_SKINNED_BONES)
    {
        LOG::w("Sekeleton %s have more than %d bones, extra bones will be skipped", GetMaster()->GetName().S(),
               MAX_SKINNED_BONES);
        boneCount = MAX_SKINNED_BONES;
    }
    SKINMATRIX matrices[MAX_SKINNED_BONES];
    for (int b = 0; b < boneCount; ++b)
        matrices[b] = SkinMatrixOf(bones[static_cast<size_t>(b)]);
    // The vertices go to world space here, which is why Render does not apply the copy's own
    // transformation when there is a controller.
    if (const MOTIONCONTROLLER* controller = GetMotionController())
    {
        MATRIX4 world;
        CopyTransformationMatrix(&world);
        FollowController(*controller, world, m_animatedBones, matrices, boneCount);
    }

    const auto* from = static_cast<const float*>(source->Lock(0, 0, false));
    auto* to = static_cast<float*>(target->Lock(0, 0, false));
    // If just one lock succeeded it must still be undone before leaving.
    if (!from || !to)
    {
        if (from)
            source->Unlock();
        if (to)
            target->Unlock();
        return;
    }
    // The two streams are separate blocks, not interleaved: with 100 vertices the normals start at
    // float 300.
    const float* positions = from;
    const float* normals = from + 3 * vertices;
    float* outPositions = to;
    float* outNormals = to + 3 * vertices;
    const std::vector<float>& table = mesh.m_influences;
    size_t at = 0;
    // The table is a run of records, one per vertex: a count, then that many pairs of bone and
    // weight. The record 2, 0, 0.75, 3, 0.25 blends three quarters of bone 0 with one quarter of
    // bone 3.
    for (int v = 0; v < vertices && at < table.size(); ++v)
    {
        const size_t count = static_cast<size_t>(table[at++]);
        // A vertex without influences keeps whatever the target buffer already holds.
        if (count == 0)
            continue;
        VECTOR3 p(0.0f, 0.0f, 0.0f);
        VECTOR3 n(0.0f, 0.0f, 0.0f);
        for (size_t i = 0; i < count && at + 1 < table.size(); ++i, at += 2)
        {
            const int bone = static_cast<int>(table[at]);
            const float weight = table[at + 1];
            // The loop header still steps over the pair, so the table stays in step; the lost
            // weight is not shared out among the other bones.
            if (bone < 0 || bone >= boneCount)
                continue;
            p += weight * matrices[bone].Point(positions + 3 * v);
            n += weight * matrices[bone].Direction(normals + 3 * v);
        }
        // A weighted sum of unit normals pointing different ways is shorter than one, so the
        // length is restored.
        n = n.Normal();
        outPositions[3 * v] = p.x;
        outPositions[3 * v + 1] = p.y;
        outPositions[3 * v + 2] = p.z;
        outNormals[3 * v] = n.x;
        outNormals[3 * v + 1] = n.y;
        outNormals[3 * v + 2] = n.z;
    }
    // The graphics chip reads main memory, not the processor's cache, so the written vertices must
    // be flushed before they are drawn.
    DCFlushRange(to, 24u * static_cast<unsigned int>(vertices));
    target->Unlock();
    source->Unlock();
}

bool BONEDMODELCALRESOURCE::HasWiiShadowBuffer()
{
    return GetCalMaster()->GetMesh().m_hasShadowData;
}

void BONEDMODELCALRESOURCE::Render()
{
    if (GetOpacity() <= 0.0f || !m_model || !g_renderer)
        return;
    // The vertices are already in world space with a controller, so the copy's transformation must
    // not be applied a second time.
    MATRIX4 world;
    if (GetMotionController())
        world = GetMotionController()->GetWorldMatrix();
    else if (IsExploding())
        world = MATRIX4::IDENTITY;
    else
        CopyTransformationMatrix(&world);
    // In a shadow-map pass a copy outside the view may still cast a shadow into it, so it is not
    // culled.
    if (!IsExploding() && !GetMotionController() && !g_renderer->RenderingShadowMaps())
        if (CAMERA* camera = RENDERER::GetCurrentCamera())
        {
            BOUNDINGBOX box = m_renderBoundingBox;
            if (camera->GetFrustum().Test(box) == FRUSTUM_OUTSIDE)
                return;
        }
    g_renderer->PLATFORMSetTransformation(RTM_WORLD, &world);
    ACTOR* actor = GetActor();
    // Read once, so OnPreRender and OnPostRender stay paired even if the first changes the
    // setting.
    const bool notify = actor && actor->GetRenderNotifications();
    if (notify)
        actor->OnPreRender(this);
    _RenderModel();
    if (notify)
        actor->OnPostRender(this);
    // Later draws must not inherit this copy's world matrix.
    g_renderer->PLATFORMSetTransformation(RTM_WORLD, &MATRIX4::IDENTITY);
}

void BONEDMODELCALRESOURCE::_RenderModel()
{
    if (m_renderDataStale)
    {
        if (!m_model)
        {
            LOG::e("_UpdateRenderResources - m_calModel null");
            return;
        }
        m_renderDataStale = false;
    }
    BONEDMODELCALMASTER* master = GetCalMaster();
    // Kept in a member because RenderPass takes no arguments; it picks the shadow or the normal
    // buffers by it.
    m_drawingShadows = g_renderer->RenderingShadowMaps() && HasWiiShadowBuffer();
    const int submeshes = master->GetMesh().m_submeshCount;
    for (int k = 0; k < submeshes; ++k)
    {
        // The copy's override wins; without one the master's own shader for the submesh is used.
        SHADERMASTER* shader = ShaderMasterOf(GetShaderOverrideId(k));
        if (!shader)
            shader = ShaderMasterOf(master->GetShaderInfo(k).m_shader);
        if (!shader)
        {
            LOG::e("NO shader!");
            continue;
        }
        // RenderPass finds its submesh here, so this must be set before the shader runs.
        m_drawnSubmesh = k;
        shader->Render(this, GetOpacity());
    }
    m_drawnSubmesh = -1;
}

bool BONEDMODELCALRESOURCE::RenderPass()
{
    const CALCONSOLEMESH& mesh = GetCalMaster()->GetMesh();
    const int k = m_drawnSubmesh;
    // Outside the loop of _RenderModel the index is -1, and having nothing to draw counts as
    // success.
    if (k < 0 || k >= mesh.m_submeshCount)
        return true;
    if (m_drawingShadows)
    {
        // The offsets have one entry more than the submeshes, since entry k + 1 ends range k. With
        // offsets 0, 96, 160, submesh 1 starts at 96 and has length 64.
        if (static_cast<size_t>(k) + 1 >= mesh.m_shadowFaceOffsets.size() ||
            !g_renderer->PLATFORMSetShadowVertexBuffer(m_skinnedBuffer, 0) ||
            !g_renderer->PLATFORMSetFaceBuffer(mesh.m_shadowFaceBuffer, 0))
            return false;
        const uint32_t first = mesh.m_shadowFaceOffsets[static_cast<size_t>(k)];
        const uint32_t last = mesh.m_shadowFaceOffsets[static_cast<size_t>(k) + 1];
        return last < first || g_renderer->PLATFORMRenderIndexTriangleListByOffset(first, last - first);
    }
    // The master's buffer is set first; binding the skinned one before it would let the master's
    // unskinned positions and normals replace it.
    if (static_cast<size_t>(k) + 1 >= mesh.m_faceOffsets.size() || !g_renderer->SetVertexBuffer(mesh.m_vertexBuffer, 0))
        return false;
    // Positions and normals of this copy over the master's texture coordinates.
    if (RenderVertexBuffer* skinned = g_renderer->GetVertexBuffer(m_skinnedBuffer))
        skinned->Bind(0);
    if (!g_renderer->SetFaceBuffer(mesh.m_faceBuffer, 0))
        return false;
    const uint32_t first = mesh.m_faceOffsets[static_cast<size_t>(k)];
    const uint32_t last = mesh.m_faceOffsets[static_cast<size_t>(k) + 1];
    return last < first || g_renderer->PLATFORMRenderIndexTriangleListByOffset(first, last - first);
}
