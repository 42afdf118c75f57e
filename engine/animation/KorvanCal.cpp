// The core-data pool, a template's core data built from its configuration lines, its material list and the
// timeline keys.
#include "animation/KorvanCal.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <cal3d/coreanimation.h>
#include <cal3d/corebone.h>
#include <cal3d/coremesh.h>
#include <cal3d/coremodel.h>
#include <cal3d/coreskeleton.h>
#include <cal3d/coretrack.h>

#include "animation/cal/coreanimation.h"
#include "animation/cal/global.h"
#include "animation/cal/loader.h"
#include "foundation/Log.h"
#include "foundation/ShortString.h"
#include "materials/Shader.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"

// Loads and shares Cal3D core data and assembles it into core models. The pool keeps one entry per
// loaded skeleton or animation and counts uses through the objects' own reference counts, with its
// lock held while entries or core models change. A model template goes through Begin, then
// ReadLine for each configuration line, then Finish, which adds the materials; SetBones instead
// builds a skeleton straight from bone records. Names and paths map to core animation ids, which
// the timeline keys use to find their animation. Destroy hands the core model back to the pool, so
// it has to run while the pool still exists.
CALRESOURCESPOOL* CalResourcesPool = nullptr;
// When false, Find misses, so each acquire reads the file again and adds an entry of its own.
bool g_calUseResourcesPool = true;

namespace
{
// Hands out raw blocks the size of a core model, which is why NewCoreModel constructs in place and
// ReleaseCoreModel calls the destructor by hand before giving the block back.
typedef KorvanCal::object_pool<KorvanCal::core_model_pool_tag, sizeof(::CalCoreModel)> CoreModelPool;

// Drops every reference of an object the pool still holds at shut-down.
void DeleteResource(const CALRESOURCE& entry)
{
    cal3d::RefCounted* object = nullptr;
    switch (entry.m_type)
    {
    case CALRESOURCE_ANIMATION:
        // The tracks have to go while the object is still alive, because the last dropped
        // reference deletes it.
        KorvanCal::CalCoreAnimation::DestroyContents(static_cast<::CalCoreAnimation*>(entry.m_resource));
        object = static_cast<::CalCoreAnimation*>(entry.m_resource);
        break;
    case CALRESOURCE_MESH:
        object = static_cast<::CalCoreMesh*>(entry.m_resource);
        break;
    case CALRESOURCE_SKELETON:
        object = static_cast<::CalCoreSkeleton*>(entry.m_resource);
        break;
    }
    if (!object)
        return;
    // Stops at one so that the count is not read again after the drop that deletes the object.
    // With three references, two go here and the third below; an object with a count of zero is
    // left alone.
    while (object->getRefCount() > 1)
        cal3d::explicitDecRef(object);
    if (object->getRefCount() == 1)
        cal3d::explicitDecRef(object);
}

// A void pointer has to be cast back to the exact class it was stored from before it becomes a
// base pointer, since the base part may sit at another address. The type passed in must therefore
// match the object.
cal3d::RefCounted* AsRefCounted(void* object, CALRESOURCETYPE type)
{
    switch (type)
    {
    case CALRESOURCE_ANIMATION:
        return static_cast<::CalCoreAnimation*>(object);
    case CALRESOURCE_MESH:
        return static_cast<::CalCoreMesh*>(object);
    case CALRESOURCE_SKELETON:
        return static_cast<::CalCoreSkeleton*>(object);
    }
    return nullptr;
}

// A file opened whole through a file loader; empty when it is missing.
struct WHOLEFILE
{
    // Any failure leaves m_bytes null, which is the one thing callers test. An empty file counts
    // as a failure too.
    explicit WHOLEFILE(const char* path)
    {
        if (!path || !*path || !g_fileSystem || !g_fileSystem->Exists(path))
            return;
        m_loader = FILELOADERCreator();
        if (!m_loader || !m_loader->Open(path, false))
            return;
        m_size = m_loader->GetFileSize();
        m_bytes = m_size > 0 ? m_loader->GetFileInBuffer() : nullptr;
    }
    // The bytes come from the loader, so they are to be used only while this object lives. Copying
    // is deleted because two copies would delete the same loader.
    ~WHOLEFILE() { delete m_loader; }
    WHOLEFILE(const WHOLEFILE&) = delete;
    WHOLEFILE& operator=(const WHOLEFILE&) = delete;

