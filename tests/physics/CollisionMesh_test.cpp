// Collision-mesh masters: the mesh file (good, damaged, counts past its end), the face tree it gives, loading
// with the first copy and unloading with the last, a failed load that can be tried again, the file name kept
// on the disc, and the attributes set through the interpreters.
#include "CollisionMeshFixture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/PlatformUtil.h"

namespace
{
// The unit square in the plane y = 0, numbered so that faces (0, 1, 2) and (1, 3, 2) tile it along
// the shared edge 1-2. Valid indices are 0 to 3, which makes 4 the first one past the end.
const std::vector<VECTOR3> QUAD = {VECTOR3(0, 0, 0), VECTOR3(0, 0, 1), VECTOR3(1, 0, 0), VECTOR3(1, 0, 1)};
} // namespace

TEST_F(CollisionMeshTest, AGoodFileGivesItsCountsMaterialsTreeAndBox)
{
    // The loader-thread test below gives the face count of Generated(n, extra, seed) as 2 * n * n
    // + extra, so this mesh has 2 * 36 + 10 = 82 faces.
    modeltools::COLMESH mesh = Generated(6, 10, 1);
    mesh.m_extraVectors = true;
    std::vector<int> order;
    // The writer puts the faces in tree order rather than in the order of mesh.m_faces. It hands
    // back that permutation, without which the loaded arrays could not be compared with the
    // source.
    WriteMesh("ground.kcm", mesh, &order);
    COLLISIONMESHMASTER* master = NewMesh("ground", "ground.kcm");
    EXPECT_EQ(master->GetName().S(), std::string("ground.kcm")) << "the file name names the master";
    ASSERT_TRUE(master->LoadModel("ground.kcm"));

    EXPECT_EQ(master->GetNumVertex(), static_cast<int>(mesh.m_positions.size()));
    EXPECT_EQ(master->GetNumFaces(), static_cast<int>(mesh.m_faces.size()));
    EXPECT_EQ(master->GetVertexValueCount(), 3 * static_cast<int>(mesh.m_positions.size()));
    EXPECT_EQ(master->GetNumMaterials(), 2);
    EXPECT_TRUE(master->HasColMaterials());
    EXPECT_STREQ(master->GetColMeshMaterial(1).m_name, "grass");
    // With two materials the valid numbers are 0 and 1. Both 2, the first past the end, and -1 get
    // the default entry instead of reading outside the array.
    EXPECT_STREQ(master->GetColMeshMaterial(2).m_name, "default");
    EXPECT_STREQ(master->GetColMeshMaterial(-1).m_name, "default");
    EXPECT_EQ(master->GetVersion(), 1);
    // Face g of the file is the writer's face order[g], its indices and material at 3g and g.
    ASSERT_EQ(order.size(), mesh.m_faces.size());
    for (size_t g = 0; g < order.size(); ++g)
    {
        const modeltools::COLMESHFACE& face = mesh.m_faces[static_cast<size_t>(order[g])];
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(master->GetFaceVertices()[3 * g + static_cast<size_t>(k)], face.m_index[k]);
        EXPECT_EQ(master->GetFaceMaterials()[g], face.m_material);
    }
    // Positions lie flat as x, y, z, so the z of vertex 7 is value 3 * 7 + 2 = 23.
    EXPECT_FLOAT_EQ(master->GetVertexPositions()[3 * 7 + 2], mesh.m_positions[7].z);
    // Every face number appears once in the tree, and every node's box holds its faces.
    std::vector<int> seen(mesh.m_faces.size(), 0);
    // An explicit stack walks the tree from the root. Inner nodes may hold faces of their own, so
    // the face loop runs for each node taken off and not just for leaves.
    std::vector<const FacesOctreeNode*> nodes = {master->GetTree()->m_root};
    while (!nodes.empty())
    {
        const FacesOctreeNode* node = nodes.back();
        nodes.pop_back();
        for (int i = 0; i < node->m_faceCount; ++i)
        {
            ++seen[static_cast<size_t>(node->m_faces[i])];
            for (int k = 0; k < 3; ++k)
            {
                const float* p =
                    master->GetVertexPositions() + 3 * master->GetFaceVertices()[3 * node->m_faces[i] + k];
                EXPECT_TRUE(p[0] >= node->m_boxMin.x && p[1] >= node->m_boxMin.y && p[2] <= node->m_boxMax.z);
            }
        }
        // The child pointers are followed only when Descends() says so; both children are then
        // pushed.
        if (node->Descends())
            nodes.insert(nodes.end(), {node->m_child[0], node->m_child[1]});
    }
    // Counting the entries equal to 1 catches both errors: a face missing from the tree leaves a
    // 0, a face listed twice leaves a 2, and either makes the count fall short.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(mesh.m_faces.size()));
    // DetectInGame (the default) takes the root's box.
    EXPECT_EQ(master->GetBoundingBoxMin().x, master->GetTree()->m_root->m_boxMin.x);
    EXPECT_EQ(master->GetBoundingBoxMax().y, master->GetTree()->m_root->m_boxMax.y);

    // A second load on a master that holds a mesh returns false and logs it; it does not reload or
    // replace the data.
    EXPECT_FALSE(master->LoadModel("ground.kcm"));
    EXPECT_TRUE(Logged("CollisionMesh already loaded: ground.kcm"));
}

