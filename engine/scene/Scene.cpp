// The scene's actor-type table, registry, deletions, active layer, partition calls, map loading and
// whole-scene commands.
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/PluginFuncList.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "physics/Physic.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/PVSOctree.h"
#include "scene/PVSQuadtree.h"
#include "scene/ScenePVS.h"

// Keeps the life of an actor in one place, from its type's factory through the registry, the
// active layer and the partition to its deletion. RegisterActorType fills the global tables that
// CreateActor reads, so Init has to run the registration hooks before an actor can be created.
// Handles are the common currency: the flag bytes are indexed by a handle's slot, and the deletion
// queue and the walks that may destroy actors store handles and look them up again. Deletion takes
// the actor out of the partition before the registry lets go of it. Whole-scene commands and map
// messages walk the registry directly.
SCENE* g_scene = nullptr;

// A null entry marks a type that is known by name and number but cannot be created: CreateActor
// returns null for it.
ACTORFACTORY g_actorCreator[SCENE_MAX_ACTOR_TYPES] = {};
int g_actorFlags[SCENE_MAX_ACTOR_TYPES] = {};
int g_actorTypeToCmdType[SCENE_MAX_ACTOR_TYPES] = {};
// Zero is a valid actor type, so the static zero fill would map unknown command types to the first
// row; ACTORTYPETABLE overwrites it with -1.
int g_cmdTypeToActorType[CMD_MAX_RUNNER_TYPES];
char ACTORTYPESTRINGS[SCENE_MAX_ACTOR_TYPES][SCENE_ACTOR_TYPE_NAME_LENGTH] = {};
int g_sceneMaxActorTypes = 0;
// These numbers stay -1 until LoadActorsInformation runs, and CreateActor turns -1 into null.
int ACTORTYPE_ACTORId = -1;
int ACTORTYPE_CAMERAId = -1;
int ACTORTYPE_SPAWNERId = -1;
int ACTORTYPE_TRIGGERId = -1;
int ACTORTYPE_PHYSICWORLDId = -1;
int ACTORTYPE_PHYSICFIELDId = -1;
int ACTORTYPE_GRAPHACTORId = -1;

// PVSCreate uses the index of the matching name directly as the PARTITIONTYPE value, so the order
// here must follow that enum: "Quadtree" at index 2 is PARTITION_QUADTREE.
const char PartitionTypeSTRINGS[4][30] = {"None", "Octree", "Quadtree", "OneNode"};

namespace
{
// Exists for its constructor, which runs during static initialization. Types must be registered
// after that, or their entries in g_cmdTypeToActorType would be reset to -1.
struct ACTORTYPETABLE
{
    ACTORTYPETABLE() { std::fill(std::begin(g_cmdTypeToActorType), std::end(g_cmdTypeToActorType), -1); }
};
ACTORTYPETABLE s_actorTypeTableInit;

// Reads g_scene at each call, so the command manager gets the current scene, or null when there is
// none.
CMDBASE* SceneRoot()
{
    return g_scene;
}

CMDBASE* ActorFromHandle(SAFEID id)
{
    return g_scene ? g_scene->ActorGet(id) : nullptr;
}

// An entity file's actor: of the actor type mapped from its command type, named.
CMDBASE* ActorOfCmdType(int type, const char* name)
{
    // The range check protects the table lookup. A command type without an actor type yields -1
    // there, which CreateActor rejects, so both cases end in null.
    if (!g_scene || type < 0 || type >= CMD_MAX_RUNNER_TYPES)
        return nullptr;
    ACTOR* actor = g_scene->CreateActor(g_cmdTypeToActorType[type]);
    if (actor)
        actor->SetName(CONSTANTSTRING<char>(name));
    return actor;
}

ACTOR* CreatePlainActor()
{
    return new ACTOR();
}

ACTOR* CreateCameraActor()
{
    return CAMERACreator();
}

// The hook list is global and outlives a scene; this flag keeps a second SCENE from appending
// LoadActorsInformation again.
bool s_registrationHooked = false;

// Static storage, because ProvideSceneCmdTypes and WithdrawSceneCmdTypes hand over the same
// address and count.
const CMDTYPEROW s_sceneTypes[] = {
    KORVAN_CMD_ROW(SCENE, CMDBASE),
    KORVAN_CMD_ROW(CAMERA, ACTOR),
    KORVAN_CMD_ROW(LIGHTMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(LIGHTRESOURCE, RESOURCE),
};
constexpr int SCENE_TYPE_COUNT = sizeof(s_sceneTypes) / sizeof(s_sceneTypes[0]);
} // namespace

void ProvideSceneCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_sceneTypes, SCENE_TYPE_COUNT);
}

