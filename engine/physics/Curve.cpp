// Ribbon curves: the master's attributes and shader, the copies' points, colours, vertices and mesh parts,
// and the registration of the curve kinds' tables.
#include "physics/Curve.h"

#include <cstring>

#include "foundation/Log.h"
#include "foundation/ShortString.h"
#include "materials/Shader.h"
#include "models/Mesh.h"
#include "render/Renderer.h"
#include "resources/Resources.h"
#include "scene/Camera.h"

KORVAN_CMD_DEFINE_ABSTRACT(CURVEMASTER, ATTACHABLEMASTER)

CMDINFO CURVEMASTER::_CMD_CURVEMASTER[] = {KORVAN_CMD_END_ROW};
// In the array rows element 0 is the ribbon's start and element 1 its end, as UpdateColor reads
// them.
ATTINFO CURVEMASTER::_ATT_CURVEMASTER[] = {
    AttRow<ATTTYPE_FLOAT>("Width", &CURVEMASTER::GetWidth, &CURVEMASTER::SetWidth),
    AttRow<ATTTYPE_TEXTURE>("Texture", &CURVEMASTER::GetTexture, &CURVEMASTER::SetTexture),
    AttArrayRow<ATTTYPE_RGB>("ColorUp", 2, &CURVEMASTER::GetColorUp, &CURVEMASTER::SetColorUp),
    AttArrayRow<ATTTYPE_FLOAT>("AlphaUp", 2, &CURVEMASTER::GetAlphaUp, &CURVEMASTER::SetAlphaUp),
    AttArrayRow<ATTTYPE_RGB>("ColorDown", 2, &CURVEMASTER::GetColorDown, &CURVEMASTER::SetColorDown),
    AttArrayRow<ATTTYPE_FLOAT>("AlphaDown", 2, &CURVEMASTER::GetAlphaDown, &CURVEMASTER::SetAlphaDown),
    AttRow<ATTTYPE_BOOL>("LookCamera", &CURVEMASTER::GetLookCamera, &CURVEMASTER::SetLookCamera),
    KORVAN_ATT_END_ROW};

