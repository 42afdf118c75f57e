// The library's boned-model copy: skinning of a known pose worked out by hand, bone tags following their bone,
// playbacks refused without a trace, the timeline events reaching the scripts, root motion summed per copy and
// read once, shader variations, the influence check at load, commands through the interpreters.
#include "CalResourceFixture.h"

#include "animation/MCRope.h"

// The pose: bone 0 translated to (0, 0, 2), bone 1 to (1, 3, 0) from bone 0, no rotation. Bone space: bone 0
// moves its vertices by (0, 0, 2), bone 1 by (-1, 0, 0) + (1, 3, 2) = (0, 3, 2). In the engine's axes
// (x, y, z) -> (-x, z, -y):
//   vertex 0 (1, 0, 0): 0.25 (1, 0, 2) + 0.75 (1, 3, 2) = (1, 2.25, 2) -> (-1, 2, -2.25);
//   vertex 1 (0, 1, 0): (0, 4, 2) -> (0, 2, -4);   vertex 2 (0, 0, 2) on bone 0: (0, 0, 4) -> (0, 4, 0);
//   normals (0, 0, 1) -> (0, 1, 0).
TEST_F(CalResourceTest, SkinningPlacesVerticesByTheirBonesWeights)
{
    BONEDMODELCALRESOURCE* man = NewMan();
    ASSERT_NE(man, nullptr);
    ASSERT_NE(man->GetCalModel(), nullptr);
    EXPECT_EQ(man->GetBoneCount(), 2);
    EXPECT_GE(man->PlayAnimation("pose", true, 1.0f, 0.0f, 0), 0);
    StepBy(man, 0.1f);
    ExpectNearVector(Skinned(man, 0), VECTOR3(-1, 2, -2.25f));
    ExpectNearVector(Skinned(man, 1), VECTOR3(0, 2, -4));
    ExpectNearVector(Skinned(man, 2), VECTOR3(0, 4, 0));
    ExpectNearVector(Skinned(man, 0, true), VECTOR3(0, 1, 0));

    // Bone 1 lifted to (1, 5, 0): vertex 1 follows it, 2 up in the file's y, 2 down the engine's z.
    EXPECT_GE(man->PlayAnimation("lift", true, 1.0f, 0.0f, 0), 0);
    StepBy(man, 0.1f);
    ExpectNearVector(Skinned(man, 1), VECTOR3(0, 2, -6));
    ExpectNearVector(Skinned(man, 0), VECTOR3(-1, 2, -3.75f));
}

TEST_F(CalResourceTest, ABoneTagFollowsItsBoneAndTheCopy)
{
    BONEDMODELCALRESOURCE* man = NewMan(VECTOR3(10, 0, 0));
    ASSERT_NE(man, nullptr);
    man->PlayAnimation("pose", true, 1.0f, 0.0f, 0);
    StepBy(man, 0.1f);
    ATTACHABLETAG* hand = man->GetTag("bone1");
    ASSERT_NE(hand, nullptr);
    // Bone 1 at (1, 3, 2) in the file's axes is (-1, 2, -3) in the engine's, from the copy at (10, 0, 0).
    ExpectNearVector(hand->GetPos(), VECTOR3(9, 2, -3));
    man->PlayAnimation("lift", true, 1.0f, 0.0f, 0);
    StepBy(man, 0.1f);
    ExpectNearVector(hand->GetPos(), VECTOR3(9, 2, -5));
    man->SetPos(VECTOR3(0, 1, 0));
    ExpectNearVector(hand->GetPos(), VECTOR3(-1, 3, -5));
    const QUATERNION ang = hand->GetAng();
    EXPECT_NEAR(ang.w * ang.w, 1.0f, 1e-5f);
    delete hand;

    EXPECT_EQ(man->GetTag("tail"), nullptr);
    EXPECT_TRUE(LoggedPart("Error - tag not tail found for model:"));
    // The bone queries' own convention is (-x, y, z).
    ExpectNearVector(man->GetBoneTranslationAbsolute(1), VECTOR3(-1, 5, 2));
    EXPECT_EQ(man->GetBoneFather(1), 0);
    EXPECT_EQ(man->GetBoneFather(0), -1);
    EXPECT_STREQ(man->GetBoneName(1), "bone1");
    EXPECT_EQ(man->GetBoneIdx("bone1"), 1);

    // A model riding the hand follows the bone: its step steps the man first, then takes the tag's place.
    BONEDMODELCALRESOURCE* rider = NewMan();
    ASSERT_NE(rider, nullptr);
    rider->AttachToTag(man, "bone1");
    ASSERT_TRUE(rider->HasTag());
    man->PlayAnimation("pose", true, 1.0f, 0.0f, 0);
    m_kernel.m_gameDt = 0.1f;
    m_kernel.m_gameTime += 0.1f;
    rider->Step();
    // Bone 1 of the pose at (-1, 2, -3) in the engine's axes, from the man at (0, 1, 0).
    ExpectNearVector(rider->GetPos(), VECTOR3(-1, 3, -3));
    rider->AttachToTag(nullptr, nullptr);
}