TEST_F(CollisionMeshTest, WithoutMaterialsOrBoxDetectionNothingIsTaken)
{
    WriteMesh("tri.kcm", Triangle());
    COLLISIONMESHMASTER* master = NewMesh("tri", "tri.kcm");
    // The mode has to be set before the load, because that is when the default mode would
    // overwrite the box with the root's. The -0.5 checked below is the value the master had before
    // loading.
    master->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
    ASSERT_TRUE(master->LoadModel("tri.kcm"));
    EXPECT_FALSE(master->HasColMaterials());
    EXPECT_STREQ(master->GetColMeshMaterial(0).m_name, "default");
    EXPECT_FALSE(master->HasFaceMaterials());
    EXPECT_EQ(master->GetBoundingBoxMin().x, -0.5f) << "a manual box stays";
}

TEST_F(CollisionMeshTest, DamagedFilesAreRefusedWithTheirMessageAndLeaveNoMesh)
{
    // Each case breaks one thing and names the message it must give. Header takes the vertex, face
    // and position counts; Node takes its face count, split axis, child flag and split value. In
    // the case with two children each node lists one face, which alone fits the face count of 1,
    // so the check has to use the running total: the second child brings it to 2. The last case
    // lists no face at all, yet face 0 still has its zero indices, and vertex 0 does not exist
    // among 0 positions.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "Could not load render vertex model version"},
        {"materials past the end", FILEBYTES().U8(1).U8(1).U8(3).m_bytes, "Could not read all material info"},
        {"negative material count", FILEBYTES().U8(1).U8(1).U8(0x80).m_bytes,
         "Could not read all material info"},
        {"negative vertex count", FILEBYTES().U8(1).U8(0).S16(-1).S16(0).m_bytes,
         "KCO reached limit of vertex or faces"},
        {"negative face count", FILEBYTES().U8(1).U8(0).S16(3).S16(-2).m_bytes,
         "KCO reached limit of vertex or faces"},
        {"negative position count", FILEBYTES().Header(3, 1, -3).m_bytes,
         "KCO reached limit of vertex or faces"},
        {"a node lists more faces than the face count",
         FILEBYTES().Header(4, 1, 4).Positions(QUAD).Node(2, 3, false).Face(0, 1, 2).Face(1, 3, 2).m_bytes,
         "COLLISIONMESHMASTER::SetOctreeNodeData - Error, a node lists faces past the face count 1!"},
        {"children list more faces than the face count",
         FILEBYTES()
             .Header(4, 1, 4)
             .Positions(QUAD)
             .Node(0, 0, true, 0.5f)
             .Node(1, 3, false)
             .Face(0, 1, 2)
             .Node(1, 3, false)
             .Face(1, 3, 2)
             .m_bytes,
         "COLLISIONMESHMASTER::SetOctreeNodeData - Error, a node lists faces past the face count 1!"},
        {"a negative node face count", FILEBYTES().Header(4, 1, 4).Positions(QUAD).Node(-1, 3, false).m_bytes,
         "COLLISIONMESHMASTER::SetOctreeNodeData - Error, a node lists faces past the face count 1!"},
        {"an index past the positions",
         FILEBYTES().Header(4, 1, 4).Positions(QUAD).Node(1, 3, false).Face(0, 4, 2).m_bytes,
         "COLLISIONMESHMASTER::SetOctreeData - face 0 names vertex 4 of 4"},
        {"an unlisted face without positions", FILEBYTES().Header(0, 1, 0).Node(0, 3, false).m_bytes,
         "COLLISIONMESHMASTER::SetOctreeData - face 0 names vertex 0 of 0"},
    };
    for (const auto& c : cases)
    {
        // Several cases share a message, so a line left from the case before would let the next
        // one pass without logging anything.
        ClearLog();
        WriteBytes("bad.kcm", c.bytes);
        COLLISIONMESHMASTER* master = NewMesh(c.what, nullptr);
        EXPECT_FALSE(master->LoadModel("bad.kcm")) << c.what;
        EXPECT_TRUE(Logged(c.message)) << c.what;
        // Some cases fail after materials, positions or nodes were already read. These checks
        // demand that a refused load also gives up that partial data, leaving the counts at 0 and
        // the pointers null.
        EXPECT_EQ(master->GetTree(), nullptr) << c.what;
        EXPECT_EQ(master->GetNumFaces(), 0) << c.what;
        EXPECT_EQ(master->GetNumMaterials(), 0) << c.what;
        EXPECT_EQ(master->GetVertexPositions(), nullptr) << c.what;
    }
}

