// Attachable copies: attaching to an actor or a tag, following them each step, the change flags and the
// render transform.
#include "actors/AttachableResource.h"

#include <cmath>

#include "actors/Actor.h"
#include "actors/AttachableMaster.h"
#include "app/Kernel.h"
#include "foundation/Log.h"
#include "render/Renderer.h"
#include "resources/Resources.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace
{
VECTOR3 Scaled(const VECTOR3& a, const VECTOR3& b)
{
    return VECTOR3(a.x * b.x, a.y * b.y, a.z * b.z);
}

// Stores the value and raises the bits unless they are clear and the value is unchanged.
template <class V, class SAME>
void StoreFlagged(V& field, const V& value, uint8_t& flags, uint8_t bits, SAME same)
{
    // A raised bit skips the comparison, so after Acquire, which raises them all, the first value
    // set is stored whatever the field held before.
    if ((flags & bits) == 0 && same(field, value))
        return;
    field = value;
    flags |= bits;
}

const char* MasterName(const RESOURCE* copy)
{
    return copy->GetMaster() ? copy->GetMaster()->GetFullName() : "";
}
} // namespace

ATTACHABLERESOURCE::~ATTACHABLERESOURCE()
{
    // Detaches the copy if needed. The derived part is already destroyed, so virtual calls made
    // from here stop at this class.
    Release();
    if (IsAttached())
        LOG::e("ERROR!! deleting an attached resource!!! - must have been detached first!");
    DeleteTag();
}

CMDBASE* ATTACHABLERESOURCE::GetCmdParent()
{
    if (ACTOR* actor = GetActor())
        return actor;
    return g_resources;
}

ACTOR* ATTACHABLERESOURCE::GetActor() const
{
    // The actor is looked up by its id on each call instead of being held by pointer, so callers
    // must be ready for null.
    if (!m_actorId.Valid() || !g_scene)
        return nullptr;
    return g_scene->ActorGet(m_actorId);
}

void ATTACHABLERESOURCE::Acquire()
{
    RESOURCE::Acquire();
    // Step applies a forced camera distance only above zero, so -1 turns it off.
    m_forcedCamDist = -1.0f;
    m_followPos = m_followAng = m_followScale = true;
    // All bits start raised, so whoever reads the flags treats the whole state of a fresh copy as
    // changed.
    m_changeFlags = ATTACHABLECHANGE_ALL;
    m_angRelative = true;
    m_zSortRelative = true;
    m_angle = QUATERNION();
    m_lightMask = 1;
    DeleteTag();
}

void ATTACHABLERESOURCE::Release()
{
    // Stops a nested call, such as one made from OnDetach while the copy is being released.
    if (m_releasing)
        return;
    m_releasing = true;
    // When the release comes from inside a running detach, that detach finishes the clearing
    // itself.
    if (IsAttached() && !m_detaching)
        DetachSequence();
    RESOURCE::Release();
    m_parentResource.Clean();
    m_releasing = false;
    DeleteTag();
}

void ATTACHABLERESOURCE::Attach(SAFEID actor)
{
    if (IsAttached())
    {
        LOG::w("%s> Attaching a resource that is already attached! Will detach first", "Attach");
        Detach();
    }
    // The id is set before OnAttach, so that the hook can already reach the new actor.
    m_actorId = actor;
    m_parentResource.Clean();
    OnAttach();
}

void ATTACHABLERESOURCE::Detach()
{
    DetachSequence();
}

void ATTACHABLERESOURCE::DetachSequence()
{
    // OnDetach may lead back here, directly or through Release; the mark makes the second call do
    // nothing.
    if (m_detaching)
        return;
    m_detaching = true;
    // Runs before the ids are cleared, so the hook can still reach the actor it is leaving.
    OnDetach();
    m_actorId.Clean();
    m_parentResource.Clean();
    if (m_tagOwner.Valid())
        m_tagOwner.Clean();
    DeleteTag();
    m_detaching = false;
}

