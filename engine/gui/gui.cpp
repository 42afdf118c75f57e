// The GUI root: screen choice and the control registry.
#include "gui/gui.h"

#include "command/CmdMgr.h"
#include "foundation/Log.h"

GUI* g_gui = nullptr;

KORVAN_CMD_DEFINE(GUICONTROL, CMDBASE)

CMDINFO GUICONTROL::_CMD_GUICONTROL[] = {KORVAN_CMD_END_ROW};
ATTINFO GUICONTROL::_ATT_GUICONTROL[] = {KORVAN_ATT_END_ROW};

KORVAN_CMD_DEFINE(GUI, CMDBASE)

CMDINFO GUI::_CMD_GUI[] = {KORVAN_CMD_END_ROW};
ATTINFO GUI::_ATT_GUI[] = {KORVAN_ATT_END_ROW};

CMDBASE* GUICONTROL::GetCmdParent()
{
    return g_gui;
}

CMDBASE* GUICONTROL::FindObjectInMyContext(const char*)
{
    return nullptr;
}

namespace
{
CMDBASE* GuiRoot()
{
    return g_gui;
}

CMDBASE* ControlFromHandle(SAFEID id)
{
    return g_gui ? g_gui->GetControl(id) : nullptr;
}
} // namespace

// The rows "guiscreen" and "guimessage" are provided once the layers and the message system exist.
GUI::GUI()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_gui, GuiRoot);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_GUICONTROL, ControlFromHandle);
    CMDMGR::InitRootNamespaceObject(this, "gui");
}

GUI::~GUI()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_gui, nullptr);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_GUICONTROL, nullptr);
}

CMDBASE* GUI::GetCmdParent()
{
    return g_scriptingRootObject;
}

CMDBASE* GUI::FindObjectInMyContext(const char* name)
{
    return GetControl(name);
}

void GUI::Init() {}

void GUI::Step() {}

void GUI::Destroy()
{
    while (m_controls.GetCount() > 0)
    {
        SAFEID id = m_controls.GetAt(m_controls.GetFirstUsed())->GetSafeId();
        m_controls.Delete(id);
    }
}

void GUI::SetScreen(const FIXEDSTRING<512, char>& name)
{
    // No group template exists yet: every screen is the empty base screen.
    LOG::w("%s> Set screen could not find group template: %s", "SetScreen", name.S());
    LOG::e("no base screen");
    m_screen = name.S();
}

void GUI::SetLanguage(const CONSTANTSTRING<char>& language)
{
    m_language = language;
}

bool GUI::AddControl(GUICONTROL* control)
{
    if (!control)
        return false;
    if (m_controls.Insert(control, RENAMENEW).Valid())
        return true;
    delete control;
    return false;
}

GUICONTROL* GUI::GetControl(SAFEID id)
{
    return id.GetType() == SAFEIDTYPE_GUICONTROL ? m_controls[id] : nullptr;
}

GUICONTROL* GUI::GetControl(const char* name)
{
    return name ? m_controls[name] : nullptr;
}
