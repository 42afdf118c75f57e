// Shaders: SHADERMASTER, the material of every drawable (type code "SHDR"), and its manager SHADERMANAGER.
//
// A master holds a render-state block, per-layer texture options and a SHADERTYPE whose parameter group (only
// the current type's group exists, made on first use) holds the type's parameters. While referenced it holds
// its textures; its GX set-up (ShaderWII.cpp) programs the texture-environment stages of a draw.
#pragma once

#include <cstdint>

#include "foundation/BoostPoolManager.h"
#include "foundation/matrix.h"
#include "gx/GX.h"
// SHADERCULLING, SHADERFILTERING and the word table SHADERBLENDSTRINGS are shared with the renderer.
#include "render/Renderer.h"
#include "resources/BgLoader.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"

// The declarations below use these types as pointers or references, so a forward declaration is
// enough. Code that calls into them has to include their own headers.
class RENDEROBJECT;
class TEXTUREMASTER;
struct SHADERTEVPROGRAM;

// The value decides which parameter group a master may own, so it is the tag for the untyped group
// pointer in SHADERMASTER_MutexByType. Composite is zero and is also the type a new master starts
// with.
enum SHADERTYPE
{
    ST_COMPOSITE = 0,
    ST_MULTILAYER,
    ST_SPECIAL,
    ST_HIGHLEVEL
};

// How a finished draw is combined with what is behind it, used by the render-state block and by
// the special group. Don't mix it with SHADERLAYERBLEND: the fields are plain ints, so the
// compiler won't object, yet 0 is SB_BLEND here and SLB_ADD there, and 3 is SB_ADD here and
// SLB_REPLACE there.
enum SHADERBLEND
{
    SB_BLEND = 0,
    SB_REPLACE,
    SB_MULTIPLY,
    SB_ADD,
    SB_WEIGHTEDADD
};

// How one layer combines inside a shader, as opposed to the blend of the whole draw. A composite
// layer starts at SLB_MULTIPLY (1) and a multilayer light map at SLB_MULTIPLY2X (2).
enum SHADERLAYERBLEND
{
    SLB_ADD = 0,
    SLB_MULTIPLY,
    SLB_MULTIPLY2X,
    SLB_REPLACE,
    SLB_DOT3,
    SLB_BLEND,
    SLB_COMPARE
};

enum SHADERLAYERSOURCE
{
    SLS_TEXTURE = 0,
    SLS_DIFFUSE
};

// Shared by composite layers, the multilayer diffuse and environment textures and the special
// type's first UV set, so a new value becomes reachable from each of them. It must also get a word
// in SHADERLAYERUVEFFECTSTRINGS to be usable by name.
enum SHADERLAYERUVEFFECT
{
    SLUV_NONE = 0,
    SLUV_REFLECTION,
    SLUV_POSITION,
    SLUV_NORMAL,
    SLUV_SPHERE,
    SLUV_SPHEREVIEW,
    SLUV_FLIPBOOK,
    SLUV_FLIPBOOKMANUAL
};

enum SHADERLAYERUVADRRESING
{
    SLA_WRAP = 0,
    SLA_MIRROR,
    SLA_CLAMP,
    SLA_BORDERCOLOR
};

// Belongs to the multilayer type alone: it says what the alpha channel of the albedo texture is
// used for, since one channel can serve one purpose at a time.
enum SHADERALBEDOALPHAUSE
{
    SAAU_ALPHABLEND = 0,
    SAAU_ENVIROMENTMASK,
    SAAU_CAMERALIGHTMASK,
    SAAU_TRANSLUCENCY
};

// The attribute list further down ties each enumeration attribute to its word table. The arrays
// are declared without a size, so sizeof can't be applied to them through this header. When an
// enumeration here changes, its table has to change with it.
extern const CMDENUMWORD SHADERTYPESTRINGS[];
extern const CMDENUMWORD SHADERCULLINGSTRINGS[];
extern const CMDENUMWORD SHADERFILTERINGSTRINGS[];
extern const CMDENUMWORD SHADERLAYERBLENDSTRINGS[];
extern const CMDENUMWORD SHADERLAYERSOURCESTRINGS[];
extern const CMDENUMWORD SHADERLAYERUVEFFECTSTRINGS[];
extern const CMDENUMWORD SHADERLAYERUVADRRESINGSTRINGS[];
extern const CMDENUMWORD SHADERALBEDOALPHAUSESTRINGS[];

// Composite layers, and the most records of the special and high-level arrays.
constexpr int SHADER_COMPOSITE_LAYERS = 2;
// The array rows of the attribute list spell their counts as the literals 10 and 2 instead of
// using these constants. Changing a constant therefore means changing the matching rows too, or
// the attribute table and the storage would disagree about the valid indexes.
constexpr unsigned int SHADER_MAX_ARRAY = 10;
// Texture slots of a built shader.
constexpr int SHADER_TEXTURE_SLOTS = 10;

