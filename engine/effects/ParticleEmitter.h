// Particle systems: PARTICLEEMITTERMANAGER ("PAEM", template "particleemitter") with its shared record pools
// and static draw buffers, PARTICLEEMITTERMASTER (52 attributes, the compiled colour, opacity and scale keys
// and the flip-book values) and PARTICLEEMITTERRESOURCE, a copy whose particles live in a fixed set of slots.
// The master steps its copies (emission, birth and integration: ParticleSimulation.cpp); the copies of one
// particle type, shader and z are drawn together by a PARTICLERENDERER (ParticleRenderer.h).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <tuple>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "effects/ParticleState.h"
#include "foundation/BoostPoolManager.h"
#include "foundation/ConstString.h"
#include "render/RenderVertex.h"
#include "resources/BgLoader.h"
#include "resources/ResourceManager.h"

class ACTOR;
class PARTICLERENDERER;
class PHYSICFIELD;
struct PARTICLEREF;

enum PARTICLEEMITTERSHAPE
{
    PARTICLEEMITTERSHAPE_BOX = 0,
    PARTICLEEMITTERSHAPE_SPHERE = 1,
    PARTICLEEMITTERSHAPE_XZRING = 2
};
enum PARTICLEDIRECTIONTYPE
{
    PARTICLEDIRECTION_UP = 0,
    PARTICLEDIRECTION_FW = 1
};
enum PARTICLEFORCETYPE
{
    PARTICLEFORCE_BIRTH = 0,
    PARTICLEFORCE_CENTER = 1
};
enum PARTICLETYPE
{
    PARTICLETYPE_POINTSPRITE = 0,
    PARTICLETYPE_DECAL = 1,
    PARTICLETYPE_BILLBOARD = 2,
    PARTICLETYPE_CAMERADECAL = 3,
    PARTICLETYPE_NONE = 4
};
enum FLIPBOOKTYPE
{
    FLIPBOOK_NONE = 0,
    FLIPBOOK_STATIC = 1,
    FLIPBOOK_ANIMATION = 2,
    FLIPBOOK_RANDOM = 3
};

extern const CMDENUMWORD PARTICLEEMITTERSHAPESTRINGS[];
extern const CMDENUMWORD PARTICLEDIRECTIONTYPESTRINGS[];
extern const CMDENUMWORD PARTICLEFORCETYPESTRINGS[];
extern const CMDENUMWORD PARTICLETYPESTRINGS[];
extern const CMDENUMWORD FLIPBOOKTYPESTRINGS[];

// A box, sphere or ring position for a birth: Box components in [-size/2, size/2] (z, then y, then x),
// Sphere and XZRing a random direction times a radius from x to y.
void GetEmitterPos(VECTOR3* out, PARTICLEEMITTERSHAPE shape, const VECTOR3& size);

namespace Att
{
// One row of the master's key arrays.
struct PARTICLEEMITTERMASTER_Main_array1
{
    float m_time = 0.0f;
    CONSTANTSTRING<char> m_color;
    CONSTANTSTRING<char> m_opacity;
    CONSTANTSTRING<char> m_scale;
    static KORVANPOOL* myPool;
};
} // namespace Att

class PARTICLEEMITTERMASTER;

class PARTICLEEMITTERRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_HEAP_CHILD(PARTICLEEMITTERRESOURCE, ATTACHABLERESOURCE)
    KORVAN_CMD_MEMBERS(PARTICLEEMITTERRESOURCE, , override)