void ATTACHABLERESOURCE::DeleteTag()
{
    // The copy owns its tag object. Deleting null does nothing, and the pointer is cleared, so
    // repeated calls are harmless.
    delete m_tag;
    m_tag = nullptr;
}

bool ATTACHABLERESOURCE::FollowsTagOf(const ATTACHABLERESOURCE* owner) const
{
    // The bindings made so far form no circle, so the walk up from the owner ends.
    for (const ATTACHABLERESOURCE* link = owner; link;)
    {
        // Also true when the owner is this copy itself. If B hangs on a tag of A and A asks to
        // hang on B, the walk goes from B to A, meets the asking copy and returns true.
        if (link == this)
            return true;
        if (!link->m_tagOwner.Valid() || !g_resources)
            return false;
        // An owner that cannot be found ends the walk, and the answer is false.
        link = dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(link->m_tagOwner));
    }
    return false;
}

void ATTACHABLERESOURCE::AttachToTag(ATTACHABLERESOURCE* owner, const char* name)
{
    // The old binding goes first, so a null owner serves to leave a tag, and each failure below
    // leaves the copy on no tag at all.
    m_tagOwner.Clean();
    DeleteTag();
    if (!owner)
        return;
    if (FollowsTagOf(owner))
    {
        LOG::e(
            "%s> a copy of %s cannot hang on tag %s of a copy of %s: the tags would follow each other in a "
            "circle",
            "AttachToTag", MasterName(this), name ? name : "", MasterName(owner));
        return;
    }
    if (!owner->IsReady())
    {
        LOG::e("ERROR! trying to attach to a tag %s of a resource that is not loaded yet!", name ? name : "");
        return;
    }
    // The returned tag belongs to this copy from here on, and DeleteTag frees it.
    m_tag = owner->GetTag(name);
    if (!m_tag)
    {
        LOG::e("ERROR! trying to attach to not existing tag %s", name ? name : "");
        return;
    }
    // Set only once a tag was found, so a refused attachment leaves no owner for Step to follow.
    m_tagOwner = owner->GetSafeId();
    m_tagName = name ? name : "";
}

void ATTACHABLERESOURCE::Step()
{
    // The actor comes first, then the tag, and the render transform last, since it is derived from
    // the position and scale that the first two set.
    if (m_actorId.Valid())
    {
        ACTOR* actor = GetActor();
        if (!actor || !actor->IsActive())
        {
            DetachSequence();
            // Detaching may have released the copy, and then there is nothing left to update.
            if (!IsAcquired())
                return;
        }
        else
        {
            OnUpdateFromActor(actor);
            ATTACHABLEMASTER* master = dynamic_cast<ATTACHABLEMASTER*>(GetMaster());
            // The master's box has changed since this copy last looked: its own cached box is
            // dropped, and the actor is asked to detect its box again.
            if (master && master->GetBoxChangeCounter() != m_masterBoxCounterSeen)
            {
                m_attachedBoxValid = false;
                m_masterBoxCounterSeen = master->GetBoxChangeCounter();
                actor->m_detectBoxPending = true;
            }
        }
    }

    if (m_tagOwner.Valid() && m_tag && g_resources)
    {
        if (RESOURCE* owner = g_resources->GetResource(m_tagOwner))
        {
            // The owner is stepped first, so the tag is read after the owner's own update. An
            // owner that hangs on a tag does the same in turn; AttachToTag refuses circles, so
            // this recursion ends.
            owner->Step();
            // The owner's step may have led to this copy's tag being deleted, so the pointer is
            // tested again before use.
            if (!m_tag)
                return;
            if (m_followPos)
            {
                // The offset is given in the tag's frame. With a tag at x = 5, scaled by 2 and not
                // turned, an attached x of 1 gives 1 * 2 + 5 = 7.
                VECTOR3 p = Scaled(m_attachedPos, m_tag->GetScale());
                p = m_tag->GetAng().GetTransformationMatrix().GetTransformedAsRotation(p) + m_tag->GetPos();
                SetPos(p);
            }
            if (m_followScale)
                SetScale(Scaled(m_tag->GetScale(), m_attachedScale));
            if (m_followAng)
            {
                QUATERNION tagAngle = m_tag->GetAng();
                // With no attached angle the tag's angle is taken as it is; otherwise the attached
                // one is either combined with it or, when not relative, replaces it.
                if (!m_attachedAng.IsZero())
                {
                    if (m_angRelative)
                    {
                        tagAngle.ApplyRotation(m_attachedAng);
                        SetAng(tagAngle);
                    }
                    else
                        SetAng(m_attachedAng);
                }
                else
                    SetAng(tagAngle);
            }
        }
    }

    CAMERA* camera = m_forcedCamDist > 0.0f ? RENDERER::GetCurrentCamera() : nullptr;
    if (camera)
    {
        VECTOR3 c = camera->GetPos();
        VECTOR3 offset = m_position - c;
        float d = std::sqrt(offset.Dot(offset));
        // A copy at the camera itself has no direction to push along: it keeps its last render transform.
        if (d > 0.0f)
        {
            // Scaling the offset and the size by the same factor keeps the apparent size under a
            // perspective camera. At a distance of 20 with a forced distance of 5, k is 0.25: the
            // copy is drawn at a quarter of the way and a quarter of the size.
            float k = m_forcedCamDist / d;
            SetRenderPos(c + offset * k);
            SetRenderScale(m_scale * k);
        }
    }
    else
    {
        SetRenderPos(m_position);
        SetRenderScale(m_scale);
    }
}

