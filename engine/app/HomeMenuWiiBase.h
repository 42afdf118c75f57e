// The Home Button Menu integration: the flags that scripts and the kernel read and write, and the menu's
// opening and drawing. Made through HOMEMENUWIIBASECreator (the disc plug-in installs the disc class).
#pragma once

class HOMEMENUWIIBASE
{
public:
    HOMEMENUWIIBASE() = default;
    virtual ~HOMEMENUWIIBASE() = default;

    virtual void Init();
    // Opens the menu when it is allowed and not disabled; otherwise only the no-entry icon would show.
    virtual void Show();
    virtual void Close();
    // Draws the open menu at the end of the renderer's frame.
    virtual void Render();

    bool m_disabled = false;
    bool m_isOpen = false;
    bool m_forceClose = false;
    bool m_menuReady = false;
    bool m_allowed = true;
};

HOMEMENUWIIBASE* HOMEMENUWIIBASECreate();
extern HOMEMENUWIIBASE* (*HOMEMENUWIIBASECreator)();
extern HOMEMENUWIIBASE* g_homeMenuWii;
