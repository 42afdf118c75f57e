// SCENE: the owner of every actor. It creates actors by type, files them in a registry by handle and by name,
// keeps the active layer (the actors stepped each frame), decides once a frame which actors become active or
// inactive, defers deletions while actors are walked, owns the visibility partition and loads maps. Reached
// through g_scene and the root name "scene".
#pragma once

#include <cstdint>

#include "actors/Actor.h"
#include "foundation/SafeIndex.h"

class CAMERAFRUSTUM;
class LIGHTRESOURCE;
class PVSNode;
class PVSOctree;
class PVSQuadtree;

typedef ACTOR* (*ACTORFACTORY)();

constexpr int SCENE_MAX_ACTOR_TYPES = 128;
constexpr int SCENE_ACTOR_TYPE_NAME_LENGTH = 30;

// The actor-type table: a factory, type flags, command type and name per actor type.
extern ACTORFACTORY g_actorCreator[SCENE_MAX_ACTOR_TYPES];
extern int g_actorFlags[SCENE_MAX_ACTOR_TYPES];
extern int g_actorTypeToCmdType[SCENE_MAX_ACTOR_TYPES];
// Actor type of each command type id; -1 for a type the scene cannot create.
extern int g_cmdTypeToActorType[CMD_MAX_RUNNER_TYPES];
extern char ACTORTYPESTRINGS[SCENE_MAX_ACTOR_TYPES][SCENE_ACTOR_TYPE_NAME_LENGTH];
extern int g_sceneMaxActorTypes;
extern int ACTORTYPE_ACTORId;
extern int ACTORTYPE_CAMERAId;
extern int ACTORTYPE_SPAWNERId;
extern int ACTORTYPE_TRIGGERId;
extern int ACTORTYPE_PHYSICWORLDId;
extern int ACTORTYPE_PHYSICFIELDId;
extern int ACTORTYPE_GRAPHACTORId;

enum PARTITIONTYPE : int
{
    PARTITION_NONE = 0,
    PARTITION_OCTREE = 1,
    PARTITION_QUADTREE = 2,
    PARTITION_ONENODE = 3,
};
extern const char PartitionTypeSTRINGS[4][30];

class SCENE : public CMDBASE
{
    KORVAN_CMD_DECLARE(SCENE, CMDBASE)

public:
    static constexpr int MAX_ACTORS = 6000;
    static constexpr int NAME_BUCKETS = 569;

    // The flag byte the scene keeps per actor slot.
    enum : uint8_t
    {
        ACTORFLAG_TEMPLATE = 0x01,
        ACTORFLAG_SEEN = 0x02,
        ACTORFLAG_ACTIVE = 0x04,
        ACTORFLAG_MOVED = 0x08,
        ACTORFLAG_ONSTART = 0x10,
        ACTORFLAG_ALWAYSACTIVE = 0x20,
        ACTORFLAG_OCCLUDINGBOX = 0x40,
        ACTORFLAG_DELETEPENDING = 0x80,
    };

    // Takes the root name "scene" and appends LoadActorsInformation to the scene's type-registration hooks.
    SCENE();
    // Deletes every actor and the partition.
    ~SCENE() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;
    bool DoCloneAttributes(CMDBASE* source) override;

    // Fills the next row of the actor-type table (a name already there keeps its row and takes the new
    // factory and command type); returns the actor type, or -1 (logged) when the table is full.
    static int RegisterActorType(const char* name, int cmdType, ACTORFACTORY factory);
    // Registers the engine's seven actor types in their fixed order.
    static void LoadActorsInformation();

    // Runs the type-registration hooks once; false (logged) on a second call.
    bool Init();

    // A new actor of the type, registered (or returned unregistered, logged, when the registry cannot take
    // it); null for an unknown type.
    ACTOR* CreateActor(int actorType);
    // The same by type name, compared ignoring case.
    ACTOR* CreateActor(const char* typeName);
    ACTOR* ActorGet(SAFEID id);
    ACTOR* ActorGet(const char* name);
    // Re-files the actor under the name (a taken name gets a suffix).
    void ChangeName(SAFEID id, const char* name);

    // Deactivates the actor, then deletes it, or while deletions are held queues it for the end of the hold.
    void DeleteActor(ACTOR* actor);
    void DeleteActor(SAFEID id);
    void DeleteAllActors();
    void AvoidDeletingActors();
    // Ends one hold; the last one deletes the queued actors in queue order.
    void AllowDeletingActors();
    int GetPendingDeleteCount() const { return m_pendingDeleteCount; }
    // Actors registered, out of MAX_ACTORS.
    int GetActorCount() const { return m_actors.GetCount(); }