TEST_F(CalResourceTest, RefusedPlaybacksLeaveNoTrackAndNoCallbackSwitch)
{
    BONEDMODELCALRESOURCE* man = NewMan();
    ASSERT_NE(man, nullptr);
    const size_t tracks = man->m_tracks.size();
    EXPECT_EQ(man->PlayAnimation(17, false, 1.0f, 0.0f, 0), -1);
    EXPECT_TRUE(LoggedPart("Animation with id:17 not found"));
    EXPECT_EQ(man->PlayAnimation("run", false, 1.0f, 0.0f, 0), -1);
    EXPECT_TRUE(LoggedPart("animation 'run' not found for boned model"));
    EXPECT_EQ(man->BlendAnimation("Wave", 0.5f, false, 1.0f, 0.0f, 0), -1);
    EXPECT_EQ(man->m_tracks.size(), tracks);
    EXPECT_EQ(Events(), "");

    const int playback = man->PlayAnimation("wave", false, 1.0f, 0.0f, 0);
    ASSERT_GE(playback, 0);
    EXPECT_EQ(man->m_tracks.size(), tracks + 1);
    EXPECT_TRUE(g_BONEDMODELManager->HasAnimationCallbacks(playback));
}

TEST_F(CalResourceTest, TimelineEventsReachTheScriptsInOrder)
{
    BONEDMODELCALRESOURCE* man = NewMan();
    ASSERT_NE(man, nullptr);
    const int playback = man->PlayAnimation("wave", false, 1.0f, 0.0f, 0);
    ASSERT_GE(playback, 0);
    EXPECT_EQ(Events(), "start ");
    for (int i = 0; i < 4; ++i)
        StepBy(man, 0.2f);
    EXPECT_EQ(Events(), "start half ");
    for (int i = 0; i < 4; ++i)
        StepBy(man, 0.2f);
    // The action played once and ended once; its track and switch are gone.
    EXPECT_EQ(Events(), "start half end ");
    EXPECT_FALSE(g_BONEDMODELManager->HasAnimationCallbacks(playback));
    EXPECT_EQ(man->GetCurrentAnimation(), -1);

    // A new playback ends the one before (its end callbacks) before it starts.
    SCRIPTCALLS::RunLua("events = ''");
    man->PlayAnimation("wave", false, 1.0f, 0.0f, 0);
    man->PlayAnimation("wave", true, 1.0f, 0.0f, 0);
    EXPECT_EQ(Events(), "start end start ");

    // Switched off through the root command, a playback runs no callback.
    SCRIPTCALLS::RunLua("events = ''");
    const int quiet = man->PlayAnimation("wave", false, 1.0f, 0.0f, 0);
    ASSERT_TRUE(SCRIPTCALLS::RunLua("resources.IgnoreAnimationCallbacks(" + std::to_string(quiet) + ")"));
    for (int i = 0; i < 6; ++i)
        StepBy(man, 0.2f);
    EXPECT_EQ(Events(), "end start ");

    // A paused copy keeps its pose and fires nothing.
    SCRIPTCALLS::RunLua("events = ''");
    man->PlayAnimation("wave", false, 1.0f, 0.0f, 0);
    man->PauseAnimation(true);
    for (int i = 0; i < 8; ++i)
        StepBy(man, 0.2f);
    EXPECT_EQ(Events(), "start ");
}

