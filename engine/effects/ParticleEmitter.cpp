// The particle systems' manager with its pools and static buffers, the masters' attributes, key compilation
// and flip-book values, and the copies' life cycle and emission from models.
#include "effects/ParticleEmitter.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "actors/Actor.h"
#include "animation/BonedModel.h"
#include "app/Kernel.h"
#include "effects/ParticleRenderer.h"
#include "foundation/Log.h"
#include "materials/Shader.h"
#include "models/RenderVertexModel.h"
#include "physics/Physic.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

// Runs particle emitters from attributes to particle storage. A master holds the authored values,
// turns its key texts into a compiled key table and takes a shader when its first copy appears. A
// copy, once activated, asks the manager for the renderer matching its particle type, shader and
// Z, reserves room there and takes four arrays of slots from the manager's pools; deactivation
// hands them back. The manager shares the renderers among copies, drops those no longer used in
// its step and gathers the frame's force fields. EmitFrom makes a copy emit from a model's
// vertices during one master step.
KORVAN_CMD_DEFINE_ABSTRACT(PARTICLEEMITTERMASTER, ATTACHABLEMASTER)
KORVAN_CMD_DEFINE_ABSTRACT(PARTICLEEMITTERRESOURCE, RESOURCE)
KORVAN_RESOURCEMANAGER_DEFINE(PARTICLEEMITTER)

const CMDENUMWORD PARTICLEEMITTERSHAPESTRINGS[] = {"Box", "Sphere", "XZRing", ""};
const CMDENUMWORD PARTICLEDIRECTIONTYPESTRINGS[] = {"Up", "Fw", ""};
const CMDENUMWORD PARTICLEFORCETYPESTRINGS[] = {"Birth", "Center", ""};
const CMDENUMWORD PARTICLETYPESTRINGS[] = {"PointSprite", "Decal", "Billboard", "CameraDecal", ""};
const CMDENUMWORD FLIPBOOKTYPESTRINGS[] = {"None", "Static", "Animation", "Random", ""};

// One chunk of this pool holds four key rows, so counts passed to it are chunks, not rows: eight
// rows are two chunks. EnsureKeyRow and FreeKeyRows both convert by four and must change together
// with this factor.
KORVANPOOL* Att::PARTICLEEMITTERMASTER_Main_array1::myPool =
    BoostPoolManager::Get().GetPool(sizeof(Att::PARTICLEEMITTERMASTER_Main_array1) * 4);

// Filled once in Init with the corner indices of 170 quads and shared from then on.
unsigned short PARTICLEEMITTERMANAGER::FaceBuffer[BUFFER_RECORDS];
RVNonLighted3D PARTICLEEMITTERMANAGER::VertexBuffer[BUFFER_RECORDS];
RVPointSprite PARTICLEEMITTERMANAGER::PointSpriteBuffer[BUFFER_RECORDS];

// Shorthand for the two tables below, undefined again right after them.
#define PM PARTICLEEMITTERMASTER
CMDINFO PM::_CMD_PARTICLEEMITTERMASTER[] = {KORVAN_CMD_END_ROW};
// Ties the attribute names to the getters and setters. Values with derived state, such as the
// birth colours, the flip-book numbers and KeyFrames, depend on going through their setter. The
// three key channels are kept as text here because their notation also carries the mode;
// RebuildKeys parses them.
ATTINFO PM::_ATT_PARTICLEEMITTERMASTER[] = {
    AttRow<ATTTYPE_V3>("EmitterSize", &PM::GetEmitterSize, &PM::SetEmitterSize),
    AttRow<ATTTYPE_V3>("PositionOffset", &PM::GetPositionOffset, &PM::SetPositionOffset),
    AttRow<ATTTYPE_BOOL>("RelativeScale", &PM::GetRelativeScale, &PM::SetRelativeScale),
    AttEnumRow("EmitterShape", PARTICLEEMITTERSHAPESTRINGS, &PM::GetEmitterShape, &PM::SetEmitterShape),
    AttRow<ATTTYPE_V2>("RateRange", &PM::GetRateRange, &PM::SetRateRange),
    AttRow<ATTTYPE_INT>("MaxParticles", &PM::GetMaxParticles, &PM::SetMaxParticles),
    AttRow<ATTTYPE_INT>("ParticleLimit", &PM::GetParticleLimit, &PM::SetParticleLimit),
    AttRow<ATTTYPE_INT>("ParticleCount", &PM::GetParticleCount, &PM::SetParticleCount),
    AttRow<ATTTYPE_FLOAT>("ParticleTimer", &PM::GetParticleTimer, &PM::SetParticleTimer),
    AttRow<ATTTYPE_FLOAT>("SimulateTime", &PM::GetSimulateTime, &PM::SetSimulateTime),
    AttRow<ATTTYPE_BOOL>("AutoEnabled", &PM::GetAutoEnabled, &PM::SetAutoEnabled),
    AttRow<ATTTYPE_BOOL>("EmittAllAtOnce", &PM::GetEmittAllAtOnce, &PM::SetEmittAllAtOnce),
    AttRow<ATTTYPE_BOOL>("ReleaseOnDetach", &PM::GetReleaseOnDetach, &PM::SetReleaseOnDetach),
    AttRow<ATTTYPE_V2>("LifeRange", &PM::GetLifeRange, &PM::SetLifeRange),
    AttRow<ATTTYPE_V2>("MassRange", &PM::GetMassRange, &PM::SetMassRange),
    AttRow<ATTTYPE_V2>("BirthSpeedRange", &PM::GetBirthSpeedRange, &PM::SetBirthSpeedRange),
    AttEnumRow("BirthAxis", PARTICLEDIRECTIONTYPESTRINGS, &PM::GetBirthAxis, &PM::SetBirthAxis),
    AttRow<ATTTYPE_V2>("BirthAxisConeX", &PM::GetBirthAxisConeX, &PM::SetBirthAxisConeX),
    AttRow<ATTTYPE_V2>("BirthAxisConeY", &PM::GetBirthAxisConeY, &PM::SetBirthAxisConeY),
    AttEnumRow("BirthForceType", PARTICLEFORCETYPESTRINGS, &PM::GetBirthForceType, &PM::SetBirthForceType),
    AttRow<ATTTYPE_V2>("BirthForce", &PM::GetBirthForce, &PM::SetBirthForce),
    AttRow<ATTTYPE_V2>("BirthForceTime", &PM::GetBirthForceTime, &PM::SetBirthForceTime),
    AttRow<ATTTYPE_V2>("BirthOpacity", &PM::GetBirthOpacity, &PM::SetBirthOpacity),
    AttRow<ATTTYPE_BOOL>("FollowSpeed", &PM::GetFollowSpeed, &PM::SetFollowSpeed),
    AttRow<ATTTYPE_V2>("BirthYaw", &PM::GetBirthYaw, &PM::SetBirthYaw),
    AttRow<ATTTYPE_V2>("BirthYawSpeed", &PM::GetBirthYawSpeed, &PM::SetBirthYawSpeed),
    AttRow<ATTTYPE_V2>("BirthYrot", &PM::GetBirthYrot, &PM::SetBirthYrot),
    AttRow<ATTTYPE_V2>("BirthYrotSpeed", &PM::GetBirthYrotSpeed, &PM::SetBirthYrotSpeed),
    AttRow<ATTTYPE_V2>("BirthXrot", &PM::GetBirthXrot, &PM::SetBirthXrot),
    AttRow<ATTTYPE_V2>("BirthXrotSpeed", &PM::GetBirthXrotSpeed, &PM::SetBirthXrotSpeed),
    AttRow<ATTTYPE_RGB>("BirthColorStart", &PM::GetBirthColorStart, &PM::SetBirthColorStart),
    AttRow<ATTTYPE_RGB>("BirthColorEnd", &PM::GetBirthColorEnd, &PM::SetBirthColorEnd),
    AttRow<ATTTYPE_V2>("BirthSizeRange", &PM::GetBirthSizeRange, &PM::SetBirthSizeRange),
    AttEnumRow("ParticleType", PARTICLETYPESTRINGS, &PM::GetParticleType, &PM::SetParticleType),
    AttRow<ATTTYPE_STRING>("Shader", &PM::GetShader, &PM::SetShader),
    AttRow<ATTTYPE_BOOL>("UseSourceUV", &PM::GetUseSourceUV, &PM::SetUseSourceUV),
    AttEnumRow("FlipbookType", FLIPBOOKTYPESTRINGS, &PM::GetFlipbookType, &PM::SetFlipbookType),
    AttRow<ATTTYPE_INT>("FlipbookX", &PM::GetFlipbookX, &PM::SetFlipbookX),
    AttRow<ATTTYPE_INT>("FlipbookY", &PM::GetFlipbookY, &PM::SetFlipbookY),
    AttRow<ATTTYPE_INT>("FlipbookFrame", &PM::GetFlipbookFrame, &PM::SetFlipbookFrame),
    AttRow<ATTTYPE_INT>("FlipbookFPS", &PM::GetFlipbookFPS, &PM::SetFlipbookFPS),
    AttRow<ATTTYPE_V3>("Gravity", &PM::GetGravity, &PM::SetGravity),
    AttRow<ATTTYPE_BOOL>("SceneCollision", &PM::GetSceneCollision, &PM::SetSceneCollision),
    AttRow<ATTTYPE_FLOAT>("SceneCollisionFriction", &PM::GetSceneCollisionFriction,
                          &PM::SetSceneCollisionFriction),
    AttRow<ATTTYPE_BOOL>("ForceFields", &PM::GetForceFields, &PM::SetForceFields),
    AttRow<ATTTYPE_FLOAT>("AirResistance", &PM::GetAirResistance, &PM::SetAirResistance),
    AttRow<ATTTYPE_BOOL>("Relative", &PM::GetRelative, &PM::SetRelative),
    AttRow<ATTTYPE_INT>("KeyFrames", &PM::GetKeyFrames, &PM::SetKeyFrames),
    AttArrayRow<ATTTYPE_FLOAT>("KeyTime", PARTICLE_MAX_KEYS, &PM::GetKeyTime, &PM::SetKeyTime),
    AttArrayRow<ATTTYPE_STRING>("KeyColor", PARTICLE_MAX_KEYS, &PM::GetKeyColor, &PM::SetKeyColor),
    AttArrayRow<ATTTYPE_STRING>("KeyOpacity", PARTICLE_MAX_KEYS, &PM::GetKeyOpacity, &PM::SetKeyOpacity),
    AttArrayRow<ATTTYPE_STRING>("KeyScale", PARTICLE_MAX_KEYS, &PM::GetKeyScale, &PM::SetKeyScale),
    KORVAN_ATT_END_ROW};
