// The spawner actor: its attributes and commands, the templates it resolves, its step and its spawns.
#include "physics/Spawner.h"

#include <cmath>
#include <cstdio>

#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "foundation/GameMath.h"
#include "foundation/Log.h"
#include "foundation/matrix.h"
#include "scene/Scene.h"

// Makes copies of template actors over time or on command. Template names are resolved to handles
// once all objects exist, and again in OnStep after a name changes. OnStep checks the limits on
// number and time, counts down the wait and calls the plain Spawn, which picks a template, copies
// it through the four-argument Spawn, activates it, runs the two scripts and lastly orients it.
// The Spawn command uses the same path, or places a named template directly when given five
// arguments.
const CMDENUMWORD SPAWNTYPESTRINGS[] = {"CENTER", "XZRING", "CUBE", ""};

KORVAN_CMD_DEFINE(SPAWNER, ACTOR)

CMDINFO SPAWNER::_CMD_SPAWNER[] = {
    CmdRow("Reset", 0, 0, &SPAWNER::ResetCmd),
    CmdRow("Spawn", 0, 5, static_cast<SRESULT (SPAWNER::*)(const CALLBACKARGUMENT&)>(&SPAWNER::Spawn)),
    KORVAN_CMD_END_ROW,
};

ATTINFO SPAWNER::_ATT_SPAWNER[] = {
    AttRow<ATTTYPE_V2>("WaitTime", &SPAWNER::GetWaitTime, &SPAWNER::SetWaitTime),
    AttRow<ATTTYPE_FLOAT>("MaxSpawnTime", &SPAWNER::GetMaxSpawnTime, &SPAWNER::SetMaxSpawnTime),
    AttRow<ATTTYPE_INT>("MaxSpawns", &SPAWNER::GetMaxSpawns, &SPAWNER::SetMaxSpawns),
    AttRow<ATTTYPE_SCRIPT>("TargetCommand", &SPAWNER::GetTargetCommand, &SPAWNER::SetTargetCommand),
    AttRow<ATTTYPE_SCRIPT>("SpawnerCommand", &SPAWNER::GetSpawnerCommand, &SPAWNER::SetSpawnerCommand),
    AttRow<ATTTYPE_BOOL>("Enabled", &SPAWNER::GetEnabled, &SPAWNER::SetEnabled),
    AttRow<ATTTYPE_FLOAT>("SpawnAngleDelta", &SPAWNER::GetSpawnAngleDelta, &SPAWNER::SetSpawnAngleDelta),
    AttRow<ATTTYPE_BOOL>("WaitOnFirst", &SPAWNER::GetWaitOnFirst, &SPAWNER::SetWaitOnFirst),
    AttRow<ATTTYPE_BOOL>("UseSpawnerAngleScale", &SPAWNER::GetUseSpawnerAngleScale,
                         &SPAWNER::SetUseSpawnerAngleScale),
    AttEnumRow("SpawnerType", SPAWNTYPESTRINGS, &SPAWNER::GetSpawnerType, &SPAWNER::SetSpawnerType),
    AttRow<ATTTYPE_V4>("SpawnDim", &SPAWNER::GetSpawnDim, &SPAWNER::SetSpawnDim),
    AttRow<ATTTYPE_BOOL>("SpawnAngFromCenter", &SPAWNER::GetSpawnAngFromCenter,
                         &SPAWNER::SetSpawnAngFromCenter),
    AttRow<ATTTYPE_V2>("SpawnAngFromCenterError", &SPAWNER::GetSpawnAngFromCenterError,
                       &SPAWNER::SetSpawnAngFromCenterError),
    AttArrayRow<ATTTYPE_STRING>("SpawnObjectName", SPAWNER::MAX_TEMPLATES, &SPAWNER::GetSpawnObjectName,
                                &SPAWNER::SetSpawnObjectName),
    AttRow<ATTTYPE_BOOL>("UseRandomAngle", &SPAWNER::GetUseRandomAngle, &SPAWNER::SetUseRandomAngle),
    AttRow<ATTTYPE_V2>("RandomAngleRange", &SPAWNER::GetRandomAngleRange, &SPAWNER::SetRandomAngleRange),
    KORVAN_ATT_END_ROW,
};

