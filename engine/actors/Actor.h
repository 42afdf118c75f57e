// ACTOR, the placeable object of a scene: a command object with 65 attributes and 45 commands, the target of
// tweens, with 24 resource slots whose live copies hang on it while it is active, and a motion mode
// (Behavior) that moves it each step. The scene creates, registers, activates and steps actors.
#pragma once

#include <cstdint>

#include "actors/ActorResources.h"
#include "actors/AttachableMaster.h"
#include "actors/Behavior2.h"
#include "command/CmdBase.h"
#include "foundation/BoundingBox.h"
#include "foundation/Quaternion.h"
#include "foundation/SafeId.h"
#include "foundation/matrix.h"
#include "foundation/vector.h"

class ATTACHABLERESOURCE;
class ATTACHABLETAG;
class PATHRESOURCE;
class PHYSICLINK;
class COLLISIONINFO;
class CONTACT3;
class ColMeshMaterial;
class PVSNode;
class NETACTOR;

enum ACTORBEHAVIOR
{
    ACTORBEHAVIOR_LINEAL = 0,
    ACTORBEHAVIOR_STATIC = 1,
    ACTORBEHAVIOR_ATTACHED = 2,
    ACTORBEHAVIOR_BONEATTACHED = 3,
    ACTORBEHAVIOR_CAMERAATTACHED = 4,
    ACTORBEHAVIOR_PATH = 5
};

enum ACTIVATIONOPTION
{
    ACTIVATIONOPTION_ONSTART = 0,
    ACTIVATIONOPTION_ALWAYSACTIVE = 1,
    ACTIVATIONOPTION_USEOCCLUDINGBOX = 2,
    ACTIVATIONOPTION_MANUALLY = 3
};

enum DEACTIVATIONOPTION
{
    DEACTIVATIONOPTION_USEOCCLUDINGBOX = 0,
    DEACTIVATIONOPTION_MANUALLY = 1
};

enum PATHBEHAVIORS
{
    PATHBEHAVIORS_FOLLOW = 0,
    PATHBEHAVIORS_RELAXEDFOLLOW = 1,
    PATHBEHAVIORS_FLOW = 2,
    PATHBEHAVIORS_PATHFINDER = 3
};

extern const CMDENUMWORD ACTORBEHAVIORSTRINGS[];
extern const CMDENUMWORD ACTIVATIONOPTIONSTRINGS[];
extern const CMDENUMWORD DEACTIVATIONOPTIONSTRINGS[];
extern const CMDENUMWORD PATHBEHAVIORSSTRINGS[];

// AttachOptions bits: what an attached actor takes from its parent.
enum ACTORATTACHOPTION
{
    ACTORATTACH_POS = 1,
    ACTORATTACH_ANG = 2,
    ACTORATTACH_SCALE = 4,
    ACTORATTACH_ZSORT = 8,
    ACTORATTACH_OPACITY = 16,
    ACTORATTACH_SPECIAL = 32
};

// The 17 boolean attributes, one bit each of the flag word, from the least significant end.
enum ACTORFLAG : uint32_t
{
    ACTORFLAG_ISTEMPLATE = 1u << 0,
    ACTORFLAG_COLLIDERCOLOROVERRIDE = 1u << 1,
    ACTORFLAG_SHOWCOLLIDER = 1u << 2,
    ACTORFLAG_ONACTIVATERUNINEDITOR = 1u << 3,
    ACTORFLAG_SHOWMANUALLYACTIVATION = 1u << 4,
    ACTORFLAG_PREVIEWBEHAVIOR = 1u << 5,
    ACTORFLAG_ROTATETOMOVE = 1u << 6,
    ACTORFLAG_VELRELATIVE = 1u << 7,
    ACTORFLAG_PHYSIC = 1u << 8,
    ACTORFLAG_LOOP = 1u << 9,
    ACTORFLAG_PATHRELATIVEPOS = 1u << 10,
    ACTORFLAG_ALSOLINEAL = 1u << 11,
    ACTORFLAG_DISPLAYPATH = 1u << 12,
    ACTORFLAG_DETECTBOUNDINGBOX = 1u << 13,
    ACTORFLAG_STARTFIRSTANIM = 1u << 14,
    ACTORFLAG_CHECKRENDERFRUSTRUM = 1u << 15,
    ACTORFLAG_RENDERNOTIFICATIONS = 1u << 16,
    ACTORFLAG_DEFAULTS = ACTORFLAG_SHOWCOLLIDER | ACTORFLAG_LOOP | ACTORFLAG_ALSOLINEAL | ACTORFLAG_CHECKRENDERFRUSTRUM
};

