// The application object: the four-state machine that starts the subsystems one per frame, runs a kernel
// step and a rendered frame per call, tears the subsystems down one per frame and finishes; the start and end
// of the program around it (log, plug-ins, file handler, file system, region); and the screen handshake
// through which other threads take the screen from the renderer. Made once per run; reached through g_app.
#pragma once

#include "foundation/ConstString.h"
#include "foundation/HeapManager.h"
#include "foundation/vector.h"
#include "os/OS.h"

typedef int KORVANERROR;

class STARTUP;

// The engine library's version and the version the game was built against.
extern const char* const PROJECT_NUMBER;
#define _KORVAN_VERSION_REQUIRED "2.17.0.33.MoonvaleCineQua"

// The game's plug-in initialisation and shut-down (defined by the game).
void InitPlugins(void* instance);
void DestroyPlugins();

class APP
{
    KORVAN_HEAP_ROOT(APP)

public:
    static constexpr int STATE_STARTING = 0;
    static constexpr int STATE_RUNNING = 1;
    static constexpr int STATE_QUITTING = 2;
    static constexpr int STATE_FINISHED = 3;

    // Render-ownership words.
    static constexpr int RENDER_ASKED = 0;
    static constexpr int RENDER_YIELDED = 1;
    static constexpr int RENDER_MAIN = 2;

    // Largest time step handed to the boot screens.
    static constexpr float STARTUP_MAX_DT = 0.1f;

    APP();
    virtual ~APP();
    APP(const APP&) = delete;
    APP& operator=(const APP&) = delete;

    virtual KORVANERROR OnPreInit();
    virtual KORVANERROR OnPostInit();
    virtual void OnStep();
    virtual void OnQuit();
    virtual const wchar_t* GetSaveFilesPath();
    virtual const wchar_t* GetPlayerProfileSaveFilesPath();
    virtual const wchar_t* GetGameProfilesDirName();

    // The whole program: MainStart, then Run and MainEnd; the result of Run, or MainStart's failure code.
    static int Main(void* instance, const char* commandLine);
    // Everything that must exist before the application object; 0, or 4 on any failure.
    static int MainStart(void* instance);
    static void MainEnd();

    // Steps until the state is finished; the exit code that Quit stored, or 4 when OnPreInit fails.
    KORVANERROR Run(void* instance, const char* commandLine);
    void Step();
    // Switches to the quitting state and stores the exit code.
    void Quit(KORVANERROR code);
    bool ProcessCommandLine(const char* text);

    // The other side of the screen handshake. A holder that draws at once (the media player) marks the
    // screen yielded itself; another (the disc reader) asks for it when it is the first holder.
    void TakeScreenHold(bool yieldAtOnce);
    // The last hold hands the screen back to the main thread.
    void ReleaseScreenHold();

    static void TimerInit();
    // Seconds since TimerInit.
    static double GetAppTime();
    static bool CheckFrameworkVersion();
    static bool DetectGamePath();
    static bool DetectWiiSpecifics();

    int m_screenHolds = 0;
    int m_renderOwner = RENDER_MAIN;
    bool m_rendering = false;
    OSMutex m_mutex;
    int m_state = STATE_STARTING;
    KORVANERROR m_exitCode = 0;
    CONSTANTSTRING<char> m_commandLine;
    STARTUP* m_startup = nullptr;

    static void* m_hInstance;
    static OSTime m_hwAppStartTime;
    static char m_gamePath[512];
    static RGBCOLOR m_backgroundColor;
    static RGBCOLOR m_letterBoxColor;
    static int m_wiiSkuRegion;

private:
    void UpdateStarting();
    void UpdateRunning();
    void UpdateQuitting();

    // Application time of the previous boot-screen step.
    float m_previousStartupTime = 0.0f;
};

APP* APPCreate();
extern APP* (*APPCreator)();
extern APP* g_app;