namespace
{
float GameTime()
{
    return g_kernel ? g_kernel->m_gameTime : 0.0f;
}

// rand() / 32767: 0 to 1.
float UnitDraw()
{
    return static_cast<float>(ConsoleRand()) / 32767.0f;
}

VECTOR3 TurnedAboutY(const VECTOR3& v, float degrees)
{
    MATRIX4 turn;
    turn.SetYRotation(degrees);
    return turn.TransformNormal(v);
}
} // namespace

ACTOR* SPAWNER::Create()
{
    return SPAWNERCreator();
}

SPAWNER::SPAWNER() : m_names(CONSTANTSTRING<char>())
{
    // DetectBoundingBox walks all the slots, not just the resolved ones, so unused slots need a
    // handle that is plainly invalid.
    for (SAFEID& handle : m_templates)
        handle = SAFEID::NOTVALID;
}

ACTOR* SPAWNER::Spawn(ACTOR* source, const char* name, VECTOR3 position, bool activate)
{
    ACTOR* copy = source ? source->CopyObject(name) : nullptr;
    if (!copy)
    {
        LOG::e("ERROR DUPLICATING ACTOR %s", source ? source->GetName().S() : "");
        return nullptr;
    }
    // A copy of another type is useless to the caller, so it is removed from the scene and the
    // spawn counts as failed.
    if (copy->GetType() != source->GetType())
    {
        LOG::e("%.2f spawn object not of the same kind!", static_cast<double>(GameTime()));
        if (g_scene)
            g_scene->DeleteActor(copy);
        return nullptr;
    }
    // Position and template flag are set before activation, so the activation hooks find the copy
    // in place and no longer marked as a template.
    copy->SetPos(position);
    copy->SetIsTemplate(false);
    if (activate)
        copy->Activate(true);
    return copy;
}

// ---------------------------------------------------------------------------------------------------------------
// Attributes and hooks

bool SPAWNER::DoCloneAttributes(CMDBASE* source)
{
    if (!ACTOR::DoCloneAttributes(source))
        return false;
    if (!source || source->GetCmdType() != CMDTYPE_SPAWNERId)
        return true;
    const SPAWNER* from = static_cast<const SPAWNER*>(source);
    SetWaitTime(from->GetWaitTime());
    SetMaxSpawnTime(from->GetMaxSpawnTime());
    SetMaxSpawns(from->GetMaxSpawns());
    SetTargetCommand(from->GetTargetCommand());
    SetSpawnerCommand(from->GetSpawnerCommand());
    SetEnabled(from->GetEnabled());
    SetSpawnAngleDelta(from->GetSpawnAngleDelta());
    SetWaitOnFirst(from->GetWaitOnFirst());
    SetUseSpawnerAngleScale(from->GetUseSpawnerAngleScale());
    SetSpawnerType(from->GetSpawnerType());
    SetSpawnDim(from->GetSpawnDim());
    SetSpawnAngFromCenter(from->GetSpawnAngFromCenter());
    SetSpawnAngFromCenterError(from->GetSpawnAngFromCenterError());
    for (unsigned long i = 0; i < from->m_names.Count(); ++i)
        SetSpawnObjectName(i, from->GetSpawnObjectName(i));
    SetUseRandomAngle(from->GetUseRandomAngle());
    SetRandomAngleRange(from->GetRandomAngleRange());
    return true;
}

void SPAWNER::SetEnabled(bool on)
{
    SetSpawnerFlag(FLAG_ENABLED, on);
    // Enabling drops any wait left over, so the next step may spawn at once.
    if (on)
        m_spawnTimer = 0.0f;
}

