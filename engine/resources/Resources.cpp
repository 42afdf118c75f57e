// The resource root: construction and destruction, the start-up creation and loading of the managers, the
// frame step and readiness, the script commands, precaching, unloading, masks, language and volumes.
#include "resources/Resources.h"

#include <cstring>

#include "actors/AttachableResource.h"
#include "animation/BonedModel.h"
#include "animation/MCBasicPhysic.h"
#include "animation/MCRope.h"
#include "app/App.h"
#include "app/Input.h"
#include "app/Kernel.h"
#include "app/PluginFuncList.h"
#include "command/CmdMgr.h"
#include "effects/Fx.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "gui/gui.h"
#include "materials/Shader.h"
#include "models/Decal.h"
#include "models/SimpleModel.h"
#include "physics/collision.h"
#include "resources/BgLoader.h"
#include "resources/Resource.h"
#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"
#include "scripting/KernelCommands.h"
#include "sc/SC.h"

using namespace KERNELCOMMANDSUTIL;

// Owns the table of resource managers and drives them from start-up to shutdown. StartManagers
// runs the function lists that fill the table, repeated LoadOneManager calls load the default
// masters one manager at a time, and Step then advances the managers each frame and works out
// whether everything is ready. The table is a set of global arrays sharing one index, of which the
// first g_maxResourceManagers places count. Script commands are thin wrappers that read their
// arguments and call the managers or the plain overloads. Stepping and unloading go from the last
// manager to the first, precaching and renderer resets from first to last.
RESOURCES* g_resources = nullptr;

RESOURCEMANAGER* g_resourceManagers[RESOURCE_MAX_MANAGERS];
// For each manager, the address of the global pointer its kind is reached by, or null. It lets
// UnloadManagers clear that pointer along with the manager.
void* g_resourceManagersPtr[RESOURCE_MAX_MANAGERS];
char RESOURCETYPESTRING[RESOURCE_MAX_MANAGERS][RESOURCE_TYPE_NAME_LENGTH];
unsigned int g_resourceFlags[RESOURCE_MAX_MANAGERS];
// Places in use in the four arrays above. AddManager raises it, and StartManagers and
// UnloadManagers set it back to 0.
int g_maxResourceManagers = 0;

KORVAN_CMD_DEFINE(RESOURCES, CMDBASE)

namespace
{
const CMDTYPEROW s_resourcesTypes[] = {
    KORVAN_CMD_ROW(RESOURCES, CMDBASE),
    KORVAN_CMD_ROW(RESOURCE, CMDBASE),
    KORVAN_CMD_ROW(RESOURCEMASTER, CMDBASE),
};
constexpr int RESOURCES_TYPE_COUNT = sizeof(s_resourcesTypes) / sizeof(s_resourcesTypes[0]);
} // namespace

void ProvideResourcesCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_resourcesTypes, RESOURCES_TYPE_COUNT);
}

// Must name the same table and count that ProvideResourcesCmdTypes handed over.
void WithdrawResourcesCmdTypes()
{
    CMDMGR::WithdrawEngineCmdTypes(s_resourcesTypes, RESOURCES_TYPE_COUNT);
}

// Some of these names are overloaded, such as Precache and PauseBgLoading; a row takes the
// overload with a CALLBACKARGUMENT.
CMDINFO RESOURCES::_CMD_RESOURCES[] = {
    CmdRow("Precache", 1, 1, &RESOURCES::Precache),
    CmdRow("PrecacheAll", 0, 0, &RESOURCES::PrecacheAll),
    CmdRow("IsReady", 0, 0, &RESOURCES::IsReady),
    CmdRow("DeleteUnused", 0, 0, &RESOURCES::DeleteUnused),
    CmdRow("Reload", 1, 1, &RESOURCES::Reload),
    CmdRow("UnloadUnusedResources", 0, 0, &RESOURCES::UnloadUnusedResources),
    CmdRow("JustKeepOneCopy", 0, 0, &RESOURCES::JustKeepOneCopy),
    CmdRow("PauseBgLoading", 1, 1, &RESOURCES::PauseBgLoading),
    CmdRow("UnloadMaster", 1, 1, &RESOURCES::UnloadMaster),
    CmdRow("IgnoreAnimationCallbacks", 1, 1, &RESOURCES::IgnoreAnimationCallbacks),
    CmdRow("ActiveAnimationCallbacks", 1, 1, &RESOURCES::ActiveAnimationCallbacks),
    KORVAN_CMD_END_ROW,
};

