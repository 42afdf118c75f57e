// The library's boned-model manager and masters: the plug-in's entry, the core data built from the
// configuration lines with the animations' timeline callbacks, the shader list, the load on the first copy and
// the release after the last, and the box the animations sweep.
#include "animation/BonedModelCal.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include <cal3d/coreanimation.h>
#include <cal3d/coremodel.h>
#include <cal3d/model.h>
#include <cal3d/skeleton.h>

#include "animation/BonedModelCalAxes.h"
#include "animation/cal/mixer.h"
#include "animation/cal/model.h"
#include "foundation/Log.h"
#include "materials/Shader.h"
#include "os/OS.h"
#include "render/Renderer.h"
#include "render/RenderVertexBuffer.h"
#include "resources/Resources.h"

// ---------------------------------------------------------------------------------------------------------------
// Plug-in and manager

namespace
{
BONEDMODELMANAGER* CreateCalManager()
{
    // The leading :: picks the global operator new, even if the class or one of its bases declares
    // an allocator of its own.
    return ::new BONEDMODELCALMANAGER();
}
} // namespace

BONEDMODELMANAGER* BONEDMODELCALMANAGERCreate()
{
    return CreateCalManager();
}

void KORVANCALInit(void*)
{
    // Only the function's address is stored; no manager exists until the creator is called.
    BONEDMODELMANAGERCreator = BONEDMODELCALMANAGERCreate;
}

void KORVANCALDestroy(void*) {}

// The emptying happens in this destructor because the base's runs later, when the pool is already
// destroyed. The loop asks for the first master again after a removal, so it keeps no pointer into
// a changing list, and a refused removal ends it instead of repeating forever.
BONEDMODELCALMANAGER::~BONEDMODELCALMANAGER()
{
    // The masters hold pool entries: they go first.
    while (RESOURCEMASTER* master = GetFirstMaster())
        if (!RemoveMaster(master->GetSafeId()))
            break;
    CALRESOURCESPOOL::Destroy();
}

void BONEDMODELCALMANAGER::Init()
{
    BONEDMODELMANAGER::Init();
    CALRESOURCESPOOL::Create();
}

RESOURCEMASTER* BONEDMODELCALMANAGER::NewMaster(const char* name)
{
    return new BONEDMODELCALMASTER(this, name);
}

void* BONEDMODELCALMANAGER::LoadAnimation(void* coreModel, const char* path, const int* parents, int boneCount)
{
    return CalLoadAnimation(static_cast<::CalCoreModel*>(coreModel), path, parents, boneCount);
}

void BONEDMODELCALMANAGER::UnloadAnimations(void* coreModel)
{
    CalUnloadAnimations(static_cast<::CalCoreModel*>(coreModel));
}

// ---------------------------------------------------------------------------------------------------------------
// Master

BONEDMODELCALMASTER::BONEDMODELCALMASTER(RESOURCEMANAGER* manager, const char* name)
    : BONEDMODELMASTER(manager, name)
{
    m_listsLoaded = 1;
}

BONEDMODELCALMASTER::~BONEDMODELCALMASTER()
{
    // The load is stopped before anything is freed, since it fills the same core data and callback
    // lists that are torn down below.
    AbortLoadInBackground();
    if (GetCopyCount() > 0)
        LOG::w("Destroying BONEDMODELCALMASTER with references:%d", GetCopyCount());
    RemoveCopies(true);
    // Returns at once when the last copy's removal has already destroyed the core data.
    _DestroyCoreModel();
    for (auto& list : m_callbackLists)
        DeleteList(list.second);
    m_callbackLists.clear();
}

RESOURCE* BONEDMODELCALMASTER::NewCopy()
{
    return new BONEDMODELCALRESOURCE(this);
}

void BONEDMODELCALMASTER::LoadInBackground()
{
    // The result is not looked at: the master becomes ready after a failed build too, and IsBuilt
    // tells the two cases apart.
    _BuildCoreModel();
    if (GetExplosionType() == BMEXPLOSIONTYPE_DECOMPOSITION)
    {
        // _DestroyCoreModel leaves the decomposition alone, so one from an earlier load may still
        // be here and is freed before the new one is made.
        _ReleasePhysicDecomposition();
        _AcquirePhysicDecomposition();
    }
    MarkReady();
}

void BONEDMODELCALMASTER::OnCopyCreated()
{
    if (!LoadsInBackground())
    {
        MarkReady();
        return;
    }
    // The count already includes the new copy: the first sees 1 and starts the load, a second sees
    // 2 and shares it.
    if (GetCopyCount() != 1)
        return;
    MarkNotReady();
    for (const SAFEID& id : m_shaders)
        if (SHADERMASTER* shader = ShaderMasterOf(id))
        {
            // The reference is held until OnCopyDestroyed finds no copies left.
            shader->AcquireRef();
            AddLoadingDependency(shader);
        }
    RequestLoad();
}