namespace Att
{
// The state that every shader has whatever its type. The master holds it by value, so a type
// change leaves it alone. Enumeration values are stored as int, and the defaults are those of a
// lit, fogged, depth-tested white material.
struct SHADERMASTER_Basics
{
    int m_culling = SC_NONE;
    int m_gridRows = 1;
    int m_gridCols = 1;
    int m_renderPassesFlags = 1;
    int m_noRenderPassesFlags = 0;
    int m_filtering = SF_TRILINEAL;
    int m_alphaTest = 1;
    int m_blend = SB_BLEND;
    // The material's alpha is kept apart from the RGB diffuse colour, with 255 as fully opaque. A
    // draw scales it by the object's opacity, so 255 at an opacity of 0.5 comes out at about half.
    int m_diffuseAlpha = 255;
    float m_specularPowerValue = 0.0f;
    float m_bloomFactor = 0.0f;
    // One-bit fields keep just the lowest bit of what is assigned: storing 2 gives 0, not 1. Pass
    // a bool or an explicit 0 or 1. A bit-field also has no address, so code that needs a pointer
    // to a value can't refer to it directly.
    uint32_t m_lighting : 1 = 1;
    uint32_t m_renderLines : 1 = 0;
    uint32_t m_zWrite : 1 = 1;
    uint32_t m_zTest : 1 = 1;
    uint32_t m_shadowTest : 1 = 0;
    uint32_t m_fog : 1 = 1;
    RGBCOLOR m_diffuseColor = RGBCOLOR::WHITE;
    RGBCOLOR m_ambientColor = RGBCOLOR::WHITE;
    RGBCOLOR m_specularColor = RGBCOLOR::BLACK;
    RGBCOLOR m_emissiveColor = RGBCOLOR::BLACK;
};

// The texture options of one composite layer.
struct SHADERMASTER_DEPRECATED_array1
{
    // These options live in the master itself and not in the composite group, so they outlast a
    // change of type that discards the group.
    int m_uvAddress = SLA_WRAP;
    CONSTANTSTRING<char> m_opacityName;
    CONSTANTSTRING<char> m_renderToTexture;
    int m_diffuseWidth = 0;
    int m_diffuseHeight = 0;
    int m_mipmaps = 4;
    uint32_t m_allowResize : 1 = 1;
    uint32_t m_allowCompress : 1 = 1;
    RGBCOLOR m_diffuseColor = RGBCOLOR::BLACK;
};

// The multilayer counterpart of the per-layer options. There is one set for the whole shader,
// because the multilayer type names its textures one by one instead of indexing layers.
struct SHADERMASTER_Multilayer_TextureOptions
{
    CONSTANTSTRING<char> m_diffuseOpacity;
    CONSTANTSTRING<char> m_lightMapAlpha;
    int m_mipmaps = 4;
    uint32_t m_allowResize : 1 = 1;
    uint32_t m_allowCompress : 1 = 1;
};

// One record of the special (array2) and high-level (array3) texture-option arrays.
struct SHADERMASTER_TextureOptionRecord
{
    CONSTANTSTRING<char> m_opacityName;
    CONSTANTSTRING<char> m_renderToTexture;
    int m_mipMaps = 4;
    uint32_t m_allowCompress : 1 = 1;
    uint32_t m_allowResize : 1 = 1;
};
// A type of its own with no added data, so that this array has a pool pointer separate from
// array3's. The base has no virtual destructor: delete such an array through this type, not
// through the shared base.
struct SHADERMASTER_DEPRECATED_array2 : SHADERMASTER_TextureOptionRecord
{
    static KORVANPOOL* myPool;
};
struct SHADERMASTER_DEPRECATED_array3 : SHADERMASTER_TextureOptionRecord
{
    static KORVANPOOL* myPool;
};

// The defaults leave the texture coordinates unchanged: scale 1, no speed, no offset, no UV effect
// and channel 0. A layer whose attributes were never set thus draws its texture as it is.
struct SHADERMASTER_Composite_array1
{
    VECTOR2 m_shifterScale{1.0f, 1.0f};
    VECTOR2 m_shifterSpeed{0.0f, 0.0f};
    VECTOR2 m_shifterBase{0.0f, 0.0f};
    int m_blend = SLB_MULTIPLY;
    int m_source = SLS_TEXTURE;
    int m_uvEffect = SLUV_NONE;
    int m_uvChannel = 0;
    // Flipbook settings: a duration and a grid. The default 1 by 1 grid has a single cell, the
    // whole texture, while a 4 by 2 grid has 8.
    float m_flipTime = 1.0f;
    int m_flipX = 1;
    int m_flipY = 1;
    CONSTANTSTRING<char> m_diffuseName;
    static KORVANPOOL* myPool;
};

// Storage for both layers is always present, whatever m_layerCount says. The count starts at 1, so
// the second layer can hold values without being counted.
struct SHADERMASTER_Composite
{
    SHADERMASTER_Composite_array1 m_layers[SHADER_COMPOSITE_LAYERS];
    int m_layerCount = 1;
    static KORVANPOOL* myPool;
};

// Each texture role has its own named field, with its own UV settings where it needs them. Two
// defaults aren't neutral: the environment texture starts with reflection coordinates and the
// light map with the doubling multiply. Resizing, compression and mipmap options are kept
// separately in SHADERMASTER_Multilayer_TextureOptions.
struct SHADERMASTER_Multilayer
{
    VECTOR2 m_uvScale{1.0f, 1.0f};
    VECTOR2 m_uvSpeed{0.0f, 0.0f};
    VECTOR2 m_uvOffset{0.0f, 0.0f};
    VECTOR2 m_envUVScale{1.0f, 1.0f};
    VECTOR2 m_envUVSpeed{0.0f, 0.0f};
    CONSTANTSTRING<char> m_diffuse;
    CONSTANTSTRING<char> m_diffuse2;
    int m_albedoAlphaUse = SAAU_ALPHABLEND;
    int m_uvEffect = SLUV_NONE;
    float m_uvFlipTime = 1.0f;
    CONSTANTSTRING<char> m_envTexture;
    CONSTANTSTRING<char> m_envTextureMask;
    int m_envUVEffect = SLUV_REFLECTION;
    CONSTANTSTRING<char> m_lightMapTexture;
    int m_lightMapOperation = SLB_MULTIPLY2X;
    CONSTANTSTRING<char> m_normalTexture;
    float m_parallaxScale = 0.0f;
    CONSTANTSTRING<char> m_specularMap;
    CONSTANTSTRING<char> m_emissiveMap;
    float m_emissiveFlipTime = 1.0f;
    int m_emissiveFlipX = 1;
    int m_emissiveFlipY = 1;
    // The emissive map turns its flipbook on with this bit and has its own duration and grid,
    // independent of m_uvEffect, which concerns the diffuse texture.
    uint32_t m_emissiveFlipbook : 1 = 0;
    static KORVANPOOL* myPool;
};

// One name of the special (Special_array1) and high-level (HighLevel_array1) diffuse-name arrays.
struct SHADERMASTER_Special_array1
{
    CONSTANTSTRING<char> m_name;
    static KORVANPOOL* myPool;
};
struct SHADERMASTER_HighLevel_array1
{
    CONSTANTSTRING<char> m_name;
    static KORVANPOOL* myPool;
};

// Parameters for a shader given as a vertex and pixel shader pair. The numbered attributes count
// from 1 while the arrays count from 0, so SpecialVector1 to SpecialVector6 correspond to
// m_vectors[0] to m_vectors[5], and SpecialColor1 to SpecialColor3 to m_colors[0] to m_colors[2].
struct SHADERMASTER_Special
{
    VECTOR4 m_vectors[6] = {};
    VECTOR2 m_uv0Scale{1.0f, 1.0f};
    VECTOR2 m_uv0Speed{0.0f, 0.0f};
    VECTOR2 m_uv0Offset{0.0f, 0.0f};
    CONSTANTSTRING<char> m_vertexShader;
    CONSTANTSTRING<char> m_pixelShader;
    int m_blend = SB_REPLACE;
    int m_uv0Effect = SLUV_NONE;
    float m_uv0FlipTime = 1.0f;
    // The count and the pointer describe one array and must change together: zero goes with null,
    // which is the starting state. The attribute list allows indexes 0 to 9.
    unsigned int m_diffuseNameCount = 0;
    SHADERMASTER_Special_array1* m_diffuseNames = nullptr;
    RGBCOLOR m_colors[3] = {RGBCOLOR::WHITE, RGBCOLOR::WHITE, RGBCOLOR::WHITE};
    ~SHADERMASTER_Special();
    static KORVANPOOL* myPool;
};

// Like the special group, but the shader is named by one effect name in place of a vertex and
// pixel pair, and there is no blend or UV set of its own. The vectors and colours are numbered in
// the same way, from 1 in the attributes and from 0 here.
struct SHADERMASTER_HighLevel
{
    VECTOR4 m_vectors[6] = {};
    CONSTANTSTRING<char> m_fxShader;
    unsigned int m_diffuseNameCount = 0;
    SHADERMASTER_HighLevel_array1* m_diffuseNames = nullptr;
    RGBCOLOR m_colors[3] = {RGBCOLOR::WHITE, RGBCOLOR::WHITE, RGBCOLOR::WHITE};
    ~SHADERMASTER_HighLevel();
    static KORVANPOOL* myPool;
};

// The current type and the one group that type owns (none until first use).
class SHADERMASTER_MutexByType
{
public:
    // A fresh record is of composite type with no group, so a master that never touches its type
    // parameters costs no group allocation.
    SHADERMASTER_MutexByType() = default;
    // Copying is deleted because the record owns its group through a raw pointer: two copies would
    // both free the same group in their destructors. To copy a shader, go through the attribute
    // setters, as DoCloneAttributes does.
    SHADERMASTER_MutexByType(const SHADERMASTER_MutexByType&) = delete;
    SHADERMASTER_MutexByType& operator=(const SHADERMASTER_MutexByType&) = delete;
    ~SHADERMASTER_MutexByType() { FreeGroup(); }

