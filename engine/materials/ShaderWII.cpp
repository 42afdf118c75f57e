// Shader masters on GX: their textures while referenced, and the material set-up of a draw (render states,
// TEV stages of the Composite and MultiLayer plans, received shadows, texture coordinates, fog, lights).
#include "materials/ShaderWII.h"

#include "app/Kernel.h"
#include "materials/Texture.h"
#include "materials/TextureBaseWii.h"
#include "render/RenderObject.h"
#include "render/RenderVertex.h"
#include "render/Renderer.h"
#include "scene/Light.h"

// Builds and releases the textures of shader masters and turns a master into GX state for each
// draw. PLATFORMBuildTextures fills the slots that later draws read. A normal draw sets the render
// states, has SetUpSource bind textures to the next free maps, and appends stages to a
// SHADERTEVPROGRAM, which SendToGX sends before the geometry. A texture's map number is also its
// coordinate number, which ties stages, coordinates and the texgen count together. Sources come
// first, then the material's stages, then the shadow stages, because each step continues from the
// program's counters.
const GXColor g_ShadowColor = {150, 150, 150, 255};

namespace
{
// Texture kinds of a composite layer.
enum LAYERTEXTUREKIND
{
    LTK_DIFFUSE = 1,
    LTK_DIFFUSE_WITH_OPACITY = 2,
    LTK_COLOR = 3,
    LTK_COLOR_WITH_OPACITY = 4,
    LTK_NONE = 5,
    LTK_RENDERTOTEXTURE = 6,
    // Never chosen from the options: the second loop of _BuildCompositeTextures puts it over the
    // earlier kind once the texture found turns out to be a cube map.
    LTK_CUBEMAP = 7
};

// MultiLayer texture slots.
enum MULTILAYERSLOT
{
    MLS_DIFFUSE = 0,
    MLS_ENVIRONMENT = 1,
    MLS_ENVIRONMENTMASK = 2,
    MLS_LIGHTMAP = 3,
    MLS_EMISSIVE = 6,
    MLS_ENVIRONMENT_UNUSED = 7,
    // Drawn only together with a light map, whose alpha weighs it against MLS_DIFFUSE.
    MLS_DIFFUSE2 = 8
};

// TGALPHABLENDING values of the renderer for the five SHADERBLEND words.
const TGALPHABLENDING s_alphaBlending[] = {TGAB_BLEND, TGAB_REPLACE, TGAB_MULTIPLY, TGAB_ADD,
                                           TGAB_WEIGHTEDADD};

bool IsEmpty(const CONSTANTSTRING<char>& text)
{
    return text.S()[0] == '\0';
}

GXColor UnpackRGBA(uint32_t color)
{
    // Red is the top byte: 0x80402010 gives r 128, g 64, b 32, a 16.
    return GXColor{static_cast<uint8_t>(color >> 24), static_cast<uint8_t>(color >> 16),
                   static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color)};
}

float GameTime()
{
    // Without a kernel the time stays 0, so animated UVs stand at their start.
    return g_kernel ? g_kernel->m_gameTime : 0.0f;
}

float RealTime()
{
    return g_kernel ? g_kernel->m_realTime : 0.0f;
}

GXTexCoordID Coord(unsigned int n)
{
    return static_cast<GXTexCoordID>(GX_TEXCOORD0 + n);
}

