// Actor views: GUIACTOR makes a plain scene actor from the actor template its template GUIACTORMASTER names
// (ActorResources) and keeps it where the control lies on the screen: at the world point that the camera of
// the view's layer shows at the control's absolute position, ScreenPosZ in front of that camera, scaled by the
// control's size, turned with the camera and the control's roll, with its z-sort and opacity; again whenever
// the control or that camera changes. Its manager GUIACTORMANAGER has the type code "GACT".
//
// GUIVIEWPLACEMENT is the placement the actor view and the resource view (GuiResource.h) share: the camera
// values last applied, the pivot layer with its corners, and the placement of anything with the actor's
// transform setters (an actor or an attachable copy).
#pragma once

#include "gui/GuiControl.h"
#include "resources/ResourceManager.h"
#include "scene/Camera.h"

class ACTOR;
class GUILAYER;

class GUIVIEWPLACEMENT
{
public:
    // The camera of the first render pass that draws the layer, else the main camera; null without one.
    static CAMERA* CameraOf(const GUILAYER* layer);

    // Marks the control's size, position or orientation for a camera whose field of view, position or
    // orientation moved from the values last applied.
    void MarkCameraChanges(GUICONTROL& control);

    // Places the target for the control's placement marks that are set: `depth` in front of the layer's
    // camera, scaled by the absolute size times `scale` (x and y the template's area, z the depth axis),
    // rolled by the control's orientation and then turned by `turn`; the pivot layer follows a move or a
    // turn. The marks stay (the view clears them).
    template <class TARGET>
    void Place(GUICONTROL& control, TARGET& target, float depth, const VECTOR3& scale, const QUATERNION& turn);

    // The pivot role: a null layer ends it (the corners stay). True when the layer is to be mapped now.
    bool SetPivot(GUILAYER* layer, const VECTOR3& c0, const VECTOR3& c1, const VECTOR3& c2, const VECTOR3& c3);
    // Hands the pivot layer the screen points of the corners, carried into the world by the target.
    template <class TARGET> void UpdatePivot(const GUILAYER* ownLayer, const TARGET& target);

    // The layer a SetAsPivotForLayer command names (argument 1, a string value; another type names none).
    static GUILAYER* LayerArgument(const CALLBACKARGUMENT& arguments);
    // The four corners after it (arguments 2 to 5); a wrong value counts as the zero vector.
    static void CornerArguments(const CALLBACKARGUMENT& arguments, VECTOR3 corners[4]);

    GUILAYER* GetPivotLayer() const { return m_pivotLayer; }
    const VECTOR3& GetAppliedCameraPos() const { return m_cameraPos; }
    const QUATERNION& GetAppliedCameraAng() const { return m_cameraAng; }
    float GetAppliedFov() const { return m_fov; }

private:
    // The screen points of four world points, to the pivot layer.
    void MapPivot(CAMERA* camera, const VECTOR3 world[4]);

    VECTOR3 m_cameraPos{0.0f, 0.0f, 0.0f};
    QUATERNION m_cameraAng;
    float m_fov = 0.0f;
    GUILAYER* m_pivotLayer = nullptr;
    VECTOR3 m_pivotCorners[4];
};

class GUIACTORMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_MEMBERS(GUIACTORMASTER, , override)

public:
    GUIACTORMASTER(RESOURCEMANAGER* manager, const char* name) : GUICONTROLMASTER(manager, name) {}

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    virtual void SetActorResources(const CONSTANTSTRING<char>& name);
    virtual void SetScreenPosZ(float depth) { m_screenPosZ = depth; }
    const CONSTANTSTRING<char>& GetActorResources() const { return m_actorResources; }
    float GetScreenPosZ() const { return m_screenPosZ; }

private:
    CONSTANTSTRING<char> m_actorResources;
    float m_screenPosZ = 10.0f;
};

class GUIACTORMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guiactor".
    GUIACTORMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Step() override {}
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIACTOR)