    int GetType() const { return m_type; }
    // A new type discards the group and makes the new type's; the current type keeps it.
    void SetType(int type);
    // Makes the current type's group when none exists (nothing for a type outside the four).
    void AllocGroup();
    // Must run while m_type still names the type the group was made for, since the void pointer
    // carries no type and the right destructor has to be chosen from m_type. A type change
    // therefore has to free first and store the new type afterwards.
    void FreeGroup();
    // Looks without making anything, unlike the master's own group accessors, which create the
    // group on demand.
    bool HasGroup() const { return m_group != nullptr; }

    // The group as that type's, null when the current type is another one or no group exists.
    SHADERMASTER_Composite* GetComposite() const;
    // A null result has two possible causes, another current type or a group not made yet; GetType
    // and HasGroup tell them apart. For example, with ST_MULTILAYER and a group present this
    // returns the group, while GetComposite returns null.
    SHADERMASTER_Multilayer* GetMultilayer() const;
    SHADERMASTER_Special* GetSpecial() const;
    SHADERMASTER_HighLevel* GetHighLevel() const;

private:
    int m_type = ST_COMPOSITE;
    // Invariant: when not null, this points to a group of exactly the type in m_type. The typed
    // getters depend on it when they cast.
    void* m_group = nullptr;
};
} // namespace Att