#undef PM

// EmitFrom is overloaded; the parameter type of the row picks the version taking a
// CALLBACKARGUMENT, whose two arguments are an actor name and a slot number.
CMDINFO PARTICLEEMITTERRESOURCE::_CMD_PARTICLEEMITTERRESOURCE[] = {
    CmdRow<PARTICLEEMITTERRESOURCE>("EmitFrom", 2, 2, &PARTICLEEMITTERRESOURCE::EmitFrom),
    KORVAN_CMD_END_ROW};
ATTINFO PARTICLEEMITTERRESOURCE::_ATT_PARTICLEEMITTERRESOURCE[] = {KORVAN_ATT_END_ROW};

namespace
{
// The key text getters return references, so the answer for a row that does not exist has to be an
// object that outlives the call.
const CONSTANTSTRING<char> s_emptyText;
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Manager

PARTICLEEMITTERMANAGER::PARTICLEEMITTERMANAGER()
{
    SetTemplateName("PARTICLEEMITTER");
}

PARTICLEEMITTERMANAGER::~PARTICLEEMITTERMANAGER()
{
    // Takes the first entry afresh on each round instead of keeping an iterator, so the loop stays
    // valid even if the map changes while a renderer is being deleted. The entry leaves the map
    // before the delete, so the map holds no dangling pointer.
    while (!m_renderers.empty())
    {
        PARTICLERENDERER* renderer = m_renderers.begin()->second;
        m_renderers.erase(m_renderers.begin());
        delete renderer;
    }
}

// Removes the entry without deleting the renderer; the caller keeps responsibility for the object.
// A renderer that is not in the map is ignored.
void PARTICLEEMITTERMANAGER::ForgetRenderer(const PARTICLERENDERER* renderer)
{
    for (auto entry = m_renderers.begin(); entry != m_renderers.end(); ++entry)
        if (entry->second == renderer)
        {
            // Erasing invalidates the iterator, so the search has to end here.
            m_renderers.erase(entry);
            return;
        }
}

void PARTICLEEMITTERMANAGER::Init()
{
    RESOURCEMANAGER::Init();
    // Two triangles per quad over four consecutive vertices: quad 0 gives 0,1,3 and 3,2,0, quad 1
    // gives 4,5,7 and 7,6,4. The vertices of a quad must therefore be written in the order where 0
    // and 3 are opposite corners. 170 quads use 170 * 6 = 1020 indices and 680 vertices.
    for (int quad = 0; quad < 170; ++quad)
    {
        unsigned short* face = &FaceBuffer[quad * 6];
        const unsigned short base = static_cast<unsigned short>(quad * 4);
        face[0] = base;
        face[1] = static_cast<unsigned short>(base + 1);
        face[2] = static_cast<unsigned short>(base + 3);
        face[3] = static_cast<unsigned short>(base + 3);
        face[4] = static_cast<unsigned short>(base + 2);
        face[5] = base;
    }
    // The records past the last whole quad are set to 0, so they describe no triangle with an
    // area.
    for (int i = 1020; i < BUFFER_RECORDS; ++i)
        FaceBuffer[i] = 0;
    // Pools are asked for by record size. The copies keep the pool pointers they were given and
    // return their arrays to the same pools.
    m_particlePool = BoostPoolManager::Get().GetPool(sizeof(PARTICLE3STATE));
    m_targetPool = BoostPoolManager::Get().GetPool(sizeof(PARTICLE3FRAMETARGET));
    // The start-up reserve: one run of chunks taken and handed straight back.
    if (void* reserve = m_particlePool->ordered_malloc(3000))
        m_particlePool->ordered_free(reserve, 3000);
    if (void* reserve = m_targetPool->ordered_malloc(1000))
        m_targetPool->ordered_free(reserve, 1000);
}

void PARTICLEEMITTERMANAGER::Step()
{
    // The frame's force fields: the active field actors of the physics front, the first 100 that are set.
    m_forceFieldCount = 0;
    // The count was set to 0 first, so without a physics manager the frame has no fields and the
    // pointers left in the array from the frame before lie past the count.
    if (g_PHYSICManager)
        for (PHYSICFIELD* field : g_PHYSICManager->GetFieldActors())
        {
            if (!field)
                continue;
            if (m_forceFieldCount == MAX_FORCE_FIELDS)
                break;
            m_forceFields[m_forceFieldCount++] = field;
        }
    // Runs after the field list is complete, so whatever the base step sets going finds this
    // frame's fields and not the last ones.
    RESOURCEMANAGER::Step();
    // Renderers are cleared out after the base step, which gives copies released or rebuilt during
    // it the chance to give up their reservations first. The iterator is moved on by erase before
    // the renderer is deleted.
    for (auto entry = m_renderers.begin(); entry != m_renderers.end();)
    {
        if (entry->second->CheckIsUsed())
        {
            ++entry;
            continue;
        }
        PARTICLERENDERER* renderer = entry->second;
        entry = m_renderers.erase(entry);
        delete renderer;
    }
}

RESOURCEMASTER* PARTICLEEMITTERMANAGER::NewMaster(const char* name)
{
    // The manager hands itself to the master, which passes it on to its base.
    return new PARTICLEEMITTERMASTER(this, name);
}

const char* PARTICLEEMITTERMANAGER::GetResourceTypeCode()
{
    return "PAEM";
}

int PARTICLEEMITTERMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_PARTICLEEMITTERMASTERId;
}

