// Destructible models: the cut into pieces (shared edges, growth limit, walls, the piece buffers' limit), the
// pieces a file brings, and explosions that switch a copy between the whole model and its pieces.
#include "ModelFixture.h"
#include "scripting/ScriptCalls.h"

namespace
{
// Helpers for models cut into pieces. Strip builds the geometry, Cut writes it to a file and loads
// it with the given cut settings, and FacePieces reads back from the vertex buffer which piece
// each face went to.
class DestructibleTest : public ModelTest
{
protected:
    // A strip of `count` triangles, each sharing an edge with the next (vertices zig-zag along x).
    static modeltools::MODEL Strip(int count)
    {
        // Starting from a quad keeps its material and other settings; only the vertices and faces
        // are replaced.
        modeltools::MODEL model = Quad(0, 0, 1, 1, 0);
        model.m_vertices.clear();
        model.m_faces.clear();
        // A strip of n triangles needs n + 2 vertices: three triangles use five. Face i takes
        // vertices i, i + 1 and i + 2, so it shares the edge between i + 1 and i + 2 with face i +
        // 1.
        for (int i = 0; i < count + 2; ++i)
        {
            modeltools::VERTEX v;
            v.m_position = VECTOR3(0.5f * static_cast<float>(i), static_cast<float>(i % 2), 0.0f);
            model.m_vertices.push_back(v);
        }
        for (int i = 0; i < count; ++i)
            model.m_faces.push_back(
                RenderFace{{static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)}});
        // The last face is inclusive, so the material's range has to follow the new face count. A
        // count of 0 would wrap to 65535; callers pass at least 1.
        model.m_materials[0].m_lastFace = static_cast<uint16_t>(count - 1);
        return model;
    }
    RenderVertexModelMASTER* Cut(const modeltools::MODEL& model, int pieces, int group, bool extrude)
    {
        // The number goes up only when the master is named below, so file and master share it. The
        // first cut of a test is rvm/cut0.rvm, a name that the explosion test looks for in the
        // log.
        const std::string file = "rvm/cut" + std::to_string(m_models) + ".rvm";
        WriteModel(file, model);
        RenderVertexModelMASTER* master = NewModel(("cut" + std::to_string(m_models++)).c_str(), file.c_str());
        // The settings come before LoadModel because the cut is made during loading; the piece
        // counts can be read as soon as it returns.
        master->SetGenerateDescructibleInfo(true);
        master->SetPiecesCount(pieces);
        master->SetGroupCount(group);
        master->SetGenerateExtrude(extrude);
        EXPECT_TRUE(master->LoadModel(file.c_str()));
        return master;
    }
    // The piece of each face of the piece buffers (bone index 0 of its first corner).
    static std::vector<int> FacePieces(RenderVertexModelMASTER* master)
    {
        RenderVertexBuffer* buffer = g_renderer->GetVertexBuffer(master->GetPieceVertexBuffer());
        // A model whose cut was refused has no piece buffer, and gives an empty list.
        std::vector<int> pieces;
        if (!buffer)
            return pieces;
        auto* v = static_cast<const RVColorLighted3DTGSkin*>(buffer->Lock(0, 3 * master->GetPieceFaceCount(), false));
        // Piece faces share no vertices, so face f starts at vertex 3f. The numbers are copied out
        // because the locked pointer must not be used after Unlock.
        for (int f = 0; f < master->GetPieceFaceCount(); ++f)
            pieces.push_back(static_cast<int>(v[3 * f].m_skin[4]));
        buffer->Unlock();
        return pieces;
    }
    static int Count(const std::vector<int>& pieces, int piece)
    {
        return static_cast<int>(std::count(pieces.begin(), pieces.end(), piece));
    }
    int m_models = 0;
};

