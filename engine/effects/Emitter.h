// Resource emitters: EMITTERMANAGER ("EMIT", template "emitter") with the pool of emitted particles,
// EMITTERMASTER (63 attributes: emission timing, birth, mid and death values, paths and forces) and
// EMITTERRESOURCE, a copy that emits fresh copies of another master (EMITTEDRESOURCE, EmittedResource.h),
// steps them and drops them when their life is over.
#pragma once

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "effects/EmittedResource.h"
#include "foundation/ConstString.h"
#include "foundation/MemoryManager.h"
#include "resources/ResourceManager.h"

// Declares an emitter in three layers: a manager that owns the particle pool, masters that hold
// the settings, and copies that do the emitting. One attribute list is expanded several times,
// with different macros, into the master's accessors and fields here and into its table and
// cloning code in Emitter.cpp, so a new entry reaches them together. A copy reads its settings
// through the master's getters, draws its particles from the manager's pool and keeps them in a
// linked list of its own. Copies of one master share its live count, which has to go up and down
// with the particles.
class PATHMASTER;

// The master keeps the choice as a plain int, and EMMITERDIRECTIONSTRINGS lists its words in the
// same order, FW then UP. A new value needs its word at the same place there.
enum EMMITERDIRECTION
{
    EMMITERDIRECTION_FW = 0,
    EMMITERDIRECTION_UP = 1
};
// These numbers match the positions of the words in EMITTEDBEHAVIORSTRINGS, so inserting one in
// the middle means changing both lists alike.
enum EMITTEDBEHAVIOR
{
    EMITTEDBEHAVIOR_FORCE = 0,
    EMITTEDBEHAVIOR_PATHFLOW = 1,
    EMITTEDBEHAVIOR_DRAGFORCE = 2,
    EMITTEDBEHAVIOR_MAGNETICFIELD = 3,
    EMITTEDBEHAVIOR_WAVE = 4
};

extern const CMDENUMWORD EMMITERDIRECTIONSTRINGS[];
extern const CMDENUMWORD EMITTEDBEHAVIORSTRINGS[];

// The value a master keeps for each attribute type.
template <int TYPE> struct EMITTERVALUE;
// The general template has no body, so an X row with a value type that is not specialised here
// fails to compile. Booleans need no entry, because they are kept as bits in m_flags.
template <> struct EMITTERVALUE<ATTTYPE_INT>
{
    typedef int Type;
};
template <> struct EMITTERVALUE<ATTTYPE_FLOAT>
{
    typedef float Type;
};
template <> struct EMITTERVALUE<ATTTYPE_V2>
{
    typedef VECTOR2 Type;
};
template <> struct EMITTERVALUE<ATTTYPE_V3>
{
    typedef VECTOR3 Type;
};
template <> struct EMITTERVALUE<ATTTYPE_RGB>
{
    typedef RGBCOLOR Type;
};
// The same type an S row stores, so both kinds of text attribute are kept alike.
template <> struct EMITTERVALUE<ATTTYPE_STRING>
{
    typedef CONSTANTSTRING<char> Type;
};

