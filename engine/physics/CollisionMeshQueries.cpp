// The collision-mesh queries: a ray (nearest hit or every hit), a sphere, an oriented box or a capsule
// against the faces of one copy, by a walk of the master's face tree in the mesh's own space; and the ray
// queries over every copy of a master and over every mesh of the manager. Nothing is allocated during a
// query.
#include <algorithm>
#include <cmath>
#include <cfloat>
#include <utility>

#include <emmintrin.h>
#ifdef __AVX__
#include <immintrin.h>
#endif
// Two box tests side by side in the halves of the AVX registers, their corners from half precision.
#if defined(__AVX2__) && defined(__F16C__)
#define COLMESH_PAIR_LANES 1
#endif

#include "foundation/Quaternion.h"
#include "foundation/matrix.h"
#include "foundation/oobox3.h"
#include "foundation/segment3.h"
#include "foundation/segment3_BBox3_Distance.h"
#include "physics/CollisionMesh.h"
#include "physics/CollisionTests.h"
#include "physics/FacesOctree.h"

namespace
{
float Axis(const VECTOR3& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Whether a segment whose ends lie d0 and d1 from a split plane crosses it strictly: d0 x d1 < 0 (ends so near
// the plane that the product rounds to 0 do not).
bool CrossesSplit(float d0, float d1)
{
    return d0 * d1 < 0.0f;
}

// The mesh's arrays as the walks read them.
struct MESHVIEW
{
    const float* m_positions;
    const uint16_t* m_faceVertices;

    VECTOR3 Corner(int32_t face, int k) const
    {
        const float* p = m_positions + 3 * m_faceVertices[3 * face + k];
        return VECTOR3(p[0], p[1], p[2]);
    }
    void Triangle(int32_t face, VECTOR3& c0, VECTOR3& c1, VECTOR3& c2) const
    {
        c0 = Corner(face, 0);
        c1 = Corner(face, 1);
        c2 = Corner(face, 2);
    }
};

// The triangle normal of the primitive queries: (c1 - c0) x (c2 - c1), normalized.
VECTOR3 PrimitiveNormal(const VECTOR3& c0, const VECTOR3& c1, const VECTOR3& c2)
{
    return (c1 - c0).Cross(c2 - c1).Normal();
}

// A node's box as an oriented box without rotation.
OOBOX3 NodeBox(const FacesOctreeNode& node)
{
    OOBOX3 box;
    box.Update((node.m_boxMin + node.m_boxMax) * 0.5f, node.m_boxMax - node.m_boxMin, QUATERNION());
    return box;
}

// Whether the capsule (axis and radius) touches the box: the squared distance between the axis and the box is
// at most the squared radius.
bool BoxTouchesCapsule(OOBOX3& box, SEGMENT3& axis, float radius)
{
    SEGMENT3::CDistanceToOOBOX3 distance(&axis, &box);
    return distance.GetSquared() <= radius * radius;
}

// ---------------------------------------------------------------------------------------------------------------
// The ray walks, on the tree laid out at load (FacesOctree.h)

// Lanes x, y, z of a read box's corners (the fourth lanes take no part).
__m128 BoxLow(const FLATFACEBOX& box)
{
    return _mm_loadu_ps(box.m_boxMin);
}
__m128 BoxHigh(const FLATFACEBOX& box)
{
    return _mm_loadu_ps(box.m_boxMax);
}

// Lanes x, y, z of the coarse box in a node's slot (the fourth lanes 0).
void SlotBox(const FLATFACENODE& node, int slot, __m128& lo, __m128& hi)
{
    lo = _mm_setr_ps(HalfToFloat(node.m_low[0][slot]), HalfToFloat(node.m_low[1][slot]),
                     HalfToFloat(node.m_low[2][slot]), 0.0f);
    hi = _mm_setr_ps(HalfToFloat(node.m_high[0][slot]), HalfToFloat(node.m_high[1][slot]),
                     HalfToFloat(node.m_high[2][slot]), 0.0f);
}

// Four half-precision values as floats.
__m128 Halves(const uint16_t (&halves)[4])
{
#ifdef __F16C__
    return _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(halves)));
#else
    return _mm_setr_ps(HalfToFloat(halves[0]), HalfToFloat(halves[1]), HalfToFloat(halves[2]),
                       HalfToFloat(halves[3]));
#endif
}

// A segment in the mesh's space with its unit direction and length and, in lanes for the box test, its box
// and per axis the inverse of its extent and the offsets that bring a box face's coordinate, widened by the
// rounding margin of the box tests, to the segment's start. An axis along which the segment does not move
// takes an inverse of 1e30: its faces' parameters then lie far below 0 and far above 1 for a start between
// them, as the box test has checked it is. The ends and the direction are also kept in four lanes each for
// the test of four faces at once.
struct RAYSEGMENT
{
    VECTOR3 m_from, m_to, m_dir;
    float m_length;
    __m128 m_fromLanes[3], m_toLanes[3], m_dirLanes[3];
    // The box values in the lanes x, y, z (and 0) for the box test.
    __m128 m_minLanes, m_maxLanes, m_inverseLanes, m_toLowLanes, m_toHighLanes;