    FILELOADER* m_loader = nullptr;
    const char* m_bytes = nullptr;
    uint32_t m_size = 0;
};

// directory + file with its "name/.." pairs folded; false when the path would leave the content root.
bool JoinContentPath(const char* directory, const char* file, FIXEDSTRING<512, char>& path)
{
    // No separator is put between the two parts, so the directory has to end with its own slash.
    // "models/hero/" and "../shared/run.caf" join to a path that folds to "models/shared/run.caf".
    std::string joined = std::string(directory ? directory : "") + (file ? file : "");
    // The buffer holds 512 characters with the terminator, so 511 is the longest path accepted. On
    // this return the output path is left as it was.
    if (joined.size() >= 512)
        return false;
    path = joined.c_str();
    return FILESYSTEM::RemoveRelativePaths(&path);
}
} // namespace

CALRESOURCESPOOL::CALRESOURCESPOOL()
{
    OSInitMutex(&m_lock);
}

CALRESOURCESPOOL::~CALRESOURCESPOOL()
{
    // Entries still here mean that some model was not released. Their objects are deleted whatever
    // their count, so pointers to them held elsewhere dangle afterwards; models have to be
    // released before the pool is destroyed.
    Lock();
    if (!m_entries.empty())
    {
        LOG::e("%s> Calling resources pool destructor but there's still %d resources in the pool",
               "CALRESOURCESPOOL::~CALRESOURCESPOOL", static_cast<int>(m_entries.size()));
        for (const CALRESOURCE& entry : m_entries)
        {
            LOG::e("   -> Deleting resource %s", entry.m_name.c_str());
            DeleteResource(entry);
        }
        m_entries.clear();
    }
    Unlock();
}

// A second call keeps the existing pool. After Destroy, which clears the pointer, a new one can be
// made.
void CALRESOURCESPOOL::Create()
{
    if (!CalResourcesPool)
        CalResourcesPool = new CALRESOURCESPOOL();
}

void CALRESOURCESPOOL::Destroy()
{
    delete CalResourcesPool;
    CalResourcesPool = nullptr;
}

// Returns an index that holds only until the entries change, so callers keep the lock from here to
// their last use of it. An empty path never matches, which keeps skeletons added under an empty
// name from being found.
int CALRESOURCESPOOL::Find(const char* path, CALRESOURCETYPE type) const
{
    if (!g_calUseResourcesPool || !path || !*path)
        return -1;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        // The first entry with this name decides: if its type differs, the search ends as a miss.
        if (m_entries[i].m_name == path)
            return m_entries[i].m_type == type ? static_cast<int>(i) : -1;
    }
    return -1;
}

::CalCoreSkeleton* CALRESOURCESPOOL::AcquireSkeleton(const char* path)
{
    Lock();
    ::CalCoreSkeleton* skeleton = nullptr;
    int found = Find(path, CALRESOURCE_SKELETON);
    if (found >= 0)
    {
        skeleton = static_cast<::CalCoreSkeleton*>(m_entries[static_cast<std::size_t>(found)].m_resource);
        // Each acquire of a pooled object adds one reference, which CheckRemove takes back when
        // the core model is released.
        cal3d::explicitIncRef(skeleton);
    }
    else
    {
        WHOLEFILE file(path);
        if (file.m_bytes)
            skeleton = KorvanCal::CalLoader::loadCoreSkeleton(file.m_bytes, file.m_size);
        // Only a successful load is recorded, so a missing file is tried again at the next
        // acquire. A null path cannot get here, since it yields no bytes.
        if (skeleton)
            m_entries.push_back(CALRESOURCE{path, skeleton, CALRESOURCE_SKELETON});
    }
    Unlock();
    return skeleton;
}

