// The GX material set-up of shader masters: what a draw asks of the renderer (SHADERRENDERER), the TEV stage
// list that the Composite and MultiLayer plans fill and hand to GX in one go, and the texture sources.
#pragma once

#include <cstdint>

#include "foundation/matrix.h"
#include "gx/GX.h"
#include "materials/Shader.h"
#include "mtx/MTX.h"

class RENDEROBJECT;
class TEXTUREBASE;
class TEXTUREMASTER;

// The active directional light's shadow set-up, as the renderer gives it (GX 3x4 matrices).
struct SHADERSHADOWLIGHT
{
    Mtx m_rampTextureMatrix;
    Mtx m_projectionTextureMatrix;
    Mtx m_cameraView;
    // The shadow map's platform texture; null when the light has none.
    TEXTUREBASE* m_shadowMap = nullptr;
};

// What the material set-up uses of the renderer and of the object being drawn. The renderer sets
// g_shaderRenderer while it can draw; without one a shader draws nothing.
class SHADERRENDERER
{
public:
    virtual ~SHADERRENDERER() = default;

    // The pass being drawn.
    virtual int GetPassRenderFlag() = 0;
    virtual float GetPassDiffuseOpacity() = 0;
    virtual bool RenderingShadowMaps() = 0;
    // The vertex format of the buffer being drawn.
    virtual bool FormatHasNormal() = 0;
    virtual bool FormatHasDiffuseColor() = 0;
    virtual void CountMaterialSetUp() = 0;

    // Render states.
    virtual void PLATFORMSetFiltering(int stage, int filtering) = 0;
    virtual void PLATFORMSetAlphaTest(int reference) = 0;
    virtual void PLATFORMSetCulling(int culling) = 0;
    virtual void PLATFORMSetZTest(bool on) = 0;
    virtual void PLATFORMSetZWrite(bool on) = 0;
    virtual void EnableLights(bool on) = 0;
    // TGALPHABLENDING: Blend 2, Replace 3, Multiply 4, Add 5, WeightedAdd 6.
    virtual void PLATFORMSetAlphaBlending(int mode) = 0;
    // Binds the texture to texture map `map`; false when it cannot (not built yet, for example).
    virtual bool PLATFORMSetTexture(unsigned int map, TEXTUREMASTER* texture) = 0;

    // Transformations: a UV matrix on row vectors (translation in the third row) for the texture coordinate.
    virtual void ApplyTextureTransformations(MATRIX4& matrix, unsigned int index, GXTexMtxType type,
                                             GXTexGenSrc source, GXTexCoordID coordinate) = 0;
    virtual void ApplyTextureTransformationsAsUnit(GXTexMtxType type, GXTexGenSrc source,
                                                   GXTexCoordID coordinate) = 0;
    virtual void ApplyTransformationMatrix() = 0;
    // The view and world matrices of the object being drawn, GX 3x4.
    virtual void GetViewMatrix(Mtx out) = 0;
    virtual void GetWorldMatrix(Mtx out) = 0;

    // Lights and fog.
    virtual bool GetActiveDirectionalShadow(SHADERSHADOWLIGHT& out) = 0;
    virtual const GXTexObj* GetRampTexObj() = 0;
    virtual int SetUpLights(RENDEROBJECT* object, int remaining, int pass, bool shadowTest,
                            bool useVertexColor) = 0;
    virtual int GetAffectingLights(RENDEROBJECT* object) = 0;
    virtual void DisableLights(bool useVertexColor) = 0;
    virtual bool IsFogEnabled() = 0;
    virtual void EnableFog(bool on) = 0;
    virtual void OverrideFogColor(const GXColor* color) = 0;
    virtual void SetCurrentMaterialColor(GXColor color) = 0;
    virtual void SetCurrentAmbientColor(GXColor color) = 0;

    // The object.
    virtual void RenderPass(RENDEROBJECT* object) = 0;
    virtual bool HasWiiShadowBuffer(RENDEROBJECT* object) = 0;
};

