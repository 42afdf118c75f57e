// The visibility partitions: single node, octree and quadtree placement, counts and the visible marks.
#include <gtest/gtest.h>

#include "scene/PVSOctree.h"
#include "scene/PVSQuadtree.h"
#include "scene/SceneFixture.h"
#include "scene/ScenePVS.h"
#include "scripting/ScriptCalls.h"

class PVSTest : public SceneFixture
{
protected:
    // An actor outside any partition until the test adds it, with a box of half size `half`.
    ACTOR* Member(const char* name, const VECTOR3& position, float half = 1.0f)
    {
        ACTOR* actor = MakeActor(name, position, ACTIVATIONOPTION_MANUALLY, DEACTIVATIONOPTION_MANUALLY);
        GiveManualBox(actor, VECTOR3(-half, -half, -half), VECTOR3(half, half, half));
        return actor;
    }
    bool Seen(ACTOR* actor) const { return (Flags(actor) & SCENE::ACTORFLAG_SEEN) != 0; }
    void ClearSeen(ACTOR* actor)
    {
        g_scene->SetCachedActorFlag(actor->GetSafeId(), SCENE::ACTORFLAG_SEEN, 0);
    }
};

TEST_F(PVSTest, OneNodeListsMembersAndMarksWhatTheFrustumSees)
{
    ACTOR* ahead = Member("ahead", VECTOR3(0.0f, 0.0f, 10.0f));
    ACTOR* behind = Member("behind", VECTOR3(0.0f, 0.0f, -10.0f));
    g_scene->PVSAddMember(ahead);
    g_scene->PVSAddMember(behind);
    ASSERT_EQ(g_scene->GetPartitionType(), PARTITION_ONENODE);
    PVSOneNode* node = static_cast<PVSOneNode*>(g_scene->GetOneNode());
    EXPECT_EQ(node->GetMemberCount(), 2);
    EXPECT_EQ(node->GetFirstMember(), behind);
    node->UpdatePVS(&MainCamera()->GetFrustum());
    EXPECT_TRUE(Seen(ahead));
    EXPECT_FALSE(Seen(behind));

    g_scene->PVSRemoveMember(behind);
    EXPECT_EQ(behind->m_pvsNode, nullptr);
    EXPECT_EQ(node->GetFirstMember(), ahead);
    EXPECT_EQ(ahead->m_pvsPrev, nullptr);
    // A member whose handle is not an actor's is walked but never marked.
    ACTOR stray;
    GiveManualBox(&stray, VECTOR3(-1.0f, -1.0f, -1.0f), VECTOR3(1.0f, 1.0f, 1.0f));
    stray.SetPos(VECTOR3(0.0f, 0.0f, 10.0f));
    node->AddMember(&stray);
    node->UpdatePVS(&MainCamera()->GetFrustum());
    EXPECT_EQ(g_scene->GetCachedActorFlag(stray.GetSafeId()), 0);
    node->RemoveMember(&stray);
    g_scene->DeleteAllActors();
    EXPECT_EQ(node->GetMemberCount(), 0);
}

TEST_F(PVSTest, OctreeSplitsOnDemandAndKeepsLargeActorsHigh)
{
    g_scene->PVSCreate("octree", "(-100,-100,-100) (100,100,100) 2");
    PVSOctree* tree = g_scene->GetOctree();
    ASSERT_NE(tree, nullptr);
    ACTOR* small = Member("small", VECTOR3(-75.0f, 75.0f, 75.0f));
    ACTOR* large = Member("large", VECTOR3(50.0f, 50.0f, 50.0f), 60.0f);
    ACTOR* outside = Member("outside", VECTOR3(500.0f, 0.0f, 0.0f));
    g_scene->PVSAddMember(small);
    g_scene->PVSAddMember(large);
    g_scene->PVSAddMember(outside);
    EXPECT_TRUE(Logged("OCTREE IS NOT WORKING OK!!!!!!!!!!!!!!!!!!!!  SEE QUADTREE TO UPDATE OCTREE"));
    PVSOctreeNode* root = tree->GetRoot();
    ASSERT_TRUE(root->IsSplit());
    // (-75, 75, 75) is x lo, y hi, z hi of the root (child 0) and again of child 0 (centre (-50, 50, 50)).
    PVSOctreeNode* child = root->GetChild(0);
    ASSERT_TRUE(child->IsSplit());
    EXPECT_EQ(small->m_pvsNode, child->GetChild(0));
    EXPECT_FALSE(root->GetChild(1)->IsSplit());
    EXPECT_EQ(large->m_pvsNode, root);
    EXPECT_EQ(outside->m_pvsNode, root);

    // The root is tested member by member; an actor behind the camera is not marked.
    MainCamera()->SetPos(VECTOR3(0.0f, 0.0f, -200.0f));
    tree->UpdatePVS(&MainCamera()->GetFrustum());
    EXPECT_TRUE(Seen(small));
    EXPECT_TRUE(Seen(large));
    EXPECT_FALSE(Seen(outside));

    // Moving out of its node re-inserts the actor from the root.
    // (75, -75, -75) is x hi, y lo, z lo at both levels: child 7 of child 7.
    small->SetPos(VECTOR3(75.0f, -75.0f, -75.0f));
    EXPECT_FALSE(small->m_pvsNode->CheckIfStillInNode(small));
    EXPECT_EQ(small->m_pvsNode, root->GetChild(7)->GetChild(7));
}

TEST_F(PVSTest, OctreeOfDepthZeroNeverSplits)
{
    g_scene->PVSCreate("Octree", "(-10,-10,-10) (10,10,10) 0");
    ACTOR* actor = Member("a", VECTOR3(1.0f, 1.0f, 1.0f));
    g_scene->PVSAddMember(actor);
    EXPECT_FALSE(g_scene->GetOctree()->GetRoot()->IsSplit());
    EXPECT_EQ(actor->m_pvsNode, g_scene->GetOctree()->GetRoot());
}

