// Sounds: SOUNDMASTER and their manager SOUNDMANAGER (type code "SNFX"), which also recognises a sound name
// without a type code by its ".wav". Reached through g_SOUNDManager, null while none exists. The least the
// resource root needs of the kind so far.
#pragma once

#include <atomic>

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class SOUNDMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(SOUNDMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class SOUNDMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "sound".
    SOUNDMANAGER();

    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    // A text containing ".wav".
    bool CheckRecognizeType(const char* text) override;
    int GetMastersCmdTypeToSave() override;

    // Nested global mute: the first mute silences every sound, the last unmute gives the sound back. From any
    // thread (a disc reader's fault episode mutes).
    static void MuteAllSound();
    static void UnMuteAllSound();
    static bool IsAllSoundMuted() { return s_muteDepth > 0; }

private:
    static std::atomic<int> s_muteDepth;
};

KORVAN_RESOURCEMANAGER_EXTERN(SOUND)
