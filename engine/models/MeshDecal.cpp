// Mesh decals: the default grids, the masters' shader binding and attribute table, the copies' mesh part,
// flip-book, spin, camera facing and UVs, and the per-frame vertex pipeline.
#include "models/MeshDecal.h"

#include <cmath>
#include <cstring>

#include "app/Kernel.h"
#include "foundation/Log.h"
#include "materials/Shader.h"
#include "models/Mesh.h"
#include "render/Renderer.h"
#include "resources/Resources.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "actors/Actor.h"

// Draws decals as small grids of quads whose vertices can be moved by wave effects. The manager
// fills three shared grids of default positions and faces, which must happen before a copy is
// built from them. A master holds the attributes and keeps a reference on its shader while it has
// copies; a copy owns its vertex array and lends it to a mesh part while active. In each step a
// copy advances its flip-book and spin, updates the part's placement, rewrites the UVs if the cell
// changed, and then runs the effects on the vertices. The part reads that same array when it
// draws, so changes need no upload.
KORVAN_CMD_DEFINE_ABSTRACT(MESHDECALMASTER, ATTACHABLEMASTER)
KORVAN_RESOURCEMANAGER_DEFINE(MESHDECAL)

const CMDENUMWORD MESHDECALSIZESTRINGS[] = {"SIZE_8x8", "SIZE_16x16", "SIZE_32x32", ""};
const CMDENUMWORD BORDERMODESTRINGS[] = {"FREE", "FIXED", "GROW", "SHRINK", ""};

// Cells do not share vertices: 8 x 8 cells with 4 vertices each make 256, and 6 indices each make
// 384.
VECTOR3 g_meshDecalVertices8x8[256];
unsigned short g_meshDecalFaces8x8[384];
VECTOR3 g_meshDecalVertices16x16[1024];
unsigned short g_meshDecalFaces16x16[1536];
VECTOR3 g_meshDecalVertices32x32[4096];
unsigned short g_meshDecalFaces32x32[6144];