TEST_F(PVSTest, QuadtreeCountsMembersBelowAndSkipsEmptySubtrees)
{
    g_scene->PVSCreate("QUADTREE", "(0,-10,0) (100,10,100) 2");
    PVSQuadtree* tree = g_scene->GetQuadtree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetTotalNodes(), 21);
    EXPECT_EQ(tree->GetNodesUsed(), 21);
    EXPECT_TRUE(Logged(
        "Create new Quadtree: 0.000000 -10.000000 0.000000 -> 100.000000 10.000000 100.000000 depth: 2  "
        "total nodes: 21"));
    PVSQuadtreeNode* root = tree->GetRoot();
    // Child 1 of the root is x hi, z lo (50..100, 0..50); its child 2 is x lo, z hi (50..75, 25..50).
    ACTOR* actor = Member("a", VECTOR3(60.0f, 0.0f, 40.0f));
    g_scene->PVSAddMember(actor);
    PVSQuadtreeNode* child = root->GetChild(1);
    EXPECT_EQ(actor->m_pvsNode, child->GetChild(2));
    EXPECT_EQ(root->GetMembersBelow(), 1);
    EXPECT_EQ(child->GetMembersBelow(), 1);
    EXPECT_FLOAT_EQ(child->GetChild(2)->GetBox().GetMinCoordsAABB().y, -10.0f);

    MainCamera()->SetPos(VECTOR3(50.0f, 0.0f, -100.0f));
    tree->UpdatePVS(&MainCamera()->GetFrustum());
    EXPECT_TRUE(Seen(actor));

    // A move out of its node re-inserts it from the root with the counts kept right, and the scene's step
    // marks it in the same frame.
    ClearSeen(actor);
    actor->SetPos(VECTOR3(10.0f, 0.0f, 90.0f));
    actor->m_pvsNode->CheckIfStillInNode(actor);
    EXPECT_EQ(actor->m_pvsNode, root->GetChild(2)->GetChild(2));
    EXPECT_EQ(root->GetMembersBelow(), 1);
    EXPECT_EQ(child->GetMembersBelow(), 0);
    EXPECT_EQ(root->GetChild(2)->GetMembersBelow(), 1);

    g_scene->PVSRemoveMember(actor);
    EXPECT_EQ(root->GetMembersBelow(), 0);
    EXPECT_EQ(actor->m_pvsNode, nullptr);
    ClearSeen(actor);
    tree->UpdatePVS(&MainCamera()->GetFrustum());
    EXPECT_FALSE(Seen(actor));
}

TEST_F(PVSTest, SceneStepReinsertsAMovedActorAndMarksItTheSameFrame)
{
    g_scene->PVSCreate("Quadtree", "(0,-10,0) (100,10,100) 1");
    ACTOR* actor = MakeActor("mover", VECTOR3(25.0f, 0.0f, 25.0f));
    MainCamera()->SetPos(VECTOR3(50.0f, 0.0f, -100.0f));
    StepScene();
    ASSERT_NE(actor->m_pvsNode, nullptr);
    EXPECT_EQ(actor->m_pvsNode, g_scene->GetQuadtree()->GetRoot()->GetChild(0));
    actor->SetPos(VECTOR3(75.0f, 0.0f, 75.0f));
    // The partition update runs before the move is seen, so the re-inserted actor is tested by its new node
    // in the activation pass of the same step: without a match it is only marked, which the pass then clears.
    StepScene();
    EXPECT_EQ(actor->m_pvsNode, g_scene->GetQuadtree()->GetRoot()->GetChild(3));
    EXPECT_EQ(Flags(actor) & SCENE::ACTORFLAG_MOVED, 0);
}

TEST_F(PVSTest, AQuadtreeDepthOutOfRangeIsBroughtIntoRangeWithAMessage)
{
    // (4^(d + 1) - 1) / 3 nodes: depth 8 is the deepest, 87,381 nodes; 12 would be 22 M, 16 overflows.
    struct DEPTHCASE
    {
        const char* m_depth;
        int m_nodes;
        const char* m_message;
    };
    const DEPTHCASE cases[] = {
        {"8", 87381, nullptr},
        {"12", 87381, "PVSQuadtree> depth 12 out of range 0 to 8, using 8"},
        {"16", 87381, "PVSQuadtree> depth 16 out of range 0 to 8, using 8"},
        {"-3", 1, "PVSQuadtree> depth -3 out of range 0 to 8, using 0"},
    };
    // The depth as a script gives it, through the scene's command.
    SCRIPTCALLS scripts;
    for (const DEPTHCASE& c : cases)
    {
        EXPECT_TRUE(scripts.Lua(std::string("scene.CreatePVS(\"Quadtree\", \"(0,-10,0) (100,10,100) ") + c.m_depth +
                                "\")")
                        .GetBool(false))
            << c.m_depth;
        PVSQuadtree* tree = g_scene->GetQuadtree();
        ASSERT_NE(tree, nullptr) << c.m_depth;
        EXPECT_EQ(tree->GetTotalNodes(), c.m_nodes) << c.m_depth;
        if (c.m_message)
        {
            EXPECT_TRUE(Logged(c.m_message)) << c.m_depth;
        }
    }
    // The tree in range still takes members.
    ACTOR* actor = Member("deep", VECTOR3(10, 0, 10), 0.1f);
    g_scene->PVSAddMember(actor);
    EXPECT_NE(actor->m_pvsNode, nullptr);
}
