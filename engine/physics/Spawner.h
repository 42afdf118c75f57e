// SPAWNER, the special actor that makes copies of up to eight template actors of its scene while it is
// enabled: on a timer with a random wait, up to a number of spawns or a running time, at its own position, on
// a ring around it or inside a box around it, with optional orientation rules; it runs a script on each copy
// and one on itself. Scripts also spawn through its command "Spawn". The copying step itself (SPAWNER::Spawn)
// is shared with the actors' tag spawns.
#pragma once

#include "actors/Actor.h"
#include "foundation/AttributeList.h"
#include "foundation/ConstString.h"
#include "foundation/SafeId.h"
#include "foundation/Vector4.h"
#include "scripting/ScriptInterpreter.h"

enum SPAWNTYPE
{
    SPAWNTYPE_CENTER = 0,
    SPAWNTYPE_XZRING = 1,
    SPAWNTYPE_CUBE = 2
};
extern const CMDENUMWORD SPAWNTYPESTRINGS[];

class SPAWNER : public ACTOR
{
    KORVAN_CMD_DECLARE(SPAWNER, ACTOR)

public:
    static constexpr unsigned long MAX_TEMPLATES = 8;
    // Copies one step makes at most.
    static constexpr int MAX_SPAWNS_PER_STEP = 100;

    // The scene's creator of the actor type "SPAWNER".
    static ACTOR* Create();
    // A copy of the source under the name, placed at the position, no longer a template and activated when
    // asked; null (logged) when the copy fails or is not of the source's kind.
    static ACTOR* Spawn(ACTOR* source, const char* name, VECTOR3 position, bool activate);

    SPAWNER();

    int GetObjectVersion() override { return 1; }
    bool DoCloneAttributes(CMDBASE* source) override;
    // The actor's own creation, then the start yaw that fans MaxSpawns copies out symmetrically.
    void OnCreate() override;
    void OnAllObjectsCreated() override;
    // The first wait, when WaitOnFirst asks for one.
    void OnActivate() override;
    void OnStep() override;

    // The attribute setters, in their virtual order.
    virtual void SetWaitTime(const VECTOR2& range) { m_waitTime = range; }
    virtual void SetMaxSpawnTime(float seconds) { m_maxSpawnTime = seconds; }
    virtual void SetMaxSpawns(int count) { m_maxSpawns = count; }
    virtual void SetTargetCommand(const SCRIPTBASE<0>& script) { m_targetCommand = script; }
    virtual void SetSpawnerCommand(const SCRIPTBASE<0>& script) { m_spawnerCommand = script; }
    // True also zeroes the spawn timer.
    virtual void SetEnabled(bool on);
    virtual void SetSpawnAngleDelta(float degrees) { m_spawnAngleDelta = degrees; }
    virtual void SetWaitOnFirst(bool on) { SetSpawnerFlag(FLAG_WAITONFIRST, on); }
    virtual void SetUseSpawnerAngleScale(bool on) { SetSpawnerFlag(FLAG_USESPAWNERANGLESCALE, on); }
    virtual void SetSpawnerType(int type) { m_spawnerType = type; }
    virtual void SetSpawnDim(const VECTOR4& dimensions) { m_spawnDim = dimensions; }
    virtual void SetSpawnAngFromCenter(bool on) { SetSpawnerFlag(FLAG_SPAWNANGFROMCENTER, on); }
    virtual void SetSpawnAngFromCenterError(const VECTOR2& range) { m_angFromCenterError = range; }
    virtual void SetUseRandomAngle(bool on) { SetSpawnerFlag(FLAG_USERANDOMANGLE, on); }
    virtual void SetRandomAngleRange(const VECTOR2& range) { m_randomAngleRange = range; }
    // Any index marks the templates unresolved.
    virtual void SetSpawnObjectName(unsigned long index, const CONSTANTSTRING<char>& name);

