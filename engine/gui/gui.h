// GUI: the screen shown and the registry of GUI controls by handle and name (1024 slots). Reached through
// g_gui and the root name "gui". Layers, groups and drawing fill in later.
#pragma once

#include "command/CmdBase.h"
#include "foundation/SafeIndex.h"
#include "foundation/ShortString.h"

// The base of every GUI control.
class GUICONTROL : public CMDBASE
{
    KORVAN_CMD_DECLARE(GUICONTROL, CMDBASE)

public:
    GUICONTROL() = default;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;
};

KORVAN_CMD_EXTERN(GUICONTROL)

class GUI : public CMDBASE
{
    KORVAN_CMD_DECLARE(GUI, CMDBASE)

public:
    static constexpr int CONTROLS_MAX = 1024;
    static constexpr int BASE_ZSORT = 120;

    // Takes the root name "gui".
    GUI();
    ~GUI() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    virtual void Init();
    virtual void Step();
    // The destroy step, run before the GUI is deleted: the controls go.
    virtual void Destroy();
    // Shows the group template of that name as the screen; an unknown one falls back to the empty base
    // screen.
    virtual void SetScreen(const FIXEDSTRING<512, char>& name);
    virtual void SetLanguage(const CONSTANTSTRING<char>& language);
    // The render Z at which the GUI's drawing starts.
    virtual int GetBaseZSort() { return BASE_ZSORT; }

    // Takes ownership of the control and registers it; false when the registry is full.
    bool AddControl(GUICONTROL* control);
    GUICONTROL* GetControl(SAFEID id);
    GUICONTROL* GetControl(const char* name);

    const char* GetScreenName() const { return m_screen.S(); }

private:
    SAFEINDEX<GUICONTROL, SAFEIDTYPE_GUICONTROL, CONTROLS_MAX, 521> m_controls;
    FIXEDSTRING<512, char> m_screen;
    CONSTANTSTRING<char> m_language;
};

KORVAN_CMD_EXTERN(GUI)

extern GUI* g_gui;
