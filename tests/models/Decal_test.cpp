// Decals: the shader binding of the masters, the quad's geometry and UVs, the flip-book frames on game time,
// the mesh part that follows the z-sort and the override pass flags, and the attribute table and commands.
#include "ModelsFixture.h"

#include <cstdlib>

#include "command/CmdMgr.h"
#include "scripting/ScriptCalls.h"

namespace
{
uint32_t White(int, int)
{
    return 0xFFFFFFu;
}

// Shared setup for the decal tests. A master made with NewMaster is bound by name to the 4 x 2
// "cells" shader unless told otherwise, ActiveDecal takes a copy of it and switches it on, and
// Frames steps that copy and records the frame it shows. Tests that release a copy by hand also
// clear m_copies.
class DecalTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this test the
        // shader would be created on a half-built fixture.
        if (HasFatalFailure())
            return;
        // A 4 x 2 flip-book of eight cells.
        m_shader = NewTexturedShader("cells", 8, 8, White, 4, 2);
    }

    // A null shader skips SetShader altogether, which leaves the name empty for OnLoad or
    // DoCloneAttributes to fill in.
    DECALMASTER* NewMaster(const char* name, const char* shader = "cells")
    {
        DECALMASTER* master = static_cast<DECALMASTER*>(g_DECALManager->AddMaster(name));
        if (shader)
            master->SetShader(CONSTANTSTRING<char>(shader));
        return master;
    }

    // An active copy of the master.
    DECALRESOURCE* ActiveDecal(const char* master)
    {
        DECALRESOURCE* decal = NewDecal(master);
        // EXPECT_NE records the failure but does not stop, hence the null test below it. Callers
        // can receive null and need their own ASSERT before using the result.
        EXPECT_NE(decal, nullptr);
        if (decal)
            decal->Activate(true);
        return decal;
    }

    // The frames of `steps` steps of dt each.
    std::vector<int> Frames(DECALRESOURCE* decal, int steps, float dt)
    {
        std::vector<int> frames;
        for (int i = 0; i < steps; ++i)
        {
            // Each entry is read after its step, so frames[0] is the frame shown by the first step
            // and not the state left by Activate.
            StepFrame(dt);
            frames.push_back(decal->GetDecalOrder());
        }
        return frames;
    }

    SHADERMASTER* m_shader = nullptr;
};

TEST_F(DecalTest, AMasterWithoutAShaderNameTakesTheShaderOfItsOwnName)
{
    DECALMASTER* own = NewMaster("cells", nullptr);
    // The fallback to the master's own name happens in OnLoad: "cells" is both this master's name
    // and the name of an existing shader.
    own->OnLoad();
    EXPECT_STREQ(own->GetShader().S(), "cells");
    EXPECT_EQ(own->GetShaderId(), m_shader->GetSafeId());

    // A shader that can't be found leaves the stored name empty and logs once. The master still
    // hands out copies, but activating one gives it no mesh part and logs a second warning.
    DECALMASTER* missing = NewMaster("nothing", "nosuchshader");
    EXPECT_STREQ(missing->GetShader().S(), "");
    EXPECT_EQ(CountLogged("DECALMASTER::SetShader - Shader nosuchshader not found for master nothing"), 1);
    DECALRESOURCE* decal = ActiveDecal("nothing");
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->GetMeshPart(), nullptr) << "no shader, no mesh part";
    EXPECT_EQ(CountLogged("warning! could not create a mesh resource for decal nothing"), 1);
}

TEST_F(DecalTest, TheFirstCopyHoldsTheShaderAndTheLastOneGivesItBack)
{
    DECALMASTER* master = NewMaster("held");
    // Naming the shader in SetShader takes no reference. The count is still 0 here, and the shader
    // is acquired only once a copy exists.
    EXPECT_EQ(m_shader->GetRefCount(), 0);
    DECALRESOURCE* decal = ActiveDecal("held");
    ASSERT_NE(decal, nullptr);
    EXPECT_TRUE(master->IsShaderAcquired());
    EXPECT_TRUE(master->IsLoadStateReady()) << "ready once its shader loaded";
    StepFrame(0.0f);
    // With no override set, the decal draws in the passes of its shader.
    EXPECT_EQ(decal->GetPassFlags(), m_shader->GetRenderPassesFlags());
    decal->Release();
    m_copies.clear();
    // Release only returns the copy to its master. Removing the copies is what leaves the master
    // with none, after which the shader is no longer held and the load state is back to not
    // queried.
    master->RemoveCopies(true);
    EXPECT_FALSE(master->IsShaderAcquired());
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_NOTQUERIED);
}

