// PVSQuadtree: a complete tree, built at once in one array, that splits the x and z extent in four at each
// level and keeps the full y extent in every node. Each node counts the members below it, so queries skip
// empty subtrees.
#pragma once

#include "foundation/BoundingBox.h"
#include "foundation/vector.h"
#include "scene/ScenePVS.h"

class PVSQuadtree;

class PVSQuadtreeNode : public PVSNode
{
    KORVAN_HEAP_CHILD(PVSQuadtreeNode, PVSNode)

public:
    PVSQuadtreeNode();
    ~PVSQuadtreeNode() override = default;
    // The scene quadtree's root always fits; another node that no longer fits re-adds the actor from the
    // root.
    bool CheckIfStillInNode(ACTOR* actor) override;

    void SetupQuad(PVSQuadtree* tree, PVSQuadtreeNode* parent, int levels, const VECTOR3& minimum,
                   const VECTOR3& maximum);
    void AddMemberDepth(ACTOR* actor, int levels);
    // One member fewer below each ancestor from this node up to the root.
    void RemoveMemberDepth();
    void UpdatePVSCheck(CAMERAFRUSTUM* frustum);
    void UpdatePVSShow(CAMERAFRUSTUM* frustum);
    bool Contains(ACTOR* actor);

    PVSQuadtreeNode* GetChild(int i) const { return m_children[i]; }
    PVSQuadtreeNode* GetParent() const { return m_parent; }
    int GetMembersBelow() const { return m_membersBelow; }
    BOUNDINGBOX& GetBox() { return m_box; }

private:
    PVSQuadtreeNode* m_children[4] = {};
    BOUNDINGBOX m_box;
    int m_membersBelow = 0;
    PVSQuadtreeNode* m_parent = nullptr;
};

class PVSQuadtree
{
    KORVAN_HEAP_ROOT(PVSQuadtree)

public:
    // The deepest tree: 87,381 nodes of some 200 bytes, about 17 MB; one level more would take four times as
    // much, past what the console's heaps give one structure.
    static constexpr int MAX_DEPTH = 8;

    PVSQuadtree(VECTOR3 minimum, VECTOR3 maximum, int depth);
    ~PVSQuadtree();
    PVSQuadtree(const PVSQuadtree&) = delete;
    PVSQuadtree& operator=(const PVSQuadtree&) = delete;

    void CreateQuadtree();
    // A fresh tree in place of the old one.
    void Clear();
    void AddMember(ACTOR* actor);
    void RemoveMember(ACTOR* actor);
    void UpdatePVS(CAMERAFRUSTUM* frustum);
    // The next unused node of the array.
    PVSQuadtreeNode* GetNewNode();

    PVSQuadtreeNode* GetRoot() const { return m_nodes; }
    int GetNodesUsed() const { return m_nodesUsed; }
    int GetTotalNodes() const { return m_totalNodes; }

private:
    void DestroyNodes();

    int m_depth;
    VECTOR3 m_maximum;
    VECTOR3 m_minimum;
    PVSQuadtreeNode* m_nodes = nullptr;
    int m_nodesUsed = 0;
    int m_totalNodes = 0;
};