// A GX 3x4 matrix in a MATRIX4 (its first three rows), as the renderer loads 3x4 texture matrices.
MATRIX4 FromMtx(const Mtx m)
{
    // Starting from the identity supplies the fourth row, which a 3x4 matrix lacks.
    MATRIX4 out = MATRIX4::IDENTITY;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out.m_e[r][c] = m[r][c];
    return out;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Textures

void SHADERMASTER::PLATFORMBuildTextures()
{
    MarkNotReady();
    switch (GetType())
    {
    case ST_COMPOSITE:
        _BuildCompositeTextures();
        break;
    case ST_MULTILAYER:
        _BuildMultilayerTextures();
        break;
    case ST_SPECIAL:
        LOG::e("%s> (SPECIAL) Unsuported texture on shader %s", "PLATFORMBuildTextures", GetName().S());
        break;
    case ST_HIGHLEVEL:
        LOG::e("%s> (HIGHLEVEL) Unsuported texture on shader %s", "PLATFORMBuildTextures", GetName().S());
        break;
    default:
        LOG::e("%s> Unsuported texture on shader %s", "PLATFORMBuildTextures", GetName().S());
        break;
    }
    // Comes after the builders because they register the textures as loading dependencies. It also
    // runs for the types that only log an error.
    RequestLoad();
}

namespace
{
TEXTUREMASTER* LookUpTexture(const CONSTANTSTRING<char>& name)
{
    // An empty name, like a missing manager, gives a null slot, which the builders skip and the
    // draws treat as an unused source.
    if (IsEmpty(name) || !g_TEXTUREManager)
        return nullptr;
    return g_TEXTUREManager->GetBitmap(name.S(), nullptr);
}
} // namespace

// Works in two passes: the first chooses each layer's kind and looks its texture up, the second
// takes the references and corrects the kind of cube maps. The slots are cleared without releasing
// anything, so references from an earlier build must already have been given back through
// PLATFORMReleaseTextures.
void SHADERMASTER::_BuildCompositeTextures()
{
    for (int slot = 0; slot < 9; ++slot)
        m_textures[slot] = nullptr;
    int layers = GetLayers();
    for (int i = 0; i < layers; ++i)
    {
        const Att::SHADERMASTER_DEPRECATED_array1& options = m_layerOptions[i];
        const CONSTANTSTRING<char>& diffuseName = GetLayersDiffuseName(i);
        bool hasOpacity = !IsEmpty(options.m_opacityName);
        int kind;
        // A render target name wins over a diffuse name, and a diffuse name over a plain colour. A
        // colour layer needs both sizes above zero: with no names, 64 by 64 gives LTK_COLOR, while
        // 64 by 0 gives LTK_NONE.
        if (!IsEmpty(options.m_renderToTexture))
            kind = LTK_RENDERTOTEXTURE;
        else if (IsEmpty(diffuseName))
            kind = options.m_diffuseWidth > 0 && options.m_diffuseHeight > 0
                       ? (hasOpacity ? LTK_COLOR_WITH_OPACITY : LTK_COLOR)
                       : LTK_NONE;
        else
            kind = hasOpacity ? LTK_DIFFUSE_WITH_OPACITY : LTK_DIFFUSE;
        m_layerTextureKind[i] = kind;
        switch (kind)
        {
        case LTK_DIFFUSE:
        case LTK_DIFFUSE_WITH_OPACITY:
            m_textures[i] = LookUpTexture(diffuseName);
            break;
        case LTK_COLOR:
        case LTK_COLOR_WITH_OPACITY:
            // The colour is set on the master, not on the layer, so with several colour layers the
            // last one stays.
            SetDiffuseColor(options.m_diffuseColor);
            break;
        case LTK_RENDERTOTEXTURE:
            // The texture of the named render target ("rtt/<name>").
            m_textures[i] = g_TEXTUREManager ? g_TEXTUREManager->GetRTTBitmap(options.m_renderToTexture.S())
                                             : nullptr;
            break;
        default:
            LOG::l("No texture for %s", GetName().S());
            break;
        }
    }
    for (int i = 0; i < layers; ++i)
    {
        TEXTUREMASTER* texture = m_textures[i];
        // Colour layers and failed look-ups have a null texture here and take no reference.
        if (m_layerTextureKind[i] == LTK_NONE || !texture)
            continue;
        // One reference per slot: a texture used by two layers is referenced twice, which matches
        // the slot by slot release.
        texture->AcquireRef();
        AddLoadingDependency(texture);
        if (texture->IsCubeMap())
            m_layerTextureKind[i] = LTK_CUBEMAP;
    }
    m_texturesBuilt = true;
}

// Fills fixed slots by role instead of by layer. As in the composite case, the slots are
// overwritten without a release, so earlier references must be gone before this runs.
void SHADERMASTER::_BuildMultilayerTextures()
{
    for (int slot = 0; slot < 9; ++slot)
        m_textures[slot] = nullptr;
    if (!IsEmpty(GetMultilayerDiffuse()))
    {
        m_textures[MLS_DIFFUSE] = LookUpTexture(GetMultilayerDiffuse());
        // Depends on the name alone, so it also happens when the look-up finds no texture.
        m_solid = false;
    }
    if (!IsEmpty(GetMultilayerDiffuse2()))
        m_textures[MLS_DIFFUSE2] = LookUpTexture(GetMultilayerDiffuse2());
    if (!IsEmpty(GetMultilayerEnvTexture()))
    {
        m_textures[MLS_ENVIRONMENT] = LookUpTexture(GetMultilayerEnvTexture());
        m_textures[MLS_ENVIRONMENT_UNUSED] = nullptr;
    }
    if (!IsEmpty(GetMultilayerEnvTextureMask()))
        m_textures[MLS_ENVIRONMENTMASK] = LookUpTexture(GetMultilayerEnvTextureMask());
    if (!IsEmpty(GetMultilayerLightMapTexture()))
        m_textures[MLS_LIGHTMAP] = LookUpTexture(GetMultilayerLightMapTexture());
    if (!IsEmpty(GetMultilayerEmissiveMap()))
        m_textures[MLS_EMISSIVE] = LookUpTexture(GetMultilayerEmissiveMap());
    for (int slot = 0; slot < 9; ++slot)
    {
        if (!m_textures[slot])
            continue;
        m_textures[slot]->AcquireRef();
        AddLoadingDependency(m_textures[slot]);
    }
    m_texturesBuilt = true;
}

// Gives back the one reference each filled slot holds. The loop variable is a reference to the
// slot, so setting it to null clears the slot itself and a second call releases nothing twice.
void SHADERMASTER::PLATFORMReleaseTextures()
{
    for (TEXTUREMASTER*& texture : m_textures)
    {
        if (texture)
            texture->ReleaseRef();
        texture = nullptr;
    }
    m_texturesBuilt = false;
}

// ---------------------------------------------------------------------------------------------------------------
// TEV stage list

SHADERTEVSTAGE& SHADERTEVPROGRAM::Add()
{
    // A full list hands out its last stage again without resetting it or counting it. The caller
    // can write to it, but it then replaces what that stage held. The longest MultiLayer plan
    // takes 11 stages and shadows add 4, so 15 in all, within the 16 that GX has.
    if (m_count >= SHADER_MAX_TEV_STAGES)
    {
        LOG::e("SHADERMASTER> ERROR: more than %d TEV stages", SHADER_MAX_TEV_STAGES);
        return m_stages[SHADER_MAX_TEV_STAGES - 1];
    }
    // Resetting the entry keeps settings of an earlier stage from leaking in. The array never
    // moves, so the builders may hold references to earlier stages across further calls.
    m_stages[m_count] = SHADERTEVSTAGE();
    return m_stages[m_count++];
}

// Gives the stage the next free konst register. The colour and its selection go to GX at once,
// while the alpha selection waits in the stage until SendToGX. The stage must belong to this
// program, since its index names the GX stage. GX has four konst registers and there is no check
// here; the plans below use at most three, counting the one for the shadow colour.
void SHADERTEVPROGRAM::UseKonst(SHADERTEVSTAGE& stage, GXColor color)
{
    // The third call, with m_nextKonst at 2, sets GX_KCOLOR2 and selects K2 for colour and K2_A
    // for alpha.
    GXSetTevKColor(static_cast<GXTevKColorID>(GX_KCOLOR0 + m_nextKonst), color);
    GXSetTevKColorSel(static_cast<GXTevStageID>(GX_TEVSTAGE0 + Index(stage)),
                      static_cast<GXTevKColorSel>(GX_TEV_KCSEL_K0 + m_nextKonst));
    // The material's alpha (its diffuse alpha times the draw's opacity) comes with its colour.
    stage.m_konstAlpha = static_cast<GXTevKAlphaSel>(GX_TEV_KASEL_K0_A + m_nextKonst);
    ++m_nextKonst;
}

// Fills only the second input of the stage; the caller sets the first one and the mode. Callers
// that want another alpha overwrite m_alphaIn[1] afterwards.
void SHADERTEVPROGRAM::UseInput(SHADERTEVSTAGE& stage, const SHADERLAYERINPUT& input)
{
    if (input.m_plainColor)
    {
        // A plain colour travels in GX_TEVREG2 and needs no coordinate or map. The stage builders
        // write their intermediate results to registers 0 and 1 only, which leaves this one free
        // for it.
        GXSetTevColor(GX_TEVREG2, input.m_color);
        stage.m_colorIn[1] = GX_CC_C2;
        stage.m_alphaIn[1] = GX_CA_A2;
        stage.m_coord = GX_TEXCOORD_NULL;
        stage.m_map = GX_TEXMAP_NULL;
        return;
    }
    stage.m_colorIn[1] = GX_CC_TEXC;
    stage.m_alphaIn[1] = GX_CA_TEXA;
    stage.m_coord = Coord(input.m_map);
    stage.m_map = input.m_map;
}

// Turns a texture into a stage input and binds it if it has to be sampled. A null texture or a
// failed bind returns an unused input, which makes the stage builders leave that source out.
SHADERLAYERINPUT SHADERTEVPROGRAM::SetUpSource(TEXTUREMASTER* texture)
{
    SHADERLAYERINPUT input;
    if (!texture)
        return input;
    // A single-colour texture uses up no texture map; it becomes a constant with full alpha.
    if (texture->GetTextureType() == BITMAPTYPE_COLOR)
    {
        RGBCOLOR color = texture->GetColor();
        input.m_used = true;
        input.m_plainColor = true;
        input.m_color = GXColor{color.r, color.g, color.b, 255};
        return input;
    }
    if (!g_renderer || !g_renderer->PLATFORMSetTexture(m_nextMap, texture))
        return input;
    input.m_used = true;
    // The counter moves only after a successful bind, so the map numbers have no gaps and
    // m_nextMap can serve as the texgen count.
    input.m_map = m_nextMap++;
    return input;
}

// Translates each stage's mode into the TEV inputs a, b, c and d. GX computes d + (1 - c) * a + c
// * b, then applies the scale, so each mode below is a choice of which inputs are zero or one.
void SHADERTEVPROGRAM::SendToGX() const
{
    GXSetNumTevStages(static_cast<uint8_t>(m_count));
    for (int s = 0; s < m_count; ++s)
    {
        const SHADERTEVSTAGE& st = m_stages[s];
        GXTevStageID id = static_cast<GXTevStageID>(GX_TEVSTAGE0 + s);
        GXSetTevKAlphaSel(id, st.m_konstAlpha);
        const GXTevColorArg c1 = st.m_colorIn[0], c2 = st.m_colorIn[1], c3 = st.m_colorIn[2],
                            c4 = st.m_colorIn[3];
        const GXTevAlphaArg a1 = st.m_alphaIn[0], a2 = st.m_alphaIn[1];
        bool known = true;
        switch (st.m_mode)
        {
        case SLB_ADD:
            // Gives c1 + c2. In alpha the first input is multiplied by the stage's konst alpha
            // before the second is added.
            GXSetTevColorIn(id, GX_CC_ZERO, c1, GX_CC_ONE, c2);
            GXSetTevAlphaIn(id, GX_CA_ZERO, a1, GX_CA_KONST, a2);
            break;
        case SLB_MULTIPLY:
        case SLB_MULTIPLY2X:
            // Gives c1 * c2; the doubled variant differs only in the scale set further down.
            GXSetTevColorIn(id, GX_CC_ZERO, c1, c2, GX_CC_ZERO);
            GXSetTevAlphaIn(id, GX_CA_ZERO, a1, a2, GX_CA_ZERO);
            break;
        case SLB_REPLACE:
            GXSetTevColorIn(id, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, c2);
            GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, a2);
            break;
        case SLB_BLEND:
            // Gives c1 where the blend input is 0 and c2 where it is 1, with a linear mix between.
            GXSetTevColorIn(id, c1, c2, st.m_colorBlend, GX_CC_ZERO);
            GXSetTevAlphaIn(id, a1, a2, st.m_alphaBlend, GX_CA_ZERO);
            break;
        case SLB_COMPARE:
            // The stage supplies all four colour inputs itself, so this mode serves comparisons as
            // well as free formulas with GX_TEV_ADD as the operation.
            GXSetTevColorIn(id, c1, c2, c3, c4);
            GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
            break;
        default:
            LOG::e("Unsuported layer blend mode on shader");
            known = false;
            break;
        }
        if (known)
        {
            if (st.m_mode == SLB_COMPARE)
            {
                GXSetTevColorOp(id, st.m_compareOp, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, st.m_out);
                // The alpha of such a stage goes to GX_TEVPREV even when its colour goes to
                // another register.
                GXSetTevAlphaOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
            }
            else
            {
                // The scale applies to alpha as well as colour, and clamping holds the doubled
                // result at full: 100 becomes 200, and 150 becomes 255.
                GXTevScale scale = st.m_mode == SLB_MULTIPLY2X ? GX_CS_SCALE_2 : GX_CS_SCALE_1;
                GXSetTevColorOp(id, GX_TEV_ADD, GX_TB_ZERO, scale, GX_TRUE, st.m_out);
                GXSetTevAlphaOp(id, GX_TEV_ADD, GX_TB_ZERO, scale, GX_TRUE, st.m_out);
            }
            GXSetTevSwapMode(id, st.m_rasSwap, st.m_texSwap);
        }
        GXSetTevOrder(id, st.m_coord, st.m_map, st.m_channel);
    }
}