void SPAWNER::SetSpawnObjectName(unsigned long index, const CONSTANTSTRING<char>& name)
{
    m_names.Set(index, name);
    // -1 asks OnStep to look the names up again; 0 would mean that a lookup found nothing, which
    // is not retried.
    m_resolvedCount = -1;
}

void SPAWNER::OnCreate()
{
    ACTOR::OnCreate();
    // Centres the fan of copies on the spawner's heading: 5 spawns with a delta of 10 start at -20
    // and go on to -10, 0, 10 and 20.
    m_startYaw = -0.5f * static_cast<float>(m_maxSpawns - 1) * m_spawnAngleDelta;
    m_currentYaw = m_startYaw;
}

void SPAWNER::OnAllObjectsCreated()
{
    ACTOR::OnAllObjectsCreated();
    GetSpawnObjects();
}

void SPAWNER::OnActivate()
{
    ACTOR::OnActivate();
    // The upper end of the range decides whether there is a wait at all; at zero or below the
    // first spawn is due immediately.
    if (GetWaitOnFirst() && m_waitTime.y > 0.0f)
        m_spawnTimer = GetWaitUntil();
}

void SPAWNER::GetSpawnObjects()
{
    m_resolvedCount = 0;
    for (unsigned long k = 0; k < MAX_TEMPLATES; ++k)
    {
        ACTOR* found = g_scene ? g_scene->ActorGet(GetSpawnObjectName(k).S()) : nullptr;
        // The list ends at the first name without an actor: if the second of three is not found,
        // the count is 1 and the third is not looked up. Resolved handles therefore fill the slots
        // from 0 without gaps, as the random pick requires.
        if (!found)
            break;
        m_templates[k] = found->GetSafeId();
        ++m_resolvedCount;
    }
}

void SPAWNER::DetectBoundingBox()
{
    BOUNDINGBOX box;
    // Stays a point at the origin when no template handle leads to an actor.
    box.Set(VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, 0.0f));
    for (const SAFEID& handle : m_templates)
        if (ACTOR* found = g_scene ? g_scene->ActorGet(handle) : nullptr)
            box = found->GetLocalBox();
    SetBoundingBox(box);
}

float SPAWNER::GetWaitUntil()
{
    return RangeDraw(m_waitTime);
}

float SPAWNER::GetRandomAngle()
{
    return RangeDraw(m_randomAngleRange);
}

int SPAWNER::GetRandomSpawnObject()
{
    return m_resolvedCount - 1 <= 0 ? 0 : RandomIndex(m_resolvedCount);
}

// ---------------------------------------------------------------------------------------------------------------
// The step

bool SPAWNER::HasRoomForCopy()
{
    const HEAP* heap = ACTOR::GetClassHeap();
    const bool room =
        g_scene && g_scene->GetActorCount() < SCENE::MAX_ACTORS && (!heap || heap->HasRoomFor(0));
    // Logged once when the room runs out; m_toldFull falls back when there is room again, so a
    // later shortage is told anew.
    if (!room && !m_toldFull)
        LOG::e("SPAWNER::Spawn> %s stops spawning: the scene has no room for another actor", GetName().S());
    m_toldFull = !room;
    return room;
}

