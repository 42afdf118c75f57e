// The GX material set-up as recorded GX state: for a table of Composite and MultiLayer set-ups, the TEV
// stages (inputs, operations, order, constant selections, swap modes), constants, register 2 and texture
// coordinates that a draw leaves, read back from the software GX's call log; then the render states, fog and
// light passes.
#include "ShaderFixture.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "gx/GXHost.h"
#include "materials/ShaderWII.h"

namespace
{
// The renderer as the set-up sees it: it binds any texture, records what it is asked and draws nothing.
class FAKERENDERER : public SHADERRENDERER
{
public:
    int GetPassRenderFlag() override { return m_passFlag; }
    float GetPassDiffuseOpacity() override { return m_passOpacity; }
    bool RenderingShadowMaps() override { return m_shadowMaps; }
    bool FormatHasNormal() override { return m_normals; }
    bool FormatHasDiffuseColor() override { return m_vertexColors; }
    void CountMaterialSetUp() override { ++m_setUps; }
    void PLATFORMSetFiltering(int, int) override {}
    void PLATFORMSetAlphaTest(int reference) override { Note("AlphaTest " + std::to_string(reference)); }
    void PLATFORMSetCulling(int culling) override { Note("Culling " + std::to_string(culling)); }
    void PLATFORMSetZTest(bool) override {}
    void PLATFORMSetZWrite(bool) override {}
    void EnableLights(bool) override {}
    void PLATFORMSetAlphaBlending(int mode) override { Note("Blending " + std::to_string(mode)); }
    bool PLATFORMSetTexture(unsigned int map, TEXTUREMASTER* texture) override
    {
        m_bound[map] = texture;
        return texture != m_unbindable;
    }
    void ApplyTextureTransformations(MATRIX4& matrix, unsigned int index, GXTexMtxType, GXTexGenSrc source,
                                     GXTexCoordID coordinate) override
    {
        m_matrices[index] = matrix;
        Note("Tex " + std::to_string(index) + " src " + std::to_string(source) + " coord " +
             std::to_string(coordinate));
    }
    void ApplyTextureTransformationsAsUnit(GXTexMtxType, GXTexGenSrc source, GXTexCoordID coordinate) override
    {
        Note("Unit src " + std::to_string(source) + " coord " + std::to_string(coordinate));
    }
    void ApplyTransformationMatrix() override {}
    void GetViewMatrix(Mtx out) override { PSMTXIdentity(out); }
    void GetWorldMatrix(Mtx out) override { PSMTXIdentity(out); }
    bool GetActiveDirectionalShadow(SHADERSHADOWLIGHT& out) override
    {
        if (!m_shadowMap)
            return false;
        PSMTXIdentity(out.m_rampTextureMatrix);
        PSMTXIdentity(out.m_projectionTextureMatrix);
        PSMTXIdentity(out.m_cameraView);
        out.m_shadowMap = m_shadowMap;
        return true;
    }
    const GXTexObj* GetRampTexObj() override { return &m_ramp; }
    int SetUpLights(RENDEROBJECT*, int remaining, int pass, bool, bool) override
    {
        Note("Lights pass " + std::to_string(pass));
        return remaining > 1 ? remaining >> 1 : 0;
    }
    int GetAffectingLights(RENDEROBJECT*) override { return m_lights; }
    void DisableLights(bool useVertexColor) override
    {
        Note(std::string("NoLights ") + (useVertexColor ? "1" : "0"));
    }
    bool IsFogEnabled() override { return m_fog; }
    void EnableFog(bool on) override { Note(std::string("Fog ") + (on ? "1" : "0")); }
    void OverrideFogColor(const GXColor* color) override
    {
        Note(color ? "FogColor " + std::to_string(color->r) : std::string("FogColor none"));
    }
    void SetCurrentMaterialColor(GXColor color) override { m_material = color; }
    void SetCurrentAmbientColor(GXColor) override {}
    void RenderPass(RENDEROBJECT*) override { Note("Draw"); }
    bool HasWiiShadowBuffer(RENDEROBJECT*) override { return m_shadowBuffer; }

