// The kernel: creates every subsystem singleton in a fixed order, steps them in a fixed order once per frame,
// keeps the clocks that the rest of the system reads, starts and ends the match, turns the reset and power
// buttons into an orderly shut-down and draws messages with the ROM font. Reached through g_kernel; made by
// APP through KERNELCreator.
#pragma once

#include "app/App.h"
#include "app/PluginFuncList.h"
#include "foundation/HeapManager.h"

class KERNEL
{
    KORVAN_HEAP_ROOT(KERNEL)

public:
    // Sets the frame timers, creates the content manager, switches the disc's fatal messaging on and
    // registers the root namespace objects with the command manager.
    KERNEL();
    virtual ~KERNEL();

    // Creates the subsystems; always 0.
    virtual KORVANERROR Init();
    // Deletes the subsystems, last created first (see Kernel.cpp for the order).
    virtual void Destroy();
    virtual void QuitGame();
    // One frame: clocks, buttons, then every subsystem in order. Nothing before FinishInit.
    virtual void Step();
    // The file loader's error code; no caller yet.
    virtual int NotifyFileAccessError(int error);

    // The boot screens are done: render passes set up again, the kernel marked initialised.
    void FinishInit();
    // Creates the match object and loads the level when one is named.
    void StartGame(const char* level);
    // Adds the seconds to the real time and to the game time.
    void IncreaseTimers(float seconds);
    // A raised power flag (first) or reset flag ends the run after the common clean-up.
    void CheckSystemNotify();
    void CheckSystemMenuOpened();
    // Draws the text with the ROM font straight into the renderer's frame buffers, on black, its lines
    // centred vertically and starting at x = 30; for the disc reader's thread while the main thread does not
    // render.
    void DisplayMessageWithRomFont(const char* text);

    float m_gameTime = 0.0f;
    float m_gameDt = 0.0f;
    float m_timeFactor = 1.0f;
    float m_rawDt = 0.0f;
    float m_realTime = 0.0f;
    float m_maxRawDt = 0.05f;
    int m_gameFrames = 0;
    int m_steps = 0;
    bool m_initialised = false;
    int m_fixedRate = 0;

private:
    // Variable rate: false never (the step always goes on).
    void StepVariableClocks();
    // Fixed rate: false when the next step is not due yet.
    bool StepFixedClocks();
    static bool IsGamePaused();

    // Application time of the previous variable-rate step.
    float m_previousStepTime = 0.0f;
};

KERNEL* KERNELCreate();
extern KERNEL* (*KERNELCreator)();
extern KERNEL* g_kernel;
class KERNELCOMMANDS;
// The scripting root object the kernel made (g_scriptingRootObject while it lives).
extern KERNELCOMMANDS* g_kernelCommands;

extern bool g_WIIResetPressed;
extern bool g_WIIShutdownPressed;

// Stops the remotes' vibration, blacks the screen out over three retraces and waits up to 3 s for pending
// storage actions.
void WiiCommonCleanup();
void WiiResetToWiiMenu();
void WiiShutdown();
void KorvanOSResetCallback();
void KorvanOSShutdowCallback();
