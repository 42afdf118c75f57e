// CAMERA, the actor that views the scene: every camera takes the root name "camera", which itself resolves to
// the renderer's current camera. Holds its projection kind, its clipping distances and field of view, and the
// view and projection matrices it gives the renderer, kept in the layout GX takes them in. An initialised
// camera sits in the renderer's camera queue, which steps it once a frame.
#pragma once

#include "actors/Actor.h"
#include "foundation/matrix.h"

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
    // Leaves the renderer's camera queue.
    ~CAMERA() override;

    // Joins the renderer's camera queue.
    void Init() override;
    // Appends a camera at the tail of the chain that starts here; UnqueueCamera unlinks this one.
    void QueueCamera(CAMERA* camera);
    void UnqueueCamera();

    // Switches the projection.
    virtual void SetCameraType(CAMERATYPE type);
    CAMERATYPE GetCameraType() const { return m_cameraType; }
    float GetNearClipping() const { return m_nearClipping; }
    float GetFarClipping() const { return m_farClipping; }
    VECTOR3 GetForward() const override { return GetAng().GetForward(); }
    VECTOR3 GetUp() const override { return GetAng().GetUp(); }

    // Rebuilds the view matrix from the position and orientation (the camera's right, up and forward axes as
    // rows, x mirrored: the renderer mirrors it back when it makes the position matrix) and the perspective
    // projection for the screen's aspect ratio (C_MTXPerspective).
    virtual void UpdateCameraComponents(bool);

    MATRIX4 m_viewMatrix;
    MATRIX4 m_projectionMatrix;
    CAMERA* m_queueNext = nullptr;
    CAMERA* m_queuePrev = nullptr;

protected:
    CAMERATYPE m_cameraType = CAMERATYPE_PERSPECTIVE;
    float m_nearClipping = 1.0f;
    float m_farClipping = 10000.0f;
    // Full vertical field of view in degrees.
    float m_fov = 60.0f;
};

KORVAN_CMD_EXTERN(CAMERA)
