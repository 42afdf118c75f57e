// The collision-mesh tests' world: the resource root on a temporary disc with the collision-mesh kind, its
// loader threads paused (a copy needed before its mesh loads it on the main thread), mesh files written with
// the model tools' writer or field by field, and a generated mesh: a bumpy grid with a layer of loose triangles above it, some
// of which straddle the tree's splits.
#pragma once

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ColMeshWriter.h"
#include "physics/CollisionMesh.h"
#include "physics/FacesOctree.h"
#include "resources/ResourceFixture.h"

// The little-endian bytes of a file built field by field.
struct FILEBYTES
{
    std::vector<uint8_t> m_bytes;

    FILEBYTES& U8(unsigned v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    FILEBYTES& S16(int v)
    {
        const uint16_t u = static_cast<uint16_t>(v);
        return U8(u & 0xFF).U8(u >> 8);
    }
    FILEBYTES& F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i)
            U8((bits >> (8 * i)) & 0xFF);
        return *this;
    }
    // Header without materials: vertex count, face count, position count, face-materials flag, no extra
    // vectors, depth 1.
    FILEBYTES& Header(int vertices, int faces, int positions, bool faceMaterials = false)
    {
        return U8(1).U8(0).S16(vertices).S16(faces).S16(positions).U8(faceMaterials ? 1 : 0).U8(0).S16(1);
    }
    FILEBYTES& Positions(const std::vector<VECTOR3>& points)
    {
        for (const VECTOR3& p : points)
            F32(p.x).F32(p.y).F32(p.z);
        return *this;
    }
    // A node record: face count, split axis, children flag, split value, box min and max.
    FILEBYTES& Node(int faces, int axis, bool children, float split = 0.0f, VECTOR3 lo = VECTOR3(0, 0, 0),
                    VECTOR3 hi = VECTOR3(1, 1, 1))
    {
        S16(faces).S16(axis).U8(children ? 1 : 0).F32(split);
        return Positions({lo, hi});
    }
    FILEBYTES& Face(int a, int b, int c) { return S16(a).S16(b).S16(c); }
};

class CollisionMeshTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateResourceManager(COLLISIONMESHMANAGERCreator, g_COLLISIONMESHManager, "COLLISIONMESH", 0);
        g_resources->PauseBgLoading(true);
    }

    void TearDown() override
    {
        ResourcesTest::TearDown();
        g_COLLISIONMESHManager = nullptr;
    }

    // Writes the mesh to data/art/<name>; `order` receives the mesh's face of each face number of the file.
    void WriteMesh(const std::string& name, const modeltools::COLMESH& mesh,
                   std::vector<int>* order = nullptr)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(modeltools::WriteColMesh(mesh, &bytes, &error, order)) << error;
        WriteBytes(name, bytes);
    }
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        Write("data/art/" + name, std::string(bytes.begin(), bytes.end()));
    }

    static COLLISIONMESHMASTER* NewMesh(const char* name, const char* fileName)
    {
        auto* master = static_cast<COLLISIONMESHMASTER*>(g_COLLISIONMESHManager->AddMaster(name));
        if (fileName)
            master->SetFileName(fileName);
        return master;
    }

    // A copy handed out and active (the mesh loaded on the main thread first), placed by the transform.
    static COLLISIONMESHRESOURCE* Place(COLLISIONMESHMASTER* master,
                                        const VECTOR3& position = VECTOR3(0, 0, 0),
                                        const QUATERNION& rotation = QUATERNION(),
                                        const VECTOR3& scale = VECTOR3(1, 1, 1))
    {
        auto* copy = static_cast<COLLISIONMESHRESOURCE*>(master->GetUnusedCopy());
        if (!copy)
            return nullptr;
        copy->SetPos(position);
        copy->SetAng(rotation);
        copy->SetScale(scale);
        copy->Activate(true);
        return copy;
    }

    // A single triangle of material 0 in the plane y = 0: (0,0,0), (0,0,1), (1,0,0).
    static modeltools::COLMESH Triangle()
    {
        modeltools::COLMESH mesh;
        mesh.m_positions = {VECTOR3(0, 0, 0), VECTOR3(0, 0, 1), VECTOR3(1, 0, 0)};
        mesh.m_faces = {modeltools::COLMESHFACE{{0, 1, 2}, 0}};
        return mesh;
    }

    // An n x n grid over x, z in [0, n] with bumps in y, and `loose` triangles of random size and tilt
    // scattered in y from 0.5 to 3; faces carry materials 0 and 1 by row.
    static modeltools::COLMESH Generated(int n, int loose, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        modeltools::COLMESH mesh;
        mesh.m_faceMaterials = true;
        mesh.m_materials = {"stone", "grass"};
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x)
                mesh.m_positions.push_back(
                    VECTOR3(static_cast<float>(x),
                            0.3f * std::sin(0.7f * x) * std::cos(0.5f * z) + 0.1f * unit(random),
                            static_cast<float>(z)));
        auto at = [n](int x, int z) { return static_cast<uint16_t>(z * (n + 1) + x); };
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
            {
                const int16_t material = static_cast<int16_t>(z % 2);
                mesh.m_faces.push_back({{at(x, z), at(x, z + 1), at(x + 1, z)}, material});
                mesh.m_faces.push_back({{at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)}, material});
            }
        for (int i = 0; i < loose; ++i)
        {
            const VECTOR3 centre(unit(random) * n, 0.5f + 2.5f * unit(random), unit(random) * n);
            const float size = 0.2f + 2.0f * unit(random);
            const uint16_t first = static_cast<uint16_t>(mesh.m_positions.size());
            for (int k = 0; k < 3; ++k)
                mesh.m_positions.push_back(
                    centre + VECTOR3(unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f) * size);
            mesh.m_faces.push_back(
                {{first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)}, 1});
        }
        return mesh;
    }
};
