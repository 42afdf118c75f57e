// The built-in marker shapes of the simple models: white vertices with UVs in 0..1 and triangle lists, each in
// a pair of arrays filled once at start-up, and the lookup of a shape by its exact master name.
#include <cmath>
#include <cstring>

#include "models/SimpleModel.h"

// Vertex and index arrays of the shapes, by the counts they hold.
#define KORVAN_SIMPLE_SHAPE(NAME, VERTICES, FACES)                                                            \
    RVNonLighted3D g_mesh##NAME##VertexData[VERTICES];                                                       \
    unsigned short g_mesh##NAME##FacesData[3 * (FACES)];
KORVAN_SIMPLE_SHAPE(Box, 8, 12)
KORVAN_SIMPLE_SHAPE(Arrow, 14, 20)
KORVAN_SIMPLE_SHAPE(Plane, 4, 4)
KORVAN_SIMPLE_SHAPE(Tri, 3, 2)
KORVAN_SIMPLE_SHAPE(Hexagon, 7, 6)
KORVAN_SIMPLE_SHAPE(EditorBox, 32, 96)
KORVAN_SIMPLE_SHAPE(Cylinder, 26, 48)
KORVAN_SIMPLE_SHAPE(CylinderZ, 110, 216)
KORVAN_SIMPLE_SHAPE(OrientedExagon, 24, 36)
KORVAN_SIMPLE_SHAPE(Camera, 74, 118)
KORVAN_SIMPLE_SHAPE(LookAt, 32, 60)
KORVAN_SIMPLE_SHAPE(Cone, 26, 48)
KORVAN_SIMPLE_SHAPE(HemiSphere, 31, 50)
KORVAN_SIMPLE_SHAPE(Sphere, 42, 80)
#undef KORVAN_SIMPLE_SHAPE

namespace
{
constexpr float TWO_PI = 6.28318530718f;

// Appends vertices and triangles to one shape's arrays.
class SHAPEWRITER
{
public:
    SHAPEWRITER(RVNonLighted3D* vertices, unsigned short* faces) : m_vertices(vertices), m_faces(faces) {}

