// Render primitives: the patch and box meshes as written into their GX arrays and display lists, the refused
// resolutions and types, the shader fallback, the build's life from the first copy to the last, and a copy's
// mesh placed at the copy's transform.
#include "ModelsFixture.h"

#include <cmath>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "models/RenderPrimitive.h"
#include "render/RenderMesh.h"
#include "render/RenderVertexBuffer.h"

namespace
{
// One corner of a draw command as the display list stores it: four indices into separate attribute
// arrays, not values. Two corners can share a position and still differ in normal or UV, as at the
// edges of the box.
struct CORNER
{
    int m_position;
    int m_normal;
    int m_colour;
    int m_uv;
};

// Adds the render-primitive kind to the models' world. Tests set a master's attributes, take a
// copy to have the mesh built, then read the GX arrays and the display list back byte by byte
// through the static helpers. Those helpers need a built mesh, so TakeCopy comes first.
class RenderPrimitiveTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        // A fatal failure in the base only returns from the base's own SetUp, so this one has to
        // stop by itself.
        if (HasFatalFailure())
            return;
        // Has to exist before the first build: a primitive whose shader name is empty or unknown
        // is built with it.
        g_SHADERManager->CreateDefaultShader();
        CreateResourceManager(RENDERPRIMITIVEMANAGERCreator, g_RENDERPRIMITIVEManager, "RENDERPRIMITIVE",
                              RESOURCEFLAG_ATTACHABLE);
    }
    // Runs from the copies to their masters to the managers. Removing a master's copies deletes
    // its mesh and gives its shader reference back, which needs the shader kind and the renderer
    // that the base tears down afterwards.
    void TearDown() override
    {
        for (RENDERPRIMITIVERESOURCE* copy : m_primitives)
            copy->Release();
        // The manager is still null when SetUp stopped early.
        if (g_RENDERPRIMITIVEManager)
            for (RESOURCEMASTER* m = g_RENDERPRIMITIVEManager->GetFirstMaster(); m; m = m->GetNextMaster())
                m->RemoveCopies(true);
        ModelsTest::TearDown();
        g_RENDERPRIMITIVEManager = nullptr;
    }

    // Sets attributes and builds nothing; the mesh comes with the first copy. A change made while
    // the mesh stands shows at the next build.
    static RENDERPRIMITIVEMASTER* NewPrimitive(const char* name, int type, const VECTOR3& resolution,
                                               const VECTOR3& size)
    {
        auto* master = static_cast<RENDERPRIMITIVEMASTER*>(g_RENDERPRIMITIVEManager->AddMaster(name));
        master->SetPrimitiveType(type);
        master->SetResolution(resolution);
        master->SetSize(size);
        return master;
    }
    // A copy handed out (the mesh built on the main thread when it is not ready).
    RENDERPRIMITIVERESOURCE* TakeCopy(RENDERPRIMITIVEMASTER* master)
    {
        auto* copy = static_cast<RENDERPRIMITIVERESOURCE*>(master->GetUnusedCopy());
        // A null copy stays out of the list, so the tear-down can release each entry without a
        // test.
        if (copy)
            m_primitives.push_back(copy);
        return copy;
    }
    // Gives back a copy that came from TakeCopy and has not been given back yet; it must still be
    // in the list, as erasing the end iterator is undefined.
    void GiveBack(RENDERPRIMITIVERESOURCE* copy)
    {
        copy->Release();
        // Taken off the list so that the tear-down does not release it a second time. The pointer
        // is just compared here, not followed.
        m_primitives.erase(std::find(m_primitives.begin(), m_primitives.end(), copy));
    }

    // The mesh holds handles, not pointers; the renderer turns them into the buffers.
    static RenderVertexBuffer* Vertices(RenderMesh* mesh) { return g_renderer->GetVertexBuffer(mesh->m_vertexBuffer); }
    static RenderFaceBuffer* Faces(RenderMesh* mesh) { return g_renderer->GetFaceBuffer(mesh->m_faceBuffer); }
    // The array of an attribute of the mesh's vertex buffer, or null.
    static const RenderVertexBuffer::ATTRIBUTE* Attribute(RenderMesh* mesh, GXAttr attribute)
    {
        RenderVertexBuffer* buffer = Vertices(mesh);
        for (int i = 0; i < buffer->m_attributeCount; ++i)
            if (buffer->m_attributes[i].m_attribute == attribute)
                return &buffer->m_attributes[i];
        return nullptr;
    }
    // Reads element `index` of a position or normal array, three packed floats of 12 bytes each.
    // The mesh must have the attribute, as the result of the search is not tested. In the box the
    // normals start at byte 96, so normal 2 is read from 96 + 12 x 2 = 120.
    static VECTOR3 Vector(RenderMesh* mesh, GXAttr attribute, int index)
    {
        const RenderVertexBuffer::ATTRIBUTE* array = Attribute(mesh, attribute);
        VECTOR3 v;
        std::memcpy(&v, Vertices(mesh)->m_storage + array->m_offset + 12 * index, 12);
        return v;
    }
    // As Vector, but with two floats of 8 bytes per element: in the box the UVs start at byte 172,
    // so UV 1 is read from 180.
    static VECTOR2 Uv(RenderMesh* mesh, int index)
    {
        const RenderVertexBuffer::ATTRIBUTE* array = Attribute(mesh, GX_VA_TEX0);
        VECTOR2 uv;
        std::memcpy(&uv, Vertices(mesh)->m_storage + array->m_offset + 8 * index, 8);
        return uv;
    }
    // The corners of the display list's one draw command, with position, normal and UV indices of
    // `indexBytes` bytes and an 8-bit colour index.
    static std::vector<CORNER> Corners(RenderMesh* mesh, int indexBytes)
    {
        // The list is one opcode byte, a two-byte corner count, then the corners without padding
        // between them. `indexBytes` must match the attribute types of the vertex buffer (1 for
        // GX_INDEX8, 2 for GX_INDEX16), or each read after the first lands on the wrong byte.
        const uint8_t* list = Faces(mesh)->m_displayList;
        // 0x90 is GX_TRIANGLES with vertex format 0 in the low three bits.
        EXPECT_EQ(list[0], 0x90);
        // Big-endian whatever the host's byte order: bytes 0x00 0x18 give 24 corners.
        const int count = list[1] << 8 | list[2];
        std::vector<CORNER> corners;
        const uint8_t* at = list + 3;
        // Each call moves `at` on, so the order of the calls is the layout of a corner. Two-byte
        // indices are big-endian too: 0x01 0x20 is 288.
        auto read = [&](int bytes)
        {
            int value = bytes == 1 ? at[0] : (at[0] << 8 | at[1]);
            at += bytes;
            return value;
        };
        for (int i = 0; i < count; ++i)
        {
            CORNER c;
            c.m_position = read(indexBytes);
            c.m_normal = read(indexBytes);
            // One byte even when the other indices take two, since the colour array has a single
            // entry. A corner is thus 4 bytes with byte indices and 7 with 16-bit ones.
            c.m_colour = read(1);
            c.m_uv = read(indexBytes);
            corners.push_back(c);
        }
        return corners;
    }

    // Copies handed out and not yet given back; the tear-down releases what is left here.
    std::vector<RENDERPRIMITIVERESOURCE*> m_primitives;
};

