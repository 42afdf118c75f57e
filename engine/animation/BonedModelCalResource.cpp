// The library's boned-model copy: its instance of the master's core model, playbacks on the engine's mixer
// with their track events, root motion, the step, bone queries and tags, materials and shader variations.
#include <cstring>
#include <strings.h>

#include <cal3d/bone.h>
#include <cal3d/coreanimation.h>
#include <cal3d/corebone.h>
#include <cal3d/coremodel.h>
#include <cal3d/coretrack.h>
#include <cal3d/coreskeleton.h>
#include <cal3d/mesh.h>
#include <cal3d/renderer.h>
#include <cal3d/submesh.h>
#include <cal3d/model.h>
#include <cal3d/skeleton.h>

#include "actors/Actor.h"
#include "animation/BonedModelCal.h"
#include "animation/BonedModelCalAxes.h"
#include "animation/cal/animation_action.h"
#include "animation/cal/animation_cycle.h"
#include "animation/cal/coreanimation.h"
#include "animation/cal/mixer.h"
#include "animation/cal/model.h"
#include "app/Kernel.h"
#include "foundation/Log.h"
#include "materials/Shader.h"
#include "render/Renderer.h"
#include "render/RenderVertexBuffer.h"

// ---------------------------------------------------------------------------------------------------------------
// Life

BONEDMODELCALRESOURCE::~BONEDMODELCALRESOURCE()
{
    // The order matters: Release still reaches the mixer through m_model, so the model is deleted
    // after it.
    if (g_renderer && m_skinnedBuffer.Valid())
        g_renderer->ReleaseVertexBuffer(m_skinnedBuffer);
    m_skinnedBuffer = SAFEID::NOTVALID;
    Release();
    delete m_model;
    m_model = nullptr;
}

// The answer follows the master's load state alone. The instance is built on the first call that
// finds none; a failed build leaves m_model null, which the other methods test for, and is tried
// again on the next call.
bool BONEDMODELCALRESOURCE::IsReady()
{
    const int state = GetMaster()->GetLoadState();
    if (state != RESOURCELOAD_READY && state != RESOURCELOAD_INITIAL)
        return false;
    if (!m_model)
        _BuildInstance();
    return true;
}

// Marks each bone that has a track in at least one of the core model's animations, playing or not.
// FollowController leaves marked bones to the animation and shifts the others with the controller.
void BONEDMODELCALRESOURCE::FindAnimatedBones(::CalCoreModel* core, int bones)
{
    m_animatedBones.assign(static_cast<size_t>(bones > 0 ? bones : 0), false);
    // A shared hold: several readers may walk the tracks together, while a thread that takes the
    // lock exclusively has to wait.
    std::shared_lock<std::shared_mutex> hold(KorvanCal::CalCoreAnimation::KeyframeLock());
    for (int id = 0; id < core->getCoreAnimationCount(); ++id)
    {
        ::CalCoreAnimation* animation = core->getCoreAnimation(id);
        if (!animation)
            continue;
        for (::CalCoreTrack* track : animation->getListCoreTrack())
        {
            const int bone = track ? track->getCoreBoneId() : -1;
            if (bone >= 0 && bone < bones)
                m_animatedBones[static_cast<size_t>(bone)] = true;
        }
    }
}

bool BONEDMODELCALRESOURCE::_BuildInstance()
{
    BONEDMODELCALMASTER* master = GetCalMaster();
    if (!master->IsBuilt())
    {
        LOG::e("BONEDMODELCALRESOURCE::_BuildInstance %s - resources not built", master->GetName().S());
        return false;
    }
    ::CalCoreModel* core = master->GetCoreModel();
    if (!core)
    {
        LOG::e("BONEDMODELCALRESOURCE::_BuildInstance %s - No master core model", master->GetName().S());
        return false;
    }
    // The old instance goes before the checks below, so a failure there leaves m_model null and
    // not an outdated model.
    delete m_model;
    m_model = nullptr;
    const CALCONSOLEMESH& mesh = master->GetMesh();
    // The skinning indexes its bone matrices by the influence table's bone indexes.
    const int bones = core->getCoreSkeleton() ? static_cast<int>(core->getCoreSkeleton()->getVectorCoreBone().size()) : 0;
    if (!ConsoleMeshBonesFit(mesh, bones))
    {
        LOG::e("BONEDMODELCALRESOURCE::_BuildInstance %s - the mesh's influences name bones the skeleton lacks",
               master->GetName().S());
        return false;
    }
    m_model = KorvanCal::CalModel::Create(core);
    if (!m_model)
    {
        LOG::e("BONEDMODELCALRESOURCE::_BuildInstance %s - No master core model", master->GetName().S());
        return false;
    }
    m_model->getModel()->disableInternalData();
    FindAnimatedBones(core, bones);
    // The pools take no lock: their unused memory goes back on this (the main) thread.
    KorvanCal::ReleaseUnusedPoolMemory();
    // A negative value means not counted yet; GetVertexCount fills it in on demand.
    m_vertexCountCache = -1;
    m_renderDataStale = true;

    RenderVertexBuffer* source = g_renderer ? g_renderer->GetVertexBuffer(mesh.m_vertexBuffer) : nullptr;
    // Without a renderer or a source buffer the instance is still good for animation and bone
    // queries, so this is success. A skinned buffer from an earlier build is kept and reused.
    if (!source || m_skinnedBuffer.Valid())
        return true;
    RenderVertexBuffer* skinned = g_renderer->CreateVertexBuffer(mesh.m_vertexFormat, m_skinnedBuffer);
    if (!skinned)
        return true;
    skinned->m_customLayout = true;
    skinned->m_platformHeld = true;
    // The copy's buffer is as large as the master's, which lets it pass the size check in
    // UpdateWiiVertexes.
    skinned->m_customByteSize = source->m_customByteSize;
    // Only the first two streams are taken over, with the master's offsets and strides; texture
    // coordinates are still read from the master's buffer when drawing.
    for (int stream = 0; stream < 2 && stream < source->m_attributeCount; ++stream)
    {
        const RenderVertexBuffer::ATTRIBUTE& from = source->m_attributes[stream];
        skinned->SetAttributeData(from.m_attribute, from.m_offset, from.m_stride, from.m_type, 1);
    }
    if (skinned->Lock(0, 0, false))
        skinned->Unlock();
    return true;
}