    int Vertex(float x, float y, float z, float u, float v)
    {
        RVNonLighted3D& out = m_vertices[m_vertexCount];
        out.m_position = VECTOR3(x, y, z);
        out.m_diffuse = RVColor{0xFF, 0xFF, 0xFF, 0xFF};
        out.u = u;
        out.v = v;
        return m_vertexCount++;
    }
    void Face(int a, int b, int c)
    {
        m_faces[m_faceCount++] = static_cast<unsigned short>(a);
        m_faces[m_faceCount++] = static_cast<unsigned short>(b);
        m_faces[m_faceCount++] = static_cast<unsigned short>(c);
    }
    // Two triangles a b c, c d a.
    void Quad(int a, int b, int c, int d)
    {
        Face(a, b, c);
        Face(c, d, a);
    }
    int VertexCount() const { return m_vertexCount; }

private:
    RVNonLighted3D* m_vertices;
    unsigned short* m_faces;
    int m_vertexCount = 0;
    int m_faceCount = 0;
};

// An axis-aligned box [lo, hi]: corner i has x at lo when bit 4 is set, y at hi with bit 2, z at lo with bit 1;
// the box, the arrow's shaft and the camera's body share the layout.
void WriteBlock(SHAPEWRITER& w, const float lo[3], const float hi[3])
{
    const int base = w.VertexCount();
    for (int i = 0; i < 8; ++i)
    {
        const float x = (i & 4) ? lo[0] : hi[0];
        const float y = (i & 2) ? hi[1] : lo[1];
        const float z = (i & 1) ? lo[2] : hi[2];
        w.Vertex(x, y, z, (i & 4) ? 0.0f : 1.0f, (i & 1) ? 0.0f : 1.0f);
    }
    const int faces[12][3] = {{0, 2, 3}, {3, 1, 0}, {4, 5, 7}, {7, 6, 4}, {0, 1, 5}, {5, 4, 0},
                              {1, 3, 7}, {7, 5, 1}, {3, 2, 6}, {6, 7, 3}, {2, 0, 4}, {4, 6, 2}};
    for (const int* f : faces)
        w.Face(base + f[0], base + f[1], base + f[2]);
}

void WriteBox()
{
    SHAPEWRITER w(g_meshBoxVertexData, g_meshBoxFacesData);
    const float lo[3] = {-0.5f, -0.5f, -0.5f}, hi[3] = {0.5f, 0.5f, 0.5f};
    WriteBlock(w, lo, hi);
}

void WriteArrow()
{
    SHAPEWRITER w(g_meshArrowVertexData, g_meshArrowFacesData);
    // The shaft: x, y +-0.25, z from -1 to 0.
    const float lo[3] = {-0.25f, -0.25f, -1.0f}, hi[3] = {0.25f, 0.25f, 0.0f};
    WriteBlock(w, lo, hi);
    const int b0 = w.Vertex(0.5f, 0.5f, 0.0f, 1, 1);
    const int b1 = w.Vertex(0.5f, -0.5f, 0.0f, 1, 0);
    const int b2 = w.Vertex(-0.5f, -0.5f, 0.0f, 0, 0);
    const int b3 = w.Vertex(-0.5f, 0.5f, 0.0f, 0, 1);
    const int tip = w.Vertex(0.0f, 0.0f, 1.0f, 0.5f, 0.5f);
    const int centre = w.Vertex(0.0f, 0.0f, 0.0f, 0.5f, 0.5f);
    const int ring[4] = {b0, b1, b2, b3};
    for (int i = 0; i < 4; ++i)
    {
        const int a = ring[i], b = ring[(i + 1) % 4];
        w.Face(a, b, tip);
        w.Face(b, a, centre);
    }
}

void WritePlane()
{
    SHAPEWRITER w(g_meshPlaneVertexData, g_meshPlaneFacesData);
    w.Vertex(0.5f, 0.0f, 0.5f, 1, 1);
    w.Vertex(0.5f, 0.0f, -0.5f, 1, 0);
    w.Vertex(-0.5f, 0.0f, 0.5f, 0, 1);
    w.Vertex(-0.5f, 0.0f, -0.5f, 0, 0);
    w.Face(3, 2, 0);
    w.Face(3, 0, 1);
    w.Face(0, 2, 3);
    w.Face(1, 0, 3);
}

void WriteTri()
{
    SHAPEWRITER w(g_meshTriVertexData, g_meshTriFacesData);
    w.Vertex(0.0f, 0.0f, 0.5f, 1, 1);
    w.Vertex(0.5f, 0.0f, -0.5f, 1, 0);
    w.Vertex(-0.5f, 0.0f, -0.5f, 0, 1);
    w.Face(0, 1, 2);
    w.Face(0, 2, 1);
}

void WriteHexagon()
{
    SHAPEWRITER w(g_meshHexagonVertexData, g_meshHexagonFacesData);
    w.Vertex(0.0f, 0.0f, 0.0f, 0.5f, 0.5f);
    const float corners[6][2] = {{0.5f, 0.2887f},  {0.5f, -0.2887f}, {0.0f, -0.5774f},
                                 {-0.5f, -0.2887f}, {-0.5f, 0.2887f}, {0.0f, 0.5774f}};
    for (const float* c : corners)
        w.Vertex(c[0], c[1], 0.0f, c[0] + 0.5f, 0.5f - c[1] / 1.1548f);
    for (int i = 1; i <= 6; ++i)
        w.Face(0, i, i == 6 ? 1 : i + 1);
}

// The frame of the unit cube: on each face the border between its corners and corners inset by the bar
// width, seen from both sides.
void WriteEditorBox()
{
    constexpr float BAR = 0.018f;
    SHAPEWRITER w(g_meshEditorBoxVertexData, g_meshEditorBoxFacesData);
    int corner[2][2][2];
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z)
                corner[x][y][z] = w.Vertex(x - 0.5f, y - 0.5f, z - 0.5f, static_cast<float>(x), static_cast<float>(z));
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            // The face's four corners in turn, and the inset ones.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const int turn[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            int outer[4], inner[4];
            for (int k = 0; k < 4; ++k)
            {
                int c[3];
                c[axis] = side;
                c[u] = turn[k][0];
                c[v] = turn[k][1];
                outer[k] = corner[c[0]][c[1]][c[2]];
                float p[3];
                p[axis] = side - 0.5f;
                p[u] = turn[k][0] ? 0.5f - BAR : -0.5f + BAR;
                p[v] = turn[k][1] ? 0.5f - BAR : -0.5f + BAR;
                inner[k] = w.Vertex(p[0], p[1], p[2], p[u] + 0.5f, p[v] + 0.5f);
            }
            for (int k = 0; k < 4; ++k)
            {
                const int n = (k + 1) % 4;
                w.Quad(outer[k], outer[n], inner[n], inner[k]);
                w.Quad(inner[k], inner[n], outer[n], outer[k]);
            }
        }
}