TEST_F(DecalTest, TheQuadIsAUnitSquareOfTwoTrianglesWithTheCellsUVs)
{
    NewMaster("quad");
    DECALRESOURCE* decal = ActiveDecal("quad");
    ASSERT_NE(decal, nullptr);
    const RVNonLighted3D* v = decal->GetVertices();
    // The order is (+x, +y), (+x, -y), (-x, +y), (-x, -y); the face indices and the UV checks
    // below depend on it. Halves are exact in a float, so plain equality works.
    const float corners[4][2] = {{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].m_position.x, corners[i][0]) << i;
        EXPECT_EQ(v[i].m_position.y, corners[i][1]) << i;
    }
    // Both triangles share the edge between vertices 1 and 2, and the second lists it as 2, 1 so
    // that the two wind the same way.
    const unsigned short faces[6] = {0, 1, 2, 3, 2, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(g_decalFaces[i], faces[i]);
    // Because the pointer is the same, UVs written into the decal's vertices reach the part
    // without a copy.
    EXPECT_EQ(decal->GetMeshPart()->GetVertices(), v) << "the part draws the decal's own vertices";

    // Cell 5 of the 4 x 2 grid: column 1, row 1.
    decal->SetSpecificValue(5);
    StepFrame(0.0f);
    // The vector holds the cell's left, top, right and bottom. For column 1, row 1 of 4 x 2 cells
    // that is 1/4, 1/2, 2/4 and 2/2.
    const VECTOR4 uv = decal->GetTextureCoords();
    EXPECT_FLOAT_EQ(uv.x, 0.25f);
    EXPECT_FLOAT_EQ(uv.y, 0.5f);
    EXPECT_FLOAT_EQ(uv.z, 0.5f);
    EXPECT_FLOAT_EQ(uv.w, 1.0f);
    // Vertex 1 at x 0.5, y -0.5 gets the cell's left edge and its bottom; vertex 2 at x -0.5, y
    // 0.5 gets the right edge and the top. So u falls as local x grows.
    EXPECT_FLOAT_EQ(v[1].u, 0.25f);
    EXPECT_FLOAT_EQ(v[1].v, 1.0f);
    EXPECT_FLOAT_EQ(v[2].u, 0.5f);
    EXPECT_FLOAT_EQ(v[2].v, 0.5f);
}

TEST_F(DecalTest, TheFlipModeMirrorsTheCellsRectangle)
{
    // Cell 0: u 0 to 0.25, v 0 to 0.5.
    struct CASE
    {
        const char* flip;
        VECTOR4 uv;
    };
    // Flipping swaps the ends of a range and leaves the cell alone: horizontal swaps x with z (u
    // runs 0.25 to 0), vertical swaps y with w (v runs 0.5 to 0), and both does the two together.
    const CASE cases[] = {{"None", {0.0f, 0.0f, 0.25f, 0.5f}},
                          {"Horizontal", {0.25f, 0.0f, 0.0f, 0.5f}},
                          {"Vertical", {0.0f, 0.5f, 0.25f, 0.0f}},
                          {"both", {0.25f, 0.5f, 0.0f, 0.0f}}};
    for (const CASE& c : cases)
    {
        DECALMASTER* master = NewMaster(c.flip);
        // The mode is set as text through the attribute row rather than with SetFlip, so each word
        // has to be parsed correctly before the mirroring can match. The same word also names the
        // master.
        ATTINFO* row = master->LocateAttributePtr("Flip", master->GetCmdType());
        ASSERT_NE(row, nullptr);
        master->SetAttribute(row, 0, c.flip, 0);
        DECALRESOURCE* decal = ActiveDecal(c.flip);
        StepFrame(0.0f);
        const VECTOR4 uv = decal->GetTextureCoords();
        EXPECT_FLOAT_EQ(uv.x, c.uv.x) << c.flip;
        EXPECT_FLOAT_EQ(uv.y, c.uv.y) << c.flip;
        EXPECT_FLOAT_EQ(uv.z, c.uv.z) << c.flip;
        EXPECT_FLOAT_EQ(uv.w, c.uv.w) << c.flip;
    }
}

