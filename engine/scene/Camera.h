// CAMERA, the actor that views the scene: every camera takes the root name "camera", which itself resolves to
// the renderer's current camera. Holds its projection kind.
#pragma once

#include "actors/Actor.h"

enum CAMERATYPE
{
    CAMERATYPE_PERSPECTIVE = 0,
    CAMERATYPE_ORTHOGONAL = 1,
    CAMERATYPE_PSM = 2,
    CAMERATYPE_OSM = 3,
    CAMERATYPE_OSBBSM = 4,
    CAMERATYPE_SPOT = 5,
    CAMERATYPE_CUBE = 6,
};

class CAMERA : public ACTOR
{
    KORVAN_CMD_DECLARE(CAMERA, ACTOR)

public:
    // Takes the root name "camera".
    CAMERA();
    // Stops being the renderer's main or current camera.
    ~CAMERA() override;

    // Switches the projection.
    virtual void SetCameraType(CAMERATYPE type);
    CAMERATYPE GetCameraType() const { return m_cameraType; }

protected:
    CAMERATYPE m_cameraType = CAMERATYPE_PERSPECTIVE;
};

KORVAN_CMD_EXTERN(CAMERA)