TEST_F(DestructibleTest, TrianglesJoinAlongSharedEdgesUpToTheGroupCount)
{
    RenderVertexModelMASTER* one = Cut(Strip(1), 16, 100, false);
    EXPECT_EQ(one->GetPieceCount(), 1);
    EXPECT_EQ(one->GetPieceFaceCount(), 1);

    // 200 triangles joined by shared edges, two pieces, growth limit 100: 102 and 98 triangles.
    RenderVertexModelMASTER* strip = Cut(Strip(200), 2, 100, false);
    // A piece stops growing at GroupCount + 2 faces: the first takes 100 + 2 = 102 and the second
    // gets the remaining 98.
    ASSERT_EQ(strip->GetPieceCount(), 2);
    std::vector<int> pieces = FacePieces(strip);
    EXPECT_EQ(Count(pieces, 0), 102);
    EXPECT_EQ(Count(pieces, 1), 98);

    // GroupCount 0: grown pieces of two faces.
    RenderVertexModelMASTER* pairs = Cut(Strip(10), 32, 0, false);
    // With a group count of 0 the same rule gives 0 + 2 = 2 faces. Only the first two pieces are
    // counted.
    pieces = FacePieces(pairs);
    EXPECT_EQ(Count(pieces, 0), 2);
    EXPECT_EQ(Count(pieces, 1), 2);

    // Fewer faces than GroupCount + 2: one piece.
    RenderVertexModelMASTER* small = Cut(Strip(50), 16, 100, false);
    // 50 faces stay below 102, so the first piece takes them all. The 16 pieces asked for are not
    // a promise.
    EXPECT_EQ(small->GetPieceCount(), 1);

    // Two triangles that share one corner only do not join.
    modeltools::MODEL corner = Quad(0, 0, 1, 1, 0);
    modeltools::VERTEX far;
    far.m_position = VECTOR3(2, 2, 0);
    corner.m_vertices.push_back(far);
    modeltools::VERTEX farther;
    farther.m_position = VECTOR3(3, 1, 0);
    corner.m_vertices.push_back(farther);
    // The faces have only vertex 2 in common. The growth limit would let one piece hold both, so
    // it is the missing shared edge that keeps them apart.
    corner.m_faces = {RenderFace{{0, 1, 2}}, RenderFace{{2, 4, 5}}};
    RenderVertexModelMASTER* apart = Cut(corner, 16, 100, false);
    EXPECT_EQ(apart->GetPieceCount(), 2);
}

TEST_F(DestructibleTest, WallsCloseEveryPiece)
{
    RenderVertexModelMASTER* walls = Cut(Strip(6), 2, 2, true);
    // Each triangle keeps its own face and gains one wall for each of its three edges, so 6
    // triangles give 6 x 4 = 24 faces.
    EXPECT_EQ(walls->GetPieceFaceCount(), 24) << "4 faces per triangle";
    const std::vector<int> pieces = FacePieces(walls);
    // A face left unwritten or given a piece number other than 0 or 1 would bring the sum below
    // 24.
    EXPECT_EQ(Count(pieces, 0) + Count(pieces, 1), 24) << "every piece face is written";
    // A one-triangle piece: the three walls meet at the inner point, depth between 0.1 and 0.2.
    RenderVertexModelMASTER* one = Cut(Strip(1), 16, 100, true);
    RenderVertexBuffer* buffer = g_renderer->GetVertexBuffer(one->GetPieceVertexBuffer());
    // Four faces of three vertices: the triangle at 0 to 2, then the walls starting at 3, 6 and 9.
    auto* v = static_cast<const RVColorLighted3DTGSkin*>(buffer->Lock(0, 12, false));
    // The inner point is the second corner of the first wall but the first corner of the other
    // two, hence the different offsets below.
    const VECTOR3 inner = v[3 + 1].m_position;
    EXPECT_EQ(v[6].m_position.x, inner.x);
    EXPECT_EQ(v[9].m_position.y, inner.y);
    // The strip's normal is (0, 0, 1): the point lies behind the triangle by the depth.
    EXPECT_LE(inner.z, -0.1f + 1e-6f);
    // The depth varies between the two bounds, so the test checks a range, with a little slack for
    // float rounding.
    EXPECT_GE(inner.z, -0.2f - 1e-6f);
    buffer->Unlock();
}

TEST_F(DestructibleTest, ThePieceBuffersLimitIsChecked)
{
    // 5,462 triangles with walls make 21,848 piece faces: more than 16-bit vertex numbers address.
    RenderVertexModelMASTER* big = Cut(Strip(5462), 16, 100, true);
    // Three vertices per face and 16-bit numbers allow 65535 / 3 = 21845 faces. A cut beyond that
    // is dropped whole, leaving no pieces and no valid buffer instead of a shortened set.
    EXPECT_EQ(big->GetPieceCount(), 0);
    EXPECT_FALSE(big->GetPieceVertexBuffer().Valid());
    EXPECT_GT(CountLogged("piece faces are more than the piece buffers hold (21845)"), 0);
    RenderVertexModelMASTER* fits = Cut(Strip(5461), 16, 100, true);
    // 5461 x 4 = 21844. Walls make the total a multiple of 4, so this is the largest cut with
    // walls that stays within 21845.
    EXPECT_EQ(fits->GetPieceFaceCount(), 21844);
}

