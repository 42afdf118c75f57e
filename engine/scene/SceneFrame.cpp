// The scene's part of the kernel's frame: its set-up, the step before physics, the activation pass and the
// actors' step on the active layer, deletions held while actors are walked, and the emptying of the registry.
#include "scene/Scene.h"

#include "app/Game.h"
#include "foundation/Log.h"

namespace
{
constexpr unsigned char DELETEPENDING = 0x80;
}

void SCENE::Init() {}

void SCENE::OnPrePhysicStep() {}

bool SCENE::CanActivateActor(ACTOR*)
{
    return m_autoActivateActors && g_game && g_game->IsPlaying();
}

void SCENE::SetCachedActorFlag(const SAFEID& id, unsigned char mask, unsigned char value)
{
    if (id.GetType() != SAFEIDTYPE_ACTOR || id.GetIndex() < 0 || id.GetIndex() >= 6000)
        return;
    unsigned char& flags = m_actorFlags[id.GetIndex()];
    flags = static_cast<unsigned char>((flags & ~mask) | (value & mask));
}

int SCENE::PutActorOnActiveLayer(ACTOR* actor)
{
    if (!actor)
        return -1;
    int slot;
    if (m_activeLayerFreeCount > 0)
        slot = m_activeLayerFree[--m_activeLayerFreeCount];
    else if (m_activeLayerNext < 6000)
        slot = m_activeLayerNext++;
    else
    {
        LOG::e("%s> SCENE::PutActorOnLayer> ERROR: The active layer is full!!!!", "PutActorOnActiveLayer");
        return -1;
    }
    m_activeLayer[slot] = actor;
    actor->m_activeLayerSlot = slot;
    return slot;
}

void SCENE::TakeActorFromActiveLayers(ACTOR* actor)
{
    if (!actor || actor->m_activeLayerSlot < 0 || actor->m_activeLayerSlot >= 6000)
        return;
    m_activeLayerFree[m_activeLayerFreeCount++] = actor->m_activeLayerSlot;
    m_activeLayer[actor->m_activeLayerSlot] = nullptr;
    actor->m_activeLayerSlot = -1;
}

void SCENE::DeleteActor(SAFEID id)
{
    if (ACTOR* actor = ActorGet(id))
        DeleteActor(actor);
}

void SCENE::DeleteActor(ACTOR* actor)
{
    if (!actor)
        return;
    actor->Activate(false);
    SAFEID id = actor->GetSafeId();
    if (m_deleteHolds > 0)
    {
        if (m_pendingDeleteCount >= 6000)
        {
            LOG::e("%s> too many deletions held, %s is not deleted", "SCENE::DeleteActor", actor->GetName().S());
            return;
        }
        m_pendingDeletes[m_pendingDeleteCount++] = id;
        SetCachedActorFlag(id, DELETEPENDING, DELETEPENDING);
        actor->m_removed = true;
        return;
    }
    if (m_actors[id] == actor)
        m_actors.Delete(id);
}

void SCENE::AllowDeletingActors()
{
    if (--m_deleteHolds != 0)
        return;
    for (int i = 0; i < m_pendingDeleteCount; ++i)
        DeleteActor(m_pendingDeletes[i]);
    m_pendingDeleteCount = 0;
}

void SCENE::ActivationPass()
{
    for (int slot = m_actors.GetFirstUsed(); slot != -1; slot = m_actors.GetNextUsed(slot))
    {
        ACTOR* actor = m_actors.GetAt(slot);
        unsigned char f = m_actorFlags[slot];
        if (!actor || (f & (ACTORSCENEFLAG_TEMPLATE | DELETEPENDING)))
            continue;
        m_actorFlags[slot] = static_cast<unsigned char>(f & ~(ACTORSCENEFLAG_MOVED | ACTORSCENEFLAG_SEEN));
        bool active = (f & ACTORSCENEFLAG_ACTIVE) != 0;
        if (f & ACTORSCENEFLAG_ALWAYSACTIVE)
        {
            if (!active)
                actor->Activate(true);
        }
        else if (active)
        {
            if (!(f & ACTORSCENEFLAG_SEEN) && actor->GetDeactivation() == DEACTIVATIONOPTION_USEOCCLUDINGBOX &&
                actor->m_timeActive >= actor->GetOcclusionDeactivationTimer())
                actor->Activate(false);
        }
        else if (f & ACTORSCENEFLAG_ONSTART)
        {
            if (actor->m_activationCount <= 0)
                actor->Activate(true);
        }
        else if ((f & ACTORSCENEFLAG_USEOCCLUDINGBOX) && (f & ACTORSCENEFLAG_SEEN) && CanActivateActor(actor))
            actor->Activate(true);
    }
}

void SCENE::Step(float gameDt, float gameTime)
{
    if (g_game && !g_game->CanStepActors())
        return;
    AvoidDeletingActors();
    ActivationPass();
    bool playing = g_game && g_game->IsPlaying();
    for (int slot = 0; slot < m_activeLayerNext; ++slot)
    {
        if (m_activeLayer[slot] && (!g_game || playing))
            m_activeLayer[slot]->Step(gameDt, gameTime);
    }
    AllowDeletingActors();
}

void SCENE::DeleteAllActors()
{
    while (m_actors.GetCount() > 0)
    {
        ACTOR* actor = m_actors.GetAt(m_actors.GetFirstUsed());
        actor->Activate(false);
        m_actors.Delete(actor->GetSafeId());
    }
    m_pendingDeleteCount = 0;
}
