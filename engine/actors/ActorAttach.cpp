// How an actor hangs on something else: the parent by name (resolved once the actor is created) or by id, the
// bone of an animated model in one of the parent's slots, and the offset rotation. The following itself is
// done by the step of the attached modes.
#include "actors/Actor.h"

#include "actors/AttachableResource.h"
#include "animation/AnimatedModel.h"
#include "foundation/Log.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

void ACTOR::SetAttachTo(const CONSTANTSTRING<char>& name)
{
    if (&name != &m_main.m_attachTo)
        m_main.m_attachTo = name;
    // Until the actor is created the name only waits; an empty name does not detach.
    if (m_main.m_attachTo.S()[0] == 0 || !m_created)
        return;
    ACTOR* parent = g_scene ? g_scene->ActorGet(m_main.m_attachTo.S()) : nullptr;
    if (parent)
        AttachTo(parent->GetSafeId());
    else
        LOG::e("ACTOR::SetAttachTo> can't attach to %s, my name: %s", m_main.m_attachTo.S(), GetName().S());
}

void ACTOR::AttachTo(const SAFEID& parent)
{
    m_attachTarget = parent;
    switch (GetBehavior())
    {
    case ACTORBEHAVIOR_PATH:
        // The path is placed on the new parent; the actor keeps following it.
        if (GetPathRelativePos())
            SetPathRelativePos(true);
        break;
    case ACTORBEHAVIOR_BONEATTACHED:
        break;
    default:
        SetBehavior(ACTORBEHAVIOR_ATTACHED);
        break;
    }
}

void ACTOR::SetAttachBone(const CONSTANTSTRING<char>& bone)
{
    if (&bone != &m_main.m_attachBone)
        m_main.m_attachBone = bone;
    // The next step fetches the tag of the new bone.
    delete m_attachedBone;
    m_attachedBone = nullptr;
    if (m_main.m_attachBone.S()[0] != 0 && m_created)
        SetBehavior(ACTORBEHAVIOR_BONEATTACHED);
}

void ACTOR::SetAttachAng(const QUATERNION& angle)
{
    if (angle != m_main.m_attachAng)
        m_main.m_attachAng = angle;
}

bool ACTOR::GetAttachedBone()
{
    if (GetBehavior() != ACTORBEHAVIOR_BONEATTACHED || GetAttachBone().S()[0] == 0)
        return false;
    ACTOR* parent = g_scene ? g_scene->ActorGet(m_attachTarget) : nullptr;
    if (!parent)
        return false;
    // A slot number outside the 24 slots names no copy.
    const int slot = GetAttachBoneResId();
    const bool inSlots = slot >= 0 && slot < static_cast<int>(ACTOR_RESOURCE_SLOTS);
    const char* resourceName = inSlots ? GetResources(static_cast<unsigned long>(slot)).S() : "";
    RESOURCE* copy = inSlots && g_resources ? g_resources->GetResource(parent->m_slotCopies[slot]) : nullptr;
    ANIMATEDMODELRESOURCE* model = dynamic_cast<ANIMATEDMODELRESOURCE*>(copy);
    if (!model)
    {
        LOG::e("%s> Actor:%s Resource[%d]:%s does not support tags", "GetAttachedBone", GetName().S(), slot,
               resourceName);
        return false;
    }
    delete m_attachedBone;
    m_attachedBone = model->GetTag(GetAttachBone().S());
    if (m_attachedBone)
        return true;
    LOG::e("%s> Actor:%s Resource[%d]:%s could not find bone:%s", "GetAttachedBone", GetName().S(), slot,
           resourceName, GetAttachBone().S());
    return false;
}
