// ACTOR, the scene object: named and created through the scene, activated, attached to a parent, placed,
// copied, and told when a timeline playback it owns ends.
#pragma once

#include "command/CmdBase.h"
#include "foundation/Quaternion.h"
#include "foundation/SafeId.h"
#include "foundation/vector.h"

class ATTACHABLERESOURCE;
class NETACTOR;

class ACTOR : public CMDBASE
{
    KORVAN_CMD_DECLARE(ACTOR, CMDBASE)

public:
    ACTOR() = default;
    ~ACTOR() override = default;

    // Names the actor; the scene re-indexes it by the new name.
    void SetName(const CONSTANTSTRING<char>& name) override;
    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    // The actor type (the scene's table) of the actor's command type; -1 when it has none.
    virtual int GetType();
    virtual void Activate(bool active);
    virtual void SetPos(const VECTOR3& position);
    const VECTOR3& GetPos() const { return m_position; }
    void SetAng(const QUATERNION& angle) { m_angle = angle; }
    const QUATERNION& GetAng() const { return m_angle; }
    // One step of the actor's behaviour; a plain actor has none.
    virtual void Step(float dt, float time);
    bool IsActive() const { return m_active; }
    // Attaches the actor to a parent actor.
    void AttachTo(const SAFEID& parent);
    // A new actor of the same type through the scene, with this actor's attributes, under the name; or null.
    ACTOR* CopyObject(const char* name);

    // Called when a playback of a timeline list with its exit flag set ends; nothing to do here.
    virtual void AnimationExitCallback(ATTACHABLERESOURCE* copy, int listId, int reproductionId);

    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    QUATERNION m_angle;
    SAFEID m_parentId;
    // The spawner that made this actor (cleared when none) and whether the actor is a spawner's pattern.
    SAFEID m_spawnerId;
    bool m_isTemplate = false;
    bool m_active = false;
    // The replicated part of an actor of a replicated kind (which owns it); null for any other actor.
    NETACTOR* m_netActor = nullptr;
    // The resource slots: one copy handle each.
    static constexpr int RESOURCE_SLOTS = 24;
    SAFEID m_resourceSlots[RESOURCE_SLOTS];
};

KORVAN_CMD_EXTERN(ACTOR)
