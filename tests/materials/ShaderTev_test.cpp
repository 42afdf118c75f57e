// The GX material set-up as recorded GX state: for a table of Composite and MultiLayer set-ups drawn through
// the renderer, the TEV stages (inputs, operations, order, constant selections, swap modes), constants,
// register 2 and texture coordinates that a draw leaves, read back from the software GX's call log; then the
// render states, fog and light passes.
#include "ShaderFixture.h"

#include <map>
#include <sstream>
#include <vector>

#include "gx/GXHost.h"
#include "materials/ShaderWII.h"

namespace
{
// The TEV state a call log leaves: per stage the last values given, and the other registers.
struct TEVSTATE
{
    // The value -1 means that the log held no such call, which keeps a draw that set nothing apart
    // from one that set a count of 0.
    int stages = -1;
    int texGens = -1;
    // Keyed by the first argument, the stage, with the remaining arguments as the value. A later
    // call for the same stage replaces the earlier one, as it would in the hardware registers.
    std::map<int, std::vector<int>> colorIn, alphaIn, colorOp, alphaOp, order, kcolorSel, swap;
    // Same layout, but the key is the constant, the register or the swap table instead of a stage.
    std::map<int, std::vector<int>> kcolor, tevColor, swapTable;
    std::vector<std::vector<int>> texCoordGens;

    // Turns log lines of the form "Name(1, 2, 3)" into the state they leave. Names that are not
    // handled here are dropped; tests read those as text through Calls.
    static TEVSTATE FromLog(const std::vector<std::string>& log)
    {
        TEVSTATE state;
        for (const std::string& call : log)
        {
            size_t open = call.find('(');
            std::string name = call.substr(0, open);
            std::vector<int> args;
            std::stringstream in(call.substr(open + 1));
            double value;
            char separator;
            // Each round takes a number and then the one character after it; after the closing
            // bracket the next read fails and ends the loop. An argument that is not a number ends
            // the list too, so "GXLoadTexObj(ptr, 2)" would give no arguments at all.
            while (in >> value)
            {
                // Fractions are cut off here (0.9 becomes 0), so a call whose fractions matter has
                // to be compared as text, as the fog test does.
                args.push_back(static_cast<int>(value));
                in >> separator;
            }
            // Needs at least one argument, because the first becomes the key and the rest are
            // copied from the second on.
            auto keyed = [&](std::map<int, std::vector<int>>& into)
            { into[args[0]] = std::vector<int>(args.begin() + 1, args.end()); };
            if (name == "GXSetNumTevStages")
                state.stages = args[0];
            else if (name == "GXSetNumTexGens")
                state.texGens = args[0];
            else if (name == "GXSetTevColorIn")
                keyed(state.colorIn);
            else if (name == "GXSetTevAlphaIn")
                keyed(state.alphaIn);
            else if (name == "GXSetTevColorOp")
                keyed(state.colorOp);
            else if (name == "GXSetTevAlphaOp")
                keyed(state.alphaOp);
            else if (name == "GXSetTevOrder")
                keyed(state.order);
            else if (name == "GXSetTevKColorSel")
                keyed(state.kcolorSel);
            else if (name == "GXSetTevSwapMode")
                keyed(state.swap);
            else if (name == "GXSetTevKColor")
                keyed(state.kcolor);
            else if (name == "GXSetTevColor")
                keyed(state.tevColor);
            else if (name == "GXSetTevSwapModeTable")
                keyed(state.swapTable);
            else if (name == "GXSetTexCoordGen2")
                state.texCoordGens.push_back(args);
        }
        return state;
    }
};

// GX values, as the console names them.
constexpr int CPREV = 0, C0 = 2, C1 = 4, A1C = 5, C2 = 6, TEXC = 8, RASC = 10, ONE = 12, KONST = 14,
              ZERO = 15;
// Alpha inputs have a numbering of their own: 4 is the texture here but C1 in a colour input, so
// the two sets of names must not be mixed in one list.
constexpr int APREV = 0, A0 = 1, A1 = 2, A2 = 3, TEXA = 4, RASA = 5, KA = 6, ZA = 7;
// Output registers are numbered apart from the inputs that read them back: a stage writing REG0 is
// read as C0 or A0, and one writing REG1 as C1 or A1.
constexpr int PREV = 0, REG0 = 1, REG1 = 2;
// NUL stands in a stage's order for no coordinate, no map or no colour channel.
constexpr int NUL = 255, COLOR0A0 = 4;

// One expected stage: colour inputs, alpha inputs, order, colour scale and output register.
struct STAGE
{
    // Colour and alpha hold the TEV inputs a, b, c, d, and a stage with the add operation gives d
    // + a(1 - c) + bc. So {ZERO, RASC, TEXC, ZERO} is raster colour times texture, and {ZERO,
    // CPREV, ONE, TEXC} is the previous result plus the texture. The order is coordinate, map,
    // colour channel.
    std::vector<int> color, alpha, order;
    // This is the GX scale code and not a factor: 0 leaves the result as it is, 1 doubles it.
    int scale = 0;
    // PREV is what the next stage reads as CPREV and APREV, so only stages that park a value for
    // later name another register.
    int out = PREV;
};

// Draws shaders on one quad with a fixed set of named textures. A test sets up a shader, calls
// Draw, and then checks the returned state or asks Calls for the raw log lines of that same draw.
class ShaderTevTest : public ShaderDrawTest
{
protected:
    void SetUp() override
    {
        ShaderDrawTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the textures would be made on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        // Shaders find these textures by the name given here, so the names in the test tables must
        // match.
        m_a = NewTexture("a");
        m_b = NewTexture("b");
        m_c = NewTexture("c");
        m_d = NewTexture("d");
        m_e = NewTexture("e");
        // A texture of one colour takes no texture map in the expected stages; its colour is read
        // from TEV register 2.
        m_plain = NewColorTexture("plain", RGBCOLOR(10, 20, 30));
        // Vertices with a colour and no normal, as unlit geometry has.
        g_renderer->SetVertexFormat(RVFNonLighted3D);
    }