    RAYSEGMENT(const VECTOR3& from, const VECTOR3& to) : m_from(from), m_to(to)
    {
        // The length, and the direction as VECTOR3::Normal gives it (the same operations: 1 / the length's
        // square root, times each axis; 0 for a segment without length) from that one root.
        const VECTOR3 extent = to - from;
        const float squared = extent.Dot(extent);
        m_length = std::sqrt(squared);
        m_dir = squared > 0.0f ? extent * (1.0f / m_length) : VECTOR3::ZERO;
        // Lane by lane as the scalar forms give them: min(a, b) is a < b ? a : b, max(a, b) a > b ? a : b.
        const __m128 a = _mm_setr_ps(from.x, from.y, from.z, 0.0f), b = _mm_setr_ps(to.x, to.y, to.z, 0.0f);
        const __m128 sign = _mm_set1_ps(-0.0f);
        m_minLanes = _mm_min_ps(a, b);
        m_maxLanes = _mm_max_ps(a, b);
        const __m128 moves = _mm_cmpneq_ps(b, a);
        m_inverseLanes = _mm_or_ps(_mm_and_ps(moves, _mm_div_ps(_mm_set1_ps(1.0f), _mm_sub_ps(b, a))),
                                   _mm_andnot_ps(moves, _mm_set1_ps(1e30f)));
        // Where the segment grazes a box face, that face lies within the segment's own coordinates: a margin
        // of 1e-5 (|a| + |b|) + 1e-6.
        const __m128 margin =
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1e-5f), _mm_add_ps(_mm_andnot_ps(sign, a), _mm_andnot_ps(sign, b))),
                       _mm_set1_ps(1e-6f));
        m_toLowLanes = _mm_sub_ps(_mm_xor_ps(margin, sign), a);
        m_toHighLanes = _mm_sub_ps(margin, a);
        const __m128 dir = _mm_setr_ps(m_dir.x, m_dir.y, m_dir.z, 0.0f);
        m_fromLanes[0] = _mm_shuffle_ps(a, a, 0x00);
        m_fromLanes[1] = _mm_shuffle_ps(a, a, 0x55);
        m_fromLanes[2] = _mm_shuffle_ps(a, a, 0xAA);
        m_toLanes[0] = _mm_shuffle_ps(b, b, 0x00);
        m_toLanes[1] = _mm_shuffle_ps(b, b, 0x55);
        m_toLanes[2] = _mm_shuffle_ps(b, b, 0xAA);
        m_dirLanes[0] = _mm_shuffle_ps(dir, dir, 0x00);
        m_dirLanes[1] = _mm_shuffle_ps(dir, dir, 0x55);
        m_dirLanes[2] = _mm_shuffle_ps(dir, dir, 0xAA);
    }

    // Where the segment enters the node's box (widened by the margin), as a share of its length; above 1
    // when it does not pass through it. The segment's box missing the node's gives 2. Every face of the
    // subtree lies in the node's box, so a node the segment does not pass through holds no face it crosses.
    float Entry(__m128 lo, __m128 hi) const
    {
        if (_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(m_minLanes, hi), _mm_cmplt_ps(m_maxLanes, lo))) & 7)
            return 2.0f;
        __m128 enter, leave;
        Crossing(lo, hi, _mm_set_ss(1.0f), enter, leave);
        return _mm_comigt_ss(enter, leave) ? 2.0f : _mm_cvtss_f32(enter);
    }
    // Where the segment enters the box lo..hi (in lane 0: the latest of 0 and the slabs' near ends, as a share
    // of its length) and where it leaves it (the earliest of `limit` and the slabs' far ends).
    void Crossing(__m128 lo, __m128 hi, __m128 limit, __m128& enter, __m128& leave) const
    {
        const __m128 low = _mm_mul_ps(_mm_add_ps(lo, m_toLowLanes), m_inverseLanes);
        const __m128 high = _mm_mul_ps(_mm_add_ps(hi, m_toHighLanes), m_inverseLanes);
        // min(a, b) is a < b ? a : b and max(a, b) a > b ? a : b, lane by lane as the vector forms give them.
        const __m128 near = _mm_min_ps(low, high), far = _mm_max_ps(low, high);
        enter = _mm_max_ss(_mm_max_ss(_mm_setzero_ps(), near),
                           _mm_max_ss(_mm_shuffle_ps(near, near, 1), _mm_shuffle_ps(near, near, 2)));
        leave = _mm_min_ss(_mm_min_ss(limit, far),
                           _mm_min_ss(_mm_shuffle_ps(far, far, 1), _mm_shuffle_ps(far, far, 2)));
    }
    bool Misses(__m128 lo, __m128 hi) const { return Entry(lo, hi) > 1.0f; }

    // The segment-triangle test (COLLISIONTESTS::TestSegmentTriangle with the unit direction) on the four
    // faces of the quad at once, every lane computed in the test's own order of operations, so that a lane
    // gives the very distance the test gives: a bit per face the segment crosses, the distances in t.
    int Crosses(const FACEQUAD& quad, __m128& t) const
    {
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        auto dot = [](__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz)
        { return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz)); };
        auto cross = [](__m128 ay, __m128 az, __m128 by, __m128 bz)
        { return _mm_sub_ps(_mm_mul_ps(ay, bz), _mm_mul_ps(az, by)); };
        const __m128 ax = _mm_load_ps(quad.m_corner[0]), ay = _mm_load_ps(quad.m_corner[1]),
                     az = _mm_load_ps(quad.m_corner[2]);
        const __m128 sx = _mm_sub_ps(m_fromLanes[0], ax), sy = _mm_sub_ps(m_fromLanes[1], ay),
                     sz = _mm_sub_ps(m_fromLanes[2], az);
        const __m128 e1x = _mm_load_ps(quad.m_edge1[0]), e1y = _mm_load_ps(quad.m_edge1[1]),
                     e1z = _mm_load_ps(quad.m_edge1[2]);
        const __m128 e2x = _mm_load_ps(quad.m_edge2[0]), e2y = _mm_load_ps(quad.m_edge2[1]),
                     e2z = _mm_load_ps(quad.m_edge2[2]);
        // n = e1 x e2; the ends strictly on opposite sides of the plane.
        const __m128 nx = cross(e1y, e1z, e2y, e2z), ny = cross(e1z, e1x, e2z, e2x), nz = cross(e1x, e1y, e2x, e2y);
        const __m128 dp = dot(nx, ny, nz, sx, sy, sz);
        const __m128 dq = dot(nx, ny, nz, _mm_sub_ps(m_toLanes[0], ax), _mm_sub_ps(m_toLanes[1], ay),
                              _mm_sub_ps(m_toLanes[2], az));
        const __m128 opposite =
            _mm_or_ps(_mm_and_ps(_mm_cmplt_ps(dp, zero), _mm_cmpgt_ps(dq, zero)),
                      _mm_and_ps(_mm_cmpgt_ps(dp, zero), _mm_cmplt_ps(dq, zero)));
        if (_mm_movemask_ps(opposite) == 0)
            return 0;
        const __m128 dx = m_dirLanes[0], dy = m_dirLanes[1], dz = m_dirLanes[2];
        // h = dir x e2, det = e1 . h, r = s x e1.
        const __m128 hx = cross(dy, dz, e2y, e2z), hy = cross(dz, dx, e2z, e2x), hz = cross(dx, dy, e2x, e2y);
        const __m128 det = dot(e1x, e1y, e1z, hx, hy, hz);
        const __m128 f = _mm_div_ps(one, det);
        const __m128 u = _mm_mul_ps(f, dot(sx, sy, sz, hx, hy, hz));
        const __m128 rx = cross(sy, sz, e1y, e1z), ry = cross(sz, sx, e1z, e1x), rz = cross(sx, sy, e1x, e1y);
        const __m128 v = _mm_mul_ps(f, dot(dx, dy, dz, rx, ry, rz));
        t = _mm_mul_ps(f, dot(e2x, e2y, e2z, rx, ry, rz));
        const __m128 refused = _mm_or_ps(
            _mm_or_ps(_mm_cmpeq_ps(det, zero), _mm_or_ps(_mm_cmplt_ps(u, zero), _mm_cmpgt_ps(u, one))),
            _mm_or_ps(_mm_cmplt_ps(v, zero), _mm_cmpgt_ps(_mm_add_ps(u, v), one)));
        return _mm_movemask_ps(_mm_andnot_ps(refused, opposite));
    }

    // The hit's point and normal, as the test gives them.
    VECTOR3 Point(float t) const { return m_from + m_dir * t; }
    static VECTOR3 Normal(const FACEQUAD& quad, int lane)
    {
        const VECTOR3 e1(quad.m_edge1[0][lane], quad.m_edge1[1][lane], quad.m_edge1[2][lane]);
        const VECTOR3 e2(quad.m_edge2[0][lane], quad.m_edge2[1][lane], quad.m_edge2[2][lane]);
        return e1.Cross(e2).Normal();
    }
};

struct NEARESTRAY : RAYSEGMENT
{
    NEARESTRAY(const VECTOR3& from, const VECTOR3& to, float stop) : RAYSEGMENT(from, to), m_stop(stop)
    {
        alignas(16) float values[5][4];
        _mm_store_ps(values[0], m_minLanes);
        _mm_store_ps(values[1], m_maxLanes);
        _mm_store_ps(values[2], m_inverseLanes);
        _mm_store_ps(values[3], m_toLowLanes);
        _mm_store_ps(values[4], m_toHighLanes);
        for (int axis = 0; axis < 3; ++axis)
        {
            m_slotMin[axis] = _mm_set1_ps(values[0][axis]);
            m_slotMax[axis] = _mm_set1_ps(values[1][axis]);
            m_slotInverse[axis] = _mm_set1_ps(values[2][axis]);
            m_slotToLow[axis] = _mm_set1_ps(values[3][axis]);
            m_slotToHigh[axis] = _mm_set1_ps(values[4][axis]);
            m_slotNearHigh[axis] = _mm_cmplt_ps(m_slotInverse[axis], _mm_setzero_ps());
        }
        m_slotLeave = _mm_shuffle_ps(m_leaveLane, m_leaveLane, 0);
#ifdef COLMESH_PAIR_LANES
        m_pairMin = _mm256_set_m128(m_slotMin[1], m_slotMin[0]);
        m_pairMax = _mm256_set_m128(m_slotMax[1], m_slotMax[0]);
        m_pairInverse = _mm256_set_m128(m_slotInverse[1], m_slotInverse[0]);
        m_pairToLow = _mm256_set_m128(m_slotToLow[1], m_slotToLow[0]);
        m_pairToHigh = _mm256_set_m128(m_slotToHigh[1], m_slotToHigh[0]);
        m_pairNearHigh = _mm256_set_m128(m_slotNearHigh[1], m_slotNearHigh[0]);
#endif
    }