// The attribute rows of EMITTERMASTER, in table order: X(value type, name, default), B(name, flag bit) for a
// boolean, E(word table, name, default) for an enumeration, S(name) for a text with a setter of its own.
#define KORVAN_EMITTERMASTER_ATTRIBUTES(X, B, E, S)                                                          \
    X(ATTTYPE_V2, Rate, VECTOR2(1.0f, 1.0f))                                                                 \
    X(ATTTYPE_V3, Force, VECTOR3(0.0f, 0.0f, 0.0f))                                                          \
    X(ATTTYPE_V3, EmitterSize, VECTOR3(0.0f, 0.0f, 0.0f))                                                    \
    X(ATTTYPE_FLOAT, EmiterOffset, 0.0f)                                                                     \
    X(ATTTYPE_V2, TimeToLive, VECTOR2(0.0f, 0.0f))                                                           \
    X(ATTTYPE_V2, AngRange, VECTOR2(0.0f, 45.0f))                                                            \
    X(ATTTYPE_V3, AngSpd, VECTOR3(0.0f, 0.0f, 0.0f))                                                         \
    X(ATTTYPE_V2, Life, VECTOR2(1.0f, 5.0f))                                                                 \
    X(ATTTYPE_V2, SpeedRange, VECTOR2(1.0f, 2.0f))                                                           \
    X(ATTTYPE_V2, AccelRange, VECTOR2(0.0f, 0.0f))                                                           \
    X(ATTTYPE_FLOAT, AccelTime, 0.0f)                                                                        \
    B(RotateToMove, 0)                                                                                       \
    B(BirthAngsRelToActor, 1)                                                                                \
    S(Resource)                                                                                              \
    X(ATTTYPE_INT, ResourcesSpecific, 0)                                                                     \
    B(EmitAttachedResources, 2)                                                                              \
    X(ATTTYPE_STRING, EmitAttachedActor, CONSTANTSTRING<char>())                                             \
    B(KillResourceOnDetach, 3)                                                                               \
    X(ATTTYPE_RGB, MultiplyColor, RGBCOLOR(255, 255, 255))                                                   \
    X(ATTTYPE_INT, OneBigEmission, 0)                                                                        \
    B(ChangeColorInTime, 4)                                                                                  \
    X(ATTTYPE_INT, MaxGlobalParticles, 0)                                                                    \
    E(EMMITERDIRECTIONSTRINGS, EmitDirection, EMMITERDIRECTION_UP)                                           \
    X(ATTTYPE_FLOAT, InitialEmitTime, 0.0f)                                                                  \
    E(EMITTEDBEHAVIORSTRINGS, EmittedBehavior, EMITTEDBEHAVIOR_FORCE)                                        \
    X(ATTTYPE_V2, BirthSize, VECTOR2(0.1f, 0.2f))                                                            \
    X(ATTTYPE_V2, BirthAlpha, VECTOR2(1.0f, 1.0f))                                                           \
    X(ATTTYPE_V2, BirthYaw, VECTOR2(0.0f, 0.0f))                                                             \
    X(ATTTYPE_V2, BirthPitch, VECTOR2(0.0f, 0.0f))                                                           \
    X(ATTTYPE_V2, BirthRoll, VECTOR2(0.0f, 0.0f))                                                            \
    X(ATTTYPE_RGB, BirthColor1, RGBCOLOR(0, 0, 0))                                                           \
    X(ATTTYPE_RGB, BirthColor2, RGBCOLOR(0, 0, 0))                                                           \
    X(ATTTYPE_V2, BirthBlink, VECTOR2(0.0f, 0.0f))                                                           \
    B(UseMidlife, 5)                                                                                         \
    X(ATTTYPE_V2, MidLife, VECTOR2(1.0f, 5.0f))                                                              \
    X(ATTTYPE_V2, MidSize, VECTOR2(0.1f, 0.2f))                                                              \
    X(ATTTYPE_V2, MidAlpha, VECTOR2(0.9f, 1.0f))                                                             \
    X(ATTTYPE_V2, MidDuration, VECTOR2(0.0f, 0.0f))                                                          \
    X(ATTTYPE_RGB, MidColor1, RGBCOLOR(0, 0, 0))                                                             \
    X(ATTTYPE_RGB, MidColor2, RGBCOLOR(0, 0, 0))                                                             \
    X(ATTTYPE_V2, MidBlink, VECTOR2(0.0f, 0.0f))                                                             \
    X(ATTTYPE_V2, DeathSize, VECTOR2(0.1f, 0.2f))                                                            \
    X(ATTTYPE_V2, DeathAlpha, VECTOR2(1.0f, 1.0f))                                                           \
    X(ATTTYPE_RGB, DeathColor1, RGBCOLOR(0, 0, 0))                                                           \
    X(ATTTYPE_RGB, DeathColor2, RGBCOLOR(0, 0, 0))                                                           \
    X(ATTTYPE_V2, DeathBlink, VECTOR2(0.0f, 0.0f))                                                           \
    X(ATTTYPE_STRING, PathName, CONSTANTSTRING<char>())                                                      \
    X(ATTTYPE_V2, PathRelativeRadius, VECTOR2(0.0f, 1.0f))                                                   \
    B(PathAdjustSize, 6)                                                                                     \
    X(ATTTYPE_V3, PathOpacityRange, VECTOR3(0.0f, 0.3f, 0.6f))                                               \
    B(PathOpacity, 7)                                                                                        \
    X(ATTTYPE_V2, PathOffset, VECTOR2(0.0f, 0.0f))                                                           \
    X(ATTTYPE_FLOAT, PathScaleFactor, 1.0f)                                                                  \
    X(ATTTYPE_FLOAT, PathRetimeFactor, 1.0f)                                                                 \
    X(ATTTYPE_FLOAT, ExtForce, 1.0f)                                                                         \
    X(ATTTYPE_FLOAT, ExtDistanceMax, 50.0f)                                                                  \
    X(ATTTYPE_FLOAT, ExtDistanceMin, 0.0f)                                                                   \
    X(ATTTYPE_FLOAT, AccelerationAir, 0.0f)                                                                  \
    X(ATTTYPE_STRING, ExtForceActorName, CONSTANTSTRING<char>())                                             \
    X(ATTTYPE_STRING, PictureFileName, CONSTANTSTRING<char>())                                               \
    B(UsePictureColor, 8)                                                                                    \
    B(SceneBounce, 9)                                                                                        \
    X(ATTTYPE_FLOAT, SceneBounceFactor, 0.5f)