// A ring of `segments` points of radius `r` about the axis, at height `h` along it; axis 1 is y, axis 2 is z.
int Ring(SHAPEWRITER& w, int axis, int segments, float r, float h, float v)
{
    const int first = w.VertexCount();
    for (int s = 0; s < segments; ++s)
    {
        const float a = TWO_PI * static_cast<float>(s) / static_cast<float>(segments);
        const float c = r * std::cos(a), d = r * std::sin(a);
        const float u = static_cast<float>(s) / static_cast<float>(segments);
        if (axis == 1)
            w.Vertex(c, h, d, u, v);
        else
            w.Vertex(c, d, h, u, v);
    }
    return first;
}

void Band(SHAPEWRITER& w, int lower, int upper, int segments)
{
    for (int s = 0; s < segments; ++s)
    {
        const int n = (s + 1) % segments;
        w.Quad(lower + s, upper + s, upper + n, lower + n);
    }
}

void Fan(SHAPEWRITER& w, int centre, int ring, int segments, bool reversed)
{
    for (int s = 0; s < segments; ++s)
    {
        const int n = (s + 1) % segments;
        if (reversed)
            w.Face(centre, ring + n, ring + s);
        else
            w.Face(centre, ring + s, ring + n);
    }
}

// Centre, rings at the given heights and radii, centre: a closed tube about the axis.
void WriteTube(SHAPEWRITER& w, int axis, int segments, const float* heights, const float* radii, int rings,
               const float* centre0, const float* centre1)
{
    const int bottom = w.Vertex(centre0[0], centre0[1], centre0[2], 0.5f, 1.0f);
    int previous = -1;
    int first = 0;
    for (int r = 0; r < rings; ++r)
    {
        const int ring = Ring(w, axis, segments, radii[r], heights[r],
                              1.0f - static_cast<float>(r) / static_cast<float>(rings - 1));
        if (r == 0)
            first = ring;
        else
            Band(w, previous, ring, segments);
        previous = ring;
    }
    const int top = w.Vertex(centre1[0], centre1[1], centre1[2], 0.5f, 0.0f);
    Fan(w, bottom, first, segments, true);
    Fan(w, top, previous, segments, false);
}

void WriteCylinder()
{
    SHAPEWRITER w(g_meshCylinderVertexData, g_meshCylinderFacesData);
    const float heights[2] = {-0.5f, 0.5f}, radii[2] = {0.5f, 0.5f};
    const float low[3] = {0.0f, -0.5f, 0.0f}, high[3] = {0.0f, 0.5f, 0.0f};
    WriteTube(w, 1, 12, heights, radii, 2, low, high);
}

void WriteCone()
{
    SHAPEWRITER w(g_meshConeVertexData, g_meshConeFacesData);
    const float heights[2] = {-0.5f, 0.5f}, radii[2] = {0.5f, 0.0f};
    const float low[3] = {0.0f, -0.5f, 0.0f}, high[3] = {0.0f, 0.5f, 0.0f};
    WriteTube(w, 1, 12, heights, radii, 2, low, high);
}

void WriteCylinderZ()
{
    SHAPEWRITER w(g_meshCylinderZVertexData, g_meshCylinderZFacesData);
    const float heights[6] = {-0.5f, -0.3f, -0.1f, 0.1f, 0.3f, 0.5f};
    const float radii[6] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    const float low[3] = {0.0f, 0.0f, -0.5f}, high[3] = {0.0f, 0.0f, 0.5f};
    WriteTube(w, 2, 18, heights, radii, 6, low, high);
}

// The sphere of radius 0.5: rings of 10 at y = +-0.4045 and +-0.1545 between the poles.
void WriteSphere()
{
    SHAPEWRITER w(g_meshSphereVertexData, g_meshSphereFacesData);
    const float heights[4] = {-0.4045f, -0.1545f, 0.1545f, 0.4045f};
    float radii[4];
    for (int i = 0; i < 4; ++i)
        radii[i] = std::sqrt(0.25f - heights[i] * heights[i]);
    const float low[3] = {0.0f, -0.5f, 0.0f}, high[3] = {0.0f, 0.5f, 0.0f};
    WriteTube(w, 1, 10, heights, radii, 4, low, high);
}

