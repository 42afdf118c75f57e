// TEV stage set-ups: each case configures the stages, draws one quad and compares the pixel with the
// combiner formula evaluated here.
#include "GXFixture.h"

#include <functional>

namespace
{
// Draws small shapes through configured TEV stages and compares the pixels read back with integer
// formulas evaluated on the test side. Lerp and Clamp8 model the arithmetic of a stage, the
// fixture loads the three colour registers, and its Stage helper sets the colour half of a stage.
// A check sets state, draws, then reads pixels. GX state lasts from one draw to the next, so the
// loops over cases put back what an earlier case may have changed before they apply the next
// set-up.
int Lerp(int a, int b, int c)
{
    // Stretches the weight from 0..255 to 0..256 by adding 1 from 128 upwards, so that 255 yields
    // exactly b and 0 exactly a.
    c += c >> 7;
    // The 128 rounds to nearest before the shift: Lerp(0, 200, 100) is (20000 + 128) >> 8 = 78.
    return (a * (256 - c) + b * c + 128) >> 8;
}
int Clamp8(int v)
{
    return std::clamp(v, 0, 255);
}

// C0 exceeds C1 in red and blue but not in green, so subtractions and compares between them go
// both ways within one pixel. Changing these values can remove that coverage.
const GXColor C0 = {100, 50, 30, 200};
const GXColor C1 = {50, 100, 10, 60};
const GXColor C2 = {80, 90, 250, 40};
const int RAS[4] = {200, 100, 50, 160}; // vertex colour
} // namespace