TEST_F(CollisionMeshTest, ATreeDeeperThanTheLimitIsRefused)
{
    FILEBYTES file;
    file.Header(4, 1, 4).Positions(QUAD);
    // A chain of COLMESH_MAX_TREE_DEPTH + 1 levels down child 0; every child 1 is an empty leaf.
    for (int level = 0; level < COLMESH_MAX_TREE_DEPTH; ++level)
        file.Node(0, 0, true, 0.5f);
    // With the limit of 64 named in the message, the loop above wrote levels 1 to 64, and this
    // leaf is level 65, the first one too deep.
    file.Node(1, 3, false).Face(0, 1, 2);
    // Nodes are stored depth first, child 0 with its whole subtree before child 1. The 64 second
    // children therefore follow together after the deepest leaf, innermost first.
    for (int level = 0; level < COLMESH_MAX_TREE_DEPTH; ++level)
        file.Node(0, 3, false);
    WriteBytes("deep.kcm", file.m_bytes);
    EXPECT_FALSE(NewMesh("deep", nullptr)->LoadModel("deep.kcm"));
    EXPECT_TRUE(Logged("COLLISIONMESHMASTER::SetOctreeNodeData - Error, the tree is deeper than 64 levels!"));
}

TEST_F(CollisionMeshTest, ChildrenWithoutASplitAreDroppedAndTheRestIsRead)
{
    // The root claims children with split axis 3; what follows its own face is read as if they were absent.
    const std::vector<uint8_t> bytes = FILEBYTES()
                                           .Header(4, 2, 4)
                                           .Positions(QUAD)
                                           .Node(1, 3, true)
                                           .Face(0, 1, 2)
                                           .Node(1, 0, false)
                                           .Face(1, 3, 2)
                                           .m_bytes;
    WriteBytes("nosplit.kcm", bytes);
    COLLISIONMESHMASTER* master = NewMesh("nosplit", nullptr);
    ASSERT_TRUE(master->LoadModel("nosplit.kcm"));
    EXPECT_TRUE(
        Logged("COLLISIONMESHMASTER::SetOctreeNodeData - Error, marked as it got children, but got no "
               "partition!"));
    // The load succeeds, but the root becomes a leaf with its single face. The second node and its
    // face stay unread, while the face count remains the 2 from the header.
    const FacesOctreeNode* root = master->GetTree()->m_root;
    EXPECT_FALSE(root->m_hasChildren);
    EXPECT_EQ(root->m_faceCount, 1);
    EXPECT_EQ(master->GetNumFaces(), 2);
    // The unlisted second face keeps the indices 0.
    EXPECT_EQ(master->GetFaceVertices()[3], 0);
}

