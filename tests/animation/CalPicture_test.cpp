// Pictures of the man drawn through his copy (skinned on the processor, his display list drawn by the software
// GX) in screen pixels: a cycle that swings bone 1 along the file's x, captured at four moments and in the
// middle of a blend, with the pixels checked where the bones put the triangle. The frames are written as PNG
// files into the folder KORVAN_PICTURES_DIR names, when it is set, to be looked at.
#include "CalResourceFixture.h"

#include <cstdlib>
#include <string>

#include "gx/GXHost.h"
#include "mtx/MTX.h"
#include "vi/VIPresenter.h"

namespace
{
constexpr uint32_t PAINT = 0xFF8000;

class CalPictureTest : public CalResourceTest
{
protected:
    void SetUp() override
    {
        CalResourceTest::SetUp();
        if (HasFatalFailure())
            return;
        NewTexturedShader("paint", 2, 2, [](int, int) { return PAINT; });
        Write("data/art/man/man.mat.txt", "paint\nendmats\n");
        // Bone 1 swings from (1, 3, 0) to (3, 3, 0) and back in one second.
        Write("data/art/man/swing.caf", AnimationFile(1000, 0, {}, 1.0f,
                                                      {{{0, 0, 0, 2}, {1, 0, 0, 2}},
                                                       {{0, 1, 3, 0}, {0.5f, 3, 3, 0}, {1, 1, 3, 0}}}));
        WriteMan(ManMesh(), "animation = swing:swing.caf\n");
        Mtx44 ortho;
        C_MTXOrtho(ortho, 0.0f, 456.0f, 0.0f, 640.0f, 0.0f, 1.0f);
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        GXSetViewport(0, 0, 640, 456, 0, 1);
        GXSetScissor(0, 0, 640, 456);
        // Drawn in screen pixels, not through the camera: a box around everything passes the view test.
        Master()->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
        Master()->SetBoundingBoxMin(VECTOR3(-1e4f, -1e4f, -1e4f));
        Master()->SetBoundingBoxMax(VECTOR3(1e4f, 1e4f, 1e4f));
    }

    // The copy drawn on black; its pixels kept (and written as <name>.png into KORVAN_PICTURES_DIR).
    std::vector<uint32_t> Picture(BONEDMODELCALRESOURCE* man, const char* name)
    {
        // A display copy that clears the frame behind it.
        static std::vector<uint8_t> s_display(640 * 480 * 2);
        GXSetCopyClear(GXColor{0, 0, 0, 255}, 0x00FFFFFF);
        GXCopyDisp(s_display.data(), GX_TRUE);
        // No light manager here: a white scene ambient and no lights, so the shader shows its texture as it is.
        man->m_ambientColor = 0xFFFFFF;
        man->m_affectingLights = 0;
        man->Render();
        GXDrawDone();
        std::vector<uint32_t> pixels(640 * 456);
        std::vector<uint8_t> rgb(640 * 456 * 3);
        for (int y = 0; y < 456; ++y)
            for (int x = 0; x < 640; ++x)
            {
                const uint32_t c = HostGXReadColor(static_cast<uint16_t>(x), static_cast<uint16_t>(y)) & 0xFFFFFF;
                pixels[static_cast<size_t>(y) * 640 + x] = c;
                for (int i = 0; i < 3; ++i)
                    rgb[(static_cast<size_t>(y) * 640 + x) * 3 + i] = static_cast<uint8_t>(c >> (16 - 8 * i));
            }
        if (const char* folder = std::getenv("KORVAN_PICTURES_DIR"))
            HostWritePng((std::string(folder) + "/" + name + ".png").c_str(), rgb.data(), 640, 456);
        return pixels;
    }

    static bool Painted(const std::vector<uint32_t>& pixels, int x, int y)
    {
        return pixels[static_cast<size_t>(y) * 640 + x] == PAINT;
    }
};
} // namespace

// Screen: engine (x, y) times 40 from (320, 228). With bone 1 k along the file's x beyond its rest: vertex 1 at
// engine (-k, 2), vertex 0 at (-1 - 0.75 k, 2), vertex 2 (bone 0) at (0, 4); on row 315 the triangle spans
// x 283.5 to 320 for k = 0, 256.1 to 283.5 for k = 1 and 228.75 to 247 for k = 2.
TEST_F(CalPictureTest, PixelsMoveWhereTheBonesMove)
{
    // The screen-pixel view mirrors x (as the shader pictures have it): the copy's place and scale mirror it back.
    BONEDMODELCALRESOURCE* man = NewMan(VECTOR3(-320, 228, -0.5f));
    ASSERT_NE(man, nullptr);
    ASSERT_NE(man->GetCalModel(), nullptr);
    man->SetScale(VECTOR3(-40, 40, 0.05f));
    ASSERT_GE(man->PlayAnimation("swing", true, 1.0f, 0.0f, 0), 0);

    struct MOMENT
    {
        const char* name;
        int inside;
        int outside;
    };
    // t = 0, 0.25, 0.5, 0.75: k = 0, 1, 2, 1.
    const MOMENT moments[] = {{"swing_0.00", 315, 270}, {"swing_0.25", 270, 315}, {"swing_0.50", 238, 270},
                              {"swing_0.75", 270, 238}};
    float dt = 0.0f;
    std::vector<uint32_t> last;
    for (const MOMENT& moment : moments)
    {
        StepBy(man, dt);
        dt = 0.25f;
        last = Picture(man, moment.name);
        EXPECT_TRUE(Painted(last, moment.inside, 315)) << moment.name;
        EXPECT_FALSE(Painted(last, moment.outside, 315)) << moment.name;
    }

    // Blending into the held pose (k = 0) over a second from the swing, which half a second later is at t = 0.25
    // (k = 1): half way both weigh a half, k = 0.5, and row 315 spans x 269.8 to 301.75.
    man->BlendAnimation("pose", 1.0f, true, 1.0f, 0.0f, 0);
    StepBy(man, 0.5f);
    const std::vector<uint32_t> blended = Picture(man, "blend_half");
    EXPECT_TRUE(Painted(blended, 285, 315));
    EXPECT_FALSE(Painted(blended, 265, 315));
    EXPECT_FALSE(Painted(blended, 305, 315));
    StepBy(man, 1.0f);
    const std::vector<uint32_t> settled = Picture(man, "blend_done");
    EXPECT_TRUE(Painted(settled, 315, 315));
    EXPECT_NE(blended, settled);
}