// The sphere's upper half: the pole, its two upper rings and a ring of the lower one's radius at y = 0.
void WriteHemiSphere()
{
    SHAPEWRITER w(g_meshHemiSphereVertexData, g_meshHemiSphereFacesData);
    const float heights[3] = {0.0f, 0.1545f, 0.4045f};
    const float r1 = std::sqrt(0.25f - 0.1545f * 0.1545f), r2 = std::sqrt(0.25f - 0.4045f * 0.4045f);
    const float radii[3] = {r1, r1, r2};
    const int pole = w.Vertex(0.0f, 0.5f, 0.0f, 0.5f, 0.0f);
    int previous = -1;
    for (int r = 0; r < 3; ++r)
    {
        const int ring = Ring(w, 1, 10, radii[r], heights[r], 1.0f - 0.5f * static_cast<float>(r));
        if (previous >= 0)
            Band(w, previous, ring, 10);
        previous = ring;
    }
    Fan(w, pole, previous, 10, false);
}

// An octagon of radius 1 in the x-z plane, y from 0 to 0.1873: its side wall, a frame round the top and an
// arrow toward +z filled inside it.
void WriteOrientedExagon()
{
    constexpr float HEIGHT = 0.1873f;
    SHAPEWRITER w(g_meshOrientedExagonVertexData, g_meshOrientedExagonFacesData);
    int ring[3];
    const float radii[3] = {1.0f, 1.0f, 0.5f}, heights[3] = {0.0f, HEIGHT, HEIGHT};
    for (int r = 0; r < 3; ++r)
    {
        ring[r] = w.VertexCount();
        for (int s = 0; s < 8; ++s)
        {
            // Corner 0 points along +z.
            const float a = TWO_PI * static_cast<float>(s) / 8.0f;
            const float x = radii[r] * std::sin(a), z = radii[r] * std::cos(a);
            w.Vertex(x, heights[r], z, 0.5f + 0.5f * x, 0.5f - 0.5f * z);
        }
    }
    Band(w, ring[0], ring[1], 8);
    Band(w, ring[2], ring[1], 8);
    // The pointer: the top's front half and its back corner, leaving two notches at the back.
    const int pointer[4][3] = {{0, 1, 2}, {0, 2, 6}, {0, 6, 7}, {2, 4, 6}};
    for (const int* f : pointer)
        w.Face(ring[2] + f[0], ring[2] + f[1], ring[2] + f[2]);
}

// A reel about the x axis: two discs of 8 segments and the band between them.
void WriteReel(SHAPEWRITER& w, float y, float z, float radius, float halfWidth)
{
    const int first = w.VertexCount();
    for (int side = 0; side < 2; ++side)
        for (int s = 0; s < 8; ++s)
        {
            const float a = TWO_PI * static_cast<float>(s) / 8.0f;
            w.Vertex(side ? halfWidth : -halfWidth, y + radius * std::cos(a), z + radius * std::sin(a),
                     static_cast<float>(s) / 8.0f, static_cast<float>(side));
        }
    const int left = w.Vertex(-halfWidth, y, z, 0.5f, 0.5f);
    const int right = w.Vertex(halfWidth, y, z, 0.5f, 0.5f);
    Band(w, first, first + 8, 8);
    Fan(w, left, first, 8, true);
    Fan(w, right, first + 8, 8, false);
}

// The camera: its body, a viewfinder on top, two reels and the lens toward +z.
void WriteCamera()
{
    SHAPEWRITER w(g_meshCameraVertexData, g_meshCameraFacesData);
    const float lo[3] = {-0.106f, -0.106f, -0.407f}, hi[3] = {0.106f, 0.106f, 0.0f};
    WriteBlock(w, lo, hi);
    // The viewfinder: a pyramid on the body's top between the reels.
    const int v0 = w.Vertex(-0.04f, 0.106f, -0.22f, 0, 0);
    const int v1 = w.Vertex(0.04f, 0.106f, -0.22f, 1, 0);
    const int v2 = w.Vertex(0.04f, 0.106f, -0.18f, 1, 1);
    const int v3 = w.Vertex(-0.04f, 0.106f, -0.18f, 0, 1);
    const int apex = w.Vertex(0.0f, 0.16f, -0.2f, 0.5f, 0.5f);
    w.Face(v0, v1, apex);
    w.Face(v1, v2, apex);
    w.Face(v2, v3, apex);
    w.Face(v3, v0, apex);
    w.Quad(v3, v2, v1, v0);
    WriteReel(w, 0.179f, -0.1f, 0.072f, 0.03f);
    WriteReel(w, 0.179f, -0.3f, 0.072f, 0.03f);
    // The lens: a tube of 12 segments from the body's front to z = 0.182, closed at its front.
    const int back = Ring(w, 2, 12, 0.08f, 0.0f, 1.0f);
    const int front = Ring(w, 2, 12, 0.08f, 0.182f, 0.0f);
    const int centre = w.Vertex(0.0f, 0.0f, 0.182f, 0.5f, 0.5f);
    Band(w, back, front, 12);
    Fan(w, centre, front, 12, false);
}