namespace
{
// The u coordinates keep this far inside the texture rectangle at each end.
constexpr float U_MARGIN = 0.025f;

// Entry answers an index out of range with this one, so readers get a valid reference; the setters
// ignore such an index instead.
const CURVEMASTER::GRADIENT s_defaultGradient;

// A channel value truncated toward zero and kept within 0..255.
uint8_t ChannelByte(float value)
{
    const int truncated = static_cast<int>(value);
    return static_cast<uint8_t>(truncated < 0 ? 0 : truncated > 255 ? 255 : truncated);
}

// Colour channels are taken as 0..255 and alphas as 0..1, and the opacity scales the alpha only.
// At t = 0.25 a channel going from 0 to 200 gives 50, and alphas 1 and 0 at opacity 0.5 give
// 95.625, stored as 95.
RVColor Blend(RGBCOLOR start, RGBCOLOR end, float alphaStart, float alphaEnd, float t, float opacity)
{
    const float s = 1.0f - t;
    return RVColor{ChannelByte(s * start.r + t * end.r), ChannelByte(s * start.g + t * end.g),
                   ChannelByte(s * start.b + t * end.b),
                   ChannelByte(opacity * (s * 255.0f * alphaStart + t * 255.0f * alphaEnd))};
}

// A zero vector has no direction to normalise; it stays zero, and PlaceVertexPair then puts both
// vertices on the point itself.
VECTOR3 NormalOrZero(const VECTOR3& v)
{
    return v.Dot(v) > 0.0f ? v.Normal() : VECTOR3(0.0f, 0.0f, 0.0f);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Master

CURVEMASTER::CURVEMASTER(RESOURCEMANAGER* manager, const char* name) : ATTACHABLEMASTER(manager, name)
{
    m_shaderId = SAFEID::NOTVALID;
    MarkNotQueried();
}

CURVEMASTER::~CURVEMASTER()
{
    // The copies' parts draw the copies' own arrays; they go before the shader.
    RemoveCopies(true);
    AbortLoadInBackground();
    ReleaseShader();
}

const char* CURVEMASTER::GetBgLoadingName()
{
    return GetName().S() ? GetName().S() : "";
}

const CURVEMASTER::GRADIENT& CURVEMASTER::Entry(unsigned long index) const
{
    return index < GRADIENT_ENTRIES ? m_gradient[index] : s_defaultGradient;
}

void CURVEMASTER::SetLookCamera(bool on)
{
    // The cast makes the complement a full 32-bit one, so only the LOOKCAMERA bit is cleared.
    m_flags = on ? (m_flags | LOOKCAMERA) : (m_flags & ~static_cast<uint32_t>(LOOKCAMERA));
}

void CURVEMASTER::SetColorUp(unsigned long index, RGBCOLOR color)
{
    if (index >= GRADIENT_ENTRIES)
        return;
    m_gradient[index].m_colorUp = color;
    RecolorCopies();
}

void CURVEMASTER::SetAlphaUp(unsigned long index, float alpha)
{
    if (index >= GRADIENT_ENTRIES)
        return;
    m_gradient[index].m_alphaUp = alpha;
    RecolorCopies();
}

void CURVEMASTER::SetColorDown(unsigned long index, RGBCOLOR color)
{
    if (index >= GRADIENT_ENTRIES)
        return;
    m_gradient[index].m_colorDown = color;
    RecolorCopies();
}

void CURVEMASTER::SetAlphaDown(unsigned long index, float alpha)
{
    if (index >= GRADIENT_ENTRIES)
        return;
    m_gradient[index].m_alphaDown = alpha;
    RecolorCopies();
}

// The gradient is baked into the copies' vertices, so a changed entry shows only after every used
// copy has been recoloured.
void CURVEMASTER::RecolorCopies()
{
    for (RESOURCE* copy = GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
        static_cast<CURVERESOURCE*>(copy)->UpdateColor();
}

void CURVEMASTER::SetTexture(const TEXTUREDESC& texture)
{
    if (&texture != &m_texture)
        m_texture = texture;
    // Looked up even when the description is the same one, so a shader that has become available
    // under that name since is picked up; SetShader returns early if the id is unchanged.
    SetShader(g_SHADERManager ? g_SHADERManager->GetResourceMasterId(m_texture.m_name.S())
                              : SAFEID::NOTVALID);
}

void CURVEMASTER::SetShader(const SAFEID& shader)
{
    if (shader == m_shaderId)
        return;
    // Remembered before ReleaseShader clears the flag: the new shader is taken only if the old one
    // was held. The release must also come before m_shaderId changes, as it finds the shader
    // through that id.
    const bool held = m_shaderHeld;
    if (m_shaderHeld)
        ReleaseShader();
    m_shaderId = shader;
    if (held && m_shaderId.Valid())
        AcquireShader();
    // The shader id is part of what selects a copy's mesh master, so every copy gives up its part
    // and asks again, after m_shaderId is set. Inactive copies get their part later, in
    // OnActivate.
    for (RESOURCE* copy = GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
    {
        CURVERESOURCE* curve = static_cast<CURVERESOURCE*>(copy);
        curve->RemoveMeshPart();
        curve->GetNewMeshMasterId();
        if (curve->IsActive())
            curve->AddMeshPart();
    }
}

void CURVEMASTER::AcquireShader()
{
    HoldShader(*this, ShaderMasterOf(m_shaderId), m_shaderHeld);
}

void CURVEMASTER::ReleaseShader()
{
    ReleaseHeldShader(ShaderMasterOf(m_shaderId), m_shaderHeld);
    m_shaderHeld = false;
}

void CURVEMASTER::OnCopyCreated()
{
    ATTACHABLEMASTER::OnCopyCreated();
    // The hold is taken with the first copy and let go in OnCopyDestroyed when the count is back
    // at 0, so the copies in between share one.
    if (GetCopyCount() == 1)
        AcquireShader();
}

void CURVEMASTER::OnCopyDestroyed()
{
    ATTACHABLEMASTER::OnCopyDestroyed();
    if (GetCopyCount() != 0)
        return;
    ReleaseShader();
    MarkNotQueried();
}

bool CURVEMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!ATTACHABLEMASTER::DoCloneAttributes(source))
        return false;
    CURVEMASTER* other = dynamic_cast<CURVEMASTER*>(source);
    if (!other)
        return false;
    // Everything goes through the setters, so copies this master already has get the new shader
    // and colours too.
    SetWidth(other->GetWidth());
    SetTexture(other->GetTexture());
    SetLookCamera(other->GetLookCamera());
    for (unsigned long entry : {1ul, 0ul})
    {
        SetColorUp(entry, other->GetColorUp(entry));
        SetAlphaUp(entry, other->GetAlphaUp(entry));
        SetColorDown(entry, other->GetColorDown(entry));
        SetAlphaDown(entry, other->GetAlphaDown(entry));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Copies

unsigned short CURVERESOURCE::m_faces[CURVERESOURCE::MAX_SEGMENTS * CURVERESOURCE::SEGMENT_INDICES];
// The indices depend only on the segment's place in the ribbon, so all curves share one table,
// filled when a point count first changes.
bool CURVERESOURCE::m_facesCreated = false;

CURVERESOURCE::CURVERESOURCE(CURVEMASTER* master) : ATTACHABLERESOURCE(master)
{
    for (RVNonLighted3D& vertex : m_vertices)
    {
        vertex.m_position = VECTOR3(0.0f, 0.0f, 0.0f);
        vertex.m_diffuse = RVColor{0, 0, 0, 0};
        vertex.u = 0.0f;
        vertex.v = 0.0f;
    }
    for (VECTOR3& point : m_points)
        point = VECTOR3(0.0f, 0.0f, 0.0f);
    m_meshPartId = SAFEID::NOTVALID;
    m_meshMasterId = SAFEID::NOTVALID;
}

CURVERESOURCE::~CURVERESOURCE()
{
    // The part draws from m_vertices, so it has to go before this copy's arrays do.
    RemoveMeshPart();
}

// Returns true when the count changed, which also means the points were reset by UpdateColor and
// must be filled in again. The count may be at most MAX_SEGMENTS + 1, as the index table covers
// MAX_SEGMENTS segments.
bool CURVERESOURCE::CheckNumPoints(int count)
{
    if (count == m_pointCount)
        return false;
    if (!m_facesCreated)
    {
        for (int k = 0; k < MAX_SEGMENTS; ++k)
        {
            const unsigned short a = static_cast<unsigned short>(2 * k);
            // Two triangles join the vertex pairs at both ends of the segment, and the same two
            // follow wound the other way, so the ribbon shows from both sides. Segment 1 gives 2 3
            // 4 and 5 4 3, then 3 4 5 and 4 3 2.
            const unsigned short segment[SEGMENT_INDICES] = {
                a,
                static_cast<unsigned short>(a + 1),
                static_cast<unsigned short>(a + 2),
                static_cast<unsigned short>(a + 3),
                static_cast<unsigned short>(a + 2),
                static_cast<unsigned short>(a + 1),
                static_cast<unsigned short>(a + 1),
                static_cast<unsigned short>(a + 2),
                static_cast<unsigned short>(a + 3),
                static_cast<unsigned short>(a + 2),
                static_cast<unsigned short>(a + 1),
                a,
            };
            std::memcpy(&m_faces[k * SEGMENT_INDICES], segment, sizeof segment);
        }
        m_facesCreated = true;
    }
    // Set before the rebuild: GetNewMeshMasterId puts the count into the prefix it asks with, and
    // AddMeshPart sizes the part by it.
    m_pointCount = count;
    RemoveMeshPart();
    GetNewMeshMasterId();
    if (IsActive())
        AddMeshPart();
    UpdateColor();
    return true;
}

void CURVERESOURCE::UpdateColor()
{
    CURVEMASTER* master = GetCurve();
    if (!master)
        return;
    const CURVEMASTER::GRADIENT& start = master->GetGradient(0);
    const CURVEMASTER::GRADIENT& end = master->GetGradient(1);
    const float opacity = GetOpacity();
    // The gradient runs by index and not by length: five points get t = 0, 0.25, 0.5, 0.75 and 1,
    // however far apart they lie.
    for (int i = 0; i < m_pointCount; ++i)
    {
        // A ribbon of one point has its only point at the start.
        const float t =
            m_pointCount > 1 ? static_cast<float>(i) / static_cast<float>(m_pointCount - 1) : 0.0f;
        // Points return to the local origin and parameters to even steps, so a caller fills in its
        // points after this call, not before.
        m_points[i] = VECTOR3(0.0f, 0.0f, 0.0f);
        m_pointParameters[i] = t;
        // Odd vertices form the upper edge and even ones the lower, the same split PlaceVertexPair
        // uses.
        m_vertices[2 * i + 1].m_diffuse =
            Blend(start.m_colorUp, end.m_colorUp, start.m_alphaUp, end.m_alphaUp, t, opacity);
        m_vertices[2 * i].m_diffuse =
            Blend(start.m_colorDown, end.m_colorDown, start.m_alphaDown, end.m_alphaDown, t, opacity);
    }
}

VECTOR3 CURVERESOURCE::LocalCameraPosition() const
{
    const CAMERA* camera = RENDERER::GetCurrentCamera();
    // The points are in the curve's own space, so the camera is brought there before the two are
    // compared. With no current camera the world's origin is used.
    return TransformWorldVector(camera ? camera->GetPos() : VECTOR3(0.0f, 0.0f, 0.0f));
}

VECTOR3 CURVERESOURCE::CameraSide(const VECTOR3& point, const VECTOR3& camera, const VECTOR3& a,
                                  const VECTOR3& b)
{
    const VECTOR3 toPoint = point - camera;
    // The cross product is perpendicular to both the view line and the ribbon's run, so widening
    // along it turns the flat side to the camera. With the camera at the origin, a point at (0, 0,
    // 5) and a run along (1, 0, 0), it is (0, 5, 0). It vanishes when the neighbours coincide or
    // the run points straight at the camera; the view line then serves.
    const VECTOR3 side = toPoint.Cross(b - a);
    if (side.x == 0.0f && side.y == 0.0f && side.z == 0.0f)
        return toPoint;
    return side;
}

void CURVERESOURCE::PlaceVertexPair(int i, const VECTOR3& side, float parameter)
{
    const CURVEMASTER* master = GetCurve();
    // The side gives only a direction; half the width goes each way, so a width of 2 puts the
    // vertices 1 from the point.
    const VECTOR3 offset = NormalOrZero(side) * (0.5f * master->GetWidth());
    // The margin comes off both ends of the rectangle: for 0..1, u is 0.95 * parameter + 0.025 and
    // runs from 0.025 to 0.975.
    const float du = (m_uEnd - m_uStart) - 2.0f * U_MARGIN;
    const float u = du * parameter + m_uStart + U_MARGIN;
    RVNonLighted3D& lower = m_vertices[2 * i];
    RVNonLighted3D& upper = m_vertices[2 * i + 1];
    lower.m_position = m_points[i] - offset;
    upper.m_position = m_points[i] + offset;
    lower.u = u;
    lower.v = m_vDown;
    upper.u = u;
    upper.v = m_vUp;
}

// Writes straight into m_vertices, which the part draws, so nothing has to be handed over again. A
// copy without a part is logged and left as it was.
void CURVERESOURCE::UpdateMesh()
{
    CURVEMASTER* master = GetCurve();
    if (!GetMeshPart())
    {
        LOG::e("warning! no mesh updating curve %s!", master ? master->GetName().S() : "");
        return;
    }
    const bool lookCamera = master->GetLookCamera();
    const VECTOR3 camera = LocalCameraPosition();
    const QUATERNION angle = GetAng();
    // Without LookCamera every pair is widened along this one diagonal of the copy's own axes,
    // whatever way the points run.
    const VECTOR3 fixedSide = angle.GetForward() + angle.GetRight();
    const int n = m_pointCount;
    for (int i = 0; i < n; ++i)
    {
        VECTOR3 side = fixedSide;
        if (lookCamera)
        {
            // An end point has one neighbour and stands in for the other itself. With four points,
            // point 0 uses 0 and 1, point 2 uses 1 and 3, and point 3 uses 2 and 3.
            const VECTOR3& a = m_points[i > 0 ? i - 1 : 0];
            const VECTOR3& b = m_points[i < n - 1 ? i + 1 : n - 1];
            side = CameraSide(m_points[i], camera, a, b);
        }
        PlaceVertexPair(i, side, m_pointParameters[i]);
    }
}

MESHRESOURCE* CURVERESOURCE::GetMeshPart() const
{
    if (!m_meshPartId.Valid() || !g_resources)
        return nullptr;
    // The cast gives null both for a failed lookup and for a resource that is not a mesh.
    return dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(m_meshPartId));
}

void CURVERESOURCE::GetNewMeshMasterId()
{
    CURVEMASTER* master = GetCurve();
    FIXEDSTRING<512, char> prefix;
    // Curves with different point counts ask with different prefixes; four points give __c4.
    prefix.Print("__c%d", m_pointCount);
    m_meshMasterId = g_MESHManager && master
                         ? g_MESHManager->GetMeshMasterId(master->GetShaderId(), GetZSort(), 0, prefix.S())
                         : SAFEID::NOTVALID;
}

void CURVERESOURCE::AddMeshPart()
{
    CURVEMASTER* master = GetCurve();
    const char* name = master ? master->GetName().S() : "";
    if (m_meshPartId.Valid())
    {
        LOG::e("warning! curve is already added to the mesh, removing first! %s", name);
        RemoveMeshPart();
    }
    auto* part =
        g_resources ? dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(m_meshMasterId)) : nullptr;
    // m_meshMasterId starts out not valid, and an earlier one may lead to no mesh, so the id is
    // asked for anew and the lookup tried once more.
    if (!part)
    {
        GetNewMeshMasterId();
        part = g_resources ? dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(m_meshMasterId)) : nullptr;
    }
    if (!part)
    {
        LOG::e("Could not create a mesh resource for curve %s", name);
        return;
    }
    // Each segment has four triangles, two for each side: five points give 10 vertices and 16
    // triangles. Zero or one point gives none. Segments lie in order in m_faces, so a shorter
    // ribbon uses just the table's beginning.
    const int segments = m_pointCount > 1 ? m_pointCount - 1 : 0;
    part->SetData(m_vertices, 2 * m_pointCount, m_faces, 4 * segments);
    part->UseVertexColors();
    part->Activate(true);
    RaiseChangeFlags(ATTACHABLECHANGE_ALL);
    m_meshPartId = part->GetSafeId();
}

void CURVERESOURCE::RemoveMeshPart()
{
    ReleaseMeshPart(m_meshPartId);
}

// Every path answers true; the work done here is fetching the texture's rectangle.
bool CURVERESOURCE::IsLoaded()
{
    if (m_rectangleFetched)
        return true;
    CURVEMASTER* master = GetCurve();
    SHADERMASTER* shader = master ? ShaderMasterOf(master->GetShaderId()) : nullptr;
    if (!shader)
        return true;
    // Set only once a shader is found, so a copy without one tries again on the next call.
    m_rectangleFetched = true;
    const VECTOR4 rectangle = shader->GetTextureCoords(master->GetTexture().m_frame);
    m_uStart = rectangle.x;
    m_uEnd = rectangle.y;
    m_vDown = rectangle.z;
    m_vUp = rectangle.w;
    return true;
}

void CURVERESOURCE::SetZSort(int z)
{
    if (z == GetZSort())
        return;
    // Stored first, as GetNewMeshMasterId below reads the new value. The sort is part of what
    // selects the mesh master, so an active copy has to change its part.
    ATTACHABLERESOURCE::SetZSort(z);
    // With no points there is nothing to rebuild; CheckNumPoints asks for the mesh master once
    // there is a count.
    if (m_pointCount == 0)
        return;
    if (IsActive())
        RemoveMeshPart();
    GetNewMeshMasterId();
    if (IsActive())
        AddMeshPart();
}

void CURVERESOURCE::OnActivate()
{
    // Nothing else asks a copy whether it is loaded: the rectangle is fetched here.
    IsLoaded();
    CheckMesh();
    AddMeshPart();
}

void CURVERESOURCE::OnDeactivate()
{
    // With the count at 0, the next CheckNumPoints sees a change even for the same number of
    // points, and so renews the mesh master and the colours.
    m_pointCount = 0;
    RemoveMeshPart();
}