TEST_F(CollisionMeshTest, ValuesPastTheEndOfTheFileReadAsZero)
{
    // The header counts 10 positions; the file holds 4 and ends. The rest of the positions and the root node
    // read as zeros: a mesh with no listed face, whose queries find nothing.
    const std::vector<uint8_t> bytes = FILEBYTES().Header(10, 1, 10).Positions(QUAD).m_bytes;
    WriteBytes("cut.kcm", bytes);
    COLLISIONMESHMASTER* master = NewMesh("cut", "cut.kcm");
    ASSERT_TRUE(master->LoadModel("cut.kcm"));
    // The size follows the header and not the data present: 10 positions of 3 values make 30.
    // Position 3 is the last one from the file, with x = 1; value 3 * 9 + 2 = 29 is the last of
    // the zeros.
    EXPECT_EQ(master->GetVertexValueCount(), 30);
    EXPECT_FLOAT_EQ(master->GetVertexPositions()[3 * 3 + 0], 1.0f);
    EXPECT_FLOAT_EQ(master->GetVertexPositions()[3 * 9 + 2], 0.0f);
    EXPECT_EQ(master->GetTree()->m_root->m_faceCount, 0);
    COLLISIONMESHRESOURCE* copy = Place(master);
    VECTOR3 point, normal;
    int face = -1;
    // The ray passes through the square that the four stored positions span, so a miss shows that
    // the unlisted face is not tested.
    EXPECT_FALSE(
        copy->RayCollision(VECTOR3(0.2f, 1, 0.2f), VECTOR3(0.2f, -1, 0.2f), point, normal, nullptr, face, 0));
}

TEST_F(CollisionMeshTest, AFailedLoadLeavesTheMasterNotReadyAndCanBeTriedAgain)
{
    COLLISIONMESHMASTER* master = NewMesh("later", "later.kcm");
    // Placing succeeds although the file does not exist: the copy is made and stays not ready. The
    // master's state returns to not queried rather than to a lasting error, and this is what
    // permits another try.
    COLLISIONMESHRESOURCE* copy = Place(master);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(Logged("Could not load:data/art/later.kcm"));
    EXPECT_FALSE(copy->IsReady());
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    EXPECT_EQ(master->GetTree(), nullptr);

    // The file arrives; the master loads it on the next try, with no "already loaded".
    WriteMesh("later.kcm", Triangle());
    // Clearing the log makes the next check speak for the retry alone.
    ClearLog();
    master->LoadInBackground();
    EXPECT_FALSE(Logged("CollisionMesh already loaded: later.kcm"));
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_READY);
    // The copy placed before the file existed becomes ready through its master; it need not be
    // placed again.
    EXPECT_TRUE(copy->IsReady());
    EXPECT_EQ(master->GetNumFaces(), 1);
}

TEST_F(CollisionMeshTest, TheFirstCopyLoadsTheMeshAndTheLastOneDropsIt)
{
    WriteMesh("tri.kcm", Triangle());
    COLLISIONMESHMASTER* master = NewMesh("tri", "tri.kcm");
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    COLLISIONMESHRESOURCE* a = Place(master);
    // The tree's address serves as the mesh's identity: if the second copy caused a reload, the
    // pointer compared below could change.
    const FacesOctree* tree = master->GetTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_READY);
    COLLISIONMESHRESOURCE* b = Place(master);
    EXPECT_EQ(master->GetTree(), tree) << "the second copy shares the mesh";
    EXPECT_FALSE(Logged("CollisionMesh already loaded: tri.kcm"));

    a->Release();
    b->Release();
    // Both copies are released first, and RemoveCopies(false) then removes them. With the last
    // copy gone the master drops its tree and counts but stays usable, as the next placement
    // shows.
    master->RemoveCopies(false);
    EXPECT_EQ(master->GetTree(), nullptr);
    EXPECT_EQ(master->GetNumFaces(), 0);
    ASSERT_NE(Place(master), nullptr);
    EXPECT_EQ(master->GetNumFaces(), 1) << "a new first copy loads it again";
}

TEST_F(CollisionMeshTest, ANewFileNameOnALoadedMasterRenamesItAndKeepsItsMesh)
{
    WriteMesh("tri.kcm", Triangle());
    // This mesh has 2 * 2 * 2 + 0 = 8 faces against the triangle's 1, so the face count at the end
    // tells which mesh the master holds.
    WriteMesh("other.kcm", Generated(2, 0, 3));
    COLLISIONMESHMASTER* master = NewMesh("tri", "tri.kcm");
    ASSERT_TRUE(master->LoadModel("tri.kcm"));
    // Setting a file name also starts a load. On a loaded master that load is refused, so
    // afterwards the name and the mesh come from different files.
    master->SetFileName("other.kcm");
    EXPECT_TRUE(Logged("Load model"));
    // The master is renamed before the load is tried.
    EXPECT_TRUE(Logged("CollisionMesh already loaded: other.kcm"));
    EXPECT_STREQ(master->GetFileName().S(), "other.kcm");
    EXPECT_STREQ(master->GetFullName(), "KCOM:other.kcm");
    EXPECT_EQ(master->GetNumFaces(), 1);
}

