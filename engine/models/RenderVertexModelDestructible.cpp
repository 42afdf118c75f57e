// Destructible static models: cutting a loaded mesh into pieces (whole triangles joined by shared edges,
// optionally closed with walls), the piece buffers in the skinned format, and the explosion of a copy into
// physics links whose matrices the renderer's palette takes while the pieces draw.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/Kernel.h"
#include "foundation/Log.h"
#include "foundation/oobox3.h"
#include "materials/Shader.h"
#include "models/RenderVertexModel.h"
#include "models/RenderVertexModelFile.h"
#include "foundation/PlatformUtil.h"
#include "physics/Physic.h"
#include "render/Renderer.h"
#include "render/RenderVertexBuffer.h"
#include "resources/Resources.h"
#include "scripting/KernelCommands.h"

namespace
{
// Working record of the cut: three skinned vertices.
struct RVMFACE
{
    // Each triangle carries its own three corners, so a point on the border of two pieces can hold
    // a different piece number on either side.
    RVColorLighted3DTGSkin m_vertices[3];
    uint32_t m_unused = 0;
};

void SetSkin(RVMFACE& face, int piece)
{
    // Ties the corners wholly to one matrix: slot 0 is the full weight and slot 4 the piece
    // number, which is also the slot that PreRendererDestructible fills for that piece.
    for (RVColorLighted3DTGSkin& v : face.m_vertices)
    {
        for (float& s : v.m_skin)
            s = 0.0f;
        v.m_skin[0] = 1.0f;
        v.m_skin[4] = static_cast<float>(piece);
    }
}

bool SamePosition(const VECTOR3& a, const VECTOR3& b)
{
    // Exact comparison, with no tolerance. Normals and UVs are ignored, so triangles still join
    // across a seam where the mesh repeats a point with other values.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// At least two equal pairs among the nine (candidate corner, piece-face corner).
bool SharesEdge(const RVMFACE& candidate, const RVMFACE& face)
{
    // Triangles (A, B, C) and (C, B, D) match on B and on C, so they share an edge; sharing C
    // alone gives one match and is not enough.
    int equal = 0;
    for (const RVColorLighted3DTGSkin& a : candidate.m_vertices)
        for (const RVColorLighted3DTGSkin& b : face.m_vertices)
            if (SamePosition(a.m_position, b.m_position) && ++equal >= 2)
                return true;
    return false;
}

VECTOR3 Scaled(const VECTOR3& v, const VECTOR3& s)
{
    return VECTOR3(v.x * s.x, v.y * s.y, v.z * s.z);
}

VECTOR3 Normalised(const VECTOR3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector stays zero instead of dividing by zero, so a push without a direction becomes
    // no push.
    return length > 0.0f ? VECTOR3(v.x / length, v.y / length, v.z / length) : VECTOR3(0.0f, 0.0f, 0.0f);
}
} // namespace

// Closes the piece whose faces run from `first` to `count` - 1 with three walls per face, meeting at the
// piece's inner point.
void GenerateExtrude(RVMFACE* faces, int first, int& count, float distance)
{
    // For a positive distance the depth is drawn from the upper half of it: 0.2 starts at 0.1, and
    // a draw of 16383 gives about 0.15. Pieces therefore differ in thickness. With a distance of
    // zero or below the depth stays at half of it.
    float depth = 0.5f * distance;
    if (distance > 0.5f * distance)
        depth = 0.5f * distance + 0.5f * distance * static_cast<float>(KERNELCOMMANDSUTIL::NextRandom()) / 32767.0f;
    // Fixed before the walls are appended, as count grows below and the walls must not get walls
    // of their own.
    const int end = count;
    VECTOR3 inner(0.0f, 0.0f, 0.0f);
    int corners = 0;
    for (int f = first; f < end; ++f)
        for (const RVColorLighted3DTGSkin& v : faces[f].m_vertices)
        {
            // The inner point is the mean of the piece's corners after each has been moved back
            // along its normal by the depth.
            inner.x += v.m_position.x - v.m_normal.x * depth;
            inner.y += v.m_position.y - v.m_normal.y * depth;
            inner.z += v.m_position.z - v.m_normal.z * depth;
            ++corners;
        }
    if (corners > 0)
        inner = VECTOR3(inner.x / corners, inner.y / corners, inner.z / corners);
    for (int f = first; f < end; ++f)
    {
        const VECTOR3 a = faces[f].m_vertices[0].m_position;
        const VECTOR3 b = faces[f].m_vertices[1].m_position;
        const VECTOR3 c = faces[f].m_vertices[2].m_position;
        // Each wall joins the inner point to one edge of the face: ab, bc and ca.
        const VECTOR3 walls[3][3] = {{a, inner, b}, {inner, b, c}, {inner, c, a}};
        for (const auto& wall : walls)
        {
            // The caller must have left room for three more faces per face. Five faces at 0 to 4
            // get their walls at 5 to 19, and count ends at 20.
            RVMFACE& out = faces[count++];
            // The whole face is copied first, so a wall keeps its normals, UVs and piece number
            // and moves with its piece; the positions alone are replaced.
            out = faces[f];
            for (int k = 0; k < 3; ++k)
                out.m_vertices[k].m_position = wall[k];
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Cutting

void RenderVertexModelMASTER::GenerateDestructible(unsigned char* vertices, RenderFace* faces)
{
    // Cuts the mesh in four stages: unpack the triangles into skinned faces, grow pieces over
    // shared edges, fit an oriented box to each piece, and write one vertex and one face buffer
    // for all of them. The vertices and faces passed in must cover the counts and the vertex
    // format of m_renderMesh. An early return leaves the pieces as they were, and with none
    // CreateExplodingMesh refuses to explode.
    if (!m_renderMesh)
    {
        LOG::e("%s> null mesh", "GenerateDestructible");
        return;
    }
    const int vertexCount = m_renderMesh->GetVertexCount();
    const int faceCount = m_renderMesh->GetFaceCount();
    const RVFormat format = m_renderMesh->GetVertexFormat();
    const size_t stride = GetVertexStride(format);
    const unsigned char* end = vertices + stride * static_cast<size_t>(vertexCount);

    std::vector<RVMFACE> list;
    for (int f = 0; f < faceCount; ++f)
    {
        // A face that points past the last vertex is dropped, so the list can be shorter than the
        // mesh's face count.
        bool inside = true;
        for (int k = 0; k < 3; ++k)
            inside = inside && vertices + stride * faces[f].m_index[k] < end;
        if (!inside)
        {
            LOG::e("GenerateDestructible - overflow of vertex adress");
            continue;
        }
        RVMFACE face;
        for (int k = 0; k < 3; ++k)
        {
            // Stands as the default colour where the source format has none to copy.
            face.m_vertices[k].m_diffuse = RVColor{255, 255, 255, 255};
            CopyVertex(RVFColorLighted3DTGSkin, format, &face.m_vertices[k], vertices + stride * faces[f].m_index[k]);
        }
        list.push_back(face);
    }

    const bool extrude = GetGenerateExtrude();
    // With walls a face becomes four triangles, so 500 faces need 2000 and the largest mesh that
    // fits has 5461 faces.
    const size_t outputSize = list.size() * (extrude ? 4 : 1);
    // The piece buffers hold 16-bit vertex numbers: 21,845 faces at most.
    if (outputSize > RVM::MAX_PIECE_FACES)
    {
        LOG::e("%s> %s: %d piece faces are more than the piece buffers hold (%u)", "GenerateDestructible",
               GetName().S(), static_cast<int>(outputSize), RVM::MAX_PIECE_FACES);
        return;
    }
    // Set before the cutting starts, since the loop below uses it as a limit.
    m_pieceFaceCount = static_cast<int>(outputSize);
    std::vector<RVMFACE> output(outputSize);
    std::vector<std::pair<int, int>> ranges;
    int count = 0;
    int piece = 0;
    auto close = [&](int first) {
        // The walls go directly behind the piece's own faces before the range is recorded, so the
        // range covers both. Its two ends are inclusive, and ranges[p] belongs to piece p.
        if (extrude)
            GenerateExtrude(output.data(), first, count, GetExtrudeDistance());
        ranges.emplace_back(first, count - 1);
        ++piece;
    };
    // The last piece number is kept for the faces left over: with 16 pieces at most 15 are grown
    // here. A lone face without walls skips the loop and becomes piece 0 below.
    while (!list.empty() && piece < GetPiecesCount() - 1 && piece < m_pieceFaceCount - 1)
    {
        // Gives way to other threads, as the search below can take long on a large mesh.
        Sleep(1);
        const int first = count;
        RVMFACE start = list.front();
        list.erase(list.begin());
        SetSkin(start, piece);
        output[static_cast<size_t>(count++)] = start;
        // The first face was also the last one left, so the piece ends here and no remainder
        // follows.
        if (list.empty())
        {
            close(first);
            break;
        }
        int joined = 0;
        for (size_t candidate = 0; candidate < list.size();)
        {
            // The limit counts the faces added to the first one: with a GroupCount of 100 the scan
            // stops once 101 have joined.
            if (joined > GetGroupCount())
                break;
            bool joins = false;
            for (int f = first; f < count && !joins; ++f)
                joins = SharesEdge(list[candidate], output[static_cast<size_t>(f)]);
            if (!joins)
            {
                ++candidate;
                continue;
            }
            RVMFACE face = list[candidate];
            list.erase(list.begin() + static_cast<long>(candidate));
            SetSkin(face, piece);
            output[static_cast<size_t>(count++)] = face;
            ++joined;
            // Back to the start, because a face rejected earlier may touch the one just added. The
            // scan ends when a full pass finds no neighbour.
            candidate = 0;
        }
        close(first);
    }
    if (!list.empty())
    {
        // Whatever the limit left over becomes one last piece, even if its faces do not touch each
        // other.
        const int first = count;
        for (RVMFACE& face : list)
        {
            SetSkin(face, piece);
            output[static_cast<size_t>(count++)] = face;
        }
        list.clear();
        close(first);
    }

    m_pieces.assign(static_cast<size_t>(piece), RVMBoneInfo());
    for (int p = 0; p < piece; ++p)
    {
        // Walls are included, so the box also spans the piece's inner point.
        std::vector<VECTOR3> points;
        for (int f = ranges[static_cast<size_t>(p)].first; f <= ranges[static_cast<size_t>(p)].second; ++f)
            for (const RVColorLighted3DTGSkin& v : output[static_cast<size_t>(f)].m_vertices)
                points.push_back(v.m_position);
        OOBOX3 box = OOBOX3::BuildMinBounding(points.data(), static_cast<unsigned>(points.size()));
        RVMBoneInfo& info = m_pieces[static_cast<size_t>(p)];
        info.m_centre = box.m_centre;
        box.m_orientation.CopyTransformationMatrix(&info.m_matrix);
        // The transpose inverts a pure rotation alone, so the matrix must hold no translation; the
        // centre is kept apart in m_centre.
        info.m_inverse = info.m_matrix.GetTranspose();
        // The factor resizes the physics box and not the drawn piece: 0.5 halves each side.
        info.m_extents = VECTOR3(box.m_dimensions.x * GetPhysicFactor(), box.m_dimensions.y * GetPhysicFactor(),
                                 box.m_dimensions.z * GetPhysicFactor());
        Sleep(1);
    }

    // Corners are not shared between faces, so the buffer needs three vertices per face.
    const unsigned int pieceVertices = 3u * static_cast<unsigned int>(m_pieceFaceCount);
    RenderVertexBuffer* vertexBuffer = g_renderer->CreateVertexBuffer(RVFColorLighted3DTGSkin, m_pieceVertexBuffer);
    if (vertexBuffer && vertexBuffer->SetSize(pieceVertices, true))
        if (auto* out = static_cast<RVColorLighted3DTGSkin*>(vertexBuffer->Lock(0, pieceVertices, false)))
        {
            for (int f = 0; f < m_pieceFaceCount; ++f)
                for (int k = 0; k < 3; ++k)
                    out[3 * f + k] = output[static_cast<size_t>(f)].m_vertices[k];
            vertexBuffer->Unlock();
            vertexBuffer->SetAttributeDateFromVformat();
        }
    RenderFaceBuffer* faceBuffer = g_renderer->CreateFaceBuffer(m_pieceFaceBuffer);
    if (faceBuffer)
    {
        faceBuffer->m_format = RVFColorLighted3DTGSkin;
        if (faceBuffer->SetSize(static_cast<unsigned int>(m_pieceFaceCount), true) &&
            faceBuffer->Lock(0, static_cast<unsigned int>(m_pieceFaceCount), false))
        {
            std::vector<RenderFace> pieceFaces(static_cast<size_t>(m_pieceFaceCount));
            // With unshared corners the numbers simply count up: face 2 uses 6, 7 and 8. At the
            // limit of 21,845 faces the last number is 3 * 21844 + 2 = 65534, which still fits 16
            // bits.
            for (int f = 0; f < m_pieceFaceCount; ++f)
                for (int k = 0; k < 3; ++k)
                    pieceFaces[static_cast<size_t>(f)].m_index[k] = static_cast<uint16_t>(3 * f + k);
            faceBuffer->GenerateWIIData(pieceFaces.data());
            faceBuffer->Unlock();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Physics master

SAFEID RenderVertexModelMASTER::GetPhysicLinkMasterId()
{
    // A found master is remembered. A failed search is not, so it is tried again on the next call,
    // for instance once the physics manager exists.
    if (m_physicMasterId.Valid())
        return m_physicMasterId;
    m_physicMasterId = SAFEID::NOTVALID;
    if (m_physicMaster.S() && m_physicMaster.S()[0] && g_PHYSICManager)
        if (RESOURCEMASTER* master = g_PHYSICManager->GetMaster(m_physicMaster.S()))
            m_physicMasterId = master->GetIndexId();
    return m_physicMasterId;
}

void RenderVertexModelMASTER::DestroyPhysics()
{
    // Copies that are not exploding are left alone by DestroyExplodingMesh itself. The copies stay
    // in the list, so the walk goes on unharmed.
    for (RESOURCE* copy = GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
        static_cast<RenderVertexModelRESOURCE*>(copy)->DestroyExplodingMesh();
}

// ---------------------------------------------------------------------------------------------------------------
// Explosions

SRESULT RenderVertexModelRESOURCE::Explode(const CALLBACKARGUMENT&)
{
    // Uses the values stored by SetExplotion or by the last explosion. The command reports true
    // even when the explosion was refused.
    Explode(m_explosionVector, m_explosionForce, m_explosionType);
    return BoolResult(true);
}

SRESULT RenderVertexModelRESOURCE::SetExplotion(const CALLBACKARGUMENT& arguments)
{
    // Arguments are the vector, the force and the type. A missing one counts as zero: no force
    // lets the pieces go without a push, and type 0 is the push from a point.
    VECTOR3 vector(0.0f, 0.0f, 0.0f);
    if (!arguments.GetArgument(vector, 1))
        vector = VECTOR3(0.0f, 0.0f, 0.0f);
    float force = 0.0f;
    arguments.GetArgument(force, 2);
    int type = 0;
    arguments.GetArgument(type, 3);
    m_explosionVector = vector;
    m_explosionForce = force;
    m_explosionType = static_cast<RESOURCEEXPLOSIONTYPE>(type);
    return BoolResult(true);
}

void RenderVertexModelRESOURCE::Explode(const VECTOR3& vector, float force, RESOURCEEXPLOSIONTYPE type)
{
    if (!m_meshCopy)
    {
        LOG::e("RenderVertexModelRESOURCE::Explode - Cant exploide no original mesh!");
        return;
    }
    if (!g_PHYSICManager || !g_PHYSICManager->IsInitialised())
    {
        LOG::e("Physics are not enabled, cant explode");
        return;
    }
    m_explosionVector = vector;
    m_explosionForce = force;
    m_explosionType = type;
    // Works as a switch: a call during an explosion ends it and shows the whole mesh again.
    // Otherwise the whole mesh is hidden, but not before the pieces exist, so a refused explosion
    // leaves the model visible.
    if (m_exploding)
    {
        DestroyExplodingMesh();
        m_meshCopy->SetOpacity(1.0f);
    }
    else if (CreateExplodingMesh())
        m_meshCopy->SetOpacity(0.0f);
}

bool RenderVertexModelRESOURCE::CreateExplodingMesh()
{
    RenderVertexModelMASTER* master = GetModel();
    auto* physic = dynamic_cast<PHYSICMASTER*>(g_resources ? g_resources->GetMaster(master->GetPhysicLinkMasterId())
                                                           : nullptr);
    // The cast of a null pointer is null, so this one test covers an unset name, an unknown master
    // and a master of another kind.
    if (!physic)
    {
        LOG::e("%s> Cant explode no physic master! master:%s", "CreateExplodingMesh", master->GetName().S());
        return false;
    }
    const int pieces = master->GetPieceCount();
    if (pieces <= 0)
    {
        LOG::e("%s> Exploding with no parts!!", "CreateExplodingMesh");
        return false;
    }
    const VECTOR3 s = GetScale();
    MATRIX4 r;
    GetAng().CopyTransformationMatrix(&r);

    m_explodingMesh = new RenderSimpleMesh();
    // The pieces draw from the template's buffers, shared by its copies, and with one shader for
    // all of them: the copy's override if it has one, else the template's default.
    m_explodingMesh->Set(master->GetPieceVertexBuffer(), master->GetPieceFaceBuffer(),
                         m_materialOverride.Valid() ? m_materialOverride : master->GetDefaultShader());
    m_explodingMesh->UpdateRenderZ(GetZSort());
    m_explodingMesh->m_passFlags = master->GetRenderPassesFlags();
    m_explodingMesh->m_noPassFlags = master->GetNoRenderPassesFlags();
    m_explodingMesh->Activate(true);
    m_explodingMesh->SetCallBack(new RVMDCallBack(this));
    m_exploding = true;

    VECTOR3 point(0.0f, 0.0f, 0.0f);
    VECTOR3 impulse(0.0f, 0.0f, 0.0f);
    bool pushes = false;
    // With a force of zero or below the pieces get no push. A type outside the three cases has the
    // same effect, as pushes stays false.
    if (m_explosionForce > 0.0f)
    {
        switch (m_explosionType)
        {
        case RET_FROMPOINT:
        {
            // The vector is a point in the model's space, taken to the world by scale, rotation
            // and position. (1, 0, 0) on an unrotated copy of scale 2 at (10, 0, 0) becomes (12,
            // 0, 0).
            const VECTOR3 local = r.GetTransformedAsRotation(Scaled(m_explosionVector, s));
            point = VECTOR3(local.x + GetPos().x, local.y + GetPos().y, local.z + GetPos().z);
            pushes = true;
            break;
        }
        case RET_WORLDDIRECTION:
        {
            // The length of the vector does not matter: (0, 0, 5) with a force of 3 pushes by (0,
            // 0, 3).
            const VECTOR3 n = Normalised(m_explosionVector);
            impulse = VECTOR3(n.x * m_explosionForce, n.y * m_explosionForce, n.z * m_explosionForce);
            pushes = true;
            break;
        }
        case RET_LOCALDIRECTION:
        {
            // The direction turns with the copy but ignores its scale. Normalising again after the
            // turn removes rounding drift.
            const VECTOR3 n = Normalised(r.GetTransformedAsRotation(Normalised(m_explosionVector)));
            impulse = VECTOR3(n.x * m_explosionForce, n.y * m_explosionForce, n.z * m_explosionForce);
            pushes = true;
            break;
        }
        }
    }
    if (master->GetPhysicNoContactTime() > 0.0f)
        m_noContactCountdown = master->GetPhysicNoContactTime();

    delete[] m_links;
    delete[] m_pieceMatrices;
    m_linkCount = pieces;
    // The trailing () sets the entries to null, the mark of a piece without a link that the later
    // loops test for.
    m_links = new PHYSICLINK*[static_cast<size_t>(pieces)]();
    m_pieceMatrices = new MATRIX4[static_cast<size_t>(pieces)];
    for (int i = 0; i < pieces; ++i)
    {
        RVMBoneInfo& info = master->GetPiece(i);
        // Gives the slot a defined matrix even if no link can be had for this piece.
        m_pieceMatrices[i] = info.m_matrix;
        PHYSICLINK* link = g_PHYSICManager->GetNewLink(physic);
        m_links[i] = link;
        if (!link)
            continue;
        const VECTOR3& e = info.m_extents;
        // Half the longest side, so extents of (2, 1, 4) give 2. It is stored in the template's
        // piece, and StepExplosion uses it for the drawing bounds.
        info.m_radius = 0.5f * std::fmax(e.x, std::fmax(e.y, e.z));
        PHYSICPART part;
        part.m_kind = 0;
        part.m_size = Scaled(e, s);
        // The piece's own rotation comes first, then the copy's. The centre is scaled, turned and
        // moved separately, so the link starts where the piece sits in the whole model.
        MATRIX4 m = info.m_matrix * r;
        const VECTOR3 centre = r.GetTransformedAsRotation(Scaled(info.m_centre, s));
        m.ModifyTranslation(VECTOR3(centre.x + GetPos().x, centre.y + GetPos().y, centre.z + GetPos().z));
        g_PHYSICManager->SetUpLink(link, 1, &part, m, nullptr);
        m_pieceMatrices[i] = m;
        // Keeps touching pieces from pushing each other apart at the start; StepExplosion turns
        // collisions on when the countdown ends.
        if (m_noContactCountdown > 0.0f)
            link->DisableCollisions();
        if (!pushes)
            continue;
        if (m_explosionType == RET_FROMPOINT)
        {
            // Pushes the piece away from the point with the same strength at any distance: a
            // centre 3, 0, 4 away with a force of 10 gets (6, 0, 8). A centre exactly on the point
            // is not pushed.
            const VECTOR3 t = m.GetTranslate();
            const VECTOR3 n = Normalised(VECTOR3(t.x - point.x, t.y - point.y, t.z - point.z));
            link->ApplyForce(VECTOR3(n.x * m_explosionForce, n.y * m_explosionForce, n.z * m_explosionForce));
        }
        else
            link->ApplyForce(impulse);
    }
    return true;
}

void RenderVertexModelRESOURCE::DestroyExplodingMesh()
{
    // Makes repeated calls harmless, so callers need not ask first whether the copy is exploding.
    if (!m_exploding)
        return;
    m_exploding = false;
    // The links belong to the physics manager and go back to it before the array that names them
    // is freed.
    if (m_links && g_PHYSICManager)
        for (int i = 0; i < m_linkCount; ++i)
            if (m_links[i])
                g_PHYSICManager->DeleteLink(m_links[i]);
    delete[] m_links;
    m_links = nullptr;
    delete[] m_pieceMatrices;
    m_pieceMatrices = nullptr;
    m_linkCount = 0;
    delete m_explodingMesh;
    m_explodingMesh = nullptr;
}

void RenderVertexModelRESOURCE::PreRendererDestructible()
{
    // The null tests cover a draw after the explosion has ended, when the mesh and the matrices
    // are gone.
    if (!m_explodingMesh || !g_renderer || !m_pieceMatrices)
        return;
    g_renderer->m_matrixPaletteCount = 0;
    // Slot i must hold piece i, since SetSkin wrote that number into the vertices. Pieces without
    // a link therefore keep their slot and are not skipped.
    for (int i = 0; i < m_linkCount && i < static_cast<int>(RVM::MAX_PIECES); ++i)
        g_renderer->m_matrixPalette[g_renderer->m_matrixPaletteCount++] = m_pieceMatrices[i];
}

void RenderVertexModelRESOURCE::StepExplosion()
{
    if (!m_explodingMesh)
        return;
    RenderVertexModelMASTER* master = GetModel();
    // The piece matrices already lead to the world, so the copy's own matrix must not be applied
    // on top.
    m_explodingMesh->SetWorldMatrix(MATRIX4::IDENTITY);
    m_explodingMesh->SetOpacity(GetOpacity());
    m_explodingMesh->m_passFlags = master->GetRenderPassesFlags();
    m_explodingMesh->m_noPassFlags = master->GetNoRenderPassesFlags();
    // A unit box stands in when no link yields a transform. The first one that does replaces it
    // outright through firstPiece, and later ones extend it.
    VECTOR3 low(-0.5f, -0.5f, -0.5f), high(0.5f, 0.5f, 0.5f);
    bool firstPiece = true;
    bool enable = false;
    if (m_noContactCountdown > 0.0f)
    {
        m_noContactCountdown -= g_kernel ? g_kernel->m_gameDt : 0.0f;
        // True in just the step where the countdown runs out. With 0.05 left and steps of 0.033,
        // the first leaves 0.017 and the second goes below zero and enables collisions.
        enable = m_noContactCountdown <= 0.0f;
    }
    const VECTOR3 s = GetScale();
    for (int i = 0; i < m_linkCount; ++i)
    {
        PHYSICLINK* link = m_links[i];
        if (!link)
            continue;
        if (enable)
            link->EnableCollisions();
        MATRIX4 l;
        // On failure the piece keeps the matrix of its last good step.
        if (!link->GetTransformation(&l))
            continue;
        const VECTOR3 t = l.GetTranslate();
        const float radius = master->GetPiece(i).m_radius;
        // The bounds take each piece as a sphere around its link, so its rotation need not be
        // looked at.
        if (firstPiece || t.x - radius < low.x)
            low.x = t.x - radius;
        if (firstPiece || t.y - radius < low.y)
            low.y = t.y - radius;
        if (firstPiece || t.z - radius < low.z)
            low.z = t.z - radius;
        if (firstPiece || t.x + radius > high.x)
            high.x = t.x + radius;
        if (firstPiece || t.y + radius > high.y)
            high.y = t.y + radius;
        if (firstPiece || t.z + radius > high.z)
            high.z = t.z + radius;
        firstPiece = false;
        const RVMBoneInfo& info = master->GetPiece(i);
        // Takes a vertex from the model's space to the link's: the centre goes to the origin, the
        // box's rotation is undone, then the link's transform applies. At scale 1, a piece centred
        // at (4, 0, 0) whose link still stands there unrotated gets -4 + 4 = 0 and is drawn in its
        // old place.
        MATRIX4 m = info.m_inverse;
        const VECTOR3 back = info.m_inverse.GetTransformedAsRotation(
            VECTOR3(-info.m_centre.x, -info.m_centre.y, -info.m_centre.z));
        m.ModifyTranslation(Scaled(back, s));
        m = m * l;
        MATRIX4 scale;
        scale.SetScale(s);
        m = m * scale;
        const VECTOR3 moved = m.GetTranslate();
        // Multiplying by the scale also stretched the translation, which is already in world
        // units, so that part is divided out again: 6 at scale 2 had become 12 and returns to 6.
        // An axis with zero scale is left alone to avoid dividing by zero.
        m.ModifyTranslation(VECTOR3(s.x != 0.0f ? moved.x / s.x : moved.x, s.y != 0.0f ? moved.y / s.y : moved.y,
                                    s.z != 0.0f ? moved.z / s.z : moved.z));
        m_pieceMatrices[i] = m;
    }
    BOUNDINGBOX box;
    box.Set(low, high);
    // The box was gathered in world space, hence the identity transform.
    m_explodingMesh->SetRenderBoundingBoxAndTransform(&box, &MATRIX4::IDENTITY);
    // Repeated on each step, so an opacity set on the copy meanwhile does not bring the whole mesh
    // back among its pieces.
    m_meshCopy->SetOpacity(0.0f);
}