public:
    explicit PARTICLEEMITTERRESOURCE(PARTICLEEMITTERMASTER* master);
    // Gives the particle storage back and frees the source arrays.
    ~PARTICLEEMITTERRESOURCE() override;

    void Init() override {}
    void OnActivate() override;
    void OnDeactivate() override;
    // The attachable step; the master steps the particles.
    void Step() override;
    bool IsReady() override;
    void OnAttach() override;
    void OnDetach() override;
    void SetZSort(int zSort) override;

    // "EmitFrom": an actor's name and the slot of the model to emit from.
    virtual SRESULT EmitFrom(const CALLBACKARGUMENT& arguments);
    bool EmitFrom(ACTOR* actor, int slot);
    // One burst from the vertices of a static or boned model copy; false for another kind of source.
    bool EmitFrom(RESOURCE* source);

    // Every particle dead, the counters at 0 (a built copy only).
    void ResetParticles();
    void _BuildParticleEmitter();
    void _DestroyParticleEmitter();

    PARTICLEEMITTERMASTER* GetParticleMaster() const;
    // The world origin that Relative particle positions are taken from.
    VECTOR3 GetRelativeOrigin() const;
    bool IsBuilt() const { return m_built; }
    bool IsEmitting() const { return m_emitting; }
    void SetEmitting(bool on) { m_emitting = on; }
    bool IsStopping() const { return m_stopping; }
    int GetLiveCount() const { return m_liveCount; }
    int GetEmittedTotal() const { return m_emittedTotal; }
    int GetSlotsUsed() const { return m_slotsUsed; }
    int GetSlotCount() const { return m_slotCount; }
    const PARTICLE3STATE& GetState(int slot) const { return m_states[slot]; }
    const PARTICLE3STATE& GetPreviousState(int slot) const { return m_previousStates[slot]; }
    PARTICLERENDERER* GetRenderer() const { return m_renderer; }
    // The renderer went first (the kind is going): the copy no longer leaves it.
    void ForgetRenderer()
    {
        m_renderer = nullptr;
        m_rendererRef = nullptr;
    }

private:
    friend class PARTICLEEMITTERMASTER;
    void FreeSourceArrays();

    bool m_built = false;
    int m_stepsSinceActivation = 0;
    std::deque<int> m_freeSlots;
    int m_liveCount = 0;
    float m_accumulator = 0.0f;
    int m_emittedTotal = 0;
    int m_slotsUsed = 0;
    float m_emissionClock = 0.0f;
    // The arrays' length (MaxParticles when built).
    int m_slotCount = 0;
    PARTICLE3STATE* m_birthStates = nullptr;
    PARTICLE3STATE* m_states = nullptr;
    PARTICLE3STATE* m_previousStates = nullptr;
    PARTICLE3FRAMETARGET* m_targets = nullptr;
    bool m_emitting = true;
    bool m_stopping = false;
    PARTICLEREF* m_rendererRef = nullptr;
    PARTICLERENDERER* m_renderer = nullptr;
    // The pools the arrays came from.
    KORVANPOOL* m_statePool = nullptr;
    KORVANPOOL* m_targetPool = nullptr;
    float m_sourceStep = 0.0f;
    float m_sourceCursor = 0.0f;
    int m_sourceCount = 0;
    VECTOR3* m_sourcePositions = nullptr;
    VECTOR2* m_sourceUVs = nullptr;
};

class PARTICLEEMITTERMASTER : public ATTACHABLEMASTER, public BGLOADERMASTER
{
    KORVAN_CMD_DECLARE(PARTICLEEMITTERMASTER, ATTACHABLEMASTER)

public:
    // Bits of the flag word, one per boolean attribute in table order.
    enum SWITCH : unsigned int
    {
        RELATIVESCALE = 1u << 0,
        AUTOENABLED = 1u << 1,
        EMITTALLATONCE = 1u << 2,
        RELEASEONDETACH = 1u << 3,
        FOLLOWSPEED = 1u << 4,
        USESOURCEUV = 1u << 5,
        SCENECOLLISION = 1u << 6,
        FORCEFIELDS = 1u << 7,
        RELATIVE = 1u << 8
    };