// Finds or makes the renderer for a combination of type, shader and Z, so copies that agree in all
// three share one. The map owns it. The caller should reserve particles on it before the manager's
// next step, which deletes a renderer that CheckIsUsed reports as unused.
PARTICLERENDERER* PARTICLEEMITTERMANAGER::GetRenderer(PARTICLETYPE type, const SAFEID& shader, int z)
{
    const PARTICLEMAPKEY key{type, shader, z};
    auto found = m_renderers.find(key);
    if (found != m_renderers.end())
        return found->second;
    PARTICLERENDERER* renderer = new PARTICLERENDERER();
    // Initialised before it enters the map, so a later lookup finds a renderer that is already set
    // up.
    renderer->Init(type, shader, z);
    m_renderers[key] = renderer;
    return renderer;
}

// ---------------------------------------------------------------------------------------------------------------
// Master: attributes

PARTICLEEMITTERMASTER::PARTICLEEMITTERMASTER(RESOURCEMANAGER* manager, const char* name)
    : ATTACHABLEMASTER(manager, name)
{
}

PARTICLEEMITTERMASTER::~PARTICLEEMITTERMASTER()
{
    // A master can be destroyed with its shader still held. The flag avoids a second release after
    // OnCopyDestroyed, and the manager is tested because it may already be gone at shutdown.
    if (m_shaderHeld && g_SHADERManager)
        g_SHADERManager->ReleaseShader(m_shaderId);
    FreeKeyRows();
}

// Keeps the colour twice: as given, for the getter, and as fractions of 255, so that 255 becomes
// 1.0 and 128 about 0.502. Both have to be written together.
void PARTICLEEMITTERMASTER::SetBirthColorStart(RGBCOLOR color)
{
    m_birthColorStart = color;
    m_birthColorStartF[0] = color.r / 255.0f;
    m_birthColorStartF[1] = color.g / 255.0f;
    m_birthColorStartF[2] = color.b / 255.0f;
}

void PARTICLEEMITTERMASTER::SetBirthColorEnd(RGBCOLOR color)
{
    m_birthColorEnd = color;
    m_birthColorEndF[0] = color.r / 255.0f;
    m_birthColorEndF[1] = color.g / 255.0f;
    m_birthColorEndF[2] = color.b / 255.0f;
}

// The four flip-book setters recompute the derived values at once on a loaded master; before that
// they just store, and OnLoad computes them. Changing a loaded 4x4 flip-book to 8x8 through X
// first passes through 8x4, which logs the square error and sets the texture offset to 5 until Y
// follows.
void PARTICLEEMITTERMASTER::SetFlipbookX(int value)
{
    m_flipbookX = value;
    if (IsLoaded())
        UpdateFlipbookValues();
}

void PARTICLEEMITTERMASTER::SetFlipbookY(int value)
{
    m_flipbookY = value;
    if (IsLoaded())
        UpdateFlipbookValues();
}

void PARTICLEEMITTERMASTER::SetFlipbookFrame(int value)
{
    m_flipbookFrame = value;
    if (IsLoaded())
        UpdateFlipbookValues();
}

void PARTICLEEMITTERMASTER::SetFlipbookFPS(int value)
{
    m_flipbookFPS = value;
    if (IsLoaded())
        UpdateFlipbookValues();
}

void PARTICLEEMITTERMASTER::SetKeyFrames(int count)
{
    // Capped because the count is the loop bound over the compiled key table, which RebuildKeys
    // fills by index.
    m_keyFrames = count > PARTICLE_MAX_KEYS ? PARTICLE_MAX_KEYS : count;
    // Compilation is put off, so key rows written after the count, as DoCloneAttributes does, are
    // still picked up when RebuildKeys runs.
    m_rebuildKeys = true;
}

