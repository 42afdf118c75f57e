// The simple models: the manager, the masters' shader and custom data, the copies and their mesh parts.
#include "models/SimpleModel.h"

#include <cstring>

#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "foundation/ShortString.h"
#include "materials/Shader.h"
#include "models/Mesh.h"
#include "resources/Resources.h"

namespace
{
// The one shader each master asks for, whatever its model name; the constructor uses it for the
// lookup and for the log line.
const char* const SHADER_NAME = "default";
const char* const CUSTOM_PREFIX = "custom";
} // namespace

bool IsCustomSimpleModelName(const char* name)
{
    // "Custom_wall" and "customwall" match, "mycustom" and null do not. AddMeshPart relies on this
    // to choose between given triangles and a built-in shape.
    return name && strnicmp(name, CUSTOM_PREFIX, std::strlen(CUSTOM_PREFIX)) == 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Custom data

void SIMPLEMODELDATA::Free()
{
    // Deleting null is harmless and the pointers are cleared below, so Free can be called twice.
    // Mesh parts drawing these arrays must be given back first.
    delete[] m_faces;
    delete[] m_vertices;
    m_faces = nullptr;
    m_vertices = nullptr;
    m_faceCount = 0;
    m_vertexCount = 0;
}

bool SIMPLEMODELDATA::SetVertices(const float* positions, int vertexCount, int faceCount)
{
    // The old arrays go before the input is checked, so a rejected call leaves the object empty
    // rather than unchanged.
    Free();
    if (faceCount <= 0 || vertexCount <= 0 || !positions)
        return false;
    m_faceCount = faceCount;
    m_vertexCount = vertexCount;
    // The trailing () zeroes the indices. Until SetFaces runs, every triangle names vertex 0 three
    // times and covers no area, yet IsSet is already true.
    m_faces = new unsigned short[3 * static_cast<size_t>(faceCount)]();
    m_vertices = new RVNonLighted3D[static_cast<size_t>(vertexCount)];
    for (int i = 0; i < vertexCount; ++i)
    {
        RVNonLighted3D& v = m_vertices[i];
        // Positions are packed as x, y, z, so the caller supplies 3 * vertexCount floats; vertex 2
        // reads elements 6, 7 and 8.
        v.m_position = VECTOR3(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
        v.m_diffuse = RVColor{0xFF, 0xFF, 0xFF, 0xFF};
        v.u = 0.0f;
        v.v = 0.0f;
    }
    return true;
}

void SIMPLEMODELDATA::SetFaces(const unsigned short* faces)
{
    // The length comes from the last SetVertices, which must therefore run first: with 2 faces, 6
    // indices are read. They are copied as they are, so the caller keeps each one below the vertex
    // count.
    if (m_faces && faces)
        std::memcpy(m_faces, faces, 3 * static_cast<size_t>(m_faceCount) * sizeof(unsigned short));
}

// ---------------------------------------------------------------------------------------------------------------
// Manager

KORVAN_RESOURCEMANAGER_DEFINE(SIMPLEMODEL)

bool SIMPLEMODELMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* SIMPLEMODELMANAGER::NewMaster(const char* name)
{
    return new SIMPLEMODELMASTER(this, name);
}

const char* SIMPLEMODELMANAGER::GetResourceTypeCode()
{
    return "KTMD";
}

// ---------------------------------------------------------------------------------------------------------------
// Masters

SIMPLEMODELMASTER::SIMPLEMODELMASTER(RESOURCEMANAGER* manager, const char* name) : ATTACHABLEMASTER(manager, name)
{
    m_shaderName = SHADER_NAME;
    // Without a shader manager the id is invalid too, and the block below then also empties the
    // name so that name and id agree.
    m_shaderId = g_SHADERManager ? g_SHADERManager->GetResourceMasterId(SHADER_NAME) : SAFEID::NOTVALID;
    if (!m_shaderId.Valid())
    {
        LOG::e("SIMPLEMODELMASTER - SHADER NOT VALID:%s", SHADER_NAME);
        m_shaderName = "";
    }
    MarkNotQueried();
}

SIMPLEMODELMASTER::~SIMPLEMODELMASTER()
{
    // The copies' parts point into this master's data.
    RemoveCopies(true);
    // Ends a pending background load while this object is still whole.
    AbortLoadInBackground();
    ReleaseShader();
}

RESOURCE* SIMPLEMODELMASTER::NewCopy()
{
    return new SIMPLEMODELRESOURCE(this);
}

void SIMPLEMODELMASTER::OnCopyCreated()
{
    ATTACHABLEMASTER::OnCopyCreated();
    // The base call has already counted the new copy, so 1 means the first one. The shader is thus
    // taken once per master, not once per copy.
    if (GetCopyCount() == 1)
        AcquireShader();
}

void SIMPLEMODELMASTER::OnCopyDestroyed()
{
    ATTACHABLEMASTER::OnCopyDestroyed();
    // The shader is kept while at least one copy remains. After the last one the master goes back
    // to the not-queried state its constructor set.
    if (GetCopyCount() != 0)
        return;
    ReleaseShader();
    MarkNotQueried();
}

void SIMPLEMODELMASTER::AcquireShader()
{
    HoldShader(*this, ShaderMasterOf(m_shaderId), m_shaderAcquired);
}

void SIMPLEMODELMASTER::ReleaseShader()
{
    ReleaseHeldShader(ShaderMasterOf(m_shaderId), m_shaderAcquired);
    // Cleared so that a second release, such as the destructor's after the last copy has gone,
    // passes false.
    m_shaderAcquired = false;
}

bool SIMPLEMODELMASTER::SetCustomVertexData(const float* positions, int vertexCount, int faceCount)
{
    // Frees the arrays without touching the mesh parts that draw them, so callers must have those
    // parts given back first, as SetCustomData does.
    if (m_custom.SetVertices(positions, vertexCount, faceCount))
        return true;
    LOG::e("invalid custom data in master! faces %d vertex %d", faceCount, vertexCount);
    return false;
}

void SIMPLEMODELMASTER::SetCustomData(const float* positions, int vertexCount, const unsigned short* faces,
                                      int faceCount)
{
    // Order matters: parts go back, the arrays are replaced, then new parts are taken. If the new
    // data are refused, the last step still runs, and each user logs the lack of data and stays
    // without a part.
    RefreshMasterDataUsers(false);
    if (SetCustomVertexData(positions, vertexCount, faceCount))
        m_custom.SetFaces(faces);
    RefreshMasterDataUsers(true);
}

void SIMPLEMODELMASTER::RefreshMasterDataUsers(bool add)
{
    for (RESOURCE* copy = GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
    {
        auto* model = static_cast<SIMPLEMODELRESOURCE*>(copy);
        // Inactive copies hold no part to swap and take theirs in OnActivate; copies with their
        // own data are not affected by the master's.
        if (!model->UsesMasterData() || !model->IsActive())
            continue;
        if (add)
            model->AddMeshPart();
        else
            model->RemoveMeshPart();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Copies

SIMPLEMODELRESOURCE::~SIMPLEMODELRESOURCE()
{
    RemoveMeshPart();
}

void SIMPLEMODELRESOURCE::Acquire()
{
    ATTACHABLERESOURCE::Acquire();
    m_color = RGBCOLOR(255, 255, 255);
}

bool SIMPLEMODELRESOURCE::IsLoaded()
{
    if (!GetMaster())
    {
        LOG::e("Error - SIMPLEMODELRESOURCE::IsLoaded> null master");
        return false;
    }
    // The lookup is made once here; later changes of z look the id up again themselves.
    if (!m_meshMasterKnown)
    {
        GetNewMeshMasterId();
        m_meshMasterKnown = true;
    }
    return true;
}

void SIMPLEMODELRESOURCE::GetNewMeshMasterId()
{
    SIMPLEMODELMASTER* master = GetSimpleModel();
    FIXEDSTRING<512, char> prefix;
    // A master named "box" gives "__spl_box". Copies of one master with the same z and shader ask
    // with equal values, while a new z asks for another mesh master. The simple model's master
    // must not be null here.
    prefix.Print("__spl_%s", master->GetName().S());
    m_meshMasterId = g_MESHManager ? g_MESHManager->GetMeshMasterId(master->GetShaderId(), GetZSort(), 0, prefix.S())
                                   : SAFEID::NOTVALID;
}

void SIMPLEMODELRESOURCE::AddMeshPart()
{
    SIMPLEMODELMASTER* master = GetSimpleModel();
    if (!master)
    {
        LOG::e("Error - SIMPLEMODELRESOURCE::AddMeshPart> null master");
        return;
    }
    // Holding two parts would lose the id of the first, so the old one is given back before
    // another is taken.
    if (m_meshPartId.Valid())
    {
        LOG::w("%s> simple model is already added to the mesh, removing first! %s", "AddMeshPart",
               master->GetName().S());
        RemoveMeshPart();
    }
    // The id may never have been looked up or may no longer lead to a mesh, so a failed attempt is
    // repeated once with a fresh id.
    auto* part = g_resources ? dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(m_meshMasterId)) : nullptr;
    if (!part)
    {
        GetNewMeshMasterId();
        part = g_resources ? dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(m_meshMasterId)) : nullptr;
    }
    if (!part)
    {
        LOG::e("Error - could not create a mesh resource for simple model %s", master->GetName().S());
        return;
    }
    const char* name = master->GetName().S();
    if (IsCustomSimpleModelName(name))
    {
        const SIMPLEMODELDATA& data = m_useMasterData ? master->GetCustomData() : m_custom;
        if (!data.IsSet())
        {
            LOG::e(m_useMasterData ? "custom simple model without mesh data (in master)!!"
                                   : "custom simple model without mesh data!!");
            // The part's id is not stored yet, so RemoveMeshPart could not find it later; it has
            // to be released here.
            part->Release();
            return;
        }
        part->SetData(data.m_vertices, data.m_vertexCount, data.m_faces, data.m_faceCount);
    }
    else
    {
        const SIMPLEMODELSHAPE& shape = GetSimpleModelShape(name);
        part->SetData(shape.m_vertices, shape.m_vertexCount, shape.m_faces, shape.m_faceCount);
    }
    part->Activate(true);
    // A new part knows nothing of this copy's transform. Raising all flags makes the next Step
    // send position, scale, angle and opacity, even if none has changed since the last part.
    RaiseChangeFlags(ATTACHABLECHANGE_ALL);
    m_meshPartId = part->GetSafeId();
}

void SIMPLEMODELRESOURCE::RemoveMeshPart()
{
    ReleaseMeshPart(m_meshPartId);
}

bool SIMPLEMODELRESOURCE::SetCustomVertexData(const float* positions, int vertexCount, int faceCount)
{
    // The part draws from the arrays about to be freed. No new part is taken here, so an active
    // copy shows nothing until AddMeshPart runs, and stays so if the data are refused.
    if (IsActive())
        RemoveMeshPart();
    if (m_custom.SetVertices(positions, vertexCount, faceCount))
        return true;
    LOG::e("invalid custom data! faces %d vertex %d", faceCount, vertexCount);
    return false;
}

void SIMPLEMODELRESOURCE::SetCustomData(const float* positions, int vertexCount, const unsigned short* faces,
                                        int faceCount, bool inMaster)
{
    if (inMaster)
    {
        if (SIMPLEMODELMASTER* master = GetSimpleModel())
        {
            if (IsActive())
                RemoveMeshPart();
            // This copy takes its new part below, not with the master's other users.
            m_useMasterData = false;
            // Say A and B both draw the master's data and A calls this. A has given its part back
            // and lowered its flag, so the master swaps only B's part; A raises the flag again
            // below and takes its own.
            master->SetCustomData(positions, vertexCount, faces, faceCount);
        }
    }
    else
    {
        // On refusal the copy returns with its old m_useMasterData and, if active, without a part.
        if (!SetCustomVertexData(positions, vertexCount, faceCount))
            return;
        m_custom.SetFaces(faces);
    }
    m_useMasterData = inMaster;
    if (IsActive())
        AddMeshPart();
}

void SIMPLEMODELRESOURCE::SetZSort(int z)
{
    if (z == GetZSort())
        return;
    ATTACHABLERESOURCE::SetZSort(z);
    // The old part leaves before the id changes. The base class already holds the new z, which
    // GetNewMeshMasterId reads to find the matching mesh master.
    if (IsActive())
        RemoveMeshPart();
    GetNewMeshMasterId();
    if (IsActive())
        AddMeshPart();
}

void SIMPLEMODELRESOURCE::SetColor(RGBCOLOR color)
{
    m_color = color;
    auto* part = g_resources ? dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(m_meshPartId)) : nullptr;
    if (!part)
    {
        // Without a part the colour waits in m_color, and Step hands it over once a part exists.
        m_colorPending = true;
        return;
    }
    m_colorPending = false;
    part->SetColor(color);
}

void SIMPLEMODELRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    if (!IsActive())
        return;
    auto* part = g_resources ? dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(m_meshPartId)) : nullptr;
    // Returning before any flag is cleared keeps the changes raised, so they are sent when a part
    // is there.
    if (!part)
        return;
    if (m_colorPending)
        part->SetColor(m_color);
    if (HasChanged(ATTACHABLECHANGE_RENDERPOS))
    {
        ClearChangeFlags(ATTACHABLECHANGE_RENDERPOS);
        part->SetPos(GetRenderPos());
    }
    if (HasChanged(ATTACHABLECHANGE_RENDERSCALE))
    {
        ClearChangeFlags(ATTACHABLECHANGE_RENDERSCALE);
        part->SetScale(GetRenderScale());
    }
    if (HasChanged(ATTACHABLECHANGE_ANG))
    {
        ClearChangeFlags(ATTACHABLECHANGE_ANG);
        part->SetAng(GetAng());
    }
    if (HasChanged(ATTACHABLECHANGE_OPACITY))
    {
        ClearChangeFlags(ATTACHABLECHANGE_OPACITY);
        part->SetOpacity(GetOpacity());
    }
    // The part is fed from the render position and render scale only, so the plain position and
    // scale flags are dropped without sending anything.
    ClearChangeFlags(ATTACHABLECHANGE_POS | ATTACHABLECHANGE_SCALE);
}