ATTINFO RESOURCES::_ATT_RESOURCES[] = {
    AttRow<ATTTYPE_FLOAT>("SoundMasterVolume", &RESOURCES::GetSoundMasterVolume,
                          &RESOURCES::SetSoundMasterVolume),
    AttRow<ATTTYPE_FLOAT>("MusicMasterVolume", &RESOURCES::GetMusicMasterVolume,
                          &RESOURCES::SetMusicMasterVolume),
    KORVAN_ATT_END_ROW,
};

namespace
{
// By console language number.
const char* const aLanguages[] = {"japanese", "default", "german", "french",
                                  "spanish",  "italian", "dutch",  "SimplifiedChineseTraditionalChinese",
                                  "korean"};
constexpr unsigned long LANGUAGE_COUNT = sizeof(aLanguages) / sizeof(aLanguages[0]);
// Index of \"default\" in aLanguages. GetDefaultLanguage falls back to it and answers it with an
// empty text.
constexpr unsigned long DEFAULT_LANGUAGE = 1;

const char* const ATTACH_MASK_NAMES[] = {"Position", "Orientation", "Scale", "ZSort", "Opacity", "Special"};

const char* const SIMPLE_MODEL_MARKERS[] = {"box",     "arrow",  "sphere", "sph_sound",
                                            "hexagon", "camera", "lookat"};

float RealTime()
{
    // Without a kernel the time is 0.
    return g_kernel ? g_kernel->m_realTime : 0.0f;
}

void RegisterEngineRenderPasses()
{
    if (g_resources)
        g_resources->AddRenderPassName("Main");
}

// Every manager from the last created to the first.
template <class F> void ForEachManagerLastFirst(F f)
{
    // The test comes before the decrement, so a count of 3 visits 2, 1, 0 and a count of 0 visits
    // nothing. The count is read once, at the start.
    for (int i = g_maxResourceManagers; i-- > 0;)
    {
        if (g_resourceManagers[i])
            f(g_resourceManagers[i]);
    }
}

template <class F> void ForEachManager(F f)
{
    // The count is read again on each turn, so a manager added during the walk is visited too.
    // Empty places are skipped, which matters while UnloadManagers is emptying the table.
    for (int i = 0; i < g_maxResourceManagers; ++i)
    {
        if (g_resourceManagers[i])
            f(g_resourceManagers[i]);
    }
}

CMDBASE* ResourcesRoot()
{
    // Read at each call, so the answer follows the global and is null while no root is set.
    return g_resources;
}

// An entity file's master, made by the manager of its kind.
CMDMASTERANSWER MasterOfKind(const char* kind, const char* name, CMDBASE** master)
{
    // Having no root at all gives the same answer as an unknown kind.
    RESOURCEMANAGER* manager = g_resources ? g_resources->GetManager(kind) : nullptr;
    if (!manager)
        return CMDMASTER_NO_MANAGER;
    // A second master of the same name is not made. Here, as with a missing manager, *master is
    // left untouched, so callers may read it only after CMDMASTER_MADE.
    if (manager->FindMaster(name))
        return CMDMASTER_EXISTS;
    *master = manager->AddMaster(name);
    return CMDMASTER_MADE;
}

SRESULT True()
{
    return BoolResult(true);
}
} // namespace

// Defined with the manager table (ResourceManagerList.cpp).
void LoadResourceManagers();

RESOURCES::RESOURCES()
{
    // Each hook set here is taken back in the destructor; a new one needs its counterpart there.
    CMDMGR::SetEngineRootGetter(ENGINEROOT_resources, ResourcesRoot);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_RESOURCE, GetObjectByHandle);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_RESOURCEMASTER, GetObjectByHandle);
    CMDMGR::SetMasterFactory(MasterOfKind);
    CMDMGR::InitRootNamespaceObject(this, "resources");
    CreateLoadingThreads();
}

