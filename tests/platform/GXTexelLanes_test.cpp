// The texel reader's lanes against the one-texel sample.
#include "gx/GX.h"
#include "gx/GXTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// The nearest- and linear-texel lanes (a group of eight and a scalar tail) against the one-texel sample, on
// coordinates at texel edges, past the range that Fixed holds, and not numbers at all.
TEST(GXTexelLanes, NearestAndLinearLanesGiveTheOneTexelSample)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const std::vector<float> coordinates = {
        0.0f, -0.0f, 1e-40f, -1e-40f, 0.4999f, 0.5f, 1.0f, 0.99999994f, 1.0000001f, -0.0001f, -1.0f, -1.5f, 2.75f,
        -7.3f, 123.456f, 3906.25f, 3906250.0f / 24, 3906251.0f / 24, 1e9f, -1e9f, 1e30f, -1e30f, infinity,
        -infinity, std::numeric_limits<float>::quiet_NaN(), 1.0f / 3, 63.0f / 64, 65.0f / 64, -1.0f / 64,
        23.0f / 24, 25.0f / 24, -1.0f / 24};
    for (int size : {64, 24, 1})
    {
        // Every texel tells its own position.
        std::vector<uint8_t> texels(GXGetTexBufferSize(static_cast<uint16_t>(size), static_cast<uint16_t>(size),
                                                       GX_TF_RGBA8, GX_FALSE, 0));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                uint8_t* tile = texels.data() + ((y / 4) * ((size + 3) / 4) + x / 4) * 64;
                const int at = ((y % 4) * 4 + x % 4) * 2;
                tile[at] = 255, tile[at + 1] = static_cast<uint8_t>(x), tile[32 + at] = static_cast<uint8_t>(y);
            }
        for (GXTexWrapMode wrap : {GX_CLAMP, GX_REPEAT, GX_MIRROR})
            for (int variant = 0; variant < 4; ++variant)
            {
                // Nearest fetched and decoded; linear of RGBA8 (its fetch inlined) and of Z24X8 (the same bytes).
                const bool decoded = variant == 1, linear = variant >= 2;
                gx::TextureMap map;
                map.m_loaded = true;
                GXInitTexObj(&map.m_object, texels.data(), static_cast<uint16_t>(size), static_cast<uint16_t>(size),
                             variant == 3 ? GX_TF_Z24X8 : GX_TF_RGBA8, wrap, wrap, GX_FALSE);
                const GXTexFilter filter = linear ? GX_LINEAR : GX_NEAR;
                GXInitTexObjLOD(&map.m_object, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
                if (decoded)
                    map.m_texels = std::make_shared<gx::DecodedTexels>();
                gx::TextureView view;
                ASSERT_TRUE(gx::PrepareTexture(map, &view));
                ASSERT_EQ(view.m_decoded != nullptr, decoded);
                // Each coordinate as s against a row of t values, in every lane and in the tail.
                for (float s : coordinates)
                {
                    std::vector<float> ss(12, s), ts(coordinates.begin(), coordinates.begin() + 12);
                    for (size_t start = 0; start + 12 <= coordinates.size(); start += 10)
                    {
                        std::copy(coordinates.begin() + start, coordinates.begin() + start + 12, ts.begin());
                        uint32_t lanes[12], group[8];
                        gx::SampleTexels(view, ss.data(), ts.data(), 12, lanes);
                        gx::SampleTexels8(view, ts.data(), ss.data(), group);
                        for (int i = 0; i < 12; ++i)
                            EXPECT_EQ(lanes[i], gx::SampleTexture(view, ss[i], ts[i], 0.0f))
                                << "size " << size << ", wrap " << wrap << ", variant " << variant << ", s " << ss[i]
                                << ", t " << ts[i];
                        for (int i = 0; i < 8; ++i)
                            EXPECT_EQ(group[i], gx::SampleTexture(view, ts[i], ss[i], 0.0f))
                                << "size " << size << ", wrap " << wrap << ", variant " << variant << ", s " << ts[i]
                                << ", t " << ss[i];
                    }
                }
            }
    }
}