class GUIACTOR : public GUICONTROL
{
    KORVAN_CMD_MEMBERS(GUIACTOR, , override)

public:
    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    GUIACTOR(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer) : GUICONTROL(master, parent, layer) {}

    // "actor" names the view's actor.
    CMDBASE* FindObjectInMyContext(const char* name) override;
    int GetType() const override { return GUICONTROLTYPE_ACTOR; }
    int GetBaseType() const override { return GUICONTROLTYPE_CONTROL; }
    // Registration, then the actor of the template's actor template, named, activated and placed at once.
    void Init() override;
    // The actor is deleted through the scene.
    void Destroy() override;
    // The camera's changes mark the placement, then the control's step.
    void Step() override;
    // Places the actor for the marks that are set; an actor that is gone ends the view.
    void UpdateResources() override;

    // Command: a layer name and four corners in the actor's local space; always true.
    virtual SRESULT SetAsPivotForLayer(const CALLBACKARGUMENT& arguments);
    void SetAsPivotForLayer(GUILAYER* layer, const VECTOR3& c0, const VECTOR3& c1, const VECTOR3& c2,
                            const VECTOR3& c3);
    void UpdateLayerPivot(ACTOR* actor);

    const SAFEID& GetActorId() const { return m_actor; }
    ACTOR* GetActor() const;
    const GUIVIEWPLACEMENT& GetPlacement() const { return m_placement; }

    // The number the next actor of any view is named with.
    static int GetNextActorNumber() { return s_actorCounter; }

private:
    GUIACTORMASTER* Master() const;

    SAFEID m_actor;
    GUIVIEWPLACEMENT m_placement;
    static int s_actorCounter;
};

template <class TARGET>
void GUIVIEWPLACEMENT::Place(GUICONTROL& control, TARGET& target, float depth, const VECTOR3& scale,
                             const QUATERNION& turn)
{
    const unsigned int marks = control.GetDirty();
    CAMERA* camera = CameraOf(control.GetLayer());
    // A camera that has not drawn yet derives its screen plane from its field of view first.
    if (camera)
        camera->UpdateCameraComponents(false);
    if (marks & GUICONTROL::DIRTY_POS)
    {
        if (camera)
        {
            target.SetPos(camera->GetWorldPoint(control.GetAbsScreenPos(), depth));
            m_cameraPos = camera->GetPos();
        }
    }
    if (marks & GUICONTROL::DIRTY_SIZE)
    {
        const VECTOR2& size = control.GetAbsSize();
        target.SetScale(VECTOR3(size.x * scale.x, size.y * scale.y, size.x * scale.z));
        if (camera)
            m_fov = camera->GetFov();
    }
    if (marks & GUICONTROL::DIRTY_ZSORT)
        target.SetZSort(control.GetAbsZSort());
    if (marks & GUICONTROL::DIRTY_OPACITY)
        target.SetOpacity(control.GetAbsOpacity());
    if ((marks & GUICONTROL::DIRTY_ORIENTATION) && camera)
    {
        QUATERNION ang(camera->GetForward(), camera->GetUp());
        QUATERNION roll;
        roll.SetRoll(-control.GetAbsOrientation());
        ang.ApplyRotation(roll);
        ang.ApplyRotation(turn);
        target.SetAng(ang);
        m_cameraAng = camera->GetAng();
    }
    if (m_pivotLayer && (marks & (GUICONTROL::DIRTY_POS | GUICONTROL::DIRTY_ORIENTATION)))
        UpdatePivot(control.GetLayer(), target);
}

template <class TARGET> void GUIVIEWPLACEMENT::UpdatePivot(const GUILAYER* ownLayer, const TARGET& target)
{
    VECTOR3 world[4];
    for (int i = 0; i < 4; ++i)
        world[i] = target.TransformLocalVector(m_pivotCorners[i]);
    MapPivot(CameraOf(ownLayer), world);
}
