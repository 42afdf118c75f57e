// ATTACHABLERESOURCE, a resource copy that can hang on an actor: it follows the actor (or a tag of another
// copy, such as a bone) with its attached offset, keeps the world transform it ends up with and the render
// transform drawing uses, and flags each changed value for the subclasses that rebuild their drawing data.
// ATTACHABLETAG is such an attachment point, handed out by a copy's GetTag.
#pragma once

#include <cstdint>

#include "foundation/BoundingBox.h"
#include "foundation/Quaternion.h"
#include "foundation/matrix.h"
#include "foundation/vector.h"
#include "resources/ResourceMaster.h"

class ACTOR;
class MESHMASTER;

// A point another copy follows; answers in world space.
class ATTACHABLETAG
{
    KORVAN_HEAP_COMMON(ATTACHABLETAG, HEAPFACTORY::CreateHeap("ATTACHABLETAG", "MEM2"))

public:
    virtual ~ATTACHABLETAG() = default;
    virtual VECTOR3 GetPos() = 0;
    virtual QUATERNION GetAng() = 0;
    virtual VECTOR3 GetScale() = 0;
};

// Change flags: one bit per value changed since a subclass last consumed it.
enum ATTACHABLECHANGE : uint8_t
{
    ATTACHABLECHANGE_POS = 0x01,
    ATTACHABLECHANGE_ZSORT = 0x02,
    ATTACHABLECHANGE_SCALE = 0x04,
    ATTACHABLECHANGE_OPACITY = 0x08,
    ATTACHABLECHANGE_ANG = 0x10 | 0x80,
    ATTACHABLECHANGE_RENDERPOS = 0x20,
    ATTACHABLECHANGE_RENDERSCALE = 0x40,
    ATTACHABLECHANGE_ALL = 0xFF
};

class ATTACHABLERESOURCE : public RESOURCE
{
    KORVAN_HEAP_CHILD(ATTACHABLERESOURCE, RESOURCE)

public:
    explicit ATTACHABLERESOURCE(RESOURCEMASTER* master) : RESOURCE(master) {}
    // Releases the copy; a copy still attached is reported.
    ~ATTACHABLERESOURCE() override;

    // The attached actor when there is one, else the resource root.
    CMDBASE* GetCmdParent() override;
    void Acquire() override;
    // Detaches first (once), then gives the copy back.
    void Release() override;
    // Follows the actor or the tag, then derives the render transform.
    void Step() override;
    void Dump() override;

    virtual void SetAttachedAngAsRelative(const bool& relative);
    virtual void OnAttach() {}
    // Gives the copy back to its master.
    virtual void OnDetach() { Release(); }
    virtual void OnUpdateFromActor(ACTOR* actor);
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    virtual void SetAttachedPos(const VECTOR3& position);
    virtual void SetAttachedPos(float x, float y, float z);
    virtual void SetAttachedScale(const VECTOR3& scale);
    virtual void SetAttachedScale(float x, float y, float z);
    virtual void SetAttachedAng(const QUATERNION& angle);
    // Yaw, pitch and roll in degrees.
    virtual void SetAttachedAng(float yaw, float pitch, float roll);
    virtual void SetPos(const VECTOR3& position);
    virtual void SetPos(float x, float y, float z);
    virtual VECTOR3 GetPos() const { return m_position; }
    virtual void SetScale(const VECTOR3& scale);
    virtual void SetScale(float x, float y, float z);
    virtual VECTOR3 GetScale() const { return m_scale; }
    virtual void SetAng(const QUATERNION& angle);
    virtual void SetAng(float yaw, float pitch, float roll);
    virtual QUATERNION GetAng() const { return m_angle; }
    virtual void SetZSort(int zSort);
    virtual void SetRenderPos(const VECTOR3& position);
    virtual void SetRenderPos(float x, float y, float z);
    virtual VECTOR3 GetRenderPos() const { return m_renderPos; }
    virtual void SetRenderScale(const VECTOR3& scale);
    virtual void SetRenderScale(float x, float y, float z);
    virtual VECTOR3 GetRenderScale() const { return m_renderScale; }
    // The slot's specific value; the kinds that use one take it here.
    virtual void SetSpecificValue(int) {}
    // The clock the copy advances by: 0 the kernel's game step, 1 its raw step (a GUI view sets its
    // group's).
    void SetTimeSpace(int timeSpace) { m_timeSpace = timeSpace; }
    int GetTimeSpace() const { return m_timeSpace; }
    // The kernel step of the copy's time space (0 without a kernel).
    float GetStepDt() const;
    // The master's box carried into the actor's frame by the attached transform.
    virtual BOUNDINGBOX* GetBoundingBoxTransformed();
    // A new tag for the named point, owned by the caller; null here (no tags).
    virtual ATTACHABLETAG* GetTag(const char*) { return nullptr; }
    virtual bool IntersectSegment(const VECTOR3&, const VECTOR3&, VECTOR3*) { return false; }
    virtual void OnMeshRender(MESHMASTER*) {}

