// The kernel's creation order, frame step, clocks, tear-down, match start and end, the reset and power
// handling and the ROM-font message.
#include "app/Kernel.h"
#include "media/Sound.h"

#include <algorithm>

#include "actors/ActorsCmdTypes.h"
#include "animation/AnimationCmdTypes.h"
#include "app/AppCmdTypes.h"
#include "app/Game.h"
#include "app/HomeMenuWiiBase.h"
#include "app/Input.h"
#include "app/NetMan.h"
#include "command/CmdMgr.h"
#include "dvd/DVD.h"
#include "effects/EffectsCmdTypes.h"
#include "foundation/Log.h"
#include "gui/GuiCmdTypes.h"
#include "gui/gui.h"
#include "host/HostSystem.h"
#include "materials/ShaderCmdTypes.h"
#include "models/ModelsCmdTypes.h"
#include "materials/Texture.h"
#include "media/MediaPlayer.h"
#include "os/OS.h"
#include "physics/PhysicsCmdTypes.h"
#include "physics/SpecialActors.h"
#include "physics/Trigger.h"
#include "render/Renderer.h"
#include "resources/ContentManager.h"
#include "resources/FileLoader.h"
#include "resources/PlayerProfile.h"
#include "resources/Resources.h"
#include "resources/SaveGameContext.h"
#include "scene/Scene.h"
#include "scripting/KernelCommands.h"
#include "scripting/ScriptingCmdTypes.h"
#include "scripting/ValueManager.h"
#include "text/TextCmdTypes.h"
#include "vi/VI.h"

// Brings the engine's subsystems up, runs them frame by frame and takes them down again, with the
// global singletons as the state shared between these stages. The constructor hooks up the command
// types, the clock source and the fatal screen; Init then creates the subsystems, and FinishInit
// opens the gate that Step checks. Step settles the clocks first, looks at the reset and power
// flags next, and then hands the frame's times down through the subsystems. Destroy deletes the
// singletons, and the destructor unhooks the clock source and the fatal screen.
KERNEL* g_kernel = nullptr;
KERNELCOMMANDS* g_kernelCommands = nullptr;
// Raised by the two OS callbacks at the end of the file and acted on from Step, through
// CheckSystemNotify.
bool g_WIIResetPressed = false;
bool g_WIIShutdownPressed = false;

KERNEL* KERNELCreate()
{
    return new KERNEL();
}

// A pointer, so that a creator for a class derived from KERNEL can be put in before the kernel is
// made.
KERNEL* (*KERNELCreator)() = KERNELCreate;

