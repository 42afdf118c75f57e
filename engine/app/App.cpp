// The application object's state machine, clock and screen handshake.
#include "app/App.h"

#include "app/HomeMenuWiiBase.h"
#include "app/Input.h"
#include "app/Kernel.h"
#include "app/Startup.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/ShortString.h"
#include "gui/gui.h"
#include "render/Renderer.h"
#include "resources/ResourceMaster.h"
#include "scene/Scene.h"
#include "scripting/Scripts.h"

// Drives the program one Step at a time: Run calls Step until the state is finished, and Step
// hands over to the handler of the current state. Starting and quitting use the global subsystem
// pointers to tell how far they have come, so each call does one stage and returns. While running,
// the main thread and the screen holders settle who may draw through m_renderOwner, which is
// written under m_mutex.
APP* g_app = nullptr;

const char* const PROJECT_NUMBER = "2.17.0.33.MoonvaleCineQua";

void* APP::m_hInstance = nullptr;
OSTime APP::m_hwAppStartTime = 0;
char APP::m_gamePath[512] = {};
RGBCOLOR APP::m_backgroundColor = RGBCOLOR::BLACK;
RGBCOLOR APP::m_letterBoxColor = RGBCOLOR::BLACK;
int APP::m_wiiSkuRegion = 0;

APP* APPCreate()
{
    return new APP();
}

// MainStart makes the application through this pointer as its last step, so a game's own factory
// must be installed before then.
APP* (*APPCreator)() = APPCreate;

namespace
{
constexpr int HOME_BUTTON = 2;
constexpr int HANDSHAKE_SLEEP_MS = 1;

// Runs the script master of that name when the scripts manager has one; false when there is none.
bool RunScriptMasterNamed(const char* name)
{
    if (!g_SCRIPTSManager || !g_cmdMgr)
        return false;
    RESOURCEMASTER* master = g_SCRIPTSManager->GetMaster(name);
    if (!master)
        return false;
    LOG::i("%s> running script master %s", "UpdateStarting", name);
    g_cmdMgr->RunScriptMaster(master->GetSafeId(), SAFEID::NOTVALID);
    return true;
}
} // namespace

APP::APP()
{
    OSInitMutex(&m_mutex);
}

APP::~APP() = default;

KORVANERROR APP::OnPreInit()
{
    return 0;
}

KORVANERROR APP::OnPostInit()
{
    return 0;
}

void APP::OnStep() {}

void APP::OnQuit() {}

const wchar_t* APP::GetSaveFilesPath()
{
    // Static, so the returned pointer outlives the call; the next call rewrites the same buffer.
    static FIXEDSTRING<512, wchar_t> path;
    path.Print(L"%S", m_gamePath);
    return path.S();
}

const wchar_t* APP::GetPlayerProfileSaveFilesPath()
{
    return nullptr;
}

const wchar_t* APP::GetGameProfilesDirName()
{
    return L"Sample";
}

KORVANERROR APP::Run(void*, const char* commandLine)
{
    m_exitCode = 0;
    if (OnPreInit() != 0)
        return 4;
    if (commandLine && !ProcessCommandLine(commandLine))
        return 4;
    LOG::i("Processed command line");
    while (m_state != STATE_FINISHED)
        Step();
    return m_exitCode;
}

void APP::Step()
{
    switch (m_state)
    {
    case STATE_STARTING:
        UpdateStarting();
        break;
    case STATE_RUNNING:
        UpdateRunning();
        break;
    case STATE_QUITTING:
        UpdateQuitting();
        break;
    default:
        break;
    }
}

