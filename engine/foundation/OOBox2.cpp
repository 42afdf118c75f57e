// The two-dimensional oriented box.
#include "foundation/OOBox2.h"

// Copies centre, axes and half-extents as given; nothing is normalised, so callers must pass unit
// axes.
void OOBOX2::Set(const VECTOR2& centre, const VECTOR2& axis0, const VECTOR2& axis1, float extent0,
                 float extent1)
{
    m_centre = centre;
    m_axis[0] = axis0;
    m_axis[1] = axis1;
    m_extent[0] = extent0;
    m_extent[1] = extent1;
}