    void Note(const std::string& text) { m_notes.push_back(text); }

    int m_passFlag = 1;
    float m_passOpacity = 1.0f;
    bool m_shadowMaps = false;
    bool m_shadowBuffer = false;
    bool m_normals = false;
    bool m_vertexColors = true;
    bool m_fog = false;
    int m_lights = 0;
    int m_setUps = 0;
    TEXTUREMASTER* m_unbindable = nullptr;
    TEXTUREBASE* m_shadowMap = nullptr;
    GXTexObj m_ramp{};
    GXColor m_material{};
    std::map<unsigned int, TEXTUREMASTER*> m_bound;
    std::map<unsigned int, MATRIX4> m_matrices;
    std::vector<std::string> m_notes;
};

// The TEV state a call log leaves: per stage the last values given, and the other registers.
struct TEVSTATE
{
    int stages = -1;
    int texGens = -1;
    std::map<int, std::vector<int>> colorIn, alphaIn, colorOp, alphaOp, order, kcolorSel, swap;
    std::map<int, std::vector<int>> kcolor, tevColor, swapTable;
    std::vector<std::vector<int>> texCoordGens;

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
            while (in >> value)
            {
                args.push_back(static_cast<int>(value));
                in >> separator;
            }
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
constexpr int APREV = 0, A0 = 1, A1 = 2, A2 = 3, TEXA = 4, RASA = 5, KA = 6, ZA = 7;
constexpr int PREV = 0, REG0 = 1, REG1 = 2;
constexpr int NUL = 255, COLOR0A0 = 4;

// One expected stage: colour inputs, alpha inputs, order, colour scale and output register.
struct STAGE
{
    std::vector<int> color, alpha, order;
    int scale = 0;
    int out = PREV;
};

class ShaderTevTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        if (HasFatalFailure())
            return;
        m_fifo.assign(0x10000, 0);
        GXInit(m_fifo.data(), static_cast<uint32_t>(m_fifo.size()));
        g_shaderRenderer = &m_renderer;
        m_a = NewTexture("a");
        m_b = NewTexture("b");
        m_c = NewTexture("c");
        m_d = NewTexture("d");
        m_e = NewTexture("e");
        m_plain = NewColorTexture("plain", RGBCOLOR(10, 20, 30));
    }

    void TearDown() override
    {
        g_shaderRenderer = nullptr;
        HostGXSetCallLog(false);
        HostGXClearCallLog();
        ShaderTest::TearDown();
    }

    // A texture that the fake renderer binds: of the empty kind, built without files.
    TEXTUREMASTER* NewTexture(const char* name)
    {
        TEXTUREMASTER* texture = static_cast<TEXTUREMASTER*>(g_TEXTUREManager->AddMaster(name));
        texture->SetTextureType(BITMAPTYPE_EMPTY);
        return texture;
    }

    // Draws the referenced shader once and reads the TEV state back.
    TEVSTATE Draw(SHADERMASTER* shader, float opacity, bool* result = nullptr)
    {
        shader->AcquireRef();
        m_renderer.m_notes.clear();
        HostGXClearCallLog();
        HostGXSetCallLog(true);
        bool drawn = shader->Render(nullptr, opacity);
        HostGXSetCallLog(false);
        if (result)
            *result = drawn;
        shader->ReleaseRef();
        return TEVSTATE::FromLog(HostGXGetCallLog());
    }

    static void ExpectStages(const TEVSTATE& state, const std::vector<STAGE>& stages, const char* what)
    {
        ASSERT_EQ(state.stages, static_cast<int>(stages.size())) << what;
        for (int s = 0; s < static_cast<int>(stages.size()); ++s)
        {
            const STAGE& e = stages[s];
            EXPECT_EQ(state.colorIn.at(s), e.color) << what << " stage " << s;
            EXPECT_EQ(state.alphaIn.at(s), e.alpha) << what << " stage " << s;
            EXPECT_EQ(state.order.at(s), e.order) << what << " stage " << s;
            EXPECT_EQ(state.colorOp.at(s), (std::vector<int>{0, 0, e.scale, 1, e.out}))
                << what << " stage " << s;
            EXPECT_EQ(state.swap.at(s), (std::vector<int>{0, 0})) << what << " stage " << s;
        }
    }