TEST_F(RenderPrimitiveTest, APatchOfTwoByTwoCellsIsNineVerticesAndEightTrianglesOfByteIndices)
{
    RENDERPRIMITIVEMASTER* master =
        NewPrimitive("patch", RENDERPRIMITIVETYPE_PATCH, VECTOR3(2, 1, 2), VECTOR3(1, 1, 1));
    ASSERT_NE(TakeCopy(master), nullptr);
    RenderMesh* mesh = master->GetRenderMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    // Two cells a side need 3 x 3 vertices, and 2 x 2 cells of two triangles give 8 faces.
    EXPECT_EQ(mesh->GetSubMesh(0)->m_vertexCount, 9);
    EXPECT_EQ(mesh->GetSubMesh(0)->m_faceCount, 8);
    // Each vertex takes 12 bytes of position, 12 of normal and 8 of UV; the 4 bytes on top are the
    // one colour that all vertices share.
    EXPECT_EQ(Vertices(mesh)->m_customByteSize, 32u * 9 + 4);
    for (GXAttr attribute : {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0})
    {
        ASSERT_NE(Attribute(mesh, attribute), nullptr) << attribute;
        EXPECT_EQ(Attribute(mesh, attribute)->m_type, GX_INDEX8) << attribute;
    }
    // Vertex (X, Z) is number 3X + Z, at (X - 1, 0, Z - 1), facing up, UV (X / 2, 1 - Z / 2).
    for (int x = 0; x <= 2; ++x)
        for (int z = 0; z <= 2; ++z)
        {
            const int i = 3 * x + z;
            const VECTOR3 p = Vector(mesh, GX_VA_POS, i);
            EXPECT_FLOAT_EQ(p.x, x - 1.0f) << i;
            EXPECT_FLOAT_EQ(p.y, 0.0f) << i;
            EXPECT_FLOAT_EQ(p.z, z - 1.0f) << i;
            EXPECT_FLOAT_EQ(Vector(mesh, GX_VA_NRM, i).y, 1.0f) << i;
            EXPECT_FLOAT_EQ(Uv(mesh, i).x, x / 2.0f) << i;
            EXPECT_FLOAT_EQ(Uv(mesh, i).y, 1.0f - z / 2.0f) << i;
        }
    // The list: 3 + 24 corners of 4 bytes = 99 bytes, stored in 128.
    EXPECT_EQ(Faces(mesh)->m_displayListSize, 128u);
    const std::vector<CORNER> corners = Corners(mesh, 1);
    ASSERT_EQ(corners.size(), 24u);
    // The first cell: (0, 1), (1, 0), (0, 0), then (1, 0), (0, 1), (1, 1).
    const int firstCell[6] = {1, 3, 0, 3, 1, 4};
    // Position, normal and UV arrays run in parallel, so a corner repeats one index for all three,
    // while its colour index stays 0.
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ(corners[k].m_position, firstCell[k]) << k;
        EXPECT_EQ(corners[k].m_normal, firstCell[k]) << k;
        EXPECT_EQ(corners[k].m_colour, 0) << k;
        EXPECT_EQ(corners[k].m_uv, firstCell[k]) << k;
    }
    // Byte 99 is the first after the command. Zero is the GX no-operation, so the padding up to a
    // multiple of 32 draws nothing.
    EXPECT_EQ(Faces(mesh)->m_displayList[99], 0) << "zero bytes after the list";
    // The one sub-mesh draws the list, and the box spans the patch.
    EXPECT_TRUE(mesh->GetSubMesh(0)->m_hasRange);
    EXPECT_EQ(mesh->GetSubMesh(0)->m_rangeOffset, 0u);
    BOUNDINGBOX box = master->GetMeshBox();
    box.UpdateAABB();
    EXPECT_FLOAT_EQ(box.GetMinCoordsAABB().x, -1.0f);
    EXPECT_FLOAT_EQ(box.GetMinCoordsAABB().z, -1.0f);
    EXPECT_FLOAT_EQ(box.GetMaxCoordsAABB().x, 1.0f);
    EXPECT_FLOAT_EQ(box.GetMaxCoordsAABB().z, 1.0f);
    EXPECT_FLOAT_EQ(master->GetBoundingBoxMax().x, 1.0f) << "the detected box is the master's";
}

