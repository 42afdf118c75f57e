// The Home Button Menu singleton, its factory and the menu's opening.
#include "app/HomeMenuWiiBase.h"

#include "foundation/Log.h"

HOMEMENUWIIBASE* g_homeMenuWii = nullptr;

HOMEMENUWIIBASE* HOMEMENUWIIBASECreate()
{
    return new HOMEMENUWIIBASE();
}

HOMEMENUWIIBASE* (*HOMEMENUWIIBASECreator)() = HOMEMENUWIIBASECreate;

void HOMEMENUWIIBASE::Init()
{
    m_menuReady = true;
}

void HOMEMENUWIIBASE::Show()
{
    if (m_disabled || !m_menuReady || m_isOpen)
        return;
    if (!m_allowed)
    {
        LOG::l("%s> Home menu not allowed now", "Show");
        return;
    }
    m_isOpen = true;
}

void HOMEMENUWIIBASE::Close()
{
    m_isOpen = false;
}

void HOMEMENUWIIBASE::Render() {}
