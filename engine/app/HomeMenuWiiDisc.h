// HOMEMENUWIIDISC: the Home Button Menu integration of a game run from the disc, installed by the disc
// plug-in. Its data are files below m_dataPath, each read whole into a block of the menu's heap: the
// no-entry icon for the whole run, the layout archive of the console's language, the speaker sounds, the
// message table, the configuration and the menu's sounds while the menu is open.
#pragma once

#include "app/HomeMenuWiiBase.h"

class HOMEMENUWIIDISC : public HOMEMENUWIIBASE
{
public:
    HOMEMENUWIIDISC() = default;
    // Frees the no-entry icon's file.
    ~HOMEMENUWIIDISC() override;

    // Loads "/homeBtnIcon.tpl" as the no-entry icon; without it the menu is disabled for the run.
    void Init() override;
    void InitHBM() override;
    void CleanupHBM() override;

    // The file m_dataPath + name as a block of the menu's heap (its size in `size`); null (not logged) when
    // the file is missing or empty.
    void* LoadFile(const char* name, uint32_t* size);

private:
    void* m_banIconFile = nullptr;
};

HOMEMENUWIIBASE* HOMEMENUWIIDISCCreate();
