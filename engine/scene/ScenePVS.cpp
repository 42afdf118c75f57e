// The partition node's member list and the visible mark.
#include "scene/ScenePVS.h"

#include "actors/Actor.h"
#include "scene/CameraFrustum.h"
#include "scene/Scene.h"

PVSNode::~PVSNode()
{
    Clear();
}

void PVSNode::AddMember(ACTOR* actor)
{
    actor->m_pvsPrev = nullptr;
    actor->m_pvsNext = m_firstMember;
    if (m_firstMember)
        m_firstMember->m_pvsPrev = actor;
    m_firstMember = actor;
    actor->m_pvsNode = this;
    ++m_memberCount;
}

void PVSNode::RemoveMember(ACTOR* actor)
{
    if (!actor || actor->m_pvsNode != this)
        return;
    if (m_firstMember == actor)
        m_firstMember = actor->m_pvsNext;
    else if (actor->m_pvsPrev)
        actor->m_pvsPrev->m_pvsNext = actor->m_pvsNext;
    if (actor->m_pvsNext)
        actor->m_pvsNext->m_pvsPrev = actor->m_pvsPrev;
    _CleanMember(actor);
    --m_memberCount;
}

void PVSNode::_CleanMember(ACTOR* actor)
{
    actor->m_pvsNode = nullptr;
    actor->m_pvsNext = nullptr;
    actor->m_pvsPrev = nullptr;
}

void PVSNode::Clear()
{
    ACTOR* member = m_firstMember;
    while (member)
    {
        ACTOR* next = member->m_pvsNext;
        _CleanMember(member);
        member = next;
    }
    m_firstMember = nullptr;
    m_memberCount = 0;
}

void PVSNode::MarkSeen(ACTOR* actor)
{
    if (g_scene)
        g_scene->SetCachedActorFlag(actor->GetSafeId(), SCENE::ACTORFLAG_SEEN, SCENE::ACTORFLAG_SEEN);
}

void PVSNode::UpdateActorState(CAMERAFRUSTUM* frustum, ACTOR* actor)
{
    if (frustum->Test(actor->GetBoundingBoxTransformed()) != FRUSTUM_OUTSIDE)
        MarkSeen(actor);
}

void PVSNode::UpdateMembers(CAMERAFRUSTUM* frustum, bool testing) const
{
    for (ACTOR* member = m_firstMember; member; member = member->m_pvsNext)
    {
        if (testing)
            UpdateActorState(frustum, member);
        else
            MarkSeen(member);
    }
}
