// The actor base and the attachable copies' link to their actor.
#include "actors/Actor.h"

#include "actors/AttachableResource.h"
#include "scene/Scene.h"

KORVAN_CMD_DEFINE(ACTOR, CMDBASE)

CMDINFO ACTOR::_CMD_ACTOR[] = {KORVAN_CMD_END_ROW};
ATTINFO ACTOR::_ATT_ACTOR[] = {KORVAN_ATT_END_ROW};

ACTOR::~ACTOR()
{
    if (m_active)
        Activate(false);
    if (m_pvsNode && g_scene)
        g_scene->PVSRemoveMember(this);
}

void ACTOR::SetName(const CONSTANTSTRING<char>& name)
{
    if (g_scene && g_scene->ActorGet(GetSafeId()) == this)
        g_scene->ChangeName(GetSafeId(), name.S());
    else
        CMDBASE::SetName(name);
}

CMDBASE* ACTOR::GetCmdParent()
{
    return g_scene;
}

CMDBASE* ACTOR::FindObjectInMyContext(const char*)
{
    return nullptr;
}

void ACTOR::OnCreate()
{
    if (m_created)
        return;
    m_created = true;
    if (g_scene)
    {
        g_scene->SetCachedActorFlag(GetSafeId(), SCENE::ACTORFLAG_SEEN | SCENE::ACTORFLAG_ACTIVE, 0);
        g_scene->SetCachedActorFlag(GetSafeId(), SCENE::ACTORFLAG_TEMPLATE,
                                    m_isTemplate ? SCENE::ACTORFLAG_TEMPLATE : 0);
    }
    SetActivation(m_activation);
    SetDeactivation(m_deactivation);
}

void ACTOR::Activate(bool active)
{
    if (active == m_active)
        return;
    if (!active)
    {
        m_active = false;
        if (g_scene)
        {
            g_scene->TakeActorFromActiveLayers(this);
            g_scene->SetCachedActorFlag(GetSafeId(), SCENE::ACTORFLAG_ACTIVE, 0);
        }
        return;
    }
    if (!m_created)
        OnCreate();
    if (!m_allObjectsCreated)
        OnAllObjectsCreated();
    ++m_activationCount;
    m_active = true;
    m_timeActive = 0.0f;
    if (g_scene)
    {
        g_scene->PutActorOnActiveLayer(this);
        g_scene->SetCachedActorFlag(GetSafeId(), SCENE::ACTORFLAG_ACTIVE, SCENE::ACTORFLAG_ACTIVE);
    }
}

void ACTOR::SetActivation(int option)
{
    m_activation = option;
    if (g_scene)
    {
        const SAFEID& id = GetSafeId();
        g_scene->SetCachedActorFlag(id, SCENE::ACTORFLAG_OCCLUDINGBOX,
                                    option == ACTIVATION_USEOCCLUDINGBOX ? SCENE::ACTORFLAG_OCCLUDINGBOX : 0);
        g_scene->SetCachedActorFlag(id, SCENE::ACTORFLAG_ALWAYSACTIVE,
                                    option == ACTIVATION_ALWAYSACTIVE ? SCENE::ACTORFLAG_ALWAYSACTIVE : 0);
        g_scene->SetCachedActorFlag(id, SCENE::ACTORFLAG_ONSTART,
                                    option == ACTIVATION_ONSTART ? SCENE::ACTORFLAG_ONSTART : 0);
    }
    if (m_created)
        CheckPVSNeeded();
}

void ACTOR::SetDeactivation(int option)
{
    m_deactivation = option;
    if (m_created)
        CheckPVSNeeded();
}

void ACTOR::CheckPVSNeeded()
{
    if (!g_scene)
        return;
    bool needed =
        m_activation == ACTIVATION_USEOCCLUDINGBOX || m_deactivation == DEACTIVATION_USEOCCLUDINGBOX;
    if (!m_pvsNode && needed)
        g_scene->PVSAddMember(this);
    else if (m_pvsNode && !needed)
        g_scene->PVSRemoveMember(this);
}

void ACTOR::AnnounceMoved()
{
    m_worldBoxValid = false;
    if (g_scene)
        g_scene->SetCachedActorFlag(GetSafeId(), SCENE::ACTORFLAG_MOVED, SCENE::ACTORFLAG_MOVED);
}

void ACTOR::SetPos(const VECTOR3& position)
{
    if (position.x == m_position.x && position.y == m_position.y && position.z == m_position.z)
        return;
    m_position = position;
    AnnounceMoved();
}

void ACTOR::SetAng(const QUATERNION& angle)
{
    if (angle == m_angle)
        return;
    m_angle = angle;
    AnnounceMoved();
}

void ACTOR::SetLocalBox(const VECTOR3& minimum, const VECTOR3& maximum)
{
    m_localBox.Set(minimum, maximum);
    AnnounceMoved();
}

BOUNDINGBOX& ACTOR::GetBoundingBoxTransformed()
{
    if (m_worldBoxValid)
        return m_worldBox;
    MATRIX4 scale;
    scale.SetScale(m_scale);
    MATRIX4 transform = scale * m_angle.GetTransformationMatrix();
    transform.ModifyTranslation(m_position);
    m_worldBox = m_localBox;
    for (VECTOR3& corner : m_worldBox.m_corners)
        corner = transform.GetTransformedCoord(corner);
    m_worldBox.m_axisAligned = 0;
    m_worldBox.m_cacheValid = 0;
    m_worldBoxValid = true;
    return m_worldBox;
}

void ACTOR::Step(float dt, float time)
{
    if (time == m_lastStepTime)
    {
        OnStepPaused();
        return;
    }
    m_lastStepTime = time;
    m_stepDt = dt;
    m_timeActive += dt;
    OnStep();
}

void ACTOR::AttachTo(const SAFEID& parent)
{
    m_parentId = parent;
}

ACTOR* ACTOR::CopyObject(const char* name)
{
    int type = GetCmdType();
    if (!g_scene || type < 0 || type >= CMD_MAX_RUNNER_TYPES)
        return nullptr;
    ACTOR* copy = g_scene->CreateActor(g_cmdTypeToActorType[type]);
    if (!copy)
        return nullptr;
    copy->SetName(CONSTANTSTRING<char>(name ? name : ""));
    copy->DoCloneAttributes(this);
    return copy;
}

void ACTOR::AnimationExitCallback(ATTACHABLERESOURCE*, int, int) {}

ACTOR* ATTACHABLERESOURCE::GetActor() const
{
    if (!m_actorId.Valid() || !g_scene)
        return nullptr;
    return g_scene->ActorGet(m_actorId);
}