// The actor's bits of its flag byte in the scene's registry.
enum ACTORSCENEFLAG : unsigned char
{
    ACTORSCENEFLAG_TEMPLATE = 0x01,
    ACTORSCENEFLAG_SEEN = 0x02,
    ACTORSCENEFLAG_ACTIVE = 0x04,
    ACTORSCENEFLAG_MOVED = 0x08,
    ACTORSCENEFLAG_ONSTART = 0x10,
    ACTORSCENEFLAG_ALWAYSACTIVE = 0x20,
    ACTORSCENEFLAG_USEOCCLUDINGBOX = 0x40
};

namespace Att
{
// The attribute storage of an actor.
struct ACTOR_Main
{
    QUATERNION m_ang;
    QUATERNION m_attachAng;
    SCRIPTBASE<0> m_onActivate;
    SCRIPTBASE<0> m_onDeactivate;
    VECTOR3 m_pos{0.0f, 0.0f, 0.0f};
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    VECTOR3 m_attachPos{0.0f, 0.0f, 0.0f};
    VECTOR3 m_vel{0.0f, 0.0f, 0.0f};
    VECTOR3 m_attachScale{1.0f, 1.0f, 1.0f};
    VECTOR3 m_angVel{0.0f, 0.0f, 0.0f};
    VECTOR3 m_angAceleration{0.0f, 0.0f, 0.0f};
    VECTOR3 m_aceleration{0.0f, 0.0f, 0.0f};
    VECTOR3 m_vectorUp = VECTOR3::UP;
    VECTOR3 m_vectorForward = VECTOR3::FW;
    float m_attachOpacity = 1.0f;
    int m_attachZSort = 0;
    int m_activation = ACTIVATIONOPTION_USEOCCLUDINGBOX;
    int m_deactivation = DEACTIVATIONOPTION_USEOCCLUDINGBOX;
    float m_occlusionDeactivationTimer = 0.0f;
    int m_behavior = ACTORBEHAVIOR_STATIC;
    int m_attachOptions = 31;
    CONSTANTSTRING<char> m_attachTo;
    float m_forcedCamDist = -1.0f;
    CONSTANTSTRING<char> m_physicMaster;
    CONSTANTSTRING<char> m_pathName;
    int m_pathBehavior = PATHBEHAVIORS_FOLLOW;
    CONSTANTSTRING<char> m_attachBone;
    int m_attachBoneResId = 0;
    float m_flowAngle = 0.0f;
    float m_flowRadius = 1.0f;
    float m_pathPos = 0.0f;
    float m_opacity = 1.0f;
    int m_zSort = 0;
    float m_animSpeed = 1.0f;
    int m_lightMask = 1;
    uint32_t m_flags = ACTORFLAG_DEFAULTS;
    RGBCOLOR m_colliderColor = RGBCOLOR::BLACK;
};

// The manual box, from the shared 24-byte block pool.
struct ACTOR_BoundingBoxProperties
{
    VECTOR3 m_min{-0.5f, -0.5f, -0.5f};
    VECTOR3 m_max{0.5f, 0.5f, 0.5f};
    static KORVANPOOL* myPool;
};

// The slot record in use: owned, or shared with a template until the first change.
struct ACTOR_ResourcesRefHandler
{
    ACTOR_ResourcesRefHandler() = default;
    ACTOR_ResourcesRefHandler(const ACTOR_ResourcesRefHandler&) = delete;
    ACTOR_ResourcesRefHandler& operator=(const ACTOR_ResourcesRefHandler&) = delete;
    ~ACTOR_ResourcesRefHandler() { Free(); }

    // An empty owned record when there is none.
    void EnsureAlloc();
    // A private copy of a shared record (empty when there is none); nothing when already owned.
    void TakeOwnership();
    // Frees an owned record, then shares the given one.
    void SetPtr(ACTORRESOURCESMASTER_Resources* record);
    // Frees an owned record; none afterwards.
    void Free();

    CONSTANTSTRING<char> m_templateName;
    ACTORRESOURCESMASTER_Resources* m_record = nullptr;
    bool m_owned = true;
};
} // namespace Att

// The animation-speed fade of FadeAnimSpeed.
struct ACTORSPEEDFADE
{
    float m_start = 0.0f;
    float m_target = 0.0f;
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
    float m_current = 0.0f;
    bool m_running = false;
    bool m_pending = false;
};

class ACTOR : public CMDBASE, public BEHAVIOR2OBJECT
{
    KORVAN_CMD_DECLARE(ACTOR, CMDBASE)

public:
    ACTOR();
    // Expects an inactive actor: an active one is reported and deactivated first.
    ~ACTOR() override;