void ATTACHABLERESOURCE::OnUpdateFromActor(ACTOR* actor)
{
    // A copy on a tag gets its placement from the tag in Step; the actor then supplies only the
    // values below this block.
    if (!m_tagOwner.Valid())
    {
        if (m_followPos)
        {
            // A zero offset lands on the actor's position anyway, so the matrix work is skipped.
            if (SameVector(m_attachedPos, VECTOR3::ZERO))
                SetPos(actor->GetPos());
            else
                SetPos(actor->TransformLocalVector(m_attachedPos));
        }
        if (m_followAng)
        {
            if (!m_attachedAng.IsZero())
                SetAng(m_angRelative ? m_attachedAng * actor->GetAng() : m_attachedAng);
            else if (m_angRelative)
                SetAng(actor->GetAng());
            else
                SetAng(0.0f, 0.0f, 0.0f);
        }
        if (m_followScale)
            SetScale(Scaled(actor->GetScale(), m_attachedScale));
    }
    // The opacities multiply: 0.5 on a copy of an actor at 0.5 gives 0.25.
    float o = m_attachedOpacity * actor->GetOpacity();
    // StoreOpacity raises the change bit each time, so an equal value is held back while the bit
    // is clear.
    if ((m_changeFlags & ATTACHABLECHANGE_OPACITY) || o != m_opacity)
        StoreOpacity(o);
    // A relative order is added to the actor's: 3 on an actor at 10 gives 13.
    SetZSort(m_zSortRelative ? m_attachedZSort + actor->GetZSort() : m_attachedZSort);
    // Step reads this distance later in the same call, so a change on the actor takes effect at
    // once.
    m_forcedCamDist = actor->GetForcedCamDist();
    m_lightMask = actor->GetLightMask();
}

void ATTACHABLERESOURCE::StoreOpacity(float opacity)
{
    // The field keeps the value as given, and only the byte is limited. The byte is cut, not
    // rounded: 0.5 gives 127.5 and so 127.
    m_opacity = opacity;
    m_changeFlags |= ATTACHABLECHANGE_OPACITY;
    // The byte of an opacity outside 0 to 1 (a script's or a text tag's value, NaN too) is that of the nearer end.
    m_opacityByte = !(opacity > 0.0f) ? 0 : opacity >= 1.0f ? 255 : static_cast<int>(opacity * 255.0f);
}

float ATTACHABLERESOURCE::GetStepDt() const
{
    if (!g_kernel)
        return 0.0f;
    // Time space 1 runs on the raw time step, and every other value on the game's.
    return m_timeSpace == 1 ? g_kernel->m_rawDt : g_kernel->m_gameDt;
}

