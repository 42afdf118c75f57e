// Boned-model copies drawn in screen pixels by the software GX (skinned on the processor, their display lists
// drawn as they are) and read back, each picture also written as <name>.png into the folder
// KORVAN_PICTURES_DIR names, when it is set, to be looked at.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "CalResourceFixture.h"
#include "gx/GXHost.h"
#include "mtx/MTX.h"
#include "vi/VIPresenter.h"

class CalPictureTest : public CalResourceTest
{
protected:
    // A 640 x 456 view in screen pixels: world x mirrored to the column (column = -x), world y the row from
    // the top, or from the bottom with `yUp`; depths 0 to -1 are seen.
    static void ScreenPixels(bool yUp)
    {
        Mtx44 ortho;
        C_MTXOrtho(ortho, yUp ? 456.0f : 0.0f, yUp ? 0.0f : 456.0f, 0.0f, 640.0f, 0.0f, 1.0f);
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        GXSetViewport(0, 0, 640, 456, 0, 1);
        GXSetScissor(0, 0, 640, 456);
    }

    // Drawn in screen pixels, not through the camera: a box around everything passes the view test.
    static void DrawAnywhere(BONEDMODELCALMASTER* master)
    {
        master->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
        master->SetBoundingBoxMin(VECTOR3(-1e4f, -1e4f, -1e4f));
        master->SetBoundingBoxMax(VECTOR3(1e4f, 1e4f, 1e4f));
    }

    // The copy drawn on black; its pixels (0xRRGGBB, row by row from the top) kept and written as <name>.png.
    static std::vector<uint32_t> Picture(BONEDMODELCALRESOURCE* copy, const char* name)
    {
        // A display copy that clears the frame behind it.
        static std::vector<uint8_t> s_display(640 * 480 * 2);
        GXSetCopyClear(GXColor{0, 0, 0, 255}, 0x00FFFFFF);
        GXCopyDisp(s_display.data(), GX_TRUE);
        // No light manager here: a white scene ambient and no lights, so the shader shows its texture as it is.
        copy->m_ambientColor = 0xFFFFFF;
        copy->m_affectingLights = 0;
        copy->Render();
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
};
