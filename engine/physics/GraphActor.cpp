// The graph actor: its attributes and the build of its world-space adjacency.
#include "physics/GraphActor.h"

// Keeps the node and edge lists of an actor and turns them into world-space records with neighbour
// maps. The setters write the lists; before OnCreate sets m_created they stop there, and after it
// a changed node, node pair or transform runs RebuildOptimizedGraph, which counts the nodes in
// use, places them, links the edges and reports the result to the hooks. SetEdgeLength differs: it
// patches the two records concerned in place. An edge is held under both of its nodes, so code
// that changes one side has to change the other.
KORVAN_CMD_DEFINE(GRAPHACTOR, ACTOR)

CMDINFO GRAPHACTOR::_CMD_GRAPHACTOR[] = {KORVAN_CMD_END_ROW};

ATTINFO GRAPHACTOR::_ATT_GRAPHACTOR[] = {
    AttRow<ATTTYPE_BOOL>("DisplayGraph", &GRAPHACTOR::GetDisplayGraph, &GRAPHACTOR::SetDisplayGraph),
    AttRow<ATTTYPE_RGB>("DisplayColor", &GRAPHACTOR::GetDisplayColor, &GRAPHACTOR::SetDisplayColor),
    AttRow<ATTTYPE_BOOL>("DisplayNumbers", &GRAPHACTOR::GetDisplayNumbers, &GRAPHACTOR::SetDisplayNumbers),
    AttArrayRow<ATTTYPE_V3>("PointPos", GRAPHACTOR::MAX_NODES, &GRAPHACTOR::GetPointPos, &GRAPHACTOR::SetPointPos),
    AttArrayRow<ATTTYPE_ANG>("PointAng", GRAPHACTOR::MAX_NODES, &GRAPHACTOR::GetPointAng, &GRAPHACTOR::SetPointAng),
    AttArrayRow<ATTTYPE_V2>("Points", GRAPHACTOR::MAX_EDGES, &GRAPHACTOR::GetPoints, &GRAPHACTOR::SetPoints),
    AttArrayRow<ATTTYPE_FLOAT>("EdgeLength", GRAPHACTOR::MAX_EDGES, &GRAPHACTOR::GetEdgeLength,
                               &GRAPHACTOR::SetEdgeLength),
    KORVAN_ATT_END_ROW,
};

namespace
{
// Four empty nodes in a row end the graph.
constexpr int EMPTY_RUN = 4;

// The test is exact, so a node placed on purpose at the actor's origin without a turn looks empty
// too. Fewer than four such nodes in a row do not end the graph.
bool IsEmptyNode(const GRAPHACTOR::NODE& node)
{
    return node.m_position.x == 0.0f && node.m_position.y == 0.0f && node.m_position.z == 0.0f &&
           node.m_rotation.IsZero();
}
} // namespace

ACTOR* GRAPHACTOR::Create()
{
    return GRAPHACTORCreator();
}

// The default edge has the nodes (-1, -1) but a length of 1, so it passes the length test;
// ValidPair is what keeps it out of the graph.
GRAPHACTOR::GRAPHACTOR() : m_nodes(NODE()), m_edges(EDGE()) {}

bool GRAPHACTOR::DoCloneAttributes(CMDBASE* source)
{
    if (!ACTOR::DoCloneAttributes(source))
        return false;
    // A source of another type still counts as a success: the base attributes are taken and the
    // graph stays as it is.
    if (!source || source->GetCmdType() != CMDTYPE_GRAPHACTORId)
        return true;
    const GRAPHACTOR* from = static_cast<const GRAPHACTOR*>(source);
    SetDisplayGraph(from->GetDisplayGraph());
    SetDisplayColor(from->GetDisplayColor());
    SetDisplayNumbers(from->GetDisplayNumbers());
    for (unsigned long i = 0; i < from->m_nodes.Count(); ++i)
    {
        SetPointPos(i, from->GetPointPos(i));
        SetPointAng(i, from->GetPointAng(i));
    }
    for (unsigned long i = 0; i < from->m_edges.Count(); ++i)
    {
        // The pair goes in before the length, because SetEdgeLength reads the stored pair to find
        // the records it patches.
        SetPoints(i, from->GetPoints(i));
        SetEdgeLength(i, from->GetEdgeLength(i));
    }
    return true;
}

