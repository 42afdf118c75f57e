// The collision-mesh file writer and its OBJ reader.
#include "ColMeshWriter.h"

#include <algorithm>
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

class TREEBUILDER
{
public:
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

    // Splits at the median of the faces' centres on the box's longest axis: the faces wholly below or on the
    // plane go to child 0, those wholly above or on it to child 1, those that cross it stay in the node. A
    // node is a leaf when it is small, deep, or a split would not divide its faces.
    void Build(BUILDNODE& node, std::vector<int> faces, int level, int* depth)
    {
        *depth = max(*depth, level);
        node.m_min = m_faceMin[faces[0]];
        node.m_max = m_faceMax[faces[0]];
        for (int f : faces)
        {
            node.m_min = VECTOR3(min(node.m_min.x, m_faceMin[f].x), min(node.m_min.y, m_faceMin[f].y),
                                 min(node.m_min.z, m_faceMin[f].z));
            node.m_max = VECTOR3(max(node.m_max.x, m_faceMax[f].x), max(node.m_max.y, m_faceMax[f].y),
                                 max(node.m_max.z, m_faceMax[f].z));
        }
        if (static_cast<int>(faces.size()) <= m_mesh.m_leafFaces || level >= COLMESH_MAX_TREE_DEPTH)
        {
            node.m_faces = std::move(faces);
            return;
        }
        const VECTOR3 size = node.m_max - node.m_min;
        const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
        // Of the medians of the faces' lowest, highest and middle coordinates and the middle of the box, the
        // split that divides the faces with the fewest left straddling it (on a grid, a line between cells
        // leaves none).
        std::vector<float> lows, highs, centres;
        for (int f : faces)
        {
            lows.push_back(Axis(m_faceMin[f], axis));
            highs.push_back(Axis(m_faceMax[f], axis));
            centres.push_back(0.5f * (lows.back() + highs.back()));
        }
        auto median = [](std::vector<float>& values)
        {
            std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2),
                             values.end());
            return values[values.size() / 2];
        };
        std::vector<int> sides[2], straddling;
        float split = 0.0f;
        size_t fewest = faces.size() + 1;
        for (float candidate : {median(lows), median(highs), median(centres),
                                0.5f * (Axis(node.m_min, axis) + Axis(node.m_max, axis))})
        {
            std::vector<int> below, above, across;
            for (int f : faces)
            {
                if (Axis(m_faceMax[f], axis) <= candidate)
                    below.push_back(f);
                else if (Axis(m_faceMin[f], axis) >= candidate)
                    above.push_back(f);
                else
                    across.push_back(f);
            }
            if (below.empty() || above.empty() || across.size() >= fewest)
                continue;
            fewest = across.size();
            split = candidate;
            sides[0].swap(below);
            sides[1].swap(above);
            straddling.swap(across);
        }
        if (sides[0].empty() || sides[1].empty())
        {
            node.m_faces = std::move(faces);
            return;
        }
        node.m_axis = axis;
        node.m_split = split;
        node.m_faces = std::move(straddling);
        node.m_children.resize(2);
        for (int c = 0; c < 2; ++c)
            Build(node.m_children[static_cast<size_t>(c)], std::move(sides[c]), level + 1, depth);
    }

private:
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