void BONEDMODELCALRESOURCE::OnActivate()
{
    BONEDMODELRESOURCE::OnActivate();
    SetVisible(true);
    m_passFlags = GetCalMaster()->GetRenderPassesFlags();
}

void BONEDMODELCALRESOURCE::OnDeactivate()
{
    // Motion that nobody fetched is dropped, so it cannot move the copy after the next activation.
    m_rootMotion = VECTOR3::ZERO;
    SetVisible(false);
    BONEDMODELRESOURCE::OnDeactivate();
}

void BONEDMODELCALRESOURCE::OnDetach()
{
    // StopAnimation reports STOP and deletes the track while it still exists; the END sent by
    // Release then clears m_currentAnimation.
    StopAnimation();
    m_paused = false;
    Release();
}

void BONEDMODELCALRESOURCE::Release()
{
    if (m_model)
    {
        m_model->getMixer()->removeAllAnimations(false);
        // Records left over from posing by SetAnimationTime are thrown away here, so they are not
        // reported later as events.
        if (m_discardRecords)
        {
            m_model->getMixer()->freeAnimationInfo();
            m_discardRecords = false;
        }
    }
    // With nothing playing m_currentAnimation is -1 and the call returns at once. The unique id -1
    // is passed where the caller does not know the playback.
    UpdateTrackInfo(TIMELINE_EVENT_END, m_currentAnimation, 0.0f, 0.0f, -1);
    ResetMaterials();
    BONEDMODELRESOURCE::Release();
}

void BONEDMODELCALRESOURCE::SetZSort(int zSort)
{
    BONEDMODELRESOURCE::SetZSort(zSort);
    UpdateRenderZ(zSort);
}

void BONEDMODELCALRESOURCE::Step()
{
    // Time space 1 follows the real clock, other values the game clock; without a kernel the clock
    // reads 0.
    const float clock = g_kernel ? (GetTimeSpace() == 1 ? g_kernel->m_realTime : g_kernel->m_gameTime) : 0.0f;
    // The step runs once per clock value, so a second call in the same frame does nothing, and
    // neither does a call while the chosen clock stands still.
    if (clock == m_lastStepTime)
        return;
    m_lastStepTime = clock;
    m_passFlags = GetCalMaster()->GetRenderPassesFlags();
    SetRenderZ(GetZSort());
    float dt = GetAnimSpeed() * GetStepDt();
    BONEDMODELRESOURCE::Step();
    // A zero or negative step becomes one microsecond, so the pose is still worked out and time
    // never runs backwards.
    if (dt <= 0.0f)
        dt = 0.000001f;
    if (!IsActive())
    {
        m_rootMotion = VECTOR3::ZERO;
        // The next pose set by SetAnimationTime is then measured from zero again.
        m_lastPosedOffset = VECTOR3::ZERO;
        return;
    }
    // A copy posed by SetAnimationTime is paused: the mixer is not advanced, but the bounds and
    // the skinning below still follow the copy.
    if (m_model && !m_paused)
    {
        m_model->update(dt);
        // The records describe the update just made, so they are read before another update can
        // add to them.
        ReadAnimationRecords();
        const CalVector delta = m_model->getTranslationDelta();
        // The motion piles up over several steps until GetTranslationDelta fetches it. It is kept
        // in the library's x, y, z and does not go through CalToEngine.
        m_rootMotion += VECTOR3(delta.x, delta.y, delta.z);
    }
    // The controller moves before the skinning, because UpdateWiiVertexes reads its bone matrices.
    if (GetMotionController())
        GetMotionController()->Step(dt);
    MATRIX4 transform;
    CopyTransformationMatrix(&transform);
    SetRenderBoundingBoxAndTransform(&GetCalMaster()->GetBoundingBox(), &transform);
    UpdateWiiVertexes();
}