void SPAWNER::OnStep()
{
    ACTOR::OnStep();
    if (m_resolvedCount < 0)
        GetSpawnObjects();
    if (!GetEnabled() || m_resolvedCount <= 0)
        return;
    const float dt = g_kernel ? g_kernel->m_gameDt : m_stepDt;
    // One step may make several copies when there is no wait; the pass limit keeps such a spawner
    // from looping without end.
    for (int pass = 0; pass < MAX_SPAWNS_PER_STEP; ++pass)
    {
        // A limit of zero or less means no limit.
        if (m_maxSpawns > 0 && m_spawnCount >= m_maxSpawns)
        {
            SetEnabled(false);
            return;
        }
        if (m_maxSpawnTime > 0.0f)
        {
            m_elapsed += dt;
            // Tested before the wait, so running out of time also ends a spawner that is still
            // waiting.
            if (m_elapsed > m_maxSpawnTime)
            {
                SetEnabled(false);
                return;
            }
        }
        if (m_spawnTimer > 0.0f)
        {
            // A new wait starts counting in the very next pass: a draw of 0.5 with a step of 0.1
            // leaves 0.4 there, and the step ends.
            m_spawnTimer -= dt;
            if (m_spawnTimer > 0.0f)
                return;
        }
        // A wait of nothing fills the scene quickly: the step stops where the actor table does.
        if (!HasRoomForCopy())
            return;
        Spawn();
        if (m_waitTime.y > 0.0f)
            m_spawnTimer = GetWaitUntil();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Spawns

VECTOR3 SPAWNER::SpawnPosition(const VECTOR3& centre)
{
    switch (m_spawnerType)
    {
    case SPAWNTYPE_XZRING:
    {
        float radius = m_spawnDim.x;
        // Dimensions 2 and 5 with a draw of 0.5 give a radius of 3.5; if y is not above x, the
        // radius is x itself.
        if (m_spawnDim.y > m_spawnDim.x)
            radius = m_spawnDim.x + UnitDraw() * (m_spawnDim.y - m_spawnDim.x);
        const float angle = 360.0f * UnitDraw();
        MATRIX4 turn;
        turn.SetRotation(angle, VECTOR3(0.0f, 1.0f, 0.0f));
        // The spawner's own orientation is applied after the turn, so the ring tilts with the
        // spawner.
        const VECTOR3 direction = GetAng().TransformVector(turn.TransformNormal(VECTOR3(0.0f, 0.0f, 1.0f)));
        return centre + direction * radius;
    }
    case SPAWNTYPE_CUBE:
    {
        VECTOR3 offset;
        float* axes[3] = {&offset.z, &offset.y, &offset.x};
        const float halves[3] = {m_spawnDim.z, m_spawnDim.y, m_spawnDim.x};
        for (int i = 0; i < 3; ++i)
            *axes[i] = halves[i] > 0.0f ? -halves[i] + UnitDraw() * 2.0f * halves[i] : -halves[i];
        return centre + GetAng().TransformVector(offset);
    }
    default:
        return centre;
    }
}

// The order matters: facing away from the centre replaces the angle taken from the spawner, and
// the fan's yaw is then applied on top of whichever angle stands.
void SPAWNER::OrientCopy(ACTOR* copy)
{
    if (GetUseSpawnerAngleScale())
    {
        copy->SetAng(GetAng());
        copy->SetScale(GetScale());
    }
    if (GetSpawnAngFromCenter())
    {
        VECTOR3 d = (copy->GetPos() - GetPos()).Normal();
        const VECTOR3 side = GetUp().Cross(d).Normal();
        const VECTOR3 up = d.Cross(side).Normal();
        const float error = RangeDraw(m_angFromCenterError);
        if (error > 0.001f)
        {
            MATRIX4 turn;
            turn.SetRotation(error, up);
            // Turning about the frame's own up axis keeps d perpendicular to it, so the pair still
            // makes a valid orientation.
            d = turn.TransformNormal(d);
        }
        copy->SetAngVectors(d, up);
    }
    if (m_currentYaw != 0.0f)
    {
        MATRIX4 turn;
        turn.SetYRotation(m_currentYaw);
        QUATERNION turned = copy->GetAng();
        turned.ApplyMatrix(turn);
        copy->SetAng(turned);
    }
    // Bends the velocity the copy already has, not its orientation; a copy at rest is unaffected.
    if (GetUseRandomAngle())
        copy->SetVel(TurnedAboutY(copy->GetVel(), GetRandomAngle()));
}

ACTOR* SPAWNER::Spawn()
{
    const int k = m_resolvedCount > 1 ? GetRandomSpawnObject() : 0;
    ACTOR* source = g_scene ? g_scene->ActorGet(m_templates[k]) : nullptr;
    const char* templateName = GetSpawnObjectName(static_cast<unsigned long>(k)).S();
    // The handle may no longer lead to an actor, so the name is tried again before giving up.
    if (!source && templateName[0] && g_scene)
        source = g_scene->ActorGet(templateName);
    if (!source)
    {
        LOG::e("Could not spawn from NULL template! %s r=%d (template name: %s)", GetName().S(), k,
               templateName);
        return nullptr;
    }
    char name[512];
    // The number is used up even if the copy fails, and ResetCmd does not restart it, so names go
    // on counting: _spw_07, and later _spw_100.
    std::snprintf(name, sizeof name, "%s_spw_%02d", GetName().S(), m_nameCounter++);
    // Activation is held back until m_spawner is set, so the copy's activation hooks can already
    // tell who made it.
    ACTOR* copy = Spawn(source, name, SpawnPosition(GetPos()), false);
    if (!copy)
    {
        LOG::e("SPAWNER::Spawn> %.2f %s error in spawn!", static_cast<double>(GameTime()), GetName().S());
        return nullptr;
    }
    copy->m_spawner = GetSafeId();
    copy->Activate(true);
    if (!m_targetCommand.IsEmpty() && g_cmdMgr)
        g_cmdMgr->RunScript(&m_targetCommand, copy->GetSafeId());
    if (!m_spawnerCommand.IsEmpty() && g_cmdMgr)
        g_cmdMgr->RunScript(&m_spawnerCommand, GetSafeId());
    if (m_maxSpawns > 0 && m_spawnCount >= 32)
        LOG::e("MAX SPAWNS IN A ROW!!");
    // Reached just by a successful spawn: a failed one neither uses up MaxSpawns nor moves the
    // fan's yaw on.
    ++m_spawnCount;
    // Runs after activation and both scripts, so the enabled angle options override an angle they
    // set, and the random angle turns a velocity they gave.
    OrientCopy(copy);
    m_currentYaw += m_spawnAngleDelta;
    return copy;
}

SRESULT SPAWNER::ResetCmd(const CALLBACKARGUMENT&)
{
    m_elapsed = 0.0f;
    m_spawnTimer = 0.0f;
    m_spawnCount = 0;
    m_currentYaw = m_startYaw;
    if (GetWaitOnFirst() && m_waitTime.y > 0.0f)
        m_spawnTimer = GetWaitUntil();
    // Sets the flag directly, because SetEnabled(true) would clear the wait just drawn.
    SetSpawnerFlag(FLAG_ENABLED, true);
    return BoolResult(true);
}

SRESULT SPAWNER::Spawn(const CALLBACKARGUMENT& arguments)
{
    // Element 0 names the command: five arguments make the explicit spawn.
    if (arguments.GetCount() != 6)
    {
        // The enabled flag and the limits are tested in OnStep, not here, yet the copy still adds
        // to the spawn count.
        Spawn();
        return BoolResult(true);
    }
    const char* templateName = "";
    const char* copyName = "";
    VECTOR3 position(0.0f, 0.0f, 0.0f);
    QUATERNION rotation;
    bool activate = false;
    arguments.GetArgument(templateName, 1);
    arguments.GetArgument(copyName, 2);
    if (!arguments.GetArgument(position, 3))
        position = VECTOR3(0.0f, 0.0f, 0.0f);
    if (!arguments.GetArgument(rotation, 4))
        rotation = QUATERNION();
    arguments.GetArgument(activate, 5);
    ACTOR* source = g_scene && templateName ? g_scene->ActorGet(templateName) : nullptr;
    // An unknown template name falls back to the ordinary spawn, and the other arguments are
    // ignored.
    if (!source)
    {
        Spawn();
        return BoolResult(true);
    }
    // The given position is the centre for the spawner's type, so a ring or cube still spreads the
    // copy around it. This path runs no scripts, sets no m_spawner and leaves the spawn count
    // alone.
    if (ACTOR* copy = Spawn(source, copyName ? copyName : "", SpawnPosition(position), activate))
        copy->SetAng(rotation);
    return BoolResult(true);
}