// The attribute rows of SHADERMASTER, in table order: X(value type, name) for a single value, E(word table,
// name) for an enumeration, A(value type, count, name) for an array, EA(word table, count, name) for an array
// of an enumeration.
#define KORVAN_SHADERMASTER_ATTRIBUTES(X, E, A, EA)                                                          \
    X(ATTTYPE_BOOL, Lighting)                                                                                \
    E(SHADERCULLINGSTRINGS, Culling)                                                                         \
    X(ATTTYPE_BOOL, RenderLines)                                                                             \
    X(ATTTYPE_INT, GridRows)                                                                                 \
    X(ATTTYPE_INT, GridCols)                                                                                 \
    X(ATTTYPE_INT, RenderPassesFlags)                                                                        \
    X(ATTTYPE_INT, NoRenderPassesFlags)                                                                      \
    E(SHADERFILTERINGSTRINGS, Filtering)                                                                     \
    X(ATTTYPE_BOOL, ZWrite)                                                                                  \
    X(ATTTYPE_BOOL, ZTest)                                                                                   \
    X(ATTTYPE_BOOL, ShadowTest)                                                                              \
    X(ATTTYPE_INT, AlphaTest)                                                                                \
    X(ATTTYPE_BOOL, Fog)                                                                                     \
    E(SHADERBLENDSTRINGS, Blend)                                                                             \
    X(ATTTYPE_RGB, DiffuseColor)                                                                             \
    X(ATTTYPE_INT, DiffuseAlpha)                                                                             \
    X(ATTTYPE_RGB, AmbientColor)                                                                             \
    X(ATTTYPE_RGB, SpecularColor)                                                                            \
    X(ATTTYPE_RGB, EmissiveColor)                                                                            \
    X(ATTTYPE_FLOAT, SpecularPowerValue)                                                                     \
    X(ATTTYPE_FLOAT, BloomFactor)                                                                            \
    E(SHADERTYPESTRINGS, Type)                                                                               \
    X(ATTTYPE_INT, Layers)                                                                                   \
    EA(SHADERLAYERBLENDSTRINGS, 2, LayersBlend)                                                              \
    EA(SHADERLAYERSOURCESTRINGS, 2, LayersSource)                                                            \
    EA(SHADERLAYERUVEFFECTSTRINGS, 2, LayersUVEffect)                                                        \
    A(ATTTYPE_INT, 2, LayersUVChannel)                                                                       \
    A(ATTTYPE_V2, 2, ShifterScale)                                                                           \
    A(ATTTYPE_V2, 2, ShifterSpeed)                                                                           \
    A(ATTTYPE_V2, 2, ShifterBase)                                                                            \
    A(ATTTYPE_FLOAT, 2, FlipTime)                                                                            \
    A(ATTTYPE_INT, 2, FlipX)                                                                                 \
    A(ATTTYPE_INT, 2, FlipY)                                                                                 \
    A(ATTTYPE_STRING, 2, LayersDiffuseName)                                                                  \
    X(ATTTYPE_STRING, MultilayerDiffuse)                                                                     \
    X(ATTTYPE_STRING, MultilayerDiffuse2)                                                                    \
    E(SHADERALBEDOALPHAUSESTRINGS, MultilayerAlbedoAlphaUse)                                                 \
    E(SHADERLAYERUVEFFECTSTRINGS, MultilayerUVEffect)                                                        \
    X(ATTTYPE_V2, MultilayerUVScale)                                                                         \
    X(ATTTYPE_V2, MultilayerUVSpeed)                                                                         \
    X(ATTTYPE_V2, MultilayerUVOffset)                                                                        \
    X(ATTTYPE_FLOAT, MultilayerUVFlipTime)                                                                   \
    X(ATTTYPE_STRING, MultilayerEnvTexture)                                                                  \
    X(ATTTYPE_STRING, MultilayerEnvTextureMask)                                                              \
    E(SHADERLAYERUVEFFECTSTRINGS, MultilayerEnvUVEffect)                                                     \
    X(ATTTYPE_V2, MultilayerEnvUVScale)                                                                      \
    X(ATTTYPE_V2, MultilayerEnvUVSpeed)                                                                      \
    X(ATTTYPE_STRING, MultilayerLightMapTexture)                                                             \
    E(SHADERLAYERBLENDSTRINGS, MultilayerLightMapOperation)                                                  \
    X(ATTTYPE_STRING, MultilayerNormalTexture)                                                               \
    X(ATTTYPE_FLOAT, MultilayerParallaxScale)                                                                \
    X(ATTTYPE_STRING, MultilayerSpecularMap)                                                                 \
    X(ATTTYPE_STRING, MultilayerEmissiveMap)                                                                 \
    X(ATTTYPE_BOOL, MultilayerEmmisiveFlipbook)                                                              \
    X(ATTTYPE_FLOAT, MultilayerEmissiveFlipTime)                                                             \
    X(ATTTYPE_INT, MultilayerEmissiveFlipX)                                                                  \
    X(ATTTYPE_INT, MultilayerEmissiveFlipY)                                                                  \
    X(ATTTYPE_STRING, VertexShader)                                                                          \
    X(ATTTYPE_STRING, PixelShader)                                                                           \
    A(ATTTYPE_STRING, 10, SpecialDiffuseName)                                                                \
    E(SHADERBLENDSTRINGS, SpecialBlend)                                                                      \
    X(ATTTYPE_RGB, SpecialColor1)                                                                            \
    X(ATTTYPE_RGB, SpecialColor2)                                                                            \
    X(ATTTYPE_RGB, SpecialColor3)                                                                            \
    X(ATTTYPE_V4, SpecialVector1)                                                                            \
    X(ATTTYPE_V4, SpecialVector2)                                                                            \
    X(ATTTYPE_V4, SpecialVector3)                                                                            \
    X(ATTTYPE_V4, SpecialVector4)                                                                            \
    X(ATTTYPE_V4, SpecialVector5)                                                                            \
    X(ATTTYPE_V4, SpecialVector6)                                                                            \
    E(SHADERLAYERUVEFFECTSTRINGS, SpecialUV0Effect)                                                          \
    X(ATTTYPE_V2, SpecialUV0Scale)                                                                           \
    X(ATTTYPE_V2, SpecialUV0Speed)                                                                           \
    X(ATTTYPE_V2, SpecialUV0Offset)                                                                          \
    X(ATTTYPE_FLOAT, SpecialUV0FlipTime)                                                                     \
    X(ATTTYPE_STRING, FXSHADER)                                                                              \
    A(ATTTYPE_STRING, 10, HLDiffuseName)                                                                     \
    X(ATTTYPE_RGB, HLColor1)                                                                                 \
    X(ATTTYPE_RGB, HLColor2)                                                                                 \
    X(ATTTYPE_RGB, HLColor3)                                                                                 \
    X(ATTTYPE_V4, HLVector1)                                                                                 \
    X(ATTTYPE_V4, HLVector2)                                                                                 \
    X(ATTTYPE_V4, HLVector3)                                                                                 \
    X(ATTTYPE_V4, HLVector4)                                                                                 \
    X(ATTTYPE_V4, HLVector5)                                                                                 \
    X(ATTTYPE_V4, HLVector6)                                                                                 \
    EA(SHADERLAYERUVADRRESINGSTRINGS, 2, LayersUVAddress)                                                    \
    A(ATTTYPE_STRING, 2, LayersOpacityName)                                                                  \
    A(ATTTYPE_STRING, 2, LayersRenderToTexture)                                                              \
    A(ATTTYPE_RGB, 2, LayersDiffuseColor)                                                                    \
    A(ATTTYPE_INT, 2, LayersDiffuseWidth)                                                                    \
    A(ATTTYPE_INT, 2, LayersDiffuseHeight)                                                                   \
    A(ATTTYPE_BOOL, 2, AllowResize)                                                                          \
    A(ATTTYPE_BOOL, 2, AllowCompress)                                                                        \
    A(ATTTYPE_INT, 2, LayersMipmaps)                                                                         \
    X(ATTTYPE_STRING, MultilayerDiffuseOpacity)                                                              \
    X(ATTTYPE_STRING, MultilayerLightMapAlpha)                                                               \
    X(ATTTYPE_BOOL, MultilayerAllowResize)                                                                   \
    X(ATTTYPE_BOOL, MultilayerAllowCompress)                                                                 \
    X(ATTTYPE_INT, MultilayerMipmaps)                                                                        \
    A(ATTTYPE_STRING, 10, SpecialOpacityName)                                                                \
    A(ATTTYPE_STRING, 10, SpecialRenderToTexture)                                                            \
    A(ATTTYPE_INT, 10, SpecialMipMaps)                                                                       \
    A(ATTTYPE_BOOL, 10, SpecialAllowCompress)                                                                \
    A(ATTTYPE_BOOL, 10, SpecialAllowResize)                                                                  \
    A(ATTTYPE_STRING, 10, HLOpacityName)                                                                     \
    A(ATTTYPE_STRING, 10, HLRenderToTexture)                                                                 \
    A(ATTTYPE_INT, 10, HLMipMaps)                                                                            \
    A(ATTTYPE_BOOL, 10, HLAllowCompress)                                                                     \
    A(ATTTYPE_BOOL, 10, HLAllowResize)

