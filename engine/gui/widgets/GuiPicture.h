// Pictures: GUIPICTURE shows one decal copy stretched over the control's area; its template
// GUIPICTUREMASTER names the decal master (Texture), its manager GUIPICTUREMANAGER has the type code "GPCT".
// Scripts change the picture's decal through Background.
#pragma once

#include "gui/GuiControl.h"
#include "resources/ResourceManager.h"

class DECALRESOURCE;

class GUIPICTUREMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_MEMBERS(GUIPICTUREMASTER, , override)

public:
    GUIPICTUREMASTER(RESOURCEMANAGER* manager, const char* name) : GUICONTROLMASTER(manager, name) {}

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    virtual void SetTexture(const TEXTUREDESC& texture);
    const TEXTUREDESC& GetTexture() const { return m_texture; }

private:
    TEXTUREDESC m_texture;
};

class GUIPICTUREMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guipicture".
    GUIPICTUREMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Step() override {}
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIPICTURE)

class GUIPICTURE : public GUICONTROL
{
    KORVAN_CMD_MEMBERS(GUIPICTURE, , override)

public:
    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    GUIPICTURE(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer) : GUICONTROL(master, parent, layer) {}

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetType() const override { return GUICONTROLTYPE_PICTURE; }
    int GetBaseType() const override { return GUICONTROLTYPE_CONTROL; }
    // Registration, then the decal of the template's texture.
    void Init() override;
    // The decal goes first.
    void Destroy() override;
    // The decal over the template's control area.
    void UpdateResources() override;

    // A new decal of that texture (none for the default reference), placed at once.
    virtual void SetBackground(const TEXTUREDESC& texture);
    virtual SRESULT SetBackgroundVertices(const CALLBACKARGUMENT& arguments);
    void SetBackgroundVertices(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& d);
    // Corners from absolute screen positions (four VECTOR2 arguments; no command names it).
    virtual SRESULT SetBackgroundVerticesScreenPos(const CALLBACKARGUMENT& arguments);
    void SetBackgroundVerticesScreenPos(const VECTOR2& a, const VECTOR2& b, const VECTOR2& c,
                                        const VECTOR2& d);

    const TEXTUREDESC& GetBackground() const { return m_background; }
    DECALRESOURCE* GetDecal() const;

private:
    void ReleaseDecal();

    TEXTUREDESC m_background;
    SAFEID m_decal;
    VECTOR3 m_corners[4] = {VECTOR3(0.5f, 0.5f, 0.0f), VECTOR3(0.5f, -0.5f, 0.0f), VECTOR3(-0.5f, 0.5f, 0.0f),
                            VECTOR3(-0.5f, -0.5f, 0.0f)};
};
