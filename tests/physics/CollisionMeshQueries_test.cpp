// Collision-mesh queries on a generated mesh against brute force over all its faces: the nearest ray hit,
// every ray hit, and the sphere, box and capsule contacts, on placed (moved, turned, scaled) copies; the
// queries of a master over its copies and of the manager over its meshes; and the walks' edge cases.
#include "CollisionMeshFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "foundation/oobox3.h"
#include "foundation/segment3.h"
#include "physics/CollisionTests.h"

namespace
{
// Double-precision vectors for the brute force, computed apart from the engine's arithmetic.
struct D3
{
    double x, y, z;
    D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3 operator*(double f) const { return {x * f, y * f, z * f}; }
    double Dot(const D3& o) const { return x * o.x + y * o.y + z * o.z; }
    D3 Cross(const D3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double Length() const { return std::sqrt(Dot(*this)); }
};
D3 D(const VECTOR3& v)
{
    return {v.x, v.y, v.z};
}

struct TRI
{
    D3 a, b, c;
};

TRI Face(const modeltools::COLMESH& mesh, int f, const COLLISIONMESHRESOURCE* copy = nullptr)
{
    const modeltools::COLMESHFACE& face = mesh.m_faces[static_cast<size_t>(f)];
    auto corner = [&](int k)
    {
        const VECTOR3& p = mesh.m_positions[face.m_index[k]];
        return D(copy ? copy->TransformLocalVector(p) : p);
    };
    return {corner(0), corner(1), corner(2)};
}

// The segment p-q against a triangle: a hit only with the ends strictly on opposite sides of its plane; the
// distance from p.
bool SegmentHit(const TRI& t, const D3& p, const D3& q, double* distance)
{
    const D3 n = (t.b - t.a).Cross(t.c - t.a);
    const double dp = n.Dot(p - t.a), dq = n.Dot(q - t.a);
    if (!(dp * dq < 0.0))
        return false;
    const double s = dp / (dp - dq);
    const D3 x = p + (q - p) * s;
    // Inside when x lies on the inner side of each edge.
    for (const auto& edge : {std::pair<D3, D3>{t.a, t.b}, {t.b, t.c}, {t.c, t.a}})
        if ((edge.second - edge.first).Cross(x - edge.first).Dot(n) < 0.0)
            return false;
    *distance = (x - p).Length();
    return true;
}

double PointSegmentDistance(const D3& p, const D3& a, const D3& b)
{
    const D3 ab = b - a;
    double t = ab.Dot(ab) > 0 ? (p - a).Dot(ab) / ab.Dot(ab) : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return (a + ab * t - p).Length();
}

// Distance from a point to a triangle: to its plane when the foot lies inside, else to the nearest edge.
double PointTriangleDistance(const D3& p, const TRI& t)
{
    const D3 n = (t.b - t.a).Cross(t.c - t.a);
    const double area = n.Length();
    if (area > 0)
    {
        const D3 unit = n * (1.0 / area);
        const D3 foot = p - unit * unit.Dot(p - t.a);
        bool inside = true;
        for (const auto& edge : {std::pair<D3, D3>{t.a, t.b}, {t.b, t.c}, {t.c, t.a}})
            inside = inside && (edge.second - edge.first).Cross(foot - edge.first).Dot(n) >= 0.0;
        if (inside)
            return (foot - p).Length();
    }
    return std::min({PointSegmentDistance(p, t.a, t.b), PointSegmentDistance(p, t.b, t.c),
                     PointSegmentDistance(p, t.c, t.a)});
}

// Distance between two segments, by a fine search along the first and the exact point distance to the second
// refined around the best sample.
double SegmentSegmentDistance(const D3& p1, const D3& q1, const D3& p2, const D3& q2)
{
    double best = 1e30, bestT = 0.0;
    for (int i = 0; i <= 200; ++i)
    {
        const double t = i / 200.0;
        const double d = PointSegmentDistance(p1 + (q1 - p1) * t, p2, q2);
        if (d < best)
            best = d, bestT = t;
    }
    for (double step = 1.0 / 200.0; step > 1e-9; step *= 0.5)
        for (double t : {bestT - step, bestT + step})
            if (t >= 0.0 && t <= 1.0)
            {
                const double d = PointSegmentDistance(p1 + (q1 - p1) * t, p2, q2);
                if (d < best)
                    best = d, bestT = t;
            }
    return best;
}

double SegmentTriangleDistance(const D3& p, const D3& q, const TRI& t)
{
    double crossing;
    if (SegmentHit(t, p, q, &crossing))
        return 0.0;
    return std::min({PointTriangleDistance(p, t), PointTriangleDistance(q, t),
                     SegmentSegmentDistance(t.a, t.b, p, q), SegmentSegmentDistance(t.b, t.c, p, q),
                     SegmentSegmentDistance(t.c, t.a, p, q)});
}

constexpr int CAPACITY = 4096;
} // namespace

class CollisionMeshQueriesTest : public CollisionMeshTest
{
protected:
    void SetUp() override
    {
        CollisionMeshTest::SetUp();
        if (HasFatalFailure())
            return;
        m_mesh = Generated(16, 60, 7);
        WriteMesh("ground.kcm", m_mesh, &m_order);
        m_master = NewMesh("ground", "ground.kcm");
        // Moved, turned about y and x, scaled 2: queries work in the mesh's space and come back.
        m_copy =
            Place(m_master, VECTOR3(3.0f, -1.0f, 2.0f), QUATERNION(30.0f, 10.0f, 0.0f), VECTOR3(2, 2, 2));
        ASSERT_NE(m_copy, nullptr);
        ASSERT_NE(m_master->GetTree(), nullptr);
    }

    // The mesh's face of a face number of the file.
    int MeshFace(int fileFace) const { return m_order[static_cast<size_t>(fileFace)]; }
    TRI WorldFace(int meshFace) const { return Face(m_mesh, meshFace, m_copy); }
    int FaceCount() const { return static_cast<int>(m_mesh.m_faces.size()); }

    modeltools::COLMESH m_mesh;
    std::vector<int> m_order;
    COLLISIONMESHMASTER* m_master = nullptr;
    COLLISIONMESHRESOURCE* m_copy = nullptr;
    ColMeshContact m_contacts[CAPACITY];
};

TEST_F(CollisionMeshQueriesTest, TheNearestRayHitIsTheNearestOfAllFaces)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int hits = 0;
    for (int i = 0; i < 400; ++i)
    {
        // Rays from above the copy down through it: short steep ones and long slanted ones across it.
        const VECTOR3 start(unit(random) * 16, 4.0f * unit(random) + 1.0f, unit(random) * 16);
        const VECTOR3 end = i % 2
                                ? start + VECTOR3(unit(random) - 0.5f, -6.0f, unit(random) - 0.5f)
                                : VECTOR3(unit(random) * 20 - 2, -1.0f - unit(random), unit(random) * 20 - 2);
        const VECTOR3 from = m_copy->TransformLocalVector(start), to = m_copy->TransformLocalVector(end);
        double best = 1e30, second = 1e30;
        int bestFace = -1;
        for (int f = 0; f < FaceCount(); ++f)
        {
            double d;
            if (!SegmentHit(WorldFace(f), D(from), D(to), &d))
                continue;
            if (d < best)
                second = best, best = d, bestFace = f;
            else if (d < second)
                second = d;
        }
        VECTOR3 point, normal;
        float distance = -1.0f;
        int face = -1;
        const bool hit = m_copy->RayCollision(from, to, point, normal, &distance, face, 0);
        ASSERT_EQ(hit, bestFace >= 0) << i;
        if (!hit)
            continue;
        ++hits;
        // Distances come back in the mesh's units (the copy is scaled 2).
        EXPECT_NEAR(distance * 2.0, best, 2e-3) << i;
        if (second - best > 1e-3)
        {
            EXPECT_EQ(MeshFace(face), bestFace) << i;
        }
        const D3 along = D(to) - D(from);
        const D3 expected = D(from) + along * (best / along.Length());
        EXPECT_NEAR((D(point) - expected).Length(), 0.0, 2e-3) << i;
        // The normal is the world face's unit normal.
        const TRI t = WorldFace(MeshFace(face));
        const D3 n = (t.b - t.a).Cross(t.c - t.a);
        EXPECT_NEAR(D(normal).Dot(n * (1.0 / n.Length())), 1.0, 1e-4) << i;
    }
    EXPECT_GT(hits, 300);
}

