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
    // The name of an actor type; "" for a type the scene does not have.
    static const char* GetActorTypeName(int actorType);
    // Deactivates and deletes the registered actor of the handle; nothing for another handle.
    void DeleteActor(SAFEID id);
    // Re-indexes a registered actor under the name (a taken name gets a suffix).
    void RenameActor(ACTOR* actor, const char* name);
    ACTOR* ActorGet(SAFEID id);
    ACTOR* ActorGet(const char* name);

    virtual void Init();
    // Runs before the physics update of the frame; nothing to do.
    void OnPrePhysicStep();
    // Steps the actors by the game step.
    void Step(float gameDt, float gameTime);
    // Deletes every registered actor.
    void DeleteAllActors();

    // Reads the map "data/maps/" + name (".kxm", else ".kbm").
    void Load(const char* name);
    // Runs the command on every active, non-pattern actor made by the spawner, each in its own context.
    void SendMessageToSpawned(SAFEID spawner, const char* command, unsigned int interpreterType);

private:
    struct ACTORTYPE
    {
        std::string m_name;
        ACTORFACTORY m_factory;
    };

    SAFEINDEX<ACTOR, SAFEIDTYPE_ACTOR, 6000, 569> m_actors;
    static std::vector<ACTORTYPE> s_actorTypes;
};

KORVAN_CMD_EXTERN(SCENE)

extern SCENE* g_scene;
// Actor type of each command type id; -1 for a type the scene cannot create.
extern int g_cmdTypeToActorType[CMD_MAX_RUNNER_TYPES];
