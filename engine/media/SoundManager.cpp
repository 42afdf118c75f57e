// The sound manager: kind, type code and the global pointer.
#include "media/SoundManager.h"

#include "command/CmdBase.h"

SOUNDMANAGER* g_SOUNDManager = nullptr;

SOUNDMANAGER::SOUNDMANAGER()
{
    SetTemplateName("SOUND");
    g_SOUNDManager = this;
}

SOUNDMANAGER::~SOUNDMANAGER()
{
    if (g_SOUNDManager == this)
        g_SOUNDManager = nullptr;
}

RESOURCEMASTER* SOUNDMANAGER::NewMaster(const char*)
{
    return nullptr;
}

const char* SOUNDMANAGER::GetResourceTypeCode()
{
    return "SNFX";
}

int SOUNDMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_SOUNDMASTERId;
}
