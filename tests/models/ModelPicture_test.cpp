// Pictures: a lit static model loaded from its file in each layout and drawn by its copy's render mesh through
// the shader of its material record, the renderer and the software GX; each pixel is checked against the
// colour-channel formula (vertex colour x the clamped ambient, the ambient being the scene's ambient x the
// material's) and the pixels outside the model stay black.
#include "ModelFixture.h"

#include "gx/GXHost.h"

namespace
{
int Channel(uint32_t rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & 0xFF);
}

class ModelPictureTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        if (HasFatalFailure())
            return;
        // Screen pixels as the view, as the shader pictures do; the copy's scale mirrors x back.
        Mtx44 ortho;
        C_MTXOrtho(ortho, 0.0f, 456.0f, 0.0f, 640.0f, 0.0f, 1.0f);
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        GXSetViewport(0, 0, 640, 456, 0, 1);
        GXSetScissor(0, 0, 640, 456);
    }

    // A lit quad of 64 x 64 pixels at (x, 0) with vertex colour `vertex`, its material's ambient `ambient`.
    modeltools::MODEL LitQuad(float x, const uint8_t vertex[4], const uint8_t ambient[3])
    {
        modeltools::MODEL model = Quad(x, 0, x + 64, 64, -0.5f, RVFColorLighted3D);
        for (modeltools::VERTEX& v : model.m_vertices)
            std::memcpy(v.m_colour, vertex, 4);
        modeltools::MATERIAL& material = model.m_materials[0];
        material.m_culling = 0;
        material.m_blend = 1; // replace
        material.m_lighting = true;
        std::memcpy(material.m_ambient, ambient, 3);
        return model;
    }

    // Loads the file through a copy and draws the copy's mesh with the scene ambient.
    void Draw(RenderVertexModelMASTER* master, uint32_t sceneAmbient)
    {
        RenderVertexModelRESOURCE* copy = TakeCopy(master);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy->GetMeshCopy(), nullptr);
        copy->SetScale(VECTOR3(-1.0f, 1.0f, 1.0f));
        copy->Activate(true);
        copy->Step();
        RenderMesh* mesh = copy->GetMeshCopy();
        // Drawn in screen pixels, not through the camera: no view test.
        mesh->m_flags &= ~RENDEROBJECT::FLAG_HASBOX;
        mesh->m_ambientColor = sceneAmbient;
        mesh->m_affectingLights = 0;
        mesh->Render();
        GXDrawDone();
    }

    static void ExpectPixel(int x, int y, const int expected[3], const char* what)
    {
        const uint32_t got = HostGXReadColor(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(Channel(got, 16 - 8 * c), expected[c], 1)
                << what << " at " << x << "," << y << " channel " << c << std::hex << " got " << got;
    }
};

TEST_F(ModelPictureTest, ALitModelShowsItsVertexColourTimesTheAmbientInEachLayout)
{
    const uint8_t vertex[4] = {200, 120, 40, 255};
    const uint8_t ambient[3] = {255, 128, 255};
    const uint32_t scene = 0x80FF40; // R 128, G 255, B 64
    // The channel ambient: scene x material / 255, truncated; the colour: vertex x ambient / 255.
    int expected[3];
    const int sceneRgb[3] = {0x80, 0xFF, 0x40};
    for (int c = 0; c < 3; ++c)
    {
        const int channelAmbient = sceneRgb[c] * ambient[c] / 255;
        expected[c] = vertex[c] * channelAmbient / 255;
    }
    struct LAYOUTCASE
    {
        const char* m_name;
        modeltools::LAYOUT m_layout;
        float m_x;
    };
    const LAYOUTCASE layouts[] = {{"portable", modeltools::LAYOUT_PORTABLE, 0.0f},
                                  {"packed", modeltools::LAYOUT_PORTABLE_PACKED, 100.0f},
                                  {"native", modeltools::LAYOUT_WIINATIVE, 200.0f}};
    for (const LAYOUTCASE& layout : layouts)
    {
        const std::string file = std::string("rvm/") + layout.m_name + ".rvm";
        WriteModel(file, LitQuad(layout.m_x, vertex, ambient), layout.m_layout);
        RenderVertexModelMASTER* master = NewModel(layout.m_name, file.c_str());
        Draw(master, scene);
        const int x = static_cast<int>(layout.m_x);
        ExpectPixel(x + 8, 8, expected, layout.m_name);
        ExpectPixel(x + 56, 56, expected, layout.m_name);
        ExpectPixel(x + 32, 32, expected, layout.m_name);
    }
    const int black[3] = {0, 0, 0};
    ExpectPixel(80, 32, black, "between the models");
    ExpectPixel(32, 100, black, "below the models");
}
} // namespace