// One attribute row becomes a getter and setter pair: X(ATTTYPE_INT, GridRows) declares
// GetGridRows() const and a virtual SetGridRows(value). Only the setter is virtual, so a derived
// class can react to a change but can't alter what the getter returns.
#define KORVAN_SHADER_DECLARE_SINGLE(TYPE, NAME)                                                             \
    ATTVALUE<TYPE>::Get Get##NAME() const;                                                                   \
    virtual void Set##NAME(ATTVALUE<TYPE>::Set value);
// The word table is dropped here because a declaration needs just the value type. It stays in the
// row for other expansions of the same list.
#define KORVAN_SHADER_DECLARE_ENUM(WORDS, NAME) KORVAN_SHADER_DECLARE_SINGLE(ATTTYPE_ENUM, NAME)
// COUNT is dropped as well, so the signature carries no bound and the index has to be checked when
// the accessor runs. A(ATTTYPE_INT, 2, FlipX) becomes GetFlipX(index) and SetFlipX(index, value),
// with 0 and 1 as the valid indexes.
#define KORVAN_SHADER_DECLARE_ARRAY(TYPE, COUNT, NAME)                                                       \
    ATTVALUE<TYPE>::Get Get##NAME(unsigned long index) const;                                                \
    virtual void Set##NAME(unsigned long index, ATTVALUE<TYPE>::Set value);
