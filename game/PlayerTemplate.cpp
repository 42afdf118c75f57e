// The player templates manager and its masters.
#include "game/PlayerTemplate.h"

// Defines the player template type with its two named attributes, and the manager that creates its
// masters and reports their type code and command type.
KORVAN_CMD_DEFINE_TYPE_ID(PLAYERMASTER)
KORVAN_CMD_DEFINE_ABSTRACT(PLAYERMASTER, RESOURCEMASTER)

CMDINFO PLAYERMASTER::_CMD_PLAYERMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO PLAYERMASTER::_ATT_PLAYERMASTER[] = {
    AttRow<ATTTYPE_RGB>("Color", &PLAYERMASTER::GetColor, &PLAYERMASTER::SetColor),
    AttRow<ATTTYPE_STRING>("GuiGroup", &PLAYERMASTER::GetGuiGroup, &PLAYERMASTER::SetGuiGroup),
    KORVAN_ATT_END_ROW,
};

bool PLAYERMASTER::DoCloneAttributes(CMDBASE* source)
{
    // The base copies first, and its refusal ends the clone before the colour or the group has
    // changed.
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    auto* other = dynamic_cast<PLAYERMASTER*>(source);
    if (!other)
        return true;
    // Copying goes through the virtual setters, so a derived class that overrides one also takes
    // part in the clone.
    SetColor(other->GetColor());
    SetGuiGroup(other->GetGuiGroup());
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(PLAYER)

PLAYERMANAGER::PLAYERMANAGER()
{
    SetTemplateName("PLAYER");
}

RESOURCEMASTER* PLAYERMANAGER::NewMaster(const char* name)
{
    return new PLAYERMASTER(this, name);
}

const char* PLAYERMANAGER::GetResourceTypeCode()
{
    return "PLYR";
}

int PLAYERMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_PLAYERMASTERId;
}