TEST_F(RenderPrimitiveTest, ALargePatchIndexesWithSixteenBitsAndItsArraysLieBeyondTwoHundredFiftyFiveBytes)
{
    RENDERPRIMITIVEMASTER* master =
        NewPrimitive("large", RENDERPRIMITIVETYPE_PATCH, VECTOR3(16, 1, 16), VECTOR3(0.5f, 1, 2));
    ASSERT_NE(TakeCopy(master), nullptr);
    RenderMesh* mesh = master->GetRenderMesh();
    // 17 x 17 vertices and 16 x 16 x 2 faces. The highest index is 288, more than a byte holds, so
    // the position, normal and UV indices become 16-bit.
    EXPECT_EQ(mesh->GetSubMesh(0)->m_vertexCount, 289);
    EXPECT_EQ(mesh->GetSubMesh(0)->m_faceCount, 512);
    EXPECT_EQ(Attribute(mesh, GX_VA_POS)->m_type, GX_INDEX16);
    EXPECT_EQ(Attribute(mesh, GX_VA_NRM)->m_type, GX_INDEX16);
    EXPECT_EQ(Attribute(mesh, GX_VA_TEX0)->m_type, GX_INDEX16);
    // The single colour is index 0 at any resolution, so this index stays a byte.
    EXPECT_EQ(Attribute(mesh, GX_VA_CLR0)->m_type, GX_INDEX8);
    EXPECT_EQ(Attribute(mesh, GX_VA_NRM)->m_offset, 12u * 289);
    // Positions and normals take 12 bytes per vertex each, and the 4-byte colour lies between them
    // and the UVs: 24 x 289 + 4 = 6,940.
    EXPECT_EQ(Attribute(mesh, GX_VA_TEX0)->m_offset, 24u * 289 + 4);
    // 3 + 1,536 corners of 7 bytes, rounded up to 32.
    EXPECT_EQ(Faces(mesh)->m_displayListSize, (3u + 1536 * 7 + 31) / 32 * 32);
    const std::vector<CORNER> corners = Corners(mesh, 2);
    ASSERT_EQ(corners.size(), 1536u);
    // The last corner is (16, 16), vertex 16 x 17 + 16 = 288, at (16 x 0.5 - 4, 0, 16 x 2 - 16).
    EXPECT_EQ(corners.back().m_position, 288);
    EXPECT_EQ(corners.back().m_uv, 288);
    const VECTOR3 last = Vector(mesh, GX_VA_POS, 288);
    EXPECT_FLOAT_EQ(last.x, 4.0f);
    EXPECT_FLOAT_EQ(last.z, 16.0f);
    EXPECT_FLOAT_EQ(Vector(mesh, GX_VA_NRM, 288).y, 1.0f);
}

