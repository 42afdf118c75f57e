// The shader masters' attribute model and life cycle, and their manager.
#include "materials/Shader.h"

#include <cmath>
#include <cstring>
#include <new>

#include "resources/Resources.h"

// ---------------------------------------------------------------------------------------------------------------
// Word tables

const CMDENUMWORD SHADERTYPESTRINGS[] = {"Composite", "MultiLayer", "Special", "HighLevel", ""};
// The word tables close with an empty word, so a new word goes before it. The spellings are data
// and must not be tidied.
const CMDENUMWORD SHADERCULLINGSTRINGS[] = {"none", "clock", "counterclock", ""};
const CMDENUMWORD SHADERFILTERINGSTRINGS[] = {"none", "lineal", "bilineal", "trilineal", "anisotropic", ""};
const CMDENUMWORD SHADERLAYERBLENDSTRINGS[] = {"add",  "multiply", "multiply2x", "replace",
                                               "dot3", "blend",    "compare",    ""};
const CMDENUMWORD SHADERLAYERSOURCESTRINGS[] = {"texture", "diffuse", ""};
const CMDENUMWORD SHADERLAYERUVEFFECTSTRINGS[] = {
    "none", "reflection", "position", "normal", "sphere", "sphereview", "flipbook", "flipbookManual", ""};
const CMDENUMWORD SHADERLAYERUVADRRESINGSTRINGS[] = {"WRAP", "MIRROR", "CLAMP", "BORDERCOLOR", ""};
const CMDENUMWORD SHADERALBEDOALPHAUSESTRINGS[] = {"ALPHABLEND", "ENVIROMENTMASK", "CAMERALIGHTMASK",
                                                   "TRANSLUCENCY", ""};

// ---------------------------------------------------------------------------------------------------------------
// Record pools and groups

namespace Att
{
// Each record type takes its memory from a pool requested by the record's size. FreeRun, NewGroup
// and DeleteGroup reach the pool through this static pointer, so it has to be set before a record
// of the type is made or freed.
KORVANPOOL* SHADERMASTER_DEPRECATED_array2::myPool =
    BoostPoolManager::Get().GetPool(sizeof(SHADERMASTER_DEPRECATED_array2));
KORVANPOOL* SHADERMASTER_DEPRECATED_array3::myPool =
    BoostPoolManager::Get().GetPool(sizeof(SHADERMASTER_DEPRECATED_array3));
KORVANPOOL* SHADERMASTER_Composite_array1::myPool =
    BoostPoolManager::Get().GetPool(sizeof(SHADERMASTER_Composite_array1));
KORVANPOOL* SHADERMASTER_Composite::myPool = BoostPoolManager::Get().GetPool(sizeof(SHADERMASTER_Composite));
KORVANPOOL* SHADERMASTER_Multilayer::myPool =
    BoostPoolManager::Get().GetPool(sizeof(SHADERMASTER_Multilayer));
KORVANPOOL* SHADERMASTER_Special_array1::myPool =
    BoostPoolManager::Get().GetPool(sizeof(SHADERMASTER_Special_array1));
KORVANPOOL* SHADERMASTER_HighLevel_array1::myPool =
    BoostPoolManager::Get().GetPool(sizeof(SHADERMASTER_HighLevel_array1));
KORVANPOOL* SHADERMASTER_Special::myPool = BoostPoolManager::Get().GetPool(sizeof(SHADERMASTER_Special));
KORVANPOOL* SHADERMASTER_HighLevel::myPool = BoostPoolManager::Get().GetPool(sizeof(SHADERMASTER_HighLevel));
} // namespace Att

