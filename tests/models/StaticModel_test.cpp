// Static model masters and copies: attributes, the shader and priority lists, the model's life from the first
// copy to the last, copies' materials, transform, tags, vertex queries and particle emission.
#include "ModelFixture.h"

#include "actors/Actor.h"
#include "command/EntityFiles.h"
#include "effects/ParticleEmitter.h"
#include "scene/Scene.h"
#include "scripting/ScriptCalls.h"

namespace
{
// Adds a scene and a particle emitter manager for the tests that create them; both globals return
// to null after each test, so no test sees those of another.
class StaticModelTest : public ModelTest
{
protected:
    void TearDown() override
    {
        // The scene and its actors go before the base teardown, while the resource managers are
        // still there. Tests without a scene delete a null pointer, which does nothing.
        delete g_scene;
        g_scene = nullptr;
        ModelTest::TearDown();
        g_PARTICLEEMITTERManager = nullptr;
    }
    // A model of `materials` materials, one face each.
    modeltools::MODEL Materials(int materials)
    {
        // Only the quad's vertices are kept; its faces and materials are replaced by the loop.
        modeltools::MODEL model = Quad(0, 0, 1, 1, 0);
        model.m_materials.clear();
        model.m_faces.clear();
        for (int i = 0; i < materials; ++i)
        {
            model.m_faces.push_back(RenderFace{{0, 1, 2}});
            modeltools::MATERIAL m;
            m.m_name = "mat" + std::to_string(i);
            // The face range includes both ends, so a material with one face has the same first
            // and last index.
            m.m_firstFace = static_cast<uint16_t>(i);
            m.m_lastFace = static_cast<uint16_t>(i);
            model.m_materials.push_back(m);
        }
        return model;
    }
};

TEST_F(StaticModelTest, AttributesStoreClampAndClone)
{
    // The empty file name makes a master that has nothing to load; this test needs only its
    // attributes.
    RenderVertexModelMASTER* model = NewModel("rock", "");
    model->SetPiecesCount(1);
    // The piece count is held between 2 and 32: 1 is raised to 2, and 40 is lowered to 32 further
    // down.
    EXPECT_EQ(model->GetPiecesCount(), 2);
    model->SetPiecesCount(40);
    EXPECT_EQ(model->GetPiecesCount(), 32);
    EXPECT_EQ(model->GetRenderPassesFlags(), 1);
    EXPECT_STREQ(model->GetShadersPriorityList().S(), "0");
    EXPECT_FLOAT_EQ(model->GetExtrudeDistance(), 0.2f);
    EXPECT_EQ(model->GetGroupCount(), 100);
    model->SetFileName("rvm/rock.rvm");
    EXPECT_STREQ(model->GetName().S(), "rvm/rock.rvm") << "the file name renames the master";
    model->SetGenerateExtrude(true);
    model->SetPhysicFactor(2.0f);
    RenderVertexModelMASTER* clone = NewModel("clone", "");
    ASSERT_TRUE(clone->DoCloneAttributes(model));
    EXPECT_EQ(clone->GetPiecesCount(), 32);
    EXPECT_TRUE(clone->GetGenerateExtrude());
    EXPECT_FLOAT_EQ(clone->GetPhysicFactor(), 2.0f);
    // A source of another resource type is refused with false.
    EXPECT_FALSE(clone->DoCloneAttributes(NewShader("not a model")));
}

TEST_F(StaticModelTest, ThePriorityListOrdersTheMaterials)
{
    WriteModel("rvm/four.rvm", Materials(4));
    RenderVertexModelMASTER* four = NewModel("four", "rvm/four.rvm");
    ASSERT_TRUE(four->LoadModel("rvm/four.rvm"));
    // The listed materials come first, in the order given, and the others follow by ascending
    // index: "2, 0" gives 2, 0, 1, 3.
    four->SetShadersPriorityList("2, 0");
    // The two arrays are inverses. The order maps a place to a material and the priority maps a
    // material to its place, so order[0] = 2 goes with priority[2] = 0.
    const int order[4] = {2, 0, 1, 3}, priority[4] = {1, 2, 0, 3};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(four->GetOrder(i), order[i]) << i;
        EXPECT_EQ(four->GetPriority(i), priority[i]) << i;
    }
    four->SetShadersPriorityList("99");
    // An index that is too high is lowered to 23, the last one allowed, and not dropped. The limit
    // does not depend on this model's four materials.
    EXPECT_EQ(four->GetOrder(0), 23);
    EXPECT_EQ(four->GetPriority(23), 0);
}

