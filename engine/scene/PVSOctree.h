// PVSOctree: a cube split lazily in eight. A node splits when an actor that fits it arrives (while it may
// still split); an actor goes to the first child that contains it, else stays in the node.
#pragma once

#include "foundation/BoundingBox.h"
#include "foundation/vector.h"
#include "scene/ScenePVS.h"

class PVSOctreeNode : public PVSNode
{
public:
    PVSOctreeNode(const VECTOR3& minimum, const VECTOR3& maximum, int depthLeft);
    // Deletes the children first.
    ~PVSOctreeNode() override;
    // False (after re-adding the actor from the root) when the actor no longer fits.
    bool CheckIfStillInNode(ACTOR* actor) override;
    virtual void AddMember(ACTOR* actor);
    // Marks the members (tested or not), then visits the children by their boxes' class.
    void Visit(CAMERAFRUSTUM* frustum, bool testing);
    // Whether the actor's world box lies within this node's box, ends included.
    bool Contains(ACTOR* actor);

    PVSOctreeNode* GetChild(int i) const { return m_children[i]; }
    bool IsSplit() const { return m_split; }
    BOUNDINGBOX& GetBox() { return m_box; }

private:
    BOUNDINGBOX m_box;
    VECTOR3 m_maximum;
    VECTOR3 m_minimum;
    int m_depthLeft;
    bool m_split = false;
    PVSOctreeNode* m_children[8] = {};
};

class PVSOctree
{
public:
    PVSOctree(VECTOR3 minimum, VECTOR3 maximum, int depth);
    ~PVSOctree();
    PVSOctree(const PVSOctree&) = delete;
    PVSOctree& operator=(const PVSOctree&) = delete;
    // A fresh root in place of the old one.
    void Clear();
    void AddMember(ACTOR* actor);
    void UpdatePVS(CAMERAFRUSTUM* frustum);
    PVSOctreeNode* GetRoot() const { return m_root; }

private:
    int m_depth;
    VECTOR3 m_maximum;
    VECTOR3 m_minimum;
    PVSOctreeNode* m_root = nullptr;
};
