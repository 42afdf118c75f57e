// Player templates: PLAYERMASTER, what the screens' scripts read for one player (the player's colour and the
// GUI group template of the player's panel), and their manager PLAYERMANAGER (type code "PLYR", template file
// "player"). No game code reads them: the scripts read their attributes.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class PLAYERMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(PLAYERMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;

    int GetObjectVersion() override { return 1; }
    // The base's copy, then the colour and the group.
    bool DoCloneAttributes(CMDBASE* source) override;

    virtual void SetColor(RGBCOLOR color) { m_color = color; }
    virtual void SetGuiGroup(const CONSTANTSTRING<char>& group) { m_guiGroup = group; }

    RGBCOLOR GetColor() const { return m_color; }
    const CONSTANTSTRING<char>& GetGuiGroup() const { return m_guiGroup; }

private:
    CONSTANTSTRING<char> m_guiGroup;
    RGBCOLOR m_color{255, 255, 255};
};

class PLAYERMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "player".
    PLAYERMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
};

extern int CMDTYPE_PLAYERMASTERId;
KORVAN_RESOURCEMANAGER_EXTERN(PLAYER)