    // One regular spawn; null on failure.
    virtual ACTOR* Spawn();
    // Commands.
    virtual SRESULT ResetCmd(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Spawn(const CALLBACKARGUMENT& arguments);
    virtual float GetWaitUntil();
    virtual int GetRandomSpawnObject();
    virtual float GetRandomAngle();

    // Resolves the template names to actors of the scene, up to the first name that finds none.
    void GetSpawnObjects();
    // The box of the last template handle that finds an actor; a cleared box when none does.
    void DetectBoundingBox() override;

    const VECTOR2& GetWaitTime() const { return m_waitTime; }
    float GetMaxSpawnTime() const { return m_maxSpawnTime; }
    int GetMaxSpawns() const { return m_maxSpawns; }
    const SCRIPTBASE<0>& GetTargetCommand() const { return m_targetCommand; }
    const SCRIPTBASE<0>& GetSpawnerCommand() const { return m_spawnerCommand; }
    bool GetEnabled() const { return Flag(FLAG_ENABLED); }
    float GetSpawnAngleDelta() const { return m_spawnAngleDelta; }
    bool GetWaitOnFirst() const { return Flag(FLAG_WAITONFIRST); }
    bool GetUseSpawnerAngleScale() const { return Flag(FLAG_USESPAWNERANGLESCALE); }
    int GetSpawnerType() const { return m_spawnerType; }
    const VECTOR4& GetSpawnDim() const { return m_spawnDim; }
    bool GetSpawnAngFromCenter() const { return Flag(FLAG_SPAWNANGFROMCENTER); }
    const VECTOR2& GetSpawnAngFromCenterError() const { return m_angFromCenterError; }
    bool GetUseRandomAngle() const { return Flag(FLAG_USERANDOMANGLE); }
    const VECTOR2& GetRandomAngleRange() const { return m_randomAngleRange; }
    const CONSTANTSTRING<char>& GetSpawnObjectName(unsigned long index) const { return m_names.Get(index); }

    int GetSpawnCount() const { return m_spawnCount; }
    int GetResolvedCount() const { return m_resolvedCount; }
    float GetCurrentYaw() const { return m_currentYaw; }

private:
    enum FLAG : unsigned int
    {
        FLAG_ENABLED = 1u << 0,
        FLAG_WAITONFIRST = 1u << 1,
        FLAG_USESPAWNERANGLESCALE = 1u << 2,
        FLAG_SPAWNANGFROMCENTER = 1u << 3,
        FLAG_USERANDOMANGLE = 1u << 4
    };

    bool Flag(unsigned int flag) const { return (m_spawnerFlags & flag) != 0; }
    void SetSpawnerFlag(unsigned int flag, bool on)
    {
        m_spawnerFlags = on ? (m_spawnerFlags | flag) : (m_spawnerFlags & ~flag);
    }
    // The spawn position by the spawner type around the centre, the offset turned by the spawner's rotation.
    VECTOR3 SpawnPosition(const VECTOR3& centre);
    // Whether the scene has room for one more actor; says so once when it has none.
    bool HasRoomForCopy();
    // The orientation rules of a regular spawn.
    void OrientCopy(ACTOR* copy);

    SCRIPTBASE<0> m_targetCommand;
    SCRIPTBASE<0> m_spawnerCommand;
    VECTOR4 m_spawnDim{0.0f, 0.0f, 0.0f, 0.0f};
    VECTOR2 m_waitTime{2.0f, 3.0f};
    VECTOR2 m_angFromCenterError{0.0f, 0.0f};
    VECTOR2 m_randomAngleRange{0.0f, 180.0f};
    float m_maxSpawnTime = 0.0f;
    int m_maxSpawns = -1;
    float m_spawnAngleDelta = 0.0f;
    int m_spawnerType = SPAWNTYPE_CENTER;
    unsigned int m_spawnerFlags = FLAG_ENABLED;
    ATTRIBUTELIST<CONSTANTSTRING<char>, MAX_TEMPLATES> m_names;
    int m_spawnCount = 0;
    float m_elapsed = 0.0f;
    float m_spawnTimer = 0.0f;
    float m_currentYaw = 0.0f;
    float m_startYaw = 0.0f;
    int m_resolvedCount = -1;
    SAFEID m_templates[MAX_TEMPLATES];
    int m_nameCounter = 0;
    // Set once the spawner has said that the scene is full, until there is room again.
    bool m_toldFull = false;
};
