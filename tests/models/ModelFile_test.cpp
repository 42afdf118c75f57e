// The static-model file: both layouts load into render meshes (axes, widening, packed vectors, byte orders,
// ranges, materials, tags, the console-native shadow lists); the writer's files read back as written; damaged
// files log and load nothing.
#include "ModelFixture.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace
{
using modeltools::LAYOUT_PORTABLE;
using modeltools::LAYOUT_PORTABLE_BIGENDIAN;
using modeltools::LAYOUT_PORTABLE_PACKED;
using modeltools::LAYOUT_WIINATIVE;

// Compares each component by itself. A tolerance of 0 demands equal values and is used where the
// loader should copy or swap numbers without computing; the label tells apart several calls in one
// test.
void ExpectNear(const VECTOR3& a, const VECTOR3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Adds nothing to the base and only gives these tests a suite name. The tests written with plain
// TEST parse or write bytes in memory and need no fixture.
class ModelFileTest : public ModelTest
{
};

TEST(PackedUnitVector, DecodesTheOctahedronFaceAndTheSigns)
{
    ExpectNear(RVM::UnpackUnitVector(0x0000), VECTOR3(0, 0, 1), 1e-6f, "0x0000");
    ExpectNear(RVM::UnpackUnitVector(0x2000), VECTOR3(0, 0, -1), 1e-6f, "bit 13");
    // a = 60, b = 100 fold to a = 67, b = 27, z = 32, then scaled to unit length.
    const float length = std::sqrt(67.0f * 67 + 27.0f * 27 + 32.0f * 32);
    // 60 << 7 | 100 is 7780, below 0x2000, so no sign bit is set. The sum 60 + 100 passes 126, so
    // both are taken from 127, giving 67 and 27, and z is the rest: 126 - 67 - 27 = 32.
    ExpectNear(RVM::UnpackUnitVector(60 << 7 | 100), VECTOR3(67 / length, 27 / length, 32 / length), 1e-6f,
               "folded");
    // With a = 0 and b = 126 nothing is left for z. Both top bits are set, but only y shows it: a
    // negated x of 0 still compares equal to 0.
    ExpectNear(RVM::UnpackUnitVector(0x8000 | 0x4000 | 126), VECTOR3(0, -1, 0), 1e-6f, "b = 126, y negated");
    // The writer's packing reads back within the format's precision.
    for (VECTOR3 v : {VECTOR3(0.6f, 0.0f, 0.8f), VECTOR3(-0.8f, 0.6f, 0.0f), VECTOR3(0.0f, -0.28f, -0.96f),
                      VECTOR3(0.96f, 0.28f, 0.0f)})
        ExpectNear(RVM::UnpackUnitVector(modeltools::PackUnitVector(v)), v, 0.02f, "round trip");
}

TEST_F(ModelFileTest, TheFileIsReadFromItsWVariantAndShortNamesFailFirst)
{
    WriteModel("rvm/crate.rvm", Quad(0, 0, 1, 1, 0));
    RenderVertexModelMASTER* crate = NewModel("crate", "rvm/crate.rvm");
    EXPECT_TRUE(crate->LoadModel("rvm/crate.rvm"));
    ASSERT_NE(crate->GetRenderMesh(), nullptr);
    // The same master is asked twice on purpose: the second call must fail with its own message
    // even though the file is good.
    EXPECT_FALSE(crate->LoadModel("rvm/crate.rvm"));
    EXPECT_TRUE(Logged("RenderVertexModel already loaded: rvm/crate.rvm"));

    // One master goes through both failures. The two-character name is refused with a message
    // about its length, while a long enough name gets as far as looking for the file; neither
    // attempt may leave a mesh behind.
    RenderVertexModelMASTER* other = NewModel("other", "");
    EXPECT_FALSE(other->LoadModel("ab"));
    EXPECT_TRUE(Logged("LoadModel> Name too small!"));
    EXPECT_FALSE(other->LoadModel("rvm/missing.rvm"));
    EXPECT_TRUE(Logged("RenderVertexModelMASTER::LoadModel - Could not load:rvm/missing.rvm"));
    EXPECT_EQ(other->GetRenderMesh(), nullptr);
}

TEST_F(ModelFileTest, PortableVerticesAreExchangedWidenedAndGivenTangents)
{
    modeltools::MODEL model = Quad(0, 0, 1, 1, 0);
    // Marks the vertices as not yet in engine axes, so the loader has to exchange y and z.
    // Position (1, 2, 3) has three different components, which makes a wrong or missing exchange
    // visible.
    model.m_engineAxes = false;
    model.m_vertices[0].m_position = VECTOR3(1, 2, 3);
    model.m_vertices[0].m_normal = VECTOR3(0, 0, 1);
    WriteModel("rvm/a.rvm", model);
    RenderVertexModelMASTER* a = NewModel("a", "rvm/a.rvm");
    ASSERT_TRUE(a->LoadModel("rvm/a.rvm"));
    EXPECT_EQ(a->GetRenderMesh()->GetVertexFormat(), RVFLighted3DTG) << "Lighted3D widened";
    ExpectNear(MeshPosition(a, 0), VECTOR3(1, 3, 2), 0, "y and z exchanged");
    // The third argument is a byte offset within the vertex: 12 is the normal, after three
    // position floats, and 24 is the tangent after that.
    ExpectNear(MeshPosition(a, 0, 12), VECTOR3(0, 1, 0), 0, "the normal too");
    // A quad in the x-y plane with u along x: the computed tangent runs along x.
    WriteModel("rvm/flat.rvm", Quad(0, 0, 1, 1, 0));
    RenderVertexModelMASTER* flat = NewModel("flat", "rvm/flat.rvm");
    ASSERT_TRUE(flat->LoadModel("rvm/flat.rvm"));
    VECTOR3 tangent = MeshPosition(flat, 1, 24);
    // Only the line of the tangent matters here and not its direction, hence the absolute value.
    EXPECT_NEAR(std::fabs(tangent.x), 1.0f, 1e-4f);

    // "Lighted3DTG3" keeps its axes and its stored tangent.
    modeltools::MODEL tg3 = Quad(0, 0, 1, 1, 0, RVFLighted3DTG3);
    // The same flag that caused the exchange above must have no effect for this format, so (1, 2,
    // 3) comes back unchanged.
    tg3.m_engineAxes = false;
    tg3.m_vertices[0].m_position = VECTOR3(1, 2, 3);
    // Makes the tangent (1, 0.5, 0), which is not of unit length. Reading back exactly that shows
    // that it was neither recomputed nor normalised.
    tg3.m_vertices[0].m_tangent[1] = 0.5f;
    WriteModel("rvm/b.rvm", tg3);
    RenderVertexModelMASTER* b = NewModel("b", "rvm/b.rvm");
    ASSERT_TRUE(b->LoadModel("rvm/b.rvm"));
    EXPECT_EQ(b->GetRenderMesh()->GetVertexFormat(), RVFLighted3DTG3);
    ExpectNear(MeshPosition(b, 0), VECTOR3(1, 2, 3), 0, "not converted");
    ExpectNear(MeshPosition(b, 0, 24), VECTOR3(1, 0.5f, 0), 0, "stored tangent");
}

TEST_F(ModelFileTest, BothByteOrdersAndThePackedFormGiveTheSameMesh)
{
    modeltools::MODEL model = Quad(-1, -2, 3, 4, 5, RVFColorLighted3D);
    // Red and alpha of one vertex get values that differ from each other, so a reversed colour
    // order cannot pass the byte checks below.
    model.m_vertices[2].m_colour[0] = 10;
    model.m_vertices[2].m_colour[3] = 200;
    WriteModel("rvm/le.rvm", model, LAYOUT_PORTABLE);
    WriteModel("rvm/be.rvm", model, LAYOUT_PORTABLE_BIGENDIAN);
    WriteModel("rvm/pk.rvm", model, LAYOUT_PORTABLE_PACKED);
    RenderVertexModelMASTER* le = NewModel("le", "rvm/le.rvm");
    RenderVertexModelMASTER* be = NewModel("be", "rvm/be.rvm");
    RenderVertexModelMASTER* pk = NewModel("pk", "rvm/pk.rvm");
    ASSERT_TRUE(le->LoadModel("rvm/le.rvm"));
    ASSERT_TRUE(be->LoadModel("rvm/be.rvm"));
    ASSERT_TRUE(pk->LoadModel("rvm/pk.rvm"));
    // Compares whole buffers, computed tangents included: byte order may change how the file is
    // read but not a single byte of the result.
    EXPECT_EQ(MeshVertices(le), MeshVertices(be));
    // ColorLighted3D widened: position, normal, tangent, colour (bytes R, G, B, A), UV.
    std::vector<uint8_t> bytes = MeshVertices(le);
    // A widened vertex takes 52 bytes: position at 0, normal at 12, tangent at 24, colour at 40
    // and UV at 44. Red of vertex 2 is therefore byte 144 and alpha byte 147.
    EXPECT_EQ(bytes[2 * 52 + 40], 10);
    EXPECT_EQ(bytes[2 * 52 + 43], 200);
    // The packed normals decode close to the whole ones; positions, colours and UVs are exact.
    std::vector<uint8_t> packed = MeshVertices(pk);
    ASSERT_EQ(packed.size(), bytes.size());
    for (int v = 0; v < 4; ++v)
    {
        ExpectNear(MeshPosition(pk, v), MeshPosition(le, v), 0, "position");
        ExpectNear(MeshPosition(pk, v, 12), MeshPosition(le, v, 12), 0.02f, "normal");
        // The 12 bytes are 4 of colour and 8 of UV. Bytes 24 to 39, the tangent, are left out of
        // the comparison with the packed file.
        EXPECT_EQ(0, std::memcmp(&packed[v * 52 + 40], &bytes[v * 52 + 40], 12)) << "colour and UV " << v;
    }
}

TEST_F(ModelFileTest, SubMeshRangesMaterialsAndPriorities)
{
    modeltools::MODEL model = Quad(0, 0, 1, 1, 0);
    // A third face lets the three ranges end exactly at the count, past it and inside it. Faces
    // are numbered 0 to 2 and a range's last face is inclusive.
    model.m_faces.push_back(RenderFace{{1, 2, 3}});
    model.m_materials.clear();
    for (const char* name : {"m0", "m1", "m2"})
    {
        modeltools::MATERIAL m;
        m.m_name = name;
        model.m_materials.push_back(m);
    }
    model.m_materials[0].m_firstFace = 0, model.m_materials[0].m_lastFace = 3; // last = face count
    model.m_materials[1].m_firstFace = 1, model.m_materials[1].m_lastFace = 4; // past the faces: skipped
    model.m_materials[2].m_firstFace = 2, model.m_materials[2].m_lastFace = 2;
    model.m_materials[2].m_diffuse[0] = 9;
    model.m_materials[2].m_specularPower = 2.5f;
    model.m_materials[2].m_layers.resize(1);
    model.m_materials[2].m_layers[0].m_diffuseName = "wood.tpl";
    model.m_materials[2].m_layers[0].m_opacityName = "x";
    WriteModel("rvm/props/three.rvm", model);
    RenderVertexModelMASTER* three = NewModel("three", "rvm/props/three.rvm");
    // Set before the load, since the draw orders checked below are expected as soon as it returns.
    // The list names materials: 2 is drawn first and 0 second.
    three->SetShadersPriorityList("2 0");
    ASSERT_TRUE(three->LoadModel("rvm/props/three.rvm"));
    RenderMesh* mesh = three->GetRenderMesh();
    // Material 1 gives no sub-mesh, so sub-mesh numbers and material numbers part here: sub-mesh 1
    // belongs to material 2.
    ASSERT_EQ(mesh->GetSubMeshCount(), 2);
    // This message is about material 0, whose last face equals the face count. It is logged, yet
    // the part is kept and cut back to the 3 faces that exist.
    EXPECT_TRUE(Logged("LoadModel> rvm/props/three.rvm read invalid face count. ShaderCount:3 Part:0 from:0 To:3 "
                       "Total FaceCount:3"));
    EXPECT_EQ(mesh->GetSubMesh(0)->m_faceCount, 3);
    EXPECT_EQ(mesh->GetSubMesh(0)->m_drawOrder, 1) << "material 0 ranks second";
    EXPECT_EQ(mesh->GetSubMesh(1)->m_firstFace, 2);
    EXPECT_EQ(mesh->GetSubMesh(1)->m_drawOrder, 0);
    // Full records become shader masters "rvm/<file without extension>/<name>" with the record's values.
    auto* shader = static_cast<SHADERMASTER*>(g_SHADERManager->GetMaster("rvm/rvm/props/three/m2"));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetIndexId(), mesh->GetSubMesh(1)->m_shader);
    EXPECT_EQ(shader->GetDiffuseColor().r, 9);
    EXPECT_FLOAT_EQ(shader->GetSpecularPowerValue(), 2.5f);
    EXPECT_STREQ(shader->GetLayersDiffuseName(0).S(), "rvm/props/wood.tpl") << "the model folder is prefixed";
    EXPECT_STREQ(shader->GetLayersOpacityName(0).S(), "") << "a name of one character is not used";
    EXPECT_EQ(three->GetDefaultShader(), three->GetMaterialShader(0));
}

TEST_F(ModelFileTest, NameOnlyMaterialsReuseOrMakeShaders)
{
    SHADERMASTER* existing = NewShader("stone");
    // A master made by the loader gets culling 2, as checked at the end. Starting from 0 shows
    // whether the load overwrote the existing one.
    existing->SetCulling(0);
    modeltools::MODEL model = Quad(0, 0, 1, 1, 0);
    model.m_fullMaterials = false;
    model.m_nameLength = true;
    model.m_materials[0].m_name = "stone";
    // A copy of the first material, so both cover the same faces and differ only in name. One name
    // has a master already and the other has none.
    modeltools::MATERIAL moss = model.m_materials[0];
    moss.m_name = "moss";
    model.m_materials.push_back(moss);
    WriteModel("rvm/names.rvm", model);
    RenderVertexModelMASTER* names = NewModel("names", "rvm/names.rvm");
    ASSERT_TRUE(names->LoadModel("rvm/names.rvm"));
    EXPECT_EQ(names->GetMaterialShader(0), existing->GetIndexId());
    EXPECT_EQ(existing->GetCulling(), 0) << "an existing master keeps its settings";
    // Materials stored by name alone are looked up and made under the bare name, without the model
    // path that full records get.
    auto* made = static_cast<SHADERMASTER*>(g_SHADERManager->GetMaster("moss"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), 1);
    EXPECT_TRUE(made->GetLighting()) << "Lighted3D has normals";
    EXPECT_EQ(made->GetCulling(), 2);
}

TEST_F(ModelFileTest, TagsKeepNamePositionScaleAndRotation)
{
    modeltools::MODEL model = Quad(0, 0, 1, 1, 0);
    modeltools::TAG tag;
    tag.m_name = "handle";
    tag.m_position = VECTOR3(1, 2, 3);
    // Three rows: (2, 0, 0), (0, 0, 3) and (0, -4, 0). Their lengths 2, 3 and 4 become the scale,
    // and each row divided by its length becomes the rotation. Lengths are positive, so the minus
    // sign of the third row stays in the rotation as -1.
    const float m[9] = {2, 0, 0, 0, 0, 3, 0, -4, 0};
    std::memcpy(tag.m_matrix, m, sizeof(m));
    model.m_tags.push_back(tag);
    WriteModel("rvm/tagged.rvm", model);
    RenderVertexModelMASTER* tagged = NewModel("tagged", "rvm/tagged.rvm");
    ASSERT_TRUE(tagged->LoadModel("rvm/tagged.rvm"));
    RVMTag* found = tagged->GetTag("handle");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(tagged->GetTag("Handle"), nullptr) << "names match with case";
    ExpectNear(found->m_position, VECTOR3(1, 2, 3), 0, "position");
    ExpectNear(found->m_scale, VECTOR3(2, 3, 4), 1e-6f, "scale from the row lengths");
    EXPECT_FLOAT_EQ(found->m_rotation.m_e[1][2], 1.0f);
    EXPECT_FLOAT_EQ(found->m_rotation.m_e[2][1], -1.0f);
}

TEST_F(ModelFileTest, TheModelsBoxBecomesTheAttachableBox)
{
    modeltools::MODEL model = Quad(0, 0, 2, 3, 4);
    WriteModel("rvm/free.rvm", model);
    // Both files must be written before the header box is switched on below; their boxes then have
    // to come from the positions.
    WriteModel("rvm/native.rvm", model, LAYOUT_WIINATIVE);
    model.m_headerBox = true;
    // Much larger than the quad, so a box computed from the vertices cannot be mistaken for the
    // one in the header.
    model.m_boxMin = VECTOR3(-9, -9, -9);
    model.m_boxMax = VECTOR3(9, 9, 9);
    WriteModel("rvm/boxed.rvm", model);
    RenderVertexModelMASTER* free = NewModel("free", "rvm/free.rvm");
    RenderVertexModelMASTER* boxed = NewModel("boxed", "rvm/boxed.rvm");
    RenderVertexModelMASTER* native = NewModel("native", "rvm/native.rvm");
    RenderVertexModelMASTER* manual = NewModel("manual", "rvm/boxed.rvm");
    manual->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
    manual->SetBoundingBoxMin(VECTOR3(-1, -2, -3));
    manual->SetBoundingBoxMax(VECTOR3(1, 2, 3));
    // Taken after the setters, because the test is about what the load adds. The load raises the
    // counter by one even though it leaves the manual corners alone.
    const int manualChanges = manual->GetBoxChangeCounter();
    ASSERT_TRUE(free->LoadModel("rvm/free.rvm"));
    ASSERT_TRUE(boxed->LoadModel("rvm/boxed.rvm"));
    ASSERT_TRUE(native->LoadModel("rvm/native.rvm"));
    ASSERT_TRUE(manual->LoadModel("rvm/boxed.rvm"));
    ExpectNear(free->GetBoundingBoxMin(), VECTOR3(0, 0, 4), 0, "from the vertices");
    ExpectNear(free->GetBoundingBoxMax(), VECTOR3(2, 3, 4), 0, "from the vertices");
    ExpectNear(boxed->GetBoundingBoxMin(), VECTOR3(-9, -9, -9), 0, "from the header");
    ExpectNear(boxed->GetBoundingBoxMax(), VECTOR3(9, 9, 9), 0, "from the header");
    // Exactly one change is counted for the load, although both corners are new.
    EXPECT_EQ(boxed->GetBoxChangeCounter(), 1);
    ExpectNear(native->GetBoundingBoxMin(), VECTOR3(0, 0, 4), 0, "from the native position array");
    ExpectNear(native->GetBoundingBoxMax(), VECTOR3(2, 3, 4), 0, "from the native position array");
    EXPECT_EQ(native->GetBoxChangeCounter(), 1);
    ExpectNear(manual->GetBoundingBoxMin(), VECTOR3(-1, -2, -3), 0, "kept when set by hand");
    ExpectNear(manual->GetBoundingBoxMax(), VECTOR3(1, 2, 3), 0, "kept when set by hand");
    EXPECT_EQ(manual->GetBoxChangeCounter(), manualChanges + 1);
    // The box the copies and the actors read is the one of those corners.
    BOUNDINGBOX box = native->GetBoundingBox();
    // Works on a local copy. The axis-aligned corners are brought up to date before they are read.
    box.UpdateAABB();
    ExpectNear(box.GetMaxCoordsAABB(), VECTOR3(2, 3, 4), 0, "the native box");
}

TEST_F(ModelFileTest, ConsoleNativeFilesLoadStraightIntoTheBuffers)
{
    modeltools::MODEL model = Quad(0, 0, 1, 1, 0, RVFColorLighted3D);
    // Copied before the first material's range is shortened, so the copy keeps the old last face.
    // The quad's two triangles are then split, face 0 for the first material and face 1 for the
    // second.
    modeltools::MATERIAL second = model.m_materials[0];
    second.m_name = "glass";
    model.m_materials[0].m_lastFace = 0;
    second.m_firstFace = 1;
    model.m_materials.push_back(second);
    WriteModel("rvm/native.rvm", model, LAYOUT_WIINATIVE);
    RenderVertexModelMASTER* native = NewModel("native", "rvm/native.rvm");
    ASSERT_TRUE(native->LoadModel("rvm/native.rvm"));
    RenderMesh* mesh = native->GetRenderMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetSubMeshCount(), 2);
    // Lists of 3 + 3 vertices x 4 one-byte indices, padded to 32; shadow lists of 3 + 3 position indices.
    EXPECT_TRUE(mesh->GetSubMesh(0)->m_hasRange);
    EXPECT_EQ(mesh->GetSubMesh(0)->m_rangeOffset, 0u);
    // Each list is 3 + 3 x 4 = 15 bytes padded to 32, so the second starts at 32. The shadow lists
    // are 3 + 3 = 6 bytes, also padded to 32, which gives the same offset.
    EXPECT_EQ(mesh->GetSubMesh(1)->m_rangeOffset, 32u);
    EXPECT_EQ(mesh->GetSubMesh(1)->m_rangeSize, 32u);
    EXPECT_EQ(mesh->GetSubMesh(1)->m_shadowRangeOffset, 32u);
    EXPECT_EQ(mesh->GetSubMesh(1)->m_faceBufferArgument, 32);
    EXPECT_TRUE(mesh->HasWiiShadowBuffer());
    EXPECT_EQ(native->GetTag("any"), nullptr) << "the layout has no tags";
    RenderVertexBuffer* vertices = g_renderer->GetVertexBuffer(mesh->m_vertexBuffer);
    // Position, normal, colour and UV. Each has its own array and its own index in the lists.
    ASSERT_EQ(vertices->m_attributeCount, 4);
    EXPECT_EQ(vertices->m_attributes[0].m_attribute, GX_VA_POS);
    EXPECT_EQ(vertices->m_attributes[0].m_type, GX_INDEX8);
    // The positions array in host order: vertex 2 is (1, 1, 0).
    float p[3];
    // Vertex 2 starts 2 x 12 = 24 bytes into the array. Copying straight into floats gives the
    // right values only because the loader has already swapped the big-endian file data.
    std::memcpy(p, vertices->m_storage + vertices->m_attributes[0].m_offset + 24, 12);
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], 1.0f);
    // The shadow list of material 0: the command, the count and the position indices 0, 1, 2.
    RenderFaceBuffer* shadows = g_renderer->GetFaceBuffer(mesh->m_shadowFaceBuffer);
    ASSERT_NE(shadows, nullptr);
    const uint8_t expected[6] = {0x90, 0, 3, 0, 1, 2};
    EXPECT_EQ(0, std::memcmp(shadows->m_displayList, expected, 6));
}