TEST_F(StaticModelTest, TheShaderListTakesTheNamesEndedBySemicolons)
{
    NewShader("a");
    NewShader("b");
    RenderVertexModelMASTER* one = NewModel("one", "");
    // Only a semicolon completes a name, so the "b" at the end is ignored and one handle results.
    one->SetShadersList("a;b");
    // The names are turned into handles here, so the shaders must have been created before this
    // call.
    one->OnAllLoaded();
    EXPECT_EQ(one->GetShaderListHandles().size(), 1u);
    RenderVertexModelMASTER* two = NewModel("two", "");
    two->SetShadersList("a;b;");
    two->OnAllLoaded();
    EXPECT_EQ(two->GetShaderListHandles().size(), 2u);
    RenderVertexModelMASTER* none = NewModel("none", "");
    none->OnAllLoaded();
    EXPECT_TRUE(none->GetShaderListHandles().empty());
    EXPECT_TRUE(Logged("SHADER LIST NOT DEFINED FOR RVMP:none"));
}

// Follows one model through its whole life: nothing is loaded before the first copy, all copies
// draw from the master's mesh, and removing them frees the mesh and the listed shaders.
TEST_F(StaticModelTest, TheFirstCopyLoadsTheModelAndTheLastFreesIt)
{
    SHADERMASTER* listed = NewShader("listed");
    WriteModel("rvm/box.rvm", Quad(0, 0, 1, 1, 0));
    RenderVertexModelMASTER* box = NewModel("box", "rvm/box.rvm");
    box->SetShadersList("listed;");
    box->OnAllLoaded();
    // Resolving the shader list does not load the model; that waits for the first copy.
    EXPECT_EQ(box->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    RenderVertexModelRESOURCE* copy = TakeCopy(box);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(box->GetLoadState(), RESOURCELOAD_READY);
    ASSERT_NE(box->GetRenderMesh(), nullptr);
    ASSERT_NE(copy->GetMeshCopy(), nullptr);
    EXPECT_EQ(listed->GetRefCount(), 1) << "the listed shader is held while the model lives";
    // The mesh copy has its own transform and state but shares the vertex buffer, so it must not
    // outlive the master's mesh.
    EXPECT_EQ(copy->GetMeshCopy()->m_vertexBuffer, box->GetRenderMesh()->m_vertexBuffer);

    // The copy's transform and state reach its mesh copy each step.
    copy->SetPos(VECTOR3(5, 6, 7));
    copy->SetOpacity(0.5f);
    copy->Activate(true);
    copy->Step();
    // The translation is in row 3 of the matrix, so column 1 holds the y position.
    EXPECT_EQ(copy->GetMeshCopy()->GetWorldMatrix().m_e[3][1], 6.0f);
    EXPECT_FLOAT_EQ(copy->GetMeshCopy()->GetOpacity(), 0.5f);
    EXPECT_TRUE(copy->GetMeshCopy()->IsVisible());
    // The quad spans x from 0 to 1, so moving it by 5 puts this corner, on its low side, at 5.
    EXPECT_EQ(copy->GetMeshCopy()->m_renderBoundingBox.m_corners[2].x, 5.0f) << "the box follows";
    copy->SetZSort(12);
    // Unlike the transform, the z-sort reaches the mesh copy without a step.
    EXPECT_EQ(copy->GetMeshCopy()->GetRenderZ(), 12);

    box->RemoveCopies(true);
    EXPECT_EQ(box->GetRenderMesh(), nullptr);
    EXPECT_EQ(box->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    EXPECT_EQ(listed->GetRefCount(), 0);
}

TEST_F(StaticModelTest, AFailedFileLeavesAReadyModelWithoutMesh)
{
    RenderVertexModelMASTER* missing = NewModel("missing", "rvm/missing.rvm");
    RenderVertexModelRESOURCE* copy = TakeCopy(missing);
    ASSERT_NE(copy, nullptr);
    // READY means that loading has finished, not that there is a mesh. Code that uses the model
    // must test the mesh pointers for null, even in this state.
    EXPECT_EQ(missing->GetLoadState(), RESOURCELOAD_READY);
    EXPECT_EQ(copy->GetMeshCopy(), nullptr);
    copy->Activate(true);
    // Stepping a copy without a mesh logs a message and does nothing worse.
    copy->Step();
    EXPECT_TRUE(Logged("Stepping null rendervertexmodel:rvm/missing.rvm"));
}

TEST_F(StaticModelTest, DependenciesListTheFileAndTheMaterials)
{
    modeltools::MODEL model = Quad(0, 0, 1, 1, 0);
    model.m_materials[0].m_layers.resize(1);
    // The layer names the texture without a folder; the dependency found below carries the model's
    // folder, "rvm/".
    model.m_materials[0].m_layers[0].m_diffuseName = "bark.tpl";
    WriteModel("rvm/tree.rvm", model);
    RenderVertexModelMASTER* tree = NewModel("tree", "rvm/tree.rvm");
    std::map<CMDBASE*, ENTITYDATA*> objects;
    std::set<std::string> files;
    // The materials are known only from the model file, so the search loads it for a while. The
    // first argument is the depth recorded for the object found.
    tree->FindObjectDependencies(3, &objects, &files);
    EXPECT_EQ(files.count("data\\art\\rvm/tree.rvm"), 1u);
    EXPECT_EQ(files.count("data\\art\\rvm/bark.tpl"), 1u) << "the material's own dependencies";
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects.begin()->second->m_depth, 3);
    EXPECT_EQ(tree->GetRenderMesh(), nullptr) << "a model without copies is unloaded again";
    // The search allocates the entries and leaves them to the caller, who must delete them.
    for (auto& entry : objects)
        delete entry.second;
}

TEST_F(StaticModelTest, CopiesSwapTheirMaterials)
{
    WriteModel("rvm/two.rvm", Materials(2));
    RenderVertexModelMASTER* model = NewModel("two", "rvm/two.rvm");
    SHADERMASTER* gold = NewShader("gold");
    RenderVertexModelRESOURCE* copy = TakeCopy(model);
    ASSERT_NE(copy->GetMeshCopy(), nullptr);
    EXPECT_EQ(copy->GetMaterialCount(), 2);
    // The name is made of "rvm/", the model's file name without its extension and the material's
    // own name.
    EXPECT_STREQ(copy->GetMaterialById(1), "rvm/rvm/two/mat1");
    EXPECT_EQ(copy->GetMaterialById(5), nullptr);
    // By name, without regard to case; a name no sub-mesh has changes nothing.
    EXPECT_TRUE(copy->SetMaterial("RVM/RVM/TWO/MAT1", "gold"));
    EXPECT_EQ(copy->GetMeshCopy()->GetSubMesh(1)->m_shader, gold->GetIndexId());
    // The swap touches only the sub-mesh of this copy; the master's mesh keeps its shader, so
    // other copies are not affected.
    EXPECT_EQ(model->GetRenderMesh()->GetSubMesh(1)->m_shader, model->GetMaterialShader(1)) << "the model keeps";
    EXPECT_FALSE(copy->SetMaterial("nothing", "gold"));
    // An unknown shader is refused, and so is an unknown material name; both return false.
    EXPECT_FALSE(copy->SetMaterial(0, "no such shader"));
    EXPECT_TRUE(copy->SetAllMaterials("gold"));
    // Swapping all materials is also remembered as an override, which the reset below has to clear
    // together with the sub-meshes.
    EXPECT_EQ(copy->GetMaterialOverride(), gold->GetIndexId());
    EXPECT_EQ(copy->GetMeshCopy()->GetSubMesh(0)->m_shader, gold->GetIndexId());
    copy->ResetMaterials();
    EXPECT_EQ(copy->GetMeshCopy()->GetSubMesh(0)->m_shader, model->GetMaterialShader(0));
    EXPECT_FALSE(copy->GetMaterialOverride().Valid());
    // After the reset the copy leaves no reference on the shader it borrowed.
    EXPECT_EQ(gold->GetRefCount(), 0);
    // Scripts reach the materials as shader0, shader1.
    EXPECT_EQ(copy->FindObjectInMyContext("shader1"), g_resources->GetMaster(model->GetMaterialShader(1)));
    EXPECT_EQ(copy->FindObjectInMyContext("shader2"), nullptr);
    EXPECT_TRUE(Logged("FindObjectInMyContext> Invalid shader index"));
    // Colours go to the shared shader masters.
    EXPECT_TRUE(copy->SetEmissiveColor(RGBCOLOR(1, 2, 3)));
    EXPECT_EQ(static_cast<SHADERMASTER*>(g_resources->GetMaster(model->GetMaterialShader(0)))->GetEmissiveColor().b,
              3);
}

TEST_F(StaticModelTest, TagsFollowTheCopyThatHandsThemOut)
{
    modeltools::MODEL model = Quad(0, 0, 1, 1, 0);
    modeltools::TAG tag;
    tag.m_name = "tip";
    tag.m_position = VECTOR3(1, 0, 0);
    model.m_tags.push_back(tag);
    WriteModel("rvm/tagged.rvm", model);
    WriteModel("rvm/plain.rvm", Quad(0, 0, 1, 1, 0));
    RenderVertexModelRESOURCE* plain = TakeCopy(NewModel("plain", "rvm/plain.rvm"));
    EXPECT_EQ(plain->GetTag("tip"), nullptr);
    // A model without any tags answers null silently; the message appears only when a model has
    // tags but not the one asked for.
    EXPECT_FALSE(Logged("RenderVertexModelRESOURCE::GetTag - tag tip not found for model:rvm/plain.rvm"));
    RenderVertexModelRESOURCE* copy = TakeCopy(NewModel("tagged", "rvm/tagged.rvm"));
    EXPECT_EQ(copy->GetTag("nope"), nullptr);
    EXPECT_TRUE(Logged("RenderVertexModelRESOURCE::GetTag - tag nope not found for model:rvm/tagged.rvm"));
    // The caller owns the tag it receives and has to delete it.
    RVMTag* handed = copy->GetTag("tip");
    ASSERT_NE(handed, nullptr);
    copy->SetPos(VECTOR3(10, 0, 0));
    copy->SetScale(VECTOR3(2, 2, 2));
    // The position is worked out when it is asked for, not when the tag was handed out: 1 * 2 + 10
    // = 12 with the scale and position set since then.
    VECTOR3 at = handed->GetPos();
    EXPECT_FLOAT_EQ(at.x, 12.0f);
    delete handed;
}

TEST_F(StaticModelTest, VertexQueriesAnswerTheFormatsTheyKnow)
{
    WriteModel("rvm/q.rvm", Quad(0, 0, 1, 1, 0));
    RenderVertexModelMASTER* q = NewModel("q", "rvm/q.rvm");
    TakeCopy(q);
    // Room for ten vertices, with three floats for each position and two for each UV pair.
    float positions[30], uvs[20];
    EXPECT_EQ(q->GetVertexCount(), 4);
    // The second argument is the capacity in vertices, and the result is the number written: 4
    // here, but 2 when there is room for only two.
    EXPECT_EQ(q->FillBufferWithVertexData(positions, 10, uvs), 4);
    // Vertex 2 is the quad's corner at (1, 1), so its x is at index 6 and its v at index 5 of the
    // UVs.
    EXPECT_EQ(positions[3 * 2], 1.0f);
    EXPECT_EQ(uvs[2 * 2 + 1], 1.0f);
    // The UV buffer is optional, but without a position buffer nothing is written and the result
    // is 0.
    EXPECT_EQ(q->FillBufferWithVertexData(positions, 2, nullptr), 2);
    EXPECT_EQ(q->FillBufferWithVertexData(nullptr, 2, nullptr), 0);

    WriteModel("rvm/lm.rvm", Quad(0, 0, 1, 1, 0, RVFLightMapNormalColor));
    RenderVertexModelMASTER* lm = NewModel("lm", "rvm/lm.rvm");
    TakeCopy(lm);
    // The loaded mesh has a different format from the one written to the file, and the vertex
    // query does not handle it: it writes nothing, returns 0 and logs.
    EXPECT_EQ(lm->GetRenderMesh()->GetVertexFormat(), RVFLightMapNormalColorTG);
    EXPECT_EQ(lm->FillBufferWithVertexData(positions, 10, uvs), 0);
    EXPECT_TRUE(Logged("RVFormat not supported"));
}

// Goes through the refusals in the order the command meets them: no actor, no resource in the
// slot, a resource that is no emitter. Only then does a burst succeed.
TEST_F(StaticModelTest, ParticlesComeFromAnEmitterInOneOfTheActorsSlots)
{
    CreateResourceManager(PARTICLEEMITTERMANAGERCreator, g_PARTICLEEMITTERManager, "PARTICLEEMITTER", 0);
    WriteModel("rvm/q.rvm", Quad(0, 0, 1, 1, 0));
    RenderVertexModelRESOURCE* copy = TakeCopy(NewModel("q", "rvm/q.rvm"));
    EXPECT_FALSE(copy->EmmitParticles(0));
    EXPECT_TRUE(Logged("EmmitParticles> RVM must be attached to an actor"));

    g_scene = new SCENE();
    ACTOR* actor = g_scene->CreateActor(SCENE::RegisterActorType("SLOTACTOR", -1, [] { return new ACTOR(); }));
    ASSERT_NE(actor, nullptr);
    // The link to the actor is set by hand, so that the copy looks up its emitter in that actor's
    // slots.
    copy->m_actorId = actor->GetSafeId();
    RESOURCE* emitter = g_PARTICLEEMITTERManager->AddMaster("sparks")->GetUnusedCopy();
    ASSERT_NE(emitter, nullptr);
    actor->m_slotCopies[3] = emitter->GetSafeId();
    // The model's own copy serves as a resource that exists but is not a particle emitter.
    actor->m_slotCopies[4] = copy->GetSafeId();
    // Earlier messages are dropped, so the checks below can be met only by what follows.
    ClearLog();
    // Slots outside the actor's 24 hold nothing.
    for (int slot : {-1, 24, 30})
    {
        EXPECT_FALSE(copy->EmmitParticles(slot)) << slot;
        EXPECT_TRUE(Logged("EmmitParticles> No resources for that index")) << slot;
    }
    EXPECT_FALSE(copy->EmmitParticles(4));
    EXPECT_TRUE(Logged("EmmitParticles> Resource must be a particle emitter"));
    // An active emitter makes one particle at each of the quad's four vertices.
    emitter->Activate(true);
    auto* particles = static_cast<PARTICLEEMITTERRESOURCE*>(emitter);
    EXPECT_TRUE(copy->EmmitParticles(3));
    ASSERT_EQ(particles->GetLiveCount(), 4);
    // Particle 1 sits at vertex 1, whose x is 1, so the particles follow the order of the
    // vertices.
    EXPECT_EQ(particles->GetState(1).m_position.x, 1.0f);

    // Scripts name the slot as the command's one argument; each burst starts the particles anew.
    SCRIPTCALLS scripts;
    EXPECT_TRUE(scripts.Lua("me.EmmitParticles(3)", copy->GetSafeId()).GetBool(false));
    // Still 4 and not 8, because the particles of the earlier burst are replaced.
    EXPECT_EQ(particles->GetLiveCount(), 4);
    EXPECT_TRUE(scripts.Native("my.EmmitParticles 3", copy->GetSafeId()).GetBool(false));
    EXPECT_EQ(particles->GetLiveCount(), 4);
    ClearLog();
    // The fallback is true here, so a false result must come from the command itself. The
    // successful calls above use false for the same reason.
    EXPECT_FALSE(scripts.Lua("me.EmmitParticles(4)", copy->GetSafeId()).GetBool(true));
    EXPECT_TRUE(Logged("EmmitParticles> Resource must be a particle emitter"));
    // TearDown deletes the scene before it releases the copies, so the copy must not keep the id
    // of an actor that is already gone.
    copy->m_actorId = SAFEID::NOTVALID;
}

TEST_F(StaticModelTest, ConsoleNativeModelsEmitFromTheirPositionArray)
{
    CreateResourceManager(PARTICLEEMITTERMANAGERCreator, g_PARTICLEEMITTERManager, "PARTICLEEMITTER", 0);
    WriteModel("rvm/n.rvm", Quad(0, 0, 1, 1, 0, RVFColorLighted3D), modeltools::LAYOUT_WIINATIVE);
    RenderVertexModelMASTER* native = NewModel("n", "rvm/n.rvm");
    RenderVertexModelRESOURCE* copy = TakeCopy(native);
    ASSERT_NE(copy, nullptr);
    // The native layout keeps its data in separate arrays, whose size in bytes must not be taken
    // for a vertex count.
    EXPECT_EQ(native->GetVertexCount(), 4) << "vertices, not the bytes of the GX arrays";
    float positions[3 * 8], uvs[2 * 8];
    // Fatal, because the loop below reads four positions that would otherwise be uninitialized.
    ASSERT_EQ(native->FillBufferWithVertexData(positions, 8, uvs), 4);
    // The corners in the order in which the quad stores them, going round from the origin.
    const float expected[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_EQ(positions[3 * v], expected[v][0]) << v;
        EXPECT_EQ(positions[3 * v + 1], expected[v][1]) << v;
        EXPECT_EQ(positions[3 * v + 2], 0.0f) << v;
    }

    g_scene = new SCENE();
    ACTOR* actor =
        g_scene->CreateActor(SCENE::RegisterActorType("SLOTACTOR", -1, [] { return new ACTOR(); }));
    ASSERT_NE(actor, nullptr);
    copy->m_actorId = actor->GetSafeId();
    RESOURCE* emitter = g_PARTICLEEMITTERManager->AddMaster("sparks")->GetUnusedCopy();
    ASSERT_NE(emitter, nullptr);
    actor->m_slotCopies[2] = emitter->GetSafeId();
    emitter->Activate(true);
    SCRIPTCALLS scripts;
    EXPECT_TRUE(scripts.Lua("me.EmmitParticles(2)", copy->GetSafeId()).GetBool(false));
    EXPECT_EQ(static_cast<PARTICLEEMITTERRESOURCE*>(emitter)->GetLiveCount(), 4);
    // Cut for the same reason as in the test above: the actor goes before the copy.
    copy->m_actorId = SAFEID::NOTVALID;
}

// Tells two boxes apart: the copy's box follows the render transform, while the actor's local box
// keeps the model's own size.
TEST_F(StaticModelTest, CopiesArePlacedByTheirRenderTransformAndTestedWithTheModelsBox)
{
    WriteModel("rvm/wide.rvm", Quad(-3, -1, 3, 1, 0, RVFColorLighted3D), modeltools::LAYOUT_WIINATIVE);
    g_scene = new SCENE();
    ACTOR* actor = g_scene->CreateActor(SCENE::RegisterActorType("BOXACTOR", -1, [] { return new ACTOR(); }));
    ASSERT_NE(actor, nullptr);
    // The master must exist before the actor fills its slot, because the slot refers to it by file
    // name.
    NewModel("wide", "rvm/wide.rvm");
    actor->SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
    actor->SetResources(0, CONSTANTSTRING<char>("RVMP:rvm/wide.rvm"));
    // The main camera is at the origin; the actor 8 away along +z is drawn 2 away, a quarter of its size.
    actor->SetPos(VECTOR3(0, 0, 8));
    // Drawing at 2 an actor that is 8 away scales it by 2 / 8 = 0.25, so it looks the same size
    // from the camera.
    actor->SetForcedCamDist(2.0f);
    actor->OnCreate();
    actor->Activate(true);
    auto* copy = dynamic_cast<RenderVertexModelRESOURCE*>(actor->GetSlotCopy(0));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetMeshCopy(), nullptr);
    for (int step = 0; step < 2; ++step)
        actor->Step(0.1f, 0.1f * static_cast<float>(step + 1));
    // The actor's steps produce the render transform; the copy's own step then carries it to the
    // mesh copy, so this call has to come last.
    copy->Step();

    const MATRIX4& world = copy->GetMeshCopy()->GetWorldMatrix();
    // Row 3, column 2 is the z translation: the forced distance of 2 and not the actor's real 8.
    EXPECT_NEAR(world.m_e[3][2], 2.0f, 1e-5f) << "the render position";
    EXPECT_NEAR(world.m_e[0][0], 0.25f, 1e-5f) << "the render scale";
    // The model's own box (-3..3 by -1..1), placed like the model, not a cube of one unit.
    BOUNDINGBOX box = copy->GetMeshCopy()->m_renderBoundingBox;
    // Brings the axis-aligned limits up to date with the corners before they are read. It works on
    // a local copy, so the mesh copy's box stays as it was.
    box.UpdateAABB();
    // The half width of 3 becomes 3 * 0.25 = 0.75 and the half height of 1 becomes 0.25. The quad
    // is flat, so its z is the render position alone.
    EXPECT_NEAR(box.GetMinCoordsAABB().x, -0.75f, 1e-5f);
    EXPECT_NEAR(box.GetMaxCoordsAABB().x, 0.75f, 1e-5f);
    EXPECT_NEAR(box.GetMaxCoordsAABB().y, 0.25f, 1e-5f);
    EXPECT_NEAR(box.GetMaxCoordsAABB().z, 2.0f, 1e-5f);
    // The actor detects its box from the model: the model's box and the origin.
    BOUNDINGBOX detected = actor->GetLocalBox();
    detected.UpdateAABB();
    // The full width of the model, without the render scale of 0.25, because this box is in the
    // actor's own space.
    EXPECT_NEAR(detected.GetMinCoordsAABB().x, -3.0f, 1e-5f);
    EXPECT_NEAR(detected.GetMaxCoordsAABB().x, 3.0f, 1e-5f);
    EXPECT_NEAR(detected.GetMaxCoordsAABB().y, 1.0f, 1e-5f);
    // The actors are deleted while the scene and the resource managers still exist.
    g_scene->DeleteAllActors();
}
} // namespace