// A three-axis cross: the centre cube of half-size 0.0264 drawn through its six arms, each a block from one
// of the cube's faces out to 0.1318, open toward the cube.
void WriteLookAt()
{
    constexpr float CORE = 0.0264f, REACH = 0.1318f;
    SHAPEWRITER w(g_meshLookAtVertexData, g_meshLookAtFacesData);
    int core[2][2][2];
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z)
                core[x][y][z] = w.Vertex(x ? CORE : -CORE, y ? CORE : -CORE, z ? CORE : -CORE,
                                         static_cast<float>(x), static_cast<float>(z));
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const int turn[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            int inner[4], outer[4];
            for (int k = 0; k < 4; ++k)
            {
                int c[3];
                c[axis] = side;
                c[u] = turn[k][0];
                c[v] = turn[k][1];
                inner[k] = core[c[0]][c[1]][c[2]];
                float p[3];
                p[axis] = side ? REACH : -REACH;
                p[u] = turn[k][0] ? CORE : -CORE;
                p[v] = turn[k][1] ? CORE : -CORE;
                outer[k] = w.Vertex(p[0], p[1], p[2], static_cast<float>(turn[k][0]), static_cast<float>(turn[k][1]));
            }
            for (int k = 0; k < 4; ++k)
                w.Quad(inner[k], outer[k], outer[(k + 1) % 4], inner[(k + 1) % 4]);
            w.Quad(outer[0], outer[1], outer[2], outer[3]);
        }
}

// Fills every shape once, before main.
const bool s_shapesWritten = []
{
    WriteBox();
    WriteArrow();
    WritePlane();
    WriteTri();
    WriteHexagon();
    WriteEditorBox();
    WriteCylinder();
    WriteCylinderZ();
    WriteOrientedExagon();
    WriteCamera();
    WriteLookAt();
    WriteCone();
    WriteHemiSphere();
    WriteSphere();
    return true;
}();

#define KORVAN_SIMPLE_SHAPE_ROW(TEXT, NAME)                                                                   \
    SIMPLEMODELSHAPE{TEXT, g_mesh##NAME##VertexData,                                                         \
                     static_cast<int>(sizeof(g_mesh##NAME##VertexData) / sizeof(RVNonLighted3D)),            \
                     g_mesh##NAME##FacesData,                                                                 \
                     static_cast<int>(sizeof(g_mesh##NAME##FacesData) / sizeof(unsigned short) / 3)}
const SIMPLEMODELSHAPE s_shapes[] = {
    KORVAN_SIMPLE_SHAPE_ROW("box", Box),
    KORVAN_SIMPLE_SHAPE_ROW("arrow", Arrow),
    KORVAN_SIMPLE_SHAPE_ROW("plane", Plane),
    KORVAN_SIMPLE_SHAPE_ROW("tri", Tri),
    KORVAN_SIMPLE_SHAPE_ROW("hexagon", Hexagon),
    KORVAN_SIMPLE_SHAPE_ROW("editorbox", EditorBox),
    KORVAN_SIMPLE_SHAPE_ROW("cylinder", Cylinder),
    KORVAN_SIMPLE_SHAPE_ROW("cylinderZ", CylinderZ),
    KORVAN_SIMPLE_SHAPE_ROW("orientedExagon", OrientedExagon),
    KORVAN_SIMPLE_SHAPE_ROW("camera", Camera),
    KORVAN_SIMPLE_SHAPE_ROW("lookat", LookAt),
    KORVAN_SIMPLE_SHAPE_ROW("cone", Cone),
    KORVAN_SIMPLE_SHAPE_ROW("hemisphere", HemiSphere),
};
#undef KORVAN_SIMPLE_SHAPE_ROW
const SIMPLEMODELSHAPE s_sphere{"sphere", g_meshSphereVertexData, 42, g_meshSphereFacesData, 80};
} // namespace

const SIMPLEMODELSHAPE& GetSimpleModelShape(const char* name)
{
    for (const SIMPLEMODELSHAPE& shape : s_shapes)
        if (name && std::strcmp(shape.m_name, name) == 0)
            return shape;
    return s_sphere;
}