// Table 0 passes the channels through; the others spread red, green or blue over all three colours
// and keep alpha. The tables are global GX state and ShaderBuildShadowStages redefines 1 and 2, so
// every kind of draw calls this before it builds its stages.
void ShaderSetDefaultSwapTables()
{
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
}

namespace
{
void FirstInputs(SHADERTEVSTAGE& stage, GXTevColorArg color, GXTevAlphaArg alpha)
{
    stage.m_colorIn[0] = color;
    stage.m_alphaIn[0] = alpha;
}

void SecondInputs(SHADERTEVSTAGE& stage, GXTevColorArg color, GXTevAlphaArg alpha)
{
    stage.m_colorIn[1] = color;
    stage.m_alphaIn[1] = alpha;
}
} // namespace

// Chains raster colour, material and up to two layers, each stage taking the previous result as
// its first input. With two textured layers and a material that is not plain this gives three
// stages. A layer count other than 2 yields the first layer alone.
void ShaderBuildCompositeStages(SHADERTEVPROGRAM& program, int layers, const int layerBlend[2],
                                const SHADERLAYERINPUT layerInput[2], bool materialPlain, GXColor material)
{
    SHADERTEVSTAGE& first = program.Add();
    FirstInputs(first, GX_CC_RASC, GX_CA_RASA);
    first.m_channel = GX_COLOR0A0;
    first.m_mode = layerBlend[0];
    // An opaque white material would not change a product, so the texture can take its place in
    // the first stage and save one. An unused layer always gets the material.
    if (layerInput[0].m_used && materialPlain)
        SHADERTEVPROGRAM::UseInput(first, layerInput[0]);
    else
    {
        SecondInputs(first, GX_CC_KONST, GX_CA_KONST);
        program.UseKonst(first, material);
        if (layerInput[0].m_used)
        {
            SHADERTEVSTAGE& texture = program.Add();
            FirstInputs(texture, GX_CC_CPREV, GX_CA_APREV);
            texture.m_mode = layerBlend[0];
            SHADERTEVPROGRAM::UseInput(texture, layerInput[0]);
        }
    }
    if (layers != 2)
        return;
    SHADERTEVSTAGE& second = program.Add();
    FirstInputs(second, GX_CC_CPREV, GX_CA_APREV);
    second.m_mode = layerBlend[1];
    if (layerInput[1].m_used)
        SHADERTEVPROGRAM::UseInput(second, layerInput[1]);
    else
    {
        // A second layer without a source blends the material in again, through a konst register
        // of its own.
        SecondInputs(second, GX_CC_KONST, GX_CA_KONST);
        program.UseKonst(second, material);
    }
}

