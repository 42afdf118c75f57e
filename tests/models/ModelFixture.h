// The static-model tests' world: the shader drawing fixture (resource root, textures, shaders, renderer on the
// software GX) with the static-model and physics kinds added, model files written to the temporary disc with
// the model tools' writer, and small model descriptions.
#pragma once

#include "materials/ShaderFixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "RvmWriter.h"
#include "models/RenderVertexModel.h"
#include "models/RenderVertexModelFile.h"
#include "physics/Physic.h"
#include "render/RenderVertexBuffer.h"

class ModelTest : public ShaderDrawTest
{
protected:
    void SetUp() override
    {
        ShaderDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateResourceManager(RenderVertexModelMANAGERCreator, g_RenderVertexModelManager, "RenderVertexModel", 0);
        CreateResourceManager(PHYSICMANAGERCreator, g_PHYSICManager, "PHYSIC", RESOURCEFLAG_NOPOOL);
    }

    void TearDown() override
    {
        // Models give their buffers and shaders back while the renderer and the shader kind still exist.
        if (g_RenderVertexModelManager)
            for (RESOURCEMASTER* m = g_RenderVertexModelManager->GetFirstMaster(); m; m = m->GetNextMaster())
            {
                m->RemoveCopies(true);
                static_cast<RenderVertexModelMASTER*>(m)->DestroyModel();
            }
        ShaderDrawTest::TearDown();
        g_RenderVertexModelManager = nullptr;
        g_PHYSICManager = nullptr;
    }

    // Writes the model to data/art/<name> with the name's last character replaced by 'w'.
    void WriteModel(const std::string& name, const modeltools::MODEL& model,
                    modeltools::LAYOUT layout = modeltools::LAYOUT_PORTABLE)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(modeltools::WriteRvm(model, layout, &bytes, &error)) << error;
        WriteBytes(name, bytes);
    }
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string file = "data/art/" + name;
        file.back() = 'w';
        Write(file, std::string(bytes.begin(), bytes.end()));
    }

    RenderVertexModelMASTER* NewModel(const char* name, const char* fileName)
    {
        auto* master = static_cast<RenderVertexModelMASTER*>(g_RenderVertexModelManager->AddMaster(name));
        master->SetFileName(fileName);
        return master;
    }

    // A copy handed out (the model loaded on the main thread when it is not ready).
    RenderVertexModelRESOURCE* TakeCopy(RenderVertexModelMASTER* master)
    {
        return static_cast<RenderVertexModelRESOURCE*>(master->GetUnusedCopy());
    }

    // A quad of two triangles in the xy plane facing -z: corners (x0, y0) to (x1, y1) at depth z.
    static modeltools::MODEL Quad(float x0, float y0, float x1, float y1, float z, RVFormat format = RVFLighted3D)
    {
        modeltools::MODEL model;
        model.m_format = format;
        model.m_engineAxes = true;
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        for (int i = 0; i < 4; ++i)
        {
            modeltools::VERTEX v;
            v.m_position = VECTOR3(xs[i], ys[i], z);
            v.m_normal = VECTOR3(0.0f, 0.0f, -1.0f);
            v.m_uv[0][0] = static_cast<float>(i == 1 || i == 2);
            v.m_uv[0][1] = static_cast<float>(i >= 2);
            model.m_vertices.push_back(v);
        }
        model.m_faces = {RenderFace{{0, 1, 2}}, RenderFace{{0, 2, 3}}};
        modeltools::MATERIAL material;
        material.m_name = "skin";
        material.m_firstFace = 0;
        material.m_lastFace = 1;
        model.m_materials.push_back(material);
        return model;
    }

    // The vertex buffer bytes of a loaded model.
    static std::vector<uint8_t> MeshVertices(RenderVertexModelMASTER* master)
    {
        RenderMesh* mesh = master->GetRenderMesh();
        if (!mesh)
            return {};
        const int count = mesh->GetVertexCount();
        const size_t stride = GetVertexStride(mesh->GetVertexFormat());
        auto* bytes = static_cast<const uint8_t*>(mesh->LockVertexBuffer(0, count, false));
        std::vector<uint8_t> out(bytes, bytes + stride * static_cast<size_t>(count));
        mesh->UnLockVertexBuffer();
        return out;
    }
    static VECTOR3 MeshPosition(RenderVertexModelMASTER* master, int vertex, size_t offset = 0)
    {
        std::vector<uint8_t> bytes = MeshVertices(master);
        const size_t stride = GetVertexStride(master->GetRenderMesh()->GetVertexFormat());
        VECTOR3 p;
        std::memcpy(&p, bytes.data() + stride * static_cast<size_t>(vertex) + offset, 12);
        return p;
    }
};