namespace
{
// Destroys the records of a pooled run and gives the run back; the run and count become empty.
template <class RECORD> void FreeRun(RECORD*& run, unsigned int& count)
{
    // A run that was never allocated still gets its count cleared, so callers can rely on an empty
    // pair afterwards.
    if (!run)
    {
        count = 0;
        return;
    }
    // The pool knows nothing of the records' contents, so their destructors have to run first;
    // otherwise whatever the strings inside them hold would be lost.
    for (unsigned int i = 0; i < count; ++i)
        run[i].~RECORD();
    // The pool needs the length to take back the whole run, which is why the count is cleared only
    // after this call.
    RECORD::myPool->ordered_free(run, count);
    run = nullptr;
    count = 0;
}

// Builds a group in pool memory with its default values. When the pool has no memory it logs and
// returns null; the accessors then read defaults and drop writes instead of failing.
template <class GROUP> GROUP* NewGroup()
{
    void* block = GROUP::myPool->malloc();
    if (!block)
    {
        LOG::e("SHADERMASTER> ERROR: no memory for a parameter group");
        return nullptr;
    }
    return new (block) GROUP();
}

// The group arrives without its type, so GROUP must be the type it was built as. Another type
// would run the wrong destructor and give the block to the wrong pool.
template <class GROUP> void DeleteGroup(void* group)
{
    static_cast<GROUP*>(group)->~GROUP();
    GROUP::myPool->free(group);
}

// The defaults a read answers when the record does not exist.
const Att::SHADERMASTER_Composite_array1 s_defaultLayer;
const Att::SHADERMASTER_Multilayer s_defaultMultilayer;
const Att::SHADERMASTER_Special s_defaultSpecial;
const Att::SHADERMASTER_HighLevel s_defaultHighLevel;
const Att::SHADERMASTER_DEPRECATED_array1 s_defaultLayerOptions;
const Att::SHADERMASTER_TextureOptionRecord s_defaultOptionRecord;
// The name getters return this by reference when an index lies past the array. It has static
// lifetime because a local empty string would leave the caller with a dangling reference.
const CONSTANTSTRING<char> s_emptyName;

// Red goes into the top byte and alpha into the lowest: (255, 128, 0) with alpha 255 becomes
// 0xFF8000FF. The channels are widened to unsigned before the shift, as 255 << 24 does not fit a
// signed int.
uint32_t PackRGBA(RGBCOLOR c, uint8_t alpha)
{
    return (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | alpha;
}

bool IsBlack(RGBCOLOR c)
{
    return c.r == 0 && c.g == 0 && c.b == 0;
}
} // namespace

namespace Att
{
// The diffuse names sit in a separate pooled run behind a plain pointer, so destroying the group
// would not give them back by itself. DeleteGroup reaches this through its explicit destructor
// call.
SHADERMASTER_Special::~SHADERMASTER_Special()
{
    FreeRun(m_diffuseNames, m_diffuseNameCount);
}

// Same duty as in the Special group: the run of names is a separate pool allocation that the group
// owns.
SHADERMASTER_HighLevel::~SHADERMASTER_HighLevel()
{
    FreeRun(m_diffuseNames, m_diffuseNameCount);
}

// Switching to another type discards the old group with its values; setting the current type again
// keeps them. The new group starts from defaults, so the type has to be set before the group's own
// attributes.
void SHADERMASTER_MutexByType::SetType(int type)
{
    if (type == m_type)
        return;
    // Must come before m_type changes, since FreeGroup picks the destructor and the pool from the
    // type still stored.
    FreeGroup();
    m_type = type;
    AllocGroup();
}

// Does nothing if a group exists, so accessors can call it on each use. A failed allocation leaves
// m_group null and is tried again on the next call. A type outside the four cases gets no group.
void SHADERMASTER_MutexByType::AllocGroup()
{
    if (m_group)
        return;
    switch (m_type)
    {
    case ST_COMPOSITE:
        m_group = NewGroup<SHADERMASTER_Composite>();
        break;
    case ST_MULTILAYER:
        m_group = NewGroup<SHADERMASTER_Multilayer>();
        break;
    case ST_SPECIAL:
        m_group = NewGroup<SHADERMASTER_Special>();
        break;
    case ST_HIGHLEVEL:
        m_group = NewGroup<SHADERMASTER_HighLevel>();
        break;
    default:
        break;
    }
}

// Relies on m_type still naming the type the group was built as. The type itself stays, so the
// next accessor call builds a fresh group with default values.
void SHADERMASTER_MutexByType::FreeGroup()
{
    if (!m_group)
        return;
    switch (m_type)
    {
    case ST_COMPOSITE:
        DeleteGroup<SHADERMASTER_Composite>(m_group);
        break;
    case ST_MULTILAYER:
        DeleteGroup<SHADERMASTER_Multilayer>(m_group);
        break;
    case ST_SPECIAL:
        DeleteGroup<SHADERMASTER_Special>(m_group);
        break;
    case ST_HIGHLEVEL:
        DeleteGroup<SHADERMASTER_HighLevel>(m_group);
        break;
    default:
        break;
    }
    // Clearing the pointer makes a second call harmless and lets AllocGroup build again.
    m_group = nullptr;
}

// The type check is what makes the cast valid, because m_group carries no type of its own. The
// result is null for another type and also when the group has not been allocated; the three
// getters below follow the same rule.
SHADERMASTER_Composite* SHADERMASTER_MutexByType::GetComposite() const
{
    return m_type == ST_COMPOSITE ? static_cast<SHADERMASTER_Composite*>(m_group) : nullptr;
}

SHADERMASTER_Multilayer* SHADERMASTER_MutexByType::GetMultilayer() const
{
    return m_type == ST_MULTILAYER ? static_cast<SHADERMASTER_Multilayer*>(m_group) : nullptr;
}

SHADERMASTER_Special* SHADERMASTER_MutexByType::GetSpecial() const
{
    return m_type == ST_SPECIAL ? static_cast<SHADERMASTER_Special*>(m_group) : nullptr;
}

SHADERMASTER_HighLevel* SHADERMASTER_MutexByType::GetHighLevel() const
{
    return m_type == ST_HIGHLEVEL ? static_cast<SHADERMASTER_HighLevel*>(m_group) : nullptr;
}
} // namespace Att

// ---------------------------------------------------------------------------------------------------------------
// Tables

KORVAN_CMD_DEFINE_ABSTRACT(SHADERMASTER, RESOURCEMASTER)

CMDINFO SHADERMASTER::_CMD_SHADERMASTER[] = {
    CmdRow("ReloadTextures", 0, 0,
           static_cast<SRESULT (SHADERMASTER::*)(const CALLBACKARGUMENT&)>(&SHADERMASTER::ReloadTextures)),
    KORVAN_CMD_END_ROW,
};

// One token gives both the attribute's text name and its two methods: NAME as Culling yields
// "Culling", GetCulling and SetCulling. Renaming an accessor therefore renames the attribute too.
#define KORVAN_SHADER_ROW_SINGLE(TYPE, NAME)                                                                 \
    AttRow<TYPE>(#NAME, &SHADERMASTER::Get##NAME, &SHADERMASTER::Set##NAME),
// As the single row, plus the word table that belongs to the enum.
#define KORVAN_SHADER_ROW_ENUM(WORDS, NAME)                                                                  \
    AttEnumRow(#NAME, WORDS, &SHADERMASTER::Get##NAME, &SHADERMASTER::Set##NAME),
// The accessors named here take an index as their first argument; COUNT is the number of elements
// handed to the row.
#define KORVAN_SHADER_ROW_ARRAY(TYPE, COUNT, NAME)                                                           \
    AttArrayRow<TYPE>(#NAME, COUNT, &SHADERMASTER::Get##NAME, &SHADERMASTER::Set##NAME),
// Combines the two forms above: indexed accessors and a word table, with the type fixed to the
// enum type.
#define KORVAN_SHADER_ROW_ENUMARRAY(WORDS, COUNT, NAME)                                                      \
    AttArrayRow<ATTTYPE_ENUM>(#NAME, COUNT, &SHADERMASTER::Get##NAME, &SHADERMASTER::Set##NAME, WORDS),

// The attribute list is a macro that receives the four row makers and applies the fitting one to
// each attribute. A new attribute thus needs an entry in that list and accessors of matching names
// here.
ATTINFO SHADERMASTER::_ATT_SHADERMASTER[] = {
    KORVAN_SHADERMASTER_ATTRIBUTES(KORVAN_SHADER_ROW_SINGLE, KORVAN_SHADER_ROW_ENUM, KORVAN_SHADER_ROW_ARRAY,
                                   KORVAN_SHADER_ROW_ENUMARRAY) KORVAN_ATT_END_ROW,
};

// ---------------------------------------------------------------------------------------------------------------
// Construction

SHADERMASTER::SHADERMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name)
{
    // A new master starts in the same state that ReleaseRef restores after the last reference is
    // gone.
    MarkNotQueried();
}

// The background load is stopped before any data is freed. The parameter group and the two option
// runs come from pools, so they have to be given back explicitly.
SHADERMASTER::~SHADERMASTER()
{
    AbortLoadInBackground();
    m_mutexByType.FreeGroup();
    EmptyTextureOptionArrays();
}

// Drops both growing option arrays. Cloning needs this as well as the destructor, because the
// indexed setters can lengthen an array but not shorten it.
void SHADERMASTER::EmptyTextureOptionArrays()
{
    FreeRun(m_specialOptions, m_specialOptionCount);
    FreeRun(m_hlOptions, m_hlOptionCount);
}

// Allocates the group on first use, even when called from a const getter, so a read can change the
// object and needs the same care across threads as a write. The result is null if the shader has
// another type or the pool had no memory. The next three accessors work the same way.
Att::SHADERMASTER_Composite* SHADERMASTER::Composite() const
{
    m_mutexByType.AllocGroup();
    return m_mutexByType.GetComposite();
}

Att::SHADERMASTER_Multilayer* SHADERMASTER::Multilayer() const
{
    m_mutexByType.AllocGroup();
    return m_mutexByType.GetMultilayer();
}

Att::SHADERMASTER_Special* SHADERMASTER::Special() const
{
    m_mutexByType.AllocGroup();
    return m_mutexByType.GetSpecial();
}

Att::SHADERMASTER_HighLevel* SHADERMASTER::HighLevel() const
{
    m_mutexByType.AllocGroup();
    return m_mutexByType.GetHighLevel();
}

// Answers the shared default record when the type is not composite, the allocation failed or the
// index is out of range, so getters need no checks of their own. A negative layer cast to unsigned
// long becomes huge and ends here too.
const Att::SHADERMASTER_Composite_array1& SHADERMASTER::CompositeLayerForRead(unsigned long index) const
{
    Att::SHADERMASTER_Composite* group = Composite();
    return group && index < SHADER_COMPOSITE_LAYERS ? group->m_layers[index] : s_defaultLayer;
}

// Null tells the setter to drop the write. The default record is not handed out for writing, since
// a change to it would show up in all shaders that fall back on it.
Att::SHADERMASTER_Composite_array1* SHADERMASTER::CompositeLayerForWrite(unsigned long index)
{
    Att::SHADERMASTER_Composite* group = Composite();
    return group && index < SHADER_COMPOSITE_LAYERS ? &group->m_layers[index] : nullptr;
}

// A shader of another type reports 0, and the loops that run over the names then do nothing.
unsigned int SHADERMASTER::GetSpecialDiffuseNameCount() const
{
    Att::SHADERMASTER_Special* group = Special();
    return group ? group->m_diffuseNameCount : 0;
}

unsigned int SHADERMASTER::GetHLDiffuseNameCount() const
{
    Att::SHADERMASTER_HighLevel* group = HighLevel();
    return group ? group->m_diffuseNameCount : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Accessors

// A field of the render-state block.
#define KORVAN_SHADER_BASIC(TYPE, NAME, FIELD)                                                               \
    ATTVALUE<TYPE>::Get SHADERMASTER::Get##NAME() const                                                      \
    {                                                                                                        \
        return m_basics.FIELD;                                                                               \
    }                                                                                                        \
    void SHADERMASTER::Set##NAME(ATTVALUE<TYPE>::Set value)                                                  \
    {                                                                                                        \
        m_basics.FIELD = value;                                                                              \
    }
// Only the getter: the setter has a side effect of its own.
#define KORVAN_SHADER_BASIC_GET(TYPE, NAME, FIELD)                                                           \
    ATTVALUE<TYPE>::Get SHADERMASTER::Get##NAME() const                                                      \
    {                                                                                                        \
        return m_basics.FIELD;                                                                               \
    }

// The entries marked GET have their setters written out below: the grid counts are mirrored into
// composite layer 0, and the diffuse, ambient and emissive colours also refresh packed copies.
// Turning one into a plain entry would let those copies go stale.
KORVAN_SHADER_BASIC(ATTTYPE_BOOL, Lighting, m_lighting)
KORVAN_SHADER_BASIC(ATTTYPE_ENUM, Culling, m_culling)
KORVAN_SHADER_BASIC(ATTTYPE_BOOL, RenderLines, m_renderLines)
KORVAN_SHADER_BASIC_GET(ATTTYPE_INT, GridRows, m_gridRows)
KORVAN_SHADER_BASIC_GET(ATTTYPE_INT, GridCols, m_gridCols)
KORVAN_SHADER_BASIC(ATTTYPE_INT, RenderPassesFlags, m_renderPassesFlags)
KORVAN_SHADER_BASIC(ATTTYPE_INT, NoRenderPassesFlags, m_noRenderPassesFlags)
KORVAN_SHADER_BASIC(ATTTYPE_ENUM, Filtering, m_filtering)
KORVAN_SHADER_BASIC(ATTTYPE_BOOL, ZWrite, m_zWrite)
KORVAN_SHADER_BASIC(ATTTYPE_BOOL, ZTest, m_zTest)
KORVAN_SHADER_BASIC(ATTTYPE_BOOL, ShadowTest, m_shadowTest)
KORVAN_SHADER_BASIC(ATTTYPE_INT, AlphaTest, m_alphaTest)
KORVAN_SHADER_BASIC(ATTTYPE_BOOL, Fog, m_fog)
KORVAN_SHADER_BASIC(ATTTYPE_ENUM, Blend, m_blend)
KORVAN_SHADER_BASIC_GET(ATTTYPE_RGB, DiffuseColor, m_diffuseColor)
KORVAN_SHADER_BASIC_GET(ATTTYPE_INT, DiffuseAlpha, m_diffuseAlpha)
KORVAN_SHADER_BASIC_GET(ATTTYPE_RGB, AmbientColor, m_ambientColor)
KORVAN_SHADER_BASIC(ATTTYPE_RGB, SpecularColor, m_specularColor)
KORVAN_SHADER_BASIC_GET(ATTTYPE_RGB, EmissiveColor, m_emissiveColor)
KORVAN_SHADER_BASIC(ATTTYPE_FLOAT, SpecularPowerValue, m_specularPowerValue)
KORVAN_SHADER_BASIC(ATTTYPE_FLOAT, BloomFactor, m_bloomFactor)

// Composite grid pairs: GridRows with layer 0's FlipY, GridCols with layer 0's FlipX.
void SHADERMASTER::SetGridRows(int rows)
{
    // The block's own count is stored for any shader type; only the mirror below depends on the
    // shader being composite. GetTextureCoords reads this value for the other types.
    m_basics.m_gridRows = rows;
    // Writes the field directly instead of calling SetFlipY, which would write the grid count a
    // second time.
    if (Att::SHADERMASTER_Composite_array1* layer = CompositeLayerForWrite(0))
        layer->m_flipY = rows;
}

void SHADERMASTER::SetGridCols(int columns)
{
    // The column twin of SetGridRows: stored for any type, mirrored into layer 0's m_flipX only
    // for a composite shader.
    m_basics.m_gridCols = columns;
    if (Att::SHADERMASTER_Composite_array1* layer = CompositeLayerForWrite(0))
        layer->m_flipX = columns;
}

// Keeps the packed colour and the opaque-white flag in step with the colour and the alpha, so both
// setters must end here. White with alpha 255 packs to 0xFFFFFFFF and sets the flag; alpha 128
// gives 0xFFFFFF80 and clears it. Only the low byte of the alpha is packed, so 256 would count as
// 0.
void SHADERMASTER::RefreshMaterialColor()
{
    m_gxMaterialColor = PackRGBA(m_basics.m_diffuseColor, static_cast<uint8_t>(m_basics.m_diffuseAlpha));
    m_materialOpaqueWhite = m_gxMaterialColor == 0xFFFFFFFFu;
}

void SHADERMASTER::SetDiffuseColor(RGBCOLOR color)
{
    m_basics.m_diffuseColor = color;
    RefreshMaterialColor();
}

// The attribute keeps the full integer, while the packed colour takes its low byte. Values from 0
// to 255 keep the two in agreement.
void SHADERMASTER::SetDiffuseAlpha(int alpha)
{
    m_basics.m_diffuseAlpha = alpha;
    RefreshMaterialColor();
}

// The packed copy has a fixed alpha of 255, as the ambient attribute has no alpha of its own.
void SHADERMASTER::SetAmbientColor(RGBCOLOR color)
{
    m_basics.m_ambientColor = color;
    m_gxAmbientColor = PackRGBA(color, 255);
}

// Besides the packed copy, this caches whether the colour is black. Writing the field directly
// would leave both out of date.
void SHADERMASTER::SetEmissiveColor(RGBCOLOR color)
{
    m_basics.m_emissiveColor = color;
    m_gxEmissiveColor = PackRGBA(color, 255);
    m_emissiveBlack = IsBlack(color);
}

// Returns to the colour recorded by the last BuildShader. No packed copy of the specular colour is
// kept here, so a direct write is enough.
void SHADERMASTER::ResetSpecularColor()
{
    m_basics.m_specularColor = m_specularSnapshot;
}

// Goes through the setter, unlike the specular reset, because the packed colour and the black flag
// have to follow.
void SHADERMASTER::ResetEmissiveColor()
{
    SetEmissiveColor(m_emissiveSnapshot);
}

int SHADERMASTER::GetType() const
{
    return m_mutexByType.GetType();
}

// A change of type throws away the old type's parameters. Attributes of the new type written
// before this call are lost, since their setters found no matching group.
void SHADERMASTER::SetType(int type)
{
    m_mutexByType.SetType(type);
}

// A shader that is not composite answers 1, not 0.
int SHADERMASTER::GetLayers() const
{
    Att::SHADERMASTER_Composite* group = Composite();
    return group ? group->m_layerCount : 1;
}

void SHADERMASTER::SetLayers(int layers)
{
    Att::SHADERMASTER_Composite* group = Composite();
    if (!group)
        return;
    // Keeps the count between 1 and the size of the layer array, so loops up to GetLayers stay
    // inside it: 0 or -3 becomes 1, and a count above the maximum becomes the maximum.
    group->m_layerCount =
        layers < 1 ? 1 : (layers > SHADER_COMPOSITE_LAYERS ? SHADER_COMPOSITE_LAYERS : layers);
}

// A field of a composite layer record.
#define KORVAN_SHADER_LAYER_GET(TYPE, NAME, FIELD)                                                           \
    ATTVALUE<TYPE>::Get SHADERMASTER::Get##NAME(unsigned long index) const                                   \
    {                                                                                                        \
        return CompositeLayerForRead(index).FIELD;                                                           \
    }
// Adds the setter to the getter above. A write to a bad index, or to a shader of another type, is
// dropped without a message.
#define KORVAN_SHADER_LAYER(TYPE, NAME, FIELD)                                                               \
    KORVAN_SHADER_LAYER_GET(TYPE, NAME, FIELD)                                                               \
    void SHADERMASTER::Set##NAME(unsigned long index, ATTVALUE<TYPE>::Set value)                             \
    {                                                                                                        \
        if (Att::SHADERMASTER_Composite_array1* layer = CompositeLayerForWrite(index))                       \
            layer->FIELD = value;                                                                            \
    }

// FlipX and FlipY use the getter-only form, because writing layer 0 must also update the grid
// counts; their setters follow this list.
KORVAN_SHADER_LAYER(ATTTYPE_ENUM, LayersBlend, m_blend)
KORVAN_SHADER_LAYER(ATTTYPE_ENUM, LayersSource, m_source)
KORVAN_SHADER_LAYER(ATTTYPE_ENUM, LayersUVEffect, m_uvEffect)
KORVAN_SHADER_LAYER(ATTTYPE_INT, LayersUVChannel, m_uvChannel)
KORVAN_SHADER_LAYER(ATTTYPE_V2, ShifterScale, m_shifterScale)
KORVAN_SHADER_LAYER(ATTTYPE_V2, ShifterSpeed, m_shifterSpeed)
KORVAN_SHADER_LAYER(ATTTYPE_V2, ShifterBase, m_shifterBase)
KORVAN_SHADER_LAYER(ATTTYPE_FLOAT, FlipTime, m_flipTime)
KORVAN_SHADER_LAYER_GET(ATTTYPE_INT, FlipX, m_flipX)
KORVAN_SHADER_LAYER_GET(ATTTYPE_INT, FlipY, m_flipY)
KORVAN_SHADER_LAYER(ATTTYPE_STRING, LayersDiffuseName, m_diffuseName)

void SHADERMASTER::SetFlipX(unsigned long index, int columns)
{
    Att::SHADERMASTER_Composite_array1* layer = CompositeLayerForWrite(index);
    if (!layer)
        return;
    // The layer lookup comes first, so a shader that is not composite keeps its grid count
    // unchanged even for index 0.
    layer->m_flipX = columns;
    // Layer 0 shares its column count with the grid: SetFlipX(0, 4) makes GetGridCols answer 4,
    // while SetFlipX(1, 4) leaves it alone. The field is written directly, as SetGridCols would
    // write the layer again.
    if (index == 0)
        m_basics.m_gridCols = columns;
}

void SHADERMASTER::SetFlipY(unsigned long index, int rows)
{
    // As SetFlipX, with rows in place of columns; the write is dropped when there is no such
    // layer.
    Att::SHADERMASTER_Composite_array1* layer = CompositeLayerForWrite(index);
    if (!layer)
        return;
    layer->m_flipY = rows;
    // The other half of the pairing in SetGridRows: whichever of the two is set last decides both
    // values.
    if (index == 0)
        m_basics.m_gridRows = rows;
}

// A field of the MultiLayer, Special or HighLevel group.
#define KORVAN_SHADER_GROUP_GET(GROUP, DEFAULT, TYPE, NAME, FIELD)                                           \
    ATTVALUE<TYPE>::Get SHADERMASTER::Get##NAME() const                                                      \
    {                                                                                                        \
        const auto* group = GROUP();                                                                         \
        return (group ? *group : DEFAULT).FIELD;                                                             \
    }
// GROUP names the accessor that allocates the group on demand and answers null for another type.
// The getter then reads the static default, while the setter drops the value without a message.
// Both make the active type's group exist as a side effect.
#define KORVAN_SHADER_GROUP(GROUP, DEFAULT, TYPE, NAME, FIELD)                                               \
    KORVAN_SHADER_GROUP_GET(GROUP, DEFAULT, TYPE, NAME, FIELD)                                               \
    void SHADERMASTER::Set##NAME(ATTVALUE<TYPE>::Set value)                                                  \
    {                                                                                                        \
        if (auto* group = GROUP())                                                                           \
            group->FIELD = value;                                                                            \
    }
// The shader-program names: the setter keeps the empty text.
#define KORVAN_SHADER_GROUP_IGNORED(GROUP, DEFAULT, NAME, FIELD)                                             \
    KORVAN_SHADER_GROUP_GET(GROUP, DEFAULT, ATTTYPE_STRING, NAME, FIELD)                                     \
    void SHADERMASTER::Set##NAME(const CONSTANTSTRING<char>&)                                                \
    {                                                                                                        \
        GROUP();                                                                                             \
    }

// Binds the group and default arguments for the MultiLayer attributes. The default object must be
// of the same type as the group, since the getter chooses between the two in one expression.
#define KORVAN_SHADER_ML(TYPE, NAME, FIELD)                                                                  \
    KORVAN_SHADER_GROUP(Multilayer, s_defaultMultilayer, TYPE, NAME, FIELD)
// These attributes hold values only while the type is MultiLayer. On a shader of another type they
// read as the defaults and ignore writes.
KORVAN_SHADER_ML(ATTTYPE_STRING, MultilayerDiffuse, m_diffuse)
KORVAN_SHADER_ML(ATTTYPE_STRING, MultilayerDiffuse2, m_diffuse2)
KORVAN_SHADER_ML(ATTTYPE_ENUM, MultilayerAlbedoAlphaUse, m_albedoAlphaUse)
KORVAN_SHADER_ML(ATTTYPE_ENUM, MultilayerUVEffect, m_uvEffect)
KORVAN_SHADER_ML(ATTTYPE_V2, MultilayerUVScale, m_uvScale)
KORVAN_SHADER_ML(ATTTYPE_V2, MultilayerUVSpeed, m_uvSpeed)
KORVAN_SHADER_ML(ATTTYPE_V2, MultilayerUVOffset, m_uvOffset)
KORVAN_SHADER_ML(ATTTYPE_FLOAT, MultilayerUVFlipTime, m_uvFlipTime)
KORVAN_SHADER_ML(ATTTYPE_STRING, MultilayerEnvTexture, m_envTexture)
KORVAN_SHADER_ML(ATTTYPE_STRING, MultilayerEnvTextureMask, m_envTextureMask)
KORVAN_SHADER_ML(ATTTYPE_ENUM, MultilayerEnvUVEffect, m_envUVEffect)
KORVAN_SHADER_ML(ATTTYPE_V2, MultilayerEnvUVScale, m_envUVScale)
KORVAN_SHADER_ML(ATTTYPE_V2, MultilayerEnvUVSpeed, m_envUVSpeed)
KORVAN_SHADER_ML(ATTTYPE_STRING, MultilayerLightMapTexture, m_lightMapTexture)
KORVAN_SHADER_ML(ATTTYPE_ENUM, MultilayerLightMapOperation, m_lightMapOperation)
KORVAN_SHADER_ML(ATTTYPE_STRING, MultilayerNormalTexture, m_normalTexture)
KORVAN_SHADER_ML(ATTTYPE_FLOAT, MultilayerParallaxScale, m_parallaxScale)
KORVAN_SHADER_ML(ATTTYPE_STRING, MultilayerSpecularMap, m_specularMap)
KORVAN_SHADER_ML(ATTTYPE_STRING, MultilayerEmissiveMap, m_emissiveMap)
KORVAN_SHADER_ML(ATTTYPE_BOOL, MultilayerEmmisiveFlipbook, m_emissiveFlipbook)
KORVAN_SHADER_ML(ATTTYPE_FLOAT, MultilayerEmissiveFlipTime, m_emissiveFlipTime)
KORVAN_SHADER_ML(ATTTYPE_INT, MultilayerEmissiveFlipX, m_emissiveFlipX)
KORVAN_SHADER_ML(ATTTYPE_INT, MultilayerEmissiveFlipY, m_emissiveFlipY)

#define KORVAN_SHADER_SP(TYPE, NAME, FIELD) KORVAN_SHADER_GROUP(Special, s_defaultSpecial, TYPE, NAME, FIELD)
KORVAN_SHADER_GROUP_IGNORED(Special, s_defaultSpecial, VertexShader, m_vertexShader)
KORVAN_SHADER_GROUP_IGNORED(Special, s_defaultSpecial, PixelShader, m_pixelShader)
KORVAN_SHADER_SP(ATTTYPE_ENUM, SpecialBlend, m_blend)
KORVAN_SHADER_SP(ATTTYPE_RGB, SpecialColor1, m_colors[0])
KORVAN_SHADER_SP(ATTTYPE_RGB, SpecialColor2, m_colors[1])
KORVAN_SHADER_SP(ATTTYPE_RGB, SpecialColor3, m_colors[2])
KORVAN_SHADER_SP(ATTTYPE_V4, SpecialVector1, m_vectors[0])
KORVAN_SHADER_SP(ATTTYPE_V4, SpecialVector2, m_vectors[1])
KORVAN_SHADER_SP(ATTTYPE_V4, SpecialVector3, m_vectors[2])
KORVAN_SHADER_SP(ATTTYPE_V4, SpecialVector4, m_vectors[3])
KORVAN_SHADER_SP(ATTTYPE_V4, SpecialVector5, m_vectors[4])
KORVAN_SHADER_SP(ATTTYPE_V4, SpecialVector6, m_vectors[5])
KORVAN_SHADER_SP(ATTTYPE_ENUM, SpecialUV0Effect, m_uv0Effect)
KORVAN_SHADER_SP(ATTTYPE_V2, SpecialUV0Scale, m_uv0Scale)
KORVAN_SHADER_SP(ATTTYPE_V2, SpecialUV0Speed, m_uv0Speed)
KORVAN_SHADER_SP(ATTTYPE_V2, SpecialUV0Offset, m_uv0Offset)
KORVAN_SHADER_SP(ATTTYPE_FLOAT, SpecialUV0FlipTime, m_uv0FlipTime)

#define KORVAN_SHADER_HL(TYPE, NAME, FIELD)                                                                  \
    KORVAN_SHADER_GROUP(HighLevel, s_defaultHighLevel, TYPE, NAME, FIELD)
KORVAN_SHADER_GROUP_IGNORED(HighLevel, s_defaultHighLevel, FXSHADER, m_fxShader)
KORVAN_SHADER_HL(ATTTYPE_RGB, HLColor1, m_colors[0])
KORVAN_SHADER_HL(ATTTYPE_RGB, HLColor2, m_colors[1])
KORVAN_SHADER_HL(ATTTYPE_RGB, HLColor3, m_colors[2])
KORVAN_SHADER_HL(ATTTYPE_V4, HLVector1, m_vectors[0])
KORVAN_SHADER_HL(ATTTYPE_V4, HLVector2, m_vectors[1])
KORVAN_SHADER_HL(ATTTYPE_V4, HLVector3, m_vectors[2])
KORVAN_SHADER_HL(ATTTYPE_V4, HLVector4, m_vectors[3])
KORVAN_SHADER_HL(ATTTYPE_V4, HLVector5, m_vectors[4])
KORVAN_SHADER_HL(ATTTYPE_V4, HLVector6, m_vectors[5])

// The diffuse-name arrays of the Special and HighLevel groups grow on write.
#define KORVAN_SHADER_NAMEARRAY(GROUP, NAME)                                                                 \
    const CONSTANTSTRING<char>& SHADERMASTER::Get##NAME(unsigned long index) const                           \
    {                                                                                                        \
        const auto* group = GROUP();                                                                         \
        if (!group || index >= group->m_diffuseNameCount)                                                    \
            return s_emptyName;                                                                              \
        return group->m_diffuseNames[index].m_name;                                                          \
    }                                                                                                        \
    void SHADERMASTER::Set##NAME(unsigned long index, const CONSTANTSTRING<char>& value)                     \
    {                                                                                                        \
        auto* group = GROUP();                                                                               \
        if (!group || index >= SHADER_MAX_ARRAY)                                                             \
            return;                                                                                          \
        if (CMDBASE::GrowArray<SHADER_MAX_ARRAY, 1>(group->m_diffuseNames, group->m_diffuseNameCount,        \
                                                    static_cast<unsigned int>(index)))                       \
            group->m_diffuseNames[index].m_name = value;                                                     \
    }
KORVAN_SHADER_NAMEARRAY(Special, SpecialDiffuseName)
KORVAN_SHADER_NAMEARRAY(HighLevel, HLDiffuseName)

// A field of the composite texture options of a layer.
#define KORVAN_SHADER_LAYEROPTION(TYPE, NAME, FIELD)                                                         \
    ATTVALUE<TYPE>::Get SHADERMASTER::Get##NAME(unsigned long index) const                                   \
    {                                                                                                        \
        return (index < SHADER_COMPOSITE_LAYERS ? m_layerOptions[index] : s_defaultLayerOptions).FIELD;      \
    }                                                                                                        \
    void SHADERMASTER::Set##NAME(unsigned long index, ATTVALUE<TYPE>::Set value)                             \
    {                                                                                                        \
        if (index < SHADER_COMPOSITE_LAYERS)                                                                 \
            m_layerOptions[index].FIELD = value;                                                             \
    }
KORVAN_SHADER_LAYEROPTION(ATTTYPE_ENUM, LayersUVAddress, m_uvAddress)
KORVAN_SHADER_LAYEROPTION(ATTTYPE_STRING, LayersOpacityName, m_opacityName)
KORVAN_SHADER_LAYEROPTION(ATTTYPE_STRING, LayersRenderToTexture, m_renderToTexture)
KORVAN_SHADER_LAYEROPTION(ATTTYPE_RGB, LayersDiffuseColor, m_diffuseColor)
KORVAN_SHADER_LAYEROPTION(ATTTYPE_INT, LayersDiffuseWidth, m_diffuseWidth)
KORVAN_SHADER_LAYEROPTION(ATTTYPE_INT, LayersDiffuseHeight, m_diffuseHeight)
KORVAN_SHADER_LAYEROPTION(ATTTYPE_BOOL, AllowResize, m_allowResize)
KORVAN_SHADER_LAYEROPTION(ATTTYPE_BOOL, AllowCompress, m_allowCompress)
KORVAN_SHADER_LAYEROPTION(ATTTYPE_INT, LayersMipmaps, m_mipmaps)

#define KORVAN_SHADER_MLOPTION(TYPE, NAME, FIELD)                                                            \
    ATTVALUE<TYPE>::Get SHADERMASTER::Get##NAME() const                                                      \
    {                                                                                                        \
        return m_multilayerOptions.FIELD;                                                                    \
    }                                                                                                        \
    void SHADERMASTER::Set##NAME(ATTVALUE<TYPE>::Set value)                                                  \
    {                                                                                                        \
        m_multilayerOptions.FIELD = value;                                                                   \
    }
KORVAN_SHADER_MLOPTION(ATTTYPE_STRING, MultilayerDiffuseOpacity, m_diffuseOpacity)
KORVAN_SHADER_MLOPTION(ATTTYPE_STRING, MultilayerLightMapAlpha, m_lightMapAlpha)
KORVAN_SHADER_MLOPTION(ATTTYPE_BOOL, MultilayerAllowResize, m_allowResize)
KORVAN_SHADER_MLOPTION(ATTTYPE_BOOL, MultilayerAllowCompress, m_allowCompress)
KORVAN_SHADER_MLOPTION(ATTTYPE_INT, MultilayerMipmaps, m_mipmaps)

// A field of the special or high-level texture-option arrays, which grow on write.
#define KORVAN_SHADER_OPTIONARRAY(TYPE, NAME, RUN, COUNT, FIELD)                                             \
    ATTVALUE<TYPE>::Get SHADERMASTER::Get##NAME(unsigned long index) const                                   \
    {                                                                                                        \
        if (index >= COUNT)                                                                                  \
            return s_defaultOptionRecord.FIELD;                                                              \
        return RUN[index].FIELD;                                                                             \
    }                                                                                                        \
    void SHADERMASTER::Set##NAME(unsigned long index, ATTVALUE<TYPE>::Set value)                             \
    {                                                                                                        \
        if (index >= SHADER_MAX_ARRAY)                                                                       \
            return;                                                                                          \
        if (CMDBASE::GrowArray<SHADER_MAX_ARRAY, 1>(RUN, COUNT, static_cast<unsigned int>(index)))           \
            RUN[index].FIELD = value;                                                                        \
    }
#define KORVAN_SHADER_SPOPTION(TYPE, NAME, FIELD)                                                            \
    KORVAN_SHADER_OPTIONARRAY(TYPE, NAME, m_specialOptions, m_specialOptionCount, FIELD)
#define KORVAN_SHADER_HLOPTION(TYPE, NAME, FIELD)                                                            \
    KORVAN_SHADER_OPTIONARRAY(TYPE, NAME, m_hlOptions, m_hlOptionCount, FIELD)
KORVAN_SHADER_SPOPTION(ATTTYPE_STRING, SpecialOpacityName, m_opacityName)
KORVAN_SHADER_SPOPTION(ATTTYPE_STRING, SpecialRenderToTexture, m_renderToTexture)
KORVAN_SHADER_SPOPTION(ATTTYPE_INT, SpecialMipMaps, m_mipMaps)
KORVAN_SHADER_SPOPTION(ATTTYPE_BOOL, SpecialAllowCompress, m_allowCompress)
KORVAN_SHADER_SPOPTION(ATTTYPE_BOOL, SpecialAllowResize, m_allowResize)
KORVAN_SHADER_HLOPTION(ATTTYPE_STRING, HLOpacityName, m_opacityName)
KORVAN_SHADER_HLOPTION(ATTTYPE_STRING, HLRenderToTexture, m_renderToTexture)
KORVAN_SHADER_HLOPTION(ATTTYPE_INT, HLMipMaps, m_mipMaps)
KORVAN_SHADER_HLOPTION(ATTTYPE_BOOL, HLAllowCompress, m_allowCompress)
KORVAN_SHADER_HLOPTION(ATTTYPE_BOOL, HLAllowResize, m_allowResize)

// ---------------------------------------------------------------------------------------------------------------
// Cloning and dependencies

bool SHADERMASTER::DoCloneAttributes(CMDBASE* source)
{
    // The base class copies its part first; if it refuses, nothing of the shader's own is touched.
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    // A source of another class ends the copy here, after the base attributes have already been
    // taken over.
    SHADERMASTER* from = dynamic_cast<SHADERMASTER*>(source);
    if (!from)
        return false;

    // The copy goes through the accessors and not through the whole block, so the setters with
    // side effects also refresh this shader's derived values.
    SetLighting(from->GetLighting());
    SetCulling(from->GetCulling());
    SetRenderLines(from->GetRenderLines());
    // Runs while this shader still has its old type, so the mirror into layer 0 may write to a
    // group that SetType below discards. The composite case copies the layer's own counts later.
    SetGridRows(from->GetGridRows());
    SetGridCols(from->GetGridCols());
    SetRenderPassesFlags(from->GetRenderPassesFlags());
    SetNoRenderPassesFlags(from->GetNoRenderPassesFlags());
    SetFiltering(from->GetFiltering());
    SetZWrite(from->GetZWrite());
    SetZTest(from->GetZTest());
    SetShadowTest(from->GetShadowTest());
    SetAlphaTest(from->GetAlphaTest());
    SetFog(from->GetFog());
    SetBlend(from->GetBlend());
    // This setter and the next each refresh the packed colour. The first result still mixes in the
    // old alpha; the second is the final one.
    SetDiffuseColor(from->GetDiffuseColor());
    SetDiffuseAlpha(from->GetDiffuseAlpha());
    SetAmbientColor(from->GetAmbientColor());
    SetSpecularColor(from->GetSpecularColor());
    SetEmissiveColor(from->GetEmissiveColor());
    SetSpecularPowerValue(from->GetSpecularPowerValue());
    SetBloomFactor(from->GetBloomFactor());

    // The setters below only lengthen the arrays. With 5 records here and 2 in the source, records
    // 2 to 4 would otherwise survive the copy.
    EmptyTextureOptionArrays();

    SetMultilayerDiffuseOpacity(from->GetMultilayerDiffuseOpacity());
    SetMultilayerLightMapAlpha(from->GetMultilayerLightMapAlpha());
    SetMultilayerAllowResize(from->GetMultilayerAllowResize());
    SetMultilayerAllowCompress(from->GetMultilayerAllowCompress());
    SetMultilayerMipmaps(from->GetMultilayerMipmaps());

    // The test uses the value before the decrement, so the body sees the last index down to 0 and
    // the unsigned counter does not wrap inside it. These options are a fixed array, independent
    // of the type, and are therefore copied for any shader.
    for (unsigned long i = SHADER_COMPOSITE_LAYERS; i-- > 0;)
    {
        SetLayersUVAddress(i, from->GetLayersUVAddress(i));
        SetLayersOpacityName(i, from->GetLayersOpacityName(i));
        SetLayersRenderToTexture(i, from->GetLayersRenderToTexture(i));
        SetLayersDiffuseColor(i, from->GetLayersDiffuseColor(i));
        SetLayersDiffuseWidth(i, from->GetLayersDiffuseWidth(i));
        SetLayersDiffuseHeight(i, from->GetLayersDiffuseHeight(i));
        SetAllowResize(i, from->GetAllowResize(i));
        SetAllowCompress(i, from->GetAllowCompress(i));
        SetLayersMipmaps(i, from->GetLayersMipmaps(i));
    }
    // Counting down makes the first write grow the array to its full length. With 3 records, index
    // 2 is written first and the writes to 1 and 0 find their records in place; counting up would
    // grow it step by step.
    for (unsigned long i = from->m_specialOptionCount; i-- > 0;)
    {
        SetSpecialOpacityName(i, from->GetSpecialOpacityName(i));
        SetSpecialRenderToTexture(i, from->GetSpecialRenderToTexture(i));
        SetSpecialMipMaps(i, from->GetSpecialMipMaps(i));
        SetSpecialAllowCompress(i, from->GetSpecialAllowCompress(i));
        SetSpecialAllowResize(i, from->GetSpecialAllowResize(i));
    }
    // The high-level options follow the same pattern, and a source without records leaves the
    // array empty.
    for (unsigned long i = from->m_hlOptionCount; i-- > 0;)
    {
        SetHLOpacityName(i, from->GetHLOpacityName(i));
        SetHLRenderToTexture(i, from->GetHLRenderToTexture(i));
        SetHLMipMaps(i, from->GetHLMipMaps(i));
        SetHLAllowCompress(i, from->GetHLAllowCompress(i));
        SetHLAllowResize(i, from->GetHLAllowResize(i));
    }

    // Has to precede the switch, as the setters below reach only the group of the active type. If
    // the type already matches, the old group and its values stay, which is why the name arrays
    // are emptied by hand further down.
    SetType(from->GetType());
    switch (GetType())
    {
    case ST_COMPOSITE:
        SetLayers(from->GetLayers());
        // Copies the whole layer array, not just the layers in use, so raising the layer count of
        // the copy later reveals the source's values and not old ones.
        for (unsigned long i = SHADER_COMPOSITE_LAYERS; i-- > 0;)
        {
            SetLayersBlend(i, from->GetLayersBlend(i));
            SetLayersSource(i, from->GetLayersSource(i));
            SetLayersUVEffect(i, from->GetLayersUVEffect(i));
            SetLayersUVChannel(i, from->GetLayersUVChannel(i));
            SetShifterScale(i, from->GetShifterScale(i));
            SetShifterSpeed(i, from->GetShifterSpeed(i));
            SetShifterBase(i, from->GetShifterBase(i));
            SetFlipTime(i, from->GetFlipTime(i));
            // For layer 0 this call and the next also set the grid counts, so a composite copy
            // ends with the grid equal to the source's layer 0.
            SetFlipX(i, from->GetFlipX(i));
            SetFlipY(i, from->GetFlipY(i));
            SetLayersDiffuseName(i, from->GetLayersDiffuseName(i));
        }
        break;
    case ST_MULTILAYER:
        // The MultiLayer group has no growing arrays, so overwriting its fields is enough and
        // nothing needs emptying first.
        SetMultilayerDiffuse(from->GetMultilayerDiffuse());
        SetMultilayerDiffuse2(from->GetMultilayerDiffuse2());
        SetMultilayerAlbedoAlphaUse(from->GetMultilayerAlbedoAlphaUse());
        SetMultilayerUVEffect(from->GetMultilayerUVEffect());
        SetMultilayerUVScale(from->GetMultilayerUVScale());
        SetMultilayerUVSpeed(from->GetMultilayerUVSpeed());
        SetMultilayerUVOffset(from->GetMultilayerUVOffset());
        SetMultilayerUVFlipTime(from->GetMultilayerUVFlipTime());
        SetMultilayerEnvTexture(from->GetMultilayerEnvTexture());
        SetMultilayerEnvTextureMask(from->GetMultilayerEnvTextureMask());
        SetMultilayerEnvUVEffect(from->GetMultilayerEnvUVEffect());
        SetMultilayerEnvUVScale(from->GetMultilayerEnvUVScale());
        SetMultilayerEnvUVSpeed(from->GetMultilayerEnvUVSpeed());
        SetMultilayerLightMapTexture(from->GetMultilayerLightMapTexture());
        SetMultilayerLightMapOperation(from->GetMultilayerLightMapOperation());
        SetMultilayerNormalTexture(from->GetMultilayerNormalTexture());
        SetMultilayerParallaxScale(from->GetMultilayerParallaxScale());
        SetMultilayerSpecularMap(from->GetMultilayerSpecularMap());
        SetMultilayerEmissiveMap(from->GetMultilayerEmissiveMap());
        SetMultilayerEmmisiveFlipbook(from->GetMultilayerEmmisiveFlipbook());
        SetMultilayerEmissiveFlipTime(from->GetMultilayerEmissiveFlipTime());
        SetMultilayerEmissiveFlipX(from->GetMultilayerEmissiveFlipX());
        SetMultilayerEmissiveFlipY(from->GetMultilayerEmissiveFlipY());
        break;
    case ST_SPECIAL:
    {
        // When both shaders were already Special, SetType kept this group with its names. Without
        // emptying them, a longer old list would keep its tail behind the copied names.
        if (Att::SHADERMASTER_Special* group = Special())
            FreeRun(group->m_diffuseNames, group->m_diffuseNameCount);
        // The setters of the two program names ignore their argument, so these calls only make
        // sure that the group exists and leave the names as they are.
        SetVertexShader(from->GetVertexShader());
        SetPixelShader(from->GetPixelShader());
        SetSpecialBlend(from->GetSpecialBlend());
        SetSpecialColor1(from->GetSpecialColor1());
        SetSpecialColor2(from->GetSpecialColor2());
        SetSpecialColor3(from->GetSpecialColor3());
        SetSpecialVector1(from->GetSpecialVector1());
        SetSpecialVector2(from->GetSpecialVector2());
        SetSpecialVector3(from->GetSpecialVector3());
        SetSpecialVector4(from->GetSpecialVector4());
        SetSpecialVector5(from->GetSpecialVector5());
        SetSpecialVector6(from->GetSpecialVector6());
        SetSpecialUV0Effect(from->GetSpecialUV0Effect());
        SetSpecialUV0Scale(from->GetSpecialUV0Scale());
        SetSpecialUV0Speed(from->GetSpecialUV0Speed());
        SetSpecialUV0Offset(from->GetSpecialUV0Offset());
        SetSpecialUV0FlipTime(from->GetSpecialUV0FlipTime());
        // Runs from the last name down, so the array reaches its final length on the first write.
        for (unsigned long i = from->GetSpecialDiffuseNameCount(); i-- > 0;)
            SetSpecialDiffuseName(i, from->GetSpecialDiffuseName(i));
        break;
    }
    case ST_HIGHLEVEL:
    {
        // Same reason as in the Special case: a group kept by SetType may hold more names than the
        // source.
        if (Att::SHADERMASTER_HighLevel* group = HighLevel())
            FreeRun(group->m_diffuseNames, group->m_diffuseNameCount);
        // This setter ignores its argument as well and leaves the stored name unchanged.
        SetFXSHADER(from->GetFXSHADER());
        SetHLColor1(from->GetHLColor1());
        SetHLColor2(from->GetHLColor2());
        SetHLColor3(from->GetHLColor3());
        SetHLVector1(from->GetHLVector1());
        SetHLVector2(from->GetHLVector2());
        SetHLVector3(from->GetHLVector3());
        SetHLVector4(from->GetHLVector4());
        SetHLVector5(from->GetHLVector5());
        SetHLVector6(from->GetHLVector6());
        // The count is 0 when the source has no names, and then the array emptied above stays
        // empty.
        for (unsigned long i = from->GetHLDiffuseNameCount(); i-- > 0;)
            SetHLDiffuseName(i, from->GetHLDiffuseName(i));
        break;
    }
    default:
        break;
    }
    return true;
}

namespace
{
// Turns a texture name into a path below the art folder and adds it to the set, where a file used
// twice appears once. The name "walls\\brick.dds" gives "data\\art\\walls\\brick.dds".
void AddDependency(std::set<std::string>* files, const CONSTANTSTRING<char>& name)
{
    const char* text = name.S();
    // Unused slots have empty names and would add the bare folder. A name containing a colon is
    // not treated as a file below that folder and is left out.
    if (text[0] == '\0' || std::strchr(text, ':'))
        return;
    files->insert(std::string("data\\art\\") + text);
}
} // namespace

void SHADERMASTER::FindObjectDependencies(int depth, std::map<CMDBASE*, ENTITYDATA*>* objects,
                                          std::set<std::string>* files)
{
    CMDBASE::FindObjectDependencies(depth, objects, files);
    // The file set is optional. Without it, only the base class's search takes place.
    if (!files)
        return;
    switch (GetType())
    {
    case ST_COMPOSITE:
        // Only the layers in use count here, unlike in cloning: a name left in a layer beyond
        // GetLayers is not reported.
        for (int i = 0; i < GetLayers(); ++i)
        {
            AddDependency(files, GetLayersDiffuseName(i));
            AddDependency(files, GetLayersOpacityName(i));
        }
        break;
    case ST_MULTILAYER:
        // The names come from two places: the opacity name from the multilayer options, which
        // exist for any type, the others from the group of the active type.
        AddDependency(files, GetMultilayerDiffuse());
        AddDependency(files, GetMultilayerDiffuseOpacity());
        AddDependency(files, GetMultilayerEnvTexture());
        AddDependency(files, GetMultilayerEnvTextureMask());
        AddDependency(files, GetMultilayerSpecularMap());
        AddDependency(files, GetMultilayerEmissiveMap());
        AddDependency(files, GetMultilayerLightMapTexture());
        break;
    case ST_SPECIAL:
        // The diffuse names and the texture options are separate arrays that may differ in length,
        // so the loop covers the largest allowed size. A read past the end of either one answers a
        // default and does not grow the array.
        for (unsigned long i = 0; i < SHADER_MAX_ARRAY; ++i)
        {
            AddDependency(files, GetSpecialDiffuseName(i));
            AddDependency(files, GetSpecialOpacityName(i));
        }
        break;
    case ST_HIGHLEVEL:
        // Same fixed range as for Special, for the same reason: names and options have separate
        // lengths.
        for (unsigned long i = 0; i < SHADER_MAX_ARRAY; ++i)
        {
            AddDependency(files, GetHLDiffuseName(i));
            AddDependency(files, GetHLOpacityName(i));
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Life cycle

void SHADERMASTER::AcquireRef()
{
    // Only the step from 0 to 1 builds the shader; later holders share the result. Each call needs
    // one ReleaseRef.
    if (++m_refCount == 1)
        BuildShader();
}

void SHADERMASTER::ReleaseRef()
{
    // An extra release is logged and ignored. Letting the count go to -1 would make the next
    // AcquireRef reach 0 instead of 1, and the shader would not be built.
    if (m_refCount <= 0)
    {
        LOG::e("releasing %s with no references!", GetName().S());
        return;
    }
    // With two holders the first release only lowers the count to 1; the second destroys the
    // shader and marks it as not queried, ready for a later AcquireRef to build it again.
    if (--m_refCount == 0)
    {
        DestroyShader();
        MarkNotQueried();
    }
}

// Builds the material, then the textures, then records the current colours. ResetSpecularColor and
// ResetEmissiveColor return to these recorded values, so colours changed after the build can be
// undone.
void SHADERMASTER::BuildShader()
{
    // Makes a repeated build start clean: a running load is aborted and textures already built are
    // released before new ones are made.
    DestroyShader();
    _BuildMaterial();
    PLATFORMBuildTextures();
    m_ambientSnapshot = m_basics.m_ambientColor;
    m_diffuseSnapshot = m_basics.m_diffuseColor;
    m_emissiveSnapshot = m_basics.m_emissiveColor;
    m_specularSnapshot = m_basics.m_specularColor;
}

// Can be called in any state: the abort comes first, and the textures are released only if they
// were built. The snapshots and attributes are left as they are.
void SHADERMASTER::DestroyShader()
{
    AbortLoadInBackground();
    if (m_texturesBuilt)
        PLATFORMReleaseTextures();
}

void SHADERMASTER::OnDump()
{
    LOG::l(" References:%d", m_refCount);
}

// The command form of the reload. It ignores its argument and reports success whatever the reload
// did; the command table needs a cast to pick this overload.
SRESULT SHADERMASTER::ReloadTextures(const CALLBACKARGUMENT&)
{
    ReloadTextures();
    return BoolResult(true);
}

// ---------------------------------------------------------------------------------------------------------------
// UV animation

namespace
{
// A grid count below 1 counts as 1.
int GridCount(int count)
{
    return count < 1 ? 1 : count;
}
} // namespace

// Builds a matrix that scales the texture coordinates and shifts them by the base plus a scroll
// offset. The scale lies on the diagonal and the shift in the third row.
MATRIX4 SHADERMASTER::_GetUVTransform3D(const VECTOR2& base, const VECTOR2& scale, const VECTOR2& speed,
                                        float time)
{
    double tu = time;
    double tv = time;
    // Reduces the time to one scroll period before multiplying, which keeps the product small
    // during long runs. At speed 0.25 the period is 4, so time 10 becomes 2 and the offset 0.5. A
    // speed of 0 has no period and would divide by zero; its product is 0 anyway.
    if (speed.x != 0.0f)
        tu = std::fmod(static_cast<double>(time), 1.0 / speed.x);
    if (speed.y != 0.0f)
        tv = std::fmod(static_cast<double>(time), 1.0 / speed.y);
    // Rounding can bring the product up to a whole turn, so it is wrapped once more. A negative
    // speed gives a negative offset, -0.5 in the example above.
    float du = static_cast<float>(std::fmod(tu * speed.x, 1.0));
    float dv = static_cast<float>(std::fmod(tv * speed.y, 1.0));
    MATRIX4 matrix = MATRIX4::IDENTITY;
    matrix.m_e[0][0] = scale.x;
    matrix.m_e[1][1] = scale.y;
    matrix.m_e[2][0] = du + base.x;
    matrix.m_e[2][1] = dv + base.y;
    return matrix;
}

// Selects one cell of a texture grid. In a grid of 4 columns and 2 rows, frame 5 is row 1, column
// 1: the shift is (0.25, 0.5), and a scale of 1 becomes 0.25 by 0.5.
MATRIX4 SHADERMASTER::_GetUVFlipBook3D(int frame, int columns, int rows, const VECTOR2& scale)
{
    columns = GridCount(columns);
    rows = GridCount(rows);
    int row = frame / columns;
    int column = frame - row * columns;
    MATRIX4 matrix = MATRIX4::IDENTITY;
    matrix.m_e[2][0] = static_cast<float>(std::fmod(column * (1.0f / columns), 1.0f));
    // The row is not limited before this point, so the wrap brings late frames back to the top:
    // frame 8 in the 4 x 2 grid is row 2, and 2 * 0.5 wraps to 0.
    matrix.m_e[2][1] = static_cast<float>(std::fmod(row * (1.0f / rows), 1.0f));
    // Dividing by the counts shrinks the coordinates to one cell; a scale above 1 then reaches
    // into neighbouring cells.
    matrix.m_e[0][0] = scale.x / columns;
    matrix.m_e[1][1] = scale.y / rows;
    return matrix;
}

MATRIX4 SHADERMASTER::_GetUVFlipBook2D(int frame, int columns, int rows, const VECTOR2& scale)
{
    return _GetUVFlipBook3D(frame, columns, rows, scale);
}

// Spreads the cells evenly over the duration and repeats. At time 2.5 with a duration of 2 and a 4
// x 2 grid, t is 0.5 and the frame 0.5 * 8 / 2 = 2.
MATRIX4 SHADERMASTER::_GetUVFlipBook3D(float time, float duration, int columns, int rows,
                                       const VECTOR2& scale)
{
    // The counts are corrected here as well as in the frame version, because their product is used
    // below; a 0 would hold the animation on frame 0.
    columns = GridCount(columns);
    rows = GridCount(rows);
    // A run of no length does not animate: the first cell stays.
    int frame = 0;
    // fmod by zero yields no number, and converting that to an int is undefined.
    if (duration != 0.0f)
    {
        float t = std::fmod(time, duration);
        frame = static_cast<int>(t * static_cast<float>(columns * rows) / duration);
    }
    return _GetUVFlipBook3D(frame, columns, rows, scale);
}

int SHADERMASTER::GetFlipBookFrame(int layer)
{
    // The layer indexes a fixed array, so a bad one is logged and answered with frame 0.
    if (layer < 0 || layer >= SHADER_COMPOSITE_LAYERS)
    {
        LOG::e("%s>> Invalid layer index %d", "GetFlipBookFrame", layer);
        return 0;
    }
    return m_manualFrame[layer];
}

// Returns the left, right, top and bottom edges of a frame's cell, in that order. Until the
// textures are built the whole texture is answered, from 0 to 1 both ways.
VECTOR4 SHADERMASTER::GetTextureCoords(int frame)
{
    bool composite = GetType() == ST_COMPOSITE;
    if (!m_texturesBuilt)
        return VECTOR4(0.0f, 1.0f, 0.0f, 1.0f);
    int columns;
    int rows;
    if (composite)
    {
        int effect = GetLayersUVEffect(0);
        // For these two effects GetCompositeLayerUVMatrix already picks the cell. Cutting the
        // coordinates down here too would apply the grid twice.
        if (effect == SLUV_FLIPBOOK || effect == SLUV_FLIPBOOKMANUAL)
            return VECTOR4(0.0f, 1.0f, 0.0f, 1.0f);
        columns = GetFlipX(0);
        rows = GetFlipY(0);
    }
    else
    {
        // The other types have no layer records, so they use the grid counts of the render-state
        // block.
        columns = m_basics.m_gridCols;
        rows = m_basics.m_gridRows;
    }
    // After this the cell count is at least 1, so the divisions below cannot hit zero.
    columns = GridCount(columns);
    rows = GridCount(rows);
    int cells = columns * rows;
    // Wraps frames past the end: in a 4 x 2 grid, frame 9 becomes 1, which is row 0, column 1,
    // with the edges 0.25, 0.5, 0 and 0.5.
    int f = frame - (frame / cells) * cells;
    int row = f / columns;
    int column = f - row * columns;
    float left = static_cast<float>(column) / columns;
    float top = static_cast<float>(row) / rows;
    return VECTOR4(left, left + 1.0f / columns, top, top + 1.0f / rows);
}

// Chooses the texture matrix from the layer's effect. Timed flipbooks run on the game time,
// scrolling on the real time, and a manual flipbook uses the stored frame and no clock.
MATRIX4 SHADERMASTER::GetCompositeLayerUVMatrix(int layer, float gameTime, float realTime)
{
    // An invalid layer, or a shader of another type, yields the default record here, so the code
    // below works without a null check.
    const Att::SHADERMASTER_Composite_array1& record =
        CompositeLayerForRead(static_cast<unsigned long>(layer));
    switch (record.m_uvEffect)
    {
    // Flipbooks take only the scale from the shifter; its speed and base have no effect on them.
    case SLUV_FLIPBOOK:
        return _GetUVFlipBook3D(gameTime, record.m_flipTime, record.m_flipX, record.m_flipY,
                                record.m_shifterScale);
    // GetFlipBookFrame checks the layer index again before it reads the frame array.
    case SLUV_FLIPBOOKMANUAL:
        return _GetUVFlipBook3D(GetFlipBookFrame(layer), record.m_flipX, record.m_flipY,
                                record.m_shifterScale);
    default:
        break;
    }
    // A shortcut for layers that do not move: with these exact values the general function would
    // also arrive at the identity, only after more work. The remaining effects all pass through
    // here and get just the scale, base and scroll.
    if (record.m_shifterSpeed.x == 0.0f && record.m_shifterSpeed.y == 0.0f &&
        record.m_shifterScale.x == 1.0f && record.m_shifterScale.y == 1.0f &&
        record.m_shifterBase.x == 0.0f && record.m_shifterBase.y == 0.0f)
        return MATRIX4::IDENTITY;
    return _GetUVTransform3D(record.m_shifterBase, record.m_shifterScale, record.m_shifterSpeed, realTime);
}

// ---------------------------------------------------------------------------------------------------------------
// Manager

KORVAN_RESOURCEMANAGER_DEFINE(SHADER)

SHADERMANAGER::SHADERMANAGER()
{
    SetTemplateName("SHADER");
}

void SHADERMANAGER::OnLoad()
{
    // The base class loads first, so that a "default" shader already present by then is found and
    // kept by the next call.
    RESOURCEMANAGER::OnLoad();
    CreateDefaultShader();
}

RESOURCEMASTER* SHADERMANAGER::NewMaster(const char* name)
{
    return new SHADERMASTER(this, name);
}

const char* SHADERMANAGER::GetResourceTypeCode()
{
    return "SHDR";
}

int SHADERMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_SHADERMASTERId;
}

// Returns the shader with one reference added, building it if it was unused. The result is null,
// with nothing to release, if the name is unknown or belongs to no shader.
SHADERMASTER* SHADERMANAGER::AcquireShader(const char* name)
{
    SHADERMASTER* shader = dynamic_cast<SHADERMASTER*>(GetMaster(name));
    if (shader)
        shader->AcquireRef();
    return shader;
}

// Looks the id up among all resources, so it may name one of another kind; the dynamic_cast turns
// that into null. An invalid id and an absent resource system give null as well.
SHADERMASTER* ShaderMasterOf(const SAFEID& id)
{
    return g_resources && id.Valid() ? dynamic_cast<SHADERMASTER*>(g_resources->GetMaster(id)) : nullptr;
}

// As the name version, but the search is not limited to this manager. Each result that is not null
// must be matched by one ReleaseShader with the same id.
SHADERMASTER* SHADERMANAGER::AcquireShader(SAFEID id)
{
    SHADERMASTER* shader = ShaderMasterOf(id);
    if (shader)
        shader->AcquireRef();
    return shader;
}

// Finds the master afresh from the id, so a caller need not keep the pointer. An id that leads to
// no shader is ignored.
void SHADERMANAGER::ReleaseShader(SAFEID id)
{
    if (SHADERMASTER* shader = ShaderMasterOf(id))
        shader->ReleaseRef();
}

// Makes sure a shader named "default" exists, with plain state: no culling, no lighting, white and
// opaque. It takes no reference, so nothing is built until someone acquires it.
void SHADERMANAGER::CreateDefaultShader()
{
    // A shader already present under this name keeps its settings, so this can be called
    // repeatedly.
    if (GetMaster("default"))
        return;
    // The cast is unchecked, so AddMaster has to return a master of the kind NewMaster creates.
    SHADERMASTER* shader = static_cast<SHADERMASTER*>(AddMaster("default"));
    if (!shader)
    {
        LOG::e("could not create default shader!");
        return;
    }
    shader->SetName("default");
    shader->SetLighting(false);
    shader->SetCulling(SC_NONE);
    shader->SetRenderLines(true);
    shader->SetGridRows(1);
    shader->SetGridCols(1);
    shader->SetRenderPassesFlags(1);
    shader->SetNoRenderPassesFlags(0);
    shader->SetFiltering(SF_NONE);
    shader->SetZWrite(true);
    shader->SetZTest(true);
    shader->SetShadowTest(false);
    shader->SetAlphaTest(1);
    shader->SetFog(false);
    shader->SetBlend(SB_BLEND);
    // White here and alpha 255 on the next line pack to 0xFFFFFFFF, which sets the opaque-white
    // flag.
    shader->SetDiffuseColor(RGBCOLOR::WHITE);
    shader->SetDiffuseAlpha(255);
    shader->SetAmbientColor(RGBCOLOR::WHITE);
    shader->SetSpecularColor(RGBCOLOR::BLACK);
    // Black also sets the cached m_emissiveBlack flag, through the setter.
    shader->SetEmissiveColor(RGBCOLOR::BLACK);
    shader->SetSpecularPowerValue(0.0f);
    shader->SetBloomFactor(0.0f);
    // No type is set in this method. This call and the layer calls below, apart from the UV
    // address, take effect only on a composite shader, so they depend on a new master starting as
    // one.
    shader->SetLayers(1);
    shader->SetLayersUVAddress(0, SLA_WRAP);
    shader->SetLayersBlend(0, SLB_MULTIPLY);
    shader->SetLayersSource(0, SLS_DIFFUSE);
    shader->SetLayersUVEffect(0, SLUV_NONE);
    shader->SetLayersUVChannel(0, 0);
    // Scale 1, speed 0 and base 0, together with no UV effect, are the values for which
    // GetCompositeLayerUVMatrix returns the identity at once.
    shader->SetShifterScale(0, VECTOR2(1.0f, 1.0f));
    shader->SetShifterSpeed(0, VECTOR2(0.0f, 0.0f));
    shader->SetShifterBase(0, VECTOR2(0.0f, 0.0f));
    shader->SetFlipTime(0, 1.0f);
    // Writes the same 1 x 1 grid as SetGridRows and SetGridCols above, so the paired values agree.
    shader->SetFlipX(0, 1);
    shader->SetFlipY(0, 1);
}