// Turns the mixer's records of the last update into track events. Progress and loops are reported
// during the walk; endings are copied out and reported after it.
void BONEDMODELCALRESOURCE::ReadAnimationRecords()
{
    KorvanCal::CalMixer* mixer = m_model->getMixer();
    struct ENDED
    {
        int m_coreId;
        int m_uniqueId;
    };
    // An END callback may start the next playback, which works on the same mixer, so endings wait
    // until the list is no longer being walked.
    ENDED ended[MAX_ENDED_RECORDS];
    int endedCount = 0;
    for (KorvanCal::CalAnimationInfo* info : mixer->getAnimationInfo())
    {
        switch (info->m_state)
        {
        case KorvanCal::CalAnimationInfo::STATE_FRAME:
            UpdateTrackInfo(TIMELINE_EVENT_ADVANCE, info->m_coreAnimationId, info->m_startTime, info->m_endTime,
                            info->m_uniqueId);
            continue;
        case KorvanCal::CalAnimationInfo::STATE_FIRST_LOOP:
            UpdateTrackInfo(TIMELINE_EVENT_FIRSTLOOP, info->m_coreAnimationId, info->m_startTime, info->m_endTime,
                            info->m_uniqueId);
            continue;
        case KorvanCal::CalAnimationInfo::STATE_LOOP:
            UpdateTrackInfo(TIMELINE_EVENT_LOOP, info->m_coreAnimationId, 0.0f, 0.0f, info->m_uniqueId);
            continue;
        // Whatever is not a frame or loop record counts as an ending.
        default:
            break;
        }
        // The array is full: the walk stops here, and the records not yet reached are freed below
        // without an event.
        if (endedCount == MAX_ENDED_RECORDS)
        {
            LOG::e("exceeded max stacked anims!!!?? calresource=%s", GetMaster()->GetName().S());
            break;
        }
        ended[endedCount++] = ENDED{info->m_coreAnimationId, info->m_uniqueId};
    }
    for (int i = 0; i < endedCount; ++i)
        if (ended[i].m_coreId >= 0)
        {
            m_currentAnimation = -1;
            UpdateTrackInfo(TIMELINE_EVENT_END, ended[i].m_coreId, 0.0f, 0.0f, ended[i].m_uniqueId);
        }
    // Freed last, once the copied endings are reported, so the next step starts with an empty
    // list.
    mixer->freeAnimationInfo();
}