namespace
{
constexpr float STORAGE_WAIT_SECONDS = 3.0f;
constexpr int STORAGE_WAIT_SLEEP_MS = 100;
constexpr int CLEANUP_RETRACES = 3;

// The global is cleared after the delete, so code run by the destructor still sees the old
// pointer; later null tests then skip the dead subsystem, and a second call deletes null, which
// does nothing.
template <class T> void DeleteGlobal(T*& global)
{
    delete global;
    global = nullptr;
}

// The file loader's fatal path stops the match before it leaves.
void PauseGameOnLoadError()
{
    // A load can fail before a match exists.
    if (g_game)
        g_game->m_paused = true;
}

constexpr size_t ROM_FONT_ALIGNMENT = 32;
constexpr int MESSAGE_LEFT = 30;
constexpr int MESSAGE_LINE_HEIGHT = 24;
constexpr int GLYPH_CELL_SIZE = 24;
constexpr int GLYPH_TILE_SIZE = 8;
constexpr int GLYPH_TILE_BYTES = 32;
// One row of tiles: 2048 / 32 = 64 tiles of 8 texels, so the sheet is 512 texels wide.
constexpr int GLYPH_SHEET_ROW_BYTES = 2048;
// The same value GlyphUnit gives for intensity 0, so the empty part of a glyph cell blends into
// the background.
constexpr uint16_t FRAME_BUFFER_BLACK = 0x1080;
constexpr uint16_t CHROMA_NEUTRAL = 0x80;

// One 16-bit unit per pixel, rows packed without padding: pixel (x, y) is unit y * m_width + x.
struct MESSAGETARGET
{
    uint16_t* m_units;
    int m_width;
    int m_height;
};

// Luma 16 + 13.6875 x intensity, truncated (13.6875 = 219 / 16), then neutral chroma.
uint16_t GlyphUnit(int intensity)
{
    // Intensity 15 gives 15 * 219 / 16 = 205, luma 221 (0xDD) and the unit 0xDD80. The addition
    // binds tighter than the shift, so the 16 is part of the high byte.
    return static_cast<uint16_t>((16 + intensity * 219 / 16) << 8 | CHROMA_NEUTRAL);
}

int SheetIntensity(const uint8_t* sheet, int x, int y)
{
    uint8_t byte =
        sheet[(y / GLYPH_TILE_SIZE) * GLYPH_SHEET_ROW_BYTES + (x / GLYPH_TILE_SIZE) * GLYPH_TILE_BYTES +
              (y % GLYPH_TILE_SIZE) * (GLYPH_TILE_SIZE / 2) + (x % GLYPH_TILE_SIZE) / 2];
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

// Copies the glyph cell at (sheetX, sheetY) of the sheet to (x, top), clipped to the frame buffer.
void DrawGlyph(const MESSAGETARGET& target, const uint8_t* sheet, int sheetX, int sheetY, int x, int top)
{
    for (int row = 0; row < GLYPH_CELL_SIZE; ++row)
    {
        // Clipping goes row by row and pixel by pixel, so a glyph half off the edge still shows
        // its visible part and nothing is written outside the buffer.
        int y = top + row;
        if (y < 0 || y >= target.m_height)
            continue;
        for (int column = 0; column < GLYPH_CELL_SIZE; ++column)
        {
            int px = x + column;
            if (px < 0 || px >= target.m_width)
                continue;
            target.m_units[static_cast<size_t>(y) * target.m_width + px] =
                GlyphUnit(SheetIntensity(sheet, sheetX + column, sheetY + row));
        }
    }
}

// Lines break at '\n' alone; a line too wide for the frame buffer runs on and is cut by DrawGlyph.
void DrawMessage(const MESSAGETARGET& target, const char* text)
{
    int lines = 1;
    for (const char* c = text; *c; ++c)
        lines += *c == '\n';
    int x = MESSAGE_LEFT;
    // Half a line height up from the middle for each line: three lines on a height of 480 start at
    // 240 - 36 = 204.
    int top = target.m_height / 2 - MESSAGE_LINE_HEIGHT / 2 * lines;
    const char* next = text;
    while (*next)
    {
        if (*next == '\n')
        {
            ++next;
            x = MESSAGE_LEFT;
            top += MESSAGE_LINE_HEIGHT;
            continue;
        }
        void* image = nullptr;
        int32_t sheetX = 0;
        int32_t sheetY = 0;
        int32_t width = 0;
        // Returns the position after the character it decoded, which may be more than one byte
        // long; the loop advances by this alone.
        next = OSGetFontTexture(next, &image, &sheetX, &sheetY, &width);
        if (image)
            DrawGlyph(target, static_cast<const uint8_t*>(image), sheetX, sheetY, x, top);
        x += width;
    }
}

// Without a kernel the caller gets the clocks as CMDCLOCKS constructs them.
CMDCLOCKS KernelClocks()
{
    CMDCLOCKS clocks;
    if (g_kernel)
    {
        clocks.m_gameTime = g_kernel->m_gameTime;
        clocks.m_realTime = g_kernel->m_realTime;
        clocks.m_gameFrames = g_kernel->m_gameFrames;
        // Steps count on while the game is paused, game frames do not.
        clocks.m_realFrames = g_kernel->m_steps;
        clocks.m_gameStep = g_kernel->m_gameDt;
    }
    return clocks;
}

// The collision subsystem has no creation step of its own yet: the kernel provides its root row.
// The special actors' creators join the scene's actor-type hooks once per process.
bool s_specialActorsHooked = false;

CMDBASE* RunningTrigger()
{
    return g_triggerReference;
}

// The neutral factor 1 stands in when there is no scripting root or it is not a KERNELCOMMANDS.
float ScriptingRootTimeFactor()
{
    KERNELCOMMANDS* root = dynamic_cast<KERNELCOMMANDS*>(g_scriptingRootObject);
    return root ? root->GetTimeFactor() : 1.0f;
}

// The fatal-error screen: the message on black with the ROM font.
void ShowFatalMessage(const char* message)
{
    if (g_kernel)
        g_kernel->DisplayMessageWithRomFont(message);
}
} // namespace

KERNEL::KERNEL()
{
    // Made once: a kernel made while another one's content manager lives keeps it.
    if (!g_contentManager)
        g_contentManager = CONTENTMANAGERCreator();
    g_pauseGameOnLoadError = PauseGameOnLoadError;
    DVDSetAutoFatalMessaging(true);
    CMDMGR::RegisterRootNamespaceObjects();
    ProvideScriptingCmdTypes();
    ProvideAppCmdTypes();
    ProvideResourcesCmdTypes();
    ProvideRenderCmdTypes();
    ProvideTextureCmdTypes();
    ProvideShaderCmdTypes();
    ProvideActorsCmdTypes();
    ProvideModelsCmdTypes();
    ProvideSceneCmdTypes();
    ProvideGuiCmdTypes();
    ProvideTextCmdTypes();
    ProvideMediaCmdTypes();
    ProvidePhysicsCmdTypes();
    ProvideEffectsCmdTypes();
    ProvideAnimationCmdTypes();
    CMDMGR::SetClockSource(KernelClocks);
    CMDMGR::SetEngineRootGetter(ENGINEROOT_trigger, RunningTrigger);
    HostSetFatalScreen(ShowFatalMessage);
}

KERNEL::~KERNEL()
{
    // The hooks go first, so the command manager and the host no longer call into this file while
    // the command types are withdrawn.
    HostSetFatalScreen(nullptr);
    CMDMGR::SetClockSource(nullptr);
    CMDMGR::SetEngineRootGetter(ENGINEROOT_trigger, nullptr);
    WithdrawScriptingCmdTypes();
    WithdrawAppCmdTypes();
    WithdrawResourcesCmdTypes();
    WithdrawRenderCmdTypes();
    WithdrawShaderCmdTypes();
    WithdrawActorsCmdTypes();
    WithdrawModelsCmdTypes();
    WithdrawSceneCmdTypes();
    WithdrawGuiCmdTypes();
    WithdrawTextCmdTypes();
    WithdrawMediaCmdTypes();
    WithdrawPhysicsCmdTypes();
    WithdrawEffectsCmdTypes();
    WithdrawAnimationCmdTypes();
}

// The order matters: later steps use the globals set by earlier ones, such as g_cmdMgr->Init,
// which runs once g_kernelCommands is set. Step does nothing yet after this; FinishInit has to
// follow.
KORVANERROR KERNEL::Init()
{
    g_FUNCLIST_KernelCreateSystems.Run();
    g_cmdMgr = CMDMGRCreator();
    g_kernelCommands = KERNELCOMMANDSCreator();
    g_cmdMgr->Init();
    g_homeMenuWii = HOMEMENUWIIBASECreator();
    g_homeMenuWii->Init();
    OSSetResetCallback(KorvanOSResetCallback);
    OSSetPowerCallback(KorvanOSShutdowCallback);
    LOG::i("Create File Loader Manager");
    g_fileLoaderManager = FILELOADERMANAGERCreator();
    LOG::i("Creating Netman");
    g_netMan = NETMANCreator();
    g_netMan->Init();
    LOG::i("Creating Input");
    g_input = INPUTCreator();
    g_input->Init();
    LOG::i("Creating resources");
    g_resources = RESOURCESCreator();
    LOG::i("Creating valueManager");
    g_valueManager = VALUEMANAGERCreator();
    LOG::i("Creating Gui");
    g_gui = GUICreator();
    LOG::i("Creating Scene");
    g_scene = SCENECreator();
    // The hook list outlives the kernel, so a second Init in the same process must not add the
    // loader again.
    if (!s_specialActorsHooked)
    {
        g_FUNCLIST_SceneLoadActorsInformation.PushBack(LoadSpecialActorsInformation);
        s_specialActorsHooked = true;
    }
    g_scene->Init();
    LOG::i("Init videoplayer");
    g_videoPlayer = VIDEOPLAYERCreator();
    LOG::i("Init resources");
    g_resources->StartManagers();
    g_resources->LoadMasks();
    g_gui->Init();
    // The renderer is not made directly by Init, so it is tested before use.
    if (g_renderer)
    {
        LOG::i("Setup Render Passes");
        g_renderer->SetUpRenderPasses();
    }
    if (g_renderer)
        g_renderer->OnInitRender();
    return 0;
}

void KERNEL::FinishInit()
{
    if (g_renderer)
    {
        // Init has already set the passes up once; they are cleared so that the second set-up does
        // not start on top of the first.
        g_renderer->ResetRenderPasses();
        LOG::i("Setup Render Passes");
        g_renderer->SetUpRenderPasses();
    }
    m_initialised = true;
}

bool KERNEL::IsGamePaused()
{
    return g_game && g_game->m_paused;
}

// Measures the time since the previous step, limits it, and derives the game step from it. With
// the default limit, a 0.2 s hitch counts as 0.05 s; at a time factor of 0.5 and a scripting
// factor of 1 the game moves on by 0.025 s.
void KERNEL::StepVariableClocks()
{
    float now = static_cast<float>(APP::GetAppTime());
    m_rawDt = now - m_previousStepTime;
    if (g_homeMenuWii && g_homeMenuWii->m_isOpen)
        m_rawDt = 0.0f;
    // Updated even while the home menu holds the step at zero, so closing the menu does not
    // release the whole waiting time at once.
    m_previousStepTime = now;
    // A limit of zero or less switches the clamp off. Time cut here is dropped, not made up later.
    if (m_maxRawDt > 0.0f && m_rawDt > m_maxRawDt)
        m_rawDt = m_maxRawDt;
    m_realTime += m_rawDt;
    m_steps += 1;
    if (IsGamePaused())
    {
        // Game time and game frames stand still during a pause, while real time and steps above
        // have already moved on.
        m_gameDt = 0.0f;
        return;
    }
    m_gameFrames += 1;
    m_gameDt = m_rawDt * m_timeFactor * ScriptingRootTimeFactor();
    m_gameTime += m_gameDt;
}

// Steps fall due at whole multiples of 1 / m_fixedRate of application time. At rate 50 with 99
// steps done, the next one is due at 100 / 50 = 2.0 s. After a stall the missed steps run one per
// call until the count has caught up. The time factors play no part here.
bool KERNEL::StepFixedClocks()
{
    float rate = static_cast<float>(m_fixedRate);
    float next = static_cast<float>(m_steps + 1) / rate;
    if (static_cast<float>(APP::GetAppTime()) < next)
        return false;
    m_steps += 1;
    m_realTime = next;
    m_rawDt = 1.0f / rate;
    if (IsGamePaused())
    {
        m_gameDt = 0.0f;
        return true;
    }
    m_gameFrames += 1;
    m_gameDt = 1.0f / rate;
    // Computed from the frame count instead of summed up, so rounding errors do not build up.
    m_gameTime = static_cast<float>(m_gameFrames) / rate;
    return true;
}

// With a fixed rate, a call that comes too early returns before anything else is stepped. A pause
// set by a command or by the game during this frame reaches the clocks at the next step, as the
// times are already settled.
void KERNEL::Step()
{
    if (!m_initialised)
        return;
    if (m_fixedRate > 0)
    {
        if (!StepFixedClocks())
            return;
    }
    else
        StepVariableClocks();

    CheckSystemNotify();
    CheckSystemMenuOpened();

    // "File Loader Manager Step", "PlayerProfile Step", "Storage System Step", "NETMAN Step"
    if (g_fileLoaderManager)
        g_fileLoaderManager->Step();
    PLAYERPROFILE::PlayerProfileSteps();
    SAVEGAMECONTEXT::SaveGameContextSteps();
    if (g_netMan)
        g_netMan->Step();
    // "Input Step"
    if (g_input && !(g_homeMenuWii && g_homeMenuWii->m_isOpen))
        g_input->Step();
    // "Physics": "Wait for thread", "Pre Physic Step", "UpdatePhysics"
    if (g_scene)
        g_scene->OnPrePhysicStep();
    // "Cmd Step"
    if (g_cmdMgr)
        g_cmdMgr->Step();
    // "GAME Step"
    if (g_game)
        g_game->Step();
    // "Camera Step", "Scene Step"
    if (g_renderer)
        g_renderer->UpdateCameras(m_gameDt, m_gameTime);
    if (g_scene)
        g_scene->Step(m_gameDt, m_gameTime);
    // "GUI Step", "RESOURCES Step"
    if (g_gui)
        g_gui->Step();
    if (g_resources)
        g_resources->Step();
    // Runs after the subsystems that may read this frame's input, and also while the home menu
    // suspends the input step.
    if (g_input)
        g_input->PostStep();
    // "NETMAN PostStep", "CONTENTMANAGER Step"
    if (g_netMan)
        g_netMan->PostStep();
    if (g_contentManager)
        g_contentManager->Step();
}

// The match goes first, while the systems it may use still exist. The GUI is closed down and the
// network shut down before the deletes begin.
void KERNEL::Destroy()
{
    LOG::i("%s> destroying the kernel's systems", "Destroy");
    DeleteGlobal(g_game);
    if (g_gui)
        g_gui->Destroy();
    if (g_netMan)
        g_netMan->Shutdown();
    DeleteGlobal(g_homeMenuWii);
    DeleteGlobal(g_gui);
    DeleteGlobal(g_scene);
    DeleteGlobal(g_input);
    DeleteGlobal(g_resources);
    DeleteGlobal(g_videoPlayer);
    DeleteGlobal(g_valueManager);
    DeleteGlobal(g_kernelCommands);
    DeleteGlobal(g_cmdMgr);
    // Deleted after the game and the scene, because a NETACTOR unregisters itself through g_netMan
    // in its destructor.
    DeleteGlobal(g_netMan);
    DeleteGlobal(g_contentManager);
    DeleteGlobal(g_fileLoaderManager);
    g_FUNCLIST_KernelDestroySystems.Run();
}

void KERNEL::StartGame(const char* level)
{
    if (g_game)
    {
        LOG::e("ERROR!!! trying to start a game when there is one active!!");
        return;
    }
    LOG::i("%s> Will create GAME", "StartGame");
    g_game = GAMECreator();
    LOG::i("%s> GAME created", "StartGame");
    // Without a level name the match object exists but has loaded nothing.
    if (level && g_game)
        g_game->Load(level);
}

void KERNEL::QuitGame()
{
    if (!g_game)
    {
        LOG::e("ERROR!!! trying to quit from no game!!");
        return;
    }
    LOG::i("%s> will destroy GAME", "QuitGame");
    DeleteGlobal(g_game);
    LOG::i("%s> GAME destroyed", "QuitGame");
    // A rumble started by the match would otherwise have nothing left to end it.
    if (g_input)
        g_input->PLATFORMResetVibration();
}

int KERNEL::NotifyFileAccessError(int)
{
    LOG::w("%s> Do your own implementation here", "NotifyFileAccessError");
    return 0;
}

void KERNEL::IncreaseTimers(float seconds)
{
    m_realTime += seconds;
    m_gameTime += seconds;
    LOG::l("Timers increased, now:%f %f", m_realTime, m_gameTime);
}

void KERNEL::CheckSystemNotify()
{
    // Power wins when both buttons were pressed.
    if (g_WIIShutdownPressed)
    {
        LOG::i("%s> power button: shutting down", "CheckSystemNotify");
        WiiShutdown();
    }
    else if (g_WIIResetPressed)
    {
        LOG::i("%s> reset button: restarting", "CheckSystemNotify");
        WiiCommonCleanup();
        OSRestart(0);
    }
}

void KERNEL::CheckSystemMenuOpened() {}

// Writes the pixels with the CPU, without the graphics pipeline, so it works while nothing is
// being rendered. A null text gives a plain black screen.
void KERNEL::DisplayMessageWithRomFont(const char* text)
{
    if (g_renderer)
        g_renderer->DisableVIBLack();
    // The Japanese font needs a larger buffer than the ANSI one.
    size_t fontSize = OSGetFontEncode() == OS_FONT_ENCODE_SJIS ? OS_FONT_SIZE_SJIS : OS_FONT_SIZE_ANSI;
    void* font = GetClassHeap()->Align(ROM_FONT_ALIGNMENT, fontSize, __FILE__, __LINE__);
    if (!OSInitFont(static_cast<OSFontHeader*>(font)))
        LOG::e("%s> ROM font is not available!", "DisplayMessageWithRomFont");

    // Keeps interrupts, and thread switches with them, out while the frame buffers are filled.
    bool enabled = OSDisableInterrupts();
    uint16_t* frameBuffer = g_renderer ? static_cast<uint16_t*>(g_renderer->m_xfb[0]) : nullptr;
    if (frameBuffer && g_renderer->m_renderMode)
    {
        const GXRenderModeObj& mode = *g_renderer->m_renderMode;
        MESSAGETARGET target = {frameBuffer, mode.fbWidth, mode.xfbHeight};
        size_t units = static_cast<size_t>(target.m_width) * target.m_height;
        std::fill_n(frameBuffer, units, FRAME_BUFFER_BLACK);
        DrawMessage(target, text ? text : "");
        // The video hardware reads main memory, not the CPU cache, so the pixels must be written
        // back to become visible.
        DCFlushRange(frameBuffer, units * sizeof(uint16_t));
        // Both buffers get the same picture, so the message stays whichever one is on display.
        if (uint16_t* second = static_cast<uint16_t*>(g_renderer->m_xfb[1]))
        {
            std::copy_n(frameBuffer, units, second);
            DCFlushRange(second, units * sizeof(uint16_t));
        }
    }
    OSRestoreInterrupts(enabled);
    // The glyph images lie in this block, so it is freed after the drawing.
    GetClassHeap()->Deallocate(font);
}

void WiiCommonCleanup()
{
    if (g_input)
        g_input->PLATFORMResetVibration();
    // The black setting takes effect at a retrace after the flush, hence the waits below.
    VISetBlack(true);
    VIFlush();
    for (int i = 0; i < CLEANUP_RETRACES; ++i)
        VIWaitForRetrace();
    double start = APP::GetAppTime();
    // Ends as soon as nothing is pending, or at the time limit so that a stuck action cannot block
    // the exit.
    while (SAVEGAMECONTEXT::AreAnyActionsPending() && APP::GetAppTime() < start + STORAGE_WAIT_SECONDS)
    {
        OSSleepTicks(OSMillisecondsToTicks(STORAGE_WAIT_SLEEP_MS));
        // The frame loop no longer runs here, so the storage actions have to be stepped from this
        // loop.
        SAVEGAMECONTEXT::SaveGameContextSteps();
    }
}

void WiiResetToWiiMenu()
{
    WiiCommonCleanup();
    OSReturnToMenu();
}

void WiiShutdown()
{
    WiiCommonCleanup();
    OSShutdownSystem();
}

void KorvanOSResetCallback()
{
    // Just a flag: the clean-up sleeps and waits for retraces, which a callback must not do.
    g_WIIResetPressed = true;
}

void KorvanOSShutdowCallback()
{
    g_WIIShutdownPressed = true;
}