TEST_F(RenderPrimitiveTest, AThreeByOnePatchTilesItsCellsWithoutGapsOrOverlaps)
{
    RENDERPRIMITIVEMASTER* master =
        NewPrimitive("strip", RENDERPRIMITIVETYPE_PATCH, VECTOR3(3, 1, 1), VECTOR3(1, 1, 1));
    ASSERT_NE(TakeCopy(master), nullptr);
    RenderMesh* mesh = master->GetRenderMesh();
    // Unequal sides tell the two directions apart: (3 + 1) x (1 + 1) vertices, and 3 x 1 cells of
    // two triangles.
    EXPECT_EQ(mesh->GetSubMesh(0)->m_vertexCount, 8);
    EXPECT_EQ(mesh->GetSubMesh(0)->m_faceCount, 6);
    const std::vector<CORNER> corners = Corners(mesh, 1);
    ASSERT_EQ(corners.size(), 18u);
    // Every triangle is half a cell, all wound alike ((X, Z + 1), (X + 1, Z), (X, Z) turns clockwise seen from
    // above); each cell holds the centroids of two of them, one on
    // either side of its diagonal.
    int perCell[3][2] = {};
    for (size_t t = 0; t < 6; ++t)
    {
        VECTOR3 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = Vector(mesh, GX_VA_POS, corners[3 * t + k].m_position);
        // Twice the signed area in the xz plane: its size shows half a unit cell, its sign the
        // winding. For (0, 1), (1, 0), (0, 0) it is 1 x -1 - (-1) x 0 = -1.
        const float cross = (p[1].x - p[0].x) * (p[2].z - p[0].z) - (p[1].z - p[0].z) * (p[2].x - p[0].x);
        EXPECT_FLOAT_EQ(cross, -1.0f) << "triangle " << t;
        // The patch is centred on the origin; adding 1.5 and 0.5 moves it to x from 0 to 3 and z
        // from 0 to 1, so the whole part of cx is the cell's number.
        const float cx = (p[0].x + p[1].x + p[2].x) / 3.0f + 1.5f, cz = (p[0].z + p[1].z + p[2].z) / 3.0f + 0.5f;
        const int cell = static_cast<int>(std::floor(cx));
        ASSERT_GE(cell, 0);
        ASSERT_LT(cell, 3);
        // The diagonal is where the two fractions add up to 1. A cell's first triangle has its
        // centroid at (1/3, 1/3), sum 2/3, and counts in slot 0; the second, at (2/3, 2/3), sum
        // 4/3, counts in slot 1.
        ++perCell[cell][(cx - cell) + cz > 1.0f];
    }
    for (int cell = 0; cell < 3; ++cell)
    {
        EXPECT_EQ(perCell[cell][0], 1) << cell;
        EXPECT_EQ(perCell[cell][1], 1) << cell;
    }
}

