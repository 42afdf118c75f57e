// SCENE: the registry of actors by handle and by name, the actor types it can create and the loading of maps.
// Reached through g_scene and the root name "scene".
#pragma once

#include <string>
#include <vector>

#include "actors/Actor.h"
#include "foundation/SafeIndex.h"

typedef ACTOR* (*ACTORFACTORY)();

class SCENE : public CMDBASE
{
    KORVAN_CMD_DECLARE(SCENE, CMDBASE)

public:
    // Takes the root name "scene".
    SCENE();
    // Destroys the actors still registered.
    ~SCENE() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    // Makes `cmdType` create actors through the factory under the type name; returns the new actor type.
    static int RegisterActorType(const char* name, int cmdType, ACTORFACTORY factory);

    // Creates and registers a new actor of the actor type; null for an unknown type or a full registry.
    ACTOR* CreateActor(int actorType);
    // The same by type name, compared ignoring case.
    ACTOR* CreateActor(const char* typeName);
    // Re-indexes a registered actor under the name (a taken name gets a suffix).
    void ChangeName(SAFEID id, const char* name);
    ACTOR* ActorGet(SAFEID id);
    ACTOR* ActorGet(const char* name);

    virtual void Init();
    // Runs before the physics update of the frame; nothing to do.
    void OnPrePhysicStep();
    // Steps the actors by the game step.
    void Step(float gameDt, float gameTime);
    // Deletes every registered actor.
    void DeleteAllActors();
    // Deactivates the actor and deletes it; while deletions are held it is marked removed and deleted when
    // the holds end.
    void DeleteActor(ACTOR* actor);
    void DeleteActor(SAFEID id);
    void AvoidDeletingActors() { ++m_deleteHolds; }
    void AllowDeletingActors();

    // The active layer: the actors stepped each frame. Put answers the slot, or -1 when the layer is full.
    int PutActorOnActiveLayer(ACTOR* actor);
    void TakeActorFromActiveLayers(ACTOR* actor);
    // (flag byte AND NOT mask) OR (value AND mask) for an actor handle.
    void SetCachedActorFlag(const SAFEID& id, unsigned char mask, unsigned char value);
    // Visibility membership; there is no partition yet, so actors are never seen by one.
    void PVSAddMember(ACTOR*) {}
    void PVSRemoveMember(ACTOR*) {}
    // An actor activated by visibility may be activated: automatic activation on and a match playing.
    virtual bool CanActivateActor(ACTOR* actor);

    // Reads the map "data/maps/" + name (".kxm", else ".kbm").
    void Load(const char* name);
    // Runs the command on every active, non-pattern actor made by the spawner, each in its own context.
    void SendMessageToSpawned(SAFEID spawner, const char* command, unsigned int interpreterType);

    // One flag byte per registry slot (ACTORSCENEFLAG bits, 0x80 deletion pending).
    unsigned char m_actorFlags[6000] = {};
    bool m_autoActivateActors = true;

private:
    // Activates and deactivates the registered actors by their options.
    void ActivationPass();

    struct ACTORTYPE
    {
        std::string m_name;
        ACTORFACTORY m_factory;
    };

    SAFEINDEX<ACTOR, SAFEIDTYPE_ACTOR, 6000, 569> m_actors;
    int m_deleteHolds = 0;
    SAFEID m_pendingDeletes[6000];
    int m_pendingDeleteCount = 0;
    ACTOR* m_activeLayer[6000] = {};
    int m_activeLayerNext = 0;
    int m_activeLayerFree[6000] = {};
    int m_activeLayerFreeCount = 0;
    static std::vector<ACTORTYPE> s_actorTypes;
};

KORVAN_CMD_EXTERN(SCENE)

extern SCENE* g_scene;
// Actor type of each command type id; -1 for a type the scene cannot create.
extern int g_cmdTypeToActorType[CMD_MAX_RUNNER_TYPES];