// Builds the colour in a fixed order: diffuse with material and raster colour, then environment,
// light map, emissive colour and emissive map. Every group after the first reads the running
// result from GX_TEVPREV. The emissive parts are added after the light map so that its product
// does not scale them.
void ShaderBuildMultilayerStages(SHADERTEVPROGRAM& program, const SHADERMULTILAYERINPUTS& in,
                                 bool vertexColors, bool materialPlain, GXColor material, bool emissiveBlack,
                                 GXColor emissive)
{
    // Diffuse group: D ends it; its first inputs come from the material and raster rows.
    SHADERTEVSTAGE* diffuse = nullptr;
    if (in.m_diffuse.m_used && in.m_diffuse2.m_used)
    {
        // Two diffuse maps need three stages before the common one: the first map goes to register
        // 0, the light map to register 1, and the third stage mixes the second map in.
        SHADERTEVSTAGE& d0 = program.Add();
        d0.m_mode = SLB_REPLACE;
        d0.m_out = GX_TEVREG0;
        SHADERTEVPROGRAM::UseInput(d0, in.m_diffuse);
        SHADERTEVSTAGE& d1 = program.Add();
        d1.m_mode = SLB_REPLACE;
        d1.m_out = GX_TEVREG1;
        SHADERTEVPROGRAM::UseInput(d1, in.m_lightMap);
        SHADERTEVSTAGE& d2 = program.Add();
        FirstInputs(d2, GX_CC_C0, GX_CA_A0);
        // The light map's alpha is the mixing weight: 0 shows only the first diffuse map, 255 only
        // the second. This is why the second map is useless without a light map.
        d2.m_colorBlend = GX_CC_A1;
        d2.m_alphaBlend = GX_CA_A1;
        d2.m_mode = SLB_BLEND;
        d2.m_out = GX_TEVREG0;
        SHADERTEVPROGRAM::UseInput(d2, in.m_diffuse2);
        diffuse = &program.Add();
        SecondInputs(*diffuse, GX_CC_C0, GX_CA_A0);
    }
    else if (in.m_diffuse.m_used)
    {
        diffuse = &program.Add();
        SHADERTEVPROGRAM::UseInput(*diffuse, in.m_diffuse);
    }
    else
    {
        diffuse = &program.Add();
        // With vertex colours the raster colour stands for the vertices, so the material has to
        // come from a konst register. Without them the material is left to the raster colour and
        // the second colour input is simply one.
        if (vertexColors)
        {
            SecondInputs(*diffuse, GX_CC_KONST, GX_CA_KONST);
            program.UseKonst(*diffuse, material);
        }
        else
            SecondInputs(*diffuse, GX_CC_ONE, GX_CA_KONST);
    }
    diffuse->m_mode = SLB_MULTIPLY;
    // Points at the stage that will take the raster colour, which moves on if the material needs a
    // stage of its own.
    SHADERTEVSTAGE* raster = diffuse;
    // Texture, material and vertex colour are three factors and a multiply stage takes two, so a
    // second stage is added. A plain material drops out and one stage is enough.
    if (in.m_diffuse.m_used && vertexColors && !materialPlain)
    {
        FirstInputs(*diffuse, GX_CC_KONST, GX_CA_KONST);
        program.UseKonst(*diffuse, material);
        raster = &program.Add();
        SecondInputs(*raster, GX_CC_CPREV, GX_CA_APREV);
        raster->m_mode = SLB_MULTIPLY;
    }
    FirstInputs(*raster, GX_CC_RASC, GX_CA_RASA);
    raster->m_channel = GX_COLOR0A0;

    if (in.m_environment.m_used)
    {
        // Mask times environment is worked out in register 1 first and then added, so the running
        // colour in GX_TEVPREV stays untouched until the third stage.
        if (in.m_environmentMask.m_used)
        {
            SHADERTEVSTAGE& e0 = program.Add();
            e0.m_mode = SLB_REPLACE;
            e0.m_out = GX_TEVREG1;
            SHADERTEVPROGRAM::UseInput(e0, in.m_environmentMask);
            SHADERTEVSTAGE& e1 = program.Add();
            FirstInputs(e1, GX_CC_C1, GX_CA_KONST);
            e1.m_mode = SLB_MULTIPLY;
            e1.m_out = GX_TEVREG1;
            SHADERTEVPROGRAM::UseInput(e1, in.m_environment);
            SHADERTEVSTAGE& e2 = program.Add();
            FirstInputs(e2, GX_CC_CPREV, GX_CA_APREV);
            SecondInputs(e2, GX_CC_C1, GX_CA_ZERO);
            e2.m_mode = SLB_ADD;
        }
        else
        {
            SHADERTEVSTAGE& e = program.Add();
            FirstInputs(e, GX_CC_CPREV, GX_CA_APREV);
            e.m_mode = SLB_ADD;
            SHADERTEVPROGRAM::UseInput(e, in.m_environment);
        }
    }
    if (in.m_lightMap.m_used)
    {
        SHADERTEVSTAGE& l = program.Add();
        FirstInputs(l, GX_CC_CPREV, GX_CA_APREV);
        l.m_mode = SLB_MULTIPLY2X;
        if (in.m_diffuse2.m_used)
            SecondInputs(l, GX_CC_C1, GX_CA_KONST);
        else
        {
            SHADERTEVPROGRAM::UseInput(l, in.m_lightMap);
            l.m_alphaIn[1] = GX_CA_KONST;
        }
    }
    // Adding black would change no colour, so the stage is left out. When it is present, its konst
    // register also supplies the alpha that multiplies the running alpha.
    if (!emissiveBlack)
    {
        SHADERTEVSTAGE& ec = program.Add();
        FirstInputs(ec, GX_CC_CPREV, GX_CA_APREV);
        SecondInputs(ec, GX_CC_KONST, GX_CA_ZERO);
        ec.m_mode = SLB_ADD;
        program.UseKonst(ec, emissive);
    }
    if (in.m_emissive.m_used)
    {
        SHADERTEVSTAGE& em = program.Add();
        FirstInputs(em, GX_CC_CPREV, GX_CA_APREV);
        em.m_mode = SLB_ADD;
        SHADERTEVPROGRAM::UseInput(em, in.m_emissive);
        em.m_alphaIn[1] = GX_CA_KONST;
    }
}