TEST_F(ModelFileTest, ShadowListSizesFollowThePositionIndices)
{
    // Two lists of 67 and 99 bytes (16 and 24 vertices of 4 one-byte indices): shadow lists of
    // 3 + 16 and 3 + 24 bytes, each rounded up to 32.
    modeltools::MODEL model = Quad(0, 0, 1, 1, 0, RVFColorLighted3D);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(modeltools::WriteRvm(model, LAYOUT_WIINATIVE, &bytes, &error));
    RVMFILE file;
    ASSERT_EQ(ParseRvmFile(bytes.data(), bytes.size(), file, nullptr), RVMPARSE_OK);
    // Rebuild the file's tail with the two unpadded lists.
    const size_t listsAt = bytes.size() - file.m_wii.m_lists.size() - 4;
    bytes.resize(listsAt);
    // Byte 5 of the header is the material count. It has to match the second record and the second
    // list size added below.
    bytes[5] = 2;
    auto list = [](int vertices) {
        std::vector<uint8_t> l = {0x90, 0, static_cast<uint8_t>(vertices)};
        for (int v = 0; v < vertices; ++v)
            for (int a = 0; a < 4; ++a)
                l.push_back(static_cast<uint8_t>(v % 4));
        return l;
    };
    std::vector<uint8_t> a = list(16), b = list(24);
    ASSERT_EQ(a.size(), 67u);
    ASSERT_EQ(b.size(), 99u);
    // The material record is repeated for the second material: it sits right after the sub-header.
    const size_t materialAt = RVM::HEADER_SIZE + 14;
    // The record goes into a vector of its own first: inserting a range of a vector into that same
    // vector is not allowed, as the insertion moves the elements being read.
    std::vector<uint8_t> material(bytes.begin() + static_cast<long>(materialAt),
                                  bytes.begin() + static_cast<long>(materialAt + RVM::MATERIAL_RECORD_SIZE));
    bytes.insert(bytes.begin() + static_cast<long>(materialAt + RVM::MATERIAL_RECORD_SIZE), material.begin(),
                 material.end());
    // All sizes come first and then all lists. Each size is written big-endian, highest byte
    // first, so 67 becomes 0, 0, 0, 67.
    for (uint32_t size : {67u, 99u})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(size >> (24 - 8 * i)));
    bytes.insert(bytes.end(), a.begin(), a.end());
    bytes.insert(bytes.end(), b.begin(), b.end());
    WriteBytes("rvm/sizes.rvm", bytes);
    RenderVertexModelMASTER* sizes = NewModel("sizes", "rvm/sizes.rvm");
    ASSERT_TRUE(sizes->LoadModel("rvm/sizes.rvm"));
    RenderMesh* mesh = sizes->GetRenderMesh();
    ASSERT_EQ(mesh->GetSubMeshCount(), 2);
    EXPECT_EQ(mesh->GetSubMesh(0)->m_shadowRangeOffset, 0u);
    EXPECT_EQ(mesh->GetSubMesh(0)->m_shadowRangeSize, 32u);
    EXPECT_EQ(mesh->GetSubMesh(1)->m_shadowRangeOffset, 32u);
    // The second shadow list is 3 + 24 = 27 bytes and fits in 32. Sizing it from the full list of
    // 99 bytes would give 128.
    EXPECT_EQ(mesh->GetSubMesh(1)->m_shadowRangeSize, 32u);
    // Draw ranges follow the sizes in the file without rounding, so the second starts at 67; only
    // the shadow lists made by the loader are aligned to 32.
    EXPECT_EQ(mesh->GetSubMesh(1)->m_rangeOffset, 67u);
}

