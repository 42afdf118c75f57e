// The octree partition.
#include "scene/PVSOctree.h"

#include "actors/Actor.h"
#include "foundation/Log.h"
#include "physics/CollisionTests.h"
#include "scene/CameraFrustum.h"
#include "scene/Scene.h"

// Sorts actors into nested boxes so that a frustum update can skip or accept whole groups at once.
// PVSOctree owns the root and each node owns its eight children, which are created only when an
// actor that fits the node arrives. Adding goes down from the root to the smallest box that still
// contains the actor, and Visit later takes the same tree from the top, testing boxes against the
// frustum.
PVSOctreeNode::PVSOctreeNode(const VECTOR3& minimum, const VECTOR3& maximum, int depthLeft)
    : m_maximum(maximum), m_minimum(minimum), m_depthLeft(depthLeft)
{
    m_box.Set(minimum, maximum);
}

PVSOctreeNode::~PVSOctreeNode()
{
    for (PVSOctreeNode*& child : m_children)
    {
        delete child;
        child = nullptr;
    }
    Clear();
}

bool PVSOctreeNode::Contains(ACTOR* actor)
{
    BOUNDINGBOX& box = actor->GetBoundingBoxTransformed();
    return COLLISIONTESTS::AABBContains(m_box.GetMinCoordsAABB(), m_box.GetMaxCoordsAABB(),
                                        box.GetMinCoordsAABB(), box.GetMaxCoordsAABB());
}

void PVSOctreeNode::AddMember(ACTOR* actor)
{
    // One add can split several levels. In a box of 0 to 8 on each axis with two levels left, an
    // actor spanning 1 to 1.5 splits the root, goes to child 6 (0 to 4), splits that too and stays
    // in its child 6 (0 to 2), where no depth is left.
    if (!m_split && m_depthLeft > 0 && Contains(actor))
    {
        m_split = true;
        const VECTOR3 centre = (m_minimum + m_maximum) * 0.5f;
        // Children 0 to 7 by (x, y, z) halves, 1 for the upper half: lo hi hi, hi hi hi, lo hi lo, hi hi lo,
        // lo lo hi, hi lo hi, lo lo lo, hi lo lo.
        static const int HALVES[8][3] = {{0, 1, 1}, {1, 1, 1}, {0, 1, 0}, {1, 1, 0},
                                         {0, 0, 1}, {1, 0, 1}, {0, 0, 0}, {1, 0, 0}};
        for (int i = 0; i < 8; ++i)
        {
            VECTOR3 low(HALVES[i][0] ? centre.x : m_minimum.x, HALVES[i][1] ? centre.y : m_minimum.y,
                        HALVES[i][2] ? centre.z : m_minimum.z);
            VECTOR3 high(HALVES[i][0] ? m_maximum.x : centre.x, HALVES[i][1] ? m_maximum.y : centre.y,
                         HALVES[i][2] ? m_maximum.z : centre.z);
            m_children[i] = new PVSOctreeNode(low, high, m_depthLeft - 1);
        }
    }
    if (m_split)
    {
        for (PVSOctreeNode* child : m_children)
        {
            if (child->Contains(actor))
            {
                child->AddMember(actor);
                return;
            }
        }
    }
    // Reached by actors that straddle a centre plane, lie outside the box or have no depth left.
    // The base call is qualified because a plain one would enter this method again.
    PVSNode::AddMember(actor);
}

bool PVSOctreeNode::CheckIfStillInNode(ACTOR* actor)
{
    if (Contains(actor))
        return true;
    // Taken out before the add, so the actor is not held by two nodes.
    RemoveMember(actor);
    if (g_scene)
        g_scene->PVSAddMember(actor);
    return false;
}

void PVSOctreeNode::Visit(CAMERAFRUSTUM* frustum, bool testing)
{
    UpdateMembers(frustum, testing);
    if (!m_split)
        return;
    for (PVSOctreeNode* child : m_children)
    {
        // Once a box is wholly inside the frustum, so is everything below it, and the subtree is
        // visited without further box tests.
        if (!testing)
        {
            child->Visit(frustum, false);
            continue;
        }
        int test = frustum->Test(child->m_box);
        if (test != FRUSTUM_OUTSIDE)
            child->Visit(frustum, test == FRUSTUM_PARTLY);
    }
}

PVSOctree::PVSOctree(VECTOR3 minimum, VECTOR3 maximum, int depth)
    : m_depth(depth), m_maximum(maximum), m_minimum(minimum)
{
    LOG::l("Create new octree: %f %f %f -> %f %f %f depth: %d", minimum.x, minimum.y, minimum.z, maximum.x,
           maximum.y, maximum.z, depth);
    m_root = new PVSOctreeNode(m_minimum, m_maximum, m_depth);
}

PVSOctree::~PVSOctree()
{
    delete m_root;
}

void PVSOctree::Clear()
{
    delete m_root;
    m_root = new PVSOctreeNode(m_minimum, m_maximum, m_depth);
}

void PVSOctree::AddMember(ACTOR* actor)
{
    LOG::l("OCTREE IS NOT WORKING OK!!!!!!!!!!!!!!!!!!!!  SEE QUADTREE TO UPDATE OCTREE");
    if (!m_root)
    {
        LOG::e("PVSOctree::AddMember - parent node is null");
        return;
    }
    m_root->AddMember(actor);
}

void PVSOctree::UpdatePVS(CAMERAFRUSTUM* frustum)
{
    // The root's own box is not tested, because the root also holds actors that lie outside it.
    if (m_root)
        m_root->Visit(frustum, true);
}