TEST_F(RenderPrimitiveTest, AResolutionWithAComponentNotAboveZeroIsRefused)
{
    RENDERPRIMITIVEMASTER* master =
        NewPrimitive("refused", RENDERPRIMITIVETYPE_PATCH, VECTOR3(4, 2, 3), VECTOR3(1, 1, 1));
    // A refusal is whole: (0, 1, 1) has two valid components, yet y stays 2 and z stays 3.
    for (const VECTOR3& bad : {VECTOR3(0, 1, 1), VECTOR3(1, -1, 1), VECTOR3(1, 1, 0), VECTOR3(-2, -2, -2)})
    {
        master->SetResolution(bad);
        EXPECT_FLOAT_EQ(master->GetResolution().x, 4.0f);
        EXPECT_FLOAT_EQ(master->GetResolution().y, 2.0f);
        EXPECT_FLOAT_EQ(master->GetResolution().z, 3.0f);
    }
    // One message for each of the four refused vectors.
    EXPECT_EQ(CountLogged("RENDERPRIMITIVEMASTER::SetResolution - Invalid resolution for :refused"), 4);
}

TEST_F(RenderPrimitiveTest, ABoxIsTheUnitCubeWhateverItsSizeWithEachFaceOnItsPlane)
{
    RENDERPRIMITIVEMASTER* master =
        NewPrimitive("crate", RENDERPRIMITIVETYPE_BOX, VECTOR3(1, 1, 1), VECTOR3(3, 4, 5));
    ASSERT_NE(TakeCopy(master), nullptr);
    RenderMesh* mesh = master->GetRenderMesh();
    // 8 positions (96 bytes), 6 normals (72), one colour (4) and 4 UVs (32) make 204. Corners and
    // UVs are shared between faces, which separate indices per attribute allow.
    EXPECT_EQ(Vertices(mesh)->m_customByteSize, 204u);
    // 3 + 36 x 4 = 147 bytes, rounded up to a multiple of 32.
    EXPECT_EQ(Faces(mesh)->m_displayListSize, 160u);
    EXPECT_EQ(Attribute(mesh, GX_VA_NRM)->m_offset, 96u);
    EXPECT_EQ(Attribute(mesh, GX_VA_CLR0)->m_offset, 168u);
    EXPECT_EQ(Attribute(mesh, GX_VA_TEX0)->m_offset, 172u);
    const std::vector<CORNER> corners = Corners(mesh, 1);
    ASSERT_EQ(corners.size(), 36u);
    // Each triangle lies on the face its normal names, and each face gets two.
    std::map<int, int> perNormal;
    for (size_t t = 0; t < 12; ++t)
    {
        const int normal = corners[3 * t].m_normal;
        const VECTOR3 n = Vector(mesh, GX_VA_NRM, normal);
        ++perNormal[normal];
        for (int k = 0; k < 3; ++k)
        {
            const CORNER& c = corners[3 * t + k];
            EXPECT_EQ(c.m_normal, normal);
            EXPECT_EQ(c.m_colour, 0);
            const VECTOR3 p = Vector(mesh, GX_VA_POS, c.m_position);
            // A dot product of 0.5 with the face's normal puts the corner on the plane half a unit
            // out along it.
            EXPECT_FLOAT_EQ(p.x * n.x + p.y * n.y + p.z * n.z, 0.5f) << "triangle " << t << " corner " << k;
            // With the size set to (3, 4, 5), coordinates of one half show that the size does not
            // enter the box's vertices.
            for (float coordinate : {p.x, p.y, p.z})
                EXPECT_FLOAT_EQ(std::fabs(coordinate), 0.5f);
        }
    }
    EXPECT_EQ(perNormal.size(), 6u);
    for (const auto& entry : perNormal)
        EXPECT_EQ(entry.second, 2) << "normal " << entry.first;
    BOUNDINGBOX box = master->GetMeshBox();
    box.UpdateAABB();
    for (int axis = 0; axis < 3; ++axis)
    {
        // Steps through x, y and z as consecutive floats, starting at the address of x.
        EXPECT_FLOAT_EQ((&box.GetMinCoordsAABB().x)[axis], -0.5f);
        EXPECT_FLOAT_EQ((&box.GetMaxCoordsAABB().x)[axis], 0.5f);
    }
}