TEST_F(ModelFileTest, MadeShadowListsFollowEveryDrawCommandOfAList)
{
    // One material whose list holds two draw commands of 3 vertices (4 one-byte indices each) and padding:
    // its shadow list takes both commands, each with its position indices only.
    modeltools::MODEL model = Quad(0, 0, 1, 1, 0, RVFColorLighted3D);
    // One range over both triangles, so a single material owns the hand-made list below.
    model.m_materials[0].m_lastFace = 1;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(modeltools::WriteRvm(model, LAYOUT_WIINATIVE, &bytes, &error));
    RVMFILE file;
    ASSERT_EQ(ParseRvmFile(bytes.data(), bytes.size(), file, nullptr), RVMPARSE_OK);
    // The file brings no shadow lists of its own, so the ones compared below can only be made by
    // the loader.
    ASSERT_TRUE(file.m_wii.m_shadowListSizes.empty());
    ASSERT_EQ(file.m_wii.IndexedVertexSize(), 4u);
    const size_t listsAt = bytes.size() - file.m_wii.m_lists.size() - 4;
    bytes.resize(listsAt);
    std::vector<uint8_t> list = {0x90, 0, 3};
    for (int v : {0, 1, 2})
        list.insert(list.end(), 4, static_cast<uint8_t>(v));
    list.insert(list.end(), {0x90, 0, 3});
    for (int v : {0, 2, 3})
        list.insert(list.end(), 4, static_cast<uint8_t>(v));
    // Two commands of 3 + 12 bytes make 30, so two zero bytes fill the list up to 32.
    while (list.size() % 32)
        list.push_back(0);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(list.size() >> (24 - 8 * i)));
    bytes.insert(bytes.end(), list.begin(), list.end());
    WriteBytes("rvm/two.rvm", bytes);
    RenderVertexModelMASTER* two = NewModel("two", "rvm/two.rvm");
    ASSERT_TRUE(two->LoadModel("rvm/two.rvm"));
    RenderMesh* mesh = two->GetRenderMesh();
    ASSERT_NE(mesh, nullptr);
    RenderFaceBuffer* shadows = g_renderer->GetFaceBuffer(mesh->m_shadowFaceBuffer);
    ASSERT_NE(shadows, nullptr);
    // Makes sure that the 12 bytes compared next, two commands of 3 + 3 bytes, belong to this
    // material's range.
    ASSERT_GE(mesh->GetSubMesh(0)->m_shadowRangeSize, 12u);
    const uint8_t expected[12] = {0x90, 0, 3, 0, 1, 2, 0x90, 0, 3, 0, 2, 3};
    EXPECT_EQ(0, std::memcmp(shadows->m_displayList, expected, 12));
    // The rest of the range must be zero: a byte left over there could be taken for a further
    // command.
    for (uint32_t b = 12; b < mesh->GetSubMesh(0)->m_shadowRangeSize; ++b)
        EXPECT_EQ(shadows->m_displayList[b], 0) << "padding at " << b;
}