    // CMDBASE.
    // Names the actor; the scene re-indexes a registered actor under the new name.
    void SetName(const CONSTANTSTRING<char>& name) override;
    CMDBASE* GetCmdParent() override;
    int GetObjectVersion() override { return 1; }
    // "father": the parent of an attached actor; "res0" to "res23": the live copies of the slots; "spawner":
    // the spawner that made the actor; "master0" to "master23": the masters of the live copies. Any other name
    // is logged and answers null.
    CMDBASE* FindObjectInMyContext(const char* name) override;
    // Every virtual setter in table order with the source's values; false for a source that is no actor.
    bool DoCloneAttributes(CMDBASE* source) override;
    // First call only: the scene flags, the activation options again and the first box detection.
    void OnCreate() override;

    // Tween target: 3-D position, orientation, scale and opacity, read as the world values; an attached actor
    // takes the three written ones as its attachment offsets. The 2-D setters do nothing.
    const VECTOR2& Bh2_GetPos2() override;
    void Bh2_SetPos2(const VECTOR2&) override {}
    const VECTOR2& Bh2_GetScale2() override;
    void Bh2_SetScale2(const VECTOR2&) override {}
    float Bh2_GetOrientation2() override { return 0.0f; }
    void Bh2_SetOrientation2(float) override {}
    const VECTOR3& Bh2_GetPos3() override;
    void Bh2_SetPos3(const VECTOR3& position) override;
    QUATERNION Bh2_GetOrientation3() override;
    void Bh2_SetOrientation3(QUATERNION orientation) override;
    const VECTOR3& Bh2_GetScale3() override;
    void Bh2_SetScale3(const VECTOR3& scale) override;
    float Bh2_GetOpacity() override { return GetOpacity(); }
    void Bh2_SetOpacity(float opacity) override { SetOpacity(opacity); }
    // Deletes the actor through the scene.
    void Bh2_Delete() override;
    float Bh2_GetPathFactor() override { return GetPathPos(); }

    // Type queries.
    virtual int GetType();
    virtual int GetBaseType();
    virtual int GetTypeFlags();