// Compares a pixel's depth along the light, read from the ramp texture, with the depth stored in
// the shadow map, and darkens the running colour where the pixel lies farther. The material stages
// must have left their result in GX_TEVPREV; the first three stages here write their colour to
// register 0, so it survives until the last one.
void ShaderBuildShadowStages(SHADERTEVPROGRAM& program, const SHADERLAYERINPUT& ramp,
                             const SHADERLAYERINPUT& shadowMap)
{
    // The comparison reads a 16-bit number with green as the high byte and red as the low one. The
    // two textures hold their bytes the other way round: table 1 moves the ramp's alpha into
    // green, table 2 moves the shadow map's alpha into red.
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_ALPHA, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);

    SHADERTEVSTAGE& rampStage = program.Add();
    rampStage.m_mode = SLB_REPLACE;
    rampStage.m_out = GX_TEVREG0;
    rampStage.m_texSwap = GX_TEV_SWAP1;
    SHADERTEVPROGRAM::UseInput(rampStage, ramp);

    SHADERTEVSTAGE& compare = program.Add();
    compare.m_mode = SLB_COMPARE;
    // Yields one where the ramp value is greater, else zero. Ramp alpha 2 and red 10 make 522; map
    // green 2 and alpha 5 make 517, so this pixel is in shadow.
    compare.m_compareOp = GX_TEV_COMP_GR16_GT;
    compare.m_out = GX_TEVREG0;
    compare.m_texSwap = GX_TEV_SWAP2;
    SHADERTEVPROGRAM::UseInput(compare, shadowMap);
    compare.m_colorIn[0] = GX_CC_C0;
    compare.m_colorIn[1] = GX_CC_TEXC;
    compare.m_colorIn[2] = GX_CC_ONE;
    compare.m_colorIn[3] = GX_CC_ZERO;

    // Turns the result into a factor: (1 - shadow) * 1 + shadow * g_ShadowColor. Lit pixels get 1,
    // shadowed ones 150/255, about 0.59.
    SHADERTEVSTAGE& color = program.Add();
    color.m_mode = SLB_COMPARE;
    color.m_compareOp = GX_TEV_ADD;
    color.m_out = GX_TEVREG0;
    color.m_colorIn[0] = GX_CC_ONE;
    color.m_colorIn[1] = GX_CC_KONST;
    color.m_colorIn[2] = GX_CC_C0;
    color.m_colorIn[3] = GX_CC_ZERO;
    program.UseKonst(color, g_ShadowColor);

    // Multiplies the running colour by that factor: a channel of 200 drops to about 118 in shadow
    // and stays 200 in light.
    SHADERTEVSTAGE& apply = program.Add();
    apply.m_mode = SLB_COMPARE;
    apply.m_compareOp = GX_TEV_ADD;
    apply.m_colorIn[0] = GX_CC_ZERO;
    apply.m_colorIn[1] = GX_CC_C0;
    apply.m_colorIn[2] = GX_CC_CPREV;
    apply.m_colorIn[3] = GX_CC_ZERO;
}

// ---------------------------------------------------------------------------------------------------------------
// Draws

bool SHADERMASTER::Render(RENDEROBJECT* object, float opacity)
{
    return PLATFORMRender(object, opacity);
}

// Sets the states common to all types, then hands over to the routine for the shadow map pass or
// for the shader type. The result is false only when the draw could not be handled.
bool SHADERMASTER::PLATFORMRender(RENDEROBJECT* object, float opacity)
{
    RENDERER* renderer = g_renderer;
    if (!renderer || !object)
    {
        LOG::e("%s> no renderer or no object to draw shader %s", "PLATFORMRender", GetName().S());
        return false;
    }
    // A master excluded from the current pass counts as success, and no state has been touched
    // yet.
    if (m_basics.m_noRenderPassesFlags & renderer->GetRenderFlag())
        return true;
    opacity *= renderer->GetGlobalDiffuseOpacity();
    for (int stage = 0; stage < SHADER_TEXTURE_SLOTS; ++stage)
        renderer->PLATFORMSetFiltering(stage, static_cast<SHADERFILTERING>(m_basics.m_filtering));
    renderer->PLATFORMSetAlphaTest(m_basics.m_alphaTest);
    renderer->PLATFORMSetCulling(static_cast<SHADERCULLING>(m_basics.m_culling));
    renderer->PLATFORMSetZTest(m_basics.m_zTest);
    renderer->PLATFORMSetZWrite(m_basics.m_zWrite);
    renderer->EnableLights(m_basics.m_lighting);
    _PFSetRenderStates();
    // Tested before the type, so a caster is drawn the same way whatever its shader type is.
    if (renderer->RenderingShadowMaps() && object->HasWiiShadowBuffer())
        return RenderForWiiShadowmap(object, opacity);
    switch (GetType())
    {
    case ST_COMPOSITE:
        return RenderCompositeProgrammable(object, opacity);
    case ST_MULTILAYER:
        return RenderMultilayerProgrammable(object, opacity);
    case ST_SPECIAL:
        LOG::e("%s> Not supported shader type, (SPECIAL)", "PLATFORMRender");
        return false;
    default:
        LOG::e("%s> Not supported shader type", "PLATFORMRender");
        return false;
    }
}