// Makes row i writable, growing the array when needed. False for an index past the last possible
// key or when the pool has no memory; the rows held before then stay as they were, and the setters
// drop the value.
bool PARTICLEEMITTERMASTER::EnsureKeyRow(unsigned long i)
{
    if (i >= static_cast<unsigned long>(PARTICLE_MAX_KEYS))
        return false;
    if (i < m_keyRowCount)
        return true;
    // Rounds up to a multiple of four: index 0 gives 4 rows, index 5 gives (5 + 1 + 3) / 4 * 4 =
    // 8. The row count therefore says how many rows can be read, not how many were set.
    unsigned int rows = static_cast<unsigned int>((i + 1 + 3) / 4 * 4);
    if (rows > PARTICLE_MAX_KEYS)
        rows = PARTICLE_MAX_KEYS;
    if (rows > m_keyRowCapacity)
    {
        // Storage comes in chunks of four rows from the pool.
        const unsigned int chunks = (rows + 3) / 4;
        auto* grown = static_cast<Att::PARTICLEEMITTERMASTER_Main_array1*>(
            Att::PARTICLEEMITTERMASTER_Main_array1::myPool->ordered_malloc(chunks));
        if (!grown)
            return false;
        // The pool hands out raw memory, and the rows hold strings, so the whole capacity is
        // constructed before anything is assigned. FreeKeyRows destroys the same number.
        for (unsigned int r = 0; r < chunks * 4; ++r)
            new (&grown[r]) Att::PARTICLEEMITTERMASTER_Main_array1();
        for (unsigned int r = 0; r < m_keyRowCount; ++r)
        {
            grown[r].m_time = m_keyRows[r].m_time;
            grown[r].m_color = m_keyRows[r].m_color;
            grown[r].m_opacity = m_keyRows[r].m_opacity;
            grown[r].m_scale = m_keyRows[r].m_scale;
        }
        // Frees the old array after its rows were copied. It also sets the count and the capacity
        // to 0, which is why both are written again below.
        FreeKeyRows();
        m_keyRows = grown;
        m_keyRowCapacity = chunks * 4;
    }
    m_keyRowCount = rows;
    return true;
}

void PARTICLEEMITTERMASTER::FreeKeyRows()
{
    if (!m_keyRows)
        return;
    // Runs over the capacity, not the count, since EnsureKeyRow constructed that many. The chunk
    // count given back is the capacity divided by four, matching the request.
    for (unsigned int r = 0; r < m_keyRowCapacity; ++r)
        m_keyRows[r].~PARTICLEEMITTERMASTER_Main_array1();
    Att::PARTICLEEMITTERMASTER_Main_array1::myPool->ordered_free(m_keyRows, m_keyRowCapacity / 4);
    m_keyRows = nullptr;
    m_keyRowCount = 0;
    m_keyRowCapacity = 0;
}

float PARTICLEEMITTERMASTER::GetKeyTime(unsigned long i) const
{
    // Reading past the rows gives a default and does not grow the array; the three text getters do
    // the same with the empty text.
    return i < m_keyRowCount ? m_keyRows[i].m_time : 0.0f;
}

void PARTICLEEMITTERMASTER::SetKeyTime(unsigned long i, float time)
{
    if (EnsureKeyRow(i))
        m_keyRows[i].m_time = time;
}

const CONSTANTSTRING<char>& PARTICLEEMITTERMASTER::GetKeyColor(unsigned long i) const
{
    return i < m_keyRowCount ? m_keyRows[i].m_color : s_emptyText;
}

void PARTICLEEMITTERMASTER::SetKeyColor(unsigned long i, const CONSTANTSTRING<char>& text)
{
    if (EnsureKeyRow(i))
        m_keyRows[i].m_color = text;
}

const CONSTANTSTRING<char>& PARTICLEEMITTERMASTER::GetKeyOpacity(unsigned long i) const
{
    return i < m_keyRowCount ? m_keyRows[i].m_opacity : s_emptyText;
}

void PARTICLEEMITTERMASTER::SetKeyOpacity(unsigned long i, const CONSTANTSTRING<char>& text)
{
    if (EnsureKeyRow(i))
        m_keyRows[i].m_opacity = text;
}

const CONSTANTSTRING<char>& PARTICLEEMITTERMASTER::GetKeyScale(unsigned long i) const
{
    return i < m_keyRowCount ? m_keyRows[i].m_scale : s_emptyText;
}

void PARTICLEEMITTERMASTER::SetKeyScale(unsigned long i, const CONSTANTSTRING<char>& text)
{
    if (EnsureKeyRow(i))
        m_keyRows[i].m_scale = text;
}