// These three macros turn the master's attribute list into table rows. The same list is expanded
// again for cloning, so an attribute added to it reaches both places.
#define KORVAN_MESHDECAL_ROW_FLAG(NAME, BIT)                                                                 \
    AttRow<ATTTYPE_BOOL>(#NAME, &MESHDECALMASTER::Get##NAME, &MESHDECALMASTER::Set##NAME),
#define KORVAN_MESHDECAL_ROW_VALUE(TYPE, NAME, DEFAULT)                                                      \
    AttRow<TYPE>(#NAME, &MESHDECALMASTER::Get##NAME, &MESHDECALMASTER::Set##NAME),
#define KORVAN_MESHDECAL_ROW_ENUM(WORDS, NAME, DEFAULT)                                                      \
    AttEnumRow(#NAME, WORDS, &MESHDECALMASTER::Get##NAME, &MESHDECALMASTER::Set##NAME),

CMDINFO MESHDECALMASTER::_CMD_MESHDECALMASTER[] = {KORVAN_CMD_END_ROW};
// Shader has a row of its own because it is not part of the shared list; DoCloneAttributes copies
// it separately for the same reason.
ATTINFO MESHDECALMASTER::_ATT_MESHDECALMASTER[] = {
    AttRow<ATTTYPE_STRING>("Shader", &MESHDECALMASTER::GetShader, &MESHDECALMASTER::SetShader),
    KORVAN_MESHDECALMASTER_ATTRIBUTES(KORVAN_MESHDECAL_ROW_FLAG, KORVAN_MESHDECAL_ROW_VALUE,
                                      KORVAN_MESHDECAL_ROW_ENUM) KORVAN_ATT_END_ROW};

namespace
{
// Ties a grid's cell count per side to its shared tables and to the suffix that goes into the mesh
// master's name. The suffix keeps grids of different sizes in different masters.
struct GRIDSIZE
{
    int m_n;
    const char* m_suffix;
    const VECTOR3* m_positions;
    const unsigned short* m_faces;
};

// Indexed directly by the master's MeshDecalSize value, so the order of the entries matters.
const GRIDSIZE s_gridSizes[3] = {{8, "__md8", g_meshDecalVertices8x8, g_meshDecalFaces8x8},
                                 {16, "__md16", g_meshDecalVertices16x16, g_meshDecalFaces16x16},
                                 {32, "__md32", g_meshDecalVertices32x32, g_meshDecalFaces32x32}};

const GRIDSIZE* GridSize(int size)
{
    // A size outside the table gives null, and callers have to handle it.
    return size >= 0 && size < 3 ? &s_gridSizes[size] : nullptr;
}

void LogUndefinedSwitch(int line)
{
    const char* unit = std::strrchr(__FILE__, '/');
    LOG::e("Switch used with default value in %d %s: undefined behavior", line, unit ? unit + 1 : __FILE__);
}

bool IsZeroVector(const VECTOR3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Manager

MESHDECALMANAGER::MESHDECALMANAGER()
{
    SetTemplateName("MESHDECAL");
}

RESOURCEMASTER* MESHDECALMANAGER::NewMaster(const char* name)
{
    return new MESHDECALMASTER(this, name);
}

const char* MESHDECALMANAGER::GetResourceTypeCode()
{
    return "MDEC";
}

int MESHDECALMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_MESHDECALMASTERId;
}

void MESHDECALMANAGER::Init()
{
    // The tables are const to their users and are written here alone, hence the casts. A copy
    // takes its starting positions from them in its constructor, so this has to run first.
    for (const GRIDSIZE& grid : s_gridSizes)
        InitVerticesAndFaces(const_cast<VECTOR3*>(grid.m_positions),
                             const_cast<unsigned short*>(grid.m_faces), grid.m_n, grid.m_n);
    for (float& level : m_beatLevels)
        level = 0.0f;
}

void MESHDECALMANAGER::InitVerticesAndFaces(VECTOR3* positions, unsigned short* indices, int cols, int rows)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            const int i = r * cols + c;
            // The grid is a unit square around the origin, and x falls as the column grows: with 8
            // columns, column 0 runs from 0.5 to 0.375 and column 7 ends at -0.5. Rows do the same
            // with y.
            const float x0 = 0.5f - static_cast<float>(c) / cols,
                        x1 = 0.5f - static_cast<float>(c + 1) / cols;
            const float y0 = 0.5f - static_cast<float>(r) / rows,
                        y1 = 0.5f - static_cast<float>(r + 1) / rows;
            // This corner order (own corner, next row, next column, both) is relied on by
            // OwningVertex, SetTextureCoords and CopyVerticesInfo, so a change here must be made
            // there too.
            positions[4 * i + 0] = VECTOR3(x0, y0, 0.0f);
            positions[4 * i + 1] = VECTOR3(x0, y1, 0.0f);
            positions[4 * i + 2] = VECTOR3(x1, y0, 0.0f);
            positions[4 * i + 3] = VECTOR3(x1, y1, 0.0f);
            const unsigned short base = static_cast<unsigned short>(4 * i);
            // The quad is split into triangles 0-1-2 and 3-2-1, which have the same winding. The
            // largest base, 4 * 1023 = 4092 on the 32 x 32 grid, fits an unsigned short.
            const unsigned short cell[6] = {base,
                                            static_cast<unsigned short>(base + 1),
                                            static_cast<unsigned short>(base + 2),
                                            static_cast<unsigned short>(base + 3),
                                            static_cast<unsigned short>(base + 2),
                                            static_cast<unsigned short>(base + 1)};
            for (int k = 0; k < 6; ++k)
                indices[6 * i + k] = cell[k];
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Master

MESHDECALMASTER::MESHDECALMASTER(RESOURCEMANAGER* manager, const char* name) : ATTACHABLEMASTER(manager, name)
{
    m_shaderId = SAFEID::NOTVALID;
    // Until the attribute is set, a master uses the shader that carries its own name.
    SetShader(GetName());
    MarkNotQueried();
}

MESHDECALMASTER::~MESHDECALMASTER()
{
    if (m_shaderAcquired)
        ReleaseShader();
    AbortLoadInBackground();
}

void MESHDECALMASTER::SetShader(const CONSTANTSTRING<char>& name)
{
    bool swapped = false;
    // The old shader has to be given back while m_shaderId still points to it, because the id is
    // overwritten below. A name that has not changed keeps its reference.
    if (std::strcmp(name.S(), m_Shader.S()) != 0 && m_shaderAcquired)
    {
        ReleaseHeldShader(ShaderMasterOf(m_shaderId), m_shaderAcquired);
        m_shaderAcquired = false;
        swapped = true;
    }
    m_Shader = name;
    m_shaderId = g_SHADERManager ? g_SHADERManager->GetResourceMasterId(name.S()) : SAFEID::NOTVALID;
    // A failed lookup empties the stored name, so GetShader does not report a shader that was not
    // found.
    if (m_shaderId.GetType() <= 0)
        m_Shader = CONSTANTSTRING<char>::EMPTY;
    // The new shader is taken at once only when the old one was held. Otherwise the first copy
    // acquires it.
    if (swapped && ShaderMasterOf(m_shaderId))
        AcquireShader();
}

SHADERMASTER* MESHDECALMASTER::GetShaderMaster() const
{
    return ShaderMasterOf(m_shaderId);
}

void MESHDECALMASTER::AcquireShader()
{
    HoldShader(*this, ShaderMasterOf(m_shaderId), m_shaderAcquired);
}

void MESHDECALMASTER::ReleaseShader()
{
    ReleaseHeldShader(ShaderMasterOf(m_shaderId), m_shaderAcquired);
}

void MESHDECALMASTER::OnCopyCreated()
{
    // The copies share one shader reference: the first takes it and the last gives it back in
    // OnCopyDestroyed.
    if (GetCopyCount() == 1)
        AcquireShader();
}

void MESHDECALMASTER::OnCopyDestroyed()
{
    if (GetCopyCount() != 0)
        return;
    ReleaseShader();
    MarkNotQueried();
}

RESOURCE* MESHDECALMASTER::NewCopy()
{
    return new MESHDECALRESOURCE(this);
}

int MESHDECALMASTER::GetGridSize() const
{
    const GRIDSIZE* grid = GridSize(m_MeshDecalSize);
    // 0 tells the caller that the size is outside the table.
    return grid ? grid->m_n : 0;
}

bool MESHDECALMASTER::AnyEffectActive() const
{
    return GetWave1Active() || GetWave2Active() || GetWavePointActive() || GetWaveSpiralActive() ||
           GetWaveDistortActive();
}

#define KORVAN_MESHDECAL_CLONE_FLAG(NAME, BIT) Set##NAME(other->Get##NAME());
#define KORVAN_MESHDECAL_CLONE_VALUE(TYPE, NAME, DEFAULT) Set##NAME(other->Get##NAME());
#define KORVAN_MESHDECAL_CLONE_ENUM(WORDS, NAME, DEFAULT) Set##NAME(other->Get##NAME());

bool MESHDECALMASTER::DoCloneAttributes(CMDBASE* source)
{
    MESHDECALMASTER* other = dynamic_cast<MESHDECALMASTER*>(source);
    // The base attributes are copied before the type is checked, so a source of another type may
    // already have changed those when this returns false.
    if (!ATTACHABLEMASTER::DoCloneAttributes(source) || !other)
        return false;
    SetShader(other->GetShader());
    KORVAN_MESHDECALMASTER_ATTRIBUTES(KORVAN_MESHDECAL_CLONE_FLAG, KORVAN_MESHDECAL_CLONE_VALUE,
                                      KORVAN_MESHDECAL_CLONE_ENUM)
    return true;
}

void MESHDECALMASTER::OnDump()
{
    LOG::l("MESHDECALMASTER::OnDump() m_copiesCreated:%4d shaderAcquire:%d", GetCopyCount(),
           m_shaderAcquired ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Copy

MESHDECALRESOURCE::MESHDECALRESOURCE(MESHDECALMASTER* master) : ATTACHABLERESOURCE(master)
{
    // A size outside the table (only from code that bypasses the word table) takes the 8 x 8 grid.
    const GRIDSIZE* grid = GridSize(master->GetMeshDecalSize());
    // The mesh master's name uses an empty suffix for such a size, while the copy itself works
    // with the 8 x 8 grid.
    if (!grid)
    {
        LogUndefinedSwitch(__LINE__);
        grid = &s_gridSizes[SIZE_8x8];
    }
    m_gridCols = m_gridRows = grid->m_n;
    m_gridPositions = grid->m_positions;
    m_gridFaces = grid->m_faces;
    // For the 8 x 8 grid this gives 64 cells, 256 vertices and 128 triangles.
    m_cellCount = grid->m_n * grid->m_n;
    m_vertexCount = 4 * m_cellCount;
    m_triangleCount = 2 * m_cellCount;
    m_flipBook.m_animLen = master->GetAnimLen();
    for (RVNonLighted3D& vertex : m_vertices)
        vertex = RVNonLighted3D{};
    // Needs the grid pointer and the vertex count set above.
    SetVerticesDefaultPos();
    m_meshCopyId = SAFEID::NOTVALID;
    m_meshMasterId = SAFEID::NOTVALID;
}

MESHDECALRESOURCE::~MESHDECALRESOURCE()
{
    // The part points into this copy's m_vertices, so it must be given back before that array goes
    // away.
    RemoveMeshPart();
}

void MESHDECALRESOURCE::SetVerticesDefaultPos()
{
    // Only positions are restored; UVs and colours stay as they are.
    for (int i = 0; i < m_vertexCount; ++i)
        m_vertices[i].m_position = m_gridPositions[i];
}

void MESHDECALRESOURCE::InitEffects()
{
    InitFxWave1();
    InitFxWave2();
    InitFxWavePoints();
    InitFxWaveSpiral();
    InitFxDistort();
}

void MESHDECALRESOURCE::Acquire()
{
    ATTACHABLERESOURCE::Acquire();
    m_spin = GetMeshDecalMaster()->GetLocalRotation();
    // Every hand-out, a pooled copy's first included, starts the effects from the master's values of now.
    InitEffects();
    // The last use may have ended in the middle of an effect, so the bent grid is flattened before
    // the copy is shown again.
    if (m_effectsWereActive)
    {
        SetVerticesDefaultPos();
        m_effectsWereActive = false;
    }
}

void MESHDECALRESOURCE::OnActivate()
{
    MESHDECALMASTER* master = GetMeshDecalMaster();
    m_flipBook.Start(master->GetStartFrame(), master->GetLastFrame(), master->GetRandomStartFrame());
    // Differs from an ordinary cell number, so the next Step writes the UVs even if the cell is
    // the same as in the last use.
    m_lastDecalOrder = -1;
    RaiseChangeFlags(ATTACHABLECHANGE_ANG);
    AddMeshPart();
}

int MESHDECALRESOURCE::OwningVertex(int c, int r) const
{
    // Up to four cells meet in a grid corner, and this picks the one vertex that stands for it,
    // with c and r from 0 to n. Inside, it is vertex 0 of the cell that starts there; the last
    // column, the last row and the far corner use vertices 2, 1 and 3 of the outermost cell. With
    // n = 8, (8, 3) gives 4 * 31 + 2 = 126 and (8, 8) gives 255.
    const int n = m_gridCols;
    if (c < n && r < n)
        return 4 * (r * n + c);
    if (r < n)
        return 4 * (r * n + n - 1) + 2;
    if (c < n)
        return 4 * ((n - 1) * n + c) + 1;
    return 4 * ((n - 1) * n + n - 1) + 3;
}

void MESHDECALRESOURCE::GetNewMeshMasterId()
{
    const GRIDSIZE* grid = GridSize(GetMeshDecalMaster()->GetMeshDecalSize());
    if (!grid)
        LogUndefinedSwitch(__LINE__);
    // Pass flags of 0 make the mesh manager take the shader's own flags. The render Z is part of
    // the master's name, so a new m_zSort leads to a different master.
    m_meshMasterId = g_MESHManager ? g_MESHManager->GetMeshMasterId(GetMeshDecalMaster()->GetShaderId(),
                                                                    m_zSort, 0, grid ? grid->m_suffix : "")
                                   : SAFEID::NOTVALID;
}

void MESHDECALRESOURCE::AddMeshPart()
{
    // Each copy holds one part at most; overwriting the id would leave the old part in use with
    // nobody to give it back.
    if (m_meshCopyId.Valid())
    {
        LOG::w("%s> decal is already added to the mesh, removing first! %s", "AddMeshPart",
               GetMaster()->GetName().S());
        RemoveMeshPart();
    }
    MESHRESOURCE* part =
        g_resources ? dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(m_meshMasterId)) : nullptr;
    // The remembered master may have been removed after standing idle, in which case its id no
    // longer resolves. Looking it up by name creates it again, and the part is requested a second
    // time.
    if (!part)
    {
        GetNewMeshMasterId();
        part = g_resources ? dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(m_meshMasterId)) : nullptr;
    }
    if (!part)
    {
        LOG::e("warning! could not create a mesh resource for %s", GetMaster()->GetName().S());
        return;
    }
    part->SetData(m_vertices, m_vertexCount, m_gridFaces, m_triangleCount);
    part->Activate(true);
    // A new part starts with scale 0 and no opacity. Raising all flags makes the next
    // UpdateMeshPart write position, scale, angle and opacity in full.
    RaiseChangeFlags(ATTACHABLECHANGE_ALL);
    m_meshCopyId = part->GetSafeId();
}

void MESHDECALRESOURCE::RemoveMeshPart()
{
    ReleaseMeshPart(m_meshCopyId);
}

void MESHDECALRESOURCE::SetZSort(int zSort)
{
    if (zSort == m_zSort)
        return;
    m_zSort = zSort;
    // The part belongs to the master of the old Z, so it is returned before the id is replaced and
    // a new one is taken afterwards. An inactive copy only looks up the master; OnActivate adds
    // the part later.
    if (IsActive())
        RemoveMeshPart();
    GetNewMeshMasterId();
    if (IsActive())
        AddMeshPart();
}

bool MESHDECALRESOURCE::IsLoaded()
{
    if (m_loaded)
        return true;
    if (!GetMeshDecalMaster()->GetShaderMaster())
    {
        LOG::e("%.2f ERROR! decal '%s' without shader", g_kernel ? g_kernel->m_rawDt : 0.0f,
               GetMaster()->GetName().S());
        ACTOR* actor = g_scene && m_actorId.Valid() ? g_scene->ActorGet(m_actorId) : nullptr;
        if (actor)
            LOG::e("(i am attached to: '%s')", actor->GetName().S());
        // A missing shader also reports true, so nothing waits for this decal. m_loaded stays
        // false, and the check is made again on the next call.
        return true;
    }
    GetNewMeshMasterId();
    m_loaded = true;
    return true;
}

void MESHDECALRESOURCE::SetTextureCoords(float u0, float v0, float u1, float v1)
{
    m_uvRect = VECTOR4(u0, v0, u1, v1);
    const int n = m_gridCols;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
        {
            RVNonLighted3D* cell = &m_vertices[4 * (r * n + c)];
            const int corners[4][2] = {{c, r}, {c, r + 1}, {c + 1, r}, {c + 1, r + 1}};
            for (int k = 0; k < 4; ++k)
            {
                // Texture coordinates are spread evenly over the grid: with n = 8, u0 = 0 and u1 =
                // 0.5, corner column 4 gets 0.25. Neighbouring cells compute the same value for a
                // shared corner, so the image has no seams.
                cell[k].u = u0 + (static_cast<float>(corners[k][0]) / n) * (u1 - u0);
                cell[k].v = v0 + (static_cast<float>(corners[k][1]) / n) * (v1 - v0);
            }
        }
    m_lastDecalOrder = m_decalOrder;
}

void MESHDECALRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    if (!IsActive())
        return;
    MESHDECALMASTER* master = GetMeshDecalMaster();
    const float dt = GetStepDt();
    // Flip-book and spin run before the part is looked up, so they keep time even while the copy
    // has no part.
    if (m_flipBook.m_animating)
        m_flipBook.Advance(m_decalOrder, master->GetStartFrame(), master->GetLastFrame(), master->GetLoop(),
                           master->GetFwBk(), dt, false);
    const VECTOR3& speed = master->GetRotationSpeed();
    if (!IsZeroVector(speed))
        m_spin.ApplyRotation(QUATERNION(speed.x * dt, speed.y * dt, speed.z * dt));
    MESHRESOURCE* part =
        g_resources ? dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(m_meshCopyId)) : nullptr;
    if (!part)
        return;
    UpdateMeshPart(part);
    // Applied after the flip-book, so a forced cell of 0 or more wins over the animation.
    if (master->GetDecalOrderForced() >= 0)
        m_decalOrder = master->GetDecalOrderForced();
    // Rewriting the UVs touches every vertex, so it is done only when the cell has changed since
    // the last write.
    if (m_decalOrder != m_lastDecalOrder)
    {
        if (SHADERMASTER* shader = master->GetShaderMaster())
        {
            // (u0, u1, v0, v1) of the cell.
            const VECTOR4 r = shader->GetTextureCoords(m_decalOrder);
            // The shader returns both u values first, so the middle two are swapped to fit the
            // (u0, v0, u1, v1) parameters.
            SetTextureCoords(r.x, r.z, r.y, r.w);
        }
    }
    RunVertexPipeline(dt);
}

void MESHDECALRESOURCE::UpdateMeshPart(MESHRESOURCE* part)
{
    MESHDECALMASTER* master = GetMeshDecalMaster();
    if (HasChanged(ATTACHABLECHANGE_RENDERPOS))
    {
        ClearChangeFlags(ATTACHABLECHANGE_RENDERPOS);
        part->SetPos(m_renderPos);
    }
    ClearChangeFlags(ATTACHABLECHANGE_POS);
    if (HasChanged(ATTACHABLECHANGE_RENDERSCALE))
    {
        ClearChangeFlags(ATTACHABLECHANGE_RENDERSCALE);
        part->SetScale(m_renderScale);
    }
    // Null either when the master does not ask for facing or when there is no current camera. In
    // the second case the angle is left alone, as the other branch checks the attribute again.
    CAMERA* camera = master->GetAlwaysLookCamera() ? RENDERER::GetCurrentCamera() : nullptr;
    if (camera)
    {
        const VECTOR3 dir = camera->GetForward() * -1.0f;
        VECTOR3 up = camera->GetUp();
        bool keep = false;
        if (master->GetSimulate3D())
        {
            const MATRIX4 cameraMatrix = camera->GetAng().GetTransformationMatrix();
            VECTOR3 v = m_angle.GetForward() * cameraMatrix.GetTranspose();
            v.z = 0.0f;
            // Seen straight along its forward axis the decal has no direction on screen, so the
            // part keeps its last angle.
            if (v.x == 0.0f && v.y == 0.0f)
                keep = true;
            else
            {
                v = v.Normal();
                MATRIX4 turn = MATRIX4::IDENTITY;
                // SetRotation works in degrees, and 57.29578 is 180 / pi: a direction of (0, 1) on
                // screen gives a turn of -90.
                turn.SetRotation(-57.29578f * std::atan2(v.y, v.x), dir);
                up = up * turn;
            }
        }
        else
        {
            const float yaw = m_angle.GetYaw();
            if (yaw != 0.0f && !master->GetNeverRotate())
            {
                MATRIX4 turn = MATRIX4::IDENTITY;
                turn.SetRotation(yaw, dir);
                up = up * turn;
            }
        }
        if (!keep)
            part->SetAng(QUATERNION(dir, up));
    }
    else if (!master->GetAlwaysLookCamera() &&
             (HasChanged(ATTACHABLECHANGE_ANG) || !IsZeroVector(master->GetRotationSpeed()) || !m_spin.IsZero()))
    {
        // A spinning decal comes through here in each step without the flag, because m_spin
        // changes without raising it.
        ClearChangeFlags(ATTACHABLECHANGE_ANG);
        QUATERNION rotation = m_angle;
        rotation.ApplyRotation(m_spin);
        part->SetAng(rotation);
    }
    if (HasChanged(ATTACHABLECHANGE_OPACITY))
    {
        // This drops all flags and not just the opacity one, so it has to stay last: the blocks
        // above must have read theirs by now.
        ClearChangeFlags(ATTACHABLECHANGE_ALL);
        part->SetOpacity(m_opacity);
    }
}

void MESHDECALRESOURCE::RunVertexPipeline(float dt)
{
    MESHDECALMASTER* master = GetMeshDecalMaster();
    if (!master->AnyEffectActive())
    {
        // The flat grid is restored once after the last effect is switched off; after that an idle
        // decal costs nothing here.
        if (m_effectsWereActive)
            SetVerticesDefaultPos();
        m_effectsWereActive = false;
        return;
    }
    // Effects start from the flat grid in each step, so their offsets do not pile up from frame to
    // frame. Within one step they build on each other in the order below.
    SetVerticesDefaultPos();
    if (master->GetWave1Active())
        UpdateFxWave1(dt);
    if (master->GetWave2Active())
        UpdateFxWave2(dt);
    if (master->GetWavePointActive())
        UpdateFxWavePoints(dt);
    if (master->GetWaveSpiralActive())
        UpdateFxWaveSpiral(dt);
    if (master->GetWaveDistortActive())
        UpdateFxDistort(dt);
    // The border is corrected before the copying, because CopyVerticesInfo spreads the corrected
    // corners to the neighbouring cells.
    BorderModeReset();
    CopyVerticesInfo();
    m_effectsWereActive = true;
}

void MESHDECALRESOURCE::BorderModeReset()
{
    const int mode = GetMeshDecalMaster()->GetBorderMode();
    if (mode == BORDERMODE_FREE)
        return;
    if (mode < BORDERMODE_FREE || mode > BORDERMODE_SHRINK)
    {
        LogUndefinedSwitch(__LINE__);
        return;
    }
    const int n = m_gridCols;
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
        {
            // Inner corners are skipped; the border rules concern the outer edge.
            if (r != 0 && r != n && c != 0 && c != n)
                continue;
            const VECTOR3& d = m_gridPositions[OwningVertex(c, r)];
            VECTOR3& p = m_vertices[OwningVertex(c, r)].m_position;
            if (mode == BORDERMODE_FIXED)
            {
                p = d;
                continue;
            }
            // GROW keeps each edge from moving inward, SHRINK from moving outward.
            const bool grow = mode == BORDERMODE_GROW;
            // Row 0 lies at y = 0.5, so outward is up: a vertex moved to 0.45 goes back to 0.5
            // with GROW and stays with SHRINK. The opposite edges have negative coordinates and
            // therefore swap max and min. A corner of the grid is limited in both x and y.
            if (r == 0)
                p.y = grow ? max(p.y, d.y) : min(p.y, d.y);
            if (r == n)
                p.y = grow ? min(p.y, d.y) : max(p.y, d.y);
            if (c == 0)
                p.x = grow ? max(p.x, d.x) : min(p.x, d.x);
            if (c == n)
                p.x = grow ? min(p.x, d.x) : max(p.x, d.x);
        }
}

void MESHDECALRESOURCE::CopyVerticesInfo()
{
    const int n = m_gridCols;
    auto at = [this, n](int r, int c, int corner) -> VECTOR3&
    { return m_vertices[4 * (r * n + c) + corner].m_position; };
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
        {
            // Closes the gaps between cells by giving vertices at the same grid corner one
            // position. The values read are those OwningVertex picks, and these are not written
            // here, so the order of the loops does not matter.
            if (r < n - 1 && c < n - 1)
            {
                at(r, c, 1) = at(r + 1, c, 0);
                at(r, c, 2) = at(r, c + 1, 0);
                at(r, c, 3) = at(r + 1, c + 1, 0);
            }
            else if (r < n - 1)
            {
                // In the last column no cell follows on that side, so vertex 2 is its own owner
                // and vertex 3 comes from vertex 2 of the next row.
                at(r, c, 1) = at(r + 1, c, 0);
                at(r, c, 3) = at(r + 1, c, 2);
            }
            else if (c < n - 1)
            {
                // In the last row vertex 1 is its own owner and vertex 3 comes from vertex 1 of
                // the next column. The final cell owns all four of its vertices and copies
                // nothing.
                at(r, c, 2) = at(r, c + 1, 0);
                at(r, c, 3) = at(r, c + 1, 1);
            }
        }
}

void MESHDECALRESOURCE::Dump()
{
    ATTACHABLERESOURCE::Dump();
    LOG::l("MESH DECAL SPECIFIC:");
    LOG::l("   m_screenPos: %f %f", m_screenPos.x, m_screenPos.y);
    // Different values mean that the UVs still show an earlier cell, or have not been written
    // since activation if the last one is -1.
    LOG::l("   decal order: %d (last %d)", m_decalOrder, m_lastDecalOrder);
}