::CalCoreAnimation* CALRESOURCESPOOL::AcquireAnimation(const char* path, ::CalCoreSkeleton* skeleton)
{
    Lock();
    ::CalCoreAnimation* animation = nullptr;
    int found = Find(path, CALRESOURCE_ANIMATION);
    if (found >= 0)
    {
        animation = static_cast<::CalCoreAnimation*>(m_entries[static_cast<std::size_t>(found)].m_resource);
        cal3d::explicitIncRef(animation);
    }
    else
    {
        // The skeleton is passed to the loader only on this path; a pooled animation is returned
        // as it was first loaded, whatever skeleton the caller gives.
        WHOLEFILE file(path);
        if (file.m_bytes)
            animation = KorvanCal::CalLoader::loadCoreAnimation(file.m_bytes, file.m_size, skeleton);
        if (animation)
            m_entries.push_back(CALRESOURCE{path, animation, CALRESOURCE_ANIMATION});
    }
    Unlock();
    return animation;
}

void CALRESOURCESPOOL::AddSkeleton(::CalCoreSkeleton* skeleton, const char* name)
{
    if (!skeleton)
        return;
    Lock();
    // Stands for the reference an acquire would have taken. The core model adds its own, which
    // makes the two that CheckRemove expects.
    cal3d::explicitIncRef(skeleton);
    m_entries.push_back(CALRESOURCE{name ? name : "", skeleton, CALRESOURCE_SKELETON});
    Unlock();
}