void GRAPHACTOR::OnCreate()
{
    ACTOR::OnCreate();
    // Setters called before this point only store their values, which saves a rebuild per value;
    // the build below then takes them in together.
    m_created = true;
    RebuildOptimizedGraph();
    SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
    SetDeactivation(DEACTIVATIONOPTION_MANUALLY);
    Activate(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Setters

void GRAPHACTOR::SetPos(const VECTOR3& position)
{
    // The base goes first, because the rebuild reads the transform back from the actor.
    ACTOR::SetPos(position);
    if (m_created)
        RebuildOptimizedGraph();
}

void GRAPHACTOR::SetAng(const QUATERNION& angle)
{
    ACTOR::SetAng(angle);
    if (m_created)
        RebuildOptimizedGraph();
}

void GRAPHACTOR::SetScale(const VECTOR3& scale)
{
    ACTOR::SetScale(scale);
    if (m_created)
        RebuildOptimizedGraph();
}

void GRAPHACTOR::SetPointPos(unsigned long index, const VECTOR3& position)
{
    // The node is copied, changed and written back whole, so its rotation survives a change of
    // position.
    NODE node = m_nodes.Get(index);
    node.m_position = position;
    m_nodes.Set(index, node);
    if (m_created)
        RebuildOptimizedGraph();
}

void GRAPHACTOR::SetPointAng(unsigned long index, const QUATERNION& rotation)
{
    NODE node = m_nodes.Get(index);
    node.m_rotation = rotation;
    m_nodes.Set(index, node);
    if (m_created)
        RebuildOptimizedGraph();
}

void GRAPHACTOR::SetPoints(unsigned long index, const VECTOR2& nodes)
{
    EDGE edge = m_edges.Get(index);
    edge.m_nodes = nodes;
    m_edges.Set(index, edge);
    if (m_created)
        RebuildOptimizedGraph();
}

void GRAPHACTOR::SetEdgeLength(unsigned long index, float length)
{
    EDGE edge = m_edges.Get(index);
    edge.m_length = length;
    m_edges.Set(index, edge);
    int a = 0, b = 0;
    // The length is already stored here. ValidPair also guards the indexing below, since
    // m_relations has one record per used node.
    if (!m_created || length <= 0.0f || !ValidPair(edge.m_nodes, a, b))
        return;
    m_relations[static_cast<size_t>(a)].m_neighbours[b] = length;
    m_relations[static_cast<size_t>(b)].m_neighbours[a] = length;
    UpdateEdgeInternalGraph(b, a, length);
    UpdateEdgeInternalGraph(a, b, length);
}

// ---------------------------------------------------------------------------------------------------------------
// The build

bool GRAPHACTOR::ValidPair(const VECTOR2& nodes, int& a, int& b) const
{
    // The cast drops the fraction, so 3.7 names node 3.
    a = static_cast<int>(nodes.x);
    b = static_cast<int>(nodes.y);
    return a >= 0 && a < m_usedNodeCount && b >= 0 && b < m_usedNodeCount && a != b;
}

void GRAPHACTOR::RebuildOptimizedGraph()
{
    m_relations.clear();

    m_usedNodeCount = static_cast<int>(MAX_NODES) - 1;
    int run = 0;
    for (int i = 0; i < static_cast<int>(MAX_NODES); ++i)
    {
        // A filled node resets the run. With nodes 0 to 4 filled and 5 to 8 empty, the run reaches
        // 4 at i = 8 and the used count is 8 - 3 = 5. A gap of two empty nodes between filled ones
        // stays in the graph as ordinary nodes.
        run = IsEmptyNode(m_nodes.Get(static_cast<unsigned long>(i))) ? run + 1 : 0;
        if (run == EMPTY_RUN)
        {
            m_usedNodeCount = i - (EMPTY_RUN - 1);
            break;
        }
    }

    const QUATERNION actorRotation = GetAng();
    m_relations.resize(static_cast<size_t>(m_usedNodeCount));
    for (int i = 0; i < m_usedNodeCount; ++i)
    {
        const NODE& node = m_nodes.Get(static_cast<unsigned long>(i));
        RELATIONS& relation = m_relations[static_cast<size_t>(i)];
        relation.m_position = TransformLocalVector(node.m_position);
        // The node's own turn first, then the actor's.
        relation.m_rotation = actorRotation;
        relation.m_rotation.ApplyRotation(node.m_rotation);
    }

    for (unsigned long i = 0; i < m_edges.Count(); ++i)
    {
        const EDGE& edge = m_edges.Get(i);
        int a = 0, b = 0;
        if (edge.m_length > 0.0f && ValidPair(edge.m_nodes, a, b))
        {
            // When two edges join the same pair, the one with the higher index overwrites the
            // other's length.
            m_relations[static_cast<size_t>(a)].m_neighbours[b] = edge.m_length;
            m_relations[static_cast<size_t>(b)].m_neighbours[a] = edge.m_length;
        }
    }
    RebuildInternalGraph();
}

void GRAPHACTOR::RebuildInternalGraph()
{
    // Nodes are reported before edges, so a hook that receives an edge already knows both ends. An
    // edge arrives twice, once from either end, because both records list it.
    ClearInternalGraph();
    for (size_t i = 0; i < m_relations.size(); ++i)
        AddNodeInternalGraph(static_cast<int>(i), m_relations[i].m_position, m_relations[i].m_rotation);
    for (size_t i = 0; i < m_relations.size(); ++i)
        for (const auto& [neighbour, length] : m_relations[i].m_neighbours)
            AddEdgeInternalGraph(static_cast<int>(i), neighbour, length);
}