TEST_F(CollisionMeshQueriesTest, EveryRayHitIsFoundOnceWithinTheCapacity)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 200; ++i)
    {
        const VECTOR3 from =
            m_copy->TransformLocalVector(VECTOR3(unit(random) * 16, 4.0f, unit(random) * 16));
        const VECTOR3 to = m_copy->TransformLocalVector(VECTOR3(unit(random) * 16, -1.0f, unit(random) * 16));
        std::set<int> expected;
        for (int f = 0; f < FaceCount(); ++f)
        {
            double d;
            if (SegmentHit(WorldFace(f), D(from), D(to), &d))
                expected.insert(f);
        }
        int count = 0;
        const bool hit = m_copy->RayAllCollisions(from, to, m_contacts, CAPACITY, count);
        EXPECT_EQ(hit, !expected.empty()) << i;
        std::set<int> found;
        for (int c = 0; c < count; ++c)
        {
            EXPECT_TRUE(found.insert(MeshFace(m_contacts[c].m_face)).second) << i;
            EXPECT_EQ(m_contacts[c].m_mesh, m_copy->GetSafeId());
        }
        EXPECT_EQ(found, expected) << i;
        if (expected.size() < 2)
            continue;
        count = 0;
        m_copy->RayAllCollisions(from, to, m_contacts, 1, count);
        EXPECT_EQ(count, 1) << "max = 1 stops after the first";
    }
}

TEST_F(CollisionMeshQueriesTest, SphereContactsAreTheFacesCloserThanTheRadius)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 150; ++i)
    {
        const VECTOR3 centre =
            m_copy->TransformLocalVector(VECTOR3(unit(random) * 16, 3.0f * unit(random), unit(random) * 16));
        const float radius = 0.5f + 2.0f * unit(random);
        std::set<int> expected, borderline;
        for (int f = 0; f < FaceCount(); ++f)
        {
            const double d = PointTriangleDistance(D(centre), WorldFace(f));
            if (std::fabs(d - radius) < 1e-3)
                borderline.insert(f);
            else if (d < radius)
                expected.insert(f);
        }
        int count = 0;
        const bool touched = m_copy->SphereCollision(centre, radius, m_contacts, count, CAPACITY);
        EXPECT_EQ(touched, count > 0);
        std::set<int> found;
        for (int c = 0; c < count; ++c)
        {
            const ColMeshContact& contact = m_contacts[c];
            ASSERT_EQ(contact.m_face % 3, 0);
            const int f = MeshFace(contact.m_face / 3);
            found.insert(f);
            // The point is the face's closest point to the centre, in world space.
            const TRI t = WorldFace(f);
            EXPECT_NEAR((D(contact.m_point) - D(centre)).Length(), PointTriangleDistance(D(centre), t), 2e-3);
            EXPECT_NEAR(PointTriangleDistance(D(contact.m_point), t), 0.0, 2e-3);
            // The depth: from the point along the face's back normal to the sphere's surface, in world units.
            const D3 unitBack = (t.b - t.a).Cross(t.c - t.b) * (-1.0 / (t.b - t.a).Cross(t.c - t.b).Length());
            const D3 o = D(contact.m_point) - D(centre);
            const double b = -unitBack.Dot(o);
            const double depth = b + std::sqrt(b * b - o.Dot(o) + double(radius) * radius);
            EXPECT_NEAR(contact.m_value, depth, 5e-3);
        }
        for (int f : borderline)
            found.erase(f);
        EXPECT_EQ(found, expected) << i;
    }
}

TEST_F(CollisionMeshQueriesTest, BoxContactsAreEveryFaceTheBoxOverlaps)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 150; ++i)
    {
        OOBOX3 box;
        box.Update(
            m_copy->TransformLocalVector(VECTOR3(unit(random) * 16, 3.0f * unit(random), unit(random) * 16)),
            VECTOR3(1 + 4 * unit(random), 1 + 4 * unit(random), 1 + 4 * unit(random)),
            QUATERNION(360 * unit(random), 90 * unit(random), 0.0f));
        // The box and the faces in world space against the same triangle test, face by face.
        std::set<int> expected;
        for (int f = 0; f < FaceCount(); ++f)
        {
            const TRI t = WorldFace(f);
            if (COLLISIONMESHRESOURCE::TestBoxTriangle(box, VECTOR3(float(t.a.x), float(t.a.y), float(t.a.z)),
                                                       VECTOR3(float(t.b.x), float(t.b.y), float(t.b.z)),
                                                       VECTOR3(float(t.c.x), float(t.c.y), float(t.c.z))))
                expected.insert(f);
        }
        int count = 0;
        m_copy->BoxCollision(box, m_contacts, count, CAPACITY);
        std::set<int> found;
        for (int c = 0; c < count; ++c)
        {
            const int f = MeshFace(m_contacts[c].m_face / 3);
            found.insert(f);
            const TRI t = WorldFace(f);
            EXPECT_NEAR((D(m_contacts[c].m_point) - (t.a + t.b + t.c) * (1.0 / 3.0)).Length(), 0.0, 2e-3);
            EXPECT_EQ(m_contacts[c].m_value, 0.0f);
        }
        // Faces within rounding of the box's surface may fall either way.
        std::vector<int> differ;
        std::set_symmetric_difference(found.begin(), found.end(), expected.begin(), expected.end(),
                                      std::back_inserter(differ));
        EXPECT_LE(differ.size(), 1u) << i;
        EXPECT_GT(found.size() + 1, expected.size());
    }
}

TEST_F(CollisionMeshQueriesTest, CapsuleContactsAreTheFacesCloserThanTheRadius)
{
    std::mt19937 random(13);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 100; ++i)
    {
        SEGMENT3 axis;
        axis.m_start =
            m_copy->TransformLocalVector(VECTOR3(unit(random) * 16, 3.0f * unit(random), unit(random) * 16));
        axis.m_end =
            axis.m_start + VECTOR3(unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f) * 8.0f;
        axis.UpdateData();
        const float radius = 0.3f + 1.5f * unit(random);
        std::set<int> expected, borderline;
        for (int f = 0; f < FaceCount(); ++f)
        {
            const double d = SegmentTriangleDistance(D(axis.m_start), D(axis.m_end), WorldFace(f));
            if (std::fabs(d - radius) < 2e-3)
                borderline.insert(f);
            else if (d < radius)
                expected.insert(f);
        }
        int count = 0;
        m_copy->CapsuleCollision(axis, radius, m_contacts, count, CAPACITY);
        std::set<int> found;
        for (int c = 0; c < count; ++c)
        {
            const int f = MeshFace(m_contacts[c].m_face / 3);
            found.insert(f);
            // The point lies on the face, within the capsule.
            EXPECT_NEAR(PointTriangleDistance(D(m_contacts[c].m_point), WorldFace(f)), 0.0, 2e-3);
            EXPECT_LE(PointSegmentDistance(D(m_contacts[c].m_point), D(axis.m_start), D(axis.m_end)),
                      radius + 2e-3);
            EXPECT_GE(m_contacts[c].m_value, 0.0f);
        }
        for (int f : borderline)
            found.erase(f);
        EXPECT_EQ(found, expected) << i;
    }
}