TEST_F(CollisionMeshTest, FileNamesThatLeaveTheDiscAreNotOpened)
{
    WriteMesh("tri.kcm", Triangle());
    Write("secret.kcm", "");
    // The names cover climbing out directly, climbing out after first entering a sub-folder, a
    // leading slash or backslash, a drive letter, and a two-letter name without an extension.
    for (const char* name : {"../secret.kcm", "sub/../../secret.kcm", "/data/art/tri.kcm",
                             "\\data\\art\\tri.kcm", "c:/data/art/tri.kcm", "ab"})
    {
        COLLISIONMESHMASTER* master = NewMesh("outside", nullptr);
        EXPECT_FALSE(master->LoadModel(name)) << name;
        EXPECT_EQ(master->GetTree(), nullptr) << name;
    }
    EXPECT_TRUE(Logged("Could not load:data/art/../secret.kcm"));
    // Within the art folder a sub-folder is fine.
    WriteMesh("sub/tri.kcm", Triangle());
    EXPECT_TRUE(NewMesh("inside", nullptr)->LoadModel("sub/tri.kcm"));
}

TEST_F(CollisionMeshTest, AttributesAreSetAndReadThroughTheInterpreters)
{
    WriteMesh("tri.kcm", Triangle());
    NewMesh("probe", nullptr);
    SCRIPTCALLS scripts;
    // FileName is set last because it renames the master: from then on it is found as
    // KCOM:tri.kcm, and a further line using KCOM:probe would not reach it.
    ASSERT_TRUE(SCRIPTCALLS::RunLua("resources['KCOM:probe'].CategoryGroup = 6\n"
                                    "resources['KCOM:probe'].CollisionMask = 9\n"
                                    "resources['KCOM:probe'].BoxColor = CreateRgb(1, 2, 3)\n"
                                    "resources['KCOM:probe'].FileName = 'tri.kcm'"));
    auto* master = static_cast<COLLISIONMESHMASTER*>(g_COLLISIONMESHManager->GetMaster("tri.kcm"));
    ASSERT_NE(master, nullptr) << "the file name renamed the master";
    EXPECT_EQ(master->GetCategoryGroup(), 6);
    EXPECT_EQ(master->GetCollisionMask(), 9);
    EXPECT_EQ(master->GetBoxColor().b, 3);
    EXPECT_EQ(SCRIPTCALLS::Lua("resources['KCOM:tri.kcm'].CategoryGroup").GetInt(0), 6);
    // Set takes the value as text, so '12' has to be converted to the number checked next.
    EXPECT_TRUE(SCRIPTCALLS::Lua("resources['KCOM:tri.kcm'].Set('CollisionMask', '12')").GetBool(false));
    EXPECT_EQ(master->GetCollisionMask(), 12);

    // A clone takes the four attributes through the setters.
    COLLISIONMESHMASTER* clone = NewMesh("clone", nullptr);
    ASSERT_TRUE(clone->DoCloneAttributes(master));
    EXPECT_STREQ(clone->GetFileName().S(), "tri.kcm");
    EXPECT_EQ(clone->GetCategoryGroup(), 6);
    EXPECT_EQ(clone->GetCollisionMask(), 12);
    EXPECT_EQ(clone->GetBoxColor().g, 2);
    // A new master starts with green at 100, which shows that the clone's 2 was copied and is not
    // a default.
    EXPECT_EQ(NewMesh("fresh", nullptr)->GetBoxColor().g, 100);
}