TEST_F(DestructibleTest, AFileBringsItsPieces)
{
    modeltools::MODEL model = Quad(0, 0, 1, 1, 0);
    modeltools::PIECE piece;
    piece.m_centre = VECTOR3(0.5f, 0.5f, 0);
    piece.m_matrix[12] = 3.0f; // translation x
    model.m_pieces = {piece, piece};
    // These indices point into the corner records below, not into the model's vertices.
    model.m_pieceFaces = {RenderFace{{0, 1, 2}}, RenderFace{{3, 4, 5}}};
    model.m_extraVertices.resize(1);
    model.m_extraVertices[0].m_position = VECTOR3(7, 7, 7);
    // A record of zero or more names a piece and then a model vertex: {1, 2} is vertex 2 in piece
    // 1. A negative first number picks from the extra vertices instead, and the piece is -1 minus
    // it, so {-2, 0} is extra vertex 0 in piece 1.
    model.m_corners = {RVMCORNERRECORD{0, 0}, RVMCORNERRECORD{0, 1}, RVMCORNERRECORD{0, 2},
                       RVMCORNERRECORD{1, 0}, RVMCORNERRECORD{1, 2}, RVMCORNERRECORD{-2, 0}};
    WriteModel("rvm/kit.rvm", model);
    RenderVertexModelMASTER* kit = NewModel("kit", "rvm/kit.rvm");
    kit->SetGenerateDescructibleInfo(true); // a file's pieces are not cut again
    ASSERT_TRUE(kit->LoadModel("rvm/kit.rvm"));
    ASSERT_EQ(kit->GetPieceCount(), 2);
    EXPECT_EQ(kit->GetPieceFaceCount(), 2);
    // Element 12 of the file's matrix is row 3, column 0, so a translation of 3 shows up as -3 in
    // the inverse.
    EXPECT_FLOAT_EQ(kit->GetPiece(0).m_inverse.m_e[3][0], -3.0f);
    const std::vector<int> pieces = FacePieces(kit);
    // The first corners of the two faces are records 0 and 3, which name pieces 0 and 1.
    EXPECT_EQ(pieces, (std::vector<int>{0, 1}));
    RenderVertexBuffer* buffer = g_renderer->GetVertexBuffer(kit->GetPieceVertexBuffer());
    auto* v = static_cast<const RVColorLighted3DTGSkin*>(buffer->Lock(0, 6, false));
    EXPECT_EQ(v[5].m_position.x, 7.0f) << "the extra vertex";
    EXPECT_EQ(v[5].m_skin[4], 1.0f) << "bound to piece -1 - (-2)";
    EXPECT_EQ(v[4].m_position.x, 1.0f) << "model vertex 2";
    buffer->Unlock();
}

TEST_F(DestructibleTest, ScriptsSetTheExplosionsPointForceAndKind)
{
    WriteModel("rvm/q.rvm", Quad(0, 0, 1, 1, 0));
    RenderVertexModelRESOURCE* copy = TakeCopy(NewModel("q", "rvm/q.rvm"));
    SCRIPTCALLS scripts;
    // The arguments are vector, force and kind. Across this test kind 2 is a local direction, 1 a
    // world direction and 0 an explosion from a point.
    EXPECT_TRUE(scripts.Lua("me.SetExplosion(CreateV3(1, 2, 3), 5, 2)", copy->GetSafeId()).GetBool(false));
    EXPECT_FLOAT_EQ(copy->GetExplosionVector().x, 1.0f);
    EXPECT_FLOAT_EQ(copy->GetExplosionVector().y, 2.0f);
    EXPECT_FLOAT_EQ(copy->GetExplosionVector().z, 3.0f);
    EXPECT_FLOAT_EQ(copy->GetExplosionForce(), 5.0f);
    EXPECT_EQ(copy->GetExplosionType(), RET_LOCALDIRECTION);
    EXPECT_FALSE(copy->IsExploding()) << "setting explodes nothing";

    // Every value differs from the first call, so one left over from it would fail a check. The
    // native language takes the vector as one quoted argument.
    EXPECT_TRUE(scripts.Native("my.SetExplosion '4 5 6' 0.5 1", copy->GetSafeId()).GetBool(false));
    EXPECT_FLOAT_EQ(copy->GetExplosionVector().x, 4.0f);
    EXPECT_FLOAT_EQ(copy->GetExplosionVector().y, 5.0f);
    EXPECT_FLOAT_EQ(copy->GetExplosionVector().z, 6.0f);
    EXPECT_FLOAT_EQ(copy->GetExplosionForce(), 0.5f);
    EXPECT_EQ(copy->GetExplosionType(), RET_WORLDDIRECTION);

    // A typed first argument that is not a vector stores the zero vector.
    EXPECT_TRUE(scripts.Lua("me.SetExplosion(7, 1, 0)", copy->GetSafeId()).GetBool(false));
    EXPECT_FLOAT_EQ(copy->GetExplosionVector().x, 0.0f);
    EXPECT_FLOAT_EQ(copy->GetExplosionVector().y, 0.0f);
    EXPECT_FLOAT_EQ(copy->GetExplosionVector().z, 0.0f);
    // A wrong first argument does not reject the call: force and kind are still stored.
    EXPECT_FLOAT_EQ(copy->GetExplosionForce(), 1.0f);
    EXPECT_EQ(copy->GetExplosionType(), RET_FROMPOINT);
}