void WithdrawSceneCmdTypes()
{
    CMDMGR::WithdrawEngineCmdTypes(s_sceneTypes, SCENE_TYPE_COUNT);
}

KORVAN_CMD_DEFINE(SCENE, CMDBASE)

CMDINFO SCENE::_CMD_SCENE[] = {
    CmdRow("CreatePVS", 2, 2, &SCENE::CreatePVS),
    CmdRow("MoveAllActors", 1, 1, &SCENE::MoveAllActors),
    CmdRow("RotateAllActors", 1, 1, &SCENE::RotateAllActors),
    KORVAN_CMD_END_ROW,
};
ATTINFO SCENE::_ATT_SCENE[] = {
    AttRow<ATTTYPE_BOOL>("AutoActivateActors", &SCENE::GetAutoActivateActors, &SCENE::SetAutoActivateActors),
    KORVAN_ATT_END_ROW,
};

// Connects the command manager to the scene through callbacks that go by g_scene, not by this
// object, so they find actors only once g_scene is set. The type hook is only queued here; Init
// runs it.
SCENE::SCENE()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_scene, SceneRoot);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_ACTOR, ActorFromHandle);
    CMDMGR::SetActorFactory(ActorOfCmdType);
    CMDMGR::InitRootNamespaceObject(this, "scene");
    if (!s_registrationHooked)
    {
        g_FUNCLIST_SceneLoadActorsInformation.PushBack(LoadActorsInformation);
        s_registrationHooked = true;
    }
}

// The order matters: actors go first, while the partition they must leave still exists and g_scene
// can still resolve their handles. The callbacks are withdrawn last.
SCENE::~SCENE()
{
    LOG::l("SCENE::~SCENE> Destroying actors");
    DeleteAllActors();
    DestroyPVS();
    if (g_scene == this)
        g_scene = nullptr;
    CMDMGR::SetEngineRootGetter(ENGINEROOT_scene, nullptr);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_ACTOR, nullptr);
    CMDMGR::SetActorFactory(nullptr);
}

CMDBASE* SCENE::GetCmdParent()
{
    return g_scriptingRootObject;
}

// Makes an actor's registry name usable as an object name within the scene's context.
CMDBASE* SCENE::FindObjectInMyContext(const char* name)
{
    return ActorGet(name);
}

