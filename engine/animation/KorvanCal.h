// The binding of the boned models to the skeletal-animation library: the process-wide pool that lets models
// share one loaded core skeleton or core animation (under its own OS mutex, for the loader threads), the core
// data of one model template (CALMODELDATA: its core model, animations by name and path, console mesh and
// material list) built from the configuration lines "skeleton", "animation" and "mesh", and the parsing of
// the timeline keys that hang script callbacks on the animations.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "animation/KorvanCalMesh.h"
#include "foundation/HeapManager.h"
#include "foundation/SafeId.h"
#include "os/OS.h"

class CalCoreAnimation;
class CalCoreModel;
class CalCoreSkeleton;

enum CALRESOURCETYPE : int32_t
{
    CALRESOURCE_ANIMATION = 1,
    CALRESOURCE_MESH = 2,
    CALRESOURCE_SKELETON = 3
};

// One pool entry: the path it was loaded from (empty for a skeleton built in memory), the object, its type.
struct CALRESOURCE
{
    std::string m_name;
    void* m_resource = nullptr;
    CALRESOURCETYPE m_type = CALRESOURCE_ANIMATION;
};

class CALRESOURCESPOOL
{
    KORVAN_HEAP_ROOT(CALRESOURCESPOOL)

public:
    CALRESOURCESPOOL();
    // Logs and deletes every entry left.
    ~CALRESOURCESPOOL();
    CALRESOURCESPOOL(const CALRESOURCESPOOL&) = delete;
    CALRESOURCESPOOL& operator=(const CALRESOURCESPOOL&) = delete;

    // Makes the pool in CalResourcesPool (when none exists) and frees it; the boned-model manager's Init and
    // destructor call these.
    static void Create();
    static void Destroy();

    // The lock around every call into the library; re-entrant for its owner thread.
    void Lock() { OSLockMutex(&m_lock); }
    void Unlock() { OSUnlockMutex(&m_lock); }

    // Find or load (each under the lock): the object of that path with the binding's reference taken, or
    // loaded from the file (through a file loader) and entered; null, with the library's error set, when the
    // file is missing or refused.
    ::CalCoreSkeleton* AcquireSkeleton(const char* path);
    ::CalCoreAnimation* AcquireAnimation(const char* path, ::CalCoreSkeleton* skeleton);
    // Enters an object made in memory with the binding's reference taken.
    void AddSkeleton(::CalCoreSkeleton* skeleton, const char* name);

    // A new empty core model (from the core-model pool) and its release: every core mesh, core animation
    // and the skeleton through CheckRemove, then the model itself. Both under the lock.
    ::CalCoreModel* NewCoreModel(const char* name);
    void ReleaseCoreModel(::CalCoreModel* coreModel);

    int GetEntryCount();
    // A copy of entry i (empty when absent).
    CALRESOURCE GetEntry(int index);
    // The reference count of the object of that path, 0 when it has no entry.
    int GetRefCount(const char* path);

private:
    // The binding's reference of a model on the object dropped; the entry erased when this was the last
    // model.
    void CheckRemove(void* object, CALRESOURCETYPE type);
    int Find(const char* path, CALRESOURCETYPE type) const;
    // The whole file at that path, empty when it is missing.
    static std::vector<uint8_t> ReadFile(const char* path);

    std::vector<CALRESOURCE> m_entries;
    OSMutex m_lock;
};

extern CALRESOURCESPOOL* CalResourcesPool;
// True for good: a false value would make every model load its own copy (entries are still made).
extern bool g_calUseResourcesPool;

// The shader of one material of a model: the material list's line i.
struct SHADERINFO
{
    SAFEID m_shader;
    uint32_t m_reserved[2] = {0, 0};
};

// Reads the material list "%s.mat.txt" beside a configuration path (its extension replaced): material i
// gets the shader named on line i, up to "endmats"; unknown names become new multi-layer shaders. A list that
// cannot be opened gives material 0 the shader "default". False when a shader cannot be made.
bool LoadMaterialList(const char* configPath, std::map<int, SHADERINFO>& materials);
// The material list's path for a configuration path.
std::string MaterialListPath(const char* configPath);
// Releases the shader reference of every material and empties the map.
void ReleaseMaterials(std::map<int, SHADERINFO>& materials);

// A timeline key of a configuration file: kind, the animation it belongs to, time in seconds and script.
struct CALTIMELINEKEY
{
    int m_kind = 0; // 0 at a time, 2 end, 3 exit, 4 abort, 5 stop, 6 loop, 7 first loop, 8 start
    int m_animationId = -1;
    float m_time = 0.0f;
    std::string m_script;
};