void BONEDMODELCALMASTER::OnCopyDestroyed()
{
    if (GetCopyCount() > 0)
        return;
    _DestroyCoreModel();
    for (const SAFEID& id : m_shaders)
        if (SHADERMASTER* shader = ShaderMasterOf(id))
            shader->ReleaseRef();
    MarkNotQueried();
}

void BONEDMODELCALMASTER::OnAllLoaded()
{
    // A filled list is kept, so a repeated call does not add the same shaders twice.
    if (!m_shaders.empty())
        return;
    const std::string list = GetShadersList().S();
    if (list.empty())
    {
        LOG::w("SHADER LIST NOT DEFINED FOR %s", GetName().S());
        return;
    }
    // Text after the last ';' names no shader.
    size_t start = 0;
    // For "skin;eyes;hair" the first ';' is at 4 and gives "skin", the next at 9 gives "eyes"; the
    // search from 10 finds none, so "hair" is dropped. A name without a master is passed over
    // silently.
    for (size_t end = list.find(';'); end != std::string::npos; start = end + 1, end = list.find(';', start))
    {
        const std::string name = list.substr(start, end - start);
        RESOURCEMASTER* shader = g_SHADERManager ? g_SHADERManager->GetMaster(name.c_str()) : nullptr;
        if (shader)
            m_shaders.push_back(shader->GetSafeId());
    }
}

bool BONEDMODELCALMASTER::ReadLineInfo(const char* key, const char* value, const char* directory,
                                       const char* fileName)
{
    CALTIMELINEKEY timelineKey;
    bool made = false;
    // Timeline keys are tried first. A recognised key that makes no callback still uses up the
    // line and returns true.
    if (m_data.ReadTimelineKey(key, value, fileName, timelineKey, &made))
    {
        if (made)
        {
            // The reference is to the map's own slot, so the list created here is stored in the
            // map.
            TIMELINECALLBACKLIST*& list = m_callbackLists[timelineKey.m_animationId];
            if (!list)
                list = new TIMELINECALLBACKLIST();
            list->push_back(
                new TIMELINECALLBACK(this, timelineKey.m_kind, timelineKey.m_time, timelineKey.m_script.c_str()));
        }
        return true;
    }
    int id = -1;
    int flag = 0;
    if (!m_data.ReadLine(key, value, directory, fileName, &id, &flag))
        return false;
    // An animation line starts its id with a new, empty list. Loading again after a release
    // therefore doesn't double the callbacks, but the line has to come before the timeline keys of
    // its animation, or their callbacks are deleted here.
    if (std::string(key) == "animation" && id >= 0)
    {
        TIMELINECALLBACKLIST*& list = m_callbackLists[id];
        DeleteList(list);
        list = new TIMELINECALLBACKLIST();
        m_exitFlags[id] = flag != 0 ? 1 : 0;
    }
    return true;
}

SAFEID BONEDMODELCALMASTER::GetShaderId(int index)
{
    // Looked up with find, not [], because an inserted entry would raise GetShadersCount.
    std::map<int, SHADERINFO>& materials = m_data.GetMaterials();
    auto found = materials.find(index);
    if (found == materials.end())
        found = materials.find(0);
    return found == materials.end() ? SAFEID::NOTVALID : found->second.m_shader;
}

int BONEDMODELCALMASTER::GetBoneCount()
{
    // The cast gives null when there is no used copy, which leads to 0.
    auto* copy = dynamic_cast<BONEDMODELCALRESOURCE*>(GetFirstUsedCopy());
    return copy ? copy->GetBoneCount() : 0;
}

bool BONEDMODELCALMASTER::CanRunCallbacks(int uniqueId)
{
    return !g_BONEDMODELManager || g_BONEDMODELManager->CanRunCallbacks(uniqueId);
}

bool BONEDMODELCALMASTER::CopyData(int, void**, unsigned short**, int*, int*, BONEMODELPART**, int*)
{
    LOG::e("BONEDMODELCALMASTER::CopyData - No hardware cal model");
    return false;
}