#define KORVAN_SHADER_DECLARE_ENUMARRAY(WORDS, COUNT, NAME)                                                  \
    KORVAN_SHADER_DECLARE_ARRAY(ATTTYPE_ENUM, COUNT, NAME)

// Attributes are stored in three places: m_basics for state common to every type, the option
// members for texture loading, and m_mutexByType for the parameters of the current type. The first
// two survive a type change and the third doesn't. References drive the textures' lifetime, and
// Render uses the result for a draw.
class SHADERMASTER : public RESOURCEMASTER, public BGLOADERMASTER
{
    KORVAN_CMD_DECLARE(SHADERMASTER, RESOURCEMASTER)

public:
    SHADERMASTER(RESOURCEMANAGER* manager, const char* name);
    // Frees the group, the arrays and their names; textures still built are not released.
    ~SHADERMASTER() override;

    // Attribute accessors. Getters of group fields make the current type's group when none exists (the group
    // pointer is mutable for that); a field of another type's group reads its default and ignores writes.
    KORVAN_SHADERMASTER_ATTRIBUTES(KORVAN_SHADER_DECLARE_SINGLE, KORVAN_SHADER_DECLARE_ENUM,
                                   KORVAN_SHADER_DECLARE_ARRAY, KORVAN_SHADER_DECLARE_ENUMARRAY)

    // Life cycle: the first reference builds the textures, the last releases them.
    void AcquireRef();
    // Match each AcquireRef with one call. With two holders the count goes 2, 1, 0, and just the
    // last step releases the textures. Since the destructor doesn't release them, the count should
    // reach zero before the master is destroyed.
    void ReleaseRef();
    void BuildShader();
    void DestroyShader();
    int GetRefCount() const { return m_refCount; }

    // Copies every attribute of another shader master through this master's setters.
    bool DoCloneAttributes(CMDBASE* source) override;
    // Adds "data\art\" and each image name the shader draws with.
    void FindObjectDependencies(int depth, std::map<CMDBASE*, ENTITYDATA*>* objects,
                                std::set<std::string>* files) override;
    int GetObjectVersion() override { return 2; }

    // Nothing needs advancing per step: the texture animation is worked out from the times passed
    // to the matrix functions.
    void Step() override {}
    BGLOADINGITEM* GetBgLoadingItem() override { return GetPendingItem(); }
    // The shader has no loading work of its own, so being reached by the background loader is
    // enough to make it ready. Masters that took it as a dependency through HoldShader wait for
    // this.
    void LoadInBackground() override { MarkReady(); }
    const char* GetBgLoadingName() override { return GetName().S(); }
    virtual void OnDump();
    // An empty hook: a derived master can override it, and calling it on a plain shader has no
    // effect.
    virtual void _BuildMaterial() {}
    virtual bool IsSolid() { return m_solid; }
    // A shader has no size of its own, so width and height are 0 here; callers shouldn't divide by
    // them.
    virtual int GetWidth() { return 0; }
    virtual int GetHeight() { return 0; }
    // This overload does nothing, while the one below takes callback arguments and returns a
    // result. A derived class that overrides one of them hides the other by name unless it adds a
    // using declaration.
    virtual void ReloadTextures() {}
    virtual SRESULT ReloadTextures(const CALLBACKARGUMENT& arguments);
    // Sets the GX material of the object's draw and calls its RenderPass back (ShaderWII.cpp).
    virtual bool Render(RENDEROBJECT* object, float opacity);

    // The GX set-up of a draw (ShaderWII.cpp).
    bool PLATFORMRender(RENDEROBJECT* object, float opacity);
    bool _PFSetRenderStates();
    // The composite and multilayer types each have their own draw routine, matched by their own
    // texture builder below, so a change to how a type uses its texture slots has to be made in
    // both.
    bool RenderCompositeProgrammable(RENDEROBJECT* object, float opacity);
    bool RenderMultilayerProgrammable(RENDEROBJECT* object, float opacity);
    bool RenderForWiiShadowmap(RENDEROBJECT* object, float opacity);
    MATRIX4 _GetShadowMapRampTransform();
    MATRIX4 _GetShadowMapProjectionTransform();