// Settings shared by the copies, together with some run-time data that is not part of the
// attribute list and so is not cloned. The inherited constructors suffice because the fields carry
// their defaults as initialisers.
class EMITTERMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(EMITTERMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;

    // The attachable master's attributes, then every attribute through its setter.
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    RESOURCE* NewCopy() override;

// One getter and one virtual setter for an X row: OneBigEmission gives GetOneBigEmission and
// SetOneBigEmission around the field m_OneBigEmission. The setter stores the value as it comes,
// with no range check, so limits are up to the code that reads it, as CalcNextEmitTime does for
// the rate.
#define KORVAN_EMITTER_DECLARE(TYPE, NAME, DEFAULT)                                                          \
    ATTVALUE<TYPE>::Get Get##NAME() const                                                                    \
    {                                                                                                        \
        return m_##NAME;                                                                                     \
    }                                                                                                        \
    virtual void Set##NAME(ATTVALUE<TYPE>::Set value)                                                        \
    {                                                                                                        \
        m_##NAME = value;                                                                                    \
    }
// Booleans share one word, so two rows with the same bit would overwrite each other. Bit 1 has the
// mask 2: switching it on turns m_flags 1 into 3, switching it off turns 3 back into 1. Bits 0 to
// 9 are taken.
#define KORVAN_EMITTER_DECLARE_FLAG(NAME, BIT)                                                               \
    bool Get##NAME() const                                                                                   \
    {                                                                                                        \
        return (m_flags & (1u << BIT)) != 0;                                                                 \
    }                                                                                                        \
    virtual void Set##NAME(bool on)                                                                          \
    {                                                                                                        \
        m_flags = on ? (m_flags | (1u << BIT)) : (m_flags & ~(1u << BIT));                                   \
    }
// The value is kept as int and is not checked against the word table, so a number outside the
// enumeration is stored too.
#define KORVAN_EMITTER_DECLARE_ENUM(WORDS, NAME, DEFAULT)                                                    \
    int Get##NAME() const                                                                                    \
    {                                                                                                        \
        return m_##NAME;                                                                                     \
    }                                                                                                        \
    virtual void Set##NAME(int value)                                                                        \
    {                                                                                                        \
        m_##NAME = value;                                                                                    \
    }
// Just declares the setter, because an S row does more than store its text. A new S row therefore
// needs its setter written by hand in Emitter.cpp, as SetResource is.
#define KORVAN_EMITTER_DECLARE_SPECIAL(NAME)                                                                 \
    const CONSTANTSTRING<char>& Get##NAME() const                                                            \
    {                                                                                                        \
        return m_##NAME;                                                                                     \
    }                                                                                                        \
    virtual void Set##NAME(const CONSTANTSTRING<char>& value);
    // First expansion of the list in this class, for the public accessors; the private part
    // expands it again for the fields they use.
    KORVAN_EMITTERMASTER_ATTRIBUTES(KORVAN_EMITTER_DECLARE, KORVAN_EMITTER_DECLARE_FLAG,
                                    KORVAN_EMITTER_DECLARE_ENUM, KORVAN_EMITTER_DECLARE_SPECIAL)
#undef KORVAN_EMITTER_DECLARE
#undef KORVAN_EMITTER_DECLARE_FLAG
#undef KORVAN_EMITTER_DECLARE_ENUM
#undef KORVAN_EMITTER_DECLARE_SPECIAL

    // Emitted particles of this master alive in all its copies.
    int m_liveCount = 0;
    // The path of PathFlow particles, looked up once.
    PATHMASTER* m_pathMaster = nullptr;
    // The picture feature's data: nothing loads a picture, so the count stays 0.
    int m_pixelCount = 0;
    // The master named by Resource.
    SAFEID m_resourceMaster;

private:
// The list's default becomes the field's initialiser, so a new master starts with Life at 1 to 5
// and MultiplyColor at white without any constructor code.
#define KORVAN_EMITTER_FIELD(TYPE, NAME, DEFAULT) EMITTERVALUE<TYPE>::Type m_##NAME = DEFAULT;
// Empty on purpose: a flag has no field of its own. As m_flags starts at 0, the booleans start as
// off.
#define KORVAN_EMITTER_FIELD_FLAG(NAME, BIT)
#define KORVAN_EMITTER_FIELD_ENUM(WORDS, NAME, DEFAULT) int m_##NAME = DEFAULT;
// S rows have no default column, so the text starts as a default-constructed CONSTANTSTRING.
#define KORVAN_EMITTER_FIELD_SPECIAL(NAME) CONSTANTSTRING<char> m_##NAME;
    KORVAN_EMITTERMASTER_ATTRIBUTES(KORVAN_EMITTER_FIELD, KORVAN_EMITTER_FIELD_FLAG,
                                    KORVAN_EMITTER_FIELD_ENUM, KORVAN_EMITTER_FIELD_SPECIAL)
#undef KORVAN_EMITTER_FIELD
#undef KORVAN_EMITTER_FIELD_FLAG
#undef KORVAN_EMITTER_FIELD_ENUM
#undef KORVAN_EMITTER_FIELD_SPECIAL
    unsigned int m_flags = 0;
};

