// The face tree the collision-mesh writer builds, as the loader reads it back: every face in one node, each
// node's box over its subtree, the children on their sides of the split, faces kept in a node only where they
// cross its split, the nodes of more than the leaf size split wherever a plane can divide them, and the cost
// rule's choice of split and leaf on a hand-worked mesh.
#include "CollisionMeshFixture.h"

#include <cmath>
#include <limits>

namespace
{
struct FACEBOX
{
    VECTOR3 m_min, m_max;
};

float Along(const VECTOR3& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Whether a corner of the face is NaN: such a face is crossed by no segment, so where it lies is not checked.
bool Unhittable(const modeltools::COLMESH& mesh, int face)
{
    for (uint16_t index : mesh.m_faces[static_cast<size_t>(face)].m_index)
    {
        const VECTOR3& p = mesh.m_positions[index];
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z))
            return true;
    }
    return false;
}

// The box of the mesh's face `face`, from its corners.
FACEBOX BoxOf(const modeltools::COLMESH& mesh, int face)
{
    FACEBOX box{mesh.m_positions[mesh.m_faces[static_cast<size_t>(face)].m_index[0]],
                mesh.m_positions[mesh.m_faces[static_cast<size_t>(face)].m_index[0]]};
    for (uint16_t index : mesh.m_faces[static_cast<size_t>(face)].m_index)
    {
        const VECTOR3& p = mesh.m_positions[index];
        box.m_min =
            VECTOR3(std::fmin(box.m_min.x, p.x), std::fmin(box.m_min.y, p.y), std::fmin(box.m_min.z, p.z));
        box.m_max =
            VECTOR3(std::fmax(box.m_max.x, p.x), std::fmax(box.m_max.y, p.y), std::fmax(box.m_max.z, p.z));
    }
    return box;
}

// A right triangle flat in y = 0 over x in [x0, x1] and z in [z0, z1] (its box).
void AddFlat(modeltools::COLMESH& mesh, float x0, float x1, float z0, float z1)
{
    const uint16_t first = static_cast<uint16_t>(mesh.m_positions.size());
    mesh.m_positions.insert(mesh.m_positions.end(),
                            {VECTOR3(x0, 0, z0), VECTOR3(x1, 0, z0), VECTOR3(x0, 0, z1)});
    mesh.m_faces.push_back({{first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)}, 0});
}

class ColMeshWriterTreeTest : public CollisionMeshTest
{
protected:
    // The tree of the mesh as written and read back; `order` the mesh's face of each face number.
    const FacesOctreeNode* Written(const std::string& name, const modeltools::COLMESH& mesh,
                                   std::vector<int>& order)
    {
        WriteMesh(name + ".kcm", mesh, &order);
        COLLISIONMESHMASTER* master = NewMesh(name.c_str(), (name + ".kcm").c_str());
        if (!master->LoadModel((name + ".kcm").c_str()))
            return nullptr;
        return master->GetTree()->m_root;
    }
};
} // namespace