// The walk's nearest hit against the segment-triangle test run on every face in turn, on a copy that is not
// placed (so the query works on the very coordinates given): where one face is nearest by a clear margin the
// distance, point and normal are that test's to the bit, and where faces tie (a ray through a shared edge or
// vertex) the face is one of those at the least distance. The mesh is deep enough for several levels of the
// laid-out tree, with faces straddling its splits.
TEST_F(CollisionMeshTest, TheNearestRayHitIsTheSegmentTriangleTestsOwnNearest)
{
    const modeltools::COLMESH mesh = Generated(40, 300, 3);
    std::vector<int> order;
    WriteMesh("deep.kcm", mesh, &order);
    COLLISIONMESHRESOURCE* copy = Place(NewMesh("deep", "deep.kcm"));
    ASSERT_NE(copy, nullptr);
    std::vector<VECTOR3> c0, c1, c2;
    for (int f = 0; f < static_cast<int>(mesh.m_faces.size()); ++f)
    {
        // Face f of the file is the mesh's face order[f].
        const modeltools::COLMESHFACE& face = mesh.m_faces[static_cast<size_t>(order[static_cast<size_t>(f)])];
        c0.push_back(mesh.m_positions[face.m_index[0]]);
        c1.push_back(mesh.m_positions[face.m_index[1]]);
        c2.push_back(mesh.m_positions[face.m_index[2]]);
    }
    std::mt19937 random(23);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int unique = 0, ties = 0;
    for (int i = 0; i < 1500; ++i)
    {
        VECTOR3 from, to;
        switch (i % 4)
        {
        case 0: // a short probe
            from = VECTOR3(unit(random) * 40, 4.0f * unit(random), unit(random) * 40);
            to = from + VECTOR3(unit(random) - 0.5f, -5.0f, unit(random) - 0.5f);
            break;
        case 1: // a long ray across the mesh
            from = VECTOR3(unit(random) * 40, 3.5f, unit(random) * 40);
            to = VECTOR3(unit(random) * 40, -1.0f, unit(random) * 40);
            break;
        case 2: // straight down through a grid vertex
            from = VECTOR3(std::floor(unit(random) * 39) + 1, 4.0f, std::floor(unit(random) * 39) + 1);
            to = from - VECTOR3(0, 6, 0);
            break;
        default: // straight down through the middle of a shared edge (x = k, or the cell's diagonal)
            from = VECTOR3(std::floor(unit(random) * 39) + 1, 4.0f, std::floor(unit(random) * 39) + 0.5f);
            if (i % 8 == 7)
                from.x -= 0.5f;
            to = from - VECTOR3(0, 6, 0);
            break;
        }
        float best = 1e30f, second = 1e30f;
        int bestFace = -1;
        VECTOR3 bestPoint, bestNormal;
        std::vector<std::pair<float, int>> hits;
        for (size_t f = 0; f < c0.size(); ++f)
        {
            VECTOR3 p, n;
            float t;
            if (!COLLISIONTESTS::TestSegmentTriangle(c0[f], c1[f], c2[f], from, to, &p, &n, &t, nullptr, nullptr))
                continue;
            hits.push_back({t, static_cast<int>(f)});
            if (t < best)
                second = best, best = t, bestFace = static_cast<int>(f), bestPoint = p, bestNormal = n;
            else if (t < second)
                second = t;
        }
        VECTOR3 point, normal;
        float distance = -1.0f;
        int face = -1;
        const bool hit = copy->RayCollision(from, to, point, normal, &distance, face, 0);
        ASSERT_EQ(hit, bestFace >= 0) << i;
        if (!hit)
            continue;
        if (second - best > 1e-4f)
        {
            ++unique;
            EXPECT_EQ(face, bestFace) << i;
            EXPECT_EQ(distance, best) << i;
            EXPECT_EQ(point.x, bestPoint.x) << i;
            EXPECT_EQ(point.y, bestPoint.y) << i;
            EXPECT_EQ(point.z, bestPoint.z) << i;
            EXPECT_EQ(normal.x, bestNormal.x) << i;
            EXPECT_EQ(normal.y, bestNormal.y) << i;
            EXPECT_EQ(normal.z, bestNormal.z) << i;
            continue;
        }
        ++ties;
        EXPECT_NEAR(distance, best, 1e-4f) << i;
        bool amongNearest = false;
        for (const auto& h : hits)
            amongNearest = amongNearest || (h.second == face && h.first - best <= 1e-4f);
        EXPECT_TRUE(amongNearest) << i;
    }
    // Both kinds occur: the grid's shared edges and vertices give ties.
    EXPECT_GT(unique, 700);
    EXPECT_GT(ties, 100);
}

namespace
{
// The nearest-hit and every-hit walks written out node by node over the read tree, as the queries are
// described, with the segment-triangle test on each face: the reference the laid-out walks must match to the
// bit, face for face and in the same order.
struct REFERENCEWALK
{
    const float* m_positions;
    const uint16_t* m_faceVertices;
    VECTOR3 m_from, m_to;
    float m_stop = 0.0f;
    float m_best = 3.40282e+38f;
    VECTOR3 m_point{0.0f, 0.0f, 0.0f}, m_normal{0.0f, 0.0f, 0.0f};
    int m_face = -1;
    bool m_stopped = false;
    std::vector<ColMeshContact> m_all{};

    VECTOR3 Corner(int face, int k) const
    {
        const float* p = m_positions + 3 * m_faceVertices[3 * face + k];
        return VECTOR3(p[0], p[1], p[2]);
    }
    bool Test(int face, VECTOR3& p, VECTOR3& n, float& t) const
    {
        return COLLISIONTESTS::TestSegmentTriangle(Corner(face, 0), Corner(face, 1), Corner(face, 2), m_from,
                                                   m_to, &p, &n, &t, nullptr, nullptr);
    }
    bool BoxDisjoint(const FacesOctreeNode& node) const
    {
        for (int a = 0; a < 3; ++a)
        {
            const float f = (&m_from.x)[a], t = (&m_to.x)[a];
            if (std::min(f, t) > (&node.m_boxMax.x)[a] || std::max(f, t) < (&node.m_boxMin.x)[a])
                return true;
        }
        return false;
    }
    // 0: the whole tree; 1: child 0 only, 2: child 1 only; 3: near child, then far one.
    int Children(const FacesOctreeNode& node, int& nearChild) const
    {
        const int a = node.m_splitAxis;
        const float s = node.m_splitValue, d0 = (&m_from.x)[a] - s, d1 = (&m_to.x)[a] - s;
        if (d0 * d1 < 0.0f)
        {
            nearChild = s < (&m_from.x)[a] ? 1 : 0;
            return 3;
        }
        nearChild = s >= (&m_from.x)[a] ? 0 : 1;
        return 1;
    }
    bool Nearest(const FacesOctreeNode& node)
    {
        if (BoxDisjoint(node))
            return false;
        bool candidate = false;
        for (int i = 0; i < node.m_faceCount; ++i)
        {
            VECTOR3 p, n;
            float t;
            if (!Test(node.m_faces[i], p, n, t) || !(t < m_best))
                continue;
            m_best = t, m_point = p, m_normal = n, m_face = node.m_faces[i];
            candidate = true;
            if (t <= m_stop)
            {
                m_stopped = true;
                return true;
            }
        }
        if (!node.Descends())
            return candidate;
        int nearChild;
        const bool both = Children(node, nearChild) == 3;
        if (Nearest(*node.m_child[nearChild]) || m_stopped)
            return true;
        if (both && Nearest(*node.m_child[1 - nearChild]))
            return true;
        return candidate;
    }
    void All(const FacesOctreeNode& node)
    {
        if (BoxDisjoint(node))
            return;
        for (int i = 0; i < node.m_faceCount; ++i)
        {
            VECTOR3 p, n;
            float t;
            if (Test(node.m_faces[i], p, n, t))
                m_all.push_back(ColMeshContact{p, n, t, node.m_faces[i], SAFEID()});
        }
        if (!node.Descends())
            return;
        int nearChild;
        if (Children(node, nearChild) == 3)
        {
            All(*node.m_child[0]);
            All(*node.m_child[1]);
        }
        else
            All(*node.m_child[nearChild]);
    }
};

bool SameBits(const VECTOR3& a, const VECTOR3& b)
{
    return std::memcmp(&a, &b, sizeof(VECTOR3)) == 0;
}

// The copy's nearest hit (with the stop distance) and every hit of the segment against the reference walk over
// its master's read tree, to the bit; whether the nearest walk hit.
bool ExpectTheReferenceWalks(COLLISIONMESHRESOURCE* copy, const VECTOR3& from, const VECTOR3& to, int stop,
                             const std::string& label)
{
    const COLLISIONMESHMASTER* master = copy->GetMesh();
    REFERENCEWALK reference{master->GetVertexPositions(), master->GetFaceVertices(), from, to};
    reference.m_stop = static_cast<float>(stop);
    reference.Nearest(*master->GetTree()->m_root);
    VECTOR3 point, normal;
    float distance = -1.0f;
    int face = -1;
    const bool hit = copy->RayCollision(from, to, point, normal, &distance, face, stop);
    EXPECT_EQ(hit, reference.m_face >= 0) << label;
    if (hit && reference.m_face >= 0)
    {
        EXPECT_EQ(face, reference.m_face) << label;
        EXPECT_EQ(std::memcmp(&distance, &reference.m_best, sizeof(float)), 0) << label;
        EXPECT_TRUE(SameBits(point, reference.m_point)) << label;
        EXPECT_TRUE(SameBits(normal, reference.m_normal)) << label;
    }
    reference.All(*master->GetTree()->m_root);
    ColMeshContact contacts[512];
    int count = 0;
    EXPECT_EQ(copy->RayAllCollisions(from, to, contacts, 512, count), !reference.m_all.empty()) << label;
    EXPECT_EQ(static_cast<size_t>(count), reference.m_all.size()) << label;
    for (int c = 0; c < count && static_cast<size_t>(c) < reference.m_all.size(); ++c)
    {
        const ColMeshContact& want = reference.m_all[static_cast<size_t>(c)];
        EXPECT_EQ(contacts[c].m_face, want.m_face) << label << " " << c;
        EXPECT_EQ(std::memcmp(&contacts[c].m_value, &want.m_value, sizeof(float)), 0) << label << " " << c;
        EXPECT_TRUE(SameBits(contacts[c].m_point, want.m_point)) << label << " " << c;
        EXPECT_TRUE(SameBits(contacts[c].m_normal, want.m_normal)) << label << " " << c;
    }
    return hit;
}

// The ways the read tree's children stand below their parents, a bit each: 1 a child without faces with two
// children (which may stand for its children in its parent's laid-out node), 2 a child with faces and
// children, 4 a leaf beside a sibling with children.
int ChildKinds(const FacesOctreeNode& root)
{
    int kinds = 0;
    std::vector<const FacesOctreeNode*> open{&root};
    while (!open.empty())
    {
        const FacesOctreeNode* node = open.back();
        open.pop_back();
        if (!node->Descends())
            continue;
        for (int side = 0; side < 2; ++side)
        {
            const FacesOctreeNode* child = node->m_child[side];
            if (child->Descends())
                kinds |= child->m_faceCount > 0 ? 2 : 1;
            else if (node->m_child[1 - side]->Descends())
                kinds |= 4;
            open.push_back(child);
        }
    }
    return kinds;
}
} // namespace

