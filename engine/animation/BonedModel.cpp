// The boned-model manager, its masters and copies.
#include "animation/BonedModel.h"

KORVAN_CMD_DEFINE_ABSTRACT(BONEDMODELMASTER, ANIMATEDMODELMASTER)

CMDINFO BONEDMODELMASTER::_CMD_BONEDMODELMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO BONEDMODELMASTER::_ATT_BONEDMODELMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_CMD_DEFINE_ABSTRACT(BONEDMODELRESOURCE, ANIMATEDMODELRESOURCE)

CMDINFO BONEDMODELRESOURCE::_CMD_BONEDMODELRESOURCE[] = {KORVAN_CMD_END_ROW};
ATTINFO BONEDMODELRESOURCE::_ATT_BONEDMODELRESOURCE[] = {KORVAN_ATT_END_ROW};

bool BONEDMODELRESOURCE::SetMaterial(const char*, const char*)
{
    return false;
}

bool BONEDMODELRESOURCE::SetMaterial(int, const char*)
{
    return false;
}

bool BONEDMODELRESOURCE::SetAllMaterials(const char*)
{
    return false;
}

bool BONEDMODELRESOURCE::SetMaterialEnabled(const char*, bool)
{
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(BONEDMODEL)

BONEDMODELMANAGER::BONEDMODELMANAGER()
{
    SetTemplateName("BONEDMODEL");
}

bool BONEDMODELMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* BONEDMODELMANAGER::NewMaster(const char* name)
{
    return new BONEDMODELMASTER(this, name);
}

const char* BONEDMODELMANAGER::GetResourceTypeCode()
{
    return "BNMD";
}

void BONEDMODELMANAGER::IgnoreAnimationCallbacks(int id)
{
    m_ignoredCallbacks.insert(id);
}

void BONEDMODELMANAGER::ActiveAnimationCallbacks(int id)
{
    m_ignoredCallbacks.erase(id);
}
