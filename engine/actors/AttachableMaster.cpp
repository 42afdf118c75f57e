// The attachable master's type and bounding box.
#include "actors/AttachableMaster.h"

KORVAN_CMD_DEFINE_ABSTRACT(ATTACHABLEMASTER, RESOURCEMASTER)

CMDINFO ATTACHABLEMASTER::_CMD_ATTACHABLEMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO ATTACHABLEMASTER::_ATT_ATTACHABLEMASTER[] = {KORVAN_ATT_END_ROW};

void ATTACHABLEMASTER::SetBoundingBoxMin(const VECTOR3& minimum)
{
    m_boundingBoxMin = minimum;
    m_boundingBox.Set(m_boundingBoxMin, m_boundingBoxMax);
    ++m_boxChangeCounter;
}

void ATTACHABLEMASTER::SetBoundingBoxMax(const VECTOR3& maximum)
{
    m_boundingBoxMax = maximum;
    m_boundingBox.Set(m_boundingBoxMin, m_boundingBoxMax);
    ++m_boxChangeCounter;
}
