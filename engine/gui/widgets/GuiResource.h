// Resource views: GUIRESOURCE shows one attachable resource copy (a model, an effect, an emitter) named by its
// template GUIRESOURCEMASTER (Resource: a type code, ':' and a name, or a bare name), without an actor, placed
// as the actor view places its actor (GuiActor.h) at the view's own depth ScreenPosZ, with the template's
// Scale and Ang on top and the specific value handed to the copy, which runs in the time space of the view's
// group. A reference that gives a copy of another kind is refused with a message. Destroying the view detaches
// the copy. Its manager GUIRESOURCEMANAGER has the type code "GRES".
#pragma once

#include "gui/widgets/GuiActor.h"

class ATTACHABLERESOURCE;

class GUIRESOURCEMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_MEMBERS(GUIRESOURCEMASTER, , override)

public:
    GUIRESOURCEMASTER(RESOURCEMANAGER* manager, const char* name) : GUICONTROLMASTER(manager, name) {}

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    virtual void SetResource(const CONSTANTSTRING<char>& reference);
    virtual void SetScreenPosZ(float depth) { m_screenPosZ = depth; }
    virtual void SetScale(const VECTOR3& scale) { m_scale = scale; }
    virtual void SetAng(const QUATERNION& ang) { m_ang = ang; }
    virtual void SetSpecific(int value) { m_specific = value; }
    const QUATERNION& GetAng() const { return m_ang; }
    const VECTOR3& GetScale() const { return m_scale; }
    const CONSTANTSTRING<char>& GetResource() const { return m_resource; }
    float GetScreenPosZ() const { return m_screenPosZ; }
    int GetSpecific() const { return m_specific; }

private:
    QUATERNION m_ang;
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    CONSTANTSTRING<char> m_resource;
    float m_screenPosZ = 10.0f;
    int m_specific = 0;
};

class GUIRESOURCEMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guiresource".
    GUIRESOURCEMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Step() override {}
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIRESOURCE)

class GUIRESOURCE : public GUICONTROL
{
    KORVAN_CMD_MEMBERS(GUIRESOURCE, , override)

public:
    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    GUIRESOURCE(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer) : GUICONTROL(master, parent, layer) {}

    // "res" names the view's copy.
    CMDBASE* FindObjectInMyContext(const char* name) override;
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetType() const override { return GUICONTROLTYPE_RESOURCE; }
    int GetBaseType() const override { return GUICONTROLTYPE_CONTROL; }
    // Registration, then the copy of the template's reference, activated and placed at once.
    void Init() override;
    // The copy is detached (which gives it back).
    void Destroy() override;
    // The camera's changes mark the placement, then the control's step.
    void Step() override;
    // Places the copy for the marks that are set; a copy that is gone ends the view.
    void UpdateResources() override;

    // Moves the copy along the camera's view at once.
    virtual void SetScreenPosZ(float depth);
    // Command: a layer name and four corners in the copy's local space; always true.
    virtual SRESULT SetAsPivotForLayer(const CALLBACKARGUMENT& arguments);
    void SetAsPivotForLayer(GUILAYER* layer, const VECTOR3& c0, const VECTOR3& c1, const VECTOR3& c2,
                            const VECTOR3& c3);
    void UpdateLayerPivot(ATTACHABLERESOURCE* copy);

    float GetScreenPosZ() const { return m_screenPosZ; }
    const SAFEID& GetCopyId() const { return m_copy; }
    ATTACHABLERESOURCE* GetCopy() const;
    const GUIVIEWPLACEMENT& GetPlacement() const { return m_placement; }

private:
    GUIRESOURCEMASTER* Master() const;

    float m_screenPosZ = 10.0f;
    SAFEID m_copy;
    GUIVIEWPLACEMENT m_placement;
};
