// The procedural render primitives: the masters' attributes and shader, the patch and box meshes written as
// GX arrays and display lists, the copies and the manager.
#include "models/RenderPrimitive.h"

#include <cstring>
#include <vector>

#include "foundation/Log.h"
#include "gx/GX.h"
#include "materials/Shader.h"
#include "os/OS.h"
#include "render/RenderMesh.h"
#include "render/RenderVertexBuffer.h"
#include "render/Renderer.h"
#include "resources/Resources.h"

// Builds flat grids and unit boxes as indexed vertex arrays plus one triangle display list, and
// shows them through per-copy meshes. A master's first copy takes a shader reference and requests
// a load; LoadInBackground then builds the shared mesh and marks the master ready. Each copy makes
// its own mesh from the shared one once that exists, and Step passes it the current transform,
// opacity, lights and box. When the last copy goes, the mesh is deleted before the shader is
// released.
const CMDENUMWORD RENDERPRIMITIVETYPESTRINGS[] = {"Patch", "Box", ""};

KORVAN_CMD_DEFINE_ABSTRACT(RENDERPRIMITIVEMASTER, ATTACHABLEMASTER)

CMDINFO RENDERPRIMITIVEMASTER::_CMD_RENDERPRIMITIVEMASTER[] = {KORVAN_CMD_END_ROW};
// Each row ties an attribute name to a getter and a setter, so a Resolution set through the table
// still passes the check in SetResolution. The setters only store values: a mesh already built
// keeps its old shape until the next build.
ATTINFO RENDERPRIMITIVEMASTER::_ATT_RENDERPRIMITIVEMASTER[] = {
    AttEnumRow("PrimitiveType", RENDERPRIMITIVETYPESTRINGS, &RENDERPRIMITIVEMASTER::GetPrimitiveType,
               &RENDERPRIMITIVEMASTER::SetPrimitiveType),
    AttEnumRow("VertexFormat", RVFormatSTRINGS, &RENDERPRIMITIVEMASTER::GetVertexFormat,
               &RENDERPRIMITIVEMASTER::SetVertexFormat),
    AttRow<ATTTYPE_STRING>("RenderShader", &RENDERPRIMITIVEMASTER::GetRenderShader,
                           &RENDERPRIMITIVEMASTER::SetRenderShader),
    AttRow<ATTTYPE_V3>("Resolution", &RENDERPRIMITIVEMASTER::GetResolution, &RENDERPRIMITIVEMASTER::SetResolution),
    AttRow<ATTTYPE_V3>("Size", &RENDERPRIMITIVEMASTER::GetSize, &RENDERPRIMITIVEMASTER::SetSize),
    AttRow<ATTTYPE_INT>("RenderPassesFlags", &RENDERPRIMITIVEMASTER::GetRenderPassesFlags,
                        &RENDERPRIMITIVEMASTER::SetRenderPassesFlags),
    KORVAN_ATT_END_ROW,
};

KORVAN_CMD_DEFINE_ABSTRACT(RENDERPRIMITIVERESOURCE, RESOURCE)

CMDINFO RENDERPRIMITIVERESOURCE::_CMD_RENDERPRIMITIVERESOURCE[] = {KORVAN_CMD_END_ROW};
ATTINFO RENDERPRIMITIVERESOURCE::_ATT_RENDERPRIMITIVERESOURCE[] = {KORVAN_ATT_END_ROW};

