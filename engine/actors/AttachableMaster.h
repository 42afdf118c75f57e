// ATTACHABLEMASTER, the base of every resource kind whose copies can hang on an actor's resource slot or on
// a bone tag (models, emitters, effects, sounds, decals, texts, lights and others): so far the master's
// bounding box.
#pragma once

#include "foundation/BoundingBox.h"
#include "resources/ResourceMaster.h"

class ATTACHABLEMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(ATTACHABLEMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;

    // Each rebuilds the box from min and max and counts a change.
    virtual void SetBoundingBoxMin(const VECTOR3& minimum);
    virtual void SetBoundingBoxMax(const VECTOR3& maximum);
    const VECTOR3& GetBoundingBoxMin() const { return m_boundingBoxMin; }
    const VECTOR3& GetBoundingBoxMax() const { return m_boundingBoxMax; }
    const BOUNDINGBOX& GetBoundingBox() const { return m_boundingBox; }
    int GetBoxChangeCounter() const { return m_boxChangeCounter; }

private:
    VECTOR3 m_boundingBoxMin{-0.5f, -0.5f, -0.5f};
    VECTOR3 m_boundingBoxMax{0.5f, 0.5f, 0.5f};
    int m_boxChangeCounter = 0;
    BOUNDINGBOX m_boundingBox;
};