TEST_F(DecalTest, FlipBooksPlayTheirFramesOnGameTime)
{
    struct CASE
    {
        const char* name;
        int start, last;
        bool loop, fwbk;
        std::vector<int> frames;
    };
    // AnimLen 1, steps of a quarter second: each frame of a four-frame pass shows for one step.
    const CASE cases[] = {
        {"once", 2, 5, false, false, {2, 3, 4, 5, 5, 5, 5}},
        {"loop", 2, 5, true, false, {2, 3, 4, 5, 5, 3, 4, 5, 5}},
        {"fwbk", 2, 5, false, true, {2, 3, 4, 5, 5, 4, 3, 2, 2, 2}},
        {"fwbkloop", 2, 5, true, true, {2, 3, 4, 5, 5, 4, 3, 2, 2, 3}},
        {"down", 5, 2, false, false, {5, 4, 3, 2, 2, 2}},
    };
    // Frames 2 to 5 over one second last 0.25 s each, so times 0, 0.25, 0.5 and 0.75 show 2, 3, 4
    // and 5. Time 1.0 still shows 5, the end of the pass. Looping, 1.25 is 0.25 into the next pass
    // and shows 3, so 2 does not reappear; going back, 1.25 shows 4 and 2.0 shows 2.
    for (const CASE& c : cases)
    {
        DECALMASTER* master = NewMaster(c.name);
        master->SetAnimLen(1.0f);
        master->SetStartFrame(c.start);
        master->SetLastFrame(c.last);
        master->SetLoop(c.loop);
        master->SetFwBk(c.fwbk);
        // The length of the expected list sets the number of steps, so adding an entry to a case
        // makes it run longer.
        DECALRESOURCE* decal = ActiveDecal(c.name);
        // The first steps of each case start at animation time 0 (the first decals keep stepping).
        EXPECT_EQ(Frames(decal, static_cast<int>(c.frames.size()), 0.25f), c.frames) << c.name;
        decal->Activate(false);
    }
}

TEST_F(DecalTest, APausedGameHoldsTheFlipBookAndAForcedFrameWins)
{
    DECALMASTER* master = NewMaster("held");
    master->SetAnimLen(1.0f);
    master->SetLastFrame(3);
    DECALRESOURCE* decal = ActiveDecal("held");
    EXPECT_EQ(Frames(decal, 3, 0.0f), (std::vector<int>{0, 0, 0}));
    // The first quarter-second step still shows 0, because a step's own time counts only from the
    // following step; the second one shows 1.
    EXPECT_EQ(Frames(decal, 2, 0.25f), (std::vector<int>{0, 1}));
    // A forced frame wins over the animation however much time passes. The default of -1 means
    // that none is forced.
    master->SetDecalOrderForced(3);
    EXPECT_EQ(Frames(decal, 2, 0.25f), (std::vector<int>{3, 3}));
}

TEST_F(DecalTest, ARandomStartFrameOffsetWrapsPastTheLastFrame)
{
    DECALMASTER* master = NewMaster("random");
    master->SetAnimLen(1.0f);
    master->SetLastFrame(7);
    master->SetRandomStartFrame(true);
    // The runtime's draw (0 to 32767) / 32768 x 8, with the generator seeded as the test does.
    std::srand(7);
    // The quotient lies in [0, 1), so the offset is 0 to 7 and never 8; a draw of 16384, for
    // example, gives 4.
    const int offset = static_cast<int>((std::rand() & 0x7FFF) / 32768.0 * 8);
    // Seeding again makes the decal's own draw repeat the number just computed. Another call to
    // rand between this line and the decal's draw would break the match.
    std::srand(7);
    DECALRESOURCE* decal = ActiveDecal("random");
    ASSERT_EQ(decal->GetFlipBook().m_randomFrameOffset, offset);
    std::vector<int> expected;
    // Steps of 1/8 s advance one frame each. With an offset of 5 the list would be 5, 6, 7, 0, 1,
    // 2, 3, 4.
    for (int k = 0; k < 8; ++k)
        expected.push_back((k + offset) % 8);
    EXPECT_EQ(Frames(decal, 8, 0.125f), expected);
}