class GXTev : public GXFixture
{
protected:
    // The registers are loaded once per test, not per case, so a test that overwrites one with
    // GXSetTevColor has to load it again itself.
    void SetUp() override
    {
        GXFixture::SetUp();
        GXSetTevColor(GX_TEVREG0, C0);
        GXSetTevColor(GX_TEVREG1, C1);
        GXSetTevColor(GX_TEVREG2, C2);
    }
    // Sets the colour inputs and operation of a stage that reads no texture. The result is d plus
    // or minus the lerp of a and b by c, then bias, scale and clamp. Alpha inputs, konst
    // selection, swap mode and the stage count are left as they were, so callers set those
    // separately.
    static void Stage(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d,
                      GXTevOp op = GX_TEV_ADD, GXTevBias bias = GX_TB_ZERO, GXTevScale scale = GX_CS_SCALE_1,
                      GXBool clamp = GX_TRUE, GXTevRegID out = GX_TEVPREV)
    {
        GXSetTevOrder(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevColorIn(stage, a, b, c, d);
        GXSetTevColorOp(stage, op, bias, scale, clamp, out);
    }
};

TEST_F(GXTev, StageSetupsGiveTheCombinerFormula)
{
    // Evaluates a formula for red, green and blue at once, while the case is being added; the
    // set-up passed beside it runs later, in the loop.
    auto each = [](const std::function<int(int)>& f) {
        return std::array<int, 3>{f(0), f(1), f(2)};
    };
    const int c0[3] = {C0.r, C0.g, C0.b}, c1[3] = {C1.r, C1.g, C1.b}, c2[3] = {C2.r, C2.g, C2.b};
    std::vector<std::pair<std::pair<const char*, std::function<void()>>, std::array<int, 3>>> cases;
    auto add = [&](const char* name, std::function<void()> setup, std::array<int, 3> expected) {
        cases.push_back({{name, std::move(setup)}, expected});
    };

    add("modulate ras by C0", [] { Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_RASC, GX_CC_C0, GX_CC_ZERO); },
        each([&](int i) { return Lerp(0, RAS[i], c0[i]); }));
    // GX_CC_ONE as the weight passes C1 whole, which turns the lerp into a plain addend.
    add("add C0 + C1", [] { Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_C1, GX_CC_ONE, GX_CC_C0); },
        each([&](int i) { return Clamp8(c0[i] + Lerp(0, c1[i], 255)); }));
    // Red gives 100 - 50 = 50, while green gives 50 - 100 and clamps to 0.
    add("sub C0 - C1", [] { Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_C1, GX_CC_ONE, GX_CC_C0, GX_TEV_SUB); },
        each([&](int i) { return Clamp8(c0[i] - Lerp(0, c1[i], 255)); }));
    add("lerp C0 to C1 by ras", [] { Stage(GX_TEVSTAGE0, GX_CC_C0, GX_CC_C1, GX_CC_RASC, GX_CC_ZERO); },
        each([&](int i) { return Lerp(c0[i], c1[i], RAS[i]); }));
    add("bias add half, scale 2",
        [] { Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_SCALE_2); },
        each([&](int i) { return Clamp8((c1[i] + 128) * 2); }));
    add("scale 4 and divide by 2",
        [] {
            // Clamping is off so that the scaled value may pass 255 on its way to the next stage.
            // Green: 100 * 4 = 400, then (400 - 128) >> 1 = 136; a clamped 255 would have given
            // 63. The result goes to register 0, yet later cases still expect the C0 loaded in
            // SetUp, so a stage's output must not outlive its pixel.
            Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4,
                  GX_FALSE, GX_TEVREG0);
            GXSetNumTevStages(2);
            Stage(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_DIVIDE_2);
        },
        each([&](int i) { return Clamp8((std::min(c1[i] * 4, 1023) - 128) >> 1); }));
    add("compare GR16 greater gives C2",
        [] { Stage(GX_TEVSTAGE0, GX_CC_C0, GX_CC_C1, GX_CC_C2, GX_CC_ZERO, GX_TEV_COMP_GR16_GT); },
        each([&](int i) { return (c0[1] << 8 | c0[0]) > (c1[1] << 8 | c1[0]) ? c2[i] : 0; }));
    add("compare R8 greater gives C2 plus C1",
        [] { Stage(GX_TEVSTAGE0, GX_CC_C0, GX_CC_C1, GX_CC_C2, GX_CC_C1, GX_TEV_COMP_R8_GT); },
        each([&](int i) { return Clamp8(c1[i] + (c0[0] > c1[0] ? c2[i] : 0)); }));
    add("compare RGB8 per component",
        [] { Stage(GX_TEVSTAGE0, GX_CC_C0, GX_CC_C1, GX_CC_ONE, GX_CC_ZERO, GX_TEV_COMP_RGB8_GT); },
        each([&](int i) { return c0[i] > c1[i] ? 255 : 0; }));
    add("konst colour K1 and fraction 3/8",
        [] {
            GXSetTevKColor(GX_KCOLOR1, {11, 22, 33, 44});
            GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K1);
            // Konst selection belongs to a stage, so K1 is parked in register 1 here and the
            // second stage can select a fraction as its own konst.
            Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST, GX_TEV_ADD, GX_TB_ZERO,
                  GX_CS_SCALE_1, GX_TRUE, GX_TEVREG1);
            GXSetNumTevStages(2);
            GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_3_8);
            Stage(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_KONST, GX_CC_ONE, GX_CC_C1);
        },
        each([&](int i) { return Clamp8((i == 0 ? 11 : (i == 1 ? 22 : 33)) + (3 * 255 + 4) / 8); }));
    add("ras swap table blue-green-red",
        [] {
            GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED, GX_CH_ALPHA);
            // The first table is for the rasterised colour, the second for the texture. The loop
            // selects table 0 again for later cases; table 3 keeps its new contents but is no
            // longer selected.
            GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP3, GX_TEV_SWAP0);
            Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
        },
        std::array<int, 3>{RAS[2], RAS[1], RAS[0]});
    add("clamp off keeps a negative value for the next stage",
        [] {
            // Green leaves this stage as 50 - 100 = -50, and the next stage adds 90 to give 40.
            // The clamped twin of this case below gives 90, so green is what tells the two apart.
            Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_C1, GX_CC_ONE, GX_CC_C0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1,
                  GX_FALSE);
            GXSetNumTevStages(2);
            Stage(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_C2, GX_CC_ONE, GX_CC_CPREV);
        },
        each([&](int i) { return Clamp8(c0[i] - Lerp(0, c1[i], 255) + Lerp(0, c2[i], 255)); }));
    add("clamp on stops at zero before the next stage",
        [] {
            Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_C1, GX_CC_ONE, GX_CC_C0, GX_TEV_SUB);
            GXSetNumTevStages(2);
            Stage(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_C2, GX_CC_ONE, GX_CC_CPREV);
        },
        each([&](int i) { return Clamp8(Clamp8(c0[i] - Lerp(0, c1[i], 255)) + Lerp(0, c2[i], 255)); }));
    add("alpha combiner A0 + A1 read back as colour",
        [] {
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
            // Alpha inputs have no constant one, so konst alpha selected as 1 supplies the full
            // weight. The sum 200 + 60 clamps to 255.
            GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_A1, GX_CA_KONST, GX_CA_A0);
            GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_1);
            GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
            GXSetNumTevStages(2);
            // Compared pixels carry colour only, so a second stage copies the alpha result into
            // the three components.
            Stage(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_APREV);
        },
        each([&](int) { return Clamp8(C0.a + Lerp(0, C1.a, 255)); }));

    for (const auto& [named, expected] : cases)
    {
        // Resets come before the set-up, which may override them. GX_PASSCLR rewrites both colour
        // and alpha of stage 0, which undoes the alpha case as well as the colour ones.
        GXSetNumTevStages(1);
        GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        named.second();
        // The colour is packed with red in the top byte and alpha in the lowest; being the same at
        // the four corners, it makes any covered pixel representative.
        Rect(0, 0, 2, 2, static_cast<uint32_t>(RAS[0] << 24 | RAS[1] << 16 | RAS[2] << 8 | RAS[3]));
        EXPECT_EQ(Pixel(1, 1), Rgb(expected[0], expected[1], expected[2])) << named.first;
    }
}

