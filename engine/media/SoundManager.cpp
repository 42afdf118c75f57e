// The sound manager and its masters.
#include "media/SoundManager.h"

#include <cstring>

// Supplies the sound manager's identity and plain masters, and keeps a global mute depth. Each
// mute adds one level and each unmute removes one, so nested requests must be paired.
KORVAN_CMD_DEFINE_ABSTRACT(SOUNDMASTER, ATTACHABLEMASTER)

CMDINFO SOUNDMASTER::_CMD_SOUNDMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO SOUNDMASTER::_ATT_SOUNDMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_CMD_DEFINE_ABSTRACT(SOUNDRESOURCE, RESOURCE)

CMDINFO SOUNDRESOURCE::_CMD_SOUNDRESOURCE[] = {KORVAN_CMD_END_ROW};
ATTINFO SOUNDRESOURCE::_ATT_SOUNDRESOURCE[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(SOUND)

std::atomic<int> SOUNDMANAGER::s_muteDepth{0};

void SOUNDMANAGER::MuteAllSound()
{
    ++s_muteDepth;
}

void SOUNDMANAGER::UnMuteAllSound()
{
    int depth = s_muteDepth;
    // A failed exchange reloads depth, so the zero test always sees a current value and an extra
    // unmute leaves 0 instead of -1.
    while (depth > 0 && !s_muteDepth.compare_exchange_weak(depth, depth - 1))
    {
    }
}

SOUNDMANAGER::SOUNDMANAGER()
{
    SetTemplateName("SOUND");
}

bool SOUNDMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* SOUNDMANAGER::NewMaster(const char* name)
{
    return new SOUNDMASTER(this, name);
}

const char* SOUNDMANAGER::GetResourceTypeCode()
{
    return "SNFX";
}

bool SOUNDMANAGER::CheckRecognizeType(const char* text)
{
    // Matches anywhere in the text and is case-sensitive; null answers false.
    return text && std::strstr(text, ".wav") != nullptr;
}

int SOUNDMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_SOUNDMASTERId;
}