    // The active layer: a slot for the actor (-1, logged, when the layer is full), its release, and a reset.
    int PutActorOnActiveLayer(ACTOR* actor);
    void TakeActorFromActiveLayers(ACTOR* actor);
    void ResetLayers();
    int GetActiveLayerCount() const { return m_layerCount; }

    // For an actor handle: flag byte = (byte AND NOT mask) OR (value AND mask); other handles change nothing.
    void SetCachedActorFlag(const SAFEID& id, unsigned char mask, unsigned char value);
    // The flag byte of the handle's slot; 0 for another handle kind.
    unsigned char GetCachedActorFlag(const SAFEID& id) const;

    // The partition: its kind by name ("None", "Octree", "Quadtree", "OneNode") with the text
    // "(%f,%f,%f) (%f,%f,%f) %d".
    void PVSCreate(const char* typeName, const char* params);
    void PVSAddMember(ACTOR* actor);
    void PVSRemoveMember(ACTOR* actor);
    void DestroyPVS();
    int GetPartitionType() const { return m_partitionType; }
    PVSNode* GetOneNode() const { return m_oneNode; }
    PVSOctree* GetOctree() const { return m_octree; }
    PVSQuadtree* GetQuadtree() const { return m_quadtree; }

    // Runs before the physics update of the frame; nothing to do.
    virtual void OnPrePhysicStep() {}
    // The frame: visibility, the activation pass and the step of the active layer, deletions held throughout.
    void Step(float gameDt, float gameTime);

    // Reads the map "data/maps/" + name (".kxm", else ".kbm"); non-zero on success.
    int Load(const char* mapName);
    // OnAllObjectsCreated on every registered actor.
    void SendAllObjectsCreatedMsg();
    // Runs the command on every active, non-template actor made by the spawner, each in its own context.
    void SendMessageToSpawned(SAFEID spawner, const char* command, unsigned int index);
    // Every actor whose physic link is of the master gives it back (the master is being deleted).
    void CheckForPhysicMasterDelete(const SAFEID& master);
    // Every actor of the active layer gives its physic link back (the physics world ends).
    virtual void DestroyPhysics();

    virtual void SetAutoActivateActors(bool on);
    bool GetAutoActivateActors() const { return (m_sceneFlags & 1) != 0; }
    virtual SRESULT MoveAllActors(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RotateAllActors(const CALLBACKARGUMENT& arguments);
    virtual void OnPreStepActors(float, float) {}
    virtual void OnPosStepActors(float, float) {}
    // AutoActivateActors is on and a match is playing.
    virtual bool CanActivateActor(ACTOR* actor);
    virtual SRESULT CreatePVS(const CALLBACKARGUMENT& arguments);
    virtual void InitPhysics() {}
    // The default ground y = 0: particles below it bounce back up.
    virtual void SceneParticleCollide(VECTOR3* positions, VECTOR3* velocities, float bounce, int count,
                                      int stride);
    // The default surface: height 0, normal up.
    virtual void GetSurfaceMorphology(VECTOR3 point, VECTOR3* outPoint, VECTOR3* outNormal);
    // Shadow hooks: no box for any light, no casting decision.
    virtual int GetShadowBoundingBox(VECTOR3*, VECTOR3*, LIGHTRESOURCE*) { return 0; }
    virtual int GetShadowCast(BOUNDINGBOX*) { return 0; }

private:
    // Unregisters and destroys a registered actor, ignoring holds.
    void RemoveAndDelete(ACTOR* actor);
    // The activation pass over the registry.
    void ActivationPass(CAMERAFRUSTUM* frustum);
    void UpdatePartition(CAMERAFRUSTUM* frustum);

    uint8_t m_actorFlags[MAX_ACTORS] = {};
    uint32_t m_sceneFlags = 1;
    bool m_initialised = false;
    int m_deleteHolds = 0;
    SAFEID m_pendingDeletes[MAX_ACTORS];
    int m_pendingDeleteCount = 0;
    SAFEINDEX<ACTOR, SAFEIDTYPE_ACTOR, MAX_ACTORS, NAME_BUCKETS> m_actors;
    ACTOR* m_activeLayer[MAX_ACTORS] = {};
    int m_layerCount = 0;
    int m_layerNeverUsed = 0;
    int m_layerFree[MAX_ACTORS] = {};
    int m_layerFreeCount = 0;
    PVSNode* m_oneNode = nullptr;
    PVSOctree* m_octree = nullptr;
    PVSQuadtree* m_quadtree = nullptr;
    int m_partitionType = PARTITION_NONE;
    bool m_pvsNodesBuilt = false;
};

KORVAN_CMD_EXTERN(SCENE)

extern SCENE* g_scene;

// The scene folder's command type rows (scene, camera, lights), given to the command manager before its Init.
void ProvideSceneCmdTypes();
void WithdrawSceneCmdTypes();