    PARTICLEEMITTERMASTER(RESOURCEMANAGER* manager, const char* name);
    ~PARTICLEEMITTERMASTER() override;

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    void OnCopyCreated() override;
    void OnCopyDestroyed() override;
    RESOURCE* NewCopy() override;
    // Recompiles the keys when asked to, then the emission step of every copy.
    void Step() override;
    BGLOADINGITEM* GetBgLoadingItem() override { return GetPendingItem(); }
    // The flip-book values and the point texture offset.
    void OnLoad() override;
    void LoadInBackground() override { MarkReady(); }
    const char* GetBgLoadingName() override { return GetFullName(); }

    // The simulation (ParticleSimulation.cpp).
    void UpdateParticles(PARTICLEEMITTERRESOURCE* copy, PHYSICFIELD* const* fields, int count, float dt);
    void CreateParticles(PARTICLEEMITTERRESOURCE* copy, float presimulation, float stagger, int count);
    // Compiles the key strings into the key records and fills the gaps (RebuildKeys).
    void RebuildKeys();
    void UpdateFlipbookValues();
    void UpdateWiiTexOffset();

    // Attributes, in table order.
#define KORVAN_PARTICLE_VALUE(TYPE, NAME, FIELD)                                                             \
    TYPE Get##NAME() const                                                                                   \
    {                                                                                                        \
        return FIELD;                                                                                        \
    }                                                                                                        \
    virtual void Set##NAME(TYPE value)                                                                       \
    {                                                                                                        \
        FIELD = value;                                                                                       \
    }
#define KORVAN_PARTICLE_REF(TYPE, NAME, FIELD)                                                               \
    const TYPE& Get##NAME() const                                                                            \
    {                                                                                                        \
        return FIELD;                                                                                        \
    }                                                                                                        \
    virtual void Set##NAME(const TYPE& value)                                                                \
    {                                                                                                        \
        FIELD = value;                                                                                       \
    }
#define KORVAN_PARTICLE_SWITCH(NAME, BIT)                                                                    \
    bool Get##NAME() const                                                                                   \
    {                                                                                                        \
        return (m_switches & BIT) != 0;                                                                      \
    }                                                                                                        \
    virtual void Set##NAME(bool on)                                                                          \
    {                                                                                                        \
        m_switches = on ? (m_switches | BIT) : (m_switches & ~BIT);                                          \
    }
    KORVAN_PARTICLE_REF(VECTOR3, EmitterSize, m_emitterSize)
    KORVAN_PARTICLE_REF(VECTOR3, PositionOffset, m_positionOffset)
    KORVAN_PARTICLE_SWITCH(RelativeScale, RELATIVESCALE)
    KORVAN_PARTICLE_VALUE(int, EmitterShape, m_emitterShape)
    const VECTOR2& GetRateRange() const
    {
        return m_rateRange;
    }
    virtual void SetRateRange(const VECTOR2& value)
    {
        m_rateRange = value;
    }
    int GetMaxParticles() const
    {
        return m_maxParticles;
    }
    virtual void SetMaxParticles(int value)
    {
        m_maxParticles = value;
    }
    KORVAN_PARTICLE_VALUE(int, ParticleLimit, m_particleLimit)
    int GetParticleCount() const
    {
        return m_particleCount;
    }
    virtual void SetParticleCount(int value)
    {
        m_particleCount = value;
    }
    KORVAN_PARTICLE_VALUE(float, ParticleTimer, m_particleTimer)
    KORVAN_PARTICLE_VALUE(float, SimulateTime, m_simulateTime)
    KORVAN_PARTICLE_SWITCH(AutoEnabled, AUTOENABLED)
    KORVAN_PARTICLE_SWITCH(EmittAllAtOnce, EMITTALLATONCE)
    KORVAN_PARTICLE_SWITCH(ReleaseOnDetach, RELEASEONDETACH)
    const VECTOR2& GetLifeRange() const
    {
        return m_lifeRange;
    }
    virtual void SetLifeRange(const VECTOR2& value)
    {
        m_lifeRange = value;
    }
    KORVAN_PARTICLE_REF(VECTOR2, MassRange, m_massRange)
    KORVAN_PARTICLE_REF(VECTOR2, BirthSpeedRange, m_birthSpeedRange)
    KORVAN_PARTICLE_VALUE(int, BirthAxis, m_birthAxis)
    KORVAN_PARTICLE_REF(VECTOR2, BirthAxisConeX, m_birthAxisConeX)
    KORVAN_PARTICLE_REF(VECTOR2, BirthAxisConeY, m_birthAxisConeY)
    KORVAN_PARTICLE_VALUE(int, BirthForceType, m_birthForceType)
    KORVAN_PARTICLE_REF(VECTOR2, BirthForce, m_birthForce)
    KORVAN_PARTICLE_REF(VECTOR2, BirthForceTime, m_birthForceTime)
    KORVAN_PARTICLE_REF(VECTOR2, BirthOpacity, m_birthOpacity)
    KORVAN_PARTICLE_SWITCH(FollowSpeed, FOLLOWSPEED)
    KORVAN_PARTICLE_REF(VECTOR2, BirthYaw, m_birthYaw)
    KORVAN_PARTICLE_REF(VECTOR2, BirthYawSpeed, m_birthYawSpeed)
    KORVAN_PARTICLE_REF(VECTOR2, BirthYrot, m_birthYrot)
    KORVAN_PARTICLE_REF(VECTOR2, BirthYrotSpeed, m_birthYrotSpeed)
    KORVAN_PARTICLE_REF(VECTOR2, BirthXrot, m_birthXrot)
    KORVAN_PARTICLE_REF(VECTOR2, BirthXrotSpeed, m_birthXrotSpeed)
    RGBCOLOR GetBirthColorStart() const
    {
        return m_birthColorStart;
    }
    virtual void SetBirthColorStart(RGBCOLOR color);
    RGBCOLOR GetBirthColorEnd() const
    {
        return m_birthColorEnd;
    }
    virtual void SetBirthColorEnd(RGBCOLOR color);
    KORVAN_PARTICLE_REF(VECTOR2, BirthSizeRange, m_birthSizeRange)
    KORVAN_PARTICLE_VALUE(int, ParticleType, m_particleType)
    const CONSTANTSTRING<char>& GetShader() const
    {
        return m_shader;
    }
    virtual void SetShader(const CONSTANTSTRING<char>& name)
    {
        m_shader = name;
    }
    KORVAN_PARTICLE_SWITCH(UseSourceUV, USESOURCEUV)
    KORVAN_PARTICLE_VALUE(int, FlipbookType, m_flipbookType)
    int GetFlipbookX() const
    {
        return m_flipbookX;
    }
    virtual void SetFlipbookX(int value);
    int GetFlipbookY() const
    {
        return m_flipbookY;
    }
    virtual void SetFlipbookY(int value);
    int GetFlipbookFrame() const
    {
        return m_flipbookFrame;
    }
    virtual void SetFlipbookFrame(int value);
    int GetFlipbookFPS() const
    {
        return m_flipbookFPS;
    }
    virtual void SetFlipbookFPS(int value);
    KORVAN_PARTICLE_REF(VECTOR3, Gravity, m_gravity)
    KORVAN_PARTICLE_SWITCH(SceneCollision, SCENECOLLISION)
    KORVAN_PARTICLE_VALUE(float, SceneCollisionFriction, m_sceneCollisionFriction)
    KORVAN_PARTICLE_SWITCH(ForceFields, FORCEFIELDS)
    KORVAN_PARTICLE_VALUE(float, AirResistance, m_airResistance)
    KORVAN_PARTICLE_SWITCH(Relative, RELATIVE)
    int GetKeyFrames() const
    {
        return m_keyFrames;
    }
    // At most 10; the keys are compiled again at the next step.
    virtual void SetKeyFrames(int count);
    float GetKeyTime(unsigned long i) const;
    virtual void SetKeyTime(unsigned long i, float time);
    const CONSTANTSTRING<char>& GetKeyColor(unsigned long i) const;
    virtual void SetKeyColor(unsigned long i, const CONSTANTSTRING<char>& text);
    const CONSTANTSTRING<char>& GetKeyOpacity(unsigned long i) const;
    virtual void SetKeyOpacity(unsigned long i, const CONSTANTSTRING<char>& text);
    const CONSTANTSTRING<char>& GetKeyScale(unsigned long i) const;
    virtual void SetKeyScale(unsigned long i, const CONSTANTSTRING<char>& text);
#undef KORVAN_PARTICLE_VALUE
#undef KORVAN_PARTICLE_REF
#undef KORVAN_PARTICLE_SWITCH

