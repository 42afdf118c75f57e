// The graph actor made by its actor type from a script, its nodes and edges set through Lua: the nodes in use,
// the edges kept, the world placement of the relations and the order of the hooks' reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/ActorFixture.h"
#include "physics/GraphActor.h"
#include "physics/SpecialActors.h"
#include "scripting/ScriptCalls.h"

namespace
{
// A graph that writes down what the build reports.
class RECORDINGGRAPH : public GRAPHACTOR
{
public:
    void ClearInternalGraph() override { m_reports.push_back("clear"); }
    void AddNodeInternalGraph(int index, const VECTOR3&, const QUATERNION&) override
    {
        m_reports.push_back("node " + std::to_string(index));
    }
    void AddEdgeInternalGraph(int from, int to, float length) override
    {
        m_reports.push_back("edge " + std::to_string(from) + "-" + std::to_string(to) + " " +
                            std::to_string(static_cast<int>(length)));
    }
    void UpdateEdgeInternalGraph(int from, int to, float length) override
    {
        m_reports.push_back("update " + std::to_string(from) + "-" + std::to_string(to) + " " +
                            std::to_string(static_cast<int>(length)));
    }
    std::vector<std::string> m_reports;
};

class GraphActorTest : public ActorTest
{
protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        LoadSpecialActorsInformation();
    }

    GRAPHACTOR* MakeGraph(const std::string& statements)
    {
        EXPECT_TRUE(SCRIPTCALLS::RunLua("CreateActor('GRAPHACTOR', 'g'); " + statements));
        return dynamic_cast<GRAPHACTOR*>(g_scene->ActorGet("g"));
    }
};
} // namespace

TEST_F(GraphActorTest, FourEmptyNodesInARowEndTheGraph)
{
    struct Case
    {
        const char* statements;
        int used;
    };
    const Case cases[] = {
        {"scene.g.PointPos[0] = CreateV3(1, 0, 0); scene.g.PointPos[1] = CreateV3(2, 0, 0);"
         "scene.g.PointPos[2] = CreateV3(3, 0, 0)",
         3},
        // A single empty node between set ones is still used.
        {"scene.g.PointPos[0] = CreateV3(1, 0, 0); scene.g.PointPos[2] = CreateV3(3, 0, 0)", 3},
        // A turned node at the origin is not empty.
        {"scene.g.PointPos[0] = CreateV3(1, 0, 0); scene.g.PointAng[1] = CreateAng3(90, 0, 0)", 2},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        GRAPHACTOR* graph = MakeGraph(c.statements);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->GetUsedNodeCount(), c.used) << c.statements;
        EXPECT_EQ(graph->GetRelations().size(), static_cast<size_t>(c.used)) << c.statements;
        g_scene->DeleteActor(graph);
    }
}

TEST_F(GraphActorTest, AGraphOfAllNodesBuildsOneRelationFewer)
{
    GRAPHACTOR* graph = MakeGraph("for i = 0, 255 do scene.g.PointPos[i] = CreateV3(i + 1, 0, 0) end");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetRelations().size(), 255u);
}

TEST_F(GraphActorTest, EdgesJoinUsedDistinctNodesWithAPositiveLength)
{
    GRAPHACTOR* graph = MakeGraph(
        "for i = 0, 2 do scene.g.PointPos[i] = CreateV3(i + 1, 0, 0) end;"
        "scene.g.Points[0] = CreateV2(0, 1); scene.g.EdgeLength[0] = 5;"
        "scene.g.Points[1] = CreateV2(2, 2); scene.g.EdgeLength[1] = 3;"
        "scene.g.Points[2] = CreateV2(1, 2); scene.g.EdgeLength[2] = 0;"
        "scene.g.Points[3] = CreateV2(2, 3); scene.g.EdgeLength[3] = 4;"
        "scene.g.Points[4] = CreateV2(2.9, 0.5); scene.g.EdgeLength[4] = 7");
    ASSERT_NE(graph, nullptr);
    const std::vector<RELATIONS>& relations = graph->GetRelations();
    ASSERT_EQ(relations.size(), 3u);
    // 0-1 of 5 and 2-0 (2.9 and 0.5 truncated) of 7; the self edge, the edge of length 0 and the edge to node 3
    // (past the used count) add nothing.
    EXPECT_EQ(relations[0].m_neighbours, (std::map<int, float>{{1, 5.0f}, {2, 7.0f}}));
    EXPECT_EQ(relations[1].m_neighbours, (std::map<int, float>{{0, 5.0f}}));
    EXPECT_EQ(relations[2].m_neighbours, (std::map<int, float>{{0, 7.0f}}));
}

TEST_F(GraphActorTest, MovingTheActorMovesTheRelationsNotTheNodes)
{
    GRAPHACTOR* graph = MakeGraph("scene.g.PointPos[0] = CreateV3(1, 0, 0); scene.g.PointPos[1] = CreateV3(0, 0, 2);"
                                  "scene.g.Pos = CreateV3(10, 0, 0)");
    ASSERT_NE(graph, nullptr);
    ExpectNear(graph->GetRelations()[0].m_position, VECTOR3(11.0f, 0.0f, 0.0f));
    ExpectNear(graph->GetRelations()[1].m_position, VECTOR3(10.0f, 0.0f, 2.0f));
    ExpectNear(graph->GetPointPos(0), VECTOR3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(SCRIPTCALLS::RunLua("scene.g.Pos = CreateV3(10, 3, 0)"));
    ExpectNear(graph->GetRelations()[1].m_position, VECTOR3(10.0f, 3.0f, 2.0f));
}

TEST_F(GraphActorTest, TheBuildReportsNodesThenEdgesFromBothEndsAndLengthsUpdateInPlace)
{
    // The recording graph stands in for the type's maker until the special actors are loaded again below.
    SCENE::RegisterActorType("GRAPHACTOR", CMDTYPE_GRAPHACTORId, []() -> ACTOR* { return new RECORDINGGRAPH(); });
    RECORDINGGRAPH* graph = dynamic_cast<RECORDINGGRAPH*>(
        MakeGraph("for i = 0, 2 do scene.g.PointPos[i] = CreateV3(i + 1, 0, 0) end;"
                  "scene.g.Points[0] = CreateV2(2, 0); scene.g.EdgeLength[0] = 4"));
    LoadSpecialActorsInformation();
    ASSERT_NE(graph, nullptr);
    graph->m_reports.clear();
    graph->RebuildOptimizedGraph();
    EXPECT_EQ(graph->m_reports,
              (std::vector<std::string>{"clear", "node 0", "node 1", "node 2", "edge 0-2 4", "edge 2-0 4"}));
    graph->m_reports.clear();
    ASSERT_TRUE(SCRIPTCALLS::RunLua("scene.g.EdgeLength[0] = 6"));
    EXPECT_EQ(graph->m_reports, (std::vector<std::string>{"update 0-2 6", "update 2-0 6"}));
    EXPECT_FLOAT_EQ(graph->GetRelations()[0].m_neighbours.at(2), 6.0f);
    // A length of 0 changes the edge list only.
    graph->m_reports.clear();
    ASSERT_TRUE(SCRIPTCALLS::RunLua("scene.g.EdgeLength[0] = 0"));
    EXPECT_TRUE(graph->m_reports.empty());
    EXPECT_FLOAT_EQ(graph->GetEdgeLength(0), 0.0f);
}