// Both ray walks against the reference walk over the read tree, on meshes whose trees differ in shape (leaves
// of one face to many, inner nodes holding several quads of straddling faces, children without faces, with
// faces and leaves beside inner nodes, which the layout lays out in two slots or one): the
// nearest hit's face, distance, point and normal and every hit's list to the bit, including rays through
// shared edges and vertices, where the walk's order decides between tied faces, and stop distances that end
// the walk early.
TEST_F(CollisionMeshTest, TheRayWalksMatchTheWalkOfTheReadTreeToTheBit)
{
    struct SHAPE
    {
        int n, loose, leafFaces;
    } shapes[] = {{24, 120, 1}, {26, 400, 6}, {20, 60, 40}};
    std::mt19937 random(41);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int compared = 0, hits = 0;
    int kinds = 0;
    for (const SHAPE& shape : shapes)
    {
        modeltools::COLMESH mesh = Generated(shape.n, shape.loose, 7u + static_cast<unsigned>(shape.n));
        mesh.m_leafFaces = shape.leafFaces;
        const std::string name = "shape" + std::to_string(shape.leafFaces);
        WriteMesh(name + ".kcm", mesh);
        COLLISIONMESHMASTER* master = NewMesh(name.c_str(), (name + ".kcm").c_str());
        COLLISIONMESHRESOURCE* copy = Place(master);
        ASSERT_NE(copy, nullptr);
        kinds |= ChildKinds(*master->GetTree()->m_root);
        const float n = static_cast<float>(shape.n);
        for (int i = 0; i < 600; ++i)
        {
            VECTOR3 from, to;
            switch (i % 4)
            {
            case 0:
                from = VECTOR3(unit(random) * n, 4.0f * unit(random), unit(random) * n);
                to = from + VECTOR3(unit(random) - 0.5f, -5.0f, unit(random) - 0.5f);
                break;
            case 1:
                from = VECTOR3(unit(random) * n, 3.5f, unit(random) * n);
                to = VECTOR3(unit(random) * n, -1.0f, unit(random) * n);
                break;
            case 2: // through a grid vertex, or the middle of a shared edge
                from = VECTOR3(std::floor(unit(random) * (n - 1)) + 1, 4.0f,
                               std::floor(unit(random) * (n - 1)) + (i % 8 == 2 ? 1.0f : 0.5f));
                to = from - VECTOR3(0, 6, 0);
                break;
            default: // from below, up and across
                from = VECTOR3(unit(random) * n, -1.0f, unit(random) * n);
                to = VECTOR3(unit(random) * n, 3.5f, unit(random) * n);
                break;
            }
            const int stop = i % 5 == 4 ? 3 : 0;
            ++compared;
            hits += ExpectTheReferenceWalks(copy, from, to, stop, name + " " + std::to_string(i));
        }
    }
    EXPECT_GT(hits, compared * 3 / 4);
    EXPECT_EQ(kinds, 7) << "the shapes hold every kind of child";
}

// Half-precision values as floats, by their fields: normal values, the largest, the smallest normal and
// denormal ones, signed zeros, infinities and NaN.
TEST(HalfPrecision, ValuesWidenToTheFloatsTheirFieldsGive)
{
    const struct
    {
        uint16_t half;
        float value;
    } cases[] = {{0x3C00, 1.0f},
                 {0xC000, -2.0f},
                 {0x3800, 0.5f},
                 {0x3555, 0.333251953125f},
                 {0x7BFF, 65504.0f},
                 {0x0400, 0.00006103515625f},
                 {0x0001, 5.9604644775390625e-8f},
                 {0x83FF, -0.000060975551605224609375f},
                 {0x0000, 0.0f},
                 {0x7C00, INFINITY},
                 {0xFC00, -INFINITY}};
    for (const auto& c : cases)
        EXPECT_EQ(HalfToFloat(c.half), c.value) << std::hex << c.half;
    EXPECT_TRUE(std::signbit(HalfToFloat(0x8000)) && HalfToFloat(0x8000) == 0.0f);
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)) && std::isnan(HalfToFloat(0xFC01)));
}

// The walks test coarse boxes whose corners are half-precision values beside the read ones: the same hits as
// the reference walk where the read corners lie between half-precision values (far from the origin, where
// their steps are 0.5 and 1), past the half-precision range (coarse corners at infinity), or in a flat mesh
// whose boxes have no height, with rays along the boxes' top faces, ending on them or crossing them.
TEST_F(CollisionMeshTest, TheRayWalksMatchTheReadTreeWhereTheBoxesAreNoHalfPrecisionValues)
{
    const struct
    {
        VECTOR3 offset;
        float heightScale;
    } placements[] = {{VECTOR3(1000.3f, 0.1f, -2000.7f), 1.0f},
                      {VECTOR3(70000.0f, -0.05f, -70000.0f), 1.0f},
                      {VECTOR3(0.3f, 0.3f, 0.3f), 0.0f}};
    std::mt19937 random(43);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int hits = 0, place = 0;
    for (const auto& placement : placements)
    {
        modeltools::COLMESH mesh = Generated(12, placement.heightScale > 0.0f ? 40 : 0, 11u);
        mesh.m_leafFaces = 2;
        float top = -1e30f;
        for (VECTOR3& p : mesh.m_positions)
        {
            p = VECTOR3(p.x + placement.offset.x, p.y * placement.heightScale + placement.offset.y,
                        p.z + placement.offset.z);
            top = std::max(top, p.y);
        }
        const std::string name = "placed" + std::to_string(place++);
        WriteMesh(name + ".kcm", mesh);
        COLLISIONMESHRESOURCE* copy = Place(NewMesh(name.c_str(), (name + ".kcm").c_str()));
        ASSERT_NE(copy, nullptr);
        const VECTOR3 o = placement.offset;
        for (int i = 0; i < 300; ++i)
        {
            const VECTOR3 at(o.x + unit(random) * 12, 0.0f, o.z + unit(random) * 12);
            VECTOR3 from, to;
            switch (i % 4)
            {
            case 0: // down across the mesh
                from = VECTOR3(at.x, top + 1.0f, at.z);
                to = VECTOR3(o.x + unit(random) * 12, o.y - 1.0f, o.z + unit(random) * 12);
                break;
            case 1: // along the top of the highest boxes
                from = VECTOR3(o.x - 1.0f, top, at.z);
                to = VECTOR3(o.x + 13.0f, top, o.z + unit(random) * 12);
                break;
            case 2: // ending on the top of the highest boxes
                from = VECTOR3(at.x, top + 2.0f, at.z);
                to = VECTOR3(at.x + unit(random) - 0.5f, top, at.z + unit(random) - 0.5f);
                break;
            default: // up from below through the mesh
                from = VECTOR3(at.x, o.y - 1.0f, at.z);
                to = VECTOR3(o.x + unit(random) * 12, top + 0.5f, o.z + unit(random) * 12);
                break;
            }
            hits += ExpectTheReferenceWalks(copy, from, to, 0, name + " " + std::to_string(i));
        }
    }
    EXPECT_GT(hits, 300);
}