// walk's root motion: 4 along the file's y over its 2 s, so (0, 0, -2) a second in the engine's axes.
TEST_F(CalResourceTest, RootMotionIsSummedPerCopyUntilRead)
{
    BONEDMODELCALRESOURCE* man = NewMan();
    BONEDMODELCALRESOURCE* other = NewMan();
    ASSERT_NE(man, nullptr);
    ASSERT_NE(other, nullptr);
    man->PlayAnimation("walk", true, 1.0f, 0.0f, 0);
    other->PlayAnimation("pose", true, 1.0f, 0.0f, 0);
    for (int i = 0; i < 2; ++i)
    {
        m_kernel.m_gameDt = 0.25f;
        m_kernel.m_gameTime += 0.25f;
        man->Step();
        other->Step();
    }
    ExpectNearVector(man->GetTranslationDelta(), VECTOR3(0, 0, -1));
    ExpectNearVector(man->GetTranslationDelta(), VECTOR3(0, 0, 0));
    ExpectNearVector(other->GetTranslationDelta(), VECTOR3(0, 0, 0));
    // A copy steps once per tick of its clock.
    man->Step();
    ExpectNearVector(man->GetTranslationDelta(), VECTOR3(0, 0, 0));
    // Deactivation clears what was summed.
    StepBy(man, 0.25f);
    man->Activate(false);
    ExpectNearVector(man->GetTranslationDelta(), VECTOR3(0, 0, 0));
}

TEST_F(CalResourceTest, ShaderVariationsReplaceMaterialsByName)
{
    SHADERMASTER* red = NewShader("red");
    ASSERT_NE(red, nullptr);
    Master()->SetShaderVariations(0, "default=red;");
    Master()->SetShaderVariations(1, "default=red");
    Master()->SetShaderVariations(2, "nothing=red;");
    BONEDMODELCALRESOURCE* man = NewMan();
    ASSERT_NE(man, nullptr);
    man->UseShaderVariation(0);
    EXPECT_EQ(man->GetShaderOverrideId(0), red->GetSafeId());
    man->UseShaderVariation(-1);
    EXPECT_FALSE(man->GetShaderOverrideId(0).Valid());
    man->UseShaderVariation(1);
    EXPECT_FALSE(man->GetShaderOverrideId(0).Valid());
    EXPECT_TRUE(LoggedPart("Shader replacement string is not well formed!!"));
    man->UseShaderVariation(2);
    EXPECT_TRUE(LoggedPart("Shader replacement failed for pair nothing -> red"));
    man->UseShaderVariation(3);
    EXPECT_TRUE(LoggedPart("UseShaderVariation(): Incorrect variation index"));
    EXPECT_TRUE(SCRIPTCALLS::LuaCommand(man, "ChangeMaterial", {Text("DEFAULT"), Text("red")})
                    .GetBool(false));
    EXPECT_EQ(man->GetShaderOverrideId(0), red->GetSafeId());
    EXPECT_FALSE(man->SetMaterial(0, "blue"));
}

TEST_F(CalResourceTest, AMeshWhoseInfluencesNameMissingBonesBuildsNoInstance)
{
    WriteMan(ManMesh(7.0f));
    BONEDMODELCALRESOURCE* man = NewMan();
    ASSERT_NE(man, nullptr);
    EXPECT_EQ(man->GetCalModel(), nullptr);
    EXPECT_TRUE(LoggedPart("the mesh's influences name bones the skeleton lacks"));
    EXPECT_EQ(man->PlayAnimation("pose", true, 1.0f, 0.0f, 0), -1);
    EXPECT_TRUE(LoggedPart("PlayAnimation- null Model"));
    StepBy(man, 0.1f);
}

TEST_F(CalResourceTest, CommandsThroughTheInterpretersDriveTheCopy)
{
    BONEDMODELCALRESOURCE* man = NewMan();
    ASSERT_NE(man, nullptr);
    EXPECT_TRUE(SCRIPTCALLS::LuaCommand(man, "PlayAnimation", {Text("wave"), BoolResult(false)})
                    .GetBool(false));
    EXPECT_EQ(Events(), "start ");
    EXPECT_EQ(man->GetCurrentAnimation(), Master()->GetAnimationId("wave"));
    EXPECT_TRUE(SCRIPTCALLS::Native("my.BlendAnimation pose 0.5 1", man->GetSafeId()).GetBool(false));
    EXPECT_EQ(man->GetCurrentAnimation(), Master()->GetAnimationId("pose"));

    EXPECT_TRUE(SCRIPTCALLS::LuaCommand(man, "SetMotionController", {Text("MCRope")}).GetBool(false));
    auto* rope = dynamic_cast<MCRope*>(man->GetMotionController());
    ASSERT_NE(rope, nullptr);
    StepBy(man, 0.1f);
    EXPECT_EQ(rope->GetBoneCount(), 2);
    EXPECT_EQ(rope->GetBoneMatrixCount(), 2);
    EXPECT_TRUE(SCRIPTCALLS::LuaCommand(man, "RemoveMotionController", {}).GetBool(false));
    EXPECT_EQ(man->GetMotionController(), nullptr);
}