    // Attribute setters, in table order.
    virtual void SetPos(const VECTOR3& position);
    virtual void SetAng(const QUATERNION& angle);
    virtual void SetScale(const VECTOR3& scale);
    virtual void SetIsTemplate(bool on) { SetFlag(ACTORFLAG_ISTEMPLATE, on); }
    // Red, green and blue only.
    virtual void SetColliderColor(RGBCOLOR color);
    virtual void SetColliderColorOverride(bool on) { SetFlag(ACTORFLAG_COLLIDERCOLOROVERRIDE, on); }
    virtual void SetShowCollider(bool on) { SetFlag(ACTORFLAG_SHOWCOLLIDER, on); }
    virtual void SetAttachOptions(int options) { m_main.m_attachOptions = options; }
    // Stores the name; once the actor is created, follows the actor of that name (logged when there is none).
    virtual void SetAttachTo(const CONSTANTSTRING<char>& name);
    // Stores the name and drops the bone tag; once created, a non-empty name makes the actor BONEATTACHED.
    virtual void SetAttachBone(const CONSTANTSTRING<char>& bone);
    virtual void SetAttachBoneResId(int slot) { m_main.m_attachBoneResId = slot; }
    virtual void SetAttachPos(const VECTOR3& position) { m_main.m_attachPos = position; }
    virtual void SetAttachAng(const QUATERNION& angle);
    virtual void SetAttachScale(const VECTOR3& scale) { m_main.m_attachScale = scale; }
    virtual void SetAttachOpacity(float opacity) { m_main.m_attachOpacity = opacity; }
    virtual void SetAttachZSort(int zSort) { m_main.m_attachZSort = zSort; }
    // Stores the option and its scene flags; once created, the visibility membership follows.
    virtual void SetActivation(int option);
    virtual void SetDeactivation(int option);
    virtual void SetOnActivate(const SCRIPTBASE<0>& script);
    virtual void SetOnDeactivate(const SCRIPTBASE<0>& script);
    virtual void SetOnActivateRunInEditor(bool on) { SetFlag(ACTORFLAG_ONACTIVATERUNINEDITOR, on); }
    virtual void SetShowManuallyActivation(bool on) { SetFlag(ACTORFLAG_SHOWMANUALLYACTIVATION, on); }
    virtual void SetOcclusionDeactivationTimer(float seconds) { m_main.m_occlusionDeactivationTimer = seconds; }
    virtual void SetBehavior(int behavior) { m_main.m_behavior = behavior; }
    virtual void SetVel(const VECTOR3& velocity) { m_main.m_vel = velocity; }
    virtual void SetAngVel(const VECTOR3& rates) { m_main.m_angVel = rates; }
    virtual void SetAngAceleration(const VECTOR3& change) { m_main.m_angAceleration = change; }
    virtual void SetAceleration(const VECTOR3& change) { m_main.m_aceleration = change; }
    virtual void SetForcedCamDist(float distance) { m_main.m_forcedCamDist = distance; }
    virtual void SetPreviewBehavior(bool on) { SetFlag(ACTORFLAG_PREVIEWBEHAVIOR, on); }
    virtual void SetRotateToMove(bool on) { SetFlag(ACTORFLAG_ROTATETOMOVE, on); }
    virtual void SetVelRelative(bool on) { SetFlag(ACTORFLAG_VELRELATIVE, on); }
    // Gives the physic link back and looks the master up (an empty name keeps the master found before).
    virtual void SetPhysicMaster(const CONSTANTSTRING<char>& name);
    // Off gives the physic link back.
    virtual void SetPhysic(bool on);
    // A changed name gives the path copy back and takes one of the named path, placed at the origin or on the
    // parent.
    virtual void SetPathName(const CONSTANTSTRING<char>& name);
    virtual void SetPathBehavior(int behavior) { m_main.m_pathBehavior = behavior; }
    virtual void SetVectorUp(const VECTOR3& up) { m_main.m_vectorUp = up; }
    virtual void SetVectorForward(const VECTOR3& forward) { m_main.m_vectorForward = forward; }
    virtual void SetLoop(bool on) { SetFlag(ACTORFLAG_LOOP, on); }
    virtual void SetFlowAngle(float angle) { m_main.m_flowAngle = angle; }
    virtual void SetFlowRadius(float radius) { m_main.m_flowRadius = radius; }
    virtual void SetPathPos(float position) { m_main.m_pathPos = position; }
    // Ignored without a path copy; else places the copy on the parent or at the origin.
    virtual void SetPathRelativePos(bool on);
    virtual void SetAlsoLineal(bool on) { SetFlag(ACTORFLAG_ALSOLINEAL, on); }
    // Ignores the value.
    virtual void SetDisplayPath(bool) {}
    virtual void SetOpacity(float opacity) { m_main.m_opacity = opacity; }
    virtual void SetZSort(int zSort) { m_main.m_zSort = zSort; }
    virtual void SetAnimSpeed(float speed) { m_main.m_animSpeed = speed; }
    virtual void SetLightMask(int mask) { m_main.m_lightMask = mask; }
    // Ignores the value.
    virtual void SetDetectBoundingBox(bool) {}
    virtual void SetStartFirstAnim(bool on) { SetFlag(ACTORFLAG_STARTFIRSTANIM, on); }
    virtual void SetCheckRenderFrustrum(bool on) { SetFlag(ACTORFLAG_CHECKRENDERFRUSTRUM, on); }
    virtual void SetRenderNotifications(bool on) { SetFlag(ACTORFLAG_RENDERNOTIFICATIONS, on); }
    virtual void SetBoundingBoxMode(int mode);
    // In mode Manually only.
    virtual void SetBoundingBoxMin(const VECTOR3& min);
    virtual void SetBoundingBoxMax(const VECTOR3& max);
    // The slot setters (ActorSlots.cpp): slot index first; a slot of 24 or more is refused with a message.
    virtual void SetResources(unsigned long slot, const CONSTANTSTRING<char>& name);
    virtual void SetResourcesPos(unsigned long slot, const VECTOR3& position);
    virtual void SetResourcesAng(unsigned long slot, const QUATERNION& angle);
    virtual void SetResourcesScale(unsigned long slot, const VECTOR3& scale);
    virtual void SetResourcesOpacity(unsigned long slot, float opacity);
    virtual void SetResourcesZSort(unsigned long slot, int zSort);
    virtual void SetResourcesSpecific(unsigned long slot, int specific);
    virtual void SetResourcesBoneAttach(unsigned long slot, const CONSTANTSTRING<char>& boneAttach);

