// The actor's placement and extent: the transform setters and what they tell the scene, the conversions
// between the actor's frame and the world, the local box (by hand or detected from the slots' masters), the
// cached world box, and the two fades scripts start.
#include "actors/Actor.h"

#include "actors/ActorArguments.h"
#include "resources/Resources.h"

namespace
{
// Scale, then rotation, then the translation.
MATRIX4 PlacementMatrix(const VECTOR3& position, const QUATERNION& angle, const VECTOR3& scale)
{
    MATRIX4 scaling;
    scaling.SetScale(scale);
    MATRIX4 placement = scaling * angle.GetTransformationMatrix();
    // The translation goes in last, so the scale and the rotation do not touch it: with a scale of
    // 2, no turn and a position of x = 10, a local x of 1 lands at 12.
    placement.ModifyTranslation(position);
    return placement;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Transform

void ACTOR::AnnounceMoved()
{
    // The world box depends on position, angle, scale and local box. It is only marked stale here,
    // and GetBoundingBoxTransformed rebuilds it on the next request, so several setters in a row
    // cost one rebuild.
    m_worldBoxValid = false;
    SetSceneFlag(ACTORSCENEFLAG_MOVED, ACTORSCENEFLAG_MOVED);
}

void ACTOR::SetPos(const VECTOR3& position)
{
    // An unchanged position keeps the cached world box and does not report a move to the scene.
    if (SameVector(position, m_main.m_pos))
        return;
    m_main.m_pos = position;
    AnnounceMoved();
}

void ACTOR::SetAng(const QUATERNION& angle)
{
    if (!(angle != m_main.m_ang))
        return;
    m_main.m_ang = angle;
    AnnounceMoved();
}

void ACTOR::SetScale(const VECTOR3& scale)
{
    if (SameVector(scale, m_main.m_scale))
        return;
    m_main.m_scale = scale;
    AnnounceMoved();
}

void ACTOR::SetAngVectors(const VECTOR3& forward, const VECTOR3& up)
{
    SetAng(QUATERNION(forward, up));
}

void ACTOR::SetOrientation(const MATRIX4& rotation)
{
    SetAng(QUATERNION(rotation));
}

void ACTOR::UpdateRotateToMove()
{
    // The turn is made on a copy. Turning m_ang in place would make SetAng find no difference and
    // skip the announcement, leaving the world box stale.
    QUATERNION turned = GetAng();
    turned.TransformFw(GetPos() - m_prevPos);
    SetAng(turned);
}

VECTOR3 ACTOR::TransformLocalVector(const VECTOR3& v) const
{
    // Same order as PlacementMatrix: scale per axis, rotate, then add the position.
    VECTOR3 w(v.x * m_main.m_scale.x, v.y * m_main.m_scale.y, v.z * m_main.m_scale.z);
    return m_main.m_ang.GetTransformationMatrix().GetTransformedCoord(w) + m_main.m_pos;
}

VECTOR3 ACTOR::TransformWorldVector(const VECTOR3& v) const
{
    // Undoes TransformLocalVector in reverse order. The transpose of a pure rotation matrix is its
    // inverse. With a position of x = 10, a scale of 2 and no turn, a world x of 12 gives (12 -
    // 10) / 2 = 1. No scale component may be zero, since each one is a divisor.
    VECTOR3 w = m_main.m_ang.GetTransformationMatrix().GetTranspose().GetTransformedCoord(v - m_main.m_pos);
    return VECTOR3(w.x / m_main.m_scale.x, w.y / m_main.m_scale.y, w.z / m_main.m_scale.z);
}

// ---------------------------------------------------------------------------------------------------------------
// Bounding boxes

Att::ACTOR_BoundingBoxProperties* ACTOR::ManualBox() const
{
    // The corners are allocated on first use, even from the const getters. The result is null when
    // the pool has no block, so callers test it.
    if (!m_manualBox)
    {
        void* block = Att::ACTOR_BoundingBoxProperties::myPool->malloc();
        m_manualBox = block ? new (block) Att::ACTOR_BoundingBoxProperties() : nullptr;
    }
    return m_manualBox;
}

void ACTOR::FreeManualBox()
{
    if (!m_manualBox)
        return;
    // The object was built by placement new in a pool block, so it is destroyed by hand and the
    // block goes back to the same pool. A plain delete would hand it to the wrong allocator.
    m_manualBox->~ACTOR_BoundingBoxProperties();
    Att::ACTOR_BoundingBoxProperties::myPool->free(m_manualBox);
    m_manualBox = nullptr;
}

void ACTOR::RebuildManualLocalBox()
{
    // Needs an existing m_manualBox; both corner setters make sure of it through ManualBox()
    // before they call this.
    m_localBox.Set(m_manualBox->m_min, m_manualBox->m_max);
    AnnounceMoved();
}

void ACTOR::SetBoundingBoxMode(int mode)
{
    // Both detecting modes are stored as BBOXUPDATEMODE_DETECTINGAME, so a request for 2 is kept
    // as 1 and switching between them changes nothing.
    int effective = mode == BBOXUPDATEMODE_DETECTINEDITOR ? BBOXUPDATEMODE_DETECTINGAME : mode;
    if (effective != m_boundingBoxMode)
    {
        // Leaving manual mode discards the hand-set corners. A later return to it starts from the
        // default corners, while m_localBox keeps its old extent until a corner is set.
        if (m_boundingBoxMode == BBOXUPDATEMODE_MANUALLY)
            FreeManualBox();
        m_boundingBoxMode = effective;
        if (effective == BBOXUPDATEMODE_MANUALLY)
            ManualBox();
    }
    // Tests the requested mode, outside the change check, so asking for the mode already in force
    // detects the box again.
    if (mode == BBOXUPDATEMODE_DETECTINGAME || mode == BBOXUPDATEMODE_DETECTINEDITOR)
        DetectBoundingBox();
}

void ACTOR::SetBoundingBoxMin(const VECTOR3& min)
{
    // Outside manual mode the corner is ignored, since the box then comes from the slots.
    if (m_boundingBoxMode != BBOXUPDATEMODE_MANUALLY || !ManualBox())
        return;
    m_manualBox->m_min = min;
    RebuildManualLocalBox();
}

void ACTOR::SetBoundingBoxMax(const VECTOR3& max)
{
    if (m_boundingBoxMode != BBOXUPDATEMODE_MANUALLY || !ManualBox())
        return;
    m_manualBox->m_max = max;
    RebuildManualLocalBox();
}

const VECTOR3& ACTOR::GetBoundingBoxMin() const
{
    // Outside manual mode the caller gets the default corner, not the detected one. A reference
    // into the manual block lasts only until the actor leaves manual mode.
    static const Att::ACTOR_BoundingBoxProperties s_default;
    if (m_boundingBoxMode == BBOXUPDATEMODE_MANUALLY && ManualBox())
        return m_manualBox->m_min;
    return s_default.m_min;
}

const VECTOR3& ACTOR::GetBoundingBoxMax() const
{
    static const Att::ACTOR_BoundingBoxProperties s_default;
    if (m_boundingBoxMode == BBOXUPDATEMODE_MANUALLY && ManualBox())
        return m_manualBox->m_max;
    return s_default.m_max;
}

void ACTOR::SetBoundingBox(const BOUNDINGBOX& box)
{
    m_localBox = box;
    // In manual mode the stored corners follow the new box, so that the getters and a later change
    // of a single corner start from it.
    if (m_boundingBoxMode == BBOXUPDATEMODE_MANUALLY && ManualBox())
    {
        // The box's min and max are derived from its corners and may be stale, so they are
        // refreshed before being copied.
        if (!m_localBox.m_cacheValid)
            m_localBox.UpdateAABB();
        m_manualBox->m_min = m_localBox.m_min;
        m_manualBox->m_max = m_localBox.m_max;
    }
    m_worldBoxValid = false;
}

void ACTOR::DetectBoundingBox()
{
    // The origin always belongs to the box.
    BOUNDINGBOX detected;
    for (int slot = 0; slot < m_slotCount; ++slot)
    {
        const ATTACHABLEMASTER* master =
            g_resources ? dynamic_cast<ATTACHABLEMASTER*>(g_resources->GetMaster(m_slotMasters[slot])) : nullptr;
        // A slot whose master is missing or is not attachable adds nothing to the box.
        if (!master)
            continue;
        const unsigned long index = static_cast<unsigned long>(slot);
        const MATRIX4 placement =
            PlacementMatrix(GetResourcesPos(index), GetResourcesAng(index), GetResourcesScale(index));
        // Starts from a corner of the box so far and merges all eight corners of both boxes. A
        // unit master box centred on x = 3 reaches from 2.5 to 3.5; joined with the origin it
        // gives 0 to 3.5.
        VECTOR3 low = detected.m_corners[0];
        VECTOR3 high = low;
        const BOUNDINGBOX& masterBox = master->GetBoundingBox();
        for (int i = 0; i < 8; ++i)
        {
            const VECTOR3 corners[2] = {detected.m_corners[i], placement.GetTransformedCoord(masterBox.m_corners[i])};
            for (const VECTOR3& c : corners)
            {
                low.Set(min(low.x, c.x), min(low.y, c.y), min(low.z, c.z));
                high.Set(max(high.x, c.x), max(high.y, c.y), max(high.z, c.z));
            }
        }
        // Rewrites the corners that the next slot's pass reads, so the box grows from slot to
        // slot.
        detected.Set(low, high);
    }
    SetBoundingBox(detected);
}

BOUNDINGBOX& ACTOR::GetBoundingBoxTransformed()
{
    if (m_worldBoxValid)
        return m_worldBox;
    const MATRIX4 placement = PlacementMatrix(GetPos(), GetAng(), GetScale());
    m_worldBox = m_localBox;
    for (VECTOR3& corner : m_worldBox.m_corners)
        corner = placement.GetTransformedCoord(corner);
    // Only the corners were transformed. A turned box is no longer aligned to the axes, and the
    // min and max copied from the local box do not fit it, so both marks are cleared.
    m_worldBox.m_axisAligned = 0;
    m_worldBox.m_cacheValid = 0;
    m_worldBoxValid = true;
    return m_worldBox;
}

// ---------------------------------------------------------------------------------------------------------------
// Fades

void ACTOR::Fade(float from, float to, float duration)
{
    m_fadeTimeLeft = duration;
    // The opacity jumps to the start value at once; the target and the time left are only recorded
    // here.
    SetOpacity(from);
    m_fadeTarget = to;
    m_fadePending = true;
}

void ACTOR::FadeAnimSpeed(float from, float to, float duration)
{
    // Replaces the whole record, so a new speed fade discards one still under way. A duration of
    // zero or less leaves the sixth field false.
    m_speedFade = ACTORSPEEDFADE{from, to, duration, 0.0f, from, duration > 0.0f, true};
}

SRESULT ACTOR::FadeCmd(const CALLBACKARGUMENT& arguments)
{
    // The script's values are read from index 1 onwards.
    Fade(FloatArgument(arguments, 1), FloatArgument(arguments, 2), FloatArgument(arguments, 3));
    return BoolResult(true);
}

SRESULT ACTOR::FadeAnimSpeed(const CALLBACKARGUMENT& arguments)
{
    FadeAnimSpeed(FloatArgument(arguments, 1), FloatArgument(arguments, 2), FloatArgument(arguments, 3));
    return BoolResult(true);
}