void ATTACHABLERESOURCE::SetOpacity(float opacity)
{
    // On a copy that follows an active actor this lasts only until the next OnUpdateFromActor,
    // which computes the opacity again from m_attachedOpacity.
    StoreOpacity(opacity);
}

void ATTACHABLERESOURCE::SetAttachedAngAsRelative(const bool& relative)
{
    if (relative == m_angRelative)
        return;
    m_angRelative = relative;
    m_attachedBoxValid = false;
}

void ATTACHABLERESOURCE::SetAttachedPos(const VECTOR3& position)
{
    // Only the offset is stored; the copy's own position follows in the next Step. The cached box
    // contains the offset and so must be rebuilt.
    m_attachedPos = position;
    m_attachedBoxValid = false;
}

void ATTACHABLERESOURCE::SetAttachedPos(float x, float y, float z)
{
    SetAttachedPos(VECTOR3(x, y, z));
}

void ATTACHABLERESOURCE::SetAttachedScale(const VECTOR3& scale)
{
    m_attachedScale = scale;
    m_attachedBoxValid = false;
}

void ATTACHABLERESOURCE::SetAttachedScale(float x, float y, float z)
{
    SetAttachedScale(VECTOR3(x, y, z));
}

void ATTACHABLERESOURCE::SetAttachedAng(const QUATERNION& angle)
{
    m_attachedAng = angle;
    m_attachedBoxValid = false;
}

void ATTACHABLERESOURCE::SetAttachedAng(float yaw, float pitch, float roll)
{
    SetAttachedAng(QUATERNION(yaw, pitch, roll));
}

void ATTACHABLERESOURCE::SetPos(const VECTOR3& position)
{
    StoreFlagged(m_position, position, m_changeFlags, ATTACHABLECHANGE_POS, SameVector);
}

void ATTACHABLERESOURCE::SetPos(float x, float y, float z)
{
    SetPos(VECTOR3(x, y, z));
}

void ATTACHABLERESOURCE::SetScale(const VECTOR3& scale)
{
    StoreFlagged(m_scale, scale, m_changeFlags, ATTACHABLECHANGE_SCALE, SameVector);
}

void ATTACHABLERESOURCE::SetScale(float x, float y, float z)
{
    SetScale(VECTOR3(x, y, z));
}

void ATTACHABLERESOURCE::SetAng(const QUATERNION& angle)
{
    StoreFlagged(m_angle, angle, m_changeFlags, ATTACHABLECHANGE_ANG,
                 [](const QUATERNION& a, const QUATERNION& b) { return a == b; });
}

void ATTACHABLERESOURCE::SetAng(float yaw, float pitch, float roll)
{
    SetAng(QUATERNION(yaw, pitch, roll));
}

void ATTACHABLERESOURCE::SetZSort(int zSort)
{
    StoreFlagged(m_zSort, zSort, m_changeFlags, ATTACHABLECHANGE_ZSORT, [](int a, int b) { return a == b; });
}

void ATTACHABLERESOURCE::SetRenderPos(const VECTOR3& position)
{
    // Kept apart from m_position, so that a forced camera distance moves what is drawn without
    // disturbing the placement it is computed from.
    StoreFlagged(m_renderPos, position, m_changeFlags, ATTACHABLECHANGE_RENDERPOS, SameVector);
}

void ATTACHABLERESOURCE::SetRenderPos(float x, float y, float z)
{
    SetRenderPos(VECTOR3(x, y, z));
}

void ATTACHABLERESOURCE::SetRenderScale(const VECTOR3& scale)
{
    StoreFlagged(m_renderScale, scale, m_changeFlags, ATTACHABLECHANGE_RENDERSCALE, SameVector);
}

void ATTACHABLERESOURCE::SetRenderScale(float x, float y, float z)
{
    SetRenderScale(VECTOR3(x, y, z));
}