bool SHADERMASTER::_PFSetRenderStates()
{
    int blend = m_basics.m_blend;
    // The check keeps the index inside s_alphaBlending. On a bad value the renderer keeps the
    // blending it had.
    if (blend < SB_BLEND || blend > SB_WEIGHTEDADD)
    {
        LOG::e("Error: blending operation not valid");
        return false;
    }
    g_renderer->PLATFORMSetAlphaBlending(s_alphaBlending[blend]);
    return true;
}

// Scales the material's alpha by the draw's opacity and reports whether the material can be
// dropped from the stages.
GXColor SHADERMASTER::DrawMaterialColor(float opacity, bool& plain) const
{
    GXColor material = UnpackRGBA(m_gxMaterialColor);
    // The product is truncated: 200 at opacity 0.5 gives 100, and 255 at 0.999 gives 254, which
    // already makes the material not plain. Opacity has to stay within 0 to 1, since a product
    // above 255 would wrap in the byte.
    material.a = static_cast<uint8_t>(static_cast<int>(material.a * opacity));
    plain = m_materialOpaqueWhite && material.a == 255;
    return material;
}

namespace
{
// The shadow set-up of the active directional light; false without one.
bool ActiveDirectionalShadow(LIGHTSHADOWSETUP& out)
{
    LIGHTRESOURCE* light = g_renderer ? g_renderer->GetActiveLight(LT_DIRECTIONAL) : nullptr;
    return light && GetLightShadowSetUp(light, out);
}
} // namespace

// Returns the matrix from object space to shadow texture coordinates, for the projected shadow map
// or for the depth ramp. It depends on the current world matrix, so it has to be computed anew for
// each object. Without an active shadow light it is all zero.
MATRIX4 SHADERMASTER::ShadowTransform(bool projection)
{
    LIGHTSHADOWSETUP light;
    if (!ActiveDirectionalShadow(light))
    {
        MATRIX4 zero;
        zero.SetZero();
        return zero;
    }
    Mtx view;
    // The first row is negated, which mirrors the light camera's x axis.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            view[r][c] = r == 0 ? -light.m_cameraView[r][c] : light.m_cameraView[r][c];
    Mtx world;
    g_renderer->GetWorldMatrix(world);
    Mtx viewWorld;
    PSMTXConcat(view, world, viewWorld);
    Mtx result;
    // The rightmost matrix acts first: object to world, world to light view, light view to
    // texture.
    PSMTXConcat(projection ? light.m_projectionTextureMatrix : light.m_rampTextureMatrix, viewWorld, result);
    return FromMtx(result);
}

MATRIX4 SHADERMASTER::_GetShadowMapRampTransform()
{
    return ShadowTransform(false);
}

MATRIX4 SHADERMASTER::_GetShadowMapProjectionTransform()
{
    return ShadowTransform(true);
}

// Binds the ramp and the depth texture to the two maps after the material's own, then appends the
// stages. It must therefore follow every SetUpSource call and precede the texgen count. With two
// material textures the ramp gets map 2, the depth texture map 3, and m_nextMap ends at 4.
bool SHADERMASTER::AddShadowStages(SHADERTEVPROGRAM& program, unsigned int& rampCoord)
{
    LIGHTSHADOWSETUP light;
    if (!m_basics.m_shadowTest || !ActiveDirectionalShadow(light) || !light.m_depthTexture ||
        !light.m_depthTexture->GetTextureBase())
        return false;
    rampCoord = program.m_nextMap;
    GXLoadTexObj(&g_RampTex16Obj, static_cast<GXTexMapID>(rampCoord));
    // On failure m_nextMap has not moved yet, so the ramp's map counts as free and the draw goes
    // on without shadows.
    if (!light.m_depthTexture->GetTextureBase()->LoadAs(GX_TF_IA8, rampCoord + 1))
        return false;
    SHADERLAYERINPUT ramp;
    ramp.m_used = true;
    ramp.m_map = rampCoord;
    SHADERLAYERINPUT shadowMap;
    shadowMap.m_used = true;
    shadowMap.m_map = rampCoord + 1;
    program.m_nextMap = rampCoord + 2;
    ShaderBuildShadowStages(program, ramp, shadowMap);
    return true;
}

void SHADERMASTER::ApplyShadowCoordinates(unsigned int rampCoord)
{
    MATRIX4 ramp = _GetShadowMapRampTransform();
    // Both coordinates are generated from the vertex position, so the mesh needs no UV set for
    // shadows.
    g_renderer->ApplyTextureTransformations(ramp, rampCoord, GX_MTX3x4, GX_TG_POS, Coord(rampCoord));
    MATRIX4 projection = _GetShadowMapProjectionTransform();
    g_renderer->ApplyTextureTransformations(projection, rampCoord + 1, GX_MTX3x4, GX_TG_POS,
                                            Coord(rampCoord + 1));
}

// Draws the object once with fog and the first lights, then once more for each further batch of
// lights. Stages, textures and coordinates must already be set. Fog is left switched on or off as
// it was found.
void SHADERMASTER::DrawWithFogAndLights(RENDEROBJECT* object, GXColor material, bool lit, bool useVertexColor)
{
    RENDERER* renderer = g_renderer;
    bool fogWasOn = renderer->IsFogEnabled();
    bool fogOverridden = false;
    if (m_basics.m_fog && fogWasOn)
    {
        static const GXColor white = {255, 255, 255, 255};
        static const GXColor black = {0, 0, 0, 0};
        // Fog has to fade towards the colour that leaves the background unchanged: white when the
        // result is multiplied in, black when it is added. With the normal fog colour, distant
        // parts of such an object would tint what lies behind them.
        if (m_basics.m_blend == SB_MULTIPLY)
        {
            renderer->OverrideFogColor(&white);
            fogOverridden = true;
        }
        else if (m_basics.m_blend == SB_ADD || m_basics.m_blend == SB_WEIGHTEDADD)
        {
            renderer->OverrideFogColor(&black);
            fogOverridden = true;
        }
    }
    renderer->SetCurrentMaterialColor(material);
    renderer->SetCurrentAmbientColor(UnpackRGBA(m_gxAmbientColor));
    unsigned int remaining = 0;
    if (lit)
        remaining = renderer->SetUpLights(object->m_affectingLights, object->m_enclosingLights,
                                          object->m_ambientColor, 0, m_basics.m_shadowTest, useVertexColor);
    else
        renderer->DisableLights(useVertexColor);
    object->RenderPass();
    if (lit)
    {
        // The first pass has already applied the fog; further passes over the same pixels would
        // apply it again.
        renderer->EnableFog(false);
        // SetUpLights returns the lights still to be drawn, so the loop ends only if each call
        // takes some of them away.
        for (unsigned int pass = 1; remaining != 0; ++pass)
        {
            remaining = renderer->SetUpLights(remaining, object->m_enclosingLights, object->m_ambientColor,
                                              pass, m_basics.m_shadowTest, useVertexColor);
            object->RenderPass();
        }
    }
    // The override is lifted so that objects drawn later get the scene's fog colour back.
    if (fogOverridden)
        renderer->OverrideFogColor(nullptr);
    if (fogWasOn)
        renderer->EnableFog(true);
}

