// The Home Button Menu integration: a Home press opens the platform's Home menu over the held system, the
// menu runs inside the renderer's frame and its choice is carried out (back, the console's menu, restart);
// while scripts forbid the menu a Home press shows the no-entry icon instead. Made through
// HOMEMENUWIIBASECreator; the base holds the logic and leaves the menu's data to a subclass (the disc plug-in
// installs HOMEMENUWIIDISC).
#pragma once

#include <cstdint>

#include "hbm/HBM.h"
#include "os/OS.h"
#include "pad/KPAD.h"
#include "tpl/TPL.h"

class HEAP;

class HOMEMENUWIIBASE
{
public:
    static constexpr int REMOTES = HBM_REMOTES;
    static constexpr int SAMPLES = 16;
    // The no-entry icon: fade-in, hold and fade-out, in milliseconds.
    static constexpr float BAN_FADE_MS = 250.0f;
    static constexpr float BAN_HOLD_MS = 1000.0f;

    enum BANICONSTATE : int32_t
    {
        BANICON_OFF = 0,
        BANICON_FADE_IN = 1,
        BANICON_HOLD = 2,
        BANICON_FADE_OUT = 3
    };

    HOMEMENUWIIBASE() = default;
    virtual ~HOMEMENUWIIBASE() = default;
    HOMEMENUWIIBASE(const HOMEMENUWIIBASE&) = delete;
    HOMEMENUWIIBASE& operator=(const HOMEMENUWIIBASE&) = delete;

    // Loads what the menu needs for the whole run (the no-entry icon); the base logs that it has nothing.
    virtual void Init();
    // Loads the menu's data and creates the platform's menu with them; takes g_HBMReadErrorExcluder.
    virtual void InitHBM();
    // Deletes the platform's menu, frees its data and gives g_HBMReadErrorExcluder back.
    virtual void CleanupHBM();

    // A Home press on some remote (APP, once per remote whose Home button went down this frame).
    void Show();
    // Once per frame, after the frame's passes and before it is presented: the no-entry icon or the open
    // menu's input, choice and drawing.
    void Render();
    // From the disc reader's thread: the open menu closes at its next render.
    void ForceClose() { m_forceClose = true; }
    // Drops the classic controller's buttons of a remote whose classic controller holds a direction or
    // another of its menu-unsafe buttons; true when the remote's pointer is valid.
    bool FilterInput(unsigned remote);
    void DrawBanIcon(unsigned char alpha);

    // The heap of the menu's data ("HomeMenu"), created on first use.
    static HEAP* GetHBMHeap();
    static HEAP* s_HBMHeap;

    bool m_disabled = false;
    bool m_isOpen = false;
    bool m_forceClose = false;
    bool m_menuReady = false;
    bool m_allowed = true;
    bool m_pointerWasOn[REMOTES] = {};
    TPLPalette* m_banIcon = nullptr;
    int32_t m_banIconState = BANICON_OFF;
    OSTick m_banIconStart = 0;
    const char* m_dataPath = "data/art/Wii/HomeButton";
    HBMControllerData m_controllers = {};
    HBMDataInfo m_dataInfo = {};
    void* m_soundData = nullptr;
    void* m_soundWork = nullptr;
    KPADStatus m_samples[REMOTES][SAMPLES] = {};
    KPADStatus m_lastGoodSample[REMOTES] = {};

protected:
    // A 32-byte aligned block of the menu's heap, or null for a size of 0.
    static void* AllocateBlock(uint32_t size);
    static void FreeBlock(void*& block);

private:
    // The no-entry icon's frame: its alpha, or -1 when nothing is drawn.
    int RenderBanIconState();
    void ReadRemotes();
    void CarryOutChoice();
    void SetMenuProjection();
};

HOMEMENUWIIBASE* HOMEMENUWIIBASECreate();
extern HOMEMENUWIIBASE* (*HOMEMENUWIIBASECreator)();
extern HOMEMENUWIIBASE* g_homeMenuWii;
