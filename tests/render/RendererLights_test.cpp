// The light passes of GX_COLOR0: which active lights one pass takes (counts, kinds, the shadow light first),
// what it leaves for the next pass, the channel set-up that follows, and the shadow-map preparation.
#include <algorithm>

#include "RendererFixture.h"
#include "gx/GXHost.h"
#include "scene/Light.h"

namespace
{
// The GX light id is a single bit, not a number: index 3 gives 8. The tests give every light its
// place in the list as index, so mask bits and the list positions returned by a pass refer to the
// same light.
LIGHTPASSINFO Light(LIGHTTYPE type, int index, bool castShadows = false)
{
    LIGHTPASSINFO light;
    light.m_type = type;
    light.m_castShadows = castShadows;
    light.m_gxLightId = 1u << index;
    return light;
}

// m_mask holds the lights still to be drawn and m_left those that remain after the pass.
// m_additive is 0 for the first pass and 1 for a later one. m_taken lists positions in m_lights,
// and their order counts.
struct SELECTION
{
    const char* m_case;
    std::vector<LIGHTPASSINFO> m_lights;
    unsigned int m_mask;
    unsigned int m_additive;
    bool m_shadows;
    std::vector<int> m_taken;
    unsigned int m_left;
};

TEST(PassLights, EachPassTakesTheLightsThatFitIt)
{
    const LIGHTTYPE D = LT_DIRECTIONAL, P = LT_POINT, S = LT_SPOT;
    // A first pass leaves spot lights for later, even if it then takes nothing. In an additive
    // pass the first light in the mask decides whether spot or other lights are taken. A shadow
    // light found later trades places with the head: after 0 and 1, light 2 gives 2, 1, 0 and not
    // 2, 0, 1.
    const SELECTION cases[] = {
        {"eight non-spot lights, first pass",
         {Light(D, 0), Light(P, 1), Light(P, 2), Light(D, 3), Light(P, 4), Light(P, 5), Light(D, 6), Light(P, 7)},
         0xFF, 0, false, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {"a directional light and a spot light, first pass", {Light(D, 0), Light(S, 1)}, 0x3, 0, false, {0}, 0x2},
        {"the spot light in the second pass", {Light(D, 0), Light(S, 1)}, 0x2, 1, false, {1}, 0},
        {"one spot light, first pass", {Light(S, 0)}, 0x1, 0, false, {}, 0x1},
        {"two shadow-casting directional lights", {Light(D, 0, true), Light(D, 1, true)}, 0x3, 0, true, {0}, 0x2},
        {"shadows off: both casting lights in one pass", {Light(D, 0, true), Light(D, 1, true)}, 0x3, 0, false,
         {0, 1}, 0},
        {"a shadow light after others leads the pass", {Light(P, 0), Light(P, 1), Light(D, 2, true)}, 0x7, 0, true,
         {2, 1, 0}, 0},
        {"the first light decides the kind: spot", {Light(S, 0), Light(D, 1), Light(S, 2)}, 0x7, 1, false, {0, 2},
         0x2},
        {"at most two spot lights", {Light(S, 0), Light(S, 1), Light(S, 2)}, 0x7, 1, false, {0, 1}, 0x4},
        {"a shadow spot light only when it comes first", {Light(S, 0), Light(S, 1, true)}, 0x3, 1, true, {0}, 0x2},
        {"a shadow spot light first", {Light(S, 0, true), Light(S, 1)}, 0x3, 1, true, {0, 1}, 0},
        {"lights outside the mask are passed over", {Light(P, 0), Light(P, 1), Light(P, 2)}, 0x5, 0, false, {0, 2},
         0},
    };
    for (const SELECTION& c : cases)
    {
        // SelectPassLights clears the bits of the lights it takes, so it gets a copy of the case's
        // mask.
        unsigned int mask = c.m_mask;
        // The caller provides room for a full pass. Only the first count entries are filled in,
        // and the comparison below reads no further.
        int taken[RENDERER::MAX_PASS_LIGHTS] = {};
        int count = RENDERER::SelectPassLights(c.m_lights.data(), static_cast<int>(c.m_lights.size()), mask,
                                               c.m_additive, c.m_shadows, taken);
        EXPECT_EQ(std::vector<int>(taken, taken + count), c.m_taken) << c.m_case;
        EXPECT_EQ(mask, c.m_left) << c.m_case;
    }
}

class RendererLightsTest : public RendererFixture
{
protected:
    // The call log belongs to the GX host and not to the renderer, so it is switched off here and
    // does not go on recording in later tests.
    void TearDown() override
    {
        HostGXSetCallLog(false);
        RendererFixture::TearDown();
    }
    static std::vector<std::string> Calls(const char* name)
    {
        std::vector<std::string> found;
        // rfind with position 0 can match only at the start, which makes this a prefix test. Calls
        // come back in the order they were made.
        for (const std::string& call : HostGXGetCallLog())
            if (call.rfind(name, 0) == 0)
                found.push_back(call);
        return found;
    }
};

TEST_F(RendererLightsTest, TheChannelGetsTheLightIdsAndTheAttenuationOfThePassKind)
{
    HostGXSetCallLog(true);
    g_renderer->SetCurrentAmbientColor(GXColor{128, 255, 255, 255});
    const LIGHTPASSINFO lights[] = {Light(LT_POINT, 0), Light(LT_DIRECTIONAL, 1, true), Light(LT_SPOT, 2),
                                    Light(LT_SPOT, 3)};
    // First pass: the point light and the shadow light (at the head), no spot, no attenuation; GX lights 0, 1.
    HostGXClearCallLog();
    unsigned int left = g_renderer->SetUpLightsFrom(lights, 4, 0xF, 0xFF8000, 0, true, true);
    // Bits 2 and 3 remain, the two spot lights. This value goes into the next call as its mask.
    EXPECT_EQ(left, 0xCu);
    // The fifth argument is the light mask, 1 | 2 = 3, and the last one is GX_AF_NONE. The
    // additive pass below has 4 | 8 = 12 and GX_AF_SPOT.
    EXPECT_EQ(Calls("GXSetChanCtrl").at(0), "GXSetChanCtrl(0, 1, 0, 1, 3, 2, 2)");
    // The ambient is the product of the current ambient colour and 0xFF8000, channel by channel:
    // 128 x 255 / 255 = 128, 255 x 128 / 255 = 128, and 0 for blue.
    EXPECT_EQ(Calls("GXSetChanAmbColor"), std::vector<std::string>{"GXSetChanAmbColor(4, 128, 128, 0, 255)"});
    ASSERT_EQ(g_renderer->GetPassLightCount(), 2);
    EXPECT_EQ(g_renderer->GetPassLight(0), 1) << "the shadow light first";
    EXPECT_EQ(g_renderer->GetPassLight(1), 0);
    // The additive pass takes both spot lights with spot attenuation and no ambient; GX lights 2, 3.
    HostGXClearCallLog();
    left = g_renderer->SetUpLightsFrom(lights, 4, left, 0xFF8000, 1, true, true);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(Calls("GXSetChanCtrl").at(0), "GXSetChanCtrl(0, 1, 0, 1, 12, 2, 1)");
    // The ambient is black in this pass, since the first pass has already added it and it would
    // otherwise count twice.
    EXPECT_EQ(Calls("GXSetChanAmbColor"), std::vector<std::string>{"GXSetChanAmbColor(4, 0, 0, 0, 0)"});
    // Blending with source alpha and one adds this pass to what the first one drew instead of
    // replacing it.
    EXPECT_EQ(Calls("GXSetBlendMode"), std::vector<std::string>{"GXSetBlendMode(1, 4, 1, 0)"});
}

TEST_F(RendererLightsTest, WithoutActiveLightsNothingIsTakenAndNothingIsFound)
{
    // The frame's light manager has no active light: a pass takes none, leaves none, finds none.
    EXPECT_EQ(g_renderer->SetUpLights(0xFF, 0, 0, 0, true, false), 0u);
    EXPECT_EQ(g_renderer->GetPassLightCount(), 0);
    EXPECT_EQ(g_renderer->GetActiveLight(LT_DIRECTIONAL), nullptr);
    g_renderer->PLATFORMPrepareShadowmaps();
    EXPECT_FALSE(g_renderer->RenderingShadowMaps());
    EXPECT_EQ(g_renderer->GetCurrentShadowLight(), nullptr);
}

TEST_F(RendererLightsTest, ALightWithoutDepthTextureIsLoggedAndSkipped)
{
    LIGHTPASSINFO light = Light(LT_DIRECTIONAL, 0, true);
    // The name is set because the log message quotes it, which ties the entry to this light.
    light.m_name = "sun";
    g_renderer->DrawShadowMap(nullptr, light);
    EXPECT_TRUE(Logged("PLATFORMPrepareShadowmaps> light sun has not a depth texture"));
    // A skipped light must not stay behind as the current shadow light, or later code would take
    // its shadow map as drawn.
    EXPECT_EQ(g_renderer->GetCurrentShadowLight(), nullptr);
}
} // namespace
