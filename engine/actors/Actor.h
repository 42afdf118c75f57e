// ACTOR, the scene object: named and created through the scene, activated, attached to a parent, placed,
// copied, and told when a timeline playback it owns ends.
#pragma once

#include "command/CmdBase.h"
#include "foundation/BoundingBox.h"
#include "foundation/Quaternion.h"
#include "foundation/SafeId.h"
#include "foundation/vector.h"

class ATTACHABLERESOURCE;
class PVSNode;

enum ACTIVATIONOPTION : int
{
    ACTIVATION_ONSTART = 0,
    ACTIVATION_ALWAYSACTIVE = 1,
    ACTIVATION_USEOCCLUDINGBOX = 2,
    ACTIVATION_MANUALLY = 3,
};

enum DEACTIVATIONOPTION : int
{
    DEACTIVATION_USEOCCLUDINGBOX = 0,
    DEACTIVATION_MANUALLY = 1,
};

class ACTOR : public CMDBASE
{
    KORVAN_CMD_DECLARE(ACTOR, CMDBASE)

public:
    ACTOR() = default;
    // Deactivates an active actor and leaves the visibility partition.
    ~ACTOR() override;

    // Names the actor; the scene re-indexes it by the new name.
    void SetName(const CONSTANTSTRING<char>& name) override;
    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;
    // First call only: the scene flags follow IsTemplate and the activation options.
    void OnCreate() override;

    // Called by the scene right after it registers the actor; nothing in the base.
    virtual void Init() {}
    // Switches the actor on (onto the scene's active layer) or off.
    virtual void Activate(bool active);
    virtual void OnAllObjectsCreated() { m_allObjectsCreated = true; }
    virtual void SetActivation(int option);
    virtual void SetDeactivation(int option);
    // Joins or leaves the scene's visibility partition as the activation options need.
    virtual void CheckPVSNeeded();
    virtual void SetPos(const VECTOR3& position);
    const VECTOR3& GetPos() const { return m_position; }
    virtual void SetAng(const QUATERNION& angle);
    const QUATERNION& GetAng() const { return m_angle; }
    // The local box (m_localBox) scaled, turned and moved to the actor, rebuilt when stale.
    BOUNDINGBOX& GetBoundingBoxTransformed();
    void SetLocalBox(const VECTOR3& minimum, const VECTOR3& maximum);
    // One step: OnStep at a new game time (counting the time active), OnStepPaused at an unchanged one.
    virtual void Step(float dt, float time);
    virtual void OnStep() {}
    virtual void OnStepPaused() {}
    bool IsActive() const { return m_active; }
    // Attaches the actor to a parent actor.
    void AttachTo(const SAFEID& parent);
    // A new actor of the same type through the scene, with this actor's attributes, under the name; or null.
    ACTOR* CopyObject(const char* name);

    // Called when a playback of a timeline list with its exit flag set ends; nothing to do here.
    virtual void AnimationExitCallback(ATTACHABLERESOURCE* copy, int listId, int reproductionId);

    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    QUATERNION m_angle;
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    SAFEID m_parentId;
    // The spawner that made this actor (cleared when none) and whether the actor is a spawner's pattern.
    SAFEID m_spawnerId;
    bool m_isTemplate = false;
    bool m_active = false;
    bool m_created = false;
    bool m_allObjectsCreated = false;
    // Set when the scene deletes the actor while deletions are held back.
    bool m_removed = false;
    int m_activation = ACTIVATION_USEOCCLUDINGBOX;
    int m_deactivation = DEACTIVATION_USEOCCLUDINGBOX;
    float m_occlusionDeactivationTimer = 0.0f;
    int m_activationCount = 0;
    float m_timeActive = 0.0f;
    float m_lastStepTime = -1.0f;
    float m_stepDt = 0.0f;
    // The actor's slot in the scene's active layer, -1 when off it.
    int m_layerSlot = -1;
    // The visibility node holding the actor (null when not a member) and its links in the node's list.
    PVSNode* m_pvsNode = nullptr;
    ACTOR* m_pvsNext = nullptr;
    ACTOR* m_pvsPrev = nullptr;
    BOUNDINGBOX m_localBox;
    BOUNDINGBOX m_worldBox;
    bool m_worldBoxValid = false;

protected:
    // Sets bit 0x08 of the actor's scene flag byte: it moved or changed size.
    void AnnounceMoved();
};

KORVAN_CMD_EXTERN(ACTOR)