// Copies through the setters so the derived values follow: the fractional colours, the flip-book
// numbers on a loaded master and the request to rebuild the keys. The base copies first, so its
// attributes may already have changed when a source of another kind makes this return false.
bool PARTICLEEMITTERMASTER::DoCloneAttributes(CMDBASE* source)
{
    PARTICLEEMITTERMASTER* other = dynamic_cast<PARTICLEEMITTERMASTER*>(source);
    if (!ATTACHABLEMASTER::DoCloneAttributes(source) || !other)
        return false;
    SetEmitterSize(other->GetEmitterSize());
    SetPositionOffset(other->GetPositionOffset());
    SetRelativeScale(other->GetRelativeScale());
    SetEmitterShape(other->GetEmitterShape());
    SetRateRange(other->GetRateRange());
    SetMaxParticles(other->GetMaxParticles());
    SetParticleLimit(other->GetParticleLimit());
    SetParticleCount(other->GetParticleCount());
    SetParticleTimer(other->GetParticleTimer());
    SetSimulateTime(other->GetSimulateTime());
    SetAutoEnabled(other->GetAutoEnabled());
    SetEmittAllAtOnce(other->GetEmittAllAtOnce());
    SetReleaseOnDetach(other->GetReleaseOnDetach());
    SetLifeRange(other->GetLifeRange());
    SetMassRange(other->GetMassRange());
    SetBirthSpeedRange(other->GetBirthSpeedRange());
    SetBirthAxis(other->GetBirthAxis());
    SetBirthAxisConeX(other->GetBirthAxisConeX());
    SetBirthAxisConeY(other->GetBirthAxisConeY());
    SetBirthForceType(other->GetBirthForceType());
    SetBirthForce(other->GetBirthForce());
    SetBirthForceTime(other->GetBirthForceTime());
    SetBirthOpacity(other->GetBirthOpacity());
    SetFollowSpeed(other->GetFollowSpeed());
    SetBirthYaw(other->GetBirthYaw());
    SetBirthYawSpeed(other->GetBirthYawSpeed());
    SetBirthYrot(other->GetBirthYrot());
    SetBirthYrotSpeed(other->GetBirthYrotSpeed());
    SetBirthXrot(other->GetBirthXrot());
    SetBirthXrotSpeed(other->GetBirthXrotSpeed());
    SetBirthColorStart(other->GetBirthColorStart());
    SetBirthColorEnd(other->GetBirthColorEnd());
    SetBirthSizeRange(other->GetBirthSizeRange());
    SetParticleType(other->GetParticleType());
    SetShader(other->GetShader());
    SetUseSourceUV(other->GetUseSourceUV());
    SetFlipbookType(other->GetFlipbookType());
    SetFlipbookX(other->GetFlipbookX());
    SetFlipbookY(other->GetFlipbookY());
    SetFlipbookFrame(other->GetFlipbookFrame());
    SetFlipbookFPS(other->GetFlipbookFPS());
    SetGravity(other->GetGravity());
    SetSceneCollision(other->GetSceneCollision());
    SetSceneCollisionFriction(other->GetSceneCollisionFriction());
    SetForceFields(other->GetForceFields());
    SetAirResistance(other->GetAirResistance());
    SetRelative(other->GetRelative());
    SetKeyFrames(other->GetKeyFrames());
    // Goes by the source's row count, not its KeyFrames, so rows written beyond the keys in use
    // are carried over too. Rows this master holds past that count keep their values.
    for (unsigned long i = 0; i < other->GetKeyRowCount(); ++i)
    {
        SetKeyTime(i, other->GetKeyTime(i));
        SetKeyColor(i, other->GetKeyColor(i));
        SetKeyOpacity(i, other->GetKeyOpacity(i));
        SetKeyScale(i, other->GetKeyScale(i));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Master: copies, shader and loading

RESOURCE* PARTICLEEMITTERMASTER::NewCopy()
{
    return new PARTICLEEMITTERRESOURCE(this);
}

void PARTICLEEMITTERMASTER::OnCopyCreated()
{
    // The shader is shared by the copies of this master, so it is taken once, when the count goes
    // from 0 to 1.
    if (GetCopyCount() != 1)
        return;
    MarkNotReady();
    SHADERMASTER* shader = nullptr;
    if (g_SHADERManager)
    {
        // An empty name and a shader that cannot be had both fall back to "default".
        if (m_shader.S() && m_shader.S()[0])
            shader = g_SHADERManager->AcquireShader(m_shader.S());
        if (!shader)
            shader = g_SHADERManager->AcquireShader("default");
    }
    if (shader)
    {
        // The id is what _BuildParticleEmitter later uses to find the renderer and the shader's
        // pass flags. The held flag records that one release is owed.
        m_shaderId = shader->m_safeId;
        m_shaderHeld = true;
        // Registered before the load is requested below. The request is made even without a
        // shader, in which case nothing is held and the error is logged.
        AddLoadingDependency(shader);
    }
    else
        LOG::e("PARTICLEEMITTERMASTER::OnCopyCreated() - Can't get shader default!!!!");
    RequestLoad();
}

void PARTICLEEMITTERMASTER::OnCopyDestroyed()
{
    // Undoes OnCopyCreated when the last copy goes. The held flag is lowered so the destructor
    // does not release again, and the next first copy takes a shader by the name set at that time.
    if (GetCopyCount() != 0)
        return;
    if (m_shaderHeld && g_SHADERManager)
        g_SHADERManager->ReleaseShader(m_shaderId);
    m_shaderHeld = false;
    MarkNotQueried();
}

void PARTICLEEMITTERMASTER::OnLoad()
{
    // There is no data of its own to read; loading amounts to computing the flip-book values,
    // which the setters left alone until now.
    SetLoaded(true);
    UpdateFlipbookValues();
}

void PARTICLEEMITTERMASTER::UpdateFlipbookValues()
{
    // Worked example: 4 by 4 cells, 16 frames at 8 per second give a cycle of 16 / 8 = 2 seconds
    // and cells of 0.25 by 0.25 of the texture. A zero rate or cell count gives 0 instead of a
    // division by zero.
    m_cycleTime =
        m_flipbookFPS != 0 ? static_cast<float>(m_flipbookFrame) / static_cast<float>(m_flipbookFPS) : 0.0f;
    m_cellWidth = m_flipbookX != 0 ? 1.0f / static_cast<float>(m_flipbookX) : 0.0f;
    m_cellHeight = m_flipbookY != 0 ? 1.0f / static_cast<float>(m_flipbookY) : 0.0f;
    m_columns = static_cast<float>(m_flipbookX);
    m_frameValue = static_cast<float>(m_flipbookFrame);
    m_framesPerSecond = static_cast<float>(m_flipbookFPS);
    UpdateWiiTexOffset();
}

void PARTICLEEMITTERMASTER::UpdateWiiTexOffset()
{
    // A flip-book with unequal sides gets the same offset as a single cell and an error in the
    // log.
    if (m_flipbookX != m_flipbookY)
    {
        m_pointTexOffset = 5;
        LOG::e("%s> Wii particle emitter flipbooks MUST be square! (%s)", "UpdateWiiTexOffset",
               GetName().S());
        return;
    }
    // Doubling the cells per side lowers the offset by one: 1x1 gives 5, 2x2 gives 4, 4x4 gives 3
    // and 8x8 gives 2.
    switch (m_flipbookX * m_flipbookY)
    {
    case 1:
        m_pointTexOffset = 5;
        break;
    case 4:
        m_pointTexOffset = 4;
        break;
    case 16:
        m_pointTexOffset = 3;
        break;
    case 64:
        m_pointTexOffset = 2;
        break;
    default:
        // Other square sizes end here, for example 3x3 with its 9 cells; the offset keeps the
        // value it had.
        LOG::e("%s> Flipbook Frames number is invalid, too big! %d %s", "UpdateWiiTexOffset",
               m_flipbookX * m_flipbookY, GetName().S());
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Master: key compilation

namespace
{
// Reads one channel's text into the key; whether a pattern matched.
bool ReadColorKey(const char* text, PARTICLE3KEYFFRAME& key)
{
    // Three notations, told apart by their first character: "1,0.5,0" is a plain value,
    // "%(1,0.5,0)" sets the birth flag and "r%(1,0.5,0)" the previous flag. In the patterns "%%"
    // stands for one percent sign in the text. One mode flag is set, and it also marks the key as
    // having a colour.
    float* c = key.m_color;
    if (std::sscanf(text, "%f,%f,%f", &c[0], &c[1], &c[2]) == 3)
        key.m_flags |= KEYFLAG_COLOR;
    else if (std::sscanf(text, "%%(%f,%f,%f)", &c[0], &c[1], &c[2]) == 3)
        key.m_flags |= KEYFLAG_COLORBIRTH;
    else if (std::sscanf(text, "r%%(%f,%f,%f)", &c[0], &c[1], &c[2]) == 3)
        key.m_flags |= KEYFLAG_COLORPREVIOUS;
    else
        return false;
    return true;
}

bool ReadOpacityKey(const char* text, PARTICLE3KEYFFRAME& key)
{
    // The same three notations without brackets: "0.5", "%0.5" and "r%0.5". The plain form is
    // tried first and fails on a leading percent sign or "r", so the order does not mix them up.
    if (std::sscanf(text, "%f", &key.m_opacity) == 1)
        key.m_flags |= KEYFLAG_OPACITY;
    else if (std::sscanf(text, "%%%f", &key.m_opacity) == 1)
        key.m_flags |= KEYFLAG_OPACITYBIRTH;
    else if (std::sscanf(text, "r%%%f", &key.m_opacity) == 1)
        key.m_flags |= KEYFLAG_OPACITYPREVIOUS;
    else
        return false;
    return true;
}

bool ReadScaleKey(const char* text, PARTICLE3KEYFFRAME& key)
{
    // Needs both numbers: "2" alone matches no pattern, and the key then counts as having no
    // scale.
    float* s = key.m_scale;
    if (std::sscanf(text, "%f,%f", &s[0], &s[1]) == 2)
        key.m_flags |= KEYFLAG_SCALE;
    else if (std::sscanf(text, "%%(%f,%f)", &s[0], &s[1]) == 2)
        key.m_flags |= KEYFLAG_SCALEBIRTH;
    else if (std::sscanf(text, "r%%(%f,%f)", &s[0], &s[1]) == 2)
        key.m_flags |= KEYFLAG_SCALEPREVIOUS;
    else
        return false;
    return true;
}

// One channel of the keys: its values (count floats each) and its mode flags.
struct KEYCHANNEL
{
    // A mask over the channel's mode bits; a key has a value for the channel when one of them is
    // set.
    uint32_t m_flags;
    int m_count;
    // Picks the channel's floats inside a key, which lets FillChannelGaps serve colour, opacity
    // and scale with one loop.
    float* (*m_values)(PARTICLE3KEYFFRAME& key);
    // The value before key 0, or null when a run reaching key 0 holds the following value.
    const float* m_beforeFirst;
};

float* ColorValues(PARTICLE3KEYFFRAME& key)
{
    return key.m_color;
}
float* OpacityValues(PARTICLE3KEYFFRAME& key)
{
    return &key.m_opacity;
}
float* ScaleValues(PARTICLE3KEYFFRAME& key)
{
    return key.m_scale;
}

// Scale runs that reach key 0 start from this size, as if a key of scale 1,1 stood before the
// first one.
const float s_unitScale[2] = {1.0f, 1.0f};

// Fills the runs of keys without a value of the channel, from the last key down: linear steps between the
// values on both sides, the flags of the following key.
void FillChannelGaps(PARTICLE3KEYFFRAME* keys, int count, const KEYCHANNEL& channel)
{
    for (int i = count - 1; i >= 0; --i)
    {
        // Keys after the last one with a value are skipped here and stay without the flag; a gap
        // is filled only when a value follows it.
        if (!(keys[i].m_flags & channel.m_flags))
            continue;
        // Searches back for the previous key with a value. j ends at -1 when there is none, and
        // then the channel's start value, if it has one, takes its place.
        int j = i - 1;
        while (j >= 0 && !(keys[j].m_flags & channel.m_flags))
            --j;
        const int missing = i - j - 1;
        if (missing <= 0)
            continue;
        const float* after = channel.m_values(keys[i]);
        const float* before = j >= 0 ? channel.m_values(keys[j]) : channel.m_beforeFirst;
        const uint32_t flags = keys[i].m_flags & channel.m_flags;
        for (int k = j + 1; k < i; ++k)
        {
            float* value = channel.m_values(keys[k]);
            // Steps go by key number, not by key time. With opacity 1 at key 0 and 0 at key 3, two
            // keys are missing: key 1 gets 1 - 1/3 = 0.667 and key 2 gets 0.333. With scale 3,3 at
            // key 2 and nothing before it, j is -1 and keys 0 and 1 get 1.667 and 2.333.
            const float step = static_cast<float>(k - j) / static_cast<float>(missing + 1);
            for (int c = 0; c < channel.m_count; ++c)
                value[c] = before ? before[c] + (after[c] - before[c]) * step : after[c];
            keys[k].m_flags |= flags;
        }
        // With the loop's own decrement the next round starts at key j, whose value then ends the
        // gap before it.
        i = j + 1;
    }
}
} // namespace

// Turns the authored rows into the compiled keys in two passes: first the texts are parsed key by
// key, then the gaps of each channel are filled, which needs the flags of all keys to be known.
void PARTICLEEMITTERMASTER::RebuildKeys()
{
    m_rebuildKeys = false;
    if (m_keyFrames > PARTICLE_MAX_KEYS)
        m_keyFrames = PARTICLE_MAX_KEYS;
    for (int i = 0; i < m_keyFrames; ++i)
    {
        PARTICLE3KEYFFRAME& key = m_keys[i];
        // Clears the values and flags of the previous compilation; a stale flag would make an
        // emptied channel look set and stop the gap filling there.
        key = PARTICLE3KEYFFRAME();
        key.m_time = GetKeyTime(static_cast<unsigned long>(i));
        const char* color = GetKeyColor(static_cast<unsigned long>(i)).S();
        const char* opacity = GetKeyOpacity(static_cast<unsigned long>(i)).S();
        const char* scale = GetKeyScale(static_cast<unsigned long>(i)).S();
        // The result of the reading is not needed: a text that matches no pattern leaves the flag
        // unset, and the key is treated as a gap.
        if (color)
            ReadColorKey(color, key);
        if (opacity)
            ReadOpacityKey(opacity, key);
        if (scale)
            ReadScaleKey(scale, key);
    }
    FillChannelGaps(m_keys, m_keyFrames, KEYCHANNEL{KEYFLAGS_COLOR, 3, ColorValues, nullptr});
    FillChannelGaps(m_keys, m_keyFrames, KEYCHANNEL{KEYFLAGS_OPACITY, 1, OpacityValues, nullptr});
    FillChannelGaps(m_keys, m_keyFrames, KEYCHANNEL{KEYFLAGS_SCALE, 2, ScaleValues, s_unitScale});
}

// ---------------------------------------------------------------------------------------------------------------
// Copy: life cycle

PARTICLEEMITTERRESOURCE::PARTICLEEMITTERRESOURCE(PARTICLEEMITTERMASTER* master) : ATTACHABLERESOURCE(master)
{
    // The master is read right here, so a copy cannot be made without one.
    m_emitting = master->GetAutoEnabled();
}

PARTICLEEMITTERRESOURCE::~PARTICLEEMITTERRESOURCE()
{
    // Does nothing when the emitter was not built or has already been taken down by OnDeactivate.
    _DestroyParticleEmitter();
    FreeSourceArrays();
}

PARTICLEEMITTERMASTER* PARTICLEEMITTERRESOURCE::GetParticleMaster() const
{
    // The cast is unchecked; it holds because the constructor accepts no other kind of master.
    return static_cast<PARTICLEEMITTERMASTER*>(GetMaster());
}

// Deleting null is harmless and the pointers are cleared, so this may be called repeatedly, as
// EmitFrom and the destructor do.
void PARTICLEEMITTERRESOURCE::FreeSourceArrays()
{
    delete[] m_sourcePositions;
    delete[] m_sourceUVs;
    m_sourcePositions = nullptr;
    m_sourceUVs = nullptr;
}

void PARTICLEEMITTERRESOURCE::OnActivate()
{
    _BuildParticleEmitter();
    m_stepsSinceActivation = 1;
}

void PARTICLEEMITTERRESOURCE::OnDeactivate()
{
    _DestroyParticleEmitter();
    PARTICLEEMITTERMASTER* master = GetParticleMaster();
    // Returns to the starting state, since SetEmitting-like changes and OnDetach may have altered
    // the switch during the last use.
    m_emitting = master ? master->GetAutoEnabled() : true;
    m_stepsSinceActivation = 0;
    m_emissionClock = 0.0f;
}

void PARTICLEEMITTERRESOURCE::OnAttach()
{
    PARTICLEEMITTERMASTER* master = GetParticleMaster();
    m_emitting = master ? master->GetAutoEnabled() : true;
    m_stepsSinceActivation = 0;
    m_emissionClock = 0.0f;
    // Lowers what OnDetach raised, so a copy that is attached again does not begin in the stopping
    // state.
    m_stopping = false;
}

void PARTICLEEMITTERRESOURCE::OnDetach()
{
    // An inactive copy has nothing left to play out, so it is released at once, as is one whose
    // master asks for it. Otherwise the copy stays active with emission off and its live particles
    // keep their slots.
    if (!IsActive() || GetParticleMaster()->GetReleaseOnDetach())
    {
        Release();
        // Nothing of the copy is touched after Release, which may have ended its use.
        return;
    }
    m_stopping = true;
    m_emitting = false;
}

void PARTICLEEMITTERRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    // Cleared last, so changes raised since the previous step, by SetZSort for example, are still
    // visible to the base step.
    ClearChangeFlags(ATTACHABLECHANGE_ALL);
}

bool PARTICLEEMITTERRESOURCE::IsReady()
{
    const int state = GetMaster()->GetLoadState();
    // The initial state counts as ready too, so a master that has not begun loading does not hold
    // the copy back.
    return state == RESOURCELOAD_READY || state == RESOURCELOAD_INITIAL;
}

// Z is part of the key that selects the renderer, so a built emitter has to move to another one
// when it changes. The rebuild empties the slots and sets emission back to AutoEnabled; setting
// the same Z again avoids that.
void PARTICLEEMITTERRESOURCE::SetZSort(int zSort)
{
    if (m_built && zSort != GetZSort())
    {
        // Stored before the rebuild, because _BuildParticleEmitter reads GetZSort to choose the
        // renderer.
        ATTACHABLERESOURCE::SetZSort(zSort);
        RaiseChangeFlags(ATTACHABLECHANGE_ZSORT);
        _BuildParticleEmitter();
        return;
    }
    if (zSort != GetZSort())
        RaiseChangeFlags(ATTACHABLECHANGE_ZSORT);
    ATTACHABLERESOURCE::SetZSort(zSort);
}

// Gets the renderer, then a reservation on it, then the slot arrays. If one of these fails, the
// error is logged and the emitter is left unbuilt.
void PARTICLEEMITTERRESOURCE::_BuildParticleEmitter()
{
    // Gives back the old reservation and arrays first; the pointers are overwritten below and
    // would otherwise be lost.
    if (m_built)
        _DestroyParticleEmitter();
    PARTICLEEMITTERMASTER* master = GetParticleMaster();
    if (!master)
    {
        LOG::e("PARTICLEEMITTERRESOURCE::_BuildParticleEmitter - No MASTER!");
        return;
    }
    m_emitting = master->GetAutoEnabled();
    m_accumulator = 0.0f;
    m_liveCount = 0;
    m_emittedTotal = 0;
    m_slotsUsed = 0;
    m_emissionClock = 0.0f;
    // Slot numbers from an earlier build may lie past the new slot count.
    m_freeSlots.clear();
    PARTICLERENDERER* renderer =
        g_PARTICLEEMITTERManager
            ? g_PARTICLEEMITTERManager->GetRenderer(static_cast<PARTICLETYPE>(master->GetParticleType()),
                                                    master->GetShaderId(), GetZSort())
            : nullptr;
    if (!renderer)
    {
        LOG::e("PARTICLEEMITTERRESOURCE::_BuildParticleEmitter - Could not get a particle renderer");
        return;
    }
    // The pass flags belong to the shared renderer and are written again by each build; without a
    // matching shader they stay as they are.
    if (SHADERMASTER* shader =
            g_resources ? dynamic_cast<SHADERMASTER*>(g_resources->GetMaster(master->GetShaderId()))
                        : nullptr)
        renderer->m_passFlags = shader->GetRenderPassesFlags();
    // A negative MaxParticles counts as 0. Such an emitter is still built, with a reservation but
    // no arrays.
    const int count = master->GetMaxParticles() > 0 ? master->GetMaxParticles() : 0;
    PARTICLEREF* reference = renderer->ReserveParticles(count, this);
    if (!reference)
    {
        LOG::e(
            "PARTICLEEMITTERRESOURCE::_BuildParticleEmitter - Could not get a particle renderer reference");
        return;
    }
    // Stored before the arrays are requested, so a failure there can give the reservation back
    // through _DestroyParticleEmitter.
    m_renderer = renderer;
    m_rendererRef = reference;
    // The manager exists at this point, since the renderer came from it. The pools are remembered
    // in the copy so the arrays can be returned without asking the manager again.
    KORVANPOOL* states = m_statePool = g_PARTICLEEMITTERManager->GetParticlePool();
    KORVANPOOL* targets = m_targetPool = g_PARTICLEEMITTERManager->GetTargetPool();
    m_slotCount = count;
    if (count > 0)
    {
        m_states = static_cast<PARTICLE3STATE*>(states->ordered_malloc(count));
        m_targets = static_cast<PARTICLE3FRAMETARGET*>(targets->ordered_malloc(count));
        m_birthStates = static_cast<PARTICLE3STATE*>(states->ordered_malloc(count));
        m_previousStates = static_cast<PARTICLE3STATE*>(states->ordered_malloc(count));
    }
    if (count > 0 && (!m_states || !m_targets || !m_birthStates || !m_previousStates))
    {
        LOG::e("PARTICLEEMITTERRESOURCE::_BuildParticleEmitter - Could not get the particle storage");
        // _DestroyParticleEmitter returns at once on an unbuilt emitter, so the flag is raised to
        // make it free the arrays that were obtained and the reservation.
        m_built = true;
        _DestroyParticleEmitter();
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        m_states[i] = PARTICLE3STATE();
        // A negative life and a lowered alive flag mark a free slot. The birth and previous states
        // start as the same values.
        m_states[i].m_life = -1.0f;
        m_states[i].m_alive = false;
        m_birthStates[i] = m_states[i];
        m_previousStates[i] = m_states[i];
        new (&m_targets[i]) PARTICLE3FRAMETARGET();
    }
    m_built = true;
}

// Takes down what the build made, in part or in full: missing arrays are skipped, and a second
// call does nothing.
void PARTICLEEMITTERRESOURCE::_DestroyParticleEmitter()
{
    if (!m_built)
        return;
    KORVANPOOL* states = m_statePool;
    KORVANPOOL* targets = m_targetPool;
    // The arrays go back with the count they were requested with, so m_slotCount must stay
    // unchanged until this is done and is set to 0 further down.
    if (states && targets && m_slotCount > 0)
    {
        if (m_states)
            states->ordered_free(m_states, m_slotCount);
        if (m_birthStates)
            states->ordered_free(m_birthStates, m_slotCount);
        if (m_previousStates)
            states->ordered_free(m_previousStates, m_slotCount);
        if (m_targets)
            targets->ordered_free(m_targets, m_slotCount);
    }
    m_states = m_birthStates = m_previousStates = nullptr;
    m_targets = nullptr;
    // Frees the room in the renderer but not the renderer itself, which belongs to the manager and
    // is deleted there once unused.
    if (m_renderer && m_rendererRef)
        m_renderer->FreeParticles(m_rendererRef);
    m_renderer = nullptr;
    m_rendererRef = nullptr;
    m_slotCount = 0;
    m_liveCount = 0;
    m_built = false;
}

// Frees the slots without giving up the arrays or the renderer, so it is cheaper than a rebuild.
// Emission stays switched as it was.
void PARTICLEEMITTERRESOURCE::ResetParticles()
{
    if (!m_built)
        return;
    for (int i = 0; i < m_slotCount; ++i)
    {
        m_states[i].m_life = -1.0f;
        m_states[i].m_alive = false;
    }
    m_freeSlots.clear();
    m_accumulator = 0.0f;
    m_emittedTotal = 0;
    m_slotsUsed = 0;
    m_emissionClock = 0.0f;
    m_liveCount = 0;
}

// For a copy on an actor the attached position is local to that actor and is brought through its
// transform; a free copy's own position is used as it stands.
VECTOR3 PARTICLEEMITTERRESOURCE::GetRelativeOrigin() const
{
    if (ACTOR* actor = GetActor())
        return actor->TransformLocalVector(GetAttachedPos());
    return GetPos();
}

// ---------------------------------------------------------------------------------------------------------------
// Copy: emission from models

SRESULT PARTICLEEMITTERRESOURCE::EmitFrom(const CALLBACKARGUMENT& arguments)
{
    const char* name = nullptr;
    arguments.GetArgument(name, 1);
    int slot = 0;
    arguments.GetArgument(slot, 2);
    // Without a scene or a name the lookup is skipped and ends in the same error as an unknown
    // actor.
    ACTOR* actor = g_scene && name ? g_scene->ActorGet(name) : nullptr;
    if (!actor)
    {
        LOG::e("PARTICLEEMITTERRESOURCE::EmitFrom > No actor named %s", name ? name : "");
        return BoolResult(false);
    }
    // Guards the upper end of the slot numbers; a negative slot is caught by the overload taking
    // an actor.
    if (slot > 23)
    {
        LOG::e("PARTICLEEMITTERRESOURCE::EmitFrom - Invalid resource index:%d", slot);
        return BoolResult(false);
    }
    return BoolResult(EmitFrom(actor, slot));
}

bool PARTICLEEMITTERRESOURCE::EmitFrom(ACTOR* actor, int slot)
{
    // The actor is used without a test, so the caller must pass one. A negative slot is treated
    // like an empty one.
    RESOURCE* resource = slot >= 0 ? actor->GetSlotCopy(slot) : nullptr;
    if (!resource)
    {
        LOG::e("PARTICLEEMITTERRESOURCE::EmitFrom > No resource in specified slot");
        return false;
    }
    return EmitFrom(resource);
}

// Restarts the emitter with the vertices of a model as birth points, for one master step. False
// for a resource that is neither kind of model; true also when the model yields no vertices, in
// which case the particles already alive are left alone.
bool PARTICLEEMITTERRESOURCE::EmitFrom(RESOURCE* source)
{
    PARTICLEEMITTERMASTER* master = GetParticleMaster();
    auto* model = dynamic_cast<RenderVertexModelRESOURCE*>(source);
    const bool boned =
        source && g_BONEDMODELManager && source->GetResourceType() == g_BONEDMODELManager->GetTypeIndex();
    if (!model && !boned)
    {
        LOG::e("PARTICLEEMITTERRESOURCE::EmitFrom > Invalid resource type");
        return false;
    }
    // Drops the points kept from an earlier call before new ones are allocated.
    FreeSourceArrays();
    int count = 0;
    if (model)
    {
        // Boned model copies of this system hand over no vertices; static models give theirs.
        RenderVertexModelMASTER* modelMaster = model->GetModel();
        count = modelMaster ? modelMaster->GetVertexCount() : 0;
        if (count > 0)
        {
            m_sourcePositions = new VECTOR3[count];
            if (master->GetUseSourceUV())
                m_sourceUVs = new VECTOR2[count];
            // The vertices are written as a run of floats, which relies on VECTOR3 and VECTOR2
            // being packed. The count is replaced by the returned number, so the code below works
            // on the points reported as filled. UVs are requested only with UseSourceUV.
            count = modelMaster->FillBufferWithVertexData(&m_sourcePositions[0].x, count,
                                                          m_sourceUVs ? &m_sourceUVs[0].x : nullptr);
        }
        auto* placed = static_cast<ATTACHABLERESOURCE*>(model);
        // Moves the points from the model's own space to where this copy of it is placed.
        for (int i = 0; i < count; ++i)
            m_sourcePositions[i] = placed->TransformLocalVector(m_sourcePositions[i]);
    }
    if (count <= 0)
    {
        FreeSourceArrays();
        return true;
    }
    m_sourceCursor = 0.0f;
    m_sourceCount = count;
    const int most = master->GetMaxParticles();
    // Spreads the particles over the whole model: 1000 vertices and 100 particles give a step of
    // 10. With 50 vertices the division gives 0, which is raised to 1 so the cursor still
    // advances.
    const int step = most > 0 ? count / most : count;
    m_sourceStep = static_cast<float>(step > 1 ? step : 1);
    const bool wasEmitting = m_emitting;
    // Emission is forced on for the one step below even if the copy is switched off, and the
    // switch is put back afterwards.
    m_emitting = true;
    // Frees the slots, so the step starts with the full number of particles available. It leaves
    // the source cursor and count set above alone.
    ResetParticles();
    // Steps the master itself, not just this copy, so other work the master does in a step happens
    // here as well.
    master->Step();
    if (!wasEmitting)
        m_emitting = false;
    // A count of 0 ends the use of the source points. The arrays stay allocated until the next
    // EmitFrom or the destructor frees them.
    m_sourceCount = 0;
    return true;
}
