// The actor's activation and per-frame step: the activation rules' side of the actor, the six motion modes and
// the tail every mode shares (physic link, fades, tweens, first box detection).
#include "actors/Actor.h"

#include "actors/AttachableResource.h"
#include "app/Game.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "physics/Physic.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace
{
// Advances an actor by one frame and switches it between active and inactive. A step picks one
// motion mode, then runs a tail of physics, fades and box detection, which an attached actor that
// lost its parent skips. Attached modes step their parent or camera first, and the remembered step
// time keeps an actor from moving twice in one frame. Activation makes up for creation work not
// yet done, joins the scene's layers and then brings up the slot copies; deactivation undoes this.
// The activation options are mirrored in scene flags, which also decide nothing until the actor is
// created.
bool IsZeroVector(const VECTOR3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Multiplies component by component: (2, 1, 3) and (1, 4, 2) give (2, 4, 6).
VECTOR3 Scaled(const VECTOR3& a, const VECTOR3& b)
{
    return VECTOR3(a.x * b.x, a.y * b.y, a.z * b.z);
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
} // namespace

void ACTOR::Step(float dt, float time)
{
    m_prevPos = GetPos();
    m_stepDt = dt;
    m_stepTime = time;
    // The same time means this frame was already handled, for example because an attached child
    // stepped this actor first. Exact comparison works since children pass on the time they were
    // given.
    if (time == m_lastStepTime)
    {
        if (g_game && g_game->m_paused)
            OnStepPaused();
    }
    else
    {
        m_timeActive += dt;
        // Set before OnStep, so two actors attached to each other do not call Step without end:
        // the second visit finds the time unchanged.
        m_lastStepTime = time;
        OnStep();
    }
}

void ACTOR::OnStep()
{
    float dt = m_stepDt;
    switch (GetBehavior())
    {
    case ACTORBEHAVIOR_LINEAL:
        StepLineal(dt);
        break;
    case ACTORBEHAVIOR_STATIC:
        break;
    case ACTORBEHAVIOR_ATTACHED:
        // On null the actor may already have been handed to the scene for deletion, so the step
        // ends here and the shared tail is skipped.
        if (!FindParentOrDelete())
            return;
        StepAttached(dt);
        break;
    case ACTORBEHAVIOR_BONEATTACHED:
        if (!FindParentOrDelete())
            return;
        StepBoneAttached(dt);
        break;
    case ACTORBEHAVIOR_CAMERAATTACHED:
        StepCameraAttached();
        break;
    case ACTORBEHAVIOR_PATH:
        UpdatePath();
        break;
    default:
        LOG::e("Switch used with default value in %d %s: undefined behavior Actor:%s", __LINE__, __FILE__,
               GetName().S());
        break;
    }
    StepSharedTail(dt);
}

void ACTOR::StepLineal(float dt)
{
    VECTOR3 velocity = GetVel();
    if (GetVelRelative())
        velocity = GetAng().GetTransformationMatrix().GetTransformedAsRotation(velocity);
    SetPos(GetPos() + velocity * dt);
    // Changed after the move, so a step uses the velocity it began with: velocity 10, acceleration
    // 2 and dt 0.5 move the actor by 5 and leave 11 for the next step.
    m_main.m_vel += GetAceleration() * dt;
    if (!IsZeroVector(GetAngVel()))
    {
        VECTOR3 turn = GetAngVel() * dt;
        SetAng(QUATERNION(turn.x, turn.y, turn.z) * GetAng());
    }
    m_main.m_angVel += GetAngAceleration() * dt;
}

ACTOR* ACTOR::FindParentOrDelete()
{
    ACTOR* parent = g_scene && m_attachTarget.Valid() ? g_scene->ActorGet(m_attachTarget) : nullptr;
    if (!parent && g_scene)
        g_scene->DeleteActor(this);
    return parent;
}

void ACTOR::StepAttached(float dt)
{
    // Used without null tests because OnStep calls this right after FindParentOrDelete has found
    // the parent.
    ACTOR* parent = g_scene->ActorGet(m_attachTarget);
    if (!parent->IsActive())
        return;
    // Brings the parent up to this frame first; otherwise the child would follow the previous
    // frame's placement.
    parent->Step(m_stepDt, m_stepTime);
    // Parts without their bit keep the actor's own value. Scale and opacity multiply, so parent
    // 0.5 and own 0.8 give 0.4, while z-sort adds.
    int options = GetAttachOptions();
    if (options & ACTORATTACH_POS)
        SetPos(parent->TransformLocalVector(GetAttachPos()));
    if (options & ACTORATTACH_SCALE)
        SetScale(Scaled(parent->GetScale(), GetAttachScale()));
    if (options & ACTORATTACH_OPACITY)
        SetOpacity(parent->GetOpacity() * GetAttachOpacity());
    if (options & ACTORATTACH_ZSORT)
        SetZSort(parent->GetZSort() + GetAttachZSort());
    if (options & ACTORATTACH_ANG)
        SetAng(GetAttachAng().IsZero() ? parent->GetAng() : GetAttachAng() * parent->GetAng());
    if (!IsZeroVector(GetAngVel()))
    {
        VECTOR3 turn = GetAngVel() * dt;
        // Spin turns the offset from the parent, not the actor's angle, which the next step would
        // overwrite. It comes after SetAng and so shows one step later.
        m_main.m_attachAng.ApplyRotation(QUATERNION(turn.x, turn.y, turn.z));
    }
    m_main.m_angVel += GetAngAceleration() * dt;
    if (options & ACTORATTACH_SPECIAL)
        parent->SpecialAttach(this);
}

void ACTOR::StepBoneAttached(float dt)
{
    ACTOR* parent = g_scene->ActorGet(m_attachTarget);
    if (!parent->IsActive())
    {
        // The bone is dropped while the parent is inactive and fetched again once it is active.
        delete m_attachedBone;
        m_attachedBone = nullptr;
        return;
    }
    parent->Step(m_stepDt, m_stepTime);
    // The lines below read the member, so GetAttachedBone must leave the bone there whenever it
    // returns one.
    if (!m_attachedBone && !GetAttachedBone())
        return;
    int options = GetAttachOptions();
    if (options & ACTORATTACH_POS)
    {
        // The offset is scaled by the bone, then rotated, then moved to the bone's position;
        // another order would shift it.
        VECTOR3 p = Scaled(GetAttachPos(), m_attachedBone->GetScale());
        SetPos(m_attachedBone->GetAng().GetTransformationMatrix().GetTransformedAsRotation(p) +
               m_attachedBone->GetPos());
    }
    QUATERNION q = m_attachedBone->GetAng();
    if (!GetAttachAng().IsZero())
        q = GetAttachAng() * q;
    if (!IsZeroVector(GetAngVel()))
    {
        VECTOR3 turn = GetAngVel() * dt;
        m_main.m_attachAng.ApplyRotation(QUATERNION(turn.x, turn.y, turn.z));
    }
    m_main.m_angVel += GetAngAceleration() * dt;
    if (options & ACTORATTACH_ANG)
        SetAng(q);
    if (options & ACTORATTACH_SCALE)
        SetScale(Scaled(m_attachedBone->GetScale(), GetAttachScale()));
}

void ACTOR::StepCameraAttached()
{
    CAMERA* camera = RENDERER::GetCurrentCamera();
    if (!camera)
        return;
    camera->Step(m_stepDt, m_stepTime);
    SetPos(camera->GetPos() + camera->GetAng().GetTransformationMatrix().GetTransformedAsRotation(GetAttachPos()));
    SetAng(camera->GetAng() * GetAttachAng());
}

void ACTOR::StepSharedTail(float dt)
{
    if (GetPhysic() && m_physicMaster.Valid() && g_PHYSICManager && g_PHYSICManager->IsInitialised())
        UpdatePhysicLink();
    if (m_speedFade.m_pending)
    {
        // Pending without running means a change with no fade: the target is set once and the
        // request is finished.
        if (!m_speedFade.m_running)
        {
            m_speedFade.m_pending = false;
            SetAnimSpeed(m_speedFade.m_target);
        }
        else
        {
            m_speedFade.m_elapsed += dt;
            if (m_speedFade.m_elapsed > m_speedFade.m_duration)
                m_speedFade.m_elapsed = m_speedFade.m_duration;
            // Also catches a duration of 0, so the division below never sees it. Halfway values
            // are linear: from 1 to 2 over 4 seconds, 1 second in gives 1.25.
            if (m_speedFade.m_elapsed >= m_speedFade.m_duration)
            {
                m_speedFade.m_running = false;
                m_speedFade.m_pending = false;
                m_speedFade.m_current = m_speedFade.m_target;
                SetAnimSpeed(m_speedFade.m_target);
            }
            else
            {
                m_speedFade.m_current = m_speedFade.m_start + (m_speedFade.m_target - m_speedFade.m_start) *
                                                                  m_speedFade.m_elapsed / m_speedFade.m_duration;
                SetAnimSpeed(m_speedFade.m_current);
            }
        }
    }

    if (GetRotateToMove())
        UpdateRotateToMove();

    // The opacity fade lands on its target: the step that reaches the end of the fade (or the first step of
    // a fade of no length) sets the target itself.
    if (m_fadePending)
    {
        if (dt >= m_fadeTimeLeft)
        {
            SetOpacity(Clamp01(m_fadeTarget));
            m_fadeTimeLeft = 0.0f;
            m_fadePending = false;
        }
        else
        {
            // Takes the share of the remaining distance that dt has in the remaining time, which
            // gives an even fade: from 1 to 0 with 2 left, steps of 0.5 give 0.75, then 0.5. The
            // test above keeps the divisor above zero for a positive dt.
            SetOpacity(Clamp01(GetOpacity() + (m_fadeTarget - GetOpacity()) * dt / m_fadeTimeLeft));
            m_fadeTimeLeft -= dt;
        }
    }

    Bh2_Step(dt);

    if (m_detectBoxPending && GetBoundingBoxMode() == BBOXUPDATEMODE_DETECTINGAME)
    {
        // Cleared first, so one request leads to one detection. In another box mode the request
        // stays pending.
        m_detectBoxPending = false;
        DetectBoundingBox();
    }
}

void ACTOR::Activate(bool on)
{
    if (on == m_active)
        return;
    if (!on)
    {
        m_active = false;
        if (g_scene)
            g_scene->TakeActorFromActiveLayers(this);
        SetSceneFlag(ACTORSCENEFLAG_ACTIVE, 0);
        ReleasePhysicLink();
        OnDeactivate();
        return;
    }
    // An actor activated before its creation calls have run gets them now, in this order, since
    // activation uses what they set up.
    if (!m_created)
        OnCreate();
    if (!m_allObjectsCreated)
        OnAllObjectsCreated();
    ++m_activationCount;
    // Set before OnActivate, so a resource named from then on is brought up at once.
    m_active = true;
    m_timeActive = 0.0f;
    if (g_scene)
    {
        g_scene->PutActorOnActiveLayer(this);
        SetSceneFlag(ACTORSCENEFLAG_ACTIVE, ACTORSCENEFLAG_ACTIVE);
    }
    OnActivate();
}

void ACTOR::OnActivate()
{
    SetAttachBone(GetAttachBone());
    // Slots come up in rising order and before the script is started, so it is handed over with
    // the copies in place.
    for (int slot = 0; slot < m_slotCount; ++slot)
    {
        if (m_slotMasters[slot].Valid())
            ActivateResource(slot);
    }
    if (!m_main.m_onActivate.IsEmpty() && g_cmdMgr)
        g_cmdMgr->RunScript(&m_main.m_onActivate, GetSafeId());
}

void ACTOR::OnDeactivate()
{
    // Handed over before the slot copies are detached and the bone is deleted.
    if (!m_main.m_onDeactivate.IsEmpty() && g_cmdMgr)
        g_cmdMgr->RunScript(&m_main.m_onDeactivate, GetSafeId());
    for (int slot = 0; slot < m_slotCount; ++slot)
    {
        if (m_slotMasters[slot].Valid())
            DeactivateResource(slot);
    }
    delete m_attachedBone;
    m_attachedBone = nullptr;
}

void ACTOR::OnAllObjectsCreated()
{
    m_allObjectsCreated = true;
    // Passes the stored target through its setter again, now that the objects it may name exist.
    SetAttachTo(GetAttachTo());
}

void ACTOR::OnCreate()
{
    if (m_created)
        return;
    // Must precede the two option setters below, which leave out the PVS check until this is set.
    m_created = true;
    SetSceneFlag(ACTORSCENEFLAG_SEEN | ACTORSCENEFLAG_ACTIVE, 0);
    SetSceneFlag(ACTORSCENEFLAG_TEMPLATE, GetIsTemplate() ? ACTORSCENEFLAG_TEMPLATE : 0);
    SetActivation(GetActivation());
    SetDeactivation(GetDeactivation());
    if (GetBoundingBoxMode() == BBOXUPDATEMODE_DETECTINGAME || GetBoundingBoxMode() == BBOXUPDATEMODE_DETECTINEDITOR)
        DetectBoundingBox();
}

void ACTOR::SetActivation(int option)
{
    m_main.m_activation = option;
    // All three flags are written on each call, so the flag of the previous option is cleared.
    SetSceneFlag(ACTORSCENEFLAG_USEOCCLUDINGBOX,
                 option == ACTIVATIONOPTION_USEOCCLUDINGBOX ? ACTORSCENEFLAG_USEOCCLUDINGBOX : 0);
    SetSceneFlag(ACTORSCENEFLAG_ALWAYSACTIVE, option == ACTIVATIONOPTION_ALWAYSACTIVE ? ACTORSCENEFLAG_ALWAYSACTIVE : 0);
    SetSceneFlag(ACTORSCENEFLAG_ONSTART, option == ACTIVATIONOPTION_ONSTART ? ACTORSCENEFLAG_ONSTART : 0);
    if (m_created)
        CheckPVSNeeded();
}

void ACTOR::SetDeactivation(int option)
{
    m_main.m_deactivation = option;
    if (m_created)
        CheckPVSNeeded();
}

void ACTOR::CheckPVSNeeded()
{
    if (!g_scene)
        return;
    // One of the two options is enough to need membership, so changing one must not remove an
    // actor the other still needs. m_pvsNode serves as the sign of membership and prevents adding
    // or removing twice.
    bool needed = GetActivation() == ACTIVATIONOPTION_USEOCCLUDINGBOX ||
                  GetDeactivation() == DEACTIVATIONOPTION_USEOCCLUDINGBOX;
    if (!m_pvsNode && needed)
        g_scene->PVSAddMember(this);
    else if (m_pvsNode && !needed)
        g_scene->PVSRemoveMember(this);
}