TEST_F(CalResourceTest, TheTemplateBuildsWithItsFirstCopyAndReleasesAfterItsLast)
{
    SHADERMASTER* red = NewShader("red");
    NewShader("blue");
    Master()->SetShadersList("red;blue");
    Master()->OnAllLoaded();
    // Text after the last ';' names no shader.
    ASSERT_EQ(Master()->GetShaderList().size(), 1u);
    EXPECT_EQ(Master()->GetShaderList()[0], red->GetSafeId());

    BONEDMODELCALRESOURCE* man = NewMan();
    ASSERT_NE(man, nullptr);
    EXPECT_TRUE(Master()->IsBuilt());
    EXPECT_EQ(Master()->GetAnimsCount(), 4);
    EXPECT_EQ(Master()->GetAnimationId("walk"), 2);
    EXPECT_EQ(Master()->GetBoneCount(), 2);
    // No material list: material 0 draws with "default".
    EXPECT_EQ(Master()->GetShadersCount(), 1);
    EXPECT_TRUE(CalResourcesPool->GetEntryCount() > 0);

    m_copies.clear();
    man->Release();
    Master()->RemoveCopies(true);
    EXPECT_FALSE(Master()->IsBuilt());
    EXPECT_EQ(CalResourcesPool->GetEntryCount(), 0);
    EXPECT_EQ(Master()->GetLoadState(), RESOURCELOAD_NOTQUERIED);
}

TEST_F(CalResourceTest, AFailedBuildLeavesCopiesWithoutAModel)
{
    Write("data/art/man/man.cfg", "skeleton = missing.csf\nmesh = man.cmf\n");
    BONEDMODELCALRESOURCE* man = NewMan();
    ASSERT_NE(man, nullptr);
    EXPECT_FALSE(Master()->IsBuilt());
    EXPECT_EQ(man->GetCalModel(), nullptr);
    EXPECT_TRUE(LoggedPart("resources not built"));
    EXPECT_EQ(man->GetTag("bone1"), nullptr);
    EXPECT_EQ(man->GetBoneCount(), 0);
    EXPECT_EQ(CalResourcesPool->GetEntryCount(), 0);
    StepBy(man, 0.1f);
    man->Render();
}

// With the rope set the copy is drawn with the controller's (identity) world matrix: its skin is placed in the
// world by the copy's own transformation, and the bone that no animation has a track for (bone 1 here; "hold"
// has one for bone 0 only, lifting it to (0, 0, 2)) moves as the rope moved it. The rope's first step of
// 0.1 s: no stretch, no push, gravity only, so bone 1 drops by 98.8 x 0.1 x 0.1 = 0.988 along y.
TEST_F(CalResourceTest, UnderARopeTheBonesNoAnimationMovesHangOnTheRope)
{
    Write("data/art/man/hold.caf", AnimationFile(1000, 0, {}, 1.0f, {{{0, 0, 0, 2}, {1, 0, 0, 2}}}));
    Write("data/art/man/man.cfg", "skeleton = man.csf\nmesh = man.cmf\nanimation = hold:hold.caf\n");
    BONEDMODELCALRESOURCE* man = NewMan(VECTOR3(10, 20, 30));
    ASSERT_NE(man, nullptr);
    ASSERT_NE(man->GetCalModel(), nullptr);
    ASSERT_GE(man->PlayAnimation("hold", true, 1.0f, 0.0f, 0), 0);
    StepBy(man, 0.1f);
    // Without a controller: model space. Vertex 1 (bone 1, at (1, 0, 2) in the file) is the file's (0, 1, 2),
    // the engine's (0, 2, -1); vertex 2 (bone 0) the file's (0, 0, 4).
    ExpectNearVector(Skinned(man, 1), VECTOR3(0, 2, -1));
    ExpectNearVector(Skinned(man, 2), VECTOR3(0, 4, 0));

    ASSERT_TRUE(SCRIPTCALLS::LuaCommand(man, "SetMotionController", {Text("MCRope")}).GetBool(false));
    StepBy(man, 0.1f);
    ExpectNearVector(Skinned(man, 2), VECTOR3(10, 24, 30));
    ExpectNearVector(Skinned(man, 1), VECTOR3(10, 22 - 0.988f, 29));
}
