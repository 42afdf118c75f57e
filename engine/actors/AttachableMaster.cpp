// The attachable master's type, attributes and bounding box.
#include "actors/AttachableMaster.h"

// The words stand in the order of the BBOXUPDATEMODE values, so 1 is DetectInGame. A new mode
// needs its word at the matching place.
const CMDENUMWORD BBOXUPDATEMODESTRINGS[] = {"Manually", "DetectInGame", "DetectInEditor", ""};

KORVAN_CMD_DEFINE_ABSTRACT(ATTACHABLEMASTER, RESOURCEMASTER)

CMDINFO ATTACHABLEMASTER::_CMD_ATTACHABLEMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO ATTACHABLEMASTER::_ATT_ATTACHABLEMASTER[] = {
    AttEnumRow("BoundingBoxMode", BBOXUPDATEMODESTRINGS, &ATTACHABLEMASTER::GetBoundingBoxMode,
               &ATTACHABLEMASTER::SetBoundingBoxMode),
    AttRow<ATTTYPE_V3>("BoundingBoxMin", &ATTACHABLEMASTER::GetBoundingBoxMin,
                       &ATTACHABLEMASTER::SetBoundingBoxMin),
    AttRow<ATTTYPE_V3>("BoundingBoxMax", &ATTACHABLEMASTER::GetBoundingBoxMax,
                       &ATTACHABLEMASTER::SetBoundingBoxMax),
    KORVAN_ATT_END_ROW,
};

bool ATTACHABLEMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    // A source of another type makes the clone fail, but by then the base class has already copied
    // its own attributes.
    ATTACHABLEMASTER* from = dynamic_cast<ATTACHABLEMASTER*>(source);
    if (!from)
        return false;
    // These setters are virtual, so a derived master's overrides take part in the clone.
    SetBoundingBoxMode(from->GetBoundingBoxMode());
    SetBoundingBoxMin(from->GetBoundingBoxMin());
    SetBoundingBoxMax(from->GetBoundingBoxMax());
    return true;
}

void ATTACHABLEMASTER::SetBoundingBoxMin(const VECTOR3& min)
{
    m_boundingBoxMin = min;
    // The other corner is used as it stands: setting only min to -2 on a new master gives a box
    // from -2 to the default 0.5.
    m_box.Set(m_boundingBoxMin, m_boundingBoxMax);
    // Copies compare this counter with the last value they saw, so each call counts, even one with
    // an equal corner.
    ++m_boxChangeCounter;
}

void ATTACHABLEMASTER::SetBoundingBoxMax(const VECTOR3& max)
{
    m_boundingBoxMax = max;
    m_box.Set(m_boundingBoxMin, m_boundingBoxMax);
    ++m_boxChangeCounter;
}

void ATTACHABLEMASTER::StoreBoundingBox(const VECTOR3& min, const VECTOR3& max)
{
    m_boundingBoxMin = min;
    m_boundingBoxMax = max;
    m_box.Set(m_boundingBoxMin, m_boundingBoxMax);
    ++m_boxChangeCounter;
}