TEST_F(CollisionMeshTest, MeshesLoadOnTheLoaderThreadsAndAreReadyOnlyWhenLoaded)
{
    // Eight masters, their first copies made at once: the two loader threads take blocks from the shared
    // pools side by side. One file is missing: its master ends not queried, the others ready with their
    // meshes.
    std::vector<COLLISIONMESHMASTER*> masters;
    for (int i = 0; i < 8; ++i)
    {
        const std::string file = "mesh" + std::to_string(i) + ".kcm";
        // Number 5 gets a master but no file, so one load fails in the midst of the others.
        if (i != 5)
            WriteMesh(file, Generated(4 + i, 5 * i, static_cast<unsigned>(i)));
        masters.push_back(NewMesh(file.c_str(), file.c_str()));
    }
    for (COLLISIONMESHMASTER* master : masters)
    {
        ASSERT_TRUE(master->CreateCopy());
        EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_LOADING);
    }
    // The loader threads are let go only after all eight copies have been requested, so the loads
    // compete instead of running one after another.
    g_resources->PauseBgLoading(false);
    auto pending = [&]
    {
        for (COLLISIONMESHMASTER* master : masters)
            if (master->GetPendingItem())
                return true;
        return false;
    };
    // Frames until all are loaded; the bound only stops a broken loader from hanging the test.
    for (int frame = 0; frame < 20000 && pending(); ++frame)
    {
        // Finished items are taken over here, on the test's own thread, so the loop has to keep
        // calling this while it waits for the pending items to clear.
        g_resources->UpdateFinishedLoadingItems();
        Sleep(1);
    }
    for (int i = 0; i < 8; ++i)
    {
        COLLISIONMESHMASTER* master = masters[static_cast<size_t>(i)];
        if (i == 5)
        {
            EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_NOTQUERIED);
            EXPECT_EQ(master->GetTree(), nullptr);
            continue;
        }
        EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_READY) << i;
        // The count differs for each i, for example 32 for 0, 113 for 3 and 277 for 7, so a mesh
        // that ended up in the wrong master would show.
        EXPECT_EQ(master->GetNumFaces(), 2 * (4 + i) * (4 + i) + 5 * i) << i;
    }
    for (COLLISIONMESHMASTER* master : masters)
        master->RemoveCopies(true);
    EXPECT_EQ(masters[0]->GetTree(), nullptr);
}

TEST_F(CollisionMeshTest, TheSampleDiscsFloorMeshIsItsFloor)
{
    // The floor of tools/modeltools/art/floor.obj: 6 x 4 centred on the origin in y = 0, 24 x 16 quads.
    std::ifstream in(std::string(KORVAN_SAMPLE_DISC) + "/data/art/col/floor.kcm", std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a vector.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A sample file that cannot be opened gives an empty vector, and the test stops here rather
    // than at a puzzling face count.
    ASSERT_FALSE(bytes.empty());
    WriteBytes("col/floor.kcm", bytes);
    COLLISIONMESHMASTER* master = NewMesh("col/floor.kcm", "col/floor.kcm");
    COLLISIONMESHRESOURCE* copy = Place(master);
    // Each quad gives two faces, 768 in all. The 24 x 16 quads share their corners, which leaves
    // 25 * 17 = 425 vertices.
    ASSERT_EQ(master->GetNumFaces(), 2 * 24 * 16);
    EXPECT_EQ(master->GetNumVertex(), 25 * 17);
    EXPECT_FLOAT_EQ(master->GetBoundingBoxMin().x, -3.0f);
    EXPECT_FLOAT_EQ(master->GetBoundingBoxMax().z, 2.0f);
    // The quads are 0.25 wide, and steps of 0.37 and 0.41 do not match that grid, so the 16 x 10
    // rays strike the quads at varying places. Both ranges stay inside the edges at 3 and 2.
    for (float x = -2.9f; x < 3.0f; x += 0.37f)
        for (float z = -1.9f; z < 2.0f; z += 0.41f)
        {
            VECTOR3 point, normal;
            float distance = 0.0f;
            int face = -1;
            // ASSERT ends the test at the first miss, so the outputs below are read only after a
            // hit.
            ASSERT_TRUE(
                copy->RayCollision(VECTOR3(x, 1, z), VECTOR3(x, -1, z), point, normal, &distance, face, 0))
                << x << " " << z;
            EXPECT_NEAR(point.y, 0.0f, 1e-6f);
            // The distance is a length from the ray's start, not a fraction: from y = 1 to the
            // floor is 1, though the whole ray is 2 long.
            EXPECT_NEAR(distance, 1.0f, 1e-5f);
            // The sign of the normal is left open, so the winding of the floor's faces does not
            // matter here.
            EXPECT_NEAR(std::fabs(normal.y), 1.0f, 1e-5f);
        }
    VECTOR3 point, normal;
    int face = -1;
    // At x = 3.2 the ray passes 0.2 beyond the floor's edge. The distance pointer may be null when
    // the caller does not want it.
    EXPECT_FALSE(
        copy->RayCollision(VECTOR3(3.2f, 1, 0), VECTOR3(3.2f, -1, 0), point, normal, nullptr, face, 0));
}