TEST_F(DecalTest, TheZSortOfAnActiveDecalPicksItsMeshMaster)
{
    NewMaster("moving");
    DECALRESOURCE* decal = ActiveDecal("moving");
    ASSERT_NE(decal->GetMeshPart(), nullptr);
    const char* before = decal->GetMeshPart()->GetMaster()->GetName().S();
    // The mesh master's name carries the shader, the z-sort and the pass flags. Changing the
    // z-sort to 12 therefore moves the decal to a part of another master, and part pointers taken
    // earlier should not be kept.
    EXPECT_STREQ(before, "cells_0_1___d");
    decal->SetZSort(12);
    ASSERT_NE(decal->GetMeshPart(), nullptr);
    EXPECT_STREQ(decal->GetMeshPart()->GetMaster()->GetName().S(), "cells_12_1___d");

    // An inactive decal only records it.
    decal->Activate(false);
    // Deactivating gives up the part, so a z-sort set now has nothing to move and is just stored.
    EXPECT_EQ(decal->GetMeshPart(), nullptr);
    decal->SetZSort(3);
    EXPECT_EQ(decal->GetMeshPart(), nullptr);
    EXPECT_EQ(decal->GetZSort(), 3);
}

TEST_F(DecalTest, OverridePassFlagsMoveThePartAndReleaseResetsThem)
{
    NewMaster("gui");
    DECALRESOURCE* decal = ActiveDecal("gui");
    MESHRESOURCE* part = decal->GetMeshPart();
    // Zero is the value of a decal without an override. Setting it again must not rebuild the
    // part, which the unchanged pointer shows.
    decal->SetOverrideRenderPasses(0);
    EXPECT_EQ(decal->GetMeshPart(), part) << "the same value changes nothing";
    decal->SetOverrideRenderPasses(4);
    ASSERT_NE(decal->GetMeshPart(), nullptr);
    // The override of 4 takes the place of the shader's flags in the name, where 1 stood before.
    EXPECT_STREQ(decal->GetMeshPart()->GetMaster()->GetName().S(), "cells_0_4___d");
    decal->Release();
    m_copies.clear();
    // The override is cleared on release, so whoever takes this copy next does not inherit it.
    EXPECT_EQ(decal->GetOverrideRenderPasses(), 0);
    EXPECT_EQ(decal->GetMeshPart(), nullptr);
}

TEST_F(DecalTest, AShaderChangeMovesTheCopiesInUseAndKeepsTheirColour)
{
    NewTexturedShader("other", 2, 2, White);
    DECALMASTER* master = NewMaster("switching");
    DECALRESOURCE* decal = ActiveDecal("switching");
    decal->SetColor(RGBCOLOR(10, 20, 30));
    EXPECT_EQ(decal->GetMeshPart()->GetColor().g, 20);
    master->SetShader(CONSTANTSTRING<char>("other"));
    ASSERT_NE(decal->GetMeshPart(), nullptr);
    EXPECT_STREQ(decal->GetMeshPart()->GetMaster()->GetName().S(), "other_0_1___d");
    EXPECT_EQ(decal->GetMeshPart()->GetColor().b, 30);
    // No frame is numbered -1, so the next step sees a new frame even if the number itself has not
    // changed.
    EXPECT_EQ(decal->GetLastDecalOrder(), -1) << "the next step applies the new shader's UVs";
    EXPECT_TRUE(master->IsShaderAcquired()) << "the reference moved to the new shader";
}