// One running emitter. It owns the particles in its list and passes through three stages:
// emitting, running out with emission off while its particles live on, and release by its own Step
// when none is left.
class EMITTERRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_HEAP_CHILD(EMITTERRESOURCE, ATTACHABLERESOURCE)

public:
    // Taking an EMITTERMASTER here is what makes the unchecked cast in GetEmitterMaster hold.
    explicit EMITTERRESOURCE(EMITTERMASTER* master) : ATTACHABLERESOURCE(master) {}
    ~EMITTERRESOURCE() override;

    // Puts the run-time state back to its start values and sets the list to null without dropping
    // anything, so the list must be empty by then; Release sees to that.
    void Acquire() override;
    // Drops every particle, then the attachable release (once).
    void Release() override;
    // Draws the time to live once for this activation and sets the emission timer to 0, so that
    // timed emission begins with the first step that has a dt above 0.
    void OnActivate() override;
    void OnDeactivate() override;
    // Puts the emission factor back to 1, so a newly attached emitter works at the rate its master
    // gives.
    void OnAttach() override;
    // An inactive copy is released at once, and so is an active one whose master sets
    // KillResourceOnDetach. Otherwise emission just stops, and Step releases the copy after its
    // last particle.
    void OnDetach() override;
    // Warm-up, emission and the particles' updates (game time).
    void Step() override;
    void Dump() override;

    // May make nothing: the master's cap may be reached, the manager may be gone, or the pool may
    // have no slot. Callers get no sign of it other than an unchanged particle count.
    void EmitResource();
    // The particle must be in this copy's list. Its pointer must not be used afterwards.
    void DropResource(EMITTEDRESOURCE* particle);
    // Drops the head until the list is empty, so calling it again on an empty list does nothing.
    void DropAllResources();
    // Adds the next interval to the timer instead of setting it, which carries over the time by
    // which the last emission was late.
    void CalcNextEmitTime();

    EMITTERMASTER* GetEmitterMaster() const { return static_cast<EMITTERMASTER*>(GetMaster()); }
    // Turns false after a burst, at the end of the time to live or on detaching, even though
    // particles may still be alive.
    bool IsEmitting() const { return m_emitting; }
    int GetParticleCount() const { return m_particleCount; }
    // Counts the particles made since the last activation and does not go down when they expire:
    // after five emitted and two expired, this is 5 and GetParticleCount is 3.
    int GetEmittedTotal() const { return m_emittedTotal; }
    // Seconds of emission left. It may be slightly negative after running out, and 0 from the
    // start means no limit.
    float GetTimeToLive() const { return m_timeToLive; }
    // The newest particle, or null when there is none; follow m_next for the older ones.
    EMITTEDRESOURCE* GetFirstParticle() const { return m_particles; }
    // The master's MultiplyColor as it was at activation.
    RGBCOLOR GetColor() const { return m_color; }