    // Follows the actor (detaching first from another one).
    void Attach(SAFEID actor);
    void Detach();
    // Follows the owner's named tag; a null owner follows the actor again. An owner that is this copy or
    // follows it through its own tags is refused with a message (the copy then follows the actor).
    void AttachToTag(ATTACHABLERESOURCE* owner, const char* name);
    // Whether the owner is this copy or hangs, through a chain of tags, on a tag of this copy.
    bool FollowsTagOf(const ATTACHABLERESOURCE* owner) const;
    // The attached actor through the scene; null when unattached or without a scene.
    ACTOR* GetActor() const;
    // Full opacity and the like for copies placed on their own (not attached).
    void SetOpacity(float opacity);
    float GetOpacity() const { return m_opacity; }
    int GetOpacityByte() const { return m_opacityByte; }
    int GetZSort() const { return m_zSort; }
    int GetLightMask() const { return m_lightMask; }
    float GetForcedCamDist() const { return m_forcedCamDist; }
    const VECTOR3& GetAttachedPos() const { return m_attachedPos; }
    const VECTOR3& GetAttachedScale() const { return m_attachedScale; }
    const QUATERNION& GetAttachedAng() const { return m_attachedAng; }
    bool IsAttached() const { return m_actorId.Valid(); }
    bool HasTag() const { return m_tag != nullptr; }
    const SAFEID& GetTagOwner() const { return m_tagOwner; }
    const CONSTANTSTRING<char>& GetTagName() const { return m_tagName; }
    uint8_t GetChangeFlags() const { return m_changeFlags; }
    bool HasChanged(uint8_t bits) const { return (m_changeFlags & bits) != 0; }
    void RaiseChangeFlags(uint8_t bits) { m_changeFlags |= bits; }
    void ClearChangeFlags(uint8_t bits) { m_changeFlags &= static_cast<uint8_t>(~bits); }

    // Scale, then rotation, with the render position as translation.
    void CopyTransformationMatrix(MATRIX4* out) const;
    // Local to world and back, from the stored world transform.
    VECTOR3 TransformLocalVector(const VECTOR3& v) const;
    VECTOR3 TransformWorldVector(const VECTOR3& v) const;

    // The attached actor; not valid while unattached.
    SAFEID m_actorId;
    // Written directly by the slot binder: there is no setter.
    float m_attachedOpacity = 1.0f;
    int m_attachedZSort = 0;
    bool m_zSortRelative = true;
    bool m_followPos = true;
    bool m_followAng = true;
    bool m_followScale = true;
    // A copy that made this one (effect tracks); cleared on attach, detach and release.
    SAFEID m_parentResource;

private:
    // OnDetach, then every binding cleared; guarded against re-entry.
    void DetachSequence();
    void DeleteTag();
    void StoreOpacity(float opacity);

protected:
    VECTOR3 m_attachedPos{0.0f, 0.0f, 0.0f};
    VECTOR3 m_attachedScale{1.0f, 1.0f, 1.0f};
    QUATERNION m_attachedAng;
    bool m_angRelative = true;
    bool m_attachedBoxValid = false;
    bool m_releasing = false;
    bool m_detaching = false;
    uint8_t m_changeFlags = ATTACHABLECHANGE_ALL;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    int m_zSort = 0;
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    float m_opacity = 1.0f;
    int m_opacityByte = 255;
    QUATERNION m_angle;
    int m_lightMask = 1;
    int m_timeSpace = 0;
    float m_forcedCamDist = -1.0f;
    int m_masterBoxCounterSeen = -1;
    VECTOR3 m_renderPos{0.0f, 0.0f, 0.0f};
    VECTOR3 m_renderScale{1.0f, 1.0f, 1.0f};
    ATTACHABLETAG* m_tag = nullptr;
    CONSTANTSTRING<char> m_tagName;
    SAFEID m_tagOwner;
    BOUNDINGBOX m_attachedBox;
};