bool SHADERMASTER::RenderCompositeProgrammable(RENDEROBJECT* object, float opacity)
{
    RENDERER* renderer = g_renderer;
    renderer->CountMaterialSetUp();
    // A vertex format without normals cannot be lit, so the master's lighting flag alone is not
    // enough.
    bool lit = m_basics.m_lighting && HasNormal(renderer->GetVertexFormat());
    ShaderSetDefaultSwapTables();

    SHADERTEVPROGRAM program;
    SHADERLAYERINPUT inputs[SHADER_COMPOSITE_LAYERS];
    int blends[SHADER_COMPOSITE_LAYERS];
    // Runs over all possible layers, not just those in use. The texture builder leaves slots
    // beyond its layer count null, and these come back as unused inputs.
    for (int i = 0; i < SHADER_COMPOSITE_LAYERS; ++i)
    {
        blends[i] = GetLayersBlend(i);
        if (GetLayersSource(i) == SLS_TEXTURE)
            inputs[i] = program.SetUpSource(m_textures[i]);
    }
    bool plain = false;
    GXColor material = DrawMaterialColor(opacity, plain);
    int layers = GetLayers();
    ShaderBuildCompositeStages(program, layers, blends, inputs, plain, material);

    unsigned int rampCoord = 0;
    bool shadows = AddShadowStages(program, rampCoord);
    // One coordinate per bound map, including the two of the shadow stages, which is why this
    // waits for AddShadowStages. Two textures with shadows give 4.
    GXSetNumTexGens(static_cast<uint8_t>(program.m_nextMap));
    GXSetNumChans(1);
    // Indexes the inputs by layer, so the layer count must not exceed SHADER_COMPOSITE_LAYERS.
    // Unused and plain-colour layers own no coordinate and are skipped.
    for (int i = 0; i < layers; ++i)
    {
        if (!inputs[i].m_used || inputs[i].m_plainColor)
            continue;
        unsigned int n = inputs[i].m_map;
        MATRIX4 matrix = GetCompositeLayerUVMatrix(i, GameTime(), RealTime());
        renderer->ApplyTextureTransformations(matrix, n, GX_MTX2x4, GX_TG_TEX0, Coord(n));
    }
    if (shadows)
        ApplyShadowCoordinates(rampCoord);
    renderer->ApplyTransformationMatrix();
    program.SendToGX();
    // Vertex colours are always requested here, because the stages already bring in the material
    // through a konst register unless it is plain.
    DrawWithFogAndLights(object, material, lit, true);
    return true;
}

// Returns false, leaving the matrix alone, when the UVs need no change, so that the caller can
// take the unit transformation. Flip books always produce a matrix: one takes its frame from game
// time, the other from the frame set by hand.
bool SHADERMASTER::MultilayerDiffuseUVMatrix(MATRIX4& matrix)
{
    Att::SHADERMASTER_Multilayer* group = Multilayer();
    if (!group)
        return false;
    switch (group->m_uvEffect)
    {
    case SLUV_FLIPBOOK:
        matrix = _GetUVFlipBook3D(GameTime(), group->m_uvFlipTime, m_basics.m_gridCols, m_basics.m_gridRows,
                                  group->m_uvScale);
        return true;
    case SLUV_FLIPBOOKMANUAL:
        matrix =
            _GetUVFlipBook3D(GetFlipBookFrame(0), m_basics.m_gridCols, m_basics.m_gridRows, group->m_uvScale);
        return true;
    default:
        break;
    }
    if (group->m_uvSpeed.x == 0.0f && group->m_uvSpeed.y == 0.0f && group->m_uvScale.x == 1.0f &&
        group->m_uvScale.y == 1.0f && group->m_uvOffset.x == 0.0f && group->m_uvOffset.y == 0.0f)
        return false;
    matrix = _GetUVTransform3D(group->m_uvOffset, group->m_uvScale, group->m_uvSpeed, GameTime());
    return true;
}

// Makes environment coordinates from the vertex normals in two steps: a texture matrix turns the
// normal into view space, and a post matrix applies scale, scrolling and the halving.
void SHADERMASTER::ApplyEnvironmentCoordinates(unsigned int n)
{
    Att::SHADERMASTER_Multilayer* group = Multilayer();
    MATRIX4 uv = MATRIX4::IDENTITY;
    if (group && !(group->m_envUVScale.x == 1.0f && group->m_envUVScale.y == 1.0f &&
                   group->m_envUVSpeed.x == 0.0f && group->m_envUVSpeed.y == 0.0f))
        uv = _GetUVTransform3D(VECTOR2(0.0f, 0.0f), group->m_envUVScale, group->m_envUVSpeed, GameTime());
    Mtx post;
    // Halving shrinks the range -1 to 1 of a unit normal to -0.5 to 0.5. With no UV effect and a
    // mirrored x of -1, s becomes -0.5.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            post[r][c] = uv.m_e[r][c] * 0.5f;
    Mtx view;
    Mtx world;
    g_renderer->GetViewMatrix(view);
    g_renderer->GetWorldMatrix(world);
    Mtx viewWorld;
    PSMTXConcat(view, world, viewWorld);
    Mtx normal;
    // The inverse transpose keeps normals perpendicular to the surface under uneven scaling, which
    // the plain view-world matrix would not.
    PSMTXInvXpose(viewWorld, normal);
    for (int c = 0; c < 4; ++c)
        normal[0][c] = -normal[0][c];
    // A texture matrix takes three rows of matrix memory, hence the step of 3: n = 2 gives
    // GX_TEXMTX2.
    uint32_t id = GX_TEXMTX0 + 3 * n;
    GXLoadTexMtxImm(normal, id, GX_MTX3x4);
    GXLoadTexMtxImm(post, GX_PTTEXMTX1, GX_MTX3x4);
    GXSetTexCoordGen2(Coord(n), GX_TG_MTX3x4, GX_TG_NRM, id, GX_FALSE, GX_PTTEXMTX1);
}