    void TearDown() override
    {
        // The log belongs to the host GX and not to the fixture, so it is switched off and emptied
        // here or the next test would start with this one's calls.
        HostGXSetCallLog(false);
        HostGXClearCallLog();
        ShaderDrawTest::TearDown();
    }

    // Draws the referenced shader once on m_object and reads the TEV state back.
    TEVSTATE Draw(SHADERMASTER* shader, float opacity, bool* result = nullptr)
    {
        // The reference is taken before the log is emptied and given back after logging stops, so
        // GX calls made by either step would not count as part of the draw.
        shader->AcquireRef();
        // Render counts its passes on the object, and starting from 0 lets a test check the count
        // of this draw alone.
        m_object.m_passes = 0;
        HostGXClearCallLog();
        HostGXSetCallLog(true);
        bool drawn = shader->Render(&m_object, opacity);
        HostGXSetCallLog(false);
        if (result)
            *result = drawn;
        shader->ReleaseRef();
        // The log is read but not emptied, which is why Calls still works after Draw returns. The
        // next Draw empties it, so Calls has to come before that.
        return TEVSTATE::FromLog(HostGXGetCallLog());
    }

    // The logged calls of the last draw to the named GX functions, in order.
    static std::vector<std::string> Calls(std::initializer_list<const char*> names)
    {
        std::vector<std::string> found;
        // The bracket is part of the prefix, or "GXSetTevColor" would also match GXSetTevColorIn
        // and GXSetTevColorOp. The outer loop runs over the log, so results come in call order and
        // not in the order of the names.
        for (const std::string& call : HostGXGetCallLog())
            for (const char* name : names)
                if (call.rfind(std::string(name) + "(", 0) == 0)
                    found.push_back(call);
        return found;
    }

    // Checks each stage in full except its alpha operation, which a test has to compare itself if
    // it matters.
    static void ExpectStages(const TEVSTATE& state, const std::vector<STAGE>& stages, const char* what)
    {
        // A wrong count ends this function before the stages are compared, but the calling test
        // goes on.
        ASSERT_EQ(state.stages, static_cast<int>(stages.size())) << what;
        for (int s = 0; s < static_cast<int>(stages.size()); ++s)
        {
            const STAGE& e = stages[s];
            // The at() lookup throws when the draw never set this stage, so a missing call fails
            // the test instead of comparing with an empty list.
            EXPECT_EQ(state.colorIn.at(s), e.color) << what << " stage " << s;
            EXPECT_EQ(state.alphaIn.at(s), e.alpha) << what << " stage " << s;
            EXPECT_EQ(state.order.at(s), e.order) << what << " stage " << s;
            // The arguments are operation (0 is add), bias, scale, clamp and output register.
            // Clamping is expected on for each stage checked this way.
            EXPECT_EQ(state.colorOp.at(s), (std::vector<int>{0, 0, e.scale, 1, e.out}))
                << what << " stage " << s;
            EXPECT_EQ(state.swap.at(s), (std::vector<int>{0, 0})) << what << " stage " << s;
        }
    }