// One bone of an in-memory skeleton description, as the description lays it out.
struct CALSKELETONBONE
{
    int32_t m_parent = -1; // index into the description, -1 for a root
    int32_t m_unused[2] = {0, 0};
    float m_bindTranslation[4] = {0, 0, 0, 0}; // the fourth is not used
    float m_bindRotation[4] = {0, 0, 0, 1};    // x, y, z, w
    float m_localTranslation[3] = {0, 0, 0};
    int32_t m_unused2 = 0;
    float m_localRotation[4] = {0, 0, 0, 1};
    float m_unusedTail[3] = {0, 0, 0};
};

// A skeleton description: a bone count, then the bone records.
struct _SKELETON
{
    int32_t m_boneCount = 0;
    const CALSKELETONBONE* m_bones = nullptr;
};

// The core data of one model template.
class CALMODELDATA
{
public:
    CALMODELDATA() = default;
    ~CALMODELDATA() { Destroy(); }
    CALMODELDATA(const CALMODELDATA&) = delete;
    CALMODELDATA& operator=(const CALMODELDATA&) = delete;

    // An empty core model named after the template; false when one exists.
    bool Begin(const char* name);
    // The configuration keys "skeleton", "animation" and "mesh" (others are accepted and ignored). directory
    // ends in '/' or '\'; fileName names the configuration file in messages. For "animation", *flag (when not
    // null) receives the line's flag, and *id the new core animation id. False fails the build.
    bool ReadLine(const char* key, const char* value, const char* directory, const char* fileName,
                  int* id = nullptr, int* flag = nullptr);
    // Whether the key is one of the timeline keys; when it is, *result is true and key is filled when the
    // line names a declared animation (a line for an undeclared one is logged and has no effect).
    bool ReadTimelineKey(const char* key, const char* value, const char* fileName,
                         CALTIMELINEKEY& timelineKey, bool* result);
    // After the configuration: frees unused pool memory and reads the material list; false (everything
    // released) when the list fails.
    bool Finish(const char* configPath);
    // The core model released through the pool, the mesh buffers, the materials and the maps.
    void Destroy();
    // Replaces the core data by a core model "avatar" on a skeleton built from a description: bone i of the
    // skeleton is description bone order[i] named names[order[i]] (at most 30 characters), its parent the
    // core id that coreIds gives for its description parent; roots are turned a quarter turn about x. The
    // skeleton is entered in the pool with an empty name. False (nothing built) for a description whose
    // order, parents or names do not fit it.
    bool SetBones(const _SKELETON& skeleton, const std::map<int, int>& coreIds, const std::vector<int>& order,
                  const std::vector<std::string>& names);

    ::CalCoreModel* GetCoreModel() const { return m_coreModel; }
    const CALCONSOLEMESH& GetMesh() const { return m_mesh; }
    std::map<int, SHADERINFO>& GetMaterials() { return m_materials; }

    // By configuration name, -1 when absent or without a core model (logged).
    int GetAnimationId(const char* name) const;
    // By animation file path, -1 when absent.
    int _GetAnimationId(const char* path) const;
    // Null when absent or without a core model (logged).
    const char* GetAnimName(int id) const;
    // 0 without a core model (logged).
    int GetAnimsCount() const;
    // Seconds of frame f: duration / keyframes of the first root bone's track * f.
    float FrameTime(int id, float frame) const;

private:
    bool ReadSkeleton(const char* value, const char* directory, const char* fileName);
    bool ReadAnimation(const char* value, const char* directory, const char* fileName, int* id, int* flag);
    bool ReadMesh(const char* value, const char* directory);

    ::CalCoreModel* m_coreModel = nullptr;
    std::string m_name;
    std::map<std::string, int> m_idsByName;
    std::map<int, std::string> m_namesById;
    std::map<std::string, int> m_idsByPath;
    std::map<int, SHADERINFO> m_materials;
    CALCONSOLEMESH m_mesh;
};

// The boned-model manager's precache operations. LoadAnimation: a core model named "precache" with a
// skeleton of boneCount bones (parents from the array) when coreModel is null, then the animation of that
// path added and named with it. UnloadAnimations releases a core model through the pool.
::CalCoreModel* CalLoadAnimation(::CalCoreModel* coreModel, const char* path, const int* parents,
                                 int boneCount);
void CalUnloadAnimations(::CalCoreModel* coreModel);