    // Textures of the shader's type (ShaderWII.cpp).
    void PLATFORMBuildTextures();
    void _BuildCompositeTextures();
    void _BuildMultilayerTextures();
    void PLATFORMReleaseTextures();
    bool TexturesBuilt() const { return m_texturesBuilt; }
    // The slot isn't range-checked: it must be 0 to SHADER_TEXTURE_SLOTS - 1, that is 0 to 9.
    // Slots start out null, so check the result before using it.
    TEXTUREMASTER* GetTextureSlot(int slot) const { return m_textures[slot]; }
    // Despite the parameter's name, the array has ten entries like the texture slots, not two like
    // the composite layers. The index isn't checked.
    int GetLayerTextureKind(int layer) const { return m_layerTextureKind[layer]; }

    // Colours: the GX copies (RGBA packed 0xRRGGBBAA) and the snapshot of the last build.
    uint32_t GetGXMaterialColor() const { return m_gxMaterialColor; }
    uint32_t GetGXAmbientColor() const { return m_gxAmbientColor; }
    uint32_t GetGXEmissiveColor() const { return m_gxEmissiveColor; }
    bool IsMaterialOpaqueWhite() const { return m_materialOpaqueWhite; }
    bool IsEmissiveBlack() const { return m_emissiveBlack; }
    void ResetSpecularColor();
    void ResetEmissiveColor();

    // UV animation.
    static MATRIX4 _GetUVTransform3D(const VECTOR2& base, const VECTOR2& scale, const VECTOR2& speed,
                                     float time);
    // Columns come before rows in these functions, while the grid attributes of the render-state
    // block list rows first. Both are ints, so a swap compiles and silently picks wrong cells: a
    // sheet 4 wide and 2 high has the same 8 frames as one 2 wide and 4 high, but in other places.
    static MATRIX4 _GetUVFlipBook3D(float time, float duration, int columns, int rows, const VECTOR2& scale);
    // Takes a frame the caller has already chosen, whereas the overload above works from a time
    // and a duration. Being static, these functions depend on their arguments and not on any
    // master's state.
    static MATRIX4 _GetUVFlipBook3D(int frame, int columns, int rows, const VECTOR2& scale);
    static MATRIX4 _GetUVFlipBook2D(int frame, int columns, int rows, const VECTOR2& scale);
    int GetFlipBookFrame(int layer);
    VECTOR4 GetTextureCoords(int frame);
    // The texture matrix of a composite layer at these game and real times.
    MATRIX4 GetCompositeLayerUVMatrix(int layer, float gameTime, float realTime);

    // Gives direct, writable access to the record. Calling SetType through it bypasses the virtual
    // setter of the master, and a change of type invalidates group pointers obtained earlier.
    Att::SHADERMASTER_MutexByType& GetTypeRecord() { return m_mutexByType; }
    unsigned int GetSpecialOptionCount() const { return m_specialOptionCount; }
    unsigned int GetHLOptionCount() const { return m_hlOptionCount; }
    // The diffuse names live in the type's group but the texture options live in the master, so
    // the two arrays have separate counts. Don't use one count as the bound of the other array.
    unsigned int GetSpecialDiffuseNameCount() const;
    unsigned int GetHLDiffuseNameCount() const;

private:
    // The groups, made when none exists; null when the current type owns another group.
    Att::SHADERMASTER_Composite* Composite() const;
    // These are const and yet may allocate, which works because the record is mutable. That lets a
    // const getter read a group that doesn't exist yet.
    Att::SHADERMASTER_Multilayer* Multilayer() const;
    Att::SHADERMASTER_Special* Special() const;
    Att::SHADERMASTER_HighLevel* HighLevel() const;
    // Returns a reference because a read must always yield a value, the defaults if the current
    // type isn't composite. That is why it is const: the result may not belong to this master's
    // group.
    const Att::SHADERMASTER_Composite_array1& CompositeLayerForRead(unsigned long index) const;
    // Returns a pointer so that null can mean there is nothing to write to; the setter then
    // ignores the write. Check it before storing.
    Att::SHADERMASTER_Composite_array1* CompositeLayerForWrite(unsigned long index);
    void EmptyTextureOptionArrays();
    // The material colour of a draw (alpha scaled by the opacity) and whether it is plain opaque white.
    GXColor DrawMaterialColor(float opacity, bool& plain) const;
    MATRIX4 ShadowTransform(bool projection);
    // The shadow stages when they apply; rampCoord is the ramp's coordinate (the shadow map's is the next).
    bool AddShadowStages(SHADERTEVPROGRAM& program, unsigned int& rampCoord);
    // Takes the coordinate number that AddShadowStages handed back, so call it after that method
    // and only if the stages were added. If the ramp has coordinate 2, the shadow map uses 3.
    void ApplyShadowCoordinates(unsigned int rampCoord);
    // The last two parameters are adjacent bools, lighting first and vertex colour second, so
    // swapped arguments would compile unnoticed.
    void DrawWithFogAndLights(RENDEROBJECT* object, GXColor material, bool lit, bool useVertexColor);
    bool MultilayerDiffuseUVMatrix(MATRIX4& matrix);
    void ApplyEnvironmentCoordinates(unsigned int coordinate);
    void RefreshMaterialColor();