    QUADOBJECT m_object;
    TEXTUREMASTER* m_a = nullptr;
    TEXTUREMASTER* m_b = nullptr;
    TEXTUREMASTER* m_c = nullptr;
    TEXTUREMASTER* m_d = nullptr;
    TEXTUREMASTER* m_e = nullptr;
    TEXTUREMASTER* m_plain = nullptr;
};

// The usual first stage of a textured draw: raster colour times texture colour.
const std::vector<int> MUL_RAS_TEX = {ZERO, RASC, TEXC, ZERO};
const std::vector<int> MUL_RAS_TEXA = {ZA, RASA, TEXA, ZA};

// Each row gives two layers, the opacity and the stages they should turn into. The blend of layer
// 1 is set even in rows with one layer, where it must not show in the result.
TEST_F(ShaderTevTest, CompositeLayerSetUps)
{
    struct CASE
    {
        const char* what;
        const char* layer0;
        const char* layer1;
        int layers;
        int blend1;
        // An opacity below 1 needs the material constant as a factor, and one stage multiplies
        // only two values. The half-opacity row therefore expects two stages: raster times
        // constant, then that result times the texture.
        float opacity;
        std::vector<STAGE> stages;
        // Counts textures that need coordinates, not layers: a layer with a colour texture, or
        // with no texture, adds none.
        int texGens;
    };
    const CASE cases[] = {
        {"one texture, plain material",
         "a",
         "",
         1,
         SLB_MULTIPLY,
         1.0f,
         {{MUL_RAS_TEX, MUL_RAS_TEXA, {0, 0, COLOR0A0}}},
         1},
        {"one texture at half opacity",
         "a",
         "",
         1,
         SLB_MULTIPLY,
         0.5f,
         {{{ZERO, RASC, KONST, ZERO}, {ZA, RASA, KA, ZA}, {NUL, NUL, COLOR0A0}},
          {{ZERO, CPREV, TEXC, ZERO}, {ZA, APREV, TEXA, ZA}, {0, 0, NUL}}},
         1},
        {"a colour texture reads register 2",
         "plain",
         "",
         1,
         SLB_MULTIPLY,
         1.0f,
         {{{ZERO, RASC, C2, ZERO}, {ZA, RASA, A2, ZA}, {NUL, NUL, COLOR0A0}}},
         0},
        {"no texture: the material constant",
         "",
         "",
         1,
         SLB_MULTIPLY,
         1.0f,
         {{{ZERO, RASC, KONST, ZERO}, {ZA, RASA, KA, ZA}, {NUL, NUL, COLOR0A0}}},
         0},
        {"two textures, the second added",
         "a",
         "b",
         2,
         SLB_ADD,
         1.0f,
         {{MUL_RAS_TEX, MUL_RAS_TEXA, {0, 0, COLOR0A0}},
          {{ZERO, CPREV, ONE, TEXC}, {ZA, APREV, KA, TEXA}, {1, 1, NUL}}},
         2},
        {"second layer without texture",
         "a",
         "",
         2,
         SLB_REPLACE,
         1.0f,
         {{MUL_RAS_TEX, MUL_RAS_TEXA, {0, 0, COLOR0A0}},
          {{ZERO, ZERO, ZERO, KONST}, {ZA, ZA, ZA, KA}, {NUL, NUL, NUL}}},
         1},
        {"second layer doubled",
         "a",
         "b",
         2,
         SLB_MULTIPLY2X,
         1.0f,
         {{MUL_RAS_TEX, MUL_RAS_TEXA, {0, 0, COLOR0A0}},
          {{ZERO, CPREV, TEXC, ZERO}, {ZA, APREV, TEXA, ZA}, {1, 1, NUL}, 1}},
         2},
    };
    for (const CASE& c : cases)
    {
        SHADERMASTER* shader = NewShader(c.what);
        shader->SetLayers(c.layers);
        // An empty name leaves the layer without a texture, and the stages then use the material
        // constant in its place.
        shader->SetLayersDiffuseName(0, c.layer0);
        shader->SetLayersDiffuseName(1, c.layer1);
        shader->SetLayersBlend(1, c.blend1);
        bool drawn = false;
        TEVSTATE state = Draw(shader, c.opacity, &drawn);
        EXPECT_TRUE(drawn) << c.what;
        ExpectStages(state, c.stages, c.what);
        EXPECT_EQ(state.texGens, c.texGens) << c.what;
        for (int s = 0; s < state.stages; ++s)
            EXPECT_EQ(state.alphaOp.at(s), (std::vector<int>{0, 0, c.stages[s].scale, 1, 0})) << c.what;
    }
}

TEST_F(ShaderTevTest, CompositeConstantsRegistersAndSwapTables)
{
    SHADERMASTER* shader = NewShader("k");
    shader->SetLayers(2);
    shader->SetLayersDiffuseName(0, "a");
    shader->SetDiffuseColor(RGBCOLOR(200, 100, 50));
    // Half opacity splits layer 0 in two, raster times constant and then times texture, and layer
    // 1 adds a third stage, hence stage 2 for the second constant below.
    TEVSTATE state = Draw(shader, 0.5f);
    // Layer 0 multiplies by the material in K0; layer 1 (no texture) takes the material again from K1.
    ASSERT_EQ(state.stages, 3);
    // Selection 12 reads constant K0 and 13 reads K1. Stage 1 only multiplies by the texture, so
    // its selection is not checked.
    EXPECT_EQ(state.kcolorSel.at(0), std::vector<int>{12});
    EXPECT_EQ(state.kcolorSel.at(2), std::vector<int>{13});
    EXPECT_EQ(state.kcolor.at(0), (std::vector<int>{200, 100, 50, 127})) << "alpha 255 x 0.5, truncated";
    EXPECT_EQ(state.kcolor.at(1), (std::vector<int>{200, 100, 50, 127}));
    // A swap table names the source channel for red, green, blue and alpha, with 0 to 3 being red
    // to alpha. This one spreads red over all three colours; table 3 does the same with blue.
    EXPECT_EQ(state.swapTable.at(1), (std::vector<int>{0, 0, 0, 3}));
    EXPECT_EQ(state.swapTable.at(3), (std::vector<int>{2, 2, 2, 3}));
    EXPECT_EQ(g_renderer->GetCurrentMaterialColor().a, 127) << "the lighting colour of the draw";

    SHADERMASTER* colour = NewShader("plain colour");
    colour->SetLayersDiffuseName(0, "plain");
    // Key 3 is TEV register 2, the one that stages read as C2 and A2.
    EXPECT_EQ(Draw(colour, 1.0f).tevColor.at(3), (std::vector<int>{10, 20, 30, 255}));
}

TEST_F(ShaderTevTest, CompositeLayerMatricesGoToTheirCoordinates)
{
    SHADERMASTER* shader = NewShader("uv");
    shader->SetLayers(2);
    shader->SetLayersDiffuseName(0, "plain");
    shader->SetLayersDiffuseName(1, "b");
    // A shift base other than 0 gives layer 1 a matrix that is not the identity, so there is a
    // matrix load to look for.
    shader->SetShifterBase(1, VECTOR2(0.25f, 0.5f));
    Draw(shader, 1.0f);
    // The colour layer takes no map: layer 1's texture is map 0, and coordinate 0 comes from the first
    // texture set through texture matrix 0 (GX_TEXMTX0, 2 x 4). The matrix's values show in the pictures.
    const std::vector<std::string> loads = Calls({"GXLoadTexObj"});
    // Fatal on a wrong count, since the next line reads the first entry.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_NE(loads[0].find(", 0)"), std::string::npos) << loads[0];
    // One load for two layers: the colour layer has no coordinate and so no matrix.
    EXPECT_EQ(Calls({"GXLoadTexMtxImm"}).size(), 1u);
    EXPECT_NE(Calls({"GXLoadTexMtxImm"}).at(0).find(", 30, 1)"), std::string::npos);
    EXPECT_EQ(Calls({"GXSetTexCoordGen2"}),
              std::vector<std::string>{"GXSetTexCoordGen2(0, 1, 4, 30, 0, 125)"});
}

TEST_F(ShaderTevTest, AnUnboundTextureCountsAsNoLayer)
{
    SHADERMASTER* shader = NewShader("unbound");
    // A texture master of the empty kind that was never built has no size: the renderer does not bind it.
    TEXTUREMASTER* unbuilt = static_cast<TEXTUREMASTER*>(g_TEXTUREManager->AddMaster("unbuilt"));
    // The master exists and is found by name, so this covers another path than an empty name does.
    unbuilt->SetTextureType(BITMAPTYPE_EMPTY);
    shader->SetLayersDiffuseName(0, "unbuilt");
    TEVSTATE state = Draw(shader, 1.0f);
    // The same stage as the "no texture" row of CompositeLayerSetUps: raster times material
    // constant.
    ExpectStages(state, {{{ZERO, RASC, KONST, ZERO}, {ZA, RASA, KA, ZA}, {NUL, NUL, COLOR0A0}}}, "unbound");
    EXPECT_EQ(state.texGens, 0);
}

// Builds the stages directly, without a shader or a light, and then checks that a real draw
// without a directional light leaves them out.
TEST_F(ShaderTevTest, ShadowStagesCompareTheRampWithTheShadowMap)
{
    // A layer stage, then the ramp at map 1 and the shadow map at map 2.
    SHADERTEVPROGRAM program;
    const int blends[2] = {SLB_MULTIPLY, SLB_MULTIPLY};
    SHADERLAYERINPUT layers[2];
    layers[0].m_used = true;
    SHADERLAYERINPUT ramp;
    ramp.m_used = true;
    ramp.m_map = 1;
    SHADERLAYERINPUT shadowMap;
    shadowMap.m_used = true;
    shadowMap.m_map = 2;
    // Draw is not used here, so the log has to be emptied, switched on and switched off by hand
    // around building and sending.
    HostGXClearCallLog();
    HostGXSetCallLog(true);
    ShaderBuildCompositeStages(program, 1, blends, layers, true, GXColor{255, 255, 255, 255});
    ShaderBuildShadowStages(program, ramp, shadowMap);
    program.SendToGX();
    HostGXSetCallLog(false);
    TEVSTATE state = TEVSTATE::FromLog(HostGXGetCallLog());
    // One layer stage and four shadow stages. The number is fatal because the checks below index
    // up to stage 4.
    ASSERT_EQ(state.stages, 5);
    // Ramp into register 0 through swap 1; depth compare through swap 2 with the map at coordinate 2.
    EXPECT_EQ(state.colorIn.at(1), (std::vector<int>{ZERO, ZERO, ZERO, TEXC}));
    EXPECT_EQ(state.order.at(1), (std::vector<int>{1, 1, NUL}));
    EXPECT_EQ(state.swap.at(1), (std::vector<int>{0, 1}));
    EXPECT_EQ(state.colorOp.at(1), (std::vector<int>{0, 0, 0, 1, REG0}));
    // With a = ramp in C0, b = shadow map, c = ONE and d = ZERO, the compare operation below gives
    // 1 where the ramp is greater than the map and 0 elsewhere.
    EXPECT_EQ(state.colorIn.at(2), (std::vector<int>{C0, TEXC, ONE, ZERO}));
    // Operation 10 compares green and red together as one 16-bit number with green as the high
    // byte, which is why both textures come through swap tables that put their channels in those
    // places.
    EXPECT_EQ(state.colorOp.at(2), (std::vector<int>{10, 0, 0, 0, REG0}));
    EXPECT_EQ(state.alphaIn.at(2), (std::vector<int>{ZA, ZA, ZA, KA}));
    EXPECT_EQ(state.alphaOp.at(2), (std::vector<int>{0, 0, 0, 1, PREV}));
    EXPECT_EQ(state.order.at(2), (std::vector<int>{2, 2, NUL}));
    EXPECT_EQ(state.swap.at(2), (std::vector<int>{0, 2}));
    // Blends from ONE to the constant by the compare result in C0: 0 keeps 1, and 1 gives 150 /
    // 255, about 0.59.
    EXPECT_EQ(state.colorIn.at(3), (std::vector<int>{ONE, KONST, C0, ZERO}));
    EXPECT_EQ(state.kcolor.at(0), (std::vector<int>{150, 150, 150, 255}));
    // The shadow factor times the layer's colour. In shadow a value of 200 comes out near 118.
    EXPECT_EQ(state.colorIn.at(4), (std::vector<int>{ZERO, C0, CPREV, ZERO}));
    EXPECT_EQ(state.colorOp.at(4), (std::vector<int>{0, 0, 0, 0, PREV}));
    // Composite draws leave {0, 0, 0, 3} in table 1. The shadow stages need alpha in the place of
    // green, so the last call for the table must be theirs.
    EXPECT_EQ(state.swapTable.at(1), (std::vector<int>{0, 3, 2, 3}));
    EXPECT_EQ(state.swapTable.at(2), (std::vector<int>{3, 1, 2, 3}));

    // A draw asks the renderer for the active directional light; without one it adds no shadow stages.
    SHADERMASTER* shader = NewShader("shadowed");
    shader->SetLayersDiffuseName(0, "a");
    shader->SetShadowTest(true);
    TEVSTATE drawn = Draw(shader, 1.0f);
    EXPECT_EQ(drawn.stages, 1) << "no directional light, no shadow stages";
    EXPECT_EQ(drawn.texGens, 1);
}

// Rows name textures by role. The maps are numbered over the roles actually used, so the same role
// can sit on different maps in different rows.
TEST_F(ShaderTevTest, MultiLayerSetUps)
{
    struct CASE
    {
        const char* what;
        const char* diffuse;
        // Counts only together with a light map, whose alpha blends the two: C0(1 - A1) + TEXC x
        // A1. With a diffuse of 100, a second of 200 and an alpha of 0.25 the result is 125. The
        // light map is read before the second diffuse because that blend needs it in register 1.
        const char* diffuse2;
        // Multiplied onto the lit result and doubled by scale 1, so a light map value of one half
        // leaves the colour as it was.
        const char* light;
        const char* env;
        // Counts only together with an environment. The mask goes to register 1, is multiplied
        // there by the environment, and the product is added to the previous result, which has to
        // stay in PREV meanwhile.
        const char* mask;
        // Chooses the vertex format of the draw. Without a diffuse texture it decides whether the
        // raster colour is multiplied by the constant or by ONE.
        bool vertexColors;
        // At half opacity the texture is multiplied by the constant first and by the raster colour
        // second, the other way round from a Composite shader.
        float opacity;
        RGBCOLOR emissive;
        std::vector<STAGE> stages;
    };
    // Black emissive adds nothing and so expects no stage; the row with (9, 0, 0) gets one more
    // stage that adds the constant.
    const RGBCOLOR black(0, 0, 0);
    const CASE cases[] = {
        {"diffuse only",
         "a",
         "",
         "",
         "",
         "",
         true,
         1.0f,
         black,
         {{MUL_RAS_TEX, MUL_RAS_TEXA, {0, 0, COLOR0A0}}}},
        {"diffuse at half opacity",
         "a",
         "",
         "",
         "",
         "",
         true,
         0.5f,
         black,
         {{{ZERO, KONST, TEXC, ZERO}, {ZA, KA, TEXA, ZA}, {0, 0, NUL}},
          {{ZERO, RASC, CPREV, ZERO}, {ZA, RASA, APREV, ZA}, {NUL, NUL, COLOR0A0}}}},
        {"no diffuse, no vertex colours",
         "",
         "",
         "",
         "",
         "",
         false,
         1.0f,
         black,
         {{{ZERO, RASC, ONE, ZERO}, {ZA, RASA, KA, ZA}, {NUL, NUL, COLOR0A0}}}},
        {"no diffuse, vertex colours",
         "",
         "",
         "",
         "",
         "",
         true,
         1.0f,
         black,
         {{{ZERO, RASC, KONST, ZERO}, {ZA, RASA, KA, ZA}, {NUL, NUL, COLOR0A0}}}},
        {"second diffuse without light map",
         "a",
         "b",
         "",
         "",
         "",
         true,
         1.0f,
         black,
         {{MUL_RAS_TEX, MUL_RAS_TEXA, {0, 0, COLOR0A0}}}},
        {"mask without environment",
         "a",
         "",
         "",
         "",
         "c",
         true,
         1.0f,
         black,
         {{MUL_RAS_TEX, MUL_RAS_TEXA, {0, 0, COLOR0A0}}}},
        {"emissive colour",
         "a",
         "",
         "",
         "",
         "",
         true,
         1.0f,
         RGBCOLOR(9, 0, 0),
         {{MUL_RAS_TEX, MUL_RAS_TEXA, {0, 0, COLOR0A0}},
          {{ZERO, CPREV, ONE, KONST}, {ZA, APREV, KA, ZA}, {NUL, NUL, NUL}}}},
        {"light map",
         "a",
         "",
         "d",
         "",
         "",
         true,
         1.0f,
         black,
         {{MUL_RAS_TEX, MUL_RAS_TEXA, {0, 0, COLOR0A0}},
          {{ZERO, CPREV, TEXC, ZERO}, {ZA, APREV, KA, ZA}, {1, 1, NUL}, 1}}},
        // Maps: diffuse 0, light map 1, second diffuse 2.
        {"two diffuse textures blended by the light map",
         "a",
         "b",
         "d",
         "",
         "",
         true,
         1.0f,
         black,
         {{{ZERO, ZERO, ZERO, TEXC}, {ZA, ZA, ZA, TEXA}, {0, 0, NUL}, 0, REG0},
          {{ZERO, ZERO, ZERO, TEXC}, {ZA, ZA, ZA, TEXA}, {1, 1, NUL}, 0, REG1},
          {{C0, TEXC, A1C, ZERO}, {A0, TEXA, A1, ZA}, {2, 2, NUL}, 0, REG0},
          {{ZERO, RASC, C0, ZERO}, {ZA, RASA, A0, ZA}, {NUL, NUL, COLOR0A0}},
          {{ZERO, CPREV, C1, ZERO}, {ZA, APREV, KA, ZA}, {NUL, NUL, NUL}, 1}}},
        // Maps: diffuse 0, environment 1, mask 2.
        {"environment with mask",
         "a",
         "",
         "",
         "e",
         "c",
         true,
         1.0f,
         black,
         {{MUL_RAS_TEX, MUL_RAS_TEXA, {0, 0, COLOR0A0}},
          {{ZERO, ZERO, ZERO, TEXC}, {ZA, ZA, ZA, TEXA}, {2, 2, NUL}, 0, REG1},
          {{ZERO, C1, TEXC, ZERO}, {ZA, KA, TEXA, ZA}, {1, 1, NUL}, 0, REG1},
          {{ZERO, CPREV, ONE, C1}, {ZA, APREV, KA, ZA}, {NUL, NUL, NUL}}}},
        {"environment alone",
         "",
         "",
         "",
         "e",
         "",
         false,
         1.0f,
         black,
         {{{ZERO, RASC, ONE, ZERO}, {ZA, RASA, KA, ZA}, {NUL, NUL, COLOR0A0}},
          {{ZERO, CPREV, ONE, TEXC}, {ZA, APREV, KA, TEXA}, {0, 0, NUL}}}},
    };
    for (const CASE& c : cases)
    {
        SHADERMASTER* shader = NewShader(c.what);
        shader->SetType(ST_MULTILAYER);
        shader->SetMultilayerDiffuse(c.diffuse);
        shader->SetMultilayerDiffuse2(c.diffuse2);
        shader->SetMultilayerLightMapTexture(c.light);
        shader->SetMultilayerEnvTexture(c.env);
        shader->SetMultilayerEnvTextureMask(c.mask);
        shader->SetEmissiveColor(c.emissive);
        // Set for each row, because the renderer would otherwise keep the format of the row
        // before.
        g_renderer->SetVertexFormat(c.vertexColors ? RVFNonLighted3D : RVFPosTex);
        TEVSTATE state = Draw(shader, c.opacity);
        ExpectStages(state, c.stages, c.what);
    }
}

TEST_F(ShaderTevTest, MultiLayerCoordinatesAndTheFlipBookOnGameTime)
{
    SHADERMASTER* shader = NewShader("flip");
    shader->SetType(ST_MULTILAYER);
    shader->SetMultilayerDiffuse("a");
    shader->SetMultilayerDiffuse2("b");
    shader->SetMultilayerLightMapTexture("d");
    shader->SetMultilayerEnvTexture("e");
    shader->SetMultilayerUVEffect(SLUV_FLIPBOOK);
    shader->SetMultilayerUVFlipTime(2.0f);
    shader->SetGridCols(4);
    shader->SetGridRows(2);
    // Two seconds over 4 x 2 cells is 0.25 s a cell, so 1.1 s falls in cell 4, which is column 0
    // of row 1.
    m_kernel.m_gameTime = 1.1f;
    TEVSTATE state = Draw(shader, 1.0f);
    // Maps: diffuse 0, environment 1, light map 2, second diffuse 3. The flip-book frame (cell 4 of 4 x 2 at
    // 1.1 s of 2 s) goes to the diffuse coordinates 0 and 3 through their own texture matrices.
    EXPECT_EQ(Calls({"GXSetTexCoordGen2"}),
              (std::vector<std::string>{
                  "GXSetTexCoordGen2(0, 1, 4, 30, 0, 125)", "GXSetTexCoordGen2(2, 1, 5, 60, 0, 125)",
                  "GXSetTexCoordGen2(3, 1, 4, 39, 0, 125)", "GXSetTexCoordGen2(1, 0, 1, 33, 0, 67)"}))
        << "light map from TEX1 through the identity; environment from the normal";
    const std::vector<std::string> matrices = Calls({"GXLoadTexMtxImm"});
    // Four loads for three matrices' worth of textures: one for each diffuse, and two for the
    // environment, which has a second matrix applied after the first. The light map uses the
    // identity and loads nothing.
    ASSERT_EQ(matrices.size(), 4u);
    EXPECT_NE(matrices[0].find(", 30, 1)"), std::string::npos) << matrices[0];
    EXPECT_NE(matrices[1].find(", 39, 1)"), std::string::npos) << matrices[1];
    // The environment's two matrices end in 0 where the flip-book ones end in 1, the mark of the 2
    // x 4 kind.
    EXPECT_NE(matrices[2].find(", 33, 0)"), std::string::npos) << matrices[2];
    EXPECT_NE(matrices[3].find(", 67, 0)"), std::string::npos) << matrices[3];
    EXPECT_EQ(state.texGens, 4);
}

TEST_F(ShaderTevTest, RenderStatesFogAndLightPasses)
{
    SHADERMASTER* shader = NewShader("states");
    shader->SetLayersDiffuseName(0, "a");
    shader->SetBlend(SB_ADD);
    shader->SetCulling(SC_CLOCK);
    g_renderer->m_fogColor = GXColor{9, 8, 7, 6};
    g_renderer->EnableFog(true);
    // Vertices with normals: the draw is lit.
    g_renderer->SetVertexFormat(RVFLighted3D);
    // The object names two lights, but a light has to be active to be drawn, so this must not lead
    // to a second pass.
    m_object.m_affectingLights = 0x3;
    // Scaled by the shader's ambient channel by channel: red 255 x 128 / 255 = 128, green 128 x
    // 255 / 255 = 128, blue 0. That is the 128, 128, 0 expected below.
    m_object.m_ambientColor = 0xFF8000;
    shader->SetAmbientColor(RGBCOLOR(128, 255, 255));
    Draw(shader, 1.0f);
    // Add blending; fog drawn black while the object draws, then its own colour again; one lit pass (no light
    // is active, so none is left for another) with the scene ambient scaling the shader's.
    EXPECT_EQ(Calls({"GXSetCullMode"}), std::vector<std::string>{"GXSetCullMode(1)"});
    // Both factors are 1, so the drawn colour is added in full to what is already there.
    EXPECT_EQ(Calls({"GXSetBlendMode"}), std::vector<std::string>{"GXSetBlendMode(1, 1, 1, 0)"});
    // Linear fog over the current camera's clipping range (the renderer's default camera: 0.9 to 1500).
    EXPECT_EQ(Calls({"GXSetFog"}), (std::vector<std::string>{"GXSetFog(2, 0, 0, 0.9, 1500, 0, 0, 0, 0)",
                                                             "GXSetFog(0, 0, 0, 0, 0, 0, 0, 0, 0)",
                                                             "GXSetFog(0, 0, 0, 0, 0, 9, 8, 7, 6)",
                                                             "GXSetFog(2, 0, 0, 0.9, 1500, 9, 8, 7, 6)"}))
        << "black override, fog off for the draw, override removed, fog on again";
    EXPECT_EQ(Calls({"GXSetChanAmbColor"}),
              std::vector<std::string>{"GXSetChanAmbColor(4, 128, 128, 0, 255)"});
    EXPECT_EQ(m_object.m_passes, 1);
    EXPECT_TRUE(g_renderer->IsFogEnabled()) << "fog is on again after the draw";
    EXPECT_EQ(g_renderer->GetMaterialSetUps(), 1);

    // Fog off on the shader: the renderer's colour stays; unlit objects draw once without lights.
    shader->SetFog(false);
    shader->SetLighting(false);
    Draw(shader, 1.0f);
    // With fog off on the shader, the draw leaves the renderer's fog settings alone instead of
    // switching them off and on.
    EXPECT_TRUE(Calls({"GXSetFog"}).empty());
    // The 0 after the channel turns lighting off, and the 1 takes the material colour from the
    // vertices.
    EXPECT_EQ(Calls({"GXSetChanCtrl"}), std::vector<std::string>{"GXSetChanCtrl(4, 0, 0, 1, 0, 0, 2)"});
    EXPECT_EQ(m_object.m_passes, 1);
}

TEST_F(ShaderTevTest, PassesTypesAndBadValuesThatDrawNothing)
{
    SHADERMASTER* shader = NewShader("skip");
    shader->SetNoRenderPassesFlags(2);
    // The shader's flag 2 is among the bits of 3, so this pass leaves it out. That counts as
    // success: Render returns true with no GX call and no pass counted.
    g_renderer->m_renderFlag = 3;
    bool drawn = false;
    TEVSTATE state = Draw(shader, 1.0f, &drawn);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(state.stages, -1);
    EXPECT_TRUE(HostGXGetCallLog().empty());
    EXPECT_EQ(m_object.m_passes, 0);

    SHADERMASTER* special = NewShader("special");
    special->SetType(ST_SPECIAL);
    // This empties the text log that Logged searches, which is separate from the GX call log that
    // Draw empties.
    ClearLog();
    Draw(special, 1.0f, &drawn);
    EXPECT_FALSE(drawn);
    EXPECT_TRUE(Logged("PLATFORMRender> Not supported shader type, (SPECIAL)"));

    SHADERMASTER* dot = NewShader("dot3");
    dot->SetLayersDiffuseName(0, "a");
    dot->SetLayersBlend(0, SLB_DOT3);
    // Not a valid blend value, so one draw covers both the bad layer blend and the bad shader
    // blend.
    dot->SetBlend(9);
    ClearLog();
    g_renderer->m_renderFlag = 1;
    state = Draw(dot, 1.0f, &drawn);
    EXPECT_TRUE(Logged("Unsuported layer blend mode on shader"));
    EXPECT_TRUE(Logged("Error: blending operation not valid"));
    // The unsupported mode sets no colour inputs, yet the stage still gets its order. count is
    // used because at() would throw on the missing stage.
    EXPECT_EQ(state.colorIn.count(0), 0u);
    EXPECT_EQ(state.order.at(0), (std::vector<int>{0, 0, COLOR0A0}));

    // The shadow-map pass draws objects with a shadow list in opaque white, whatever their type.
    g_renderer->m_renderingShadowMaps = true;
    m_object.m_shadowBuffer = true;
    // The same shader was refused above; here the pass replaces its material, so the draw
    // succeeds.
    state = Draw(special, 1.0f, &drawn);
    EXPECT_TRUE(drawn);
    // Only the constant is read. The colour channel is named in the order, but no input uses it.
    ExpectStages(state, {{{ZERO, ZERO, ZERO, KONST}, {ZA, ZA, ZA, KA}, {NUL, NUL, COLOR0A0}}}, "shadow map");
    EXPECT_EQ(state.kcolor.at(0), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(state.texGens, 0);

    g_renderer->m_renderingShadowMaps = false;
    ClearLog();
    // A null object is reported and refused before anything is drawn.
    EXPECT_FALSE(shader->Render(nullptr, 1.0f));
    EXPECT_TRUE(Logged("PLATFORMRender> no renderer or no object to draw shader skip"));
}
} // namespace
