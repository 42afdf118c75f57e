// The quadtree partition.
#include "scene/PVSQuadtree.h"

#include "actors/Actor.h"
#include "foundation/Log.h"
#include "physics/CollisionTests.h"
#include "scene/CameraFrustum.h"
#include "scene/Scene.h"

// Sorts actors into a tree of boxes split in x and z, built whole in advance, so that frustum
// updates can pass over empty or unseen parts. PVSQuadtree owns all nodes in one array with the
// root at index 0, and SetupQuad links them through parent and child pointers. Each node counts
// the actors held below it: adding raises the counts on the way down, removal lowers them on the
// way up, and the update relies on them to stop early.
PVSQuadtreeNode::PVSQuadtreeNode()
{
    m_box.m_axisAligned = 1;
}

bool PVSQuadtreeNode::Contains(ACTOR* actor)
{
    BOUNDINGBOX& box = actor->GetBoundingBoxTransformed();
    return COLLISIONTESTS::AABBContains(m_box.GetMinCoordsAABB(), m_box.GetMaxCoordsAABB(),
                                        box.GetMinCoordsAABB(), box.GetMaxCoordsAABB());
}

void PVSQuadtreeNode::SetupQuad(PVSQuadtree* tree, PVSQuadtreeNode* parent, int levels,
                                const VECTOR3& minimum, const VECTOR3& maximum)
{
    m_parent = parent;
    m_box.Set(minimum, maximum);
    if (levels <= 0)
        return;
    // All four children are taken before any of them recurses, so siblings lie side by side: the
    // root's are nodes 1 to 4, and those of node 1 are 5 to 8.
    for (PVSQuadtreeNode*& child : m_children)
        child = tree->GetNewNode();
    const float cx = (minimum.x + maximum.x) * 0.5f;
    const float cz = (minimum.z + maximum.z) * 0.5f;
    // Children 0 to 3 by (x, z) halves: lo lo, hi lo, lo hi, hi hi.
    for (int i = 0; i < 4; ++i)
    {
        // For a box of 0 to 8 in x and z, child 1 gets x 4 to 8 and z 0 to 4. The full height is
        // kept.
        const bool highX = (i & 1) != 0;
        const bool highZ = (i & 2) != 0;
        VECTOR3 low(highX ? cx : minimum.x, minimum.y, highZ ? cz : minimum.z);
        VECTOR3 high(highX ? maximum.x : cx, maximum.y, highZ ? maximum.z : cz);
        if (m_children[i])
            m_children[i]->SetupQuad(tree, this, levels - 1, low, high);
    }
}

void PVSQuadtreeNode::AddMemberDepth(ACTOR* actor, int levels)
{
    if (levels > 0)
    {
        for (PVSQuadtreeNode* child : m_children)
        {
            if (child && child->Contains(actor))
            {
                // Counts only actors in deeper nodes, not the node's own. An actor that ends two
                // levels down adds 1 to the root and 1 to the node between, and nothing to its own
                // node.
                ++m_membersBelow;
                child->AddMemberDepth(actor, levels - 1);
                return;
            }
        }
    }
    AddMember(actor);
}

void PVSQuadtreeNode::RemoveMemberDepth()
{
    for (PVSQuadtreeNode* node = this; node; node = node->m_parent)
        --node->m_membersBelow;
}

bool PVSQuadtreeNode::CheckIfStillInNode(ACTOR* actor)
{
    // The root keeps any actor, even one outside its box, as there is no wider node to move it to.
    if (!m_parent || Contains(actor))
        return true;
    if (g_scene)
    {
        g_scene->PVSRemoveMember(actor);
        g_scene->PVSAddMember(actor);
    }
    return false;
}