extern SHADERRENDERER* g_shaderRenderer;

// The colour of shadowed surfaces.
extern const GXColor g_ShadowColor;

constexpr int SHADER_MAX_TEV_STAGES = 16;

// One TEV stage of a set-up.
struct SHADERTEVSTAGE
{
    GXTevColorArg m_colorIn[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO};
    GXTevAlphaArg m_alphaIn[2] = {GX_CA_ZERO, GX_CA_ZERO};
    GXTevColorArg m_colorBlend = GX_CC_ZERO;
    GXTevAlphaArg m_alphaBlend = GX_CA_ZERO;
    GXTexCoordID m_coord = GX_TEXCOORD_NULL;
    uint32_t m_map = GX_TEXMAP_NULL;
    GXChannelID m_channel = GX_COLOR_NULL;
    int m_mode = SLB_MULTIPLY;
    GXTevOp m_compareOp = GX_TEV_ADD;
    GXTevRegID m_out = GX_TEVPREV;
    GXTevSwapSel m_rasSwap = GX_TEV_SWAP0;
    GXTevSwapSel m_texSwap = GX_TEV_SWAP0;
};

// One texture source of a set-up.
struct SHADERLAYERINPUT
{
    bool m_used = false;
    bool m_plainColor = false;
    unsigned int m_map = 0;
    GXColor m_color = {0, 0, 0, 255};
};

// The stage list of one draw, the constant-colour registers and texture maps taken so far.
struct SHADERTEVPROGRAM
{
    SHADERTEVSTAGE m_stages[SHADER_MAX_TEV_STAGES];
    int m_count = 0;
    int m_nextKonst = 0;
    unsigned int m_nextMap = 0;
    int m_texGens = 0;

    // A new stage with the defaults, or the last one when the list is full (logged).
    SHADERTEVSTAGE& Add();
    int Index(const SHADERTEVSTAGE& stage) const { return static_cast<int>(&stage - m_stages); }
    // The stage reads `color` as its constant: the next constant register is loaded and selected.
    void UseKonst(SHADERTEVSTAGE& stage, GXColor color);
    // Second inputs from a used source: the texture (coordinate and map n) or register 2 loaded with the
    // plain colour at once.
    static void UseInput(SHADERTEVSTAGE& stage, const SHADERLAYERINPUT& input);
    // Sets up a source from a texture slot, taking the next map for a bound texture.
    SHADERLAYERINPUT SetUpSource(TEXTUREMASTER* texture);
    // Hands the list to GX: stage count, per stage the constant alpha, inputs, operations, swap and order.
    void SendToGX() const;
};

// Loads the four swap tables of the layer set-ups: RGBA, RRRA, GGGA, BBBA.
void ShaderSetDefaultSwapTables();

// The Composite plan (stages of both layers) for the sources and material of a draw.
void ShaderBuildCompositeStages(SHADERTEVPROGRAM& program, int layers, const int layerBlend[2],
                                const SHADERLAYERINPUT layerInput[2], bool materialPlain, GXColor material);

// The sources of a MultiLayer draw and its plan.
struct SHADERMULTILAYERINPUTS
{
    SHADERLAYERINPUT m_diffuse;
    SHADERLAYERINPUT m_environment;
    SHADERLAYERINPUT m_environmentMask;
    SHADERLAYERINPUT m_lightMap;
    SHADERLAYERINPUT m_diffuse2;
    SHADERLAYERINPUT m_emissive;
};
void ShaderBuildMultilayerStages(SHADERTEVPROGRAM& program, const SHADERMULTILAYERINPUTS& inputs,
                                 bool vertexColors, bool materialPlain, GXColor material, bool emissiveBlack,
                                 GXColor emissive);

// The four shadow-receiving stages and their swap tables; `ramp` and `shadowMap` are used sources.
void ShaderBuildShadowStages(SHADERTEVPROGRAM& program, const SHADERLAYERINPUT& ramp,
                             const SHADERLAYERINPUT& shadowMap);