// A tree whose boxes are inverted along y (each node's lower and upper y swapped, as a file may hold them) or
// reach to infinity: the walks give the reference walk's hits for rays across the mesh's whole height.
TEST_F(CollisionMeshTest, TheRayWalksMatchTheReadTreeWhereTheBoxesAreInvertedOrInfinite)
{
    for (const bool inverted : {true, false})
    {
        modeltools::COLMESH mesh = Generated(14, 60, 13u);
        mesh.m_leafFaces = 3;
        const std::string name = inverted ? "inverted" : "infinite";
        WriteMesh(name + ".kcm", mesh);
        COLLISIONMESHMASTER* master = NewMesh(name.c_str(), (name + ".kcm").c_str());
        COLLISIONMESHRESOURCE* copy = Place(master);
        ASSERT_NE(copy, nullptr);
        auto* tree = const_cast<FacesOctree*>(master->GetTree());
        const float bottom = tree->m_root->m_boxMin.y - 1.0f, top = tree->m_root->m_boxMax.y + 1.0f;
        std::vector<FacesOctreeNode*> nodes{tree->m_root};
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            FacesOctreeNode& node = *nodes[i];
            if (inverted)
                std::swap(node.m_boxMin.y, node.m_boxMax.y);
            else if (node.m_faceCount == 0 && i > 0)
            {
                node.m_boxMin = VECTOR3(-INFINITY, node.m_boxMin.y, -INFINITY);
                node.m_boxMax = VECTOR3(node.m_boxMax.x, INFINITY, INFINITY);
            }
            if (node.Descends())
                nodes.insert(nodes.end(), {node.m_child[0], node.m_child[1]});
        }
        ASSERT_TRUE(tree->LayOut(master->GetVertexPositions(), master->GetFaceVertices()));
        std::mt19937 random(47);
        std::uniform_real_distribution<float> unit(0.0f, 14.0f);
        int hits = 0;
        for (int i = 0; i < 200; ++i)
        {
            VECTOR3 from(unit(random), top, unit(random)), to(unit(random), bottom, unit(random));
            if (i % 2)
                std::swap(from, to);
            hits +=
                ExpectTheReferenceWalks(copy, from, to, i % 5 == 4 ? 3 : 0, name + " " + std::to_string(i));
        }
        EXPECT_GT(hits, 150) << name;
    }
}

// Segments on a flat grid that graze it: through a vertex or along an edge, parallel to it, ending on it or
// just past it.
TEST_F(CollisionMeshTest, RaysAlongEdgesParallelOrEndingOnTheFacesHitAsTheTestSays)
{
    modeltools::COLMESH grid;
    const int n = 12;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            grid.m_positions.push_back(VECTOR3(static_cast<float>(x), 0.0f, static_cast<float>(z)));
    auto at = [](int x, int z) { return static_cast<uint16_t>(z * (n + 1) + x); };
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            grid.m_faces.push_back({{at(x, z), at(x, z + 1), at(x + 1, z)}, 0});
            grid.m_faces.push_back({{at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)}, 0});
        }
    grid.m_leafFaces = 2;
    std::vector<int> order;
    WriteMesh("flat.kcm", grid, &order);
    COLLISIONMESHRESOURCE* copy = Place(NewMesh("flat", "flat.kcm"));
    ASSERT_NE(copy, nullptr);
    // The grid's faces that hold a point of y = 0, by their corners' extent.
    auto facesHolding = [&](float x, float z)
    {
        std::set<int> faces;
        for (size_t g = 0; g < order.size(); ++g)
        {
            const modeltools::COLMESHFACE& face = grid.m_faces[static_cast<size_t>(order[g])];
            float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
            for (uint16_t index : face.m_index)
            {
                const VECTOR3& p = grid.m_positions[index];
                lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
                lo[1] = std::min(lo[1], p.z), hi[1] = std::max(hi[1], p.z);
            }
            // Within the cell's half: below or above its diagonal x + z = cell's x + z + 1.
            const float diagonal = lo[0] + lo[1] + 1.0f;
            const bool lower = hi[0] - lo[0] == 1.0f && face.m_index[0] == at(static_cast<int>(lo[0]),
                                                                               static_cast<int>(lo[1]));
            if (x < lo[0] || x > hi[0] || z < lo[1] || z > hi[1])
                continue;
            if (lower ? x + z <= diagonal : x + z >= diagonal)
                faces.insert(static_cast<int>(g));
        }
        return faces;
    };
    const struct
    {
        const char* what;
        VECTOR3 from, to;
        bool hit;
        float distance;
    } cases[] = {
        {"through a vertex of six faces", {5, 1, 5}, {5, -1, 5}, true, 1.0f},
        {"through a grid line's edge", {5, 2, 7.5f}, {5, -2, 7.5f}, true, 2.0f},
        {"through a cell's diagonal", {3.5f, 1, 6.5f}, {3.5f, -1, 6.5f}, true, 1.0f},
        {"slanted across a split line", {5.75f, 1, 2.25f}, {6.25f, -1, 2.75f}, true, std::sqrt(4.5f) / 2},
        {"through the mesh's corner", {0, 1, 0}, {0, -1, 0}, true, 1.0f},
        {"through its outer edge", {12, 1, 4.5f}, {12, -1, 4.5f}, true, 1.0f},
        {"ending on the faces", {5.3f, 1, 5.6f}, {5.3f, 0, 5.6f}, false, 0.0f},
        {"starting on them", {5.3f, 0, 5.6f}, {5.3f, -1, 5.6f}, false, 0.0f},
        {"ending just past them", {5.3f, 1, 5.6f}, {5.3f, -0.001f, 5.6f}, true, 1.0f},
        {"lying in their plane along a grid line", {0, 0, 4}, {12, 0, 4}, false, 0.0f},
        {"parallel above them", {0, 0.5f, 4.2f}, {12, 0.5f, 4.6f}, false, 0.0f},
        {"beside the mesh", {12.5f, 1, 4}, {12.5f, -1, 4}, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        VECTOR3 point, normal;
        float distance = -1.0f;
        int face = -1;
        ASSERT_EQ(copy->RayCollision(c.from, c.to, point, normal, &distance, face, 0), c.hit) << c.what;
        int count = 0;
        ColMeshContact contacts[16];
        copy->RayAllCollisions(c.from, c.to, contacts, 16, count);
        EXPECT_EQ(count > 0, c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_NEAR(distance, c.distance, 1e-5f) << c.what;
        EXPECT_NEAR(point.y, 0.0f, 1e-6f) << c.what;
        EXPECT_FLOAT_EQ(normal.y, 1.0f) << c.what;
        const std::set<int> holding = facesHolding(point.x, point.z);
        EXPECT_EQ(holding.count(face), 1u) << c.what;
        // Every hit of the ray is a face holding the point, each once (a ray on a split plane walks only the
        // side of its start, so faces beyond the plane may be left out).
        std::set<int> all;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_TRUE(all.insert(contacts[i].m_face).second) << c.what;
            EXPECT_EQ(holding.count(contacts[i].m_face), 1u) << c.what;
        }
        EXPECT_EQ(all.count(face), 1u) << c.what;
    }
}