    // Life and transform (ActorStep.cpp).
    virtual void Activate(bool on);
    virtual void SetAngVectors(const VECTOR3& forward, const VECTOR3& up);
    virtual void SetOrientation(const MATRIX4& rotation);
    virtual VECTOR3 GetForward() const { return m_main.m_ang.GetForward(); }
    virtual VECTOR3 GetUp() const { return m_main.m_ang.GetUp(); }
    virtual VECTOR3 GetRight() const { return m_main.m_ang.GetRight(); }
    virtual void DumpInfo();
    // Called by the scene right after it registers a new actor; nothing here.
    virtual void Init() {}
    // The motion mode, then the physic link, fades, tweens and first box detection.
    virtual void OnStep();
    // At an unchanged game time while the match is paused; nothing here.
    virtual void OnStepPaused() {}
    // Brings the slots to life and runs the OnActivate script.
    virtual void OnActivate();
    virtual void OnDeactivate();
    virtual void OnAllObjectsCreated();
    // Told by an attached actor with AttachOptions bit 32; nothing here.
    virtual void SpecialAttach(ACTOR*) {}
    // The local box from the boxes of the slots' masters, placed by the slots, always holding the origin.
    virtual void DetectBoundingBox();
    // Contact delivery of the collision manager, the render notifications of skeletal models and the
    // collision hooks no subsystem calls: nothing here.
    virtual void OnCollision(const COLLISIONINFO&) {}
    virtual void OnCollision3(const CONTACT3*) {}
    virtual bool HasDualCollisionWith(ACTOR*) { return true; }
    virtual void OnPreRender(ATTACHABLERESOURCE*) {}
    virtual void OnPostRender(ATTACHABLERESOURCE*) {}
    virtual void ScreenCollision(const CONTACT3*) {}
    virtual bool OnPhysicContact(void*, ACTOR*, const ColMeshMaterial&) { return false; }
    // One PATH step (ActorPath.cpp): advances PathPos, runs the passed point scripts, places the actor.
    virtual void UpdatePath();

