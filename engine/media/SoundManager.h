// Sounds: SOUNDMASTER, their playing copies SOUNDRESOURCE and their manager SOUNDMANAGER (type code "SNFX"),
// which also recognises a sound name without a type code by its ".wav". Reached through g_SOUNDManager, null
// while none exists. The least the resource root needs of the kind so far.
#pragma once

#include <atomic>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "resources/ResourceManager.h"

class SOUNDMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(SOUNDMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

// A playing sound copy; it carries the name of the sound effect set on it (empty for none).
class SOUNDRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_CMD_DECLARE(SOUNDRESOURCE, ATTACHABLERESOURCE)

public:
    using ATTACHABLERESOURCE::ATTACHABLERESOURCE;

    virtual void SetSoundFx(const char* name) { m_soundFx = name ? name : ""; }
    virtual void RemoveSoundFx() { m_soundFx = ""; }
    const CONSTANTSTRING<char>& GetSoundFx() const { return m_soundFx; }

private:
    CONSTANTSTRING<char> m_soundFx;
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
