// ATTACHABLEMASTER, the base of every resource kind whose copies can hang on an actor's resource slot or on
// a tag (models, emitters, effects, sounds, decals, texts, lights, paths and the actor templates): it adds a
// bounding box with its update mode to the resource master. Copies see a changed box through its change
// counter.
#pragma once

#include "foundation/BoundingBox.h"
#include "resources/ResourceMaster.h"

// How a box is obtained; shared with actors.
enum BBOXUPDATEMODE
{
    BBOXUPDATEMODE_MANUALLY = 0,
    BBOXUPDATEMODE_DETECTINGAME = 1,
    BBOXUPDATEMODE_DETECTINEDITOR = 2
};

extern const CMDENUMWORD BBOXUPDATEMODESTRINGS[];

class ATTACHABLEMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(ATTACHABLEMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;

    // Copies mode, min and max of another attachable master through the setters.
    bool DoCloneAttributes(CMDBASE* source) override;

    virtual void SetBoundingBoxMode(int mode) { m_boundingBoxMode = mode; }
    // Each stores its corner, rebuilds the box from min and max and counts the change.
    virtual void SetBoundingBoxMin(const VECTOR3& min);
    virtual void SetBoundingBoxMax(const VECTOR3& max);

    int GetBoundingBoxMode() const { return m_boundingBoxMode; }
    const VECTOR3& GetBoundingBoxMin() const { return m_boundingBoxMin; }
    const VECTOR3& GetBoundingBoxMax() const { return m_boundingBoxMax; }
    int GetBoxChangeCounter() const { return m_boxChangeCounter; }
    // All corners at the origin until min or max is set.
    const BOUNDINGBOX& GetBoundingBox() const { return m_box; }

protected:
    // Stores both corners, rebuilds the box and counts one change.
    void StoreBoundingBox(const VECTOR3& min, const VECTOR3& max);

private:
    VECTOR3 m_boundingBoxMin{-0.5f, -0.5f, -0.5f};
    VECTOR3 m_boundingBoxMax{0.5f, 0.5f, 0.5f};
    int m_boundingBoxMode = BBOXUPDATEMODE_DETECTINGAME;
    int m_boxChangeCounter = 0;
    BOUNDINGBOX m_box;
};
