// The collision-mesh file writer and its OBJ reader.
#include "ColMeshWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "physics/FacesOctree.h"

namespace modeltools
{
namespace
{
constexpr size_t MAX_COUNT = 32767;
constexpr size_t MATERIAL_RECORD = 32;

struct BYTES
{
    std::vector<uint8_t>& m_out;

    void U8(unsigned v) { m_out.push_back(static_cast<uint8_t>(v)); }
    void U16(unsigned v)
    {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i)
            U8((bits >> (8 * i)) & 0xFF);
    }
    void V3(const VECTOR3& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
};

float Axis(const VECTOR3& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// One node being built: its own faces, its box over its whole subtree, its split and children.
struct BUILDNODE
{
    std::vector<int> m_faces;
    VECTOR3 m_min{0.0f, 0.0f, 0.0f}, m_max{0.0f, 0.0f, 0.0f};
    int m_axis = -1;
    float m_split = 0.0f;
    std::vector<BUILDNODE> m_children;
};

// A box's surface area over two (the share of rays that reach a box within its parent goes by the ratio of
// their areas); one with a side not finite gives infinity or NaN.
double HalfArea(const VECTOR3& lo, const VECTOR3& hi)
{
    const double x = static_cast<double>(hi.x) - lo.x, y = static_cast<double>(hi.y) - lo.y,
                 z = static_cast<double>(hi.z) - lo.z;
    return x * y + y * z + z * x;
}

// A walk tests a node's faces four at a time.
double Quads(size_t faces)
{
    return static_cast<double>((faces + 3) / 4);
}

class TREEBUILDER
{
public:
    // The cost of a split's two child boxes tested, in tests of four faces.
    static constexpr double CHILDREN_COST = 0.5;

    TREEBUILDER(const COLMESH& mesh) : m_mesh(mesh)
    {
        for (const COLMESHFACE& face : mesh.m_faces)
        {
            VECTOR3 lo = mesh.m_positions[face.m_index[0]], hi = lo;
            for (int k = 1; k < 3; ++k)
            {
                const VECTOR3& p = mesh.m_positions[face.m_index[k]];
                lo = VECTOR3(min(lo.x, p.x), min(lo.y, p.y), min(lo.z, p.z));
                hi = VECTOR3(max(hi.x, p.x), max(hi.y, p.y), max(hi.z, p.z));
            }
            m_faceMin.push_back(lo);
            m_faceMax.push_back(hi);
        }
    }

    // A node of more than m_leafFaces faces is split wherever a plane divides its faces, one of at most
    // that many only where the split costs less than the node as a leaf; the split is the one of least cost (Cost) over the
    // planes through the faces' lowest and highest coordinates on the three axes. The faces wholly at or
    // below the plane go to child 0, those wholly at or above it to child 1, those that cross it stay in the
    // node. A node is a leaf when it is deep or no plane divides its faces.
    void Build(BUILDNODE& node, std::vector<int> faces, int level, int* depth)
    {
        *depth = max(*depth, level);
        Bound(faces, node.m_min, node.m_max);
        if (faces.size() <= 1 || level >= COLMESH_MAX_TREE_DEPTH)
        {
            node.m_faces = std::move(faces);
            return;
        }
        const double area = HalfArea(node.m_min, node.m_max);
        SPLIT best;
        for (int axis = 0; axis < 3; ++axis)
            BestOnAxis(faces, axis, area, best);
        const bool small = static_cast<int>(faces.size()) <= m_mesh.m_leafFaces;
        if (best.m_axis < 0 || (small && !(best.m_cost < Quads(faces.size()) * area)))
        {
            node.m_faces = std::move(faces);
            return;
        }
        std::vector<int> sides[2];
        for (int f : faces)
        {
            if (Axis(m_faceMax[f], best.m_axis) <= best.m_split)
                sides[0].push_back(f);
            else if (Axis(m_faceMin[f], best.m_axis) >= best.m_split)
                sides[1].push_back(f);
            else
                node.m_faces.push_back(f);
        }
        node.m_axis = best.m_axis;
        node.m_split = best.m_split;
        node.m_children.resize(2);
        for (int c = 0; c < 2; ++c)
            Build(node.m_children[static_cast<size_t>(c)], std::move(sides[c]), level + 1, depth);
    }

private:
    struct SPLIT
    {
        int m_axis = -1;
        float m_split = 0.0f;
        // Scaled by the node's half area.
        double m_cost = 0.0;
    };

    // The box of the faces.
    void Bound(const std::vector<int>& faces, VECTOR3& lo, VECTOR3& hi) const
    {
        lo = m_faceMin[faces[0]];
        hi = m_faceMax[faces[0]];
        for (int f : faces)
            Grow(lo, hi, f);
    }
    void Grow(VECTOR3& lo, VECTOR3& hi, int f) const
    {
        lo = VECTOR3(min(lo.x, m_faceMin[f].x), min(lo.y, m_faceMin[f].y), min(lo.z, m_faceMin[f].z));
        hi = VECTOR3(max(hi.x, m_faceMax[f].x), max(hi.y, m_faceMax[f].y), max(hi.z, m_faceMax[f].z));
    }

    // The expected tests of four faces below a node of half area `area`, split so: the two children's boxes,
    // the faces kept in the node, and each child's faces as a leaf by the share of the node's rays that reach
    // its box (the ratio of the areas); scaled by `area`. NaN (a box not finite) counts as no split.
    static double Cost(double area, size_t crossing, double belowArea, size_t below, double aboveArea,
                       size_t above)
    {
        const double cost =
            (CHILDREN_COST + Quads(crossing)) * area + belowArea * Quads(below) + aboveArea * Quads(above);
        return cost == cost ? cost : HUGE_VAL;
    }

    // The least-cost plane on the axis that puts faces on both sides, kept in `best` when it costs less (the
    // first of equal costs, axis by axis, plane by rising plane). The planes are the faces' lowest and
    // highest coordinates: between two of them the faces on each side are those of the lower one's plane or
    // fewer. With no face crossing it, the plane is put in the middle of the gap between the two sides.
    void BestOnAxis(const std::vector<int>& faces, int axis, double area, SPLIT& best) const
    {
        // A coordinate that is NaN counts as on neither side of any plane.
        auto high = [&](int f)
        {
            const float v = Axis(m_faceMax[f], axis);
            return v == v ? v : HUGE_VALF;
        };
        auto low = [&](int f)
        {
            const float v = Axis(m_faceMin[f], axis);
            return v == v ? v : -HUGE_VALF;
        };
        const size_t n = faces.size();
        std::vector<int> byHigh(faces), byLow(faces);
        std::sort(byHigh.begin(), byHigh.end(), [&](int a, int b) { return high(a) < high(b); });
        // Of equal lowest coordinates, the faces flat at it first: they lie below a plane there.
        std::sort(byLow.begin(), byLow.end(),
                  [&](int a, int b) { return low(a) < low(b) || (low(a) == low(b) && high(a) < high(b)); });
        // The boxes of the first i faces by their highest coordinates and of the last n - i by their lowest.
        std::vector<VECTOR3> belowMin(n + 1), belowMax(n + 1), aboveMin(n + 1), aboveMax(n + 1);
        belowMin[1] = m_faceMin[byHigh[0]];
        belowMax[1] = m_faceMax[byHigh[0]];
        for (size_t i = 1; i <= n; ++i)
        {
            belowMin[i] = belowMin[max<size_t>(i - 1, 1)];
            belowMax[i] = belowMax[max<size_t>(i - 1, 1)];
            Grow(belowMin[i], belowMax[i], byHigh[i - 1]);
        }
        aboveMin[n - 1] = m_faceMin[byLow[n - 1]];
        aboveMax[n - 1] = m_faceMax[byLow[n - 1]];
        for (size_t i = n; i-- > 0;)
        {
            aboveMin[i] = aboveMin[min(i + 1, n - 1)];
            aboveMax[i] = aboveMax[min(i + 1, n - 1)];
            Grow(aboveMin[i], aboveMax[i], byLow[i]);
        }
        // The planes in rising order: the faces' finite lowest and highest coordinates merged.
        size_t h = 0, l = 0;
        while (h < n || l < n)
        {
            const float hv = h < n ? high(byHigh[h]) : HUGE_VALF, lv = l < n ? low(byLow[l]) : HUGE_VALF;
            const float plane = min(hv, lv);
            if (!std::isfinite(plane))
                break;
            while (h < n && high(byHigh[h]) <= plane)
                ++h;
            while (l < n && low(byLow[l]) < plane)
                ++l;
            const size_t below = h;
            size_t notAbove = l;
            while (notAbove < n && low(byLow[notAbove]) == plane && high(byLow[notAbove]) <= plane)
                ++notAbove;
            const size_t above = n - notAbove, crossing = n - below - above;
            const double cost =
                below == 0 || above == 0
                    ? HUGE_VAL
                    : Cost(area, crossing, HalfArea(belowMin[below], belowMax[below]), below,
                           HalfArea(aboveMin[notAbove], aboveMax[notAbove]), above);
            if (below > 0 && above > 0 && (best.m_axis < 0 || cost < best.m_cost))
            {
                best.m_axis = axis;
                best.m_cost = cost;
                best.m_split = plane;
                if (crossing == 0)
                {
                    // Below and above meet or leave a gap: the plane in its middle, below the upper side.
                    const float top = Axis(belowMax[below], axis), bottom = Axis(aboveMin[notAbove], axis);
                    const float middle = 0.5f * top + 0.5f * bottom;
                    best.m_split = middle >= top && middle < bottom ? middle : top;
                }
            }
            while (l < n && low(byLow[l]) == plane)
                ++l;
        }
    }

    const COLMESH& m_mesh;
    std::vector<VECTOR3> m_faceMin, m_faceMax;
};

// The node records depth first, a node's faces before its children's.
void WriteNode(const BUILDNODE& node, const COLMESH& mesh, BYTES& out, std::vector<int>& order)
{
    out.U16(static_cast<unsigned>(node.m_faces.size()));
    out.U16(static_cast<unsigned>(static_cast<uint16_t>(node.m_axis)));
    out.U8(node.m_children.empty() ? 0 : 1);
    out.F32(node.m_split);
    out.V3(node.m_min);
    out.V3(node.m_max);
    for (int f : node.m_faces)
    {
        const COLMESHFACE& face = mesh.m_faces[static_cast<size_t>(f)];
        for (uint16_t index : face.m_index)
            out.U16(index);
        if (mesh.m_faceMaterials)
            out.U16(static_cast<uint16_t>(face.m_material));
        order.push_back(f);
    }
    for (const BUILDNODE& child : node.m_children)
        WriteNode(child, mesh, out, order);
}
} // namespace

bool WriteColMesh(const COLMESH& mesh, std::vector<uint8_t>* out, std::string* error, std::vector<int>* order)
{
    if (mesh.m_positions.size() > MAX_COUNT || mesh.m_faces.size() > MAX_COUNT)
        return *error = "more than 32,767 positions or faces", false;
    if (mesh.m_materials.size() > 127)
        return *error = "more than 127 materials", false;
    for (const std::string& name : mesh.m_materials)
        if (name.size() >= MATERIAL_RECORD)
            return *error = "the material name " + name + " is longer than 31 characters", false;
    for (const COLMESHFACE& face : mesh.m_faces)
        for (uint16_t index : face.m_index)
            if (index >= mesh.m_positions.size())
                return *error = "a face names a missing position", false;

    out->clear();
    BYTES bytes{*out};
    bytes.U8(mesh.m_version);
    bytes.U8(mesh.m_materials.empty() ? 0 : 1);
    if (!mesh.m_materials.empty())
    {
        bytes.U8(static_cast<unsigned>(mesh.m_materials.size()));
        for (const std::string& name : mesh.m_materials)
        {
            char record[MATERIAL_RECORD] = {};
            std::memcpy(record, name.data(), name.size());
            out->insert(out->end(), record, record + MATERIAL_RECORD);
        }
    }
    BUILDNODE root;
    int depth = 0;
    if (!mesh.m_faces.empty())
    {
        std::vector<int> faces(mesh.m_faces.size());
        for (size_t f = 0; f < faces.size(); ++f)
            faces[f] = static_cast<int>(f);
        TREEBUILDER(mesh).Build(root, std::move(faces), 1, &depth);
    }
    bytes.U16(static_cast<unsigned>(mesh.m_positions.size()));
    bytes.U16(static_cast<unsigned>(mesh.m_faces.size()));
    bytes.U16(static_cast<unsigned>(mesh.m_positions.size()));
    bytes.U8(mesh.m_faceMaterials ? 1 : 0);
    bytes.U8(mesh.m_extraVectors ? 1 : 0);
    bytes.U16(static_cast<unsigned>(depth));
    for (const VECTOR3& p : mesh.m_positions)
        bytes.V3(p);
    if (mesh.m_extraVectors)
        out->insert(out->end(), 12 * mesh.m_positions.size(), 0);
    std::vector<int> written;
    WriteNode(root, mesh, bytes, written);
    if (order)
        *order = std::move(written);
    return true;
}

bool ReadColMeshObj(const std::string& text, COLMESH* out, std::string* error)
{
    *out = COLMESH();
    int16_t material = 0;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "v")
        {
            VECTOR3 p(0.0f, 0.0f, 0.0f);
            in >> p.x >> p.y >> p.z;
            out->m_positions.push_back(p);
        }
        else if (key == "usemtl")
        {
            std::string name;
            in >> name;
            auto found = std::find(out->m_materials.begin(), out->m_materials.end(), name);
            material = static_cast<int16_t>(found - out->m_materials.begin());
            if (found == out->m_materials.end())
                out->m_materials.push_back(name);
            out->m_faceMaterials = true;
        }
        else if (key == "f")
        {
            std::vector<uint16_t> polygon;
            std::string corner;
            while (in >> corner)
            {
                int p = 0;
                if (std::sscanf(corner.c_str(), "%d", &p) != 1)
                    return *error = "line " + std::to_string(number) + ": a bad face corner", false;
                if (p < 0)
                    p += static_cast<int>(out->m_positions.size()) + 1;
                if (p < 1 || static_cast<size_t>(p) > out->m_positions.size() ||
                    p > static_cast<int>(MAX_COUNT))
                    return *error = "line " + std::to_string(number) + ": a corner names a missing vertex",
                           false;
                polygon.push_back(static_cast<uint16_t>(p - 1));
            }
            if (polygon.size() < 3)
                return *error = "line " + std::to_string(number) + ": a face of fewer than 3 corners", false;
            for (size_t k = 2; k < polygon.size(); ++k)
                out->m_faces.push_back(COLMESHFACE{{polygon[0], polygon[k - 1], polygon[k]}, material});
        }
    }
    if (out->m_faces.empty())
        return *error = "no faces", false;
    return true;
}
} // namespace modeltools