    FAKERENDERER m_renderer;
    std::vector<uint8_t> m_fifo;
    TEXTUREMASTER* m_a = nullptr;
    TEXTUREMASTER* m_b = nullptr;
    TEXTUREMASTER* m_c = nullptr;
    TEXTUREMASTER* m_d = nullptr;
    TEXTUREMASTER* m_e = nullptr;
    TEXTUREMASTER* m_plain = nullptr;
};

const std::vector<int> MUL_RAS_TEX = {ZERO, RASC, TEXC, ZERO};
const std::vector<int> MUL_RAS_TEXA = {ZA, RASA, TEXA, ZA};

TEST_F(ShaderTevTest, CompositeLayerSetUps)
{
    struct CASE
    {
        const char* what;
        const char* layer0;
        const char* layer1;
        int layers;
        int blend1;
        float opacity;
        std::vector<STAGE> stages;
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
    TEVSTATE state = Draw(shader, 0.5f);
    // Layer 0 multiplies by the material in K0; layer 1 (no texture) takes the material again from K1.
    ASSERT_EQ(state.stages, 3);
    EXPECT_EQ(state.kcolorSel.at(0), std::vector<int>{12});
    EXPECT_EQ(state.kcolorSel.at(2), std::vector<int>{13});
    EXPECT_EQ(state.kcolor.at(0), (std::vector<int>{200, 100, 50, 127})) << "alpha 255 x 0.5, truncated";
    EXPECT_EQ(state.kcolor.at(1), (std::vector<int>{200, 100, 50, 127}));
    EXPECT_EQ(state.swapTable.at(1), (std::vector<int>{0, 0, 0, 3}));
    EXPECT_EQ(state.swapTable.at(3), (std::vector<int>{2, 2, 2, 3}));
    EXPECT_EQ(m_renderer.m_material.a, 127);

    SHADERMASTER* colour = NewShader("plain colour");
    colour->SetLayersDiffuseName(0, "plain");
    EXPECT_EQ(Draw(colour, 1.0f).tevColor.at(3), (std::vector<int>{10, 20, 30, 255}));
}

TEST_F(ShaderTevTest, CompositeLayerMatricesGoToTheirCoordinates)
{
    SHADERMASTER* shader = NewShader("uv");
    shader->SetLayers(2);
    shader->SetLayersDiffuseName(0, "plain");
    shader->SetLayersDiffuseName(1, "b");
    shader->SetShifterBase(1, VECTOR2(0.25f, 0.5f));
    Draw(shader, 1.0f);
    // The colour layer takes no map: layer 1 is map and coordinate 0, from the first texture set.
    ASSERT_EQ(m_renderer.m_matrices.count(0u), 1u);
    EXPECT_EQ(m_renderer.m_matrices[0].m_e[2][0], 0.25f);
    EXPECT_EQ(m_renderer.m_matrices[0].m_e[2][1], 0.5f);
    EXPECT_EQ(m_renderer.m_bound.at(0), m_b);
    EXPECT_NE(std::find(m_renderer.m_notes.begin(), m_renderer.m_notes.end(), "Tex 0 src 4 coord 0"),
              m_renderer.m_notes.end());
}

TEST_F(ShaderTevTest, AnUnboundTextureCountsAsNoLayer)
{
    SHADERMASTER* shader = NewShader("unbound");
    shader->SetLayersDiffuseName(0, "a");
    m_renderer.m_unbindable = m_a;
    TEVSTATE state = Draw(shader, 1.0f);
    ExpectStages(state, {{{ZERO, RASC, KONST, ZERO}, {ZA, RASA, KA, ZA}, {NUL, NUL, COLOR0A0}}}, "unbound");
    EXPECT_EQ(state.texGens, 0);
}

TEST_F(ShaderTevTest, ShadowStagesCompareTheRampWithTheShadowMap)
{
    m_plain->AcquireRef();
    m_plain->LoadInBackground();
    ASSERT_NE(m_plain->GetTextureBase(), nullptr);
    m_renderer.m_shadowMap = m_plain->GetTextureBase();
    SHADERMASTER* shader = NewShader("shadowed");
    shader->SetLayersDiffuseName(0, "a");
    shader->SetShadowTest(true);
    TEVSTATE state = Draw(shader, 1.0f);
    m_plain->ReleaseRef();
    ASSERT_EQ(state.stages, 5);
    EXPECT_EQ(state.texGens, 3) << "the layer, the ramp and the shadow map";
    // Ramp into register 0 through swap 1; depth compare through swap 2 with the map at coordinate 2.
    EXPECT_EQ(state.colorIn.at(1), (std::vector<int>{ZERO, ZERO, ZERO, TEXC}));
    EXPECT_EQ(state.order.at(1), (std::vector<int>{1, 1, NUL}));
    EXPECT_EQ(state.swap.at(1), (std::vector<int>{0, 1}));
    EXPECT_EQ(state.colorOp.at(1), (std::vector<int>{0, 0, 0, 1, REG0}));
    EXPECT_EQ(state.colorIn.at(2), (std::vector<int>{C0, TEXC, ONE, ZERO}));
    EXPECT_EQ(state.colorOp.at(2), (std::vector<int>{10, 0, 0, 0, REG0}));
    EXPECT_EQ(state.alphaIn.at(2), (std::vector<int>{ZA, ZA, ZA, KA}));
    EXPECT_EQ(state.alphaOp.at(2), (std::vector<int>{0, 0, 0, 1, PREV}));
    EXPECT_EQ(state.order.at(2), (std::vector<int>{2, 2, NUL}));
    EXPECT_EQ(state.swap.at(2), (std::vector<int>{0, 2}));
    EXPECT_EQ(state.colorIn.at(3), (std::vector<int>{ONE, KONST, C0, ZERO}));
    EXPECT_EQ(state.kcolor.at(0), (std::vector<int>{150, 150, 150, 255}));
    EXPECT_EQ(state.colorIn.at(4), (std::vector<int>{ZERO, C0, CPREV, ZERO}));
    EXPECT_EQ(state.colorOp.at(4), (std::vector<int>{0, 0, 0, 0, PREV}));
    EXPECT_EQ(state.swapTable.at(1), (std::vector<int>{0, 3, 2, 3}));
    EXPECT_EQ(state.swapTable.at(2), (std::vector<int>{3, 1, 2, 3}));

    m_renderer.m_shadowMap = nullptr;
    EXPECT_EQ(Draw(shader, 1.0f).stages, 1) << "no directional light, no shadow stages";
}

TEST_F(ShaderTevTest, MultiLayerSetUps)
{
    struct CASE
    {
        const char* what;
        const char* diffuse;
        const char* diffuse2;
        const char* light;
        const char* env;
        const char* mask;
        bool vertexColors;
        float opacity;
        RGBCOLOR emissive;
        std::vector<STAGE> stages;
    };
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
        m_renderer.m_vertexColors = c.vertexColors;
        m_renderer.m_bound.clear();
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
    m_kernel.m_gameTime = 1.1f;
    TEVSTATE state = Draw(shader, 1.0f);
    // Maps: diffuse 0, environment 1, light map 2, second diffuse 3. Cell 4 of 4 x 2 at 1.1 s of 2 s.
    for (unsigned int map : {0u, 3u})
    {
        ASSERT_EQ(m_renderer.m_matrices.count(map), 1u) << map;
        EXPECT_NEAR(m_renderer.m_matrices[map].m_e[2][0], 0.0f, 1e-6f);
        EXPECT_NEAR(m_renderer.m_matrices[map].m_e[2][1], 0.5f, 1e-6f);
        EXPECT_NEAR(m_renderer.m_matrices[map].m_e[0][0], 0.25f, 1e-6f);
    }
    const std::vector<std::string>& notes = m_renderer.m_notes;
    EXPECT_NE(std::find(notes.begin(), notes.end(), "Unit src 5 coord 2"), notes.end())
        << "light map from TEX1";
    ASSERT_EQ(state.texCoordGens.size(), 1u);
    EXPECT_EQ(state.texCoordGens[0], (std::vector<int>{1, 0, 1, 33, 0, 67})) << "environment from the normal";
    EXPECT_EQ(state.texGens, 4);
}

TEST_F(ShaderTevTest, RenderStatesFogAndLightPasses)
{
    SHADERMASTER* shader = NewShader("states");
    shader->SetLayersDiffuseName(0, "a");
    shader->SetBlend(SB_ADD);
    shader->SetCulling(SC_CLOCK);
    m_renderer.m_fog = true;
    m_renderer.m_normals = true;
    // The fake halves the lights left at each pass: 4, then 2, 1 and none.
    m_renderer.m_lights = 4;
    Draw(shader, 1.0f);
    const std::vector<std::string> expected = {
        "AlphaTest 1",   "Culling 1",     "Blending 5",    "Tex 0 src 4 coord 0",
        "FogColor 0",    "Lights pass 0", "Draw",          "Fog 0",
        "Lights pass 1", "Draw",          "Lights pass 2", "Draw",
        "FogColor none", "Fog 1"};
    EXPECT_EQ(m_renderer.m_notes, expected);

    // Fog off on the shader: the renderer's colour stays; unlit objects draw once without lights.
    shader->SetFog(false);
    shader->SetLighting(false);
    Draw(shader, 1.0f);
    const std::vector<std::string> unlit = {"AlphaTest 1", "Culling 1", "Blending 5", "Tex 0 src 4 coord 0",
                                            "NoLights 1",  "Draw",      "Fog 1"};
    EXPECT_EQ(m_renderer.m_notes, unlit);
}

TEST_F(ShaderTevTest, PassesTypesAndBadValuesThatDrawNothing)
{
    SHADERMASTER* shader = NewShader("skip");
    shader->SetNoRenderPassesFlags(2);
    m_renderer.m_passFlag = 3;
    bool drawn = false;
    TEVSTATE state = Draw(shader, 1.0f, &drawn);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(state.stages, -1);
    EXPECT_TRUE(m_renderer.m_notes.empty());

    SHADERMASTER* special = NewShader("special");
    special->SetType(ST_SPECIAL);
    ClearLog();
    Draw(special, 1.0f, &drawn);
    EXPECT_FALSE(drawn);
    EXPECT_TRUE(Logged("PLATFORMRender> Not supported shader type, (SPECIAL)"));

    SHADERMASTER* dot = NewShader("dot3");
    dot->SetLayersDiffuseName(0, "a");
    dot->SetLayersBlend(0, SLB_DOT3);
    dot->SetBlend(9);
    ClearLog();
    m_renderer.m_passFlag = 1;
    state = Draw(dot, 1.0f, &drawn);
    EXPECT_TRUE(Logged("Unsuported layer blend mode on shader"));
    EXPECT_TRUE(Logged("Error: blending operation not valid"));
    EXPECT_EQ(state.colorIn.count(0), 0u);
    EXPECT_EQ(state.order.at(0), (std::vector<int>{0, 0, COLOR0A0}));

    // The shadow-map pass draws objects with a shadow list in opaque white, whatever their type.
    m_renderer.m_shadowMaps = true;
    m_renderer.m_shadowBuffer = true;
    state = Draw(special, 1.0f, &drawn);
    EXPECT_TRUE(drawn);
    ExpectStages(state, {{{ZERO, ZERO, ZERO, KONST}, {ZA, ZA, ZA, KA}, {NUL, NUL, COLOR0A0}}}, "shadow map");
    EXPECT_EQ(state.kcolor.at(0), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(state.texGens, 0);

    g_shaderRenderer = nullptr;
    EXPECT_FALSE(shader->Render(nullptr, 1.0f));
}
} // namespace