TEST_F(DecalTest, TheCommandsReadTypedAndNativeArguments)
{
    NewMaster("cmd");
    DECALRESOURCE* decal = ActiveDecal("cmd");
    SCRIPTCALLS scripts;
    const SAFEID me = decal->GetSafeId();
    EXPECT_TRUE(scripts.Lua("me.SetScreenPos(CreateV2(0.25, 0.75))", me).GetBool(false));
    EXPECT_TRUE(scripts.Lua("me.SetScale(CreateV2(0.25, 0.75))", me).GetBool(false));
    // Setting a screen position is what switches the decal to screen mode; SetPos further down
    // switches it back.
    EXPECT_TRUE(decal->IsScreenMode());
    EXPECT_FLOAT_EQ(decal->GetScreenPosition().y, 0.75f);
    EXPECT_FLOAT_EQ(decal->GetScale().x, 0.25f);
    // The command's vector has only x and y, and z comes out as 1.
    EXPECT_FLOAT_EQ(decal->GetScale().z, 1.0f);
    EXPECT_FLOAT_EQ(scripts.Lua("me.GetScreenPos()", me).GetV2(VECTOR2::ZERO).x, 0.25f);
    EXPECT_FLOAT_EQ(scripts.Lua("me.GetScale()", me).GetV2(VECTOR2::ZERO).y, 0.75f);
    // A typed argument of another type counts as (0, 0).
    EXPECT_TRUE(scripts.Lua("me.SetScreenPos(2)", me).GetBool(false));
    EXPECT_FLOAT_EQ(decal->GetScreenPosition().x, 0.0f);
    EXPECT_TRUE(scripts.Lua("me.SetRotation(90)", me).GetBool(false));
    EXPECT_NEAR(scripts.Lua("me.GetRotation()", me).GetFloat(0.0f), 90.0f, 1e-3f);
    // The native language reads a vector written as numbers in one argument.
    EXPECT_TRUE(scripts.Native("my.SetScreenPos '0.5 0.125'", me).GetBool(false));
    EXPECT_FLOAT_EQ(decal->GetScreenPosition().y, 0.125f);
    EXPECT_TRUE(scripts.Native("my.SetRotation 45", me).GetBool(false));
    EXPECT_NEAR(scripts.Lua("me.GetRotation()", me).GetFloat(0.0f), 45.0f, 1e-3f);
    // Leaving screen mode.
    decal->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(decal->IsScreenMode());
    // The context name "shader".
    EXPECT_EQ(decal->FindObjectInMyContext("SHADER"), m_shader);
    EXPECT_EQ(decal->FindObjectInMyContext("other"), nullptr);
    EXPECT_EQ(CountLogged("Could not find:other"), 1);
}

TEST_F(DecalTest, TheMastersAttributesHaveTheirDefaultsAndClone)
{
    DECALMASTER* master = NewMaster("source");
    EXPECT_TRUE(master->GetAlwaysLookCamera());
    EXPECT_EQ(master->GetDecalOrderForced(), -1);
    EXPECT_TRUE(master->GetLocalRotation().IsZero());
    int rows = 0;
    // The table ends at the row with a null name. Adding or removing an attribute changes the
    // count of 14 below.
    for (ATTINFO* row = DECALMASTER::_ATT_DECALMASTER; row->m_name; ++row)
        ++rows;
    EXPECT_EQ(rows, 14);
    master->SetAnimLen(2.5f);
    master->SetNeverRotate(true);
    master->SetFlip(FLIPMODE_BOTH);
    // Made without a shader, so the "cells" found after cloning can only have come from the
    // source.
    DECALMASTER* copy = NewMaster("copy", nullptr);
    EXPECT_TRUE(copy->DoCloneAttributes(master));
    EXPECT_STREQ(copy->GetShader().S(), "cells");
    EXPECT_FLOAT_EQ(copy->GetAnimLen(), 2.5f);
    EXPECT_TRUE(copy->GetNeverRotate());
    EXPECT_EQ(copy->GetFlip(), FLIPMODE_BOTH);
    // A master of another kind is refused as a source.
    EXPECT_FALSE(copy->DoCloneAttributes(m_shader));
}
} // namespace