// Each call skips the stages whose objects exist and does the first one left. A non-null g_scene
// is the mark that the kernel's Init has run, so that stage repeats until the scene exists.
void APP::UpdateStarting()
{
    if (!g_kernel)
    {
        g_kernel = KERNELCreator();
        LOG::i("Kernel created");
        return;
    }
    if (g_homeMenuWii)
        g_kernel->CheckSystemNotify();
    if (!g_renderer)
    {
        g_renderer = RENDERERCreator();
        LOG::i("Renderer created");
        KORVANERROR result = g_renderer->Init();
        if (result != 0)
            Quit(result);
        g_renderer->PLATFORMPresentBackBuffer();
        return;
    }
    if (!g_scene)
    {
        KORVANERROR result = g_kernel->Init();
        if (result != 0)
        {
            Quit(result);
            return;
        }
        m_startup = STARTUPCreator();
        m_startup->Init();
        return;
    }
    if (m_startup)
    {
        float now = static_cast<float>(GetAppTime());
        float dt = now - m_previousStartupTime;
        // The previous time starts at 0, so the first step would otherwise span everything since
        // TimerInit: at 2.5 s, dt is 2.5 and is cut to 0.1.
        if (dt > STARTUP_MAX_DT)
            dt = STARTUP_MAX_DT;
        if (m_startup->IsStartupReady(dt, now))
        {
            delete m_startup;
            m_startup = nullptr;
            g_kernel->FinishInit();
        }
        m_previousStartupTime = now;
        return;
    }
    KORVANERROR result = OnPostInit();
    if (result != 0)
    {
        Quit(result);
        return;
    }
    // Set before the scripts run, so that a Quit made by one of them is not overwritten.
    m_state = STATE_RUNNING;
    RunScriptMasterNamed("Config");
    if (!RunScriptMasterNamed("Init") && g_gui)
        g_gui->SetScreen(FIXEDSTRING<512, char>("Init"));
}

void APP::UpdateRunning()
{
    g_kernel->Step();
    for (int remote = 0; remote < INPUT::REMOTES; ++remote)
    {
        if (g_input && g_homeMenuWii && g_input->GetJoyButtonPress(remote, HOME_BUTTON))
            g_homeMenuWii->Show();
    }

    // The word is tested and m_rendering set under one lock, so a request lands either before this
    // frame, which then waits, or after it, and is met on the next.
    OSLockMutex(&m_mutex);
    if (m_renderOwner == RENDER_ASKED)
    {
        m_renderOwner = RENDER_YIELDED;
        // The lock must be dropped before the wait: ReleaseScreenHold needs it to store
        // RENDER_MAIN, which ends the loop.
        OSUnlockMutex(&m_mutex);
        while (__atomic_load_n(&m_renderOwner, __ATOMIC_ACQUIRE) != RENDER_MAIN)
            OSSleepTicks(OSMillisecondsToTicks(HANDSHAKE_SLEEP_MS));
        m_rendering = true;
    }
    else
    {
        m_rendering = true;
        OSUnlockMutex(&m_mutex);
    }
    if (g_renderer)
        g_renderer->Render();
    m_rendering = false;
}

// The kernel goes last because its Destroy is called for as long as the scene exists.
void APP::UpdateQuitting()
{
    if (g_scene)
    {
        g_kernel->Destroy();
        return;
    }
    if (g_renderer)
    {
        g_renderer->Destroy();
        delete g_renderer;
        g_renderer = nullptr;
        LOG::i("Renderer destroyed");
        return;
    }
    if (g_kernel)
    {
        delete g_kernel;
        g_kernel = nullptr;
        LOG::i("Kernel deleted");
        return;
    }
    m_state = STATE_FINISHED;
}

// Only marks the change; the teardown starts with the next Step, so a running step can finish
// first. A later call replaces the exit code.
void APP::Quit(KORVANERROR code)
{
    LOG::i("%s> Changing to QUIT state", "Quit");
    m_state = STATE_QUITTING;
    m_exitCode = code;
}

bool APP::ProcessCommandLine(const char* text)
{
    m_commandLine = text;
    return true;
}

// Holds are counted. With two asking holders, the first (count 0) asks, the second only raises the
// count to 2, and the screen returns when both have released.
void APP::TakeScreenHold(bool yieldAtOnce)
{
    OSLockMutex(&m_mutex);
    if (yieldAtOnce)
        __atomic_store_n(&m_renderOwner, RENDER_YIELDED, __ATOMIC_RELEASE);
    else if (m_screenHolds == 0)
        __atomic_store_n(&m_renderOwner, RENDER_ASKED, __ATOMIC_RELEASE);
    ++m_screenHolds;
    OSUnlockMutex(&m_mutex);
}

void APP::ReleaseScreenHold()
{
    OSLockMutex(&m_mutex);
    // An extra release is clamped to 0, since a negative count would keep the next holder from
    // asking.
    if (--m_screenHolds <= 0)
    {
        m_screenHolds = 0;
        __atomic_store_n(&m_renderOwner, RENDER_MAIN, __ATOMIC_RELEASE);
    }
    OSUnlockMutex(&m_mutex);
}

void APP::TimerInit()
{
    m_hwAppStartTime = OSGetTime();
}

double APP::GetAppTime()
{
    const OSTime ticks = OSGetTime() - m_hwAppStartTime;
    return static_cast<double>(OSTicksToNanoseconds(ticks)) / 1000000000.0;
}