namespace
{
// The display-list opcode of indexed triangles in vertex format 0.
constexpr uint8_t DRAW_TRIANGLES = static_cast<uint8_t>(GX_TRIANGLES) | static_cast<uint8_t>(GX_VTXFMT0);
// One opcode byte followed by the 16-bit vertex count.
constexpr unsigned int LIST_HEADER_BYTES = 3;
// A draw command counts its vertices in 16 bits.
constexpr int MAX_LIST_VERTICES = 0xFFFF;
// Patches index their arrays with bytes below this many vertices.
constexpr int BYTE_INDEX_VERTICES = 255;

// The box: 8 corners, 6 face normals, one colour, 4 UVs.
const float BOX_POSITIONS[8][3] = {{0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},
                                   {0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f},
                                   {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}};
const float BOX_NORMALS[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
// A single white entry, which every corner reaches through colour index 0.
const uint8_t BOX_COLOUR[4] = {0xFF, 0xFF, 0xFF, 0xFF};
const float BOX_UVS[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// The 36 corners as (position, normal, UV); each face of the cube is two triangles.
const uint8_t BOX_CORNERS[36][3] = {
    {7, 1, 2}, {5, 1, 3}, {6, 1, 0}, {6, 1, 0}, {5, 1, 3}, {3, 1, 1}, // z = -0.5
    {1, 0, 1}, {2, 0, 2}, {4, 0, 3}, {0, 0, 0}, {2, 0, 2}, {1, 0, 1}, // z = +0.5
    {6, 5, 1}, {4, 5, 2}, {7, 5, 3}, {1, 5, 0}, {4, 5, 2}, {6, 5, 1}, // x = -0.5
    {5, 4, 2}, {2, 4, 3}, {3, 4, 0}, {3, 4, 0}, {2, 4, 3}, {0, 4, 1}, // x = +0.5
    {4, 3, 1}, {5, 3, 2}, {7, 3, 3}, {2, 3, 0}, {5, 3, 2}, {4, 3, 1}, // y = -0.5
    {6, 2, 2}, {3, 2, 3}, {1, 2, 0}, {1, 2, 0}, {3, 2, 3}, {0, 2, 1}, // y = +0.5
};
// 96 + 72 + 4 + 32 = 204 bytes, packed without gaps; the offsets in CreateBox follow the same
// order.
constexpr unsigned int BOX_VERTEX_BYTES = sizeof(BOX_POSITIONS) + sizeof(BOX_NORMALS) + sizeof(BOX_COLOUR) +
                                          sizeof(BOX_UVS);
// The header's 3 bytes and 36 corners of 4 index bytes make 147, taken up to 160 because GX
// display lists are sized in multiples of 32. The 13 bytes left over stay zero.
constexpr unsigned int BOX_LIST_BYTES = 160;

// GX reads multi-byte values with the high byte first: 1350 is 0x0546 and is stored as 05 46.
void PutBigEndian16(uint8_t* at, unsigned int value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

// One index of `bytes` bytes (1 or 2), big-endian; returns the next write position.
uint8_t* PutIndex(uint8_t* at, unsigned int index, int bytes)
{
    if (bytes == 1)
    {
        *at = static_cast<uint8_t>(index);
        return at + 1;
    }
    PutBigEndian16(at, index);
    return at + 2;
}

// Gives null when there is no shader manager, the name is null or empty, or the master found is
// not a SHADERMASTER, so callers need one check only.
SHADERMASTER* ShaderNamed(const char* name)
{
    if (!g_SHADERManager || !name || !name[0])
        return nullptr;
    return dynamic_cast<SHADERMASTER*>(g_SHADERManager->FindMaster(name));
}

// Fills the vertex buffer of a new mesh with `bytes` bytes of console data: the four arrays at their offsets,
// indexed with the given index types.
bool WriteVertexArrays(RenderMesh* mesh, const uint8_t* data, unsigned int bytes, const unsigned int offsets[4],
                       GXAttrType positionIndex, GXAttrType colourIndex)
{
    RenderVertexBuffer* vertices = g_renderer->GetVertexBuffer(mesh->m_vertexBuffer);
    if (!vertices)
        return false;
    // Layout, size and attributes are described before the buffer is locked. The strides are those
    // of packed data: 12 bytes for three floats, 4 for a colour, 8 for two floats. Normals and UVs
    // use the position's index type, while the colour has its own because its array holds one
    // entry.
    vertices->m_customLayout = true;
    vertices->m_customByteSize = bytes;
    const char bind = RenderVertexBuffer::BIND_ARRAY | RenderVertexBuffer::BIND_DESCRIPTOR;
    vertices->SetAttributeData(GX_VA_POS, offsets[0], 12, positionIndex, bind);
    vertices->SetAttributeData(GX_VA_NRM, offsets[1], 12, positionIndex, bind);
    vertices->SetAttributeData(GX_VA_CLR0, offsets[2], 4, colourIndex, bind);
    vertices->SetAttributeData(GX_VA_TEX0, offsets[3], 8, positionIndex, bind);
    void* block = vertices->Lock(0, 0, false);
    if (!block)
        return false;
    std::memcpy(block, data, bytes);
    // The graphics processor reads main memory, not the CPU cache, so the copied bytes must be
    // flushed before they are drawn.
    DCFlushRange(block, bytes);
    vertices->Unlock();
    return true;
}

// The display list storage of a new mesh's face buffer, zeroed; null when it cannot be made.
uint8_t* LockDisplayList(RenderMesh* mesh, unsigned int bytes, RenderFaceBuffer** buffer)
{
    RenderFaceBuffer* faces = g_renderer->GetFaceBuffer(mesh->m_faceBuffer);
    if (!faces)
        return nullptr;
    // The custom size is set before Lock, and m_displayListSize is read only afterwards, as the
    // buffer's own size may differ from the bytes asked for.
    faces->m_customDisplayList = true;
    faces->m_customByteSize = bytes;
    auto* list = static_cast<uint8_t*>(faces->Lock(0, 0, false));
    if (!list)
        return nullptr;
    // Zero is the GX no-operation opcode, so padding behind the last corner draws nothing.
    std::memset(list, 0, faces->m_displayListSize);
    *buffer = faces;
    return list;
}

void UnlockDisplayList(RenderFaceBuffer* faces)
{
    // The flush covers the padding too, since the sub-mesh range later spans the full list size.
    DCFlushRange(faces->m_displayList, faces->m_displayListSize);
    faces->Unlock();
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Masters

RENDERPRIMITIVEMASTER::RENDERPRIMITIVEMASTER(RESOURCEMANAGER* manager, const char* name)
    : ATTACHABLEMASTER(manager, name)
{
    m_shaderId = SAFEID::NOTVALID;
    MarkNotQueried();
}

RENDERPRIMITIVEMASTER::~RENDERPRIMITIVEMASTER()
{
    _DestroyMesh();
}

void RENDERPRIMITIVEMASTER::SetResolution(const VECTOR3& resolution)
{
    // Keeps the divisors of the patch UVs above zero. A refused value leaves the previous
    // resolution in place, and y is checked as well although CreatePatch reads only x and z.
    if (resolution.x <= 0.0f || resolution.y <= 0.0f || resolution.z <= 0.0f)
    {
        LOG::e("RENDERPRIMITIVEMASTER::SetResolution - Invalid resolution for :%s", GetName().S());
        return;
    }
    m_resolution = resolution;
}

bool RENDERPRIMITIVEMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!ATTACHABLEMASTER::DoCloneAttributes(source))
        return false;
    // A source of another type makes the clone fail here, after the base class has already copied
    // its own attributes.
    auto* other = dynamic_cast<RENDERPRIMITIVEMASTER*>(source);
    if (!other)
        return false;
    SetPrimitiveType(other->GetPrimitiveType());
    SetVertexFormat(other->GetVertexFormat());
    SetRenderShader(other->GetRenderShader());
    SetResolution(other->GetResolution());
    SetSize(other->GetSize());
    SetRenderPassesFlags(other->GetRenderPassesFlags());
    return true;
}

RESOURCE* RENDERPRIMITIVEMASTER::NewCopy()
{
    return new RENDERPRIMITIVERESOURCE(this);
}

void RENDERPRIMITIVEMASTER::OnCopyCreated()
{
    ATTACHABLEMASTER::OnCopyCreated();
    // Only the step from no copies to one starts a load; later copies share the mesh that results.
    if (GetCopyCount() != 1)
        return;
    MarkNotReady();
    SHADERMASTER* shader = ShaderNamed(m_renderShader.S());
    if (!shader)
        shader = ShaderNamed("default");
    if (shader)
    {
        // The id is kept for the sub-mesh that the build adds, and the held flag records that one
        // reference must be given back. The dependency is added before RequestLoad so that the
        // request already knows about the shader.
        m_shaderId = shader->GetSafeId();
        shader->AcquireRef();
        m_shaderHeld = true;
        AddLoadingDependency(shader);
    }
    else
        LOG::e("%s> Can't get shader default!!!!", "OnCopyCreated");
    RequestLoad();
}

void RENDERPRIMITIVEMASTER::OnCopyDestroyed()
{
    ATTACHABLEMASTER::OnCopyDestroyed();
    if (GetCopyCount() != 0)
        return;
    // The mesh goes first because its sub-mesh refers to the shader by id. The shader is then
    // looked up again by that id, and the reference is released only if it was taken and the
    // master is still found.
    _DestroyMesh();
    if (m_shaderHeld)
        if (SHADERMASTER* shader = ShaderMasterOf(m_shaderId))
            shader->ReleaseRef();
    m_shaderHeld = false;
    m_shaderId = SAFEID::NOTVALID;
    MarkNotQueried();
}

void RENDERPRIMITIVEMASTER::LoadInBackground()
{
    // The state changes only after the build returns, so a copy that sees the ready state does not
    // meet a half-written mesh.
    _BuildMesh();
    MarkReady();
}

void RENDERPRIMITIVEMASTER::_DestroyMesh()
{
    // A pending build writes m_renderMesh, so it is stopped before the pointer is deleted.
    // Clearing the pointer lets a later _BuildMesh run, as that refuses to build over an existing
    // mesh.
    AbortLoadInBackground();
    delete m_renderMesh;
    m_renderMesh = nullptr;
}

void RENDERPRIMITIVEMASTER::_BuildMesh()
{
    if (m_renderMesh)
    {
        LOG::e("RenderPrimitiveMaster already built: %s", GetName().S());
        return;
    }
    BOUNDINGBOX box;
    CreateNewMesh(&m_renderMesh, &box);
    // In the detecting mode the measured box is also written back to the master's minimum and
    // maximum attributes. In other modes those attributes decide the box and the measured one is
    // dropped.
    if (GetBoundingBoxMode() == BBOXUPDATEMODE_DETECTINGAME)
    {
        box.UpdateAABB();
        SetBoundingBoxMin(box.GetMinCoordsAABB());
        SetBoundingBoxMax(box.GetMaxCoordsAABB());
        m_meshBox = box;
    }
    else
        m_meshBox.Set(GetBoundingBoxMin(), GetBoundingBoxMax());
    ++m_meshBoxChanges;
}

void RENDERPRIMITIVEMASTER::CreateNewMesh(RenderMesh** mesh, BOUNDINGBOX* box) const
{
    *mesh = new RenderMesh();
    // The mesh object exists before the shape is chosen, so a failure inside a creator leaves the
    // caller with a mesh that has no sub-mesh, not with a null pointer.
    switch (m_primitiveType)
    {
    case RENDERPRIMITIVETYPE_PATCH:
        CreatePatch(*mesh, box);
        break;
    case RENDERPRIMITIVETYPE_BOX:
        CreateBox(*mesh, box);
        break;
    default:
        LOG::e("RENDERPRIMITIVEMASTER::CreateNewMesh - Primitive type not implemented");
        break;
    }
}

void RENDERPRIMITIVEMASTER::AddListSubMesh(RenderMesh* mesh, int vertexCount, int faceCount,
                                           unsigned int listBytes) const
{
    // The sub-mesh takes m_shaderId as it stands at build time, which is why OnCopyCreated
    // resolves the shader before requesting the load.
    const int id = mesh->AddSubMesh(m_shaderId, 0, vertexCount, 0, faceCount, 0, 0);
    if (RenderSubMesh* subMesh = mesh->GetSubMesh(id))
        subMesh->SetRange(0, listBytes);
}

void RENDERPRIMITIVEMASTER::CreateBox(RenderMesh* mesh, BOUNDINGBOX* box) const
{
    // 24 vertices are four for each of six faces, and 12 faces are two triangles for each. The
    // arrays stay smaller, since corners share 8 positions and 4 UVs by index. Size and Resolution
    // play no part: the box spans -0.5 to 0.5 on each axis.
    if (!mesh->Create(static_cast<RVFormat>(m_vertexFormat), 24, 12, true))
        return;
    uint8_t data[BOX_VERTEX_BYTES];
    const unsigned int offsets[4] = {0, sizeof(BOX_POSITIONS), sizeof(BOX_POSITIONS) + sizeof(BOX_NORMALS),
                                     sizeof(BOX_POSITIONS) + sizeof(BOX_NORMALS) + sizeof(BOX_COLOUR)};
    std::memcpy(data + offsets[0], BOX_POSITIONS, sizeof(BOX_POSITIONS));
    std::memcpy(data + offsets[1], BOX_NORMALS, sizeof(BOX_NORMALS));
    std::memcpy(data + offsets[2], BOX_COLOUR, sizeof(BOX_COLOUR));
    std::memcpy(data + offsets[3], BOX_UVS, sizeof(BOX_UVS));
    if (!WriteVertexArrays(mesh, data, BOX_VERTEX_BYTES, offsets, GX_INDEX8, GX_INDEX8))
    {
        LOG::e("%s> %s: could not fill the mesh buffers", "CreateNewMesh", GetName().S());
        return;
    }
    GetBoundingBoxFromWiiVertexPool(BOX_POSITIONS, 8, box);

    RenderFaceBuffer* faces = nullptr;
    uint8_t* list = LockDisplayList(mesh, BOX_LIST_BYTES, &faces);
    if (!list)
    {
        LOG::e("%s> %s: could not fill the mesh buffers", "CreateNewMesh", GetName().S());
        return;
    }
    uint8_t* at = list;
    *at++ = DRAW_TRIANGLES;
    PutBigEndian16(at, 36);
    at += 2;
    // Indices must follow the GX attribute order of position, normal, colour, UV, so the constant
    // colour index goes in before the UV. The first corner {7, 1, 2} becomes the bytes 7 1 0 2.
    for (const uint8_t* corner : BOX_CORNERS)
    {
        *at++ = corner[0];
        *at++ = corner[1];
        *at++ = 0;
        *at++ = corner[2];
    }
    UnlockDisplayList(faces);
    AddListSubMesh(mesh, 24, 12, faces->m_displayListSize);
}

void RENDERPRIMITIVEMASTER::CreatePatch(RenderMesh* mesh, BOUNDINGBOX* box) const
{
    // Fractions are cut off for the cell counts. A grid of nx by nz cells has one more row of
    // vertices than cells each way: 2 by 3 cells give 12 vertices and 12 triangles.
    const int nx = static_cast<int>(m_resolution.x);
    const int nz = static_cast<int>(m_resolution.z);
    const int vertexCount = (nx + 1) * (nz + 1);
    const int faceCount = 2 * nx * nz;
    // One draw command holds the whole patch.
    if (3 * faceCount > MAX_LIST_VERTICES)
    {
        LOG::e("RENDERPRIMITIVEMASTER::CreateNewMesh - too many cells for one patch: %s (%d x %d)", GetName().S(),
               nx, nz);
        return;
    }
    if (!mesh->Create(static_cast<RVFormat>(m_vertexFormat), vertexCount, faceCount, true))
        return;

    const unsigned int v = static_cast<unsigned int>(vertexCount);
    // Positions, normals, one colour, then UVs: 12 + 12 + 8 bytes per vertex and 4 for the shared
    // colour. A single cell has 4 vertices, so the offsets are 0, 48, 96 and 100 in 132 bytes.
    const unsigned int offsets[4] = {0, 12 * v, 24 * v, 24 * v + 4};
    std::vector<uint8_t> data(32 * static_cast<size_t>(v) + 4);
    auto* positions = reinterpret_cast<float*>(data.data() + offsets[0]);
    auto* normals = reinterpret_cast<float*>(data.data() + offsets[1]);
    auto* uvs = reinterpret_cast<float*>(data.data() + offsets[3]);
    std::memset(data.data() + offsets[2], 0xFF, 4);
    for (int x = 0; x <= nx; ++x)
        for (int z = 0; z <= nz; ++z)
        {
            // z runs fastest, and the corner lambda below must compute the same index. With nz =
            // 3, vertex (1, 2) is number 6.
            const int i = x * (nz + 1) + z;
            // Size is the length of one cell, not of the whole patch, and half the full extent is
            // subtracted to centre it. Two cells of size 1 put x at -1, 0 and 1.
            positions[3 * i] = static_cast<float>(x) * m_size.x - 0.5f * m_resolution.x * m_size.x;
            positions[3 * i + 1] = 0.0f;
            positions[3 * i + 2] = static_cast<float>(z) * m_size.z - 0.5f * m_resolution.z * m_size.z;
            normals[3 * i] = 0.0f;
            normals[3 * i + 1] = 1.0f;
            normals[3 * i + 2] = 0.0f;
            uvs[2 * i] = static_cast<float>(x) / m_resolution.x;
            // V is flipped, running from 1 at z = 0 down to 0 at the far edge when the resolution
            // is whole.
            uvs[2 * i + 1] = 1.0f - static_cast<float>(z) / m_resolution.z;
        }
    // 14 by 15 cells have 240 vertices and use one-byte indices; 15 by 15 have 256 and need two.
    const int indexBytes = vertexCount < BYTE_INDEX_VERTICES ? 1 : 2;
    const GXAttrType indexType = indexBytes == 1 ? GX_INDEX8 : GX_INDEX16;
    if (!WriteVertexArrays(mesh, data.data(), static_cast<unsigned int>(data.size()), offsets, indexType,
                           GX_INDEX8))
    {
        LOG::e("%s> %s: could not fill the mesh buffers", "CreateNewMesh", GetName().S());
        return;
    }
    GetBoundingBoxFromWiiVertexPool(positions, v, box);

    // Position, normal and UV take an index of the chosen width and the colour takes one byte, so
    // a corner is 4 or 7 bytes. For 15 by 15 cells the list is 3 + 1350 * 7 = 9453 bytes.
    const unsigned int cornerBytes = 3 * static_cast<unsigned int>(indexBytes) + 1;
    const unsigned int listBytes = LIST_HEADER_BYTES + 3 * static_cast<unsigned int>(faceCount) * cornerBytes;
    RenderFaceBuffer* faces = nullptr;
    uint8_t* list = LockDisplayList(mesh, listBytes, &faces);
    if (!list)
    {
        LOG::e("%s> %s: could not fill the mesh buffers", "CreateNewMesh", GetName().S());
        return;
    }
    uint8_t* at = list;
    *at++ = DRAW_TRIANGLES;
    PutBigEndian16(at, static_cast<unsigned int>(3 * faceCount));
    at += 2;
    auto corner = [&](int x, int z)
    {
        // One index serves position, normal and UV because the three arrays run in parallel.
        const unsigned int index = static_cast<unsigned int>(x * (nz + 1) + z);
        at = PutIndex(at, index, indexBytes);
        at = PutIndex(at, index, indexBytes);
        *at++ = 0;
        at = PutIndex(at, index, indexBytes);
    };
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x)
        {
            // Both triangles share the diagonal and wind the same way, so they face the same side.
            // In a single-cell patch the indices are 1 2 0 and then 2 1 3.
            corner(x, z + 1);
            corner(x + 1, z);
            corner(x, z);
            corner(x + 1, z);
            corner(x, z + 1);
            corner(x + 1, z + 1);
        }
    UnlockDisplayList(faces);
    AddListSubMesh(mesh, vertexCount, faceCount, faces->m_displayListSize);
}

// ---------------------------------------------------------------------------------------------------------------
// Copies

RENDERPRIMITIVERESOURCE::~RENDERPRIMITIVERESOURCE()
{
    delete m_meshCopy;
}

void RENDERPRIMITIVERESOURCE::MakeMeshCopy()
{
    RENDERPRIMITIVEMASTER* master = GetPrimitive();
    // Does nothing when the copy exists or the master has no mesh yet, so both OnActivate and
    // IsReady may call it repeatedly.
    if (m_meshCopy || !master->GetRenderMesh())
        return;
    m_meshCopy = master->GetRenderMesh()->CreateCopy();
    if (!m_meshCopy)
        return;
    m_meshCopy->SetRenderZ(GetZSort());
    m_meshCopy->m_passFlags = master->GetRenderPassesFlags();
}

void RENDERPRIMITIVERESOURCE::OnActivate()
{
    ATTACHABLERESOURCE::OnActivate();
    MakeMeshCopy();
    if (m_meshCopy)
        m_meshCopy->Activate(true);
}

void RENDERPRIMITIVERESOURCE::OnDeactivate()
{
    // The mesh copy is only switched off, not deleted, so the next activation can reuse it.
    ATTACHABLERESOURCE::OnDeactivate();
    if (m_meshCopy)
        m_meshCopy->Activate(false);
}

bool RENDERPRIMITIVERESOURCE::IsReady()
{
    const int state = GetPrimitive()->GetLoadState();
    if (state != RESOURCELOAD_READY && state != RESOURCELOAD_INITIAL)
        return false;
    // A positive answer has a side effect: it tries to make the mesh copy.
    MakeMeshCopy();
    return true;
}

void RENDERPRIMITIVERESOURCE::SetZSort(int z)
{
    ATTACHABLERESOURCE::SetZSort(z);
    // Without a mesh copy the base class still keeps the value, and MakeMeshCopy picks it up
    // through GetZSort.
    if (m_meshCopy)
        m_meshCopy->UpdateRenderZ(z);
}

void RENDERPRIMITIVERESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    if (!IsActive() || !m_meshCopy)
        return;
    RENDERPRIMITIVEMASTER* master = GetPrimitive();
    MATRIX4 world;
    CopyTransformationMatrix(&world);
    m_meshCopy->SetWorldMatrix(world);
    m_meshCopy->SetOpacity(GetOpacity());
    m_meshCopy->SetLightMask(GetLightMask());
    // Pass flags are read from the master at each step, so a change there reaches existing copies
    // without a rebuild.
    m_meshCopy->m_passFlags = master->GetRenderPassesFlags();
    m_meshCopy->SetRenderBoundingBoxAndTransform(&master->GetMeshBox(), &world);
    // Cleared last, once the mesh copy has taken over the current state.
    ClearChangeFlags(ATTACHABLECHANGE_ALL);
}

// ---------------------------------------------------------------------------------------------------------------
// Manager

KORVAN_RESOURCEMANAGER_DEFINE(RENDERPRIMITIVE)

RENDERPRIMITIVEMANAGER::RENDERPRIMITIVEMANAGER()
{
    SetTemplateName("RENDERPRIMITIVE");
}

bool RENDERPRIMITIVEMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* RENDERPRIMITIVEMANAGER::NewMaster(const char* name)
{
    return new RENDERPRIMITIVEMASTER(this, name);
}

const char* RENDERPRIMITIVEMANAGER::GetResourceTypeCode()
{
    return "RPRI";
}

int RENDERPRIMITIVEMANAGER::GetMastersCmdTypeToSave()
{
    // Names the master type, not the copy type, as the one to save.
    return CMDTYPE_RENDERPRIMITIVEMASTERId;
}