    // Lanes of `a` where the mask is set, of `b` elsewhere.
    static __m128 Select(__m128 mask, __m128 a, __m128 b)
    {
#ifdef __SSE4_1__
        return _mm_blendv_ps(b, a, mask);
#else
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
#endif
    }

    // Whether the node can hold no face the segment crosses nearer than the best so far: the segment's box
    // misses the node's, the segment passes beside its box, or it enters the box beyond the best distance
    // (with a margin for the distances' rounding): where the segment enters the box against where it leaves
    // it, the end of the segment or the limit, whichever comes first, joined with the boxes' test without a
    // branch of its own.
    bool Skips(__m128 lo, __m128 hi) const
    {
        const __m128 apart = _mm_or_ps(_mm_cmpgt_ps(m_minLanes, hi), _mm_cmplt_ps(m_maxLanes, lo));
        __m128 enter, leave;
        Crossing(lo, hi, m_leaveLane, enter, leave);
        return (_mm_movemask_ps(apart) & 7) | _mm_comigt_ss(enter, leave);
    }
    // The slots of the node whose coarse boxes let the segment through to a nearer crossing, a bit each: what
    // Skips(lo, hi) gives for each box, the four worked out side by side (a lane a slot, an axis after the
    // other) with fewer steps. A coarse box is never inverted (its lower corner at or below its upper) and
    // never NaN, its lower corner never infinity nor its upper minus infinity, and for a segment of finite
    // length neither are the slabs' ends NaN, so that per axis the near end is the lower face's where the
    // inverse is positive and the upper face's where it is negative, with no minimum or maximum taken, and
    // the latest entry (0 and the near ends) against the earliest leaving (the limit and the far ends) is the
    // comparison of every entry with every leaving. An empty slot's box is inverted: the caller masks it.
    int Passes(const FLATFACENODE& node) const
    {
#ifdef COLMESH_PAIR_LANES
        // x and y side by side in the halves of the AVX registers, z after them.
        const __m256 loXY = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(node.m_low[0])));
        const __m256 hiXY = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(node.m_high[0])));
        const __m256 apartXY =
            _mm256_or_ps(_mm256_cmp_ps(m_pairMin, hiXY, _CMP_GT_OS), _mm256_cmp_ps(m_pairMax, loXY, _CMP_LT_OS));
        const __m256 lowXY = _mm256_mul_ps(_mm256_add_ps(loXY, m_pairToLow), m_pairInverse);
        const __m256 highXY = _mm256_mul_ps(_mm256_add_ps(hiXY, m_pairToHigh), m_pairInverse);
        const __m256 nearXY = _mm256_blendv_ps(lowXY, highXY, m_pairNearHigh);
        const __m256 farXY = _mm256_blendv_ps(highXY, lowXY, m_pairNearHigh);
        const __m128 lo = Halves(node.m_low[2]), hi = Halves(node.m_high[2]);
        const __m128 apart = _mm_or_ps(_mm_or_ps(_mm256_castps256_ps128(apartXY), _mm256_extractf128_ps(apartXY, 1)),
                                       _mm_or_ps(_mm_cmpgt_ps(m_slotMin[2], hi), _mm_cmplt_ps(m_slotMax[2], lo)));
        const __m128 low = _mm_mul_ps(_mm_add_ps(lo, m_slotToLow[2]), m_slotInverse[2]);
        const __m128 high = _mm_mul_ps(_mm_add_ps(hi, m_slotToHigh[2]), m_slotInverse[2]);
        const __m128 enter =
            _mm_max_ps(_mm_max_ps(_mm256_castps256_ps128(nearXY), _mm256_extractf128_ps(nearXY, 1)),
                       _mm_max_ps(_mm_setzero_ps(), Select(m_slotNearHigh[2], high, low)));
        const __m128 leave = _mm_min_ps(_mm_min_ps(_mm256_castps256_ps128(farXY), _mm256_extractf128_ps(farXY, 1)),
                                        _mm_min_ps(m_slotLeave, Select(m_slotNearHigh[2], low, high)));
        return ~_mm_movemask_ps(_mm_or_ps(apart, _mm_cmpgt_ps(enter, leave))) & 15;
#else
        __m128 apart = _mm_setzero_ps(), enter = _mm_setzero_ps(), leave = m_slotLeave;
        for (int axis = 0; axis < 3; ++axis)
        {
            const __m128 lo = Halves(node.m_low[axis]), hi = Halves(node.m_high[axis]);
            apart = _mm_or_ps(
                apart, _mm_or_ps(_mm_cmpgt_ps(m_slotMin[axis], hi), _mm_cmplt_ps(m_slotMax[axis], lo)));
            const __m128 low = _mm_mul_ps(_mm_add_ps(lo, m_slotToLow[axis]), m_slotInverse[axis]);
            const __m128 high = _mm_mul_ps(_mm_add_ps(hi, m_slotToHigh[axis]), m_slotInverse[axis]);
            enter = _mm_max_ps(enter, Select(m_slotNearHigh[axis], high, low));
            leave = _mm_min_ps(leave, Select(m_slotNearHigh[axis], low, high));
        }
        return ~_mm_movemask_ps(_mm_or_ps(apart, _mm_cmpgt_ps(enter, leave))) & 15;
#endif
    }
    void SetBest(float best)
    {
        m_best = best;
        m_limit = Limit(best);
        m_leaveLane = LeaveLane(m_limit);
        m_slotLeave = _mm_shuffle_ps(m_leaveLane, m_leaveLane, 0);
    }
    float Limit(float best) const { return best + 1e-4f * (best + m_length); }
    // The limit as a share of the segment (a millionth above it, so that no node is skipped that the entry
    // distance's own comparison, entry x length > limit, would keep), at most 1.
    __m128 LeaveLane(float limit) const
    {
        const float share = limit / m_length * (1.0f + 1e-6f);
        return _mm_set_ss(share < 1.0f ? share : 1.0f);
    }

    float m_stop;
    float m_best = FLT_MAX;
    // The entry distance beyond which a node is skipped, and that as a share of the segment, at most 1.
    float m_limit = Limit(FLT_MAX);
    __m128 m_leaveLane = LeaveLane(m_limit);
    // The slots' test: per axis the segment's box, the inverse of its extent, the offsets to its start, and
    // whether the inverse is negative, in every lane; the share of the limit in every lane.
    __m128 m_slotMin[3], m_slotMax[3], m_slotInverse[3], m_slotToLow[3], m_slotToHigh[3], m_slotNearHigh[3];
    __m128 m_slotLeave;
#ifdef COLMESH_PAIR_LANES
    // The slots' test's values of x in the lower half, of y in the upper.
    __m256 m_pairMin, m_pairMax, m_pairInverse, m_pairToLow, m_pairToHigh, m_pairNearHigh;
#endif
    const FACEQUAD* m_quad = nullptr;
    int m_lane = 0;
};

// The lines a walk asks for when it takes a slot up (none for 0), two at a time: an odd count asks for the
// line after them too (a request past the block is dropped, never a fault).
void PrefetchSlot(const FLATFACETREE& tree, uint32_t slot, int lines)
{
    const char* at = reinterpret_cast<const char*>(&tree.Box(slot));
    for (int line = 0; line < lines; line += 2)
    {
        __builtin_prefetch(at + 64 * line);
        __builtin_prefetch(at + 64 * line + 64);
    }
}