    Att::SHADERMASTER_Basics m_basics;
    Att::SHADERMASTER_DEPRECATED_array1 m_layerOptions[SHADER_COMPOSITE_LAYERS];
    Att::SHADERMASTER_Multilayer_TextureOptions m_multilayerOptions;
    // Count and pointer form one owned array, empty at the start. Being outside the type record,
    // it isn't discarded when the type changes.
    unsigned int m_specialOptionCount = 0;
    Att::SHADERMASTER_DEPRECATED_array2* m_specialOptions = nullptr;
    unsigned int m_hlOptionCount = 0;
    Att::SHADERMASTER_DEPRECATED_array3* m_hlOptions = nullptr;
    mutable Att::SHADERMASTER_MutexByType m_mutexByType;

    int m_refCount = 0;
    bool m_texturesBuilt = false;
    int m_layerTextureKind[SHADER_TEXTURE_SLOTS] = {};
    // Raw pointers to the textures held while the shader is built. The master's destructor doesn't
    // give them back, so PLATFORMReleaseTextures has to have done it by then.
    TEXTUREMASTER* m_textures[SHADER_TEXTURE_SLOTS] = {};
    bool m_solid = false;
    // These four hold the colours as of the last build and start at black. Until a build has
    // happened they don't match the attribute defaults, such as the white diffuse colour.
    RGBCOLOR m_ambientSnapshot{0, 0, 0};
    RGBCOLOR m_diffuseSnapshot{0, 0, 0};
    RGBCOLOR m_emissiveSnapshot{0, 0, 0};
    RGBCOLOR m_specularSnapshot{0, 0, 0};
    // One entry for each composite layer, so the index is 0 or 1, unlike the ten-entry texture
    // arrays above. It belongs to the master and not to the composite group.
    int m_manualFrame[SHADER_COMPOSITE_LAYERS] = {};
    // Packed with red in the top byte and alpha in the lowest: opaque red is 0xFF0000FF and white
    // at alpha 128 is 0xFFFFFF80. The starting value is the default white diffuse colour with
    // alpha 255.
    uint32_t m_gxMaterialColor = 0xFFFFFFFFu;
    uint32_t m_gxAmbientColor = 0xFFFFFFFFu;
    // Black with an alpha of 255, matching the default emissive colour.
    uint32_t m_gxEmissiveColor = 0x000000FFu;
    // The two flags are cached answers about the packed colours, and their starting values agree
    // with the starting colours. Whoever changes a packed colour must update its flag too, or a
    // draw could rely on an outdated answer.
    bool m_materialOpaqueWhite = true;
    bool m_emissiveBlack = true;
};

// The shader master of the handle; null when there is none or the handle names a master of another kind.
SHADERMASTER* ShaderMasterOf(const SAFEID& id);

// A master that draws with a shader holds a reference on it while it has copies: taking it makes the shader
// one of the master's loading dependencies (the master is not ready again until the shader is); nothing
// without a shader.
template <class Master> void HoldShader(Master& master, SHADERMASTER* shader, bool& held)
{
    // Without a shader nothing changes, not even the held flag, so the master's readiness isn't
    // disturbed.
    if (!shader)
        return;
    // Adds a reference on every call, while the flag can remember just one. Call this only when
    // held is false, since ReleaseHeldShader gives back a single reference.
    shader->AcquireRef();
    held = true;
    // The master is made not ready and given its dependency before the load is requested, so the
    // request is made with the shader already on its list. Any Master type works if it offers
    // these three methods.
    master.MarkNotReady();
    master.AddLoadingDependency(shader);
    master.RequestLoad();
}

// Gives back the reference HoldShader took, once.
inline void ReleaseHeldShader(SHADERMASTER* shader, bool& held)
{
    // The flag makes a repeated call harmless: one hold followed by two releases changes the count
    // by +1, -1 and 0. Pass the same shader that was held, so change the master's shader only
    // after releasing the old one.
    if (!shader || !held)
        return;
    shader->ReleaseRef();
    held = false;
}

// Creates the shader masters and looks them up by name or handle. Lookups hand out a reference, so
// callers take part in the same counting that builds and releases a shader's textures.
class SHADERMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "shader".
    SHADERMANAGER();
    void OnLoad() override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    void Step() override {}
    int GetMastersCmdTypeToSave() override;

    // The shader of that name or handle with a reference taken; null (no count changed) when none exists or
    // the handle names a master of another kind.
    SHADERMASTER* AcquireShader(const char* name);
    SHADERMASTER* AcquireShader(SAFEID id);
    // Call once for each AcquireShader that returned a shader. A null result took no reference, so
    // it must not be paired with a release.
    void ReleaseShader(SAFEID id);
    // Adds the built-in shader "default" unless a template made one.
    void CreateDefaultShader();
};

KORVAN_RESOURCEMANAGER_EXTERN(SHADER)