// Binds the sources, builds the stages, then sets one coordinate generator per bound map. At most
// six material textures and the two for shadows are bound, which exactly fills the eight maps of
// GX.
bool SHADERMASTER::RenderMultilayerProgrammable(RENDEROBJECT* object, float opacity)
{
    RENDERER* renderer = g_renderer;
    bool lit = m_basics.m_lighting && HasNormal(renderer->GetVertexFormat());
    ShaderSetDefaultSwapTables();

    SHADERTEVPROGRAM program;
    SHADERMULTILAYERINPUTS in;
    in.m_diffuse = program.SetUpSource(m_textures[MLS_DIFFUSE]);
    in.m_environment = program.SetUpSource(m_textures[MLS_ENVIRONMENT]);
    // A mask has no effect without an environment, so it is not given a map.
    if (in.m_environment.m_used)
        in.m_environmentMask = program.SetUpSource(m_textures[MLS_ENVIRONMENTMASK]);
    in.m_lightMap = program.SetUpSource(m_textures[MLS_LIGHTMAP]);
    // The second diffuse map is mixed by the light map's alpha, so it is bound only when the light
    // map is in use.
    if (in.m_lightMap.m_used)
        in.m_diffuse2 = program.SetUpSource(m_textures[MLS_DIFFUSE2]);
    in.m_emissive = program.SetUpSource(m_textures[MLS_EMISSIVE]);
    renderer->CountMaterialSetUp();

    bool vertexColors = HasDiffuseColor(renderer->GetVertexFormat());
    bool plain = false;
    GXColor material = DrawMaterialColor(opacity, plain);
    ShaderBuildMultilayerStages(program, in, vertexColors, plain, material, m_emissiveBlack,
                                UnpackRGBA(m_gxEmissiveColor));
    unsigned int rampCoord = 0;
    bool shadows = AddShadowStages(program, rampCoord);

    auto textured = [](const SHADERLAYERINPUT& input) { return input.m_used && !input.m_plainColor; };
    MATRIX4 diffuseMatrix;
    bool hasDiffuseMatrix = MultilayerDiffuseUVMatrix(diffuseMatrix);
    // Both diffuse maps take the diffuse UV matrix when there is one.
    auto applyDiffuseCoordinates = [&](const SHADERLAYERINPUT& input)
    {
        if (!textured(input))
            return;
        unsigned int n = input.m_map;
        MATRIX4 matrix = diffuseMatrix;
        if (hasDiffuseMatrix)
            renderer->ApplyTextureTransformations(matrix, n, GX_MTX2x4, GX_TG_TEX0, Coord(n));
        else
            renderer->ApplyTextureTransformationsAsUnit(GX_MTX2x4, GX_TG_TEX0, Coord(n));
    };
    applyDiffuseCoordinates(in.m_diffuse);
    // The light map reads the second UV set; the diffuse, mask and emissive maps share the first.
    if (textured(in.m_lightMap))
        renderer->ApplyTextureTransformationsAsUnit(GX_MTX2x4, GX_TG_TEX1, Coord(in.m_lightMap.m_map));
    applyDiffuseCoordinates(in.m_diffuse2);
    if (textured(in.m_environmentMask))
        renderer->ApplyTextureTransformationsAsUnit(GX_MTX2x4, GX_TG_TEX0, Coord(in.m_environmentMask.m_map));
    if (textured(in.m_environment))
        ApplyEnvironmentCoordinates(in.m_environment.m_map);
    if (textured(in.m_emissive))
    {
        unsigned int n = in.m_emissive.m_map;
        if (GetMultilayerEmmisiveFlipbook())
        {
            MATRIX4 matrix =
                _GetUVFlipBook3D(GameTime(), GetMultilayerEmissiveFlipTime(), GetMultilayerEmissiveFlipX(),
                                 GetMultilayerEmissiveFlipY(), VECTOR2(1.0f, 1.0f));
            renderer->ApplyTextureTransformations(matrix, n, GX_MTX2x4, GX_TG_TEX0, Coord(n));
        }
        else
            renderer->ApplyTextureTransformationsAsUnit(GX_MTX2x4, GX_TG_TEX0, Coord(n));
    }
    if (shadows)
        ApplyShadowCoordinates(rampCoord);

    // Counts the shadow coordinates too, since AddShadowStages has already moved m_nextMap past
    // them.
    GXSetNumTexGens(static_cast<uint8_t>(program.m_nextMap));
    GXSetNumChans(1);
    program.SendToGX();
    renderer->ApplyTransformationMatrix();
    DrawWithFogAndLights(object, material, lit, vertexColors);
    return true;
}

// Draws a flat silhouette with one stage and no textures or lights. The opacity is ignored, so
// faded objects cast the same shadow as solid ones.
bool SHADERMASTER::RenderForWiiShadowmap(RENDEROBJECT* object, float)
{
    RENDERER* renderer = g_renderer;
    ShaderSetDefaultSwapTables();
    // Set directly instead of through UseKonst, because the program is created only afterwards and
    // nothing else here needs a konst register.
    GXSetTevKColor(GX_KCOLOR0, GXColor{255, 255, 255, 255});
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetNumTexGens(0);
    GXSetNumChans(1);
    renderer->ApplyTransformationMatrix();
    SHADERTEVPROGRAM program;
    SHADERTEVSTAGE& stage = program.Add();
    // Replace mode outputs the second input alone, so the colour is the white konst and the raster
    // colour set as first input does not show.
    stage.m_mode = SLB_REPLACE;
    FirstInputs(stage, GX_CC_RASC, GX_CA_RASA);
    SecondInputs(stage, GX_CC_KONST, GX_CA_KONST);
    stage.m_channel = GX_COLOR0A0;
    program.SendToGX();
    renderer->DisableLights(true);
    object->RenderPass();
    return true;
}