TEST(RvmWriter, FilesReadBackAsWritten)
{
    modeltools::MODEL model;
    model.m_format = RVFColorLighted3DTG;
    model.m_engineAxes = true;
    // Positions, green and u grow with i, so a value read from the wrong vertex shows. Vertex 3
    // has y = 1.5 and green 120, and vertex 4 has u = 1.0.
    for (int i = 0; i < 5; ++i)
    {
        modeltools::VERTEX v;
        v.m_position = VECTOR3(static_cast<float>(i), 0.5f * static_cast<float>(i), -1.0f);
        v.m_normal = VECTOR3(0, 1, 0);
        v.m_colour[1] = static_cast<uint8_t>(40 * i);
        v.m_uv[0][0] = 0.25f * static_cast<float>(i);
        model.m_vertices.push_back(v);
    }
    model.m_faces = {RenderFace{{0, 1, 2}}, RenderFace{{2, 3, 4}}};
    modeltools::MATERIAL m;
    m.m_name = "paint";
    m.m_lastFace = 1;
    m.m_ambient[2] = 77;
    model.m_materials.push_back(m);
    modeltools::TAG tag;
    tag.m_name = "top";
    tag.m_position = VECTOR3(0, 9, 0);
    model.m_tags.push_back(tag);
    modeltools::PIECE piece;
    piece.m_centre = VECTOR3(1, 1, 1);
    model.m_pieces = {piece, piece};
    model.m_pieceFaces = {RenderFace{{0, 1, 2}}};
    model.m_extraVertices.resize(1);
    // The three corners use the last vertex of the model, the second piece and a negative piece
    // number, which has to come back with its sign in both byte orders.
    model.m_corners = {RVMCORNERRECORD{0, 4}, RVMCORNERRECORD{1, 0}, RVMCORNERRECORD{-2, 0}};
    for (modeltools::LAYOUT layout : {LAYOUT_PORTABLE, LAYOUT_PORTABLE_BIGENDIAN, LAYOUT_PORTABLE_PACKED})
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(modeltools::WriteRvm(model, layout, &bytes, &error)) << error;
        RVMFILE file;
        ASSERT_EQ(ParseRvmFile(bytes.data(), bytes.size(), file, nullptr), RVMPARSE_OK) << layout;
        EXPECT_EQ(file.m_meshFormat, RVFColorLighted3DTG);
        // Asserted before the cast below, so that five records of 52 bytes are really there. The
        // packed file has the same size after reading because vertices are unpacked while parsing.
        ASSERT_EQ(file.m_vertices.size(), 5u * 52);
        const auto* v = reinterpret_cast<const RVColorLighted3DTG*>(file.m_vertices.data());
        EXPECT_EQ(v[3].m_position.y, 1.5f) << layout;
        EXPECT_EQ(v[3].m_diffuse.g, 120) << layout;
        EXPECT_EQ(v[4].u, 1.0f) << layout;
        // The tolerance is for the packed layout, where the normal is rebuilt from 16 bits; the
        // other values are compared exactly.
        EXPECT_NEAR(v[4].m_normal.y, 1.0f, 0.001f) << layout;
        EXPECT_EQ(file.m_faces[1].m_index[2], 4) << layout;
        EXPECT_EQ(file.m_materials[0].m_name, "paint");
        EXPECT_EQ(file.m_materials[0].m_ambient[2], 77);
        EXPECT_EQ(file.m_rangeLast[0], 1);
        ASSERT_EQ(file.m_tags.size(), 1u);
        EXPECT_EQ(file.m_tags[0].m_name, "top");
        EXPECT_EQ(file.m_tags[0].m_position.y, 9.0f);
        ASSERT_EQ(file.m_pieces.size(), 2u);
        EXPECT_EQ(file.m_pieces[1].m_centre.z, 1.0f) << layout;
        EXPECT_EQ(file.m_corners[2].m_piece, -2) << layout;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(modeltools::WriteRvm(model, LAYOUT_WIINATIVE, &bytes, &error)) << error;
    RVMFILE file;
    ASSERT_EQ(ParseRvmFile(bytes.data(), bytes.size(), file, nullptr), RVMPARSE_OK);
    EXPECT_EQ(file.m_wii.m_counts[0], 5);
    EXPECT_EQ(file.m_wii.m_counts[4], 0) << "one UV set";
    // Two triangles in one command with four one-byte indices a vertex take 3 + 6 x 4 = 27 bytes,
    // padded to 32. A fifth index would need 33 and so 64.
    EXPECT_EQ(file.m_wii.m_listSizes[0], 32u);
    float y;
    // Positions come first in the vertex data at 12 bytes each, so this is y of vertex 3. The
    // parser has already put it into host order.
    std::memcpy(&y, file.m_wii.m_vertexData.data() + 3 * 12 + 4, 4);
    EXPECT_EQ(y, 1.5f);
}