RESOURCES::~RESOURCES()
{
    LOG::i("RESOURCES::~RESOURCES - Deleting resources...");
    // The order matters: loading is paused before resources go, copies are removed while their
    // managers still exist, and the managers go before the two pools are counted, since only then
    // should both be empty. The loader threads are ended last.
    PauseBgLoading(true);
    UnloadResources(true);
    UnloadManagers();
    LOG::i("RESOURCES:Resources deleted ok.");
    if (m_masters.GetCount() > 0)
        LOG::e("THERE ARE %d MASTERS IN GLOBAL POOL!!! SHOULD BE 0", m_masters.GetCount());
    if (m_copies.GetCount() > 0)
        LOG::e("THERE ARE %d COPIES IN GLOBAL POOL!!! SHOULD BE 0", m_copies.GetCount());
    DestroyLoadingThreads();
    // A later root takes items again.
    g_bgLoadingPaused = false;
    // Cleared so that the command system does not call back into a root that is gone.
    CMDMGR::SetEngineRootGetter(ENGINEROOT_resources, nullptr);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_RESOURCE, nullptr);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_RESOURCEMASTER, nullptr);
    CMDMGR::SetMasterFactory(nullptr);
}

CMDBASE* RESOURCES::GetCmdParent()
{
    return g_scriptingRootObject;
}

CMDBASE* RESOURCES::FindObjectInMyContext(const char* name)
{
    return GetMaster(name);
}

