// RESOURCES, the resource root (g_resources, root name "resources"): it creates one manager per asset kind
// in a fixed order, holds the registries of masters and copies, owns the two background loader threads,
// loads the managers' templates one manager per boot frame, steps every manager each frame and decides when
// the resources are ready, and offers the resource commands to scripts. Made by RESOURCESCreator.
#pragma once

#include "command/CmdBase.h"
#include "foundation/SafeIndex.h"
#include "foundation/ShortString.h"
#include "os/OS.h"
#include "resources/ResourceMaster.h"

class QUATERNION;
class VECTOR3;
class RESOURCEMANAGER;
class BGLOADINGITEM;
class BONEDMODELRESOURCE;
class MOTIONCONTROLLER;

// The manager list, indexed by a manager's type index (its position in creation order).
constexpr int RESOURCE_MAX_MANAGERS = 128;
constexpr int RESOURCE_TYPE_NAME_LENGTH = 30;
constexpr int RESOURCE_TYPE_NAME_COPIED = 20;
extern RESOURCEMANAGER* g_resourceManagers[RESOURCE_MAX_MANAGERS];
// The address of each kind's own global (g_TEXTUREManager and so on), cleared with its manager.
extern void* g_resourceManagersPtr[RESOURCE_MAX_MANAGERS];
extern char RESOURCETYPESTRING[RESOURCE_MAX_MANAGERS][RESOURCE_TYPE_NAME_LENGTH];
extern unsigned int g_resourceFlags[RESOURCE_MAX_MANAGERS];
extern int g_maxResourceManagers;

// Bits of g_resourceFlags.
constexpr unsigned int RESOURCEFLAG_ATTACHABLE = 1;     // nothing reads it
constexpr unsigned int RESOURCEFLAG_TEMPLATE = 2;       // masters come from a template file
constexpr unsigned int RESOURCEFLAG_GUITEMPLATE = 4;    // nothing reads it
constexpr unsigned int RESOURCEFLAG_NOPOOL = 8;         // skipped by the unload commands and precaching
constexpr unsigned int RESOURCEFLAG_ADDIFNOTFOUND = 16; // lookups create missing masters all the same

constexpr int RESOURCE_MASK_NAMES = 31;
constexpr int RESOURCE_LOADER_THREADS = 2;
constexpr uint32_t RESOURCE_LOADER_STACK_SIZE = 1u << 20;
constexpr int RESOURCE_LOADER_PRIORITY = 14;

typedef SAFEINDEX<RESOURCEMASTER, SAFEIDTYPE_RESOURCEMASTER, 16384, 6869> RESOURCEMASTERINDEX;
typedef SAFEINDEX<RESOURCE, SAFEIDTYPE_RESOURCE, 16384, 6869> RESOURCEINDEX;

class RESOURCES : public CMDBASE
{
    KORVAN_CMD_DECLARE(RESOURCES, CMDBASE)

public:
    // Takes the root name "resources" and starts the loader threads.
    RESOURCES();
    // Releases and deletes every copy and master, then stops and joins the loader threads.
    ~RESOURCES() override;

    CMDBASE* GetCmdParent() override;
    // A master by its full name, so that script paths can name one.
    CMDBASE* FindObjectInMyContext(const char* name) override;
    // From another root: its two master volumes.
    bool DoCloneAttributes(CMDBASE* source) override;