private:
    float m_timeToLive = 0.0f;
    // Seconds until the next emission. It drops to 0 or below inside Step, where it is brought
    // back above 0 by emitting.
    float m_nextEmission = 0.0f;
    bool m_emitting = false;
    float m_emissionFactor = 1.0f;
    RGBCOLOR m_color{0, 0, 0};
    int m_particleCount = 0;
    // Head of a doubly linked list. The copy owns the records, and m_particleCount changes along
    // with every link made or cut.
    EMITTEDRESOURCE* m_particles = nullptr;
    // Set during the first warm-up and cleared by OnActivate, which limits warm-up to once per
    // activation.
    bool m_warmedUp = false;
    // Tells Step to use m_warmUpStep in place of the game's dt.
    bool m_warmingUp = false;
    float m_warmUpStep = 0.0f;
    int m_emittedTotal = 0;
    bool m_inRelease = false;
};

// Makes the emitter masters and holds the one pool their copies draw from, so emitters of
// different masters compete for the same slots.
class EMITTERMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "emitter".
    EMITTERMANAGER();
    // The copies go first, so that their particles go back to the pool while it exists.
    ~EMITTERMANAGER() override;
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;

    // Handed out by reference because taking and returning slots changes the pool. The pool deals
    // in slots: EmitResource constructs the record in place and DropResource calls its destructor.
    MEMORYMANAGER<EMITTEDRESOURCE, 256, 64>& GetPool() { return m_pool; }

private:
    // Being a member, it is destroyed after the destructor's body has run, which is what lets that
    // body still return particles.
    MEMORYMANAGER<EMITTEDRESOURCE, 256, 64> m_pool;
};

// Goes with KORVAN_RESOURCEMANAGER_DEFINE(EMITTER) in Emitter.cpp. The copies reach the pool
// through g_EMITTERManager and test it for null before use.
KORVAN_RESOURCEMANAGER_EXTERN(EMITTER)