// The walk from the root, depth first without recursion, as the walk of the read tree goes: a node that can
// hold no nearer crossing gives nothing; its faces that the segment crosses nearer than the best so far
// become the best, in the node's order; then, when the segment crosses the node's split strictly, the child
// on the side of its start is walked first and the other one only when the first gave no hit (the best did
// not change meanwhile, which is what a walk of the first reports); otherwise only the child on the side of
// its start (child 0 with the start on the plane). A hit at or below the stop distance ends the walk. The
// caller has tested the root's box (with no best yet, Entry giving 1 or less is the walk's own test passing).
//
// A laid-out node holds its children, or where a child takes two slots that child's children, in the order
// the read tree's walk would reach them: the side of the node's split chosen as for the children, within it
// the side of the child's split. Those the walk would reach are tested together at the node and put aside in
// that order (the first to be taken up last put; a lone one is taken up at once), those whose coarse boxes
// fail left out. The slots put aside are taken up only while the best stays what it was when they were put
// aside, so a new best drops them all (the walk of the read tree would end at the first of them); so nothing
// changes the best between a slot's test and its walk, which gives what its own test would then. A child
// taking two slots holds no faces, and its coarse box holds its children's (the lower corners rounded down
// and the upper up from a box that holds theirs), so where its test would fail theirs fail too.
//
// The coarse boxes hold the read ones, so the walk reaches every node the read boxes would let it reach; a
// node or leaf that keeps its read box is tested by it before its faces and children (the root's passes where
// the caller's test passed), so it gives what it gives with the read boxes alone. A node whose coarse box
// passes where its read box would not holds no faces and keeps its children within its box, so where the
// nodes under it that hold faces are tested by their read boxes, they fail too (the best only falls
// meanwhile): the faces tested are the ones the read boxes lead to, in the same order.
void WalkNearest(const FLATFACETREE& tree, NEARESTRAY& ray)
{
    // Each node on the way down keeps up to three slots aside, the last one reached up to four (a node a
    // level of the read tree at most).
    struct PENDING
    {
        uint32_t m_slot;
        // The lines asked for when it is taken up.
        uint32_t m_lines;
    };
    PENDING pending[3 * COLMESH_MAX_TREE_DEPTH + 1];
    int count = 0;
    uint32_t slot = 0;
    for (;;)
    {
        const bool leaf = slot & FLATFACENODE::LEAF_SLOT;
        // A leaf is no node: its slot leads to its read box.
        const FLATFACENODE* node = leaf ? nullptr : &tree.Node(slot);
        const FLATFACEBOX& box = tree.Box(leaf ? slot : slot + sizeof(FLATFACENODE));
        if (!((leaf || node->KeepsBox()) && ray.Skips(BoxLow(box), BoxHigh(box))))
        {
            const FACEQUAD* quads = box.Quads();
            const uint32_t quadCount = leaf || node->KeepsBox() ? box.m_quadCount : 0;
            for (uint32_t q = 0; q < quadCount; ++q)
            {
                __m128 distances;
                int lanes = ray.Crosses(quads[q], distances);
                if (!lanes)
                    continue;
                alignas(16) float t[4];
                _mm_store_ps(t, distances);
                for (; lanes; lanes &= lanes - 1)
                {
                    const int lane = __builtin_ctz(static_cast<unsigned>(lanes));
                    if (!(t[lane] < ray.m_best))
                        continue;
                    ray.SetBest(t[lane]);
                    ray.m_quad = &quads[q];
                    ray.m_lane = lane;
                    count = 0;
                    if (t[lane] <= ray.m_stop)
                        return;
                }
            }
            if (!leaf && node->Slots())
            {
                const int passes = ray.Passes(*node) & node->Slots();
                // The side of a split the walk takes first, and whether it takes the other one too; a side
                // taken by one child has the split infinity, whose lower side holds every finite start.
                auto side = [&](int k, int& second)
                {
                    const int axis = node->m_axis[k];
                    const float split = node->m_split[k];
                    const float start = (&ray.m_from.x)[axis];
                    second = CrossesSplit(start - split, (&ray.m_to.x)[axis] - split);
                    return static_cast<int>(!(split >= start));
                };
                int crosses, nearCrosses;
                const int nearSide = side(0, crosses);
                const int nearFirst = 2 * nearSide + side(1 + nearSide, nearCrosses);
                // The slots the walk reaches whose boxes pass, a bit each: the near side's first, its second
                // where the segment crosses that child's split, the far side's only where it crosses the
                // node's.
                int kept = passes & (1 << nearFirst | nearCrosses << (nearFirst ^ 1));
                int farFirst = 0;
                if (crosses)
                {
                    int farCrosses;
                    farFirst = 2 * (1 - nearSide) + side(2 - nearSide, farCrosses);
                    kept |= passes & (1 << farFirst | farCrosses << (farFirst ^ 1));
                }
                // One slot is taken up straight away, with no other to order it against.
                if (kept && !(kept & (kept - 1)))
                {
                    const int only = __builtin_ctz(static_cast<unsigned>(kept));
                    slot = node->m_slot[only];
                    PrefetchSlot(tree, slot, node->m_lines[only]);
                    continue;
                }
                // Put aside in the reverse order of the walk: the far side's second and first slots, the near
                // side's second and first.
                const int before = count;
                auto putAside = [&](int k)
                {
                    pending[count] = {node->m_slot[k], node->m_lines[k]};
                    count += kept >> k & 1;
                };
                if (crosses)
                {
                    putAside(farFirst ^ 1);
                    putAside(farFirst);
                }
                putAside(nearFirst ^ 1);
                putAside(nearFirst);
                // The first lines of each slot put aside load while the walk goes on; the last one put is
                // taken up next.
                for (int i = before; i < count - 1; ++i)
                    PrefetchSlot(tree, pending[i].m_slot, 2);
            }
        }
        if (count == 0)
            return;
        const PENDING& next = pending[--count];
        slot = next.m_slot;
        PrefetchSlot(tree, slot, static_cast<int>(next.m_lines));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The walks that gather contacts

struct GATHER
{
    MESHVIEW m_mesh;
    ColMeshContact* m_contacts;
    int& m_count;
    int m_max;
    SAFEID m_copy;

    bool Full() const { return m_count >= m_max; }
    void Append(const VECTOR3& point, const VECTOR3& normal, float value, int32_t face)
    {
        m_contacts[m_count++] = ColMeshContact{point, normal, value, face, m_copy};
    }
};

// Every crossing under the slot (the root's node at 0), whose coarse box the segment passes through, by the
// same boxes as the nearest walk's (a node whose coarse box lets the segment through where its read box would
// not leads to no face the read boxes would not), in the read tree's order: a node's faces, then both
// children in turn where the segment crosses its split, else the child on the side of its start.
bool WalkAll(const FLATFACETREE& tree, uint32_t slot, const RAYSEGMENT& ray, GATHER& out)
{
    const bool leaf = slot & FLATFACENODE::LEAF_SLOT;
    // A leaf is no node: its slot leads to its read box.
    const FLATFACENODE* node = leaf ? nullptr : &tree.Node(slot);
    const bool keepsBox = leaf || node->KeepsBox();
    const FLATFACEBOX& box = tree.Box(leaf ? slot : slot + sizeof(FLATFACENODE));
    if (keepsBox && ray.Misses(BoxLow(box), BoxHigh(box)))
        return false;
    bool appended = false;
    const FACEQUAD* quads = box.Quads();
    const uint32_t quadCount = keepsBox ? box.m_quadCount : 0;
    for (uint32_t q = 0; q < quadCount && !out.Full(); ++q)
    {
        __m128 distances;
        int lanes = ray.Crosses(quads[q], distances);
        alignas(16) float t[4];
        _mm_store_ps(t, distances);
        for (; lanes && !out.Full(); lanes &= lanes - 1)
        {
            const int lane = __builtin_ctz(static_cast<unsigned>(lanes));
            out.Append(ray.Point(t[lane]), RAYSEGMENT::Normal(quads[q], lane), t[lane], quads[q].m_face[lane]);
            appended = true;
        }
    }
    if (leaf)
        return appended;
    // The first and last of the two sides of split k the walk takes (the same for a segment not crossing it).
    auto sides = [&](int k, int& first, int& last)
    {
        const int axis = node->m_axis[k];
        const float split = node->m_split[k];
        const float start = Axis(ray.m_from, axis);
        const bool crosses = CrossesSplit(start - split, Axis(ray.m_to, axis) - split);
        first = crosses ? 0 : !(split >= start);
        last = crosses ? 1 : first;
    };
    int firstSide, lastSide;
    sides(0, firstSide, lastSide);
    for (int side = firstSide; side <= lastSide; ++side)
    {
        int first, last;
        sides(1 + side, first, last);
        for (int k = 2 * side + first; k <= 2 * side + last; ++k)
        {
            if (out.Full())
                return appended;
            if (!(node->Slots() >> k & 1))
                continue;
            __m128 lo, hi;
            SlotBox(*node, k, lo, hi);
            if (!ray.Misses(lo, hi))
                appended = WalkAll(tree, node->m_slot[k], ray, out) || appended;
        }
    }
    return appended;
}

// Both children, each while there is room.
template <class WALK> bool WalkChildren(const FacesOctreeNode& node, GATHER& out, WALK walk)
{
    bool appended = false;
    if (!node.Descends())
        return false;
    for (const FacesOctreeNode* child : node.m_child)
        if (!out.Full())
            appended = walk(*child) || appended;
    return appended;
}

bool WalkSphere(const FacesOctreeNode& node, const VECTOR3& centre, float radius, GATHER& out)
{
    const float r2 = radius * radius;
    if (COLLISIONMESHRESOURCE::SqrDistPointToAABB(centre, node.m_boxMin, node.m_boxMax) > r2)
        return false;
    bool appended = false;
    for (int i = 0; i < node.m_faceCount && !out.Full(); ++i)
    {
        const int32_t face = node.m_faces[i];
        VECTOR3 c0, c1, c2;
        out.m_mesh.Triangle(face, c0, c1, c2);
        const VECTOR3 q = COLLISIONMESHRESOURCE::ClosestPtPointTriangle(centre, c0, c1, c2);
        const VECTOR3 offset = q - centre;
        if (!(r2 > offset.Dot(offset)))
            continue;
        const VECTOR3 normal = PrimitiveNormal(c0, c1, c2);
        float t0 = 0.0f, t1 = 0.0f;
        if (!COLLISIONMESHRESOURCE::RaySphereIntersect(offset, normal * -1.0f, radius, t0, t1))
            t1 = 0.0f;
        out.Append(q, normal, t1, 3 * face);
        appended = true;
    }
    return WalkChildren(node, out,
                        [&](const FacesOctreeNode& child)
                        { return WalkSphere(child, centre, radius, out); }) ||
           appended;
}

bool WalkBox(const FacesOctreeNode& node, const OOBOX3& box, GATHER& out)
{
    OOBOX3 nodeBox = NodeBox(node);
    if (!COLLISIONTESTS::TestOOBox3OOBox3(&nodeBox, const_cast<OOBOX3*>(&box), nullptr))
        return false;
    bool appended = false;
    for (int i = 0; i < node.m_faceCount && !out.Full(); ++i)
    {
        const int32_t face = node.m_faces[i];
        VECTOR3 c0, c1, c2;
        out.m_mesh.Triangle(face, c0, c1, c2);
        if (!COLLISIONMESHRESOURCE::TestBoxTriangle(box, c0, c1, c2))
            continue;
        out.Append((c0 + c1 + c2) * (1.0f / 3.0f), PrimitiveNormal(c0, c1, c2), 0.0f, 3 * face);
        appended = true;
    }
    return WalkChildren(node, out, [&](const FacesOctreeNode& child) { return WalkBox(child, box, out); }) ||
           appended;
}

struct CAPSULE
{
    SEGMENT3 m_axis;
    float m_radius;
    VECTOR3 m_centre, m_unitAxis;
};

// The contact point of the capsule with one triangle and its distance, or false when none lies nearer than
// the radius.
bool CapsuleContact(const CAPSULE& capsule, const VECTOR3& c0, const VECTOR3& c1, const VECTOR3& c2,
                    VECTOR3& point, float& distance)
{
    const SEGMENT3& axis = capsule.m_axis;
    if (COLLISIONTESTS::TestSegmentTriangle(c0, c1, c2, axis.m_start, axis.m_end, axis.m_direction.Normal(),
                                            &point, nullptr, nullptr, nullptr, nullptr))
    {
        distance = capsule.m_radius;
        return true;
    }
    distance = capsule.m_radius;
    bool found = false;
    auto consider = [&](const VECTOR3& candidate, float candidateDistance)
    {
        if (candidateDistance < distance)
        {
            point = candidate;
            distance = candidateDistance;
            found = true;
        }
    };
    for (const VECTOR3* end : {&axis.m_start, &axis.m_end})
    {
        const VECTOR3 q = COLLISIONMESHRESOURCE::ClosestPtPointTriangle(*end, c0, c1, c2);
        const VECTOR3 offset = q - *end;
        consider(q, std::sqrt(offset.Dot(offset)));
    }
    const VECTOR3* edges[3][2] = {{&c0, &c1}, {&c1, &c2}, {&c2, &c0}};
    for (const auto& edge : edges)
    {
        float s, t;
        VECTOR3 onEdge, onAxis;
        const float squared = COLLISIONMESHRESOURCE::ClosestPtSegmentSegment(
            *edge[0], *edge[1], axis.m_start, axis.m_end, s, t, onEdge, onAxis);
        consider(onEdge, std::sqrt(squared));
    }
    return found;
}

bool WalkCapsule(const FacesOctreeNode& node, CAPSULE& capsule, GATHER& out)
{
    OOBOX3 box = NodeBox(node);
    if (!BoxTouchesCapsule(box, capsule.m_axis, capsule.m_radius))
        return false;
    bool appended = false;
    for (int i = 0; i < node.m_faceCount && !out.Full(); ++i)
    {
        const int32_t face = node.m_faces[i];
        VECTOR3 c0, c1, c2, point;
        out.m_mesh.Triangle(face, c0, c1, c2);
        float distance;
        if (!CapsuleContact(capsule, c0, c1, c2, point, distance))
            continue;
        const VECTOR3 normal = PrimitiveNormal(c0, c1, c2);
        float range[2];
        const float depth = COLLISIONMESHRESOURCE::IntersectLineCapsule(
                                point, normal * -1.0f, capsule.m_centre, capsule.m_unitAxis,
                                capsule.m_axis.m_length, capsule.m_radius, range)
                                ? range[1]
                                : distance;
        out.Append(point, normal, depth, 3 * face);
        appended = true;
    }
    return WalkChildren(node, out,
                        [&](const FacesOctreeNode& child) { return WalkCapsule(child, capsule, out); }) ||
           appended;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Geometry

float COLLISIONMESHRESOURCE::SqrDistPointToAABB(const VECTOR3& p, const VECTOR3& min, const VECTOR3& max)
{
    // Each side's square added where the point lies beyond it, 0 elsewhere (the sum never below 0, so adding
    // 0 changes nothing): chosen without branches, the sides a point lies beyond being hard to foresee.
    float squared = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float v = Axis(p, axis), lo = Axis(min, axis), hi = Axis(max, axis);
        const float below = (lo - v) * (lo - v), above = (v - hi) * (v - hi);
        squared += v < lo ? below : 0.0f;
        squared += v > hi ? above : 0.0f;
    }
    return squared;
}

VECTOR3 COLLISIONMESHRESOURCE::ClosestPtPointTriangle(const VECTOR3& p, const VECTOR3& a, const VECTOR3& b,
                                                      const VECTOR3& c)
{
    const VECTOR3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const VECTOR3 bp = p - b;
    const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const VECTOR3 cp = p - c;
    const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float sum = va + vb + vc;
    if (sum == 0.0f)
        return a;
    const float denom = 1.0f / sum;
    return a + ab * (vb * denom) + ac * (vc * denom);
}

float COLLISIONMESHRESOURCE::ClosestPtSegmentSegment(const VECTOR3& p1, const VECTOR3& q1, const VECTOR3& p2,
                                                     const VECTOR3& q2, float& s, float& t, VECTOR3& c1,
                                                     VECTOR3& c2)
{
    constexpr float POINTLIKE = 0.001f;
    const VECTOR3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = d1.Dot(d1), e = d2.Dot(d2), f = d2.Dot(r);
    auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    if (a <= POINTLIKE && e <= POINTLIKE)
    {
        s = t = 0.0f;
    }
    else if (a <= POINTLIKE)
    {
        s = 0.0f;
        t = clamp01(f / e);
    }
    else
    {
        const float c = d1.Dot(r);
        if (e <= POINTLIKE)
        {
            t = 0.0f;
            s = clamp01(-c / a);
        }
        else
        {
            const float b = d1.Dot(d2);
            const float denom = a * e - b * b;
            s = denom != 0.0f ? clamp01((b * f - c * e) / denom) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f)
            {
                t = 0.0f;
                s = clamp01(-c / a);
            }
            else if (t > 1.0f)
            {
                t = 1.0f;
                s = clamp01((b - c) / a);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
    const VECTOR3 gap = c1 - c2;
    return gap.Dot(gap);
}

bool COLLISIONMESHRESOURCE::RaySphereIntersect(const VECTOR3& origin, const VECTOR3& dir, float radius,
                                               float& t0, float& t1)
{
    const float b = -dir.Dot(origin);
    const float disc = b * b - origin.Dot(origin) + radius * radius;
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    t0 = b - root;
    t1 = b + root;
    if (t1 < 0.0f)
        return false;
    if (t0 < 0.0f)
        t0 = 0.0f;
    return true;
}

bool COLLISIONMESHRESOURCE::IntersectLineCapsule(const VECTOR3& p, const VECTOR3& d, const VECTOR3& c,
                                                 const VECTOR3& a, float length, float radius, float* out)
{
    // The capsule is the union of the solid cylinder between the end planes and the two end balls; the line
    // meets each in an interval, and their union (the capsule is convex) in one.
    float entry = FLT_MAX, exit = -FLT_MAX;
    auto merge = [&](float lo, float hi)
    {
        if (lo > hi)
            return;
        entry = lo < entry ? lo : entry;
        exit = hi > exit ? hi : exit;
    };
    const float dd = d.Dot(d);
    if (dd == 0.0f)
        return false;
    const float half = 0.5f * length;
    const VECTOR3 w = p - c;
    const float da = d.Dot(a), wa = w.Dot(a);
    const VECTOR3 wp = w - a * wa;
    // The end balls.
    for (float side : {-1.0f, 1.0f})
    {
        const VECTOR3 m = w - a * (side * half);
        const float b = m.Dot(d), cc = m.Dot(m) - radius * radius;
        const float disc = b * b - dd * cc;
        if (disc >= 0.0f)
        {
            const float root = std::sqrt(disc);
            merge((-b - root) / dd, (b * -1.0f + root) / dd);
        }
    }
    // The cylinder: a line parallel to the axis (|1 - (a.d)^2| < 0.001 for its unit direction) lies inside it
    // or not at all.
    const float cosine = da / std::sqrt(dd);
    float lo, hi;
    if (std::fabs(1.0f - cosine * cosine) < 0.001f)
    {
        if (wp.Dot(wp) > radius * radius)
            return entry <= exit ? (out[0] = entry, out[1] = exit, true) : false;
        lo = -FLT_MAX;
        hi = FLT_MAX;
    }
    else
    {
        const VECTOR3 dp = d - a * da;
        const float A = dp.Dot(dp), B = dp.Dot(wp), C = wp.Dot(wp) - radius * radius;
        const float disc = B * B - A * C;
        if (disc < 0.0f)
            return entry <= exit ? (out[0] = entry, out[1] = exit, true) : false;
        const float root = std::sqrt(disc);
        lo = (-B - root) / A;
        hi = (-B + root) / A;
    }
    // Between the end planes: -half <= wa + s da <= half.
    if (da != 0.0f)
    {
        float s0 = (-half - wa) / da, s1 = (half - wa) / da;
        if (s0 > s1)
        {
            const float swap = s0;
            s0 = s1;
            s1 = swap;
        }
        lo = s0 > lo ? s0 : lo;
        hi = s1 < hi ? s1 : hi;
        merge(lo, hi);
    }
    else if (std::fabs(wa) <= half)
        merge(lo, hi);
    if (entry > exit)
        return false;
    out[0] = entry;
    out[1] = exit;
    return true;
}

bool COLLISIONMESHRESOURCE::TestBoxTriangle(const OOBOX3& box, const VECTOR3& c0, const VECTOR3& c1,
                                            const VECTOR3& c2)
{
    // In the box's frame the box is axis-aligned around the origin.
    const VECTOR3 axes[3] = {box.GetAxis(0), box.GetAxis(1), box.GetAxis(2)};
    const float h[3] = {0.5f * box.m_dimensions.x, 0.5f * box.m_dimensions.y, 0.5f * box.m_dimensions.z};
    auto local = [&](const VECTOR3& p)
    {
        const VECTOR3 d = p - box.m_centre;
        return VECTOR3(d.Dot(axes[0]), d.Dot(axes[1]), d.Dot(axes[2]));
    };
    const VECTOR3 v[3] = {local(c0), local(c1), local(c2)};
    const VECTOR3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    auto separates = [&](const VECTOR3& n)
    {
        const float p0 = n.Dot(v[0]), p1 = n.Dot(v[1]), p2 = n.Dot(v[2]);
        const float lo = min(p0, min(p1, p2)), hi = max(p0, max(p1, p2));
        const float r = h[0] * std::fabs(n.x) + h[1] * std::fabs(n.y) + h[2] * std::fabs(n.z);
        return lo > r || hi < -r;
    };
    const VECTOR3 unit[3] = {VECTOR3(1, 0, 0), VECTOR3(0, 1, 0), VECTOR3(0, 0, 1)};
    for (const VECTOR3& u : unit)
        for (const VECTOR3& edge : e)
            if (separates(u.Cross(edge)))
                return false;
    for (const VECTOR3& u : unit)
        if (separates(u))
            return false;
    return !separates(e[0].Cross(e[1]));
}

// ---------------------------------------------------------------------------------------------------------------
// One copy

const FacesOctreeNode* COLLISIONMESHRESOURCE::Root() const
{
    const COLLISIONMESHMASTER* mesh = GetMesh();
    const FacesOctree* tree = mesh ? mesh->GetTree() : nullptr;
    return tree ? tree->m_root : nullptr;
}

VECTOR3 COLLISIONMESHRESOURCE::WorldNormal(const VECTOR3& local) const
{
    return m_angle.GetTransformationMatrix().GetTransformedAsRotation(local);
}

void COLLISIONMESHRESOURCE::ContactsToWorld(ColMeshContact* contacts, int first, int count) const
{
    for (int i = first; i < count; ++i)
    {
        contacts[i].m_value *= m_scale.x;
        contacts[i].m_normal = WorldNormal(contacts[i].m_normal);
        contacts[i].m_point = TransformLocalVector(contacts[i].m_point);
    }
}

bool COLLISIONMESHRESOURCE::RayCollision(const VECTOR3& from, const VECTOR3& to, VECTOR3& point,
                                         VECTOR3& normal, float* distance, int& face, int stop)
{
    VECTOR3 localFrom, localTo;
    return LocalSegment(from, to, localFrom, localTo) &&
           NearestHit(localFrom, localTo, point, normal, distance, face, stop, FLT_MAX);
}

bool COLLISIONMESHRESOURCE::LocalSegment(const VECTOR3& from, const VECTOR3& to, VECTOR3& localFrom,
                                         VECTOR3& localTo) const
{
    const FacesOctreeNode* root = Root();
    if (!root)
        return false;
    // TransformWorldVector with the rotation built for the query only for a copy that is turned.
    // (A scale of 1 divides nothing: v / 1 is v.)
    const bool scaled = !(m_scale.x == 1.0f && m_scale.y == 1.0f && m_scale.z == 1.0f);
    auto scaledDown = [&](const VECTOR3& v)
    { return scaled ? VECTOR3(v.x / m_scale.x, v.y / m_scale.y, v.z / m_scale.z) : v; };
    if (!m_angle.IsZero())
    {
        const MATRIX4 inverse = m_angle.GetTransformationMatrix().GetTranspose();
        localFrom = scaledDown(inverse.GetTransformedAsRotation(from - m_position));
        localTo = scaledDown(inverse.GetTransformedAsRotation(to - m_position));
    }
    else
    {
        localFrom = scaledDown(from - m_position);
        localTo = scaledDown(to - m_position);
    }
    // The root's box test first, as the walk would make it, before the segment's direction is worked out; its
    // six comparisons joined without branches (which of them fails is hard to foresee).
    return !(
        (min(localFrom.x, localTo.x) > root->m_boxMax.x) | (max(localFrom.x, localTo.x) < root->m_boxMin.x) |
        (min(localFrom.y, localTo.y) > root->m_boxMax.y) | (max(localFrom.y, localTo.y) < root->m_boxMin.y) |
        (min(localFrom.z, localTo.z) > root->m_boxMax.z) | (max(localFrom.z, localTo.z) < root->m_boxMin.z));
}

bool COLLISIONMESHRESOURCE::NearestHit(const VECTOR3& localFrom, const VECTOR3& localTo, VECTOR3& point,
                                       VECTOR3& normal, float* distance, int& face, int stop, float beyond)
{
    // TransformLocalVector with the rotation built for the query only for a copy that is turned.
    const bool turned = !m_angle.IsZero();
    NEARESTRAY ray(localFrom, localTo, static_cast<float>(stop));
    const FLATFACETREE& tree = GetMesh()->GetTree()->GetLayout();
    // Every face lies in the root's box: where the segment does not pass through it, or enters it beyond
    // `beyond` (with the margin of the walk's own distance test), no hit can come nearer. This is the walk's
    // test of the root.
    const float entry = ray.Entry(BoxLow(tree.m_root), BoxHigh(tree.m_root));
    if (entry > 1.0f || entry * ray.m_length > ray.Limit(beyond))
        return false;
    WalkNearest(tree, ray);
    if (!ray.m_quad)
        return false;
    if (distance)
        *distance = ray.m_best;
    const VECTOR3 local = ray.Point(ray.m_best);
    const VECTOR3 localNormal = RAYSEGMENT::Normal(*ray.m_quad, ray.m_lane);
    const VECTOR3 scaled(local.x * m_scale.x, local.y * m_scale.y, local.z * m_scale.z);
    if (turned)
    {
        const MATRIX4 rotation = m_angle.GetTransformationMatrix();
        point = rotation.GetTransformedAsRotation(scaled) + m_position;
        normal = rotation.GetTransformedAsRotation(localNormal);
    }
    else
    {
        point = scaled + m_position;
        normal = localNormal;
    }
    face = ray.m_quad->m_face[ray.m_lane];
    return true;
}

bool COLLISIONMESHRESOURCE::RayAllCollisions(const VECTOR3& from, const VECTOR3& to, ColMeshContact* contacts,
                                             int max, int& count)
{
    const FacesOctreeNode* root = Root();
    if (!root || !contacts)
        return false;
    const RAYSEGMENT ray(TransformWorldVector(from), TransformWorldVector(to));
    GATHER out{
        {GetMesh()->GetVertexPositions(), GetMesh()->GetFaceVertices()}, contacts, count, max, GetSafeId()};
    if (out.Full())
        return false;
    const FLATFACETREE& tree = GetMesh()->GetTree()->GetLayout();
    if (ray.Misses(BoxLow(tree.m_rootCoarse), BoxHigh(tree.m_rootCoarse)))
        return false;
    return WalkAll(tree, 0, ray, out);
}

bool COLLISIONMESHRESOURCE::SphereCollision(const VECTOR3& centre, float radius, ColMeshContact* contacts,
                                            int& count, int max)
{
    const FacesOctreeNode* root = Root();
    if (!root || !contacts)
        return false;
    GATHER out{
        {GetMesh()->GetVertexPositions(), GetMesh()->GetFaceVertices()}, contacts, count, max, GetSafeId()};
    const int first = count;
    if (out.Full() || !WalkSphere(*root, TransformWorldVector(centre), radius / m_scale.x, out))
        return false;
    ContactsToWorld(contacts, first, count);
    return true;
}

bool COLLISIONMESHRESOURCE::BoxCollision(const OOBOX3& box, ColMeshContact* contacts, int& count, int max)
{
    const FacesOctreeNode* root = Root();
    if (!root || !contacts)
        return false;
    // The box in the mesh's space: its axes turned back by the copy's rotation, as its centre is.
    OOBOX3 local;
    const MATRIX4 orientation =
        box.m_orientation.GetTransformationMatrix() * m_angle.GetTransformationMatrix().GetTranspose();
    local.Update(TransformWorldVector(box.m_centre),
                 m_scale.x != 0.0f ? box.m_dimensions * (1.0f / m_scale.x) : VECTOR3(0.0f, 0.0f, 0.0f),
                 QUATERNION(orientation));
    GATHER out{
        {GetMesh()->GetVertexPositions(), GetMesh()->GetFaceVertices()}, contacts, count, max, GetSafeId()};
    const int first = count;
    if (out.Full() || !WalkBox(*root, local, out))
        return false;
    ContactsToWorld(contacts, first, count);
    return true;
}

bool COLLISIONMESHRESOURCE::CapsuleCollision(const SEGMENT3& axis, float radius, ColMeshContact* contacts,
                                             int& count, int max)
{
    const FacesOctreeNode* root = Root();
    if (!root || !contacts)
        return false;
    CAPSULE capsule;
    capsule.m_axis.m_start = TransformWorldVector(axis.m_start);
    capsule.m_axis.m_end = TransformWorldVector(axis.m_end);
    capsule.m_axis.UpdateData();
    capsule.m_radius = radius / m_scale.x;
    capsule.m_centre = (capsule.m_axis.m_start + capsule.m_axis.m_end) * 0.5f;
    capsule.m_unitAxis = capsule.m_axis.m_direction.Normal();
    GATHER out{
        {GetMesh()->GetVertexPositions(), GetMesh()->GetFaceVertices()}, contacts, count, max, GetSafeId()};
    const int first = count;
    if (out.Full() || !WalkCapsule(*root, capsule, out))
        return false;
    ContactsToWorld(contacts, first, count);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// The nearest hit over several copies

// The nearest hit of the copies offered, in their list's order, as searching them one after the other in that
// order keeps it: a copy's hit is kept when it is the first, below the kept distance, or (since the copies are
// searched in another order) at the kept distance from a copy earlier in the list. The copies whose segments
// reach their meshes' boxes are searched a few at a time, nearest box to the segment's start first, so that a
// near hit found first lets the copies the segment enters only beyond it go unsearched; every copy searched or
// passed over gives what it gives in the list's order.
class COLMESHNEARESTCOPIES
{
public:
    COLMESHNEARESTCOPIES(const VECTOR3& from, const VECTOR3& to, VECTOR3& point, VECTOR3& normal, float* distance,
                         int& face, COLLISIONMESHRESOURCE** copy)
        : m_from(from), m_to(to), m_point(point), m_normal(normal), m_distance(distance), m_face(face),
          m_copy(copy)
    {
    }

    void Offer(COLLISIONMESHRESOURCE* copy)
    {
        // Written to the batch either way and kept there only when the segment reaches the copy's box
        // (whether it does is hard to foresee).
        CANDIDATE& candidate = m_batch[m_count];
        const bool reaches = copy->LocalSegment(m_from, m_to, candidate.m_from, candidate.m_to);
        candidate.m_copy = copy;
        candidate.m_order = m_offered++;
        m_count += reaches;
        if (m_count == BATCH)
            Search();
    }
    // True when any copy was hit; the outputs are the kept hit's.
    bool Finish()
    {
        Search();
        return m_hit;
    }

private:
    static constexpr int BATCH = 8;
    struct CANDIDATE
    {
        COLLISIONMESHRESOURCE* m_copy;
        VECTOR3 m_from, m_to;
        // The search's order: how far the start lies from the root's box.
        float m_start;
        int m_order;
    };

    // How far the segment's start lies from the root's box (squared, in the mesh's space).
    static float StartToRoot(const CANDIDATE& candidate)
    {
        const FacesOctreeNode& root = *candidate.m_copy->Root();
        return COLLISIONMESHRESOURCE::SqrDistPointToAABB(candidate.m_from, root.m_boxMin, root.m_boxMax);
    }

    void Search()
    {
        if (m_count > 1 || m_hit)
            for (int i = 0; i < m_count; ++i)
                m_batch[i].m_start = StartToRoot(m_batch[i]);
        for (int i = 1; i < m_count; ++i)
            for (int j = i; j > 0 && m_batch[j].m_start < m_batch[j - 1].m_start; --j)
                std::swap(m_batch[j], m_batch[j - 1]);
        for (int i = 0; i < m_count; ++i)
        {
            const CANDIDATE& candidate = m_batch[i];
            VECTOR3 p, n;
            float d = 0.0f;
            int f = -1;
            // A copy whose hits could only come beyond the kept one's distance is not searched: every hit lies
            // in the root's box, at least as far from the start as the box is, and where the segment enters
            // the box no nearer than that (the walk's margin for the distances' rounding on both, so the start's
            // distance passes over no copy that the entry would search).
            const VECTOR3 extent = candidate.m_to - candidate.m_from;
            if (m_hit &&
                std::sqrt(candidate.m_start) > m_best + 1e-4f * (m_best + std::sqrt(extent.Dot(extent))))
                continue;
            if (!candidate.m_copy->NearestHit(candidate.m_from, candidate.m_to, p, n, &d, f, 0,
                                              m_hit ? m_best : FLT_MAX))
                continue;
            if (m_hit && !(d < m_best || (d == m_best && candidate.m_order < m_bestOrder)))
                continue;
            m_hit = true;
            m_best = d;
            m_bestOrder = candidate.m_order;
            m_point = p;
            m_normal = n;
            m_face = f;
            if (m_distance)
                *m_distance = d;
            if (m_copy)
                *m_copy = candidate.m_copy;
        }
        m_count = 0;
    }

    const VECTOR3 m_from, m_to;
    VECTOR3& m_point;
    VECTOR3& m_normal;
    float* m_distance;
    int& m_face;
    COLLISIONMESHRESOURCE** m_copy;
    CANDIDATE m_batch[BATCH];
    int m_count = 0;
    int m_offered = 0;
    bool m_hit = false;
    float m_best = FLT_MAX;
    int m_bestOrder = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Every copy of a master

bool COLLISIONMESHMASTER::RayCollision(const VECTOR3& from, const VECTOR3& to, VECTOR3& point,
                                       VECTOR3& normal, float* distance, int& face,
                                       COLLISIONMESHRESOURCE** copy)
{
    COLMESHNEARESTCOPIES nearest(from, to, point, normal, distance, face, copy);
    for (RESOURCE* used = GetFirstUsedCopy(); used; used = used->GetNextCopy())
        nearest.Offer(static_cast<COLLISIONMESHRESOURCE*>(used));
    return nearest.Finish();
}

bool COLLISIONMESHMASTER::RayCollisionList(const VECTOR3& from, const VECTOR3& to, ColMeshContact* contacts,
                                           int max, int& count)
{
    if (!contacts)
        return false;
    for (RESOURCE* used = GetFirstUsedCopy(); used && count < max; used = used->GetNextCopy())
    {
        auto* candidate = static_cast<COLLISIONMESHRESOURCE*>(used);
        ColMeshContact& contact = contacts[count];
        int face = -1;
        if (candidate->RayCollision(from, to, contact.m_point, contact.m_normal, &contact.m_value, face, 0))
        {
            contact.m_face = face;
            contact.m_mesh = candidate->GetSafeId();
            ++count;
        }
    }
    return false;
}

bool COLLISIONMESHMASTER::RayAllCollisions(const VECTOR3& from, const VECTOR3& to, ColMeshContact* contacts,
                                           int max, int& count)
{
    for (RESOURCE* used = GetFirstUsedCopy(); used && count < max; used = used->GetNextCopy())
        if (static_cast<COLLISIONMESHRESOURCE*>(used)->RayAllCollisions(from, to, contacts, max, count))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Every mesh of the manager

bool COLLISIONMESHMANAGER::RayCollision(const VECTOR3& from, const VECTOR3& to, int mask, VECTOR3& point,
                                        VECTOR3& normal, float* distance, int& face,
                                        COLLISIONMESHRESOURCE** copy)
{
    COLMESHNEARESTCOPIES nearest(from, to, point, normal, distance, face, copy);
    for (RESOURCE* active = GetFirstActiveResource(); active; active = active->GetNextActive())
    {
        auto* candidate = static_cast<COLLISIONMESHRESOURCE*>(active);
        if (candidate->GetMesh() && (candidate->GetMesh()->GetCategoryGroup() & mask))
            nearest.Offer(candidate);
    }
    return nearest.Finish();
}

int COLLISIONMESHMANAGER::RayCollisionList(const VECTOR3& from, const VECTOR3& to, int mask,
                                           ColMeshContact* contacts, int max)
{
    int count = 0;
    for (RESOURCEMASTER* master = GetFirstMaster(); master && count < max; master = master->GetNextMaster())
    {
        auto* mesh = static_cast<COLLISIONMESHMASTER*>(master);
        if (mesh->GetCategoryGroup() & mask)
            mesh->RayCollisionList(from, to, contacts, max, count);
    }
    return count;
}

int COLLISIONMESHMANAGER::RayAllCollisions(const VECTOR3& from, const VECTOR3& to, int mask,
                                           ColMeshContact* contacts, int max)
{
    int count = 0;
    for (RESOURCEMASTER* master = GetFirstMaster(); master && count < max; master = master->GetNextMaster())
    {
        auto* mesh = static_cast<COLLISIONMESHMASTER*>(master);
        if (mesh->GetCategoryGroup() & mask)
            mesh->RayAllCollisions(from, to, contacts, max, count);
    }
    return count;
}
