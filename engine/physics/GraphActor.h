// GRAPHACTOR, the special actor that holds a graph placed in the scene: up to 256 nodes (a position and a rotation
// in the actor's space) and up to 65,536 undirected edges with lengths. It builds the world-space adjacency of
// the nodes (one RELATIONS record per node in use) when the nodes, the edges or its transform change, and
// reports nodes and edges to six hooks that do nothing here (a subclass fills them). The display attributes of a
// debug view are stored only.
#pragma once

#include <map>
#include <vector>

#include "actors/Actor.h"
#include "foundation/AttributeList.h"
#include "foundation/Quaternion.h"
#include "foundation/vector.h"

// One node of the built graph: its world placement and its neighbours (node index to edge length).
struct RELATIONS
{
    VECTOR3 m_position;
    QUATERNION m_rotation;
    std::map<int, float> m_neighbours;
};

class GRAPHACTOR : public ACTOR
{
    KORVAN_CMD_DECLARE(GRAPHACTOR, ACTOR)

public:
    static constexpr unsigned long MAX_NODES = 256;
    static constexpr unsigned long MAX_EDGES = 65536;

    struct NODE
    {
        VECTOR3 m_position{0.0f, 0.0f, 0.0f};
        QUATERNION m_rotation;
    };
    struct EDGE
    {
        VECTOR2 m_nodes{-1.0f, -1.0f};
        float m_length = 1.0f;
    };

    // The scene's creator of the actor type "GRAPHACTOR".
    static ACTOR* Create();

    GRAPHACTOR();

    int GetObjectVersion() override { return 1; }
    bool DoCloneAttributes(CMDBASE* source) override;
    // The actor's creation step, the first build, then always active and deactivated by hand only.
    void OnCreate() override;
    // Once created, a change of the transform rebuilds the graph.
    void SetPos(const VECTOR3& position) override;
    void SetAng(const QUATERNION& angle) override;
    void SetScale(const VECTOR3& scale) override;

    bool GetDisplayGraph() const { return m_displayGraph; }
    virtual void SetDisplayGraph(bool on) { m_displayGraph = on; }
    RGBCOLOR GetDisplayColor() const { return m_displayColor; }
    virtual void SetDisplayColor(RGBCOLOR color) { m_displayColor = color; }
    bool GetDisplayNumbers() const { return m_displayNumbers; }
    virtual void SetDisplayNumbers(bool on) { m_displayNumbers = on; }
    const VECTOR3& GetPointPos(unsigned long index) const { return m_nodes.Get(index).m_position; }
    virtual void SetPointPos(unsigned long index, const VECTOR3& position);
    const QUATERNION& GetPointAng(unsigned long index) const { return m_nodes.Get(index).m_rotation; }
    virtual void SetPointAng(unsigned long index, const QUATERNION& rotation);
    const VECTOR2& GetPoints(unsigned long index) const { return m_edges.Get(index).m_nodes; }
    virtual void SetPoints(unsigned long index, const VECTOR2& nodes);
    float GetEdgeLength(unsigned long index) const { return m_edges.Get(index).m_length; }
    virtual void SetEdgeLength(unsigned long index, float length);

    // The hooks the build reports to; nothing here.
    virtual void AddNodeInternalGraph(int, const VECTOR3&, const QUATERNION&) {}
    virtual void UpdateNodeInternalGraph(int, const VECTOR3&, const QUATERNION&) {}
    virtual void ClearInternalGraph() {}
    virtual void AddEdgeInternalGraph(int, int, float) {}
    virtual void RemoveEdgeInternalGraph(int, int) {}
    virtual void UpdateEdgeInternalGraph(int, int, float) {}

    // Builds the relations from the nodes and edges and reports them to the hooks.
    void RebuildOptimizedGraph();
    const std::vector<RELATIONS>& GetRelations() const { return m_relations; }
    int GetUsedNodeCount() const { return m_usedNodeCount; }

private:
    // The nodes a and b of the edge when both are below the used count and differ; false otherwise.
    bool ValidPair(const VECTOR2& nodes, int& a, int& b) const;
    void RebuildInternalGraph();

    bool m_displayGraph = false;
    bool m_displayNumbers = false;
    RGBCOLOR m_displayColor = RGBCOLOR::BLUE;
    ATTRIBUTELIST<NODE, MAX_NODES> m_nodes;
    ATTRIBUTELIST<EDGE, MAX_EDGES> m_edges;
    std::vector<RELATIONS> m_relations;
    int m_usedNodeCount = 0;
    bool m_created = false;
};