// Two draws of one frame whose states differ in one TEV setting each give their own stages' result; those
// whose states differ in blending or depth alone give the first draw's.
TEST_F(GXTev, ConsecutiveDrawsOfAFrameEachGiveTheirOwnStages)
{
    const GXColor k0 = {40, 70, 20, 0}, k1 = {5, 15, 90, 0};
    const int c0[3] = {C0.r, C0.g, C0.b}, c1[3] = {C1.r, C1.g, C1.b}, c2[3] = {C2.r, C2.g, C2.b};
    const int konst0[3] = {k0.r, k0.g, k0.b}, konst1[3] = {k1.r, k1.g, k1.b};
    // Expected result of a stage computing d + b with full weight, clamped per component.
    auto sum = [](const int* d, const int* b)
    {
        return std::array<int, 3>{Clamp8(d[0] + Lerp(0, b[0], 255)), Clamp8(d[1] + Lerp(0, b[1], 255)),
                                  Clamp8(d[2] + Lerp(0, b[2], 255))};
    };
    // GX_TEV_KCSEL_1_2 by the eighths formula used above: (4 * 255 + 4) / 8 = 128.
    const int half[3] = {128, 128, 128};
    // C0 plus konst 0 is 140, 120, 50. The TEV changes below lead to other colours, so a draw that
    // reused the first one's stages would show.
    const std::array<int, 3> first = sum(c0, konst0);
    const int firstRow[3] = {first[0], first[1], first[2]};
    struct Change
    {
        const char* m_name;
        std::function<void()> m_change;
        std::array<int, 3> m_expected;
    };
    const Change changes[] = {
        {"register C0", [] { GXSetTevColor(GX_TEVREG0, C2); }, sum(c2, konst0)},
        {"konst colour", [&] { GXSetTevKColor(GX_KCOLOR0, k1); }, sum(c0, konst1)},
        {"konst selection", [] { GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_1_2); }, sum(c0, half)},
        {"stage input", [] { Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_KONST, GX_CC_ONE, GX_CC_C1); },
         sum(c1, konst0)},
        {"stage count",
         []
         {
             // The second stage starts from the first one's clamped output, hence firstRow as d:
             // 140 + 80, 120 + 90, and 50 + 250 clamped to 255.
             GXSetNumTevStages(2);
             Stage(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_C2, GX_CC_ONE, GX_CC_CPREV);
         },
         sum(firstRow, c2)},
        {"blending alone", [] { GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR); }, first},
        {"depth alone", [] { GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE); }, first},
    };
    // The same expectations hold with one thread and with four, so results may not depend on how
    // the work is shared out.
    for (int threads : {1, 4})
        for (const Change& change : changes)
        {
            HostGXSetThreadCount(threads);
            // Restores the settings that the entries of the table alter, so that the first
            // rectangle looks the same in each round.
            GXSetTevColor(GX_TEVREG0, C0);
            GXSetTevKColor(GX_KCOLOR0, k0);
            GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
            GXSetNumTevStages(1);
            Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_KONST, GX_CC_ONE, GX_CC_C0);
            GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
            GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
            Rect(0, 0, 4, 4, 0xFFFFFFFF);
            // The change falls between two draws with no GXDrawDone or pixel read in between;
            // moving the first check up here would stop testing two pending draws with different
            // state.
            change.m_change();
            Rect(8, 0, 12, 4, 0xFFFFFFFF);
            // Both draws have to be finished before their pixels are read. The rectangles do not
            // overlap, so pixels 1 and 9 belong to one draw each.
            GXDrawDone();
            EXPECT_EQ(Pixel(1, 1), Rgb(first[0], first[1], first[2]))
                << change.m_name << ", " << threads << " threads";
            EXPECT_EQ(Pixel(9, 1), Rgb(change.m_expected[0], change.m_expected[1], change.m_expected[2]))
                << change.m_name << ", " << threads << " threads";
        }
}