    // Derived values.
    const SAFEID& GetShaderId() const
    {
        return m_shaderId;
    }
    const PARTICLE3KEYFFRAME& GetKey(int i) const
    {
        return m_keys[i];
    }
    bool NeedsKeyRebuild() const
    {
        return m_rebuildKeys;
    }
    const float* GetBirthColorStartFloats() const
    {
        return m_birthColorStartF;
    }
    const float* GetBirthColorEndFloats() const
    {
        return m_birthColorEndF;
    }
    float GetCycleTime() const
    {
        return m_cycleTime;
    }
    float GetCellWidth() const
    {
        return m_cellWidth;
    }
    float GetCellHeight() const
    {
        return m_cellHeight;
    }
    float GetFrameValue() const
    {
        return m_frameValue;
    }
    float GetFramesPerSecond() const
    {
        return m_framesPerSecond;
    }
    float GetColumns() const
    {
        return m_columns;
    }
    int GetPointTexOffset() const
    {
        return m_pointTexOffset;
    }
    unsigned int GetKeyRowCount() const
    {
        return m_keyRowCount;
    }

private:
    // Row i exists afterwards (the rows grow in steps of 4, at most 10); false for i above 9.
    bool EnsureKeyRow(unsigned long i);
    void FreeKeyRows();
    // The texture cell of a frame (row, column, offset, scale).
    friend class PARTICLEEMITTERRESOURCE;

