// The scene's part of the kernel's frame: visibility, the activation pass and the step of the active layer.
#include "app/Game.h"
#include "app/PluginFuncList.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/PVSOctree.h"
#include "scene/PVSQuadtree.h"
#include "scene/Scene.h"
#include "scene/ScenePVS.h"

bool SCENE::CanActivateActor(ACTOR*)
{
    return GetAutoActivateActors() && g_game && g_game->IsPlaying();
}

void SCENE::UpdatePartition(CAMERAFRUSTUM* frustum)
{
    if (!m_pvsNodesBuilt)
    {
        m_pvsNodesBuilt = true;
        LOG::l("recreating PVS nodes");
        for (int slot = m_actors.GetFirstUsed(); slot != -1; slot = m_actors.GetNextUsed(slot))
            m_actors.GetAt(slot)->CheckPVSNeeded();
    }
    if (!frustum)
        return;
    switch (m_partitionType)
    {
    case PARTITION_ONENODE:
        static_cast<PVSOneNode*>(m_oneNode)->UpdatePVS(frustum);
        break;
    case PARTITION_OCTREE:
        m_octree->UpdatePVS(frustum);
        break;
    case PARTITION_QUADTREE:
        m_quadtree->UpdatePVS(frustum);
        break;
    default:
        break;
    }
}

void SCENE::ActivationPass(CAMERAFRUSTUM* frustum)
{
    for (int slot = m_actors.GetFirstUsed(); slot != -1; slot = m_actors.GetNextUsed(slot))
    {
        ACTOR* actor = m_actors.GetAt(slot);
        const uint8_t flags = m_actorFlags[slot];
        if (flags & (ACTORFLAG_TEMPLATE | ACTORFLAG_DELETEPENDING))
            continue;
        if (flags & ACTORFLAG_MOVED)
        {
            if (actor->m_pvsNode && !actor->m_pvsNode->CheckIfStillInNode(actor) && actor->m_pvsNode &&
                frustum)
                actor->m_pvsNode->UpdateActorState(frustum, actor);
            m_actorFlags[slot] &= static_cast<uint8_t>(~ACTORFLAG_MOVED);
        }
        m_actorFlags[slot] &= static_cast<uint8_t>(~ACTORFLAG_SEEN);
        const bool seen = (flags & ACTORFLAG_SEEN) != 0;
        if (flags & ACTORFLAG_ALWAYSACTIVE)
        {
            if (!(flags & ACTORFLAG_ACTIVE))
                actor->Activate(true);
        }
        else if (flags & ACTORFLAG_ACTIVE)
        {
            if (!seen && actor->GetDeactivation() == DEACTIVATIONOPTION_USEOCCLUDINGBOX &&
                actor->m_timeActive >= actor->GetOcclusionDeactivationTimer())
                actor->Activate(false);
        }
        else if (flags & ACTORFLAG_ONSTART)
        {
            if (actor->m_activationCount <= 0)
                actor->Activate(true);
        }
        else if (flags & ACTORFLAG_OCCLUDINGBOX)
        {
            if (seen && CanActivateActor(actor))
                actor->Activate(true);
        }
    }
}

void SCENE::Step(float gameDt, float gameTime)
{
    if (!m_initialised)
    {
        LOG::w("%s> NO inited yet!!", "SCENE::Step");
        return;
    }
    if (!g_renderer)
        return;
    if (g_game && !g_game->CanStepActors())
        return;
    AvoidDeletingActors();
    CAMERA* camera = RENDERER::GetCurrentCamera();
    CAMERAFRUSTUM* frustum = camera ? &camera->GetFrustum() : nullptr;
    UpdatePartition(frustum);
    ActivationPass(frustum);
    g_FUNCLIST_ScenePreStepActors.Run();
    OnPreStepActors(gameDt, gameTime);
    const bool stepAll = !g_game || g_game->IsPlaying();
    for (int slot = 0; stepAll && slot < m_layerNeverUsed; ++slot)
        if (m_activeLayer[slot])
            m_activeLayer[slot]->Step(gameDt, gameTime);
    OnPosStepActors(gameDt, gameTime);
    AllowDeletingActors();
}