TEST_F(DestructibleTest, ExplodeSwitchesBetweenTheModelAndItsPieces)
{
    // With a group count of 1 the first piece grows to 1 + 2 = 3 faces and the fourth triangle
    // forms the second, which gives the two pieces counted later as links and matrices.
    RenderVertexModelMASTER* model = Cut(Strip(4), 2, 1, false);
    model->SetPhysicMaster("wood");
    RenderVertexModelRESOURCE* copy = TakeCopy(model);
    ASSERT_NE(copy->GetMeshCopy(), nullptr);
    // With physics off, Explode gives up before it stores its arguments, so the force is still 0.
    copy->Explode(VECTOR3(1, 0, 0), 5.0f, RET_WORLDDIRECTION);
    EXPECT_TRUE(Logged("Physics are not enabled, cant explode"));
    EXPECT_EQ(copy->GetExplosionForce(), 0.0f) << "the settings stay";

    g_PHYSICManager->InitPhysics();
    // Physics now runs, but no physic master called "wood" exists yet, so the explosion stops at
    // the next check.
    copy->Explode(VECTOR3(1, 0, 0), 5.0f, RET_WORLDDIRECTION);
    EXPECT_TRUE(Logged("CreateExplodingMesh> Cant explode no physic master! master:rvm/cut0.rvm"));
    EXPECT_FALSE(copy->IsExploding());

    g_PHYSICManager->AddMaster("wood");
    // The name is set again now that the master exists.
    model->SetPhysicMaster("wood");
    model->SetPhysicNoContactTime(0.5f);
    copy->Activate(true);
    copy->Explode(VECTOR3(0, 0, 0), 0.0f, RET_FROMPOINT);
    ASSERT_TRUE(copy->IsExploding());
    ASSERT_NE(copy->GetExplodingMesh(), nullptr);
    // One link per piece. The whole model is not removed but hidden with opacity 0, which lets it
    // return later.
    EXPECT_EQ(g_PHYSICManager->GetLinkCount(), 2u);
    EXPECT_FLOAT_EQ(copy->GetMeshCopy()->GetOpacity(), 0.0f);
    EXPECT_FLOAT_EQ(copy->GetNoContactCountdown(), 0.5f);
    EXPECT_GT(model->GetPiece(0).m_radius, 0.0f);
    // Links report no transformation: the pieces keep their matrices and the box stays the unit cube.
    copy->Step();
    EXPECT_FLOAT_EQ(copy->GetExplodingMesh()->m_renderBoundingBox.m_corners[5].x, 0.5f);
    // The palette takes the piece matrices around the pieces' draw.
    copy->PreRendererDestructible();
    // One matrix per piece. PostRender has to follow the draw to bring the count back to 0, or the
    // palette would stay set after the pieces.
    EXPECT_EQ(g_renderer->m_matrixPaletteCount, 2);
    RVMDCallBack(copy).PostRender();
    EXPECT_EQ(g_renderer->m_matrixPaletteCount, 0);

    // Explode works as a switch: called on an exploding copy, it drops the pieces and shows the
    // whole model again.
    copy->Explode(VECTOR3(0, 0, 0), 0.0f, RET_FROMPOINT);
    EXPECT_FALSE(copy->IsExploding());
    EXPECT_EQ(copy->GetExplodingMesh(), nullptr);
    EXPECT_EQ(g_PHYSICManager->GetLinkCount(), 0u) << "the links are deleted";
    EXPECT_FLOAT_EQ(copy->GetMeshCopy()->GetOpacity(), 1.0f);

    // A model without pieces does not explode.
    WriteModel("rvm/whole.rvm", Quad(0, 0, 1, 1, 0));
    RenderVertexModelMASTER* whole = NewModel("whole", "rvm/whole.rvm");
    whole->SetPhysicMaster("wood");
    RenderVertexModelRESOURCE* solid = TakeCopy(whole);
    // Physics is running and "wood" exists, so the lack of pieces is the one thing left to stop
    // this explosion.
    solid->Explode(VECTOR3(0, 0, 0), 1.0f, RET_FROMPOINT);
    EXPECT_TRUE(Logged("CreateExplodingMesh> Exploding with no parts!!"));
    EXPECT_FALSE(solid->IsExploding());
    // This test started physics itself, so it also ends it, after the last Explode.
    g_PHYSICManager->DestroyPhysics();
}
} // namespace