TEST_F(GXTev, PresetsModulateAndPassTheRasterisedColour)
{
    UseTexturedVertices();
    // A 4x4 RGBA8 texture of one colour.
    std::vector<uint8_t> texels(64, 0);
    for (int i = 0; i < 16; ++i)
    {
        // Alpha 128 and red 60 go in the first 32 bytes of the tile, green 120 and blue 240 in the
        // second.
        texels[2 * i] = 128, texels[2 * i + 1] = 60;
        texels[32 + 2 * i] = 120, texels[33 + 2 * i] = 240;
    }
    GXTexObj object;
    GXInitTexObj(&object, texels.data(), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXLoadTexObj(&object, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    TexturedRect(0, 0, 4, 4, 0, 0, 1, 1, 0x80FF40FF);
    // The vertex colour is 128, 255, 64. Red: weight 128 becomes 129, and (60 * 129 + 128) >> 8 =
    // 30.
    EXPECT_EQ(Pixel(1, 1), Rgb(Lerp(0, 60, 128), Lerp(0, 120, 255), Lerp(0, 240, 64)));
    GXSetTevOp(GX_TEVSTAGE0, GX_DECAL); // lerp(ras, tex, texA = 128)
    TexturedRect(0, 0, 4, 4, 0, 0, 1, 1, 0x80FF40FF);
    EXPECT_EQ(Pixel(1, 1), Rgb(Lerp(128, 60, 128), Lerp(255, 120, 128), Lerp(64, 240, 128)));
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    TexturedRect(0, 0, 4, 4, 0, 0, 1, 1, 0x80FF40FF);
    EXPECT_EQ(Pixel(1, 1), Rgb(128, 255, 64));
}

TEST_F(GXTev, BadStagesAreLoggedAndIgnored)
{
    // A count of 0 and stage 16 are both out of range, and one message is expected for each call.
    // The draw afterwards still shows the vertex colour, so neither call may disturb the state in
    // force.
    GXSetNumTevStages(0);
    GXSetTevColorIn(static_cast<GXTevStageID>(16), GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ONE);
    EXPECT_EQ(Messages().size(), 2u);
    Rect(0, 0, 2, 2, 0x102030FF);
    EXPECT_EQ(Pixel(0, 0), Rgb(0x10, 0x20, 0x30));
}

// A 45-pixel row whose colour runs across it: the stage formulas and the alpha blend hold on every pixel,
// those of whole groups of eight as well as the last few. The rasterised colour and alpha are read back
// first (alpha routed to colour), then each set-up is drawn over the same row.
TEST_F(GXTev, GradientRowFollowsTheFormulasOnEveryPixel)
{
    // 45 pixels are five groups of eight and a tail of five. Row 10 lies inside the quad, which
    // spans 8 to 13.
    const int left = 3, width = 45, row = 10;
    auto gradient = [&] {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        Vertex(left, 8, 0.5f, 0x0028FF10);
        Vertex(left + width, 8, 0.5f, 0xFFC800FF);
        Vertex(left + width, 13, 0.5f, 0xFFC800FF);
        Vertex(left, 13, 0.5f, 0x0028FF10);
        GXEnd();
    };
    auto channels = [](uint32_t pixel) {
        return std::array<int, 3>{static_cast<int>(pixel >> 16 & 255), static_cast<int>(pixel >> 8 & 255),
                                  static_cast<int>(pixel & 255)};
    };
    std::vector<std::array<int, 3>> ras(width);
    std::vector<int> alpha(width);
    gradient();
    for (int i = 0; i < width; ++i)
        ras[i] = channels(Pixel(left + i, row));
    // The rasterised values are measured rather than computed, so the checks below test the stages
    // and not the interpolation. Each later draw has to use this same geometry for the saved
    // values to apply.
    Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASA);
    gradient();
    for (int i = 0; i < width; ++i)
        alpha[i] = channels(Pixel(left + i, row))[0];
    // Guards against a flat row, which would let the loops below pass on a single input value.
    ASSERT_NE(ras.front(), ras.back());
    ASSERT_NE(alpha.front(), alpha.back());

    const GXColor konst = {70, 140, 210, 255};
    GXSetTevKColor(GX_KCOLOR0, konst);
    const int k[3] = {konst.r, konst.g, konst.b};
    const int c0[3] = {C0.r, C0.g, C0.b}, c1[3] = {C1.r, C1.g, C1.b}, c2[3] = {C2.r, C2.g, C2.b};
    struct Case
    {
        const char* m_name;
        std::function<void()> m_setup;
        std::function<int(int r, int a, int c)> m_expected; // rasterised component, alpha, component index
    };
    const Case cases[] = {
        {"(C1 + lerp(C0, K, ras) - 128) * 2",
         [] {
             // With ras 0, red is (50 + 100 - 128) * 2 = 44.
             Stage(GX_TEVSTAGE0, GX_CC_C0, GX_CC_KONST, GX_CC_RASC, GX_CC_C1, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_2);
             GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
         },
         [&](int r, int, int c) { return Clamp8((c1[c] + Lerp(c0[c], k[c], r) - 128) * 2); }},
        {"(C0 - lerp(ras, C2, K) + 128) / 2",
         [] {
             Stage(GX_TEVSTAGE0, GX_CC_RASC, GX_CC_C2, GX_CC_KONST, GX_CC_C0, GX_TEV_SUB, GX_TB_ADDHALF,
                   GX_CS_DIVIDE_2);
             GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
         },
         [&](int r, int, int c) { return Clamp8((c0[c] - Lerp(r, c2[c], k[c]) + 128) >> 1); }},
        {"ras * rasA * 4", [] { Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_RASC, GX_CC_RASA, GX_CC_ZERO, GX_TEV_ADD,
                                      GX_TB_ZERO, GX_CS_SCALE_4); },
         [&](int r, int a, int) { return Clamp8(Lerp(0, r, a) * 4); }},
        {"(C0 - ras) * 4 unclamped, then + 128",
         [] {
             // With ras 110, red is (100 - 110) * 4 = -40, kept because clamping is off, and the
             // next stage makes it 88. The formula bounds the unclamped value to -1024..1023.
             Stage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_RASC, GX_CC_ONE, GX_CC_C0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_4,
                   GX_FALSE);
             GXSetNumTevStages(2);
             Stage(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV, GX_TEV_ADD, GX_TB_ADDHALF);
         },
         [&](int r, int, int c) { return Clamp8(std::clamp((c0[c] - Lerp(0, r, 255)) * 4, -1024, 1023) + 128); }},
    };
    for (const Case& item : cases)
    {
        // The count alone needs resetting here, since Stage rewrites the whole colour set-up of
        // stage 0, defaults included.
        GXSetNumTevStages(1);
        item.m_setup();
        gradient();
        for (int i = 0; i < width; ++i)
        {
            std::array<int, 3> expected;
            for (int c = 0; c < 3; ++c)
                expected[c] = item.m_expected(ras[i][c], alpha[i], c);
            ASSERT_EQ(channels(Pixel(left + i, row)), expected) << item.m_name << ", pixel " << i;
        }
    }

    // Source-alpha blending over a known destination.
    const int destination[3] = {200, 30, 90};
    ClearEfb({200, 30, 90, 255});
    GXSetNumTevStages(1);
    // Brings back the rasterised colour and alpha as stage output; the blend factors below take
    // that alpha.
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    gradient();
    for (int i = 0; i < width; ++i)
    {
        std::array<int, 3> expected;
        for (int c = 0; c < 3; ++c)
            expected[c] = (ras[i][c] * alpha[i] + destination[c] * (255 - alpha[i]) + 127) / 255;
        ASSERT_EQ(channels(Pixel(left + i, row)), expected) << "blend, pixel " << i;
    }
}