TEST_F(RenderPrimitiveTest, AnUnknownShaderNameDrawsWithTheDefaultShaderAndTheLastCopyGivesItBack)
{
    SHADERMASTER* own = NewShader("own");
    auto* fallback = static_cast<SHADERMASTER*>(g_SHADERManager->FindMaster("default"));
    ASSERT_NE(fallback, nullptr);
    struct CASE
    {
        const char* m_name;
        SHADERMASTER* m_shader;
    };
    for (const CASE& c : {CASE{"own", own}, CASE{"nothing/named/so", fallback}, CASE{"", fallback}})
    {
        RENDERPRIMITIVEMASTER* master = NewPrimitive((std::string("p_") + c.m_name).c_str(),
                                                     RENDERPRIMITIVETYPE_PATCH, VECTOR3(1, 1, 1), VECTOR3(1, 1, 1));
        master->SetRenderShader(c.m_name);
        // Counted before the build, so that the references taken by it and returned after it can
        // be compared with the same number.
        const int references = c.m_shader->GetRefCount();
        RENDERPRIMITIVERESOURCE* copy = TakeCopy(master);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(master->GetShaderId(), c.m_shader->GetSafeId()) << c.m_name;
        EXPECT_EQ(master->GetRenderMesh()->GetSubMesh(0)->m_shader, c.m_shader->GetSafeId()) << c.m_name;
        // Asks that the count rose, not by how much.
        EXPECT_GT(c.m_shader->GetRefCount(), references) << c.m_name;
        GiveBack(copy);
        // The copy was handed back above; the reference count is compared once the master's copies
        // are removed, which takes the mesh down.
        master->RemoveCopies(true);
        EXPECT_EQ(c.m_shader->GetRefCount(), references) << c.m_name;
    }
}

TEST_F(RenderPrimitiveTest, AnUnknownTypeBuildsAnEmptyMeshAndItsCopyDrawsNothing)
{
    // Type 2 is neither the patch nor the box. The build still succeeds: it logs a message and
    // leaves a mesh without sub-meshes, so the copy is handed out but has no mesh of its own.
    RENDERPRIMITIVEMASTER* master = NewPrimitive("odd", 2, VECTOR3(1, 1, 1), VECTOR3(1, 1, 1));
    RENDERPRIMITIVERESOURCE* copy = TakeCopy(master);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(LoggedPart("RENDERPRIMITIVEMASTER::CreateNewMesh - Primitive type not implemented"));
    ASSERT_NE(master->GetRenderMesh(), nullptr);
    EXPECT_EQ(master->GetRenderMesh()->GetSubMeshCount(), 0);
    // Activating and stepping must work for a copy without a mesh.
    copy->Activate(true);
    copy->Step();
    EXPECT_EQ(copy->GetMeshCopy(), nullptr);
}

TEST_F(RenderPrimitiveTest, TheFirstCopyBuildsTheLastOneDeletesAndTheNextBuildsAgain)
{
    RENDERPRIMITIVEMASTER* master =
        NewPrimitive("life", RENDERPRIMITIVETYPE_PATCH, VECTOR3(1, 1, 1), VECTOR3(1, 1, 1));
    // Setting attributes does not start a load; the first copy does.
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    RENDERPRIMITIVERESOURCE* first = TakeCopy(master);
    RENDERPRIMITIVERESOURCE* second = TakeCopy(master);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_READY);
    ASSERT_NE(first->GetMeshCopy(), nullptr);
    ASSERT_NE(second->GetMeshCopy(), nullptr);
    // Each copy has a mesh object of its own, which lets it carry its own transform, over vertex
    // data shared with the master's mesh.
    EXPECT_NE(first->GetMeshCopy(), second->GetMeshCopy());
    EXPECT_EQ(first->GetMeshCopy()->m_vertexBuffer, master->GetRenderMesh()->m_vertexBuffer);
    // Building twice is refused.
    master->LoadInBackground();
    EXPECT_TRUE(LoggedPart("RenderPrimitiveMaster already built: life"));

    GiveBack(first);
    GiveBack(second);
    // With both copies given back, removing them deletes the mesh and returns the master to its
    // unqueried state, from which it can be built again.
    master->RemoveCopies(true);
    EXPECT_EQ(master->GetRenderMesh(), nullptr);
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    // Attribute changes take effect at the next build.
    master->SetResolution(VECTOR3(2, 1, 1));
    ASSERT_NE(TakeCopy(master), nullptr);
    // The new resolution gives (2 + 1) x (1 + 1) = 6 vertices; the first build, at 1 by 1, had 4.
    EXPECT_EQ(master->GetRenderMesh()->GetSubMesh(0)->m_vertexCount, 6);
}