// Runs Begin, the configuration lines and Finish in that order, and sets the built flag only after
// all three succeed. An existing build is refused, so _DestroyCoreModel has to come before a
// rebuild.
bool BONEDMODELCALMASTER::_BuildCoreModel()
{
    if (IsBuilt())
    {
        LOG::e("BonedModel already built: %s", GetName().S());
        return false;
    }
    if (!m_data.Begin(GetName().S()))
    {
        LOG::e("BonedModel %s: no core model could be made", GetName().S());
        return false;
    }
    std::set<std::string> included;
    if (!_ProcessConfigFile(GetFullPath().S(), &included))
    {
        m_data.Destroy();
        return false;
    }
    if (!m_data.Finish(GetFullPath().S()))
        return false;
    // Must run once per build: a second swap would restore the file's order.
    MeshToHostOrder();
    _CalculateBoundingBox();
    SetBuilt(true);
    return true;
}

void BONEDMODELCALMASTER::MeshToHostOrder()
{
    if constexpr (std::endian::native == std::endian::big)
        return;
    // The mesh's positions, normals and texture coordinates arrive in the file's (the console's) big-endian
    // words; the software GX reads vertex arrays in the host's order, and so does the skinning: they are turned
    // once here. The display lists stay as the file has them.
    RenderVertexBuffer* buffer = g_renderer ? g_renderer->GetVertexBuffer(m_data.GetMesh().m_vertexBuffer) : nullptr;
    const unsigned int bytes = buffer ? buffer->m_customByteSize : 0;
    // A buffer under 4 bytes is never locked, so the early return has nothing to unlock.
    auto* words = bytes >= 4 ? static_cast<uint32_t*>(buffer->Lock(0, 0, false)) : nullptr;
    if (!words)
        return;
    // The float 1.0 is stored as 3F 80 00 00, which a little-endian host reads as 0x0000803F; the
    // swap gives 0x3F800000. Bytes after the last whole word stay as they are.
    for (unsigned int i = 0; i < bytes / 4; ++i)
        words[i] = __builtin_bswap32(words[i]);
    // Writes the swapped words from the data cache to memory, for readers that bypass the cache.
    DCFlushRange(words, bytes);
    buffer->Unlock();
}

void BONEDMODELCALMASTER::_DestroyCoreModel()
{
    // Both OnCopyDestroyed and the destructor call this, so a second call finds nothing and
    // returns.
    if (!m_data.GetCoreModel() && !IsBuilt())
        return;
    LOG::i("Destroy code model:%s", GetName().S());
    m_data.Destroy();
    SetBuilt(false);
}

bool BONEDMODELCALMASTER::_CalculateBoundingBox()
{
    // Other modes keep the box they have, which counts as success.
    if (GetBoundingBoxMode() != BBOXUPDATEMODE_DETECTINGAME)
        return true;
    ::CalCoreModel* core = m_data.GetCoreModel();
    if (!core)
    {
        LOG::e("%s> No core model for %s", "_CalculateBoundingBox", GetName().S());
        return false;
    }
    KorvanCal::CalModel* model = KorvanCal::CalModel::Create(core);
    if (!model)
        return false;
    // The box starts with all its corners at the origin.
    VECTOR3 low(0.0f, 0.0f, 0.0f);
    // As a result the box contains the origin: if the poses span y from 0.5 to 2, low.y stays 0.
    VECTOR3 high(0.0f, 0.0f, 0.0f);
    KorvanCal::CalMixer* mixer = model->getMixer();
    for (int id = 0; id < core->getCoreAnimationCount(); ++id)
    {
        ::CalCoreAnimation* animation = core->getCoreAnimation(id);
        if (!animation)
            continue;
        // Clears what the previous animation left in the mixer, so this one is measured alone, at
        // full weight and without a fade.
        mixer->removeAllAnimations(false);
        mixer->clearAllCycles(0.0f);
        mixer->blendCycle(id, 1.0f, 0.0f);
        mixer->setAnimationTime(0.0f);
        mixer->updateAnimation(0.1f);
        float last = -1.0f;
        // The second condition ends the loop when time stands still or wraps, say from 0.9 back to
        // 0; a cycle that wraps might otherwise never reach the duration. Starting last at -1 lets
        // the first pass through.
        while (mixer->getAnimationTime() < animation->getDuration() && mixer->getAnimationTime() > last)
        {
            last = mixer->getAnimationTime();
            model->update(0.1f);
            CalVector points[8];
            model->getModel()->getBoundingBox(true).computePoints(points);
            // The skinned vertices are drawn in the engine's axes: so is their box.
            for (const CalVector& p : points)
            {
                // Corners are converted before the comparison because a change of axes can turn a
                // smallest coordinate into a largest.
                const VECTOR3 v = CalToEngine(p);
                low = VECTOR3(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
                high = VECTOR3(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
            }
            mixer->freeAnimationInfo();
        }
        // Frees the records of the first updateAnimation when the loop body never ran, as with a
        // zero duration.
        mixer->freeAnimationInfo();
    }
    delete model;
    StoreBoundingBox(low, high);
    return true;
}