void PVSQuadtreeNode::UpdatePVSCheck(CAMERAFRUSTUM* frustum)
{
    UpdateMembers(frustum, true);
    // With no actors below, the children need no frustum tests. This holds only while adds and
    // removes keep the count balanced.
    if (m_membersBelow <= 0)
        return;
    for (PVSQuadtreeNode* child : m_children)
    {
        if (!child)
            continue;
        int test = frustum->Test(child->m_box);
        if (test == FRUSTUM_INSIDE)
            child->UpdatePVSShow(frustum);
        else if (test == FRUSTUM_PARTLY)
            child->UpdatePVSCheck(frustum);
    }
}

void PVSQuadtreeNode::UpdatePVSShow(CAMERAFRUSTUM* frustum)
{
    UpdateMembers(frustum, false);
    if (m_membersBelow <= 0)
        return;
    for (PVSQuadtreeNode* child : m_children)
        if (child)
            child->UpdatePVSShow(frustum);
}

PVSQuadtree::PVSQuadtree(VECTOR3 minimum, VECTOR3 maximum, int depth)
    : m_depth(depth), m_maximum(maximum), m_minimum(minimum)
{
    // The whole tree is one array of (4^(depth + 1) - 1) / 3 nodes: a depth from a script or a map past the
    // largest the heaps hold (or below 0) is brought into range.
    if (depth < 0 || depth > MAX_DEPTH)
    {
        m_depth = depth < 0 ? 0 : MAX_DEPTH;
        LOG::e("PVSQuadtree> depth %d out of range 0 to %d, using %d", depth, MAX_DEPTH, m_depth);
    }
    // Must follow the depth check, since m_depth sets the size of the array.
    CreateQuadtree();
}

PVSQuadtree::~PVSQuadtree()
{
    DestroyNodes();
}

void PVSQuadtree::DestroyNodes()
{
    // Child pointers lead into this same array, so this one delete frees the whole tree and a node
    // must not delete its children.
    delete[] m_nodes;
    m_nodes = nullptr;
    m_nodesUsed = 0;
    m_totalNodes = 0;
}

void PVSQuadtree::CreateQuadtree()
{
    // Depth 2 gives 1 + 4 + 16 = 21 nodes, exactly as many as SetupQuad takes.
    int total = 1;
    for (int level = 1, width = 4; level <= m_depth; ++level, width *= 4)
        total += width;
    LOG::l("Create new Quadtree: %f %f %f -> %f %f %f depth: %d  total nodes: %d", m_minimum.x, m_minimum.y,
           m_minimum.z, m_maximum.x, m_maximum.y, m_maximum.z, m_depth, total);
    m_nodes = new PVSQuadtreeNode[total];
    m_totalNodes = total;
    // The root's place is marked used before the set-up, or GetNewNode would hand the root out as
    // its own child.
    m_nodesUsed = 1;
    m_nodes[0].SetupQuad(this, nullptr, m_depth, m_minimum, m_maximum);
}

PVSQuadtreeNode* PVSQuadtree::GetNewNode()
{
    return m_nodesUsed < m_totalNodes ? &m_nodes[m_nodesUsed++] : nullptr;
}

void PVSQuadtree::Clear()
{
    DestroyNodes();
    CreateQuadtree();
}

void PVSQuadtree::AddMember(ACTOR* actor)
{
    if (!m_nodes)
    {
        LOG::e("PVSQuadtree::AddMember - parent node is null");
        return;
    }
    m_nodes[0].AddMemberDepth(actor, m_depth);
}

void PVSQuadtree::RemoveMember(ACTOR* actor)
{
    PVSQuadtreeNode* node = static_cast<PVSQuadtreeNode*>(actor->m_pvsNode);
    if (!node)
    {
        LOG::e("PVSQuadtree::RemoveMember - node is null");
        return;
    }
    // Starts at the parent because a node doesn't count its own members; an actor in the root
    // changes no count.
    if (node->GetParent())
        node->GetParent()->RemoveMemberDepth();
    node->RemoveMember(actor);
}

void PVSQuadtree::UpdatePVS(CAMERAFRUSTUM* frustum)
{
    if (m_nodes)
        m_nodes[0].UpdatePVSCheck(frustum);
}