// Gives back the reference taken by an acquire or by AddSkeleton, and forgets the entry once only
// a core model's reference is left. An object used by two models counts four: the first release
// takes it to three here and two after the unload, the second to one here, where the entry goes.
// The caller holds the lock and must drop the model's own reference afterwards.
void CALRESOURCESPOOL::CheckRemove(void* object, CALRESOURCETYPE type)
{
    cal3d::RefCounted* counted = AsRefCounted(object, type);
    if (!counted)
        return;
    // The binding's reference and the model's: dropping the last one here would free an object the core
    // model still points at, so an object with one reference keeps it.
    if (counted->getRefCount() <= 1)
    {
        LOG::e("%s> CAL UNLOAD ERROR (must be at least one reference for POOL and one for an active model)",
               "CALRESOURCESPOOL::CheckRemove");
        return;
    }
    cal3d::explicitDecRef(counted);
    if (counted->getRefCount() > 1)
        return;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        if (m_entries[i].m_resource == object)
        {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    LOG::e("%s> CAL UNLOAD ERROR (cannot find referenced resource)", "CALRESOURCESPOOL::CheckRemove");
}

::CalCoreModel* CALRESOURCESPOOL::NewCoreModel(const char* name)
{
    Lock();
    // A failed allocation gives a null model, which callers check for.
    void* block = CoreModelPool::malloc();
    ::CalCoreModel* model = block ? new (block)::CalCoreModel(name ? name : "") : nullptr;
    Unlock();
    return model;
}

void CALRESOURCESPOOL::ReleaseCoreModel(::CalCoreModel* coreModel)
{
    if (!coreModel)
        return;
    Lock();
    for (int id = 0; id < coreModel->getCoreMeshCount(); ++id)
    {
        ::CalCoreMesh* mesh = coreModel->getCoreMesh(id);
        if (!mesh)
            continue;
        // Has to come before the unload: the unload drops the core model's reference, and the
        // count is judged with that reference still in place.
        CheckRemove(mesh, CALRESOURCE_MESH);
        coreModel->unloadCoreMesh(id);
    }
    for (int id = 0; id < coreModel->getCoreAnimationCount(); ++id)
    {
        ::CalCoreAnimation* animation = coreModel->getCoreAnimation(id);
        if (!animation)
            continue;
        CheckRemove(animation, CALRESOURCE_ANIMATION);
        // The core model's reference is the last: the library's destructor would leave the tracks behind.
        if (animation->getRefCount() == 1)
            KorvanCal::CalCoreAnimation::DestroyContents(animation);
        coreModel->unloadCoreAnimation(id);
    }
    // Nothing unloads the skeleton explicitly, because the core model's destructor drops that
    // reference. The pool's share therefore has to be returned before the destructor runs.
    if (::CalCoreSkeleton* skeleton = coreModel->getCoreSkeleton())
        CheckRemove(skeleton, CALRESOURCE_SKELETON);
    coreModel->~CalCoreModel();
    CoreModelPool::free(coreModel);
    Unlock();
}

int CALRESOURCESPOOL::GetEntryCount()
{
    Lock();
    int count = static_cast<int>(m_entries.size());
    Unlock();
    return count;
}

// Returns a copy, so the caller holds nothing inside the vector after the unlock. An index out of
// range gives a default entry. No reference is added for the copied object pointer, so it does not
// keep the object alive.
CALRESOURCE CALRESOURCESPOOL::GetEntry(int index)
{
    Lock();
    CALRESOURCE entry;
    if (index >= 0 && index < static_cast<int>(m_entries.size()))
        entry = m_entries[static_cast<std::size_t>(index)];
    Unlock();
    return entry;
}

// Gives 0 for a path that has no entry. A null path is treated as the empty name and so reports
// the first unnamed skeleton.
int CALRESOURCESPOOL::GetRefCount(const char* path)
{
    Lock();
    int count = 0;
    for (const CALRESOURCE& entry : m_entries)
    {
        if (entry.m_name == (path ? path : ""))
        {
            cal3d::RefCounted* counted = AsRefCounted(entry.m_resource, entry.m_type);
            count = counted ? counted->getRefCount() : 0;
            break;
        }
    }
    Unlock();
    return count;
}

// Swaps the last extension for the list's own, so "models/hero.cfg" becomes "models/hero.mat.txt".
// A path without a dot just gets the suffix added.
std::string MaterialListPath(const char* configPath)
{
    std::string path = configPath ? configPath : "";
    std::size_t dot = path.rfind('.');
    if (dot != std::string::npos)
        path.resize(dot);
    return path + ".mat.txt";
}

// Gives back one shader reference per slot. The map is emptied even without a shader manager, so a
// second call does not release anything twice.
void ReleaseMaterials(std::map<int, SHADERINFO>& materials)
{
    for (auto& material : materials)
    {
        if (g_SHADERManager && material.second.m_shader != SAFEID::NOTVALID)
            g_SHADERManager->ReleaseShader(material.second.m_shader);
    }
    materials.clear();
}

namespace
{
SHADERINFO ShaderInfoOf(SHADERMASTER* shader)
{
    SHADERINFO info;
    if (shader)
        info.m_shader = shader->GetIndexId();
    return info;
}
} // namespace

bool LoadMaterialList(const char* configPath, std::map<int, SHADERINFO>& materials)
{
    // The old list goes first, so whatever the result, no slot from an earlier load remains.
    ReleaseMaterials(materials);
    std::string path = MaterialListPath(configPath);
    if (!g_SHADERManager)
        return false;
    if (!g_fileSystem || !g_fileSystem->Exists(path.c_str()))
    {
        LOG::e("Could not load shader file for cal model:%s", path.c_str());
        // A missing list is not an error: the model gets the default shader in slot 0 and loading
        // goes on. Only a missing shader manager or a material that cannot be made returns false.
        materials[0] = ShaderInfoOf(g_SHADERManager->AcquireShader("default"));
        return true;
    }
    FILELOADER* loader = FILELOADERCreator();
    if (!loader || !loader->Open(path.c_str(), false))
    {
        delete loader;
        LOG::e("Could not load shader file for cal model:%s", path.c_str());
        materials[0] = ShaderInfoOf(g_SHADERManager->AcquireShader("default"));
        return true;
    }
    char line[256];
    // The slot number is the zero-based line number, so the order of lines in the file decides
    // which material gets which index.
    for (int index = 0; loader->ReadLine(line, sizeof(line)); ++index)
    {
        if (std::strcmp(line, "endmats") == 0)
            break;
        SHADERMASTER* shader = g_SHADERManager->AcquireShader(line);
        if (!shader)
        {
            LOG::e("Material not found, (%s) creating material.", line);
            if (auto* made = dynamic_cast<SHADERMASTER*>(g_SHADERManager->AddMaster(line)))
            {
                made->SetType(ST_MULTILAYER);
                made->SetCulling(SC_COUNTERCLOCK);
                made->SetLighting(true);
            }
            // Acquired again by name after creation, so that the slot holds an acquired shader
            // like the others and ReleaseMaterials can treat them alike.
            shader = g_SHADERManager->AcquireShader(line);
        }
        if (!shader)
        {
            LOG::e("Could not create %s!", line);
            delete loader;
            // Slots filled by earlier lines are given back, so a failed load leaves an empty map
            // and no held shaders.
            ReleaseMaterials(materials);
            return false;
        }
        materials[index] = ShaderInfoOf(shader);
    }
    delete loader;
    return true;
}

// Refuses to start over a core model that is still held; Destroy has to come first.
bool CALMODELDATA::Begin(const char* name)
{
    if (m_coreModel || !CalResourcesPool)
        return false;
    m_name = name ? name : "";
    m_coreModel = CalResourcesPool->NewCoreModel(m_name.c_str());
    return m_coreModel != nullptr;
}

bool CALMODELDATA::ReadLine(const char* key, const char* value, const char* directory, const char* fileName,
                            int* id, int* flag)
{
    if (!key)
        return false;
    bool skeleton = std::strcmp(key, "skeleton") == 0;
    bool animation = std::strcmp(key, "animation") == 0;
    bool mesh = std::strcmp(key, "mesh") == 0;
    // Other keys are not errors here, so a caller may pass every line of the configuration
    // through. False is kept for a line of this model that failed.
    if (!skeleton && !animation && !mesh)
        return true;
    // The model's own lines need a value and a core model to go into (Begin).
    if (!value || !m_coreModel)
        return false;
    if (skeleton)
        return ReadSkeleton(value, directory, fileName);
    if (animation)
        return ReadAnimation(value, directory, fileName, id, flag);
    return ReadMesh(value, directory);
}

bool CALMODELDATA::ReadSkeleton(const char* value, const char* directory, const char* fileName)
{
    if (m_coreModel->getCoreSkeleton())
    {
        LOG::e(
            "%s> Skeleton already loaded for %s. Only one skeleton definition is valid. Check include files",
            "CALMODELDATA::ReadLine", fileName ? fileName : "");
        // The first skeleton stays and the line counts as handled, so a repeat from an included
        // file does not stop the load.
        return true;
    }
    FIXEDSTRING<512, char> path;
    ::CalCoreSkeleton* skeleton =
        JoinContentPath(directory, value, path) ? CalResourcesPool->AcquireSkeleton(path.S()) : nullptr;
    if (!skeleton)
    {
        LOG::e("%s> Could not load skeleton:%s", "CALMODELDATA::ReadLine", path.S());
        return false;
    }
    CalResourcesPool->Lock();
    m_coreModel->setCoreSkeleton(skeleton);
    CalResourcesPool->Unlock();
    return true;
}

bool CALMODELDATA::ReadAnimation(const char* value, const char* directory, const char* fileName, int* id,
                                 int* flag)
{
    char name[256] = "";
    char file[256] = "";
    int lineFlag = 0;
    // The value is "name:file:flag". "run:hero_run.caf:1" gives the name "run", the file
    // "hero_run.caf" and the flag 1; without the third part the flag stays 0. The widths of 255
    // leave room for the terminator.
    if (std::sscanf(value, "%255[^:]:%255[^:]:%d", name, file, &lineFlag) == 0)
        std::sscanf(value, "%255[^:]:%255s", name, file);
    FIXEDSTRING<512, char> path;
    ::CalCoreAnimation* animation = nullptr;
    // The loader gets the skeleton read so far, so the skeleton line has to come before the
    // animation lines; otherwise it gets null.
    if (*name && *file && JoinContentPath(directory, file, path))
        animation = CalResourcesPool->AcquireAnimation(path.S(), m_coreModel->getCoreSkeleton());
    int coreId = -1;
    if (animation)
    {
        CalResourcesPool->Lock();
        coreId = m_coreModel->addCoreAnimation(animation);
        if (coreId >= 0)
            m_coreModel->addAnimationName(path.S(), coreId);
        CalResourcesPool->Unlock();
        if (coreId < 0)
            KorvanCal::CalCoreAnimation::Release(animation);
    }
    if (coreId < 0)
    {
        LOG::e("%s> Error adding core animation:%s", fileName ? fileName : "", path.S());
        return false;
    }
    // A name or path declared twice leads to the later id, while the id map keeps a name for both.
    // Paths are stored in folded form, so lookups by path need that form as well.
    m_idsByName[name] = coreId;
    m_namesById[coreId] = name;
    m_idsByPath[path.S()] = coreId;
    if (id)
        *id = coreId;
    if (flag)
        *flag = lineFlag;
    return true;
}

bool CALMODELDATA::ReadMesh(const char* value, const char* directory)
{
    if (m_mesh.IsLoaded())
    {
        LOG::e("Already loaded mesh for %s. Only one mesh definition is valid. Check include files.",
               m_name.c_str());
        return true;
    }
    FIXEDSTRING<512, char> path;
    // The mesh is read from a sibling file whose name has a "w" added, so "hero.cmf" in the
    // configuration loads "hero.cmfw".
    std::string file = std::string(value) + "w";
    if (!JoinContentPath(directory, file.c_str(), path) || !WIILoadMesh(path.S(), m_mesh))
    {
        LOG::e("Could not load the wii mesh %s", path.S());
        return false;
    }
    return true;
}

namespace
{
struct TIMELINEKEYROW
{
    const char* m_key;
    const char* m_label; // the key's name in the message for an undeclared animation
    int m_kind;
    bool m_timed;  // "%s %f %[^\n]"
    bool m_frames; // the time is a frame number
};

// Older and newer spellings share a kind, and the three timed keys all use kind 0: OnFrame differs
// only in having its number turned into a time.
const TIMELINEKEYROW TIMELINE_KEYS[] = {
    {"run", "RUN or OnTime", 0, true, false},        {"OnTime", "RUN or OnTime", 0, true, false},
    {"OnFrame", "OnFrame", 0, true, true},           {"OnEnd", "OnEnd", 2, false, false},
    {"endrun", "ENDRUN or OnExit", 3, false, false}, {"OnExit", "ENDRUN or OnExit", 3, false, false},
    {"OnAbort", "OnAbort", 4, false, false},         {"OnStop", "OnStop", 5, false, false},
    {"OnLoop", "OnLoop", 6, false, false},           {"OnFirstLoop", "OnFirstLoop", 7, false, false},
    {"OnStart", "OnStart", 8, false, false},
};
} // namespace

// The return value tells whether the key is a timeline key at all; result tells whether the line
// could be used. An undeclared animation thus returns true with result false. For a key that is
// not in the table, result is not written.
bool CALMODELDATA::ReadTimelineKey(const char* key, const char* value, const char* fileName,
                                   CALTIMELINEKEY& timelineKey, bool* result)
{
    const TIMELINEKEYROW* row = nullptr;
    for (const TIMELINEKEYROW& candidate : TIMELINE_KEYS)
    {
        if (key && std::strcmp(key, candidate.m_key) == 0)
            row = &candidate;
    }
    if (!row)
        return false;
    *result = false;
    char name[256] = "";
    char script[1024] = "";
    float time = 0.0f;
    // "walk 0.5 step left" on a timed key gives the name "walk", the time 0.5 and the script "step
    // left". Reading stops at the first part that does not fit, and what follows keeps its zero or
    // empty default.
    int read = row->m_timed ? std::sscanf(value ? value : "", "%255s %f %1023[^\n]", name, &time, script)
                            : std::sscanf(value ? value : "", "%255s %1023[^\n]", name, script);
    // Names are resolved at once, so the animation line has to be read before any key that refers
    // to it.
    auto found = m_idsByName.find(name);
    if (read < 1 || found == m_idsByName.end())
    {
        LOG::e("%s> Cannot set %s key because animation doesn't exist (yet): %s - %s",
               fileName ? fileName : "", row->m_label, name, value ? value : "");
        return true;
    }
    timelineKey.m_kind = row->m_kind;
    timelineKey.m_animationId = found->second;
    timelineKey.m_time = row->m_frames ? FrameTime(found->second, time) : (row->m_timed ? time : 0.0f);
    timelineKey.m_script = script;
    *result = true;
    return true;
}

float CALMODELDATA::FrameTime(int id, float frame) const
{
    if (!m_coreModel)
        return 0.0f;
    ::CalCoreAnimation* animation = m_coreModel->getCoreAnimation(id);
    ::CalCoreSkeleton* skeleton = m_coreModel->getCoreSkeleton();
    if (!animation || !skeleton || skeleton->getVectorRootCoreBoneId().empty())
        return 0.0f;
    // Held in shared mode so that the keyframe count and the duration are read under the same
    // lock.
    std::shared_lock<std::shared_mutex> hold(KorvanCal::CalCoreAnimation::KeyframeLock());
    ::CalCoreTrack* track = animation->getCoreTrack(skeleton->getVectorRootCoreBoneId()[0]);
    int keyframes = track ? track->getCoreKeyframeCount() : 0;
    return keyframes > 0 ? animation->getDuration() / static_cast<float>(keyframes) * frame : 0.0f;
}

bool CALMODELDATA::SetBones(const _SKELETON& skeleton, const std::map<int, int>& coreIds,
                            const std::vector<int>& order, const std::vector<std::string>& names)
{
    // Runs before the checks, so a rejected call also leaves the object empty.
    Destroy();
    const int count = skeleton.m_boneCount;
    if (!CalResourcesPool || count < 0 || (count > 0 && !skeleton.m_bones) ||
        order.size() < static_cast<std::size_t>(count) || names.size() < static_cast<std::size_t>(count))
        return false;
    // Every parent's core id must name a bone made before its child.
    for (int i = 0; i < count; ++i)
    {
        // The i-th bone made is record order[i], and it receives core id i. coreIds must be the
        // reverse of that: with order {2, 0, 1} it maps 2 to 0, 0 to 1 and 1 to 2. Record 0 with
        // parent 2 then passes, since 0 is below 1.
        int index = order[static_cast<std::size_t>(i)];
        if (index < 0 || index >= count || names[static_cast<std::size_t>(index)].size() > 30)
            return false;
        int parent = skeleton.m_bones[index].m_parent;
        auto found = coreIds.find(parent);
        if (parent != -1 && (found == coreIds.end() || found->second < 0 || found->second >= i))
            return false;
    }
    // AddSkeleton and NewCoreModel take this lock again further down, so it has to be one that a
    // thread can take while already holding it.
    CalResourcesPool->Lock();
    ::CalCoreSkeleton* core = new ::CalCoreSkeleton();
    // A turn of 90 degrees about the x axis. It is applied to root bones only; the others are
    // relative to their parent and inherit it.
    const CalQuaternion quarterTurn(0.707107f, 0.0f, 0.0f, 0.707107f);
    for (int i = 0; i < count; ++i)
    {
        int index = order[static_cast<std::size_t>(i)];
        const CALSKELETONBONE& record = skeleton.m_bones[index];
        ::CalCoreBone* bone = new ::CalCoreBone(names[static_cast<std::size_t>(index)]);
        CalVector translation(record.m_localTranslation[0], record.m_localTranslation[1],
                              record.m_localTranslation[2]);
        CalQuaternion rotation(record.m_localRotation[0], record.m_localRotation[1],
                               record.m_localRotation[2], record.m_localRotation[3]);
        int parent = -1;
        if (record.m_parent == -1)
        {
            translation *= quarterTurn;
            rotation *= quarterTurn;
        }
        else
            parent = coreIds.find(record.m_parent)->second;
        bone->setParentId(parent);
        bone->setTranslation(translation);
        bone->setRotation(rotation);
        // Bone space: the inverse of the bind transform.
        CalQuaternion inverse(record.m_bindRotation[0], record.m_bindRotation[1], record.m_bindRotation[2],
                              record.m_bindRotation[3]);
        inverse.invert();
        // Undoing a rotation followed by a move means negating the move and turning it by the
        // inverse rotation. A bone bound at (0, 2, 0) with no rotation gets (0, -2, 0).
        CalVector bindTranslation(-record.m_bindTranslation[0], -record.m_bindTranslation[1],
                                  -record.m_bindTranslation[2]);
        bindTranslation *= inverse;
        bone->setTranslationBoneSpace(bindTranslation);
        bone->setRotationBoneSpace(inverse);
        bone->setCoreSkeleton(core);
        int id = core->addCoreBone(bone);
        // The parent already exists at this point, because the first loop rejected any parent id
        // that is not below the child's.
        if (parent >= 0)
            core->getCoreBone(parent)->addChildId(id);
    }
    // Registers the pool's reference before the core model takes its own; ReleaseCoreModel later
    // looks for this entry. The empty name keeps it out of path lookups.
    CalResourcesPool->AddSkeleton(core, "");
    m_name = "avatar";
    m_coreModel = CalResourcesPool->NewCoreModel("avatar");
    if (m_coreModel)
        m_coreModel->setCoreSkeleton(core);
    CalResourcesPool->Unlock();
    return m_coreModel != nullptr;
}

bool CALMODELDATA::Finish(const char* configPath)
{
    KorvanCal::ReleaseUnusedPoolMemory();
    if (!LoadMaterialList(configPath, m_materials))
    {
        // A failed material list undoes the whole model, so the caller is left with empty data
        // instead of a model without materials.
        Destroy();
        return false;
    }
    return true;
}

// Works on empty data as well, which SetBones relies on. Afterwards the ids handed out earlier
// mean nothing, and Begin can be called again.
void CALMODELDATA::Destroy()
{
    if (m_coreModel && CalResourcesPool)
        CalResourcesPool->ReleaseCoreModel(m_coreModel);
    m_coreModel = nullptr;
    DestroyConsoleMesh(m_mesh);
    ReleaseMaterials(m_materials);
    m_idsByName.clear();
    m_namesById.clear();
    m_idsByPath.clear();
}

int CALMODELDATA::GetAnimationId(const char* name) const
{
    if (!m_coreModel)
    {
        LOG::e("BONEDMODELCALMASTER::GetAnimId - No m_calCoreModel");
        return -1;
    }
    auto found = m_idsByName.find(name ? name : "");
    return found == m_idsByName.end() ? -1 : found->second;
}

// Takes the folded content path that ReadAnimation stored, not the name from the configuration.
int CALMODELDATA::_GetAnimationId(const char* path) const
{
    auto found = m_idsByPath.find(path ? path : "");
    return found == m_idsByPath.end() ? -1 : found->second;
}

// The pointer leads into the id map's own string, so it is valid only until Destroy clears the
// map.
const char* CALMODELDATA::GetAnimName(int id) const
{
    if (!m_coreModel)
    {
        LOG::e("BONEDMODELCALMASTER::GetAnimName - No m_calCoreModel");
        return nullptr;
    }
    auto found = m_namesById.find(id);
    return found == m_namesById.end() ? nullptr : found->second.c_str();
}

int CALMODELDATA::GetAnimsCount() const
{
    if (!m_coreModel)
    {
        LOG::e("BONEDMODELCALMASTER::GetAnimsCount - No m_calCoreModel");
        return 0;
    }
    return m_coreModel->getCoreAnimationCount();
}

::CalCoreModel* CalLoadAnimation(::CalCoreModel* coreModel, const char* path, const int* parents,
                                 int boneCount)
{
    if (!CalResourcesPool)
        return coreModel;
    if (!coreModel)
    {
        // With no core model given, one is made to load animations into, and the caller has to
        // keep the returned pointer. Parents and bone count matter only in this case.
        coreModel = CalResourcesPool->NewCoreModel("precache");
        if (!coreModel)
            return nullptr;
        if (boneCount >= 1)
        {
            CalResourcesPool->Lock();
            ::CalCoreSkeleton* skeleton = new ::CalCoreSkeleton();
            for (int i = 0; i < boneCount; ++i)
            {
                ::CalCoreBone* bone = new ::CalCoreBone("");
                // Bones are added in array order, so parents[i] is itself an index into the same
                // array, and the array needs boneCount entries. A null array makes every bone a
                // root.
                bone->setParentId(parents ? parents[i] : -1);
                bone->setCoreSkeleton(skeleton);
                skeleton->addCoreBone(bone);
            }
            CalResourcesPool->AddSkeleton(skeleton, "");
            coreModel->setCoreSkeleton(skeleton);
            CalResourcesPool->Unlock();
        }
    }
    if (path && *path)
    {
        ::CalCoreAnimation* animation =
            CalResourcesPool->AcquireAnimation(path, coreModel->getCoreSkeleton());
        if (animation)
        {
            CalResourcesPool->Lock();
            int id = coreModel->addCoreAnimation(animation);
            if (id >= 0)
                coreModel->addAnimationName(path, id);
            CalResourcesPool->Unlock();
        }
    }
    // The model comes back even when the animation could not be loaded, so a non-null result does
    // not prove that the animation is there.
    return coreModel;
}

// Releases the whole core model, not just its animations; the caller's pointer is dead afterwards.
void CalUnloadAnimations(::CalCoreModel* coreModel)
{
    if (coreModel && CalResourcesPool)
        CalResourcesPool->ReleaseCoreModel(coreModel);
}