TEST_F(RenderPrimitiveTest, ACopysMeshTakesItsTransformOpacityPassFlagsAndZSort)
{
    RENDERPRIMITIVEMASTER* master =
        NewPrimitive("placed", RENDERPRIMITIVETYPE_BOX, VECTOR3(1, 1, 1), VECTOR3(1, 1, 1));
    master->SetRenderPassesFlags(6);
    RENDERPRIMITIVERESOURCE* copy = TakeCopy(master);
    ASSERT_NE(copy, nullptr);
    copy->Activate(true);
    RenderMesh* mesh = copy->GetMeshCopy();
    ASSERT_NE(mesh, nullptr);
    // Activation shows on the mesh at once, without a step, and so does deactivation at the end of
    // the test.
    EXPECT_TRUE(mesh->m_visible);
    copy->SetPos(VECTOR3(1, 2, 3));
    copy->SetScale(VECTOR3(2, 2, 2));
    copy->SetOpacity(0.5f);
    copy->SetZSort(7);
    // The step carries the values set above over to the mesh, so the mesh is read after it.
    copy->Step();
    EXPECT_FLOAT_EQ(mesh->GetOpacity(), 0.5f);
    EXPECT_EQ(mesh->m_passFlags, 6);
    EXPECT_EQ(mesh->GetRenderZ(), 7);
    // The unit corner (0.5, 0.5, 0.5) lands at the position plus twice it.
    const VECTOR3 corner = mesh->GetWorldMatrix().GetTransformedCoord(VECTOR3(0.5f, 0.5f, 0.5f));
    // 1 + 2 x 0.5 = 2; y and z follow as 2 + 1 and 3 + 1.
    EXPECT_FLOAT_EQ(corner.x, 2.0f);
    EXPECT_FLOAT_EQ(corner.y, 3.0f);
    EXPECT_FLOAT_EQ(corner.z, 4.0f);
    // The step has used up the pending changes and cleared their flags.
    EXPECT_EQ(copy->GetChangeFlags(), 0);
    copy->Activate(false);
    EXPECT_FALSE(mesh->m_visible);
}
} // namespace

namespace
{
TEST_F(RenderPrimitiveTest, TheSampleDiscsTemplatesSetEveryAttributeThroughTheTable)
{
    // Tests run in tests/models.
    std::ifstream in("../../disc/data/templates/renderprimitive.kxr", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that could not be opened leaves the text empty, so the test stops here and not at a
    // later, less clear check.
    ASSERT_FALSE(text.str().empty());
    // The manager loads from the test's temporary resource root, so the sample file is copied
    // there first.
    Write("data/templates/renderprimitive.kxr", text.str());
    ASSERT_TRUE(g_RENDERPRIMITIVEManager->LoadDefaultMasters(false));
    auto* floor = static_cast<RENDERPRIMITIVEMASTER*>(g_RENDERPRIMITIVEManager->FindMaster("world/floor"));
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->GetPrimitiveType(), RENDERPRIMITIVETYPE_PATCH);
    EXPECT_EQ(floor->GetVertexFormat(), RVFNonLighted3D);
    EXPECT_STREQ(floor->GetRenderShader().S(), "world/floor");
    EXPECT_FLOAT_EQ(floor->GetResolution().x, 8.0f);
    EXPECT_FLOAT_EQ(floor->GetResolution().z, 2.0f);
    EXPECT_FLOAT_EQ(floor->GetSize().x, 1.25f);
    EXPECT_EQ(floor->GetRenderPassesFlags(), 1);
    auto* spinner = static_cast<RENDERPRIMITIVEMASTER*>(g_RENDERPRIMITIVEManager->FindMaster("world/spinner"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->GetPrimitiveType(), RENDERPRIMITIVETYPE_BOX);
    EXPECT_EQ(spinner->GetRenderPassesFlags(), 5);

    // A clone takes the six attributes.
    auto* clone = static_cast<RENDERPRIMITIVEMASTER*>(g_RENDERPRIMITIVEManager->AddMaster("clone"));
    ASSERT_TRUE(clone->DoCloneAttributes(floor));
    EXPECT_STREQ(clone->GetRenderShader().S(), "world/floor");
    EXPECT_FLOAT_EQ(clone->GetResolution().x, 8.0f);
    EXPECT_FLOAT_EQ(clone->GetSize().z, 0.5f);
    // A master of another kind, here a shader, is refused as a source with false.
    EXPECT_FALSE(clone->DoCloneAttributes(NewShader("not/a/primitive")));
}
} // namespace