BOUNDINGBOX* ATTACHABLERESOURCE::GetBoundingBoxTransformed()
{
    ATTACHABLEMASTER* master = dynamic_cast<ATTACHABLEMASTER*>(GetMaster());
    // Without a master nothing is rebuilt, and the caller gets the box as last stored.
    if (!m_attachedBoxValid && master)
    {
        m_attachedBox = master->GetBoundingBox();
        MATRIX4 m;
        // Only the attached scale, angle and position are applied, so the box is in the frame of
        // what the copy hangs on, not in the world.
        m.SetScale(m_attachedScale);
        m = m * m_attachedAng.GetTransformationMatrix();
        // The fourth row holds the translation, as vectors are multiplied from the left.
        m.m_e[3][0] = m_attachedPos.x;
        m.m_e[3][1] = m_attachedPos.y;
        m.m_e[3][2] = m_attachedPos.z;
        for (VECTOR3& corner : m_attachedBox.m_corners)
            corner = m.GetTransformedCoord(corner);
        m_attachedBox.m_axisAligned = 0;
        // The corners moved but min and max did not, so they must be computed again before use.
        m_attachedBox.m_cacheValid = 0;
        m_attachedBoxValid = true;
        // Notes which state of the master's box this one was built from, so that Step drops it
        // only after a later change.
        m_masterBoxCounterSeen = master->GetBoxChangeCounter();
    }
    return &m_attachedBox;
}

void ATTACHABLERESOURCE::CopyTransformationMatrix(MATRIX4* out) const
{
    out->SetScale(GetScale());
    *out = *out * GetAng().GetTransformationMatrix();
    // The render position is used here, which differs from m_position while a camera distance is
    // forced.
    out->m_e[3][0] = m_renderPos.x;
    out->m_e[3][1] = m_renderPos.y;
    out->m_e[3][2] = m_renderPos.z;
}

VECTOR3 ATTACHABLERESOURCE::TransformLocalVector(const VECTOR3& v) const
{
    // Works with the copy's placement, not its render transform, so a forced camera distance has
    // no effect on the result.
    return m_angle.GetTransformationMatrix().GetTransformedAsRotation(Scaled(v, m_scale)) + m_position;
}

VECTOR3 ATTACHABLERESOURCE::TransformWorldVector(const VECTOR3& v) const
{
    // The inverse of TransformLocalVector: position off, rotation undone by the transpose, then
    // the scale divided out, so no scale component may be zero.
    VECTOR3 w = m_angle.GetTransformationMatrix().GetTranspose().GetTransformedAsRotation(v - m_position);
    return VECTOR3(w.x / m_scale.x, w.y / m_scale.y, w.z / m_scale.z);
}

void ATTACHABLERESOURCE::Dump()
{
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    m_angle.GetAngles(&yaw, &pitch, &roll);
    LOG::l("renderpos %f %f %f", m_renderPos.x, m_renderPos.y, m_renderPos.z);
    LOG::l("renderscale %f %f %f", m_renderScale.x, m_renderScale.y, m_renderScale.z);
    LOG::l("pos %f %f %f", m_position.x, m_position.y, m_position.z);
    LOG::l("scale %f %f %f", m_scale.x, m_scale.y, m_scale.z);
    LOG::l("ang %f %f %f", yaw, pitch, roll);
    LOG::l("opacity %f", m_opacity);
    LOG::l("zsort %d", m_zSort);
    LOG::l("attached actorId %d %d", m_actorId.GetIndex(), m_actorId.GetSerial());
    if (!IsAttached())
        return;
    // The three angle variables are filled again, now with the attached angle, which is printed
    // only for an attached copy.
    m_attachedAng.GetAngles(&yaw, &pitch, &roll);
    LOG::l("attached pos %f %f %f", m_attachedPos.x, m_attachedPos.y, m_attachedPos.z);
    LOG::l("attached scale %f %f %f", m_attachedScale.x, m_attachedScale.y, m_attachedScale.z);
    LOG::l("attached ang %f %f %f", yaw, pitch, roll);
    LOG::l("%f", m_attachedOpacity);
    LOG::l("attached zsort %d", m_attachedZSort);
}