    VECTOR3 m_emitterSize{1.0f, 1.0f, 1.0f};
    VECTOR3 m_positionOffset{0.0f, 0.0f, 0.0f};
    int m_emitterShape = PARTICLEEMITTERSHAPE_BOX;
    VECTOR2 m_rateRange{10.0f, 20.0f};
    int m_maxParticles = 10;
    int m_particleLimit = -1;
    int m_particleCount = -1;
    float m_particleTimer = -1.0f;
    float m_simulateTime = 0.0f;
    VECTOR2 m_lifeRange{1.0f, 1.0f};
    VECTOR2 m_massRange{1.0f, 1.0f};
    VECTOR2 m_birthSpeedRange{1.0f, 1.0f};
    int m_birthAxis = PARTICLEDIRECTION_UP;
    VECTOR2 m_birthAxisConeX{0.0f, 0.0f};
    VECTOR2 m_birthAxisConeY{0.0f, 0.0f};
    int m_birthForceType = PARTICLEFORCE_BIRTH;
    VECTOR2 m_birthForce{0.0f, 0.0f};
    VECTOR2 m_birthForceTime{0.0f, 0.0f};
    VECTOR2 m_birthOpacity{1.0f, 1.0f};
    VECTOR2 m_birthYaw{0.0f, 0.0f};
    VECTOR2 m_birthYawSpeed{0.0f, 0.0f};
    VECTOR2 m_birthYrot{0.0f, 0.0f};
    VECTOR2 m_birthYrotSpeed{0.0f, 0.0f};
    VECTOR2 m_birthXrot{0.0f, 0.0f};
    VECTOR2 m_birthXrotSpeed{0.0f, 0.0f};
    RGBCOLOR m_birthColorStart{255, 255, 255};
    RGBCOLOR m_birthColorEnd{255, 255, 255};
    VECTOR2 m_birthSizeRange{1.0f, 1.0f};
    int m_particleType = PARTICLETYPE_POINTSPRITE;
    CONSTANTSTRING<char> m_shader;
    int m_flipbookType = FLIPBOOK_NONE;
    int m_flipbookX = 1;
    int m_flipbookY = 1;
    int m_flipbookFrame = 1;
    int m_flipbookFPS = 1;
    VECTOR3 m_gravity{0.0f, -9.81f, 0.0f};
    float m_sceneCollisionFriction = 1.0f;
    float m_airResistance = 0.0f;
    int m_keyFrames = 0;
    unsigned int m_switches = AUTOENABLED | RELEASEONDETACH | FOLLOWSPEED;
    Att::PARTICLEEMITTERMASTER_Main_array1* m_keyRows = nullptr;
    unsigned int m_keyRowCount = 0;
    unsigned int m_keyRowCapacity = 0;