// The one route for track events: it fills in the track, runs the master's callbacks, and on END
// or STOP removes the track and its callbacks.
void BONEDMODELCALRESOURCE::UpdateTrackInfo(int event, int coreId, float start, float end, int uniqueId)
{
    // Callers may pass m_currentAnimation unchecked; -1 means nothing is playing.
    if (coreId < 0)
        return;
    // Done before the track is looked up, so END clears the current animation even when no track
    // is found. STOP leaves it set.
    if (event == TIMELINE_EVENT_END)
        m_currentAnimation = -1;
    TRACKINFO* track = GetTrack(coreId, uniqueId);
    if (!track)
        return;
    track->m_event = event;
    track->m_listId = coreId;
    track->m_previousPosition = start;
    track->m_currentPosition = end;
    // The id is copied out first because a callback may delete the track, for instance by starting
    // another playback; after the callbacks the pointer must not be used.
    const int playback = track->m_reproductionId;
    GetCalMaster()->UpdateCallBacks(this, track);
    if (event == TIMELINE_EVENT_END || event == TIMELINE_EVENT_STOP)
    {
        DeleteTrack(coreId, playback);
        if (g_BONEDMODELManager)
            g_BONEDMODELManager->RemoveAnimationCallbacks(playback);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Animation

int BONEDMODELCALRESOURCE::StartPlayback(int id, float blend, bool loop, float speed, float start, const char* caller)
{
    // Shared by the play and blend calls. It checks the id, ends the old playback, fades or cuts
    // it, registers a track and then starts a cycle or an action. It returns the playback id, or
    // -1 on failure.
    if (!m_model)
    {
        LOG::e("%s- null Model", caller);
        return -1;
    }
    ::CalCoreModel* core = GetCalMaster()->GetCoreModel();
    // Checked before anything is ended, so an unknown id leaves the running animation alone.
    if (!core || !core->getCoreAnimation(id))
    {
        LOG::e("Animation with id:%d not found", id);
        return -1;
    }
    KorvanCal::CalMixer* mixer = m_model->getMixer();
    // The END must go out while m_currentAnimation still names the old animation.
    UpdateTrackInfo(TIMELINE_EVENT_END, m_currentAnimation, 0.0f, 0.0f, -1);
    // A fade needs a blend time and a real old playback. After a pose set by SetAnimationTime the
    // mixer is emptied instead, whatever the blend time.
    if (blend > 0.0f && !m_discardRecords)
    {
        for (KorvanCal::CalAnimationAction* action : mixer->getAnimationActionList())
            action->FadeOut(blend);
        mixer->clearAllCycles(blend);
    }
    else
    {
        mixer->removeAllAnimations(false);
        if (m_discardRecords)
        {
            m_discardRecords = false;
            mixer->freeAnimationInfo();
        }
    }
    auto* track = new TRACKINFO();
    track->m_listId = id;
    track->m_event = TIMELINE_EVENT_START;
    // This id ties the pieces together: it is stamped on the mixer's animation, comes back in its
    // records, keys the callbacks and is returned to the caller.
    const int playback = AddTrackCopy(track);

    bool started = false;
    if (loop)
    {
        started = mixer->blendCycle(id, 1.0f, blend);
        if (started)
        {
            m_currentAnimation = id;
            mixer->updateAnimation(0.0f);
            mixer->setAnimationTime(start);
            // For a cycle the speed is set on the mixer as a whole; an action below carries its
            // own.
            mixer->setTimeFactor(speed);
            if (!mixer->getAnimationCycle().empty())
                mixer->getAnimationCycle().back()->setUniqueId(playback);
        }
    }
    else
    {
        started = mixer->executeAction(id, blend, 0.0f, 1.0f, true);
        if (started)
        {
            m_currentAnimation = id;
            // The start offset goes in before the speed is set, so the new speed does not scale
            // it: with start 0.5 and speed 2 the action is advanced by 0.5, not 1.
            mixer->updateAnimation(start);
            if (!mixer->getAnimationActionList().empty())
            {
                mixer->getAnimationActionList().back()->setTimeFactor(speed);
                mixer->getAnimationActionList().back()->setUniqueId(playback);
            }
        }
    }
    // The old playback has already been ended and faded or removed by now, so a refusal does not
    // bring it back.
    if (!started)
    {
        // The mixer refused the animation: the playback never began.
        DeleteTrack(id, playback);
        LOG::e("%s> the mixer refused animation %d", caller, id);
        return -1;
    }
    // Lifts the pause left by a pose, so Step advances the mixer again.
    m_paused = false;
    // The callbacks are added before START is sent, so they are in place for that event too.
    if (g_BONEDMODELManager)
        g_BONEDMODELManager->AddAnimationCallbacks(playback);
    UpdateTrackInfo(TIMELINE_EVENT_START, id, 0.0f, 0.0f, playback);
    return playback;
}

// A blend time of 0 selects the hard cut in StartPlayback.
int BONEDMODELCALRESOURCE::PlayAnimation(int id, bool loop, float speed, float start, int)
{
    return StartPlayback(id, 0.0f, loop, speed, start, "PlayAnimation");
}

// With a blend time of 0 or less this behaves like PlayAnimation.
int BONEDMODELCALRESOURCE::BlendAnimation(int id, float blend, bool loop, float speed, float start, int)
{
    return StartPlayback(id, blend, loop, speed, start, "BlendAnimation");
}

int BONEDMODELCALRESOURCE::PlayAnimation(const char* name, bool loop, float speed, float start, int option)
{
    if (!m_model)
    {
        LOG::e("PlayAnimation- null Model");
        return -1;
    }
    const int id = GetCalMaster()->GetAnimationId(name ? name : "");
    // An unknown name returns before StartPlayback, so the running animation goes on.
    if (id < 0)
    {
        LOG::e("animation '%s' not found for boned model '%s' (check case?)", name ? name : "",
               GetMaster()->GetName().S());
        return -1;
    }
    return PlayAnimation(id, loop, speed, start, option);
}

int BONEDMODELCALRESOURCE::BlendAnimation(const char* name, float blend, bool loop, float speed, float start,
                                          int option)
{
    // Tested here as well as in StartPlayback, so a missing model is not reported as an unknown
    // animation.
    if (!m_model)
    {
        LOG::e("BlendAnimation- null Model");
        return -1;
    }
    const int id = GetCalMaster()->GetAnimationId(name ? name : "");
    if (id < 0)
    {
        LOG::e("animation '%s' not found for boned model '%s' (check case?)", name ? name : "",
               GetMaster()->GetName().S());
        return -1;
    }
    return BlendAnimation(id, blend, loop, speed, start, option);
}

void BONEDMODELCALRESOURCE::StopAnimation()
{
    if (!m_model)
    {
        LOG::e("StopAnimation- null Model");
        return;
    }
    // STOP is reported first, while the track can still be found, and then the mixer is emptied.
    UpdateTrackInfo(TIMELINE_EVENT_STOP, m_currentAnimation, 0.0f, 0.0f, -1);
    m_model->getMixer()->removeAllAnimations(true);
}

void BONEDMODELCALRESOURCE::SetAnimationTime(const float& time)
{
    if (!m_model)
    {
        LOG::e("SetAnimationTime- null Model");
        return;
    }
    KorvanCal::CalMixer* mixer = m_model->getMixer();
    mixer->updateAnimation(0.0f);
    mixer->setAnimationTime(time);
    // The jump in time must not show up as progress or loop events in the next step, so its
    // records are dropped.
    mixer->freeAnimationInfo();
}

// Freezes the copy in the pose the named animation has at the given time. It plays the animation
// once from 0, advances it by that time in one update and then pauses.
void BONEDMODELCALRESOURCE::SetAnimationTime(const char* name, const float& time)
{
    if (!m_model)
    {
        LOG::e("SetAnimationTime- null Model");
        return;
    }
    StopAnimation();
    PlayAnimation(name, false, 1.0f, 0.0f, 0);
    m_model->update(time);
    // The advance was only a means to reach the pose, so its records are not reported.
    m_model->getMixer()->freeAnimationInfo();
    const CalVector delta = m_model->getTranslationDelta();
    const VECTOR3 offset(delta.x, delta.y, delta.z);
    // The update started at time 0, so its delta is the whole offset up to this pose. Only the
    // change since the last pose is added: offsets of 2 and then 3 add 2 and then 1.
    m_rootMotion += offset - m_lastPosedOffset;
    m_lastPosedOffset = offset;
    // Both flags are set after PlayAnimation, since StartPlayback clears them.
    m_paused = true;
    m_discardRecords = true;
}

float BONEDMODELCALRESOURCE::GetAnimTime()
{
    if (!m_model)
        return 0.0f;
    KorvanCal::CalMixer* mixer = m_model->getMixer();
    // An action has its own time and takes precedence; the mixer's time is used when only cycles
    // are playing.
    if (!mixer->getAnimationActionList().empty())
        return mixer->getAnimationActionList().front()->getTime();
    return mixer->getAnimationTime();
}

float BONEDMODELCALRESOURCE::GetAnimationTime(const char* name)
{
    // The second test matters for an unknown name: its id -1 would otherwise match an idle copy,
    // whose m_currentAnimation is also -1.
    return GetCalMaster()->GetAnimationId(name ? name : "") == m_currentAnimation && m_currentAnimation >= 0
               ? GetAnimTime()
               : 0.0f;
}

float BONEDMODELCALRESOURCE::GetAnimationDuration(const char* name)
{
    if (!m_model)
    {
        LOG::e("GetAnimationDuration - null m_calModel");
        return 0.0f;
    }
    ::CalCoreModel* core = GetCalMaster()->GetCoreModel();
    const int id = GetCalMaster()->GetAnimationId(name ? name : "");
    ::CalCoreAnimation* animation = core && id >= 0 ? core->getCoreAnimation(id) : nullptr;
    // The length is the one stored in the animation; the playback speed does not enter into it.
    return animation ? animation->getDuration() : 0.0f;
}

// Reading empties the store: a second call before the next step gives zero, so just one reader can
// use the motion.
VECTOR3 BONEDMODELCALRESOURCE::GetTranslationDelta()
{
    const VECTOR3 motion = m_rootMotion;
    m_rootMotion = VECTOR3::ZERO;
    return motion;
}

// The sum is made once and kept until _BuildInstance resets it.
int BONEDMODELCALRESOURCE::GetVertexCount()
{
    if (!m_model)
    {
        LOG::e("GetVertexCount - No calmodel");
        return 0;
    }
    // Only the library's own meshes count; a console mesh is not one of them.
    if (m_vertexCountCache < 0)
    {
        int count = 0;
        for (::CalMesh* mesh : m_model->getModel()->getVectorMesh())
            for (::CalSubmesh* submesh : mesh->getVectorSubmesh())
                count += submesh->getVertexCount();
        m_vertexCountCache = count;
    }
    return m_vertexCountCache;
}

// Hands out new arrays that the caller must free with delete[]. Without vertices the pointers are
// null and the count is 0; the texture coordinates may be declined by passing null.
void BONEDMODELCALRESOURCE::GetAnimatedVertexPositions(VECTOR3** positions, VECTOR2** textureCoordinates, int* count)
{
    *positions = nullptr;
    if (textureCoordinates)
        *textureCoordinates = nullptr;
    *count = 0;
    const int vertices = GetVertexCount();
    if (vertices <= 0)
        return;
    *positions = new VECTOR3[vertices];
    if (textureCoordinates)
        *textureCoordinates = new VECTOR2[vertices];
    ::CalRenderer* renderer = m_model->getModel()->getRenderer();
    int written = 0;
    // If rendering cannot begin, the count is 0 but the arrays are already allocated, so the
    // caller frees them in that case too.
    if (renderer && renderer->beginRendering())
    {
        for (int mesh = 0; mesh < renderer->getMeshCount(); ++mesh)
            for (int submesh = 0; submesh < renderer->getSubmeshCount(mesh); ++submesh)
            {
                if (!renderer->selectMeshSubmesh(mesh, submesh))
                    continue;
                const int n = renderer->getVertexCount();
                // Keeps the writes inside the arrays, which were sized from GetVertexCount. The
                // break leaves the submesh loop only.
                if (written + n > vertices)
                    break;
                std::vector<float> xyz(3 * static_cast<size_t>(n));
                std::vector<float> uv(2 * static_cast<size_t>(n));
                renderer->getVertices(xyz.data());
                renderer->getTextureCoordinates(0, uv.data());
                // written runs on across the submeshes, so their vertices follow one another in
                // the output.
                for (int v = 0; v < n; ++v, ++written)
                {
                    (*positions)[written] = CalToEngine(CalVector(xyz[3 * v], xyz[3 * v + 1], xyz[3 * v + 2]));
                    if (textureCoordinates)
                        (*textureCoordinates)[written] = VECTOR2(uv[2 * v], uv[2 * v + 1]);
                }
            }
        renderer->endRendering();
    }
    *count = written;
}

// ---------------------------------------------------------------------------------------------------------------
// Bones and tags

::CalBone* BONEDMODELCALRESOURCE::Bone(int index) const
{
    ::CalSkeleton* skeleton = m_model ? m_model->getSkeleton() : nullptr;
    // The bone queries below rely on this test: a missing model or an index out of range gives
    // null, and each falls back to its own default.
    if (!skeleton || index < 0 || index >= static_cast<int>(skeleton->getVectorBone().size()))
        return nullptr;
    return skeleton->getVectorBone()[static_cast<size_t>(index)];
}

int BONEDMODELCALRESOURCE::GetBoneCount()
{
    if (!m_model)
    {
        LOG::e("GetBoneCount - No calmodel");
        return 0;
    }
    ::CalSkeleton* skeleton = m_model->getSkeleton();
    return skeleton ? static_cast<int>(skeleton->getVectorBone().size()) : 0;
}

// Looks in the master's core skeleton, so it works before the copy has an instance. An unknown
// name gives -1.
int BONEDMODELCALRESOURCE::GetBoneIdx(const char* name)
{
    ::CalCoreModel* core = GetCalMaster()->GetCoreModel();
    ::CalCoreSkeleton* skeleton = core ? core->getCoreSkeleton() : nullptr;
    return skeleton && name ? skeleton->getCoreBoneId(name) : -1;
}

// The text belongs to the core bone: the caller must not free it.
const char* BONEDMODELCALRESOURCE::GetBoneName(int index)
{
    ::CalBone* bone = Bone(index);
    return bone ? bone->getCoreBone()->getName().c_str() : nullptr;
}

// The result -1 stands for a root bone as well as for a bad index.
int BONEDMODELCALRESOURCE::GetBoneFather(int index)
{
    ::CalBone* bone = Bone(index);
    return bone ? bone->getCoreBone()->getParentId() : -1;
}

VECTOR3 BONEDMODELCALRESOURCE::GetBonePos(int index)
{
    ::CalBone* bone = Bone(index);
    // Only x is mirrored here, unlike in the tag's GetPos: the library position (1, 2, 3) becomes
    // (-1, 2, 3) before the copy's transformation, where the tag uses (-1, 3, -2).
    return bone ? TransformLocalVector(CalMirroredX(bone->getTranslationAbsolute())) : VECTOR3::ZERO;
}

QUATERNION BONEDMODELCALRESOURCE::GetBoneAng(int index)
{
    if (!m_model)
    {
        LOG::e("BONEDMODELCALRESOURCE::GetBoneAng - No cal model");
        return QUATERNION();
    }
    if (!m_model->getSkeleton())
    {
        LOG::e("BONEDMODELCALRESOURCE::GetBoneAng - No cal skeleton");
        return QUATERNION();
    }
    ::CalBone* bone = Bone(index);
    if (!bone)
    {
        LOG::e("%s> Invalid bone index", "GetBoneAng");
        return QUATERNION();
    }
    float r[3][3];
    CalRotationColumns(bone->getRotationAbsolute(), r);
    MATRIX4 m = CalEngineMatrix(r, VECTOR3::ZERO);
    // Flipping the four entries that pair x with y or z mirrors x on both sides of the rotation.
    // Two mirrors cancel, so the result is still a turn; entry [0][0] would be flipped twice and
    // stays.
    m.m_e[0][1] = -m.m_e[0][1];
    m.m_e[0][2] = -m.m_e[0][2];
    m.m_e[1][0] = -m.m_e[1][0];
    m.m_e[2][0] = -m.m_e[2][0];
    // With row vectors the left factor acts first: the bone's turn, then the copy's own angle.
    return QUATERNION(m * GetAng().GetTransformationMatrix());
}

VECTOR3 BONEDMODELCALRESOURCE::GetBoneTranslationAbsolute(int index)
{
    // While the bone has an explosion matrix, that matrix replaces the skeleton's pose.
    if (const MATRIX4* matrix = GetExplosionBoneMatrix(index))
        return matrix->GetTranslate();
    ::CalBone* bone = Bone(index);
    // The position stays in the copy's space; GetBonePos is the query that also applies the copy's
    // transformation.
    return bone ? CalMirroredX(bone->getTranslationAbsolute()) : VECTOR3::ZERO;
}

QUATERNION BONEDMODELCALRESOURCE::GetBoneRotationAbsolute(int index)
{
    if (const MATRIX4* matrix = GetExplosionBoneMatrix(index))
        return QUATERNION(*matrix);
    ::CalBone* bone = Bone(index);
    if (!bone)
        return QUATERNION();
    const CalQuaternion& q = bone->getRotationAbsolute();
    // The components are passed on as they are, without a change of axes.
    return QUATERNION(q.x, q.y, q.z, q.w);
}

void BONEDMODELCALRESOURCE::GetLocalBoneTransform(int index, MATRIX4* out)
{
    ::CalBone* bone = Bone(index);
    *out = bone ? CalBoneTransform(bone->getRotationAbsolute(), bone->getTranslationAbsolute()) : MATRIX4::IDENTITY;
}

// The same form as GetLocalBoneTransform, but taken from the core bone, so it gives the skeleton's
// rest pose whatever is playing.
void BONEDMODELCALRESOURCE::GetOriginalLocalBoneTransform(int index, MATRIX4* out)
{
    ::CalBone* bone = Bone(index);
    *out = bone ? CalBoneTransform(bone->getCoreBone()->getRotationAbsolute(),
                                   bone->getCoreBone()->getTranslationAbsolute())
                : MATRIX4::IDENTITY;
}

// The transform SkinMatrixOf uses for the skinning, here as an engine matrix.
void BONEDMODELCALRESOURCE::GetBoneSpaceTransform(int index, MATRIX4* out)
{
    ::CalBone* bone = Bone(index);
    *out = bone ? CalBoneTransform(bone->getRotationBoneSpace(), bone->getTranslationBoneSpace()) : MATRIX4::IDENTITY;
}

void BONEDMODELCALRESOURCE::GetOriginalBoneSpaceTransform(int index, MATRIX4* out)
{
    ::CalBone* bone = Bone(index);
    *out = bone ? CalBoneTransform(bone->getCoreBone()->getRotationBoneSpace(),
                                   bone->getCoreBone()->getTranslationBoneSpace())
                : MATRIX4::IDENTITY;
}

// Saves each bone's translation and rotation relative to its parent, so RestoreBonesInfo can bring
// the pose back later.
void BONEDMODELCALRESOURCE::StoreBonesInfo()
{
    if (!m_model)
        return;
    RestoreBonesInfo();
    // A tiny step makes the mixer work out the current pose while hardly moving it; its records
    // are dropped so that it causes no events.
    m_model->update(0.001f);
    m_model->getMixer()->freeAnimationInfo();
    const int count = GetBoneCount();
    // Each bone gets an entry, so an index in the store is also the bone index, even where a bone
    // is skipped below.
    m_storedBones.assign(static_cast<size_t>(count), CALMODELBONEINFO());
    for (int i = 0; i < count; ++i)
    {
        ::CalBone* bone = Bone(i);
        if (!bone)
        {
            LOG::e("BONEDMODELCALRESOURCE::StoreBonesInfo - NULL bone");
            continue;
        }
        const CalVector& t = bone->getTranslation();
        const CalQuaternion& q = bone->getRotation();
        m_storedBones[static_cast<size_t>(i)] = CALMODELBONEINFO{{t.x, t.y, t.z}, {q.x, q.y, q.z, q.w}};
    }
}

void BONEDMODELCALRESOURCE::RestoreBonesInfo()
{
    if (m_storedBones.empty() || !m_model)
        return;
    for (size_t i = 0; i < m_storedBones.size(); ++i)
    {
        ::CalBone* bone = Bone(static_cast<int>(i));
        if (!bone)
        {
            LOG::e("BONEDMODELCALRESOURCE::RestoreBonesInfo - null bone");
            continue;
        }
        const CALMODELBONEINFO& info = m_storedBones[i];
        bone->setTranslation(CalVector(info.m_translation[0], info.m_translation[1], info.m_translation[2]));
        bone->setRotation(CalQuaternion(info.m_rotation[0], info.m_rotation[1], info.m_rotation[2], info.m_rotation[3]));
    }
    // A second pass, after all the bones have their values: calculateState on a root works down
    // through its children, which would otherwise still hold the old pose.
    for (size_t i = 0; i < m_storedBones.size(); ++i)
        if (::CalBone* bone = Bone(static_cast<int>(i)))
            if (bone->getCoreBone()->getParentId() < 0)
                bone->calculateState();
}

ATTACHABLETAG* BONEDMODELCALRESOURCE::GetTag(const char* name)
{
    if (!m_model || !GetCalMaster()->GetCoreModel())
    {
        LOG::e("BONEDMODELCALRESOURCE::GetTag - null calModel");
        return nullptr;
    }
    const int bone = GetBoneIdx(name);
    if (bone < 0)
    {
        LOG::e("Error - tag not %s found for model:%s", name ? name : "", GetMaster()->GetName().S());
        return nullptr;
    }
    // A new tag is made on each call and no pointer to it is kept here. It stores the bone's
    // index, not the bone.
    return new ATTACHABLEZRTAG(this, bone);
}

VECTOR3 ATTACHABLEZRTAG::GetPos()
{
    if (const MATRIX4* matrix = m_owner->GetExplosionBoneMatrix(m_bone))
        return matrix->GetTranslate();
    // The bone is looked up on each call, because _BuildInstance may have replaced the model since
    // the tag was made.
    KorvanCal::CalModel* model = m_owner->GetCalModel();
    ::CalSkeleton* skeleton = model ? model->getSkeleton() : nullptr;
    ::CalBone* bone = skeleton ? skeleton->getBone(m_bone) : nullptr;
    // Without a bone the tag sits at the owner's position.
    return bone ? m_owner->TransformLocalVector(CalToEngine(bone->getTranslationAbsolute())) : m_owner->GetPos();
}

QUATERNION ATTACHABLEZRTAG::GetAng()
{
    if (const MATRIX4* matrix = m_owner->GetExplosionBoneMatrix(m_bone))
        return QUATERNION(*matrix);
    KorvanCal::CalModel* model = m_owner->GetCalModel();
    ::CalSkeleton* skeleton = model ? model->getSkeleton() : nullptr;
    ::CalBone* bone = skeleton ? skeleton->getBone(m_bone) : nullptr;
    if (!bone)
        return m_owner->GetAng();
    // K.R.K' keeps a turn a turn (K alone mirrors): the bone's rotation seen in the engine's axes.
    float r[3][3];
    float kr[3][3];
    CalRotationColumns(bone->getRotationAbsolute(), r);
    CalApplyK(r, kr);
    float krk[3][3];
    for (int row = 0; row < 3; ++row)
    {
        // Multiplies by K' from the right: column 0 is negated, column 1 is the old column 2, and
        // column 2 is the negated old column 1. A library turn that takes x to y then takes the
        // engine's -x to -z.
        krk[row][0] = -kr[row][0];
        krk[row][1] = kr[row][2];
        krk[row][2] = -kr[row][1];
    }
    return QUATERNION(CalEngineMatrix(krk, VECTOR3::ZERO) * m_owner->GetAng().GetTransformationMatrix());
}

VECTOR3 ATTACHABLEZRTAG::GetScale()
{
    return m_owner->GetScale();
}

// ---------------------------------------------------------------------------------------------------------------
// Materials

bool BONEDMODELCALRESOURCE::SetMaterial(int index, const char* shaderName)
{
    RESOURCEMASTER* found = g_SHADERManager && shaderName ? g_SHADERManager->GetMaster(shaderName) : nullptr;
    auto* shader = dynamic_cast<SHADERMASTER*>(found);
    // An unknown name, or a master that is not a shader, leaves the present override as it was.
    if (!shader)
        return false;
    auto previous = m_materialOverrides.find(index);
    // Each override holds one reference to its shader, so the replaced one gives its reference
    // back.
    if (previous != m_materialOverrides.end())
        if (SHADERMASTER* old = ShaderMasterOf(previous->second))
            old->ReleaseRef();
    shader->AcquireRef();
    // The id is stored, not the pointer, so a shader that no longer exists can be noticed when it
    // is looked up.
    m_materialOverrides[index] = shader->GetSafeId();
    return true;
}

bool BONEDMODELCALRESOURCE::SetMaterial(const char* material, const char* shaderName)
{
    if (!material)
        return false;
    for (auto& entry : GetCalMaster()->GetShaderInfoMap())
    {
        // The name is compared with the master's own shader, not with the copy's override, so the
        // same material name still works after a replacement. Case is ignored, and only the first
        // match is changed.
        SHADERMASTER* current = ShaderMasterOf(entry.second.m_shader);
        if (current && strcasecmp(current->GetName().S(), material) == 0)
            return SetMaterial(entry.first, shaderName);
    }
    return false;
}

bool BONEDMODELCALRESOURCE::SetAllMaterials(const char* shaderName)
{
    RESOURCEMASTER* found = g_SHADERManager && shaderName ? g_SHADERManager->GetMaster(shaderName) : nullptr;
    // Checked before the reset, so an unknown shader does not cost the copy its present overrides.
    if (!dynamic_cast<SHADERMASTER*>(found))
        return false;
    ResetMaterials();
    for (auto& entry : GetCalMaster()->GetShaderInfoMap())
        SetMaterial(entry.first, shaderName);
    return true;
}

// Gives back the reference each override took in SetMaterial; after this _RenderModel uses the
// master's shaders again.
void BONEDMODELCALRESOURCE::ResetMaterials()
{
    for (auto& entry : m_materialOverrides)
        if (SHADERMASTER* shader = ShaderMasterOf(entry.second))
            shader->ReleaseRef();
    m_materialOverrides.clear();
}

SAFEID BONEDMODELCALRESOURCE::GetShaderOverrideId(int index) const
{
    auto found = m_materialOverrides.find(index);
    return found == m_materialOverrides.end() ? SAFEID::NOTVALID : found->second;
}

SAFEID BONEDMODELCALRESOURCE::GetRenderShaderId()
{
    // The master's shader 0, without regard to overrides.
    return GetCalMaster()->GetShadersCount() > 0 ? GetCalMaster()->GetShaderId(0) : SAFEID::NOTVALID;
}

int BONEDMODELCALRESOURCE::GetMaterialCount()
{
    int count = 0;
    // Counts by asking for index 0, 1, 2 and so on until GetMaterialById returns null.
    while (GetMaterialById(count))
        ++count;
    return count;
}

const char* BONEDMODELCALRESOURCE::GetMaterialById(int index)
{
    if (!m_model || index < 0)
        return nullptr;
    // The library's attached meshes in submesh order; a console mesh is not one of them.
    int seen = 0;
    for (::CalMesh* mesh : m_model->getModel()->getVectorMesh())
        for (::CalSubmesh* submesh : mesh->getVectorSubmesh())
        {
            SHADERMASTER* shader = ShaderMasterOf(GetCalMaster()->GetShaderId(submesh->getCoreMaterialId()));
            // A submesh without a shader does not use up an index: if the second of three has
            // none, indexes 0 and 1 are the first and the third.
            if (!shader)
                continue;
            if (seen++ == index)
                return shader->GetName().S();
        }
    return nullptr;
}

void BONEDMODELCALRESOURCE::UseShaderVariation(int variation)
{
    // The reset comes first, so variations do not add up, and -1 or a bad index leaves the copy
    // with the master's shaders.
    ResetMaterials();
    if (variation == -1)
        return;
    if (variation < 0 || variation >= BONEDMODELMASTER::SHADER_VARIATIONS)
    {
        LOG::e("UseShaderVariation(): Incorrect variation index");
        return;
    }
    const char* text = GetCalMaster()->GetShaderVariations(static_cast<unsigned long>(variation)).S();
    constexpr size_t NAME_LENGTH = 127;
    std::string oldName;
    std::string newName;
    bool afterEquals = false;
    bool pairEnded = false;
    bool lastFailed = false;
    // The text is a list of pairs, old=new; and so on. For a=b;c=d; the first semicolon replaces a
    // with b, the second c with d.
    for (const char* c = text; *c; ++c)
    {
        // The sign itself is not stored; it switches the following characters to the new name.
        if (*c == '=')
            afterEquals = true;
        else if (*c == ';')
        {
            // A pair is applied only at its semicolon, so a last pair without one has no effect.
            lastFailed = !SetMaterial(oldName.c_str(), newName.c_str());
            if (lastFailed)
                LOG::e("Shader replacement failed for pair %s -> %s", oldName.c_str(), newName.c_str());
            pairEnded = true;
            oldName.clear();
            newName.clear();
            afterEquals = false;
        }
        else
        {
            std::string& name = afterEquals ? newName : oldName;
            // Characters beyond the limit are dropped, so an overlong name is cut to 127 and
            // looked up in that form.
            if (name.size() < NAME_LENGTH)
                name += *c;
        }
    }
    if (lastFailed || !pairEnded)
        LOG::e("Shader replacement string is not well formed!!(no spaces,use ; to end replacement pairs, even the "
               "last one): '%s'",
               text);
}