bool RESOURCES::DoCloneAttributes(CMDBASE* source)
{
    // A null source or one of another type gives null here and so false. From a root only the two
    // volumes are taken over.
    RESOURCES* root = dynamic_cast<RESOURCES*>(source);
    if (!root)
        return false;
    SetSoundMasterVolume(root->GetSoundMasterVolume());
    SetMusicMasterVolume(root->GetMusicMasterVolume());
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Start-up

void RESOURCES::AddManager(RESOURCEMANAGER* manager, void* global, const char* typeName, unsigned int flags)
{
    if (!manager)
    {
        LOG::e("%s> no manager was made for %s", "LoadManagers", typeName ? typeName : "");
        return;
    }
    if (g_maxResourceManagers >= RESOURCE_MAX_MANAGERS)
    {
        LOG::e(
            "ERROR!! RESOURCES::LoadManagers>FATAL ERROR, max number of supported resource managers exceded");
        // The table takes ownership of the manager, so a refused one is deleted here. Its global
        // is cleared first, or it would keep pointing at freed memory; memset is used because the
        // global's pointer type differs from kind to kind.
        if (global)
            std::memset(global, 0, sizeof(void*));
        delete manager;
        return;
    }
    const int i = g_maxResourceManagers;
    g_resourceManagers[i] = manager;
    g_resourceManagersPtr[i] = global;
    // The manager is already in its place while Init runs, but the count goes up only at the end,
    // so ForEachManager does not visit it yet.
    manager->Init();
    // Asked after Init; the template flag is added to the flags the caller gave.
    g_resourceFlags[i] = flags | (manager->HasTemplate() ? RESOURCEFLAG_TEMPLATE : 0);
    std::strncpy(RESOURCETYPESTRING[i], typeName ? typeName : "", RESOURCE_TYPE_NAME_COPIED);
    // strncpy writes no terminator when the name fills the copied length, so it is set by hand.
    RESOURCETYPESTRING[i][RESOURCE_TYPE_NAME_COPIED] = 0;
    manager->m_typeIndex = i;
    ++g_maxResourceManagers;
}

void RESOURCES::StartManagers()
{
    // Slots are handed out from 0 again for this root.
    g_maxResourceManagers = 0;
    // Once per process: a later root finds the engine's entries still at the head.
    if (!g_FUNCLIST_ResourcesLoadManagers.m_first ||
        g_FUNCLIST_ResourcesLoadManagers.m_first->m_func != LoadResourceManagers)
        g_FUNCLIST_ResourcesLoadManagers.PushFront(LoadResourceManagers);
    // The engine's own function was put at the front, ahead of entries registered by others. The
    // managers' list runs before the render passes' list.
    g_FUNCLIST_ResourcesLoadManagers.Run();
    if (!g_FUNCLIST_ResourcesRegisterRenderPasses.m_first ||
        g_FUNCLIST_ResourcesRegisterRenderPasses.m_first->m_func != RegisterEngineRenderPasses)
        g_FUNCLIST_ResourcesRegisterRenderPasses.PushFront(RegisterEngineRenderPasses);
    g_FUNCLIST_ResourcesRegisterRenderPasses.Run();
}

void RESOURCES::LoadOneManager()
{
    // Once all managers are done, further calls return here, so the closing steps below run a
    // single time.
    if (m_managerLoadIndex >= g_maxResourceManagers)
        return;
    RESOURCEMANAGER* manager = g_resourceManagers[m_managerLoadIndex];
    if (manager)
    {
        manager->LoadDefaultMasters(false);
        LOG::l("Loadmanager type: %s", manager->GetResourceTypeCode());
    }
    // Moves on past an empty place too. With 3 managers the first two calls return just below, and
    // the third goes on to the closing steps.
    ++m_managerLoadIndex;
    if (m_managerLoadIndex < g_maxResourceManagers)
        return;
    // Held back until the last manager has its default masters, so that a manager may look up
    // masters of another kind here. The loaded flag is raised only after each of them has been
    // told.
    ForEachManager([](RESOURCEMANAGER* each) { each->OnAllManagersLoaded(); });
    m_allManagersLoaded = true;
    if (g_gui)
        g_gui->SetLanguage(CONSTANTSTRING<char>(GetDefaultLanguage(nullptr)));
    OnResourcesLoaded();
    LOG::i("All resource managers and masters loaded");
}

float RESOURCES::GetLoadManagersProgress() const
{
    // Avoids dividing by zero before any manager exists. With 3 of 12 loaded the result is 0.25.
    if (g_maxResourceManagers <= 0)
        return 0.0f;
    return static_cast<float>(m_managerLoadIndex) / static_cast<float>(g_maxResourceManagers);
}

void RESOURCES::OnResourcesLoaded() {}

// ---------------------------------------------------------------------------------------------------------------
// Frame

void RESOURCES::Step()
{
    UpdateLoadingThreadsPriority();
    WaitForBackgroundLoadingOnVirtualClock();
    // Comes before the managers are asked, so that loads finished since the last frame already
    // count in this one.
    UpdateFinishedLoadingItems();
    bool allReady = true;
    ForEachManagerLastFirst(
        [&allReady](RESOURCEMANAGER* manager)
        {
            // A manager that is not ready does not end the walk; the others still need their step.
            manager->Step();
            if (!manager->IsReady())
                allReady = false;
        });
    const float now = RealTime();
    const bool starting = g_app && g_app->m_state == APP::STATE_STARTING;
    // The clock must have moved past the last MarkNotReady: marked at 12.50, a step at 12.50 stays
    // not ready and one at 12.53 may turn ready. During start-up this wait is waived.
    if (!m_resourcesReady && allReady && (m_notReadyTime < now || starting))
    {
        LOG::i("%.2f Resources are ready!", now);
        m_resourcesReady = true;
    }
    if (g_CPRIMITIVE3Manager)
        g_CPRIMITIVE3Manager->ProcessContactEvents();
}

void RESOURCES::MarkNotReady()
{
    const float now = RealTime();
    // Logged only on the change from ready, while the time below is renewed at each call and so
    // puts off the return to ready.
    if (m_resourcesReady)
        LOG::i("%.2f Resources are NOT ready!", now);
    m_resourcesReady = false;
    m_notReadyTime = now;
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

SRESULT RESOURCES::Precache(const CALLBACKARGUMENT& arguments)
{
    // A name that matches no master is only logged; the script gets true either way.
    Precache(RawText(arguments, 1));
    return True();
}

SRESULT RESOURCES::PrecacheAll(const CALLBACKARGUMENT&)
{
    PrecacheAll();
    return True();
}

SRESULT RESOURCES::IsReady(const CALLBACKARGUMENT&)
{
    return BoolResult(m_resourcesReady);
}

SRESULT RESOURCES::DeleteUnused(const CALLBACKARGUMENT&)
{
    LOG::i("Removing unused resources");
    // False spares the copies that are in use.
    ForEachManagerLastFirst([](RESOURCEMANAGER* manager) { manager->UnloadResources(false); });
    return True();
}

SRESULT RESOURCES::Reload(const CALLBACKARGUMENT& arguments)
{
    // An unknown kind is passed over and the script still gets true. The true argument sets this
    // apart from the start-up load, which passes false.
    if (RESOURCEMANAGER* manager = GetManager(RawText(arguments, 1)))
        manager->LoadDefaultMasters(true);
    return True();
}

SRESULT RESOURCES::UnloadUnusedResources(const CALLBACKARGUMENT&)
{
    ForEachManagerLastFirst([](RESOURCEMANAGER* manager) { manager->UnloadUnusedResources(); });
    return True();
}

SRESULT RESOURCES::JustKeepOneCopy(const CALLBACKARGUMENT&)
{
    LOG::i("RESOURCES::JustKeepOneCopy - Freeing copies so there is no more than one copy unused");
    ForEachManagerLastFirst([](RESOURCEMANAGER* manager) { manager->JustKeepOneCopy(); });
    return True();
}

SRESULT RESOURCES::PauseBgLoading(const CALLBACKARGUMENT& arguments)
{
    bool pause = false;
    CALLBACK_GET_ARGUMENT(arguments, pause, 1);
    PauseBgLoading(pause);
    return True();
}

SRESULT RESOURCES::UnloadMaster(const CALLBACKARGUMENT& arguments)
{
    const char* name = RawText(arguments, 1);
    RESOURCEMASTER* master = GetMaster(name);
    if (!master)
    {
        LOG::e("RESOURCE::UnloadMaster - Could not find:%s", name);
        return BoolResult(false);
    }
    // Only free copies are deleted: the master itself and its copies in use stay.
    master->RemoveCopies(false);
    LOG::i("Removed unused copies of:%s", name);
    return True();
}

SRESULT RESOURCES::IgnoreAnimationCallbacks(const CALLBACKARGUMENT& arguments)
{
    int id = 0;
    CALLBACK_GET_ARGUMENT(arguments, id, 1);
    // Without a boned model manager the command does nothing and still gives true.
    if (g_BONEDMODELManager)
        g_BONEDMODELManager->IgnoreAnimationCallbacks(id);
    return True();
}

SRESULT RESOURCES::ActiveAnimationCallbacks(const CALLBACKARGUMENT& arguments)
{
    int id = 0;
    CALLBACK_GET_ARGUMENT(arguments, id, 1);
    if (g_BONEDMODELManager)
        g_BONEDMODELManager->ActiveAnimationCallbacks(id);
    return True();
}

// ---------------------------------------------------------------------------------------------------------------
// Precaching

RESOURCEMASTER* RESOURCES::PrecacheTarget(RESOURCEMASTER* master, bool create)
{
    // A shader master is not precached itself; the decal master with the same short name stands in
    // for it. Masters of other kinds, and null, pass straight through.
    if (!master || !dynamic_cast<SHADERMASTER*>(master))
        return master;
    if (!g_DECALManager)
        return nullptr;
    const char* shortName = master->GetName().S();
    // Precache goes through GetResourceMasterId and resolves the handle; the readiness query
    // passes false and only looks the decal up by name.
    return create ? GetMaster(g_DECALManager->GetResourceMasterId(shortName))
                  : g_DECALManager->FindMaster(shortName);
}

void RESOURCES::Precache(const char* fullName)
{
    RESOURCEMASTER* master = GetMaster(fullName);
    if (!master)
    {
        LOG::e("%s> cannot precache unexisting master %s", "Precache", fullName ? fullName : "");
        return;
    }
    Precache(master);
}

void RESOURCES::Precache(RESOURCEMASTER* master)
{
    // The target is null when a shader has no decal master to stand in for it, and nothing is
    // loaded then.
    if (RESOURCEMASTER* target = PrecacheTarget(master, true))
        target->LoadMinCopies();
}

bool RESOURCES::IsPrecacheReady(const char* fullName)
{
    RESOURCEMASTER* master = GetMaster(fullName);
    // A missing master counts as ready, so that code waiting on a wrong name does not wait for
    // ever.
    return !master || IsPrecacheReady(master);
}

bool RESOURCES::IsPrecacheReady(RESOURCEMASTER* master)
{
    RESOURCEMASTER* target = PrecacheTarget(master, false);
    // No target means nothing to wait for. Otherwise states 2 and 3 count as ready, while 0 and 1
    // do not.
    return !target || target->IsLoadStateReady();
}

void RESOURCES::PrecacheAll()
{
    if (g_SIMPLEMODELManager)
    {
        // The markers are asked for by name ahead of the general walk. A marker that gets its copy
        // here is left alone later, since LoadMinCopies stops at one copy.
        for (const char* marker : SIMPLE_MODEL_MARKERS)
        {
            if (RESOURCEMASTER* master = g_SIMPLEMODELManager->GetMaster(marker))
                master->LoadMinCopies();
        }
    }
    ForEachManager(
        [](RESOURCEMANAGER* manager)
        {
            // Kinds flagged as having no pool are left out, as LoadMinCopies would try to make a
            // copy for each of their masters.
            if (manager->GetFlags() & RESOURCEFLAG_NOPOOL)
                return;
            for (RESOURCEMASTER* master = manager->GetFirstMaster(); master; master = master->GetNextMaster())
            {
                LOG::l("%s> : %s", "PrecacheAll", master->GetFullName());
                master->LoadMinCopies();
            }
        });
    // The pass below needs both managers: it walks the shaders and loads a copy of each one's
    // decal, the same substitution PrecacheTarget makes.
    if (!g_SHADERManager || !g_DECALManager)
        return;
    for (RESOURCEMASTER* shader = g_SHADERManager->GetFirstMaster(); shader; shader = shader->GetNextMaster())
    {
        RESOURCEMASTER* decal = GetMaster(g_DECALManager->GetResourceMasterId(shader->GetName().S()));
        if (!decal)
            continue;
        LOG::l("%s> : %s", "PrecacheAll", decal->GetFullName());
        decal->LoadMinCopies();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Unloading

void RESOURCES::UnloadResources(bool releaseUsed)
{
    ForEachManagerLastFirst([releaseUsed](RESOURCEMANAGER* manager)
                            { manager->UnloadResources(releaseUsed); });
}

void RESOURCES::UnloadManagers()
{
    // The count keeps its old value until the loop ends, so code run by a destructor still sees
    // the managers not yet deleted; places already emptied are null.
    for (int i = g_maxResourceManagers; i-- > 0;)
    {
        // While the destructor runs, its place in the table and its global still point at the
        // manager. Both are cleared right after, so neither is left dangling.
        delete g_resourceManagers[i];
        g_resourceManagers[i] = nullptr;
        if (g_resourceManagersPtr[i])
            std::memset(g_resourceManagersPtr[i], 0, sizeof(void*));
        g_resourceManagersPtr[i] = nullptr;
    }
    g_maxResourceManagers = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Services

SAFEID RESOURCES::CreateFX(const FIXEDSTRING<512, char>& name, const VECTOR3& position, int zSort,
                           const QUATERNION& angle, const VECTOR3& scale)
{
    // An empty name or a missing effects manager gives the invalid handle instead of an error.
    if (name.Length() == 0 || !g_FXManager)
        return SAFEID::NOTVALID;
    // The cast turns both a null result and a copy that cannot be attached into null.
    ATTACHABLERESOURCE* copy = dynamic_cast<ATTACHABLERESOURCE*>(g_FXManager->GetResource(name.S()));
    if (!copy)
        return SAFEID::NOTVALID;
    copy->Activate(true);
    copy->SetPos(position);
    copy->SetScale(scale);
    copy->SetOpacity(1.0f);
    copy->SetAng(angle);
    copy->SetSpecificValue(0);
    copy->SetZSort(zSort);
    // The caller gets a handle, not a pointer, and looks the copy up through it.
    return copy->GetSafeId();
}

MOTIONCONTROLLER* RESOURCES::CreateMotionControler(const char* type, BONEDMODELRESOURCE* model)
{
    // The type must match exactly, including case; a null type ends in the error below. The new
    // controller is not stored here, so the caller has to take it over.
    if (type && std::strcmp(type, "MCRope") == 0)
        return new MCRope(model);
    if (type && std::strcmp(type, "MCBasicPhysic") == 0)
        return new MCBasicPhysic(model);
    LOG::e("BONEDMODELRESOURCE::SetMotionController - Invalid motion controller type:%s", type ? type : "");
    return nullptr;
}

unsigned char RESOURCES::GetDefaultLanguageNumber()
{
    return SCGetLanguage();
}

bool RESOURCES::SupportsLanguage(unsigned long)
{
    // Accepts every number, which leaves the range test in GetDefaultLanguage to decide on the
    // fallback.
    return true;
}

const char* RESOURCES::GetDefaultLanguage(const char* prefix)
{
    // One buffer serves every call, so a returned text lasts only until the next call that writes
    // it; copy it to keep it, and do not call this from two threads at once.
    static char s_language[256];
    unsigned long language = GetDefaultLanguageNumber();
    // The table has 9 names, so 0 to 8 are valid; 12, for example, becomes 1 and ends as the empty
    // text.
    if (language >= LANGUAGE_COUNT || !SupportsLanguage(language))
        language = DEFAULT_LANGUAGE;
    // The default language is the empty text, whatever another language set before.
    if (language == DEFAULT_LANGUAGE)
        return "";
    // Language 3 with the prefix \"sound\" gives \"sound/french\", and with no prefix \"french\".
    // snprintf cuts a longer text at 255 characters and still terminates it.
    if (prefix)
        snprintf(s_language, sizeof(s_language), "%s/%s", prefix, aLanguages[language]);
    else
        snprintf(s_language, sizeof(s_language), "%s", aLanguages[language]);
    LOG::i("RESOURCES::LoadLanguage - Setting language:%s", s_language);
    return s_language;
}

void RESOURCES::OnRendererResetRelease()
{
    // Goes in creation order, as does the recovery after the reset, so a manager can rely on
    // earlier ones having been told first.
    ForEachManager([](RESOURCEMANAGER* manager) { manager->OnRendererResetRelease(); });
}

void RESOURCES::OnRendererResetRecover()
{
    ForEachManager([](RESOURCEMANAGER* manager) { manager->OnRendererResetRecover(); });
}

void RESOURCES::SetSoundMasterVolume(float volume)
{
    m_soundMasterVolume = volume;
}

void RESOURCES::SetMusicMasterVolume(float volume)
{
    m_musicMasterVolume = volume;
}

float RESOURCES::GetSoundMasterVolumeToApply()
{
    // Gives the stored volume as it is, with no scaling or range check.
    return m_soundMasterVolume;
}

float RESOURCES::GetMusicMasterVolumeToApply()
{
    return m_musicMasterVolume;
}

int RESOURCES::GetTeslaDepthDelta()
{
    return 0;
}

float RESOURCES::GetEmitterRateFactor()
{
    // A factor of 1 leaves a rate it multiplies unchanged.
    return 1.0f;
}

float RESOURCES::GetPolytrailRateFactor()
{
    return 1.0f;
}

float RESOURCES::GetTexturesDetailUpdateTime()
{
    return m_texturesDetailUpdateTime;
}

void RESOURCES::SetTexturesDetailUpdateTime(float seconds)
{
    m_texturesDetailUpdateTime = seconds;
}

int RESOURCES::GetTexturesDownSizeRatio()
{
    // A ratio of 1 means no reduction in size.
    return 1;
}

bool RESOURCES::GetTexturesForce16Bits()
{
    return false;
}

bool RESOURCES::CanRenderReflections()
{
    return true;
}

bool RESOURCES::GetHeightmapHwLighting()
{
    return true;
}

bool RESOURCES::GetHeightmapUseLowLod()
{
    return false;
}

bool RESOURCES::GetForceDx7AlternativeShaders()
{
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Masks

void RESOURCES::LoadMasks()
{
    LoadInputDevicesMask();
    LoadLightMasks();
    LoadAttachMasks();
}

void RESOURCES::LoadInputDevicesMask()
{
    // Each name keeps its index from INPUTDEVICENAMES, so the two tables must agree in order and
    // hold at least INPUTDEVICE_COUNT entries.
    for (int i = 0; i < INPUTDEVICE_COUNT; ++i)
        m_inputDeviceNames[i] = INPUTDEVICENAMES[i];
}

void RESOURCES::LoadLightMasks()
{
    // Only index 0 gets a name here; the other places are left as they are.
    m_lightMaskNames[0] = "Ambient";
}

void RESOURCES::LoadAttachMasks()
{
    int i = 0;
    // The order of ATTACH_MASK_NAMES fixes the indices, from 0 for \"Position\" to 5 for
    // \"Special\"; moving an entry would change what an index names.
    for (const char* name : ATTACH_MASK_NAMES)
        m_attachMaskNames[i++] = name;
}

void RESOURCES::AddRenderPassName(const char* name)
{
    // A null or empty name is ignored without a message and takes up no index.
    if (!name || !name[0])
        return;
    // A full table keeps the names it has and drops the new one.
    if (m_renderPassCount >= RESOURCE_MASK_NAMES)
    {
        LOG::e("%s> no room for the render pass %s", "AddRenderPassName", name);
        return;
    }
    // The name takes the current count as its index: with 2 names held, the next goes to index 2
    // and the count becomes 3. Duplicates are not looked for, so adding a name twice uses two
    // places.
    m_renderPassNames[m_renderPassCount++] = name;
}