// A face tree whose boxes are given by the file: a node's box test rejects its subtree even when a face below
// lies outside that box (the walks never reach it), and finds it when the box holds it.
TEST_F(CollisionMeshTest, ANodesBoxRejectsItsSubtreeEvenWhereItDoesNotHoldTheFacesBelow)
{
    const std::vector<VECTOR3> triangle = {VECTOR3(0, 0, 0), VECTOR3(0, 0, 1), VECTOR3(0.4f, 0, 0)};
    auto file = [&](VECTOR3 innerLo, VECTOR3 innerHi)
    {
        // The root (no faces, split x = 0.5) over an inner node with that box (no faces, split z = 0.5), over
        // a leaf holding the triangle and an empty leaf; child 1 of the root is an empty leaf.
        return FILEBYTES()
            .Header(3, 1, 3)
            .Positions(triangle)
            .Node(0, 0, true, 0.5f, VECTOR3(0, -1, 0), VECTOR3(1, 1, 1))
            .Node(0, 2, true, 0.5f, innerLo, innerHi)
            .Node(1, 3, false, 0.0f, VECTOR3(0, 0, 0), VECTOR3(0.4f, 0, 1))
            .Face(0, 1, 2)
            .Node(0, 3, false, 0.0f, VECTOR3(0, 0, 0.5f), VECTOR3(0.5f, 0, 1))
            .Node(0, 3, false, 0.0f, VECTOR3(0.5f, 0, 0), VECTOR3(1, 0, 1))
            .m_bytes;
    };
    WriteBytes("held.kcm", file(VECTOR3(0, -1, 0), VECTOR3(0.5f, 1, 1)));
    WriteBytes("apart.kcm", file(VECTOR3(0.45f, -1, 0), VECTOR3(0.5f, 1, 1)));
    for (const char* name : {"held.kcm", "apart.kcm"})
    {
        COLLISIONMESHRESOURCE* copy = Place(NewMesh(name, name));
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->GetMesh()->GetNumFaces(), 1) << name;
        const bool held = std::string(name) == "held.kcm";
        VECTOR3 point, normal;
        int face = -1;
        EXPECT_EQ(copy->RayCollision(VECTOR3(0.1f, 1, 0.2f), VECTOR3(0.1f, -1, 0.2f), point, normal, nullptr,
                                     face, 0),
                  held)
            << name;
        ColMeshContact contact;
        int count = 0;
        EXPECT_EQ(copy->RayAllCollisions(VECTOR3(0.1f, 1, 0.2f), VECTOR3(0.1f, -1, 0.2f), &contact, 1, count),
                  held)
            << name;
        EXPECT_EQ(count, held ? 1 : 0) << name;
    }
}

TEST_F(CollisionMeshTest, TheRayTestsEndsStrictlyAcrossThePlane)
{
    WriteMesh("tri.kcm", Triangle());
    COLLISIONMESHRESOURCE* copy = Place(NewMesh("tri", "tri.kcm"));
    const struct
    {
        VECTOR3 from, to;
        bool hit;
    } cases[] = {
        {{0.2f, 1, 0.2f}, {0.2f, -1, 0.2f}, true},
        {{0.2f, 0, 0.2f}, {0.2f, -1, 0.2f}, false}, // starts on the plane
        {{0.2f, 1, 0.2f}, {0.2f, 0, 0.2f}, false},  // ends on it
        {{0.2f, 2, 0.2f}, {0.2f, 1, 0.2f}, false},  // wholly above
        {{0.8f, 1, 0.8f}, {0.8f, -1, 0.8f}, false}, // beside the triangle
    };
    for (const auto& c : cases)
    {
        VECTOR3 point, normal;
        float distance = 0.0f;
        int face = -1;
        EXPECT_EQ(copy->RayCollision(c.from, c.to, point, normal, &distance, face, 0), c.hit) << c.from.y;
        if (!c.hit)
            continue;
        EXPECT_FLOAT_EQ(distance, 1.0f);
        EXPECT_FLOAT_EQ(point.y, 0.0f);
        EXPECT_EQ(face, 0);
        // (0,0,1) - (0,0,0) crossed with (1,0,0) - (0,0,0) points up.
        EXPECT_FLOAT_EQ(normal.y, 1.0f);
    }
}

TEST_F(CollisionMeshTest, ARayTouchingASplitWithItsStartWalksOnlyTheSideOfItsStart)
{
    // Two triangles, at x in [0, 1] (child 0) and [2, 3] (child 1), split at x = 1.5, both in y = 0.
    modeltools::COLMESH mesh;
    mesh.m_positions = {VECTOR3(0, 0, 0), VECTOR3(0, 0, 1), VECTOR3(1, 0, 0),
                        VECTOR3(2, 0, 0), VECTOR3(2, 0, 1), VECTOR3(3, 0, 0)};
    mesh.m_faces = {{{0, 1, 2}, 0}, {{3, 4, 5}, 0}};
    mesh.m_leafFaces = 1;
    std::vector<int> order;
    WriteMesh("two.kcm", mesh, &order);
    COLLISIONMESHMASTER* master = NewMesh("two", "two.kcm");
    COLLISIONMESHRESOURCE* copy = Place(master);
    const FacesOctreeNode* root = master->GetTree()->m_root;
    ASSERT_TRUE(root->Descends());
    ASSERT_EQ(root->m_splitAxis, 0);
    const float split = root->m_splitValue;
    ASSERT_GT(split, 1.0f);
    ASSERT_LE(split, 2.0f);
    VECTOR3 point, normal;
    int face = -1;
    // From the split plane (d0 = 0) into child 1's side: only child 0 is walked, so the face below is missed.
    EXPECT_FALSE(copy->RayCollision(VECTOR3(split, 1, 0.2f), VECTOR3(2.9f, -1, 0.2f), point, normal, nullptr,
                                    face, 0));
    // Starting just beside the plane on child 1's side it is found.
    EXPECT_TRUE(copy->RayCollision(VECTOR3(split + 0.01f, 1, 0.2f), VECTOR3(2.9f, -1, 0.2f), point, normal,
                                   nullptr, face, 0));
    EXPECT_EQ(order[static_cast<size_t>(face)], 1);
}