    // Command handlers.
    virtual SRESULT DeleteActor(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsRemoved(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetActorType(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetAnimationTime(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PlayAnimation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT StopAnimation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT BlendAnimation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PauseAnimation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PlayMaskedAnimation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT BlendMaskedAnimation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetAnimationLength(const CALLBACKARGUMENT& arguments);
    virtual SRESULT AddMaskedAnimation(const CALLBACKARGUMENT& arguments);
    virtual SRESULT AddSoundFx(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RemoveSoundFx(const CALLBACKARGUMENT& arguments);
    virtual SRESULT AttachFx(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateFx(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CreateTagFx(const CALLBACKARGUMENT& arguments);
    virtual SRESULT FadeCmd(const CALLBACKARGUMENT& arguments);
    virtual SRESULT FadeAnimSpeed(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ResetResources(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Activate(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Deactivate(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsActive(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetLight(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetSpeed(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ActivateResource(const CALLBACKARGUMENT& arguments);
    virtual SRESULT DeactivateResource(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SpawnTag(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Move(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetScreenPos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Duplicate(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetPathPointPos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetPathPointPos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ResetPath(const CALLBACKARGUMENT& arguments);
    virtual SRESULT DistanceTo(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ResetResourceMaterials(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ChangeResourceMaterial(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ResetAllMaterials(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ChangeAllMaterials(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetMaterialEnabled(const CALLBACKARGUMENT& arguments);
    virtual SRESULT UseShaderVariation(const CALLBACKARGUMENT& arguments);

    // Animation primitives (ActorAnimation.cpp): forward to the animated model copy of the slot; without
    // one they log and answer false or -1.
    virtual bool SetAnimationTime(int slot, const char* name, float time);
    virtual int PlayAnimation(int slot, const char* name, bool loop, float speed, float start, int option);
    virtual int BlendAnimation(int slot, const char* name, float blend, bool loop, float speed, float start,
                               int option);
    // The add primitives hand the model a blend of 0.
    virtual int AddAnimation(int slot, const char* name, bool loop, float speed, float start, int option);
    virtual int PlayMaskedAnimation(int slot, const char* name, const char* mask, bool loop, float speed,
                                    float start, int option);
    virtual int BlendMaskedAnimation(int slot, const char* name, const char* mask, float blend, bool loop,
                                     float speed, float start, int option);
    virtual int AddMaskedAnimation(int slot, const char* name, const char* mask, bool loop, float speed,
                                   float start, int option);

    // Binds a template: shares its record and passes its slots, last first, through the slot setters.
    virtual void SetActorResources(ACTORRESOURCESMASTER* actorTemplate);
    virtual SRESULT QueueBh2(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ClearBh2Queue(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ApplyForce(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetConstraint(const CALLBACKARGUMENT& arguments);
    // Called when a playback of a timeline list with its exit flag set ends; nothing to do here.
    virtual void AnimationExitCallback(ATTACHABLERESOURCE* copy, int listId, int reproductionId);

    // The frame entry: remembers the previous position, then OnStep once per game time.
    void Step(float dt, float time);
    // Joins or leaves the visibility structure as the activation options need.
    void CheckPVSNeeded();
    // Sets the opacity to `from` and fades it to `to` over `duration` game seconds.
    void Fade(float from, float to, float duration);
    void FadeAnimSpeed(float from, float to, float duration);
    // The scene's flag byte of this actor: (byte AND NOT mask) OR (value AND mask); registered actors only.
    void SetSceneFlag(unsigned char mask, unsigned char value);
    // Follows the parent actor of the handle: ATTACHED, unless the actor is BONEATTACHED or on a path.
    void AttachTo(const SAFEID& parent);
    // The tag of AttachBone on the animated model of the parent's slot AttachBoneResId; false (logged) when
    // there is none.
    bool GetAttachedBone();

    // Path following (ActorPath.cpp). Places the path copy on the parent when the parent moved or turned.
    void UpdatePathAttachedPos(PATHRESOURCE* copy);
    // Frees the path copy from an actor it hangs on.
    void DetachPath();
    // The path copy; null when there is none.
    PATHRESOURCE* GetPathCopy() const;

    // The physic link (ActorPhysics.cpp): one step of the transform exchange, and giving the link back.
    void UpdatePhysicLink();
    void ReleasePhysicLink();
    // A new actor of the same type through the scene, with this actor's attributes, under the name; or null.
    ACTOR* CopyObject(const char* name);
    // Hands the step's displacement to the orientation's turn toward the motion.
    void UpdateRotateToMove();
    // A point of the actor's frame in world coordinates, and back.
    VECTOR3 TransformLocalVector(const VECTOR3& v) const;
    VECTOR3 TransformWorldVector(const VECTOR3& v) const;

    bool StopAnimation(int slot);
    bool PauseAnimation(int slot, bool pause);

    // Materials, shader variations and lights (ActorMaterials.cpp): forward to the model copy of the slot.
    void UseShaderVariation(int slot, int variation);
    bool SetMaterialEnabled(int slot, const char* material, bool enabled);
    // A material text starting with a digit names the material by index.
    bool ChangeResourceMaterial(int slot, const char* material, const char* shader);
    bool ResetResourceMaterials(int slot);
    // Every slot's skeletal or static model; always true.
    bool ChangeAllMaterials(const char* shader);
    bool ResetAllMaterials();

    // Effects (ActorEffects.cpp). An effect copy attached to the actor (id), optionally bound to a tag of a
    // slot's copy ("slot,tag"), activated; the not-valid id when none was made or the tag binding failed.
    SAFEID CreateFXAttached(const char* name, const SAFEID& actor, const VECTOR3& position,
                            const QUATERNION& orientation, const char* slotAndTag);
    // Counts the generated names of SpawnTag across all actors.
    static int s_spawnTagCounter;

    // Slot life (ActorSlots.cpp).
    void ActivateResource(int slot);
    void DeactivateResource(int slot);
    void ResetResources();
    // Stores the template name and binds the template of that name (or none).
    void SetActorResourcesTemplate(const CONSTANTSTRING<char>& name);
    const CONSTANTSTRING<char>& GetActorResourcesTemplate() const { return m_resources.m_templateName; }
    // The live copy of a slot; null when it has none.
    ATTACHABLERESOURCE* GetSlotCopy(int slot) const;

    // Attribute getters.
    const VECTOR3& GetPos() const { return m_main.m_pos; }
    const QUATERNION& GetAng() const { return m_main.m_ang; }
    const VECTOR3& GetScale() const { return m_main.m_scale; }
    bool GetIsTemplate() const { return Flag(ACTORFLAG_ISTEMPLATE); }
    RGBCOLOR GetColliderColor() const { return m_main.m_colliderColor; }
    bool GetColliderColorOverride() const { return Flag(ACTORFLAG_COLLIDERCOLOROVERRIDE); }
    bool GetShowCollider() const { return Flag(ACTORFLAG_SHOWCOLLIDER); }
    int GetAttachOptions() const { return m_main.m_attachOptions; }
    const CONSTANTSTRING<char>& GetAttachTo() const { return m_main.m_attachTo; }
    const CONSTANTSTRING<char>& GetAttachBone() const { return m_main.m_attachBone; }
    int GetAttachBoneResId() const { return m_main.m_attachBoneResId; }
    const VECTOR3& GetAttachPos() const { return m_main.m_attachPos; }
    const QUATERNION& GetAttachAng() const { return m_main.m_attachAng; }
    const VECTOR3& GetAttachScale() const { return m_main.m_attachScale; }
    float GetAttachOpacity() const { return m_main.m_attachOpacity; }
    int GetAttachZSort() const { return m_main.m_attachZSort; }
    int GetActivation() const { return m_main.m_activation; }
    int GetDeactivation() const { return m_main.m_deactivation; }
    const SCRIPTBASE<0>& GetOnActivate() const { return m_main.m_onActivate; }
    const SCRIPTBASE<0>& GetOnDeactivate() const { return m_main.m_onDeactivate; }
    bool GetOnActivateRunInEditor() const { return Flag(ACTORFLAG_ONACTIVATERUNINEDITOR); }
    bool GetShowManuallyActivation() const { return Flag(ACTORFLAG_SHOWMANUALLYACTIVATION); }
    float GetOcclusionDeactivationTimer() const { return m_main.m_occlusionDeactivationTimer; }
    int GetBehavior() const { return m_main.m_behavior; }
    const VECTOR3& GetVel() const { return m_main.m_vel; }
    const VECTOR3& GetAngVel() const { return m_main.m_angVel; }
    const VECTOR3& GetAngAceleration() const { return m_main.m_angAceleration; }
    const VECTOR3& GetAceleration() const { return m_main.m_aceleration; }
    float GetForcedCamDist() const { return m_main.m_forcedCamDist; }
    bool GetPreviewBehavior() const { return Flag(ACTORFLAG_PREVIEWBEHAVIOR); }
    bool GetRotateToMove() const { return Flag(ACTORFLAG_ROTATETOMOVE); }
    bool GetVelRelative() const { return Flag(ACTORFLAG_VELRELATIVE); }
    const CONSTANTSTRING<char>& GetPhysicMaster() const { return m_main.m_physicMaster; }
    bool GetPhysic() const { return Flag(ACTORFLAG_PHYSIC); }
    const CONSTANTSTRING<char>& GetPathName() const { return m_main.m_pathName; }
    int GetPathBehavior() const { return m_main.m_pathBehavior; }
    const VECTOR3& GetVectorUp() const { return m_main.m_vectorUp; }
    const VECTOR3& GetVectorForward() const { return m_main.m_vectorForward; }
    bool GetLoop() const { return Flag(ACTORFLAG_LOOP); }
    float GetFlowAngle() const { return m_main.m_flowAngle; }
    float GetFlowRadius() const { return m_main.m_flowRadius; }
    float GetPathPos() const { return m_main.m_pathPos; }
    bool GetPathRelativePos() const { return Flag(ACTORFLAG_PATHRELATIVEPOS); }
    bool GetAlsoLineal() const { return Flag(ACTORFLAG_ALSOLINEAL); }
    bool GetDisplayPath() const { return Flag(ACTORFLAG_DISPLAYPATH); }
    float GetOpacity() const { return m_main.m_opacity; }
    int GetZSort() const { return m_main.m_zSort; }
    float GetAnimSpeed() const { return m_main.m_animSpeed; }
    int GetLightMask() const { return m_main.m_lightMask; }
    bool GetDetectBoundingBox() const { return Flag(ACTORFLAG_DETECTBOUNDINGBOX); }
    bool GetStartFirstAnim() const { return Flag(ACTORFLAG_STARTFIRSTANIM); }
    bool GetCheckRenderFrustrum() const { return Flag(ACTORFLAG_CHECKRENDERFRUSTRUM); }
    bool GetRenderNotifications() const { return Flag(ACTORFLAG_RENDERNOTIFICATIONS); }
    const CONSTANTSTRING<char>& GetResources(unsigned long slot) const;
    const VECTOR3& GetResourcesPos(unsigned long slot) const;
    const QUATERNION& GetResourcesAng(unsigned long slot) const;
    const VECTOR3& GetResourcesScale(unsigned long slot) const;
    float GetResourcesOpacity(unsigned long slot) const;
    int GetResourcesZSort(unsigned long slot) const;
    int GetResourcesSpecific(unsigned long slot) const;
    const CONSTANTSTRING<char>& GetResourcesBoneAttach(unsigned long slot) const;
    int GetBoundingBoxMode() const { return m_boundingBoxMode; }
    // In mode Manually a manual box is made on first read.
    const VECTOR3& GetBoundingBoxMin() const;
    const VECTOR3& GetBoundingBoxMax() const;

    uint32_t GetFlags() const { return m_main.m_flags; }
    bool IsActive() const { return m_active; }
    const BOUNDINGBOX& GetLocalBox() const { return m_localBox; }
    // Replaces the local box; in mode Manually the manual box takes its extent.
    void SetBoundingBox(const BOUNDINGBOX& box);
    // The local box scaled, turned and moved to the actor, rebuilt when stale.
    BOUNDINGBOX& GetBoundingBoxTransformed();
    const Att::ACTORRESOURCESMASTER_Resources* GetResourcesRecord() const { return m_resources.m_record; }
    bool OwnsResourcesRecord() const { return m_resources.m_owned; }

    // Runtime state.
    bool m_created = false;
    bool m_allObjectsCreated = false;
    bool m_active = false;
    float m_lastStepTime = 0.0f;
    float m_stepDt = 0.0f;
    float m_stepTime = 0.0f;
    float m_timeActive = 0.0f;
    int m_activationCount = 0;
    VECTOR3 m_prevPos{0.0f, 0.0f, 0.0f};
    // The spawner that made this actor.
    SAFEID m_spawner;
    // The actor this one hangs on.
    SAFEID m_attachTarget;
    // The followed bone's tag in BONEATTACHED mode; owned.
    ATTACHABLETAG* m_attachedBone = nullptr;
    ACTORRESOURCESMASTER* m_actorResources = nullptr;
    SAFEID m_slotMasters[ACTOR_RESOURCE_SLOTS];
    SAFEID m_slotCopies[ACTOR_RESOURCE_SLOTS];
    // One past the highest slot that resolved a master.
    int m_slotCount = 0;
    float m_fadeTimeLeft = 0.0f;
    float m_fadeTarget = 0.0f;
    // A fade started by Fade that has not reached its target yet.
    bool m_fadePending = false;
    ACTORSPEEDFADE m_speedFade;
    // Set when the scene deletes the actor.
    bool m_removed = false;
    bool m_worldBoxValid = false;
    // Detect the box at the next step (also raised when a slot master's box changes).
    bool m_detectBoxPending = true;
    // The visibility node holding the actor (null when not a member) and its links in the node's list.
    PVSNode* m_pvsNode = nullptr;
    ACTOR* m_pvsNext = nullptr;
    ACTOR* m_pvsPrev = nullptr;
    // The actor's slot in the scene's active layer; -1 when not placed.
    int m_activeLayerSlot = -1;
    // The replicated part of an actor of a replicated kind (which owns it); null for any other actor.
    NETACTOR* m_netActor = nullptr;
    // The actor's own path copy, PathPos before the latest advance, and where the copy was last placed.
    SAFEID m_pathCopy;
    float m_pathPrevPos = 0.0f;
    VECTOR3 m_pathOriginPos{1000.0f, 1000.0f, 1000.0f};
    QUATERNION m_pathOriginAng{1000.0f, 1000.0f, 1000.0f};
    // The master found for PhysicMaster, and the body made of it (owned by the physics service).
    SAFEID m_physicMaster;
    PHYSICLINK* m_physicLink = nullptr;

protected:
    bool Flag(uint32_t bit) const { return (m_main.m_flags & bit) != 0; }
    void SetFlag(uint32_t bit, bool on) { m_main.m_flags = on ? (m_main.m_flags | bit) : (m_main.m_flags & ~bit); }

    Att::ACTOR_Main m_main;
    int m_boundingBoxMode = BBOXUPDATEMODE_DETECTINGAME;
    mutable Att::ACTOR_BoundingBoxProperties* m_manualBox = nullptr;
    // Reading a slot makes an empty record when there is none.
    mutable Att::ACTOR_ResourcesRefHandler m_resources;
    BOUNDINGBOX m_localBox;
    BOUNDINGBOX m_worldBox;

private:
    // The steps of the motion modes (ActorStep.cpp).
    void StepLineal(float dt);
    void StepAttached(float dt);
    void StepBoneAttached(float dt);
    void StepCameraAttached();
    void StepSharedTail(float dt);
    // The parent of the attached modes; null (and the actor deleted through the scene) when it is gone.
    ACTOR* FindParentOrDelete();
    // Takes or gives back the manual box.
    Att::ACTOR_BoundingBoxProperties* ManualBox() const;
    void FreeManualBox();
    void RebuildManualLocalBox();
    // Announces a moved or resized actor to the scene.
    void AnnounceMoved();
    // Binds a slot's live copy to its bone attachment, or unbinds it.
    void RebindSlotTag(unsigned long slot);
    // Path copy placement and release (ActorPath.cpp).
    void PlacePathAtOrigin(PATHRESOURCE* copy);
    void ReleasePathCopy();
};

KORVAN_CMD_EXTERN(ACTOR)