    // Commands (each answers a bool).
    virtual SRESULT UnloadMaster(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IgnoreAnimationCallbacks(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ActiveAnimationCallbacks(const CALLBACKARGUMENT& arguments);
    // Once, after the last manager is loaded.
    virtual void OnResourcesLoaded();
    // Whether the match reports that it is loading.
    virtual bool ShouldPrioritizeLoadingThreads();
    virtual SRESULT UnloadUnusedResources(const CALLBACKARGUMENT& arguments);
    virtual SRESULT JustKeepOneCopy(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PauseBgLoading(const CALLBACKARGUMENT& arguments);
    virtual void SetSoundMasterVolume(float volume);
    virtual void SetMusicMasterVolume(float volume);
    virtual SRESULT DeleteUnused(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Reload(const CALLBACKARGUMENT& arguments);
    virtual float GetMusicMasterVolumeToApply();
    virtual float GetSoundMasterVolumeToApply();
    // The frame step: loader bookkeeping, finished items, every manager last to first, readiness, contacts.
    virtual void Step();
    virtual SRESULT Precache(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PrecacheAll(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsReady(const CALLBACKARGUMENT& arguments);
    // Input-device, light-mask and attach-mask names.
    virtual void LoadMasks();
    virtual void LoadLightMasks();
    virtual void LoadAttachMasks();
    virtual int GetTeslaDepthDelta();
    virtual float GetEmitterRateFactor();
    virtual float GetPolytrailRateFactor();
    virtual float GetTexturesDetailUpdateTime();
    virtual void SetTexturesDetailUpdateTime(float seconds);
    virtual int GetTexturesDownSizeRatio();
    virtual bool GetTexturesForce16Bits();
    virtual bool CanRenderReflections();
    virtual bool GetHeightmapHwLighting();
    virtual bool GetHeightmapUseLowLod();
    virtual bool GetForceDx7AlternativeShaders();
    virtual void OnRendererResetRelease();
    virtual void OnRendererResetRecover();
    virtual bool SupportsLanguage(unsigned long language);
    // The language text: "prefix/word" or the word; the empty text for the default language.
    virtual const char* GetDefaultLanguage(const char* prefix);
    // "MCRope" or "MCBasicPhysic" for the model; null (logged) for another type.
    virtual MOTIONCONTROLLER* CreateMotionControler(const char* type, BONEDMODELRESOURCE* model);

    // Start-up.
    // Creates every manager (the engine's, then the hooks') and names the render passes.
    void StartManagers();
    // Creating one manager: stores it at the next type index (and in its kind's global, when given), calls
    // its Init, writes its flag word (2 added when it has a template file) and its type name. A manager past
    // the 128th is refused and deleted.
    static void AddManager(RESOURCEMANAGER* manager, void* global, const char* typeName, unsigned int flags);
    // Loads the templates of the next manager; after the last, finishes the start-up loading.
    void LoadOneManager();
    float GetLoadManagersProgress() const;
    bool AreAllManagersLoaded() const { return m_allManagersLoaded; }

    // Registries and names.
    void RegisterMaster(RESOURCEMASTER* master);
    void RegisterCopy(RESOURCE* copy);
    void UnregisterCopy(const SAFEID& id);
    void DeleteMaster(const SAFEID& id);
    void ChangeMasterName(SAFEID& id, const char* fullName);
    RESOURCEMASTER* GetMaster(SAFEID id);
    // A copy by its handle, or for a master's handle a copy of that master handed out for a new use.
    RESOURCE* GetResource(SAFEID id);
    // Exact full name, ignoring case.
    RESOURCEMASTER* GetMaster(const char* fullName);
    // By any name form ("CODE:name", "CODE*name", or a name some manager recognises); may create the master.
    SAFEID GetResourceMasterId(const char* name);
    RESOURCE* GetResource(const char* name);
    // The manager a name belongs to; moves the text past a type code.
    RESOURCEMANAGER* GetManagerForResource(const char** name);
    // By type name or type code, ignoring case.
    RESOURCEMANAGER* GetManager(const char* name);
    // The object of a copy or master handle, for CMDBASE::GetObject: never hands out a copy.
    static CMDBASE* GetObjectByHandle(SAFEID id);
    int GetMasterCount() const { return m_masters.GetCount(); }
    int GetCopyCount() const { return m_copies.GetCount(); }

    // Per frame.
    void MarkNotReady();
    bool AreResourcesReady() const { return m_resourcesReady; }

    // Background loading (BgLoader.cpp).
    void CreateLoadingThreads();
    void DestroyLoadingThreads();
    void PauseBgLoading(bool pause);
    // Loads the item, or first the dependency it waits for, on the calling thread; false when there was
    // nothing to take (a loader thread holds the item).
    bool ProcessLoadingItemInMainThread(BGLOADINGITEM* item);
    void UpdateFinishedLoadingItems();
    // On the virtual clock (a headless run) a frame waits until the loader threads have nothing they could
    // take, so that loads end at the same frame on every run.
    void WaitForBackgroundLoadingOnVirtualClock();
    int GetBgLoadingQueueSize();
    // The item or the dependency it waits for, taken out of the queue; the caller holds the queue lock.
    BGLOADINGITEM* ExtractLoadingItemFromQueue(BGLOADINGITEM* item);
    void UpdateLoadingThreadsPriority();
    void SetLoadingPriority(int priority);
    int GetLoadingPriority() const { return m_loaderPriority; }
    int GetLoadingThreadCount() const { return m_loaderThreadCount; }

    // Precaching.
    void Precache(const char* fullName);
    void Precache(RESOURCEMASTER* master);
    bool IsPrecacheReady(const char* fullName);
    bool IsPrecacheReady(RESOURCEMASTER* master);
    void PrecacheAll();

    // Unloading.
    void UnloadResources(bool releaseUsed);
    void UnloadManagers();

    // Services.
    SAFEID CreateFX(const FIXEDSTRING<512, char>& name, const VECTOR3& position, int zSort,
                    const QUATERNION& angle, const VECTOR3& scale);
    unsigned char GetDefaultLanguageNumber();
    float GetSoundMasterVolume() const { return m_soundMasterVolume; }
    float GetMusicMasterVolume() const { return m_musicMasterVolume; }

    // Mask names: bit i is named by entry i.
    void AddRenderPassName(const char* name);
    int GetRenderPassCount() const { return m_renderPassCount; }
    const CONSTANTSTRING<char>* GetRenderPassNames() const { return m_renderPassNames; }
    const CONSTANTSTRING<char>* GetLightMaskNames() const { return m_lightMaskNames; }
    const CONSTANTSTRING<char>* GetInputDeviceNames() const { return m_inputDeviceNames; }
    const CONSTANTSTRING<char>* GetAttachMaskNames() const { return m_attachMaskNames; }
    void LoadInputDevicesMask();

private:
    // The precache stand-in of a shader master: the decal master of its short name, made when missing.
    RESOURCEMASTER* PrecacheTarget(RESOURCEMASTER* master, bool create);

    RESOURCEMASTERINDEX m_masters;
    RESOURCEINDEX m_copies;
    bool m_allManagersLoaded = false;
    bool m_resourcesReady = false;
    float m_notReadyTime = 0.0f;
    int m_loaderThreadCount = 0;
    OSThread m_loaderThreads[RESOURCE_LOADER_THREADS];
    alignas(32) char m_loaderStacks[RESOURCE_LOADER_THREADS][RESOURCE_LOADER_STACK_SIZE];
    int m_loaderPriority = RESOURCE_LOADER_PRIORITY;
    float m_soundMasterVolume = 1.0f;
    float m_musicMasterVolume = 1.0f;
    CONSTANTSTRING<char> m_lightMaskNames[RESOURCE_MASK_NAMES];
    int m_renderPassCount = 0;
    CONSTANTSTRING<char> m_renderPassNames[RESOURCE_MASK_NAMES];
    CONSTANTSTRING<char> m_inputDeviceNames[RESOURCE_MASK_NAMES];
    CONSTANTSTRING<char> m_attachMaskNames[RESOURCE_MASK_NAMES];
    float m_texturesDetailUpdateTime = 0.0f;
    int m_managerLoadIndex = 0;
};

KORVAN_CMD_EXTERN(RESOURCES)

// The tables of the resource root's, copies' and masters' command types, handed to the command manager before
// its Init; withdrawing puts back the empty tables.
void ProvideResourcesCmdTypes();
void WithdrawResourcesCmdTypes();

// Creating one manager of a kind: its factory pointer makes it, its global and the manager list hold it.
template <class MANAGER>
void CreateResourceManager(MANAGER* (*creator)(), MANAGER*& global, const char* typeName, unsigned int flags)
{
    global = creator ? creator() : nullptr;
    RESOURCES::AddManager(global, &global, typeName, flags);
}

extern RESOURCES* g_resources;