TEST_F(ColMeshWriterTreeTest, TheTreeHoldsEveryFaceOnceInBoxesOverItsSubtreesOnTheSidesOfItsSplits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    modeltools::COLMESH floor;
    for (int z = 0; z < 6; ++z)
        for (int x = 0; x < 9; ++x)
        {
            AddFlat(floor, static_cast<float>(x), static_cast<float>(x + 1), static_cast<float>(z),
                    static_cast<float>(z + 1));
            AddFlat(floor, static_cast<float>(x), static_cast<float>(x + 1), static_cast<float>(z),
                    static_cast<float>(z + 1));
        }
    modeltools::COLMESH odd = Generated(5, 30, 5);
    odd.m_positions[3].x = nan;
    odd.m_positions[8].y = inf;
    odd.m_positions[20].z = -inf;
    struct CASE
    {
        const char* name;
        modeltools::COLMESH mesh;
        int leafFaces;
    } cases[] = {
        {"bumpy", Generated(20, 0, 3), 6},   // a grid: every split between rows or columns
        {"loose", Generated(12, 200, 4), 6}, // triangles above it, many of them crossing the splits
        {"single", Generated(10, 60, 6), 1}, // split down to single faces wherever a plane divides them
        {"stacked", floor, 6},               // two faces on each cell, flat in one plane
        {"notFinite", odd, 2},               // corners NaN and infinite
    };
    for (CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.mesh.m_leafFaces = c.leafFaces;
        std::vector<int> order;
        const FacesOctreeNode* root = Written(c.name, c.mesh, order);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(order.size(), c.mesh.m_faces.size());
        std::vector<int> seen(c.mesh.m_faces.size(), 0);
        // Every node and the box of its subtree's faces, leaves first.
        struct OPEN
        {
            const FacesOctreeNode* node;
            bool expanded;
        };
        std::vector<OPEN> open{{root, false}};
        std::vector<FACEBOX> boxes;
        std::vector<std::vector<int>> subtreeFaces;
        while (!open.empty())
        {
            const OPEN top = open.back();
            open.pop_back();
            const FacesOctreeNode* node = top.node;
            if (!top.expanded && node->Descends())
            {
                open.push_back({node, true});
                open.push_back({node->m_child[1], false});
                open.push_back({node->m_child[0], false});
                continue;
            }
            std::vector<int> faces;
            for (int i = 0; i < node->m_faceCount; ++i)
                faces.push_back(order[static_cast<size_t>(node->m_faces[i])]);
            for (int f : faces)
                ++seen[static_cast<size_t>(f)];
            std::vector<int> subtree = faces;
            if (node->Descends())
            {
                const int axis = node->m_splitAxis;
                const float split = node->m_splitValue;
                // The children's faces lie wholly on their sides; the node's own cross the plane.
                const std::vector<int> above = subtreeFaces.back();
                subtreeFaces.pop_back();
                const std::vector<int> below = subtreeFaces.back();
                subtreeFaces.pop_back();
                ASSERT_FALSE(below.empty());
                ASSERT_FALSE(above.empty());
                for (int f : below)
                    EXPECT_TRUE(Unhittable(c.mesh, f) || Along(BoxOf(c.mesh, f).m_max, axis) <= split)
                        << "face " << f;
                for (int f : above)
                    EXPECT_TRUE(Unhittable(c.mesh, f) || Along(BoxOf(c.mesh, f).m_min, axis) >= split)
                        << "face " << f;
                for (int f : faces)
                    EXPECT_FALSE(!Unhittable(c.mesh, f) && (Along(BoxOf(c.mesh, f).m_max, axis) <= split ||
                                                            Along(BoxOf(c.mesh, f).m_min, axis) >= split))
                        << "face " << f << " kept in a node it does not cross";
                subtree.insert(subtree.end(), below.begin(), below.end());
                subtree.insert(subtree.end(), above.begin(), above.end());
            }
            else if (node->m_faceCount > c.leafFaces)
            {
                // A leaf past the leaf size: no plane through a face's highest coordinate has that face
                // wholly at or below it and another wholly above it (at or above, and not flat in it).
                for (int axis = 0; axis < 3; ++axis)
                    for (int f : faces)
                        for (int g : faces)
                        {
                            if (f == g || Unhittable(c.mesh, f) || Unhittable(c.mesh, g))
                                continue;
                            const float plane = Along(BoxOf(c.mesh, f).m_max, axis);
                            EXPECT_FALSE(std::isfinite(plane) &&
                                         Along(BoxOf(c.mesh, g).m_min, axis) >= plane &&
                                         Along(BoxOf(c.mesh, g).m_max, axis) > plane)
                                << "faces " << f << " and " << g << " divide on axis " << axis;
                        }
            }
            // The node's box holds every corner of its subtree's faces.
            for (int f : subtree)
            {
                if (Unhittable(c.mesh, f))
                    continue;
                const FACEBOX box = BoxOf(c.mesh, f);
                for (int axis = 0; axis < 3; ++axis)
                {
                    const float lo = Along(box.m_min, axis), hi = Along(box.m_max, axis);
                    EXPECT_GE(lo, Along(node->m_boxMin, axis)) << "face " << f;
                    EXPECT_LE(hi, Along(node->m_boxMax, axis)) << "face " << f;
                }
            }
            subtreeFaces.push_back(subtree);
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(c.mesh.m_faces.size()))
            << "every face in exactly one node";
    }
}

// Five triangles flat in y = 0, x by z: A [0, 1] x [0, 1], B [1, 2], C [2, 3], D [3, 4] and E [9, 10], the
// same z. The cost of a split, in tests of four faces scaled by the node's half area (x times z here), is 0.5
// for the children's boxes and each side's faces as a leaf by its box's area: the root (area 10, as a leaf of
// two quads 20) splits best at x = 4 or 9 (0.5 x 10 + 4 x 1 + 1 x 1 = 10; at x = 1, 2 or 3, 5 + 1 + 9 and the
// like, 15), no face crossing, so at the middle of the gap, 6.5; A to D (area 4) as one quad cost 4, split
// 0.5 x 4 + 1 + 3 = 6 at best, so they stay a leaf, although a plane divides them.
TEST_F(ColMeshWriterTreeTest, TheSplitAndTheLeavesAreTheCostRulesChoice)
{
    modeltools::COLMESH mesh;
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f, 9.0f})
        AddFlat(mesh, x, x + 1, 0, 1);
    std::vector<int> order;
    const FacesOctreeNode* root = Written("five", mesh, order);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->Descends());
    EXPECT_EQ(root->m_splitAxis, 0);
    EXPECT_EQ(root->m_splitValue, 6.5f);
    EXPECT_EQ(root->m_faceCount, 0);
    const FacesOctreeNode* below = root->m_child[0];
    const FacesOctreeNode* above = root->m_child[1];
    EXPECT_FALSE(below->Descends());
    EXPECT_FALSE(above->Descends());
    ASSERT_EQ(below->m_faceCount, 4);
    ASSERT_EQ(above->m_faceCount, 1);
    EXPECT_EQ(order[static_cast<size_t>(above->m_faces[0])], 4);
    EXPECT_EQ(below->m_boxMax.x, 4.0f);
}