// Copies the auto-activation setting alone; actors, layers and partition stay as they are. The
// type check must come before the cast, and a null or different source gives false.
bool SCENE::DoCloneAttributes(CMDBASE* source)
{
    if (!source || source->GetCmdType() != CMDTYPE_SCENEId)
        return false;
    SetAutoActivateActors(static_cast<SCENE*>(source)->GetAutoActivateActors());
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Actor types

int SCENE::RegisterActorType(const char* name, int cmdType, ACTORFACTORY factory)
{
    // A null name is handled as an empty one.
    const char* typeName = name ? name : "";
    int type = 0;
    // Looks for the name ignoring case, over the 29 characters a row can store. The loop ends at
    // the matching row or at the first free one: with 7 types registered, a new name gets type 7.
    while (type < g_sceneMaxActorTypes &&
           strnicmp(ACTORTYPESTRINGS[type], typeName, SCENE_ACTOR_TYPE_NAME_LENGTH - 1) != 0)
        ++type;
    // Reached only by a new name when all 128 rows are taken; a known name stops the search
    // earlier and can still be updated.
    if (type >= SCENE_MAX_ACTOR_TYPES)
    {
        LOG::e(
            "ERROR!! SCENE::LoadActorsInformation>FATAL ERROR, max number of supported actor types exceeded");
        return -1;
    }
    // Re-registering a name overwrites its row but keeps its number, so a later hook can supply a
    // factory while stored values such as ACTORTYPE_SPAWNERId stay valid.
    g_actorCreator[type] = factory;
    g_actorFlags[type] = 1;
    g_actorTypeToCmdType[type] = cmdType;
    if (cmdType >= 0 && cmdType < CMD_MAX_RUNNER_TYPES)
        g_cmdTypeToActorType[cmdType] = type;
    std::snprintf(ACTORTYPESTRINGS[type], SCENE_ACTOR_TYPE_NAME_LENGTH, "%s", typeName);
    // The count grows only for a new row, which keeps the used rows contiguous from 0.
    if (type == g_sceneMaxActorTypes)
        ++g_sceneMaxActorTypes;
    if (g_sceneMaxActorTypes >= SCENE_MAX_ACTOR_TYPES)
        LOG::e(
            "ERROR!! SCENE::LoadActorsInformation>FATAL ERROR, max number of supported actor types exceeded");
    return type;
}

// On an empty table the calls yield types 0 to 6 in this order; names registered earlier would
// shift them, so code should use the ACTORTYPE variables and not literal numbers.
void SCENE::LoadActorsInformation()
{
    // The spawner, trigger, physics and graph actors have no class here: their types are known by name, and
    // the physics subsystem's hook that runs after this one gives them their creators.
    ACTORTYPE_ACTORId = RegisterActorType("ACTOR", CMDTYPE_ACTORId, CreatePlainActor);
    ACTORTYPE_CAMERAId = RegisterActorType("CAMERA", CMDTYPE_CAMERAId, CreateCameraActor);
    ACTORTYPE_SPAWNERId = RegisterActorType("SPAWNER", CMDTYPE_SPAWNERId, nullptr);
    ACTORTYPE_TRIGGERId = RegisterActorType("TRIGGER", CMDTYPE_TRIGGERId, nullptr);
    ACTORTYPE_PHYSICWORLDId = RegisterActorType("PHYSICWORLD", CMDTYPE_PHYSICWORLDId, nullptr);
    ACTORTYPE_PHYSICFIELDId = RegisterActorType("PHYSICFIELD", CMDTYPE_PHYSICFIELDId, nullptr);
    ACTORTYPE_GRAPHACTORId = RegisterActorType("GRAPHACTOR", CMDTYPE_GRAPHACTORId, nullptr);
}

bool SCENE::Init()
{
    LOG::l("SCENE:Init> Scene Initializing");
    if (m_initialised)
    {
        LOG::e("already initted!!!!");
        return false;
    }
    // Each hook may add types or replace factories, so all of them must have run before the first
    // CreateActor.
    g_FUNCLIST_SceneLoadActorsInformation.Run();
    LOG::l("SCENE:Init> Init Ready");
    m_initialised = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Registry

ACTOR* SCENE::CreateActor(int actorType)
{
    // Unknown numbers and types without a factory end here, before anything is allocated.
    if (actorType < 0 || actorType >= g_sceneMaxActorTypes || !g_actorCreator[actorType])
        return nullptr;
    // The class heap is checked before the factory runs, so a shortage gives a logged null and
    // leaves the registry untouched.
    const HEAP* heap = ACTOR::GetClassHeap();
    if (heap && !heap->HasRoomFor(0))
    {
        LOG::e("%s> no room for another actor of type %s: %lu bytes left in heap %s, which keeps %lu",
               "CreateActor", ACTORTYPESTRINGS[actorType], heap->GetRoom(), heap->GetName(),
               heap->GetReserve());
        return nullptr;
    }
    ACTOR* actor = g_actorCreator[actorType]();
    if (!actor)
        return nullptr;
    actor->GetIndexId().Clean();
    // Insert gets its own pointer variable, so that actor still names the object for the delete
    // below, whatever Insert does with its argument.
    ACTOR* inserted = actor;
    SAFEID id = m_actors.Insert(inserted, RENAMENEW);
    if (!id.Valid())
    {
        // Nothing would own an actor without an entry: it is not kept.
        LOG::e("SCENE::CreateActor - Could create insert actor type:%s", ACTORTYPESTRINGS[actorType]);
        delete actor;
        return nullptr;
    }
    // Slots are reused, and the byte may still carry bits of the former actor, such as
    // ACTORFLAG_DELETEPENDING. It is cleared before Init so that flags set there survive.
    m_actorFlags[id.GetIndex()] = 0;
    actor->Init();
    return actor;
}

ACTOR* SCENE::CreateActor(const char* typeName)
{
    // A null name skips the loop and gives null. The first matching row decides, and the overload
    // by number then applies its own checks.
    for (int type = 0; typeName && type < g_sceneMaxActorTypes; ++type)
    {
        if (strnicmp(ACTORTYPESTRINGS[type], typeName, SCENE_ACTOR_TYPE_NAME_LENGTH) == 0)
            return CreateActor(type);
    }
    return nullptr;
}

ACTOR* SCENE::ActorGet(SAFEID id)
{
    return m_actors[id];
}

ACTOR* SCENE::ActorGet(const char* name)
{
    return m_actors[name];
}

void SCENE::ChangeName(SAFEID id, const char* name)
{
    // A null name is filed as an empty one, under the same renaming rule as CreateActor.
    m_actors.ChangeName(id, name ? name : "", RENAMENEW);
}

// Only the bits in mask change. With byte 0x09, mask 0x0C and value 0x04, clearing leaves 0x01 and
// the result is 0x05. The slot is addressed without a registry lookup, so the handle must belong
// to a live actor.
void SCENE::SetCachedActorFlag(const SAFEID& id, unsigned char mask, unsigned char value)
{
    int slot = id.GetIndex();
    if (id.GetType() != SAFEIDTYPE_ACTOR || slot < 0 || slot >= MAX_ACTORS)
        return;
    m_actorFlags[slot] = static_cast<uint8_t>((m_actorFlags[slot] & ~mask) | (value & mask));
}

unsigned char SCENE::GetCachedActorFlag(const SAFEID& id) const
{
    int slot = id.GetIndex();
    if (id.GetType() != SAFEIDTYPE_ACTOR || slot < 0 || slot >= MAX_ACTORS)
        return 0;
    return m_actorFlags[slot];
}

// ---------------------------------------------------------------------------------------------------------------
// Deletion

void SCENE::DeleteActor(SAFEID id)
{
    // The lookup makes a handle that no longer resolves a no-op, which the flush in
    // AllowDeletingActors relies on.
    ACTOR* actor = ActorGet(id);
    if (actor)
        DeleteActor(actor);
}

void SCENE::DeleteActor(ACTOR* actor)
{
    if (!actor)
        return;
    // Deactivation happens at once even under a hold, so a queued actor is already inactive while
    // it waits.
    actor->Activate(false);
    if (m_deleteHolds <= 0)
    {
        RemoveAndDelete(actor);
        return;
    }
    // The queue holds one handle per registry slot: a further deletion in the same hold is refused, and the
    // actor stays (inactive) rather than the queue being overrun.
    if (m_pendingDeleteCount >= MAX_ACTORS)
    {
        LOG::e("SCENE::DeleteActor> pending deletions full (%d), %s is not deleted", MAX_ACTORS,
               actor->GetName().S());
        return;
    }
    const SAFEID& id = actor->GetSafeId();
    // Until the hold ends the actor stays registered and can still be found; the flag byte and
    // m_removed mark it as leaving.
    m_pendingDeletes[m_pendingDeleteCount++] = id;
    SetCachedActorFlag(id, ACTORFLAG_DELETEPENDING, ACTORFLAG_DELETEPENDING);
    actor->m_removed = true;
}

void SCENE::RemoveAndDelete(ACTOR* actor)
{
    const SAFEID id = actor->GetSafeId();
    // The handle must lead back to this very actor; otherwise the registry would delete whatever
    // else sits under that handle.
    if (!id.Valid() || m_actors[id] != actor)
        return;
    // The actor leaves this scene's partition here, whichever scene g_scene names by then.
    if (actor->m_pvsNode)
        PVSRemoveMember(actor);
    m_actors.Delete(id);
}

// Holds nest, and each call needs a matching AllowDeletingActors. Code that walks actors and may
// trigger deletions takes a hold so that pointers stay valid during the walk.
void SCENE::AvoidDeletingActors()
{
    ++m_deleteHolds;
}

void SCENE::AllowDeletingActors()
{
    // After two AvoidDeletingActors calls, the first call here brings the count to 1 and returns;
    // the second brings it to 0 and flushes the queue.
    if (--m_deleteHolds != 0)
        return;
    // The count is already 0 here, so DeleteActor deletes immediately and does not queue the
    // handle again.
    for (int i = 0; i < m_pendingDeleteCount; ++i)
        DeleteActor(m_pendingDeletes[i]);
    std::fill(m_pendingDeletes, m_pendingDeletes + m_pendingDeleteCount, SAFEID::NOTVALID);
    m_pendingDeleteCount = 0;
}

// Works regardless of holds, because it calls RemoveAndDelete directly. The hold count itself is
// kept, and a later AllowDeletingActors finds an empty queue.
void SCENE::DeleteAllActors()
{
    // Handles are collected first, since deleting while stepping through the registry would pull
    // entries from under the walk.
    std::vector<SAFEID> handles;
    handles.reserve(m_actors.GetCount());
    for (int slot = m_actors.GetFirstUsed(); slot != -1; slot = m_actors.GetNextUsed(slot))
        handles.push_back(m_actors.GetAt(slot)->GetSafeId());
    for (const SAFEID& id : handles)
    {
        // Looked up again because deleting an earlier actor may have taken this one along.
        ACTOR* actor = ActorGet(id);
        if (!actor)
            continue;
        actor->Activate(false);
        RemoveAndDelete(actor);
    }
    LOG::l("ALL ACTORS DELETED!!");
    LOG::l("actors count = %d, should be 0!", m_actors.GetCount());
    m_actors.Reset();
    std::fill(m_pendingDeletes, m_pendingDeletes + MAX_ACTORS, SAFEID::NOTVALID);
    m_pendingDeleteCount = 0;
    ResetLayers();
    // The partition is emptied but its kind is kept, so actors created afterwards go into the same
    // kind of structure.
    switch (m_partitionType)
    {
    case PARTITION_NONE:
        break;
    case PARTITION_ONENODE:
        m_oneNode->Clear();
        break;
    case PARTITION_QUADTREE:
        m_quadtree->Clear();
        break;
    case PARTITION_OCTREE:
        m_octree->Clear();
        break;
    default:
        LOG::e("SCENE::ClearPVS - PVS not supported");
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Active layer

int SCENE::PutActorOnActiveLayer(ACTOR* actor)
{
    if (!actor)
        return -1;
    int slot = -1;
    // Released slots are reused first, the latest one first: with 3 and then 7 released, the next
    // actor gets 7. Never-used slots are handed out in rising order only when no released slot is
    // left.
    if (m_layerFreeCount > 0)
        slot = m_layerFree[--m_layerFreeCount];
    else if (m_layerNeverUsed < MAX_ACTORS)
    {
        slot = m_layerNeverUsed++;
        // Logged as the last never-used slot is handed out; the actor still gets it.
        if (slot == MAX_ACTORS - 1)
            LOG::e("%s> SCENE::PutActorOnLayer> ERROR: The active layer is full!!!!",
                   "PutActorOnActiveLayer");
    }
    if (slot == -1)
    {
        LOG::e("%s> SCENE::PutActorOnLayer> ERROR: The active layer is full!!!!", "PutActorOnActiveLayer");
        return -1;
    }
    m_activeLayer[slot] = actor;
    // The actor remembers its slot, so TakeActorFromActiveLayers can release it without a search.
    actor->m_activeLayerSlot = slot;
    ++m_layerCount;
    return slot;
}

void SCENE::TakeActorFromActiveLayers(ACTOR* actor)
{
    // An actor without a slot holds -1 and is ignored, so a second release cannot put the same
    // slot on the free list twice.
    if (!actor || actor->m_activeLayerSlot < 0 || actor->m_activeLayerSlot >= MAX_ACTORS)
        return;
    m_layerFree[m_layerFreeCount++] = actor->m_activeLayerSlot;
    // The layer is not compacted. The gap stays null until reuse, so a walk over the layer must
    // skip null entries.
    m_activeLayer[actor->m_activeLayerSlot] = nullptr;
    actor->m_activeLayerSlot = -1;
    --m_layerCount;
}

// Does not touch any actor's m_activeLayerSlot, so no actor should hold a slot at this point;
// DeleteAllActors calls it after its deletions.
void SCENE::ResetLayers()
{
    m_layerCount = 0;
    m_layerNeverUsed = 0;
    m_layerFreeCount = 0;
    std::fill(std::begin(m_activeLayer), std::end(m_activeLayer), nullptr);
    std::fill(std::begin(m_layerFree), std::end(m_layerFree), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Partition

void SCENE::DestroyPVS()
{
    m_partitionType = PARTITION_NONE;
    delete m_oneNode;
    delete m_octree;
    delete m_quadtree;
    m_oneNode = nullptr;
    m_octree = nullptr;
    m_quadtree = nullptr;
}

// The former partition goes first, whatever the new name is, and its members are not carried over.
// A null or unknown name therefore leaves PARTITION_NONE.
void SCENE::PVSCreate(const char* typeName, const char* params)
{
    DestroyPVS();
    int type = PARTITION_NONE;
    for (int i = 0; i < 4; ++i)
        if (typeName && stricmp(typeName, PartitionTypeSTRINGS[i]) == 0)
            type = i;
    if (type == PARTITION_OCTREE || type == PARTITION_QUADTREE)
    {
        VECTOR3 first(0.0f, 0.0f, 0.0f), second(0.0f, 0.0f, 0.0f);
        int depth = 0;
        // All seven values must be read. "(0,0,0) (100,50,100) 4" gives two corners and depth 4;
        // without the final 4 only six are read, and the values already stored are discarded for a
        // zero box and depth 0.
        if (std::sscanf(params ? params : "", "(%f,%f,%f) (%f,%f,%f) %d", &first.x, &first.y, &first.z,
                        &second.x, &second.y, &second.z, &depth) != 7)
        {
            first = second = VECTOR3(0.0f, 0.0f, 0.0f);
            depth = 0;
        }
        if (type == PARTITION_OCTREE)
            m_octree = new PVSOctree(first, second, depth);
        else
            m_quadtree = new PVSQuadtree(first, second, depth);
    }
    else if (type == PARTITION_ONENODE)
        m_oneNode = new PVSOneNode();
    m_partitionType = type;
    m_pvsNodesBuilt = false;
}

void SCENE::PVSAddMember(ACTOR* actor)
{
    if (!actor)
        return;
    // The first member creates a one-node partition on demand, so "None" lasts only until an actor
    // is added.
    if (m_partitionType == PARTITION_NONE)
        PVSCreate("OneNode", "");
    switch (m_partitionType)
    {
    case PARTITION_ONENODE:
        m_oneNode->AddMember(actor);
        break;
    case PARTITION_QUADTREE:
        m_quadtree->AddMember(actor);
        break;
    case PARTITION_OCTREE:
        m_octree->AddMember(actor);
        break;
    default:
        LOG::e("SCENE::PVSAddMember - PVS not supported");
        break;
    }
}

void SCENE::PVSRemoveMember(ACTOR* actor)
{
    if (!actor)
        return;
    switch (m_partitionType)
    {
    case PARTITION_ONENODE:
        m_oneNode->RemoveMember(actor);
        break;
    case PARTITION_QUADTREE:
        m_quadtree->RemoveMember(actor);
        break;
    case PARTITION_OCTREE:
        // The octree removal goes through the node the actor is in, so an actor without a node
        // needs no work.
        if (actor->m_pvsNode)
            actor->m_pvsNode->RemoveMember(actor);
        break;
    default:
        LOG::e("SCENE::PVSRemoveMember - PVS not supported");
        break;
    }
}

// Arguments are numbered from 1. The result is true even for an unknown name, which leaves the
// scene without a partition.
SRESULT SCENE::CreatePVS(const CALLBACKARGUMENT& arguments)
{
    const char* typeName = "";
    const char* params = "";
    arguments.GetValue(typeName, 1);
    arguments.GetValue(params, 2);
    PVSCreate(typeName, params);
    return BoolResult(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Maps and messages

int SCENE::Load(const char* mapName)
{
    char path[512];
    std::snprintf(path, sizeof(path), "%s%s", "data/maps/", mapName ? mapName : "");
    // The path carries no extension: "town" becomes "data/maps/town", and the two extensions are
    // passed separately.
    int result = CMDBASE::LoadEntitiesFromFile(path, ".kxm", ".kbm") ? 1 : 0;
    if (!result)
        LOG::e("%s> error loading %s", "SCENE::Load", mapName ? mapName : "");
    // Sent after a failed load too, and to all registered actors, including those from before this
    // load.
    SendAllObjectsCreatedMsg();
    return result;
}

void SCENE::SendAllObjectsCreatedMsg()
{
    for (int slot = m_actors.GetFirstUsed(); slot != -1; slot = m_actors.GetNextUsed(slot))
        m_actors.GetAt(slot)->OnAllObjectsCreated();
}

void SCENE::SendMessageToSpawned(SAFEID spawner, const char* command, unsigned int index)
{
    if (spawner.GetType() < 1 || !g_cmdMgr || !command)
        return;
    // Targets are gathered before a command runs, because a command may create or delete actors
    // and so change the registry during the walk. Handles are kept instead of pointers for the
    // same reason.
    std::vector<SAFEID> targets;
    for (int slot = m_actors.GetFirstUsed(); slot != -1; slot = m_actors.GetNextUsed(slot))
    {
        ACTOR* actor = m_actors.GetAt(slot);
        if (actor && actor->IsActive() && !actor->GetIsTemplate() && actor->m_spawner == spawner)
            targets.push_back(actor->GetSafeId());
    }
    for (const SAFEID& target : targets)
        g_cmdMgr->Run(command, target, index);
}

// Walks the whole registry, not just the active layer, so that an inactive actor linked to this
// master is found too.
void SCENE::CheckForPhysicMasterDelete(const SAFEID& master)
{
    for (int slot = m_actors.GetFirstUsed(); slot != -1; slot = m_actors.GetNextUsed(slot))
    {
        ACTOR* actor = m_actors.GetAt(slot);
        if (actor && actor->m_physicLink && actor->m_physicLink->m_master == master)
            actor->ReleasePhysicLink();
    }
}

void SCENE::DestroyPhysics()
{
    // The bound is the number of slots ever handed out, not m_layerCount. With slots 0 to 4 given
    // and slot 2 released the count is 4, which would miss slot 4; the released slot is null and
    // skipped.
    for (int slot = 0; slot < m_layerNeverUsed; ++slot)
    {
        ACTOR* actor = m_activeLayer[slot];
        if (actor && actor->m_physicLink)
            actor->ReleasePhysicLink();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Whole-scene commands and the default ground

void SCENE::SetAutoActivateActors(bool on)
{
    // Only bit 0 changes; the other scene flags are kept.
    m_sceneFlags = on ? (m_sceneFlags | 1u) : (m_sceneFlags & ~1u);
}

SRESULT SCENE::MoveAllActors(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 offset(0.0f, 0.0f, 0.0f);
    if (!arguments.GetArgument(offset, 1))
        offset = VECTOR3(0.0f, 0.0f, 0.0f);
    // A missing or zero offset moves nothing and returns false, so no actor gets a needless
    // SetPos.
    if (offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f)
        return BoolResult(false);
    for (int slot = m_actors.GetFirstUsed(); slot != -1; slot = m_actors.GetNextUsed(slot))
    {
        ACTOR* actor = m_actors.GetAt(slot);
        actor->SetPos(actor->GetPos() + offset);
    }
    return BoolResult(true);
}

SRESULT SCENE::RotateAllActors(const CALLBACKARGUMENT& arguments)
{
    float angle = 0.0f;
    arguments.GetArgument(angle, 1);
    if (angle == 0.0f)
        return BoolResult(false);
    // One matrix serves all actors: positions turn about the Y axis through the origin, not about
    // each actor's own centre, and orientations turn by the same angle, so the layout stays rigid.
    MATRIX4 rotation;
    rotation.SetYRotation(angle);
    for (int slot = m_actors.GetFirstUsed(); slot != -1; slot = m_actors.GetNextUsed(slot))
    {
        ACTOR* actor = m_actors.GetAt(slot);
        actor->SetPos(actor->GetPos() * rotation);
        // The actor's own orientation comes first in the product and the scene's turn second, in
        // line with the position being multiplied from the left.
        actor->SetAng(QUATERNION(actor->GetAng().GetTransformationMatrix() * rotation));
    }
    return BoolResult(true);
}

// The stride is in bytes and applies to both arrays, so positions and velocities may be
// interleaved in one particle record.
void SCENE::SceneParticleCollide(VECTOR3* positions, VECTOR3* velocities, float bounce, int count, int stride)
{
    char* position = reinterpret_cast<char*>(positions);
    char* velocity = reinterpret_cast<char*>(velocities);
    for (int i = 0; i < count; ++i, position += stride, velocity += stride)
    {
        VECTOR3* p = reinterpret_cast<VECTOR3*>(position);
        VECTOR3* v = reinterpret_cast<VECTOR3*>(velocity);
        if (p->y >= 0.0f)
            continue;
        // Speed is split off so that a unit direction is reflected and then scaled. Velocity
        // (3,-4,0) with bounce 0.5 has speed 5 and direction (0.6,-0.8,0); mirrored to (0.6,0.8,0)
        // and scaled by 2.5 it becomes (1.5,2,0). A particle at rest keeps a zero direction, which
        // avoids dividing by zero.
        float speed = std::sqrt(v->Dot(*v));
        VECTOR3 direction = speed > 0.0f ? *v * (1.0f / speed) : VECTOR3(0.0f, 0.0f, 0.0f);
        *v = direction.ReflectionDirection(VECTOR3::UP) * (speed * bounce);
        // The depth below ground is mirrored above it, so y = -0.2 becomes 0.2 and the particle is
        // not caught again on the next call unless it falls back.
        p->y = -p->y;
    }
}

// Either output may be null. Only the height is written, so x and z of outPoint remain what the
// caller put there.
void SCENE::GetSurfaceMorphology(VECTOR3, VECTOR3* outPoint, VECTOR3* outNormal)
{
    if (outPoint)
        outPoint->y = 0.0f;
    if (outNormal)
        *outNormal = VECTOR3::UP;
}