TEST(SampleDisc, TheCrateComesInBothLayouts)
{
    for (const char* name : {"crate.rvw", "crate_native.rvw"})
    {
        std::ifstream in(std::string(KORVAN_SAMPLE_DISC) + "/data/art/rvm/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a vector.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        RVMFILE file;
        ASSERT_EQ(ParseRvmFile(bytes.data(), bytes.size(), file, nullptr), RVMPARSE_OK) << name;
        ASSERT_EQ(file.m_materials.size(), 2u) << name;
        EXPECT_EQ(file.m_materials[0].m_name, "sides");
        EXPECT_EQ(file.m_header.m_vertexCount, 24) << name;
    }
}

TEST(SampleDisc, TheCratesFacesAreWoundAsTheirNormalsSay)
{
    // Counter-clockwise seen from the side the normal points to: (b - a) x (c - a) along the normal.
    std::ifstream in(std::string(KORVAN_SAMPLE_DISC) + "/data/art/rvm/crate.rvw", std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RVMFILE file;
    ASSERT_EQ(ParseRvmFile(bytes.data(), bytes.size(), file, nullptr), RVMPARSE_OK);
    const size_t stride = GetVertexStride(file.m_meshFormat);
    // Reads three floats at a byte offset in a vertex, 0 for the position and 12 for the normal.
    // memcpy avoids any demand on the alignment of the byte buffer.
    auto vector = [&](uint16_t vertex, size_t offset) {
        VECTOR3 v;
        std::memcpy(&v, file.m_vertices.data() + vertex * stride + offset, 12);
        return v;
    };
    ASSERT_EQ(file.m_faces.size(), 12u);
    for (const RenderFace& face : file.m_faces)
    {
        const VECTOR3 a = vector(face.m_index[0], 0), b = vector(face.m_index[1], 0), c = vector(face.m_index[2], 0);
        const VECTOR3 e = b - a, f = c - a;
        const VECTOR3 wound(e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x);
        // The cross product of two edges points to the side from which the corners run
        // counter-clockwise. For (0,0,0), (1,0,0), (1,1,0) it is (0, 0, 1). Strictly above 0 also
        // fails a face without area. Only the first corner's normal is consulted.
        EXPECT_GT(wound.Dot(vector(face.m_index[0], 12)), 0.0f) << face.m_index[0];
    }
}

TEST(RvmWriter, FacesWoundAgainstTheirNormalsAreWarnedOf)
{
    // A quad in the xy plane, counter-clockwise seen from +z: right with the normal +z, wrong with -z.
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 -1\n";
    modeltools::MODEL model;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(modeltools::ReadObj(quad + "f 1//1 2//1 3//1 4//1\n", RVFLighted3D, &model, &error, &warnings));
    EXPECT_TRUE(warnings.empty());
    ASSERT_TRUE(modeltools::ReadObj(quad + "f 1//1 2//1 3//1\nf 1//2 2//2 3//2 4//2\n", RVFLighted3D, &model, &error,
                                    &warnings));
    EXPECT_EQ(warnings, std::vector<std::string>{"line 8: a face wound against its normals"});
}

TEST(RvmWriter, ObjFilesBecomeModelsWithMaterialsAndTags)
{
    // A corner is written as position/UV/normal counted from 1, and 1//1 leaves out the UV. The
    // tag sits in a comment line, which other OBJ readers skip. These faces run against their
    // normal -z, and the read still succeeds: winding gives a warning, not an error.
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 -1\n"
                            "#tag hinge 0.5 0.5 0\nusemtl red\nf 1/1/1 2/1/1 3/2/1 4/2/1\nusemtl blue\nf 1//1 3//1 4//1\n";
    modeltools::MODEL model;
    std::string error;
    ASSERT_TRUE(modeltools::ReadObj(obj, RVFLighted3D, &model, &error)) << error;
    ASSERT_EQ(model.m_faces.size(), 3u) << "a quad fanned into two triangles, then one";
    ASSERT_EQ(model.m_materials.size(), 2u);
    EXPECT_EQ(model.m_materials[0].m_name, "red");
    // The last face is inclusive: the fanned quad is faces 0 and 1, so blue starts at 2.
    EXPECT_EQ(model.m_materials[0].m_lastFace, 1);
    EXPECT_EQ(model.m_materials[1].m_firstFace, 2);
    ASSERT_EQ(model.m_tags.size(), 1u);
    EXPECT_EQ(model.m_tags[0].m_name, "hinge");
    // One vertex exists, but the face names three; an index past the list makes the whole read
    // fail.
    EXPECT_FALSE(modeltools::ReadObj("v 0 0 0\nf 1 2 3\n", RVFLighted3D, &model, &error));
}
} // namespace