    SAFEID m_shaderId;
    bool m_shaderHeld = false;
    PARTICLE3KEYFFRAME m_keys[PARTICLE_MAX_KEYS];
    bool m_rebuildKeys = false;
    float m_birthColorStartF[3] = {1.0f, 1.0f, 1.0f};
    float m_birthColorEndF[3] = {1.0f, 1.0f, 1.0f};
    float m_cycleTime = 0.0f;
    float m_cellWidth = 1.0f;
    float m_cellHeight = 1.0f;
    float m_frameValue = 1.0f;
    float m_framesPerSecond = 1.0f;
    float m_columns = 1.0f;
    int m_pointTexOffset = 6;
};

// The renderers' map key: particle type, shader, render z.
struct PARTICLEMAPKEY
{
    int m_type;
    SAFEID m_shader;
    int m_z;
    bool operator<(const PARTICLEMAPKEY& other) const
    {
        return std::make_tuple(m_type, m_shader.GetIndex(), m_z) <
               std::make_tuple(other.m_type, other.m_shader.GetIndex(), other.m_z);
    }
};

class PARTICLEEMITTERMANAGER : public RESOURCEMANAGER
{
public:
    static constexpr int MAX_FORCE_FIELDS = 100;
    static constexpr int BUFFER_RECORDS = 1024;

    // Reads the template file "particleemitter".
    PARTICLEEMITTERMANAGER();
    // Deletes the renderers left in the map.
    ~PARTICLEEMITTERMANAGER() override;
    // The face buffer, and the two pools grown by 3,000 and 1,000 records.
    void Init() override;
    // The force fields of the frame, the masters' steps, then the idle renderers deleted.
    void Step() override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;

    // The renderer of the key, made when missing.
    PARTICLERENDERER* GetRenderer(PARTICLETYPE type, const SAFEID& shader, int z);
    // A renderer deleted elsewhere (the renderer deletes the objects still registered when it goes) leaves
    // the map.
    void ForgetRenderer(const PARTICLERENDERER* renderer);
    int GetRendererCount() const { return static_cast<int>(m_renderers.size()); }
    KORVANPOOL* GetParticlePool() const { return m_particlePool; }
    KORVANPOOL* GetTargetPool() const { return m_targetPool; }
    PHYSICFIELD* const* GetForceFields() const { return m_forceFields; }
    int GetForceFieldCount() const { return m_forceFieldCount; }

    static unsigned short FaceBuffer[BUFFER_RECORDS];
    static RVNonLighted3D VertexBuffer[BUFFER_RECORDS];
    static RVPointSprite PointSpriteBuffer[BUFFER_RECORDS];

private:
    std::map<PARTICLEMAPKEY, PARTICLERENDERER*> m_renderers;
    KORVANPOOL* m_particlePool = nullptr;
    KORVANPOOL* m_targetPool = nullptr;
    PHYSICFIELD* m_forceFields[MAX_FORCE_FIELDS] = {};
    int m_forceFieldCount = 0;
};

KORVAN_RESOURCEMANAGER_EXTERN(PARTICLEEMITTER)
