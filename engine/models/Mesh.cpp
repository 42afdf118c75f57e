// Shared CPU meshes: the manager's naming and idle removal, the masters' shader reference and draw, the
// parts.
#include "models/Mesh.h"

#include "app/Kernel.h"
#include "foundation/Log.h"
#include "foundation/ShortString.h"
#include "gx/GX.h"
#include "materials/Shader.h"
#include "render/Renderer.h"
#include "resources/Resources.h"

// Keeps one shared mesh master per combination of shader, render Z, pass flags and prefix, and
// draws the parts that users attach to it. A user asks GetMeshMasterId for a master, takes a part
// from it and hands that part pointers to its own vertices and faces. When the master is rendered,
// it sets the common state and passes itself to its shader, and RenderPass walks the linked list
// of parts and streams the drawable ones to GX. The list is kept by the parts' constructors and
// destructors, so a master must outlive its parts. Masters without a part in use collect idle time
// and are removed by the manager.
KORVAN_RESOURCEMANAGER_DEFINE(MESH)

namespace
{
// Seconds of real time a master may stay without a copy in use.
constexpr float MESH_IDLE_LIMIT = 3.0f;
// Indices sent in one GX primitive.
constexpr int MESH_INDICES_PER_BATCH = 3072;

// A vertex's diffuse colour as GX takes it (red in the top byte), its alpha scaled by a part alpha of 0 to
// 255 (none below 0).
uint32_t VertexColor(const RVColor& diffuse, int partAlpha)
{
    // A part alpha of -1 counts as 255 and leaves the vertex alpha alone, and values above 255 are
    // capped. With a vertex alpha of 128 and a part alpha of 128 the result is 128 * 128 / 255 =
    // 64.
    const uint32_t scale = partAlpha < 0 ? 255u : static_cast<uint32_t>(partAlpha > 255 ? 255 : partAlpha);
    const uint32_t alpha = diffuse.a * scale / 255u;
    return static_cast<uint32_t>(diffuse.r) << 24 | static_cast<uint32_t>(diffuse.g) << 16 |
           static_cast<uint32_t>(diffuse.b) << 8 | alpha;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Manager

RESOURCEMASTER* MESHMANAGER::NewMaster(const char* name)
{
    return new MESHMASTER(this, name);
}

const char* MESHMANAGER::GetResourceTypeCode()
{
    return "MESH";
}

SAFEID MESHMANAGER::GetMeshMasterId(const SAFEID& shader, int zSort, int passFlags, const char* prefix)
{
    SHADERMASTER* shaderMaster = ShaderMasterOf(shader);
    if (!shaderMaster)
    {
        LOG::e("Error - no shader to build mesh!");
        return SAFEID::NOTVALID;
    }
    // The flags are resolved before the name is built, so a request with 0 and one that spells out
    // the shader's own flags reach the same master.
    if (passFlags <= 0)
        passFlags = shaderMaster->GetRenderPassesFlags();
    FIXEDSTRING<512, char> name;
    // The name is the sharing key: a shader called smoke with Z 5, flags 3 and no prefix gives
    // "smoke_5_3_".
    name.Print("%s_%d_%d_%s", shaderMaster->GetName().S(), zSort, passFlags, prefix ? prefix : "");
    MESHMASTER* master = dynamic_cast<MESHMASTER*>(GetMaster(name.S()));
    if (!master)
    {
        LOG::e("no master for mesh %s", name.S());
        return SAFEID::NOTVALID;
    }
    master->m_passFlags = passFlags;
    // A new master holds no shader yet and takes its reference here. A later request with the same
    // shader skips this, so the reference count does not grow with the number of users.
    if (master->GetShaderId() != shader)
        master->SwitchShader(shader);
    master->SetZSort(zSort);
    return master->GetSafeId();
}

void MESHMANAGER::Step()
{
    // While the device is lost nothing is stepped and no idle time builds up.
    if (!g_renderer || g_renderer->IsDeviceLost())
        return;
    RESOURCEMANAGER::Step();
    const float rawDt = g_kernel ? g_kernel->m_rawDt : 0.0f;
    for (RESOURCEMASTER* master = GetFirstMaster(); master;)
    {
        // The successor is read first because RemoveMaster may delete the current master.
        RESOURCEMASTER* next = master->GetNextMaster();
        MESHMASTER* mesh = static_cast<MESHMASTER*>(master);
        if (mesh->GetUsedCount() == 0)
        {
            mesh->SetIdleTime(mesh->GetIdleTime() + rawDt);
            // The limit must be exceeded: with steps of 0.5 s the sixth reaches 3.0 and keeps the
            // master, the seventh removes it. Activating a part sets the time back to 0.
            if (mesh->GetIdleTime() > MESH_IDLE_LIMIT)
                RemoveMaster(mesh->GetSafeId());
        }
        master = next;
    }
}

void MESHMANAGER::RemoveAllUnusedMasters()
{
    for (RESOURCEMASTER* master = GetFirstMaster(); master;)
    {
        // Read before the removal, as in Step, because the current master may be gone afterwards.
        RESOURCEMASTER* next = master->GetNextMaster();
        if (master->GetUsedCount() == 0)
            RemoveMaster(master->GetSafeId());
        master = next;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Master

MESHMASTER::MESHMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name)
{
    m_shaderId = SAFEID::NOTVALID;
}

MESHMASTER::~MESHMASTER()
{
    // Hiding comes first, so the master is no longer offered for drawing while its shader and
    // parts are being taken away.
    SetVisible(false);
    ReleaseShader();
    // The copies unlink themselves from this master's list while it is still whole.
    RemoveCopies(true);
}

void MESHMASTER::SetStructureData(int vertexCount, const unsigned short* faces, int faceCount)
{
    // The test is on the face list, so a first call with a null list leaves the master open for
    // the next one. The stored counts serve RenderPass as a check; drawing uses the counts and
    // lists of the individual parts.
    if (m_faces)
        return;
    m_vertexCount = vertexCount;
    m_faces = faces;
    m_faceCount = faceCount;
}

void MESHMASTER::ReleaseShader()
{
    if (m_shaderId.Valid())
    {
        if (SHADERMASTER* shader = ShaderMasterOf(m_shaderId))
            shader->ReleaseRef();
        else
            LOG::e("mesh %s COULD NOT release shader!", GetName().S());
    }
    // Forgetting the id makes a second call do nothing, so one reference is given back once.
    m_shaderId = SAFEID::NOTVALID;
}

void MESHMASTER::SwitchShader(const SAFEID& shader)
{
    // This clears m_shaderId before the argument is read, so the argument must not be a reference
    // to this master's own m_shaderId.
    ReleaseShader();
    m_shaderId = shader;
    if (SHADERMASTER* master = ShaderMasterOf(shader))
        master->AcquireRef();
    else
        LOG::e("mesh %s COULD NOT acquire shader!", GetName().S());
}

void MESHMASTER::SetZSort(int z)
{
    UpdateRenderZ(z);
}

RESOURCE* MESHMASTER::NewCopy()
{
    return new MESHRESOURCE(this);
}

void MESHMASTER::Step()
{
    if (GetUsedCount() > 0)
        SetVisible(true);
}

void MESHMASTER::Render()
{
    if (!g_renderer)
        return;
    // DrawCopy already sends world positions, so the world matrix has to be the identity or the
    // parts would be transformed twice.
    g_renderer->PLATFORMSetTransformation(RTM_WORLD, &MATRIX4::IDENTITY);
    g_renderer->PLATFORMUnSetVertexBuffer(SAFEID::NOTVALID);
    g_renderer->PLATFORMUnSetFaceBuffer(SAFEID::NOTVALID);
    g_renderer->SetVertexFormat(RVFNonLighted3D);
    g_renderer->SetInternalVertexFormat(true);
    // The master passes itself along so that the shader can have its geometry drawn through
    // RenderPass.
    if (SHADERMASTER* shader = ShaderMasterOf(m_shaderId))
        shader->Render(this, 1.0f);
}

bool MESHMASTER::RenderPass()
{
    if (!m_faces && m_vertexCount != 0)
    {
        LOG::l("%s> No faces", "RenderPass");
        return false;
    }
    const int copies = GetCopyCount();
    if (m_faceCount * copies <= 0 || m_vertexCount * copies <= 0)
        return false;
    for (const MESHRESOURCE* copy = m_firstCopy; copy; copy = copy->m_nextInMesh)
    {
        // A part with vertex colours and no opacity of its own draws at its vertices' alphas.
        const bool opaque = copy->m_alpha > 0 || (copy->m_vertexColors && copy->m_alpha < 0);
        // A part that has been shown but never given an opacity still has alpha -1. It is skipped
        // unless it uses vertex colours, and alpha 0 is skipped in both cases.
        if (copy->m_shown && copy->m_vertices && copy->m_faces && opaque)
            DrawCopy(*copy);
    }
    return true;
}

void MESHMASTER::DrawCopy(const MESHRESOURCE& copy) const
{
    const MATRIX4 rotation = copy.m_angle.GetTransformationMatrix();
    const uint32_t color =
        static_cast<uint32_t>(copy.m_red) << 24 | static_cast<uint32_t>(copy.m_green) << 16 |
        static_cast<uint32_t>(copy.m_blue) << 8 | (static_cast<uint32_t>(copy.m_alpha) & 0xFF);
    const int indexCount = 3 * copy.m_faceCount;
    // GXBegin takes a 16-bit vertex count, so long lists are split. 3072 is a multiple of 3, so no
    // triangle is cut: a 32 x 32 grid has 6144 indices and goes out in two batches.
    for (int first = 0; first < indexCount; first += MESH_INDICES_PER_BATCH)
    {
        const int count = min(MESH_INDICES_PER_BATCH, indexCount - first);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, static_cast<uint16_t>(count));
        for (int i = first; i < first + count; ++i)
        {
            const RVNonLighted3D& v = copy.m_vertices[copy.m_faces[i]];
            // Scale is applied before rotation and position last, so the scale follows the mesh's
            // own axes.
            const VECTOR3 scaled(v.m_position.x * copy.m_scale.x, v.m_position.y * copy.m_scale.y,
                                 v.m_position.z * copy.m_scale.z);
            const VECTOR3 p = rotation.GetTransformedCoord(scaled) + copy.m_position;
            // GX expects exactly count vertices before GXEnd, with position, colour and texture
            // coordinate in this order for each one.
            GXPosition3f32(p.x, p.y, p.z);
            GXColor1u32(copy.m_vertexColors ? VertexColor(v.m_diffuse, copy.m_alpha) : color);
            GXTexCoord2f32(v.u, v.v);
        }
        GXEnd();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Mesh parts

MESHRESOURCE::MESHRESOURCE(MESHMASTER* master) : RESOURCE(master)
{
    // Parts are appended at the tail, so they are drawn in the order they were created. Reset
    // leaves these links alone, and a pooled part therefore keeps its place.
    m_prevInMesh = master->m_lastCopy;
    if (master->m_lastCopy)
        master->m_lastCopy->m_nextInMesh = this;
    else
        master->m_firstCopy = this;
    master->m_lastCopy = this;
    Reset();
}

MESHRESOURCE::~MESHRESOURCE()
{
    MESHMASTER* master = static_cast<MESHMASTER*>(GetMaster());
    if (m_prevInMesh)
        m_prevInMesh->m_nextInMesh = m_nextInMesh;
    else
        master->m_firstCopy = m_nextInMesh;
    if (m_nextInMesh)
        m_nextInMesh->m_prevInMesh = m_prevInMesh;
    else
        master->m_lastCopy = m_prevInMesh;
}

void MESHRESOURCE::OnActivate()
{
    // A master that is used again starts its idle count from zero, so short gaps between uses do
    // not add up to a removal.
    static_cast<MESHMASTER*>(GetMaster())->m_idleTime = 0.0f;
}

void MESHRESOURCE::SetData(const RVNonLighted3D* vertices, int vertexCount, const unsigned short* faces,
                           int faceCount)
{
    m_vertices = vertices;
    m_vertexCount = vertexCount;
    m_faces = faces;
    m_faceCount = faceCount;
    static_cast<MESHMASTER*>(GetMaster())->SetStructureData(vertexCount, faces, faceCount);
}

void MESHRESOURCE::SetOpacity(float opacity)
{
    // 0.5 gives 127, not 128. Opacities below 1/255 become 0, and the part is then not drawn.
    m_alpha = static_cast<int>(opacity * 255.0);
    m_shown = 1;
}

void MESHRESOURCE::SetColor(RGBCOLOR color)
{
    // The alpha is not touched, so a part that was only given a colour still needs SetOpacity
    // before it is drawn.
    m_red = color.r;
    m_green = color.g;
    m_blue = color.b;
    m_shown = 1;
}

void MESHRESOURCE::UseVertexColors()
{
    m_vertexColors = true;
    m_shown = 1;
}

void MESHRESOURCE::Reset()
{
    // Runs on construction and on deactivation. Dropping the data pointers here means that a
    // returned part no longer refers to its last user's arrays.
    m_vertexColors = false;
    m_position = VECTOR3(0.0f, 0.0f, 0.0f);
    m_scale = VECTOR3(0.0f, 0.0f, 0.0f);
    m_angle.SetZero();
    m_alpha = -1;
    m_vertices = nullptr;
    m_vertexCount = 0;
    m_faces = nullptr;
    m_faceCount = 0;
    m_shown = 0;
    m_red = m_green = m_blue = 255;
}

void ReleaseMeshPart(SAFEID& part)
{
    // The part is looked up by id rather than by a kept pointer, so a part that has already been
    // deleted is skipped. The handle is cleared in either case, and a second call does nothing.
    if (part.Valid() && g_resources)
        if (RESOURCE* copy = g_resources->GetResource(part))
            copy->Release();
    part = SAFEID::NOTVALID;
}