// The nearest walk stops at the first child that reports a hit: the far child is not walked once the near one
// has one, even where it holds a face the segment crosses nearer. The root splits x at 0.5; child 0 (the
// start's side) holds face 0 at y = -1, child 1 face 1 at y = 0, which reaches back over the start's side.
TEST_F(CollisionMeshTest, TheFarChildIsNotWalkedOnceTheNearOneHasAHit)
{
    const std::vector<VECTOR3> corners = {VECTOR3(0, -1, 0), VECTOR3(0, -1, 1), VECTOR3(1, -1, 0),
                                          VECTOR3(0, 0, 0),  VECTOR3(0, 0, 1),  VECTOR3(0.8f, 0, 0)};
    WriteBytes("reach.kcm", FILEBYTES()
                                .Header(6, 2, 6)
                                .Positions(corners)
                                .Node(0, 0, true, 0.5f, VECTOR3(0, -1, 0), VECTOR3(1, 0, 1))
                                .Node(1, 3, false, 0.0f, VECTOR3(0, -1, 0), VECTOR3(1, -1, 1))
                                .Face(0, 1, 2)
                                .Node(1, 3, false, 0.0f, VECTOR3(0, 0, 0), VECTOR3(0.8f, 0, 1))
                                .Face(3, 4, 5)
                                .m_bytes);
    COLLISIONMESHRESOURCE* copy = Place(NewMesh("reach", "reach.kcm"));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetMesh()->GetNumFaces(), 2);
    // Across y = 0 at a third of the way (x 0.37, inside face 1), across y = -1 at two thirds (x 0.63).
    const VECTOR3 from(0.1f, 1, 0.2f), to(0.9f, -2, 0.2f);
    VECTOR3 point, normal;
    float distance = -1.0f;
    int face = -1;
    ASSERT_TRUE(copy->RayCollision(from, to, point, normal, &distance, face, 0));
    EXPECT_EQ(face, 0);
    EXPECT_NEAR(distance, 2.0f / 3.0f * std::sqrt((to - from).Dot(to - from)), 1e-4f);
    EXPECT_NEAR(point.y, -1.0f, 1e-5f);
    // Every hit: both faces, child 0's first.
    ColMeshContact contacts[4];
    int count = 0;
    EXPECT_TRUE(copy->RayAllCollisions(from, to, contacts, 4, count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(contacts[0].m_face, 0);
    EXPECT_EQ(contacts[1].m_face, 1);
}

// The split is crossed when d0 x d1 < 0: ends so near the plane that the product rounds to 0 walk only the
// start's side. The root splits x at 0; child 0 holds a triangle across x = 0, child 1 (the start's side) is
// empty.
TEST_F(CollisionMeshTest, ASplitIsCrossedOnlyWhereTheProductOfTheEndsSidesIsBelowZero)
{
    WriteBytes("across.kcm", FILEBYTES()
                                 .Header(3, 1, 3)
                                 .Positions({VECTOR3(-1, 0, 0), VECTOR3(-1, 0, 1), VECTOR3(1, 0, 0)})
                                 .Node(0, 0, true, 0.0f, VECTOR3(-1, 0, 0), VECTOR3(1, 0, 1))
                                 .Node(1, 3, false, 0.0f, VECTOR3(-1, 0, 0), VECTOR3(1, 0, 1))
                                 .Face(0, 1, 2)
                                 .Node(0, 3, false, 0.0f, VECTOR3(0, 0, 0), VECTOR3(1, 0, 1))
                                 .m_bytes);
    COLLISIONMESHRESOURCE* copy = Place(NewMesh("across", "across.kcm"));
    ASSERT_NE(copy, nullptr);
    const struct
    {
        float x; // the start's x; the end's is -x
        bool hit;
    } cases[] = {
        {0.1f, true},    // crosses: child 1 gives nothing, child 0 is walked
        {1e-30f, false}, // 1e-30 x -1e-30 rounds to 0: only child 1
    };
    for (const auto& c : cases)
    {
        const VECTOR3 from(c.x, 1, 0.2f), to(-c.x, -1, 0.2f);
        VECTOR3 point, normal;
        int face = -1;
        EXPECT_EQ(copy->RayCollision(from, to, point, normal, nullptr, face, 0), c.hit) << c.x;
        ColMeshContact contact;
        int count = 0;
        copy->RayAllCollisions(from, to, &contact, 1, count);
        EXPECT_EQ(count, c.hit ? 1 : 0) << c.x;
    }
}

TEST_F(CollisionMeshTest, ASphereRestingOnAFaceTouchesNothingAndADoubledCopyDoublesDepths)
{
    WriteMesh("tri.kcm", Triangle());
    COLLISIONMESHMASTER* master = NewMesh("tri", "tri.kcm");
    COLLISIONMESHRESOURCE* copy = Place(master);
    ColMeshContact contacts[4];
    int count = 0;
    EXPECT_FALSE(copy->SphereCollision(VECTOR3(0.2f, 0.5f, 0.2f), 0.5f, contacts, count, 4));
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(copy->SphereCollision(VECTOR3(0.2f, 0.3f, 0.2f), 0.5f, contacts, count, 4));
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(contacts[0].m_point.y, 0.0f, 1e-6f);
    EXPECT_NEAR(contacts[0].m_point.x, 0.2f, 1e-6f);
    // The primitive queries' normal (c1 - c0) x (c2 - c1) = (0, 0, 1) x (1, 0, -1) points up; from the point
    // along its reverse (down) to the sphere's surface at y = -0.2 is 0.2.
    EXPECT_NEAR(contacts[0].m_normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(contacts[0].m_value, 0.2f, 1e-5f);
    EXPECT_EQ(contacts[0].m_face, 0);

    // Scaled 2 in x (and y, z): the sphere of radius 1.0 is radius 0.5 in the mesh; its depth comes back
    // doubled.
    copy->SetScale(VECTOR3(2, 2, 2));
    count = 0;
    ASSERT_TRUE(copy->SphereCollision(VECTOR3(0.4f, 0.6f, 0.4f), 1.0f, contacts, count, 4));
    EXPECT_NEAR(contacts[0].m_value, 0.4f, 1e-5f);
    EXPECT_NEAR(contacts[0].m_point.x, 0.4f, 1e-6f);
}

TEST_F(CollisionMeshTest, BoxTriangleOverlapSeparatesOnEachKindOfAxis)
{
    const VECTOR3 a(0, 0, 0), b(0, 0, 1), c(1, 0, 0);
    auto box = [](VECTOR3 centre, VECTOR3 size, QUATERNION rotation = QUATERNION())
    {
        OOBOX3 o;
        o.Update(centre, size, rotation);
        return o;
    };
    const struct
    {
        const char* what;
        OOBOX3 box;
        bool overlaps;
    } cases[] = {
        {"through the face", box(VECTOR3(0.2f, 0, 0.2f), VECTOR3(0.1f, 1, 0.1f)), true},
        {"touching the face from above", box(VECTOR3(0.2f, 0.5f, 0.2f), VECTOR3(0.1f, 1, 0.1f)), true},
        {"above the face (its normal separates)", box(VECTOR3(0.2f, 0.6f, 0.2f), VECTOR3(0.1f, 1, 0.1f)),
         false},
        {"beside an edge (a box axis separates)", box(VECTOR3(-0.2f, 0, 0.5f), VECTOR3(0.2f, 0.2f, 0.2f)),
         false},
        // A thin box turned along the long edge x + z = 1, 0.42 beyond it (half its width is 0.1), then 0.07.
        {"past the long edge",
         box(VECTOR3(0.8f, 0, 0.8f), VECTOR3(0.2f, 0.2f, 1.0f), QUATERNION(-45.0f, 0.0f, 0.0f)), false},
        {"over the long edge",
         box(VECTOR3(0.55f, 0, 0.55f), VECTOR3(0.2f, 0.2f, 1.0f), QUATERNION(-45.0f, 0.0f, 0.0f)), true},
    };
    for (const auto& c2 : cases)
        EXPECT_EQ(COLLISIONMESHRESOURCE::TestBoxTriangle(c2.box, a, b, c), c2.overlaps) << c2.what;
}

TEST_F(CollisionMeshTest, MasterAndManagerQueriesGatherTheirCopiesAndMeshes)
{
    WriteMesh("tri.kcm", Triangle());
    COLLISIONMESHMASTER* near = NewMesh("near", "tri.kcm");
    near->SetCategoryGroup(1);
    WriteMesh("far.kcm", Triangle());
    COLLISIONMESHMASTER* far = NewMesh("far", "far.kcm");
    far->SetCategoryGroup(2);
    // Along the ray from y = 10 down: the near mesh's copies at y = 5 (scaled 2) and y = 1, the far one at y
    // = 3.
    COLLISIONMESHRESOURCE* high = Place(near, VECTOR3(0, 5, 0), QUATERNION(), VECTOR3(2, 2, 2));
    COLLISIONMESHRESOURCE* low = Place(near, VECTOR3(0, 1, 0));
    COLLISIONMESHRESOURCE* middle = Place(far, VECTOR3(0, 3, 0));
    const VECTOR3 from(0.2f, 10, 0.2f), to(0.2f, -10, 0.2f);

    VECTOR3 point, normal;
    float distance = 0.0f;
    int face = -1;
    COLLISIONMESHRESOURCE* hit = nullptr;
    ASSERT_TRUE(near->RayCollision(from, to, point, normal, &distance, face, &hit));
    EXPECT_EQ(hit, high);
    EXPECT_FLOAT_EQ(distance, 2.5f) << "5 world units are 2.5 of the copy scaled 2";
    EXPECT_FLOAT_EQ(point.y, 5.0f);

    ColMeshContact contacts[8];
    int count = 0;
    EXPECT_FALSE(near->RayCollisionList(from, to, contacts, 8, count));
    ASSERT_EQ(count, 2);
    EXPECT_TRUE((contacts[0].m_mesh == low->GetSafeId()) != (contacts[1].m_mesh == low->GetSafeId()));
    count = 0;
    EXPECT_TRUE(near->RayAllCollisions(from, to, contacts, 8, count));
    EXPECT_EQ(count, 1) << "the first copy with hits answers alone";

    // The manager: the mask picks the meshes; the nearest distance in each copy's units wins.
    ASSERT_TRUE(g_COLLISIONMESHManager->RayCollision(from, to, 2, point, normal, &distance, face, &hit));
    EXPECT_EQ(hit, middle);
    EXPECT_FLOAT_EQ(distance, 7.0f);
    ASSERT_TRUE(g_COLLISIONMESHManager->RayCollision(from, to, 3, point, normal, &distance, face, &hit));
    EXPECT_EQ(hit, high);
    EXPECT_FALSE(g_COLLISIONMESHManager->RayCollision(from, to, 4, point, normal, &distance, face, &hit));
    EXPECT_EQ(g_COLLISIONMESHManager->RayCollisionList(from, to, 3, contacts, 8), 3);
    EXPECT_EQ(g_COLLISIONMESHManager->RayCollisionList(from, to, 3, contacts, 2), 2);
    EXPECT_EQ(g_COLLISIONMESHManager->RayAllCollisions(from, to, 3, contacts, 8), 2);
    EXPECT_EQ(g_COLLISIONMESHManager->RayAllCollisions(from, to, 2, contacts, 8), 1);
    // An inactive copy is not among the manager's.
    middle->Activate(false);
    EXPECT_FALSE(g_COLLISIONMESHManager->RayCollision(from, to, 2, point, normal, &distance, face, &hit));
}

// Two copies hit at the same distance keep the first of the list's, even where the segment enters the later
// one's box first: the same triangle, once alone and once with a tall face aside that raises its mesh's box.
TEST_F(CollisionMeshTest, TiedHitsOverCopiesKeepTheFirstOfTheList)
{
    WriteMesh("tri.kcm", Triangle());
    modeltools::COLMESH tall = Triangle();
    tall.m_positions.insert(tall.m_positions.end(), {VECTOR3(5, 0, 5), VECTOR3(5, 8, 5), VECTOR3(6, 0, 5)});
    tall.m_faces.push_back(modeltools::COLMESHFACE{{3, 4, 5}, 0});
    WriteMesh("tall.kcm", tall);
    COLLISIONMESHMASTER* low = NewMesh("low", "tri.kcm");
    COLLISIONMESHMASTER* high = NewMesh("high", "tall.kcm");
    low->SetCategoryGroup(1);
    high->SetCategoryGroup(1);
    COLLISIONMESHRESOURCE* flat = Place(low);
    COLLISIONMESHRESOURCE* raised = Place(high);
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(raised, nullptr);
    RESOURCE* first = g_COLLISIONMESHManager->GetFirstActiveResource();
    ASSERT_EQ(first, flat) << "the flat copy leads the active list";
    // Down from y = 10: the raised box at y = 8 (a tenth of the way), the flat one at y = 0 (half way).
    const VECTOR3 from(0.2f, 10, 0.2f), to(0.2f, -10, 0.2f);
    VECTOR3 point, normal;
    float distance = 0.0f;
    int face = -1;
    COLLISIONMESHRESOURCE* hit = nullptr;
    ASSERT_TRUE(raised->RayCollision(from, to, point, normal, &distance, face, 0));
    EXPECT_EQ(distance, 10.0f);
    ASSERT_TRUE(g_COLLISIONMESHManager->RayCollision(from, to, 1, point, normal, &distance, face, &hit));
    EXPECT_EQ(hit, flat);
    EXPECT_EQ(distance, 10.0f);
    // Its copies of one master likewise: the first used copy of the raised mesh's two at the same place.
    COLLISIONMESHRESOURCE* again = Place(high);
    ASSERT_NE(again, nullptr);
    RESOURCE* firstUsed = high->GetFirstUsedCopy();
    ASSERT_TRUE(high->RayCollision(from, to, point, normal, &distance, face, &hit));
    EXPECT_EQ(hit, firstUsed);
}

// More copies than are searched at once: the hit kept carries from one group of copies to the next, a tie
// across groups keeps the earlier copy, and a nearest hit in the last group replaces the first groups' one.
TEST_F(CollisionMeshTest, TheNearestHitOverManyCopiesIsTheListOrdersNearest)
{
    WriteMesh("tri.kcm", Triangle());
    COLLISIONMESHMASTER* master = NewMesh("tri", "tri.kcm");
    master->SetCategoryGroup(1);
    const float heights[] = {10, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 10};
    for (float height : heights)
        ASSERT_NE(Place(master, VECTOR3(0, height, 0)), nullptr);
    for (const float start : {20.0f, -20.0f})
    {
        const VECTOR3 from(0.2f, start, 0.2f), to(0.2f, -start, 0.2f);
        // The list order's keeping rule over each copy's own nearest hit.
        RESOURCE* kept = nullptr;
        float best = 0.0f;
        for (RESOURCE* active = g_COLLISIONMESHManager->GetFirstActiveResource(); active;
             active = active->GetNextActive())
        {
            VECTOR3 p, n;
            float d;
            int f;
            if (static_cast<COLLISIONMESHRESOURCE*>(active)->RayCollision(from, to, p, n, &d, f, 0) &&
                (!kept || d < best))
                kept = active, best = d;
        }
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(best, start > 0 ? 10.0f : 21.0f);
        VECTOR3 point, normal;
        float distance = 0.0f;
        int face = -1;
        COLLISIONMESHRESOURCE* hit = nullptr;
        ASSERT_TRUE(g_COLLISIONMESHManager->RayCollision(from, to, 1, point, normal, &distance, face, &hit));
        EXPECT_EQ(hit, kept) << start;
        EXPECT_EQ(distance, best) << start;
        hit = nullptr;
        ASSERT_TRUE(master->RayCollision(from, to, point, normal, &distance, face, &hit));
        // The master's list is that of its used copies.
        RESOURCE* first = nullptr;
        for (RESOURCE* used = master->GetFirstUsedCopy(); used && !first; used = used->GetNextCopy())
        {
            VECTOR3 p, n;
            float d;
            int f;
            if (static_cast<COLLISIONMESHRESOURCE*>(used)->RayCollision(from, to, p, n, &d, f, 0) && d == best)
                first = used;
        }
        EXPECT_EQ(hit, first) << start;
    }
}

// The nearest hit over several copies is the one the copies' own nearest hits give under the rule of the
// master and the manager (a hit replaces the kept one when its distance, in its copy's units, is below the
// kept one's), whichever copies the query leaves out because the segment reaches them only beyond the kept
// hit. The copies lie along long rays in both directions, one scaled 2, one turned.
TEST_F(CollisionMeshTest, TheNearestHitOverCopiesIsTheirOwnNearestUnderTheKeepingRule)
{
    WriteMesh("field.kcm", Generated(12, 20, 9));
    COLLISIONMESHMASTER* master = NewMesh("field", "field.kcm");
    master->SetCategoryGroup(1);
    COLLISIONMESHRESOURCE* copies[] = {
        Place(master, VECTOR3(0, 0, 0)),
        Place(master, VECTOR3(14, -1, 0), QUATERNION(), VECTOR3(2, 2, 2)),
        Place(master, VECTOR3(44, 0.5f, 0), QUATERNION(0.0f, 15.0f, 0.0f)),
    };
    for (COLLISIONMESHRESOURCE* copy : copies)
        ASSERT_NE(copy, nullptr);
    std::mt19937 random(31);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int hits = 0;
    for (int i = 0; i < 300; ++i)
    {
        VECTOR3 from(unit(random) * 58, 5.0f, unit(random) * 12), to(unit(random) * 58, -3.0f, unit(random) * 12);
        if (i % 2)
            std::swap(from, to);
        COLLISIONMESHRESOURCE* kept = nullptr;
        float best = 0.0f;
        int bestFace = -1;
        // The master asks its copies in the order of its used copies, the manager in that of its active ones.
        for (RESOURCE* used = master->GetFirstUsedCopy(); used; used = used->GetNextCopy())
        {
            auto* copy = static_cast<COLLISIONMESHRESOURCE*>(used);
            VECTOR3 p, n;
            float d;
            int f;
            if (copy->RayCollision(from, to, p, n, &d, f, 0) && (!kept || d < best))
                kept = copy, best = d, bestFace = f;
        }
        VECTOR3 point, normal;
        float distance = -1.0f;
        int face = -1;
        COLLISIONMESHRESOURCE* hit = nullptr;
        ASSERT_EQ(master->RayCollision(from, to, point, normal, &distance, face, &hit), kept != nullptr) << i;
        if (!kept)
            continue;
        ++hits;
        EXPECT_EQ(hit, kept) << i;
        EXPECT_EQ(distance, best) << i;
        EXPECT_EQ(face, bestFace) << i;
        hit = nullptr;
        ASSERT_TRUE(g_COLLISIONMESHManager->RayCollision(from, to, 1, point, normal, &distance, face, &hit)) << i;
        // The manager's active list need not run in the master's order: only a tie could tell them apart.
        EXPECT_EQ(distance, best) << i;
    }
    EXPECT_GT(hits, 200);
}
